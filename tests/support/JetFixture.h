/*
 * Gives each test derived from the fixture an open JetDb on a new file in its own temporary
 * folder. SetUp creates the file and runs the table list through db, after which the helpers work
 * on that same connection: exec changes data, while text, number and column each open a recordset
 * and read it back. cacheSize goes past the layer to the raw SQLite handle. A derived class with
 * its own SetUp must call this one before using any helper.
 */
#pragma once

#include "platform/db/JetDb.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

// A fresh database file per test with the ledger's own tables, made through the layer with
// the ledger's DDL, so every test meets the real collation, widths and index names.
class JetFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before Create because the default is taken up by connections opened afterwards. It
        // is a process-wide setting, not one of this db alone.
        JetDb::SetDefaultBusyTimeout(200);
        db.Create(dir.file(QStringLiteral("2007.rwd")));
        for (const char* ddl : kLedgerTables)
            db.Execute(QString::fromUtf8(ddl), dbFailOnError);
    }

    void exec(const QString& sql, int options = dbFailOnError) { db.Execute(sql, options); }
    // Runs the statements one by one in list order, so a later one may use a table or row made by
    // an earlier one.
    void exec(const std::vector<const char*>& sqls)
    {
        for (const char* s : sqls)
            db.Execute(QString::fromUtf8(s), dbFailOnError);
    }
    // The first column of the first row as Jet would show it as text ("" for no row or Null).
    QString text(const QString& sql)
    {
        JetRecordset rs = db.OpenRecordset(sql);
        return rs.isEOF() ? QString() : rs.getText(0);
    }
    // No row also gives 0.0, so a result of zero does not prove that a row exists.
    double number(const QString& sql)
    {
        JetRecordset rs = db.OpenRecordset(sql);
        return rs.isEOF() ? 0.0 : rs.getDouble(0);
    }
    // The connection's page cache setting (negative: KiB).
    int cacheSize()
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.handle(), "PRAGMA cache_size", -1, &st, nullptr);
        // If the prepare failed, st is still null, the step does not return SQLITE_ROW and the
        // result is 0. The value is read before finalize, which ends the statement's life.
        const int size = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        return size;
    }
    // One entry per row in the query's order, with c counted from 0; no rows give an empty list.
    QStringList column(const QString& sql, int c = 0)
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(c);
        return out;
    }

    // Order matters: each table comes before its indexes. Some indexes bear their table's name
    // (SUBT on SUBT), which plain SQLite refuses, so these statements must go through db.Execute.
    static constexpr const char* kLedgerTables[] = {
        "CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\tCSNA CHAR(200),CSVAL CHAR(200))",
        "CREATE Index SYSCSTAB On SysCsTab(CS)",
        "CREATE TABLE SUBT(KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
        "DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),DW CHAR(1))",
        "CREATE INDEX SUBT ON SUBT(KNO)",
        "CREATE INDEX SUBT1 ON SUBT(CLAS,KNO)",
        "CREATE TABLE P0(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
        "MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
        "CREATE INDEX P0 ON P0(TT,CER)",
        "CREATE INDEX P01 ON P0(KNO,T)",
        "CREATE INDEX P02 ON P0(KNO,TT)",
        "CREATE TABLE CERDIR(T CHAR(8),CER CHAR(4),OPP CHAR(3),OPN CHAR(3),PN LONG,LY CHAR(1),MK CHAR(1),TT CHAR(2),bz CHAR(1))",
        "CREATE INDEX CERDIR ON CERDIR(T,CER)",
        "CREATE INDEX CERDIR1 ON CERDIR(TT,CER)",
        "CREATE TABLE CERCLS(CNO CHAR(2),NA CHAR(20))",
        "CREATE TABLE WBT(WNO CHAR(4),NA CHAR(10),HO CHAR(25))",
        "CREATE TABLE WBR(WNO CHAR(4),T CHAR(8),MY1 DOUBLE,MY2 DOUBLE)",
        "CREATE TABLE CKDW(KNO CHAR(4),Na CHAR(40),Path CHAR(255))",
        "CREATE INDEX CKDW ON CKDW(KNO)",
        "CREATE TABLE PM(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),KNO0 CHAR(16),KNO1 CHAR(16),DW CHAR(4),"
        "F LONG,MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1),JC CHAR(1))",
        "CREATE INDEX PM ON PM(TT,CER)",
        "CREATE INDEX PM0 ON PM(KNO)",
        "CREATE INDEX PM1 ON PM(KNO0)",
        "CREATE INDEX PM2 ON PM(KNO1)",
        "CREATE INDEX PM3 ON PM(DW)",
        "CREATE TABLE VkFormList(nFlag Long,nForm Long,\t\tsFna Char(200),nOpen Long,nTopNum Long)",
        "Create Table VkLog(nTask Long,\t\tsOp Char(20),sT Char(14),nTaskID Long,sNote Char(240))",
        "Create Table bbInfo(\tnNo Long,\tsNa Char(60),\tsCopyRight Char(10),\tsWritePsd Char(20),\tsReadPsd Char(20),"
        "\tnRowNum Long,\tnColNum Long)",
        "Create Table bbInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))",
        "Create Index bbInfo6 On bbInfo6(nNo,sSubNo,nx,ny)",
        "Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))",
    };

    // Declared before db so that it is destroyed after it, since the database file lies in this
    // folder.
    TempDir dir;
    JetDb db;
};
