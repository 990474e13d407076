#pragma once

#include "formula/VkVarTab.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class CVkVarTabDlg;
class QPlainTextEdit;
class QLineEdit;
class QRadioButton;

// The command of the list's "取默认值" item.
constexpr int ID_VKVAR_DEFAULTS = 43204;
// The private clipboard format of formula variables: four lines per variable (name, formula,
// type, note), so that they paste only into variable lists.
constexpr int CF_VKVAR = 523;

// The list of dialog 820: it holds the working copy of the table and edits it.
class CVkVarTabList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkVarTabList(CVkVarTabDlg* dialog);

    // One row per variable in table order: name, formula, type text, note.
    void FillList();
    // Replaces the variables by the table's defaults after asking when it holds any.
    void ResetDefaults();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_VKVAR; }
    void CollectIcons(QList<int>& iconIds) override;
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnCopy() override;
    void OnPaste() override;

    CVkVarTab m_table;  // the working copy

protected:
    bool OnCommand(int command) override;
    bool OnKeyPress(QKeyEvent* event) override;

private:
    // Shows the row alone selected, focused and scrolled into view.
    void ShowRow(int row);
    CVkVarTabDlg* m_pDialog;
};

// Dialog 820 "变量的增加、修改及删除": edits a copy of a variable table. After IDOK the
// caller takes m_tabResult and decides whether to save it; nothing is stored here.
class CVkVarTabDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkVarTabDlg(const CVkVarTab& table, QWidget* parent = nullptr);

    CVkVarTabList* GetList() const { return m_pList; }
    // 1003 modify enabled for exactly one selected row, 1004 delete for at least one.
    void UpdateButtons();

    CVkVarTab m_tabResult;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool ValidateInput() override;

private:
    CVkVarTabList* m_pList;
};

// Dialog 822: one variable's name, formula, type and note. The name must be "#" followed by
// letters and digits and must not be used by another variable of the owning table dialog.
class CVkVarEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    // The parent is the variable table dialog whose working table the name is checked against.
    CVkVarEditDlg(const QString& caption, const QString& oldName, QWidget* parent = nullptr);

    // The type the flags stand for: 5 text, 4 number, else 100 automatic.
    int GetType() const;
    // Sets the flags from a stored type.
    void SetType(int type);

    QString m_strName;
    QString m_strFormula;
    QString m_strNote;
    bool m_bText = false;
    bool m_bNumber = false;
    bool m_bAuto = true;
    QString m_strCaption;
    QString m_strOldName;
    bool m_bAdding;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;
    bool ValidateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTypeClicked(int id);

    CVkEdit* m_pName;
    QPlainTextEdit* m_pFormula;
    QLineEdit* m_pNote;
    QRadioButton* m_pText;
    QRadioButton* m_pNumber;
    QRadioButton* m_pAuto;
};
