#include "ui/VkEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(edit.GetInputType(), QStringLiteral("STRING NOT |[]'"));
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

} // namespace
