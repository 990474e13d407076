/*
 * Checks that a card's page settings survive the trip through SYSCSTAB and that the settings
 * dialog refuses sizes that cannot work. The tests work CVkCardPageDlg by its control numbers or
 * save a CVkCardPageSet directly, then look at the raw rows or load a new set. Only the temporary
 * database passes from one dialog or set to the next, so a value seen later must have been written
 * and read back. Writer and reader must use the same key, or the rows would not be found.
 */
#include "assets/CardPageSet.h"

#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "support/TempDir.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKey = 1110;

class CardPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(u"personal.db"_s));
        db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
    }
    // The stored rows of the key as "n=value", by number.
    QStringList stored()
    {
        QStringList rows;
        // CsNA is a text column, so Val is needed to sort it by number: 22 comes before 100, where
        // text order would put 100 first. The expected lists rely on this.
        for (JetRecordset rs = db.OpenRecordset(
                 u"Select CsNA,CsVal From SysCsTab Where Cs=9003 And CsN=%1 Order By Val(CsNA)"_s.arg(kKey));
             !rs.isEOF(); rs.moveNext())
            rows << rs.getText(0) + u'=' + rs.getText(1);
        return rows;
    }
    // Runs the dialog as the card view does (key, title, screen 800 x 600); `operate` works it.
    int runDialog(const std::function<void(CVkDlg&)>& operate)
    {
        CVkCardPageDlg dlg;
        dlg.m_set.m_nKey = kKey;
        dlg.m_set.m_strTitle = u"固定资产卡片"_s;
        dlg.m_set.m_nScreenWidth = 800;
        dlg.m_set.m_nScreenHeight = 600;
        dlg.m_pDatabase = &db;
        // The script is set up before DoModal because that call returns only when the dialog
        // closes; `operate` must therefore end it, by a confirm that is accepted or by a cancel.
        VkModalScript script;
        script.then(operate);
        return dlg.DoModal();
    }
    CVkCardPageSet loaded()
    {
        // Starts from a new set, so a setting without a row shows its default and nothing left
        // over from the set that was saved.
        CVkCardPageSet set;
        set.m_nKey = kKey;
        set.Load(db);
        return set;
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its file.
    TempDir dir;
    JetDb db;
};

TEST_F(CardPageTest, OnlyChangedValuesAreStored)
{
    CVkCardPageSet set;
    set.m_nKey = kKey;
    set.m_nScreenWidth = 800;
    set.m_nScreenHeight = 600;
    set.Save(db);
    // The title has a row even when empty, as has the screen size; settings still at their
    // defaults have none.
    EXPECT_EQ(stored(), (QStringList{u"10="_s, u"60=800"_s, u"61=600"_s}));

    // The apostrophe would end an SQL text literal early if it were put in unescaped.
    set.m_strTitle = u"O'Neil 的卡片"_s;
    set.m_titleFont.lfHeight = 16;
    set.m_bodyFont.lfFaceName = u"黑体"_s;
    // RGB keeps red in the lowest byte, so pure red is stored as 255.
    set.m_bodyColour = RGB(255, 0, 0);
    set.m_margins[CVkCardPageSet::Right] = 150;
    set.Save(db);
    // Rows 10, 60 and 61 appear once each, so the second save replaced the first. The fonts have
    // separate number ranges: 100 is the title font's height, 213 the body font's face.
    EXPECT_EQ(stored(), (QStringList{u"10=O'Neil 的卡片"_s, u"22=150"_s, u"41=255"_s, u"60=800"_s, u"61=600"_s,
                                     u"100=16"_s, u"213=黑体"_s}));
    const CVkCardPageSet back = loaded();
    EXPECT_EQ(back.m_strTitle, set.m_strTitle);
    EXPECT_EQ(back.m_titleFont, set.m_titleFont);
    EXPECT_EQ(back.m_bodyFont, set.m_bodyFont);
    EXPECT_EQ(back.m_bodyColour, set.m_bodyColour);
    EXPECT_EQ(back.m_margins, set.m_margins);
}

TEST_F(CardPageTest, LandscapeA4IsStoredPortraitAndLoadsTurned)
{
    ASSERT_EQ(runDialog([](CVkDlg& d) {
                  d.GetDlgItemAs<QComboBox>(1019)->setCurrentIndex(1);
                  d.GetDlgItemAs<QRadioButton>(1035)->setChecked(true);
                  d.SendCommand(1027);
              }),
              IDOK);
    const QStringList rows = stored();
    // Turning the sheet adds no row 30 or 31; only 50=1 records it. Loading then swaps the sides,
    // so 2100 x 2970 comes back 2970 wide and 2100 long.
    EXPECT_TRUE(rows.filter(QRegularExpression(u"^3[01]="_s)).isEmpty()) << rows.join(u' ').toStdString();
    EXPECT_TRUE(rows.contains(u"50=1"_s));
    EXPECT_TRUE(rows.contains(u"10=固定资产卡片"_s));
    const CVkCardPageSet back = loaded();
    EXPECT_EQ(back.m_nPaperWidth, 2970);
    EXPECT_EQ(back.m_nPaperLength, 2100);

    // A reopened dialog must name the paper by its portrait size, though the loaded set is 2970
    // wide, and show the turn by the radio button alone.
    QString paper;
    bool landscape = false;
    runDialog([&](CVkDlg& d) {
        paper = d.GetDlgItemAs<QComboBox>(1019)->currentText();
        landscape = d.GetDlgItemAs<QRadioButton>(1035)->isChecked();
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(paper, u"2100 x 2970 A4纸"_s);
    EXPECT_TRUE(landscape);
}

TEST_F(CardPageTest, ConfirmChecksPaperMarginsAndScreen)
{
    struct Case {
        const char* name;
        QString paper;
        std::function<void(CVkDlg&)> more;
        QString message;  // empty: accepted
        int focus;
        std::int32_t width, length;
    };
    const auto set = [](std::initializer_list<std::pair<int, const char*>> boxes) {
        // The pairs are copied into a vector because an initializer_list's array is gone by the
        // time the returned function runs.
        return [boxes = std::vector<std::pair<int, const char*>>(boxes)](CVkDlg& d) {
            for (const auto& [id, text] : boxes)
                d.GetDlgItemAs<CVkEdit>(id)->setText(QString::fromLatin1(text));
        };
    };
    const QString noWidth = u"未录入有效的纸张宽度！"_s;
    // Sizes are in tenths of a millimetre. Margins may use up the whole width but not exceed it:
    // 1000 + 1100 = 2100 is accepted, 1000 + 1200 = 2200 is refused. The 400 wide sheet also fails
    // against its 1000 margin, which fixes the order of the checks: paper size first. In refused
    // cases width and length are not compared.
    const Case cases[] = {
        {"A4 preset", u"2100 x 2970 A4纸"_s, nullptr, QString(), 0, 2100, 2970},
        {"star between", u"2100*2970"_s, nullptr, QString(), 0, 2100, 2970},
        {"leading blank", u" 2100 x 2970 A4纸"_s, nullptr, noWidth, 1019, 0, 0},
        {"leading zero", u"0100 x 200"_s, nullptr, noWidth, 1019, 0, 0},
        {"width alone", u"2100"_s, nullptr, u"纸张太小！"_s, 1019, 0, 0},
        {"small before the margins", u"400 x 2970"_s, set({{1023, "1000"}}), u"纸张太小！"_s, 1019, 0, 0},
        {"margins 1000 + 1200", u"2100 x 2970"_s, set({{1023, "1000"}, {1026, "1200"}}),
         u"纸张宽度无法与纸边距匹配！"_s, 1023, 0, 0},
        {"margins 1000 + 1100", u"2100 x 2970"_s, set({{1023, "1000"}, {1026, "1100"}}), QString(), 0, 2100, 2970},
        {"margins longer than the paper", u"2100 x 900"_s, set({{1024, "500"}, {1025, "500"}}),
         u"纸张长度无法与纸边距匹配！"_s, 1024, 0, 0},
        {"screen 49 wide", u"2100 x 2970"_s, set({{1029, "49"}}), u"屏幕尺寸太小！"_s, 1029, 0, 0},
        {"screen 50 x 50", u"2100 x 2970"_s, set({{1029, "50"}, {1031, "50"}}), QString(), 0, 2100, 2970},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, rows from an accepted case would fail the next refused case, which expects
        // an empty table.
        db.Execute(u"Delete From SysCsTab"_s);
        PromptScript prompts;
        bool stillOpen = false;
        bool focusThere = false;
        const int result = runDialog([&](CVkDlg& d) {
            d.GetDlgItemAs<QComboBox>(1019)->setEditText(c.paper);
            if (c.more)
                c.more(d);
            d.SendCommand(1027);
            // Visibility and focus are read before the cancel below, which closes a refused
            // dialog; without that cancel DoModal would not return.
            stillOpen = d.isVisible();
            QWidget* focus = QApplication::focusWidget();
            QWidget* expected = c.focus ? d.GetDlgItem(c.focus) : nullptr;
            // The paper box is an editable combo, so the focus may be on the edit inside it rather
            // than on the combo itself.
            focusThere = focus && expected && (focus == expected || expected->isAncestorOf(focus));
            if (stillOpen)
                d.SendCommand(IDCANCEL);
        });
        if (!c.message.isEmpty()) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(prompts.messages(), QStringList{c.message});
            EXPECT_TRUE(focusThere);
            EXPECT_TRUE(stored().isEmpty());
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            const CVkCardPageSet back = loaded();
            EXPECT_EQ(back.m_nPaperWidth, c.width);
            EXPECT_EQ(back.m_nPaperLength, c.length);
        }
    }
}

TEST_F(CardPageTest, TitleFontButtonSetsTheTitleFont)
{
    VkModalScript fonts;
    ASSERT_EQ(runDialog([](CVkDlg& d) {
                  VkModalScript font;
                  font.then([](CVkDlg& f) {
                      auto* faces = f.GetDlgItemAs<QListWidget>(1000);
                      faces->setCurrentItem(faces->findItems(u"楷体_GB2312"_s, Qt::MatchExactly).value(0));
                      f.SendCommand(IDOK);
                  });
                  // The font script is queued first, since this command opens the font dialog
                  // modally and the confirm after it must wait for the chosen face.
                  d.SendCommand(1028);
                  d.SendCommand(1027);
              }),
              IDOK);
    EXPECT_TRUE(stored().contains(u"113=楷体_GB2312"_s)) << stored().join(u' ').toStdString();
    // Three digits are matched so that only the body font's rows count, not a margin row such as
    // 22.
    EXPECT_TRUE(stored().filter(QRegularExpression(u"^2\\d\\d="_s)).isEmpty());
}

} // namespace
