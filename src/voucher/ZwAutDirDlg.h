#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "voucher/ZwAutCer.h"

#include <QList>

class CVkEdit;
class JetDb;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

class CCmdUI;

// The ledger setup command 43505 "分录模板...": enabled with right 0121 on an open year file;
// runs the maintenance mode of the template dialog. True when the command is this one.
constexpr int ID_ZW_ENTRY_TEMPLATES = 43505;
bool OnEntryTemplateCommand(int id, CCmdUI* ui);

// Clipboard formats of the template lists: templates, and template lines.
enum : int { CF_ZWAUTDIR = 524, CF_ZWAUTCER = 525 };

// The indexes of a list's selected rows, in row order (the array is emptied first).
void GetSelectedListItems(const VkListWindow& list, QList<int>& indexes);

// Opens the year file templates are pasted from: read-only, and only when it is a year file
// that holds the template tables. False, after its message, otherwise.
bool OpenTemplateSource(const QString& path, JetDb& source, QWidget* parent);

class CZwAutDirDlg;

// The templates of the dialog (list 1013): number, name and fetch flag.
class CZwAutDirList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CZwAutDirList(CZwAutDirDlg* dialog);
    void Refill();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_ZWAUTDIR; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 600; }
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;
    void OnPaste() override;
    void SelectAll() override;

    CZwAutDirArray m_records;
    CZwAutDir m_prototype;
    JetDb* m_pDb = nullptr;
    bool m_bEditable = false;
    bool m_bPicking = false;

private:
    CZwAutDirDlg* m_pDialog;
};

// The lines of the current template (list 1014).
class CZwAutCerList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CZwAutCerList(CZwAutDirDlg* dialog);
    void Refill();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_ZWAUTCER; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 609; }
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnCopy() override;
    void OnPaste() override;
    void SelectAll() override;

    CZwAutCerArray m_lines;
    CZwAutCer m_prototype;
    JetDb* m_pDb = nullptr;
    bool m_bEditable = false;
    QString m_strTemplate;

private:
    CZwAutDirDlg* m_pDialog;
};

// Dialog 872: the entry templates of a year file (upper list) and the lines of the selected
// one (lower list). In picking mode "&O.打开" on a template closes with IDOK and m_strChosen.
// Editing needs right 0122.
class CZwAutDirDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 872, IDC_TEMPLATES = 1013, IDC_LINES = 1014, IDC_NEW = 1015, IDC_MODIFY = 1016,
           IDC_DELETE = 1017, IDC_CAPTION = 1018, IDC_MARK = 1019 };

    CZwAutDirDlg(JetDb* db, bool picking, QWidget* parent = nullptr);

    bool ValidateInput() override;
    // After a selection change of the template list: the lines of the one selected template.
    void ShowSelectedLines();
    void UpdateButtons();
    void SetFocusList(bool templates);

    CZwAutDirList* GetTemplateList() const { return m_pTemplates; }
    CZwAutCerList* GetLineList() const { return m_pLines; }
    bool IsTemplateFocus() const { return m_bTemplateFocus; }

    JetDb* m_pDb;
    bool m_bPicking;
    bool m_bEditable = false;
    bool m_bTemplateFocus = true;
    QString m_strCurrent;
    QString m_strCaption;
    QString m_strChosen;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawMark();
    CVkListCtrl* FocusedList() const;

    CZwAutDirList* m_pTemplates;
    CZwAutCerList* m_pLines;
    QLabel* m_pCaption;
    QLabel* m_pMark;
};

// Dialog 874: adds or modifies one template; on IDOK m_record holds what was saved.
class CZwAutDirEditDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 874, IDC_NUMBER = 1028, IDC_NAME = 1029, IDC_SAVE = 1030, IDC_FLAG = 1035 };
    CZwAutDirEditDlg(JetDb* db, const CZwAutDir& record, bool add, QWidget* parent = nullptr);
    bool ValidateInput() override;

    CZwAutDir m_record;

protected:
    bool OnInitDialog() override;

private:
    JetDb* m_pDb;
    bool m_bAdd;
    QString m_strOldNumber;
    CVkEdit* m_pNumber;
    CVkEdit* m_pName;
    QComboBox* m_pFlag;
};

// Dialog 873: adds or modifies one line of a template; on IDOK m_line holds what was saved.
class CZwAutCerEditDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 873, IDC_NUMBER = 1019, IDC_SUMMARY = 1020, IDC_SUBJECT = 1021, IDC_DEBIT = 1022,
           IDC_CREDIT = 1023, IDC_AMOUNT = 1024, IDC_QUANTITY = 1025, IDC_SAVE = 1026, IDC_PICK = 1027,
           IDC_ALL = 1036, IDC_IN_USE = 1037 };
    CZwAutCerEditDlg(JetDb* db, const QString& templateNumber, const CZwAutCer& line, bool add,
                     QWidget* parent = nullptr);
    bool ValidateInput() override;
    // Button 1027: the subject dialog in picking mode with the current pattern.
    void OnPickSubject();

    CZwAutCer m_line;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    JetDb* m_pDb;
    QString m_strTemplate;
    bool m_bAdd;
    QString m_strOldNumber;
    CVkEdit* m_pNumber;
    CVkEdit* m_pSummary;
    CVkEdit* m_pSubject;
    QRadioButton* m_pAll;
    QRadioButton* m_pInUse;
    QRadioButton* m_pDebit;
    QRadioButton* m_pCredit;
    QPlainTextEdit* m_pAmount;
    QPlainTextEdit* m_pQuantity;
};
