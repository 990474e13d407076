#pragma once

#include "platform/db/JetDb.h"
#include "platform/db/JetFileHold.h"

#include <QFile>
#include <QString>

#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Another operator of the program in a file, as his process shows it to this one: another
// process that has the file open and shares it (the read lock every open connection of the
// program takes, platform/db/JetFileHold.h), until the object goes.
class OtherOperatorIn {
public:
    explicit OtherOperatorIn(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what is safe after a fork: open, lock, say so, wait to be ended.
            ::close(ready[0]);
            const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
            struct flock fl = {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = kJetUsersLockByte;
            fl.l_len = 1;
            const char answer = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        if (m_pid > 0 && ::read(ready[0], &answer, 1) != 1)
            answer = 'n';
        ::close(ready[0]);
        m_in = answer == 'y';
        EXPECT_TRUE(m_in) << "the other operator could not open " << path.toStdString();
    }
    ~OtherOperatorIn() { leave(); }
    OtherOperatorIn(const OtherOperatorIn&) = delete;
    OtherOperatorIn& operator=(const OtherOperatorIn&) = delete;

    bool in() const { return m_in; }
    // He leaves the file: his process ends.
    void leave()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_in = false;
    }

private:
    pid_t m_pid = -1;
    bool m_in = false;
};

// A year file as the writer tells one (a database holding the unit table with one row), for
// tests below the folders that make real ones.
inline void MakeYearShapedFile(const QString& path)
{
    JetDb db;
    db.Create(path);
    db.Execute(QStringLiteral("CREATE TABLE SYSTAB(AN CHAR(10))"), dbFailOnError);
    db.Execute(QStringLiteral("INSERT INTO SYSTAB(AN) VALUES('001')"), dbFailOnError);
}

// The bytes of a file, to show it unchanged.
inline QByteArray FileBytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A year in use: by this program (a connection of this process open on it, `open()`), or by
// another operator (OtherOperatorIn), for as long as the object lives.
class YearInUse {
public:
    YearInUse(const QString& path, bool here)
    {
        if (here) {
            m_open.emplace();
            m_open->Open(path);
        } else {
            m_other.emplace(path);
        }
    }
    // The connection of this process on the year; null for another operator's.
    JetDb* open() { return m_open ? &*m_open : nullptr; }
    // Who the refusal names: "本程序" or "其他操作员".
    static QString User(bool here) { return here ? QStringLiteral("本程序") : QStringLiteral("其他操作员"); }

private:
    std::optional<JetDb> m_open;
    std::optional<OtherOperatorIn> m_other;
};
