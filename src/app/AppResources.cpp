#include "app/AppResources.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct IconLook {
    QColor colour;
    const char16_t* glyph;
};

IconLook LookOf(int id)
{
    switch (id) {
    case 2: return {QColor(0x6d, 0x6d, 0x6d), u"志"};
    case 304: return {QColor(0x2e, 0x7d, 0x32), u"报"};
    case 309: return {QColor(0x1f, 0x4e, 0x9a), u"复"};
    case 310: return {QColor(0xb2, 0x5b, 0x00), u"单"};
    default: return {QColor(0xa3, 0x1f, 0x1f), u"账"};
    }
}

QPixmap DrawIcon(int id, int size)
{
    const IconLook look = LookOf(id);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal margin = size / 16.0;
    shape.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    painter.fillPath(shape, look.colour);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(int(size * 0.68));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUtf16(look.glyph));
    return pixmap;
}

QPixmap DrawSplash()
{
    QPixmap pixmap(420, 240);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 240);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x9a));
    gradient.setColorAt(1, QColor(0x0b, 0x24, 0x4d));
    painter.fillRect(pixmap.rect(), gradient);
    painter.drawPixmap(30, 70, DrawIcon(1, 96));
    QFont title(QStringLiteral("黑体"));
    title.setPixelSize(34);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(140, 70, 270, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zelquin财务软件"));
    QFont line(QStringLiteral("宋体"));
    line.setPixelSize(16);
    painter.setFont(line);
    painter.drawText(QRect(140, 125, 270, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在启动……"));
    return pixmap;
}

} // namespace

QIcon LoadIconResource(int id)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(id);
    if (it != cache.end())
        return *it;
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(DrawIcon(id, size));
    cache.insert(id, icon);
    return icon;
}

QPixmap LoadBitmapResource(int id)
{
    static QHash<int, QPixmap> cache;
    auto it = cache.find(id);
    if (it != cache.end())
        return *it;
    const QPixmap pixmap = id == 404 ? DrawSplash() : QPixmap();
    cache.insert(id, pixmap);
    return pixmap;
}
