#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Another operator's connection to a file, outside this process's workspace, holding a lock
// from construction until release() or destruction: "IMMEDIATE" keeps writers out (a long
// write), "EXCLUSIVE" readers too. held() tells whether the lock was taken.
class OtherOperatorLock {
public:
    OtherOperatorLock(const QString& path, const char* mode)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, (QByteArray("BEGIN ") + mode).constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherOperatorLock()
    {
        release();
        sqlite3_close_v2(m_db);
    }
    OtherOperatorLock(const OtherOperatorLock&) = delete;
    OtherOperatorLock& operator=(const OtherOperatorLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// A file another operator holds is told in the program's words: no message may show the
// engine's text or a statement.
inline void ExpectNoEngineText(const QStringList& messages)
{
    for (const QString& message : messages)
        for (const char* engine : {"locked", "select", "insert", "update", "delete", "sql"})
            EXPECT_FALSE(message.contains(QString::fromLatin1(engine), Qt::CaseInsensitive)) << message.toStdString();
}
