#pragma once

#include "platform/PasswordHash.h"
#include "support/TempDir.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

// For one test: the user's folders (home, configuration, data, the settings keys) redirected into
// a temporary folder, and cheap password hashes. Restored when the object goes.
class UserFolders {
public:
    UserFolders()
    {
        m_oldSettingsPath = CurrentSettingsPath();
        CurrentSettingsPath() = m_dir.file(QStringLiteral("registry"));
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldHome = qgetenv("HOME");
        QDir().mkpath(m_dir.file(QStringLiteral("home")));
        qputenv("HOME", m_dir.file(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.file(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_dir.file(QStringLiteral("data")).toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.file(QStringLiteral("registry")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.file(QStringLiteral("registry")));
        SetPasswordHashCost(PasswordHashCost::Minimum);
    }
    ~UserFolders()
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("HOME", m_oldHome);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_oldSettingsPath);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_oldSettingsPath);
        CurrentSettingsPath() = m_oldSettingsPath;
        SetPasswordHashCost(PasswordHashCost::Interactive);
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    QString path(const QString& name) const { return m_dir.file(name); }

private:
    // QSettings cannot be asked for its path, so the folders in use are remembered here.
    static QString& CurrentSettingsPath()
    {
        static QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return path;
    }

    TempDir m_dir;
    QByteArray m_oldConfig, m_oldData, m_oldHome;
    QString m_oldSettingsPath;
};
