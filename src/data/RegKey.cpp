/*
 * Maps registry-style key paths onto QSettings. A path is split at its backslashes: the second and
 * third levels choose the organisation and application, the rest become the group. An open key is
 * nothing but its path in m_hKey, and reads build a new QSettings from it, so no handle stays open
 * between calls. Open has to succeed before QueryString or EnumValues can read.
 */
#include "data/RegKey.h"

#include <QSettings>

#include <algorithm>

namespace {

QStringList Levels(const QString& path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString JoinPath(const QString& parent, const QString& subKey)
{
    QStringList levels = Levels(parent);
    levels += Levels(subKey);
    return levels.join(u'\\');
}

// A key exists when it lies above the applications (those always exist here) or when its
// group holds a value or a subkey.
bool KeyExists(const QString& keyPath)
{
    const QStringList levels = Levels(keyPath);
    if (levels.isEmpty())
        return false;
    if (levels.size() < 3)
        return levels.first().compare(u"Software", Qt::CaseInsensitive) == 0;
    const auto settings = OpenRegistrySettings(keyPath);
    return settings && (!settings->childKeys().isEmpty() || !settings->childGroups().isEmpty());
}

// Sorts numeric names by value, so "2" comes before "10", and puts them ahead of other names.
// Equal numbers written differently, such as "1" and "01", fall through to text order, which keeps
// the order strict for std::sort.
bool NumberedBefore(const QString& a, const QString& b)
{
    bool aNumber = false;
    bool bNumber = false;
    const qint64 x = a.toLongLong(&aNumber);
    const qint64 y = b.toLongLong(&bNumber);
    if (aNumber && bNumber && x != y)
        return x < y;
    if (aNumber != bNumber)
        return aNumber;
    return a < b;
}

} // namespace

std::unique_ptr<QSettings> OpenRegistrySettings(const QString& keyPath)
{
    const QStringList levels = Levels(keyPath);
    if (levels.size() < 3 || levels.first().compare(u"Software", Qt::CaseInsensitive) != 0)
        return nullptr;
    auto settings = std::make_unique<QSettings>(levels[1], levels[2]);
    // QSettings separates groups with "/", so the levels "C" and "D" after the application become
    // the group "C/D".
    if (levels.size() > 3)
        settings->beginGroup(levels.mid(3).join(u'/'));
    return settings;
}

CVkRegKey::~CVkRegKey()
{
    Close();
}

long CVkRegKey::Open(RegRoot, const QString& subKey)
{
    if (!KeyExists(subKey))
        return RegFileNotFound;
    // Joining the split levels again drops leading, trailing and doubled backslashes, so the
    // stored path has one form.
    m_hKey = Levels(subKey).join(u'\\');
    return RegSuccess;
}

long CVkRegKey::Open(const CVkRegKey& parent, const QString& subKey)
{
    if (!parent.IsOpen())
        return RegInvalidHandle;
    // The path is complete before m_hKey changes: a failed open keeps the earlier key, and the
    // parent may be this same object.
    const QString path = JoinPath(parent.m_hKey, subKey);
    if (!KeyExists(path))
        return RegFileNotFound;
    m_hKey = path;
    return RegSuccess;
}

long CVkRegKey::Close()
{
    m_hKey.clear();
    return RegSuccess;
}

long CVkRegKey::QueryString(QString& value, const QString& valueName) const
{
    if (!IsOpen())
        return RegInvalidHandle;
    const auto settings = OpenRegistrySettings(m_hKey);
    if (!settings || !settings->contains(valueName))
        return RegFileNotFound;
    value = settings->value(valueName).toString();
    return RegSuccess;
}

long CVkRegKey::EnumValues(QStringList& values, QStringList& names, const QString& subKey) const
{
    values.clear();
    names.clear();
    CVkRegKey key;
    const long opened = key.Open(*this, subKey);
    if (opened != RegSuccess)
        return opened;
    const auto settings = OpenRegistrySettings(key.m_hKey);
    // A key above the applications opens but has no settings, so it counts as a key without
    // values.
    if (!settings)
        return RegSuccess;
    QStringList keys = settings->childKeys();
    std::sort(keys.begin(), keys.end(), NumberedBefore);
    for (const QString& name : std::as_const(keys)) {
        QString value;
        const long read = key.QueryString(value, name);
        if (read != RegSuccess)
            return read;
        values.append(value);
        names.append(name);
    }
    return RegSuccess;
}
