#pragma once

#include "books/ZwSanLDoc.h"
#include "books/ZwSanLView.h"
#include "ledger/ZwSubt.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkPm.h"

#include <array>

// The project and unit detail ledger "项目、单位明细账" (template 260): the account book of one
// split subject narrowed by a project code in each of its two project columns and by a unit,
// as amount book (detail or by month), quantity-amount book or multi-column book with one
// column per direct sub-project of a project column or per unit. The rows come from the own
// split lines of PM; grid, layouts, pagination and the view's commands are the account
// book's.
//
// Fourteen condition texts: 0-6 as the account book's (start, end, its account code, output
// mode, detail flag, unreviewed, own book), 7 subject, 8 and 9 the full project codes
// (category digit first), 10 unit, 11 multi-column, 12 column dimension (0 first project,
// 1 second project, 2 units), 13 hide empty columns.
class CCkBookDoc : public CZwSanLDoc {
public:
    enum { kConditionCount = 14 };

    CCkBookDoc();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    // Exactly four texts: subject code, full code of the first project, full code of the
    // second project, unit code (the order the voucher pane's "查明细账" gives them). Any
    // other count answers false, so the condition dialog follows.
    bool OpenWithParams(QStringList params) override;
    // Dialog 959; false on cancel. OK stores the chosen conditions.
    bool QueryBeforeLoad(bool bOpen) override;
    // The subject, project and unit records looked up, the head texts "限制1".."限制3", the
    // period caption, the layout (0 amount, 1 quantity-amount, 9 multi-column) and the
    // detail flag. A unit code that is not in CKDW is reported; the book then shows no rows.
    void MakeCaption() override;
    int BuildBook() override;
    // Columns and rows of the multi-column form; returns the row count.
    int BuildColumnBook(CZwColBookRowArray& rows);

    CZwSubt m_subject{1};
    std::array<CCkKm, 2> m_projects;
    CCkDw m_unit;
    std::array<QString, 3> m_limitTexts;
    int m_nColumnBook = 0;        // the multi-column form was asked for
    int m_nColumnDimension = 0;   // 0 first project, 1 second project, 2 units
    int m_nHideEmptyColumns = 1;

    // Set by MakeCaption.
    std::array<int, 2> m_notLeaf{};   // the column covers more than one lowest-level project
    std::array<int, 2> m_quantity{};  // the column's category keeps quantities
    int m_nEveryUnit = 0;
    // The typed unit code is in no row of CKDW: nothing is shown.
    int m_bUnknownUnit = 0;

private:
    CCkProjects ProjectCodes() const { return {m_projects[0].KNO, m_projects[1].KNO}; }
};

// The view of the detail ledger: the head fields "日期" and "限制1".."限制3"; the output mode
// commands keep the chosen mode in the book's conditions.
class CCkBookView : public CZwSanLView {
public:
    explicit CCkBookView(CCkBookDoc* document, QWidget* parent = nullptr);

    QString GetHeadFieldText(const QString& field) override;
    void FillNoteWords(CFormHeadNote& note) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
};
