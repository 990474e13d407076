// A message that lists hundreds of items on the smallest screen the program is made for: the
// box stays inside the screen with its buttons, its first lines above and the rest in a
// scrolling text area the operator can select and copy from.
#include "platform/Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The offscreen platform gets a screen of 1024 x 768 before the application starts.
const bool kLongMessageScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZQ_SOURCE_DIR "/../tests/zwapp/Screen1024x768.json");
    return true;
}();

QString VoucherList(int count)
{
    QStringList lines{u"下列凭证没有粘贴："_s};
    for (int i = 1; i <= count; ++i)
        lines << u"2008年12月 记字第%1号 凭证号已存在"_s.arg(i, 4, 10, QChar(u'0'));
    return lines.join(u'\n');
}

struct Seen {
    bool shown = false;
    QRect frame;
    QString label;
    QString more;            // the text area's text, "" without one
    bool moreScrolls = false;
    bool moreSelectable = false;
    bool moreReadOnly = false;
    QList<QRect> buttons;    // on the screen, as drawn
    QStringList buttonTexts;
    bool buttonsVisible = true;
};

// Looks at the box once it is up, then presses its first button.
void LookAtTheBox(Seen& seen)
{
    QTimer::singleShot(0, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            seen.shown = true;
            seen.frame = box->frameGeometry();
            if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s))
                seen.label = label->text();
            if (auto* more = box->findChild<QPlainTextEdit*>(u"VkMessageMore"_s); more && more->isVisible()) {
                seen.more = more->toPlainText();
                seen.moreScrolls = more->verticalScrollBar()->maximum() > 0;
                seen.moreSelectable = more->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)
                                      && more->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
                seen.moreReadOnly = more->isReadOnly();
            }
            for (QAbstractButton* b : box->buttons()) {
                seen.buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
                seen.buttonTexts << b->text();
                seen.buttonsVisible = seen.buttonsVisible && b->isVisible();
            }
            box->buttons().value(0)->click();
        }
    });
}

TEST(LongMessageTest, AListOfAThousandLinesFitsTheScreenWithItsButtons)
{
    ASSERT_TRUE(kLongMessageScreen);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    const QString paragraph = u"凭证摘要过长，"_s.repeated(3000);
    const struct Case {
        const char* name;
        QString text;
        unsigned style;
        int buttons;
        bool scrolls;  // the rest in a text area
    } cases[] = {
        {"1,000 lines, 确定", VoucherList(1000), MB_OK | MB_ICONEXCLAMATION, 1, true},
        {"1,000 lines, 是 and 否", VoucherList(1000), MB_YESNO | MB_ICONQUESTION, 2, true},
        {"one paragraph of 21,000 characters", paragraph, MB_OK, 1, true},
        {"a short list", VoucherList(5), MB_OK, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        LookAtTheBox(seen);
        VkMessageBox(c.text, c.style, u"记账凭证"_s);
        ASSERT_TRUE(seen.shown);
        EXPECT_TRUE(screen.contains(seen.frame)) << seen.frame.x() << ',' << seen.frame.y() << ' '
                                                 << seen.frame.width() << 'x' << seen.frame.height();
        ASSERT_EQ(seen.buttons.size(), c.buttons);
        EXPECT_TRUE(seen.buttonsVisible);
        for (const QRect& b : seen.buttons)
            EXPECT_TRUE(screen.contains(b) && seen.frame.contains(b)) << b.y() << " in " << seen.frame.height();
        if (!c.scrolls) {
            EXPECT_EQ(seen.label, c.text);
            EXPECT_TRUE(seen.more.isEmpty());
            continue;
        }
        // Nothing is lost: the first lines and the rest make the whole message.
        EXPECT_EQ(seen.label.isEmpty() ? seen.more : seen.label + u'\n' + seen.more, c.text);
        EXPECT_TRUE(seen.moreScrolls);
        // What does not fit takes the room the screen has, not a few lines of it.
        EXPECT_GE(seen.frame.height(), screen.height() / 2) << seen.frame.height();
        EXPECT_TRUE(seen.moreSelectable);
        EXPECT_TRUE(seen.moreReadOnly);
        if (c.text.startsWith(u"下列凭证没有粘贴："_s)) {
            EXPECT_TRUE(seen.label.startsWith(u"下列凭证没有粘贴："_s)) << seen.label.toStdString();
            EXPECT_TRUE(seen.more.endsWith(u"记字第1000号 凭证号已存在"_s));
        }
    }
}

// Answered by a script, the box is built as it would show: the size the check is handed fits
// the screen too.
TEST(LongMessageTest, TheScriptedBoxIsBuiltToFitTheScreen)
{
    QSize checked;
    SetPromptSizeCheck([&](const QString&, const QSize& size) { checked = size; });
    {
        PromptScript prompts;
        prompts.answer(IDOK);
        VkMessageBox(VoucherList(1000), MB_OK);
        EXPECT_EQ(prompts.messages(), QStringList{VoucherList(1000)});
    }
    SetPromptSizeCheck(nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(checked.isValid());
    EXPECT_LE(checked.height(), screen.height());
    EXPECT_LE(checked.width(), screen.width());
}

// A line too wide for the box is broken between words or items, never inside one: each line the
// box shows fits it (so the box wraps nothing itself), and the text is all there.
TEST(LongMessageTest, ALongLineBreaksBetweenWordsOrItemsNeverInsideOne)
{
    const QString record = u"1002\tCash at bank\t借\t12,345.67\tOpening balance of the year\tCurrent account\t"
                           u"Main branch\tNotes on the account"_s;
    const struct Case {
        const char* name;
        QString text;
        QStringList whole;  // never cut
    } cases[] = {
        {"a question of one sentence",
         u"按 250% 的比例打印，第 12 栏（L栏）连同固定行、栏放不下一页，会被截断。\n\n按 141% 的比例打印吗？"_s,
         {u"会被截断。"_s, u"连同固定行"_s}},
        {"a record line of a file", u"数据文件“科目.txt”第1行：\n"_s + record + u"\n按GB18030导入此文件吗？"_s,
         record.split(u'\t')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString label;
        int wrappedHeight = 0, unwrappedHeight = 0;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    if (auto* l = box->findChild<QLabel*>(u"qt_msgbox_label"_s)) {
                        label = l->text();
                        // Taller at its width than with all the room it wants: the label wraps.
                        wrappedHeight = l->heightForWidth(l->width());
                        unwrappedHeight = l->heightForWidth(100000);
                    }
                    box->buttons().value(0)->click();
                }
        });
        VkMessageBox(c.text, MB_YESNO | MB_ICONQUESTION, u"报表打印"_s);
        ASSERT_GT(unwrappedHeight, 0);
        EXPECT_EQ(wrappedHeight, unwrappedHeight) << label.toStdString();
        const auto bare = [](QString t) { return t.remove(u'\n').remove(u'\t').remove(u' '); };
        EXPECT_EQ(bare(label), bare(c.text));
        for (const QString& word : c.whole) {
            bool found = false;
            for (const QString& line : label.split(u'\n'))
                found = found || line.contains(word);
            EXPECT_TRUE(found) << word.toStdString() << " cut in:\n" << label.toStdString();
        }
    }
}

// A list whose items take two lines (a failed cell's formula, its reason indented below) is cut
// between the first lines and the scrolling rest only between items.
TEST(LongMessageTest, AnItemOfTwoLinesIsNeverCutInHalf)
{
    for (const int extra : {0, 1}) {  // the cut falls on either line of an item, one or the other
        QStringList lines{u"有 55 个单元格的公式出错，未计算（已清空）："_s, QString()};
        if (extra)
            lines.insert(1, u"请检查下列单元格："_s);
        for (int i = 1; i <= 55; ++i)
            lines << u"E%1  yjm(9999,3)"_s.arg(i) << u"      科目代码“9999”不存在！"_s;
        const QString text = lines.join(u'\n');
        Seen seen;
        LookAtTheBox(seen);
        VkMessageBox(text, MB_OK | MB_ICONWARNING, u"报表计算"_s);
        ASSERT_TRUE(seen.shown);
        ASSERT_FALSE(seen.more.isEmpty());
        EXPECT_FALSE(seen.more.startsWith(u' ')) << "cut inside an item, extra " << extra;
        EXPECT_EQ(seen.label.isEmpty() ? seen.more : seen.label + u'\n' + seen.more, text);
    }
}

} // namespace
