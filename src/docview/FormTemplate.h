#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

class JetDb;

// True for a column type that holds numbers ("NUMBER" and its scaled forms).
inline bool IsNumberType(const QString& type)
{
    return type.startsWith(QLatin1String("NUMBER"));
}

// One column of a form template (a VkFormFormula row). nType: hundreds digit 1 shown, 0
// hidden; last two digits the document field code (0 for formula and computed columns).
// nFact: display width * 100 + edit width. sFormula: the column-format string
// "name/type/alignment/<total><kind>/scale/formula".
class CFormFormula {
public:
    CFormFormula() = default;
    virtual ~CFormFormula() = default;
    CFormFormula(const CFormFormula&) = default;
    CFormFormula& operator=(const CFormFormula&) = default;
    bool operator==(const CFormFormula& o) const
    {
        return nType == o.nType && nFact == o.nFact && nLess == o.nLess && nMore == o.nMore && sFormula == o.sFormula;
    }
    bool operator!=(const CFormFormula& o) const { return !(*this == o); }

    void Set(std::int32_t type, std::int32_t fact, std::int32_t less, std::int32_t more, const QString& formula);
    // Splits sFormula into its six fields. Missing or empty fields keep their defaults (type
    // "MDBSTRING", alignment "LEFT", kind 0, scale 0, total 1); the total is 0 unless the
    // type begins with "NUMBER".
    void ParseFormat(QString& name, QString& type, QString& align, int& kind, QString& formula, int& scale,
                     int& total) const;
    // Writes sFormula from the seven values (empty type "STRING", empty alignment "LEFT", a
    // kind outside 0..2 becomes 0, total 0 for non-number types); a kind other than 0 drops
    // the field code from nType.
    void SetFormat(const QString& name, QString type, QString align, int kind, const QString& formula, int scale,
                   int total);

    std::int32_t nType = 0;
    std::int32_t nFact = 0;
    std::int32_t nLess = 0;
    std::int32_t nMore = 0;
    QString sFormula;
};

// One column-header block (a VkFormTopWord row): 1-based corners over the shown columns.
class CFormTopWord {
public:
    CFormTopWord() = default;
    virtual ~CFormTopWord() = default;
    CFormTopWord(const CFormTopWord&) = default;
    CFormTopWord& operator=(const CFormTopWord&) = default;
    bool operator==(const CFormTopWord& o) const
    {
        return nCol1 == o.nCol1 && nRow1 == o.nRow1 && nCol2 == o.nCol2 && nRow2 == o.nRow2 && sWords == o.sWords;
    }
    bool operator!=(const CFormTopWord& o) const { return !(*this == o); }

    void Set(std::int32_t col1, std::int32_t row1, std::int32_t col2, std::int32_t row2, const QString& words);

    std::int32_t nCol1 = 0;
    std::int32_t nRow1 = 0;
    std::int32_t nCol2 = 0;
    std::int32_t nRow2 = 0;
    QString sWords;
};

// One head or tail field (a VkFormHeadNote row). nColPecent: edit length * 100 + position in
// percent of the table width; bIsSystem 1 an input field the document keeps; sNote the
// prompt by which documents find the field.
class CFormHeadNote {
public:
    CFormHeadNote() = default;
    virtual ~CFormHeadNote() = default;
    CFormHeadNote(const CFormHeadNote&) = default;
    CFormHeadNote& operator=(const CFormHeadNote&) = default;
    bool operator==(const CFormHeadNote& o) const
    {
        return bIsTail == o.bIsTail && nRow == o.nRow && nColPecent == o.nColPecent && bIsUse == o.bIsUse
               && bIsSystem == o.bIsSystem && sNote == o.sNote && sWords == o.sWords;
    }
    bool operator!=(const CFormHeadNote& o) const { return !(*this == o); }

    void Set(std::int32_t isTail, std::int32_t row, std::int32_t colPecent, std::int32_t isUse,
             std::int32_t isSystem, const QString& note, const QString& words);

    std::int32_t bIsTail = 0;
    std::int32_t nRow = 0;
    std::int32_t nColPecent = 0;
    std::int32_t bIsUse = 0;
    std::int32_t bIsSystem = 0;
    QString sNote;
    QString sWords;
};

// One form template in memory, bound to (database, module flag, template number), with its
// storage in VkFormList, VkFormFormula, VkFormTopWord and VkFormHeadNote of the year file.
// Each save replaces the template's rows of its table in one transaction with bound values:
// a refused row raises (JetError) and leaves the stored rows as they were.
class CFormTemplate {
public:
    CFormTemplate() = default;
    CFormTemplate(JetDb* database, std::int32_t flag, std::int32_t form);
    virtual ~CFormTemplate() = default;
    CFormTemplate(const CFormTemplate& other) = default;
    CFormTemplate& operator=(const CFormTemplate& other) = default;
    void CopyFrom(const CFormTemplate& other) { *this = other; }
    // Everything but the database.
    bool operator==(const CFormTemplate& other) const;
    bool operator!=(const CFormTemplate& other) const { return !(*this == other); }

    void Bind(JetDb* database, std::int32_t flag, std::int32_t form);

    // 1 when the list row exists (title, nOpen, nTopNum and bPageSum read), else 0 with
    // them emptied.
    int LoadHead();
    // The number of rows read.
    int LoadFormulas();
    int LoadTopWords();
    int LoadHeadNotes();

    // Inserts the list row only (for a number without one).
    void InsertListRow();
    void SaveFormulas();
    void SaveTopWords();
    void SaveHeadNotes();

    // The open template of the bound module flag: written as template 0 when the flag has
    // none; exactly one stays marked open. nForm receives its number.
    void EnsureOpenTemplate();
    // EnsureOpenTemplate, then LoadHead.
    int LoadOpenTemplate();

    // Rows of the head (bTail 0) or tail (1): the largest nRow + 1 of the side's fields that
    // are printed (every field of the side when bAll); 0 when none.
    int GetNoteRowCount(int bTail, int bAll) const;

    // The stored form of the title: a TAB in front when bPageSum is set.
    QString GetStoredTitle() const;
    void SetStoredTitle(const QString& stored);

    // Removes a template completely, with the view's column widths, page settings and fonts
    // of field mode "<nForm>", in one transaction; a remembered layout of it is forgotten.
    static void DeleteTemplate(std::int32_t flag, std::int32_t form, JetDb& database);

    // The layout a window that only shows figures made for a number with none stored: kept
    // for the rest of the run in place of writing it into the year file (a read-only opening
    // never waits on another operator's save), and read by later openings as a stored one
    // would be. Kept as the tables would give it back (NormaliseAsStored), by the database's
    // file, flag and number; DeleteTemplate forgets it.
    static void RememberUnstored(const CFormTemplate& form);
    // The remembered layout of the key, bound to `database`; false when none.
    static bool FindUnstored(JetDb* database, std::int32_t flag, std::int32_t form, CFormTemplate& out);
    // The template as storing and reading it back gives it: texts without their outer
    // blanks, the page-sum mark through the stored title, the top words and the head notes in
    // the order the loads read them.
    void NormaliseAsStored();

    JetDb* m_pDatabase = nullptr;
    std::int32_t nFlag = 0;
    std::int32_t nForm = 0;
    QString sFna;
    std::int32_t nOpen = 0;
    std::int32_t nTopNum = 0;
    std::int32_t bPageSum = 0;
    QList<CFormFormula> m_formulas;
    QList<CFormTopWord> m_topWords;
    QList<CFormHeadNote> m_headNotes;
};

// One default column of a document: formula type, fact, decimals below and above, and the
// format text ("caption/TYPE/ALIGN", viewed: its text must outlive the filling); one not
// present is left out.
struct CFormColumnDefault {
    int type, fact, less, more;
    QStringView format;
    bool present = true;
};

// Replaces the template's formulas by the present defaults, in order; `typeOf`, when given,
// gives the stored type of each (a document marks its shown columns so).
void SetDefaultFormulas(CFormTemplate& form, std::span<const CFormColumnDefault> columns,
                        const std::function<int(int type)>& typeOf = {});
