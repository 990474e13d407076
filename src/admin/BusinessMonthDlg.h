#pragma once

#include "data/AccountCalendar.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CBusinessMonthDlg;
class CVkEdit;
class JetDb;
class QLabel;
class QPushButton;

// The thirteen rows of the accounting calendar (list 1011 of dialog 814): the starts of the
// twelve business months and the year-end day, each with its date.
class CBusinessMonthList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CBusinessMonthList(QWidget* parent = nullptr);

    void SetYear(int year) { m_nYear = year; }
    void SetDatabase(JetDb* db) { m_pDatabase = db; }
    void SetDialog(CBusinessMonthDlg* dialog) { m_pDialog = dialog; }
    const CVkTripletArray& GetRows() const { return m_rows; }

    // Reads the calendar rows and shows at most thirteen of them.
    void Reload();
    // Checks a new date for the row and stores it through the dialog; false, after its
    // message when there is one, when the row keeps its date.
    bool ApplyDate(int row, const QString& date);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void OnModify() override;
    void OnOpen() override { OnModify(); }

private:
    int m_nYear = 0;
    JetDb* m_pDatabase = nullptr;
    CBusinessMonthDlg* m_pDialog = nullptr;
    CVkTripletArray m_rows;
};

// The business-month dialog (814 "设置业务月"): one calendar date at a time is retyped,
// checked against the year and both neighbouring rows, allowed by the modules, stored at
// once and logged.
class CBusinessMonthDlg : public CVkDlg {
    Q_OBJECT
public:
    CBusinessMonthDlg(JetDb& database, int year, QWidget* parent = nullptr);

    // Asks the modules, lets them follow the change and stores the date; false when a
    // module refused or the year file did not take it.
    virtual bool StoreMonthDate(int csn, const QString& newDate, const QString& oldDate);

    CBusinessMonthList* GetList() const { return m_pList; }
    // The modify command: the edit takes the focus with the day selected.
    void BeginEdit();
    void OnDateChanged();
    void OnConfirm();
    void OnRowChanged();

    QString m_strDate;
    int m_nSelected = -1;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    JetDb& m_database;
    int m_nYear;
    QString m_strPeriodWord = QStringLiteral("业务");
    CBusinessMonthList* m_pList = nullptr;
    QLabel* m_pName = nullptr;
    CVkEdit* m_pDate = nullptr;
    QPushButton* m_pConfirm = nullptr;
};
