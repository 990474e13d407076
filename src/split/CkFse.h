#pragma once

#include "books/ZwFaShengEDoc.h"
#include "ledger/ZwSubt.h"
#include "split/CkPm.h"

#include <array>

// The balance and turnover table "余额及发生额表" of the split module. For an ordinary ledger
// subject it is the ledger's table; for a split subject its rows are the project subjects of
// the first or second project column or the units (the output mode), with the figures of the
// subject's own split lines under the fixed project and unit codes. Fourteen stored texts:
// the ledger table's nine, then subject, the two full project codes, unit code, output mode.
class CCkFseDoc : public CZwFaShengEDoc {
public:
    void OnInitDocument() override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void LoadData() override;
    // The output column's project code (without its digit) into `code`; 1 when it has a
    // parent, which with apply becomes the column's code. Units have no parent.
    int GoUpAccount(QString& code, int apply) override;
    // 1 when the row's project has sub-projects; with apply it becomes the column's code.
    int GoDownAccount(const QString& code, int apply) override;

    bool IsSplit() const { return m_subject.Text(CZwSubt::OP) == u"a"; }

    CZwSubt m_subject{1};
    CCkProjects m_projects;  // full codes: category digit, then the code; the digit alone: all
    QString m_strUnit;
    int m_nOutputMode = 0;  // rows: 0 first project, 1 second project, 2 units
    std::array<QString, 3> m_headTexts;  // 限制1..3
    int m_nQuantityPageSums = 0;
    int m_nQuantityColumn = 0;

private:
    void MakeHeadTexts(std::array<int, 2>& quantity);
};

// Its view: the head texts in 限制1..3 and, for a split subject, the page sums of amounts
// and (with the document's quantity page-sum flag) quantities with the prices recomputed from
// the sums.
class CCkFseView : public CZwFaShengEView {
public:
    explicit CCkFseView(CZwFaShengEDoc* document, QWidget* parent = nullptr) : CZwFaShengEView(document, parent) {}
    CCkFseDoc* GetSplitDocument() const;

    QString GetHeadFieldText(const QString& field) override;
    void FillNoteWords(CFormHeadNote& note) override;
    void AddRowToSums(int row, QList<double>& sums) override;
    void DrawPageSums(const QStringList& texts, CVkGridDC& dc) override;
};
