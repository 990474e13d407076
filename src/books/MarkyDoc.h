#pragma once

#include "books/ZwQueryView.h"
#include "docview/VkDoc.h"
#include "ui/VkDlg.h"

#include <QList>
#include <QStringList>

class CVkEdit;
class JetDb;
class QLabel;
class QLineEdit;
class QRadioButton;

// One line found by the record search, or the total row after two or more.
class CMarkyRow {
public:
    // Appends the lines of the result SQL (T, CER, KNO, MRY, F, MY); each account's name is
    // read once per load. Two or more lines get the "  合      计" row of their net amount.
    static void LoadResults(const QString& sql, QList<CMarkyRow>& rows, JetDb& db, const QString& accountTable);

    QString m_strYear, m_strMonth, m_strDay, m_strCer, m_strMry, m_strCode, m_strName;
    long m_nSide = 0;
    double m_dAmount = 0.0;
};

// The name of an account, "" when there is none.
QString GetAccountName(const QString& table, const QString& code, JetDb& db);

// "模糊账页条件" (871): the account, the months, an amount or a range, the side, a piece of the
// summary and the order. Its checks build the count query; OK gives the result SQL and the
// condition caption.
class CMarkyDlg : public CVkDlg {
public:
    CMarkyDlg(int isDoubleEntry, JetDb& db, const QStringList& conditions, const QString& year,
              QWidget* parent = nullptr);

    // The checks of 打开 in their order; false keeps the dialog open (message shown, focus set).
    bool CheckAndBuild();
    void UpdateButtons();
    void OnBrowse();

    QString m_strSummary, m_strCode, m_strAmount1, m_strAmount2, m_strStartMonth, m_strEndMonth, m_strYear;
    int m_nSortByAccount = 0;
    int m_nSide = 3;  // 1 debit, 2 credit, 3 both
    // After OK.
    QString m_strSql;
    QString m_strCaption;

    QRadioButton* m_pDebit;
    QRadioButton* m_pCredit;
    QRadioButton* m_pBoth;
    QRadioButton* m_pByDate;
    QRadioButton* m_pByAccount;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override { return CheckAndBuild(); }
    bool OnCommand(int id) override;

private:
    bool Refuse(const QString& message, int focusId);
    QString AccountTable() const { return m_nDoubleEntry ? QStringLiteral("SUBT") : QStringLiteral("XM"); }

    int m_nDoubleEntry;
    JetDb& m_db;
    CVkEdit* m_pCode;
    CVkEdit* m_pSummary;
    CVkEdit* m_pAmount1;
    CVkEdit* m_pAmount2;
    QLineEdit* m_pStart;
    QLineEdit* m_pEnd;
};

// The record search "分类账记录搜索" (template 107) / "账簿记录搜索" (127).
class CMarkyDoc : public CVkDoc {
public:
    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;

    virtual void LoadRows();
    QStringList& Conditions();
    bool IsDoubleEntry() const { return m_nBookKind == 1; }

    int m_nBookKind = 1;
    QString m_strSql;
    QString m_strCaption;
    QString m_strYear;

private:
    QStringList m_ownConditions;
};

class CMarkyView : public CZwQueryView {
public:
    explicit CMarkyView(CMarkyDoc* document, QWidget* parent = nullptr);
    CMarkyDoc* GetSearchDocument() const;

    virtual QString GetHeadFieldText(const QString& field);
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    QList<MenuItem> GetContextMenuItems() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void FillNoteWords(CFormHeadNote& note) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QString ShownCellText(int row, int column) override;
    bool ShowsNameForCode(int row, int column) const;
};
