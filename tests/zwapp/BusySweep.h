// Another operator holds the year file alone while the sweeps act: every command of every
// window, and every button and list command of every dialog the layout sweep reaches. What meets the file says
// "数据文件“2007.rwd”正忙，请稍后再试！" after the work's name, with 重试 and 取消 (declined here), never only 确定 and never the
// engine's words; nothing swallows it (the command sweep's rule that every command shows
// something holds behind the hold too); a command or a step waits for the hold once, never
// again after the busy message's 取消; no menu's or tool bar's state reads the file; the
// program stays up. Read with the layout check and the command sweep, whose machinery opens
// the windows and answers their dialogs.
#pragma once

#include "support/OtherOperatorLock.h"

#include <QPushButton>
#include <optional>

namespace {

// Any form of the busy message, whether or not it names its work and its file.
bool LooksBusy(const QString& text)
{
    static const QRegularExpression busy(u"数据文件(“[^”]+”)?正忙，请稍后再试！$"_s);
    return busy.match(text).hasMatch();
}

// What the engine or a statement would bring into a message.
QString EngineWordIn(const QString& text)
{
    for (const char* word : {"locked", "select ", "insert ", "update ", "delete ", "sqlite", "no such", "syntax", "database"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return QString::fromLatin1(word);
    return {};
}

// Looks at every message shown while it exists: the busy message must offer 重试 and name the
// work that met the hold and the file held (`heldFile`), and no message may speak the engine's
// words; `fail` gets what is wrong.
class BusyPromptCheck {
public:
    BusyPromptCheck(const QString& heldFile, std::function<void(const QString&)> fail)
    {
        SetPromptObserver([this, heldFile, fail = std::move(fail)](const PromptRecord& record) {
            if (record.kind != PromptRecord::Message)
                return;
            if (LooksBusy(record.text)) {
                ++busyMessages;
                if ((record.style & MB_TYPEMASK) != MB_RETRYCANCEL)
                    fail(u"the busy message without 重试: \""_s + record.text + u'"');
                if (!IsBusyMessage(record.text, heldFile))
                    fail(u"the busy message does not name the file held (%1): \"%2\""_s.arg(QFileInfo(heldFile).fileName(),
                                                                                          record.text));
                if (!record.text.contains(u"：数据文件"_s))
                    fail(u"the busy message does not name the work: \""_s + record.text + u'"');
            }
            if (const QString word = EngineWordIn(record.text); !word.isEmpty())
                fail(u"the engine's words (\"%1\") in \"%2\""_s.arg(word, record.text));
        });
    }
    ~BusyPromptCheck() { SetPromptObserver(nullptr); }
    BusyPromptCheck(const BusyPromptCheck&) = delete;
    BusyPromptCheck& operator=(const BusyPromptCheck&) = delete;

    int busyMessages = 0;
};

// Counts the waits for a lock another connection holds (each statement or open that met the
// other operator's hold waits first). It stands in for the waiting box and lets nothing run
// meanwhile: whether the box's pump would get a turn before the short wait ends depends on how
// busy the machine is, and a timer or posted event run in the middle of a command would make
// what the sweep sees depend on it too. The box and its pump have tests of their own.
class HoldMeetings : public JetBusyWaiter {
public:
    HoldMeetings() : m_next(GetJetBusyWaiter()) { SetJetBusyWaiter(this); }
    ~HoldMeetings() override { SetJetBusyWaiter(m_next); }
    HoldMeetings(const HoldMeetings&) = delete;
    HoldMeetings& operator=(const HoldMeetings&) = delete;

    bool Waiting(std::int64_t) override
    {
        if (!m_waiting)
            ++waits;
        m_waiting = true;
        return true;
    }
    void Over() override { m_waiting = false; }

    int waits = 0;

private:
    JetBusyWaiter* m_next;
    bool m_waiting = false;
};

// Steps that meet the other operator's hold and rightly say something else than the busy
// message, or nothing: what the step is (a part of the sweep's description of it) and why.
struct QuietBehindHold {
    const char16_t* step;
    const char* reason;
};
const std::vector<QuietBehindHold>& QuietBehindHolds()
{
    static const std::vector<QuietBehindHold> quiet = {
        {u"dialog CVkOpenDataDlg \"打开Zelquin数据文件\": F.搜索 (1141)",
         "a search for year files recognises each by opening it: one the other operator holds is passed over and "
         "the search goes on"},
        {u"dialog CVkNewAccountSetDlg \"建立新账套\": 搜索 (1160)", "the account-set folder's search for year files "
                                                                 "passes one the other operator holds over, as 打开's does"},
        {u"window \"按户录入数据\": 菜单 \"保存(S)\" (command 57603)",
         "the single-entry books' save tells a write lock it cannot take as \"有人正在存盘！\", its message for "
         "another operator's save"},
        {u"window \"按户录入数据\": 工具栏 \"保存\" (command 57603)", "as 保存 of the menu"},
        {u"window \"按户录入数据\": 菜单 \"另存为(A)\" (command 57604)", "as 保存: the same save under another name"},
        {u"window \"按日期录入数据\": 菜单 \"保存(S)\" (command 57603)", "as 保存 of 按户录入数据"},
        {u"window \"按日期录入数据\": 工具栏 \"保存\" (command 57603)", "as 保存 of 按户录入数据"},
        {u"window \"按日期录入数据\": 菜单 \"另存为(A)\" (command 57604)", "as 另存为 of 按户录入数据"},
    };
    return quiet;
}

// What is wrong with `waits` waits of one command or step behind the hold ("" when at most
// one): after its one wait the busy message comes, and 取消 there ends it.
QString WaitedAgain(int waits)
{
    return waits > 1 ? u"waited %1 times for the other operator's hold (one wait, then the busy message, whose 取消 "
                       u"ends the command)"_s.arg(waits)
                     : QString();
}

bool IsQuietBehindHold(const QString& step)
{
    return std::any_of(QuietBehindHolds().begin(), QuietBehindHolds().end(),
                       [&](const QuietBehindHold& q) { return step == QString::fromUtf16(q.step); });
}

class BusyCommandSweepTest : public CommandSweepTest {
protected:
    void SetUp() override
    {
        CommandSweepTest::SetUp();
        holding = true;
        // A short wait before each busy message; the waiting box not at all.
        timings.emplace(30, 600000, &ledger());
        prompts.emplace(yearPath, [this](const QString& problem) { fail(triggering, problem); });
        meetings.emplace();
    }
    void TearDown() override
    {
        meetings.reset();
        prompts.reset();
        timings.reset();
        CommandSweepTest::TearDown();
    }

    // A command that met the hold says so with the busy message, unless listed with its reason.
    void commandStarts() override
    {
        waitsBefore = meetings->waits;
        busyBefore = prompts->busyMessages;
    }
    void commandEnded(const QString& where, const Item& item, const QStringList& seen) override
    {
        if (meetings->waits == waitsBefore)
            return;
        ++commandsMeetingTheHold;
        if (const QString twice = WaitedAgain(meetings->waits - waitsBefore); !twice.isEmpty())
            fail(where, u"%1 \"%2\" (command %3) %4"_s.arg(item.place, item.text.section(u'\t', 0, 0).remove(u'&'))
                            .arg(item.id)
                            .arg(twice));
        if (prompts->busyMessages == busyBefore && !IsQuietBehindHold(triggering))
            fail(where, u"%1 \"%2\" (command %3) met the other operator's hold and did not say the file is busy "
                        u"(it brought up: %4)"_s
                            .arg(item.place, item.text.section(u'\t', 0, 0).remove(u'&'))
                            .arg(item.id)
                            .arg(seen.isEmpty() ? u"nothing"_s : seen.join(u" / "_s)));
    }

    std::optional<BusyWaitTimings> timings;
    std::optional<BusyPromptCheck> prompts;
    std::optional<HoldMeetings> meetings;
    int waitsBefore = 0;
    int busyBefore = 0;
    int commandsMeetingTheHold = 0;
};

TEST_F(BusyCommandSweepTest, EveryCommandBehindAnotherOperatorsHoldOffersRetry)
{
    sweepTheMainWindowOfEachModule();
    sweepEveryPaneWindow();
    std::cout << "commands triggered behind a hold: " << triggered << ", meeting it: " << commandsMeetingTheHold
              << ", busy messages: " << prompts->busyMessages << std::endl;
    // The hold was met: most commands read the file.
    EXPECT_GT(prompts->busyMessages, triggered / 4);
    ExpectReached("commands triggered behind a hold", triggered, 954);
    ExpectReached("commands meeting the hold", commandsMeetingTheHold, 595);
    ExpectReached("busy messages of the commands", prompts->busyMessages, 609);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

// The first time a dialog of a kind shows, its lists' commands run and its buttons are pressed
// one by one (but those that leave it: 取消, 关闭, 退出, 帮助) while another operator holds the
// year file; what they open is treated the same way, under the same hold, and then left by the
// watch.
class BusyButtonPresser {
public:
    // `met` gets each step (and what is wrong) that met the hold without the busy message,
    // unless listed, or that waited for it more than once.
    BusyButtonPresser(const QString& path, QString& now, int& pressed, const HoldMeetings& meetings, const int& busy,
                      std::function<void(const QString&, const QString&)> met)
        : m_path(path), m_now(&now), m_pressed(&pressed), m_meetings(&meetings), m_busy(&busy), m_met(std::move(met))
    {
    }

    bool operator()(QDialog* dlg)
    {
        if (m_state->pressing.contains(dlg))
            return true;
        const QString kind = ClassOf(dlg) + u" \""_s + dlg->windowTitle() + u'"';
        if (m_state->explored.contains(kind))
            return false;
        m_state->explored.insert(kind);
        QList<std::pair<int, QString>> buttons;
        for (QPushButton* button : dlg->findChildren<QPushButton*>()) {
            bool numbered = false;
            const int id = button->objectName().toInt(&numbered);
            const QString text = button->text().remove(u'&');
            if (!numbered || id == IDCANCEL || button->window() != dlg || !button->isVisibleTo(dlg) || !button->isEnabled())
                continue;
            if (text.contains(u"取消"_s) || text.contains(u"关闭"_s) || text.contains(u"退出"_s) || text.contains(u"帮助"_s))
                continue;
            buttons.append({id, text});
        }
        // The lists' commands as their context menus offer them, a row of each list chosen
        // before the hold, as a person chooses one before a button or a command on it.
        QList<std::tuple<QPointer<QWidget>, int, QString>> listCommands;
        QList<QWidget*> lists;
        for (VkListWindow* list : dlg->findChildren<VkListWindow*>()) {
            if (list->isVisibleTo(dlg) && list->GetSelectedCount() == 0 && list->GetItemCount() > 0)
                list->SelectOnly(0);
            lists << list;
        }
        for (CVkTreeCtrl* tree : dlg->findChildren<CVkTreeCtrl*>())
            lists << tree;
        for (QWidget* list : std::as_const(lists))
            if (list->window() == dlg && list->isVisibleTo(dlg))
                for (const auto& [id, text] : ListCommandsOf(list))
                    listCommands.append({list, id, text});
        if (buttons.isEmpty() && listCommands.isEmpty())
            return false;
        const QPointer<QDialog> guard(dlg);
        m_state->pressing.insert(dlg);
        QTimer::singleShot(0, dlg, [=, state = m_state, path = m_path, now = m_now, pressed = m_pressed,
                                    meetings = m_meetings, busy = m_busy, met = m_met] {
            // One hold for a dialog and all it opens; it ends when this dialog's steps have.
            struct Hold {
                Hold(State& state, const QString& path, const QString& kind) : state(state)
                {
                    if (state.holds++ == 0 && !(other = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE"))->held())
                        ADD_FAILURE() << "the year file could not be held for " << kind.toStdString();
                }
                ~Hold()
                {
                    other.reset();
                    --state.holds;
                }
                State& state;
                std::unique_ptr<OtherOperatorLock> other;
            } hold(*state, path, kind);
            const auto step = [&](const QString& what, const std::function<void()>& act) {
                *now = u"dialog %1: %2"_s.arg(kind, what);
                const QString current = *now;
                const int waits = meetings->waits;
                // The waits of the steps of a dialog this one opens are theirs.
                const int inStepsBefore = state->waitsInSteps;
                const int said = *busy;
                // Questions are left with Esc and the close box: a 是/否 question so left
                // answers 否, and nothing is deleted behind it.
                PromptScript declining;
                LeaveWithEscAndTheCloseBox(declining);
                try {
                    act();
                } catch (const JetError& error) {
                    ADD_FAILURE() << now->toStdString() << ": an engine error left it for the event loop: "
                                  << error.message().toStdString();
                }
                ++*pressed;
                Settle();
                for (const QString& problem : QuestionsNotLeftWithNo(declining, state->questionsLeft))
                    ADD_FAILURE() << current.toStdString() << ": " << problem.toStdString();
                const int all = meetings->waits - waits;
                const int own = all - (state->waitsInSteps - inStepsBefore);
                state->waitsInSteps = inStepsBefore + all;
                if (all > 0) {
                    ++state->meetingTheHold;
                    if (*busy == said && !IsQuietBehindHold(current))
                        met(current, u"met the other operator's hold and did not say the file is busy"_s);
                }
                if (const QString twice = WaitedAgain(own); !twice.isEmpty())
                    met(current, twice);
            };
            for (const auto& [list, id, text] : listCommands)
                if (guard && guard->isVisible() && list)
                    step(u"右键菜单 %1 (%2)"_s.arg(text).arg(id), [&, list = list, id = id] {
                        if (auto* l = qobject_cast<VkListWindow*>(list))
                            l->SendCommand(id);
                        else if (auto* t = qobject_cast<CVkTreeCtrl*>(list))
                            t->SendCommand(id);
                    });
            for (const auto& [id, text] : buttons)
                if (guard && guard->isVisible())
                    step(u"%1 (%2)"_s.arg(text).arg(id), [&, id = id] {
                        for (QAbstractButton* button : guard->findChildren<QAbstractButton*>(QString::number(id)))
                            if (button->isVisibleTo(guard) && button->isEnabled()) {
                                button->click();
                                break;
                            }
                    });
            state->pressing.remove(dlg);
        });
        return true;
    }

private:
    // The enabled commands of a list's or tree's context menu, a row chosen first.
    static QList<std::pair<int, QString>> ListCommandsOf(QWidget* widget)
    {
        QMenu* menu = nullptr;
        if (auto* list = qobject_cast<VkListWindow*>(widget); list && list->GetContextMenu()) {
            if (list->GetSelectedCount() == 0 && list->GetItemCount() > 0)
                list->SelectOnly(0);
            list->UpdateMenuState();
            menu = list->GetContextMenu();
        } else if (auto* tree = qobject_cast<CVkTreeCtrl*>(widget); tree && tree->GetContextMenu()) {
            if (!tree->GetSelectedItem() && tree->topLevelItemCount() > 0)
                tree->setCurrentItem(tree->topLevelItem(0));
            tree->UpdateMenuState();
            menu = tree->GetContextMenu();
        }
        QList<std::pair<int, QString>> out;
        if (menu)
            for (QAction* action : CommandItemsOf({menu}))
                if (action->isEnabled() && action->data().toInt() > 0)
                    out.append({action->data().toInt(), action->text().section(u'\t', 0, 0).remove(u'&')});
        return out;
    }

    struct State {
        QSet<QString> explored;
        QSet<QDialog*> pressing;
        int holds = 0;
        int meetingTheHold = 0;
        int questionsLeft = 0;
        int waitsInSteps = 0;  // the waits of the steps ended so far
    };
    QString m_path;
    QString* m_now;
    int* m_pressed;
    const HoldMeetings* m_meetings;
    const int* m_busy;
    std::function<void(const QString&, const QString&)> m_met;

public:
    // The steps that met the hold.
    int meetingTheHold() const { return m_state->meetingTheHold; }
    // The 是/否 questions the steps met, each left with Esc or the close box.
    int questionsLeft() const { return m_state->questionsLeft; }

private:
    // Shared: the watch keeps a copy of the presser.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class BusyDialogSweepTest : public LayoutCheckTest {};

TEST_F(BusyDialogSweepTest, EveryDialogsButtonsBehindAnotherOperatorsHoldOfferRetry)
{
    QStringList findings;
    QString now;
    int pressed = 0;
    const BusyWaitTimings timings(30, 600000, &ledger());
    const BusyPromptCheck prompts(yearPath, [&](const QString& problem) {
        if (const QString line = now + u": "_s + problem; !findings.contains(line))
            findings << line;
    });
    const HoldMeetings meetings;
    LayoutChecker checker;
    DialogWatch watch(checker);
    const BusyButtonPresser presser(yearPath, now, pressed, meetings, prompts.busyMessages,
                                    [&](const QString& step, const QString& problem) {
                                        if (const QString line = step + u": "_s + problem; !findings.contains(line))
                                            findings << line;
                                    });
    watch.explore = presser;
    QStringList reached;
    reachEverything(checker, watch, reached);
    std::cout << "dialog buttons pressed behind a hold: " << pressed << ", meeting it: " << presser.meetingTheHold()
              << ", busy messages: " << prompts.busyMessages << ", 是/否 questions left with Esc or the close box: "
              << presser.questionsLeft() << std::endl;
    // The hold was met (many steps only change how a list shows).
    EXPECT_GT(prompts.busyMessages, pressed / 10);
    ExpectReached("dialog steps behind a hold", pressed, 733);
    ExpectReached("dialog steps meeting the hold", presser.meetingTheHold(), 143);
    ExpectReached("busy messages of the dialogs", prompts.busyMessages, 133);
    EXPECT_GT(presser.questionsLeft(), 0);
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(u'\n').toStdString();
}

} // namespace
