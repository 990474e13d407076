#include "app/VkMainFrm.h"

#include "app/AppResources.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

CVkTemplateBox::CVkTemplateBox(QWidget* parent) : QDockWidget(QStringLiteral("文档模板目录"), parent)
{
    setObjectName(QStringLiteral("43101"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(5, 5, 5, 5);
    m_pPaneArea = new QWidget(content);
    auto* paneLayout = new QVBoxLayout(m_pPaneArea);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_pTabs = new QTabBar(content);
    m_pTabs->setObjectName(QStringLiteral("1300"));
    m_pTabs->setShape(QTabBar::RoundedSouth);
    m_pTabs->setExpanding(false);
    layout->addWidget(m_pPaneArea, 1);
    layout->addWidget(m_pTabs);
    setWidget(content);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            SelectModule(index);
    });
}

bool CVkTemplateBox::CreateModuleTabs(const QList<CVkDataType*>& modules)
{
    for (CVkDataType* module : modules) {
        if (!module->CreatePane(m_pPaneArea))
            return false;
        AddModuleTab(module);
    }
    return true;
}

void CVkTemplateBox::AddModuleTab(CVkDataType* module)
{
    m_modules.append(module);
    m_pCurrentPane = module->GetPane();
    if (m_pCurrentPane && m_pCurrentPane->parentWidget() == m_pPaneArea)
        m_pPaneArea->layout()->addWidget(m_pCurrentPane);
    const QSignalBlocker block(m_pTabs);
    m_pTabs->addTab(LoadIconResource(module->GetResourceId()), module->GetLabel());
    // A hidden tab bar does not tell its layout that it grew.
    m_pTabs->updateGeometry();
    for (int i = 1; i < m_modules.size(); ++i)
        if (QWidget* pane = m_modules[i]->GetPane()) {
            pane->setEnabled(false);
            pane->setVisible(false);
        }
}

void CVkTemplateBox::SelectModule(int index)
{
    for (int i = 0; i < m_modules.size(); ++i)
        if (i != index)
            if (QWidget* pane = m_modules[i]->GetPane()) {
                pane->setVisible(false);
                pane->setEnabled(false);
            }
    m_nSelected = index;
    {
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(index);
    }
    m_pCurrentPane = index >= 0 && index < m_modules.size() ? m_modules[index]->GetPane() : nullptr;
    if (m_pCurrentPane) {
        m_pCurrentPane->setVisible(true);
        m_pCurrentPane->setEnabled(true);
    }
    emit moduleSelected(index);
}

int CVkTemplateBox::GetSelectedIndex() const
{
    return m_pTabs->currentIndex();
}

int CVkTemplateBox::GetTabCount() const
{
    return m_pTabs->count();
}

CVkMainFrm::CVkMainFrm(CVkApp& app) : m_app(app)
{
    setObjectName(QStringLiteral("128"));
    setWindowTitle(app.GetAppTitle());
    setWindowIcon(LoadIconResource(128));
}

bool CVkMainFrm::Create()
{
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    statusBar()->setObjectName(QStringLiteral("43121"));
    m_pTemplateBox = new CVkTemplateBox(this);
    m_pTemplateBox->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                                | QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::LeftDockWidgetArea, m_pTemplateBox);
    resizeDocks({m_pTemplateBox}, {250}, Qt::Horizontal);
    return m_pTemplateBox->CreateModuleTabs(m_app.GetModules());
}

void CVkMainFrm::closeEvent(QCloseEvent* event)
{
    m_pMdiArea->closeAllSubWindows();
    if (!m_pMdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (JetDb* settings = m_app.GetSettingsDatabasePtr(); settings->IsOpen()) {
        int index = m_pTemplateBox->GetSelectedIndex();
        if (index < 0 || index >= m_pTemplateBox->GetTabCount())
            index = 0;
        // A settings file that cannot be written must not keep the program from closing.
        try {
            JetTransaction transaction(*settings);
            CSysCsTab table(settings);
            table.Delete(1201, -2);
            CSysCsTab row;
            row.Set(1201, -2, QStringLiteral("初始模块标签索引"), QString::number(index));
            table.Insert(row, nullptr, dbFailOnError);
            transaction.commit();
        } catch (const JetError& error) {
            VkMessageBox(error.describe(), MB_ICONERROR);
        }
    }
    for (CVkDataType* module : m_app.GetModules())
        module->SavePaneSettings();
    event->accept();
}
