/*
 * Builds the split voucher window's frame: two panes in a splitter, a digit box on the tool bar,
 * and the routing of commands between them. OnCreate wraps the caller's view in the splitter,
 * hands that to the base frame and adds the box once the base has succeeded. The event filter
 * records which pane took the focus, and OnCmdMsg offers a command to that pane before the base.
 * Closing the box's list comes back through the same route as a command. The box is placed behind
 * the context-help button, which CompleteLedgerResource adds to resource 309 when it is absent.
 */
#include "split/CkpzChild.h"

#include "docview/VkDoc.h"
#include "split/CkKjView.h"

#include <QEvent>
#include <QSplitter>
#include <QToolBar>
#include <algorithm>
#include <memory>

CCkFlagBox::CCkFlagBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QString::number(ID_CK_FLAG_BOX));
    // The digits go in ascending order, so an item's index equals the digit it shows.
    for (int i = 0; i <= 9; ++i)
        addItem(QString::number(i));
    setFixedWidth(50);
    // A drop height of 200 pixels.
    setMaxVisibleItems(std::max(1, 200 / std::max(1, fontMetrics().height() + 4)));
}

void CCkFlagBox::hidePopup()
{
    // The base closes the list first, so the callback already finds it hidden. The callback may be
    // empty: it is set in CreateFlagBox and cleared again by the frame's destructor.
    QComboBox::hidePopup();
    if (onCloseUp)
        onCloseUp();
}

CCkpzChild::CCkpzChild(QWidget* parent) : CCkChild(parent) {}

CCkpzChild::~CCkpzChild()
{
    // The bar hides the box while it is destroyed: no close-up reaches a frame half gone.
    if (m_pFlagBox)
        m_pFlagBox->onCloseUp = nullptr;
}

bool CCkpzChild::OnCreate(CVkDoc* document, QWidget* view)
{
    if (!view)
        return false;
    QWidget* client = OnCreateClient(document, view);
    if (!CCkChild::OnCreate(document, client)) {
        // The view is the caller's to delete; the rest of the client goes here.
        view->setParent(nullptr);
        // OnCreateClient registered the pane with the document. It must be taken out before the
        // splitter deletes it, or the document would keep a dangling view pointer.
        if (m_pLower && document)
            document->RemoveView(m_pLower);
        delete client;
        // The QPointer to the pane clears itself when the pane dies; this raw pointer has to be
        // reset by hand.
        m_pSplitter = nullptr;
        return false;
    }
    CreateFlagBox();
    return true;
}

QWidget* CCkpzChild::OnCreateClient(CVkDoc* document, QWidget* view)
{
    // Created without a parent, so OnCreate has to delete it when the base frame fails.
    m_pSplitter = new QSplitter(Qt::Vertical);
    m_pSplitter->setChildrenCollapsible(false);
    m_pUpper = view;
    m_pSplitter->addWidget(view);
    auto* pane = new CCkKjView(document, m_pSplitter);
    m_pLower = pane;
    m_pSplitter->addWidget(pane);
    if (document)
        document->AddView(pane);
    // The sizes act as weights: a splitter 1100 high gives the panes about 500 and 600, less the
    // handle.
    m_pSplitter->setSizes({250, 300});
    for (QWidget* w : {view, static_cast<QWidget*>(pane)})
        w->installEventFilter(this);
    m_pActive = view;
    return m_pSplitter;
}

void CCkpzChild::CreateFlagBox()
{
    QToolBar* bar = GetFrameToolBar();
    if (!bar)
        return;
    const QList<QAction*> actions = bar->actions();
    int help = -1;
    for (int i = 0; i < actions.size(); ++i)
        if (CommandOf(actions[i]) == ID_CONTEXT_HELP)
            help = i;
    if (help < 0)
        return;
    // When the help button is the last action, value() yields null and insertWidget appends. Both
    // inserts use the same anchor, so the gap lands before the box.
    QAction* before = actions.value(help + 1);
    // A 10-wide gap, then the box.
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(10);
    bar->insertWidget(before, gap);
    m_pFlagBox = new CCkFlagBox(bar);
    QAction* slot = bar->insertWidget(before, m_pFlagBox);
    // The frame's update rule enables the box by command 1100.
    slot->setData(int(ID_CK_FLAG_BOX));
    slot->setObjectName(QString::number(ID_CK_FLAG_BOX));
    // A null CCmdUI means "run", so the close-up travels as an ordinary command: active pane
    // first, then the base frame.
    m_pFlagBox->onCloseUp = [this] { OnCmdMsg(ID_CK_FLAG_BOX, nullptr); };
}

QWidget* CCkpzChild::GetActivePane() const
{
    // m_pActive becomes null if its pane is destroyed; the upper pane then stands in.
    return m_pActive ? m_pActive.data() : m_pUpper.data();
}

QWidget* CCkpzChild::GetNextPane() const
{
    return GetActivePane() == m_pUpper ? m_pLower.data() : m_pUpper.data();
}

bool CCkpzChild::CanActivateNextPane() const
{
    // The attached lines' pane takes input only while the voucher's line is split.
    QWidget* target = GetNextPane();
    return target && target->isEnabled();
}

void CCkpzChild::ActivateNextPane(bool)
{
    QWidget* target = GetNextPane();
    if (!target || !target->isEnabled())
        return;
    // Recorded before setFocus, because Qt delays the FocusIn event while the window is inactive
    // and commands must already go to the new pane.
    m_pActive = target;
    target->setFocus(Qt::OtherFocusReason);
}

bool CCkpzChild::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; it still goes on to the base and the pane.
    if (event->type() == QEvent::FocusIn && (watched == m_pUpper || watched == m_pLower))
        m_pActive = static_cast<QWidget*>(watched);
    return CCkChild::eventFilter(watched, event);
}

bool CCkpzChild::OnCmdMsg(int id, CCmdUI* ui)
{
    // Pane switching is answered here before the active pane can see it, and counts as handled
    // even when the other pane is disabled.
    if (id == ID_NEXT_PANE || id == ID_PREV_PANE) {
        if (ui)
            ui->Enable(CanActivateNextPane());
        else
            ActivateNextPane(id == ID_PREV_PANE);
        return true;
    }
    // A pane that is no command target, or that returns false, lets the command fall through to
    // the base.
    if (auto* target = dynamic_cast<CVkCmdTarget*>(GetActivePane()); target && target->OnCmdMsg(id, ui))
        return true;
    return CCkChild::OnCmdMsg(id, ui);
}

void CompleteLedgerResource()
{
    const CFormResource* stored = FindFormResource(309);
    if (!stored)
        return;
    // The stored resource is const, so a copy is completed and registered again only if something
    // was added. Both additions test for their id first, so a second call changes nothing.
    CFormResource resource = *stored;
    bool changed = false;
    if (std::none_of(resource.toolBar.begin(), resource.toolBar.end(),
                     [](const CFormToolButton& button) { return button.id == ID_CONTEXT_HELP; })) {
        resource.toolBar << CFormToolButton{0, {}} << CFormToolButton{ID_CONTEXT_HELP, QStringLiteral("帮助")};
        changed = true;
    }
    // F6, which both panes' menus show on 窗口切换, is the resource's next-pane key.
    if (std::none_of(resource.accelerators.begin(), resource.accelerators.end(),
                     [](const CFormAccel& accel) { return accel.id == ID_NEXT_PANE; })) {
        resource.accelerators << CFormAccel{QStringLiteral("F6"), ID_NEXT_PANE, {ID_CK_SWITCH_PANE}}
                              << CFormAccel{QStringLiteral("Shift+F6"), ID_PREV_PANE, {ID_CK_SWITCH_PANE}};
        changed = true;
    }
    if (changed)
        RegisterFormResource(309, resource);
}
