// Every enabled item of every menu, tool bar and context menu of each window the layout sweep
// opens is triggered as a person triggers it, and must show something: a window, a dialog, a
// message or a file chooser, or change what the window shows (the document, the selection, a
// bar) or where the focus is. A command that does nothing and says nothing is a finding,
// unless the table below gives the reason. Read with the layout check: it opens the windows
// and answers their dialogs with its machinery.
#pragma once

#include <QImage>

namespace {

// Items that may rightly show nothing where the sweep triggers them, with the reason.
const std::map<int, const char*>& QuietCommands()
{
    static const std::map<int, const char*> quiet = {
    };
    return quiet;
}

class CommandSweepTest : public KeyCheckTest {
protected:
    int triggered = 0;

    // What a person sees of the program: the main window drawn, the titles of its windows,
    // where the focus is.
    struct Look {
        QImage picture;
        QStringList titles;
        QPointer<QWidget> focus;
        bool operator==(const Look& other) const
        {
            return picture == other.picture && titles == other.titles && focus == other.focus;
        }
    };
    Look look()
    {
        Settle();
        Look out;
        out.picture = frame->grab().toImage();
        out.titles << frame->windowTitle();
        for (CVkChildFrm* child : windows())
            out.titles << child->windowTitle();
        out.focus = QApplication::focusWidget();
        return out;
    }

    // One item a window offers, and how to trigger it.
    struct Item {
        QString text;
        int id = 0;
        QString place;
    };

    // The enabled items of the menu bar, the tool bars shown and the focus's context menu.
    QList<Item> itemsOf(QWidget* focus)
    {
        QList<Item> items;
        QList<QMenu*> menus;
        for (QAction* title : frame->menuBar()->actions())
            if (title->menu() && title->isVisible())
                menus << title->menu();
        for (QAction* action : CommandItemsOf(menus))
            if (action->isVisible() && frame->QueryCommand(CommandIdOf(action)).m_bEnabled)
                items.append({action->text(), CommandIdOf(action), u"菜单"_s});
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            if (bar->isVisible())
                for (QAction* action : bar->actions())
                    if (CommandIdOf(action) > 0 && action->isVisible() && action->isEnabled())
                        items.append({action->toolTip(), CommandIdOf(action), u"工具栏"_s});
        if (focus) {
            QTimer::singleShot(0, frame, [&items] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : CommandItemsOf({menu}))
                        if (action->isVisible() && action->isEnabled())
                            items.append({action->text(), CommandIdOf(action), u"右键菜单"_s});
                    menu->close();
                }
            });
            const QPoint at = focus->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
            QApplication::sendEvent(focus, &event);
            Settle();
        }
        return items;
    }

    // Chooses the context menu's item of that command as a person does: the menu opened with
    // the keyboard, the item made current, Enter.
    void chooseInContextMenu(QWidget* focus, int id)
    {
        QTimer::singleShot(0, frame, [id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : CommandItemsOf({menu}))
                if (CommandIdOf(action) == id && action->isEnabled()) {
                    menu->setActiveAction(action);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                    return;
                }
            menu->close();
        });
        const QPoint at = focus->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &event);
    }

    // Triggers every item the window offers; `reopen` brings the window back when a command
    // closed it.
    void sweep(const QString& where, const std::function<CVkChildFrm*()>& reopen)
    {
        QPointer<CVkChildFrm> child = reopen();
        const bool main = where == u"the main window";
        if (!child && !main) {
            fail(where, u"no window came up"_s);
            return;
        }
        QWidget* focus = focusIn(child, where);
        QSet<QString> done;
        for (const Item& item : itemsOf(focus)) {
            const QString key = item.place + QString::number(item.id);
            if (done.contains(key) || Skipped(item.id) || QuietCommands().count(item.id))
                continue;
            done.insert(key);
            if (!child && !main)
                child = reopen();
            focus = focusIn(child, where);
            if (!focus && item.place == u"右键菜单")
                continue;
            const Look before = look();
            const QStringList seen = effect([&] {
                if (item.place == u"右键菜单")
                    chooseInContextMenu(focus, item.id);
                else
                    frame->SendCommand(item.id);
            });
            ++triggered;
            if (!seen.isEmpty() || (!main && !child))
                continue;
            if (look() == before)
                fail(where, u"%1 \"%2\" (command %3) does nothing and says nothing"_s.arg(
                                item.place, item.text.section(u'\t', 0, 0).remove(u'&'))
                                .arg(item.id));
        }
        PromptScript prompts;
        frame->GetMdiArea()->closeAllSubWindows();
        Settle();
    }
};

TEST_F(CommandSweepTest, EveryEnabledCommandActsOrSaysWhy)
{
    // The main window with the first module's pane as a login leaves it (no entry chosen),
    // then with each module's pane and an entry of it chosen.
    frame->GetTemplateBox()->SelectModule(0);
    Settle();
    if (auto* list = qobject_cast<VkListWindow*>(app.GetModules()[0]->GetPane()))
        list->ClearSelection();
    sweep(u"the main window"_s, [] { return nullptr; });
    for (int m = 0; m < frame->GetTemplateBox()->GetTabCount(); ++m) {
        frame->GetTemplateBox()->SelectModule(m);
        Settle();
        if (auto* list = qobject_cast<VkListWindow*>(app.GetModules()[m]->GetPane()); list && list->GetItemCount() > 0)
            list->SelectOnly(0);
        sweep(u"the main window"_s, [] { return nullptr; });
    }
    for (const PaneVisit& visit : PaneVisits()) {
        const QString what = QString::fromUtf16(visit.what);
        SCOPED_TRACE(what.toStdString());
        sweep(u"window \"%1\""_s.arg(what), [this, &visit] { return open(visit); });
    }
    std::cout << "commands triggered: " << triggered << std::endl;
    EXPECT_GT(triggered, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

} // namespace
