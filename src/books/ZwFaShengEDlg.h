#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The conditions of the balance and turnover table: period, the account whose sub-accounts
// are listed, the depth, the record options, the zero-row drops and the kind of table. The
// dialog id is the caller's (870 the table's own; the split-accounting table passes its own
// dialog with the same controls and reuses the checks).
class CZwFaShengEDlg : public CVkDlg {
public:
    CZwFaShengEDlg(int isDoubleEntry, JetDb& db, const QString& startDate, const QString& endDate,
                   const QString& code, const QString& level, int firstOption, int secondOption, int dropZeroBalance,
                   int dropZeroTurnover, int balanceOnly, int dialogId = 870, QWidget* parent = nullptr);

    // The checks of OK in their order; false keeps the dialog open (message shown, focus set).
    virtual bool ValidateOK();
    void OnTableKind();
    void OnBrowse();

    // Results after OK (and the presets before).
    QString m_strStartDate;
    QString m_strEndDate;
    QString m_strCode;
    QString m_strLevel;
    int m_nCheck1052 = 0;
    int m_nCheck1054 = 0;
    int m_nCheck1057 = 0;
    int m_nDropZeroBalance = 0;
    int m_nDropZeroTurnover = 0;
    int m_nBalanceOnly = 0;
    QString m_strYear;
    // The six date fields.
    QString m_strStartYear, m_strStartMonth, m_strStartDay, m_strEndYear, m_strEndMonth, m_strEndDay;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override { return ValidateOK(); }
    bool OnCommand(int id) override;

    int m_nDoubleEntry;
    JetDb& m_db;

private:
    bool Refuse(const QString& message, int focusId);
    QLineEdit* m_dates[6] = {};
    CVkEdit* m_pCode;
    QRadioButton* m_pNextLevel;
    QRadioButton* m_pAllLevels;
    QCheckBox* m_p1052;
    QCheckBox* m_p1054;
    QCheckBox* m_p1057;
    QCheckBox* m_p1060;
    QCheckBox* m_p1061;
    QRadioButton* m_pBalance;
    QRadioButton* m_pTurnover;
    QLabel* m_pYear;
};
