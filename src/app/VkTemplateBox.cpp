/*
 * Builds two docking bars, one with a pane and a tab for each module and one with a list of notes,
 * and the dialog that renames a module. A tab's index doubles as the index into m_modules, so tabs
 * and modules must stay in the same order. A click on a tab and a direct call both end in
 * SelectModule, which swaps the visible pane, hands the module to the main frame for its setup
 * menu and then emits moduleSelected. The rename command takes the index from the tab bar, lets
 * the dialog edit the label and has the module store it. Create must succeed before a module is
 * selected, since it makes the tab bar and the panes.
 */
#include "app/VkTemplateBox.h"

#include "app/AppResources.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The place of the modules' panes: every child gets the whole inside, as the tab
// control's display area gives it.
class PaneHost : public QFrame {
public:
    explicit PaneHost(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setObjectName(QStringLiteral("paneHost"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        placePanes();
    }
    void childEvent(QChildEvent* event) override
    {
        QFrame::childEvent(event);
        // A pane is complete only when it is polished, before it is first shown.
        if (event->polished())
            placePanes();
    }

private:
    // The panes lie on top of one another without a layout, so their geometry is set by hand at
    // each resize and when a child is polished. Hidden panes are sized too and fit as soon as they
    // are shown; children that are windows of their own keep their geometry.
    void placePanes()
    {
        const QRect inside = contentsRect();
        for (QObject* child : children())
            if (auto* pane = qobject_cast<QWidget*>(child); pane && !pane->isWindow())
                pane->setGeometry(inside);
    }
};

} // namespace

// ---------------------------------------------------------------- CVkTemplateBox

CVkTemplateBox::CVkTemplateBox(const QList<CVkDataType*>& modules, QWidget* parent)
    : CVkBar(parent), m_modules(modules)
{
}

bool CVkTemplateBox::Create(QMainWindow* frame, int id, const QString& caption, int width, int height)
{
    if (!CVkBar::Create(frame, id, caption, width, height))
        return false;
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    m_pPaneHost = new PaneHost(content);
    m_pTabs = new QTabBar(content);
    m_pTabs->setObjectName(QStringLiteral("1300"));
    m_pTabs->setShape(QTabBar::RoundedSouth);
    m_pTabs->setExpanding(false);
    m_pTabs->setUsesScrollButtons(true);
    m_pTabs->setIconSize(QSize(16, 16));
    m_pTabs->setFont(QApplication::font());
    // The bar's own minimum decides how narrow it may get, not the tabs' or panes' sizes.
    m_pTabs->setMinimumWidth(1);
    m_pPaneHost->setMinimumSize(1, 1);
    layout->addWidget(m_pPaneHost, 1);
    layout->addWidget(m_pTabs);
    setWidget(content);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar reports -1 when it has no current tab left; that is not a selection.
        if (index >= 0)
            SelectModule(index);
    });
    for (CVkDataType* module : m_modules) {
        // The first pane that cannot be made ends the creation, and the modules after it get
        // neither pane nor tab.
        if (!module->CreatePane(m_pPaneHost))
            return false;
        AddModuleTab(module);
    }
    return true;
}

void CVkTemplateBox::AddModuleTab(CVkDataType* module)
{
    // Modules passed to the constructor are already in the list; one added later goes to its end,
    // just as its tab does, which keeps both indexes equal.
    if (!m_modules.contains(module))
        m_modules.append(module);
    m_pCurrentPane = module->GetPane();
    // The first tab added becomes current by itself and would emit currentChanged. Unblocked, that
    // would run SelectModule, with its menu change and moduleSelected, in the middle of creation.
    const QSignalBlocker block(m_pTabs);
    const QIcon icon = LoadIconResource(module->GetResourceId());
    m_pTabs->addTab(icon, module->GetLabel());
    // A hidden tab bar does not tell its layout that it grew.
    m_pTabs->updateGeometry();
    // Starts at 1 so that the first module's pane stays as it is, matching the tab that is current
    // at the start.
    for (int i = 1; i < m_modules.size(); ++i)
        if (QWidget* pane = m_modules[i]->GetPane()) {
            pane->setEnabled(false);
            pane->setVisible(false);
        }
}

void CVkTemplateBox::SelectModule(int index)
{
    // The other panes are hidden before the chosen one is shown, so two are never visible
    // together. With three modules and index 1, panes 0 and 2 go first, then pane 1 appears.
    for (int i = 0; i < m_modules.size(); ++i)
        if (i != index)
            if (QWidget* pane = m_modules[i]->GetPane()) {
                pane->setVisible(false);
                pane->setEnabled(false);
            }
    m_nSelected = index;
    {
        // When the call did not come from a click, moving the current tab would emit
        // currentChanged and enter this method a second time.
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(index);
    }
    // An index outside the list gives a null module: no pane is shown, the frame receives null for
    // the setup menu, and moduleSelected still carries the index as given.
    CVkDataType* module = index >= 0 && index < m_modules.size() ? m_modules[index] : nullptr;
    m_pCurrentPane = module ? module->GetPane() : nullptr;
    if (m_pCurrentPane) {
        m_pCurrentPane->setVisible(true);
        m_pCurrentPane->setEnabled(true);
    }
    if (auto* frame = qobject_cast<CVkMainFrm*>(GetDockingFrame()))
        frame->ReplaceSetupMenu(module);
    emit moduleSelected(index);
}

int CVkTemplateBox::GetSelectedIndex() const
{
    // Asks the tab bar, not m_nSelected, so it already answers 0 after Create, before SelectModule
    // has run; -1 means no tab bar or no tabs.
    return m_pTabs ? m_pTabs->currentIndex() : -1;
}

int CVkTemplateBox::GetTabCount() const
{
    return m_pTabs ? m_pTabs->count() : 0;
}

void CVkTemplateBox::OnRenameModule()
{
    const int index = GetSelectedIndex();
    if (index < 0 || index >= m_modules.size())
        return;
    CVkDataType* module = m_modules[index];
    CVkModuleNameDlg dialog(window());
    dialog.m_strName = module->GetLabel();
    if (dialog.DoModal() != IDOK)
        return;
    module->SetLabel(dialog.m_strName);
    // The text is read back from the module, so the tab shows the label the module now holds.
    m_pTabs->setTabText(index, module->GetLabel());
    module->SaveTabLabel();
}

bool CVkTemplateBox::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id == ID_RENAME_MODULE) {
        // With a ui object the call only asks for the state; without one it runs the command. Both
        // count as handled even when no module is selected, so the item is then disabled here and
        // not offered to the base class.
        if (ui)
            ui->Enable(GetSelectedIndex() >= 0 && GetSelectedIndex() < m_modules.size());
        else
            OnRenameModule();
        return true;
    }
    return CVkBar::OnCmdMsg(id, ui);
}

// ---------------------------------------------------------------- COutBox

COutBox::COutBox(QWidget* parent) : CVkBar(parent) {}

bool COutBox::Create(QMainWindow* frame, int id, const QString& caption, int width, int height)
{
    if (!CVkBar::Create(frame, id, caption, width, height))
        return false;
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(3, 3, 3, 3);
    m_pList = new QListWidget(content);
    m_pList->setObjectName(QStringLiteral("1302"));
    // Notes run down a column and on into the next one, 360 pixels wide each.
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setWrapping(true);
    m_pList->setResizeMode(QListView::Adjust);
    // The row height follows the font. If a row came to 18 pixels and the list were 90 high, five
    // notes would fill a column and the sixth would start the next one, 360 pixels to the right.
    m_pList->setGridSize(QSize(360, m_pList->fontMetrics().height() + 2));
    // A scroll bar that appeared only on overflow would take height from the list and rewrap the
    // columns.
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_pList);
    setWidget(content);
    return true;
}

void COutBox::AddNote(const QString& text)
{
    if (!m_pList)
        return;
    // Each line becomes an item of its own and blank ones are dropped, but indentation is kept:
    // "a", an empty line and " b" give the two items "a" and " b".
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            m_pList->addItem(line);
    // The newest note, often the verdict ("存盘失败！"), is in sight even when the notes have
    // run on into a column beyond the box's width.
    if (m_pList->count() > 0)
        m_pList->scrollToItem(m_pList->item(m_pList->count() - 1));
}

// ---------------------------------------------------------------- CVkModuleNameDlg

CVkModuleNameDlg::CVkModuleNameDlg(QWidget* parent) : CVkDlg(818, parent, 128)
{
    setWindowTitle(QStringLiteral("修改软件模块名称"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("软件模块名称："), this));
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, 1064);
    row->addWidget(m_pName, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

// Copies the name from the edit field when saving and into it otherwise, which is why the caller
// sets m_strName before DoModal. No text is refused here.
bool CVkModuleNameDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strName = m_pName->text();
    else
        m_pName->setText(m_strName);
    return true;
}
