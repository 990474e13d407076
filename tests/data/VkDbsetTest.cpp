/*
 * Exercises the recordset reader and the one-value and schema helpers on the fixture's database.
 * The fixture adds three SysCsTab rows with Cs 4, and the tests rely on no other row adding to
 * their counts and sums. A reader is built with its numbers of long, double and text columns, is
 * then given the column names, and only then opened, since Open binds the names to the query's
 * columns. Opening and moving put the current row into the value arrays, which stay readable after
 * Close.
 */
#include "data/VkDbset.h"
#include "support/JetFixture.h"

namespace {

class VkDbsetTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        // Row 2 has a name of blanks only, so that blank and real names can be told apart.
        exec({"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,1,'一月   ','20070101')",
              "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,2,'    ','20070201')",
              "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,3,'三月','20070301')"});
    }
};

TEST_F(VkDbsetTest, ReadsTheNamedColumnsRowByRow)
{
    VK_Dbset rs(2, 0, 2, db);
    rs.m_longNames = {"Cs", "CsN"};
    // Jet names an unnamed expression Expr1000 plus its zero-based position: Rtrim(CsNa) is the
    // third column, hence Expr1002.
    rs.m_textNames = {"Expr1002", "Expr1003"};
    rs.Open(QStringLiteral("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=4 Order By CsN"));
    QStringList seen;
    for (; !rs.IsEOF(); rs.MoveNext())
        seen << QStringLiteral("%1/%2/[%3]/%4").arg(rs.m_longValues[0]).arg(rs.m_longValues[1]).arg(rs.m_textValues[0], rs.m_textValues[1]);
    EXPECT_EQ(seen, QStringList({"4/1/[一月]/20070101", "4/2/[]/20070201", "4/3/[三月]/20070301"}));
    // After the last row the values stay those of the last row read.
    EXPECT_EQ(rs.m_textValues[0], QStringLiteral("三月"));
    // The loop has run past the end, so MoveLast goes back onto row 3, whose values must then
    // survive Close.
    rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), 3);
    rs.Close();
    EXPECT_EQ(rs.m_longValues[1], 3);
}

TEST_F(VkDbsetTest, BindsByNameInAnyOrderIgnoringCase)
{
    // The names follow neither the order nor the case of the select list, and CsNa is selected
    // without being bound.
    VK_Dbset rs(1, 1, 1, db);
    rs.m_longNames[0] = QStringLiteral("csn");
    rs.m_doubleNames[0] = QStringLiteral("EXpr1000");
    rs.m_textNames[0] = QStringLiteral("CSVAL");
    rs.Open(QStringLiteral("Select Val(CsVal)/100, CsVal, CsNa, CsN From SysCsTab Where CsN=2"));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_longValues[0], 2);
    EXPECT_DOUBLE_EQ(rs.m_doubleValues[0], 200702.01);
    EXPECT_EQ(rs.m_textValues[0], QStringLiteral("20070201"));
}

TEST_F(VkDbsetTest, EmptyResultKeepsTheInitialValuesAndMissingNamesRaise)
{
    VK_Dbset rs(1, 1, 1, db);
    rs.m_longNames[0] = QStringLiteral("Cs");
    rs.m_doubleNames[0] = QStringLiteral("Expr1001");
    rs.m_textNames[0] = QStringLiteral("CsNa");
    rs.Open(QStringLiteral("Select Cs,Val(CsVal),CsNa From SysCsTab Where Cs=99"));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.m_longValues[0], 0);
    EXPECT_EQ(rs.m_doubleValues[0], 0.0);
    EXPECT_EQ(rs.m_textValues[0], QString());

    VK_Dbset missing(1, 0, 0, db);
    missing.m_longNames[0] = QStringLiteral("Expr1000");
    try {
        // The only column is named Cs, so Expr1000 matches nothing, and Open must raise without
        // leaving the set open.
        missing.Open(QStringLiteral("SELECT Cs FROM SysCsTab WHERE CsN=1"));
        FAIL() << "bound a name the query lacks";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::MissingObject);
    }
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(VkDbsetTest, OneValueQueries)
{
    EXPECT_EQ(ExecScalarLong(db, QStringLiteral("Select Count(*) From SysCsTab Where Cs=4")), 3);
    EXPECT_EQ(ExecScalarLong(db, QStringLiteral("Select Count(*) From SysCsTab Where Cs=5")), 0);
    // Max over no matching row still returns one row, holding Null, which is read as 0.
    EXPECT_EQ(ExecScalarLong(db, QStringLiteral("Select Max(Len(RTrim(KNO))) From SUBT Where KNO='9999'")), 0);
    EXPECT_EQ(ExecScalarLong(db, QStringLiteral("Select Max(CsN) From SysCsTab Group By Cs Having Cs=9")), 0);  // no row
    EXPECT_EQ(ExecScalarDouble(db, QStringLiteral("Select Sum(F*MY) From P0 Where TT='13'")), 0.0);
    EXPECT_EQ(ExecScalarDouble(db, QStringLiteral("Select Sum(CsN)/2 From SysCsTab")), 3.0);
    EXPECT_EQ(ExecScalarString(db, QStringLiteral("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=4 And CsN=3")), QStringLiteral("20070301"));
    EXPECT_EQ(ExecScalarString(db, QStringLiteral("SELECT CsNa+'' FROM SysCsTab Where Cs=4 And CsN=2")), QString());
    EXPECT_EQ(ExecScalarString(db, QStringLiteral("SELECT Max(CsNa) FROM SysCsTab Where Cs=7")), QString());
    EXPECT_THROW(ExecScalarLong(db, QStringLiteral("Select Count(*) From NoSuchTable")), JetError);
    // The queries above that succeed each select one computed expression; a plain column, here
    // over three rows, raises instead.
    EXPECT_THROW(ExecScalarLong(db, QStringLiteral("Select Cs From SysCsTab")), JetError);
}

TEST_F(VkDbsetTest, SchemaProbesIgnoreCase)
{
    EXPECT_EQ(TableExists(db, QStringLiteral("subt")), 1);
    EXPECT_EQ(TableExists(db, QStringLiteral("subt2")), 0);
    EXPECT_EQ(TableHasField(db, QStringLiteral("SysCsTab"), QStringLiteral("csval")), 1);
    EXPECT_EQ(TableHasField(db, QStringLiteral("SysCsTab"), QStringLiteral("csvalue")), 0);
    // A missing table raises, where a missing field only gives 0.
    EXPECT_THROW(TableHasField(db, QStringLiteral("NoSuchTable"), QStringLiteral("x")), JetError);
}

} // namespace
