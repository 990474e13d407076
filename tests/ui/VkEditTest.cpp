/*
 * Drives CVkEdit the way a user and a program would: single key presses, clipboard pastes and
 * setText calls, then compares the text left in the field. SetInputType comes first wherever a
 * rule is tested, because it gives the field its descriptor and length limit. The last test also
 * reads the tooltip, which is state shared by the whole application.
 */
#include "ui/VkEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sends one press per UTF-16 unit, with key code 0 so that the character is carried by the event
// text alone. sendEvent delivers synchronously, so the field has judged each character before the
// next arrives and the caller can check the text at once.
void Type(QWidget* target, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

void Backspace(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(target, &press);
}

TEST(VkEdit, MdbStringRefusesQuotesAndBracketsAndTheSixtyFirstCharacter)
{
    CVkEdit edit;
    edit.SetInputType(QStringLiteral("MDBSTRING"), 60);
    // The descriptor read back is the expanded form, not the name passed in.
    EXPECT_EQ(edit.GetInputType(), QStringLiteral("STRING NOT |[]'"));
    // Refused characters drop out one by one while typing goes on, so the quote, both brackets and
    // the bar vanish and 收到货款1 remains.
    Type(&edit, QStringLiteral("收到'货款[1]|"));
    EXPECT_EQ(edit.text(), QStringLiteral("收到货款1"));

    edit.clear();
    Type(&edit, QString(60, u'a'));
    Type(&edit, QStringLiteral("b"));
    EXPECT_EQ(edit.text(), QString(60, u'a'));
}

TEST(VkEdit, APasteThatMakesTheTextInvalidIsUndone)
{
    CVkEdit edit;
    edit.SetInputType(QStringLiteral("MDBSTRING"), 60);
    Type(&edit, QStringLiteral("现金"));
    QApplication::clipboard()->setText(QStringLiteral("A|B"));
    edit.paste();
    // A paste is judged as a whole: the result is 现金 again, not 现金AB with the bar left out.
    EXPECT_EQ(edit.text(), QStringLiteral("现金"));
    QApplication::clipboard()->setText(QStringLiteral("存款"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("现金存款"));
    EXPECT_EQ(edit.GetLastAccepted(), QStringLiteral("现金存款"));
}

TEST(VkEdit, TheCharacterReplacesTheSelectionWhenJudged)
{
    CVkEdit edit;
    edit.SetInputType(QStringLiteral("STRING DIGIT"), 3);
    Type(&edit, QStringLiteral("123"));
    Type(&edit, QStringLiteral("4"));
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    // Selects the 2 in the full field. Typing 9 replaces it, so the length stays 3 - 1 + 1 = 3 and
    // the limit holds; counted without the selection it would be 4 and be refused.
    edit.setSelection(1, 1);
    Type(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("193"));
    Type(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("193"));
}

TEST(VkEdit, TextSetByTheProgramIsCheckedToo)
{
    CVkEdit edit;
    edit.SetInputType(QStringLiteral("STRING DIGIT"), -1);
    edit.setText(QStringLiteral("2007"));
    EXPECT_EQ(edit.text(), QStringLiteral("2007"));
    // The third character is the letter O, not a zero, so the previous text comes back whole.
    edit.setText(QStringLiteral("20O7"));
    EXPECT_EQ(edit.text(), QStringLiteral("2007"));
}

TEST(VkEdit, WithoutADescriptorEverythingPassesAndBackspaceAlwaysReachesTheField)
{
    CVkEdit edit;
    Type(&edit, QStringLiteral("a|'[b"));
    EXPECT_EQ(edit.text(), QStringLiteral("a|'[b"));

    CVkEdit digits;
    digits.SetInputType(QStringLiteral("STRING DIGIT"), 4);
    Type(&digits, QStringLiteral("12"));
    Backspace(&digits);
    EXPECT_EQ(digits.text(), QStringLiteral("1"));
}

// A typed character the field cannot take is refused with a word beside the field, never
// dropped unseen: what it is, and in a digit or number field that only digits go in (a field
// may say its own); a character refused for the length or the form says which. A character
// taken shows nothing.
TEST(VkEdit, ARefusedCharacterIsToldBesideTheField)
{
    const struct {
        const char* descriptor;
        int limit;
        // A note replaces the words after the colon; the part naming the character stays.
        const char* note;  // the field's own, "" none
        const char* start;
        QString typed;
        QString told;  // "" nothing
    } cases[] = {
        {"STRING DIGIT", 25, "", "1601", u"-"_s, u"不能输入“-”：这里只能输入数字"_s},
        {"STRING DIGIT", 25, "下级在上级中增加", "1601", u"-"_s, u"不能输入“-”：下级在上级中增加"_s},
        {"NUMBER", 16, "", "12", u"x"_s, u"不能输入“x”：这里只能输入数字"_s},
        {"MDBSTRING", 60, "", "现金", u"'"_s, u"不能输入“'”"_s},
        {"STRING DIGIT", 4, "", "1234", u"5"_s, u"不能输入“5”：这里最多4位数字"_s},
        {"NUMBER", 16, "", "1.5", u"."_s, u"不能输入“.”：只能有一个小数点"_s},
        {"STRING DIGIT", 25, "", "1601", u"1"_s, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " after " + c.start);
        CVkEdit edit;
        edit.SetInputType(QString::fromLatin1(c.descriptor), c.limit);
        edit.SetRefusalNote(QString::fromUtf8(c.note));
        edit.show();
        // A tip left from the previous row could be read as this row's, above all in the last row,
        // which expects none.
        QToolTip::hideText();
        QCoreApplication::processEvents();
        Type(&edit, QString::fromUtf8(c.start));
        Type(&edit, c.typed);
        // A refused character leaves the start text alone; a taken one is appended, as in 1601 and
        // 1 giving 16011.
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.start) + (c.told.isEmpty() ? c.typed : QString()));
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.told);
    }
    QToolTip::hideText();
}

} // namespace
