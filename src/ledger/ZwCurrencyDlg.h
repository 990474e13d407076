#pragma once

#include "ledger/ZwWbt.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class CZwCurrencyDlg;
class JetDb;
class QLabel;
class QLineEdit;
class QPushButton;

// The currencies of the year file, one row each: code, name, gain and loss subject.
class CZwCurrencyList : public CVkListCtrl {
    Q_OBJECT
public:
    CZwCurrencyList(CZwCurrencyDlg* dialog, JetDb& db);

    void Fill();
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 521; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds = {600}; }
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnPaste() override;

    CZwWbt m_current;
    CZwWbtArray m_currencies;

private:
    void SelectCode(const QString& code);

    CZwCurrencyDlg* m_pDialog;
    JetDb& m_db;
};

// The rates of the currency selected in the currency list, oldest first.
class CZwRateList : public CVkListCtrl {
    Q_OBJECT
public:
    CZwRateList(CZwCurrencyDlg* dialog, JetDb& db);

    void Fill();
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetColumnFormat(int column) override;
    void CollectIcons(QList<int>& iconIds) override { iconIds = {609}; }
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;

    QString m_strCurrency;
    CZwWbrArray m_rates;
    CZwWbr m_current;

private:
    void SelectDate(const QString& date);

    CZwCurrencyDlg* m_pDialog;
    JetDb& m_db;
};

// Template 863: the currencies on the left, the rates of the selected one on the right; the
// buttons act on the list that last had the focus, which a marker between them shows.
class CZwCurrencyDlg : public CVkPosDlg {
    Q_OBJECT
public:
    explicit CZwCurrencyDlg(JetDb& db, QWidget* parent = nullptr);

    CZwCurrencyList& GetCurrencyList() { return *m_pCurrencies; }
    CZwRateList& GetRateList() { return *m_pRates; }
    int IsCurrencyListActive() const { return m_nActive; }

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnCurrencyListFocus();
    void OnRateListFocus();
    void OnCurrencyChanged();
    void UpdateButtons();
    void DrawActiveMarker();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CZwCurrencyList* m_pCurrencies;
    CZwRateList* m_pRates;
    int m_nActive = 1;
    QLabel* m_pMarker;
    QPushButton* m_pAdd;
    QPushButton* m_pModify;
    QPushButton* m_pDelete;
};

// Template 865: adds a currency (the next free code proposed) or changes one.
class CZwCurrencyEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CZwCurrencyEditDlg(JetDb& db, CZwWbt& currency, int add, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    CVkEdit* m_pName;
    CVkEdit* m_pSubject;
    QLineEdit* m_pCode;
    QString m_strName;
    QString m_strCode;
    QString m_strSubject;
    JetDb& m_db;
    QString m_strOldCode;
    int m_nAdd;
    CZwWbt& m_currency;
};

// Template 864: adds a rate of a currency or changes one.
class CZwRateEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CZwRateEditDlg(JetDb& db, const QString& currency, CZwWbr& rate, int add, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    CVkEdit* m_pForeign;
    CVkEdit* m_pBase;
    QLineEdit* m_pYear;
    QLineEdit* m_pMonth;
    QLineEdit* m_pDay;
    QString m_strForeign;
    QString m_strBase;
    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    JetDb& m_db;
    QString m_strOldDate;
    QString m_strCurrency;
    int m_nAdd;
    CZwWbr& m_rate;
};
