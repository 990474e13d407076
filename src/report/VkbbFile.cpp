/*
 * Loads and saves report documents as a flat archive in which a value is known only by its
 * position, so the read and write functions must list the same fields in the same order. LoadFile
 * and SaveFile choose the content by extension: QRX holds header, grid and formats, QRS the grid
 * alone. The readers test the archive's damaged flag, and a loading step replaces the object's
 * fields only after its own reads have succeeded. LoadFile turns that flag into one message at the
 * end, while a wrong signature or an empty grid brings its own.
 */
#include "report/VkbbArchive.h"
#include "report/VkbbData.h"

#include "data/VkFontHelper.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>

namespace {

// Far beyond any report anyone lays out, small enough that a crafted count cannot make a
// load take the machine's memory.
constexpr qint64 kMaxColumns = 16384;
constexpr qint64 kMaxRows = 1048576;
// Bytes that every cell and grid point of a report file takes at the least after its text.
constexpr qint64 kCellFormatBytes = 24 + 4 + 8;  // align and span pairs, background, number format
constexpr qint64 kPointBytes = 8 + 8;            // line styles, line colours
constexpr qint64 kVariableBytes = 1 + 1 + 4 + 1; // three empty texts and the type

class WaitCursor {
public:
    WaitCursor()
    {
        // Override cursors need a QGuiApplication. Under a plain core application the cast gives
        // null, nothing is pushed, and m_set keeps the destructor from popping a cursor this
        // object did not set.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors, so a copy would restore twice and take away a cursor that
    // belongs to someone else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};

void ShowFileError(const QString& text, QWidget* parent)
{
    VkMessageBox(text, MB_ICONEXCLAMATION, QString(), parent);
}

// Reads columns and rows, refusing an empty grid with its message; a count that no file of
// the rest's size could hold flags the archive damaged.
bool ReadGridSize(CVkbbArchiveReader& in, std::int32_t& columns, std::int32_t& rows, QWidget* parent)
{
    columns = in.ReadInt();
    // A failed read must not pass for an empty grid, so the flag is tested before the value. Zero
    // and negative counts both end here.
    if (!in.IsDamaged() && columns <= 0) {
        VkMessageBox(QStringLiteral("空文件！"), MB_OK, QString(), parent);
        return false;
    }
    rows = in.ReadInt();
    if (!in.IsDamaged() && rows <= 0) {
        VkMessageBox(QStringLiteral("空文件！"), MB_OK, QString(), parent);
        return false;
    }
    if (in.IsDamaged())
        return false;
    // 16384 columns by 1048576 rows would be 2^34 cells, more than 32 bits hold, so the product is
    // formed in qint64. These limits come before the size test below and before any caller
    // reserves memory.
    if (columns > kMaxColumns || rows > kMaxRows || qint64(columns) * rows > kMaxCells) {
        in.MarkDamaged();
        return false;
    }
    // One byte is the least a cell's text takes, so a grid of 100 by 50 needs at least 5000 more
    // bytes in the file.
    return in.CanHold(qint64(columns) * rows, 1);
}

QList<CVkbbPair> ReadPairs(CVkbbArchiveReader& in, qint64 count)
{
    QList<CVkbbPair> list;
    // The memory is reserved before the first read, so the caller must have checked count against
    // the file already. On damage the list comes back shorter than count, and the caller has to
    // look at the flag.
    list.reserve(count);
    for (qint64 i = 0; i < count && !in.IsDamaged(); ++i)
        list.append(in.ReadPair());
    return list;
}

QList<std::int32_t> ReadInts(CVkbbArchiveReader& in, qint64 count)
{
    QList<std::int32_t> list;
    list.reserve(count);
    for (qint64 i = 0; i < count && !in.IsDamaged(); ++i)
        list.append(in.ReadInt());
    return list;
}

// A counted list of ints (page breaks).
QList<std::int32_t> ReadCountedInts(CVkbbArchiveReader& in)
{
    const std::int32_t count = in.ReadInt();
    // The count comes straight from the file, so it is checked at 4 bytes an int before ReadInts
    // reserves for it. A refused count gives an empty list.
    return in.CanHold(count, 4) ? ReadInts(in, count) : QList<std::int32_t>();
}

void WriteCountedInts(CVkbbArchiveWriter& out, const QList<std::int32_t>& list)
{
    out.WriteInt(std::int32_t(list.size()));
    for (const std::int32_t value : list)
        out.WriteInt(value);
}

template <typename T>
T ElementOr(const QList<T>& list, qint64 index, const T& fallback)
{
    // Lets the save functions write a full grid even when a list is shorter than the grid, which
    // keeps later values at the positions the reader expects. The index must not be negative.
    return index < list.size() ? list[index] : fallback;
}

} // namespace

// ---- archive primitives ---------------------------------------------------------------

CVkbbPair CVkbbArchiveReader::ReadPair()
{
    // The first int gets its own statement so that the two reads plainly follow the file order.
    const std::int32_t first = ReadInt();
    return {first, ReadInt()};
}

CVkbbRect CVkbbArchiveReader::ReadRect()
{
    CVkbbRect rect;
    rect.left = ReadInt();
    rect.top = ReadInt();
    rect.right = ReadInt();
    rect.bottom = ReadInt();
    return rect;
}

void CVkbbArchiveWriter::WritePair(const CVkbbPair& pair)
{
    WriteInt(pair.first);
    WriteInt(pair.second);
}

void CVkbbArchiveWriter::WriteRect(const CVkbbRect& rect)
{
    WriteInt(rect.left);
    WriteInt(rect.top);
    WriteInt(rect.right);
    WriteInt(rect.bottom);
}

// ---- report and sub-table files -------------------------------------------------------

bool CVkbbData::LoadHeader(CVkbbArchiveReader& in, QWidget* parent)
{
    const QString signature = in.ReadText();
    if (in.IsDamaged())
        return false;
    if (signature != kSignature) {
        VkMessageBox(QStringLiteral("非Zelquin报表软件！"), MB_OK, QString(), parent);
        return false;
    }
    const QString writePassword = in.ReadText();
    const QString readPassword = in.ReadText();
    if (in.IsDamaged())
        return false;
    // Assigned together only after all three texts were read, so a header cut off in the middle
    // leaves the old passwords in place.
    sCopyRight = signature;
    sWritePsd = writePassword;
    sReadPsd = readPassword;
    return true;
}

bool CVkbbData::LoadGrid(CVkbbArchiveReader& in, QWidget* parent)
{
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    if (!ReadGridSize(in, columns, rows, parent))
        return false;
    QStringList cells;
    const qint64 count = qint64(columns) * rows;
    cells.reserve(count);
    for (qint64 i = 0; i < count && !in.IsDamaged(); ++i)
        cells.append(in.ReadText());
    if (in.IsDamaged())
        return false;
    // The formats stay with the cells they belong to; a grid of another size gets its own.
    if (columns != nColNum || rows != nRowNum)
        SetGridSize(columns, rows);
    // Set after the resize, so the new texts stand whatever SetGridSize did to the cell list.
    arCell = cells;
    return true;
}

void CVkbbData::SaveHeader(CVkbbArchiveWriter& out) const
{
    out.WriteText(sCopyRight);
    out.WriteText(sWritePsd);
    out.WriteText(sReadPsd);
}

void CVkbbData::SaveGrid(CVkbbArchiveWriter& out) const
{
    out.WriteInt(nColNum);
    out.WriteInt(nRowNum);
    const qint64 cells = qint64(std::max(nRowNum, 0)) * std::max(nColNum, 0);
    for (qint64 i = 0; i < cells; ++i)
        out.WriteText(ElementOr(arCell, i, QString()));
}

bool CVkbbData::ReadFormats(CVkbbArchiveReader& in)
{
    const qint64 cells = qint64(nColNum) * nRowNum;
    // Grid points are the corners of the cells, one more than the cells each way: 2 columns by 3
    // rows make 6 cells and 3 * 4 = 12 points.
    const qint64 points = qint64(nColNum + 1) * (nRowNum + 1);
    // One test covers the whole fixed part before anything is reserved. For 2 columns by 3 rows it
    // asks for 6 * 36 + 12 * 16 + 5 * 4 = 428 bytes.
    if (!in.CanHold(1, cells * kCellFormatBytes + points * kPointBytes + qint64(nColNum + nRowNum) * 4))
        return false;
    arAlign.clear();
    arSpanFrom.clear();
    arSpanTo.clear();
    arAlign.reserve(cells);
    arSpanFrom.reserve(cells);
    arSpanTo.reserve(cells);
    // These three pairs are interleaved cell by cell in the file, unlike the colours and number
    // formats, which follow as one complete run each.
    for (qint64 i = 0; i < cells && !in.IsDamaged(); ++i) {
        arAlign.append(in.ReadPair());
        arSpanFrom.append(in.ReadPair());
        arSpanTo.append(in.ReadPair());
    }
    arBackColor.clear();
    for (const std::int32_t colour : ReadInts(in, cells))
        arBackColor.append(COLORREF(colour));
    arNumFmt = ReadPairs(in, cells);
    arLineStyle = ReadPairs(in, points);
    arLineColor = ReadPairs(in, points);
    arColWidth = ReadInts(in, nColNum);
    arRowHeight = ReadInts(in, nRowNum);
    nLpFact = in.ReadInt();
    nScrFact = in.ReadInt();
    ptCur = in.ReadPair();
    nEditFirst = in.ReadInt();
    nEditCaret = in.ReadInt();
    nSelMode = in.ReadInt();
    nEditSelFrom = in.ReadInt();
    nEditSelTo = in.ReadInt();
    rectSel = in.ReadRect();
    // A rectangle is four ints, hence 16 bytes. Areas and variables are appended without clearing
    // the lists first, so this method expects a freshly made object, as LoadReportFile gives it.
    const std::int32_t areas = in.ReadInt();
    if (in.CanHold(areas, 16))
        for (std::int32_t i = 0; i < areas && !in.IsDamaged(); ++i)
            arArea.append(in.ReadRect());
    rectBound = in.ReadRect();
    rectStatic = in.ReadRect();
    sizePaper = in.ReadPair();
    arColBreak = ReadCountedInts(in);
    arRowBreak = ReadCountedInts(in);
    bIsRowFirst = in.ReadInt();
    const std::int32_t variables = in.ReadInt();
    if (in.CanHold(variables, kVariableBytes)) {
        for (std::int32_t i = 0; i < variables && !in.IsDamaged(); ++i) {
            CVkVar var;
            var.strName = in.ReadText();
            var.strFormula = in.ReadText();
            var.nType = in.ReadInt();
            var.strNote = in.ReadText();
            varTab.vars.append(var);
        }
    }
    // The swap has to wait until here because the orientation flag stands after the paper size in
    // the file. A landscape paper stored as (2100, 2970) becomes (2970, 2100) in memory, and
    // SaveReportFile turns it back.
    if (IsLandscapeFlag(bIsRowFirst))
        std::swap(sizePaper.first, sizePaper.second);
    return !in.IsDamaged();
}

bool CVkbbData::LoadReportFile(CVkbbArchiveReader& in, QWidget* parent)
{
    // Everything is read into a separate object, so a failure in any of the three steps leaves the
    // current report untouched.
    CVkbbData loaded;
    if (!loaded.LoadHeader(in, parent) || !loaded.LoadGrid(in, parent) || !loaded.ReadFormats(in))
        return false;
    AdoptReportFile(std::move(loaded));
    return true;
}

void CVkbbData::AdoptReportFile(CVkbbData&& loaded)
{
    // What the catalogue gives a report stays: its names, reporting number, consolidation
    // program and which table its variables belong to.
    loaded.sTabNa = sTabNa;
    loaded.srptNo = srptNo;
    loaded.sHzProg = sHzProg;
    loaded.sNa = sNa;
    loaded.varTab.nSoft = varTab.nSoft;
    loaded.varTab.nNo = varTab.nNo;
    loaded.varTab.nFlag = varTab.nFlag;
    CopyFrom(loaded);
    // Moved last, since the move empties the source and CopyFrom still has to see loaded complete.
    varTab = std::move(loaded.varTab);
}

void CVkbbData::SaveReportFile(CVkbbArchiveWriter& out) const
{
    SaveHeader(out);
    SaveGrid(out);
    // The cell and point counts follow the same formulas as ReadFormats, and every run below
    // writes exactly that many entries, with defaults where a list is too short. A changed run
    // here needs the same change there.
    const qint64 cells = qint64(std::max(nRowNum, 0)) * std::max(nColNum, 0);
    const qint64 points = qint64(std::max(nRowNum, 0) + 1) * (std::max(nColNum, 0) + 1);
    const CVkbbPair zero(0, 0);
    for (qint64 i = 0; i < cells; ++i) {
        out.WritePair(ElementOr(arAlign, i, zero));
        out.WritePair(ElementOr(arSpanFrom, i, zero));
        out.WritePair(ElementOr(arSpanTo, i, zero));
    }
    // The colour travels as a signed 32-bit int. The casts here and in ReadFormats keep its bits,
    // so it comes back the same.
    for (qint64 i = 0; i < cells; ++i)
        out.WriteInt(std::int32_t(ElementOr(arBackColor, i, kDefaultBackColor)));
    for (qint64 i = 0; i < cells; ++i)
        out.WritePair(ElementOr(arNumFmt, i, CVkbbPair(2, 2)));
    for (qint64 i = 0; i < points; ++i)
        out.WritePair(ElementOr(arLineStyle, i, CVkbbPair(1, 1)));
    for (qint64 i = 0; i < points; ++i)
        out.WritePair(ElementOr(arLineColor, i, CVkbbPair(kDefaultLineColor, kDefaultLineColor)));
    for (qint64 i = 0; i < std::max(nColNum, 0); ++i)
        out.WriteInt(ElementOr(arColWidth, i, kDefaultColWidth));
    for (qint64 i = 0; i < std::max(nRowNum, 0); ++i)
        out.WriteInt(ElementOr(arRowHeight, i, kDefaultRowHeight));
    out.WriteInt(nLpFact);
    out.WriteInt(nScrFact);
    out.WritePair(ptCur);
    out.WriteInt(nEditFirst);
    out.WriteInt(nEditCaret);
    out.WriteInt(nSelMode);
    out.WriteInt(nEditSelFrom);
    out.WriteInt(nEditSelTo);
    out.WriteRect(rectSel);
    out.WriteInt(std::int32_t(arArea.size()));
    for (const CVkbbRect& area : arArea)
        out.WriteRect(area);
    out.WriteRect(rectBound);
    out.WriteRect(rectStatic);
    // The file holds the paper as printed.
    if (IsLandscapeFlag(bIsRowFirst))
        out.WritePair({sizePaper.second, sizePaper.first});
    else
        out.WritePair(sizePaper);
    WriteCountedInts(out, arColBreak);
    WriteCountedInts(out, arRowBreak);
    out.WriteInt(bIsRowFirst);
    out.WriteInt(std::int32_t(varTab.vars.size()));
    for (const CVkVar& var : varTab.vars) {
        out.WriteText(var.strName);
        out.WriteText(var.strFormula);
        out.WriteInt(var.nType);
        out.WriteText(var.strNote);
    }
}

bool CVkbbData::LoadFile(const QString& path, bool headerOnly, QWidget* parent)
{
    const QString extension = CVkFontHelper::GetFileExtension(path);
    QFile file;
    // With headerOnly the extension does not matter. Otherwise an unsupported one is refused
    // before the file is opened, because the test stops at the first true part.
    if ((!headerOnly && extension != u"QRX" && extension != u"QRS") || !OpenPlainFileForReading(file, path)) {
        ShowFileError(QStringLiteral("打开文档失败。"), parent);
        return false;
    }
    // Each piece replaces the object only when it read all it needs.
    bool done = false;
    bool damaged = false;
    {
        WaitCursor wait;
        CVkbbArchiveReader in(file);
        if (headerOnly)
            done = LoadHeader(in, parent);
        else if (extension == u"QRX")
            done = LoadReportFile(in, parent);
        else
            done = LoadGrid(in, parent);
        // Copied out because the reader ends with this scope. The scope also ends the wait cursor,
        // so the message below appears with the normal pointer.
        damaged = in.IsDamaged();
    }
    if (damaged)
        ShowFileError(QStringLiteral("打开文档失败。"), parent);
    return done;
}

bool CVkbbData::SaveFile(const QString& path, QWidget* parent) const
{
    const QString extension = CVkFontHelper::GetFileExtension(path);
    if (extension != u"QRX" && extension != u"QRS") {
        ShowFileError(QStringLiteral("保存文档失败。"), parent);
        return false;
    }
    WholeFileWriter file(path);
    if (!file.Begin()) {
        // When the writer reports that the operation was declined, no error box follows; the
        // result is still false.
        if (!file.Declined())
            ShowFileError(QStringLiteral("无效的文件名。\n") + file.Failure(), parent);
        return false;
    }
    bool written = false;
    {
        WaitCursor wait;
        CVkbbArchiveWriter out(file);
        if (extension == u"QRX")
            SaveReportFile(out);
        else
            SaveGrid(out);
        // Commit runs only if no write failed, so a partly written archive is not committed.
        // Otherwise the writer is cancelled before its failure text is shown.
        written = !out.HasFailed() && file.Commit();
    }
    if (!written) {
        file.Cancel();
        ShowFileError(QStringLiteral("保存文档失败。\n") + file.Failure(), parent);
    }
    return written;
}
