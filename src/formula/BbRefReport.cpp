/*
 * Takes snapshots of reports through one shared loader and reads or sums their cells. Open sorts a
 * name by its extension, has the loader fill the size and cell texts, and hands them to Set;
 * GetCell and AddValuesFrom then work on that copy. Cells lie row by row in one list, so a cell's
 * index depends on the column count of its own report. SetReportLoader has to run before Open can
 * succeed.
 */
#include "formula/BbRefReport.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <cmath>

namespace {

CBbReportLoader* g_loader = nullptr;

// 2 report file, 3 sub-table file, 1 database reference, 0 another extension.
int ReportKind(const QString& name)
{
    const QString extension = CVkFontHelper::GetFileExtension(name);
    if (extension.isEmpty())
        return 1;
    if (extension.compare(u"QRX", Qt::CaseInsensitive) == 0)
        return 2;
    if (extension.compare(u"QRS", Qt::CaseInsensitive) == 0)
        return 3;
    return 0;
}

QString FilePath(QString name)
{
    return name.replace(u'\\', u'/');
}

double ReadCellNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

void SetReportLoader(CBbReportLoader* loader)
{
    g_loader = loader;
}

CBbReportLoader* GetReportLoader()
{
    return g_loader;
}

CBbRefReport::CBbRefReport()
{
    Reset();
}

void CBbRefReport::Reset()
{
    m_bOpen = false;
    m_strReportName.clear();
    m_nRows = 0;
    m_nCols = 0;
}

void CBbRefReport::Set(const QString& name, int rows, int columns, const QStringList& cells)
{
    m_bOpen = true;
    m_strReportName = name;
    m_nRows = rows;
    m_nCols = columns;
    m_cells = cells;
}

bool CBbRefReport::Open(const QString& name)
{
    const int kind = ReportKind(name);
    if (kind == 0 || !g_loader)
        return false;
    // A database reference names no file of its own, so the existence test is left to the two file
    // kinds.
    if (kind != 1 && !QFileInfo::exists(FilePath(name)))
        return false;
    int rows = 0;
    int columns = 0;
    QStringList cells;
    // The loader fills locals, so a load that fails halfway cannot leave this entry half changed.
    if (!g_loader->LoadReport(name, kind, rows, columns, cells))
        return false;
    Set(name, rows, columns, cells);
    return true;
}

void CBbRefReport::GetPlainCellText(QString& text) const
{
    if (ReportKind(m_strReportName) != 2)
        return;
    const qsizetype layerEnd = text.indexOf(kCellLayerSeparator);
    if (layerEnd >= 0)
        text.truncate(layerEnd);
    std::int32_t width = Gb18030Width(text);
    CVkFontHelper::SplitEscCodedText(text, &width);
}

QString CBbRefReport::GetCell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_nCols || row >= m_nRows)
        return QString();
    // value() gives an empty text where the list is shorter than rows times columns.
    return m_cells.value(row * m_nCols + column);
}

void CBbRefReport::AddValuesFrom(const CBbRefReport& source, const std::vector<std::pair<int, int>>& mask, int scale,
                                 int decimals)
{
    const int rows = std::min(m_nRows, source.m_nRows);
    const int columns = std::min(m_nCols, source.m_nCols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Source and mask are indexed by the source's width, the target by its own: row 2,
            // column 3 is 13 in a source of 5 columns and 11 in a target of 4.
            const int from = r * source.m_nCols + c;
            if (from < int(mask.size()) && mask[size_t(from)].first < 0)
                continue;
            const QString text = source.m_cells.value(from);
            if (!IsValidNumber(text, -1, -1))
                continue;
            // A scale of 3 turns 12500 into 12.5 before it is added.
            const double value = ReadCellNumber(text) * std::pow(10.0, -scale);
            const int to = r * m_nCols + c;
            if (to >= m_cells.size() || !IsValidNumber(m_cells[to], -1, -1))
                continue;
            m_cells[to] = FormatNumber(ReadCellNumber(m_cells[to]) + value, 0, 0, decimals).remove(u',');
        }
}
