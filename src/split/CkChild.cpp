/*
 * Gives a ledger grid window a settings popup that also offers split accounting. Once the base
 * class has merged the frame's menus, the third one is emptied and refilled with copies of a newly
 * built popup's items, and the MDI area's activation signal is sent again. Whether a merge has
 * taken place is read from the menus themselves, not from a flag.
 */
#include "split/CkChild.h"

#include "app/VkApp.h"
#include "ledger/ZwSetupMenu.h"

#include <QMdiArea>
#include <QMenu>
#include <memory>

namespace {

// The items of one popup into another, sub-popups as new sub-popups of the target.
void CopyMenuItems(QMenu* target, const QMenu& source)
{
    // Text, data and nesting are carried over; shortcuts, check marks and disabled states of the
    // source are not.
    for (QAction* action : source.actions()) {
        if (action->isSeparator())
            target->addSeparator();
        else if (QMenu* sub = action->menu())
            CopyMenuItems(target->addMenu(sub->title()), *sub);
        else
            target->addAction(action->text())->setData(action->data());
    }
}

bool IsMerged(const QList<QMenu*>& menus)
{
    if (menus.isEmpty())
        return false;
    const QList<QAction*> first = menus.first()->actions();
    return !first.isEmpty() && CommandOf(first.first()) == ID_FIRST_SHARED_FILE_COMMAND;
}

} // namespace

QMenu* NewSplitSetupMenu()
{
    return NewLedgerSetupMenu([](QMenu* menu) {
        AddLedgerMenuItems(menu->addMenu(QStringLiteral("分项目、单位核算")),
                           {{u"项目科目 ...", 43802},
                            {u"单位或部门 ...", 43803},
                            {u"设置核算模式 ...", 43804},
                            {u"", 0},
                            {u"按第一项目录入期初余额 ...", 43808},
                            {u"按第二项目录入期初余额 ...", 43809},
                            {u"按单位录入期初余额 ...", 43810},
                            {u"", 0},
                            {u"将会计科目的子目项目化或单位化 ...", 43811},
                            {u"撤销会计科目的分项目、单位核算模式 ...", 43812},
                            {u"", 0},
                            {u"报出数据 ...", 43813},
                            {u"载入报入数据 ...", 43814},
                            {u"报入数据管理 ...", 43815}});
    });
}

CCkChild::CCkChild(QWidget* parent) : CFormChildFrm(parent) {}

CCkChild::~CCkChild() = default;

void CCkChild::MergeModuleMenu()
{
    // Must be asked before the base call: afterwards a fresh merge and an earlier one look alike.
    const bool merged = IsMerged(GetMenus());
    CFormChildFrm::MergeModuleMenu();
    if (merged || !IsMerged(GetMenus()))
        return;
    // The merged menus are 文件, 编辑, then the template's own, the first of which is its
    // settings popup.
    const CFormResource* resource = FindFormResource(GetTemplateResource());
    if (!resource || resource->menus.isEmpty() || GetMenus().size() < 3)
        return;
    QMenu* setup = GetMenus()[2];
    // Freed when this method returns, together with the actions it owns, hence copies in the
    // frame's popup.
    std::unique_ptr<QMenu> split{NewSplitSetupMenu()};
    setup->clear();
    setup->setTitle(QStringLiteral("设置(&S)"));
    CopyMenuItems(setup, *split);
    // The active window has not changed, so the area would not send this signal by itself.
    if (QMdiArea* area = mdiArea(); area && area->currentSubWindow() == this)
        emit area->subWindowActivated(this);
}
