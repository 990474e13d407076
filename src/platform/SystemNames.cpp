/*
 * Asks the system for the host name and for the login name of the effective user, and holds one
 * mount table path for the whole process, which the setter replaces for later readers.
 */
#include "platform/SystemNames.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

namespace {
QString& MountTable()
{
    static QString path = QStringLiteral("/proc/self/mounts");
    return path;
}
} // namespace

QString GetMountTablePath()
{
    return MountTable();
}

void SetMountTablePath(const QString& path)
{
    MountTable() = path;
}

QString GetUserNameText()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 where it knows no limit, and 16384 bytes serve then. The strings of entry
    // lie in this buffer.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry also returns 0, with found left null, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // Containers may run under a uid without a passwd entry.
    for (const char* var : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}
