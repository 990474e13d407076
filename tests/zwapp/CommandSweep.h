// Every enabled item of every menu, tool bar and context menu of each window the layout sweep
// opens is triggered as a person triggers it, and must show something: a window, a dialog, a
// message or a file chooser, or change what the window shows (the document, the selection, a
// bar) or where the focus is. A command that does nothing and says nothing is a finding,
// unless the table below gives the reason. Read with the layout check: it opens the windows
// and answers their dialogs with its machinery.
#pragma once

#include "support/OtherOperatorLock.h"
#include "platform/Clipboard.h"
#include "support/VoucherDocSupport.h"
#include "ui/VkPrintHost.h"
#include "voucher/ZwCerDoc.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QStatusBar>

#include <optional>

namespace {

// Items that may rightly show nothing where the sweep triggers them, with the reason: the
// command, the window (null: every window) and why.
struct QuietCommand {
    int id;
    const char16_t* window;
    const char* reason;
};
const std::vector<QuietCommand>& QuietCommands()
{
    static const std::vector<QuietCommand> quiet = {
        {1100, nullptr, "the fetch-flag box: its choice is made in its list; sent alone it keeps the choice shown"},
        {43202, u"凭证录入", "产生最大凭证号: the new voucher already shows the number it would make"},
        {43704, u"凭证录入", "产生连续凭证号: the new voucher already shows the number it would make"},
        {43112, nullptr, "刷新 reads again what the window shows; unchanged data looks the same"},
        {57634, u"报表", "复制 puts the current cell on the clipboard, which shows nothing"},
        {43337, u"报表", "框粗网无 follows 框粗网细 on the one current cell: a single cell has no inner lines, so "
                         "both draw the same thick frame"},
    };
    return quiet;
}

// The report editor's font, alignment and frame buttons format the current cell: the sweep
// types a figure into it first, as a person formats what he typed.
bool IsCellFormatCommand(int id)
{
    return id == 32787 || (id >= 43308 && id <= 43312) || (id >= 43327 && id <= 43338);
}

bool IsQuiet(int id, const QString& where)
{
    // A new report has no cells yet: its font and alignment buttons have no enable rule and
    // do nothing there, as on any report without rows or columns (its frame buttons are greyed).
    if (IsCellFormatCommand(id) && where == u"window \"新报表\""_s)
        return true;
    return std::any_of(QuietCommands().begin(), QuietCommands().end(), [&](const QuietCommand& q) {
        return q.id == id && (!q.window || where == u"window \"%1\""_s.arg(QString::fromUtf16(q.window)));
    });
}

// What the clipboard holds while the sweep runs a window's commands: nothing, and each shape
// the program's own copies put there. A paste acts (the cells replaced; an empty cell clears
// the one it lands in), is greyed, or says why.
struct ClipboardShape {
    const char* name;
    std::optional<QString> text;  // none: the clipboard emptied
};
const std::vector<ClipboardShape>& ClipboardShapes()
{
    static const std::vector<ClipboardShape> shapes = {
        {"empty", std::nullopt},
        // A grid's copy of a part of one cell's text.
        {"a text", u"文字"_s},
        // The report editor's copy of its current cell, filled or empty.
        {"a cell", u"12\n"_s},
        {"an empty cell", u"\n"_s},
        // A grid's or the report editor's copy of a row of cells.
        {"a row", u"文字\t12\n"_s},
    };
    return shapes;
}

void SetClipboard(const QString& shape)
{
    const auto it = std::find_if(ClipboardShapes().begin(), ClipboardShapes().end(),
                                 [&](const ClipboardShape& s) { return shape == QLatin1String(s.name); });
    ASSERT_NE(it, ClipboardShapes().end()) << shape.toStdString();
    if (it->text)
        PutClipboardText(*it->text, ClipboardFormatText);
    else
        QGuiApplication::clipboard()->clear();
}

// The window menu's items: the window already active, chosen again, stays as it is.
bool IsWindowListItem(int id)
{
    return id >= 65280 && id < 65536;
}

// A script that leaves every message as a person leaves it, with Esc and the close box in turn.
void LeaveWithEscAndTheCloseBox(PromptScript& script)
{
    for (int i = 0; i < 20; ++i)
        script.answerEscape().answerCloseBox();
}

// The 是/否 questions of such a script's that did not answer 否 (each named with how it was
// left); `questions` counts the 是/否 questions it met.
QStringList QuestionsNotLeftWithNo(const PromptScript& script, int& questions)
{
    QStringList problems;
    int message = -1;
    for (const PromptRecord& shown : script.shown()) {
        if (shown.kind == PromptRecord::Message)
            ++message;
        if (shown.kind != PromptRecord::Message || !shown.scripted || (shown.style & MB_TYPEMASK) != MB_YESNO)
            continue;
        ++questions;
        if (shown.answer != IDNO)
            problems << u"the question \"%1\" left with %2 answered %3, not 否"_s
                            .arg(shown.text, message % 2 ? u"the close box"_s : u"Esc"_s)
                            .arg(shown.answer);
    }
    return problems;
}

class CommandSweepTest : public KeyCheckTest {
protected:
    int triggered = 0;
    // Set: another operator holds the year file alone while each command runs (his hold ends
    // when the command has).
    bool holding = false;
    // What the sweep triggers now, for the prompts' findings.
    QString triggering;
    // Set: only the items whose text says 粘贴 are triggered.
    bool pasteOnly = false;
    // What the clipboard holds before each command (see ClipboardShapes); empty by default, so
    // that what an earlier command copied does not decide what a later paste does.
    QString clipboardShape = u"empty"_s;

    // What a person sees of the program: the main window drawn, the titles of its windows,
    // where the focus is. The drawing lies in one of the sweep's two picture buffers.
    struct Look {
        const QImage* picture = nullptr;
        QStringList titles;
        QPointer<QWidget> focus;
        bool operator==(const Look& other) const
        {
            return *picture == *other.picture && titles == other.titles && focus == other.focus;
        }
    };
    // The frame is drawn into the same two buffers each time, as grab() draws it: a fresh
    // picture of the whole frame before and after every command had the sweeps spend about
    // half their time getting, clearing and giving back its memory.
    enum Moment { kBefore, kAfter };
    QImage pictures[2];
    Look look(Moment moment)
    {
        Settle();
        QImage& picture = pictures[moment];
        if (picture.size() != frame->size())
            picture = QImage(frame->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        frame->render(&picture, QPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
        Look out;
        out.picture = &picture;
        out.titles << frame->windowTitle();
        for (CVkChildFrm* child : windows())
            out.titles << child->windowTitle();
        out.focus = QApplication::focusWidget();
        // A mode that shows only as a menu's mark or a greyed item counts as a change.
        QList<QMenu*> menus;
        for (QAction* title : frame->menuBar()->actions())
            if (title->menu())
                menus << title->menu();
        for (QAction* action : CommandItemsOf(menus)) {
            const CCmdUI ui = frame->QueryCommand(CommandIdOf(action));
            out.titles << u"%1:%2%3"_s.arg(ui.m_nID).arg(ui.m_bEnabled).arg(ui.m_nCheck);
        }
        return out;
    }

    // One item a window offers, and how to trigger it.
    struct Item {
        QString text;
        int id = 0;
        QString place;
    };

    // The 是/否 questions the commands asked, each left with Esc or the close box.
    int questionsLeft = 0;
    void checkQuestionsLeftAnswerNo(const QString& where, const PromptScript& script)
    {
        for (const QString& problem : QuestionsNotLeftWithNo(script, questionsLeft))
            fail(where, triggering + u": "_s + problem);
    }

    // Around each command the sweep triggers (a sweep behind a hold looks at what it met).
    virtual void commandStarts() {}
    // `seen`: what came up (see effect).
    virtual void commandEnded(const QString& /*where*/, const Item& /*item*/, const QStringList& /*seen*/) {}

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
                    if (CommandIdOf(action) > 0 && action->isVisible() && frame->QueryCommand(CommandIdOf(action)).m_bEnabled)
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

    // The states of the menus' and tool bars' items are asked on every idle turn (the tool
    // bar) and whenever a menu opens: none may read the data file, or the program would wait
    // for another operator who holds it without anyone having asked for anything.
    void checkStatesReadNothing(const QString& where)
    {
        const OtherOperatorLock other(yearPath, "EXCLUSIVE");
        QList<QMenu*> menus;
        for (QAction* title : frame->menuBar()->actions())
            if (title->menu())
                menus << title->menu();
        QList<QAction*> actions = CommandItemsOf(menus);
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            actions += bar->actions();
        QSet<int> asked;
        for (QAction* action : std::as_const(actions)) {
            const int id = CommandIdOf(action);
            if (id <= 0 || asked.contains(id))
                continue;
            asked.insert(id);
            try {
                frame->QueryCommand(id);
            } catch (const JetError&) {
                fail(where, u"the state of \"%1\" (command %2) reads the data file"_s
                                .arg(action->text().section(u'\t', 0, 0).remove(u'&'))
                                .arg(id));
            }
        }
    }

    // The main window with each module's pane showing, an entry of it chosen.
    void sweepTheMainWindowOfEachModule()
    {
        for (int m = 0; m < frame->GetTemplateBox()->GetTabCount(); ++m) {
            frame->GetTemplateBox()->SelectModule(m);
            Settle();
            if (auto* list = qobject_cast<VkListWindow*>(app.GetModules()[m]->GetPane()); list && list->GetItemCount() > 0)
                list->SelectOnly(0);
            sweep(u"the main window"_s, [] { return nullptr; });
        }
    }

    // The window of every pane visit.
    void sweepEveryPaneWindow()
    {
        for (const PaneVisit& visit : PaneVisits()) {
            const QString what = QString::fromUtf16(visit.what);
            SCOPED_TRACE(what.toStdString());
            sweep(u"window \"%1\""_s.arg(what), [this, &visit] { return open(visit); });
        }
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
        SetClipboard(clipboardShape);
        QWidget* focus = focusIn(child, where);
        if (holding)
            checkStatesReadNothing(where);
        // The status and tool bars as the window opened with them, the main window's status bar
        // shown as the program starts: a command that hid one (状态栏, 对话栏) has it put back
        // before the next, as a person would, so that what that one says is seen and the
        // buttons on it can be pressed.
        frame->statusBar()->show();
        QList<std::pair<QPointer<QWidget>, bool>> bars;
        for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
            bars.append({bar, !bar->isHidden()});
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            bars.append({bar, !bar->isHidden()});
        QSet<QString> done;
        for (const Item& item : itemsOf(focus)) {
            const QString key = item.place + QString::number(item.id);
            // Behind another operator's hold a quiet command runs all the same: a refresh that
            // swallowed the busy file would look the same as one that found nothing new.
            if (done.contains(key) || Skipped(item.id) || (IsQuiet(item.id, where) && !holding) ||
                IsWindowListItem(item.id) || (pasteOnly && !item.text.contains(u"粘贴"_s)))
                continue;
            done.insert(key);
            if (!child && !main)
                child = reopen();
            SetClipboard(clipboardShape);
            focus = focusIn(child, where);
            if (!focus && item.place == u"右键菜单")
                continue;
            // An earlier command may have moved the focus where this item is greyed: a person
            // cannot choose it there. (The context menu's items are checked as it opens.)
            if (item.place != u"右键菜单" && !frame->QueryCommand(item.id).m_bEnabled)
                continue;
            // A message the bars still show from an earlier command is taken away, so that the
            // same words said again are seen.
            // (A window opened again after a command closed it brings bars of its own.)
            for (const auto& [bar, shown] : bars)
                if (bar)
                    bar->setHidden(!shown);
            for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
                bar->clearMessage();
            // With something to paste, a figure is typed where the paste lands first, as a
            // person pastes over what he typed: an empty cell pasted then shows. A cell format
            // is given to a typed figure likewise.
            if (focus && (IsCellFormatCommand(item.id) || (pasteOnly && clipboardShape != u"empty"))) {
                PressUserKey(focus, Qt::Key_7, Qt::NoModifier, u"7"_s);
                Settle();
            }
            const Look before = look(kBefore);
            qsizetype prompted = 0;
            commandStarts();
            triggering = u"%1: %2 \"%3\" (command %4)"_s.arg(where, item.place, item.text.section(u'\t', 0, 0).remove(u'&'))
                             .arg(item.id);
            const QStringList seen = effect([&] {
                // Questions are left as a person leaves them, with Esc and the close box in
                // turn: no command may then delete or change what later windows show, and a
                // 是/否 question so left answers 否 whatever its default.
                PromptScript declining;
                LeaveWithEscAndTheCloseBox(declining);
                std::unique_ptr<OtherOperatorLock> other;
                if (holding && !(other = std::make_unique<OtherOperatorLock>(yearPath, "EXCLUSIVE"))->held())
                    fail(where, u"the year file could not be held for %1"_s.arg(item.id));
                if (item.place == u"右键菜单")
                    chooseInContextMenu(focus, item.id);
                else
                    frame->SendCommand(item.id);
                Settle();
                other.reset();
                prompted = qsizetype(declining.shown().size());
                checkQuestionsLeftAnswerNo(where, declining);
            });
            ++triggered;
            commandEnded(where, item, seen);
            if (!seen.isEmpty() || prompted > 0 || (!main && !child) || IsQuiet(item.id, where))
                continue;
            if (look(kAfter) == before) {
                // What the bars say and which are shown, to tell a hidden sign from none.
                QStringList bars;
                for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
                    bars << u"%1:\"%2\""_s.arg(bar->isVisible() ? u"shown"_s : u"hidden"_s, bar->currentMessage());
                fail(where, u"%1 \"%2\" (command %3) does nothing and says nothing (status bars %4)%5"_s
                                .arg(item.place, item.text.section(u'\t', 0, 0).remove(u'&'))
                                .arg(item.id)
                                .arg(bars.join(u", "_s),
                                     clipboardShape == u"empty" ? QString() : u", the clipboard holding "_s + clipboardShape));
            }
        }
        // What the commands changed is not saved: a window whose save would refuse (a line
        // without an amount, say) must not stay open into the next sweep, where its grid
        // would take the main window's paste.
        PromptScript prompts;
        for (int i = 0; i < 40; ++i)
            prompts.answer(IDNO);
        frame->GetMdiArea()->closeAllSubWindows();
        Settle();
        if (!windows().isEmpty())
            fail(where, u"%1 windows stay open after the sweep answered 否 to saving them"_s.arg(windows().size()));
    }
};

TEST_F(CommandSweepTest, TheMainWindowsCommandsActOrSayWhy)
{
    // The first module's pane as a login leaves it (no entry chosen), then each module's pane
    // with an entry of it chosen.
    frame->GetTemplateBox()->SelectModule(0);
    Settle();
    if (auto* list = qobject_cast<VkListWindow*>(app.GetModules()[0]->GetPane()))
        list->ClearSelection();
    sweep(u"the main window"_s, [] { return nullptr; });
    sweepTheMainWindowOfEachModule();
    std::cout << "commands triggered in the main window: " << triggered << std::endl;
    std::cout << "是/否 questions left with Esc or the close box: " << questionsLeft << std::endl;
    EXPECT_GT(triggered, 0);
    ExpectReached("commands triggered", triggered, 141);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

TEST_F(CommandSweepTest, EveryDocumentWindowsCommandsActOrSayWhy)
{
    sweepEveryPaneWindow();
    std::cout << "commands triggered in the document windows: " << triggered << std::endl;
    std::cout << "是/否 questions left with Esc or the close box: " << questionsLeft << std::endl;
    EXPECT_GT(triggered, 0);
    ExpectReached("commands triggered", triggered, 870);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

// With the clipboard emptied and holding each shape the program's copies make, every item that
// pastes, in every window, acts, is greyed, or says why.
TEST_F(CommandSweepTest, PasteActsIsGreyedOrSaysWhyWhateverTheClipboardHolds)
{
    pasteOnly = true;
    for (const ClipboardShape& shape : ClipboardShapes()) {
        SCOPED_TRACE(shape.name);
        clipboardShape = QLatin1String(shape.name);
        sweepTheMainWindowOfEachModule();
        sweepEveryPaneWindow();
    }
    std::cout << "paste commands triggered: " << triggered << std::endl;
    EXPECT_GT(triggered, 0);
    ExpectReached("paste commands triggered", triggered, 54);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

// The window of the pane visit that shows `what`.
const PaneVisit& VisitOf(const char16_t* what)
{
    const auto visit = std::find_if(PaneVisits().begin(), PaneVisits().end(),
                                    [what](const PaneVisit& v) { return QString::fromUtf16(v.what) == QString::fromUtf16(what); });
    EXPECT_NE(visit, PaneVisits().end());
    return *visit;
}

// File New and Open act on the template box's chosen entry: greyed with none chosen, New
// greyed on an entry that is only opened (and in its window), the choice kept when a login
// refreshes the pane.
TEST_F(CommandSweepTest, FileNewAndOpenAreGreyedWhereTheyCouldDoNothing)
{
    frame->GetTemplateBox()->SelectModule(0);
    Settle();
    auto* list = qobject_cast<VkListWindow*>(app.GetModules()[0]->GetPane());
    ASSERT_TRUE(list);
    ShowTemplateBox(true);
    const auto states = [this] {
        return std::pair{frame->QueryCommand(ID_FILE_NEW).m_bEnabled, frame->QueryCommand(ID_FILE_OPEN).m_bEnabled};
    };
    list->ClearSelection();
    EXPECT_EQ(states(), std::pair(false, false)) << "no entry chosen";
    const struct {
        const char16_t* entry;
        bool fresh, open;
    } cases[] = {{u"记账凭证", true, true}, {u"余额及发生额表", false, true}, {u"固定资产卡片", false, true},
                 {u"会计账簿与相关账簿余额对照表", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.entry).toStdString());
        ASSERT_TRUE(selectPaneEntry(0, QString::fromUtf16(c.entry)));
        EXPECT_EQ(states(), std::pair(c.fresh, c.open));
        // A login refreshes the pane: the entry stays chosen, and so do the commands.
        app.GetModules()[0]->RefreshPane();
        Settle();
        EXPECT_EQ(states(), std::pair(c.fresh, c.open)) << "after the pane was refreshed";
    }
    // In the balance table's window, File New would close the window and make nothing.
    const QPointer<CVkChildFrm> child = open(VisitOf(u"余额表"));
    ASSERT_TRUE(child);
    focusIn(child, QString());
    EXPECT_FALSE(frame->QueryCommand(ID_FILE_NEW).m_bEnabled);
    EXPECT_TRUE(frame->QueryCommand(ID_FILE_OPEN).m_bEnabled);
}

// Find in the balance table searches the names the code column shows and says when no cell
// holds the text; Shift+F10 opens the grid's context menu as the menu key does.
TEST_F(CommandSweepTest, FindInTheBalanceTableSearchesWhatItShowsAndSaysWhenNothingIsFound)
{
    static QString sought;
    CSecondView::SetFindDialogRunner([](CSecondView& view, int) {
        view.m_strFind = sought;
        view.m_bWholeCell = 0;
        return true;
    });
    const QPointer<CVkChildFrm> child = open(VisitOf(u"余额表"));
    ASSERT_TRUE(child);
    auto* grid = dynamic_cast<CSecondView*>(focusIn(child, QString()));
    ASSERT_TRUE(grid);
    {
        sought = u"原材料"_s;
        PromptScript prompts;
        grid->SetCurrentCell(0, 0, 0, kText);
        frame->SendCommand(ID_GRID_FIND);
        Settle();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u" / "_s).toStdString();
        EXPECT_TRUE(grid->ShownCellText(grid->GetCurrentRow(), grid->GetCurrentColumn()).contains(sought))
            << grid->ShownCellText(grid->GetCurrentRow(), grid->GetCurrentColumn()).toStdString();
    }
    {
        sought = u"没有这个科目"_s;
        PromptScript prompts;
        frame->SendCommand(ID_GRID_FIND);
        Settle();
        EXPECT_EQ(prompts.messages(), QStringList{u"找不到“没有这个科目”。"_s});
    }
    CSecondView::SetFindDialogRunner(nullptr);

    bool menuShown = false;
    QTimer::singleShot(0, frame, [&menuShown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = qobject_cast<QMenu*>(popup) != nullptr;
            popup->close();
        }
    });
    PressUserKey(grid, Qt::Key_F10, Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(menuShown) << "Shift+F10 opened no context menu";
}

// A save is seen: the status bar says so; a print to file proposes the document's name in
// the folder last used.
TEST_F(CommandSweepTest, ASaveShowsInTheStatusBarAndPrintToFileProposesTheDocumentsName)
{
    const QPointer<CVkChildFrm> child = open(VisitOf(u"凭证录入"));
    ASSERT_TRUE(child);
    auto* form = qobject_cast<CFormChildFrm*>(child.data());
    auto* doc = form ? dynamic_cast<CVkzwpzDoc*>(form->GetDocument()) : nullptr;
    ASSERT_TRUE(doc);
    SetVoucherRows(*doc, {{u"收款", "1001", "100", ""}, {u"收款", "5101", "", "100"}});
    focusIn(child, QString());
    {
        PromptScript prompts;
        frame->SendCommand(ID_FILE_SAVE);
        Settle();
        EXPECT_EQ(prompts.messages(), QStringList()) << prompts.messages().join(u" / "_s).toStdString();
    }
    QString said = frame->statusBar()->currentMessage();
    for (QStatusBar* bar : child->findChildren<QStatusBar*>())
        if (bar->isVisible())
            said = bar->currentMessage();
    EXPECT_TRUE(said.startsWith(u"存盘成功！"_s)) << said.toStdString();

    CVkPrintHost* host = GetPrintHost();
    ASSERT_TRUE(host);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString last = QFileInfo(yearPath).absolutePath();
    printer.setOutputFileName(last + u"/上次.pdf"_s);
    PromptScript prompts;
    EXPECT_FALSE(host->ChooseOutputFile(printer, frame));
    ASSERT_EQ(prompts.shown().size(), 1u);
    // The window's title, without what a file name cannot hold.
    QString title = child->windowTitle().remove(u"[*]"_s);
    for (QChar& c : title)
        if (u"/\\:*?\"<>|"_s.contains(c))
            c = u' ';
    EXPECT_EQ(QFileInfo(prompts.shown().front().text).absolutePath(), last);
    EXPECT_EQ(QFileInfo(prompts.shown().front().text).completeBaseName(), title.simplified())
        << prompts.shown().front().text.toStdString();
}


} // namespace
