// The report functions "xm…" on a generated year of records, each figure checked against a
// sum computed here over the same generated records; in this process and through zwtool.
#include "SingleBookTestSupport.h"
#include "support/ToolPaths.h"

#include "formula/CaculateChild.h"
#include "ledger/ZwDataType.h"

#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

struct Record {
    int month;
    QString kno;
    QString cer;  // as stored: opening records have none
    int f;
    double my;
    double nu;
    bool counted;  // MK "4"
};

// Which records a sum reads: the months of the period and whether opening records count.
using AccountMatch = std::function<bool(const QString&)>;
using PeriodMatch = std::function<bool(const Record&)>;

AccountMatch Under(const QStringList& codes)
{
    return [codes](const QString& kno) {
        for (const QString& c : codes)
            if (kno == c || kno.startsWith(c + u'-'))
                return true;
        return false;
    };
}
// Mode 0: the months listed, opening records left out.
PeriodMatch Months(const QList<int>& months)
{
    return [months](const Record& r) { return !r.cer.isEmpty() && months.contains(r.month); };
}
// Mode 1: before the month, with the month's opening records.
PeriodMatch Before(int month)
{
    return [month](const Record& r) { return r.month < month || (r.month == month && r.cer.isEmpty()); };
}
// Mode 2: up to the month.
PeriodMatch UpTo(int month)
{
    return [month](const Record& r) { return r.month <= month; };
}

class XmFunctionsTest : public SingleBookTest {
protected:
    void SetUp() override
    {
        SingleBookTest::SetUp();
        generate();
        evaluator.m_bComments = true;
        evaluator.m_varTab.nSoft = 1;
        evaluator.m_varTab.Load(db());
        makeOtherYear();
    }

    // Records of five accounts over the year: an opening record each (four blanks as the
    // opening-balance entry writes them), then ordinary records on both sides with all three
    // side codes; amounts in cents, quantities on 1243 with the amount's sign.
    void generate()
    {
        std::mt19937 random(20070101);
        const QStringList accounts = {u"1001"_s, u"1002-01"_s, u"1002-02"_s, u"1243"_s, u"10021"_s};
        JetTransaction transaction(db());
        int rn = 0;
        const auto add = [&](Record r, const QString& t, const QString& storedCer, int line) {
            db().Execute(u"Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                         "Values(?,?,'',?,?,?,?,?,?,?,'201','0','0')"_s,
                         {t, r.kno, storedCer, std::int64_t(r.f), r.nu, r.my,
                          r.counted ? u"4"_s : u"0"_s, std::int64_t(line), t.mid(4, 2)},
                         dbFailOnError);
            records.append(r);
        };
        for (const QString& kno : accounts) {
            const int f = random() % 2 ? 1 : -1;
            const double my = double(random() % 500000) / 100.0;
            add({1, kno, QString(), f, my, kno == u"1243" ? my / 10 : 0.0, true}, u"20070101"_s, u"    "_s, 0);
        }
        for (int i = 0; i < 600; ++i) {
            Record r;
            r.month = 1 + int(random() % 12);
            r.kno = accounts[random() % accounts.size()];
            r.cer = QString::number(random() % 3);
            r.f = random() % 2 ? 1 : -1;
            r.my = double(random() % 100000) / 100.0;
            r.nu = r.kno == u"1243" ? double(random() % 5000) / 100.0 : 0.0;
            r.counted = r.cer != u"1";
            const QString t = u"2007%1%2"_s.arg(r.month, 2, 10, QLatin1Char('0')).arg(1 + random() % 28, 2, 10,
                                                                                    QLatin1Char('0'));
            add(r, t, r.cer, ++rn);
        }
        transaction.commit();
    }

    // 2006.rwd: 1002-01 in debit 100, 1002-02 in credit 30.
    void makeOtherYear()
    {
        otherPath = dir.file(u"2006.rwd"_s);
        JetDb other;
        other.Create(otherPath);
        app.CreateSystemTables(other);
        app.InsertSystemDefaults(other, 2006);
        ExecAll(other, {
            "Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) Values('20060310','1002-01','','0',1,0,100,'4',1,'03','201','0','0')",
            "Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) Values('20060311','1002-02','','2',-1,0,30,'4',2,'03','201','0','0')",
        });
        other.Close();
    }

    // Σ of F × MY (or of MY on one side) over the counted records the matches select.
    double sum(const AccountMatch& account, const PeriodMatch& period, int side = 0, bool quantity = false) const
    {
        double total = 0.0;
        for (const Record& r : records)
            if (r.counted && account(r.kno) && period(r) && (side == 0 || r.f == side))
                total += (side == 0 ? r.f : 1) * (quantity ? r.nu : r.my);
        return total;
    }
    // The balances of each account, those of one side added (debit) or negated (credit).
    double sided(const AccountMatch& account, const PeriodMatch& period, bool debit) const
    {
        QMap<QString, double> balances;
        for (const Record& r : records)
            if (r.counted && account(r.kno) && period(r))
                balances[r.kno] += r.f * r.my;
        double total = 0.0;
        for (double b : balances)
            total += debit ? (b > 0.000001 ? b : 0.0) : (b < -0.000001 ? -b : 0.0);
        return total;
    }

    struct Case {
        QString formula;
        QString expected;  // the cell text, or "error <code>"
    };
    QList<Case> cases() const
    {
        const auto n = [](double value) { return LedgerNumberText(value); };
        const AccountMatch bank = Under({u"1002"_s});
        const AccountMatch cash = Under({u"1001"_s});
        const AccountMatch goods = Under({u"1243"_s});
        const AccountMatch three = Under({u"1002"_s, u"1001"_s, u"1243"_s});
        return {
            {u"xmfj(1002,3)"_s, n(sum(bank, Months({3}), 1))},
            {u"xmfd(1002,3)"_s, n(sum(bank, Months({3}), -1))},
            {u"xmnj(1001,2:4)"_s, n(sum(cash, Months({2, 3, 4})))},
            {u"xmnd(1001,4:2)"_s, n(-sum(cash, Months({2, 3, 4})))},
            {u"xmfj(1001,1;5;9)"_s, n(sum(cash, Months({1, 5, 9}), 1))},
            {u"xmyjc(1002,6)"_s, n(sum(bank, Before(6)))},
            {u"xmydc(1002,6)"_s, n(-sum(bank, Before(6)))},
            {u"xmyjm(1243,7)"_s, n(sum(goods, UpTo(7)))},
            {u"xmydm(1001,12)"_s, n(-sum(cash, UpTo(12)))},
            {u"xmtjc(1002,6)"_s, n(sided(bank, Before(6), true))},
            {u"xmtdc(1002,6)"_s, n(sided(bank, Before(6), false))},
            {u"xmtjm(1002;1001;1243,9)"_s, n(sided(three, UpTo(9), true))},
            {u"xmtdm(1002;1001;1243,9)"_s, n(sided(three, UpTo(9), false))},
            // the accepted spellings of the codes
            {u"xmjf(1002-01,11)"_s, n(sum(Under({u"1002-01"_s}), Months({11}), 1))},
            {u"xmy(1001,8)"_s, n(sum(cash, UpTo(8)))},
            {u"xmyc(1001,8)"_s, n(sum(cash, Before(8)))},
            {u"xmcyd(1001,8)"_s, n(-sum(cash, Before(8)))},
            // a capital letter sums the quantities
            {u"xmFJ(1243,5)"_s, n(sum(goods, Months({5}), 1, true))},
            {u"xmYjm(1243,10)"_s, n(sum(goods, UpTo(10), 0, true))},
            // patterns and computed codes; 10021 is not under 1002
            {u"xmnj(1002*,4)"_s, n(sum([](const QString& k) { return k.startsWith(u"1002"); }, Months({4})))},
            {u"xmnj(\"10\"+\"01\",6)"_s, n(sum(cash, Months({6})))},
            // month 1: the opening records are the opening balance, not turnover
            {u"xmfj(1001,1)+xmfd(1001,1)"_s, n(sum(cash, Months({1}), 1) + sum(cash, Months({1}), -1))},
            {u"xmyjc(1001,1)"_s, n(sum(cash, [](const Record& r) { return r.cer.isEmpty(); }))},
            {u"xmfj(9999,3)"_s, u""_s},
            // another year file named in the third argument
            {u"xmtjc(1002,12,\""_s + otherPath + u"\")"_s, u"100"_s},
            {u"xmtdc(1002,12,\""_s + otherPath + u"\")"_s, u"30"_s},
            {u"xmydc(1002,12,\""_s + otherPath + u"\")"_s, u"-70"_s},
            {u"xmyjm(1002,1:3)"_s, u"error -208"_s},
            {u"xmyjc(1002,1;5)"_s, u"error -209"_s},
            {u"xmfj(1002,1:2:3)"_s, u"error -207"_s},
            {u"xmfj()"_s, u"error -11"_s},
            {u"xmfj(1002,1,#z,1)"_s, u"error -12"_s},
            {u"xmfj(1002,1,\"/no/such/2007.rwd\")"_s, u"error -206"_s},
            {u"xmq(1002,1)"_s, u"error -7"_s},
            {u"XMfj(1002,1)"_s, u"error -7"_s},
        };
    }

    QString evaluate(const QString& formula, int* type = nullptr)
    {
        QString result;
        int t = 0;
        if (evaluator.Evaluate(result, t, formula)) {
            if (type)
                *type = t;
            return result;
        }
        int code = 0, position = 0;
        QString text;
        evaluator.GetError(&code, text, &position);
        return u"error "_s + QString::number(code);
    }

    QList<Record> records;
    CCaculateChild evaluator;
    QString otherPath;
};

TEST_F(XmFunctionsTest, FiguresAgreeWithTheRecordsInProcess)
{
    int nonEmpty = 0;
    for (const Case& c : cases()) {
        int type = 0;
        const QString got = evaluate(c.formula, &type);
        EXPECT_EQ(got, c.expected) << c.formula.toStdString();
        if (!c.expected.startsWith(u"error")) {
            EXPECT_EQ(type, 4) << c.formula.toStdString();
            nonEmpty += c.expected.isEmpty() ? 0 : 1;
        }
    }
    // The generated year leaves next to no sum empty: the table compares real figures.
    EXPECT_GE(nonEmpty, 25);
    // Without the month and file arguments, the month and file variables count.
    EXPECT_EQ(evaluate(u"xmnj(1001)-xmnj(1001,#y,#z)"_s), QString());
    EXPECT_EQ(evaluate(u"xmnj(1001,,)-xmnj(1001,#y)"_s), QString());
}

TEST_F(XmFunctionsTest, FiguresAgreeThroughZwtool)
{
    const QList<Case> all = cases();
    QStringList formulas;
    for (const Case& c : all)
        formulas << c.formula;
    app.GetYearFile().Close();
    QProcess tool;
    tool.start(ZwtoolPath(), QStringList{u"eval"_s, path} + formulas);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    ASSERT_EQ(lines.size(), formulas.size() + 1) << tool.readAllStandardError().toStdString();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].expected.startsWith(u"error ")) {
            const QStringList parts = lines[i].split(u' ');
            ASSERT_GE(parts.size(), 2) << lines[i].toStdString();
            EXPECT_EQ(parts[0] + u' ' + parts[1], all[i].expected) << formulas[i].toStdString();
        } else {
            EXPECT_EQ(lines[i], all[i].expected) << formulas[i].toStdString();
        }
    }
    EXPECT_EQ(tool.exitCode(), 1);
}

} // namespace
