#pragma once

#include "docview/ForthView.h"
#include "docview/VkDoc.h"
#include "voucher/ZwCerDir.h"

#include <QStringList>

// Field codes of the summary's columns.
enum SummaryColumn : int {
    SC_SUBJECT = 2,
    SC_SUBJECT_NAME = 3,
    SC_DEBIT = 20,
    SC_CREDIT = 22,
};

// Commands of the summary window.
enum : int {
    ID_SUMMARY_BOOK = 43111,
    ID_SUMMARY_DOWN = 43013,
    ID_SUMMARY_UP = 43012,
    ID_SUMMARY_REFRESH = 43112,
};

// The document of "记账凭证汇总表" (module flag 101): the lines of the vouchers chosen in the
// directory added up per subject of one level (the level below the prefix), debit and
// credit in one row. Read-only; the chosen vouchers reach the query as Cs 2000 rows of
// SysCsTab that exist only inside a transaction that is always rolled back.
class CVkzwpzAllDoc : public CVkDoc {
public:
    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool IsReadOnly() override { return true; }
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;

    // Rebuilds the rows from the selection and the prefix. False after an engine error, which
    // was shown; the rows are then empty.
    bool BuildRows();
    // The totals per (key, F) of the chosen vouchers' lines below the prefix, in the order of
    // the key's last segment, debit before credit: KNO the key, F, MY and NU the sums.
    int QueryTotals(const QString& selection, const QString& prefix, CZwP0Array& totals);

    // The template's parameter list (11 entries, shared with the directory).
    QStringList& Params();

    QString m_strSelection;
    QString m_strPrefix;

private:
    QStringList m_ownParams;
};

// The summary's grid: the footer row with the totals and their difference, the commands
// 查分类账, 按子目汇总, 后退 and 刷新, and the subject information in the info box.
class CVkzwpzAllView : public CForthView {
public:
    CVkzwpzAllView(CVkzwpzAllDoc* document, QWidget* parent = nullptr);
    CVkzwpzAllDoc* GetSummaryDoc() const;

    void OnInitGrid() override;
    void OnCellChanged(int row, int column, const QString& area) override;
    void FillNoteWords(CFormHeadNote& note) override;
    // On paper a field named "凭证号" is left out.
    void ResolveSystemNote(CVkGridDC& dc, CFormHeadNote& note) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override { return IsCommandAllowed(id); }
    bool IsCommandAllowed(int id);
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QString ShownCellText(int row, int column) override;
    bool ShowsNameForCode(int row, int column) const;
    void DrawSumCaption(CVkGridDC& dc) override;
    void DrawSumLines(CVkGridDC& dc) override;
    void ComputePageSums(CVkGridDC& dc) override;

    // The footer texts over rows first..last-1, one per data column: "合      计" under the
    // code, "借-贷=" and the difference under the name when it exceeds 0.001, the totals.
    QStringList FooterTexts(int first, int last) const;

    void OnSubjectBook();
    void OnDown();
    void OnUp();
    void OnRefresh();

private:
    QString CurrentCode() const;
    void ShowSubjectInfo(const QString& code);
};

// The info-box lines of a subject: "科目：c 非最低级！" for a parent, its code, full name and
// one line a level; "科目：c 不存在！" for an unknown code.
QStringList SubjectInfoLines(const QString& code, JetDb& db);

// Makes the summary's classes known to the template registry.
void RegisterVoucherSummaryClasses();
