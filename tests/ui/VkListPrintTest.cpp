/*
 * Follows list printing from the stored settings through the page setup dialog to a finished PDF.
 * Settings live as key and value rows in a temporary database, found by a print number; the print
 * job loads them from there and takes its columns and cells from a printable list. PdfPrintHost
 * receives the output, and the pages are read back as words with positions, so layout is checked
 * in points against lengths given in tenths of a millimetre. Settings have to be stored and the
 * host created before a job is printed. The last tests print real list windows and repeat the
 * commands while another operator locks the file.
 */
#include "PrintTestSupport.h"

#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "support/OtherOperatorLock.h"
#include "support/TempDir.h"
#include "ui/VkEdit.h"
#include "ui/VkFontDlg.h"
#include "ui/VkListCtrl.h"
#include "ui/VkListPrint.h"
#include "ui/VkListPrintJob.h"
#include "ui/VkListView.h"
#include "ui/VkPhraseCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

using S = CVkListPrintSettings;

// A list in memory: columns of given widths and alignments, rows "R001 …".
class TableList : public CVkPrintableList {
public:
    // Widths and formats belong together by index. The default third column is right-aligned,
    // which the alignment check on the amounts needs.
    TableList(int rows, QList<int> widths = {80, 150, 100}, QList<int> formats = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT})
        : m_rows(rows), m_widths(std::move(widths)), m_formats(std::move(formats))
    {
    }
    bool GetColumn(int index, int& width, int& format, QString& heading) const override
    {
        // The number of widths decides how many columns there are; false tells the caller that
        // this index has none.
        if (index >= m_widths.size())
            return false;
        width = m_widths[index];
        // QList::value gives 0, left alignment, where the formats run out, and the heading below
        // becomes empty past the fourth name.
        format = m_formats.value(index);
        heading = QStringList{u"编号"_s, u"名称"_s, u"金额"_s, u"备注"_s}.value(index);
        return true;
    }
    int GetRowCount() const override { return m_rows; }
    // Row numbers count from 0 while the texts count from 1: row 24 gives "R025", "科目25" and
    // "250.00". The zero-padded first column lets the tests find rows in the PDF by the pattern R
    // and three digits.
    QString GetItemText(int row, int column) const override
    {
        if (column == 0)
            return u"R%1"_s.arg(row + 1, 3, 10, QChar(u'0'));
        if (column == 1)
            return u"科目%1"_s.arg(row + 1);
        return u"%1.00"_s.arg((row + 1) * 10);
    }

private:
    int m_rows;
    QList<int> m_widths;
    QList<int> m_formats;
};

class ListPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(u"2007.rwd"_s));
        // CSVAL takes 200 characters, a limit that AFailedSaveLeavesTheStoredSettings exceeds on
        // purpose.
        db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
    }
    QString pdf() const { return dir.file(u"list.pdf"_s); }
    // The stored rows of a print number as "key=value".
    QStringList stored(int number = 7)
    {
        QStringList rows;
        // CsNA is a text column, so Val sorts the keys as numbers; as text, "10" would come before
        // "3". Cs 9002 marks the print settings and CsN the print number.
        for (JetRecordset rs = db.OpenRecordset(
                 u"Select CsNA,CsVal From SysCsTab Where Cs=9002 And CsN=%1 Order By Val(CsNA)"_s.arg(number));
             !rs.isEOF(); rs.moveNext())
            rows << rs.getText(0) + u'=' + rs.getText(1);
        return rows;
    }
    // Stores settings as the page setup dialog does, the list's title included.
    void store(const std::function<void(S&)>& change, int number = 7)
    {
        // Starts from the defaults each time, not from what is stored. A second store therefore
        // replaces the first one's changes instead of adding to them.
        S s;
        s.m_nPrintNumber = number;
        s.m_strTitle = u"科目余额表"_s;
        change(s);
        s.Save(&db);
    }
    // Prints the list with the stored settings of number 7.
    bool print(const CVkPrintableList& list, unsigned command = ID_FILE_PRINT_DIRECT,
               CVkListPrintJob* into = nullptr)
    {
        CVkListPrintJob local;
        // A caller that needs the job afterwards, for instance to ask for its rows per page,
        // passes its own; otherwise a local one is enough.
        CVkListPrintJob& job = into ? *into : local;
        // The job gets just the print number and the title here. Row heights, margins and fonts
        // reach it through the database, so a test changes the layout with store or with inserted
        // rows.
        job.m_settings.m_nPrintNumber = 7;
        job.m_settings.m_strTitle = u"科目余额表"_s;
        job.m_pList = &list;
        job.m_pDatabase = &db;
        return job.Print(command);
    }
    // Declared before db, so it is destroyed after it: the database object is gone before the
    // folder that holds its file.
    TempDir dir;
    JetDb db;
};

QStringList WordTexts(const QList<PdfWord>& words)
{
    QStringList texts;
    for (const PdfWord& w : words)
        texts << w.text;
    return texts;
}

// ---------------------------------------------------------------- settings

TEST_F(ListPrintTest, DefaultsWhenNothingIsStored)
{
    S s;
    s.m_nPrintNumber = 7;
    s.Load(&db);
    // Lengths are in tenths of a millimetre: 2100 x 2970 is A4 in portrait, and margins of 200 are
    // 20 mm.
    EXPECT_EQ(s.m_nPaperWidth, 2100);
    EXPECT_EQ(s.m_nPaperHeight, 2970);
    EXPECT_EQ(s.m_nOrientation, 0);
    EXPECT_EQ(s.m_margins, (std::array<std::int32_t, 4>{200, 200, 200, 200}));
    EXPECT_EQ(s.m_rowHeights, (std::array<std::int32_t, 4>{120, 80, 80, 80}));
    EXPECT_EQ(s.m_fonts[S::Title].lfFaceName, u"黑体"_s);
    EXPECT_EQ(s.m_fonts[S::Title].lfHeight, 22);
    EXPECT_EQ(s.m_fonts[S::Header].lfFaceName, u"楷体_GB2312"_s);
    EXPECT_EQ(s.m_fonts[S::Footer].lfFaceName, u"楷体_GB2312"_s);
    EXPECT_EQ(s.m_fonts[S::Body].lfFaceName, u"宋体"_s);
    EXPECT_EQ(s.m_fonts[S::Body].lfHeight, 16);
    EXPECT_EQ(s.m_fonts[S::Body].lfCharSet, 134);
    EXPECT_EQ(s.m_strFooter, u"   第 %0/%1 页"_s);
}

TEST_F(ListPrintTest, OnlyChangedValuesAreStoredAndTextsAlways)
{
    store([](S& s) { s.m_strTitle.clear(); });
    // Keys 10, 11 and 12 are the title, header and footer texts. They are written even when empty
    // or still at the default, as the footer is here, while other values equal to their default
    // leave no row.
    EXPECT_EQ(stored(), (QStringList{u"10="_s, u"11="_s, u"12=   第 %0/%1 页"_s}));

    store([](S& s) {
        s.m_strTitle = u"O'Brien's 明细"_s;
        s.m_strHeader = u"单位：'甲'\r\n\r\n日期：%0"_s;
        s.m_rowHeights[S::Body] = 88;
        s.m_margins[S::Right] = 150;
        s.m_colors[S::Title] = RGB(255, 0, 0);
        s.m_fonts[S::Body].lfWeight = 700;
        s.m_fonts[S::Title].lfFaceName = u"宋体"_s;
        s.m_nOrientation = 1;
    });
    // Key 3 is the body row height, 22 the right margin, 40 the title colour (pure red is 255
    // because red is the low byte) and 50 the orientation. A font key is a hundred for the part
    // plus the member's position in LOGFONT counted from 0: weight is 4, so the body's is 404, and
    // the face name is 13, so the title's is 113.
    EXPECT_EQ(stored(), (QStringList{u"3=88"_s, u"10=O'Brien's 明细"_s, u"11=单位：'甲'\r\n\r\n日期：%0"_s,
                                     u"12=   第 %0/%1 页"_s, u"22=150"_s, u"40=255"_s, u"50=1"_s, u"113=宋体"_s,
                                     u"404=700"_s}));
    S back;
    back.m_nPrintNumber = 7;
    back.Load(&db);
    EXPECT_EQ(back.m_strTitle, u"O'Brien's 明细"_s);
    EXPECT_EQ(back.m_strHeader, u"单位：'甲'\r\n\r\n日期：%0"_s);
    EXPECT_EQ(back.m_rowHeights[S::Body], 88);
    EXPECT_EQ(back.m_margins[S::Right], 150);
    EXPECT_EQ(back.m_colors[S::Title], RGB(255, 0, 0));
    EXPECT_EQ(back.m_fonts[S::Body].lfWeight, 700);
    EXPECT_EQ(back.m_fonts[S::Title].lfFaceName, u"宋体"_s);
    // No row was stored for the title's height, so Load keeps the default 22 beside the changed
    // face name. Each font member is stored and read on its own.
    EXPECT_EQ(back.m_fonts[S::Title].lfHeight, 22);
    // Landscape: stored as the portrait pair, held as printed.
    EXPECT_EQ(back.m_nPaperWidth, 2970);
    EXPECT_EQ(back.m_nPaperHeight, 2100);
    // Another list's rows are its own.
    EXPECT_TRUE(stored(8).isEmpty());
}

TEST_F(ListPrintTest, FontMembersAndLongFaceNamesReadBack)
{
    store([](S& s) {
        s.m_fonts[S::Footer].lfItalic = 1;
        s.m_fonts[S::Footer].lfCharSet = 0;
        s.m_fonts[S::Header].lfFaceName = u"一个非常非常非常非常长的字体名称啊"_s;  // 34 bytes
    });
    EXPECT_TRUE(stored().contains(u"305=1"_s));
    // A zero is a value like any other: it is stored because it differs from the default.
    EXPECT_TRUE(stored().contains(u"308=0"_s));
    S back;
    back.m_nPrintNumber = 7;
    back.Load(&db);
    EXPECT_EQ(back.m_fonts[S::Footer].lfItalic, 1);
    EXPECT_EQ(back.m_fonts[S::Footer].lfCharSet, 0);
    // The name has 17 characters of two bytes each. A LOGFONT face name holds 31 bytes and a
    // terminator, so 15 characters (30 bytes) fit, and the cut falls between characters instead of
    // splitting the sixteenth.
    EXPECT_EQ(back.m_fonts[S::Header].lfFaceName, u"一个非常非常非常非常长的字体名"_s);
    // Keys that are not settings are ignored.
    db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,7,'99','5')"_s);
    // 114 is the key right after the title's face name, 113, and so tests the upper end of a
    // font's key range.
    db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,7,'114','5')"_s);
    db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,7,'5','5')"_s);
    S again;
    again.m_nPrintNumber = 7;
    again.Load(&db);
    EXPECT_EQ(again.m_fonts, back.m_fonts);
    EXPECT_EQ(again.m_rowHeights, back.m_rowHeights);
    EXPECT_EQ(again.m_margins, back.m_margins);
}

TEST_F(ListPrintTest, AFailedSaveLeavesTheStoredSettings)
{
    store([](S& s) { s.m_rowHeights[S::Body] = 88; });
    const QStringList before = stored();
    S tooLong;
    tooLong.m_nPrintNumber = 7;
    // The margin is a valid change by itself, so a save that stopped halfway could leave it behind
    // or lose the row height of 88. The 260-character footer does not fit its column and makes
    // Save throw, and the old rows must then all be there again.
    tooLong.m_margins[S::Left] = 300;
    tooLong.m_strFooter = QString(260, u'页');
    EXPECT_THROW(tooLong.Save(&db), JetError);
    EXPECT_EQ(stored(), before);
}

// ---------------------------------------------------------------- page setup dialog

struct ConfirmCase {
    const char* name;
    const char16_t* paper;
    // Further edits made after the paper text is set and before the dialog is confirmed; may be
    // empty.
    std::function<void(CVkDlg&)> more;
    const char16_t* message;  // null: accepted
    // Id of the control that must have the focus after a refusal; 0 for accepted cases, where it
    // is not checked.
    int focus;
    // Paper size expected after loading the settings again; compared for accepted cases alone.
    int width, height;
};

// ASSERT_NE needs a function returning void and leaves just this one. With a wrong id the failure
// is recorded, but the script that called it goes on to its next step.
void SetText(CVkDlg& d, int id, const QString& text)
{
    auto* edit = d.GetDlgItemAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}

TEST_F(ListPrintTest, PageSetupConfirmChecksPaperAndMargins)
{
    // The messages also fix the order of the checks. A width of 300 breaks two rules, since it is
    // under 500 and the default margins already take 200 + 200 = 400, yet the message must be the
    // one about the size. The margin cases therefore use papers of at least 500, so that the size
    // rule does not answer first.
    const ConfirmCase cases[] = {
        {"preset 16开", u"1840 x 2600 16开", nullptr, nullptr, 0, 1840, 2600},
        {"width alone keeps the height", u"1500", nullptr, nullptr, 0, 1500, 2970},
        {"no leading number", u"x 2970", nullptr, u"未录入有效的纸张宽度！", 1019, 0, 0},
        {"leading zero", u"0210 x 2970", nullptr, u"未录入有效的纸张宽度！", 1019, 0, 0},
        {"narrower than 500", u"400 x 2970", nullptr, u"纸张术小！", 1019, 0, 0},
        {"the 500 rule comes before the margins", u"300 x 2970", nullptr, u"纸张术小！", 1019, 0, 0},
        {"shorter than 500", u"2100 x 499", nullptr, u"纸张术小！", 1019, 0, 0},
        {"margins wider than the paper", u"800 x 2970",
         [](CVkDlg& d) {
             // 500 + 400 = 900 is more than the paper width of 800. Both boxes take part, but the
             // focus goes to the first, 1023.
             SetText(d, 1023, u"500"_s);
             SetText(d, 1026, u"400"_s);
         },
         u"纸张宽度无法与纸边距匹配！", 1023, 0, 0},
        {"margins longer than the paper", u"2100 x 600",
         [](CVkDlg& d) {
             // 400 + 300 = 700 is more than the paper length of 600.
             SetText(d, 1024, u"400"_s);
             SetText(d, 1025, u"300"_s);
         },
         u"纸张长度无法与纸边距匹配！", 1024, 0, 0},
        {"a body row height of 0", u"2100 x 2970", [](CVkDlg& d) { SetText(d, 1032, u"0"_s); },
         u"正文行高不能为0！", 1032, 0, 0},
        {"an empty number box", u"2100 x 2970", [](CVkDlg& d) { SetText(d, 1024, QString()); }, u"请输入一个整数。",
         1024, 0, 0},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves its paper size in the table. Without this the next refused case
        // would find rows although its dialog stored none.
        db.Execute(u"Delete From SysCsTab"_s);
        CVkListPageSetupDlg dlg;
        dlg.m_settings.m_nPrintNumber = 7;
        dlg.m_pDatabase = &db;
        PromptScript prompts;
        VkModalScript script;
        bool focusThere = false;
        bool stillOpen = false;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QComboBox>(1019)->setEditText(QString::fromUtf16(c.paper));
            if (c.more)
                c.more(d);
            d.SendCommand(1027);
            // Visibility and focus have to be read here, between the confirmation and the cancel
            // below, because closing the dialog changes both.
            stillOpen = d.isVisible();
            QWidget* focus = QApplication::focusWidget();
            QWidget* expected = c.focus ? d.GetDlgItem(c.focus) : nullptr;
            focusThere = focus && expected && (focus == expected || expected->isAncestorOf(focus));
            // A refused dialog is still modal. This command ends it and gives the IDCANCEL that is
            // expected of DoModal.
            if (stillOpen)
                d.SendCommand(IDCANCEL);
        });
        const int result = dlg.DoModal();
        if (c.message) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            // The focus goes to the box (for the combo box, into its edit field).
            EXPECT_TRUE(focusThere);
            EXPECT_TRUE(stored().isEmpty());
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            S back;
            back.m_nPrintNumber = 7;
            back.Load(&db);
            EXPECT_EQ(back.m_nPaperWidth, c.width);
            EXPECT_EQ(back.m_nPaperHeight, c.height);
        }
    }
}

// What the page setup dialog shows when it opens.
struct Shown {
    QString paper;
    bool landscape = false;
    QString titleHeight;
    QString header;
    QString title;
};

TEST_F(ListPrintTest, PageSetupShowsWhatWasStored)
{
    struct ReopenCase {
        const char* name;
        std::function<void(CVkDlg&)> operate;
        QString paper;
        // State of the landscape button, which does not follow from the size: 2000 x 1500 is wider
        // than high and still not landscape, and landscape A4 is listed as 2100 x 2970.
        bool landscape;
    };
    const ReopenCase cases[] = {
        {"16开 and a title row of 80",
         [](CVkDlg& d) {
             d.GetDlgItemAs<QComboBox>(1019)->setCurrentIndex(6);
             SetText(d, 1021, u"80"_s);
         },
         u"1840 x 2600 16开"_s, false},
        {"a free size", [](CVkDlg& d) { d.GetDlgItemAs<QComboBox>(1019)->setEditText(u"2000 x 1500"_s); },
         u"2000 x 1500 自定义"_s, false},
        {"landscape A4", [](CVkDlg& d) { d.GetDlgItemAs<QRadioButton>(1035)->setChecked(true); },
         u"2100 x 2970 A4纸"_s, true},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.Execute(u"Delete From SysCsTab"_s);
        {
            CVkListPageSetupDlg dlg;
            dlg.m_settings.m_nPrintNumber = 7;
            dlg.m_settings.m_strTitle = u"凭证汇总"_s;
            dlg.m_pDatabase = &db;
            VkModalScript script;
            script.then([&](CVkDlg& d) {
                c.operate(d);
                auto* header = d.GetDlgItemAs<QPlainTextEdit>(1016);
                header->setPlainText(u"第一行\n它's 第二行"_s);
                d.SendCommand(1027);
            });
            ASSERT_EQ(dlg.DoModal(), IDOK);
        }
        CVkListPageSetupDlg again;
        again.m_settings.m_nPrintNumber = 7;
        // Differs from the title stored by the first dialog, so the check below shows that the
        // stored title wins over the one set by the caller.
        again.m_settings.m_strTitle = u"别的标题"_s;
        again.m_pDatabase = &db;
        Shown shown;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            shown.paper = d.GetDlgItemAs<QComboBox>(1019)->currentText();
            shown.landscape = d.GetDlgItemAs<QRadioButton>(1035)->isChecked();
            shown.titleHeight = d.GetDlgItemAs<QLineEdit>(1021)->text();
            shown.header = d.GetDlgItemAs<QPlainTextEdit>(1016)->toPlainText();
            shown.title = d.GetDlgItemAs<QLineEdit>(1015)->text();
            d.SendCommand(IDCANCEL);
        });
        again.DoModal();
        EXPECT_EQ(shown.paper, c.paper);
        EXPECT_EQ(shown.landscape, c.landscape);
        // The first character of the name picks out the 16开 case, the one that sets the title row
        // to 80; the others keep the default 120. A new case whose name starts with 1 would be
        // expected to show 80 too.
        EXPECT_EQ(shown.titleHeight, c.name[0] == '1' ? u"80"_s : u"120"_s);
        EXPECT_EQ(shown.header, u"第一行\n它's 第二行"_s);
        EXPECT_EQ(shown.title, u"凭证汇总"_s);
        S loaded;
        loaded.m_nPrintNumber = 7;
        loaded.Load(&db);
        // The edit control works with \n, the database with \r\n. The text is converted on saving
        // and back on opening, and the apostrophe has to survive the SQL in between.
        EXPECT_EQ(loaded.m_strHeader, u"第一行\r\n它's 第二行"_s);
        if (c.landscape) {
            EXPECT_TRUE(stored().contains(u"50=1"_s));
            // Keys 30 and 31 hold the paper size. Landscape A4 is stored as the portrait pair 2100
            // x 2970, which equals the default, so 50=1 is the one trace of it; Load then swaps
            // the pair.
            EXPECT_FALSE(stored().filter(QRegularExpression(u"^3[01]="_s)).size());
            EXPECT_EQ(loaded.m_nPaperWidth, 2970);
            EXPECT_EQ(loaded.m_nPaperHeight, 2100);
        }
    }
}

TEST_F(ListPrintTest, FontButtonsSetTheirPartsFont)
{
    CVkListPageSetupDlg dlg;
    dlg.m_settings.m_nPrintNumber = 7;
    dlg.m_pDatabase = &db;
    VkModalScript script;
    script
        .then([](CVkDlg& d) {
            d.SendCommand(1030);  // body
            d.SendCommand(1027);
        })
        .then([](CVkDlg& font) {
            auto* faces = font.GetDlgItemAs<QListWidget>(1000);
            faces->setCurrentItem(faces->findItems(u"黑体"_s, Qt::MatchExactly).value(0));
            font.SendCommand(IDOK);
        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(script.shown().size(), 2u);
    // Dialogs are listed in the order they opened, so the page setup comes before the font dialog.
    EXPECT_EQ(script.shown().front().templateId, 830u);
    EXPECT_TRUE(stored().contains(u"413=黑体"_s));
    EXPECT_FALSE(stored().filter(QRegularExpression(u"^113="_s)).size());
}

// ---------------------------------------------------------------- the print job

TEST(ListPrintMacros, PageNumbersExpand)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // The page is 2 of 3. %0 becomes the page number and %1 the page count; any other percent sign
    // is dropped and the character after it is read afresh. So "%%1" loses its first percent and
    // gives 3, and "%0%1%2" gives 2, 3 and a plain 2.
    const Case cases[] = {
        {u"   第 %0/%1 页", u"   第 2/3 页"}, {u"第%0页%", u"第2页"}, {u"%%1", u"3"},   {u"100%", u"100"},
        {u"%x%0", u"x2"},                    {u"%", u""},             {u"无宏", u"无宏"}, {u"%0%1%2", u"232"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVkListPrintJob::ExpandPageMacros(QString::fromUtf16(c.text), 2, 3), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();

    // The lines are appended to what the list already holds. An empty line between two breaks is
    // kept, and an empty text still adds one empty line.
    QStringList lines{u"已有"_s};
    CVkListPrintJob::SplitAtLineBreaks(u"甲\r\n\r\n乙"_s, lines);
    EXPECT_EQ(lines, (QStringList{u"已有"_s, u"甲"_s, u""_s, u"乙"_s}));
    QStringList empty;
    CVkListPrintJob::SplitAtLineBreaks(QString(), empty);
    EXPECT_EQ(empty, QStringList{QString()});
}

TEST_F(ListPrintTest, FiftyOneRowsAtTwentyFivePerPageGiveThreePages)
{
    // 2970 - 2*200 - 120 - 80 - 80 - 88 leaves 2202, which holds 25 rows of 8.8 mm.
    store([](S& s) { s.m_rowHeights[S::Body] = 88; });
    PdfPrintHost host(pdf(), 600);
    const TableList list(51);
    CVkListPrintJob job;
    ASSERT_TRUE(print(list, ID_FILE_PRINT, &job));
    EXPECT_EQ(job.GetRowsPerPage(), 25);
    // 51 rows at 25 per page are two full pages and one row on a third. The dialog already offers
    // 1 to 3, so the pages are counted before printing starts.
    EXPECT_EQ(host.dialogRange, std::make_pair(1, 3));
    EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
    ASSERT_EQ(PdfPageCount(pdf()), 3);

    const QString page1 = PdfPageLines(pdf(), 1).join(u'\n');
    EXPECT_TRUE(page1.contains(u"科目余额表"_s));
    EXPECT_TRUE(page1.contains(u"第 1/3 页"_s));
    const QList<PdfWord> words1 = PdfPageWords(pdf(), 1);
    for (const QString& text : {u"编号"_s, u"名称"_s, u"金额"_s, u"R001"_s, u"R025"_s, u"250.00"_s})
        EXPECT_NE(FindPdfWord(words1, text), nullptr) << text.toStdString();
    EXPECT_EQ(FindPdfWord(words1, u"R026"_s), nullptr);
    // The footer's three leading blanks put "第" right of the left margin (20 mm).
    const PdfWord* footer = FindPdfWord(words1, u"第"_s);
    ASSERT_NE(footer, nullptr);
    EXPECT_GT(footer->box.left(), 200 * kPointsPerTenthMm + 2);
    EXPECT_LT(footer->box.left(), 200 * kPointsPerTenthMm + 20);
    // The title is centred between the margins.
    const PdfWord* title = FindPdfWord(words1, u"科目余额表"_s);
    ASSERT_NE(title, nullptr);
    // 1050 is half the paper width of 2100; the centre between the margins falls there because
    // left and right are equal.
    EXPECT_NEAR(title->box.center().x(), 1050 * kPointsPerTenthMm, 3);
    // Right-aligned amounts end at the same place.
    EXPECT_NEAR(FindPdfWord(words1, u"10.00"_s)->box.right(), FindPdfWord(words1, u"250.00"_s)->box.right(), 0.5);

    const QList<PdfWord> words3 = PdfPageWords(pdf(), 3);
    EXPECT_NE(FindPdfWord(words3, u"R051"_s), nullptr);
    EXPECT_EQ(FindPdfWord(words3, u"R050"_s), nullptr);
    EXPECT_EQ(WordTexts(words3).filter(QRegularExpression(u"^R\\d{3}$"_s)).size(), 1);
    EXPECT_TRUE(PdfPageLines(pdf(), 3).join(u'\n').contains(u"第 3/3 页"_s));

    // Title in 黑体, footer in 楷体_GB2312, body in 宋体: the installed fonts they map to.
    const QString fonts = RunTool(u"pdffonts"_s, {pdf()});
    for (const char* face : {"WenQuanYiZenHei", "UKai", "UMing"})
        EXPECT_TRUE(fonts.contains(QLatin1String(face))) << face << "\n" << fonts.toStdString();

    // For a person to look at: page 1 as an image.
    EXPECT_TRUE(RenderPdfPage(pdf(), 1, RenderFolder() + u"/list-page1"_s, 100));
}

TEST_F(ListPrintTest, EveryRowPrintsOnceAtAnyResolution)
{
    store([](S& s) { s.m_rowHeights[S::Body] = 88; });
    // A row of 8.8 mm is not a whole number of dots: about 24.9 at 72 dpi and 103.9 at 300 dpi.
    // Rounding must not change which rows a page takes.
    for (int dpi : {72, 150, 300}) {
        SCOPED_TRACE(dpi);
        // Removes the output of the previous resolution, so that the pages read below come from
        // this pass.
        QFile::remove(pdf());
        PdfPrintHost host(pdf(), dpi);
        const TableList list(51);
        ASSERT_TRUE(print(list));
        QStringList rows;
        for (int page = 1; page <= PdfPageCount(pdf()); ++page)
            rows << WordTexts(PdfPageWords(pdf(), page)).filter(QRegularExpression(u"^R\\d{3}$"_s));
        QStringList expected;
        for (int r = 1; r <= 51; ++r)
            expected << u"R%1"_s.arg(r, 3, 10, QChar(u'0'));
        // Comparing the whole list in page order catches a row that is lost, printed twice or out
        // of order at a page break.
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(ListPrintTest, FooterMacrosHeaderLinesAndEmptyList)
{
    store([](S& s) {
        s.m_strFooter = u"第%0页%"_s;
        s.m_strHeader = u"甲行\r\n乙行\r\n丙行 %%1"_s;
        s.m_rowHeights[S::Header] = 100;
    });
    PdfPrintHost host(pdf(), 300);
    // The job keeps a pointer to the list. The temporary lives until the end of this full
    // expression, which is long enough because Print finishes inside it.
    ASSERT_TRUE(print(TableList(0)));
    // A list without rows still gives one page with title, headings and footer.
    ASSERT_EQ(PdfPageCount(pdf()), 1);
    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    EXPECT_NE(FindPdfWord(words, u"第1页"_s), nullptr);
    EXPECT_NE(FindPdfWord(words, u"编号"_s), nullptr);
    EXPECT_EQ(WordTexts(words).filter(QRegularExpression(u"^R\\d{3}$"_s)).size(), 0);
    const PdfWord* first = FindPdfWord(words, u"甲行"_s);
    const PdfWord* second = FindPdfWord(words, u"乙行"_s);
    const PdfWord* third = FindPdfWord(words, u"丙行"_s);
    ASSERT_TRUE(first && second && third);
    // Each line of the header takes a header row of its own, here 100 tenths, so three lines need
    // 30 mm.
    EXPECT_NEAR(second->box.top() - first->box.top(), 100 * kPointsPerTenthMm, 0.5);
    EXPECT_NEAR(third->box.top() - second->box.top(), 100 * kPointsPerTenthMm, 0.5);
    EXPECT_NE(FindPdfWord(words, u"1"_s), nullptr);  // "%%1" gives the page count

    QFile::remove(pdf());
    ASSERT_TRUE(print(TableList(60)));
    ASSERT_GE(PdfPageCount(pdf()), 2);
    EXPECT_NE(FindPdfWord(PdfPageWords(pdf(), 2), u"第2页"_s), nullptr);
}

TEST_F(ListPrintTest, LandscapePrintsTheLongSideAcross)
{
    store([](S& s) { s.m_nOrientation = 1; });
    PdfPrintHost host(pdf(), 300);
    ASSERT_TRUE(print(TableList(10)));
    // The host is asked for the paper in portrait even for landscape printing; the turned sides
    // show up in the page size of the PDF.
    EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
    const QSizeF size = PdfPageSize(pdf());
    EXPECT_NEAR(size.width(), 2970 * kPointsPerTenthMm, 1);
    EXPECT_NEAR(size.height(), 2100 * kPointsPerTenthMm, 1);
    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    const PdfWord* title = FindPdfWord(words, u"科目余额表"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->box.center().x(), 1485 * kPointsPerTenthMm, 3);
}

TEST_F(ListPrintTest, HiddenColumnsShareTheWidthEqually)
{
    PdfPrintHost host(pdf(), 300);
    // Widths that add up to 0 give no proportions to share the paper by, so each column gets a
    // third of 2100 - 2 * 200 = 1700 tenths, about 56.7 mm.
    ASSERT_TRUE(print(TableList(3, {0, 0, 0}, {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT})));
    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    const PdfWord* a = FindPdfWord(words, u"编号"_s);
    const PdfWord* b = FindPdfWord(words, u"名称"_s);
    const PdfWord* c = FindPdfWord(words, u"金额"_s);
    ASSERT_TRUE(a && b && c);
    // Headings centred in three equal columns over 170 mm.
    const double column = 1700 * kPointsPerTenthMm / 3;
    EXPECT_NEAR(b->box.center().x() - a->box.center().x(), column, 2);
    EXPECT_NEAR(c->box.center().x() - b->box.center().x(), column, 2);
}

TEST_F(ListPrintTest, RefusalsAndTheMarginWarning)
{
    PromptScript prompts;
    {
        // Paper too short for the title, header, heading row and footer.
        db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,7,'31','700')"_s);
        // Key 31 is the paper length. Of 700, the margins leave 300, but title, header, heading
        // row and footer need 120 + 80 + 80 + 80 = 360.
        PdfPrintHost host(pdf(), 300);
        EXPECT_FALSE(print(TableList(5)));
        // The layout is refused before the printer is asked for any paper.
        EXPECT_EQ(host.paperRequests, 0);
        // Back to the default paper, or the next blocks would be refused for the same reason.
        db.Execute(u"Delete From SysCsTab"_s);
    }
    {
        PdfPrintHost host(pdf(), 300);
        host.noPrinter = true;
        EXPECT_FALSE(print(TableList(5)));
    }
    // Neither of the two refused jobs may leave a file behind. This has to be checked before the
    // blocks below, which do print.
    EXPECT_FALSE(QFile::exists(pdf()));
    {
        // Minimum margins of 25 mm across and 15 mm down: left and right warned, printing goes on.
        PdfPrintHost host(pdf(), 300, 250, 150);
        EXPECT_TRUE(print(TableList(5)));
        const QList<PdfWord> words = PdfPageWords(pdf(), 1);
        const PdfWord* first = FindPdfWord(words, u"R001"_s);
        ASSERT_NE(first, nullptr);
        // Positions count from the page's edge whatever the printer's margins: the first cell
        // starts just right of the 20 mm margin.
        EXPECT_GT(first->box.left(), 200 * kPointsPerTenthMm);
        EXPECT_LT(first->box.left(), 200 * kPointsPerTenthMm + 5);
    }
    {
        // The stored margins of 200 are now below the minimum of 250 on all four sides, so the
        // warning names them all; with 250 and 150 above, top and bottom were wide enough.
        PdfPrintHost host(pdf(), 300, 250, 250);
        EXPECT_TRUE(print(TableList(5)));
    }
    // One prompt script spans all four blocks, so the messages stand in the order of the blocks,
    // one for each.
    EXPECT_EQ(prompts.messages(), (QStringList{u"纸张长度太小！"_s, u"未安装打印机！"_s, u"左右边纸边距太小！"_s,
                                               u"左上右下边纸边距太小！"_s}));
}

TEST_F(ListPrintTest, AStoredBodyHeightOfZeroPrintsAtTheDefault)
{
    // The page setup refuses a body height of 0, but a row in the table can still hold one, and
    // the rows per page come from dividing by it.
    db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,7,'3','0')"_s);
    PdfPrintHost host(pdf(), 300);
    CVkListPrintJob job;
    ASSERT_TRUE(print(TableList(30), ID_FILE_PRINT_DIRECT, &job));
    // With the default height of 80, 2970 - 400 - 120 - 80 - 80 - 80 = 2210 tenths remain, which
    // hold 27 rows. The 30 rows therefore need two pages.
    EXPECT_EQ(job.GetRowsPerPage(), 27);
    EXPECT_EQ(PdfPageCount(pdf()), 2);
}

// A list control of a dialog prints through the same job, with its own columns.
TEST_F(ListPrintTest, AListControlPrintsItsColumnsAndRows)
{
    CVkListCtrl list;
    list.Initialize();
    list.InsertColumns({u"代码"_s, u"名称"_s}, {60, 200});
    list.AddRow({u"1001"_s, u"现金"_s});
    list.AddRow({u"1002"_s, u"银行存款"_s});
    PdfPrintHost host(pdf(), 300);
    // Without a database path there are no settings to load, and the call returns false.
    EXPECT_FALSE(PrintListWindow(list, 7, u"科目"_s, QString()));
    EXPECT_TRUE(PrintListWindow(list, 7, u"科目"_s, db.GetName(), ID_FILE_PRINT_DIRECT));
    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    for (const QString& text : {u"科目"_s, u"代码"_s, u"名称"_s, u"1001"_s, u"现金"_s, u"银行存款"_s})
        EXPECT_NE(FindPdfWord(words, text), nullptr) << text.toStdString();
    // The 60 : 200 screen widths spread over 170 mm: the second column starts at 20 + 39.2 mm.
    const PdfWord* name = FindPdfWord(words, u"名称"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_GT(name->box.left(), (200 + 392) * kPointsPerTenthMm);
}

// The print command of a list control or a list view prints it, titled by its print key.
class SubjectView : public CVkListView {
public:
    explicit SubjectView(QString path) : m_path(std::move(path)) {}
    void GetColumns(QList<int>& widths, QStringList& names) override
    {
        widths = {60, 200};
        names = {u"代码"_s, u"名称"_s};
    }
    void FillRows() override
    {
        AddRow({u"1001"_s, u"现金"_s});
        AddRow({u"1002"_s, u"银行存款"_s});
    }
    QString GetDatabasePath() override { return m_path; }
    // The number selects the stored settings and the title is printed at the top of the page.
    bool GetPrintInfo(int& number, QString& title) override
    {
        number = 7;
        title = u"科目表"_s;
        return true;
    }

private:
    QString m_path;
};

// Gives a list control the same path, print number and title as SubjectView, so that one loop can
// expect the same page from both.
class SubjectList : public CVkListCtrl {
public:
    explicit SubjectList(QString path) : m_path(std::move(path)) {}
    QString GetDatabasePath() override { return m_path; }
    bool GetPrintInfo(int& number, QString& title) override
    {
        number = 7;
        title = u"科目表"_s;
        return true;
    }

private:
    QString m_path;
};

TEST_F(ListPrintTest, ThePrintCommandOfListsAndViewsPrints)
{
    SubjectView view(db.GetName());
    // The view takes its columns and rows from its GetColumns and FillRows overrides, whereas the
    // list control below is filled by hand.
    view.OnInitialUpdate();
    SubjectList list(db.GetName());
    list.Initialize();
    list.InsertColumns({u"代码"_s, u"名称"_s}, {60, 200});
    list.AddRow({u"1001"_s, u"现金"_s});
    list.AddRow({u"1002"_s, u"银行存款"_s});
    for (VkListWindow* window : {static_cast<VkListWindow*>(&view), static_cast<VkListWindow*>(&list)}) {
        QFile::remove(pdf());
        PdfPrintHost host(pdf(), 300);
        window->SendCommand(VkCmd::Print);
        // The window command goes through the print dialog, once per command.
        EXPECT_EQ(host.dialogs, 1);
        const QList<PdfWord> words = PdfPageWords(pdf(), 1);
        for (const QString& text : {u"科目表"_s, u"代码"_s, u"1002"_s, u"银行存款"_s})
            EXPECT_NE(FindPdfWord(words, text), nullptr) << text.toStdString();
    }
}

// Another operator holds the file alone: list printing, the page setup's 确定 and the phrase
// field's two menu commands say "数据文件正忙，请稍后再试！" with 重试 and 取消, never the
// engine's text, and 重试 once he has let go does the work.
TEST_F(ListPrintTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    const BusyWaitTimings timings(150, 600000, &db);
    std::unique_ptr<OtherOperatorLock> held;
    // The assertion leaves just this lambda, not the test, which is why the loop below asks
    // HasFatalFailure after each run. Callers take the lock as late as they can, right before the
    // command under test.
    const auto hold = [&] {
        held = std::make_unique<OtherOperatorLock>(db.GetName(), "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    };
    const auto phrases = [&] {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(u"Select CsVal From SysCsTab Where Cs=9007 Order By CsVal"_s); !rs.isEOF();
             rs.moveNext())
            out << rs.getText(0);
        return out;
    };
    SubjectList list(db.GetName());
    list.Initialize();
    list.InsertColumns({u"代码"_s, u"名称"_s}, {60, 200});
    list.AddRow({u"1001"_s, u"现金"_s});
    CVkPhraseCombo combo;
    combo.Initialize(3, 1, &db, u"摘要"_s);
    // Declared outside the cases so that it outlives the lambda that creates it and still exists
    // when the PDF is looked for.
    std::unique_ptr<PdfPrintHost> host;

    const struct {
        const char* name;
        // Run takes the lock and gives the command; done tells afterwards whether the work really
        // reached the file, and for the phrase field also whether its list follows.
        std::function<void()> run;
        std::function<bool()> done;
    } cases[] = {
        {"列表: 打印",
         [&] {
             QFile::remove(pdf());
             host = std::make_unique<PdfPrintHost>(pdf(), 300);
             hold();
             list.SendCommand(VkCmd::Print);
         },
         [&] { return QFile::exists(pdf()); }},
        {"页面设置: 确定",
         [&] {
             CVkListPageSetupDlg dlg;
             dlg.m_settings.m_nPrintNumber = 7;
             dlg.m_settings.m_strTitle = u"忙时标题"_s;
             dlg.m_pDatabase = &db;
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<QPlainTextEdit>(1016)->setPlainText(u"忙时表头"_s);
                 // Locked from inside the script, because the dialog is to open normally and meet
                 // the busy file on 确定 alone.
                 hold();
                 d.SendCommand(1027);
             });
             dlg.DoModal();
         },
         [&] { return stored().join(u'|').contains(u"忙时表头"_s); }},
        {"词语框: 保存词语",
         [&] {
             combo.setEditText(u"收到货款"_s);
             hold();
             combo.OnSavePhrase();
         },
         [&] { return phrases() == QStringList{u"收到货款"_s} && combo.count() == 1; }},
        {"词语框: 删除词条",
         [&] {
             // Deletes the phrase that the case before has saved, so these two cases must stay in
             // this order.
             combo.setEditText(u"收到货款"_s);
             hold();
             combo.OnDeletePhrase();
         },
         [&] { return phrases().isEmpty() && combo.count() == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        // Has to be set up before the command runs, since the prompt appears in the middle of it.
        // Answering 重试 first releases the lock, so the repeated attempt finds the file free.
        prompts.answer(IDRETRY, [&] { held.reset(); });
        c.run();
        // Ends the test when the lock could not be taken, as the command then never met a busy
        // file.
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        // Frees the file even if the prompt never came; otherwise the lock would block the check
        // below and the following cases.
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not do the work: " << prompts.messages().join(u'|').toStdString();
    }
}

} // namespace
