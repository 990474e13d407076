#pragma once

#include "split/CkDw.h"
#include "split/CkPm.h"
#include "ui/TypedBack.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class JetDb;
class QComboBox;
class QLabel;

enum : int { kCkUnitClipboardFormat = 540 };

// A picker opened on a typed code that is none of its rows: no row chosen, the row whose code
// (column 0) shares the longest start with the typed one current and scrolled to.
void FocusNearestCode(CVkListCtrl& list, const QString& code);

// The units of CKDW as a list (list 1012 of dialog 957, and the base of the reported-in data
// list): mode 0 maintains, mode 1 picks. A plain list (balanceKind -1) shows code, name and
// location; an opening-balance list (balanceKind 0 or more) shows each unit's own opening
// balance of `subject` and `projects` with its side and the total in `totalText`. New,
// open, modify, delete and paste need right 0111; delete asks nothing; no cut. Units copy in
// format 540; a paste takes units (names, never lines or balances) from this or another year
// file, opened read-only, each under its code fitted to the unit code length or, when taken,
// under the next free code.
class CCkDwListCtrl : public CVkListCtrl {
    Q_OBJECT
public:
    CCkDwListCtrl(int mode, const QString& code, JetDb& database, QWidget* parent = nullptr);

    virtual void Fill();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override;
    QString GetDatabasePath() override;
    int GetColumnFormat(int column) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    // Deletes the first selected unit without asking; then the row at the same place, or
    // the last row, is selected.
    void OnDelete() override;
    void OnPaste() override;

    QStringList SelectedCodes() const;
    void SelectCodes(const QStringList& codes);

    int mode;
    QString preselect;
    QString totalText;
    JetDb& database;
    QString subject;
    CCkProjects projects;
    int balanceKind = -1;

signals:
    // The total line changed (opening-balance lists).
    void TotalChanged(const QString& text);

protected:
    // An engine error ends the command with its message instead of leaving the event loop.
    bool OnCommand(int command) override;
    bool MayEdit() const;
};

// Dialog 957 "单位或部门": the unit list with the unit code length (combo 1015, 1 to 4
// digits, right 0111). Mode 0 maintains (OK modifies the selected unit and keeps the dialog
// open), mode 1 picks (after IDOK `unit`'s code is the first selected code, `codes` all).
class CCkDwListDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 957, IDC_LIST = 1012, IDC_LENGTH = 1015, IDC_TOTAL = 1024 };
    CCkDwListDlg(int mode, const QString& code, JetDb& database, QWidget* parent = nullptr);

    CCkDwListCtrl* GetList() const { return m_pList; }
    // A new length chosen in combo 1015 (what closing it up does).
    void OnCodeLengthChosen();
    // As a code list's picker a grid's Enter opened: the keys typed into the list go back to
    // the grid (CTypedBack). Set before DoModal.
    void SetTypingGoesBack(bool on) { m_bTypingGoesBack = on; }
    QString TypedBack() const { return m_typedBack ? m_typedBack->Text() : QString(); }

    int mode;
    JetDb& database;
    CCkDw unit;
    QStringList codes;
    int codeLengthIndex = 0;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    QComboBox* m_pLength;
    QLabel* m_pTotal;
    CCkDwListCtrl* m_pList;
    bool m_bTypingGoesBack = false;
    CTypedBack* m_typedBack = nullptr;  // owned by the list
};

// Dialog 958: a new unit (mode 1, the next free code proposed) or a changed one (mode 0),
// and in an opening-balance list its opening balance of the list's subject and projects.
class CCkDwDlg : public CVkPosDlg {
    Q_OBJECT
public:
    enum {
        IDD = 958,
        IDC_CODE = 1013,
        IDC_NAME = 1014,
        IDC_LOCATION = 1015,
        IDC_DIRECTION = 1021,
        IDC_AMOUNT = 1022,
    };
    CCkDwDlg(int mode, const QString& code, JetDb& database, QWidget* parent = nullptr);

    int mode;
    CCkDw oldUnit;
    CCkDw newUnit;
    JetDb& database;
    int directionIndex = 0;
    QString amountText;
    QString subject;
    CCkProjects projects;
    int balanceKind = -1;
    bool hasBalance = false;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    bool Refuse(const QString& message, QWidget* focus);

    CVkEdit* m_pCode;
    CVkEdit* m_pName;
    CVkEdit* m_pLocation;
    QComboBox* m_pDirection;
    CVkEdit* m_pAmount;
};
