#pragma once

#include "books/ZwQueryView.h"
#include "docview/VkDoc.h"
#include "ui/VkDlg.h"

#include <QList>
#include <initializer_list>
#include <utility>

class CVkEdit;
class JetDb;
class QGridLayout;

// What the read-only tables of the single-entry books share: their condition list kept with
// the template, and the main frame's output box hidden while they open.
class CXmQueryDoc : public CVkDoc {
public:
    QStringList& Conditions();
    static void HideOutBox();

protected:
    // The period's condition fields: year, month and day of the start, then of the end
    // (eight-digit dates).
    static QStringList PeriodConditions(const QString& start, const QString& end);
    // The name of the account of the ledger or of the single-entry books; "" without a code
    // or when there is no such account.
    QString AccountName(bool ledger, const QString& code) const;
    // Appends a row with the texts given by field code in the columns shown (the others left
    // out); the row is returned to be completed.
    QStringList& AppendCodedRow(std::initializer_list<std::pair<int, QString>> cells);

private:
    QStringList m_ownConditions;
};

// What the condition dialogs of the statement and the interest table and the posting dialog
// share: a date as year, month and day edits (start and end, or one date), their checks in
// order and the refusals (caption "Zelquin软件", error icon, the focus on the control at fault).
class CXmPeriodDlg : public CVkDlg {
public:
    QString m_fields[6];  // start year, month, day, end year, month, day

    QString StartDate() const;
    // The start date when the dialog asks for one date only.
    QString EndDate() const;

protected:
    // parts: 6 for a start and an end date, 3 for one date.
    CXmPeriodDlg(std::uint32_t templateId, JetDb& db, const int ids[6], int parts, QWidget* parent);
    // The two date lines from `row` on, each after its caption.
    void AddDateRows(QGridLayout* grid, int row, const QString& startCaption, const QString& endCaption);
    CVkEdit* AddEdit(int id, int length, const QString& type);
    void ExchangeDates(bool save);
    // Years 1990 to 9999, months, days of the month, in field order; the first wrong part is
    // refused with its message.
    bool CheckDates(const char16_t* const messages[]);
    bool Refuse(const QString& message, int focusId);
    // The account browser (CZwSubtDlg of the ledger or the single-entry books, pick kind)
    // preset with the code; a chosen code replaces it. The focus goes back to the edit.
    void BrowseAccount(int ledger, int kind, QString& code, QWidget* edit);

    JetDb& m_db;
    CVkEdit* m_edits[6] = {};
    int m_ids[6] = {};
    int m_nParts = 6;
};

// Field codes of the reconciliation statement's columns.
enum XmReconcileColumn : int {
    XR_OWN_DATE = 2,
    XR_OWN_SUMMARY = 3,
    XR_OTHER_DATE = 4,
    XR_OTHER_SUMMARY = 5,
    XR_OWN_AMOUNT = 20,
    XR_OTHER_AMOUNT = 21,
};

// One line of the statement: the own books' side and the counterpart's side.
class CXmReconcileRow {
public:
    CXmReconcileRow() = default;
    virtual ~CXmReconcileRow() = default;
    CXmReconcileRow(const CXmReconcileRow&) = default;
    CXmReconcileRow& operator=(const CXmReconcileRow&) = default;
    void Clear() { *this = CXmReconcileRow(); }

    // Computes the statement of the account at the end date (eight digits) beside the
    // counterpart's balance: the balances before, the outstanding receipts, the items and
    // the outstanding payments of each side, and the balances after. Every item open at the
    // end date counts, whatever the period's start, so the two sides agree when the
    // counterpart reported in step.
    static void BuildStatement(const QString& end, const QString& account, double counterpart, JetDb& db,
                               QList<CXmReconcileRow>& rows);

    QString m_strOwnDate;
    QString m_strOwnSummary;
    double m_dOwnAmount = 0.0;
    QString m_strOtherDate;
    QString m_strOtherSummary;
    double m_dOtherAmount = 0.0;
};
using CXmReconcileRowArray = QList<CXmReconcileRow>;

// The condition dialog of the statement (882, "Zelquin软件(余额调节)"): start 1105, 1221,
// 1223; end 1220, 1222, 1224; account 1225 with browse 1226; counterpart balance 1227;
// confirm 1228; cancel 2.
class CXmReconcileDlg : public CXmPeriodDlg {
    Q_OBJECT
public:
    CXmReconcileDlg(JetDb& db, const QStringList& conditions, QWidget* parent = nullptr);

    // Modal; on OK the dates (eight digits), the account and the counterpart balance.
    bool Run(QString& start, QString& end, QString& account, double& counterpart);

    QString m_strCode;
    QString m_strBalance;

    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    void OnBrowse();

    CVkEdit* m_code = nullptr;
    CVkEdit* m_balance = nullptr;
};

// "余额调节表" (template 129): the statement of one account, read only.
class CVkxmDoc4 : public CXmQueryDoc {
public:
    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;

    // The statement into the rows, under the wait box.
    void LoadData();

    QString m_strCode;
    QString m_strName;
    QString m_strPeriod;
    QString m_strStart;
    QString m_strEnd;
    double m_dCounterpart = 0.0;
};

class CVkxmView4 : public CZwQueryView {
public:
    explicit CVkxmView4(CVkxmDoc4* document, QWidget* parent = nullptr);
    CVkxmDoc4* GetReconcileDoc() const;

    void OnInitGrid() override;
    QString GetHeadFieldText(const QString& field) const;
    void FillNoteWords(CFormHeadNote& note) override;
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void OnRefresh();
};

void RegisterReconcileClasses();

// "yyyy.mm.dd" of an eight-digit date, as the statements show a record's date.
QString DottedDate(const QString& date);
