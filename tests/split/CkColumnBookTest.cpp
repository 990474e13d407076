// The multi-column project and unit ledger: columns, voucher and month rows, signs, balances.
#include "SplitStoreFixture.h"

#include "split/CkColumnBook.h"

using namespace Qt::StringLiterals;

namespace {

// Subject 1801: ledgerLines1801 of the fixture.
// Subject 1803 (both projects): 0005 Jan 10101/20101 debit 5, 0006 Jan 10102/20102 debit 7.
class CkColumnBookTest : public SplitStoreTest {
protected:
    // The lines keep the defaults of Line for date and mark; the rows test finds them reviewed and
    // dated January 15. Their projects differ at the second level and share the first, so they
    // fall into two columns or into one.
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        addLines(db, ledgerLines1801());
        for (const char* cer : {"0005", "0006"}) {
            Line line;
            line.kno = u"1803"_s;
            line.cer = QString::fromLatin1(cer);
            line.kno0 = line.cer == u"0005"_s ? u"10101"_s : u"10102"_s;
            line.kno1 = line.cer == u"0005"_s ? u"20101"_s : u"20102"_s;
            line.my = line.cer == u"0005"_s ? 5 : 7;
            line.mry = u"项目"_s;
            addLine(db, line);
        }
    }
    static QStringList describe(const CZwColBookRowArray& rows)
    {
        QStringList out;
        for (const CZwColBookRow& r : rows) {
            QStringList amounts;
            for (double a : r.m_amounts)
                amounts << QString::number(a);
            // The first arg call fills five places in one pass and leaves %6 for the balance, so a
            // percent sign in a summary could not shift the others.
            out << u"%1%2|%3|%4|%5|%6"_s.arg(r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, amounts.join(u','))
                       .arg(r.m_dBalance);
        }
        return out;
    }
};

TEST_F(CkColumnBookTest, Columns)
{
    // The list starts with a leftover x, which the loader has to clear. Category 1 gives its
    // first-level projects, and the code 201 gives its children.
    QStringList codes{u"x"_s}, names;
    QList<int> widths;
    EXPECT_EQ(LoadCkProjectColumns(u"1"_s, codes, names, widths, db()), 2);
    EXPECT_EQ(codes, (QStringList{u"101"_s, u"102"_s}));
    EXPECT_EQ(names, (QStringList{u"项目101"_s, u"项目102"_s}));
    EXPECT_EQ(widths, (QList<int>{10, 10}));
    EXPECT_EQ(LoadCkProjectColumns(u"201"_s, codes, names, widths, db()), 2);
    EXPECT_EQ(codes, (QStringList{u"20101"_s, u"20102"_s}));
    EXPECT_EQ(LoadCkUnitColumns(codes, names, widths, db()), 2);
    EXPECT_EQ(codes, (QStringList{u"0001"_s, u"0003"_s}));
    EXPECT_EQ(names, (QStringList{u"甲"_s, u"乙"_s}));

    // The group length is the level lengths plus one for the category digit: 2+1 yields 101, and
    // below project 201 the next level makes 4+1, as in 20101. In the condition a quote is
    // doubled, and comparing Left with = takes the star in 1* literally, where Like would read a
    // wildcard.
    EXPECT_EQ(CkColumnGroupExpression(0, {u""_s, u""_s}, {u"1"_s, u"2"_s}), u"Left(KNO0,2+1)"_s);
    EXPECT_EQ(CkColumnGroupExpression(1, {u"101"_s, u"201"_s}, {u"1"_s, u"2"_s}), u"Left(KNO1,4+1)"_s);
    EXPECT_EQ(CkColumnGroupExpression(2, {u"101"_s, u""_s}, {u"1"_s, u""_s}), u"Rtrim(DW)"_s);
    EXPECT_EQ(CkColumnBookCondition(0, 0, u"18'01"_s, {u"1*"_s, u""_s}, u"0001"_s),
              u"Where JC='0' And KNO='18''01' And Left(KNO0,2)='1*' And Left(DW,4)='0001' And Mk='4'"_s);
}

// The balance also counts lines that fall in no column: by unit, voucher 0003 shows 0,0 yet moves
// it from 109 to 115. Credit direction turns the sign of the columns but not of the balance. By
// voucher, a month with one voucher gets the year-to-date row alone, and one with two gets a month
// total as well. Starting in February, the opening is 100+6=106 and the year to date still
// includes January.
TEST_F(CkColumnBookTest, Rows)
{
    const struct {
        const char* name;
        const char* subject;
        CCkProjects projects;
        int unreviewed, direction, kind, byMonth;
        QStringList columns;
        const char *first, *last;
        QStringList expected;
    } cases[] = {
        {"first-level projects by voucher", "1801", {u""_s, u""_s}, 0, 1, 0, 0, {u"101"_s, u"102"_s}, "01", "03",
         {u"0101||期初余额汇总|100,0|100"_s, u"0110|0001|一月|6,0|106"_s, u"0131||本 年 累 计|106,0|106"_s,
          u"0220|0002|二月甲|0,3|109"_s, u"0225|0003|二月乙|6,0|115"_s, u"0228||本 月 合 计|6,3|115"_s,
          u"0228||本 年 累 计|112,3|115"_s}},
        {"earlier lines in the opening", "1801", {u"1"_s, u""_s}, 0, 1, 0, 0, {u"101"_s, u"102"_s}, "02", "02",
         {u"0201||期初余额汇总|106,0|106"_s, u"0220|0002|二月甲|0,3|109"_s, u"0225|0003|二月乙|6,0|115"_s,
          u"0228||本 月 合 计|6,3|115"_s, u"0228||本 年 累 计|112,3|115"_s}},
        {"units, credit direction", "1801", {u""_s, u""_s}, 0, -1, 2, 0, {u"0001"_s, u"0003"_s}, "01", "03",
         {u"0101||期初余额汇总|-100,0|100"_s, u"0110|0001|一月|-10,4|106"_s, u"0131||本 年 累 计|-110,4|106"_s,
          u"0220|0002|二月甲|-3,0|109"_s, u"0225|0003|二月乙|0,0|115"_s, u"0228||本 月 合 计|-3,0|115"_s,
          u"0228||本 年 累 计|-113,4|115"_s}},
        {"units by month with unreviewed lines", "1801", {u""_s, u""_s}, 1, 1, 2, 1, {u"0001"_s, u"0003"_s}, "01", "03",
         {u"0101||期初余额汇总|100,0|100"_s, u"0131||本 月 合 计|10,-4|106"_s, u"0131||本 年 累 计|110,-4|106"_s,
          u"0228||本 月 合 计|3,0|115"_s, u"0228||本 年 累 计|113,-4|115"_s, u"0331||本 月 合 计|0,-2|113"_s,
          u"0331||本 年 累 计|113,-6|113"_s}},
        {"second-project columns without an opening", "1803", {u""_s, u"201"_s}, 0, 1, 1, 0,
         {u"20101"_s, u"20102"_s}, "01", "12",
         {u"0115|0005|项目|5,0|5"_s, u"0115|0006|项目|0,7|12"_s, u"0131||本 月 合 计|5,7|12"_s,
          u"0131||本 年 累 计|5,7|12"_s}},
        {"earlier lines only", "1803", {u""_s, u""_s}, 0, 1, 0, 1, {u"101"_s}, "03", "12",
         {u"0301||期初余额汇总|12|12"_s}},
        {"no lines", "1802", {u""_s, u""_s}, 1, 1, 0, 0, {u"101"_s}, "01", "12", {}},
    };
    for (const auto& c : cases) {
        CZwColBookRowArray rows;
        // The return value is the number of rows, 0 for a subject without lines.
        EXPECT_EQ(LoadCkColumnBook(c.unreviewed, 0, QString::fromLatin1(c.subject), c.projects, QString(),
                                   {u"1"_s, u"2"_s}, c.direction, c.kind, c.columns, QString::fromLatin1(c.first),
                                   QString::fromLatin1(c.last), rows, db(), c.byMonth),
                  c.expected.size())
            << c.name;
        EXPECT_EQ(describe(rows), c.expected) << c.name;
    }
}

} // namespace
