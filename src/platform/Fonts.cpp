#include "platform/Fonts.h"

#include <QFont>

void InstallFontSubstitutions()
{
    const QString song = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString hei = QStringLiteral("WenQuanYi Zen Hei");
    // 仿宋 shares the font of 楷体, so the two look alike where neither is installed.
    const struct { const char16_t* face; const QString* to; } map[] = {
        {u"宋体", &song}, {u"新宋体", &song}, {u"SimSun", &song}, {u"NSimSun", &song},
        {u"楷体", &kai}, {u"楷体_GB2312", &kai}, {u"KaiTi", &kai},
        {u"仿宋", &kai}, {u"仿宋_GB2312", &kai}, {u"FangSong", &kai},
        {u"黑体", &hei}, {u"SimHei", &hei},
    };
    for (const auto& m : map)
        QFont::insertSubstitution(QString::fromUtf16(m.face), *m.to);
}
