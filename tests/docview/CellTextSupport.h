#pragma once

#include "docview/SecondView.h"
#include "docview/VkDoc.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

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
