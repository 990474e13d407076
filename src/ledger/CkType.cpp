/*
 * Builds the ledger's settings popup as a Qt menu tree. AddItems turns short tables of text and
 * command number into actions, and GetSetupMenu calls it in display order, for the top level and
 * for the submenus in turn. The command number travels as the action's data and no slot is
 * connected here, so a handler has to read it back from the action.
 */
#include "ledger/CkType.h"

#include <QMenu>

namespace {

struct SetupItem {
    const char16_t* text;  // an empty text is a separator
    int command;
};

void AddItems(QMenu* menu, std::initializer_list<SetupItem> items)
{
    for (const SetupItem& item : items) {
        // The first character decides: for an empty text the command is ignored, so the 0 in the
        // tables below is never attached to anything.
        if (!*item.text)
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf16(item.text))->setData(item.command);
    }
}

} // namespace

CCkType::CCkType() = default;

QMenu* CCkType::GetSetupMenu()
{
    // Commands no window owns yet are greyed by the frame's command routing.
    auto* menu = new QMenu(QStringLiteral("设置(&S)"));
    // Entries appear in the order of these calls, so moving one past an addMenu call moves its
    // place on screen.
    AddItems(menu, {{u"会计科目(&S)...", 43502}, {u"年初科目余额...", 43503}, {u"", 0}});
    AddItems(menu->addMenu(QStringLiteral("分项目、单位核算")),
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
    AddItems(menu, {{u"计提固定资产折旧...", 43714}});
    AddItems(menu->addMenu(QStringLiteral("外币核算")), {{u"外币科目设置...", 43501}, {u"结转汇兑损益", 43706}});
    AddItems(menu, {{u"", 0}, {u"分录类型 ...", 43715}, {u"凭证分类设置...", 43504}, {u"", 0}});
    AddItems(menu->addMenu(QStringLiteral("分录模板")), {{u"分录模板...", 43505}, {u"分录模板变量表...", 43119}});
    AddItems(menu->addMenu(QStringLiteral("凭证生成器")),
             {{u"凭证生成器的数据源文件", 43708}, {u"凭证生成器的数据关联", 43709}, {u"选择当前在使用凭证生成器", 40010}});
    AddItems(menu, {{u"", 0},
                    {u"结账...", 43506},
                    {u"", 0},
                    {u"凭证复核登账\tF11", 43701},
                    {u"取消凭证复核\tF11", 43702},
                    {u"产生最大凭证号", 43202},
                    {u"产生连续凭证号", 43704}});
    // The popup was created without a parent, so its deletion falls to whoever receives it.
    return menu;
}
