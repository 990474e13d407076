#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "voucher/ZwCerCls.h"

class CVkEdit;
class CZwCerClsDlg;
class JetDb;
class QPushButton;

// The classes of the year file (list 1009 of dialog 875): code and name, clipboard format
// 522. A class with vouchers is never deleted; pasted classes come from another year file.
class CZwCerClsList : public CVkListCtrl {
    Q_OBJECT
public:
    CZwCerClsList(JetDb& database, CZwCerClsDlg* dialog, QWidget* parent = nullptr);

    // Reloads the classes in code order.
    void Fill();
    const CZwCerClsArray& GetClasses() const { return m_classes; }

    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 522; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 600; }
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnPaste() override;
    void SelectAll() override;

private:
    void SelectClass(const QString& code);

    JetDb& m_database;
    CZwCerClsDlg* m_pDialog;
    CZwCerClsArray m_classes;
    CZwCerCls m_prototype;
};

// Dialog 875 "设置凭证类别...": the classes with the buttons 新增 1006, 修改 1007, 删除 1008 and
// 关闭. It closes at once when the year has vouchers and no class, since classes can no
// longer be introduced.
class CZwCerClsDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CZwCerClsDlg(JetDb& database, QWidget* parent = nullptr);

    CZwCerClsList* GetList() const { return m_pList; }
    // 修改 for exactly one selected row, 删除 for any; 新增 always.
    void UpdateButtons();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    JetDb& m_database;
    CZwCerClsList* m_pList = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pDelete = nullptr;
};

// Dialog 876: adds a class or changes one (a new code renumbers the class's vouchers). All
// codes have one length L, fixed once the year has vouchers or other classes.
class CZwCerClsEditDlg : public CVkDlg {
    Q_OBJECT
public:
    CZwCerClsEditDlg(JetDb& database, const CZwCerCls& cls, bool add, QWidget* parent = nullptr);

    // The class as saved.
    const CZwCerCls& GetClass() const { return m_class; }
    // The allowed code length, computed afresh.
    int AllowedCodeLength();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    void OnTextChanged();
    bool Refuse(const QString& message, QWidget* focus);

    JetDb& m_database;
    CZwCerCls m_class;
    QString m_strOldCode;
    bool m_bAdd;
    QString m_strCode;
    QString m_strName;
    int m_nLength = 2;
    CVkEdit* m_pCode = nullptr;
    CVkEdit* m_pName = nullptr;
    QPushButton* m_pOk = nullptr;
};
