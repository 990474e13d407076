#pragma once

#include "app/VkBar.h"
#include "ui/VkDlg.h"

#include <QList>

class CVkDataType;
class QLineEdit;
class QListWidget;
class QTabBar;

// The template box: the module switcher docked at the left of the main frame (control id
// 43101, caption "文档模板目录"). One tab per module in the application's order (tab
// control 1300, tabs at the bottom, the module's label and icon) and, above the tabs, the
// selected module's pane; every pane gets the same place, only the selected one is shown.
// Selecting a tab also puts the module's "设置(&S)" popup into the main menu while no
// document window is open. Command 43122 renames the selected module's tab.
class CVkTemplateBox : public CVkBar {
    Q_OBJECT
public:
    explicit CVkTemplateBox(const QList<CVkDataType*>& modules, QWidget* parent = nullptr);

    // The bar, the tab control, and one pane and tab per module; false when a module
    // cannot make its pane.
    bool Create(QMainWindow* frame, int id, const QString& caption, int width, int height) override;
    void AddModuleTab(CVkDataType* module);
    // Shows the pane of the module at that index, hides and disables the others, selects
    // its tab and puts its setup popup into the main menu.
    void SelectModule(int index);
    // Command 43122: the rename dialog (818) for the selected module's tab.
    void OnRenameModule();

    int GetSelectedIndex() const;
    int GetTabCount() const;
    QTabBar* GetTabBar() const { return m_pTabs; }
    // Where the modules' panes live (the parent they are created with).
    QWidget* GetPaneHost() const { return m_pPaneHost; }
    QWidget* GetCurrentPane() const { return m_pCurrentPane; }

    bool OnCmdMsg(int id, CCmdUI* ui) override;

signals:
    void moduleSelected(int index);

private:
    QList<CVkDataType*> m_modules;
    QTabBar* m_pTabs = nullptr;
    QWidget* m_pPaneHost = nullptr;
    int m_nSelected = 0;
    QWidget* m_pCurrentPane = nullptr;
};

// The info box: a bar docked at the bottom of the frame, hidden at start (control id 43102,
// caption "信息框"), holding a multi-column list (1302, columns 360 pixels wide) that the
// editing views of other subsystems clear and fill with short notes.
class COutBox : public CVkBar {
    Q_OBJECT
public:
    explicit COutBox(QWidget* parent = nullptr);

    bool Create(QMainWindow* frame, int id, const QString& caption, int width, int height) override;
    QListWidget* GetList() const { return m_pList; }
    // A note in the list, one item per line of it: an item is one line high, and a longer
    // one would be drawn over the next. Blank lines are left out; the list shows the last.
    void AddNote(const QString& text);

private:
    QListWidget* m_pList = nullptr;
};

// The dialog that renames a module's tab (818, "修改软件模块名称"): the label in edit 1064.
// Any text is accepted, an empty one too.
class CVkModuleNameDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkModuleNameDlg(QWidget* parent = nullptr);

    QString m_strName;

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QLineEdit* m_pName = nullptr;
};
