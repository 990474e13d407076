#pragma once

#include <QDockWidget>
#include <QMainWindow>

class CVkApp;
class CVkDataType;
class QMdiArea;
class QStackedLayout;
class QTabBar;

// The module switcher docked at the left of the main frame: one tab per registered module
// (label and icon), the selected module's pane above the tabs.
class CVkTemplateBox : public QDockWidget {
    Q_OBJECT
public:
    explicit CVkTemplateBox(QWidget* parent);

    // Asks every module for its pane and adds its tab; false when a pane cannot be made.
    bool CreateModuleTabs(const QList<CVkDataType*>& modules);
    void AddModuleTab(CVkDataType* module);
    // Shows the pane of the module at that index, hides the others and selects its tab.
    void SelectModule(int index);
    int GetSelectedIndex() const;
    int GetTabCount() const;
    QTabBar* GetTabBar() const { return m_pTabs; }

signals:
    void moduleSelected(int index);

private:
    QTabBar* m_pTabs = nullptr;
    QWidget* m_pPaneArea = nullptr;
    QList<CVkDataType*> m_modules;
    int m_nSelected = 0;
    QWidget* m_pCurrentPane = nullptr;
};

// The program's one top-level window: the document area, the template box and the status
// bar. Closing it stores the selected module tab and lets every module store its pane.
class CVkMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit CVkMainFrm(CVkApp& app);

    // Creates the bars; false when a module's pane cannot be made.
    bool Create();
    CVkTemplateBox* GetTemplateBox() const { return m_pTemplateBox; }
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CVkApp& m_app;
    QMdiArea* m_pMdiArea = nullptr;
    CVkTemplateBox* m_pTemplateBox = nullptr;
};
