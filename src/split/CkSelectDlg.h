#pragma once

#include "ledger/ZwSubt.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "ui/VkDlg.h"

#include <functional>

class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog 959 "打开": a split position — a split subject (1017, picker 1019 on dialog 952),
// its first and second project subjects (1021/1024 typed without the category digit,
// pickers 1022/1025 on the project subject list) and its unit (1027, picker 1028 on dialog
// 957) — and, with `withPeriod`, a month range, unreviewed vouchers and the multi-column
// layout of a ledger. A dimension is open only when the subject is split by it and
// IsDimensionEnabled allows it. OK accepts anything; the subclasses check.
class CCkSelectDlg : public CVkDlg {
    Q_OBJECT
public:
    enum {
        IDD = 959,
        IDC_SUBJECT = 1017,
        IDC_SUBJECT_NAME = 1018,
        IDC_SUBJECT_PICK = 1019,
        IDC_PROJECT1_NAME = 1020,
        IDC_PROJECT1 = 1021,
        IDC_PROJECT1_PICK = 1022,
        IDC_PROJECT2_NAME = 1023,
        IDC_PROJECT2 = 1024,
        IDC_PROJECT2_PICK = 1025,
        IDC_UNIT_NAME = 1026,
        IDC_UNIT = 1027,
        IDC_UNIT_PICK = 1028,
        IDC_UNREVIEWED = 1029,
        IDC_FROM = 1069,
        IDC_TO = 1070,
        IDC_TO_LABEL = 1071,
        IDC_MULTI = 1086,
        IDC_KIND = 1087,
        IDC_HIDE = 1088,
    };
    CCkSelectDlg(JetDb& database, std::uint32_t templateId = IDD, QWidget* parent = nullptr);

    // n: 1 first project, 2 second project, 3 unit.
    virtual bool IsDimensionEnabled(int n);

    // The change handlers and pickers, as the controls run them.
    void OnSubjectChanged();
    void OnProjectChanged(int i);
    void OnUnitChanged();
    void OnPickSubject();
    void OnPickProject(int i);
    void OnPickUnit();
    void RebuildColumnKinds();
    void OnMultiColumnClicked();

    // Picks a project subject of a category (the project subject list, kind 1, no category
    // switch): true with the chosen code (without the category digit). The list's owner
    // installs it; without one the project pickers do nothing.
    using ProjectPicker = std::function<bool(JetDb& database, int category, QString& code, QWidget* parent)>;
    static void SetProjectPicker(ProjectPicker picker);

    QString projectText[2];
    CZwSubt subject{1};
    CCkKm projects[2];
    CCkDw unit;
    QString months[2] = {QStringLiteral("01"), QStringLiteral("12")};
    JetDb& database;
    int multiColumn = 0;
    int hideEmptyColumns = 1;
    int columnKind = 0;
    int includeUnreviewed = 0;
    int withPeriod = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;
    bool Refuse(const QString& message, QWidget* focus);
    QString Flag(int i) const;  // K0 or K1
    CVkEdit* ProjectEdit(int i) const { return m_pProject[i]; }

    QComboBox* m_pMonth[2];
    CVkEdit* m_pSubject;
    QLineEdit* m_pSubjectName;
    CVkEdit* m_pProject[2];
    QLineEdit* m_pProjectName[2];
    QPushButton* m_pProjectPick[2];
    CVkEdit* m_pUnit;
    QLineEdit* m_pUnitName;
    QPushButton* m_pUnitPick;
    QLabel* m_pToLabel;
    QCheckBox* m_pUnreviewed;
    QCheckBox* m_pMulti;
    QComboBox* m_pKind;
    QCheckBox* m_pHide;

private:
    bool m_bUpdating = false;
};

// The chooser of the opening balances by first project (kind 0), second project (1) or unit
// (2): the dimension of the kind stays open, the others name one lowest-level project
// subject and one unit.
class CCkInitBalDlg : public CCkSelectDlg {
    Q_OBJECT
public:
    CCkInitBalDlg(int kind, JetDb& database);
    bool IsDimensionEnabled(int n) override;

    int kind;

protected:
    bool ValidateInput() override;
};

// The open condition of the project and unit detail ledger: a position with the month
// range, unreviewed vouchers and the multi-column layout. A project digit alone stands for
// its whole category; the order of the months is not checked.
class CCkBookCondDlg : public CCkSelectDlg {
    Q_OBJECT
public:
    CCkBookCondDlg(const CZwSubt& subject, const CCkKm* projects, const CCkDw& unit, int includeUnreviewed,
                   const QString& fromMonth, const QString& toMonth, JetDb& database);

protected:
    bool ValidateInput() override;
};
