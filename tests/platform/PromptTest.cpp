#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetError.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

TEST(PromptScriptTest, AnswersInOrderAndRecordsWhatWasShown)
{
    SetPromptCaption(u"Zelquin财务软件(标准版)"_s);
    PromptScript script;
    script.answer(IDNO).answer(IDYES);
    EXPECT_EQ(VkMessageBox(u"是否恢复默认值?"_s, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(VkMessageBox(u"再问一次"_s, MB_YESNO, u"Zelquin软件"_s), IDYES);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Zelquin财务软件(标准版)"_s);
    EXPECT_EQ(script.shown()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(script.shown()[0].scripted);
    EXPECT_EQ(script.shown()[1].caption, u"Zelquin软件"_s);
    EXPECT_EQ(script.messages(), (QStringList{u"是否恢复默认值?"_s, u"再问一次"_s}));
    EXPECT_EQ(script.pending(), 0);
}

TEST(PromptScriptTest, UnscriptedPromptsTakeTheDefaultButtonAndAreMarked)
{
    PromptScript script;
    struct Case {
        unsigned style;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first is the default
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VkMessageBox(u"x"_s, c.style), c.expected) << c.style;
    for (const PromptRecord& r : script.shown())
        EXPECT_FALSE(r.scripted);
    EXPECT_EQ(PromptForFile(FileChoice::Open, u"打开"_s, u"/tmp"_s), QString());
}

TEST(PromptScriptTest, FileChoicesAreAnsweredFromTheirOwnQueueAndScriptsNest)
{
    PromptScript outer;
    outer.answerFile(u"/data/2007.rwd"_s);
    {
        PromptScript inner;
        inner.answer(IDCANCEL);
        EXPECT_EQ(VkMessageBox(u"inner"_s, MB_OKCANCEL), IDCANCEL);
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    EXPECT_EQ(PromptForFile(FileChoice::Save, u"另存为"_s, u"/data/a.txt"_s, u"文本文件(*.txt)|*.txt||"_s),
              u"/data/2007.rwd"_s);
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].kind, PromptRecord::File);
    EXPECT_EQ(outer.shown()[0].text, u"/data/a.txt"_s);
    EXPECT_EQ(outer.shown()[0].style, unsigned(FileChoice::Save));
}

TEST(PromptTest, FiltersAreTurnedIntoQtsForm)
{
    const struct {
        const char16_t* filter;
        const char16_t* qt;
    } cases[] = {
        // A name that shows its patterns keeps them, written once.
        {u"位图文件(*.bmp)|*.bmp||", u"位图文件(*.bmp)"},
        {u"PDF文件 (*.pdf)|*.pdf|所有文件 (*.*)|*.*||", u"PDF文件 (*.pdf);;所有文件 (*.*)"},
        {u"Zelquin报表文件(*.QRS;*.QRX)|*.QRS;*.QRX||", u"Zelquin报表文件(*.QRS;*.QRX)"},
        // Without them, or with others, the real patterns follow the name (Qt filters by the last).
        {u"数据文件|*.rwd;*.RWD|所有文件|*.*||", u"数据文件 (*.rwd *.RWD);;所有文件 (*.*)"},
        {u"文本(*.txt)|*.txt;*.csv||", u"文本(*.txt) (*.txt *.csv)"},
        {u"Images (*.png)", u"Images (*.png)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFilterToQt(QString::fromUtf16(c.filter)), QString::fromUtf16(c.qt));
}

// Without a script the box is really shown: its Chinese buttons map back to the ids.
TEST(PromptTest, ShownBoxReturnsThePressedButtonsId)
{
    struct Case {
        unsigned style;
        const char16_t* press;
        int expected;
    } cases[] = {
        {MB_YESNO, u"否(&N)", IDNO},
        {MB_YESNOCANCEL, u"取消", IDCANCEL},
        {MB_ABORTRETRYIGNORE, u"忽略(&I)", IDIGNORE},
        {MB_OK | MB_ICONERROR, u"确定", IDOK},
    };
    for (const Case& c : cases) {
        QString caption;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    caption = box->windowTitle();
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QString::fromUtf16(c.press))
                            b->click();
                }
        });
        EXPECT_EQ(VkMessageBox(u"文本"_s, c.style, u"标题"_s), c.expected);
        EXPECT_EQ(caption, u"标题"_s);
    }
}

// Leaving a box never says 是: Esc and the close box answer 取消 where there is one, else 否
// whatever the default; Enter keeps the default the program gives. Shown boxes are given the
// keys and the close as the operator gives them; a script's answerEscape and answerCloseBox
// answer what the same box gives.
struct LeaveCase {
    unsigned style;
    int escape, closeBox, enter;
};
const LeaveCase kLeaveCases[] = {
    {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, IDYES},
    {MB_YESNO | MB_DEFBUTTON2, IDNO, IDNO, IDNO},
    {MB_YESNOCANCEL, IDCANCEL, IDCANCEL, IDYES},
    {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL, IDCANCEL, IDNO},
    {MB_OKCANCEL, IDCANCEL, IDCANCEL, IDOK},
    {MB_RETRYCANCEL, IDCANCEL, IDCANCEL, IDRETRY},
    {MB_OK | MB_ICONERROR, IDOK, IDOK, IDOK},
};

TEST(PromptTest, EscAndTheCloseBoxNeverAnswerYesAndEnterGivesTheDefault)
{
    enum How { Escape, CloseBox, Enter };
    for (const LeaveCase& c : kLeaveCases) {
        for (const How how : {Escape, CloseBox, Enter}) {
            bool shown = false;
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        shown = true;
                        if (how == CloseBox) {
                            box->close();
                        } else {
                            QKeyEvent key(QEvent::KeyPress, how == Escape ? Qt::Key_Escape : Qt::Key_Return,
                                          Qt::NoModifier);
                            QApplication::sendEvent(box, &key);
                        }
                    }
            });
            const int expected = how == Escape ? c.escape : how == CloseBox ? c.closeBox : c.enter;
            EXPECT_EQ(VkMessageBox(u"真的要删除这 1 张凭证吗？"_s, c.style), expected) << c.style << " way " << how;
            EXPECT_TRUE(shown) << c.style;
        }
    }
}

TEST(PromptScriptTest, AScriptLeavesABoxAsEscAndTheCloseBoxLeaveIt)
{
    for (const LeaveCase& c : kLeaveCases) {
        PromptScript script;
        script.answerEscape().answerCloseBox();
        EXPECT_EQ(VkMessageBox(u"确实要这样设置吗？"_s, c.style), c.escape) << c.style;
        EXPECT_EQ(VkMessageBox(u"确实要这样设置吗？"_s, c.style), c.closeBox) << c.style;
        ASSERT_EQ(script.shown().size(), 2u);
        EXPECT_TRUE(script.shown()[0].scripted);
        EXPECT_EQ(script.shown()[1].answer, c.closeBox);
        EXPECT_EQ(script.pending(), 0);
    }
}

// One kind of box, one icon, from the icon theme: the first box of a run (before any tool bar
// has asked for the theme) shows the same picture as one shown after, and every kind has one.
TEST(PromptTest, EachKindOfBoxShowsOneIconWhicheverCameFirst)
{
    const auto iconOf = [](unsigned style) {
        QImage icon;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    icon = box->iconPixmap().toImage();
                    box->buttons().value(0)->click();
                }
        });
        VkMessageBox(u"不能存盘！"_s, MB_OK | style);
        return icon;
    };
    const QString before = QIcon::themeName();
    const struct {
        unsigned style;
        const char* name;
    } kinds[] = {{MB_ICONWARNING, "dialog-warning"},
                 {MB_ICONQUESTION, "dialog-question"},
                 {MB_ICONINFORMATION, "dialog-information"},
                 {MB_ICONERROR, "dialog-error"},
                 // A box whose caller named no icon: by its buttons, from the same table.
                 {0, "dialog-information"},
                 {MB_YESNO, "dialog-question"},
                 {MB_RETRYCANCEL, "dialog-warning"},
                 // A box the program words names its kind: the table gives the icon.
                 {MB_KIND_REFUSED, "dialog-error"},
                 {MB_KIND_UNUSABLE_FILE, "dialog-error"},
                 {MB_KIND_FAILED, "dialog-error"},
                 {MB_KIND_DONE, "dialog-information"},
                 {MB_KIND_DONE_EXCEPT, "dialog-warning"},
                 {MB_KIND_NOT_DONE, "dialog-information"}};
    for (const auto& kind : kinds) {
        QIcon::setThemeName(QString());  // as at start, before any window drew a tool bar
        const QImage first = iconOf(kind.style);
        QIcon::setThemeName(u"Adwaita"_s);  // as after one did
        const QImage later = iconOf(kind.style);
        ASSERT_FALSE(first.isNull()) << kind.name;
        EXPECT_EQ(first, later) << kind.name;
        const QImage themed = QIcon::fromTheme(QString::fromLatin1(kind.name)).pixmap(first.size()).toImage();
        EXPECT_EQ(first.convertToFormat(QImage::Format_ARGB32), themed.convertToFormat(QImage::Format_ARGB32))
            << kind.name;
    }
    QIcon::setThemeName(before);
}

// The one table of kinds: every kind of box the program words has one icon, a kind never
// overrides an icon the system's own wording gives, and a success with exceptions is never the
// plain success's. Its sentences end in Chinese punctuation.
TEST(PromptTest, EachKindHasItsIconAndTheProgramsSentencesEndInChinesePunctuation)
{
    const struct {
        unsigned style;
        unsigned icon;
    } kinds[] = {
        {MB_KIND_REFUSED, MB_ICONERROR},           {MB_KIND_UNUSABLE_FILE, MB_ICONERROR},
        {MB_KIND_FAILED, MB_ICONERROR},            {MB_KIND_DONE, MB_ICONINFORMATION},
        {MB_KIND_DONE_EXCEPT, MB_ICONWARNING},     {MB_KIND_NOT_DONE, MB_ICONINFORMATION},
        {MB_KIND_FAILED | MB_OKCANCEL, MB_ICONERROR},
        {MB_ICONQUESTION | MB_KIND_FAILED, MB_ICONQUESTION},  // the given icon stands
        {MB_OK, MB_ICONINFORMATION},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(MessageBoxIconKind(k.style), k.icon) << std::hex << k.style;
    EXPECT_NE(MessageBoxIconKind(MB_KIND_DONE_EXCEPT), MessageBoxIconKind(MB_KIND_DONE));

    const struct {
        QString text;
        bool ends;
        QString sentence;
    } texts[] = {
        {u"结转完毕！"_s, true, u"结转完毕！"_s},
        {u"“2007”中有3张凭证未复核，未结转"_s, false, u"“2007”中有3张凭证未复核，未结转。"_s},
        {u"会计科目：需先结转“外币科目”"_s, false, u"会计科目：需先结转“外币科目”。"_s},
        {u"类别（部分结转）"_s, false, u"类别（部分结转）。"_s},
        {u"用其余单据生成凭证吗？"_s, true, u"用其余单据生成凭证吗？"_s},
        {u"正在等待……"_s, true, u"正在等待……"_s},
        {u"数据没有恢复。\n"_s, true, u"数据没有恢复。\n"_s},
        {QString(), false, QString()},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(EndsInChinesePunctuation(t.text), t.ends) << t.text.toStdString();
        EXPECT_EQ(AsSentence(t.text), t.sentence) << t.text.toStdString();
    }
    EXPECT_EQ(NotDoneText(u"凭证没有存盘"_s, u"数据文件“2008.rwd”正忙"_s), u"凭证没有存盘：数据文件“2008.rwd”正忙。"_s);
    EXPECT_EQ(NotDoneText(u"凭证没有存盘"_s, QString()), u"凭证没有存盘。"_s);
}

// A short message under a long caption: the box is wide enough for the whole caption and what
// the title bar puts beside it (an icon and three buttons, each about a line high with some
// padding); a caption far wider than the screen does not stretch the box after it.
TEST(PromptTest, TheBoxIsWideEnoughForItsCaption)
{
    const QString product = u"Zelquin财务软件(标准版)"_s;
    const struct {
        QString caption;
        bool fits;
    } cases[] = {{product, true}, {product.repeated(20), false}};
    const QFontMetrics metrics(QApplication::font());
    for (const auto& c : cases) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    width = box->frameGeometry().width();
                    box->buttons().value(0)->click();
                }
        });
        EXPECT_EQ(VkMessageBox(u"存盘成功！"_s, MB_OK, c.caption), IDOK);
        ASSERT_GT(width, 0);
        const int caption = metrics.horizontalAdvance(c.caption);
        if (c.fits)
            EXPECT_GE(width, caption + 4 * (metrics.height() + 8)) << width;
        else
            EXPECT_LT(width, caption) << width;
    }
}

// A command a busy file stops: the busy message with 重试 and 取消, the engine's text and the
// statement in the log instead; 重试 runs it again until it ends or the operator gives up. Other
// errors pass to the caller, and a handler passes on only a busy file.
TEST(PromptTest, ABusyFileIsToldWithRetryAndItsEngineTextGoesToTheLog)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        logged << m;
    });
    const JetError busy(JetErrorClass::Locked, u"database is locked"_s, u"Update P0 Set MK='4'"_s);
    const struct {
        const char* name;
        int failures;
        std::vector<int> answers;
        bool ran;
        int runs;
    } cases[] = {
        {"retried until it runs", 2, {IDRETRY, IDRETRY}, true, 3},
        {"given up", 5, {IDRETRY, IDCANCEL}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        PromptScript prompts;
        for (int answer : c.answers)
            prompts.answer(answer);
        int runs = 0;
        const bool ran = RunRetryingBusyFile([&] {
            if (++runs <= c.failures) {
                JetNoteBusyFile(u"/账套/2008.rwd"_s);
                throw busy;
            }
        });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(prompts.messages(), QStringList(int(c.answers.size()), u"数据文件“2008.rwd”正忙，请稍后再试！"_s));
        EXPECT_EQ(prompts.shown().at(0).style, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
        ASSERT_EQ(logged.size(), qsizetype(c.answers.size()));
        EXPECT_TRUE(logged[0].contains(u"database is locked"_s) && logged[0].contains(u"Update P0 Set MK='4'"_s))
            << logged[0].toStdString();
    }
    qInstallMessageHandler(previous);

    PromptScript prompts;
    const JetError other(JetErrorClass::Constraint, u"too long"_s, u"Insert Into X"_s);
    EXPECT_THROW(RunRetryingBusyFile([&] { throw other; }), JetError);
    const auto handled = [](const JetError& error) {
        try {
            throw error;
        } catch (const JetError& caught) {
            PassOnBusyFile(caught);
            return true;
        }
    };
    EXPECT_TRUE(handled(other));
    EXPECT_THROW(handled(busy), JetError);
    JetNoteBusyFile(u"/账套/2009.rwd"_s);
    EXPECT_EQ(DatabaseErrorText(busy), u"数据文件“2009.rwd”正忙，请稍后再试！"_s);
    EXPECT_EQ(DatabaseErrorText(other), u"数据不符合数据表的要求！"_s);
    EXPECT_TRUE(prompts.shown().empty());
}

// The busy message says which work met the busy file and which file it is: the work of the
// innermost failure scope, else of the innermost busy-work scope (a command's menu text, a
// window being opened), else the title of the window the command ran in.
TEST(PromptTest, TheBusyMessageNamesTheWorkAndTheFile)
{
    const JetError busy(JetErrorClass::Locked, u"database is locked"_s);
    QDialog window;
    window.setWindowTitle(u"年末转账"_s);
    const struct {
        const char* name;
        QString failureWork;
        QString busyWork;
        QWidget* parent;
        QString file;
        QString told;
    } cases[] = {
        {"nothing known", {}, {}, nullptr, {}, u"数据文件正忙，请稍后再试！"_s},
        {"the file alone", {}, {}, nullptr, u"/账套/2008.rwd"_s, u"数据文件“2008.rwd”正忙，请稍后再试！"_s},
        {"the window's title", {}, {}, &window, u"/账套/2008.rwd"_s, u"年末转账：数据文件“2008.rwd”正忙，请稍后再试！"_s},
        {"the work begun", {}, u"打开明细账"_s, &window, u"/账套/2008.rwd"_s,
         u"打开明细账：数据文件“2008.rwd”正忙，请稍后再试！"_s},
        {"the failure scope's work", u"结转“会计科目”"_s, u"打开明细账"_s, &window, u"/账套/2009.rwd"_s,
         u"结转“会计科目”：数据文件“2009.rwd”正忙，请稍后再试！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<BusyWorkScope> busyWork;
        if (!c.busyWork.isEmpty())
            busyWork.emplace(c.busyWork);
        std::optional<FailureReasonScope> failureWork;
        if (!c.failureWork.isEmpty())
            failureWork.emplace(c.failureWork);
        JetNoteBusyFile(c.file);
        PromptScript prompts;
        prompts.answer(IDCANCEL);
        EXPECT_FALSE(VkDatabaseErrorBox(busy, c.parent));
        EXPECT_EQ(prompts.messages(), QStringList{c.told});
    }
    // Another error is told without the work the busy message names.
    const BusyWorkScope work(u"打开明细账"_s);
    PromptScript prompts;
    VkDatabaseErrorBox(JetError(JetErrorClass::Constraint, u"too long"_s), &window);
    EXPECT_EQ(prompts.messages(), QStringList{u"数据不符合数据表的要求！"_s});
}

namespace {

// A window kept above all others, as the wait box is; over the whole screen, so that wherever a
// message comes up its buttons lie under the window while it shows.
std::unique_ptr<QWidget> MakeOnTopWindow(const QString& name)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(name);
    window->setGeometry(QApplication::primaryScreen()->geometry());
    window->show();
    return window;
}

// What the first visible message box showed when it came up: whether a window kept on top
// stood over one of its buttons; then presses its first button.
struct BoxLook {
    bool seen = false;
    QStringList over;           // the windows kept on top that showed
    bool buttonsCovered = false;
};
void LookAtNextBox(BoxLook& look)
{
    QTimer::singleShot(0, [&look] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            look.seen = true;
            look.over = WindowsOverPrompts();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == box || !top->isVisible() || !top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                    continue;
                for (QAbstractButton* b : box->buttons())
                    if (QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).intersects(top->frameGeometry()))
                        look.buttonsCovered = true;
            }
            box->buttons().value(0)->click();
        }
    });
}

} // namespace

// A registered window kept on top (the wait box) is hidden while a message shows, so no button
// of the message lies under it, and comes back after; one the program hid stays hidden.
TEST(PromptCoverTest, AMessageShowsWithNoCoverOverIt)
{
    auto cover = MakeOnTopWindow(u"802"_s);
    RegisterPromptCover(cover.get());
    ASSERT_EQ(WindowsOverPrompts(), QStringList{u"802"_s});

    BoxLook look;
    LookAtNextBox(look);
    EXPECT_EQ(VkMessageBox(u"凭证：01_0008 借贷不平，不能复核！"_s), IDOK);
    ASSERT_TRUE(look.seen);
    EXPECT_TRUE(look.over.isEmpty()) << look.over.join(u',').toStdString();
    EXPECT_FALSE(look.buttonsCovered);
    EXPECT_TRUE(cover->isVisible()) << "the cover comes back after the message";

    cover->hide();
    LookAtNextBox(look);
    VkMessageBox(u"再来一次"_s);
    EXPECT_FALSE(cover->isVisible()) << "a cover the program hid stays hidden";

    // Scripted prompts keep to the rule too, and a file chooser as well.
    cover->show();
    {
        PromptScript script;
        VkMessageBox(u"本月已计提过折旧，是否再次计提？"_s, MB_YESNO);
        PromptForFile(FileChoice::Save, u"印出到文件"_s, u"Output.pdf"_s);
        ASSERT_EQ(script.shown().size(), 2u);
        for (const PromptRecord& r : script.shown())
            EXPECT_TRUE(r.coveredBy.isEmpty()) << r.text.toStdString();
    }
    EXPECT_TRUE(cover->isVisible());
    UnregisterPromptCover(cover.get());
}

// A window kept on top that nobody registered does stand over prompts: the record says so,
// and the observer sees every prompt.
TEST(PromptCoverTest, AnUnregisteredWindowOnTopIsReported)
{
    auto stray = MakeOnTopWindow(u"stray"_s);
    std::vector<PromptRecord> observed;
    SetPromptObserver([&observed](const PromptRecord& r) { observed.push_back(r); });
    {
        PromptScript script;
        VkMessageBox(u"消息"_s);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].coveredBy, QStringList{u"stray"_s});
    }
    BoxLook look;
    LookAtNextBox(look);
    VkMessageBox(u"显示的消息"_s);
    EXPECT_TRUE(look.buttonsCovered);
    SetPromptObserver(nullptr);
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[1].text, u"显示的消息"_s);
    EXPECT_EQ(observed[1].coveredBy, QStringList{u"stray"_s});
}

// A chooser given a bare file name opens in the data folder, not the working folder, and the
// next one for the same kind of file opens where the operator chose last.
TEST(PromptTest, FileChoosersOpenInTheDataFolderThenInTheLastOneChosen)
{
    TempDir data;
    TempDir chosen;
    SetPromptFileFolder(data.path());
    const QString filter = u"PDF文件 (*.pdf)|*.pdf|所有文件 (*.*)|*.*||"_s;
    EXPECT_EQ(PromptStartPath(FileChoice::Save, u"Output.pdf"_s, filter), QDir(data.path()).filePath(u"Output.pdf"_s));
    EXPECT_EQ(PromptStartPath(FileChoice::Save, u"/srv/x/Output.pdf"_s, filter), u"/srv/x/Output.pdf"_s);
    EXPECT_EQ(PromptStartPath(FileChoice::Open, QString(), u"位图文件(*.bmp)|*.bmp||"_s), QDir::cleanPath(data.path()));

    // The real chooser: it opens in the data folder; the operator saves into another folder.
    QString openedIn;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                openedIn = dialog->directory().absolutePath();
                dialog->selectFile(QDir(chosen.path()).filePath(u"表.pdf"_s));
                QMetaObject::invokeMethod(dialog, "accept");
            }
    });
    const QString file = PromptForFile(FileChoice::Save, u"印出到文件"_s, u"Output.pdf"_s, filter);
    EXPECT_EQ(openedIn, QDir(data.path()).absolutePath());
    EXPECT_EQ(file, QDir(chosen.path()).filePath(u"表.pdf"_s));
    EXPECT_EQ(PromptStartPath(FileChoice::Save, u"Output.pdf"_s, filter), QDir(chosen.path()).filePath(u"Output.pdf"_s));
    // Another kind of file still opens in the data folder.
    EXPECT_EQ(PromptStartPath(FileChoice::Save, u"a.txt"_s, u"文本(*.txt)|*.txt||"_s), QDir(data.path()).filePath(u"a.txt"_s));
    SetPromptFileFolder(QString());
}
