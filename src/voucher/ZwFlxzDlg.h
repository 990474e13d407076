#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "voucher/ZwFlxz.h"

class CVkEdit;
class CZwFlxzDlg;
class JetDb;
class QComboBox;

enum : int {
    CF_ZWFLXZ = 544,
    ID_FLXZ_CHECK_VOUCHERS = 43716,
    ID_FLXZ_CHECK_UNIQUE = 43717,
};

// The 使用 column of a type: "×" for a rule 0, "√" for 1, nothing for 2, its own direction
// first; read back character by character.
QString EntryTypeUseMarks(const CZwFlxz& type);
void ReadEntryTypeUseMarks(const QString& marks, CZwFlxz& type);

// The checks of the edit dialog, for a typed or pasted type: the code is made four digits,
// blanks, tabs and line breaks leave the name and the patterns. "" when the type passes,
// else the message, with `field` the id of the control it concerns.
QString CheckEntryTypeInput(CZwFlxz& type, const QString& codeText, int& field);

// The entry types of a year file (list 1037): code, use marks, name, debit and credit
// patterns. Editing needs right 0132; the two tests read the selected rows.
class CZwFlxzList : public CVkListCtrl {
    Q_OBJECT
public:
    CZwFlxzList(JetDb& database, QWidget* parent = nullptr);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_ZWFLXZ; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 700 << 701; }
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnCopy() override;
    void OnPaste() override;
    void SelectAll() override { CVkListCtrl::SelectAll(); }
    // Reloads the types in code order.
    virtual void Fill();

    // 检测凭证: every voucher of the year against the selected types.
    void CheckVouchers();
    // 唯一性检测: no two selected types allow overlapping bookings.
    void CheckUniqueness();
    // The type a row shows.
    CZwFlxz TypeOfRow(int row) const;

protected:
    bool OnCommand(int command) override;

private:
    void SelectCode(const QString& code);
    JetDb& m_database;
};

// Dialog 966 "分录类型": the list alone; Enter modifies the selected type.
class CZwFlxzDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 966, IDC_LIST = 1037 };
    explicit CZwFlxzDlg(JetDb& database, QWidget* parent = nullptr);
    CZwFlxzList* GetList() const { return m_pList; }

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    CZwFlxzList* m_pList;
};

// Dialog 967: adds ("新增分录类型") or modifies ("修改分录类型") one type; on IDOK GetType()
// is the type as saved.
class CZwFlxzEditDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 967, IDC_CODE = 1038, IDC_NAME = 1039, IDC_DEBIT = 1040, IDC_CREDIT = 1041, IDC_USE0 = 1042,
           IDC_USE1 = 1043, IDC_PICK_DEBIT = 1044, IDC_PICK_CREDIT = 1045 };
    CZwFlxzEditDlg(bool add, const QString& code, JetDb& database, QWidget* parent = nullptr);
    const CZwFlxz& GetType() const { return m_type; }

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    void Pick(CVkEdit* patterns);

    bool m_bAdd;
    QString m_strOldCode;
    JetDb& m_database;
    CZwFlxz m_type;
    CVkEdit* m_pCode;
    CVkEdit* m_pName;
    CVkEdit* m_pDebit;
    CVkEdit* m_pCredit;
    QComboBox* m_pUse0;
    QComboBox* m_pUse1;
};
