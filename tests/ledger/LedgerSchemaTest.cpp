// The ledger tables of a new year file, and the upgrade of older files in place.
#include "ledger/ZwDataType.h"
#include "ledger/LedgerSchema.h"
#include "LedgerTestSupport.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "singlebook/XmDataType.h"
#include "support/TempDir.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tests compare these texts whole and in the order they are shown, so a change of wording or
// of step order in the upgrade shows up here. A file without operators on its lines gets the first
// two. A file that already has split accounting gets the other three.
const QString kUpgradeOpno = u"该年度数据需要升级！"_s;
const QString kUpgradeSplit = u"该年度数据需要升级：支持分项目、单位核算！"_s;
const QString kUpgradeQuantity = u"该年度数据需要升级：支持分项目的数量核算！"_s;
const QString kUpgradePath = u"该年度数据需要升级：支持单位的账套位置！"_s;
const QString kUpgradeTypes = u"该年度数据需要升级：支持分录类型定义！"_s;

class LedgerSchemaTest : public ::testing::Test {
protected:
    // Every test starts from an empty year file in its own folder. The name is repeated wherever a
    // test closes the file and opens or creates it again, so the places must agree.
    void SetUp() override { db.Create(dir.file(u"2007.rwd"_s)); }

    void exec(std::initializer_list<const char*> statements) { ExecAll(db, statements); }
    QStringList column(const QString& sql) { return Column(db, sql); }
    // "name(field,field)" of every index of a table, in creation order.
    QStringList indexes(const QString& table)
    {
        QStringList out;
        // An index P01 on the fields KNO and T becomes "P01(KNO,T)". Upper case on both parts
        // keeps the comparison independent of how the names were spelled when they were created.
        for (const JetIndexInfo& info : db.Indexes(table))
            out << info.name.toUpper() + u'(' + info.fields.join(u',').toUpper() + u')';
        // Sorting by text frees the comparisons from the order in which the database lists its
        // indexes. The bracket sorts before digits, so "P0(TT,CER)" comes ahead of "P01(KNO,T)".
        out.sort();
        return out;
    }
    QStringList fields(const QString& table)
    {
        QStringList out;
        // The order of the columns is kept, unlike that of the indexes, because one test compares
        // the whole field list of FLXZ position by position.
        for (const JetFieldInfo& f : db.Fields(table))
            out << f.name.toUpper();
        return out;
    }
    // Whatever the upgrade may touch, to compare a file before and after.
    QString snapshot()
    {
        QString out;
        for (const JetTableInfo& t : db.Tables()) {
            if (t.attributes == dbSystemObject)
                continue;
            // The structure goes in ahead of the rows, so an added column or index changes the
            // snapshot even for a table without rows.
            out += t.name + u':' + fields(t.name).join(u',') + u' ' + indexes(t.name).join(u',') + u'\n';
            // There is no Order By, so two snapshots match only if the rows also come back in the
            // same order.
            JetRecordset rs = db.OpenRecordset(u"Select * From "_s + t.name);
            for (; !rs.isEOF(); rs.moveNext()) {
                // Null gets a text of its own, so a column that changed from null to an empty
                // string counts as a difference.
                for (int c = 0; c < rs.columnCount(); ++c)
                    out += (rs.isNull(c) ? u"<null>"_s : rs.getText(c)) + u'|';
                out += u'\n';
            }
        }
        return out;
    }

    // A year file as the oldest version wrote it: no operators on the lines, no split
    // accounting, entry types without their use flags.
    void makeOldestFile(bool otherOperators)
    {
        // The P0 rows cover the cases for filling in operators. The row of 20070101 has no voucher
        // number and no row in CERDIR. The vouchers of 20070105 and 20070203 have OPP 104 and 105,
        // while OPN is 101 and empty, so a fill from the wrong column would be noticed. The
        // inserts without a column list go by position and must follow the CREATE TABLE above
        // them.
        exec({
            "CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))",
            "INSERT INTO OPR(OPNO,NA,PSD) VALUES('101','a','')",
            "CREATE TABLE SUBT(KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
            "DLF LONG,DLW LONG)",
            "CREATE INDEX SUBT ON SUBT(KNO)",
            "INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ) VALUES('1001','现金',1,'0','0')",
            "CREATE TABLE P0(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
            "MK CHAR(1),TT CHAR(2))",
            "CREATE INDEX P0 ON P0(TT,CER)",
            "CREATE INDEX P01 ON P0(KNO,T)",
            "CREATE INDEX P02 ON P0(KNO,TT)",
            "INSERT INTO P0 VALUES('20070101','',0,'','1001',1,100,0,'4','01')",
            "INSERT INTO P0 VALUES('20070105','0001',1,'a','1001',1,5,0,'4','01')",
            "INSERT INTO P0 VALUES('20070105','0001',2,'a','1001',-1,5,0,'4','01')",
            "INSERT INTO P0 VALUES('20070203','0001',1,'b','1001',1,7,0,'0','02')",
            "CREATE TABLE CERDIR(T CHAR(8),CER CHAR(4),OPP CHAR(3),OPN CHAR(3),PN LONG,LY CHAR(1),MK CHAR(1),TT CHAR(2))",
            "INSERT INTO CERDIR VALUES('20070105','0001','104','101',0,'0','4','01')",
            "INSERT INTO CERDIR VALUES('20070203','0001','105','',0,'0','0','02')",
            "CREATE TABLE AUTDIR(N LONG,NA CHAR(40))",
            "INSERT INTO AUTDIR VALUES(1,'x')",
            "CREATE TABLE Flxz(KNO CHAR(4),NA CHAR(250),KNOj CHAR(250),KNOd CHAR(250))",
            "INSERT INTO Flxz VALUES('0001','收款','1001','6001')",
        });
        // 103 goes in before 102 on purpose: the upgrade test expects 102, so the choice must
        // follow the operator number and not the order of insertion. Without these rows 101 is the
        // only operator.
        if (otherOperators)
            exec({"INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','b','')",
                  "INSERT INTO OPR(OPNO,NA,PSD) VALUES('102','c','')"});
    }

    // A file of the version with split accounting but before quantities and unit folders,
    // and before entry types.
    void makeSplitFileWithoutQuantities()
    {
        // Starts from the oldest tables and changes only what matters here. Flxz is dropped so
        // that the entry types are missing altogether, P0 already has its operator column, and PM,
        // CKDW and PRG exist without NU, Path and UN.
        makeOldestFile(false);
        exec({
            "DROP TABLE Flxz",
            "ALTER TABLE P0 ADD COLUMN OPNO CHAR(3)",
            "ALTER TABLE P0 ADD COLUMN LY CHAR(1)",
            "ALTER TABLE P0 ADD COLUMN bz CHAR(1)",
            "CREATE TABLE PRG(KNO CHAR(16),Na CHAR(40))",
            "INSERT INTO PRG VALUES('A1','项目')",
            "CREATE TABLE CKDW(KNO CHAR(4),Na CHAR(40))",
            "INSERT INTO CKDW VALUES('01','单位')",
            "CREATE TABLE PM(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),KNO0 CHAR(16),KNO1 CHAR(16),"
            "DW CHAR(4),F LONG,MY DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1),JC CHAR(1))",
            "INSERT INTO PM(T,CER,KNO,KNO0,F,MY,MK,TT) VALUES('20070105','0001','1001','A1',1,5,'4','01')",
        });
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its file.
    // Keep dir declared first.
    TempDir dir;
    JetDb db;
};

TEST_F(LedgerSchemaTest, NewFileHasEveryTableAndIndexWhicheverModuleComesFirst)
{
    // The names are in upper case and each index list is in sorted order, because the actual
    // values are brought to that form before the comparison. An empty list requires a table
    // without any index, and a table not named here fails the test as well.
    const QMap<QString, QStringList> expected = {
        {u"SUBT"_s, {u"SUBT(KNO)"_s, u"SUBT1(CLAS,KNO)"_s}},
        {u"P0"_s, {u"P0(TT,CER)"_s, u"P01(KNO,T)"_s, u"P02(KNO,TT)"_s, u"P03(T,CER)"_s}},
        {u"CERDIR"_s, {u"CERDIR(T,CER)"_s, u"CERDIR1(TT,CER)"_s}},
        {u"CERCLS"_s, {}},
        {u"AUTDIR"_s, {}},
        {u"AUTCER"_s, {}},
        {u"WBT"_s, {}},
        {u"WBR"_s, {u"WBR(WNO,T)"_s}},
        {u"FLXZ"_s, {}},
        {u"PRG"_s, {u"PRG(KNO)"_s}},
        {u"CKDW"_s, {u"CKDW(KNO)"_s}},
        {u"PM"_s, {u"PM(TT,CER)"_s, u"PM0(KNO)"_s, u"PM1(KNO0)"_s, u"PM2(KNO1)"_s, u"PM3(DW)"_s}},
        {u"PZMAKERKNO"_s, {}},
        {u"AST"_s, {u"AST(KNO)"_s}},
        {u"ASTDEP"_s, {u"ASTDEP(KNO)"_s}},
        {u"XM"_s, {u"XM(KNO)"_s, u"XM1(CLAS,KNO)"_s}},
        {u"PX"_s, {u"PX(T,RN)"_s, u"PX1(KNO,T)"_s, u"PX2(KNO,TT)"_s}},
    };
    // Each pass has its own folder and file, so the second order of modules also starts from an
    // empty database instead of the tables left by the first.
    for (bool ledgerFirst : {true, false}) {
        SCOPED_TRACE(ledgerFirst);
        TempDir other;
        JetDb file;
        file.Create(other.file(u"2008.rwd"_s));
        PromptScript script;
        CZwDataType ledger;
        CXmDataType books;
        if (ledgerFirst) {
            ledger.CreateTables(file);
            books.CreateTables(file);
        } else {
            books.CreateTables(file);
            ledger.CreateTables(file);
        }
        // The upgrade prompts are for older files; creating tables in an empty one must not show
        // any.
        EXPECT_TRUE(script.messages().isEmpty());
        QStringList tables;
        for (const JetTableInfo& t : file.Tables())
            if (t.attributes != dbSystemObject)
                tables << t.name.toUpper();
        tables.sort();
        QStringList wanted = expected.keys();
        wanted.sort();
        EXPECT_EQ(tables, wanted);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QStringList got;
            for (const JetIndexInfo& info : file.Indexes(it.key()))
                got << info.name.toUpper() + u'(' + info.fields.join(u',').toUpper() + u')';
            got.sort();
            EXPECT_EQ(got, it.value()) << it.key().toStdString();
        }
        QStringList p0;
        // Each entry is the name, type code and size, so "T 10 8" is column T with type code 10
        // and size 8. The list is not sorted, which makes the column order part of the check.
        for (const JetFieldInfo& f : file.Fields(u"P0"_s))
            p0 << f.name.toUpper() + u' ' + QString::number(f.type) + u' ' + QString::number(f.size);
        EXPECT_EQ(p0, (QStringList{u"T 10 8"_s, u"CER 10 4"_s, u"RN 4 0"_s, u"MRY 10 40"_s, u"KNO 10 25"_s,
                                   u"F 4 0"_s, u"MY 7 0"_s, u"NU 7 0"_s, u"MK 10 1"_s, u"TT 10 2"_s,
                                   u"OPNO 10 3"_s, u"LY 10 1"_s, u"BZ 10 1"_s}));
        // The next open finds nothing to do.
        ledger.CreateTables(file);
        books.CreateTables(file);
        // The script has been collecting since before the first creation, so this covers both
        // rounds.
        EXPECT_TRUE(script.messages().isEmpty());
    }
}

TEST_F(LedgerSchemaTest, OldestFileUpgradesOnceWithItsMessages)
{
    makeOldestFile(true);
    PromptScript script;
    CZwDataType ledger;
    ledger.CreateTables(db);
    // Only two prompts appear, although the same run also adds the use flags to Flxz and leaves PM
    // with NU and CKDW with Path, as checked below.
    EXPECT_EQ(script.messages(), (QStringList{kUpgradeOpno, kUpgradeSplit}));
    for (const auto& [table, needed] : {std::pair{u"P0"_s, QStringList{u"OPNO"_s, u"LY"_s, u"BZ"_s}},
                                        {u"CERDIR"_s, {u"BZ"_s}},
                                        {u"AUTDIR"_s, {u"BZ"_s}},
                                        {u"SUBT"_s, {u"K0"_s, u"K1"_s, u"DW"_s}},
                                        {u"FLXZ"_s, {u"USE0"_s, u"USE1"_s}},
                                        {u"PM"_s, {u"NU"_s, u"JC"_s}},
                                        {u"CKDW"_s, {u"PATH"_s}},
                                        {u"PRG"_s, {u"UN"_s}}})
        for (const QString& field : needed)
            EXPECT_TRUE(fields(table).contains(field)) << table.toStdString() << ' ' << field.toStdString();
    // Opening rows take the first operator other than the supervisor, voucher lines the
    // preparer of their voucher.
    EXPECT_EQ(column(u"Select T & '/' & Cer & '/' & Opno & '/' & LY & bz From P0 Order By T,RN"_s),
              (QStringList{u"20070101//102/00"_s, u"20070105/0001/104/00"_s, u"20070105/0001/104/00"_s,
                           u"20070203/0001/105/00"_s}));
    EXPECT_EQ(column(u"Select bz From CerDir"_s), (QStringList{u"0"_s, u"0"_s}));
    EXPECT_EQ(column(u"Select bz From AutDir"_s), QStringList{u"0"_s});
    // The & operator treats null as empty text, so "[]" accepts either in the three new columns.
    EXPECT_EQ(column(u"Select '[' & K0 & K1 & DW & ']' From SUBT"_s), QStringList{u"[]"_s});
    // The entry type that was already in the file gets 1 in both flags.
    EXPECT_EQ(column(u"Select Use0 & Use1 From Flxz"_s), QStringList{u"11"_s});
    EXPECT_TRUE(indexes(u"P0"_s).contains(u"P03(T,CER)"_s));
    EXPECT_TRUE(db.TableExists(u"WBT"_s) && db.TableExists(u"WBR"_s) && db.TableExists(u"AST"_s) &&
                db.TableExists(u"PzMakerKno"_s));

    // Closing and reopening makes the second run work from what was stored in the file. The
    // message count must stay at two and the contents must match, which shows that finished steps
    // are neither announced nor applied again.
    const QString upgraded = snapshot();
    db.Close();
    db.Open(dir.file(u"2007.rwd"_s));
    ledger.CreateTables(db);
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(snapshot(), upgraded);
}

TEST_F(LedgerSchemaTest, OperatorsAreLeftEmptyWithoutAnOperatorButTheSupervisor)
{
    makeOldestFile(false);
    PromptScript script;
    CZwDataType().CreateTables(db);
    // All four rows stay empty, including the three voucher lines whose CERDIR rows do name a
    // preparer, 104 or 105. Without an operator besides 101 that fill does not take place either.
    EXPECT_EQ(column(u"Select '[' & Opno & ']' From P0"_s), QStringList(4, u"[]"_s));
}

TEST_F(LedgerSchemaTest, SplitFileGetsQuantitiesUnitFoldersAndEntryTypes)
{
    makeSplitFileWithoutQuantities();
    PromptScript script;
    CZwDataType().CreateTables(db);
    // The operator and split prompts are absent because P0 already has OPNO and the PM table
    // exists.
    EXPECT_EQ(script.messages(), (QStringList{kUpgradeQuantity, kUpgradePath, kUpgradeTypes}));
    // The PM row that was there before the upgrade must hold 0, not null, in the new column.
    EXPECT_EQ(column(u"Select NU From PM"_s), QStringList{u"0"_s});
    EXPECT_EQ(column(u"Select '[' & UN & ']' From PRG"_s), QStringList{u"[]"_s});
    EXPECT_EQ(column(u"Select '[' & Path & ']' From CKDW"_s), QStringList{u"[]"_s});
    // Flxz was missing here, so it is created complete with its flags, without the separate
    // addition that the oldest file needs.
    EXPECT_EQ(fields(u"FLXZ"_s), (QStringList{u"KNO"_s, u"NA"_s, u"KNOJ"_s, u"KNOD"_s, u"USE0"_s, u"USE1"_s}));
    CZwDataType().CreateTables(db);
    EXPECT_EQ(script.messages().size(), 3);
}

// A step the engine refuses half-way leaves the file as it was, so the next open runs the
// whole step again instead of finding its marker and skipping the rest.
TEST_F(LedgerSchemaTest, FailedStepIsUndoneAndRunsAgainAtTheNextOpen)
{
    // The table is where the update gets refused. The split flag picks the file to build and, at
    // the end, the field that proves the step was completed.
    const struct {
        const char* table;
        bool split;
        QString message;
    } cases[] = {
        {"P0", false, kUpgradeOpno},   // the operators filled in after Opno is added
        {"PM", true, kUpgradeQuantity}, // PM's quantities set to zero after NU is added
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Both cases use the same file name, so the database is closed and its file removed before
        // a new one is created.
        db.Close();
        QFile::remove(dir.file(u"2007.rwd"_s));
        db.Create(dir.file(u"2007.rwd"_s));
        // The oldest file is built with the extra operators because with 101 alone the operator
        // fields stay empty, and the refused update might then never be tried.
        if (c.split)
            makeSplitFileWithoutQuantities();
        else
            makeOldestFile(true);
        // The tables of other steps are there already, so only the refused step is compared.
        exec({"CREATE TABLE PzMakerKno(Fn Long,Rn Long,ZWNO Char(25))", "CREATE TABLE AST(KNO Char(25))",
              "CREATE TABLE ASTDEP(KNO Char(25))"});
        // The trigger stops updates but not the adding of a column, so the step fails after its
        // first change to the table. It fires per row, so the table must hold rows: P0 has four
        // and PM has one.
        db.ExecuteNative(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT,'refused'); END")
                             .arg(QString::fromLatin1(c.table)));
        // Taken after the helper tables and the trigger are in place, so the only differences it
        // could show come from the upgrade.
        const QString before = snapshot();
        PromptScript script;
        EXPECT_THROW(CZwDataType().CreateTables(db), JetError);
        // The prompt comes before the work, so it is recorded even though the step fails. No other
        // prompt follows, since the exception ends the run before later steps.
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_EQ(snapshot(), before);
        // The workspace is shared, so a level left open by the exception would carry over into the
        // next run.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);

        // The trigger is stored in the file and would refuse the update again after reopening.
        db.ExecuteNative(u"DROP TRIGGER refuse"_s);
        db.Close();
        db.Open(dir.file(u"2007.rwd"_s));
        CZwDataType().CreateTables(db);
        EXPECT_EQ(script.messages().first(), c.message);
        // One from the refused run and one from the repeat. The whole list is not compared because
        // the repeat goes on to later steps, which show prompts of their own.
        EXPECT_EQ(script.messages().count(c.message), 2);
        EXPECT_TRUE(fields(QString::fromLatin1(c.table)).contains(c.split ? u"NU"_s : u"OPNO"_s));
        // Neither starting file has P03, so in both cases the index comes from the repeated run.
        EXPECT_TRUE(indexes(u"P0"_s).contains(u"P03(T,CER)"_s));
    }
}

} // namespace
