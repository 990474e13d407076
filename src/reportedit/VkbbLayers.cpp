// The layers of a cell string and plain positions in cell texts.
#include "reportedit/VkbbDoc.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "platform/TextCodec.h"

#include <algorithm>

// Layer 0 is the parent text, whose leading codes give the other layers their look. Unformatted, a
// filled layer comes back as it is stored; an empty one falls back to the parent's text without
// codes.
QString CVkbbDoc::GetCellLayer(const QString& cell, int layer, bool formatted)
{
    const QString parent = CVkbbData::GetLayer(cell, 0);
    const QString own = layer > 0 ? CVkbbData::GetLayer(cell, layer) : QString();
    if (!formatted)
        return layer > 0 && !own.isEmpty() ? own : StripCodes(parent);
    if (layer == 0 || own.isEmpty())
        return parent;
    return PrefixLeadingCodes(parent, own);
}

void CVkbbDoc::SetCellLayer(QString& cell, const QString& text, int layer)
{
    CVkbbData::SetCellLayer(cell, text, layer);
}

QString CVkbbDoc::GetPlainLayer(const QString& cell, int layer)
{
    return CVkbbData::GetPlainLayer(cell, layer);
}

QString CVkbbDoc::PrefixLeadingCodes(const QString& codedText, const QString& text)
{
    return CVkbbData::LeadingCodes(codedText) + text;
}

QString CVkbbDoc::StripCodes(const QString& text)
{
    return CVkbbData::StripCodes(text);
}

void CVkbbDoc::GetLayerArray(QStringList& array, int layer) const
{
    bbData.GetLayerArray(array, layer);
}

void CVkbbDoc::MergeLayerArray(const QStringList& array, int layer)
{
    bbData.MergeLayerArray(array, layer);
}

QString CVkbbDoc::GetDisplayText(int column, int row, bool formatted, bool formatNumbers) const
{
    const QString text = GetCellLayer(bbData.GetCell(column, row), nLayer, formatted);
    if (!formatNumbers)
        return text;
    // A position outside the grid gets index -1 and with it the default format. With 5 columns,
    // column 1 of row 2 has index 2 * 5 + 1 = 11.
    const bool inside = column >= 0 && row >= 0 && column < bbData.nColNum && row < bbData.nRowNum;
    const qsizetype index = inside ? qsizetype(row) * bbData.nColNum + column : -1;
    // The format list may be shorter than the grid; cells past its end use the pair (2, 2). A
    // negative first value leaves the text as it is.
    const CVkbbPair format = index >= 0 && index < bbData.arNumFmt.size() ? bbData.arNumFmt[index] : CVkbbPair(2, 2);
    // The leading codes are set aside for the number check and put back in front of the formatted
    // number.
    const QString codes = CVkbbData::LeadingCodes(text);
    const QStringView rest = QStringView(text).mid(codes.size());
    if (format.first < 0 || !IsValidNumber(rest, 0, 0))
        return text;
    return codes + FormatNumber(StrToDouble(rest), 0, format.first, format.second);
}

// Unlike GetCellLayer, an empty layer gives just the parent's leading codes here, not the parent's
// text.
QString CVkbbDoc::GetCellText(int column, int row, int layer) const
{
    const QString cell = bbData.GetCell(column, row);
    const QString parent = CVkbbData::GetLayer(cell, 0);
    if (layer == 0)
        return parent;
    return PrefixLeadingCodes(parent, CVkbbData::GetLayer(cell, layer));
}

void CVkbbDoc::SetCellText(int column, int row, const QString& text)
{
    if (column < 0 || row < 0 || column >= bbData.nColNum || row >= bbData.nRowNum)
        return;
    const qsizetype index = qsizetype(row) * bbData.nColNum + column;
    // The cell list is checked on its own, as its size need not match columns times rows.
    if (index >= bbData.arCell.size())
        return;
    SetCellLayer(bbData.arCell[index], text, nLayer);
}

// Changes both arguments: text becomes the plain text walked over and n the width really taken.
// The result is an index into the coded text, so a caller that still needs that text passes a
// copy.
qsizetype CVkbbDoc::PlainPrefix(QString& text, std::int32_t& n)
{
    QString plain;
    qint64 taken = 0;
    const qsizetype end = CVkFontHelper::WalkEscCodedText(text, std::max<std::int32_t>(n, 0), &plain, &taken);
    text = plain;
    n = std::int32_t(taken);
    return end;
}

qsizetype CVkbbDoc::PlainIndex(QStringView plain, std::int32_t position)
{
    return Gb18030CutIndex(plain, std::max<std::int32_t>(position, 0));
}

// Positions count GB18030 bytes, not characters: in "A中" index 1 gives 1 and index 2 gives 1 + 2 =
// 3.
std::int32_t CVkbbDoc::PlainPosition(QStringView plain, qsizetype index)
{
    index = std::clamp<qsizetype>(index, 0, plain.size());
    // Never between the halves of a surrogate pair.
    if (index > 0 && index < plain.size() && plain[index - 1].isHighSurrogate() && plain[index].isLowSurrogate())
        --index;
    return Gb18030Width(plain.left(index));
}
