#pragma once

#include "docview/FormTemplate.h"

#include <QString>
#include <QHash>
#include <QStringList>

#include <initializer_list>

class CVkDoc;
class CVkYearFile;

// Texts of the book windows' cells and captions, and what the query windows share.
namespace books {

// An amount (at most 2 decimals) or a quantity or price (at most 4) as a book cell shows it:
// trailing zeros dropped, no thousands separators, zero as an empty cell.
QString AmountText(double value);
QString QuantityText(double value);
// amount / quantity when |quantity| > 0.00001 and quantity x amount > productFloor, else
// empty.
QString PriceText(double amount, double quantity, double productFloor);
// "借" above 0.00001, "平" within ±0.00001, "贷" below.
QString SideText(double balance);
// The summary without blanks, tabs and line breaks.
QString CompactSummary(const QString& summary);
// A row without voucher number that reads "本年累计" or "结转下年": no side, no balance.
bool IsClosingLine(const QString& cer, const QString& summary);

// The book's title: "会 计 账 页" for the quantity and foreign-currency layouts and every
// single-entry book, else by the code's levels: "总 分 类 账", "二".."十三" + " 级 分 类 账",
// "明 细 账" beyond.
QString BookTitle(bool singleEntry, int layout, const QString& code);
// year " 年 " start " 月至 " end " 月", or year " 年 " start " 月" for one month.
QString PeriodCaption(const QString& year, const QString& start, const QString& end);
// A column name for a header block of at least three rows: longer than 10 GB18030 bytes it
// is broken with "\" after its first k bytes, k the high-bit bytes among its first half,
// made even, and the cut moved back to a character boundary.
QString SplitHeaderName(const QString& name, int headerRows);

// The shown-column tables of a document (data columns, widths, parsed column records) from
// its template's columns, as the grid document builds them.
void MapTemplateColumns(CVkDoc& doc);
// The document's grid from its default template, kept in memory: nothing is read from or
// written to the year file (for tools that only read).
void BuildDefaultGrid(CVkDoc& doc);

// A default head or tail field of the query windows (in use, not an input field).
struct BookNote {
    const char16_t* words;
    const char16_t* name;
    int tail, row, position;
};
void SetDefaultNotes(CFormTemplate& form, const QList<BookNote>& notes);
// The document's default columns (those not present left out); then it fixes those of a
// stored template as it does.
void SetDefaultColumns(CVkDoc& doc, CFormTemplate& form, const QList<CFormColumnDefault>& columns);
// A query window's default title: its caption, not opened at start, with that many header rows.
void SetDefaultTitle(CFormTemplate& form, const QString& caption, int headerRows);
// With one header row the document's plain header blocks are made and false is returned;
// otherwise the blocks are cleared for the caller's own and true is returned.
bool BeginHeaderBlocks(CVkDoc& doc, CFormTemplate& form);
void AddBlock(CFormTemplate& form, int col1, int row1, int col2, int row2, const QString& words);
// Header blocks of a run of columns: when the found ones stand side by side (and at least
// `minimum` of them), `title` over them, through all header rows, or on the upper half with
// each column's word below when `words` is given; otherwise one plain block per column.
void AddGroupBlocks(CVkDoc& doc, CFormTemplate& form, std::initializer_list<int> codes, int minimum,
                    const QString& title, const QHash<int, QString>& words);

// The open year file of the application; null without one.
CVkYearFile* OpenYearFile();

} // namespace books
