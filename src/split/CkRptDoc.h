#pragma once

#include "docview/ForthView.h"
#include "docview/VkDoc.h"
#include "split/CkCaculate.h"

#include <QList>
#include <QString>
#include <QStringList>

// Field codes (modulo 100) of the project and unit detail table's columns: 1..6 the levels of
// the first project, 11..16 those of the second, then these.
enum CkRptColumn : int {
    CKR_FORMULA = 0,
    CKR_UNIT = 21,
    CKR_NAME = 30,
    CKR_SUBJECT = 31,
    CKR_PROJECT1 = 40,
    CKR_PROJECT2 = 41,
};

// "项目、单位明细表" (template 261 of the split module): for one report month, nested rows of
// up to three row elements (first project, second project, unit, split subject) with number
// columns whose formulas sum the split lines through `CCkCaculate` (by default one closing
// balance column per split subject), in a money unit from 分 to 亿元. Each row carries three
// hidden cells: the item code at each nesting position (empty beyond the row's depth).
//
// The row elements and the money unit are the `CCkRptLayout` the formula functions read.
class CCkRptDoc : public CVkDoc, public CCkRptLayout {
public:
    CCkRptDoc();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    void OnTemplateReady(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    // Dialog 960 with the conditions; OK takes them back and writes the twenty settings texts.
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;

    // Under the wait box: the limit texts, the item lists, the summary query, the rows with
    // their keys, the formula cells, then the empty rows removed from the last.
    void LoadData();
    // A value in the document's money unit (zero as "").
    QString FormatMoney(double value) const;

    // The conditions from the twenty settings texts (the defaults when there are not exactly
    // twenty; a stored value out of range takes its default), and back.
    void ReadConditionTexts();
    void WriteConditionTexts();
    QStringList& Conditions();

    // The item code at nesting position k of a row (its hidden cell).
    QString RowKey(int row, int k) const;
    // True when the later row lies under the row: at every used position where the row has a
    // key, the later row's key begins with it.
    bool IsDescendant(int row, int later) const;
    // True when an earlier row holds the row: its figures are in that row's already, so a
    // total counts the outermost rows only (a figure standing on a parent row alone, as for a
    // subject split by units only, is counted all the same).
    bool IsUnderAnotherRow(int row) const;

    QString sMonth;
    QString sSubject;
    QString sProject[2];
    QString sUnit;
    int nProjectNo[2] = {0, 1};
    int nLevel[2] = {1, 1};
    int bSuppress[4] = {1, 1, 1, 0};
    int bOwnRecords = 1;
    int bReportedData = 0;
    int bUnreviewed = 0;
    QString sLimit[3];

    // The summary rows of the last load, indexed by their keys.
    CCkSummaryRows m_summary;
    // What the last load left out, for the window's status bar: unreviewed vouchers (unless
    // asked for) and the subjects whose lines stand under no row; empty when nothing.
    QString m_strNote;
    // The column of a split subject: its name over its year-to-date figure.
    static CFormFormula SubjectColumn(QString name, const QString& code);
    // The most lines any column heading takes (its lines split by a backslash).
    static int HeadingLines(const CFormTemplate& form);
    // For the note, what the query leaves out: the lines of another project category, one
    // sentence per element, and the unreviewed lines, "科目X的N条" each.
    QStringList m_leftOut;
    QStringList m_unreviewed;

private:
    struct Item {
        QString code;
        QString name;
    };

    void BuildLimitTexts();
    QList<Item> LoadItems(int position);
    bool RunSummaryQuery();
    void BuildRows(int position, QString keys[3], int levels[3], const QList<Item> lists[3]);
    void FillKeyColumns();
    void EvaluateFormulaCells();
    void RemoveEmptyRows();
    void MakeNote();
    void ShowNote();
    // The summary rows on a path of keys, read through the index.
    std::vector<qsizetype> PathRows(const QString keys[3]) const;
    bool IsProjectElement(int position) const;

    QStringList m_ownConditions;
    // Per row, whether an earlier row holds it: made on first use after a load.
    mutable QList<bool> m_underAnother;
};

// The view of the detail table: head fields 限制1..3 and 报告期, page sums of the outermost
// rows, and 43112 reloading with the same conditions.
class CCkRptView : public CForthView {
public:
    explicit CCkRptView(CCkRptDoc* document, QWidget* parent = nullptr);
    CCkRptDoc* GetReportDoc() const;

    void OnInitGrid() override;
    QString GetHeadFieldText(const QString& field) const;
    void FillNoteWords(CFormHeadNote& note) override;
    // What the last load left out goes under the printed table as it goes to the status bar.
    QString GetTableNote() override;
    // A row that lies under an earlier row adds nothing: its figures are in that row's.
    void AddRowToSums(int row, QList<double>& sums) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
};

void RegisterReportClasses();
