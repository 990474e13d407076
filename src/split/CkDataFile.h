#pragma once

#include "data/SysCsTab.h"

#include <QFileDialog>

class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

enum : int {
    kCkExchangeCs = 9152,
    kCkExchangeRows = 8,
    kCkReportedMonthKey = 1000,  // Cs 9152 row of the year file: the month the manager showed last
};

// The exchange file's parameter rows (Cs 9152 of its SYSCSTAB).
enum : int {
    kCkParamMode = 0,
    kCkParamUnitCode = 1,
    kCkParamUnitName = 2,
    kCkParamMonth = 3,
    kCkParamDate = 4,
    kCkParamOperator = 5,
    kCkParamOwn = 6,
    kCkParamReported = 7,
};

// True when the account set's own unit code (SYSTAB AN) is digits only and has the unit code
// length; else the message that asks for it and false.
bool CheckOwnUnitCode();

// The name proposed for an export: "<unit name>_<month>.ckbb", the characters a file name
// cannot hold ("/", "\" and the like) in the unit name replaced by "_".
QString CkExportFileName(const QString& unitName, int month);

// The file dialog of the unit data exchange: mode 0 writes a ".ckbb" file of this account
// set's reviewed split totals up to a month (the reporting unit's side), mode 1 loads such a
// file as the reported-in lines of one of this account set's units. The file is an SQLite
// file through the database layer with the tables SYSCSTAB (8 parameter rows of Cs 9152),
// PRG, CKDW and PM of a year file. The desktop's dialog drawn by Qt with the panel 962
// below it: month 1001, export date 1136, operator 1137, options 1062 and 1063, unit code
// 1003 and name 1004.
//
// The options and the last folder of each mode are kept in the personal settings (Cs 9152,
// CsN mode x 100 + 0, 1, 2). An export replaces the file only when it is complete; an import
// checks the file whole before anything is written and replaces the unit's lines in one
// transaction.
class CCkDataFileDlg : public QFileDialog {
    Q_OBJECT
public:
    enum {
        IDD = 962,
        IDC_MONTH = 1001,
        IDC_UNIT = 1003,
        IDC_UNIT_NAME = 1004,
        IDC_OWN = 1062,
        IDC_REPORTED = 1063,
        IDC_DATE = 1136,
        IDC_OPERATOR = 1137,
    };

    // mode 0 export (a save dialog), 1 import (an open dialog).
    CCkDataFileDlg(int mode, const QString& defaultExtension, const QString& filter,
                   const QString& fileName = QString(), QWidget* parent = nullptr);
    ~CCkDataFileDlg() override;

    // Sets the panel up as it opens (run once by exec; tests call it to work the panel
    // without showing the dialog).
    void OnInitDialog();
    int DoModal();

    // Stores the settings, then exports or imports.
    bool Execute();
    bool ExportCkData();
    bool ImportCkData();
    // Makes the file at `path` with its four tables and leaves it open in `db`, raising the
    // engine's error.
    static void MakeCkDataFile(JetDb& db, const QString& path);
    // Opens the file at m_strPath read-only and reads its parameters; the database stays open.
    bool ReadCkDataFileParameters(JetDb& db);
    bool ValidateCkDataFile(JetDb& db);
    bool CheckImportCodes(JetDb& file);

    // The panel's handlers.
    void OnMonthChosen();
    void OnOptionClicked(int id);
    void OnUnitCodeChanged();
    void OnFileSelected(const QString& path);

    // Between the panel and the members.
    void UpdateData(bool save);

    QString GetParam(int row) const { return params.value(row).CsVal; }
    void SetParam(int row, const QString& value);

    int m_nMode;
    CSysCsTabArray params;
    QString m_strFolder;
    QString m_strDefaultExtension;
    QString m_strPath;
    int includeOwn = 0;
    int includeReported = 0;

    CVkEdit* m_pUnitCode = nullptr;
    QLineEdit* m_pUnitName = nullptr;
    QComboBox* m_pMonth = nullptr;
    QLabel* m_pDate = nullptr;
    QLabel* m_pOperator = nullptr;
    QCheckBox* m_pOwn = nullptr;
    QCheckBox* m_pReported = nullptr;

public slots:
    void accept() override;

private:
    void InitParameters();
    void ResetParams();
    void SaveSettings();
    JetDb& YearDb() const;

    QString m_strLastSelected;
    bool m_bInitialized = false;
    bool m_bUpdating = false;
};
