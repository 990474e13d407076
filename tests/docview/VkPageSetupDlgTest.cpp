// The page setup dialog of the grid views: entries and their checks, spins, orientation,
// the area font list and the font and colour dialogs.
#include "docview/VkPageSetupDlg.h"

#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/VkFontDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>
#include <map>

namespace {

const QString kCaption = QStringLiteral("Zelquin软件-页面设置");

// Runs the dialog on a format, sets the edits given (id to text), presses OK once and
// returns what the dialog answered, with the messages shown and the focused edit.
struct Outcome {
    int result = 0;
    QStringList messages;
    QStringList captions;
    QString focused;
};
Outcome RunWith(CVkPrintFormat& format, const std::map<int, QString>& entries, bool landscape = false)
{
    Outcome outcome;
    PromptScript prompts;
    VkModalScript script;
    script.then([&](CVkDlg& dialog) {
        for (const auto& [id, text] : entries)
            dialog.GetDlgItemAs<QLineEdit>(id)->setText(text);
        if (landscape)
            dialog.GetDlgItemAs<QRadioButton>(1009)->setChecked(true);
        dialog.SendCommand(IDOK);
        if (QWidget* focus = QApplication::focusWidget())
            outcome.focused = focus->objectName();
    });
    CVkPageSetupDlg dialog(&format, 3, 6);
    outcome.result = dialog.DoModal();
    for (const PromptRecord& record : prompts.shown()) {
        outcome.messages << record.text;
        outcome.captions << record.caption;
    }
    return outcome;
}

} // namespace

TEST(VkPageSetupDlg, EntriesAndResults)
{
    struct Case {
        const char* what;
        std::map<int, QString> entries;
        QString message;  // empty: accepted
        QString focus;
        int width, length, row;  // stored after OK (0: not checked)
    } cases[] = {
        {"width 999", {{1017, "999"}}, {}, {}, 9990, 2970, 25},
        {"width 999.1", {{1017, "999.1"}}, QStringLiteral("无效的页面宽度，\r\r输入另一个数。"), "1017", 0, 0, 0},
        {"width 9.9", {{1017, "9.9"}, {1021, "1"}, {1022, "1"}}, QStringLiteral("无效的页面宽度，\r\r输入另一个数。"), "1017", 0, 0, 0},
        {"length 10 with small margins", {{1018, "10"}, {1019, "0"}, {1020, "0"}}, {}, {}, 2100, 100, 25},
        {"length 9.9", {{1018, "9.9"}}, QStringLiteral("无效的页面长度，\r\r输入另一个数。"), "1018", 0, 0, 0},
        {"row spacing 12.34 truncated", {{1038, "12.34"}}, {}, {}, 2100, 2970, 123},
        {"row spacing 0", {{1038, "0"}}, QStringLiteral("打印行间距无效，\r\r输入另一个数。"), "1038", 0, 0, 0},
        {"a minus sign", {{1038, "-2"}}, QStringLiteral("打印行间距无效，\r\r输入另一个数。"), "1038", 0, 0, 0},
        {"a comma", {{1017, "2,1"}}, QStringLiteral("无效的页面宽度，\r\r输入另一个数。"), "1017", 0, 0, 0},
        {"an empty top", {{1019, ""}}, QStringLiteral("无效的页头长度，\r\r输入另一个数。"), "1019", 0, 0, 0},
        {"no room between head and foot", {{1018, "50"}, {1019, "20"}, {1020, "21"}},
         QStringLiteral("所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。"), "1020", 0, 0, 0},
        {"left beyond the width", {{1021, "300"}}, QStringLiteral("无效的页左边距，\r\r输入另一个数。"), "1021", 0, 0, 0},
        {"left 20 right 30 on 100", {{1017, "100"}, {1021, "20"}, {1022, "30"}}, {}, {}, 1000, 2970, 25},
        {"left 30 right 30 on 100", {{1017, "100"}, {1021, "30"}, {1022, "30"}},
         QStringLiteral("所给页面除去左右边距外，已没有打印区域，\r\r请重新调整页宽、页左边距和页右边距之间的长度。"), "1017", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CVkPrintFormat format;
        const Outcome outcome = RunWith(format, c.entries);
        if (c.message.isEmpty()) {
            EXPECT_EQ(outcome.result, IDOK) << c.what;
            EXPECT_TRUE(outcome.messages.isEmpty()) << c.what << ": " << outcome.messages.join(u'|').toStdString();
            EXPECT_EQ(format.PageWidth, c.width) << c.what;
            EXPECT_EQ(format.PageLength, c.length) << c.what;
            EXPECT_EQ(format.PageRow, c.row) << c.what;
            EXPECT_EQ(format.PageCopies, 1) << c.what;
        } else {
            EXPECT_NE(outcome.result, IDOK) << c.what;
            ASSERT_EQ(outcome.messages.size(), 1) << c.what;
            EXPECT_EQ(outcome.messages[0], c.message) << c.what;
            EXPECT_EQ(outcome.captions[0], kCaption) << c.what;
            EXPECT_EQ(outcome.focused, c.focus) << c.what;
            EXPECT_EQ(format.PageWidth, 2100) << c.what << ": the format is left as it was";
        }
    }
}

TEST(VkPageSetupDlg, LandscapeShownAsPortraitAndStoredTurned)
{
    CVkPrintFormat format;
    format.PageCopies = 0;
    format.PageWidth = 2970;
    format.PageLength = 2100;
    QString width, length;
    bool landscape = false;
    {
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zelquin软件－页面设置"));
            width = dialog.GetDlgItemAs<QLineEdit>(1017)->text();
            length = dialog.GetDlgItemAs<QLineEdit>(1018)->text();
            landscape = dialog.GetDlgItemAs<QRadioButton>(1009)->isChecked();
            dialog.SendCommand(IDOK);
        });
        CVkPageSetupDlg dialog(&format, 3, 6);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(width, QStringLiteral("210.0"));
    EXPECT_EQ(length, QStringLiteral("297.0"));
    EXPECT_TRUE(landscape);
    EXPECT_EQ(format.PageWidth, 2970);
    EXPECT_EQ(format.PageLength, 2100);
    EXPECT_EQ(format.PageCopies, 0);

    // Portrait chosen as landscape: the pair is stored turned.
    CVkPrintFormat portrait;
    RunWith(portrait, {}, true);
    EXPECT_EQ(portrait.PageCopies, 0);
    EXPECT_EQ(portrait.PageWidth, 2970);
    EXPECT_EQ(portrait.PageLength, 2100);
}

TEST(VkPageSetupDlg, SpinsByTheRules)
{
    CVkPrintFormat format;
    CVkPageSetupDlg dialog(&format, 3, 6);
    dialog.Create();
    auto* width = dialog.GetDlgItemAs<QLineEdit>(1017);
    auto* left = dialog.GetDlgItemAs<QLineEdit>(1021);
    auto* row = dialog.GetDlgItemAs<QLineEdit>(1038);
    EXPECT_TRUE(dialog.OnSpin(1026, -1));
    EXPECT_EQ(width->text(), QStringLiteral("210.1"));
    EXPECT_TRUE(dialog.OnSpin(1026, 0));
    EXPECT_EQ(width->text(), QStringLiteral("210.0"));
    // Left up is refused when the margins fill the width; down to 0 and no further.
    width->setText(QStringLiteral("40.0"));
    dialog.GetDlgItemAs<QLineEdit>(1022)->setText(QStringLiteral("20.0"));
    left->setText(QStringLiteral("20.1"));
    dialog.OnSpin(1026, 0);  // reads the width again
    dialog.OnSpin(1031, 0);  // and the right margin (19.9)
    EXPECT_FALSE(dialog.OnSpin(1030, -1)) << "40 - 20.1 - 19.9 is below 0";
    EXPECT_EQ(left->text(), QStringLiteral("20.1"));
    left->setText(QStringLiteral("0.1"));
    EXPECT_TRUE(dialog.OnSpin(1030, 1));
    EXPECT_EQ(left->text(), QStringLiteral("0.0"));
    EXPECT_FALSE(dialog.OnSpin(1030, 1));
    EXPECT_EQ(left->text(), QStringLiteral("0.0"));
    // The row spacing: down to 0 at the most.
    row->setText(QStringLiteral("0.1"));
    EXPECT_TRUE(dialog.OnSpin(1040, 3));
    EXPECT_FALSE(dialog.OnSpin(1040, 3));
}

TEST(VkPageSetupDlg, AreaFontListFontsColoursAndDefaults)
{
    CVkPrintFormat format;
    format.TextFont.lfHeight = -14;
    format.TextFont.lfWeight = 700;
    format.TextFont.lfItalic = 1;
    format.TextFont.lfUnderline = 1;
    format.TextColor = RGB(128, 0, 0);
    format.TailColor = RGB(1, 2, 3);
    format.TopicFont.lfWeight = 400;
    format.TopicFont.lfItalic = 0;
    const QString longFace = QStringLiteral("很长的字体名称很长的字体名称很长的字体名称");
    format.HeadFont.lfFaceName = longFace;
    CVkPageSetupDlg dialog(&format, 3, 6);
    dialog.Create();
    CVkAreaFontList* list = dialog.GetFontList();
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(2, 0), QStringLiteral("正文"));
    EXPECT_EQ(list->GetItemText(2, 2), QStringLiteral("粗斜"));
    EXPECT_EQ(list->GetItemText(2, 3), QStringLiteral("14"));
    EXPECT_EQ(list->GetItemText(2, 4), QStringLiteral("×"));
    EXPECT_EQ(list->GetItemText(2, 5), QStringLiteral("√"));
    EXPECT_EQ(list->GetItemText(2, 6), QStringLiteral("深红色"));
    EXPECT_EQ(list->GetItemText(3, 6), QStringLiteral("自定义色"));
    EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("常规"));
    EXPECT_EQ(CVkAreaFontList::ColourName(RGB(0, 255, 255)), QStringLiteral("浅青色"));
    EXPECT_FALSE(list->IsCommandAllowed(57634));
    EXPECT_FALSE(list->IsCommandAllowed(43007));

    // The head font through the font dialog: its description goes in and comes back, the
    // face cut to 31 bytes.
    list->SelectOnly(1);
    LOGFONT shown;
    {
        VkModalScript script;
        script.then([&](CVkDlg& fontDialog) {
            shown = static_cast<CVkFontDlg&>(fontDialog).GetPreviewFont();
            fontDialog.SendCommand(IDOK);
        });
        list->SendCommand(43005);
        EXPECT_EQ(script.shown().size(), 1u);
    }
    EXPECT_EQ(shown.lfFaceName, longFace);
    EXPECT_EQ(format.HeadFont.lfFaceName, CutToGb18030Width(longFace, 31));
    EXPECT_LE(Gb18030Width(format.HeadFont.lfFaceName), 31);
    EXPECT_EQ(list->GetItemText(1, 1), format.HeadFont.lfFaceName);

    // Colours: the frame colour from the colour popup.
    {
        VkModalScript script;
        script.then([&](CVkDlg& colour) {
            auto& popup = static_cast<CVkColorDlg&>(colour);
            popup.m_bChosen = true;
            popup.m_crChosen = RGB(0, 0, 255);
            colour.EndDialog(IDOK);
        });
        dialog.SendCommand(1011);
    }
    EXPECT_EQ(format.OutBox, RGB(0, 0, 255));
    EXPECT_TRUE(dialog.GetDlgItem(1)->isEnabled());

    // "拷贝" does nothing; "取默认值" resets the copy and the controls.
    const CVkPrintFormat before = format;
    dialog.SendCommand(1179);
    EXPECT_EQ(format.Compare(before), 1);
    dialog.GetDlgItemAs<QLineEdit>(1017)->setText(QStringLiteral("100.0"));
    dialog.SendCommand(1041);
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(1017)->text(), QStringLiteral("210.0"));
    EXPECT_EQ(format.TextFont.lfWeight, CVkPrintFormat().TextFont.lfWeight);
    EXPECT_EQ(list->GetItemText(2, 6), CVkAreaFontList::ColourName(CVkPrintFormat().TextColor));
}
