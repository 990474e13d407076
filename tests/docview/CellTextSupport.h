#pragma once

#include "docview/SecondView.h"
#include "docview/VkDoc.h"
#include "ui/VkPrintDraw.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <climits>

// The TEXT cells of a document-bound view whose text does not lie inside the cell where the
// view's painter puts it, as "row,column:text": on the screen (the viewport's resolution) or
// on the first printed page (150 dots per inch, as the tests print). On the screen the text
// must also fit the room the current cell's editor gives it ("edit row,column:text").
inline QStringList CutCells(CSecondView& view, const CVkDoc& doc, bool printing)
{
    QImage device(16, 16, QImage::Format_RGB32);
    const int dpi = printing ? 150 : view.viewport()->logicalDpiX();
    device.setDotsPerMeterX(int(dpi / 0.0254));
    device.setDotsPerMeterY(int(dpi / 0.0254));
    QPainter painter(&device);
    CVkGridDC dc;
    dc.painter = &painter;
    dc.printing = printing;
    const int rows = printing ? std::min(view.GetTextRowCount(), view.GetRowsPerPage(true)) : view.GetTextRowCount();
    QStringList cut;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < doc.GetDataColumnCount(); ++c) {
            const QString text = view.ShownCellText(r, c);
            if (!text.isEmpty()
                && !view.CellTextIsWhole(r, c, dc, text, doc.GetDataColumn(c).align, QStringLiteral("TEXT")))
                cut << QStringLiteral("%1,%2:%3").arg(r).arg(c).arg(text);
            if (!printing && view.MeasureText(text, QStringLiteral("TEXT"), false)
                                 > view.GetItemWidth(c, false, QStringLiteral("TEXT"), r))
                cut << QStringLiteral("edit %1,%2:%3").arg(r).arg(c).arg(text);
        }
    return cut;
}

// The ink (the pixels that are not white, or darker than `below`) of an image inside a rectangle,
// cropped to the ink's bounding box; a null image when there is none.
inline QImage InkOf(const QImage& image, QRect area, int below = 250)
{
    area &= image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < below) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return QImage();
    QImage ink(right - left + 1, bottom - top + 1, QImage::Format_Grayscale8);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.setPixel(x - left, y - top, qGray(image.pixel(x, y)) < below ? 0 : 255);
    return ink;
}

// The TEXT cells among the first `rows` shown whose text, drawn as the current cell (the
// editor's text, from its left), is not whole inside the cell's frame on the screen: the ink
// inside the frame must be exactly the ink of the whole text in the view's font and colour,
// with nothing cut off and nothing else (a stub of the text drawn before) beside it.
inline QStringList CurrentCellsNotWhole(CSecondView& view, const CVkDoc& doc, int rows)
{
    const QString area = QStringLiteral("TEXT");
    const QPaintDevice* screen = view.viewport();
    const QFont font = FontFromLogFont(view.GetAreaLogFont(area, false), screen);
    const QColor color = ColorFromColorref(view.GetAreaColor(area));
    QStringList cut;
    const int shown = std::min({rows, view.GetTextRowCount(), view.GetRowsPerPage(false)});
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < doc.GetDataColumnCount(); ++c) {
            QString text, type;
            int width = 0, decimals = 0;
            view.GetCellValue(r, c, area, text, type, width, decimals);
            if (text.trimmed().isEmpty())
                continue;
            view.SetCurrentCell(r, c, 0, area);
            const QRect cell = view.GetCellRect(r, c, area).translated(-view.horizontalScrollBar()->value(),
                                                                        -view.GetFirstVisibleRow());
            if (!view.viewport()->rect().contains(cell))
                continue;
            QImage image(view.viewport()->size(), QImage::Format_RGB32);
            image.setDotsPerMeterX(int(screen->logicalDpiX() / 0.0254));
            image.setDotsPerMeterY(int(screen->logicalDpiY() / 0.0254));
            image.fill(Qt::white);
            // The cell and its frame, painted where they stand in the viewport.
            const QRect around = cell.adjusted(-2, -2, 2, 2);
            view.viewport()->render(&image, around.topLeft(), QRegion(around));
            // Inside the frame the current cell draws around it.
            const QImage drawn = InkOf(image, cell.adjusted(1, 1, -1, -1));

            QImage alone(QFontMetrics(font, screen).horizontalAdvance(text) + 40, cell.height() + 40,
                         QImage::Format_RGB32);
            alone.setDotsPerMeterX(image.dotsPerMeterX());
            alone.setDotsPerMeterY(image.dotsPerMeterY());
            alone.fill(Qt::white);
            {
                QPainter p(&alone);
                p.setFont(font);
                p.setPen(color);
                TextOutAt(p, 20, 10, text);
            }
            if (drawn != InkOf(alone, alone.rect()))
                cut << QStringLiteral("%1,%2:%3").arg(r).arg(c).arg(text);
        }
    return cut;
}
