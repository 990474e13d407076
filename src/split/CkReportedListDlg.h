#pragma once

#include "split/CkDwListDlg.h"

class QComboBox;

enum : int {
    ID_REPORTED_DELETE_MONTH = 43816,
    ID_REPORTED_DELETE_YEAR = 43817,
    ID_REPORTED_READ_IN = 43818,
};

// The units with a "√" where reported-in lines of `month` exist (list 1083 of dialog 965):
// the unit list in management mode with three more commands, deleting the selected units'
// reported-in lines of the month (43816) or of the year (43817) and reading them in from the
// units' own account sets (43818, right 0141; units without a location are passed over).
class CCkReportedListCtrl : public CCkDwListCtrl {
    Q_OBJECT
public:
    CCkReportedListCtrl(JetDb& database, QWidget* parent = nullptr);

    void Fill() override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetColumnFormat(int column) override;
    // Asks, then deletes the selected units' reported-in lines of the month ("" the year).
    void DeleteReportedData(const QString& month);
    void ReadInSelected();

    QString month;

protected:
    bool OnCommand(int command) override;
};

// Dialog 965 "报入数据管理": the month (combo 1084, kept in row 9152/1000 of the year file
// when the dialog closes) and the reported-in list. Only cancel closes it.
class CCkReportedDataDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 965, IDC_LIST = 1083, IDC_MONTH = 1084 };
    explicit CCkReportedDataDlg(JetDb& database, QWidget* parent = nullptr);

    CCkReportedListCtrl* GetList() const { return m_pList; }
    // A month chosen in combo 1084 (what closing it up does).
    void OnMonthChosen();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CCkReportedListCtrl* m_pList;
    QComboBox* m_pMonth;
    JetDb& m_database;
};
