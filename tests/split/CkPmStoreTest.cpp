// Split lines: reading, totals, writing, and the opening balances with the ledger's opening line.
#include "SplitStoreFixture.h"

#include "platform/Prompt.h"
#include "split/CkPm.h"
#include "support/RoundingCases.h"
#include "support/VoucherInvariants.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Runs CCkPm's store methods against the fixture's database and checks the tables with plain
// queries beside the class's own readers. InsertList and the loaders work on lines built by pm()
// or added straight into PM. SaveOpening is checked from two sides: PM holds the opening lines by
// project and unit, P0 the subject's single opening line, and after a save that line must equal
// the sum splitOpeningSum works out by itself. Refused saves are checked by comparing dumps of the
// tables taken before and after.
class CkPmStoreTest : public SplitStoreTest {
protected:
    static CCkPm pm(const QString& kno, const QString& kno0, const QString& kno1, const QString& dw, int f, double my,
                    double nu = 0)
    {
        CCkPm p;
        p.KNO = kno;
        p.KNOx = {kno0, kno1};
        p.DW = dw;
        p.F = f;
        p.MY = my;
        p.NU = nu;
        return p;
    }
    // The ledger's opening line of a subject as "F*MY", "" when there is none.
    QStringList ledgerOpening(const QString& code)
    {
        // One text per matching row, so a second opening line for the subject would show as a
        // second entry. TT, MK and RN follow the signed amount, as in 69.75|01|4|0; without a row
        // the list is empty.
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(u"Select F*MY,TT,MK,RN From P0 Where KNO=? And CER=''"_s, {code});
             !rs.isEOF(); rs.moveNext())
            out << QString::number(rs.getDouble(0), 'f', 2) + u'|' + rs.getText(1) + u'|' + rs.getText(2) + u'|' +
                       rs.getText(3);
        return out;
    }
    // The same figure computed from the own opening lines of PM, independently of the store.
    QStringList splitOpeningSum(const QString& code)
    {
        double sum = 0;
        int n = 0;
        for (JetRecordset rs = db().OpenRecordset(u"Select F,MY,JC,CER From PM Where KNO=?"_s, {code}); !rs.isEOF();
             rs.moveNext())
            if (rs.getText(2) == u"0"_s && rs.getText(3).isEmpty()) {
                sum += rs.getLong(0) * rs.getDouble(1);
                ++n;
            }
        // Opening lines that cancel out, such as 20 and -20, must leave no ledger line, just as if
        // there were none. The tolerance absorbs the remainder left by adding doubles.
        if (n == 0 || std::fabs(sum) < 0.0001)
            return {};
        return {QString::number(sum, 'f', 2) + u"|01|4|0"_s};
    }
};

TEST_F(CkPmStoreTest, InsertListNumbersTheWrittenLinesAndLoadReadsThemBack)
{
    CCkPm a = pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, 12.345678, 1.234567);
    a.T = u"20070305"_s;
    a.TT = u"03"_s;
    a.Cer = u"0007"_s;
    a.Mry = u"O'Neil 的货款"_s;
    a.Opno = u"101"_s;
    a.LY = u"0"_s;
    a.bz = u"1"_s;
    a.Mk = 4;
    // Both figures round to zero at the stored precision, so this line must be left out. It stands
    // between two real ones to show that it uses up no number: the line after it gets RN 2, not 3.
    CCkPm zero = a;
    zero.MY = 0.0000004;
    zero.NU = -0.0000004;
    CCkPm c = a;
    c.F = -1;
    c.MY = 0;
    c.NU = 3;
    c.KNOx[0] = u"10102"_s;
    EXPECT_EQ(CCkPm::InsertList(0, {a, zero, c}, db()), 2);
    EXPECT_EQ(Column(db(), u"Select RN From PM Order By RN"_s), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Column(db(), u"Select JC From PM"_s), (QStringList{u"0"_s, u"0"_s}));

    CCkPm reader;
    // The array starts with one blank element to show that loading appends: 1 + 2 written lines
    // make 3, and the first loaded line is at index 1.
    CCkPmArray lines{CCkPm()};
    EXPECT_EQ(reader.LoadVoucherLines(lines, u"03"_s, u"0007"_s, db()), 3);
    ASSERT_EQ(lines.size(), 3);
    const CCkPm& first = lines[1];
    EXPECT_EQ(first.MY, 12.35);
    EXPECT_EQ(first.NU, 1.2346);
    EXPECT_EQ(first.Mry, a.Mry);
    EXPECT_EQ(first.KNOx[0], u"10101"_s);
    EXPECT_EQ(first.KNOx[1], QString());
    EXPECT_EQ(first.DW, u"0001"_s);
    EXPECT_EQ(first.Mk, 4);
    EXPECT_EQ(first.T, u"20070305"_s);
    EXPECT_EQ(first.bz, u"1"_s);
    EXPECT_EQ(lines[2].F, -1);
    EXPECT_EQ(lines[2].NU, 3.0);
    EXPECT_EQ(lines[2].KNOx[0], u"10102"_s);
    EXPECT_EQ(reader.KNOx[0], u"10102"_s);  // the last line read
    // No line carries voucher 0008, so nothing is added; the return value is the size of the
    // array, not the number of lines just read.
    EXPECT_EQ(reader.LoadVoucherLines(lines, u"03"_s, u"0008"_s, db()), 3);
}

TEST_F(CkPmStoreTest, InsertListStoresAmountsAndQuantitiesByTheRoundingRule)
{
    CCkPmArray lines;
    QList<std::pair<double, double>> expected;
    for (const auto& c : kStoredAmountCases) {
        lines << pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, c.typed);
        expected.append({c.stored, 0.0});
    }
    for (const auto& c : kStoredQuantityCases) {
        lines << pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, 0.0, c.typed);
        expected.append({0.0, c.stored});
    }
    // This must stop the test: if one case were dropped as zero, the rows after it would be
    // compared with the wrong expectations.
    ASSERT_EQ(CCkPm::InsertList(0, lines, db()), lines.size());
    JetRecordset rs = db().OpenRecordset(u"Select MY,NU From PM Order By RN"_s);
    for (qsizetype i = 0; i < lines.size(); ++i, rs.moveNext()) {
        ASSERT_FALSE(rs.isEOF()) << i;
        EXPECT_EQ(rs.getDouble(0), expected[i].first) << lines[i].MY;
        EXPECT_EQ(rs.getDouble(1), expected[i].second) << lines[i].NU;
    }
    EXPECT_TRUE(rs.isEOF());
}

TEST_F(CkPmStoreTest, TotalsOfAYear)
{
    // The March lines with F 1 and MK 4 add up to 20 + 10 = 30 and 1 + 2 = 3, while the one with F
    // -1 keeps a total of its own. The line of 99 has MK 0 and enters no total.
    addLines(db(), {
        {"20070101", "", "10101", "0001", 1, 100, 8, "4", "0", "1801"},
        {"20070310", "0001", "10101", "0001", 1, 20, 1, "4", "0", "1801"},
        {"20070311", "0002", "10101", "0001", 1, 10, 2, "4", "0", "1801"},
        {"20070312", "0003", "10101", "0001", -1, 10, 1, "4", "0", "1801"},
        {"20070313", "0004", "10101", "0001", 1, 99, 9, "0", "0", "1801"},
        {"20070515", "0000", "10101", "0001", 1, 7, 0, "4", "1", "1801"},
        {"20070615", "0001", "10101", "0001", 1, 50, 0, "4", "0", "1801"},
    });
    auto describe = [](const CCkPmArray& totals) {
        QStringList out;
        for (const CCkPm& t : totals)
            out << u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(t.TT, t.Cer)
                       .arg(t.F)
                       .arg(t.MY)
                       .arg(t.NU)
                       .arg(t.KNO + u'/' + t.KNOx[0] + u'/' + t.KNOx[1], t.DW, t.LY)
                       .arg(t.Mk);
        out.sort();
        return out;
    };
    // With jc -1 own and reported lines both count, 0 takes the own ones and 1 the reported ones.
    // The month is an upper limit: 05 leaves out June's 50 and 12 lets it in. The opening line's
    // total keeps an empty Cer, the others carry 0000.
    const struct {
        int jc;
        const char* month;
        QStringList expected;
    } cases[] = {
        {-1, "05",
         {u"01||1|100|8|1801/10101/||0|4"_s, u"03|0000|-1|10|1|1801/10101/||0|4"_s, u"03|0000|1|30|3|1801/10101/||0|4"_s,
          u"05|0000|1|7|0|1801/10101/||0|4"_s}},
        {0, "12",
         {u"01||1|100|8|1801/10101/||0|4"_s, u"03|0000|-1|10|1|1801/10101/||0|4"_s, u"03|0000|1|30|3|1801/10101/||0|4"_s,
          u"06|0000|1|50|0|1801/10101/||0|4"_s}},
        {1, "12", {u"05|0000|1|7|0|1801/10101/||0|4"_s}},
    };
    for (const auto& c : cases) {
        CCkPm reader;
        CCkPmArray totals;
        EXPECT_EQ(reader.LoadTotals(c.jc, QString::fromLatin1(c.month), totals, db()), c.expected.size());
        EXPECT_EQ(describe(totals), c.expected) << c.jc;
    }
}

TEST_F(CkPmStoreTest, SaveOpeningRefusalsDeleteNothing)
{
    // An opening balance for a project and unit that refused lines below also name, so a save that
    // deleted the old balance before finishing its checks would change the dump.
    Line kept;
    kept.cer.clear();
    kept.kno0 = u"10101"_s;
    kept.dw = u"0001"_s;
    kept.my = 40;
    kept.rn = 0;
    addLine(db(), kept);
    const auto before = DumpVoucherTables(db());
    // In "2 != 1" the first digit of the project code stands against the one the subject is split
    // by; an empty code leaves that place blank. 101 has children, so it is refused like the
    // missing 10109. The last case has a zero amount, which would only remove a balance, yet its
    // unit is still checked.
    const struct {
        CCkPm line;
        QString message;
    } cases[] = {
        {pm(u""_s, u"10101"_s, u""_s, u"0001"_s, 1, 5), u"科目不存在，请重输!"_s},
        {pm(u"1001"_s, u""_s, u""_s, u""_s, 1, 5), u"科目不存在，请重输!"_s},
        {pm(u"1801"_s, u"20101"_s, u""_s, u"0001"_s, 1, 5), u"2 != 1\n第1项目科目代码首位与核算方式不一致！"_s},
        {pm(u"1801"_s, u""_s, u""_s, u"0001"_s, 1, 5), u" != 1\n第1项目科目代码首位与核算方式不一致！"_s},
        {pm(u"1801"_s, u"101"_s, u""_s, u"0001"_s, 1, 5), u"第1项目科目不存在或非最代级！"_s},
        {pm(u"1801"_s, u"10109"_s, u""_s, u"0001"_s, 1, 5), u"第1项目科目不存在或非最代级！"_s},
        {pm(u"1803"_s, u"10101"_s, u"20109"_s, u""_s, 1, 5), u"第2项目科目不存在或非最代级！"_s},
        {pm(u"1801"_s, u"10101"_s, u""_s, u""_s, 1, 5), u"单位或部门代码为空或不存在！"_s},
        {pm(u"1801"_s, u"10101"_s, u""_s, u"0002"_s, 0, 0), u"单位或部门代码为空或不存在！"_s},
    };
    for (const auto& c : cases) {
        PromptScript script;
        CCkPm line = c.line;
        EXPECT_FALSE(line.SaveOpening(db()));
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_EQ(DumpVoucherTables(db()), before) << c.message.toStdString();
    }
    // Without a first day of the year: refused before the stored balance is touched.
    db().Execute(u"Delete From SysCsTab Where Cs=4 And CsN=1"_s, dbFailOnError);
    PromptScript script;
    // A zero amount asks for removal, and project and unit are those of the kept line, so deleting
    // before the date check would show in the dump.
    CCkPm line = pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, 0);
    EXPECT_FALSE(line.SaveOpening(db()));
    EXPECT_EQ(script.messages(), QStringList{u"年初时间异常！"_s});
    EXPECT_EQ(DumpVoucherTables(db()), before);
}

TEST_F(CkPmStoreTest, SaveOpeningKeepsTheLedgerOpeningLineEqualToTheSplitOnes)
{
    // A voucher line and a reported-in line never count in the opening line.
    Line voucher;
    voucher.kno0 = u"10101"_s;
    voucher.dw = u"0001"_s;
    voucher.my = 11;
    addLine(db(), voucher);
    Line reported = voucher;
    reported.cer.clear();
    reported.jc = u"1"_s;
    addLine(db(), reported);

    // The sum for 1801 runs 100, then 69.75, then -50.25 when -20 replaces 100, then -20 when the
    // zero removes 10102, then nothing. The second step names a second project that 1801 is not
    // split by; the fifth removes that line without naming it, which works only if the code was
    // not stored.
    const struct {
        CCkPm line;
        const char* firstProject;  // as stored: the second-project-only subject keeps none
    } steps[] = {
        {pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, 100, 4), "10101"},
        {pm(u"1801"_s, u"10102"_s, u"20101"_s, u"0003"_s, -1, 30.25), "10102"},
        {pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, -1, 20), "10101"},
        {pm(u"1802"_s, u"101"_s, u"20102"_s, u"0001"_s, 1, 9, 2), ""},
        {pm(u"1801"_s, u"10102"_s, u""_s, u"0003"_s, 1, 0), "10102"},
        {pm(u"1801"_s, u"10101"_s, u""_s, u"0001"_s, 1, 0), "10101"},
    };
    PromptScript script;
    for (const auto& s : steps) {
        CCkPm line = s.line;
        ASSERT_TRUE(line.SaveOpening(db())) << script.messages().join(u'/').toStdString();
        EXPECT_EQ(line.KNOx[0], QString::fromLatin1(s.firstProject));
        EXPECT_EQ(ledgerOpening(line.KNO), splitOpeningSum(line.KNO)) << line.KNO.toStdString() << ' ' << line.MY;
        JetRecordset stored = db().OpenRecordset(
            u"Select Count(*) From PM Where KNO=? And KNO0=? And KNO1=? And DW=? And JC='0' And CER=''"_s,
            {line.KNO, line.KNOx[0], line.KNOx[1], line.DW});
        // A save replaces the line with the same subject, projects and unit, so the third step
        // still finds one row; a zero amount leaves none.
        EXPECT_EQ(stored.getDouble(0), line.MY != 0 ? 1.0 : 0.0) << s.firstProject;
        // Starting from -1 shows that GetOpening sets both values, even to zero after a removal.
        double amount = -1, quantity = -1;
        line.GetOpening(amount, quantity, db());
        EXPECT_NEAR(amount, line.F * line.MY, 1e-9) << s.firstProject;
        EXPECT_NEAR(quantity, line.F * line.NU, 1e-9) << s.firstProject;
    }
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(ledgerOpening(u"1801"_s), QStringList());  // every opening line of 1801 removed

    // A line written as the store writes it.
    CCkPm line = pm(u"1803"_s, u"10101"_s, u"20101"_s, u"0003"_s, 1, 5.5);
    ASSERT_TRUE(line.SaveOpening(db()));
    EXPECT_EQ(line.DW, QString());  // 1803 is not split by unit
    EXPECT_EQ(Column(db(), u"Select T+'|'+TT+'|'+MRY+'|'+MK+'|'+OPNO+'|'+LY+'|'+bz+'|'+DW From PM Where KNO='1803'"_s),
              QStringList{u"20070101|01|期 初 余 额|4|101|0|0|"_s});

    // With the previous year's file in the folder the summary says the balance was carried.
    QFile previous(dir.file(u"2006.rwd"_s));
    // An empty file is enough: its presence changes the summary, not its content.
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.close();
    line.MY = 6;
    ASSERT_TRUE(line.SaveOpening(db()));
    EXPECT_EQ(Column(db(), u"Select MRY From PM Where KNO='1803'"_s), QStringList{u"上 年 结 转"_s});
    EXPECT_EQ(ledgerOpening(u"1803"_s), splitOpeningSum(u"1803"_s));

    CCkPm none = pm(u"1801"_s, u"10102"_s, u""_s, u"0001"_s, 1, 0);
    double amount = -1, quantity = -1;
    none.GetOpening(amount, quantity, db());
    EXPECT_EQ(amount, 0.0);
    EXPECT_EQ(quantity, 0.0);
}

} // namespace
