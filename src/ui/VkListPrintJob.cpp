/*
 * Draws the rows of a list onto paper as a ruled table, page by page. CollectColumns gathers the
 * stored settings, the columns and the header and footer lines; OnPreparePrinting fits them to the
 * paper and sets the page range; OnBeginPrinting turns the measures into device pixels; OnPrint
 * draws one page. The steps must run in that order, because each reads members that an earlier one
 * filled. PrintListWindow ties a list window and an opened database to a job for one run.
 */
#include "ui/VkListPrintJob.h"

#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/VkListWindow.h"
#include "ui/VkPrintDraw.h"
#include "ui/VkPrintHost.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QPen>
#include <QTreeView>

#include <algorithm>

// ---------------------------------------------------------------- list sources

CVkPrintableList::~CVkPrintableList() = default;

bool CVkListWindowPrintable::GetColumn(int index, int& width, int& format, QString& heading) const
{
    if (index < 0 || index >= m_list.GetColumnCount())
        return false;
    width = m_list.GetColumnWidth(index);
    const QAbstractItemModel* model = m_list.GetDetailsView() ? m_list.GetDetailsView()->model() : nullptr;
    heading = model ? CutToGb18030Width(model->headerData(index, Qt::Horizontal).toString(), 255) : QString();
    const int alignment = model ? model->headerData(index, Qt::Horizontal, Qt::TextAlignmentRole).toInt() : 0;
    // The alignment is tested bit by bit because a vertical flag can be set in the same value;
    // with neither right nor centre set, the column is left-aligned.
    format = (alignment & Qt::AlignRight) ? LVCFMT_RIGHT : (alignment & Qt::AlignHCenter) ? LVCFMT_CENTER : LVCFMT_LEFT;
    return true;
}

int CVkListWindowPrintable::GetRowCount() const
{
    return m_list.GetItemCount();
}

QString CVkListWindowPrintable::GetItemText(int row, int column) const
{
    return m_list.GetItemText(row, column);
}

// ---------------------------------------------------------------- CVkListPrintJob

namespace {

using S = CVkListPrintSettings;

// Pixels per 0.1 mm for a resolution, by the program's factor.
double TenthMmFactor(int dpi)
{
    // One inch is 254 tenths of a millimetre and 1 / 254 is about 0.003937, so this is dpi over
    // 254 with a slightly larger factor. At 600 dpi it gives 2.3627, and a length of 2100 becomes
    // 4961 pixels after truncation.
    return dpi * 0.003937824;
}

} // namespace

CVkListPrintJob::CVkListPrintJob() = default;
CVkListPrintJob::~CVkListPrintJob() = default;

QString CVkListPrintJob::ExpandPageMacros(const QString& text, int page, int pageCount)
{
    QString result;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length;) {
        const QChar c = text[i];
        if (c != u'%') {
            result += c;
            ++i;
            continue;
        }
        // This test comes before the read of text[i + 1], which would lie past the end for a final
        // percent sign.
        if (i == length - 1)
            break;
        const QChar next = text[i + 1];
        if (next == u'0') {
            result += QString::number(page);
            i += 2;
        } else if (next == u'1') {
            result += QString::number(pageCount);
            i += 2;
        } else {
            // Only the percent sign is passed over; the character after it is looked at afresh on
            // the next turn. That is how "%%1" with 7 pages becomes "7".
            ++i;
        }
    }
    return result;
}

void CVkListPrintJob::SplitAtLineBreaks(const QString& text, QStringList& lines)
{
    // An empty text yields one empty piece, so an empty header or footer still takes up one line's
    // height on the page. A lone line feed does not split.
    lines.append(text.split(QStringLiteral("\r\n")));
}

void CVkListPrintJob::CollectColumns()
{
    m_settings.Load(m_pDatabase);
    m_widths.clear();
    m_formats.clear();
    m_headings.clear();
    if (m_pList) {
        int width = 0;
        int format = 0;
        QString heading;
        // One pass appends to all three lists, so an index means the same column in each; OnPrint
        // relies on that.
        for (int column = 0; m_pList->GetColumn(column, width, format, heading); ++column) {
            m_widths.append(width);
            m_headings.append(heading);
            // The two lowest bits hold the justification. Without the mask, another format bit
            // would make the equality tests in OnPrint fail and the column would print
            // left-aligned.
            m_formats.append(format & 3);
        }
    }
    m_headerLines.clear();
    m_footerLines.clear();
    SplitAtLineBreaks(m_settings.m_strHeader, m_headerLines);
    SplitAtLineBreaks(m_settings.m_strFooter, m_footerLines);
}

bool CVkListPrintJob::OnPreparePrinting(CPrintInfo& info)
{
    CollectColumns();
    // A stored body height below 0.1 mm would divide by zero; it prints at the default.
    if (m_settings.m_rowHeights[S::Body] < 1)
        m_settings.m_rowHeights[S::Body] = CVkListPrintSettings().m_rowHeights[S::Body];
    const auto& heights = m_settings.m_rowHeights;
    const auto& margins = m_settings.m_margins;
    // The heading row of the table costs one body height. With paper 2970 high, margins of 200,
    // one header and one footer line of 60, a title of 100 and a body height of 70, the rest is
    // 2970 - 400 - 60 - 60 - 100 - 70 = 2280.
    const int remaining = m_settings.m_nPaperHeight - margins[S::Top] - margins[S::Bottom]
                          - int(m_headerLines.size()) * heights[S::Header]
                          - int(m_footerLines.size()) * heights[S::Footer] - heights[S::Title] - heights[S::Body];
    if (remaining < heights[S::Footer] || remaining < heights[S::Body]) {
        VkMessageBox(QStringLiteral("纸张长度太小！"), MB_ICONERROR);
        return false;
    }
    m_nRowsPerPage = remaining / heights[S::Body];
    const int rows = m_pList ? m_pList->GetRowCount() : 0;
    // Rounds up: 2280 / 70 gives 32 rows a page, so 32 rows need 31 / 32 + 1 = 1 page and 33 rows
    // need 32 / 32 + 1 = 2.
    m_nPageCount = (rows - 1) / m_nRowsPerPage + 1;
    info.SetMinPage(1);
    info.SetMaxPage(m_nPageCount);

    const bool landscape = m_settings.m_nOrientation != 0;
    // The settings hold the paper as it lies; the host is given the upright pair and told the
    // orientation separately. Landscape paper of 2970 by 2100 is passed as 2100 by 2970.
    const int portraitWidth = landscape ? m_settings.m_nPaperHeight : m_settings.m_nPaperWidth;
    const int portraitHeight = landscape ? m_settings.m_nPaperWidth : m_settings.m_nPaperHeight;
    CVkPrintHost* host = GetPrintHost();
    int resolution[2] = {0, 0};
    if (!host || !host->SetPaperSize(portraitWidth, portraitHeight, resolution)) {
        VkMessageBox(QStringLiteral("未安装打印机！"), MB_ICONERROR);
        return false;
    }
    const int minX = host->GetMinPrintMarginX();
    const int minY = host->GetMinPrintMarginY();
    QString sides;
    // The sides that fall short are gathered into one message. It is only a warning: preparation
    // goes on afterwards, unlike after the two failures above.
    if (margins[S::Left] < minX)
        sides += QStringLiteral("左");
    if (margins[S::Top] < minY)
        sides += QStringLiteral("上");
    if (margins[S::Right] < minX)
        sides += QStringLiteral("右");
    if (margins[S::Bottom] < minY)
        sides += QStringLiteral("下");
    if (!sides.isEmpty())
        VkMessageBox(sides + QStringLiteral("边纸边距太小！"), MB_ICONERROR);
    host->SetPrintOrientation(landscape);
    return DoPreparePrinting(info);
}

void CVkListPrintJob::OnBeginPrinting(QPaintDevice& device, CPrintInfo&)
{
    CVkPrintHost* host = GetPrintHost();
    // Device distances count from inside the host's minimum margins, so these are taken off each
    // margin once and off the paper size twice. Without a host nothing is taken off.
    const int mh = host ? host->GetMinPrintMarginX() : 0;
    const int mv = host ? host->GetMinPrintMarginY() : 0;
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    const double xf = TenthMmFactor(dpiX);
    const double yf = TenthMmFactor(dpiY);

    m_device = m_settings;
    for (std::int32_t& height : m_device.m_rowHeights)
        height = std::int32_t(height * yf);
    // A row must take at least one pixel, or the rows of a page would fall on one line.
    m_device.m_rowHeights[S::Body] = std::max(1, m_device.m_rowHeights[S::Body]);
    // A left margin of 200 with a minimum of 40 at 600 dpi gives 160 * 2.3627 = 378 pixels. A
    // margin below the minimum, which preparation lets through, becomes negative here.
    m_device.m_margins[S::Left] = std::int32_t((m_settings.m_margins[S::Left] - mh) * xf);
    m_device.m_margins[S::Right] = std::int32_t((m_settings.m_margins[S::Right] - mh) * xf);
    m_device.m_margins[S::Top] = std::int32_t((m_settings.m_margins[S::Top] - mv) * yf);
    m_device.m_margins[S::Bottom] = std::int32_t((m_settings.m_margins[S::Bottom] - mv) * yf);
    // Font heights scale as hundredths of an inch, not as tenths of a millimetre: 15 at 600 dpi
    // becomes 90 pixels.
    for (LOGFONT& font : m_device.m_fonts)
        font.lfHeight = std::int32_t(font.lfHeight * dpiX * 0.01);
    m_device.m_nPaperWidth = std::int32_t((m_settings.m_nPaperWidth - 2 * mh) * xf);
    m_device.m_nPaperHeight = std::int32_t((m_settings.m_nPaperHeight - 2 * mv) * yf);

    const int space = m_device.m_nPaperWidth - m_device.m_margins[S::Right] - m_device.m_margins[S::Left];
    qint64 sum = 0;
    for (int width : m_widths)
        sum += width;
    m_deviceWidths.clear();
    // Each column gets its share of the space by screen width, multiplied in 64 bits to keep the
    // product from overflowing. Widths of 80, 150 and 200 in a space of 1000 become 186, 348 and
    // 465; the pixel lost to truncation stays free at the right.
    for (int width : m_widths) {
        // Columns all hidden (widths summing to 0) share the space equally.
        if (sum > 0)
            m_deviceWidths.append(int(qint64(width) * space / sum));
        else
            m_deviceWidths.append(space / int(m_widths.size()));
    }
}

void CVkListPrintJob::OnPrint(QPainter& dc, CPrintInfo& info)
{
    const QPaintDevice* device = dc.device();
    const int page = info.m_nCurPage;
    const int t = PixelsPerQuarterMm(device);
    const auto& heights = m_device.m_rowHeights;
    const auto& fonts = m_device.m_fonts;
    const int left = m_device.m_margins[S::Left];
    const int right = m_device.m_nPaperWidth - m_device.m_margins[S::Right];
    const int bodyHeight = heights[S::Body];

    const auto usePart = [&](int part) {
        dc.setFont(FontFromLogFont(fonts[std::size_t(part)], device));
        dc.setPen(ColorFromColorref(m_device.m_colors[std::size_t(part)]));
    };

    // Title
    int top = m_device.m_margins[S::Top];
    usePart(S::Title);
    // A QRect made from two points includes both, hence the 1 taken off the right and bottom
    // edges.
    const QRect titleRect(QPoint(left, top), QPoint(right - 1, top + heights[S::Title] - 1));
    TextOutClipped(dc, titleRect, (left + right) / 2, top + (heights[S::Title] - fonts[S::Title].lfHeight) / 2,
                   m_device.m_strTitle, TA_CENTER);
    top += heights[S::Title];

    // Page header
    usePart(S::Header);
    for (const QString& line : m_headerLines) {
        const QRect rect(QPoint(left, top), QPoint(right - 1, top + heights[S::Header] - 1));
        TextOutClipped(dc, rect, left, top + (heights[S::Header] - fonts[S::Header].lfHeight) / 2,
                       ExpandPageMacros(line, page, m_nPageCount), TA_LEFT);
        top += heights[S::Header];
    }

    // The ruled table: a double frame, one line under each row, one after each column.
    const int rows = m_nRowsPerPage;
    const int tableTop = top;
    // One row more than the list rows, for the headings. The table keeps this full height on a
    // last page with few rows.
    const int tableBottom = tableTop + (rows + 1) * bodyHeight;
    dc.setPen(QPen(Qt::black, t, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(QPoint(left - t, tableTop - t), QPoint(right + t, tableBottom + t)));
    dc.drawRect(QRect(QPoint(left, tableTop), QPoint(right, tableBottom)));
    for (int i = 1; i <= rows; ++i)
        dc.drawLine(left, tableTop + i * bodyHeight, right, tableTop + i * bodyHeight);
    int x = left;
    for (int width : m_deviceWidths) {
        x += width;
        dc.drawLine(x, tableTop, x, tableBottom);
    }

    // Headings and cells, each inside its cell less the rules.
    usePart(S::Body);
    const int listRows = m_pList ? m_pList->GetRowCount() : 0;
    // The insets of a cell's text are screen pixels, scaled to the printer so that on a
    // high-resolution printer the text keeps clear of the rules.
    const int inset4 = std::max(4, int(4 * device->logicalDpiX() / 96.0));
    const int inset5 = std::max(5, int(5 * device->logicalDpiX() / 96.0));
    // Table row 0 holds the headings, so list row k of a page is asked for as k + 1.
    const auto cellRect = [&](int columnLeft, int width, int tableRow) {
        const int cellTop = tableTop + tableRow * bodyHeight;
        return QRect(QPoint(columnLeft + t + inset4, cellTop + t),
                     QPoint(columnLeft + width - inset5, cellTop + bodyHeight - t - inset4));
    };
    const int textOffset = (bodyHeight - fonts[S::Body].lfHeight) / 2;
    int columnLeft = left;
    for (int column = 0; column < m_deviceWidths.size(); ++column) {
        const int width = m_deviceWidths[column];
        const QRect heading = cellRect(columnLeft, width, 0);
        TextOutClipped(dc, heading, heading.center().x(), heading.top() + textOffset, m_headings.value(column),
                       TA_CENTER);
        const int format = m_formats.value(column);
        for (int k = 0; k < rows; ++k) {
            // Pages count from 1: with 32 rows a page, page 3 starts at list row 64.
            const int row = (page - 1) * rows + k;
            if (row >= listRows)
                break;
            const QRect cell = cellRect(columnLeft, width, k + 1);
            int textX = cell.left();
            int alignment = TA_LEFT;
            if (format == LVCFMT_CENTER) {
                textX = cell.center().x();
                alignment = TA_CENTER;
            } else if (format == LVCFMT_RIGHT) {
                textX = cell.right();
                alignment = TA_RIGHT;
            }
            TextOutClipped(dc, cell, textX, cell.top() + textOffset, m_pList->GetItemText(row, column), alignment);
        }
        columnLeft += width;
    }

    // Page footer
    usePart(S::Footer);
    // The outer frame is drawn t below the table with a pen t wide, so the footer starts 2 * t
    // below to clear it.
    top = tableBottom + 2 * t;
    for (const QString& line : m_footerLines) {
        const QRect rect(QPoint(left, top), QPoint(right - 1, top + heights[S::Footer] - 1));
        TextOutClipped(dc, rect, left, top + (heights[S::Footer] - fonts[S::Footer].lfHeight) / 2,
                       ExpandPageMacros(line, page, m_nPageCount), TA_LEFT);
        top += heights[S::Footer];
    }
}

bool PrintListWindow(const VkListWindow& list, std::int32_t printNumber, const QString& title,
                     const QString& databasePath, unsigned commandId)
{
    if (databasePath.isEmpty())
        return false;
    JetDb db;
    try {
        db.Open(databasePath);
    } catch (const JetError& error) {
        // A file another operator holds goes to the list command's 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    // The job keeps bare pointers to printable and db. Both are declared before the job, so they
    // are destroyed after it.
    const CVkListWindowPrintable printable(list);
    CVkListPrintJob job;
    job.m_settings.m_nPrintNumber = printNumber;
    job.m_settings.m_strTitle = title;
    job.m_pList = &printable;
    job.m_pDatabase = &db;
    return job.Print(commandId);
}
