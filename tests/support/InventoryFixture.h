#pragma once

// The fixture pair of the voucher generator's tests: a year file 2007 made the way the
// program makes one, with subjects and associations, and beside it the inventory file
// "2007.CHD" with its tables and a small year of data. Needs the program's application
// object (link zq_zwapp).

#include "ZwApp.h"
#include "admin/VkLogDb.h"
#include "admin/VkNewYearFileDlg.h"
#include "platform/db/JetDb.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QDir>
#include <gtest/gtest.h>

// The tables of an inventory file as the generator knows them. GdPrice, GdNum and BenToZw
// appear with the one column that refers to goods or warehouses.
inline void CreateInventoryTables(JetDb& db)
{
    QString notes;
    for (int i = 0; i < 10; ++i)
        notes += QStringLiteral(",NT%1 CHAR(50)").arg(i);
    const QString ddl[] = {
        QStringLiteral("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"),
        QStringLiteral("CREATE TABLE CH(CLAS LONG,BEN DOUBLE,TAXRATE DOUBLE,KNO CHAR(20),NA CHAR(50),ISGOODS CHAR(1)")
            + notes + u')',
        QStringLiteral("CREATE TABLE Frd(CLAS LONG,YW CHAR(1),KNO CHAR(20),NA CHAR(50),ISGOODS CHAR(1),FNO CHAR(20)")
            + notes + u')',
        QStringLiteral("CREATE TABLE GdLib(KNo CHAR(4),Na CHAR(40)") + notes + u')',
        QStringLiteral("CREATE TABLE GdDir(Yw CHAR(1),GNo CHAR(6),PTT CHAR(2),PT CHAR(8),TT CHAR(2),Cer CHAR(4),T CHAR(20),"
                       "STT CHAR(2),SCer CHAR(4),ST CHAR(20),DPY CHAR(4),DNo CHAR(10),FNo CHAR(20),Op0 CHAR(3),Op1 CHAR(3),"
                       "Op2 CHAR(3),Op3 CHAR(3)")
            + notes + u')',
        QStringLiteral("CREATE TABLE P3(YW CHAR(1),GNO CHAR(6),PTT CHAR(2),PT CHAR(8),TT CHAR(2),CER CHAR(4),T CHAR(20),"
                       "FNO CHAR(20),OP0 CHAR(3),OP1 CHAR(3),OP2 CHAR(3),OP3 CHAR(3),CNO CHAR(4),KNO CHAR(20),MRY CHAR(40),"
                       "NU DOUBLE,F LONG,MY DOUBLE,MYM DOUBLE,MyPercent DOUBLE,MYS DOUBLE,TAX DOUBLE,RN LONG)"),
        QStringLiteral("CREATE TABLE MoneySheetDir(Yw CHAR(1),JTT CHAR(2),JT CHAR(8),JNo CHAR(6),FNo CHAR(20),Op2 CHAR(3),"
                       "TT CHAR(2),Cer CHAR(4),Op3 CHAR(3))"),
        QStringLiteral("CREATE TABLE MoneySheet(Yw CHAR(1),JTT CHAR(2),JT CHAR(8),JNo CHAR(6),FNo CHAR(20),Op2 CHAR(3),"
                       "TT CHAR(2),Cer CHAR(4),Op3 CHAR(3),KNo CHAR(4),PY CHAR(4),PTT CHAR(2),PT CHAR(8),GNo CHAR(6),"
                       "F LONG,My DOUBLE)"),
        QStringLiteral("CREATE TABLE MoneyDir(KNo CHAR(4),Na CHAR(40),MNo CHAR(20))"),
        QStringLiteral("CREATE TABLE GdPrice(KNO CHAR(20))"),
        QStringLiteral("CREATE TABLE GdNum(KNO CHAR(20))"),
        QStringLiteral("CREATE TABLE BenToZw(CNo CHAR(4))"),
        QStringLiteral("CREATE TABLE Opr(Opno CHAR(3),Na CHAR(20),Psd CHAR(20))"),
    };
    for (const QString& sql : ddl)
        db.Execute(sql, dbFailOnError);
}

inline void FillInventoryYear(JetDb& db, int year)
{
    auto exec = [&db](const char* sql, const JetValues& params = {}) {
        db.Execute(QString::fromUtf8(sql), params, dbFailOnError);
    };
    const QString y = QString::number(year);
    // Calendar: calendar months, the year's last day as row 13.
    for (int m = 1; m <= 12; ++m)
        exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,?,'',?)",
             {std::int64_t(m), y + QString::number(100 + m).mid(1) + QStringLiteral("01")});
    exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,13,'',?)", {y + QStringLiteral("1231")});
    // Two warehouse attributes, one goods attribute, two notes on purchase documents.
    const struct {
        int cs, csn;
        const char16_t* value;
    } settings[] = {{5, 10, u"2"}, {10, 0, u"地址"}, {10, 1, u"电话"}, {5, 11, u"1"}, {11, 0, u"规格"},
                    {5, 40, u"2"}, {40, 0, u"发票号"}, {40, 1, u"运单号"}};
    for (const auto& s : settings)
        exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(?,?,'',?)",
             {std::int64_t(s.cs), std::int64_t(s.csn), QString::fromUtf16(s.value)});
    // The cost sheet of month 01, its first slot holding the cost voucher 01_0005.
    exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(6,1,'01_0005','201')");

    const struct {
        const char* code;
        const char16_t* name;
        int level;
        const char* goods;
        double cost, rate;
    } goods[] = {{"1", u"粮油", 1, "0", 0, 13},        {"1-1", u"面粉", 2, "1", 2.5, 13},
                 {"1-2", u"大米", 2, "1", 3.0, 13},     {"2", u"日用品", 1, "0", 0, 17},
                 {"2-1", u"肥皂", 2, "1", 1.2, 17},     {"3", u"毛巾", 1, "1", 5.0, 17}};
    for (const auto& g : goods)
        exec("Insert Into CH(CLAS,BEN,TAXRATE,KNO,NA,ISGOODS) Values(?,?,?,?,?,?)",
             {std::int64_t(g.level), g.cost, g.rate, QString::fromLatin1(g.code), QString::fromUtf16(g.name),
              QString::fromLatin1(g.goods)});
    exec("Insert Into GdLib(KNo,Na,Nt0,Nt1) Values('01','一号库','东街1号','5550001')");
    exec("Insert Into GdLib(KNo,Na,Nt0,Nt1) Values('02','二号库','西街2号','5550002')");
    const struct {
        const char* type;
        const char* code;
        const char16_t* name;
    } partners[] = {{"0", "1", u"供应商甲"}, {"1", "1", u"客户乙"}, {"1", "2", u"客户丙"},
                    {"2", "1", u"零售点一"}, {"3", "1", u"一车间"}};
    for (const auto& p : partners)
        exec("Insert Into Frd(CLAS,YW,KNO,NA,ISGOODS,FNO) Values(1,?,?,?,'1','')",
             {QString::fromLatin1(p.type), QString::fromLatin1(p.code), QString::fromUtf16(p.name)});
    exec("Insert Into MoneyDir(KNo,Na,MNo) Values('0001','现金','')");
    exec("Insert Into MoneyDir(KNo,Na,MNo) Values('0002','工行','6222')");

    // One document of every type in month 01, each with one line; the type-1 one already
    // carries its cost voucher.
    const struct {
        const char* type;
        const char* number;
        const char* partner;
        const char* warehouse;
        const char* goods;
        int f;
        double qty, amount, sales, tax;
    } documents[] = {{"0", "000001", "1", "01", "1-1", 1, 100, 250, 0, 42.5},
                     {"1", "000002", "1", "01", "1-1", -1, 20, 50, 80, 13.6},
                     {"2", "000003", "1", "01", "1-2", -1, 10, 30, 45, 0},
                     {"3", "000004", "1", "02", "2-1", -1, 5, 6, 0, 0},
                     {"4", "000005", "", "01", "1-2", -1, 2, 6, 0, 0},
                     {"5", "000006", "", "02", "3", 1, 1, 5, 0, 0}};
    for (const auto& d : documents) {
        const QString type = QString::fromLatin1(d.type);
        const QString number = QString::fromLatin1(d.number);
        const QString tt = type == u"1" ? QStringLiteral("01") : QString();
        const QString cer = type == u"1" ? QStringLiteral("0005") : QString();
        exec("Insert Into GdDir(Yw,GNo,PTT,PT,TT,Cer,T,STT,SCer,ST,DPY,DNo,FNo,Op0,Op1,Op2,Op3,Nt0,Nt1) "
             "Values(?,?,'01',?,?,?,'','','','','','',?,'201','','','','','')",
             {type, number, y + QStringLiteral("0110"), tt, cer, QString::fromLatin1(d.partner)});
        exec("Insert Into P3(YW,GNO,PTT,PT,TT,CER,T,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,MyPercent,MYS,TAX,RN) "
             "Values(?,?,'01',?,?,?,'',?,'201','','','',?,?,'',?,?,?,0,0,?,?,1)",
             {type, number, y + QStringLiteral("0110"), tt, cer, QString::fromLatin1(d.partner),
              QString::fromLatin1(d.warehouse), QString::fromLatin1(d.goods), d.qty, std::int64_t(d.f), d.amount,
              d.sales, d.tax});
    }
    // A payment of the purchase and a receipt of the sale.
    exec("Insert Into MoneySheetDir(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3) Values('0','01',?,'000001','1','201','','','')",
         {y + QStringLiteral("0120")});
    exec("Insert Into MoneySheet(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3,KNo,PY,PTT,PT,GNo,F,My) "
         "Values('0','01',?,'000001','1','201','','','','0001',?,'01',?,'000001',-1,292.5)",
         {y + QStringLiteral("0120"), y, y + QStringLiteral("0110")});
    exec("Insert Into MoneySheetDir(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3) Values('1','01',?,'000002','1','201','','','')",
         {y + QStringLiteral("0125")});
    exec("Insert Into MoneySheet(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3,KNo,PY,PTT,PT,GNo,F,My) "
         "Values('1','01',?,'000002','1','201','','','','0002',?,'01',?,'000002',1,93.6)",
         {y + QStringLiteral("0125"), y, y + QStringLiteral("0110")});
    // Opening stock of 1-1 in warehouse 01, and rows of the three side tables.
    exec("Insert Into P3(YW,GNO,PTT,PT,TT,CER,T,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,MyPercent,MYS,TAX,RN) "
         "Values('','','01',?,'01','','','','201','201','201','201','01','1-1','期 初 余 额',10,1,25,0,0,0,0,0)",
         {y + QStringLiteral("0101")});
    // The inventory program's own operators, passwords as it stores them.
    exec("Insert Into Opr(Opno,Na,Psd) Values('101','主管','pw101')");
    exec("Insert Into Opr(Opno,Na,Psd) Values('202','李四','pw202')");
    exec("Insert Into Opr(Opno,Na,Psd) Values('201','张三','pw201')");
    exec("Insert Into GdPrice(KNO) Values('1-1')");
    exec("Insert Into GdNum(KNO) Values('1-2')");
    exec("Insert Into BenToZw(CNo) Values('02')");
}

// A complete inventory file of the given year at path.
inline void MakeInventoryFile(const QString& path, int year = 2007)
{
    JetDb db;
    db.Create(path);
    JetTransaction transaction(db);
    CreateInventoryTables(db);
    FillInventoryYear(db, year);
    transaction.commit();
}

// The year file 2007 (subjects 1001 … 5401; 1243-1 and 1243-2 associated under category 0,
// so marked '1'; 5101 and 1131 under categories 1 and 7; kind 0 in use) in an account-set
// folder, with "2007.CHD" beside it, opened as the application's year file.
class InventoryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        app.SetAppIdentity();
        app.RegisterModules();
        folder = dir.path();
        yearPath = folder + QStringLiteral("/2007.rwd");
        inventoryPath = folder + QStringLiteral("/2007.CHD");
        {
            JetDb db;
            db.Create(yearPath);
            // As the new-year-file command makes it: system rows, module defaults and the data
            // version, so that the program opens it without asking to upgrade.
            app.CreateSystemTables(db);
            InsertDefaultYearRows(db, 2007);
            JetTransaction transaction(db);
            fillYear(db);
            transaction.commit();
        }
        MakeInventoryFile(inventoryPath);
        ASSERT_EQ(app.GetYearFile().Open(yearPath, QStringLiteral("101"), 0, QStringLiteral("rwd")), 1);
    }
    void TearDown() override
    {
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0) << "a transaction was left open";
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
    }

    // Starts the operator's work task, so that the operation log beside the year file is written.
    void startLog() { ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString())); }
    QStringList logNotes(int code)
    {
        return column(*app.GetLogDatabasePtr(), QStringLiteral("Select sNote From VkLog Where nTaskID=?"),
                      {std::int64_t(code)});
    }

    JetDb& ledger() { return app.GetYearFile().m_database; }

    QStringList column(JetDb& db, const QString& sql, const JetValues& params = {})
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // Every row of a table as one text per row, in a stable order, to compare a table before
    // and after.
    QStringList dump(JetDb& db, const QString& table)
    {
        QStringList rows;
        JetRecordset rs = db.OpenRecordset(QStringLiteral("Select * From ") + table);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList row;
            for (int c = 0; c < rs.columnCount(); ++c)
                row << rs.getText(c);
            rows << row.join(u'|');
        }
        rows.sort();
        return rows;
    }

    UserFolders folders;
    CZwApp app;
    TempDir dir;
    QString folder, yearPath, inventoryPath;

private:
    static void fillYear(JetDb& db)
    {
        const struct {
            const char* code;
            const char16_t* name;
            int level;
            const char* op;
        } subjects[] = {{"1001", u"现金", 1, "0"},         {"1002", u"银行存款", 1, "0"},
                        {"1131", u"应收账款", 1, "0"},     {"1243", u"库存商品", 1, "0"},
                        {"1243-1", u"粮油", 2, "1"},      {"1243-2", u"日用品", 2, "1"},
                        {"1243-3", u"其他", 2, "0"},      {"2121", u"应付账款", 1, "0"},
                        {"5101", u"主营业务收入", 1, "0"}, {"5401", u"主营业务成本", 1, "0"},
                        {"5501", u"分项费用", 1, "a"}};
        for (const auto& s : subjects)
            db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW) Values(?,?,?,?,'','','',0,0)"),
                       {QString::fromLatin1(s.code), QString::fromUtf16(s.name), std::int64_t(s.level),
                        QString::fromLatin1(s.op)},
                       dbFailOnError);
        const struct {
            int rn;
            const char* subject;
            const char* fno1;
            const char* fno2;
        } links[] = {{0, "1243-1", "", "1"}, {0, "1243-2", "", "2"}, {1, "5101", "", ""}, {7, "1131", "", ""}};
        for (const auto& l : links)
            db.Execute(QStringLiteral("Insert Into PzMakerKno(Fn,Rn,ZWNO,FNO1,FNO2,FNO3,FNO4,FNO5) Values(0,?,?,?,?,'','','')"),
                       {std::int64_t(l.rn), QString::fromLatin1(l.subject), QString::fromLatin1(l.fno1),
                        QString::fromLatin1(l.fno2)},
                       dbFailOnError);
        db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9131,1,'在使用凭证生成器索引','0')"), dbFailOnError);
    }
};
