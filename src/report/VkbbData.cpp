/*
 * Holds the in-memory model of a report grid: resizing it, exchanging blocks of cells as text,
 * editing single layers of a cell string and checking the formulas stored there. The grid
 * operations share flat row-by-row arrays whose element positions depend on nColNum, so a change
 * of width has to rebuild them. Layer access rests on a few static string helpers; the whole-grid
 * methods apply these to each cell, so the layer rules sit in one place. Formula checks only
 * produce texts for the user and leave the formulas as they are.
 */
#include "report/VkbbData.h"

#include "data/CodeText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "formula/Caculate.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Reserved as a marker in block texts, so PasteText cannot store a cell whose whole string is this
// one character.
const QChar kUnchanged(0x03);

// The element at index, or the fallback when the list is shorter.
template <typename T>
T ValueAt(const QList<T>& list, qsizetype index, const T& fallback)
{
    // Lists shorter than the grid are tolerated here, which lets callers index by grid position
    // without checking each array's length first.
    return index >= 0 && index < list.size() ? list[index] : fallback;
}

// Rebuilds a per-cell or per-point list for a new width and height, keeping each element at
// its (column, row).
template <typename T>
QList<T> Regrid(const QList<T>& old, int oldWidth, int oldHeight, int width, int height,
                const T& fallback)
{
    // Elements must be moved one by one because their index depends on the width: going from 2 to
    // 3 columns, cell (0, 1) moves from index 2 to index 3. Cutting or extending the flat list
    // would shift every row after the first.
    QList<T> result;
    result.reserve(qsizetype(width) * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            result.append(c < oldWidth && r < oldHeight ? ValueAt(old, qsizetype(r) * oldWidth + c, fallback)
                                                        : fallback);
    return result;
}

// For lists with one element per row or column, or flat lists whose width does not change. The
// size must not be negative, since mid() takes a negative length as "to the end" and would return
// the whole list.
template <typename T>
QList<T> Resized(const QList<T>& old, int size, const T& fallback)
{
    QList<T> result = old.mid(0, std::min<qsizetype>(old.size(), size));
    while (result.size() < size)
        result.append(fallback);
    return result;
}

} // namespace

const QString CVkbbData::kSignature = QStringLiteral("Vkbb-> 1.0");

// The grid starts as 0 x 0, and the members not set in SetDefaults keep their initialisers from
// the class.
CVkbbData::CVkbbData()
{
    SetDefaults();
}

// SetDefaults is not needed here, as CopyFrom overwrites everything it would set.
CVkbbData::CVkbbData(const CVkbbData& other)
{
    CopyFrom(other);
}

CVkbbData& CVkbbData::operator=(const CVkbbData& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CVkbbData::SetDefaults()
{
    sCopyRight = kSignature;
    // An empty grid still has (0 + 1) * (0 + 1) = 1 grid point, so the two per-point lists start
    // with one element while the per-cell lists start empty.
    arLineStyle = {CVkbbPair(1, 1)};
    arLineColor = {CVkbbPair(kDefaultLineColor, kDefaultLineColor)};
    rectBound = {200, 250, 200, 200};
    rectStatic = {1, 2, 1, 1};
    // 2100 x 2970 in 0.1 mm is A4 in portrait.
    sizePaper = {2100, 2970};
    nScrFact = 100;
    nLpFact = 100;
}

// Copies member by member, so a new data member has to be added here or copies will miss it.
// varTab is not touched: a newly constructed copy starts with an empty one, and an assignment
// leaves the target's own in place.
void CVkbbData::CopyFrom(const CVkbbData& other)
{
    sTabNa = other.sTabNa;
    srptNo = other.srptNo;
    sHzProg = other.sHzProg;
    sNa = other.sNa;
    sCopyRight = other.sCopyRight;
    sWritePsd = other.sWritePsd;
    sReadPsd = other.sReadPsd;
    nRowNum = other.nRowNum;
    nColNum = other.nColNum;
    arRowHeight = other.arRowHeight;
    arColWidth = other.arColWidth;
    arLineStyle = other.arLineStyle;
    arLineColor = other.arLineColor;
    arBackColor = other.arBackColor;
    arAlign = other.arAlign;
    arSpanFrom = other.arSpanFrom;
    arSpanTo = other.arSpanTo;
    arNumFmt = other.arNumFmt;
    arCell = other.arCell;
    failedCells = other.failedCells;
    rectBound = other.rectBound;
    rectStatic = other.rectStatic;
    sizePaper = other.sizePaper;
    arColBreak = other.arColBreak;
    arRowBreak = other.arRowBreak;
    bIsRowFirst = other.bIsRowFirst;
    nScrFact = other.nScrFact;
    nLpFact = other.nLpFact;
    ptCur = other.ptCur;
    nEditFirst = other.nEditFirst;
    nEditCaret = other.nEditCaret;
    nSelMode = other.nSelMode;
    arArea = other.arArea;
    rectSel = other.rectSel;
    nEditSelFrom = other.nEditSelFrom;
    nEditSelTo = other.nEditSelTo;
    // A copy's variables are its own: snapshots and the editor's opening copy carry none.
}

QString CVkbbData::GetCell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= nColNum || row >= nRowNum)
        return QString();
    return ValueAt(arCell, CellIndex(column, row), QString());
}

void CVkbbData::SetGridSize(int columns, int rows)
{
    // Negative sizes become 0, which Regrid and Resized rely on.
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    const int oldColumns = std::max(nColNum, 0);
    const int oldRows = std::max(nRowNum, 0);
    arCell = Regrid<QString>(arCell, oldColumns, oldRows, columns, rows, QString());
    arBackColor = Regrid(arBackColor, oldColumns, oldRows, columns, rows, kDefaultBackColor);
    arAlign = Regrid(arAlign, oldColumns, oldRows, columns, rows, CVkbbPair(0, 0));
    arSpanFrom = Regrid(arSpanFrom, oldColumns, oldRows, columns, rows, CVkbbPair(0, 0));
    arSpanTo = Regrid(arSpanTo, oldColumns, oldRows, columns, rows, CVkbbPair(0, 0));
    arNumFmt = Regrid(arNumFmt, oldColumns, oldRows, columns, rows, CVkbbPair(2, 2));
    // The per-point lists are one wider and one higher than the grid, in both the old and the new
    // size; with the cell sizes the lines would slide to other points.
    arLineStyle = Regrid(arLineStyle, oldColumns + 1, oldRows + 1, columns + 1, rows + 1, CVkbbPair(1, 1));
    arLineColor = Regrid(arLineColor, oldColumns + 1, oldRows + 1, columns + 1, rows + 1,
                         CVkbbPair(kDefaultLineColor, kDefaultLineColor));
    arColWidth = Resized(arColWidth, columns, kDefaultColWidth);
    arRowHeight = Resized(arRowHeight, rows, kDefaultRowHeight);
    nColNum = columns;
    nRowNum = rows;
}

// ---- block texts ----------------------------------------------------------------------

void CVkbbData::MeasureBlockText(const QString& text, int& rows, int& columns)
{
    // Rows are counted by their closing line feeds: "a\tb\nc\n" gives 2 rows and 2 columns, the
    // widest row deciding. Text without tab or line feed, the empty one included, is a single
    // cell.
    rows = int(text.count(u'\n'));
    int mostTabs = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        mostTabs = std::max(mostTabs, int(line.count(u'\t')));
    columns = mostTabs + 1;
    if (rows == 0 && mostTabs == 0)
        rows = columns = 1;
}

QString CVkbbData::PasteText(const QString& text, int column, int row)
{
    int rows = 0;
    int columns = 0;
    MeasureBlockText(text, rows, columns);
    if (rows == 0 && columns == 0)
        return QString();
    QString replaced;
    for (int r = row; r < row + rows && r < nRowNum; ++r) {
        if (r < 0)
            continue;
        for (int c = column; c < column + columns && c < nColNum; ++c) {
            if (c < 0)
                continue;
            const qsizetype index = CellIndex(c, r);
            if (index >= arCell.size())
                continue;
            const QString old = arCell[index];
            // GetTextCell gets positions relative to the block, so a block starting left of or
            // above the grid still puts its later cells in the right place.
            const QString piece = CVkFontHelper::GetTextCell(text, r - row, c - column);
            if (piece != QString(kUnchanged))
                arCell[index] = piece;
            // The old string is recorded only where the cell really changed, so pasting the result
            // back leaves the other cells alone.
            replaced += arCell[index] == old ? QString(kUnchanged) : old;
            // A row also ends at the grid's last column, so a block cut off on the right gives
            // back a well-formed, narrower block.
            replaced += c < column + columns - 1 && c < nColNum - 1 ? u'\t' : u'\n';
        }
    }
    return replaced;
}

QString CVkbbData::GetChangedText(const CVkbbData& other, CVkbbRect& rect) const
{
    const int columns = std::min(nColNum, other.nColNum);
    const int rows = std::min(nRowNum, other.nRowNum);
    if (columns <= 0 || rows <= 0)
        return QString();
    auto differs = [&](int c, int r) { return GetCell(c, r) != other.GetCell(c, r); };
    // Starts inside out, so the first differing cell sets all four sides through min and max. When
    // nothing differs the rectangle stays meaningless, and the caller must go by the empty text.
    rect = {columns - 1, rows - 1, 0, 0};
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!differs(c, r))
                continue;
            any = true;
            rect.left = std::min(rect.left, c);
            rect.top = std::min(rect.top, r);
            rect.right = std::max(rect.right, c);
            rect.bottom = std::max(rect.bottom, r);
        }
    }
    if (!any)
        return QString();
    QString text;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        for (int c = rect.left; c <= rect.right; ++c) {
            // Pasting the text at rect.left, rect.top gives this report the other's strings there.
            // With differences at (1, 0) and (2, 1) the rectangle is 1, 0, 2, 1 and the text is
            // "x", tab, 0x03, line feed, 0x03, tab, "y", line feed. Any difference yields at least
            // one line feed, so "" can only mean none.
            text += differs(c, r) ? other.GetCell(c, r) : QString(kUnchanged);
            text += c < rect.right ? u'\t' : u'\n';
        }
    }
    return text;
}

// ---- layers ---------------------------------------------------------------------------

QString CVkbbData::LeadingCodes(const QString& text)
{
    // A width of 0 leaves no room for a visible character, so the walk stops after the leading
    // markup and its return value is that length.
    return text.left(CVkFontHelper::WalkEscCodedText(text, 0, nullptr, nullptr));
}

QString CVkbbData::StripCodes(const QString& text)
{
    // The full text's width serves as the limit, so the walk is not cut short before the end.
    QString plain;
    CVkFontHelper::WalkEscCodedText(text, Gb18030Width(text), &plain, nullptr);
    return plain;
}

QString CVkbbData::GetLayer(const QString& cell, int layer)
{
    return GetField(cell, layer, kLayerSeparator, QChar());
}

bool CVkbbData::HasLayer(const QString& cell, int layer)
{
    // Counts separators, so an empty layer counts as present: "a" followed by one separator has
    // layers 0 and 1, but not 2.
    return layer >= 0 && cell.count(kLayerSeparator) >= layer;
}

void CVkbbData::DropEmptyTrailingLayers(QString& cell)
{
    // Only the end is trimmed. An empty layer in front of a filled one has to stay, because a
    // layer is known by its position alone.
    while (cell.endsWith(kLayerSeparator))
        cell.chop(1);
}

QString CVkbbData::GetPlainLayer(const QString& cell, int layer)
{
    return StripCodes(GetLayer(cell, layer));
}

void CVkbbData::SetCellLayer(QString& cell, const QString& text, int layer)
{
    if (layer < 0)
        return;
    QString old = cell;
    QString value = text;
    if (layer == 0 || layer == 3) {
        // The test uses the parent text the cell holds before this write. Markup and commas do not
        // count, so a cell holding only "," may still take a sub-table text.
        const QString parent = StripCodes(old.section(kLayerSeparator, 0, 0));
        const bool hasParentText = !QString(parent).remove(u',').isEmpty();
        if (layer == 3 && hasParentText)
            value.clear();
        // Layer 3 is the last one, so cutting at the last separator removes just that layer and
        // keeps both formulas.
        if (layer == 0 && hasParentText && HasLayer(old, 3))
            old.truncate(old.lastIndexOf(kLayerSeparator));
    }
    if (layer > 0)
        value = StripCodes(value);

    // Rebuilds the string around the new value, padding missing layers: writing "g" to layer 2 of
    // "T" gives "T", separator, separator, "g". A refused sub-table text goes through here as
    // well, so "5" then becomes "5" with three separators.
    const QStringList fields = old.split(kLayerSeparator);
    QString rebuilt;
    for (int n = 0; n < layer; ++n) {
        if (n < fields.size())
            rebuilt += fields[n];
        rebuilt += kLayerSeparator;
    }
    rebuilt += value;
    for (qsizetype n = layer + 1; n < fields.size(); ++n) {
        rebuilt += kLayerSeparator;
        rebuilt += fields[n];
    }
    cell = rebuilt;
}

// The result has exactly rows x columns elements, with "" for a missing cell or layer, which is
// the size MergeLayerArray demands for writing it back.
void CVkbbData::GetLayerArray(QStringList& array, int layer) const
{
    array.clear();
    const qint64 cells = qint64(nRowNum) * nColNum;
    if (cells <= 0)
        return;
    array.reserve(cells);
    for (qint64 i = 0; i < cells; ++i)
        array.append(GetPlainLayer(ValueAt(arCell, i, QString()), layer));
}

void CVkbbData::MergeLayerArray(const QStringList& array, int layer)
{
    if (nRowNum < 0 || nColNum < 0 || array.size() != qint64(nRowNum) * nColNum)
        return;
    if (arCell.size() < array.size())
        arCell = Resized(arCell, int(array.size()), QString());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString& cell = arCell[i];
        // GetLayerArray delivers texts without markup, so the leading codes are put back for layer
        // 0; markup further inside the old text is not kept. SetCellLayer's rules on parent and
        // sub-table texts apply here too.
        SetCellLayer(cell, layer == 0 ? LeadingCodes(cell) + array[i] : array[i], layer);
    }
}

QStringList CVkbbData::FormulasReferringToMovedCells(int column, int row, int columns, int rows, bool deletion) const
{
    // Where a line stands after the change; -1 when it was deleted.
    const auto moved = [deletion](int line, int start, int count) {
        if (count == 0 || line < start)
            return line;
        if (!deletion)
            return line + count;
        return line < start + count ? -1 : line - count;
    };
    // A cell name: letters and digits standing alone, not a variable (#z1) or a function (fj1().
    static const QRegularExpression cellName(
        QStringLiteral("(?<![A-Za-z0-9_#.])([A-Za-z]{1,2})([0-9]{1,4})(?![A-Za-z0-9_.(\\[])"));
    // Compares the positions as written in the formula, which are those before the change. Both
    // corners of a range are matched separately, so A1:C1 is found through C1 when a column is
    // inserted at B. Names inside quotes count as well.
    const auto refersToMoved = [&](const QString& formula) {
        for (auto match = cellName.globalMatch(formula); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const int c = ColumnLettersToNumber(m.capturedView(1).toString().toUpper());
            // Rows are written from 1 and stored from 0; a name with row 0, such as C0, gives -1
            // and is skipped as no cell.
            const int r = m.capturedView(2).toInt() - 1;
            if (c < 0 || r < 0)
                continue;
            if ((columns != 0 && c >= column) || (rows != 0 && r >= row))
                return true;
        }
        return false;
    };
    QStringList found;
    static const char16_t* const layerNames[] = {u"取数公式", u"审核公式"};
    for (int r = 0; r < nRowNum; ++r)
        for (int c = 0; c < nColNum; ++c)
            for (int layer : {1, 2}) {
                const QString formula = GetPlainLayer(GetCell(c, r), layer);
                const int nowColumn = moved(c, column, columns), nowRow = moved(r, row, rows);
                if (nowColumn >= 0 && nowRow >= 0 && !formula.trimmed().isEmpty() && refersToMoved(formula))
                    found << ColumnNumberToLetters(nowColumn) + QString::number(nowRow + 1) + u' ' +
                                 QString::fromUtf16(layerNames[layer - 1]) + u'：' + formula.trimmed();
            }
    // Variables have no cell of their own, so none is left out because of a deletion.
    for (const auto& variable : varTab.vars)
        if (refersToMoved(variable.strFormula))
            found << QStringLiteral("变量 %1：%2").arg(variable.strName, variable.strFormula.trimmed());
    return found;
}

QString CVkbbData::FormulaFormError(const QString& formula)
{
    if (formula.trimmed().isEmpty())
        return QString();
    QString error;
    int position = 0;
    // CheckForm returns true for a formula that reads; only otherwise are the error text and
    // position used.
    if (CCaculate::CheckForm(formula, true, &error, &position))
        return QString();
    return QStringLiteral("第 %1 个字符处：%2").arg(position).arg(error);
}

// Blank cells yield no error and so never appear in the list; an empty result means that the whole
// layer reads.
QStringList CVkbbData::MalformedFormulas(int layer) const
{
    QStringList found;
    for (int r = 0; r < nRowNum; ++r)
        for (int c = 0; c < nColNum; ++c) {
            const QString formula = GetPlainLayer(GetCell(c, r), layer);
            const QString error = FormulaFormError(formula);
            if (!error.isEmpty())
                found << ColumnNumberToLetters(c) + QString::number(r + 1) + u'：' + formula.trimmed() +
                             QStringLiteral("\n    ") + error;
        }
    return found;
}
