#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QPoint>
#include <optional>

class CVkEdit;
class JetDb;
class QComboBox;

// Where a list's entry dialog was last confirmed, while the list's dialog stays open.
struct CBbEntryPlace {
    std::optional<QPoint> last;
    // Puts the dialog there, or at the lower right corner of the window it is opened from.
    void Place(QWidget* dialog) const;
    void Remember(const QWidget* dialog) { last = dialog->pos(); }
};

// The groups of dialog 842: number, name, format name, path format. New adds through the
// entry dialog as long as the operator confirms; delete asks nothing. Changes are logged
// as report operation 1.
class CBbGroupList : public CVkListCtrl {
    Q_OBJECT
public:
    CBbGroupList(JetDb& db, QWidget* parent = nullptr);

    void Fill();
    // Selects the row of that group number; false when there is none.
    bool SelectNumber(int number);

    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 516; }
    void CollectIcons(QList<int>& iconIds) override { iconIds = {622}; }
    void OnNew() override;
    void OnModify() override;
    void OnDelete() override;

    CBbEntryPlace m_place;

private:
    void RunEntry(bool add);

    JetDb& m_db;
};

// Dialog 843: one group. Add mode proposes from the row it is given (its number plus 1),
// modify mode edits that row. OK stores the group in one transaction, refusing a number
// another group has.
class CBbGroupEntryDlg : public CVkDlg {
    Q_OBJECT
public:
    CBbGroupEntryDlg(bool add, JetDb& db, QWidget* parent = nullptr);

    bool m_bAdd;
    bool m_bHasRow = false;  // a row to start from (the last one, or the one modified)
    int m_nOldNumber = -1;
    QString m_strNumber;
    QString m_strName;
    QString m_strPath;
    int m_nFormat = -1;       // the row's format number
    int m_nNewNumber = -1;    // the stored number after IDOK

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    // 1091 "浏览路径..." puts the chosen folder into the path format.
    bool OnCommand(int id) override;

private:
    JetDb& m_db;
    CVkEdit* m_pNumber = nullptr;
    QComboBox* m_pFormat = nullptr;
    CVkEdit* m_pName = nullptr;
    CVkEdit* m_pPath = nullptr;
};

class CBbGroupDlg : public CVkDlg {
    Q_OBJECT
public:
    CBbGroupDlg(JetDb& db, QWidget* parent = nullptr);
    CBbGroupList* GetList() const { return m_pList; }

private:
    CBbGroupList* m_pList = nullptr;
};

// One list of dialog 844: formats (level 0), the keys of the format selected above
// (level 1) or the values of the selected key (level 2). Changes are logged as report
// operation 0.
class CBbGroupFormatList : public CVkListCtrl {
    Q_OBJECT
public:
    CBbGroupFormatList(int level, JetDb& db, QWidget* parent = nullptr);

    // The format list for a key list, the key list for a value list.
    void SetUpper(CBbGroupFormatList* upper) { m_pUpper = upper; }
    // The selected row's number, -1 when none.
    int SelectedNumber() const;
    // The numbers of the selected format and key this list's rows belong to; false when
    // a level above has no selection.
    bool GetOwner(int& format, int& key) const;
    void Fill();
    bool SelectNumber(int number);

    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 516; }
    void CollectIcons(QList<int>& iconIds) override { iconIds = {622}; }
    void OnNew() override;
    void OnModify() override;
    void OnDelete() override;

    int m_nLevel;
    CBbEntryPlace m_place;

private:
    void RunEntry(bool add);

    JetDb& m_db;
    CBbGroupFormatList* m_pUpper = nullptr;
};

// Dialog 845: a format, key or value number and name.
class CBbGroupFormatEntryDlg : public CVkDlg {
    Q_OBJECT
public:
    CBbGroupFormatEntryDlg(bool add, int level, int format, int key, JetDb& db, QWidget* parent = nullptr);

    bool m_bAdd;
    int m_nLevel;
    int m_nFormat;  // -1 when none is selected
    int m_nKey;
    int m_nOldNumber = -1;
    QString m_strNumber;
    QString m_strName;
    int m_nNewNumber = -1;  // the stored number after IDOK, -1 when nothing was stored

protected:
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    JetDb& m_db;
    CVkEdit* m_pNumber = nullptr;
    CVkEdit* m_pName = nullptr;
};

class CBbGroupFormatDlg : public CVkDlg {
    Q_OBJECT
public:
    CBbGroupFormatDlg(JetDb& db, QWidget* parent = nullptr);
    CBbGroupFormatList* GetList(int level) const { return m_pLists[level]; }

private:
    CBbGroupFormatList* m_pLists[3] = {};
};
