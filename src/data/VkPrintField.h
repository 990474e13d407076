#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class JetDb;
class CSysCsTab;

// One print field of a print layout: a short text placed on the paper at (x, y) in 0.1 mm
// from the printable area's top left, drawn in its own font. A layout is the set of
// SysCsTab rows of one settings number: row 0 "纸张尺寸" holds the paper size, row N the
// field numbered N ("x y height weight italic underline+10*width face").
//
// Fields numbered 1000 and up are the operator's own and print their name; lower numbers
// belong to the module that prints the form, which supplies their text.
class CVkPrintField {
public:
    CVkPrintField();

    // Every member at its default; the font values from the program's default font.
    void SetDefaults();
    // The defaults, then number, name and the values stored in the row's CsVal.
    void FromRow(const CSysCsTab& row);
    // CsN, CsNa and CsVal of the row; its Cs is the caller's.
    void ToRow(CSysCsTab* row) const;
    // Row (cs, csn): 1 found (the field takes it), 0 not found (defaults stay), -1 no database.
    int Read(std::int32_t cs, std::int32_t csn, JetDb* db);
    // Appends the fields of cs (rows numbered 1 and up, in number order) to `fields`, which
    // is not emptied first; returns the array's count afterwards.
    static int ReadAll(std::int32_t cs, QList<CVkPrintField>& fields, JetDb* db);
    // Inserts the field as row (cs, number); the caller removes an old row of that number.
    void Save(std::int32_t cs, JetDb* db) const;
    // The printed lines: the name for fields from 1000 up, else the text, cut into lines of at
    // most `print width` bytes (GB18030) without halving a character. Returns the count.
    int SplitLines(QStringList& lines) const;
    // One number of a stored value: the text before the first blank read as "%d" and the
    // rest, left-trimmed, kept. False, the value untouched, when there is no blank.
    static bool TakeNumber(QString& text, std::int32_t* value);

    // The text printed: the name from 1000 up, else the text.
    QString GetSource() const { return m_nNumber >= 1000 ? m_strName : m_strText; }

    QString m_strName;
    QString m_strText;  // supplied by whoever prints; never stored
    std::int32_t m_nNumber = 0;
    std::int32_t m_nX = 0;
    std::int32_t m_nY = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nWeight = 0;
    std::int32_t m_nItalic = 0;
    std::int32_t m_nUnderline = 0;
    std::int32_t m_nPrintWidth = 0;
    QString m_strFaceName;
};

// The paper size row (cs, 0) of a print layout: false, width and length untouched, when the
// layout has none; a value holding one number sets only the width, as "%d%d" would.
bool LoadLayoutPaperSize(std::int32_t cs, JetDb* db, std::int32_t& width, std::int32_t& length);
// Replaces row (cs, 0) with "纸张尺寸" and "width length", in one transaction.
void SaveLayoutPaperSize(std::int32_t cs, JetDb* db, std::int32_t width, std::int32_t length);

// The number a new operator field of layout cs is offered: one above the highest stored
// number, at least 1000.
std::int32_t ProposeUserFieldNumber(std::int32_t cs, JetDb& db);
// Whether layout cs holds a row numbered csn.
bool LayoutFieldExists(std::int32_t cs, std::int32_t csn, JetDb& db);

// The integer at the start of a text as "%d" reads it (leading white space, sign, digits):
// false, value untouched, when there is none; `consumed` receives the characters read.
bool ScanLeadingInt(QStringView text, std::int32_t* value, qsizetype* consumed = nullptr);
