/*
 * Builds the ledger's setup popup from literal item tables. One helper turns each text and id pair
 * into a separator or an action, and the builder calls it in display order, for the popup itself
 * and for its submenus.
 */
#include "ledger/ZwSetupMenu.h"

#include <QMenu>

void AddLedgerMenuItems(QMenu* menu, std::initializer_list<LedgerMenuItem> items)
{
    for (const LedgerMenuItem& item : items) {
        // Only the first character is tested, so the command value of a separator is not used.
        if (!*item.text)
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf16(item.text))->setData(item.command);
    }
}

QMenu* NewLedgerSetupMenu(const std::function<void(QMenu*)>& insertModulePopups)
{
    // Commands no window owns yet are greyed by the frame's command routing.
    auto* menu = new QMenu(QStringLiteral("设置(&S)"));
    AddLedgerMenuItems(menu, {{u"会计科目(&S)...", 43502}, {u"年初科目余额...", 43503}, {u"", 0}});
    // An empty std::function would throw when called. The call stands between the two batches
    // because items appear in the order they are added.
    if (insertModulePopups)
        insertModulePopups(menu);
    AddLedgerMenuItems(menu, {{u"计提固定资产折旧...", 43714}});
    AddLedgerMenuItems(menu->addMenu(QStringLiteral("外币核算")),
                       {{u"外币科目设置...", 43501}, {u"结转汇兑损益", 43706}});
    AddLedgerMenuItems(menu, {{u"", 0}, {u"分录类型 ...", 43715}, {u"凭证分类设置...", 43504}, {u"", 0}});
    AddLedgerMenuItems(menu->addMenu(QStringLiteral("分录模板")),
                       {{u"分录模板...", 43505}, {u"分录模板变量表...", 43119}});
    AddLedgerMenuItems(menu->addMenu(QStringLiteral("凭证生成器")),
                       {{u"凭证生成器的数据源文件", 43708},
                        {u"凭证生成器的数据关联", 43709},
                        {u"选择当前在使用凭证生成器", 40010}});
    AddLedgerMenuItems(menu, {{u"", 0},
                              {u"结账...", 43506},
                              {u"", 0},
                              {u"凭证复核登账\tF11", 43701},
                              {u"取消凭证复核\tF11", 43702},
                              {u"产生最大凭证号", 43202},
                              {u"产生连续凭证号", 43704}});
    return menu;
}
