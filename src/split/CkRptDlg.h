#pragma once

#include "ui/VkDlg.h"

#include <QString>

class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

// Dialog 960 "打开项目、单位明细表": the conditions of the project and unit detail table.
// The table fills the public members, runs the dialog and reads them back after OK. It opens
// collapsed: the row order and output attributes, the scope, the money unit and unreviewed
// vouchers sit in a group that "&K.更多..." shows and hides.
//
// Member meanings: project codes without their category digit; nRowElement -1 none, 0 first
// project, 1 second project, 2 unit, 3 subject (after OK the chosen ones stand first);
// nProjectNo -1 none or 0..9; nLevel 0..5 (level 1..6); bSuppress "消空行" of first
// project, second project, unit, subject; nMoneyUnit 0 分 .. 6 亿元.
class CCkRptDlg : public CVkDlg {
    Q_OBJECT
public:
    enum {
        IDD = 960,
        IDC_MONTH = 1030,
        IDC_SUBJECT = 1031,
        IDC_PROJECT1 = 1034,
        IDC_PROJECT2 = 1035,
        IDC_SUBJECT_PICK = 1036,
        IDC_PROJECT1_PICK = 1037,
        IDC_PROJECT2_PICK = 1038,
        IDC_UNIT = 1039,
        IDC_UNIT_PICK = 1040,
        IDC_CATEGORY1 = 1041,
        IDC_ROW1 = 1042,
        IDC_LEVEL1 = 1043,
        IDC_SUPPRESS1 = 1044,
        IDC_LEVEL2 = 1045,
        IDC_SUPPRESS2 = 1046,
        IDC_UNREVIEWED = 1047,
        IDC_OWN = 1048,
        IDC_REPORTED = 1049,
        IDC_MONEY_UNIT = 1050,
        IDC_SUPPRESS_UNIT = 1051,
        IDC_ROW2 = 1052,
        IDC_ROW3 = 1053,
        IDC_CATEGORY2 = 1054,
        IDC_MORE = 1055,
        IDC_SUPPRESS_SUBJECT = 1056,
    };

    CCkRptDlg(JetDb& database, QWidget* parent = nullptr);

    // The handlers, as the controls run them (i: 0 first project, 1 second).
    void RefreshProject(int i);
    void OnPickSubject();
    void PickProject(int i);
    void OnPickUnit();
    void OnSuppressClicked();
    void OnScopeClicked();
    void UpdateRowControls();
    void OnMore();
    // The checks of OK in their order; false after a message with the focus on the control.
    bool ValidateOK();

    QString sMonth = QStringLiteral("01");
    QString sSubject;
    QString sProject[2];
    QString sUnit;
    int nRowElement[3] = {0, 1, -1};
    int nProjectNo[2] = {0, 1};
    int nLevel[2] = {0, 0};
    int bSuppress[4] = {1, 1, 1, 0};
    int bOwnRecords = 1;
    int bReportedData = 0;
    int nMoneyUnit = 1;
    int bUnreviewed = 0;
    // Flipped by OnMore, which the initialisation runs once: set, the dialog opens collapsed.
    int bExpanded = 1;
    JetDb& database;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;
    bool ValidateInput() override { return ValidateOK(); }
    // The down arrow opens a combo's list instead of moving its choice.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Refuse(const QString& message, QWidget* focus);
    // A rule shared by the "消空行" and the scope boxes: when every box ends up clear the
    // earlier values return, and `fallback` is ticked when they had all been clear too.
    void KeepOneTicked(int* const* values, int count, const int* before, int fallback);
    void Relayout();

    QComboBox* m_pMonth;
    CVkEdit* m_pSubject;
    QPushButton* m_pSubjectPick;
    QComboBox* m_pCategory[2];
    CVkEdit* m_pProject[2];
    QPushButton* m_pProjectPick[2];
    CVkEdit* m_pUnit;
    QPushButton* m_pUnitPick;
    QGroupBox* m_pMore;
    QComboBox* m_pRow[3];
    QComboBox* m_pLevel[2];
    QCheckBox* m_pSuppress[4];
    QCheckBox* m_pOwn;
    QCheckBox* m_pReported;
    QComboBox* m_pMoneyUnit;
    QCheckBox* m_pUnreviewed;
    QPushButton* m_pMoreButton;
};
