#pragma once

#include "singlebook/XmReconcile.h"

#include <QCheckBox>

class QComboBox;
class QPushButton;
class QRadioButton;

// Field codes of the interest table's columns.
enum XmInterestColumn : int {
    XI_CODE = 2,
    XI_NAME = 3,
    XI_PRODUCT = 20,
    XI_INTEREST = 21,
};

// The hidden cells behind a row of the interest table.
enum XmInterestExtra : int { XI_EXTRA_NAME = 0, XI_EXTRA_PRODUCT = 1, XI_EXTRA_INTEREST = 2 };

// One account's line: its balance-days product (积数) and the interest on it.
class CXmInterestRow {
public:
    CXmInterestRow() = default;
    virtual ~CXmInterestRow() = default;
    CXmInterestRow(const CXmInterestRow&) = default;
    CXmInterestRow& operator=(const CXmInterestRow&) = default;
    void Clear() { *this = CXmInterestRow(); }

    QString m_strCode;
    QString m_strName;
    double m_dProduct = 0.0;
    double m_dInterest = 0.0;
};
using CXmInterestRowArray = QList<CXmInterestRow>;

// The accounts below `code` (scope 0 one level, 1 every level, each parent before its
// sub-accounts; "" the top of the chart) with their 积数 over start..end (eight digits) and
// the interest at the daily rate in per mille. Side 1 debit balance, 0 credit (the 积数
// negated); day count 1 thirty-day months, 0 calendar days; the counterpart flag takes every
// record (else only MK "4"); the own-book flag is kept by the caller and selects nothing.
// table: "P0" the ledger (accounts in SUBT), "PX" the single-entry books (XM). Returns the
// row count.
int ComputeInterestRows(const QString& code, const QString& start, const QString& end, double dailyRate, int side,
                        int dayCount, int scope, int counterpart, int ownBook, int dropZero, CXmInterestRowArray& rows,
                        JetDb& db, const QString& table);

// Books the interest of every listed lowest-level account over the period start..end as a
// record dated `date`: side code "0", F 1 for a debit side (else -1), the next line number of
// that account and day. Accounts with sub-accounts and amounts below 0.0001 are passed over;
// those skipped for their sub-accounts are added to `skipped`. Each posting is noted in the
// year file (settings Cs 9210: the account, the table, the period, the date, the record
// number and the amount), so that a second posting over the period is found
// (FindInterestPostings). One transaction: false (with the engine's message shown) posts
// nothing.
bool PostInterestRows(JetDb& db, const QString& date, const QString& summary, const QString& start,
                      const QString& end, const QStringList& codes, const QStringList& interests, const QString& table,
                      int side, QStringList* skipped = nullptr);

// An earlier posting of interest, as noted by PostInterestRows.
struct CXmInterestPosting {
    QString account;
    QString start;  // the period, eight digits each
    QString end;
    QString date;   // the record's date
    int number = 0; // its record number RN
    double amount = 0.0;
    // "1002-01：2007.01.01至2007.03.31的利息1,234.56，已于2007.03.31记账（记录号1）"
    QString Text() const;
};

// The postings noted for the listed accounts into `table` whose period shares a day with
// start..end and whose record is still there (a record deleted since takes its posting with it).
QList<CXmInterestPosting> FindInterestPostings(JetDb& db, const QString& table, const QStringList& codes,
                                               const QString& start, const QString& end);

// The conditions of the interest table (866, "Zelquin软件(利息计算)").
class CXmInterestDlg : public CXmPeriodDlg {
    Q_OBJECT
public:
    CXmInterestDlg(int ledger, JetDb& db, const QString& code, const QString& start, const QString& end, int rateUnit,
                   double dailyRate, int side, int dayCount, int scope, int counterpart, int ownBook, int dropZero,
                   QWidget* parent = nullptr);

    // Modal; on OK the account, the dates (eight digits), the daily rate in per mille, side,
    // day count and rate unit. Scope and the flags stay in the members.
    bool Run(QString& code, QString& start, QString& end, double& dailyRate, int& side, int& dayCount,
             int& rateUnit);

    QString m_strCode;
    QString m_strRate;    // in the unit shown
    int m_nRateUnit = 0;
    int m_nSide = 1;
    int m_nDayCount = 1;
    int m_nScope = 0;
    int m_nCounterpart = 0;
    int m_nOwnBook = 1;
    int m_nUnreviewed = 0;
    int m_nDropZero = 0;

    bool ValidateInput() override;
    // The rate unit chosen in the combo: the rate text follows into it.
    void OnRateUnitChanged();
    // The rate in the unit from a daily rate (×30 a month, ×360 a year), 0 to 4 decimals.
    static QString RateText(double dailyRate, int unit);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    void OnBrowse();

    int m_nLedger = 0;
    CVkEdit* m_code = nullptr;
    CVkEdit* m_rate = nullptr;
    QComboBox* m_unit = nullptr;
    QRadioButton* m_radios[6] = {};  // 1207, 1208, 1209, 1210, 1045, 1046
    QCheckBox* m_checks[4] = {};     // 1054, 1057, 1052, 1008
};

// The posting dialog of the interest (867, "Zelquin软件(利息记账)"): date and summary.
class CXmInterestPostDlg : public CXmPeriodDlg {
    Q_OBJECT
public:
    CXmInterestPostDlg(JetDb& db, const QString& date, QWidget* parent = nullptr);

    // After OK: the date (eight digits) and the summary.
    void GetResult(QString& date, QString& summary) const;

    QString m_strSummary;
    QString m_strDate;

    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    CVkEdit* m_summary = nullptr;
    QPushButton* m_confirm = nullptr;
};

// "利息计算表": template 128 of the single-entry books and 108 of the ledger (by class name).
class CVkxmDoc3 : public CXmQueryDoc {
public:
    CVkxmDoc3();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;

    void LoadData();
    // The ledger's table (SUBT/P0) or the single-entry books' (XM/PX).
    bool IsLedger() const;
    QString Extra(int row, int which) const;

    QString m_strCode;
    QString m_strName;
    QString m_strStart;
    QString m_strEnd;
    int m_nSide = 1;
    int m_nDayCount = 1;
    int m_nRateUnit = 0;
    double m_dRate = 0.3;
    int m_nScope = 0;
    int m_nCounterpart = 0;
    int m_nOwnBook = 1;
    int m_nDropZero = 0;
};

class CVkxmView3 : public CZwQueryView {
public:
    explicit CVkxmView3(CVkxmDoc3* document, QWidget* parent = nullptr);
    CVkxmDoc3* GetInterestDoc() const;

    void OnInitGrid() override;
    QString GetHeadFieldText(const QString& field) const;
    void FillNoteWords(CFormHeadNote& note) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QList<MenuItem> GetContextMenuItems() override;
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    void OnRefresh();
    void OnGoDown();
    void OnGoUp();
    void OnOpenBook();
    // 记账: the posting dialog, then every listed account's interest as a record.
    void OnPostInterest();

    // Cleared by a posting: one view posts once.
    int m_bCanPost = 1;

private:
    bool HasSubAccounts(const QString& code) const;
};

enum : int {
    ID_XI_DOWN = 43013,
    ID_XI_UP = 43012,
    ID_XI_NEXT_LEVEL = 43515,
    ID_XI_ALL_LEVELS = 43516,
    ID_XI_COUNTERPART = 43512,
    ID_XI_OWN_BOOK = 43513,
    ID_XI_DROP_ZERO = 43517,
    ID_XI_POST = 43519,
    ID_XI_OPEN_BOOK = 43111,
};

void RegisterInterestClasses();
