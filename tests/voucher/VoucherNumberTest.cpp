/*
 * Checks how voucher numbers are proposed, normalised, matched to a class and renumbered, by
 * calling the free functions and the CZwCerCls and CZwCerDir methods against the fixture's
 * database. Numbers in use are planted as bare CerDir rows through taken(), or through save()
 * where lines must exist too. While CerCls is empty a number is four digits; once it holds
 * classes, the class code is the prefix and the serial fills the rest of the four characters.
 * Classes therefore go in before the first voucher, because a later class insert is refused.
 */
#include "VoucherTestSupport.h"

#include <QDate>

namespace {

class VoucherNumberTest : public VoucherTest {
protected:
    void addClass(const QString& code, const QString& name)
    {
        CZwCerCls cls;
        cls.CNO = code;
        cls.NA = name;
        // A fatal assertion in a helper leaves only the helper: a failed insert marks the test as
        // failed, but the test body goes on.
        ASSERT_TRUE(CZwCerCls::Insert(cls, db()));
    }
    // Headers written directly, as numbers already taken in the month.
    void taken(const QString& tt, const QStringList& numbers)
    {
        // The date is 20070101 whatever tt says and no P0 lines are written, so these rows suit
        // only checks that go by TT and CER.
        for (const QString& cer : numbers)
            exec(QStringLiteral("Insert Into CerDir(T,TT,CER,OPP,OPN,PN,LY,MK,bz) Values('20070101',?,?,'201','',0,'0','0','0')"),
                 {tt, cer});
    }
};

TEST_F(VoucherNumberTest, ProposalsWithoutClasses)
{
    // Highest plus one gives 0006, while the first hole after 0002 gives 0003.
    taken(QStringLiteral("01"), {"0001", "0002", "0005"});
    // The hole can lie before the smallest number: 0002 and 0003 are taken, so the gap search
    // answers 0001.
    taken(QStringLiteral("02"), {"0002", "0003"});
    taken(QStringLiteral("04"), {"9999"});
    const struct {
        const char* tt;
        const char* byMax;
        const char* byGap;
    } cases[] = {
        {"01", "0006", "0003"},
        {"02", "0004", "0001"},
        {"03", "0001", "0001"},  // an empty month
        {"04", "", "0001"},      // the last serial is taken: nothing after it
    };
    for (const auto& c : cases) {
        const QString tt = QString::fromLatin1(c.tt);
        // An empty class code is passed because CerCls has no rows here; an empty result means
        // that no number is left in that direction.
        EXPECT_EQ(NextMaxVoucherNumber(QString(), tt, db()), QString::fromLatin1(c.byMax)) << c.tt;
        EXPECT_EQ(NextFreeVoucherNumber(QString(), tt, db()), QString::fromLatin1(c.byGap)) << c.tt;
    }
}

TEST_F(VoucherNumberTest, ProposalsPerClass)
{
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    addClass(QStringLiteral("B"), QStringLiteral("付款"));
    // A has a hole at 3, so its two proposals differ: A005 after the highest, A003 in the gap. B
    // has only B001, so both give B002. Each class counts its own serials within the month.
    taken(QStringLiteral("03"), {"A001", "A002", "A004", "B001"});
    // A one-letter code leaves three digits, so 999 is the end. A gets no number after the highest
    // but still A001 from the gap search; B gets B008 and B001.
    taken(QStringLiteral("04"), {"B007", "A999"});
    const struct {
        const char* cls;
        const char* tt;
        const char* byMax;
        const char* byGap;
    } cases[] = {
        {"B", "03", "B002", "B002"},
        {"A", "03", "A005", "A003"},
        {"C", "03", "A005", "A003"},  // a class CERCLS does not hold is the first class
        {"", "03", "A005", "A003"},
        {"B", "04", "B008", "B001"},
        {"A", "04", "", "A001"},  // A999 used the last serial
    };
    for (const auto& c : cases) {
        const QString cls = QString::fromLatin1(c.cls), tt = QString::fromLatin1(c.tt);
        EXPECT_EQ(NextMaxVoucherNumber(cls, tt, db()), QString::fromLatin1(c.byMax)) << c.cls << c.tt;
        EXPECT_EQ(NextFreeVoucherNumber(cls, tt, db()), QString::fromLatin1(c.byGap)) << c.cls << c.tt;
    }
}

TEST_F(VoucherNumberTest, TwoLetterClassUsesUpItsSerials)
{
    addClass(QStringLiteral("PZ"), QStringLiteral("转账"));
    QStringList all;
    // A two-letter code leaves two digits, so PZ01 to PZ99 is the whole range for a month.
    for (int n = 1; n <= 99; ++n)
        all << QStringLiteral("PZ%1").arg(n, 2, 10, QLatin1Char('0'));
    taken(QStringLiteral("05"), all);
    EXPECT_EQ(NextMaxVoucherNumber(QStringLiteral("PZ"), QStringLiteral("05"), db()), QString());
    // With no hole left the gap search gives up too, and returns an empty text instead of widening
    // the serial.
    EXPECT_EQ(NextFreeVoucherNumber(QStringLiteral("PZ"), QStringLiteral("05"), db()), QString());
    // Serials are counted per month, so the full month 05 does not affect month 06.
    EXPECT_EQ(NextFreeVoucherNumber(QStringLiteral("PZ"), QStringLiteral("06"), db()), QStringLiteral("PZ01"));
}

TEST_F(VoucherNumberTest, NormalisesTypedNumbers)
{
    // Typed digits are padded to four, and of longer input the last four stay: 12345 becomes 2345.
    // Zero, a negative number and empty text all become 0001, since serial 0 is not a usable
    // number.
    const struct {
        const char* typed;
        const char* result;
    } plain[] = {{"3", "0003"}, {"0", "0001"}, {"12345", "2345"}, {"-5", "0001"}, {"", "0001"}, {"0042", "0042"}};
    for (const auto& c : plain) {
        QString number = QString::fromLatin1(c.typed);
        // The call rewrites its argument in place and returns an error text, which is empty on
        // success. Hence the fresh copy for each case.
        EXPECT_EQ(NormalizeVoucherNumber(number, db()), QString()) << c.typed;
        EXPECT_EQ(number, QString::fromLatin1(c.result)) << c.typed;
    }

    // Once these rows exist the same function demands a known class prefix, so the plain cases
    // have to run first.
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    addClass(QStringLiteral("B"), QStringLiteral("付款"));
    const QString invalid = QStringLiteral("未录入有效分类号！");
    // Behind the one-letter prefix the serial keeps three digits: A12 is padded to A012, A1234
    // keeps its last three and becomes A234, and a bare A starts at A001.
    const struct {
        const char* typed;
        const char* result;
        bool ok;
    } classed[] = {
        {"A12", "A012", true}, {"A", "A001", true}, {"B7", "B007", true}, {"A1234", "A234", true},
        {"a12", "", false},  // the prefix is compared with its case
        {"X001", "", false},   {"", "", false},
    };
    for (const auto& c : classed) {
        QString number = QString::fromLatin1(c.typed);
        EXPECT_EQ(NormalizeVoucherNumber(number, db()), c.ok ? QString() : invalid) << c.typed;
        // On refusal the number is emptied as well, so the rejected text does not survive the
        // call.
        EXPECT_EQ(number, QString::fromLatin1(c.result)) << c.typed;
    }
}

TEST_F(VoucherNumberTest, ClassesLookedUpByCodeAndNumber)
{
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    addClass(QStringLiteral("B"), QStringLiteral("付款"));
    CZwCerClsArray classes;
    EXPECT_EQ(LoadVoucherClasses(classes, db()), 2);
    EXPECT_EQ(classes[1].NA, QStringLiteral("付款"));
    EXPECT_EQ(FindVoucherClass(QStringLiteral("B"), classes), 1);
    // An unknown code yields index 0, the same answer as for the first class. A caller that must
    // tell the two apart needs Lookup or VoucherClassName, which report the miss.
    EXPECT_EQ(FindVoucherClass(QStringLiteral("C"), classes), 0);
    EXPECT_EQ(VoucherClassName(QStringLiteral("B"), db()), QStringLiteral("付款"));
    EXPECT_EQ(VoucherClassName(QStringLiteral("C"), db()), QString());
    CZwCerCls found;
    EXPECT_TRUE(found.Lookup(QStringLiteral("A"), db()));
    EXPECT_EQ(found.NA, QStringLiteral("收款"));
    EXPECT_FALSE(found.Lookup(QStringLiteral("Z"), db()));
    const struct {
        const char* number;
        const char* cls;
    } numbers[] = {{"B012", "B"}, {"A001", "A"}, {"X001", ""}, {"0001", ""}};
    for (const auto& c : numbers)
        EXPECT_EQ(ClassOfVoucherNumber(QString::fromLatin1(c.number), db()), QString::fromLatin1(c.cls)) << c.number;
    // A number that holds a quote is only a value.
    EXPECT_EQ(ClassOfVoucherNumber(QStringLiteral("A'01"), db()), QStringLiteral("A"));
}

TEST_F(VoucherNumberTest, ClassInsertRefusals)
{
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    CZwCerCls again;
    again.CNO = QStringLiteral("A");
    again.NA = QStringLiteral("另一个");
    // The code alone decides: a second A is refused though its name differs, and the first name
    // stays.
    EXPECT_FALSE(CZwCerCls::Insert(again, db()));
    EXPECT_EQ(column(QStringLiteral("Select NA From CerCls")), QStringList({"收款"}));

    CZwCerCls quoted;
    quoted.CNO = QStringLiteral("Q");
    quoted.NA = QStringLiteral("O'Brien");
    EXPECT_TRUE(CZwCerCls::Insert(quoted, db()));
    EXPECT_EQ(VoucherClassName(QStringLiteral("Q"), db()), QStringLiteral("O'Brien"));

    // A code longer than the column is refused, not dropped with success reported.
    CZwCerCls tooLong{QStringLiteral("ABC"), QStringLiteral("长")};
    EXPECT_FALSE(CZwCerCls::Insert(tooLong, db()));

    // One voucher in CerDir is enough to close the class list: B is refused below although its
    // code is free.
    taken(QStringLiteral("01"), {"A001"});
    CZwCerCls late;
    late.CNO = QStringLiteral("B");
    late.NA = QStringLiteral("付款");
    EXPECT_FALSE(CZwCerCls::Insert(late, db()));
    // The two rows are A and Q; none of the three refused inserts left anything behind.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerCls")), 2);
}

TEST_F(VoucherNumberTest, RenameCarriesTheNewPrefixIntoEveryNumber)
{
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    addClass(QStringLiteral("B"), QStringLiteral("付款"));
    ASSERT_TRUE(save(header(QStringLiteral("02"), QStringLiteral("A012")), simpleLines()));
    ASSERT_TRUE(save(header(QStringLiteral("02"), QStringLiteral("B001")), simpleLines()));
    // Puts a PM row under A012, so that the rename has a third table to carry along.
    addSplitLine(QStringLiteral("02"), QStringLiteral("A012"));
    VoucherInvariants invariants(db());

    // A name change leaves every number.
    CZwCerCls renamed{QStringLiteral("A"), QStringLiteral("现收")};
    EXPECT_TRUE(CZwCerCls::Rename(QStringLiteral("A"), renamed, db()));
    EXPECT_EQ(VoucherClassName(QStringLiteral("A"), db()), QStringLiteral("现收"));
    // Both lines of the voucher keep A012, because only NA changed and the code is the part that
    // numbers are built from.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER='A012'")), 2);

    // Another class's code is refused and nothing changes.
    const auto before = DumpVoucherTables(db());
    EXPECT_FALSE(CZwCerCls::Rename(QStringLiteral("A"), CZwCerCls{QStringLiteral("B"), QStringLiteral("x")}, db()));
    EXPECT_EQ(DumpVoucherTables(db()), before);

    // Only the prefix is exchanged and the serial stays: A012 becomes C012 in CerDir, P0 and PM
    // alike, while B001 of the other class is left alone.
    EXPECT_TRUE(CZwCerCls::Rename(QStringLiteral("A"), CZwCerCls{QStringLiteral("C"), QStringLiteral("现收")}, db()));
    EXPECT_EQ(column(QStringLiteral("Select CER From CerDir Order By CER")), QStringList({"B001", "C012"}));
    EXPECT_EQ(column(QStringLiteral("Select Distinct CER From P0 Order By CER")), QStringList({"B001", "C012"}));
    EXPECT_EQ(column(QStringLiteral("Select CER From PM")), QStringList({"C012"}));
    EXPECT_EQ(column(QStringLiteral("Select CNO From CerCls Order By CNO")), QStringList({"B", "C"}));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(VoucherNumberTest, RenameRefusedWhileTheClassHasAClosedMonth)
{
    addClass(QStringLiteral("A"), QStringLiteral("收款"));
    addClass(QStringLiteral("B"), QStringLiteral("付款"));
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("A001")), simpleLines()));
    ASSERT_TRUE(save(header(QStringLiteral("03"), QStringLiteral("B001")), simpleLines()));
    closeMonths(1);
    VoucherInvariants invariants(db());
    const auto before = DumpVoucherTables(db());
    // The new code would renumber A001 in closed month 01, so the whole rename is refused and no
    // table changes.
    EXPECT_FALSE(CZwCerCls::Rename(QStringLiteral("A"), CZwCerCls{QStringLiteral("C"), QStringLiteral("收款")}, db()));
    EXPECT_EQ(DumpVoucherTables(db()), before);
    // B has no voucher in the closed month.
    EXPECT_TRUE(CZwCerCls::Rename(QStringLiteral("B"), CZwCerCls{QStringLiteral("D"), QStringLiteral("付款")}, db()));
    EXPECT_EQ(column(QStringLiteral("Select CER From CerDir Where TT='03'")), QStringList({"D001"}));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(VoucherNumberTest, NewHeaderKeptInsideTheYear)
{
    taken(QStringLiteral("03"), {"0001", "0002"});
    taken(QStringLiteral("12"), {"0001"});
    const QDate today = QDate::currentDate();
    // Without a date InitNew takes today's month and day but keeps the year 2007 of these books.
    const QString todayInYear = QStringLiteral("2007%1%2")
                                    .arg(today.month(), 2, 10, QLatin1Char('0'))
                                    .arg(today.day(), 2, 10, QLatin1Char('0'));
    // Dates outside the year are pulled to its nearest end: 20080105 becomes 20071231, where 0001
    // is taken and 0002 follows, and 20061231 becomes 20070101, where the month is empty and 0001
    // comes first.
    const struct {
        QString date, T, TT, CER;
    } cases[] = {
        {QStringLiteral("20070315"), QStringLiteral("20070315"), QStringLiteral("03"), QStringLiteral("0003")},
        {QStringLiteral("20080105"), QStringLiteral("20071231"), QStringLiteral("12"), QStringLiteral("0002")},
        {QStringLiteral("20061231"), QStringLiteral("20070101"), QStringLiteral("01"), QStringLiteral("0001")},
        {QString(), todayInYear, QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')), QString()},
    };
    for (const auto& c : cases) {
        CZwCerDir h;
        // Stale values go in first, so the checks below show that InitNew resets these fields.
        h.OPN = QStringLiteral("999");
        h.PN = 4;
        h.InitNew(db(), c.date);
        EXPECT_EQ(h.T, c.T) << c.date.toStdString();
        EXPECT_EQ(h.TT, c.TT) << c.date.toStdString();
        // For today's date the number depends on the month in which the test runs: 0003 in March,
        // 0002 in December, otherwise 0001. It is left unchecked.
        if (!c.CER.isEmpty()) {
            EXPECT_EQ(h.CER, c.CER) << c.date.toStdString();
        }
        EXPECT_EQ(h.OPP, QStringLiteral("201"));
        EXPECT_EQ(h.OPN, QString());
        EXPECT_EQ(h.PN, 0);
        EXPECT_EQ(h.MK, QStringLiteral("0"));
    }
}

} // namespace
