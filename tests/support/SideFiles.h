#pragma once

// Files beside a database that are no regular files (a FIFO, a device, a link), and a watchdog
// for the code that would wait on such a FIFO for ever: after a generous time it gives every
// FIFO a writer, which lets a blocked open go on, and says it had to. A test then fails on
// `fired()` instead of hanging.

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace side_files {

inline bool MakeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// A character device like the null device; false where the process may not make one.
inline bool MakeDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
}

inline bool MakeLink(const QString& target, const QString& path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// The kind of file at `path` itself ('f' regular, 'p' FIFO, 'c' device, 'l' link, 'd' folder,
// '-' nothing).
inline char KindOf(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return '-';
    return S_ISREG(st.st_mode) ? 'f' : S_ISFIFO(st.st_mode) ? 'p' : S_ISCHR(st.st_mode) ? 'c'
         : S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : '?';
}

class FifoWatchdog {
public:
    explicit FifoWatchdog(QStringList fifos, std::chrono::seconds after = std::chrono::seconds(60))
        : m_fifos(std::move(fifos)), m_thread([this, after] { run(after); })
    {
    }
    ~FifoWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return m_fired; }

private:
    void run(std::chrono::seconds after)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, after, [this] { return m_stop; }))
            return;
        m_fired = true;
        // A writer that comes and goes: the blocked reader's open returns and it reads nothing.
        while (!m_stop) {
            lock.unlock();
            for (const QString& fifo : m_fifos) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
        }
    }

    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace side_files
