#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The registry keys of the program, kept in QSettings under the current user. A key path
// "Software\<organisation>\<application>\<group>\..." is the settings of that organisation
// and application (~/.config/ZiRurad/Vkrw.conf for "Software\ZiRurad\Vkrw") and the group
// path below it; the value names are the same as in the registry.

// Registry result codes the callers test.
enum : long {
    RegSuccess = 0,
    RegFileNotFound = 2,   // no such key or value
    RegInvalidHandle = 6,  // no key open
};

// The only registry root the program uses.
enum class RegRoot { CurrentUser };

// The settings and group that hold a key path ("Software\ZiRurad\Vkrw\edition"), for
// callers that write values; null for a path that names no application
// ("Software", "Software\ZiRurad").
std::unique_ptr<QSettings> OpenRegistrySettings(const QString& keyPath);

class CVkRegKey {
public:
    CVkRegKey() = default;
    virtual ~CVkRegKey();
    CVkRegKey(const CVkRegKey&) = delete;
    CVkRegKey& operator=(const CVkRegKey&) = delete;

    // Opens the key below the root ("\" between levels); RegFileNotFound when it holds
    // nothing. A key open before is closed on success.
    long Open(RegRoot root, const QString& subKey);
    // Opens the key below this open key.
    long Open(const CVkRegKey& parent, const QString& subKey);
    // RegSuccess, or RegSuccess also when no key was open; m_hKey becomes empty.
    long Close();
    bool IsOpen() const { return !m_hKey.isEmpty(); }
    // The string value of that name.
    long QueryString(QString& value, const QString& valueName) const;
    // The values and names of the subkey below this key, in the order they were numbered
    // when their names are numbers ("1", "2", ... "10"), else in name order.
    long EnumValues(QStringList& values, QStringList& names, const QString& subKey) const;

    // The full path of the open key ("Software\ZiRurad\VkListCtrl\..."); empty when none.
    QString m_hKey;
};
