#pragma once

#include "ZwApp.h"
#include "app/AppTestSupport.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "support/UserFolders.h"
#include "support/VoucherInvariants.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerDir.h"
#include "voucher/ZwFlxz.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The program's application object with one more module, whose answers to the voucher
// events a test sets; it leaves the desktop alone.
class VoucherApp : public CZwApp {
public:
    TestModule* addModule(int id, const QString& label)
    {
        m_ownedModules.push_back(std::make_unique<TestModule>(id, label, 900 + id, true));
        auto* module = static_cast<TestModule*>(m_ownedModules.back().get());
        module->Initialize();
        return module;
    }

public:
    void RefreshDesktopCaches(const QString&) override {}
};

// A year file 2007 made the way the program makes one, with the default calendar,
// operators 101, 201 and 202, subjects 1001 (cash), 1002 (a parent with 1002-01 and
// 1002-02) and 5101 (income), and after the program's modules one that names the split
// lines PM for deletion and state changes, as split accounting does, and answers whatever
// else a test sets. Operator 201 is logged in.
class VoucherTest : public ::testing::Test {
public:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(2000);
        app.SetAppIdentity();
        app.RegisterModules();
        splitModule = app.addModule(9, QStringLiteral("分项"));
        splitModule->dependents[QStringLiteral("CERDIR_DELETE")] = {{QStringLiteral("PM"), QStringLiteral("TT,Cer")}};
        splitModule->dependents[QStringLiteral("CERDIR_UPDATE_MK")] = {
            {QStringLiteral("PM"), QStringLiteral("TT,Cer,Mk")}};
        db().Create(folders.path(QStringLiteral("2007.rwd")));
        app.CreateSystemTables(db());
        app.InsertSystemDefaults(db(), 2007);
        exec(QStringLiteral("Delete From OPR"));
        for (const char* op : {"101", "201", "202"})
            exec(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values(?,?,'')"),
                 {QString::fromLatin1(op), QStringLiteral("操作员") + QString::fromLatin1(op)});
        const struct {
            const char* code;
            const char16_t* name;
            int level;
        } subjects[] = {{"1001", u"现金", 1},
                        {"1002", u"银行存款", 1},
                        {"1002-01", u"工行", 2},
                        {"1002-02", u"建行", 2},
                        {"5101", u"主营业务收入", 1}};
        for (const auto& s : subjects)
            exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,?,?,'','','',0,0)"),
                 {QString::fromLatin1(s.code), QString::fromUtf16(s.name), std::int64_t(s.level)});
        app.GetYearFile().m_nYear = 2007;
        login(QStringLiteral("201"));
    }
    void TearDown() override
    {
        ASSERT_EQ(JetWorkspace::Instance().depth(), 0) << "a transaction was left open";
        db().Close();
    }

    JetDb& db() { return app.GetYearFile().m_database; }
    void login(const QString& op) { app.GetYearFile().m_strOperatorNo = op; }
    void closeMonths(int closed) { exec(QStringLiteral("Update SYSTAB Set MM=?"), {std::int64_t(closed)}); }

    void exec(const QString& sql, const JetValues& params = {}) { db().Execute(sql, params, dbFailOnError); }
    long count(const QString& sql, const JetValues& params = {})
    {
        JetRecordset rs = db().OpenRecordset(sql, params);
        return rs.isEOF() ? 0 : rs.getLong(0);
    }
    QStringList column(const QString& sql, const JetValues& params = {})
    {
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }

    static CZwCerDir header(const QString& tt, const QString& cer, const QString& opp = QStringLiteral("201"))
    {
        CZwCerDir h;
        h.T = QStringLiteral("2007") + tt + QStringLiteral("15");
        h.TT = tt;
        h.CER = cer;
        h.OPP = opp;
        return h;
    }
    static CZwP0 line(const QString& mry, const QString& kno, int f, double my, double nu = 0.0)
    {
        CZwP0 l;
        l.MRY = mry;
        l.KNO = kno;
        l.F = f;
        l.MY = my;
        l.NU = nu;
        return l;
    }
    // A balanced voucher: debit 1002-01, credit 5101.
    static CZwP0Array simpleLines(double amount = 100.0)
    {
        CZwP0Array lines;
        lines << line(QStringLiteral("收款"), QStringLiteral("1002-01"), 1, amount)
              << line(QStringLiteral("收款"), QStringLiteral("5101"), -1, amount);
        return lines;
    }
    // Saving as the voucher window does: header and lines in one transaction of the caller.
    bool save(const CZwCerDir& h, const CZwP0Array& lines)
    {
        JetTransaction transaction(db());
        if (!CZwCerDir::Insert(h, db()) || !InsertVoucherEntries(h, lines, db()))
            return false;
        transaction.commit();
        return true;
    }
    // A split line of the voucher, as split accounting writes it.
    void addSplitLine(const QString& tt, const QString& cer, const QString& mk = QStringLiteral("0"))
    {
        exec(QStringLiteral("Insert Into PM(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                            "Values('20070115',?,1,'分项','1002-01',1,100,0,?,?,'201','0','0','0')"),
             {cer, mk, tt});
    }

    UserFolders folders;
    VoucherApp app;
    TestModule* splitModule = nullptr;
};

// Processes of a concurrency test meet through files; a partner that never comes fails the
// test instead of hanging it.
inline bool WaitForFile(const QString& path)
{
    for (int waited = 0; waited < 60000; waited += 2) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(2);
    }
    return false;
}

// The side of a concurrency test that runs in a child: the year file's path and the child's
// number from the environment; after "<path>.ready<n>" it waits for "<path>.go".
inline const char* const kChildDbVariable = "ZQ_VOUCHER_CHILD_DB";
inline const char* const kChildIdVariable = "ZQ_VOUCHER_CHILD_ID";
inline QString ChildDatabasePath()
{
    return qEnvironmentVariable(kChildDbVariable);
}
inline bool ChildReadyAndGo(const QString& path)
{
    QFile(path + QStringLiteral(".ready") + qEnvironmentVariable(kChildIdVariable)).open(QIODevice::WriteOnly);
    return WaitForFile(path + QStringLiteral(".go"));
}

// Runs the disabled test `test` of this program in two processes at once on the year file,
// starts them together and adds up the number each printed after "<key>=".
inline int RunTwoChildren(const QString& path, const QString& test, const QString& key)
{
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDbVariable), path);
        env.insert(QString::fromLatin1(kChildIdVariable), QString::number(i));
        children[i].setProcessEnvironment(env);
        children[i].start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(children[i].waitForStarted());
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(WaitForFile(path + QStringLiteral(".ready%1").arg(i)))
            << children[i].readAllStandardError().toStdString();
    QFile(path + QStringLiteral(".go")).open(QIODevice::WriteOnly);
    int total = 0;
    for (QProcess& child : children) {
        EXPECT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        const int at = out.indexOf(key + u'=');
        EXPECT_GE(at, 0) << out.toStdString();
        if (at >= 0)
            total += out.mid(at + key.size() + 1).section(u'\n', 0, 0).toInt();
    }
    return total;
}

// A voucher test that keeps an operation log beside the year file; `logNotes` reads the
// notes of one operation code.
class VoucherLogTest : public VoucherTest {
public:
    void SetUp() override
    {
        VoucherTest::SetUp();
        CVkYearFile& year = app.GetYearFile();
        year.m_strPath = db().GetName();
        year.m_strFolder = QFileInfo(db().GetName()).absolutePath();
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    void TearDown() override
    {
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
        VoucherTest::TearDown();
    }
    QStringList logNotes(int code)
    {
        QStringList notes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(
                 QStringLiteral("Select sNote From VkLog Where nTaskID=?"), {std::int64_t(code)});
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
};
