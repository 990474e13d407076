#include "platform/Prompt.h"
#include "platform/db/JetError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QTimer>
#include <gtest/gtest.h>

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
    EXPECT_EQ(FileFilterToQt(u"位图文件(*.bmp)|*.bmp||"_s), u"位图文件(*.bmp) (*.bmp)"_s);
    EXPECT_EQ(FileFilterToQt(u"数据文件|*.rwd;*.RWD|所有文件|*.*||"_s), u"数据文件 (*.rwd *.RWD);;所有文件 (*.*)"_s);
    EXPECT_EQ(FileFilterToQt(u"Images (*.png)"_s), u"Images (*.png)"_s);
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
            if (++runs <= c.failures)
                throw busy;
        });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(prompts.messages(), QStringList(int(c.answers.size()), u"数据文件正忙，请稍后再试！"_s));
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
    EXPECT_EQ(DatabaseErrorText(busy), u"数据文件正忙，请稍后再试！"_s);
    EXPECT_EQ(DatabaseErrorText(other), u"too long"_s);
    EXPECT_TRUE(prompts.shown().empty());
}
