#pragma once

#include "data/TextUtil.h"
#include "formula/VkVarTab.h"
#include "platform/GdiTypes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

class CVkbbArchiveReader;
class CVkbbArchiveWriter;
class JetDb;
class QWidget;

// Two 32-bit values whose meaning depends on the member (column and row, first and second
// line of a grid point, minimum and maximum decimals ...).
using CVkbbPair = std::pair<std::int32_t, std::int32_t>;

// Four 32-bit values in the stored order left, top, right, bottom.
struct CVkbbRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const CVkbbRect&) const = default;
};

// The most cells a report may have; a file or a stored report claiming more is refused.
inline constexpr qint64 kMaxCells = 4194304;
// The editor's font markup in a cell text: ESC opens a code, FS closes it.
inline constexpr QChar kEscChar(0x1B);
inline constexpr QChar kFsChar(0x1C);

// One report in memory: the grid of layered cell strings, the formats of every cell and of
// every grid point, sizes, print settings, the editor's cursor and selection, and the report
// variables. Cell (c, r) is element r * nColNum + c of every per-cell array; grid point (c, r)
// is element r * (nColNum + 1) + c of every per-point array. Loads and edits keep all of them
// sized together.
//
// A cell string holds up to four layers separated by the character 0x01: 0 the parent-table
// text (may begin with the editor's font markup: ESC, a letter, an optional value, FS),
// 1 the fetch formula, 2 the audit formula, 3 the sub-table text.
//
// Texts are QString here; report files hold them as GB18030 bytes (VkbbFile.cpp).
class CVkbbData {
public:
    static const QString kSignature;  // "Vkbb-> 1.0"

    // What a cell or grid point gets when the grid grows (SetGridSize).
    static constexpr std::int32_t kDefaultRowHeight = 80;
    static constexpr std::int32_t kDefaultColWidth = 200;
    static constexpr COLORREF kDefaultLineColor = 0xC0C0C0;
    static constexpr COLORREF kDefaultBackColor = 0xFFFFFF;

    CVkbbData();
    virtual ~CVkbbData() = default;
    // Copies leave the report variables out: a copy's table is empty, module 0, number 0.
    CVkbbData(const CVkbbData& other);
    CVkbbData& operator=(const CVkbbData& other);

    int CellIndex(int column, int row) const { return row * nColNum + column; }
    int PointIndex(int column, int row) const { return row * (nColNum + 1) + column; }
    // The cell string of (column, row); "" outside the grid.
    QString GetCell(int column, int row) const;
    // Sets the grid to columns x rows: every cell and grid point that stays keeps its string
    // and formats at the same (column, row); new ones get the defaults above.
    void SetGridSize(int columns, int rows);

    // Block texts: cells of a row separated by a tab, each row ended by a line feed, the
    // character 0x03 standing for a cell left unchanged.
    //
    // Writes the block into the cells from (column, row), skipping cells outside the grid,
    // and returns what it replaced in the same form (pasting it back undoes the paste).
    QString PasteText(const QString& text, int column, int row);
    // The bounding rectangle of the cells whose strings differ from `other`'s over the
    // common size, and other's strings of it (0x03 where equal); "" when none differ.
    QString GetChangedText(const CVkbbData& other, CVkbbRect& rect) const;
    // Rows and columns of a block text: rows are its line feeds, columns one more than the
    // most tabs in a row; a text with neither is one cell.
    static void MeasureBlockText(const QString& text, int& rows, int& columns);

    // Layers.
    static constexpr QChar kLayerSeparator = kCellLayerSeparator;
    // Field `layer` of a cell string as stored, font markup and all; "" when it has fewer.
    static QString GetLayer(const QString& cell, int layer);
    // True when the cell string has a field `layer` (that many separators or more).
    static bool HasLayer(const QString& cell, int layer);
    // Starts the next layer of a cell string (an empty one until text is appended).
    static void AppendLayerSeparator(QString& cell) { cell += kLayerSeparator; }
    // Drops empty layers at the end: a file keeps such a cell as one with those layers missing.
    static void DropEmptyTrailingLayers(QString& cell);
    // Field `layer` of a cell string with the font markup removed; "" when it has fewer.
    static QString GetPlainLayer(const QString& cell, int layer);
    // Replaces one layer of a cell string. A cell whose parent text (markup and "," aside)
    // is not empty never takes a sub-table text, and loses it when layer 0 is written.
    // Layers above 0 are stored without markup; missing layers before `layer` are added empty.
    static void SetCellLayer(QString& cell, const QString& text, int layer);
    // The font markup before the first visible character of a text.
    static QString LeadingCodes(const QString& text);
    // The text without its font markup.
    static QString StripCodes(const QString& text);
    // Layer `layer` of every cell, row by row (GetPlainLayer).
    void GetLayerArray(QStringList& array, int layer) const;
    // Writes each element into that layer of its cell (SetCellLayer); for layer 0 the cell's
    // leading markup stays in front. An array of another size than rows x columns changes
    // nothing.
    void MergeLayerArray(const QStringList& array, int layer);

    // What is wrong with the form of a fetch or audit formula ("第 8 个字符处：函数无右括号！"),
    // "" when it reads (a blank one too).
    static QString FormulaFormError(const QString& formula);
    // Every cell of the layer (1 fetch, 2 audit) whose formula does not read, each as
    // "B5：yjm(\"6602\"\n    第 11 个字符处：函数无右括号！".
    QStringList MalformedFormulas(int layer) const;
    // The formulas that refer to a cell an insertion or deletion moves: a cell at or right of
    // `column` when `columns` is not 0, at or below `row` when `rows` is not 0. Fetch and
    // audit formulas and report variables, each as "B5 取数公式：sum(\"C2:C3\")" (a variable
    // as "变量 #name：formula") with the cell where the formula stands after the change (a
    // formula deleted with its cell is left out). References are cell names such as C3 or
    // C2:C3 in the text.
    QStringList FormulasReferringToMovedCells(int column, int row, int columns, int rows, bool deletion) const;

    // Report files (extension QRX: the whole report but name, reporting number, consolidation
    // program and the variable table's module and number) and sub-table files (QRS: sizes and
    // cell strings). Extensions compare ignoring case. A failed load shows why and leaves the
    // object as it was; a failed save keeps the file that was there.
    //
    // headerOnly reads the signature and the two passwords only.
    bool LoadFile(const QString& path, bool headerOnly = false, QWidget* parent = nullptr);
    // Writes under a temporary name and renames when complete; another extension is refused.
    bool SaveFile(const QString& path, QWidget* parent = nullptr) const;

    // The pieces, on an open archive. A load that fails leaves the object unchanged; a
    // wrong signature or an empty grid has shown its message, a damaged archive is flagged
    // on the reader and left to the caller to report.
    bool LoadHeader(CVkbbArchiveReader& in, QWidget* parent = nullptr);
    bool LoadGrid(CVkbbArchiveReader& in, QWidget* parent = nullptr);
    bool LoadReportFile(CVkbbArchiveReader& in, QWidget* parent = nullptr);
    void SaveHeader(CVkbbArchiveWriter& out) const;
    void SaveGrid(CVkbbArchiveWriter& out) const;
    void SaveReportFile(CVkbbArchiveWriter& out) const;

    // The report tables of a year database (bbInfo to bbInfo7, VKVAR), for report nNo and its
    // sub-table sSubNo (levels joined by "\"; "/" is taken for "\" when saving; "" the
    // report itself). Engine errors raise. Every save runs in one transaction: a refusal
    // leaves every table as it was. A layer longer than its column is refused before anything
    // is written, with a message naming the cell.
    //
    // The whole report, then the sub-table's own texts as layer 3 (with headerOnly: the
    // header and the sub-table's texts alone). A number without rows is no failure.
    bool LoadFromDb(std::int32_t nNo, const QString& sSubNo, bool headerOnly, JetDb& db);
    // Every part; wholeText stores whole cell strings as the sub-table's texts.
    bool SaveToDb(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db, QWidget* parent = nullptr);
    // With compare, only the parts that differ from the opening copy, the sub-table's layer
    // 3 always, the variables unless equal.
    bool SaveChangesToDb(const CVkbbData& opened, bool compare, std::int32_t nNo, const QString& sSubNo, JetDb& db,
                         QWidget* parent = nullptr);
    // A reference "year file\number\sub-table levels" ("/" or "\"); without a year file the
    // given database. Gives the sub-table's size and own texts only.
    bool LoadByReference(const QString& reference, JetDb& db);

    bool LoadHeaderFromDb(std::int32_t nNo, JetDb& db);
    bool LoadLayoutFromDb(std::int32_t nNo, JetDb& db);
    int LoadPageBreaksFromDb(std::int32_t nNo, JetDb& db);
    int LoadSizesFromDb(std::int32_t nNo, JetDb& db);
    int LoadFormatsFromDb(std::int32_t nNo, JetDb& db);
    void LoadCellsFromDb(std::int32_t nNo, JetDb& db);
    // replace: the texts are the whole cell strings; else they are appended as layer 3.
    void LoadSubTableFromDb(std::int32_t nNo, const QString& sSubNo, bool replace, JetDb& db);
    bool LoadCatalogueEntry(std::int32_t nNo, const QString& sSubNo, JetDb& db);
    // The single parts, each in its own transaction.
    void SaveHeaderToDb(std::int32_t nNo, JetDb& db) const;
    void SaveLayoutToDb(std::int32_t nNo, JetDb& db) const;
    void SavePageBreaksToDb(std::int32_t nNo, JetDb& db) const;
    void SaveSizesToDb(std::int32_t nNo, JetDb& db) const;
    void SaveFormatsToDb(std::int32_t nNo, JetDb& db) const;
    bool SaveCellsToDb(std::int32_t nNo, JetDb& db, QWidget* parent = nullptr) const;
    bool SaveSubTableToDb(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db,
                          QWidget* parent = nullptr) const;
    void SaveCatalogueEntry(std::int32_t nNo, const QString& sSubNo, JetDb& db) const;

    bool IsHeaderEqual(const CVkbbData& other) const;
    bool IsLayoutEqual(const CVkbbData& other) const;
    bool IsPageBreaksEqual(const CVkbbData& other) const;
    bool IsSizesEqual(const CVkbbData& other) const;
    bool IsFormatsEqual(const CVkbbData& other) const;
    bool IsCellsEqual(const CVkbbData& other) const;
    bool IsVariablesEqual(const CVkbbData& other) const;

    // The consolidation program as stored: pieces of whole characters, each closed as soon
    // as it holds more than 26 GB18030 bytes.
    static QStringList SplitProgram(const QString& program);

    QString sTabNa;      // name of the table being edited (sub-table or report)
    QString srptNo;      // reporting number from the catalogue
    QString sHzProg;     // consolidation settings and source program
    QString sNa;         // report name
    QString sCopyRight;  // signature
    QString sWritePsd;   // modify password, "" none
    QString sReadPsd;    // read-only password, "" none
    std::int32_t nRowNum = 0;
    std::int32_t nColNum = 0;
    QList<std::int32_t> arRowHeight;  // per row, 0.1 mm
    QList<std::int32_t> arColWidth;   // per column, 0.1 mm
    QList<CVkbbPair> arLineStyle;     // per point: line down, line right (0 none, 1 thin, 2 thick, 3 dotted)
    QList<CVkbbPair> arLineColor;     // per point: colours of the same two lines
    QList<COLORREF> arBackColor;      // per cell
    QList<CVkbbPair> arAlign;         // per cell: horizontal 0-7, vertical 0, 1, 2, 4
    QList<CVkbbPair> arSpanFrom;      // per cell: first column, first row of its span
    QList<CVkbbPair> arSpanTo;        // per cell: last column, last row of its span
    QList<CVkbbPair> arNumFmt;        // per cell: minimum, maximum decimals; (-1, 0) a text cell
    QStringList arCell;               // per cell: the layered strings
    CVkbbRect rectBound;              // margins, 0.1 mm
    CVkbbRect rectStatic;             // repeated columns left, rows top, columns right, rows bottom
    CVkbbPair sizePaper;              // width, height in 0.1 mm, portrait sense
    QList<std::int32_t> arColBreak;
    QList<std::int32_t> arRowBreak;
    std::int32_t bIsRowFirst = 0;  // bit 0 column-first print order; / 2 != 0 landscape
    std::int32_t nScrFact = 100;
    std::int32_t nLpFact = 100;
    // The editor's state, kept as stored.
    CVkbbPair ptCur;
    std::int32_t nEditFirst = 0;
    std::int32_t nEditCaret = 0;
    std::int32_t nSelMode = 0;
    QList<CVkbbRect> arArea;
    CVkbbRect rectSel;  // anchor column, anchor row, end column, end row
    std::int32_t nEditSelFrom = 0;
    std::int32_t nEditSelTo = 0;
    CVkVarTab varTab;
    // Cells whose last calculation failed and that hold no value since: what the audit reads
    // of them cannot be checked. Kept while the report is open, never stored.
    QSet<int> failedCells;

private:
    void SetDefaults();
    void CopyFrom(const CVkbbData& other);
    // Takes what a report file holds from a freshly read object.
    void AdoptReportFile(CVkbbData&& loaded);
    // The report file's fields after the header and grid, read into this fresh object.
    bool ReadFormats(CVkbbArchiveReader& in);
    // The first cell whose stored text would not fit its column; shows the message.
    bool CheckStoredLengths(bool parentLayers, bool subTable, bool wholeText, QWidget* parent) const;
    void WriteHeader(std::int32_t nNo, JetDb& db, bool parentEntry) const;
    void WriteLayout(std::int32_t nNo, JetDb& db) const;
    void WritePageBreaks(std::int32_t nNo, JetDb& db) const;
    void WriteSizes(std::int32_t nNo, JetDb& db) const;
    void WriteFormats(std::int32_t nNo, JetDb& db) const;
    void WriteCells(std::int32_t nNo, JetDb& db) const;
    void WriteSubTable(std::int32_t nNo, const QString& sSubNo, bool wholeText, JetDb& db) const;
    void WriteVariables(std::int32_t nNo, JetDb& db);
};

// Landscape print flags turn the paper when it is written and back when it is read.
inline bool IsLandscapeFlag(std::int32_t printFlags)
{
    return printFlags / 2 != 0;
}
