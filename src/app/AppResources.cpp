/*
 * Paints the program's icons, tool-bar images, start-up picture and docking-bar glyphs with
 * QPainter at run time, so no picture files are read here. The three Load functions take a
 * resource number, draw on the first request and then answer from function-static containers.
 * Those containers have no lock and QPixmap belongs to the GUI thread, so call them from there,
 * once the application object exists. CutImageList keeps nothing: it cuts whatever strip it is
 * given and masks out one colour.
 */
#include "app/AppResources.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QBitmap>
#include <QPolygon>

namespace {

struct IconLook {
    QColor colour;
    const char16_t* glyph;
};

// An id without a case of its own, the program's 1 among them, gets the red default look, so an
// icon request always yields a picture.
IconLook LookOf(int id)
{
    switch (id) {
    case 2: return {QColor(0x6d, 0x6d, 0x6d), u"志"};
    case 304: return {QColor(0x2e, 0x7d, 0x32), u"报"};
    case 309: return {QColor(0x1f, 0x4e, 0x9a), u"复"};
    case 310: return {QColor(0xb2, 0x5b, 0x00), u"单"};
    // The year-end's items: one the new year has no rows of yet, and one it already holds.
    case 612: return {QColor(0x9e, 0x9e, 0x9e), u"空"};
    case 613: return {QColor(0x1b, 0x5e, 0x20), u"有"};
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
    // The proportions follow the size: at 48 the margin is 3, leaving a shape 42 wide with corner
    // radius 8; at 16 the margin is 1 and the shape 14 wide.
    const qreal margin = size / 16.0;
    shape.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    painter.fillPath(shape, look.colour);
    QFont font(QStringLiteral("宋体"));
    // Truncated to whole pixels: 16 gives 10, 32 gives 21, 48 gives 32.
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
    // Drawn directly at 96, a size the cached icons do not hold. It ends at x 126, left of the
    // texts that start at 140.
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

// Three 13 x 13 glyphs on pure green: hide, minimise while docked left or right, minimise
// while docked top or bottom.
QPixmap DrawCaptionGlyphs()
{
    // Antialiasing stays off here, unlike in the icons: blended edge pixels would no longer equal
    // the pure green that is masked out by exact match, and would show as a greenish fringe.
    QPixmap pixmap(39, 13);
    pixmap.fill(QColor(0, 255, 0));
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    // hide: a cross
    for (int i = 0; i < 2; ++i) {
        // Two passes one pixel apart thicken the strokes: the first runs from (3,3) to (8,9) and
        // from (8,3) to (3,9), the second the same shifted right by one.
        painter.drawLine(3 + i, 3, 9 + i - 1, 9);
        painter.drawLine(9 + i - 1, 3, 3 + i, 9);
    }
    // minimise of a bar docked left or right: a bar at the top
    painter.fillRect(QRect(13 + 3, 3, 7, 2), Qt::black);
    // minimise of a bar docked top or bottom: a bar at the left
    painter.fillRect(QRect(26 + 3, 3, 2, 7), Qt::black);
    return pixmap;
}

// A one-pixel pen makes drawRect cover one pixel more than r each way, so r must end at least one
// pixel inside the pixmap. The painter's pen and brush are left changed for the caller.
void DrawPage(QPainter& p, const QRect& r)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // Text lines on every second row, clear of the border: for the "new" page, top 1 and bottom
    // 12, they fall on y 4, 6, 8 and 10.
    for (int y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(r.left() + 2, y, r.right() - 2, y);
}

QPixmap DrawToolButton(int index)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (index) {
    case 0:  // new
        DrawPage(p, QRect(3, 1, 9, 12));
        break;
    case 1:  // open: a folder
        p.setPen(Qt::black);
        p.setBrush(QColor(0xe8, 0xc0, 0x40));
        p.drawRect(1, 4, 12, 8);
        p.drawRect(1, 2, 5, 2);
        p.setBrush(QColor(0xf8, 0xe0, 0x80));
        p.drawPolygon(QPolygon({QPoint(3, 6), QPoint(15, 6), QPoint(13, 12), QPoint(1, 12)}));
        break;
    case 2:  // copy: two pages
        DrawPage(p, QRect(1, 1, 8, 9));
        DrawPage(p, QRect(6, 4, 8, 9));
        break;
    case 3:  // paste: a page on a clipboard
        p.setPen(Qt::black);
        p.setBrush(QColor(0xa0, 0x70, 0x30));
        p.drawRect(1, 2, 9, 11);
        p.setBrush(QColor(0xc0, 0xc0, 0xc0));
        p.drawRect(3, 1, 5, 2);
        DrawPage(p, QRect(6, 5, 8, 9));
        break;
    case 4:  // calculator
        p.setPen(Qt::black);
        p.setBrush(QColor(0xd0, 0xd0, 0xd0));
        p.drawRect(3, 0, 10, 14);
        p.setBrush(QColor(0xc0, 0xe0, 0xc0));
        p.drawRect(5, 2, 6, 3);
        // The keys are single pixels three apart across and two apart down: x 5, 8, 11 and y 7, 9,
        // 11.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(5 + col * 2 + (col ? col : 0), 7 + row * 2, 1, 1, Qt::black);
        break;
    default: {  // context help: an arrow and a question mark
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 11), QPoint(4, 8), QPoint(6, 12), QPoint(7, 11),
                                QPoint(5, 7), QPoint(9, 7)}));
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x00, 0x00, 0x80));
        p.drawText(QRect(8, 0, 8, 12), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return pixmap;
}

} // namespace

QList<QPixmap> CutImageList(const QPixmap& strip, int size, const QColor& transparent)
{
    QList<QPixmap> images;
    // A size of 0 would never move x forward, and the loop below would not end.
    if (size <= 0)
        return images;
    // A remainder narrower than size is dropped: a strip 39 or 40 wide cut at 13 gives three
    // images, at x 0, 13 and 26. A strip lower than size gives images of its own height.
    for (int x = 0; x + size <= strip.width(); x += size) {
        QPixmap image = strip.copy(x, 0, size, qMin(size, strip.height()));
        image.setMask(image.createMaskFromColor(transparent, Qt::MaskInColor));
        images << image;
    }
    return images;
}

QList<QPixmap> LoadToolBarImages(int id)
{
    static QList<QPixmap> images;
    if (id != 128)
        return {};
    // Filled once with six images; index 5 reaches the default branch of DrawToolButton. A new
    // button needs a case there and a higher count here, or it shows the help picture or none.
    if (images.isEmpty())
        for (int i = 0; i < 6; ++i)
            images << DrawToolButton(i);
    return images;
}

QIcon LoadIconResource(int id)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(id);
    if (it != cache.end())
        return *it;
    QIcon icon;
    // Three drawn sizes let Qt choose a fitting pixmap instead of scaling one; the file type icons
    // ask for the 48 one.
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
    // An unknown number gives a null pixmap, which is cached like the others, so callers must be
    // ready for isNull().
    const QPixmap pixmap = id == 404 ? DrawSplash() : id == 1001 ? DrawCaptionGlyphs() : QPixmap();
    cache.insert(id, pixmap);
    return pixmap;
}
