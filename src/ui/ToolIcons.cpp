/*
 * Supplies toolbar and menu icons by name and maps command numbers to such names. ToolIcon looks
 * in its cache first, then in the icon theme, and last among pictures drawn in code, so a command
 * has an icon even where no theme is installed. Names starting with "zq-" skip the theme and are
 * always drawn. The drawing functions share one 16 by 16 grid and a few colours, and each starts
 * on a fresh painter, so it may change the painter's state without restoring it.
 */
#include "ui/ToolIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Dark grey for outlines and text, blue for the part that carries the meaning, and near white for
// sheets.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kBlue(0x1f, 0x5f, 0xb0);
const QColor kPaper(0xfc, 0xfc, 0xfc);

// Every picture is drawn on a 16 x 16 grid and scaled to the size asked for.
QIcon Drawn(const Draw& draw)
{
    // Draws the picture once for each size instead of enlarging one bitmap, so lines stay sharp.
    // The factor is 1, 1.5 or 2, so a point at 8 on the grid lands on pixel 8, 12 or 16.
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, so it must be filled before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Callers pass edges at half units: a line one unit wide then covers whole pixels at size 16 and
// is not blurred over two.
void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // The grey text lines keep clear of the border. A sheet from 1.5 to 14.5 gets five of them, at
    // 4.5 to 12.5; the short sheets of the printer get one.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Lines of text inside a box, set to one side: 0 left, 1 centre, 2 right, 3 both edges.
void TextLines(QPainter& p, const QRectF& box, int side)
{
    p.setPen(QPen(kInk, 1.4));
    // The lines differ in length so that the side they are set to can be seen. In a box 14 wide
    // they measure 12, 7.2, 10.2 and 6; set to both edges, all measure 12.
    const qreal widths[] = {1.0, 0.6, 0.85, 0.5};
    int i = 0;
    // A box from 1 to 15 gets four lines, at 3, 6, 9 and 12.
    for (qreal y = box.top() + 2; y <= box.bottom() - 1; y += 3, ++i) {
        const qreal w = side == 3 ? box.width() - 2 : (box.width() - 2) * widths[i % 4];
        qreal x = box.left() + 1;
        if (side == 1)
            x = box.center().x() - w / 2;
        else if (side == 2)
            x = box.right() - 1 - w;
        p.drawLine(QPointF(x, y), QPointF(x + w, y));
    }
}

// Two cells side by side with text set across both.
void SpanColumns(QPainter& p, int side)
{
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 2.5, 15, 11));
    p.setPen(QPen(kBlue, 1.6));
    // The text line crosses the divider at 8 for each side: 2 to 10 on the left, 4 to 12 in the
    // centre, 6 to 14 on the right and 1.5 to 14.5 for both edges.
    const qreal w = side == 3 ? 13 : 8;
    const qreal x = side == 0 ? 2 : side == 1 ? 8 - w / 2 : side == 2 ? 14 - w : 1.5;
    p.drawLine(QPointF(x, 8), QPointF(x + w, 8));
}

// One cell (rows 1) or two stacked cells (rows 2) with a line of text at the top (0), the
// middle (1) or the bottom (2).
void RowPlace(QPainter& p, int rows, int place)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 0.5, 13, 15));
    if (rows == 2) {
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
    }
    p.setPen(QPen(kBlue, 1.8));
    // In the middle of two cells the line falls on the dashed divider at 8, which shows text
    // placed across both.
    const qreal y = place == 0 ? 3 : place == 1 ? 8 : 13;
    p.drawLine(QPointF(4, y), QPointF(12, y));
}

// A grid of three by three cells: the frame and the inner lines each thick (2), thin (1) or none (0).
void Grid(QPainter& p, int frame, int inner)
{
    // The lines are straight and lie on whole units, so smoothing is switched off to keep thin and
    // thick apart at small sizes.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(kPaper);
    // The paper is filled without an outline first, so a grid with frame 0 would show no border.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(1, 1, 14, 14));
    if (inner > 0) {
        p.setPen(QPen(kInk, inner == 2 ? 2 : 1));
        for (int x : {5, 10})
            p.drawLine(x, 1, x, 15);
        for (int y : {5, 10})
            p.drawLine(1, y, 15, y);
    }
    // Drawn after the inner lines, so the frame covers their ends.
    if (frame > 0) {
        p.setPen(QPen(kInk, frame == 2 ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        // The thick frame moves in by half a unit: two units wide around 1.5 to 14.5, it covers
        // 0.5 to 15.5 and stays inside the picture.
        p.drawRect(frame == 2 ? QRectF(1.5, 1.5, 13, 13) : QRectF(1, 1, 14, 14));
    }
}

void Letter(QPainter& p, const QString& text, bool bold, bool italic, bool underline)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    // Measured in grid units, since the painter is already scaled; the letter grows with the icon.
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(kInk);
    // The box ends at 14, which leaves the bottom of the picture free for the underline at 14.5.
    p.drawText(QRectF(0, -1, 16, 15), Qt::AlignCenter, text);
    // Drawn as a separate line and not by the font, so it can be blue and stays at the same height
    // whatever font is found.
    if (underline) {
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
    }
}

// The order makes the depth: the body covers the foot of the upper sheet, and the lower sheet is
// drawn over the body as if coming out of it.
void Printer(QPainter& p)
{
    Page(p, QRectF(4.5, 0.5, 7, 6));
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    p.drawRoundedRect(QRectF(0.5, 5.5, 15, 6), 1, 1);
    Page(p, QRectF(4.5, 9.5, 7, 6));
}

const QHash<QString, Draw>& Pictures()
{
    // The table is built on the first call and lives until the program ends, so the reference
    // returned, and iterators into it, stay valid.
    static const QHash<QString, Draw> pictures = [] {
        QHash<QString, Draw> d;
        d.insert(QStringLiteral("document-save"), [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(0xd0, 0xd0, 0xd0));
            p.drawRect(QRectF(4.5, 9.5, 7, 5));
        });
        d.insert(QStringLiteral("document-new"), [](QPainter& p) { Page(p, QRectF(3.5, 1.5, 9, 13)); });
        d.insert(QStringLiteral("document-open"), [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xe8, 0xc0, 0x40));
            p.drawRect(QRectF(1.5, 4.5, 12, 9));
            p.setBrush(QColor(0xf8, 0xe0, 0x80));
            p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
        });
        d.insert(QStringLiteral("document-print"), Printer);
        d.insert(QStringLiteral("document-print-preview"), [](QPainter& p) {
            Page(p, QRectF(1.5, 0.5, 9, 13));
            p.setPen(QPen(kBlue, 1.6));
            // The lens is partly transparent, so the page shows through it.
            p.setBrush(QColor(255, 255, 255, 160));
            p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
            p.drawLine(QPointF(11.5, 10.5), QPointF(15, 14.5));
        });
        d.insert(QStringLiteral("edit-copy"), [](QPainter& p) {
            Page(p, QRectF(1.5, 1.5, 8, 10));
            // Drawn second, so it hides the corner of the sheet behind it.
            Page(p, QRectF(6.5, 4.5, 8, 10));
        });
        d.insert(QStringLiteral("edit-cut"), [](QPainter& p) {
            p.setPen(QPen(kInk, 1.2));
            p.drawLine(QPointF(4, 1), QPointF(10, 11));
            p.drawLine(QPointF(12, 1), QPointF(6, 11));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kBlue, 1.4));
            p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
            p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        });
        d.insert(QStringLiteral("edit-paste"), [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(0xa0, 0x70, 0x30));
            p.drawRect(QRectF(1.5, 2.5, 9, 12));
            p.setBrush(QColor(0xc0, 0xc0, 0xc0));
            p.drawRect(QRectF(3.5, 1.5, 5, 2));
            Page(p, QRectF(6.5, 5.5, 8, 10));
        });
        // One shape serves undo and redo. The flag is captured by value because the stored
        // function outlives this call.
        const auto arrow = [](bool back) {
            return [back](QPainter& p) {
                if (back) {
                    // Mirrors the picture by turning x into 16 - x: the tip at 1 moves to 15 and
                    // the arrow points right.
                    p.translate(16, 0);
                    p.scale(-1, 1);
                }
                QPainterPath path;
                path.moveTo(13, 13);
                // The curve ends at 4, inside the head that reaches from 1 to 6, so no gap shows
                // between them.
                path.cubicTo(13, 6, 9, 4.5, 4, 5.5);
                p.setPen(QPen(kBlue, 2));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
                p.setPen(Qt::NoPen);
                p.setBrush(kBlue);
                p.drawPolygon(QPolygonF({QPointF(1, 5.5), QPointF(6, 1.5), QPointF(6, 9.5)}));
            };
        };
        d.insert(QStringLiteral("edit-undo"), arrow(false));
        d.insert(QStringLiteral("edit-redo"), arrow(true));
        d.insert(QStringLiteral("edit-find"), [](QPainter& p) {
            p.setPen(QPen(kInk, 1.6));
            p.setBrush(QColor(0xd8, 0xe8, 0xf8));
            p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
            p.setPen(QPen(kInk, 2.4));
            p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        });
        d.insert(QStringLiteral("view-refresh"), [](QPainter& p) {
            p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This
            // one runs from 60 to 340 degrees and leaves a gap of 80 on the right; the arrowhead
            // sits on its start.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0x7d, 0x32));
            p.drawPolygon(QPolygonF({QPointF(9, 0.5), QPointF(14, 3.5), QPointF(9, 6.5)}));
        });
        d.insert(QStringLiteral("window-close"), [](QPainter& p) {
            p.setPen(QPen(QColor(0xa3, 0x1f, 0x1f), 2.4));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        });
        d.insert(QStringLiteral("help-contents"), [](QPainter& p) {
            p.setPen(QPen(kBlue, 1));
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(1, 1, 14, 14));
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        });
        d.insert(QStringLiteral("format-text-bold"), [](QPainter& p) { Letter(p, QStringLiteral("B"), true, false, false); });
        d.insert(QStringLiteral("format-text-italic"),
                 [](QPainter& p) { Letter(p, QStringLiteral("I"), false, true, false); });
        d.insert(QStringLiteral("format-text-underline"),
                 [](QPainter& p) { Letter(p, QStringLiteral("U"), false, false, true); });
        const char* justify[] = {"format-justify-left", "format-justify-center", "format-justify-right",
                                 "format-justify-fill"};
        const char* span[] = {"zq-span-left", "zq-span-center", "zq-span-right", "zq-span-fill"};
        // The index is both the place in the two name arrays and the side passed to the drawing
        // functions, so the arrays must keep the order left, centre, right, both edges. It is
        // captured by value, since the loop variable is gone when the picture is drawn.
        for (int side = 0; side < 4; ++side) {
            d.insert(QString::fromLatin1(justify[side]),
                     [side](QPainter& p) { TextLines(p, QRectF(1, 1, 14, 14), side); });
            d.insert(QString::fromLatin1(span[side]), [side](QPainter& p) { SpanColumns(p, side); });
        }
        // The arguments are the number of cells and then the place of the text: 0 top, 1 middle, 2
        // bottom.
        d.insert(QStringLiteral("zq-rows-top"), [](QPainter& p) { RowPlace(p, 2, 0); });
        d.insert(QStringLiteral("zq-cell-middle"), [](QPainter& p) { RowPlace(p, 1, 1); });
        d.insert(QStringLiteral("zq-rows-bottom"), [](QPainter& p) { RowPlace(p, 2, 2); });
        d.insert(QStringLiteral("zq-rows-middle"), [](QPainter& p) { RowPlace(p, 2, 1); });
        // The first argument is the frame and the second the inner lines, so 2, 1 gives a thick
        // frame around a thin grid.
        d.insert(QStringLiteral("zq-lines-frame-thick-grid-thin"), [](QPainter& p) { Grid(p, 2, 1); });
        d.insert(QStringLiteral("zq-lines-frame-thick-no-grid"), [](QPainter& p) { Grid(p, 2, 0); });
        d.insert(QStringLiteral("zq-lines-all-thin"), [](QPainter& p) { Grid(p, 1, 1); });
        return d;
    }();
    return pictures;
}

} // namespace

QIcon ToolIcon(const QString& name)
{
    // Shared by all callers without a lock, so icons are to be asked for on the GUI thread, which
    // pixmaps call for as well.
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    // Has to run before the theme is asked for an icon below.
    InstallIconTheme();
    const auto drawn = Pictures().constFind(name);
    QIcon icon;
    // A theme icon wins over a drawn one of the same name. A name found in neither place gives a
    // null icon.
    if (!name.startsWith(QStringLiteral("zq-")) && QIcon::hasThemeIcon(name))
        icon = QIcon::fromTheme(name);
    else if (drawn != Pictures().constEnd())
        icon = Drawn(*drawn);
    // Null icons are kept too, so an unknown name is looked up once only. An icon that is cached
    // does not follow a later change of theme.
    cache.insert(name, icon);
    return icon;
}

// Each name returned here also has a drawn picture, so these commands do not depend on the theme.
// A new name should get an entry in Pictures too. Other commands give an empty name.
QString StandardCommandIconName(int commandId)
{
    switch (commandId) {
    case 57600: return QStringLiteral("document-new");
    case 57601: return QStringLiteral("document-open");
    case 57602: return QStringLiteral("window-close");
    case 57603: return QStringLiteral("document-save");
    case 57607: return QStringLiteral("document-print");
    case 57609: return QStringLiteral("document-print-preview");
    case 57634: return QStringLiteral("edit-copy");
    case 57635: return QStringLiteral("edit-cut");
    case 57636: return QStringLiteral("edit-find");
    case 57637: return QStringLiteral("edit-paste");
    case 57643: return QStringLiteral("edit-undo");
    case 57644: return QStringLiteral("edit-redo");
    // Two commands share the help picture.
    case 57669:
    case 57670: return QStringLiteral("help-contents");
    case 43112: return QStringLiteral("view-refresh");
    default: return QString();
    }
}
