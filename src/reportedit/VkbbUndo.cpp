// The undo and redo logs of the report document and the text forms of sizes, alignment
// and lines.
#include "reportedit/VkbbDoc.h"

#include <QStringView>
#include <algorithm>

namespace {

// An index an entry's text may name; anything above is no report of this editor.
constexpr qint64 kMaxIndex = 1 << 24;

// The lines of an entry's text, each read as `count` integers. Reading stops at the end or
// at the first line shorter than minLength characters before its LF; a line that does not
// hold `count` integers is passed over.
template <typename Apply>
void ReadLines(const QString& text, int minLength, int count, Apply apply)
{
    // For example "0 3 80\n" read with a count of 3 hands {0, 3, 80} to apply. A last line without
    // its LF is not applied.
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', at);
        if (lf < 0 || lf - at < minLength)
            break;
        const QList<QStringView> parts = QStringView(text).mid(at, lf - at).split(u' ', Qt::SkipEmptyParts);
        // Moved on before the line is checked, so that a line passed over cannot be read again
        // without end.
        at = lf + 1;
        if (parts.size() < count)
            continue;
        // Room for four numbers, so count must not exceed 4. They are 64 bits wide so that an
        // unsigned 32-bit colour fits.
        qint64 values[4] = {};
        bool ok = true;
        for (int i = 0; i < count && ok; ++i)
            values[i] = parts[i].toLongLong(&ok);
        if (ok)
            apply(values);
    }
}

// The element at index, the list grown with the fallback when it is shorter.
template <typename T>
T& Grown(QList<T>& list, qint64 index, const T& fallback)
{
    // The index must have passed ValidIndex: a negative one would skip the loop and reach outside
    // the list, and a huge one would fill memory. The returned reference holds until the list next
    // grows.
    while (list.size() <= index)
        list.append(fallback);
    return list[index];
}

bool ValidIndex(qint64 index)
{
    return index >= 0 && index < kMaxIndex;
}

} // namespace

// Stamps the entry with the current layer and, if asked, the cursor position, appends it to one of
// the logs and adjusts the change counters. A redo that puts its entry back in the undo log needs
// clearRedo false, or the remaining redo steps would be lost.
void CVkbbDoc::RecordUndo(CBbUndoRec entry, bool takePosition, bool toUndoLog, bool clearRedo)
{
    if (toUndoLog && clearRedo) {
        redoLog.clear();
        redoSnaps.clear();
    }
    // Without takePosition the entry keeps the column, row and caret its caller filled in.
    if (takePosition) {
        entry.nCol = bbData.ptCur.first;
        entry.nRow = bbData.ptCur.second;
        entry.nTextPos = bbData.nEditCaret;
    }
    entry.nLayer = nLayer;
    if (toUndoLog && undoLog.size() >= kUndoCap) {
        // The oldest entry goes, and with a structural one its copy of the report.
        if (undoLog.first().nKind == 10 && !undoSnaps.isEmpty())
            undoSnaps.removeFirst();
        undoLog.removeFirst();
    }
    (toUndoLog ? undoLog : redoLog).append(entry);
    // The entry is already logged here; structural entries and read-only reports just leave the
    // counters alone.
    if (entry.nKind == 10 || bReadOnly)
        return;

    // An entry for the undo log counts a change up and one for the redo log counts it down, so an
    // edit followed by its undo brings the counter back to where it was.
    const int step = toUndoLog ? 1 : -1;
    const auto move = [this, step](int counter) {
        if (counter >= 0 && counter < 10)
            nChange[counter] += step;
    };
    // Kinds 0 to 2 count for the layer and for the kind: kind 0 on layer 0 moves counters 0, 3 and
    // 1. Kinds 3 to 6 move the one counter above their number, so sizes (3) move counter 4.
    switch (entry.nKind) {
    case 0:
    case 1:
    case 2:
        move(entry.nLayer);
        if (entry.nLayer == 0)
            move(3);
        move(entry.nKind + 1);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        move(entry.nKind + 1);
        break;
    case 102:
        move(1);
        move(bSubTable ? 3 : 0);
        break;
    case 103:
        move(2);
        break;
    default:
        break;
    }
}

// Takes the newest entry off the log; an empty log returns false and leaves entry untouched.
// Counters and report copies are not adjusted here.
bool CVkbbDoc::TakeEntry(CBbUndoRec& entry, bool fromUndo)
{
    QList<CBbUndoRec>& log = fromUndo ? undoLog : redoLog;
    if (log.isEmpty())
        return false;
    entry = log.takeLast();
    return true;
}

// Looks at the newest undo entry alone and turns kind 1 into kind 0 in place, so the log keeps its
// length.
void CVkbbDoc::CloseTypingGroup()
{
    if (!undoLog.isEmpty() && undoLog.last().nKind == 1)
        undoLog.last().nKind = 0;
}

void CVkbbDoc::CountUnloggedChange(int counter, bool add)
{
    if (counter < 0 || counter >= 10)
        return;
    // Without add the counter becomes 1 whatever it was: 4 turns into 5 with add and into 1
    // without.
    nChange[counter] = add ? nChange[counter] + 1 : 1;
}

// ---- sizes (kind 3) -------------------------------------------------------------------

bool CVkbbDoc::DiffSizes(const QList<std::int32_t>& colWidths, const QList<std::int32_t>& rowHeights,
                         CBbUndoRec& entry) const
{
    // The arguments are copies from before the change, and the text keeps their values, not the
    // new ones. If column 3 went from 80 to 120, the line is "0 3 80".
    QString text;
    // Just the length both lists share is compared, so added or removed columns leave no line.
    const qsizetype columns = std::min(colWidths.size(), bbData.arColWidth.size());
    for (qsizetype c = 0; c < columns; ++c)
        if (colWidths[c] != bbData.arColWidth[c])
            text += QStringLiteral("0 %1 %2\n").arg(c).arg(colWidths[c]);
    const qsizetype rows = std::min(rowHeights.size(), bbData.arRowHeight.size());
    for (qsizetype r = 0; r < rows; ++r)
        if (rowHeights[r] != bbData.arRowHeight[r])
            text += QStringLiteral("1 %1 %2\n").arg(r).arg(rowHeights[r]);
    entry.nKind = 3;
    entry.sText = text;
    return !text.isEmpty();
}

void CVkbbDoc::ApplySizes(const CBbUndoRec& entry)
{
    // A first number of 0 means a column and any other a row. The sizes replaced here are not
    // kept, so an entry for the opposite direction needs a copy taken beforehand.
    ReadLines(entry.sText, 2, 3, [this](const qint64* v) {
        if (!ValidIndex(v[1]))
            return;
        if (v[0] == 0)
            Grown(bbData.arColWidth, v[1], CVkbbData::kDefaultColWidth) = std::int32_t(v[2]);
        else
            Grown(bbData.arRowHeight, v[1], CVkbbData::kDefaultRowHeight) = std::int32_t(v[2]);
    });
    bbData.ptCur = {entry.nCol, entry.nRow};
    bbData.nEditCaret = entry.nTextPos;
}

// ---- alignment and spans (kind 4) -----------------------------------------------------

bool CVkbbDoc::DiffAlignment(const QList<CVkbbPair>& align, const QList<CVkbbPair>& spanFrom,
                             const QList<CVkbbPair>& spanTo, CBbUndoRec& entry) const
{
    QString text;
    // Widened before the multiplication, so a large report does not overflow int; negative counts
    // become 0 and give no cells.
    const qsizetype cells = qsizetype(std::max(bbData.nRowNum, 0)) * std::max(bbData.nColNum, 0);
    const auto differs = [](const QList<CVkbbPair>& copy, const QList<CVkbbPair>& now, qsizetype i) {
        return i < copy.size() && i < now.size() && copy[i] != now[i];
    };
    for (qsizetype i = 0; i < cells; ++i) {
        if (differs(align, bbData.arAlign, i))
            text += QStringLiteral("0 %1 %2 %3\n").arg(i).arg(align[i].first).arg(align[i].second);
        if (differs(spanFrom, bbData.arSpanFrom, i))
            text += QStringLiteral("1 %1 %2 %3\n").arg(i).arg(spanFrom[i].first).arg(spanFrom[i].second);
        if (differs(spanTo, bbData.arSpanTo, i))
            text += QStringLiteral("2 %1 %2 %3\n").arg(i).arg(spanTo[i].first).arg(spanTo[i].second);
    }
    entry.nKind = 4;
    entry.sText = text;
    return !text.isEmpty();
}

void CVkbbDoc::ApplyAlignment(const CBbUndoRec& entry)
{
    // The first number picks the list: 0 alignment, 1 span start, 2 span end; a line with any
    // other is ignored. Cells added to reach the index get (0, 0).
    ReadLines(entry.sText, 3, 4, [this](const qint64* v) {
        if (!ValidIndex(v[1]))
            return;
        const CVkbbPair value{std::int32_t(v[2]), std::int32_t(v[3])};
        if (v[0] == 0)
            Grown(bbData.arAlign, v[1], CVkbbPair(0, 0)) = value;
        else if (v[0] == 1)
            Grown(bbData.arSpanFrom, v[1], CVkbbPair(0, 0)) = value;
        else if (v[0] == 2)
            Grown(bbData.arSpanTo, v[1], CVkbbPair(0, 0)) = value;
    });
    bbData.ptCur = {entry.nCol, entry.nRow};
    bbData.nEditCaret = entry.nTextPos;
}

// ---- lines, line colours and backgrounds (kind 5) -------------------------------------

bool CVkbbDoc::DiffLines(const QList<CVkbbPair>& styles, const QList<CVkbbPair>& colors,
                         const QList<COLORREF>& backgrounds, CBbUndoRec& entry) const
{
    QString text;
    const int columns = std::max(bbData.nColNum, 0);
    const int rows = std::max(bbData.nRowNum, 0);
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            // Lines have one more column and row than cells. With 5 columns, row 2 and column 3
            // give 2 * 6 + 3 = 15 here but 2 * 5 + 3 = 13 for a background, so an entry fits only
            // a report with the same column count.
            const qsizetype i = qsizetype(r) * (columns + 1) + c;
            if (i < styles.size() && i < bbData.arLineStyle.size() && styles[i] != bbData.arLineStyle[i])
                text += QStringLiteral("0 %1 %2 %3\n").arg(i).arg(styles[i].first).arg(styles[i].second);
            // Colours are written unsigned and cast back the same way in ApplyLines, so a stored
            // -1 becomes 4294967295 and returns as -1.
            if (i < colors.size() && i < bbData.arLineColor.size() && colors[i] != bbData.arLineColor[i])
                text += QStringLiteral("1 %1 %2 %3\n")
                            .arg(i)
                            .arg(qint64(COLORREF(colors[i].first)))
                            .arg(qint64(COLORREF(colors[i].second)));
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const qsizetype i = qsizetype(r) * columns + c;
            // The closing 0 fills the fourth place. ApplyLines asks for four numbers a line and
            // would pass over a background line with three.
            if (i < backgrounds.size() && i < bbData.arBackColor.size() && backgrounds[i] != bbData.arBackColor[i])
                text += QStringLiteral("2 %1 %2 0\n").arg(i).arg(qint64(backgrounds[i]));
        }
    }
    entry.nKind = 5;
    entry.sText = text;
    return !text.isEmpty();
}

void CVkbbDoc::ApplyLines(const CBbUndoRec& entry)
{
    ReadLines(entry.sText, 3, 4, [this](const qint64* v) {
        if (!ValidIndex(v[1]))
            return;
        if (v[0] == 0)
            Grown(bbData.arLineStyle, v[1], CVkbbPair(1, 1)) = CVkbbPair(std::int32_t(v[2]), std::int32_t(v[3]));
        else if (v[0] == 1)
            Grown(bbData.arLineColor, v[1],
                  CVkbbPair(CVkbbData::kDefaultLineColor, CVkbbData::kDefaultLineColor)) =
                CVkbbPair(std::int32_t(COLORREF(v[2])), std::int32_t(COLORREF(v[3])));
        else if (v[0] == 2)
            Grown(bbData.arBackColor, v[1], CVkbbData::kDefaultBackColor) = COLORREF(v[2]);
    });
    // The cursor goes back to the entry's position even if no line could be applied.
    bbData.ptCur = {entry.nCol, entry.nRow};
    bbData.nEditCaret = entry.nTextPos;
}
