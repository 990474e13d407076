/*
 * Checks how a Jet-style database file reports and changes its structure: indexes, field types,
 * added and dropped fields, table order, and the errors for files that cannot be created or
 * opened. Most tests run Jet SQL through the fixture's db and read the outcome back through the
 * schema calls or a one-value query. The later ones close and reopen files, because a restriction
 * has to be set again and must hold before any table has been read.
 */
#include "support/JetFixture.h"

#include <QFile>

namespace {

// Table and index may share a name, as SUBT does, and names are looked up without regard to case.
TEST_F(JetFileTest, IndexesNamedLikeTheirTableAreListedByTheirOwnName)
{
    EXPECT_TRUE(db.TableExists(QStringLiteral("subt")));
    EXPECT_FALSE(db.TableExists(QStringLiteral("subt1")));
    const std::vector<JetIndexInfo> indexes = db.Indexes(QStringLiteral("Subt"));
    // Fatal on purpose: the lines below index into the vector.
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].name, QStringLiteral("SUBT"));
    EXPECT_EQ(indexes[0].fields, QStringList({"KNO"}));
    EXPECT_EQ(indexes[1].name, QStringLiteral("SUBT1"));
    EXPECT_EQ(indexes[1].fields, QStringList({"CLAS", "KNO"}));
    exec(QStringLiteral("DROP INDEX SUBT1 ON SUBT"));
    EXPECT_EQ(db.Indexes(QStringLiteral("SUBT")).size(), 1u);
}

TEST_F(JetFileTest, FieldListReportsJetTypesAndTextKeepsLeadingZeros)
{
    exec(QStringLiteral("CREATE TABLE AST(KNO Char(25),ggtz Char(60),uy Double,nu Long,bz Memo,sm SHORT)"));
    const std::vector<JetFieldInfo> fields = db.Fields(QStringLiteral("ast"));
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0].name, QStringLiteral("KNO"));
    EXPECT_EQ(fields[0].type, dbText);
    EXPECT_EQ(fields[0].size, 25);
    EXPECT_EQ(fields[2].type, dbDouble);
    EXPECT_EQ(fields[3].type, dbLong);
    EXPECT_EQ(fields[4].type, dbMemo);
    EXPECT_EQ(fields[5].type, dbInteger);
    // The same text goes into four field types. The Double and Long fields turn '0012' into 12,
    // while the text and memo fields keep the zeros.
    exec(QStringLiteral("Insert Into AST(KNO,uy,nu,bz) Values('0012','0012','0012','0012')"));
    EXPECT_EQ(text(QStringLiteral("Select KNO & '/' & uy & '/' & nu & '/' & bz From AST")), QStringLiteral("0012/12/12/0012"));
    EXPECT_TRUE(db.TableHasField(QStringLiteral("AST"), QStringLiteral("ggTZ")));
    EXPECT_FALSE(db.TableHasField(QStringLiteral("AST"), QStringLiteral("zz")));
    EXPECT_THROW(db.TableHasField(QStringLiteral("NoTable"), QStringLiteral("KNO")), JetError);
}

TEST_F(JetFileTest, TableUpgradeThroughATemporaryTableKeepsTheRows)
{
    // The order carries the data: rows are copied to bbInfotmp before the old table is dropped,
    // then back into a table whose second field is now text. Left turns the number 3 into the text
    // '3' on the way, which the query below looks for.
    exec({"Drop Table bbInfo6", "Create Table bbInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))",
          "Insert Into bbInfo6(nNo,nSubNo,nx,ny,sValue) Values(1,3,2,4,'=fj(1001)')",
          "Create Table bbInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))",
          "Insert Into bbInfotmp(nNo,nSubNo,nx,ny,sValue) Select nNo,nSubNo,nx,ny,sValue From bbInfo6",
          "Drop Table bbInfo6",
          "Create Table bbInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))",
          "Create Index bbInfo6 On bbInfo6(nNo,sSubNo,nx,ny)",
          "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Select nNo,Left(nSubNo,15),nx,ny,sValue From bbInfotmp",
          "Drop Table bbInfotmp"});
    EXPECT_FALSE(db.TableExists(QStringLiteral("bbInfotmp")));
    EXPECT_EQ(text(QStringLiteral("Select sSubNo & '|' & nx & '|' & sValue From bbInfo6 Where sSubNo='3'")),
              QStringLiteral("3|2|=fj(1001)"));
    EXPECT_EQ(db.Fields(QStringLiteral("bbInfo6"))[1].type, dbText);
}

TEST_F(JetFileTest, FieldsAddedAndDroppedLater)
{
    // This row exists before the new fields do, so both are Null in it.
    exec(QStringLiteral("Insert Into P0(T,CER,KNO,F,MY,MK,TT) Values('20070101','A001','1001',1,5,'4','01')"));
    db.AddField(QStringLiteral("P0"), QStringLiteral("CER0"), dbText, 10);
    db.AddField(QStringLiteral("P0"), QStringLiteral("CER1"), dbText, 10);
    EXPECT_TRUE(db.TableHasField(QStringLiteral("P0"), QStringLiteral("cer0")));
    exec(QStringLiteral("Insert Into P0(T,CER,KNO,F,MY,MK,TT,CER0,CER1) Values('20070102','A002','1001',1,5,'4','01','X1  ','Y')"));
    // The count of 1 is that older row: = NULL matches Null here, whereas in standard SQL it would
    // match nothing.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From P0 Where CER0=NULL")), QStringLiteral("1"));
    // The blanks written after X1 are gone when the value is read, so the bar follows directly.
    EXPECT_EQ(text(QStringLiteral("Select CER0+'|' From P0 Where CER='A002'")), QStringLiteral("X1|"));
    db.DropField(QStringLiteral("P0"), QStringLiteral("CER0"));
    EXPECT_FALSE(db.TableHasField(QStringLiteral("P0"), QStringLiteral("CER0")));
    // Dropping CER0 leaves CER1 and its data in place, and the comparison ignores case.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From P0 Where CER1='y'")), QStringLiteral("1"));
}

TEST_F(JetFileTest, TablesAreListedInCreationOrder)
{
    const std::vector<JetTableInfo> tables = db.Tables();
    ASSERT_GE(tables.size(), 3u);
    EXPECT_EQ(tables[0].name, QStringLiteral("SYSCSTAB"));
    EXPECT_EQ(tables[1].name, QStringLiteral("SUBT"));
    EXPECT_EQ(tables[2].name, QStringLiteral("P0"));
    for (const JetTableInfo& t : tables)
        EXPECT_EQ(t.attributes & dbSystemObject, 0) << t.name.toStdString();
}

// After RestrictToQueries, reading a listed table and any of the writes or schema changes tried
// here must throw, while queries on other tables go on working.
TEST_F(JetFileTest, QueryOnlyConnectionsNeitherWriteNorSeeHiddenTables)
{
    exec({"Create Table OPR(OPNO Char(3),NA Char(20),PSD Char(200))", "Insert Into OPR(OPNO,NA,PSD) Values('101','主管','x')",
          "Insert Into CerCls(CNO,NA) Values('A','现金')"});
    db.RestrictToQueries({QStringLiteral("opr"), QStringLiteral("PWR")});
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls Where CNO In (Select CNO From CerCls)")), QStringLiteral("1"));
    // The second statement reaches the hidden table only through a subquery, so checking the outer
    // table alone would not be enough.
    const char* refused[] = {
        "Select PSD From OPR",
        "Select Count(*) From CerCls Where CNO In (Select OPNO From Opr)",
        "Insert Into CerCls(CNO,NA) Values('B','x')",
        "Delete From CerCls",
        "Create Table T2(A Long)",
        "Drop Table CerCls",
    };
    for (const char* sql : refused) {
        const QString t = QString::fromUtf8(sql);
        // Selects go through OpenRecordset and the rest through Execute; the casts to void give
        // both branches one type.
        EXPECT_THROW(t.startsWith(u"Select") ? (void)db.OpenRecordset(t) : (void)db.Execute(t, dbFailOnError), JetError) << sql;
    }
    EXPECT_TRUE(db.TableExists(QStringLiteral("CerCls")));
    // Still one row, so neither the refused insert nor the refused delete had an effect.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls")), QStringLiteral("1"));

    // A file opened afresh reads its tables for the first time under the rule.
    const QString path = db.GetName();
    db.Close();
    db.Open(path, true);
    // Set again on the reopened file, and before the first query, so that loading the schema
    // itself happens under the restriction.
    db.RestrictToQueries({QStringLiteral("OPR")});
    EXPECT_EQ(text(QStringLiteral("Select Count(*) & '/' & Max(NA) From CerCls Where CNO='a'")), QStringLiteral("1/现金"));
    EXPECT_THROW(db.OpenRecordset(QStringLiteral("Select Count(*) From OPR")), JetError);
}

TEST(JetFile, CreateAndOpenRefuseWhatTheyMust)
{
    TempDir dir;
    const QString year = dir.file(QStringLiteral("2007.rwd"));
    {
        // The block ends this object's life before another one uses the same file.
        JetDb db;
        db.Create(year, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        EXPECT_EQ(db.GetName(), year);
    }
    // Runs the call and compares the class of the JetError it throws; a call that returns normally
    // is reported as a failure.
    auto expectClass = [](JetErrorClass kind, auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const JetError& e) {
            EXPECT_EQ(int(e.kind()), int(kind)) << e.what();
        }
    };
    JetDb db;
    // Create must refuse an existing file, and the last lines show that the file is still usable
    // afterwards.
    expectClass(JetErrorClass::IO, [&] { db.Create(year); });
    QFile text(dir.file(QStringLiteral("notes.rwd")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("这不是数据库, just some text that is long enough to fill a header page.\n");
    text.close();
    expectClass(JetErrorClass::NotADatabase, [&] { db.Open(text.fileName()); });
    // SQLite by itself accepts a zero-length file as an empty database, so this refusal has to
    // come from Open.
    QFile empty(dir.file(QStringLiteral("empty.rwd")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    expectClass(JetErrorClass::NotADatabase, [&] { db.Open(empty.fileName()); });
    expectClass(JetErrorClass::IO, [&] { db.Open(dir.file(QStringLiteral("missing.rwd"))); });
    // The failed attempts leave the object closed yet reusable, as the successful Open on it
    // shows.
    EXPECT_FALSE(db.IsOpen());
    db.Open(year);  // the file Create made opens again
    EXPECT_TRUE(db.IsOpen());
}

} // namespace
