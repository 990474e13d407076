// Editing cell texts that carry in-cell codes: insertion, deletion, cuts, fonts applied to
// ranges, and the shortest form of the codes.
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"

#include "data/VkFontHelper.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <limits>

namespace {

// Opens every code: ESC, a letter, and for O, P and Q a value closed by kFs.
const QChar kEsc(0x1B);
const QChar kFs(0x1C);
// A position past the end of any cell text, so that a walk reads all codes.
constexpr std::int32_t kWholeText = std::numeric_limits<std::int32_t>::max();

// The leading digits of a value as "%d" reads them; false when there are none.
bool ReadInt(QStringView value, std::int32_t& number)
{
    qsizetype n = 0;
    if (n < value.size() && (value[n] == u'-' || value[n] == u'+'))
        ++n;
    // A sign alone is no number, so the digits are counted from behind it.
    const qsizetype digits = n;
    while (n < value.size() && value[n].isDigit() && value[n].unicode() < 128)
        ++n;
    if (n == digits)
        return false;
    bool ok = false;
    const qint64 v = value.left(n).toLongLong(&ok);
    if (!ok)
        return false;
    // Keeps the low 32 bits: 4294967295 becomes -1. A value too long even for 64 bits has failed
    // above and leaves number untouched.
    number = std::int32_t(quint32(v));
    return true;
}

// Applies one whole code to the state. Letters A to H come in pairs that switch a property on and
// off; an unknown letter changes nothing.
void ApplyCode(QStringView code, CVkbbFontState& state)
{
    if (code.size() < 2)
        return;
    LOGFONT& f = state.font;
    switch (code[1].unicode()) {
    case 'A': f.lfItalic = 1; break;
    case 'B': f.lfItalic = 0; break;
    case 'C': f.lfUnderline = 1; break;
    case 'D': f.lfUnderline = 0; break;
    case 'E': f.lfStrikeOut = 1; break;
    case 'F': f.lfStrikeOut = 0; break;
    case 'G': f.lfWeight = 700; break;
    case 'H': f.lfWeight = 400; break;
    case 'O':
        // The length without ESC, letter and kFs is size - 3, so an empty name is passed over and
        // the font keeps its face.
        if (code.size() > 3)
            f.lfFaceName = code.mid(2, code.size() - 3).toString();
        break;
    // For ESC P -16 kFs the size is 6, and mid(2, 3) gives "-16". If there is no number, the
    // height stays as it was.
    case 'P': ReadInt(code.mid(2, code.size() - 3), f.lfHeight); break;
    case 'Q': {
        std::int32_t color = 0;
        if (code.size() > 3 && ReadInt(code.mid(2, code.size() - 3), color))
            state.color = COLORREF(quint32(color));
        break;
    }
    default: break;
    }
}

// The state after every code of the text.
CVkbbFontState StateAfter(const QString& text, const CVkbbFontState* initial = nullptr)
{
    CVkbbFontState state;
    CVkbbDoc::GetFontStateAt(text, kWholeText, state, initial);
    return state;
}

// Index of the first character at or after `at` that is no code.
qsizetype SkipCodes(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at] == kEsc)
        at += CVkFontHelper::EscCodeLength(text, at);
    return at;
}

qsizetype RawIndex(const QString& text, std::int32_t position)
{
    QString copy = text;
    // PlainPrefix overwrites its text, hence the copy. A position past the end yields the place
    // where the walk ends.
    return CVkbbDoc::PlainPrefix(copy, position);
}

// The width in GB18030 bytes without codes, the unit of all carets and ranges in this file.
std::int32_t PlainWidth(const QString& text)
{
    return Gb18030Width(CVkbbDoc::StripCodes(text));
}

} // namespace

CVkbbFontState CVkbbFontState::Default()
{
    CVkbbFontState state;
    CVkFontHelper::GetDefaultLogFont(&state.font);
    state.color = RGB(0, 0, 0);  // the window text colour
    return state;
}

// Finds the look at a plain position by applying the codes in front of it. Callers that want the
// look of the character starting at a position pass that position + 1, so that the codes directly
// before the character count too. With "ab", a bold code and "c", position 2 is not yet bold and
// position 3 is.
void CVkbbDoc::GetFontStateAt(const QString& text, std::int32_t position, CVkbbFontState& state,
                              const CVkbbFontState* initial)
{
    state = initial ? *initial : CVkbbFontState::Default();
    qint64 consumed = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == kEsc) {
            // Codes at the position itself are left out, except at the very start: for position 0
            // the leading codes still count, as they set the look of the first character.
            if (consumed > 0 && consumed >= position)
                return;
            const qsizetype length = CVkFontHelper::EscCodeLength(text, at);
            ApplyCode(QStringView(text).mid(at, length), state);
            at += length;
            continue;
        }
        if (consumed >= position)
            return;
        const qsizetype length = CVkFontHelper::WholeCharLength(text, at);
        // Whole characters are counted, so a position inside a two-byte character acts like the
        // one behind it.
        consumed += Gb18030Width(QStringView(text).mid(at, length));
        at += length;
    }
}

// Gives the codes that lead from look a to look b, and an empty string when the two match. The
// other methods rely on this to write no code that changes nothing.
QString CVkbbDoc::BuildStateCodes(const CVkbbFontState& a, const CVkbbFontState& b)
{
    QString codes;
    const auto code = [&codes](char letter) {
        codes += kEsc;
        codes += QLatin1Char(letter);
    };
    if (a.color != b.color)
        codes += QString(kEsc) + QLatin1Char('Q') + QString::number(std::int32_t(b.color)) + kFs;
    if (a.font.lfHeight != b.font.lfHeight)
        codes += QString(kEsc) + QLatin1Char('P') + QString::number(b.font.lfHeight) + kFs;
    if (a.font.lfFaceName != b.font.lfFaceName)
        codes += QString(kEsc) + QLatin1Char('O') + b.font.lfFaceName + kFs;
    if (bool(a.font.lfItalic) != bool(b.font.lfItalic))
        code(b.font.lfItalic ? 'A' : 'B');
    if (bool(a.font.lfUnderline) != bool(b.font.lfUnderline))
        code(b.font.lfUnderline ? 'C' : 'D');
    if (bool(a.font.lfStrikeOut) != bool(b.font.lfStrikeOut))
        code(b.font.lfStrikeOut ? 'E' : 'F');
    // Only weight 700 counts as bold. A change from 400 to 500 gives no code, since the codes
    // can't express it.
    if (a.font.lfWeight != 700 && b.font.lfWeight == 700)
        code('G');
    else if (a.font.lfWeight == 700 && b.font.lfWeight != 700)
        code('H');
    return codes;
}

// Replaces each run of neighbouring codes by the shortest one with the same effect, starting from
// the default look. Bold on followed at once by bold off vanishes, as the look before and after
// the run is the same.
QString CVkbbDoc::NormalizeMarkup(const QString& text)
{
    QString result;
    CVkbbFontState state = CVkbbFontState::Default();
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] != kEsc) {
            const qsizetype next = text.indexOf(kEsc, at);
            const qsizetype end = next < 0 ? text.size() : next;
            result += QStringView(text).mid(at, end - at);
            at = end;
            continue;
        }
        // Works on a copy, because the look before the run is still needed to find the difference.
        CVkbbFontState after = state;
        const qsizetype end = SkipCodes(text, at);
        for (qsizetype c = at; c < end; c += CVkFontHelper::EscCodeLength(text, c))
            ApplyCode(QStringView(text).mid(c, CVkFontHelper::EscCodeLength(text, c)), after);
        // Codes at the end change the look of nothing, unless they are all the text holds.
        if (end < text.size() || at == 0)
            result += BuildStateCodes(state, after);
        // Must follow the building of the codes, so that the next run is compared with the look
        // this one leaves.
        state = after;
        at = end;
    }
    return result;
}

// Puts the insertion at a plain position and moves the caret behind it. Codes inside the insertion
// don't add to the caret.
void CVkbbDoc::InsertAtCaret(QString& text, const QString& insertion, std::int32_t& caret)
{
    std::int32_t taken = std::max<std::int32_t>(caret, 0);
    QString copy = text;
    const qsizetype at = PlainPrefix(copy, taken);
    text.insert(at, insertion);
    // Counts from the width really taken: a caret of 9 in a text of width 4 is first brought back
    // to 4.
    caret = taken + PlainWidth(insertion);
}

// Deletes one whole character: before the caret when count is negative, after it when count is
// positive. Only the sign of count matters.
void CVkbbDoc::DeleteAtCaret(QString& text, std::int32_t& caret, int count)
{
    std::int32_t position = std::max<std::int32_t>(caret, 0);
    QString copy = text;
    const qsizetype r = PlainPrefix(copy, position);
    caret = position;
    qsizetype deletedAt = -1;
    if (count < 0 && position > 0) {
        // The character that ends at r, whole.
        const qsizetype length = r >= 2 && text[r - 1].isLowSurrogate() && text[r - 2].isHighSurrogate() ? 2 : 1;
        // The caret moves back by the width of the character, 2 for a common Chinese one, and this
        // must be measured before the text is changed.
        caret -= Gb18030Width(QStringView(text).mid(r - length, length));
        text.remove(r - length, length);
        deletedAt = r - length;
    } else if (count > 0) {
        // Codes between the caret and the next character are stepped over and kept, since they
        // also shape the text behind it.
        const qsizetype at = SkipCodes(text, r);
        if (at < text.size()) {
            text.remove(at, CVkFontHelper::WholeCharLength(text, at));
            deletedAt = at;
        }
    }
    const std::int32_t length = PlainWidth(text);
    // With the caret at the end, codes behind the deletion have no text left to act on and are cut
    // off. Codes before it survive, so a cell emptied by this keeps its font.
    if (caret >= length) {
        caret = length;
        text.truncate(deletedAt >= 0 ? deletedAt : RawIndex(text, length));
    }
    text = NormalizeMarkup(text);
}

// Removes the range from text and returns it without codes. The rest keeps its look although codes
// inside the range go too: cutting 1 to 3 from "a", bold on, "bcd" returns "bc" and leaves "a",
// bold on, "d".
QString CVkbbDoc::CutTextRange(QString& text, std::int32_t start, std::int32_t end)
{
    if (end < start)
        std::swap(start, end);
    CVkbbFontState following;
    // Must be read before the cut; end + 1 gives the look of the first character behind the range.
    GetFontStateAt(text, end + 1, following);
    const qsizetype from = RawIndex(text, start), to = std::max(from, RawIndex(text, end));
    const QString before = text.left(from);
    const QString middle = text.mid(from, to - from);
    // The codes directly behind the range are dropped as well, because following already contains
    // their effect.
    const QString after = text.mid(SkipCodes(text, to));
    text = before;
    if (!after.isEmpty())
        text += BuildStateCodes(StateAfter(before), following) + after;
    return StripCodes(middle);
}

// Expects bare heads such as ESC P in fontCodes and puts the value and kFs behind each. A code
// that is not asked for is not added, so that property stays as it was in the text.
QString CVkbbDoc::UpdateFontSpec(const LOGFONT& font, COLORREF color, const QString& fontCodes)
{
    QString result = fontCodes;
    const auto fill = [&result](char letter, const QString& value) {
        const QString head = QString(kEsc) + QLatin1Char(letter);
        result.replace(head, head + value + kFs);
    };
    if (fontCodes.contains(QString(kEsc) + QLatin1Char('O')))
        fill('O', font.lfFaceName);
    if (fontCodes.contains(QString(kEsc) + QLatin1Char('P')))
        fill('P', QString::number(font.lfHeight));
    if (fontCodes.contains(QString(kEsc) + QLatin1Char('Q')))
        fill('Q', QString::number(std::int32_t(color)));
    return result;
}

// Tells whether a code in the text would undo or repeat what the new codes set.
bool CVkbbDoc::SpecOverrides(const QString& code, const QString& fontCodes)
{
    if (code.size() < 2)
        return false;
    if (fontCodes.contains(code.left(2)))
        return true;
    const char16_t letter = code[1].unicode();
    if (letter < u'A' || letter > u'H')
        return false;
    // On and off codes are neighbours: G has the even offset 6 and its partner is H, D has the odd
    // offset 3 and its partner is C. New bold thus also removes an old "not bold".
    const char16_t partner = (letter - u'A') % 2 == 0 ? letter + 1 : letter - 1;
    return fontCodes.contains(QString(kEsc) + QChar(partner));
}

// Copies the text without the overridden codes; other codes stay, so marking words bold does not
// lose their colours.
QString CVkbbDoc::DropOverriddenCodes(const QString& text, const QString& fontCodes)
{
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype length = text[at] == kEsc ? CVkFontHelper::EscCodeLength(text, at) : 1;
        const QStringView piece = QStringView(text).mid(at, length);
        if (text[at] != kEsc || !SpecOverrides(piece.toString(), fontCodes))
            result += piece;
        at += length;
    }
    return result;
}

// Sets the new codes before the range, drops the old ones they override inside it, and restores
// the look behind it. Bold on 1 to 2 of a plain "abc" gives "a", bold on, "b", bold off, "c".
QString CVkbbDoc::ApplyFontSpecToRange(const QString& text, std::int32_t start, std::int32_t end,
                                       const LOGFONT& font, COLORREF color, const QString& fontCodes)
{
    if (end < start)
        std::swap(start, end);
    CVkbbFontState following;
    // Taken from the untouched text, since the new codes would otherwise spill into the text
    // behind the range.
    GetFontStateAt(text, end + 1, following);
    const QString filled = UpdateFontSpec(font, color, fontCodes);
    const qsizetype from = RawIndex(text, start), to = std::max(from, RawIndex(text, end));
    const QString after = text.mid(SkipCodes(text, to));
    QString result = text.left(from) + filled + DropOverriddenCodes(text.mid(from, to - from), fontCodes);
    // When nothing follows, no closing codes are written.
    if (!after.isEmpty())
        result += BuildStateCodes(StateAfter(result), following) + after;
    // The leading codes are rebuilt in their shortest form. An empty text ends up as codes alone
    // and so remembers the font.
    CVkbbFontState first;
    GetFontStateAt(result, 0, first);
    return BuildStateCodes(CVkbbFontState::Default(), first) + result.mid(SkipCodes(result, 0));
}

// Must run before the cells are changed, as it stores their present contents: the current cell
// alone, or in mode 2 a block of cells.
void CVkbbDoc::RecordFontUndo()
{
    CBbUndoRec entry;
    if (bbData.nSelMode != 2) {
        entry.nKind = 0;
        entry.sText = bbData.GetCell(bbData.ptCur.first, bbData.ptCur.second);
        RecordUndo(entry, true, true, true);
        return;
    }
    // The block is the smallest rectangle around all chosen areas, so it also takes in cells
    // between them that the font does not touch.
    CVkbbRect block = NormalizedRange();
    for (const CVkbbRect& r : bbData.arArea) {
        block.left = std::min({block.left, r.left, r.right});
        block.top = std::min({block.top, r.top, r.bottom});
        block.right = std::max({block.right, r.left, r.right});
        block.bottom = std::max({block.bottom, r.top, r.bottom});
    }
    block.right = std::min(block.right, bbData.nColNum - 1);
    block.bottom = std::min(block.bottom, bbData.nRowNum - 1);
    // Cells are joined row by row, with a tab between columns and a line break after the last
    // column.
    for (int row = block.top; row <= block.bottom; ++row)
        for (int column = block.left; column <= block.right; ++column)
            entry.sText += bbData.GetCell(column, row) + (column == block.right ? u'\n' : u'\t');
    entry.nKind = 2;
    entry.nCol = block.left;
    entry.nRow = block.top;
    entry.nTextPos = 0;
    RecordUndo(entry, false, true, true);
}

// Returns true when whole cells were changed, false when only marked text in the current cell was.
// The view chooses its redraw by this.
bool CVkbbDoc::ApplyFontSpec(const LOGFONT& font, COLORREF color, const QString& fontCodes)
{
    RecordFontUndo();
    const int current = bbData.ptCur.first, currentRow = bbData.ptCur.second;
    if (bbData.nSelMode == 0) {
        // Only the current cell chosen, no text marked in it: the font is the whole cell's, as
        // for a range of one cell. A code at the caret would change nothing the operator sees,
        // not even what is typed next (an insertion lands before the codes that follow the caret).
        const QString text = GetCellText(current, currentRow, nLayer);
        SetCellText(current, currentRow, ApplyFontSpecToRange(text, 0, PlainWidth(text), font, color, fontCodes));
        return true;
    }
    if (bbData.nSelMode == 2) {
        // The range being selected is not part of arArea and has to be added.
        QList<CVkbbRect> ranges = bbData.arArea;
        ranges.append(NormalizedRange());
        for (const CVkbbRect& r : ranges) {
            // Corners may come in either order and may lie outside the grid, so they are sorted
            // and clamped first.
            const int right = std::min({std::max(r.left, r.right), bbData.nColNum - 1});
            const int bottom = std::min({std::max(r.top, r.bottom), bbData.nRowNum - 1});
            for (int row = std::max(0, std::min(r.top, r.bottom)); row <= bottom; ++row)
                for (int column = std::max(0, std::min(r.left, r.right)); column <= right; ++column) {
                    const QString text = GetCellText(column, row, nLayer);
                    SetCellText(column, row, ApplyFontSpecToRange(text, 0, PlainWidth(text), font, color, fontCodes));
                }
        }
        return true;
    }
    // Here only the marked text changes; its two ends may come in either order.
    SetCellText(current, currentRow,
                ApplyFontSpecToRange(GetCellText(current, currentRow, nLayer), bbData.nEditSelFrom, bbData.nEditSelTo,
                                     font, color, fontCodes));
    return false;
}

// Collects the heads of the codes without values and without repeats: a colour code and bold on
// add ESC Q and ESC G. SpecOverrides and UpdateFontSpec search for heads in this form.
void CVkbbDoc::AddCodeLetters(QString& set, const QString& codes)
{
    for (qsizetype at = 0; at < codes.size(); ++at) {
        if (codes[at] != kEsc || at + 1 >= codes.size())
            continue;
        const QString head = codes.mid(at, 2);
        if (!set.contains(head))
            set += head;
    }
}

// Adds to set the heads of all properties in which the range differs from reference. The set is
// only added to, so one set can gather the differences of many cells.
void CVkbbDoc::CollectVaryingCodes(const QString& text, std::int32_t start, std::int32_t end,
                                   const CVkbbFontState& reference, QString& set)
{
    if (end < start)
        std::swap(start, end);
    CVkbbFontState state;
    // start + 1 gives the look of the first character in the range, including codes directly
    // before it.
    GetFontStateAt(text, start + 1, state);
    AddCodeLetters(set, BuildStateCodes(reference, state));
    // Every group of codes inside the range, with the look it leaves.
    const qsizetype from = RawIndex(text, start), to = RawIndex(text, end);
    // Starts again with the look before the range, as the loop applies the codes from there on
    // itself.
    state = StateAfter(text.left(from));
    for (qsizetype at = from; at < to;) {
        if (text[at] != kEsc) {
            ++at;
            continue;
        }
        // A whole group is applied before comparing, so a property changed and changed back within
        // it does not count as varying.
        const qsizetype groupEnd = std::min(SkipCodes(text, at), to);
        for (qsizetype c = at; c < groupEnd; c += CVkFontHelper::EscCodeLength(text, c))
            ApplyCode(QStringView(text).mid(c, CVkFontHelper::EscCodeLength(text, c)), state);
        AddCodeLetters(set, BuildStateCodes(reference, state));
        at = groupEnd;
    }
}

// Gives the look at the start of the selection and, in varying, the heads of what differs
// elsewhere in it. An empty varying means one look throughout.
void CVkbbDoc::GetSelectionFontState(CVkbbFontState& state, QString& varying)
{
    varying.clear();
    const int mode = bbData.nSelMode;
    CVkbbPair cell = bbData.ptCur;
    std::int32_t position = bbData.nEditCaret;
    // The + 1 makes this the look of the first marked character rather than of the one before it.
    if (mode == 1)
        position = std::min(bbData.nEditSelFrom, bbData.nEditSelTo) + 1;
    if (mode == 2) {
        cell = {bbData.rectSel.left, bbData.rectSel.top};
        position = 0;
    }
    // Numbers are left unformatted, because formatting would change the text that the caret and
    // selection positions refer to.
    GetFontStateAt(GetDisplayText(cell.first, cell.second, true, false), position, state);
    if (mode == 0 || (mode == 1 && bbData.nEditSelFrom == bbData.nEditSelTo))
        return;
    if (mode == 1) {
        CollectVaryingCodes(GetDisplayText(cell.first, cell.second, true, false), bbData.nEditSelFrom,
                            bbData.nEditSelTo, state, varying);
        return;
    }
    QList<CVkbbRect> ranges = bbData.arArea;
    ranges.append(NormalizedRange());
    for (const CVkbbRect& r : ranges) {
        const int right = std::min(std::max(r.left, r.right), bbData.nColNum - 1);
        const int bottom = std::min(std::max(r.top, r.bottom), bbData.nRowNum - 1);
        for (int row = std::max(0, std::min(r.top, r.bottom)); row <= bottom; ++row)
            for (int column = std::max(0, std::min(r.left, r.right)); column <= right; ++column) {
                const QString text = GetDisplayText(column, row, true, false);
                // Cells without visible text are passed over, so their codes don't make a font
                // appear mixed.
                if (!StripCodes(text).isEmpty())
                    CollectVaryingCodes(text, 0, PlainWidth(text), state, varying);
            }
    }
}

void CVkbbView::ApplyFont(const LOGFONT& font, COLORREF color, const QString& fontCodes)
{
    if (!m_pDocument)
        return;
    if (m_pDocument->ApplyFontSpec(font, color, fontCodes))
        RedrawAllPanes(false);
    // The current cell is redrawn in both cases; after a change to marked text this is the only
    // redraw.
    const CVkbbPair cell = m_pDocument->bbData.ptCur;
    InvalidateCells(cell.first, cell.second, cell.first, cell.second);
}
