#pragma once

#include "books/ZwFaShengEDlg.h"
#include "ledger/ZwSubt.h"
#include "split/CkPm.h"

class QComboBox;
class QPushButton;

// Dialog 964 "打开余额及发生额表": the balance table's conditions with a ledger subject in
// place of the account, and for a split subject its first and second project (typed without
// the category digit), its unit and the output mode (combo 1178: rows by first project,
// second project or unit). The base's account, its button and the book switches are hidden;
// its dates, level, record and drop switches and kind of table stay.
class CCkFseDlg : public CZwFaShengEDlg {
public:
    enum {
        IDD = 964,
        IDC_MODE = 1178,
        IDC_SUBJECT = 1179,
        IDC_SUBJECT_PICK = 1180,
        IDC_PROJECT1 = 1181,
        IDC_PROJECT2 = 1182,
        IDC_UNIT = 1183,
        IDC_PROJECT1_PICK = 1030,
        IDC_PROJECT2_PICK = 1031,
        IDC_UNIT_PICK = 1032,
    };
    CCkFseDlg(JetDb& db, const QString& startDate, const QString& endDate, const QString& subject,
              const CCkProjects& projects, const QString& unit, int outputMode, const QString& level,
              int includeUnreviewed, int dropZeroBalance, int dropZeroTurnover, int balanceOnly,
              QWidget* parent = nullptr);

    bool ValidateOK() override;
    void OnSubjectChanged();
    void FillModeCombo();
    void EnableSplitControls();
    void OnBrowseSubject();
    void OnBrowseProject(int column);
    void OnBrowseUnit();

    // Results after OK (and the presets before): the subject record (its code typed, its
    // split flags loaded), full project codes, unit code, output mode.
    CZwSubt m_subject{1};
    CCkProjects m_projects;
    QString m_projectText[2];  // shown: the full codes without the category digit
    QString m_strUnit;
    int m_nOutputMode = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    QString Flag(int column) const;
    bool IsSplit() const;
    bool RefuseAt(const QString& message, QWidget* focus);

    CVkEdit* m_pSubject;
    CVkEdit* m_pProject[2];
    CVkEdit* m_pUnit;
    QPushButton* m_pProjectPick[2];
    QPushButton* m_pUnitPick;
    QComboBox* m_pMode;
    bool m_bUpdating = false;
};
