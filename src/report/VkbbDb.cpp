/*
 * Moves a report between its in-memory form and the Jet tables bbInfo to bbInfo7, which hold the
 * header, layout, page breaks, sizes, formats, cells, sub-table cells and catalogue entries.
 * Loading starts with the header, because its row and column counts size the lists and bound the
 * positions the later steps accept. Whole-report loads fill a copy that replaces the report only
 * at the end. Saves check the text lengths first, then delete and reinsert the rows of each
 * written part inside one transaction. A cell is one string of separated layers: three from the
 * report, then the sub-table's text.
 */
#include "report/VkbbData.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"

#include <algorithm>
#include <optional>

namespace {

// Takes the place of an apostrophe in bbInfo5 text. WriteCells puts it in and LoadCellsFromDb
// turns it back, so both must use the same character.
const QChar kQuoteMark(0x0F);
// What closes every stored piece of the consolidation program, so its blanks survive.
const QString kPieceEnd = QStringLiteral(" \x0f");
// Compared with QString::size(), so the limit counts UTF-16 units, not bytes: a character outside
// the basic plane counts as two.
constexpr int kLayerColumnWidth = 250;
// Whole numbers of a text as "%d%d..." reads them; missing ones are 0.
QList<std::int32_t> ScanInts(const QString& text, int count)
{
    // Empty parts are dropped, so doubled blanks do not shift the numbers. "3  5" read with a
    // count of 4 gives 3, 5, 0, 0.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    QList<std::int32_t> values;
    for (int i = 0; i < count; ++i)
        values.append(i < parts.size() ? ScanDecimalInt(parts[i]) : 0);
    return values;
}

// The stored form of a pair, which ScanPair must be able to read back: two decimal numbers with
// one blank between them.
QString PairText(const CVkbbPair& pair)
{
    return QStringLiteral("%1 %2").arg(pair.first).arg(pair.second);
}

CVkbbPair ScanPair(const QString& text)
{
    const QList<std::int32_t> v = ScanInts(text, 2);
    return {v[0], v[1]};
}

// The order left, top, right, bottom is the stored format; ScanRect fills the rectangle by
// position, so the two must change together.
QString RectText(const CVkbbRect& rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom);
}

CVkbbRect ScanRect(const QString& text)
{
    const QList<std::int32_t> v = ScanInts(text, 4);
    return {v[0], v[1], v[2], v[3]};
}

// The sub-table text of a cell string: what follows its third separator, "" with fewer.
QString SubTableText(const QString& cell, bool wholeText)
{
    if (wholeText)
        return cell;
    // Starting at -1 makes the first search begin at index 0. With the separator written as |,
    // "a|b|c|d|e" has its third one at index 5 and gives "d|e": separators after the third stay in
    // the text.
    qsizetype at = -1;
    for (int i = 0; i < 3; ++i) {
        at = cell.indexOf(CVkbbData::kLayerSeparator, at + 1);
        if (at < 0)
            return QString();
    }
    return cell.mid(at + 1);
}

// Sub-table numbers are stored with backslashes, so a number has to pass through here before it is
// compared with or written to sSubNo. A second pass changes nothing, which lets WriteSubTable hand
// its converted number on to SaveCatalogueEntry.
QString StoredSubTableNumber(const QString& sSubNo)
{
    return QString(sSubNo).replace(u'/', u'\\');
}

// Runs write between the start of a transaction and its commit. If write throws, the commit is not
// reached and the exception goes on to the caller.
template <typename Write>
void InTransaction(JetDb& db, Write write)
{
    JetTransaction transaction(db);
    write();
    transaction.commit();
}

} // namespace

// ---- comparisons ----------------------------------------------------------------------

bool CVkbbData::IsHeaderEqual(const CVkbbData& o) const
{
    // Decides in SaveChangesToDb whether bbInfo is rewritten. sTabNa is not compared, because
    // WriteSubTable stores it on every save that has a sub-table number.
    return sNa == o.sNa && srptNo == o.srptNo && sCopyRight == o.sCopyRight && sWritePsd == o.sWritePsd
           && sReadPsd == o.sReadPsd && nRowNum == o.nRowNum && nColNum == o.nColNum;
}

bool CVkbbData::IsLayoutEqual(const CVkbbData& o) const
{
    return bIsRowFirst == o.bIsRowFirst && nScrFact == o.nScrFact && nLpFact == o.nLpFact && rectBound == o.rectBound
           && rectStatic == o.rectStatic && sizePaper == o.sizePaper;
}

bool CVkbbData::IsPageBreaksEqual(const CVkbbData& o) const
{
    return arColBreak == o.arColBreak && arRowBreak == o.arRowBreak;
}

// The counts need no comparison of their own here: lists of different length are already unequal.
bool CVkbbData::IsSizesEqual(const CVkbbData& o) const
{
    return arRowHeight == o.arRowHeight && arColWidth == o.arColWidth;
}

bool CVkbbData::IsFormatsEqual(const CVkbbData& o) const
{
    return nRowNum == o.nRowNum && nColNum == o.nColNum && arLineStyle == o.arLineStyle
           && arLineColor == o.arLineColor && arBackColor == o.arBackColor && arAlign == o.arAlign
           && arSpanFrom == o.arSpanFrom && arSpanTo == o.arSpanTo && arNumFmt == o.arNumFmt && sHzProg == o.sHzProg;
}

// The cells lie in one flat list, so equal lists do not prove an equal grid. Grids of 2 by 6 and 3
// by 4 both have 12 cells, yet the same index means another stored nx and ny.
bool CVkbbData::IsCellsEqual(const CVkbbData& o) const
{
    return nRowNum == o.nRowNum && nColNum == o.nColNum && arCell == o.arCell;
}

// Only the variables count. nSoft, nNo and nFlag are left out because WriteVariables sets them
// anew before each save.
bool CVkbbData::IsVariablesEqual(const CVkbbData& o) const
{
    return varTab.vars == o.varTab.vars;
}

// ---- reading --------------------------------------------------------------------------

bool CVkbbData::LoadHeaderFromDb(std::int32_t nNo, JetDb& db)
{
    // Without a row for nNo the method returns false before it touches a member, so the old header
    // stays.
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select rtrim(sNa),rtrim(sCopyRight),rtrim(sWritePsd),\t\trtrim(sReadPsd),nRowNum,nColNum "
                       "From bbInfo Where nNo=?"),
        {std::int64_t(nNo)});
    if (rs.isEOF())
        return false;
    sNa = rs.getText(0);
    sCopyRight = rs.getText(1);
    sWritePsd = rs.getText(2);
    sReadPsd = rs.getText(3);
    // The product in the check below is formed in 64 bits: 100000 rows by 100000 columns would
    // overflow 32 bits and could slip under the limit. A refused grid becomes 0 by 0, and the
    // later steps then skip the stored cells.
    nRowNum = rs.getLong(4);
    nColNum = rs.getLong(5);
    // A grid no report has would make every list below as large as the numbers say.
    if (nRowNum < 0 || nColNum < 0 || qint64(nRowNum) * nColNum > kMaxCells)
        nRowNum = nColNum = 0;
    // The table name starts out as the report name; LoadCatalogueEntry replaces it when a
    // sub-table has an entry of its own.
    sTabNa = sNa;
    return true;
}

bool CVkbbData::LoadLayoutFromDb(std::int32_t nNo, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select \trtrim(rectBound),rtrim(rectStatic),rtrim(sizePaper),\t\tbIsRowFirst,nScrFact,nLpFact "
                       "From bbInfo1 Where nNo=?"),
        {std::int64_t(nNo)});
    if (rs.isEOF())
        return false;
    rectBound = ScanRect(rs.getText(0));
    rectStatic = ScanRect(rs.getText(1));
    sizePaper = ScanPair(rs.getText(2));
    bIsRowFirst = rs.getLong(3);
    nScrFact = rs.getLong(4);
    nLpFact = rs.getLong(5);
    // The table holds the paper size as it is without the landscape flag. With the flag set, a
    // stored "2100 2970" becomes 2970 by 2100 in memory, and WriteLayout swaps it back. The flag
    // must therefore be read before this test.
    if (IsLandscapeFlag(bIsRowFirst))
        std::swap(sizePaper.first, sizePaper.second);
    // Cursor, edit and selection state is not stored. It is reset because positions from the
    // previous grid may not exist in the new one.
    ptCur = {0, 0};
    nEditFirst = nEditCaret = nSelMode = 0;
    rectSel = {};
    nEditSelFrom = nEditSelTo = 0;
    return true;
}

// Refills both break lists and returns the number of rows read. Flag "0" marks a column break; a
// row with another flag is taken as a row break.
int CVkbbData::LoadPageBreaksFromDb(std::int32_t nNo, JetDb& db)
{
    arColBreak.clear();
    arRowBreak.clear();
    arArea.clear();
    int rows = 0;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select rtrim(sFlg),rtrim(sValue) From bbInfo2 Where nNo=?"),
                                            {std::int64_t(nNo)});
         !rs.isEOF(); rs.moveNext(), ++rows)
        (rs.getText(0) == u"0" ? arColBreak : arRowBreak).append(ScanDecimalInt(rs.getText(1)));
    return rows;
}

int CVkbbData::LoadSizesFromDb(std::int32_t nNo, JetDb& db)
{
    // The fill value 0 goes only to entries that resize adds. Sizes already held stay until a
    // stored row overwrites them.
    arRowHeight.resize(std::max(nRowNum, 0), 0);
    arColWidth.resize(std::max(nColNum, 0), 0);
    int rows = 0;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select rtrim(sFlg),nxy,nValue From bbInfo3 Where nNo=?"),
                                            {std::int64_t(nNo)});
         !rs.isEOF(); rs.moveNext(), ++rows) {
        // Stored positions count from 1, so position 1 goes to index 0. Zero and negative
        // positions are skipped before they can become a negative index.
        const std::int32_t at = rs.getLong(1);
        if (at <= 0)
            continue;
        // A row's height never lands on a column, whatever the row count says.
        if (rs.getText(0) == u"1") {
            if (at <= nRowNum)
                arRowHeight[at - 1] = rs.getLong(2);
        } else if (at <= nColNum) {
            arColWidth[at - 1] = rs.getLong(2);
        }
    }
    return rows;
}

// Sets every format to its default, then lays the stored rows over it, and returns the number of
// rows read, skipped ones included. WriteFormats leaves default values out, so the defaults here
// and the values it tests against must stay the same; otherwise unwritten formats would come back
// changed.
int CVkbbData::LoadFormatsFromDb(std::int32_t nNo, JetDb& db)
{
    const int columns = std::max(nColNum, 0);
    const int rows = std::max(nRowNum, 0);
    const qsizetype cells = qsizetype(columns) * rows;
    // Line styles and colours belong to grid points, one more than the cells in each direction: 2
    // columns by 3 rows make 6 cells but 3 * 4 = 12 points.
    const qsizetype points = qsizetype(columns + 1) * (rows + 1);
    arLineStyle = QList<CVkbbPair>(points, CVkbbPair(1, 1));
    arLineColor = QList<CVkbbPair>(points, CVkbbPair(0, 0));
    arBackColor = QList<COLORREF>(cells, kDefaultBackColor);
    arAlign = QList<CVkbbPair>(cells, CVkbbPair(0, 0));
    arSpanFrom = arAlign;
    arSpanTo = arAlign;
    arNumFmt = QList<CVkbbPair>(cells, CVkbbPair(2, 2));
    sHzProg.clear();
    int read = 0;
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select rtrim(sFlg),rtrim(sValue),nx,ny From bbInfo4 Where nNo=? Order By nx,ny"),
             {std::int64_t(nNo)});
         !rs.isEOF(); rs.moveNext(), ++read) {
        const QString kind = rs.getText(0);
        const QString value = rs.getText(1);
        const int c = rs.getLong(2) - 1;
        const int r = rs.getLong(3) - 1;
        // Program pieces are stored with nx 0, so c is -1 here. They must be taken before the
        // range check, which would drop them. The query's order by nx, ny joins them in the
        // sequence in which they were written.
        if (kind == u"7") {
            sHzProg += value;
            continue;
        }
        const bool point = kind == u"0" || kind == u"1";
        // Kinds "0" and "1" may lie one step past the last cell. With 3 columns, nx 4 gives c 3,
        // which is valid for a point and skipped for a cell.
        if (c < 0 || r < 0 || c >= columns + (point ? 1 : 0) || r >= rows + (point ? 1 : 0))
            continue;
        const qsizetype cell = qsizetype(r) * columns + c;
        if (kind == u"0")
            arLineStyle[PointIndex(c, r)] = ScanPair(value);
        else if (kind == u"1")
            arLineColor[PointIndex(c, r)] = ScanPair(value);
        else if (kind == u"2")
            arBackColor[cell] = COLORREF(ScanDecimalInt(value));
        else if (kind == u"3")
            arAlign[cell] = ScanPair(value);
        else if (kind == u"4")
            arSpanFrom[cell] = ScanPair(value);
        else if (kind == u"5")
            arSpanTo[cell] = ScanPair(value);
        else if (kind == u"6")
            arNumFmt[cell] = ScanPair(value);
    }
    // The end marks come out only after joining. Until then they keep rtrim in the query from
    // cutting blanks at the end of a piece.
    sHzProg.remove(kPieceEnd);
    return read;
}

// Builds each cell from layers 0, 1 and 2 in that order, since text is only ever appended. A
// separator goes in before layers 1 and 2 for all cells, with or without a stored row, so an empty
// layer keeps its place.
void CVkbbData::LoadCellsFromDb(std::int32_t nNo, JetDb& db)
{
    const int columns = std::max(nColNum, 0);
    const int rows = std::max(nRowNum, 0);
    arCell = QStringList(qsizetype(columns) * rows);
    for (int layer = 0; layer < 3; ++layer) {
        if (layer > 0)
            for (QString& cell : arCell)
                AppendLayerSeparator(cell);
        for (JetRecordset rs = db.OpenRecordset(
                 QStringLiteral("Select rtrim(sValue),nx,ny From bbInfo5 Where nNo=? And sFlg=?"),
                 {std::int64_t(nNo), QString::number(layer)});
             !rs.isEOF(); rs.moveNext()) {
            const int c = rs.getLong(1) - 1;
            const int r = rs.getLong(2) - 1;
            if (c >= 0 && r >= 0 && c < columns && r < rows)
                arCell[CellIndex(c, r)] += QString(rs.getText(0)).replace(kQuoteMark, u'\'');
        }
    }
}

// Adds the sub-table's text to the cells. With replace, a cell holds that text alone; without it,
// the text goes behind a further separator, as the fourth layer that SubTableText cuts out again.
// The second form expects LoadCellsFromDb to have run just before.
void CVkbbData::LoadSubTableFromDb(std::int32_t nNo, const QString& sSubNo, bool replace, JetDb& db)
{
    const int columns = std::max(nColNum, 0);
    const int rows = std::max(nRowNum, 0);
    // A header-only load does not run LoadCellsFromDb, so the list may still have the size of the
    // previous grid and must be fitted before CellIndex is used.
    arCell.resize(qsizetype(columns) * rows);
    for (QString& cell : arCell) {
        if (replace)
            cell.clear();
        else
            AppendLayerSeparator(cell);
    }
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select rtrim(sValue),nx,ny From bbInfo6 Where nNo=? And sSubNo=?"),
             {std::int64_t(nNo), StoredSubTableNumber(sSubNo)});
         !rs.isEOF(); rs.moveNext()) {
        const int c = rs.getLong(1) - 1;
        const int r = rs.getLong(2) - 1;
        if (c >= 0 && r >= 0 && c < columns && r < rows)
            arCell[CellIndex(c, r)] += rs.getText(0);
    }
    LoadCatalogueEntry(nNo, sSubNo, db);
}

// Takes the name and reporting number from the catalogue. An empty sSubNo means the report itself
// and sets sNa; any other sets sTabNa. Without an entry all three members keep their values.
bool CVkbbData::LoadCatalogueEntry(std::int32_t nNo, const QString& sSubNo, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select rtrim(sNa),rtrim(srptNo) From bbInfo7 Where nNo=? And sSubNo=?"),
        {std::int64_t(nNo), StoredSubTableNumber(sSubNo)});
    if (rs.isEOF())
        return false;
    (sSubNo.isEmpty() ? sNa : sTabNa) = rs.getText(0);
    srptNo = rs.getText(1);
    return true;
}

// With headerOnly, the layout, breaks, sizes, formats, report cells and variables are not read,
// and a sub-table's text then fills the cells alone. Such cells need wholeText when the sub-table
// is saved, because they have no third separator to cut at.
bool CVkbbData::LoadFromDb(std::int32_t nNo, const QString& sSubNo, bool headerOnly, JetDb& db)
{
    // Read into a copy, so an engine error half-way leaves this report as it was.
    CVkbbData loaded(*this);
    loaded.LoadHeaderFromDb(nNo, db);
    if (!headerOnly) {
        loaded.LoadLayoutFromDb(nNo, db);
        loaded.LoadPageBreaksFromDb(nNo, db);
        loaded.LoadSizesFromDb(nNo, db);
        loaded.LoadFormatsFromDb(nNo, db);
        loaded.LoadCellsFromDb(nNo, db);
    }
    if (!sSubNo.isEmpty()) {
        loaded.LoadSubTableFromDb(nNo, sSubNo, headerOnly, db);
    } else {
        // The report's own reporting number, which its next save writes back.
        JetRecordset entry = db.OpenRecordset(
            QStringLiteral("Select rtrim(srptNo) From bbInfo7 Where nNo=? And sSubNo=''"), {std::int64_t(nNo)});
        loaded.srptNo = entry.isEOF() ? QString() : entry.getText(0);
    }
    // varTab is assigned explicitly here and again at the end, so the result does not depend on
    // what copying a report does with it. The three identifying fields are set before Load runs.
    loaded.varTab = varTab;
    loaded.varTab.nSoft = 3;
    loaded.varTab.nNo = nNo;
    loaded.varTab.nFlag = 0;
    if (!headerOnly) {
        loaded.varTab.vars.clear();
        loaded.varTab.Load(db);
    }
    *this = loaded;
    varTab = loaded.varTab;
    return true;
}

// Loads the report or sub-table that a reference names, from the given year file or, when it names
// none, from db, which must then be open. Only header, cells and catalogue entry are read. A false
// return leaves this report unchanged.
bool CVkbbData::LoadByReference(const QString& reference, JetDb& db)
{
    QString yearFile;
    std::int32_t nNo = 0;
    QString sSubNo;
    if (CVkFontHelper::ParseReportPath(reference, yearFile, nNo, sSubNo) != 1)
        return false;
    // Declared outside the branch because source may point into it; the year file has to stay open
    // until the last read below.
    std::optional<JetDb> own;
    JetDb* source = &db;
    if (!yearFile.isEmpty()) {
        own.emplace();
        try {
            own->Open(yearFile, true);
        } catch (const JetError& error) {
            // A year file another operator holds is busy, not missing: the calculation says so
            // and offers 重试.
            PassOnBusyFile(error);
            return false;
        }
        source = &*own;
    } else if (!db.IsOpen()) {
        return false;
    }
    CVkbbData loaded(*this);
    // A report or sub-table the catalogue does not hold is missing, as a missing file is: its
    // cells are not read as empty ones.
    if (!loaded.LoadHeaderFromDb(nNo, *source))
        return false;
    if (!sSubNo.isEmpty() &&
        source->OpenRecordset(QStringLiteral("Select nNo From bbInfo7 Where nNo=? And sSubNo=?"),
                              {std::int64_t(nNo), StoredSubTableNumber(sSubNo)})
            .isEOF())
        return false;
    loaded.LoadSubTableFromDb(nNo, sSubNo, true, *source);
    *this = loaded;
    return true;
}

// ---- writing --------------------------------------------------------------------------

QStringList CVkbbData::SplitProgram(const QString& program)
{
    QStringList pieces;
    QString piece;
    int bytes = 0;
    for (qsizetype at = 0; at < program.size();) {
        // A surrogate pair is taken as one character, so a piece never ends between its halves.
        const qsizetype length = program[at].isHighSurrogate() && at + 1 < program.size() ? 2 : 1;
        const QStringView ch = QStringView(program).mid(at, length);
        piece += ch;
        bytes += Gb18030Width(ch);
        at += length;
        // A piece closes with the character that takes it past 26 bytes: after 27 one-byte
        // characters, or after 14 two-byte ones at 28 bytes. The count restarts with each piece
        // and leaves out the end mark, which WriteFormats adds.
        if (bytes > 26) {
            pieces.append(piece);
            piece.clear();
            bytes = 0;
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// Looks at just the parts the caller is about to write, row by row, and stops at the first cell
// that is too long, naming it in a message. The saves call it before they open a transaction, so
// none is held while the message waits for an answer.
bool CVkbbData::CheckStoredLengths(bool parentLayers, bool subTable, bool wholeText, QWidget* parent) const
{
    for (int r = 0; r < nRowNum; ++r) {
        for (int c = 0; c < nColNum; ++c) {
            // Measuring before WriteCells replaces the apostrophes is enough, as that swaps one
            // character for one and keeps the length.
            const QString cell = GetCell(c, r);
            bool fits = !subTable || SubTableText(cell, wholeText).size() <= kLayerColumnWidth;
            for (int layer = 0; parentLayers && layer < 3; ++layer)
                fits = fits && GetLayer(cell, layer).size() <= kLayerColumnWidth;
            if (!fits) {
                VkMessageBox(QStringLiteral("单元格%1%2的内容超过%3个字符，报表不能保存！")
                                 .arg(ColumnNumberToLetters(c))
                                 .arg(r + 1)
                                 .arg(kLayerColumnWidth),
                             MB_ICONEXCLAMATION, QString(), parent);
                return false;
            }
        }
    }
    return true;
}

// Needs the caller's transaction, since it deletes the row before inserting it. With parentEntry
// the catalogue entry is replaced as a whole; without it only the name is updated, and an entry is
// inserted if the update touched no row.
void CVkbbData::WriteHeader(std::int32_t nNo, JetDb& db, bool parentEntry) const
{
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo Where nNo=?"), {std::int64_t(nNo)});
    ExecOrThrow(db,
         QStringLiteral("Insert into bbInfo(nNo,sNa,sCopyRight,sWritePsd,\t\tsReadPsd,nRowNum,nColNum) "
                        "Values(?,?,?,?,?,?,?)"),
         {std::int64_t(nNo), sNa, sCopyRight, sWritePsd, sReadPsd, std::int64_t(nRowNum), std::int64_t(nColNum)});
    if (parentEntry) {
        SaveCatalogueEntry(nNo, QString(), db);
        return;
    }
    // Open on a sub-table, the report holds the sub-table's reporting number: the report's
    // own entry takes the name only.
    if (db.Execute(QStringLiteral("Update bbInfo7 Set sNa=? Where nNo=? And sSubNo=''"), {sNa, std::int64_t(nNo)},
                   dbFailOnError)
        == 0)
        ExecOrThrow(db, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) \t\tValues(?,'',?,'')"),
             {std::int64_t(nNo), sNa});
}

void CVkbbData::WriteLayout(std::int32_t nNo, JetDb& db) const
{
    // Undoes the swap of LoadLayoutFromDb in a local copy, so the report in memory keeps its
    // landscape size. Without this, each save and load would turn the paper once more.
    const CVkbbPair paper = IsLandscapeFlag(bIsRowFirst) ? CVkbbPair(sizePaper.second, sizePaper.first) : sizePaper;
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo1 Where nNo=?"), {std::int64_t(nNo)});
    ExecOrThrow(db,
         QStringLiteral("Insert into bbInfo1(nNo,bIsRowFirst,nScrFact,nLpFact,\t\trectBound,rectStatic,sizePaper) "
                        "Values(?,?,?,?,?,?,?)"),
         {std::int64_t(nNo), std::int64_t(bIsRowFirst), std::int64_t(nScrFact), std::int64_t(nLpFact),
          RectText(rectBound), RectText(rectStatic), PairText(paper)});
}

void CVkbbData::WritePageBreaks(std::int32_t nNo, JetDb& db) const
{
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo2 Where nNo=?"), {std::int64_t(nNo)});
    const QString insert = QStringLiteral("Insert into bbInfo2(nNo,sFlg,sValue) Values(?,?,?)");
    for (const std::int32_t at : arColBreak)
        ExecOrThrow(db, insert, {std::int64_t(nNo), QStringLiteral("0"), QString::number(at)});
    for (const std::int32_t at : arRowBreak)
        ExecOrThrow(db, insert, {std::int64_t(nNo), QStringLiteral("1"), QString::number(at)});
}

void CVkbbData::WriteSizes(std::int32_t nNo, JetDb& db) const
{
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo3 Where nNo=?"), {std::int64_t(nNo)});
    const QString insert = QStringLiteral("Insert into bbInfo3(nNo,sFlg,nxy,nValue) Values(?,?,?,?)");
    // Positions are written from 1 and zero sizes are written too, so a later load overwrites each
    // entry. Flags "1" for rows and "0" for columns must match LoadSizesFromDb.
    for (qsizetype i = 0; i < arRowHeight.size(); ++i)
        ExecOrThrow(db, insert, {std::int64_t(nNo), QStringLiteral("1"), std::int64_t(i + 1), std::int64_t(arRowHeight[i])});
    for (qsizetype i = 0; i < arColWidth.size(); ++i)
        ExecOrThrow(db, insert, {std::int64_t(nNo), QStringLiteral("0"), std::int64_t(i + 1), std::int64_t(arColWidth[i])});
}

// Stores only what differs from the defaults of LoadFormatsFromDb, which keeps a plain cell free
// of rows. A list shorter than the grid is allowed: its absent entries count as defaults.
void CVkbbData::WriteFormats(std::int32_t nNo, JetDb& db) const
{
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo4 Where nNo=?"), {std::int64_t(nNo)});
    const QString insert = QStringLiteral("Insert into bbInfo4(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
    auto row = [&](const char* kind, int c, int r, const QString& value) {
        ExecOrThrow(db, insert, {std::int64_t(nNo), QString::fromLatin1(kind), std::int64_t(c), std::int64_t(r), value});
    };
    const CVkbbPair zero(0, 0);
    // Both loops run one step past the last cell to reach the points on the right and bottom
    // edges. The test further down then leaves out the cell formats there.
    for (int r = 0; r <= std::max(nRowNum, 0); ++r) {
        for (int c = 0; c <= std::max(nColNum, 0); ++c) {
            const qsizetype point = PointIndex(c, r);
            if (point < arLineStyle.size() && arLineStyle[point] != CVkbbPair(1, 1))
                row("0", c + 1, r + 1, PairText(arLineStyle[point]));
            if (point < arLineColor.size() && arLineColor[point] != zero)
                row("1", c + 1, r + 1, PairText(arLineColor[point]));
            if (r >= nRowNum || c >= nColNum)
                continue;
            const qsizetype cell = CellIndex(c, r);
            if (cell < arBackColor.size() && arBackColor[cell] != kDefaultBackColor)
                row("2", c + 1, r + 1, QString::number(std::int32_t(arBackColor[cell])));
            if (cell < arAlign.size() && arAlign[cell] != zero)
                row("3", c + 1, r + 1, PairText(arAlign[cell]));
            if (cell < arSpanFrom.size() && arSpanFrom[cell] != zero)
                row("4", c + 1, r + 1, PairText(arSpanFrom[cell]));
            if (cell < arSpanTo.size() && arSpanTo[cell] != zero)
                row("5", c + 1, r + 1, PairText(arSpanTo[cell]));
            if (cell < arNumFmt.size() && arNumFmt[cell] != CVkbbPair(2, 2))
                row("6", c + 1, r + 1, PairText(arNumFmt[cell]));
        }
    }
    const QStringList pieces = SplitProgram(sHzProg);
    // Column 0 keeps the pieces apart from real positions, and ny carries their sequence from 0.
    // The loader depends on both.
    for (qsizetype i = 0; i < pieces.size(); ++i)
        row("7", 0, int(i), pieces[i] + kPieceEnd);
}

void CVkbbData::WriteCells(std::int32_t nNo, JetDb& db) const
{
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo5 Where nNo=?"), {std::int64_t(nNo)});
    const QString insert = QStringLiteral("Insert into bbInfo5(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
    for (int r = 0; r < nRowNum; ++r) {
        for (int c = 0; c < nColNum; ++c) {
            const QString cell = GetCell(c, r);
            for (int layer = 0; layer < 3; ++layer) {
                const QString text = GetLayer(cell, layer);
                // An empty layer gets no row, because loading puts its separator back anyway. A
                // cell with layers "A", "" and "C" is stored as rows for flags 0 and 2 and comes
                // back with both separators.
                if (!text.isEmpty())
                    ExecOrThrow(db, insert,
                         {std::int64_t(nNo), QString::number(layer), std::int64_t(c + 1), std::int64_t(r + 1),
                          QString(text).replace(u'\'', kQuoteMark)});
            }
        }
    }
}

// Replaces the rows of one sub-table and its catalogue entry. wholeText must fit the way the cells
// were loaded: true when they hold the sub-table's text alone, false when it follows the report's
// three layers. The text is stored as it is, without the apostrophe replacement of bbInfo5.
void CVkbbData::WriteSubTable(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db) const
{
    const QString number = StoredSubTableNumber(sSubNo);
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo6 Where nNo=? And sSubNo=?"), {std::int64_t(nNo), number});
    const QString insert = QStringLiteral("Insert into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)");
    for (int r = 0; r < nRowNum; ++r) {
        for (int c = 0; c < nColNum; ++c) {
            const QString text = SubTableText(GetCell(c, r), wholeText);
            if (!text.isEmpty())
                ExecOrThrow(db, insert, {std::int64_t(nNo), number, std::int64_t(c + 1), std::int64_t(r + 1), text});
        }
    }
    SaveCatalogueEntry(nNo, number, db);
}

// Not const, as it marks varTab with this report's number before saving. Callers keep a copy to
// put back if the save fails.
void CVkbbData::WriteVariables(std::int32_t nNo, JetDb& db)
{
    varTab.nSoft = 3;
    varTab.nNo = nNo;
    varTab.nFlag = 0;
    varTab.Save(db);
}

void CVkbbData::SaveCatalogueEntry(std::int32_t nNo, const QString& sSubNo, JetDb& db) const
{
    const QString number = StoredSubTableNumber(sSubNo);
    // Keeps delete and insert together when the method is called on its own. Called from
    // WriteHeader or WriteSubTable during a save, this transaction lies inside the caller's.
    JetTransaction transaction(db);
    ExecOrThrow(db, QStringLiteral("Delete From bbInfo7 Where nNo=? And sSubNo=?"), {std::int64_t(nNo), number});
    ExecOrThrow(db, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) \t\tValues(?,?,?,?)"),
         {std::int64_t(nNo), number, number.isEmpty() ? sNa : sTabNa, srptNo});
    transaction.commit();
}

void CVkbbData::SaveHeaderToDb(std::int32_t nNo, JetDb& db) const
{
    InTransaction(db, [&] { WriteHeader(nNo, db, true); });
}

void CVkbbData::SaveLayoutToDb(std::int32_t nNo, JetDb& db) const
{
    InTransaction(db, [&] { WriteLayout(nNo, db); });
}

void CVkbbData::SavePageBreaksToDb(std::int32_t nNo, JetDb& db) const
{
    InTransaction(db, [&] { WritePageBreaks(nNo, db); });
}

void CVkbbData::SaveSizesToDb(std::int32_t nNo, JetDb& db) const
{
    InTransaction(db, [&] { WriteSizes(nNo, db); });
}

void CVkbbData::SaveFormatsToDb(std::int32_t nNo, JetDb& db) const
{
    InTransaction(db, [&] { WriteFormats(nNo, db); });
}

bool CVkbbData::SaveCellsToDb(std::int32_t nNo, JetDb& db, QWidget* parent) const
{
    // Checks the report's three layers only; sub-table text is not written here, so its length
    // does not matter.
    if (!CheckStoredLengths(true, false, false, parent))
        return false;
    JetTransaction transaction(db);
    WriteCells(nNo, db);
    transaction.commit();
    return true;
}

bool CVkbbData::SaveSubTableToDb(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db,
                                 QWidget* parent) const
{
    if (!CheckStoredLengths(false, true, wholeText, parent))
        return false;
    JetTransaction transaction(db);
    WriteSubTable(nNo, sSubNo, wholeText, db);
    transaction.commit();
    return true;
}

// Writes every part, and the sub-table as well if sSubNo is given. All of it shares one
// transaction, so an exception at any step means that the commit is never reached. Returns false
// only when a text is too long, before anything is written.
bool CVkbbData::SaveToDb(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db, QWidget* parent)
{
    if (!CheckStoredLengths(true, !sSubNo.isEmpty(), wholeText, parent))
        return false;
    // Kept because WriteVariables changes varTab in memory, which the database transaction does
    // not cover. On an exception the old table is put back and the error passed on.
    const CVkVarTab before = varTab;
    try {
        JetTransaction transaction(db);
        WriteHeader(nNo, db, sSubNo.isEmpty());
        WriteLayout(nNo, db);
        WritePageBreaks(nNo, db);
        WriteSizes(nNo, db);
        WriteFormats(nNo, db);
        WriteCells(nNo, db);
        if (!sSubNo.isEmpty())
            WriteSubTable(nNo, sSubNo, wholeText, db);
        WriteVariables(nNo, db);
        transaction.commit();
    } catch (...) {
        varTab = before;
        throw;
    }
    return true;
}

// Writes only the parts that differ from opened, the report as it was before editing; without
// compare it writes them all. The sub-table is written whenever sSubNo is given, even if nothing
// has changed, and its text is taken from behind the third separator.
bool CVkbbData::SaveChangesToDb(const CVkbbData& opened, bool compare, std::int32_t nNo, const QString& sSubNo,
                                JetDb& db, QWidget* parent)
{
    // Worked out once and used for both the length check and the write, so the report's layers are
    // never written unchecked, and unchanged ones cannot block the save.
    const bool cells = !compare || !IsCellsEqual(opened);
    if (!CheckStoredLengths(cells, !sSubNo.isEmpty(), false, parent))
        return false;
    const CVkVarTab before = varTab;
    try {
        JetTransaction transaction(db);
        if (!compare || !IsHeaderEqual(opened))
            WriteHeader(nNo, db, sSubNo.isEmpty());
        if (!compare || !IsLayoutEqual(opened))
            WriteLayout(nNo, db);
        if (!compare || !IsPageBreaksEqual(opened))
            WritePageBreaks(nNo, db);
        if (!compare || !IsSizesEqual(opened))
            WriteSizes(nNo, db);
        if (!compare || !IsFormatsEqual(opened))
            WriteFormats(nNo, db);
        if (cells)
            WriteCells(nNo, db);
        if (!sSubNo.isEmpty())
            WriteSubTable(nNo, sSubNo, false, db);
        if (!compare || !IsVariablesEqual(opened))
            WriteVariables(nNo, db);
        transaction.commit();
    } catch (...) {
        varTab = before;
        throw;
    }
    return true;
}
