// The voucher and balance interface files: the exports byte for byte, the imports with
// their rules and report, and the round trip through zwtool.
#include "VoucherTestSupport.h"
#include "support/ToolRuns.h"

#include "admin/VkOpr.h"
#include "app/StandardInterface.h"
#include "ledger/ZwInterface.h"
#include "platform/TextCodec.h"
#include "voucher/ZwCerText.h"

#include <QDir>
#include <QRegularExpression>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a comparison of two
// reads proves something only once one of them is known to hold bytes.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties the file first, so each call replaces what an earlier case wrote. The last
// line ends in CR LF too, as in the exports.
void WriteGb18030Lines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        file.write(ToGb18030(line) + "\r\n");
}

// Six decimals, as the balance file writes its figures: 800 becomes "800.000000".
QString Six(double v)
{
    return QString::asprintf("%f", v);
}

// One row of "余额.txt" as the other program would read it.
QString BalanceRow(int month, const QString& code, const std::array<double, 18>& values)
{
    // The tab that ends this prefix and the one before the first value leave an empty fourth
    // field, where a currency subject has its currency number. Value i therefore stands in field i
    // + 4 counted from 0, and the helper suits subjects without a currency.
    QString row = u"2007\t%1\t%2\t"_s.arg(month).arg(code);
    for (double v : values)
        row += u'\t' + Six(v);
    return row;
}

class CerTextTest : public VoucherTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rows below are added to the year file and
        // subjects it sets up.
        VoucherTest::SetUp();
        // FZN ties this subject to currency 0001 of the next insert. That is what puts 0001 in the
        // currency column of its exported rows and gives its lines a rate.
        exec(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1003','美元户',1,'2','0001','',0,0)"_s);
        exec(u"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"_s);
        folder = folders.path(u"interface"_s);
        QDir().mkpath(folder);
    }
    // A voucher written as the store leaves it, lines given as (summary, code, F, MY, NU).
    struct Line {
        const char16_t* summary;
        const char* code;
        // 1 is a debit and -1 a credit; the amount in my stays positive on both sides. nu is the
        // amount in foreign currency and stays 0 for subjects without one.
        int f;
        double my;
        double nu = 0;
    };
    // The rows go straight into CERDIR and P0, so no rule of the program checks them: a test may
    // store what it likes and has to balance the lines itself.
    void voucher(const QString& tt, const QString& cer, const QString& date, const QString& opp, const QString& opn,
                 int pn, bool posted, std::initializer_list<Line> lines)
    {
        // MK is '4' for a posted voucher and '0' for one that is not, and header and lines have to
        // carry the same mark. The exports read it: an unposted voucher ends in 0 and its lines
        // stay out of the balances.
        const QString mk = posted ? u"4"_s : u"0"_s;
        exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,?,?,?,'0',?,?,'0')"_s,
             {date, cer, opp, opn, std::int64_t(pn), mk, tt});
        // Lines are numbered from 1 in the order given, which the exports and the line queries
        // rely on.
        int rn = 0;
        for (const Line& l : lines)
            exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,?,?,?,?,?,?,?,?,?,'0','0')"_s,
                 {date, cer, std::int64_t(++rn), QString::fromUtf16(l.summary), QString::fromLatin1(l.code),
                  std::int64_t(l.f), l.my, l.nu, mk, tt, opp});
    }
    // An opening balance is a P0 line with an empty CER and no row in CERDIR, dated the first day
    // of the year and marked '4'. The empty CER is how the queries further down tell openings from
    // voucher lines.
    void opening(const char* code, int f, double my)
    {
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070101','',0,'年初',?,?,?,0,'4','01','102','0','0')"_s,
             {QString::fromLatin1(code), std::int64_t(f), my});
    }
    // The description the ledger writes for this year file.
    QString description() { return u"[帐套]\n会计年度=2007\n"_s + GetLedgerInterfaceSections(db()); }
    QString folder;
};

TEST_F(CerTextTest, VoucherRowsByteForByte)
{
    // Two vouchers cover both kinds of row. The posted one has a reviewer, a sub-subject and two
    // attachments in PN; the unposted one has no reviewer and a currency line.
    voucher(u"01"_s, u"0001"_s, u"20070115"_s, u"201"_s, u"202"_s, 2, true,
            {{u"收款", "1002-01", 1, 100}, {u"收款", "5101", -1, 100}});
    voucher(u"01"_s, u"0002"_s, u"20070116"_s, u"201"_s, QString(), 0, false,
            {{u"外币", "1003", 1, 700, 100}, {u"外币", "5101", -1, 700}});
    ASSERT_TRUE(ExportVouchersText(db(), folder));
    // The dash of 1002-01 is dropped, giving 100201. The reviewer fills two columns, both empty on
    // the unposted voucher, whose last column is 0. The currency line gets its rate from its two
    // amounts, 700 / 100 = 7.000000, while lines without a foreign amount show a rate of zero.
    // Debit and credit have two decimals, the other figures six.
    const QString expected =
        u"01\t20070115\t\t0001\t收款\t100201\t\t0.000000\t0.000000\t100.00\t0.00\t0.000000\t0.000000\t201\t202\t202\t2\t1\r\n"
        u"01\t20070115\t\t0001\t收款\t5101\t\t0.000000\t0.000000\t0.00\t100.00\t0.000000\t0.000000\t201\t202\t202\t2\t1\r\n"
        u"01\t20070116\t\t0002\t外币\t1003\t0001\t7.000000\t100.000000\t700.00\t0.00\t0.000000\t0.000000\t201\t\t\t0\t0\r\n"
        u"01\t20070116\t\t0002\t外币\t5101\t\t0.000000\t0.000000\t0.00\t700.00\t0.000000\t0.000000\t201\t\t\t0\t0\r\n"_s;
    EXPECT_EQ(ReadBytes(folder + u"/凭证.txt"_s), ToGb18030(expected));
}

TEST_F(CerTextTest, BalanceRowsCarryEachMonthsClosingIntoTheNext)
{
    // A debit of 500 against a later credit of 800 makes the balance change sides, so the closing
    // has to move from the debit to the credit column.
    opening("1001", 1, 500);
    voucher(u"01"_s, u"0001"_s, u"20070115"_s, u"201"_s, u"202"_s, 0, true,
            {{u"付", "5101", 1, 800}, {u"付", "1001", -1, 800}});
    // Unreviewed lines count nowhere.
    voucher(u"02"_s, u"0001"_s, u"20070215"_s, u"201"_s, QString(), 0, false,
            {{u"收", "1001", 1, 50}, {u"收", "5101", -1, 50}});
    // The two children take 30 and 20, so the parent 1002 must show 50. The credit of 50 brings
    // 1001 from 300 to 350; had the unposted debit of 50 above been counted, it would have stayed
    // at 300.
    voucher(u"02"_s, u"0002"_s, u"20070216"_s, u"201"_s, u"202"_s, 0, true,
            {{u"存", "1002-01", 1, 30}, {u"存", "1002-02", 1, 20}, {u"存", "1001", -1, 50}});
    ASSERT_TRUE(ExportBalancesText(db(), folder));
    const QStringList rows = FromGb18030(ReadBytes(folder + u"/余额.txt"_s)).split(u"\r\n"_s);
    // The text ends in CR LF, so the split yields one empty piece after the 72 rows.
    ASSERT_EQ(rows.size(), 6 * 12 + 1);  // six subjects, twelve months, and the end
    // The tabs in the prefix keep month 1 from matching month 10 and 1002 from matching 100201. A
    // row that is missing comes back as an empty string, which fails the comparison that uses it.
    const auto rowOf = [&](const QString& code, int month) {
        for (const QString& row : rows)
            if (row.startsWith(u"2007\t%1\t%2\t"_s.arg(month).arg(code)))
                return row;
        return QString();
    };
    // Opening debit 500, credit turnover 800: closing credit 300, and month 2 opens with it.
    EXPECT_EQ(rowOf(u"1001"_s, 1), BalanceRow(1, u"1001"_s, {0, 0, 0, 0, 800, 0, 0, 0, 0, 0, 300, 0, 0, 500, 0, 0, 0, 0}));
    // Index 4 is the month's credit turnover, 10 the closing credit and 16 the opening credit: 300
    // + 50 = 350.
    EXPECT_EQ(rowOf(u"1001"_s, 2), BalanceRow(2, u"1001"_s, {0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 350, 0, 0, 0, 0, 0, 300, 0}));
    // A month without vouchers still gets its row, with the balance of 350 as both opening and
    // closing.
    EXPECT_EQ(rowOf(u"1001"_s, 3), BalanceRow(3, u"1001"_s, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 350, 0, 0, 0, 0, 0, 350, 0}));
    // A parent adds up its children.
    EXPECT_EQ(rowOf(u"1002"_s, 2), BalanceRow(2, u"1002"_s, {0, 50, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // An expense of 800 in debit stands at index 1 as turnover and at index 7 as closing debit.
    EXPECT_EQ(rowOf(u"5101"_s, 1), BalanceRow(1, u"5101"_s, {0, 800, 0, 0, 0, 0, 0, 800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rowOf(u"1003"_s, 1).startsWith(u"2007\t1\t1003\t0001\t"_s));
}

TEST_F(CerTextTest, BalanceImportNetsOpeningsAndReportsWhatItPassedOver)
{
    // With the lines of the year file gone, the openings read back below can come only from the
    // import.
    exec(u"Delete From P0"_s);
    // Index 13 is the opening debit and 16 the opening credit, the two figures these rows vary.
    const auto row = [](int month, const QString& code, double debit, double credit) {
        return BalanceRow(month, code, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, debit, 0, 0, credit, 0});
    };
    // One row for each outcome. 1001 comes twice and the later 80 wins over 100; 5101 nets 200
    // against 500 to a credit of 300; then come a row of month 2, the parent 1002, a row of three
    // fields, one without a code, and 1003 with nothing to open.
    WriteGb18030Lines(folder + u"/余额.txt"_s,
                      {row(1, u"1001"_s, 100, 0), row(1, u"5101"_s, 200, 500), row(1, u"1001"_s, 80, 0),
                       row(2, u"1001"_s, 1, 0), row(1, u"1002"_s, 9, 0), u"2007\t1\t1001"_s, row(1, QString(), 1, 0),
                       row(1, u"1003"_s, 0, 0)});
    ZwTextImportReport report;
    ASSERT_TRUE(ImportBalancesText(description(), folder, db(), report));
    // Str puts a blank before a positive number, which Trim takes off so that the joined text can
    // be compared as it stands. F and MY are shown apart to prove that the net credit is stored as
    // -1 and a positive 300.
    const QString openings = u"Select KNO+'|'+Trim(Str(F))+'|'+Trim(Str(MY))+'|'+MRY+'|'+T+'|'+TT From P0 Order By KNO"_s;
    EXPECT_EQ(column(openings), (QStringList{u"1001|1|80|年初余额|20070101|01"_s, u"5101|-1|300|年初余额|20070101|01"_s}));
    EXPECT_EQ(report.balanceLines, 8);
    EXPECT_EQ(report.otherPeriods, 1);
    EXPECT_EQ(report.openingParents, 1);
    EXPECT_EQ(report.openingZero, 1);
    EXPECT_EQ(report.openingRepeated, 1);
    EXPECT_EQ(report.openingRemoved, 0);
    // Every row read is counted once: 2 + 1 + 1 + 1 + 1 + 2 skipped = 8.
    EXPECT_TRUE(report.Text().startsWith(
        u"余额.txt：读入8行，将导入年初余额2条，余额为零、无须导入1条，上级科目的余额1条（导入后由其下级科目的余额汇总而成），"
        u"其他期间1行，同一科目重复的1行（以后一行为准），跳过2行。"_s))
        << report.Text().toStdString();
    // A parent's row its children do not add up to is named once every row is read.
    EXPECT_EQ(report.skipped, (QStringList{u"余额.txt 第6行：字段数不符"_s, u"余额.txt 第7行：科目代码为空或不合科目结构"_s,
                                           u"余额.txt 第5行：科目1002非最低级，其余额9.00与下级科目合计0.00不符"_s}));

    // A row of a subject the year file lacks, or an amount that is no number, refuses the
    // whole file: the rows read before it are not kept.
    const struct {
        const char* what;
        QString second;
        QString refusal;
    } refused[] = {
        {"an unknown subject", row(1, u"9999"_s, 9, 0), u"数据文件“余额.txt”第2行：科目9999不存在！"_s},
        {"an amount that is text",
         [&] {
             QStringList fields = row(1, u"5101"_s, 0, 0).split(u'\t');
             // Field 17 is the opening debit: the four leading fields and then value 13.
             fields[17] = u"五百"_s;  // 本位币期初借方余额
             return fields.join(u'\t');
         }(),
         u"数据文件“余额.txt”第2行：本位币期初借方余额“五百”不是数值！"_s},
    };
    for (const auto& c : refused) {
        // The first row is valid and would change 1001 from 80 to 7. Finding the openings of the
        // first import afterwards shows that a refusal neither keeps that row nor removes what was
        // there.
        WriteGb18030Lines(folder + u"/余额.txt"_s, {row(1, u"1001"_s, 7, 0), c.second});
        ZwTextImportReport refusedReport;
        EXPECT_FALSE(ImportBalancesText(description(), folder, db(), refusedReport)) << c.what;
        EXPECT_EQ(refusedReport.refusal, c.refusal) << c.what;
        EXPECT_EQ(column(openings), (QStringList{u"1001|1|80|年初余额|20070101|01"_s, u"5101|-1|300|年初余额|20070101|01"_s}))
            << c.what;
    }
}

TEST_F(CerTextTest, VoucherImportGroupsRenumbersAndPostsOnlyWhatReviewAccepts)
{
    // With operator 103 gone, the import has to create the reviewer these lines name, which the
    // end of the test checks.
    exec(u"Delete From OPR Where OPNO='103'"_s);
    const auto line = [](const QString& month, const QString& number, const QString& summary, const QString& code,
                         double debit, double credit, int posted) {
        // Each arg call fills the lowest markers still left: the first takes %1 to %5, the second
        // %6 and %7, the last %8. The date is in January whatever the month, which does no harm
        // here because the line of month 13 is passed over for its month.
        return u"%1\t200701%2\t记\t%3\t%4\t%5\t\t0\t0\t%6\t%7\t0\t0\t102\t103\t103\t1\t%8"_s.arg(month, u"15"_s, number,
                                                                                              summary, code)
            .arg(Six(debit), Six(credit))
            .arg(posted);
    };
    WriteGb18030Lines(folder + u"/凭证.txt"_s,
                      {line(u"1"_s, u"9"_s, u" 九"_s, u"1001"_s, 10, 0, 1), line(u"1"_s, u"10"_s, u"O'十"_s, u"1001"_s, 20, 0, 1),
                       line(u"1"_s, u"9"_s, u" 九"_s, u"5101"_s, 0, 10, 1), line(u"13"_s, u"1"_s, u"x"_s, u"1001"_s, 1, 0, 1),
                       line(u"1"_s, u"10"_s, u"O'十"_s, u"5101"_s, 0, 20, 1), line(u"1"_s, u"2"_s, QString(), u"1001"_s, 5, 0, 1),
                       line(u"1"_s, u"2"_s, QString(), u"5101"_s, 0, 5, 1), line(u"1"_s, u"2"_s, u"二"_s, QString(), 1, 0, 1),
                       line(u"1"_s, u"3"_s, u"三"_s, u"1001"_s, 7, 0, 0), line(u"1"_s, u"3"_s, u"三"_s, u"5101"_s, 0, 6, 0)});
    ZwTextImportReport report;
    ASSERT_TRUE(ImportVouchersText(description(), folder, db(), report)) << report.refusal.toStdString();
    // In the text order of the numbers: 10, 2, 3, 9. Voucher 2 has lines without a summary:
    // review refuses it, so it arrives unposted. Voucher 3, not posted, does not balance: it
    // arrives as it was saved, with a warning.
    EXPECT_EQ(column(u"Select TT+'|'+CER+'|'+OPP+'|'+OPN+'|'+MK+'|'+Trim(Str(PN)) From CERDIR Order By TT,CER"_s),
              (QStringList{u"01|0001|102|103|4|1"_s, u"01|0002|102||0|1"_s, u"01|0003|102||0|1"_s, u"01|0004|102|103|4|1"_s}));
    // A summary keeps its leading blank, as the year file keeps it.
    EXPECT_EQ(column(u"Select CER+'|'+Trim(Str(RN))+'|'+MRY+'|'+KNO+'|'+Trim(Str(F*MY))+'|'+MK From P0 Order By CER,RN"_s),
              (QStringList{u"0001|1|O'十|1001|20|4"_s, u"0001|2|O'十|5101|-20|4"_s, u"0002|1||1001|5|0"_s,
                           u"0002|2||5101|-5|0"_s, u"0003|1|三|1001|7|0"_s, u"0003|2|三|5101|-6|0"_s,
                           u"0004|1| 九|1001|10|4"_s, u"0004|2| 九|5101|-10|4"_s}));
    EXPECT_EQ(report.skipped, (QStringList{u"凭证.txt 第4行：期间不在1至12"_s, u"凭证.txt 第8行：科目代码为空或不合科目结构"_s}));
    ASSERT_EQ(report.unposted.size(), 1);
    // The message gives both numbers, the new 0002 and the 2 the voucher has in the file, so that
    // a user can find it in either place.
    EXPECT_TRUE(report.unposted[0].startsWith(u"01_0002（记2）：有空摘要"_s)) << report.unposted[0].toStdString();
    // Voucher 3 has 7 in debit and 6 in credit. For an unposted voucher the difference of 1.00 is
    // a warning, while a posted one with such a difference refuses the file.
    EXPECT_TRUE(report.warnings.contains(u"01月 记3借贷不平：借-贷=1.00（未过账，原样导入）"_s))
        << report.warnings.join(u'|').toStdString();
    // The reviewer is made as the default operators are: a hashed empty password, no rights.
    CVkOpr reviewer;
    ASSERT_TRUE(LoadOperator(u"103"_s, reviewer, db()));
    EXPECT_EQ(column(u"Select NA From OPR Where OPNO='103'"_s), QStringList{u"复核员"_s});
    // The stored password is a hash, so the check goes through IsOperatorPassword instead of
    // comparing the column with an empty text.
    EXPECT_TRUE(IsOperatorPassword(column(u"Select PSD From OPR Where OPNO='103'"_s).value(0), QString()));
    EXPECT_EQ(count(u"Select Count(*) From PWR Where OPNO='103'"_s), 0);
}

// What would import a voucher other than it was written refuses the file, naming the line,
// before a row is written.
TEST_F(CerTextTest, VouchersThatCannotBeWhatTheyClaimRefuseTheFile)
{
    // The month is fixed at 5 and the date is free, so that a case can make the two disagree.
    const auto line = [](const QString& date, const QString& number, const QString& code, double debit, double credit,
                         int posted) {
        return u"5\t%1\t记\t%2\t摘要\t%3\t\t0\t0\t%4\t%5\t0\t0\t102\t103\t103\t0\t%6"_s.arg(date, number, code)
            .arg(Six(debit), Six(credit))
            .arg(posted);
    };
    // Each case has valid lines before the bad one. In the first, voucher 1 is complete and
    // balanced and only voucher 2 lacks its credit of 8, yet voucher 1 must not be stored either.
    // The refusal is compared whole, with the line number in it.
    const struct {
        const char* what;
        QStringList lines;
        QString refusal;
    } cases[] = {
        {"a posted voucher without its last line",
         {line(u"20070510"_s, u"1"_s, u"1001"_s, 5, 0, 1), line(u"20070510"_s, u"1"_s, u"5101"_s, 0, 5, 1),
          line(u"20070511"_s, u"2"_s, u"1001"_s, 8, 0, 1)},
         u"数据文件“凭证.txt”第3行：已过账的凭证05月 记2借贷不平：借-贷=8.00（第3行起），凭证的行不全或有误！"_s},
        {"a line dated outside its month",
         {line(u"20070510"_s, u"1"_s, u"1001"_s, 5, 0, 0), line(u"20070315"_s, u"1"_s, u"5101"_s, 0, 5, 0)},
         u"数据文件“凭证.txt”第2行：凭证日期20070315不在第5期间（20070501至20070531）内！"_s},
        {"a subject the year file lacks",
         {line(u"20070510"_s, u"1"_s, u"1001"_s, 5, 0, 0), line(u"20070510"_s, u"1"_s, u"9999"_s, 0, 5, 0)},
         u"数据文件“凭证.txt”第2行：科目9999不存在！"_s},
        {"an amount that is text",
         {line(u"20070510"_s, u"1"_s, u"1001"_s, 5, 0, 0), line(u"20070510"_s, u"1"_s, u"5101"_s, 0, 5, 0).replace(
                                                                u"\t0.000000\t5.000000"_s, u"\t0.000000\t五元"_s)},
         u"数据文件“凭证.txt”第2行：贷方金额“五元”不是数值！"_s},
    };
    // The cases share one year file. Finding both tables empty after each shows that the next one
    // starts from nothing as well.
    for (const auto& c : cases) {
        WriteGb18030Lines(folder + u"/凭证.txt"_s, c.lines);
        ZwTextImportReport report;
        EXPECT_FALSE(ImportVouchersText(description(), folder, db(), report)) << c.what;
        EXPECT_EQ(report.refusal, c.refusal) << c.what;
        EXPECT_EQ(count(u"Select Count(*) From CERDIR"_s), 0) << c.what;
        EXPECT_EQ(count(u"Select Count(*) From P0"_s), 0) << c.what;
    }
}

TEST_F(CerTextTest, AFailureMidImportLeavesNoRow)
{
    // The voucher is complete and balanced, so the rules on the text let it through and the import
    // gets as far as writing rows.
    WriteGb18030Lines(folder + u"/凭证.txt"_s,
                      {u"1\t20070115\t\t1\t甲\t1001\t\t0\t0\t10\t0\t0\t0\t102\t\t\t0\t0"_s,
                       u"1\t20070115\t\t1\t甲\t5101\t\t0\t0\t0\t10\t0\t0\t102\t\t\t0\t0"_s});
    // The trigger stops the insert of the 5101 line only, the second of the voucher, so the
    // failure comes from the database while rows are being written. It is SQLite's own syntax,
    // hence ExecuteNative.
    db().ExecuteNative(u"CREATE TRIGGER refuse BEFORE INSERT ON P0 WHEN NEW.KNO='5101' BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    ZwTextImportReport report;
    // A failure of the database is thrown as JetError, unlike bad input, which returns false and
    // fills the refusal. The two counts after it show that header and lines are undone together.
    EXPECT_THROW(ImportVouchersText(description(), folder, db(), report), JetError);
    EXPECT_EQ(count(u"Select Count(*) From CERDIR"_s), 0);
    EXPECT_EQ(count(u"Select Count(*) From P0"_s), 0);
}

// Exports a year file with zwtool, imports the files into a new year file and exports that.
class CerTextRoundTripTest : public CerTextTest {
protected:
    // Runs zwtool to its end, for at most two minutes, and returns its exit code. What it wrote to
    // standard error replaces the text of the run before, so errors has to be read before the next
    // call.
    int tool(const QStringList& args)
    {
        QProcess process;
        process.start(ZwtoolPath(), args);
        EXPECT_TRUE(process.waitForFinished(120000));
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }
    void roundTrip()
    {
        // The name is taken before the file is closed, because it is needed to hand the file to
        // zwtool and to open it again.
        const QString source = db().GetName();
        db().Close();
        first = folders.path(u"first"_s);
        second = folders.path(u"second"_s);
        rebuilt = folders.path(u"new/2007.rwd"_s);
        // Only the folder of the rebuilt year file is made. The file itself does not exist yet, so
        // the import has to create it.
        for (const QString& path : {first, second, folders.path(u"new"_s)})
            QDir().mkpath(path);
        ASSERT_EQ(tool({u"export-standard"_s, source, first}), 0) << errors.toStdString();
        // Vouchers of other operators arrive as 102's and 103's: told to replace all the same.
        ASSERT_EQ(tool({u"import-standard"_s, u"--replace"_s, first, rebuilt}), 0) << errors.toStdString();
        ASSERT_EQ(tool({u"export-standard"_s, rebuilt, second}), 0) << errors.toStdString();
        // Both year files are open from here on, so a test can run the same query on the original
        // and on the copy.
        db().Open(source);
        copy.Open(rebuilt, true);
    }
    // Takes the database as an argument because the tests compare two of them. It keeps the first
    // column alone and the order of the query, so a query for comparison joins its columns into
    // one text and sorts them.
    QStringList rows(JetDb& on, const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = on.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    QString errors, first, second, rebuilt;
    // The rebuilt year file; roundTrip opens it once both exports are done.
    JetDb copy;
};

TEST_F(CerTextRoundTripTest, VouchersAndBalancesComeBackAsTheyWere)
{
    // Codes as the code rules make them: no segment with a leading zero.
    exec(u"Update SUBT Set KNO='1002-1' Where KNO='1002-01'"_s);
    exec(u"Update SUBT Set KNO='1002-2' Where KNO='1002-02'"_s);
    // The vouchers below are entered by 102 and reviewed by 103, the operators the import assigns,
    // so that the headers can come back equal.
    exec(u"Insert Into OPR(OPNO,NA,PSD) Values('102','制单','')"_s);
    exec(u"Insert Into OPR(OPNO,NA,PSD) Values('103','复核员','')"_s);
    opening("1001", 1, 500);
    opening("5101", -1, 120.5);
    // The numbers run from 0001 without gaps or class characters in each month, so the renumbering
    // of the import gives the same ones back.
    voucher(u"01"_s, u"0001"_s, u"20070110"_s, u"102"_s, u"103"_s, 1, true,
            {{u"付款", "5101", 1, 800}, {u"付款", "1001", -1, 800}});
    voucher(u"01"_s, u"0002"_s, u"20070120"_s, u"102"_s, u"103"_s, 0, true,
            {{u"外币", "1003", 1, 700, 100}, {u"外币", "5101", -1, 700}});
    voucher(u"01"_s, u"0003"_s, u"20070125"_s, u"102"_s, u"103"_s, 0, true,
            {{u"购汇", "5101", 1, 350}, {u"购汇", "1003", -1, 350, 50}});
    // An unposted voucher without a reviewer has to come back in the same state, with its two
    // attachments and its cents.
    voucher(u"03"_s, u"0001"_s, u"20070305"_s, u"102"_s, QString(), 2, false,
            {{u"未审", "1001", 1, 33.33}, {u"未审", "5101", -1, 33.33}});
    roundTrip();
    for (const char16_t* file : {u"/凭证.txt", u"/余额.txt"}) {
        const QByteArray before = ReadBytes(first + QString::fromUtf16(file));
        // A missing export would read as empty in both folders and pass as equal, so the first one
        // has to hold something.
        EXPECT_FALSE(before.isEmpty());
        // Byte for byte, shown as text when they differ.
        EXPECT_EQ(FromGb18030(ReadBytes(second + QString::fromUtf16(file))).toStdString(), FromGb18030(before).toStdString());
        EXPECT_EQ(ReadBytes(second + QString::fromUtf16(file)), before);
    }
    const QString headers = u"Select TT+'|'+CER+'|'+T+'|'+OPP+'|'+OPN+'|'+Trim(Str(PN))+'|'+MK From CERDIR Order By TT,CER"_s;
    const QString lines = u"Select TT+'|'+CER+'|'+Trim(Str(RN))+'|'+T+'|'+MRY+'|'+KNO+'|'+Trim(Str(F))+'|'+Trim(Str(MY))+'|'+"
                          u"Trim(Str(NU))+'|'+MK From P0 Where CER<>'' Order By TT,CER,RN"_s;
    // Openings are compared by subject and signed amount without their summary, because the import
    // writes its own, 年初余额, where the fixture wrote 年初.
    const QString openings = u"Select KNO+'|'+Trim(Str(F*MY)) From P0 Where CER='' Order By KNO"_s;
    EXPECT_EQ(rows(copy, headers), rows(db(), headers));
    EXPECT_EQ(rows(copy, lines), rows(db(), lines));
    EXPECT_EQ(rows(copy, openings), rows(db(), openings));
}

TEST_F(CerTextRoundTripTest, ClassesAndGapsAreRenumberedAndCodesComeBackPlain)
{
    // The import numbers vouchers in the text order of their old numbers. 付003 sorts before 收007,
    // so it becomes 0001 although it is dated a day later.
    voucher(u"01"_s, u"收007"_s, u"20070110"_s, u"201"_s, u"202"_s, 0, true,
            {{u"收", "1002-01", 1, 10}, {u"收", "5101", -1, 10}});
    voucher(u"01"_s, u"付003"_s, u"20070111"_s, u"201"_s, u"202"_s, 0, true,
            {{u"付", "5101", 1, 5}, {u"付", "1001", -1, 5}});
    roundTrip();
    EXPECT_EQ(rows(copy, u"Select CER+'|'+KNO+'|'+MRY From P0 Where CER<>'' Order By CER,RN"_s),
              (QStringList{u"0001|5101|付"_s, u"0001|1001|付"_s, u"0002|1002-1|收"_s, u"0002|5101|收"_s}));
    // The export drops the dash and the import splits the code again, so 1002-01 goes out as
    // 100201 and returns as 1002-1. 1002-2 has to be there as well, though no voucher uses it.
    EXPECT_EQ(rows(copy, u"Select KNO From SUBT Where KNO Like '1002-*' Order By KNO"_s),
              (QStringList{u"1002-1"_s, u"1002-2"_s}));
}

// Interface folders gone wrong in the ways an export killed midway, a cut description, a
// hostile name or another program's odd values leave them: each is refused with its reason
// (the line named) before the year file changes, or, where the format passes over a line,
// imported with every line passed over named in the summary.
TEST_F(CerTextRoundTripTest, BadInterfaceFoldersAreRefusedOrSummarisedWithTheirReasons)
{
    exec(u"Update SUBT Set KNO='1002-1' Where KNO='1002-01'"_s);
    exec(u"Update SUBT Set KNO='1002-2' Where KNO='1002-02'"_s);
    exec(u"Insert Into OPR(OPNO,NA,PSD) Values('102','制单','')"_s);
    exec(u"Insert Into OPR(OPNO,NA,PSD) Values('103','复核员','')"_s);
    opening("1001", 1, 500);
    opening("5101", -1, 500);
    voucher(u"01"_s, u"0001"_s, u"20070110"_s, u"102"_s, u"103"_s, 0, true,
            {{u"付款", "5101", 1, 80}, {u"付款", "1001", -1, 80}});
    const QString source = db().GetName();
    db().Close();
    const QString good = folders.path(u"good"_s);
    QDir().mkpath(good);
    ASSERT_EQ(tool({u"export-standard"_s, source, good}), 0) << errors.toStdString();
    const QString target = folders.path(u"target/2007.rwd"_s);
    QDir().mkpath(folders.path(u"target"_s));
    // The year file to import into already holds the same records as the source, so an import has
    // something to lose and a refusal has something to leave untouched.
    ASSERT_TRUE(QFile::copy(source, target));

    // One line of 凭证.txt in the exporter's field order.
    const auto line = [](const QString& month, const QString& date, const QString& number, const QString& code,
                         const QString& debit, const QString& credit, const QString& posted) {
        // Eighteen fields, the count the description declares for its section. Amounts and the
        // posted flag are passed as text, so that a case can put in what is no number.
        return QStringList{month, date, QString(), number, u"摘要"_s, code, QString(), u"0"_s, u"0"_s, debit, credit,
                           u"0"_s, u"0"_s, u"102"_s, QString(), QString(), u"0"_s, posted}
            .join(u'\t');
    };
    const auto append = [](const QString& file, const QStringList& lines) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::Append));
        for (const QString& l : lines)
            out.write(ToGb18030(l) + "\r\n");
    };
    const auto rewriteDescription = [](const QString& folder, const std::function<QString(QString)>& change) {
        const QString path = folder + u"/Format.int"_s;
        // The file is read and closed before it is opened again to be emptied. Neither step
        // translates line ends, so the text handed to change still holds its CR LF.
        const QString text = FromGb18030(ReadBytes(path));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(ToGb18030(change(text)));
    };
    const auto rename = [&](const QString& name) {
        // The name is captured by value because the returned function runs long after this call
        // has ended; the helper it uses lives as long as the test.
        return [&, name](const QString& folder) {
            rewriteDescription(folder, [&](QString text) {
                return text.replace(u"文件名=凭证.txt"_s, u"文件名="_s + name);
            });
        };
    };
    // The description and 凭证.txt without the 凭证日期 column, as another program may write them.
    const auto withoutDates = [&](const QString& folder) {
        rewriteDescription(folder, [](QString text) {
            const qsizetype from = text.indexOf(u"[凭证]"_s);
            // The section ends at the next line that starts with a bracket, or with the text. The
            // step of one keeps the line feed in the section, so that the rest begins with the
            // bracket.
            qsizetype to = text.indexOf(u"\n["_s, from);
            to = to < 0 ? text.size() : to + 1;
            QStringList kept;
            for (QString l : text.mid(from, to - from).split(u'\n')) {
                if (l.startsWith(u"字段=凭证日期,"_s))
                    continue;
                // After "字段=" come the name, the position and a third part. Fields behind the
                // removed second column move up by one, position 3 becoming 2, while the month at
                // position 1 stays; the declared count goes down by one as well.
                const QStringList parts = l.mid(3).split(u',');
                if (l.startsWith(u"字段数="_s))
                    l = u"字段数=%1"_s.arg(l.mid(4).toInt() - 1);
                else if (l.startsWith(u"字段="_s) && parts.size() == 3 && parts[1].toInt() > 1)
                    l = u"字段=%1,%2,%3"_s.arg(parts[0]).arg(parts[1].toInt() - 1).arg(parts[2]);
                kept << l;
            }
            return text.left(from) + kept.join(u'\n') + text.mid(to);
        });
        const QString path = folder + u"/凭证.txt"_s;
        QStringList lines;
        // SkipEmptyParts drops the piece after the last CR LF, which would otherwise be written
        // back as a blank line.
        for (const QString& l : FromGb18030(ReadBytes(path)).split(u"\r\n"_s, Qt::SkipEmptyParts)) {
            QStringList fields = l.split(u'\t');
            // The date is the second field of each line, so the data loses the same column as the
            // description.
            fields.removeAt(1);
            lines << fields.join(u'\t');
        }
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& l : lines)
            out.write(ToGb18030(l) + "\r\n");
    };
    const auto cutBeforeVouchers = [&](const QString& folder) {
        rewriteDescription(folder, [](QString t) {
            // Everything from [凭证] on goes, and so do the 格式段 lines before it. 凭证.txt itself stays
            // in the folder, and that is what the expected message refers to.
            return t.left(t.indexOf(u"[凭证]"_s)).remove(QRegularExpression(u"格式段=[^\r]*\r\n"_s));
        });
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> spoil;
        // A refused run has to exit with 1 and leave the year file as it was, byte for byte; any
        // other has to exit with 0 and leave the number of vouchers given below.
        bool refused;
        QStringList reasons;  // each in the messages
        int vouchers;         // stored after a summarised import
        bool replace = false;  // told to replace a year that would lose vouchers or other records
    } cases[] = {
        {"an export killed before its description", [](const QString& f) { QFile::remove(f + u"/Format.int"_s); },
         true, {u"下无格式文件"_s}, 0},
        {"a description over a partial export", [](const QString& f) { QFile::remove(f + u"/凭证.txt"_s); }, true,
         {u"数据文件“凭证.txt”不存在"_s}, 0},
        {"a description cut in a section",
         [&](const QString& f) { rewriteDescription(f, [](QString t) { return t.left(t.indexOf(u"字段=摘要"_s) + 4); }); },
         true, {u"格式文件不完整：\n[凭证]段字段数=18，而“字段=”只有5行！"_s}, 0},
        {"a name beside the folder",
         [&](const QString& f) {
             // The copy makes sure that the file named does exist, so the refusal comes from its
             // place outside the interface folder and not from its absence.
             QFile::copy(f + u"/凭证.txt"_s, f + u"/../凭证.txt"_s);
             rename(u"../凭证.txt"_s)(f);
         },
         true, {u"数据文件“../凭证.txt”不存在，或不是接口文件夹中的文件！"_s}, 0},
        {"a device", rename(u"/dev/zero"_s), true, {u"数据文件“/dev/zero”不存在"_s}, 0},
        {"a file of the system", rename(u"/etc/passwd"_s), true, {u"数据文件“/etc/passwd”不存在"_s}, 0},
        // A description cut between sections, as another program writes it (without the list of
        // its sections), while the folder holds the files of the sections it lacks: refused
        // naming what is missing, before the question, and told to replace all the same.
        {"a description cut between sections", cutBeforeVouchers, true,
         {u"格式文件不完整：\n没有[凭证]段，而接口文件夹中有该段的数据文件“凭证.txt”，格式文件被截断了！"_s}, 0},
        {"a description cut between sections, replaced", cutBeforeVouchers, true,
         {u"格式文件不完整：\n没有[凭证]段，而接口文件夹中有该段的数据文件“凭证.txt”，格式文件被截断了！"_s}, 0, true},
        // A description without 凭证日期 dates every voucher the first of its month: the question
        // says so, and the year is replaced only when told to.
        {"no 凭证日期", withoutDates, true,
         {u"注意：格式文件的[凭证]段中没有“凭证日期”字段，导入的凭证都将记为所在月份的第一天"_s,
          u"zwtool: the import changes the data as it comes"_s},
         0},
        {"no 凭证日期, replaced", withoutDates, false, {u"没有“凭证日期”字段"_s}, 1, true},
        {"dates that are no dates",
         [&](const QString& f) {
             append(f + u"/凭证.txt"_s,
                    {line(u"1"_s, u"abcdefgh"_s, u"50"_s, u"1001"_s, u"5.00"_s, u"0.00"_s, u"0"_s),
                     line(u"1"_s, u"abcdefgh"_s, u"50"_s, u"5101"_s, u"0.00"_s, u"5.00"_s, u"0"_s),
                     line(u"1"_s, u"20251399"_s, u"51"_s, u"1001"_s, u"5.00"_s, u"0.00"_s, u"0"_s)});
         },
         true, {u"数据文件“凭证.txt”第3行：凭证日期“abcdefgh”不是有效日期！"_s}, 0},
        {"a date of another year",
         [&](const QString& f) {
             // A real date, but outside January 2007, the month the line claims.
             append(f + u"/凭证.txt"_s, {line(u"1"_s, u"20080115"_s, u"52"_s, u"1001"_s, u"5.00"_s, u"0.00"_s, u"0"_s)});
         },
         true, {u"数据文件“凭证.txt”第3行：凭证日期20080115不在第1期间（20070101至20070131）内！"_s}, 0},
        {"an opening balance that is text",
         [&](const QString& f) {
             QString balances = FromGb18030(ReadBytes(f + u"/余额.txt"_s));
             // The row of January is the one whose opening counts. It is cut out, changed and put
             // back in place, so the rest of the file stays as exported.
             const qsizetype at = balances.indexOf(u"2007\t1\t1001\t"_s);
             ASSERT_GE(at, 0);
             const qsizetype end = balances.indexOf(u"\r\n"_s, at);
             QStringList fields = balances.mid(at, end - at).split(u'\t');
             fields[17] = u"五百"_s;  // 本位币期初借方余额
             balances.replace(at, end - at, fields.join(u'\t'));
             QFile out(f + u"/余额.txt"_s);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write(ToGb18030(balances));
         },
         true, {u"本位币期初借方余额“五百”不是数值！"_s}, 0},
        {"an amount that is text",
         [&](const QString& f) {
             append(f + u"/凭证.txt"_s, {line(u"1"_s, u"20070120"_s, u"60"_s, u"1001"_s, u"十元"_s, u"0.00"_s, u"0"_s),
                                          line(u"1"_s, u"20070120"_s, u"60"_s, u"5101"_s, u"0.00"_s, u"10.00"_s, u"0"_s)});
         },
         true, {u"数据文件“凭证.txt”第3行：借方金额“十元”不是数值！"_s}, 0},
        // A code that is no code is passed over as the format says; one that names no
        // subject of the folder refuses it.
        {"codes that name no subject",
         [&](const QString& f) {
             append(f + u"/凭证.txt"_s, {line(u"1"_s, u"20070120"_s, u"70"_s, u"ABCD"_s, u"5.00"_s, u"0.00"_s, u"0"_s),
                                          line(u"1"_s, u"20070120"_s, u"71"_s, u"9999"_s, u"5.00"_s, u"0.00"_s, u"0"_s),
                                          line(u"1"_s, u"20070120"_s, u"71"_s, u"5101"_s, u"0.00"_s, u"5.00"_s, u"0"_s)});
         },
         true, {u"数据文件“凭证.txt”第4行：科目9999不存在！"_s}, 0},
        {"a line on a parent subject",
         [&](const QString& f) {
             // Voucher 70 loses its only line, and voucher 72 is left out whole for its line on a
             // parent, which is the one voucher the summary counts. What remains is the exported
             // voucher.
             append(f + u"/凭证.txt"_s, {line(u"1"_s, u"20070120"_s, u"70"_s, u"ABCD"_s, u"5.00"_s, u"0.00"_s, u"0"_s),
                                          line(u"1"_s, u"20070120"_s, u"72"_s, u"1002"_s, u"5.00"_s, u"0.00"_s, u"0"_s)});
         },
         false,
         {u"凭证.txt 第3行：科目代码为空或不合科目结构"_s, u"凭证.txt 第4行：科目1002非最低级"_s,
          u"以下凭证含有误的行，整张未导入（1张）"_s},
         1, true},
        {"a yes for a flag",
         [&](const QString& f) {
             append(f + u"/凭证.txt"_s, {line(u"1"_s, u"20070120"_s, u"80"_s, u"1001"_s, u"5.00"_s, u"0.00"_s, u"yes"_s),
                                          line(u"1"_s, u"20070120"_s, u"80"_s, u"5101"_s, u"0.00"_s, u"5.00"_s, u"yes"_s)});
         },
         true, {u"数据文件“凭证.txt”第3行：是否已过账“yes”应为0或1！"_s}, 0},
        {"ten thousand vouchers in a month",
         [&](const QString& f) {
             QStringList lines;
             // A voucher number in the year file has four digits, so a month can hold 9999. Each
             // voucher here balances, which leaves the count as the one thing wrong: the last is
             // one too many.
             for (int n = 1; n <= 10000; ++n) {
                 lines << line(u"2"_s, u"20070210"_s, QString::number(n), u"1001"_s, u"1.00"_s, u"0.00"_s, u"0"_s);
                 lines << line(u"2"_s, u"20070210"_s, QString::number(n), u"5101"_s, u"0.00"_s, u"1.00"_s, u"0"_s);
             }
             append(f + u"/凭证.txt"_s, lines);
         },
         true, {u"02月的凭证超过9999张，年度数据文件存不下！"_s}, 0},
    };
    // Each case in a folder of its own, imported into a copy of the year file of its own, the
    // imports run a few at a time.
    QList<QStringList> runs;
    // Grows in step with runs, so that one index finds a case, its year file and its result.
    QStringList targets;
    for (const auto& c : cases) {
        const int n = int(runs.size()) + 1;
        const QString folder = folders.path(u"bad%1/in"_s.arg(n));
        QDir().mkpath(folder);
        for (const QString& name : QDir(good).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(good + u'/' + name, folder + u'/' + name));
        c.spoil(folder);
        QDir().mkpath(folders.path(u"bad%1/year"_s.arg(n)));
        targets << folders.path(u"bad%1/year/2007.rwd"_s.arg(n));
        ASSERT_TRUE(QFile::copy(target, targets.back()));
        runs.append(c.replace ? QStringList{u"import-standard"_s, u"--replace"_s, folder, targets.back()}
                              : QStringList{u"import-standard"_s, folder, targets.back()});
    }
    // The targets are copies of this file, so one reading serves for comparing them all.
    const QByteArray before = ReadBytes(target);
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < runs.size(); ++i) {
        const auto& c = cases[i];
        const QString& shown = results[i].errors;
        EXPECT_EQ(results[i].exitCode, c.refused ? 1 : 0) << c.what << shown.toStdString();
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(shown.contains(reason)) << c.what << ": " << reason.toStdString() << "\n" << shown.toStdString();
        if (c.refused) {
            // Compared inside EXPECT_TRUE, so that a failure names the case instead of printing
            // two whole year files.
            EXPECT_TRUE(ReadBytes(targets[i]) == before) << c.what;
            continue;
        }
        JetDb imported;
        imported.Open(targets[i], true);
        EXPECT_EQ(rows(imported, u"Select Count(*) From CERDIR"_s), QStringList{QString::number(c.vouchers)}) << c.what;
        // Nothing stored under a date or a subject that is none.
        EXPECT_EQ(rows(imported, u"Select Count(*) From P0 Where KNO Not In (Select KNO From SUBT)"_s),
                  QStringList{u"0"_s})
            << c.what;
        // Dates are compared as text, which is why the length is checked too: 200702 lies between
        // the two bounds but is no full date.
        EXPECT_EQ(rows(imported, u"Select Count(*) From CERDIR Where T<'20070101' Or T>'20071231' Or Len(T)<>8"_s),
                  QStringList{u"0"_s})
            << c.what;
    }
}

} // namespace
