/*
 * Checks how a new year file gets its tables, its default rows and the rows carried over from the
 * year before. Each test starts with three test modules and an empty database; CreateSystemTables
 * has to run before InsertSystemDefaults or CopyNewYearTables, which fill the tables it makes. The
 * modules note their calls in the shared CallLog, so the order of calls is compared as well as the
 * rows. Tests that provoke an error check that nothing of the interrupted step remains.
 */
#include "AppTestSupport.h"

#include "data/AccountCalendar.h"
#include "data/SysCsTab.h"

using namespace Qt::StringLiterals;

namespace {

class SystemTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        ledger = app.add(1, u"复式账"_s);
        books = app.add(2, u"单式账"_s);
        app.add(3, u"报表"_s);
        ledger->tables = {u"CREATE TABLE SUBT(KNO CHAR(25),NA CHAR(30))"_s};
        ledger->defaults = {u"INSERT INTO SUBT(KNO,NA) VALUES('1001','现金')"_s};
        ledger->extraCodes = {u"0002"_s};
        ledger->extraNames = {u"外币账户设置"_s};
        ledger->functionCodes = {u"12"_s};
        ledger->functionNames = {u"凭证审核"_s};
        books->functionCodes = {u"05"_s};
        books->functionNames = {u"记账"_s};
        db.Create(folders.path(u"2007.rwd"_s));
        // Emptied last, so a test compares just the calls made after SetUp.
        CallLog().clear();
    }
    // Reads the first column of each row of db, in the order the query returns them. A Count(*)
    // query therefore gives a list of one text, and a query without rows gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // Upper case and sorting make the result independent of spelling and creation order: SysCsTab
    // is listed as SYSCSTAB.
    QStringList tableNames(JetDb& file)
    {
        QStringList names;
        for (const JetTableInfo& t : file.Tables())
            if (!(t.attributes & dbSystemObject))
                names << t.name.toUpper();
        names.sort();
        return names;
    }

    // Members are destroyed in reverse order, so db goes before the folders its file path comes
    // from.
    UserFolders folders;
    TestApp app;
    TestModule* ledger = nullptr;
    TestModule* books = nullptr;
    JetDb db;
};

TEST_F(SystemTablesTest, ANewYearFileHoldsExactlyTheSystemTablesAndDefaults)
{
    app.CreateSystemTables(db);
    app.InsertSystemDefaults(db, 2007);

    // SUBT is listed because SetUp gave the ledger a CREATE TABLE for it. A further table must be
    // added here in upper case and at its sorted place.
    EXPECT_EQ(tableNames(db), (QStringList{u"FIELDWIDTH"_s, u"OPR"_s, u"PWR"_s, u"SUBT"_s, u"SYSCSTAB"_s, u"SYSTAB"_s,
                                           u"VKFONT"_s, u"VKFORMFORMULA"_s, u"VKFORMHEADNOTE"_s, u"VKFORMLIST"_s,
                                           u"VKFORMTOPWORD"_s, u"VKPAGESET"_s, u"VKVAR"_s}));
    // All modules create their tables before the first one is told to fill the new year, and both
    // rounds follow the order of registration.
    EXPECT_EQ(CallLog(), (QStringList{u"1:CreateTables"_s, u"2:CreateTables"_s, u"3:CreateTables"_s,
                                      u"1:InitNewYearFile 2007"_s, u"2:InitNewYearFile 2007"_s,
                                      u"3:InitNewYearFile 2007"_s}));

    JetRecordset systab = db.OpenRecordset(u"Select NA,KJ,AN,PY,MM,JT,T1,T13 From SYSTAB"_s);
    ASSERT_EQ(systab.rowCount(), 1);
    QStringList values;
    for (int c = 0; c < systab.columnCount(); ++c)
        values << systab.getText(c);
    EXPECT_EQ(values, (QStringList{u"××单位"_s, u"×××"_s, u""_s, u"2007"_s, u"0"_s, u"031"_s, u"×××"_s, u""_s}));

    EXPECT_EQ(column(u"Select OPNO+':'+NA From OPR Order By OPNO"_s), (QStringList{u"101:管理员"_s, u"102:×××"_s}));
    const QStringList passwords = column(u"Select PSD From OPR Order By OPNO"_s);
    ASSERT_EQ(passwords.size(), 2);
    for (const QString& stored : passwords) {
        EXPECT_TRUE(IsPasswordHash(stored));  // never the empty text itself
        EXPECT_TRUE(VerifyPassword(stored, QString()));
    }
    // Both values verify against the same text and must still differ, so equal passwords cannot be
    // told from equal rows.
    EXPECT_NE(passwords[0], passwords[1]);

    EXPECT_EQ(column(u"Select PWR From PWR Where OPNO='101'"_s), QStringList{u"0001"_s});
    // Function codes get the module number in front: code 12 of module 1 becomes 0112, and 05 of
    // module 2 becomes 0205. The ledger's extra code 0002 is stored unchanged.
    EXPECT_EQ(column(u"Select PWR From PWR Where OPNO='102'"_s),
              (QStringList{u"0006"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0007"_s, u"0002"_s, u"0112"_s, u"0205"_s}));

    CVkTripletArray calendar;
    LoadCalendar(calendar, db);
    // An assertion, because entry 12 is read below. The table holds one row for each entry.
    ASSERT_EQ(calendar.size(), 13);
    EXPECT_EQ(calendar[0].value, u"20070101"_s);
    EXPECT_EQ(calendar[12].value, u"20071231"_s);
    EXPECT_EQ(column(u"Select Count(*) From SysCsTab"_s), QStringList{u"13"_s});
    EXPECT_EQ(column(u"Select NA From SUBT"_s), QStringList{u"现金"_s});
    for (const char16_t* table : {u"VKPAGESET", u"VKFONT", u"FIELDWIDTH", u"VKVAR", u"VkFormList"})
        EXPECT_EQ(column(u"Select Count(*) From "_s + QString::fromUtf16(table)), QStringList{u"0"_s});
}

// The table already there stops the work before another one is made and before a module is called,
// hence the empty log.
TEST_F(SystemTablesTest, CreatingOverAnExistingYearFileFailsAtTheFirstStatement)
{
    db.Execute(u"CREATE TABLE SYSTAB(NA CHAR(40))"_s, dbFailOnError);
    EXPECT_THROW(app.CreateSystemTables(db), JetError);
    EXPECT_EQ(tableNames(db), QStringList{u"SYSTAB"_s});
    EXPECT_TRUE(CallLog().isEmpty());
}

TEST_F(SystemTablesTest, DefaultsAreAllOrNothing)
{
    app.CreateSystemTables(db);
    // The bad statement belongs to the second module, so rows of the application and the ledger
    // must vanish along with it.
    books->defaults = {u"INSERT INTO NOSUCH(A) VALUES(1)"_s};
    EXPECT_THROW(app.InsertSystemDefaults(db, 2007), JetError);
    for (const char16_t* table : {u"SYSTAB", u"OPR", u"PWR", u"SysCsTab", u"SUBT"})
        EXPECT_EQ(column(u"Select Count(*) From "_s + QString::fromUtf16(table)), QStringList{u"0"_s}) << QString::fromUtf16(table).toStdString();
}

TEST_F(SystemTablesTest, ANewYearTakesOverTheListedTables)
{
    app.CreateSystemTables(db);
    app.InsertSystemDefaults(db, 2007);
    // The defaults leave VKVAR empty; without this row the comparison of counts below would be 0
    // against 0.
    db.Execute(u"INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,1,'#y','pzt()','',4)"_s, dbFailOnError);
    CVkPrintFormat format;
    // A recognisable value, read back at the end with the same user and key, to show that contents
    // arrive and not just row counts.
    format.PageRow = 31;
    format.Save(db, 101, u"0"_s);

    JetDb next;
    next.Create(folders.path(u"2008.rwd"_s));
    app.CreateSystemTables(next);
    // Creating the tables of both files was logged too and would spoil the comparison below.
    CallLog().clear();
    ASSERT_TRUE(app.CopyNewYearTables(db, next));
    EXPECT_EQ(CallLog(), (QStringList{u"1:CopyNewYearTables"_s, u"2:CopyNewYearTables"_s, u"3:CopyNewYearTables"_s}));
    for (const char16_t* table : {u"OPR", u"PWR", u"VKFONT", u"VKPAGESET", u"SysCsTab", u"VKVAR"}) {
        const QString sql = u"Select Count(*) From "_s + QString::fromUtf16(table);
        EXPECT_EQ(next.OpenRecordset(sql).getText(0), db.OpenRecordset(sql).getText(0)) << QString::fromUtf16(table).toStdString();
    }
    EXPECT_EQ(next.OpenRecordset(u"Select Count(*) From SYSTAB"_s).getText(0), u"0"_s);  // written by the caller
    EXPECT_EQ(next.OpenRecordset(u"Select Count(*) From SUBT"_s).getText(0), u"0"_s);    // a module's own table
    CVkPrintFormat loaded;
    loaded.Load(next, 101, u"0"_s);
    EXPECT_EQ(loaded.PageRow, 31);
}

// The old file has OPR alone, with a shorter password column. Absent tables are passed over
// without failing the copy, and the old password text arrives unchanged.
TEST_F(SystemTablesTest, AnOlderFileWithoutATableStillCarriesTheRest)
{
    db.Execute(u"CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))"_s, dbFailOnError);
    db.Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('101','管理员','abc')"_s, dbFailOnError);
    JetDb next;
    next.Create(folders.path(u"2008.rwd"_s));
    app.CreateSystemTables(next);
    EXPECT_TRUE(app.CopyNewYearTables(db, next));
    EXPECT_EQ(next.OpenRecordset(u"Select PSD From OPR"_s).getText(0), u"abc"_s);
}

TEST_F(SystemTablesTest, ARowThatCannotBeTakenOverUndoesTheWholeCopy)
{
    app.CreateSystemTables(db);
    app.InsertSystemDefaults(db, 2007);
    JetDb next;
    next.Create(folders.path(u"2008.rwd"_s));
    app.CreateSystemTables(next);
    // The copy of VKVAR fails: the new file's variable names are narrower than the row's.
    next.Execute(u"DROP TABLE VKVAR"_s, dbFailOnError);
    next.Execute(u"CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(1),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"_s,
                 dbFailOnError);
    // The value #y has two characters and the column made above holds one, so this row cannot be
    // inserted.
    db.Execute(u"INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,1,'#y','pzt()','',4)"_s, dbFailOnError);
    // The failed copy is raised, named for the caller, and undoes what came before it.
    EXPECT_THROW(app.CopyNewYearTables(db, next), JetError);
    EXPECT_EQ(next.OpenRecordset(u"Select Count(*) From OPR"_s).getText(0), u"0"_s);
    EXPECT_EQ(next.OpenRecordset(u"Select Count(*) From SysCsTab"_s).getText(0), u"0"_s);
    // A transaction left open by the error would keep the depth of the shared workspace above
    // zero.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

} // namespace
