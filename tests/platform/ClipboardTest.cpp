/*
 * Writes text to the application's clipboard and reads it back by format number, checking that a
 * private format stays apart from other formats and from plain text. The tests need a running
 * QGuiApplication, which owns the clipboard.
 */
#include "platform/Clipboard.h"
#include "platform/SystemNames.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Clipboard, PrivateFormatsAreKeptApart)
{
    const QString rows = u"复制/home/u/2007.rwd\n1001\n1002\n"_s;
    ASSERT_TRUE(PutClipboardText(rows, 512));
    QString text = u"stale"_s;
    EXPECT_TRUE(GetClipboardText(text, 512));
    EXPECT_EQ(text, rows);
    EXPECT_FALSE(GetClipboardText(text, 523));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(GetClipboardText(text, ClipboardFormatText)); // other programs see nothing
}

TEST(Clipboard, PlainTextIsSharedWithOtherPrograms)
{
    ASSERT_TRUE(PutClipboardText(u"会计\t科目"_s, ClipboardFormatText));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"会计\t科目"_s);

    // Setting plain text replaces the whole clipboard content, so both text formats find it and
    // format 512 finds nothing.
    QGuiApplication::clipboard()->setText(u"粘贴"_s);
    QString text;
    EXPECT_TRUE(GetClipboardText(text, ClipboardFormatText));
    EXPECT_EQ(text, u"粘贴"_s);
    EXPECT_TRUE(GetClipboardText(text, ClipboardFormatUnicodeText));
    EXPECT_FALSE(GetClipboardText(text, 512));
}

TEST(SystemNames, ComputerAndUserAreKnown)
{
    EXPECT_FALSE(GetComputerNameText().isEmpty());
    EXPECT_FALSE(GetUserNameText().isEmpty());
}

} // namespace
