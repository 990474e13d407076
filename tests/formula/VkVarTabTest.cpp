/*
 * Checks the variable table itself, without dialogs: first defaults, lookup, comparison and
 * clearing in memory, then saving and loading through a database. Stored tables share VKVAR and
 * are told apart by module (nSoft) and number (nNo), so both must be set before Load or Save. The
 * file tests read VKVAR directly as well as through Load, which shows what a save did to other
 * tables' rows.
 */
#include "formula/FormulaTestSupport.h"
#include "formula/VkVarTab.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the table's order, so comparing the result checks the sequence as well as the names.
QStringList Names(const CVkVarTab& table)
{
    QStringList names;
    for (const CVkVar& var : table.vars)
        names << var.strName;
    return names;
}

TEST(VkVarTabTest, SharedDefaultsAreAppended)
{
    CVkVarTab table;
    // Number and flag start off zero so that their reset by the shared defaults can be seen.
    table.nNo = 4;
    table.nFlag = 1;
    table.vars.append(CVkVar(u"#a"_s, u"1"_s, 4, QString()));
    ASSERT_TRUE(table.SetDefaults());
    // SetDefaults appends and leaves #a in front; it does not clear the table first.
    EXPECT_EQ(Names(table), QStringList({u"#a"_s, u"#z"_s, u"#y"_s, u"#y1"_s}));
    EXPECT_EQ(table.nNo, 0);
    EXPECT_EQ(table.nFlag, 0);
    EXPECT_EQ(table.vars[1], CVkVar(u"#z"_s, u"zw()"_s, 5, u"当前账务数据文件名"_s));
    EXPECT_EQ(table.vars[2], CVkVar(u"#y"_s, u"pzt(1)"_s, 4, u"当前业务月"_s));
    EXPECT_EQ(table.vars[3], CVkVar(u"#y1"_s, u"\"1:\"+str(pzt(1))"_s, 5, u"一月至当前业务月"_s));
}

TEST(VkVarTabTest, FindCompareAndRemoveAll)
{
    CVkVarTab a;
    a.nSoft = 1;
    a.vars = {CVkVar(u"#y"_s, u"1"_s, 4, u"n"_s), CVkVar(u"#b"_s, u"2"_s, 100, QString())};
    CVkVar found;
    EXPECT_TRUE(a.Find(u"#y"_s, &found));
    EXPECT_EQ(found.strFormula, u"1"_s);
    // Names are case-sensitive: #Y is not #y.
    EXPECT_FALSE(a.Find(u"#Y"_s, &found));
    // A null target is allowed when just the presence of the name matters.
    EXPECT_TRUE(a.Find(u"#b"_s, nullptr));

    CVkVarTab b = a;
    b.nSoft = 7;
    b.nFlag = 3;
    EXPECT_TRUE(a == b);  // module, number and flag are not compared
    // Same variables, other order: the tables count as different.
    std::swap(b.vars[0], b.vars[1]);
    EXPECT_FALSE(a == b);
    // Starting again from a leaves one difference per check.
    b = a;
    b.vars[1].strNote = u"x"_s;
    EXPECT_FALSE(a == b);
    b = a;
    b.vars[1].nType = 5;
    EXPECT_FALSE(a == b);

    a.nNo = 2;
    a.nFlag = 1;
    a.RemoveAll();
    // RemoveAll also forgets the module, so a table that is to be refilled for its module needs
    // nSoft set again.
    EXPECT_EQ(a.nSoft, 0);
    EXPECT_EQ(a.nNo, 0);
    EXPECT_EQ(a.nFlag, 0);
    EXPECT_TRUE(a.vars.isEmpty());
}

class VkVarTabFileTest : public FormulaFileTest {
protected:
    QStringList storedRows()
    {
        QStringList rows;
        // Sorted by module, number and name so that the rows can be compared as a list.
        for (JetRecordset rs = db.OpenRecordset(u"SELECT nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE FROM VKVAR Order By nSoft,nNo,SVAR"_s); !rs.isEOF(); rs.moveNext())
            rows << u"%1/%2/%3/%4/%5/%6"_s.arg(rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3), rs.getText(4), rs.getText(5));
        return rows;
    }
};

TEST_F(VkVarTabFileTest, SavedVariablesLoadBackOrderedByName)
{
    CVkVarTab table;
    table.nSoft = 1;
    table.nNo = 2;
    // Quotes, an apostrophe and a percent sign must come back unchanged. The names are out of
    // order to show that Load sorts them.
    table.vars = {CVkVar(u"#z"_s, u"\"it's\""_s, 5, u"O'Brien 50%1"_s), CVkVar(u"#a"_s, u"round(#z, 2)"_s, 4, u"说明"_s),
                  CVkVar(u"#M"_s, u"1"_s, 100, QString())};
    table.Save(db);
    CVkVarTab other;
    other.nSoft = 1;
    other.nNo = 3;
    other.vars = {CVkVar(u"#q"_s, u"9"_s, 4, QString())};
    other.Save(db);

    CVkVarTab loaded;
    loaded.nSoft = 1;
    loaded.nNo = 2;
    loaded.Load(db);
    // #M stands between #a and #z, so the order ignores case; by character code it would come
    // first.
    EXPECT_EQ(Names(loaded), QStringList({u"#a"_s, u"#M"_s, u"#z"_s}));
    CVkVar z;
    ASSERT_TRUE(loaded.Find(u"#z"_s, &z));
    EXPECT_EQ(z, table.vars[0]);
    // Loading again appends; a table without rows leaves the table as it was.
    loaded.Load(db);
    EXPECT_EQ(loaded.vars.size(), 6);
    CVkVarTab empty;
    empty.nSoft = 9;
    empty.vars = {CVkVar(u"#k"_s, u"1"_s, 4, QString())};
    empty.Load(db);
    EXPECT_EQ(Names(empty), QStringList({u"#k"_s}));

    // Saving replaces the rows of that table only.
    table.vars.removeFirst();
    // #z is no longer in the table, so its old row must go, while number 3 of the same module
    // stays.
    table.Save(db);
    EXPECT_EQ(storedRows(), QStringList({u"1/2/#a/round(#z, 2)/说明/4"_s, u"1/2/#M/1//100"_s, u"1/3/#q/9//4"_s}));
}

TEST_F(VkVarTabFileTest, ASaveTheTableRefusesKeepsTheStoredVariables)
{
    CVkVarTab table;
    table.vars = {CVkVar(u"#a"_s, u"1"_s, 4, u"一"_s), CVkVar(u"#b"_s, u"2"_s, 4, u"二"_s)};
    table.Save(db);
    const QStringList before = storedRows();
    ASSERT_EQ(before.size(), 2);

    // The formula and the note are one character over the 200 and 60 that are accepted further
    // down.
    const CVkVar tooLong[] = {
        CVkVar(u"#abcdefghijk"_s, u"1"_s, 4, QString()),          // 12 characters in SVAR CHAR(10)
        CVkVar(u"#c"_s, QString(201, u'1'), 4, QString()),
        CVkVar(u"#c"_s, u"1"_s, 4, QString(61, u'中')),
    };
    for (const CVkVar& var : tooLong) {
        // A fresh copy with the oversized variable last, after two that fit, so the stored rows
        // must survive a save that fails partway.
        CVkVarTab edited = table;
        edited.vars.append(var);
        EXPECT_THROW(edited.Save(db), JetError);
        EXPECT_EQ(storedRows(), before);
    }
    // Texts at their full width in Chinese characters are kept whole.
    CVkVarTab wide;
    // A number of its own keeps the variables saved above out of the load below.
    wide.nNo = 5;
    wide.vars = {CVkVar(u"#中文变量名称十个"_s, QString(200, u'式'), 5, QString(60, u'注'))};
    wide.Save(db);
    CVkVarTab back;
    back.nNo = 5;
    back.Load(db);
    ASSERT_EQ(back.vars.size(), 1);
    EXPECT_EQ(back.vars[0], wide.vars[0]);
}

TEST_F(VkVarTabFileTest, ModuleDefaultsComeFromTheModuleObject)
{
    CVkVarTab table;
    table.nSoft = 1;
    table.nNo = 3;
    ASSERT_TRUE(table.SetDefaults());
    EXPECT_EQ(Names(table), QStringList({u"#m"_s}));
    EXPECT_EQ(table.nSoft, 1);
    // Module defaults leave the number alone, while the shared ones reset it to 0.
    EXPECT_EQ(table.nNo, 3);

    CVkVarTab unknown;
    unknown.nSoft = 42;
    unknown.vars = {CVkVar(u"#k"_s, u"1"_s, 4, QString())};
    // A module without defaults is reported by false, and the table keeps its variables and
    // module.
    EXPECT_FALSE(unknown.SetDefaults());
    EXPECT_EQ(Names(unknown), QStringList({u"#k"_s}));
    EXPECT_EQ(unknown.nSoft, 42);
}

} // namespace
