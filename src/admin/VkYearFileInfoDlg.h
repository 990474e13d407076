#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class CVkYearFile;
class JetDb;
class QLabel;
class QPushButton;
class QRadioButton;

// The year-file information dialog (816 "年度文件信息"): the open file and its year, the unit
// data of SYSTAB (unit name, legal representative, business supervisor, identification
// code) and the operation-log switch of this computer.
class CVkYearFileInfoDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkYearFileInfoDlg(CVkYearFile& yearFile, QWidget* parent = nullptr);

    // "&S.确认" only when something changed and the unit name and the supervisor are given.
    void UpdateOkButton();
    // Why a typed identification code cannot be stored ("" when it can): it must be as many
    // digits as the modules' unit code length; empty stays allowed (none given yet).
    static QString UnitCodeRefusal(const QString& code);

    QString m_strYear;
    QString m_strKJ;
    QString m_strNA;
    QString m_strPath;
    QString m_strAN;
    QString m_strT1;
    bool m_bLogOn = true;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    // Stores the unit data and the switch; the dialog then closes.
    bool ValidateInput() override;

private:
    CVkYearFile& m_yearFile;
    JetDb& m_database;
    QLabel* m_pPath = nullptr;
    QLabel* m_pYear = nullptr;
    CVkEdit* m_pNA = nullptr;
    CVkEdit* m_pT1 = nullptr;
    CVkEdit* m_pKJ = nullptr;
    CVkEdit* m_pAN = nullptr;
    QRadioButton* m_pOn = nullptr;
    QRadioButton* m_pOff = nullptr;
    QPushButton* m_pOk = nullptr;
};
