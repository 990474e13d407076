#pragma once

#include "docview/VkFormView.h"

#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QStringList>

// A grid view over an in-memory table, for tests and the paint benchmark: TEXT rows of
// texts with a descriptor, width and decimals per column, HEAD and FOOT items, cells the
// view may not edit, and a record of the hooks called, the cells drawn and the rectangles
// the view asked to repaint.
class CGridTestView : public CVkFormView {
public:
    struct Column {
        QString type = QStringLiteral("STRING NOT");
        int width = 10;
        int decimals = 0;
        int editWidth = -1;  // the width the descriptor is checked with; -1: the column's width
    };

    // Set before ResetView.
    QList<QStringList> rows;
    QList<Column> columns;
    QList<QList<QPoint>> headLines;  // per line: (position, width) items
    QList<QList<QPoint>> footLines;
    int editable = 1;
    bool canAppend = true;
    int flag = 0;  // the module flag the print format is stored under

    // HEAD and FOOT texts by (line, item).
    QHash<QPair<int, int>, QString> headTexts, footTexts;
    QSet<QPair<int, int>> locked;  // TEXT cells CanEditCell refuses
    // A finished edit refused when the text is one of these: the refusal given.
    QHash<QString, QString> refusedTexts;

    QStringList events;
    int drawnCells = 0;
    QRegion invalidated;

    void OnInitGrid() override
    {
        m_nMarginLeft = 10;
        m_nMarginTop = 10;
        m_nMarginRight = 10;
        m_nMarginBottom = 20;
        SetAreaSizes(int(rows.size()), 1, 1, int(headLines.size()), int(footLines.size()));
        QList<int> widths;
        for (const Column& column : columns)
            widths.append(column.width);
        SetTextColumns(int(columns.size()), widths);
        for (int line = 0; line < headLines.size(); ++line)
            SetLineItems(QStringLiteral("HEAD"), line, int(headLines[line].size()), Flatten(headLines[line]));
        for (int line = 0; line < footLines.size(); ++line)
            SetLineItems(QStringLiteral("FOOT"), line, int(footLines[line].size()), Flatten(footLines[line]));
        m_bEditable = editable;
        m_nFlag = flag;
    }

    void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                      int& decimals, int) override
    {
        text.clear();
        type = QStringLiteral("STRING NOT");
        width = 20;
        decimals = 0;
        if (area == QLatin1String("TEXT")) {
            if (column >= 0 && column < columns.size()) {
                type = columns[column].type;
                width = columns[column].editWidth >= 0 ? columns[column].editWidth : columns[column].width;
                decimals = columns[column].decimals;
            }
            if (row >= 0 && row < rows.size())
                text = rows[row].value(column);
        } else if (area == QLatin1String("HEAD")) {
            text = headTexts.value({row, column});
        } else if (area == QLatin1String("FOOT")) {
            text = footTexts.value({row, column});
        }
    }

    void SetCellValue(int row, int column, const QString& area, const QString& text) override
    {
        if (area == QLatin1String("TEXT")) {
            while (rows.size() <= row)
                rows.append(QStringList());
            QStringList& cells = rows[row];
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = text;
        } else if (area == QLatin1String("HEAD")) {
            headTexts[{row, column}] = text;
        } else {
            footTexts[{row, column}] = text;
        }
    }

    bool CanEditCell(int row, int column, const QString& area) override
    {
        return !(area == QLatin1String("TEXT") && locked.contains({row, column}));
    }
    bool CanAppendRows() override { return canAppend; }
    void ResizeRows(int delta) override
    {
        events.append(QStringLiteral("resize %1").arg(delta));
        if (delta > 0)
            for (int i = 0; i < delta; ++i)
                rows.append(QStringList());
        else
            rows.resize(std::max<qsizetype>(0, rows.size() + delta));
    }
    void MoveRows(int first, int last, int count) override
    {
        events.append(QStringLiteral("move %1 %2 %3").arg(first).arg(last).arg(count));
        for (int i = last; i >= first; --i)
            rows[i + count] = rows[i];
        for (int i = first; i < first + count; ++i)
            rows[i] = QStringList();
    }
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override
    {
        events.append(QStringLiteral("edited %1 %2 %3 %4").arg(area).arg(row).arg(column).arg(text));
    }
    QString CellEditRefusal(const QString&, const QString& text, int, int, const QString&) override
    {
        return refusedTexts.value(text);
    }
    void OnLeaveCell(int row, int column, const QString& area) override
    {
        events.append(QStringLiteral("leave %1 %2 %3").arg(area).arg(row).arg(column));
    }
    void OnCellChanged(int row, int column, const QString& area) override
    {
        events.append(QStringLiteral("changed %1 %2 %3").arg(area).arg(row).arg(column));
    }

    // Clears the cell inside its lines and writes its text left-aligned.
    void DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area) override
    {
        if (area == QLatin1String("TEXT"))
            ++drawnCells;
        const QRect cell = GetCellRect(row, column, area, &dc);
        if (!dc.printing)
            dc.painter->fillRect(cell, Qt::white);
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(row, column, area, text, type, width, decimals, 0);
        if (!text.isEmpty())
            DrawTextAt(dc, GetColumnX(column, dc.printing, area, row, true), GetRowY(row, &dc, area), text, area);
    }

    void InvalidateLogical(const QRect& rect) override
    {
        // In the window's coordinates, as the repaint will receive it.
        invalidated += rect.translated(-horizontalScrollBarValue(), -GetFirstVisibleRow());
        CVkFormView::InvalidateLogical(rect);
    }
    using CVkFormView::InvalidateLogical;

    int horizontalScrollBarValue() const;

    // Renders the viewport (or a part of it) into an image.
    QImage Render(const QRegion& region = QRegion())
    {
        QImage image(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        RenderInto(image, region);
        return image;
    }
    void RenderInto(QImage& image, const QRegion& region)
    {
        // The region's top left lands at the offset given.
        const QRegion source = region.isEmpty() ? QRegion(viewport()->rect()) : region;
        viewport()->render(&image, source.boundingRect().topLeft(), source, QWidget::RenderFlags());
    }

private:
    static QList<int> Flatten(const QList<QPoint>& items)
    {
        QList<int> values;
        for (const QPoint& item : items)
            values << item.x() << item.y();
        return values;
    }
};

#include <QScrollBar>
inline int CGridTestView::horizontalScrollBarValue() const
{
    return horizontalScrollBar()->value();
}

