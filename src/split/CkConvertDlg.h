#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QComboBox;
class QLineEdit;
class QRadioButton;

// Dialog 961: direction 0 turns a subject's sub-subjects into project subjects of the chosen
// category ("按科目") or into units ("按单位"); direction 1 turns the first or second project
// or the unit of a split subject back into sub-subjects. It stays open after each run, so
// several subjects can be converted in one visit; "&X.关闭" closes it.
class CCkConvertDlg : public CVkPosDlg {
    Q_OBJECT
public:
    enum {
        IDD = 961,
        IDC_BY_PROJECT = 1056,
        IDC_BY_UNIT = 1057,
        IDC_ACCOUNT = 1058,
        IDC_PICK = 1059,
        IDC_NAME = 1060,
        IDC_KIND = 1061,
    };
    CCkConvertDlg(int direction, JetDb& database, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    // Runs the conversion; the dialog never closes by OK.
    bool ValidateInput() override;

private:
    void RefreshName();
    void Pick();
    void UpdateKindEnabled();

    int m_nDirection;
    JetDb& m_database;
    CVkEdit* m_pAccount;
    QLineEdit* m_pName;
    QRadioButton* m_pByProject;
    QRadioButton* m_pByUnit;
    QComboBox* m_pKind;
};
