#include "platform/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>

void InstallIconTheme()
{
    // Asked of the state, not of a flag: whoever resets the theme gets it back at the next box.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor"))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& path : {QDir::homePath() + QStringLiteral("/.local/share/icons"),
                                QStringLiteral("/usr/local/share/icons"), QStringLiteral("/usr/share/icons")})
        if (!paths.contains(path) && QFileInfo(path).isDir())
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Without a desktop naming one, the bare "hicolor" holds no action icons at all.
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}
