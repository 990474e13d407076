#include "admin/YearFileCheck.h"

#include "platform/db/JetDb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

namespace {

// The files remembered, the latest first: one person's year files, not every file ever opened.
constexpr int kRemembered = 16;
const QString kKey = QStringLiteral("CheckedYearFiles");

qint64 Nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// "<path hash> <device> <inode> <size> <mtime> <ctime>", or empty for a file that cannot be
// read or that changed too lately to tell a later change by its times.
QString Stamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 latest = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
    if (Nanoseconds(now) - latest < 1000000000)
        return QString();
    const QByteArray name = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QString::fromLatin1(name))
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(Nanoseconds(st.st_mtim))
        .arg(Nanoseconds(st.st_ctim));
}

} // namespace

QString CheckYearFile(JetDb& db, const QString& path)
{
    // Taken before the check: a change that lands while it runs makes the next open check again.
    const QString stamp = Stamp(path);
    if (!stamp.isEmpty() && QSettings().value(kKey).toStringList().contains(stamp))
        return QString();
    const QString found = db.QuickCheck();
    if (found.isEmpty() && !stamp.isEmpty()) {
        QSettings settings;
        QStringList known = settings.value(kKey).toStringList();
        const QString file = stamp.section(u' ', 0, 0) + u' ';
        known.erase(std::remove_if(known.begin(), known.end(), [&](const QString& s) { return s.startsWith(file); }),
                    known.end());
        known.prepend(stamp);
        settings.setValue(kKey, known.mid(0, kRemembered));
    }
    return found;
}
