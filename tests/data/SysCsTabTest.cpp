/*
 * Tests CSysCsTab, which is both a record (Cs, CsN, CsNa, CsVal) and the access to the table
 * SysCsTab. An object works on the database it was constructed with, or on one passed to the call;
 * with neither, reads return a marker or an empty result and writes do nothing. Most tests store
 * rows through a small helper and read them back as single values, value lists or numbered lists.
 * The last test needs no file and checks how records are copied and compared.
 */
#include "data/SysCsTab.h"

#include "support/JetFixture.h"

using namespace Qt::StringLiterals;

namespace {

class SysCsTabTest : public JetFileTest {
protected:
    void row(int cs, int csn, const QString& na, const QString& val)
    {
        // The record r has no database; the temporary object supplies it, and the null argument
        // leaves that choice in place.
        CSysCsTab r;
        r.Set(cs, csn, na, val);
        CSysCsTab(&db).Insert(r, nullptr, dbFailOnError);
    }
};

TEST_F(SysCsTabTest, SingleValuesReadTrimmedAndAbsentRowsReadEmpty)
{
    // Blanks at the end are dropped and those at the front kept: "2 " reads as 2, while "  lead"
    // stays whole.
    row(1201, -2, u"初始模块标签索引"_s, u"2 "_s);
    row(1201, -2, QString(), u"9"_s);  // nothing enforces uniqueness: the first row counts
    row(7, 0, QString(), u"  lead"_s);
    CSysCsTab table(&db);
    EXPECT_EQ(table.GetValue(1201, -2), u"2"_s);
    EXPECT_EQ(table.GetValue(7, 0), u"  lead"_s);
    EXPECT_EQ(table.GetValue(1201, -3), QString());
    EXPECT_EQ(CSysCsTab().GetValue(1201, -2), QString());
}

TEST_F(SysCsTabTest, GetValueDoubleReadsLikePercentLf)
{
    // Reading stops at the first character that does not fit, so " 12abc" gives 12 and abc gives
    // 0. An empty text gives -1, the same as an absent row. Unlike C's %lf, inf is not taken as a
    // number.
    const struct {
        const char16_t* stored;
        double expected;
    } cases[] = {
        {u"", -1.0},  {u"3.25", 3.25}, {u"-7", -7.0},  {u" 12abc", 12.0},
        {u"abc", 0.0}, {u"1e3", 1000.0}, {u"+.5", 0.5}, {u"inf", 0.0},
    };
    int csn = 0;
    for (const auto& c : cases)
        row(50, ++csn, QString(), QString::fromUtf16(c.stored));
    CSysCsTab table(&db);
    // The count restarts so that each case meets the row stored for it.
    csn = 0;
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(table.GetValueDouble(50, ++csn), c.expected) << QString::fromUtf16(c.stored).toStdString();
    EXPECT_DOUBLE_EQ(table.GetValueDouble(50, 99), -1.0);
}

TEST_F(SysCsTabTest, ValueListFillsMissingEntriesWithUndefined)
{
    CSysCsTab table(&db);
    QStringList values{u"stale"_s};
    EXPECT_EQ(table.GetValueList(10, values), 0);
    EXPECT_TRUE(values.isEmpty());

    // The length of list 10 is itself a row, Cs 5 with CsN 10, and its entries are the rows with
    // Cs 10. Here the length is 3 but entries 1 and 2 alone exist, so the third is filled in. They
    // are stored in reverse to show that CsN sets the order.
    row(5, 10, QString(), u"3"_s);
    row(10, 2, QString(), u"乙"_s);
    row(10, 1, QString(), u"甲"_s);
    EXPECT_EQ(table.GetValueList(10, values), 3);
    EXPECT_EQ(values, (QStringList{u"甲"_s, u"乙"_s, u"未定义"_s}));
}

TEST_F(SysCsTabTest, ReadClearsTheOutRecordAndReportsWhetherFound)
{
    row(9001, 814, QString(), u"10 20 300 400"_s);
    CSysCsTab out;
    out.Set(1, 2, u"x"_s, u"y"_s);
    // Read returns -1 without a database, 0 for no row and 1 for a row found. In the first two
    // cases the record is cleared, so old values do not linger.
    EXPECT_EQ(CSysCsTab().Read(9001, 814, out), -1);
    EXPECT_EQ(out, CSysCsTab());
    out.Set(1, 2, u"x"_s, u"y"_s);
    EXPECT_EQ(CSysCsTab(&db).Read(9001, 815, out), 0);
    EXPECT_EQ(out, CSysCsTab());
    EXPECT_EQ(CSysCsTab().Read(9001, 814, out, &db), 1);
    CSysCsTab expected;
    expected.Set(9001, 814, QString(), u"10 20 300 400"_s);
    EXPECT_EQ(out, expected);
}

TEST_F(SysCsTabTest, ValueByNameAndItsNoDatabaseSentinel)
{
    row(9000, 150, u"3"_s, u"a"_s);
    row(9000, 150, u"4"_s, u"b"_s);
    EXPECT_EQ(CSysCsTab(&db).GetValueByName(9000, 150, u"4"_s), u"b"_s);
    EXPECT_EQ(CSysCsTab(&db).GetValueByName(9000, 150, u"5"_s), QString());
    // The single character U+00FF tells a missing database from a missing name, which gives an
    // empty text.
    EXPECT_EQ(CSysCsTab().GetValueByName(9000, 150, u"4"_s), QString(QChar(0xFF)));
    EXPECT_EQ(CSysCsTab().GetValueByName(9000, 150, u"4"_s, &db), u"b"_s);
}

TEST_F(SysCsTabTest, ReadAllAppendsRowsInCsNOrderWithoutDatabase)
{
    row(1000, 2, QString(), u"c"_s);
    row(1000, 0, QString(), u"a"_s);
    row(1000, 1, QString(), u"b"_s);
    CSysCsTabArray rows;
    // The element already there must survive: three rows are read, the array grows to four, and
    // the first row read is at index 1.
    rows.append(CSysCsTab());
    EXPECT_EQ(CSysCsTab(&db).ReadAll(1000, rows), 3);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].CsVal, u"a"_s);
    EXPECT_EQ(rows[3].CsN, 2);
    EXPECT_EQ(rows[3].m_pDatabase, nullptr);
    EXPECT_EQ(CSysCsTab().ReadAll(1000, rows), -1);
}

TEST_F(SysCsTabTest, WritesGoToTheOverridingDatabaseAndQuotesAreSafe)
{
    CSysCsTab table(&db);
    CSysCsTab r;
    // A quote could end an SQL literal early, and %1 or %2 would be replaced if the text went
    // through QString::arg. Both must come back as written.
    r.Set(9007, 1, u"it's"_s, u"O'Brien %2 %1"_s);
    table.Insert(r);
    EXPECT_EQ(table.GetValueByName(9007, 1, u"it's"_s), u"O'Brien %2 %1"_s);
    table.UpdateValue(9007, 1, u"a'b %1"_s);
    EXPECT_EQ(table.GetValue(9007, 1), u"a'b %1"_s);
    table.Delete(9007, 1);
    EXPECT_EQ(text(u"Select Count(*) From SysCsTab Where Cs=9007"_s), u"0"_s);

    CSysCsTab unbound;  // no database anywhere: writes do nothing
    unbound.Insert(r);
    unbound.UpdateValue(9007, 1, u"x"_s);
    unbound.Delete(9007, 1);
    // The same record twice gives two rows, and the database passed to InsertAll serves an object
    // that has none.
    CSysCsTabArray rows{r, r};
    unbound.InsertAll(rows, &db, dbFailOnError);
    EXPECT_EQ(text(u"Select Count(*) From SysCsTab Where Cs=9007"_s), u"2"_s);
}

TEST_F(SysCsTabTest, EngineErrorsReachTheCaller)
{
    CSysCsTab r;
    r.Set(1, 1, QString(), QString(201, u'x'));
    EXPECT_THROW(CSysCsTab(&db).Insert(r, nullptr, dbFailOnError), JetError);
    // A missing table must raise an error, not read as an absent row.
    exec(u"DROP TABLE SysCsTab"_s);
    EXPECT_THROW(CSysCsTab(&db).GetValue(1, 1), JetError);
}

TEST_F(SysCsTabTest, NumberedListsKeepTheirSavedOrder)
{
    CSysCsTab table(&db);
    // Twelve entries make positions of two digits, where sorting as text could go wrong. Each
    // position is stored in front of its entry, padded to three characters, so position 10 sorts
    // after 9. The query below therefore finds positions 0 and 1 alone.
    QStringList entries{u"b"_s, u"a"_s};
    for (int i = 2; i < 12; ++i)
        entries << QString::number(100 - i);
    table.SaveNumberedList(9000, 160, 7, entries, &db);
    // Both lists share Cs and CsN and differ just in CsNa, so saving or deleting one must leave
    // the other.
    table.SaveNumberedList(9000, 160, 8, {u"other"_s}, &db);
    EXPECT_EQ(column(u"Select CsVal From SysCsTab Where CsNa='7' And CsVal<'  2' Order By CsVal"_s),
              (QStringList{u"  0b"_s, u"  1a"_s}));

    QStringList loaded{u"stale"_s};
    EXPECT_EQ(table.GetNumberedList(9000, 160, 7, loaded), int(entries.size()));
    EXPECT_EQ(loaded, entries);
    EXPECT_EQ(CSysCsTab().GetNumberedList(9000, 160, 7, loaded), -1);
    EXPECT_EQ(loaded, entries);  // untouched without a database

    table.DeleteNumberedList(9000, 160, 7);
    EXPECT_EQ(table.GetNumberedList(9000, 160, 7, loaded), 0);
    EXPECT_EQ(table.GetNumberedList(9000, 160, 8, loaded), 1);

    CSysCsTab().SaveNumberedList(9000, 161, 1, {u"x"_s}, nullptr);
    EXPECT_EQ(text(u"Select Count(*) From SysCsTab Where CsN=161"_s), u"0"_s);
}

TEST(SysCsTabRecordTest, CopiesTakeValuesNotTheDatabase)
{
    // Neither database is opened; their addresses are all this test uses.
    JetDb a, b;
    CSysCsTab first(&a);
    first.Set(4, 1, u"一月起始日"_s, u"20070101"_s);
    // A copy starts without a database, and an assignment keeps the target's own. Equality looks
    // at the values and not at the database.
    const CSysCsTab copy(first);
    EXPECT_EQ(copy.m_pDatabase, nullptr);
    EXPECT_EQ(copy, first);
    CSysCsTab assigned(&b);
    assigned = first;
    EXPECT_EQ(assigned.m_pDatabase, &b);
    EXPECT_EQ(assigned, first);
    assigned.CsVal = u"20070102"_s;
    EXPECT_NE(assigned, first);
    // Makes the two equal again, so that the added blank is the one difference left.
    assigned.CopyValues(first);
    assigned.CsNa = u"一月起始日 "_s;  // texts compare exactly
    EXPECT_NE(assigned, first);
    assigned.Clear();
    EXPECT_EQ(assigned, CSysCsTab());
    EXPECT_EQ(assigned.m_pDatabase, &b);
}

} // namespace
