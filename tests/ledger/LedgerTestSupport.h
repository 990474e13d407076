#pragma once

#include "ZwApp.h"
#include "platform/db/JetDb.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <functional>
#include <gtest/gtest.h>

inline void ExecAll(JetDb& db, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements)
        db.Execute(QString::fromUtf8(sql), dbFailOnError);
}

// One statement on a database file that is not open, for rows a read-only copy then reads.
inline void ExecOnFile(const QString& path, const QString& sql, const JetValues& values)
{
    JetDb db;
    db.Open(path);
    db.Execute(sql, values, dbFailOnError);
}

// The first column of every row of a query, as text.
inline QStringList Column(JetDb& db, const QString& sql)
{
    QStringList out;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
        out << rs.getText(0);
    return out;
}

// The program's application object with its three modules and a year file made the way the
// program makes one (system tables, every module's tables and defaults), filled by the test
// and then opened as the year file.
class LedgerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        app.SetAppIdentity();
        app.RegisterModules();
        path = dir.file(QStringLiteral("2007.rwd"));
    }

    void makeYearFile(const std::function<void(JetDb&)>& fill)
    {
        {
            JetDb db;
            db.Create(path);
            app.CreateSystemTables(db);
            app.InsertSystemDefaults(db, 2007);
            JetTransaction transaction(db);
            fill(db);
            transaction.commit();
        }
        ASSERT_EQ(app.GetYearFile().Open(path, QStringLiteral("101"), 0, QStringLiteral("rwd")), 1);
    }
    JetDb& db() { return app.GetYearFile().m_database; }

    UserFolders folders;
    CZwApp app;
    TempDir dir;
    QString path;
};
