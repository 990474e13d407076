/*
 * Checks a print format, with its page sizes, four fonts, colours and column widths, and its
 * storage under a key made of a number and a field mode. Save spreads one format over VKPAGESET,
 * VKFONT and FIELDWIDTH and replaces the rows of the same key; Load reads them back, or gives the
 * defaults for a key without rows. The fixture creates the tables before each test that uses the
 * database. Compare judges formats by their content and leaves the field mode out.
 */
#include "data/VkPrintFormat.h"

#include "support/JetFixture.h"

using namespace Qt::StringLiterals;

namespace {

class VkPrintFormatTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        CreatePageSetTables(db);
        CreateFontTable(db);
    }
    int count(const QString& table) { return text(u"Select Count(*) From "_s + table).toInt(); }
};

TEST_F(VkPrintFormatTest, TablesHaveTheirColumnsInOrder)
{
    QStringList page, font;
    // Each column becomes name:type:size, so one string comparison covers all three.
    for (const JetFieldInfo& f : db.Fields(u"VKPAGESET"_s))
        page << f.name + u':' + QString::number(f.type) + u':' + QString::number(f.size);
    for (const JetFieldInfo& f : db.Fields(u"VKFONT"_s))
        font << f.name + u':' + QString::number(f.type) + u':' + QString::number(f.size);
    EXPECT_EQ(page.size(), 21);
    EXPECT_EQ(page.mid(0, 3), (QStringList{u"nFlag:4:0"_s, u"sFieldMode:10:20"_s, u"AllPage:4:0"_s}));
    EXPECT_EQ(page.last(), u"FormLine:4:0"_s);
    EXPECT_EQ(font.size(), 17);
    EXPECT_EQ(font.mid(0, 4), (QStringList{u"nFlag:4:0"_s, u"sFieldMode:10:20"_s, u"nOrd:4:0"_s, u"lfHeight:4:0"_s}));
    EXPECT_EQ(font.last(), u"lfFaceName:10:60"_s);
    EXPECT_TRUE(db.TableHasField(u"FIELDWIDTH"_s, u"NWIDTH"_s));
}

TEST_F(VkPrintFormatTest, DefaultsOfANewFormat)
{
    const CVkPrintFormat f;
    EXPECT_EQ((std::vector<int>{f.AllPage, f.SelectPage, f.MaxPage, f.FromPage, f.ToPage, f.PageRow, f.PageWidth,
                                f.PageLength, f.PageLeft, f.PageTop, f.PageRight, f.PageBottom, f.PageCopies}),
              (std::vector<int>{1, 0, 5, 1, 1, 25, 2100, 2970, 200, 200, 200, 200, 1}));
    EXPECT_EQ(f.TopicFont.lfHeight, -29);
    EXPECT_EQ(f.TopicFont.lfFaceName, u"黑体"_s);
    EXPECT_EQ(f.HeadFont.lfFaceName, u"楷体_GB2312"_s);
    EXPECT_EQ(f.TextFont.lfFaceName, u"宋体"_s);
    EXPECT_EQ(f.TailFont.lfHeight, -14);
    EXPECT_EQ(f.TextFont.lfWeight, 400);
    EXPECT_EQ(f.TextFont.lfCharSet, 134);
    EXPECT_EQ(f.TextFont.lfPitchAndFamily, 32);
    EXPECT_TRUE(f.FieldWidths.isEmpty());
    EXPECT_TRUE(f.FieldMode.isEmpty());
}

TEST_F(VkPrintFormatTest, SaveAndLoadRoundTrip)
{
    CVkPrintFormat saved;
    saved.PageRow = 40;
    saved.PageLeft = 150;
    saved.TopicColor = RGB(255, 0, 0);
    saved.FormLine = RGB(0, 0, 255);
    saved.HeadFont.lfItalic = 1;
    // A signed byte cannot hold 200, so this also shows that the value comes back unsigned.
    saved.HeadFont.lfQuality = 200;
    saved.TailFont.lfFaceName = u"仿宋_GB2312"_s;
    saved.SetFieldWidths({120, 300, 80});
    saved.Save(db, 7, u"12"_s);

    CVkPrintFormat loaded;
    loaded.Load(db, 7, u"12"_s);
    EXPECT_EQ(loaded.Compare(saved), 1);
    EXPECT_EQ(loaded.FieldMode, u"12"_s);
    EXPECT_EQ(loaded.FieldWidths, (QList<std::int32_t>{120, 300, 80}));
    EXPECT_EQ(loaded.HeadFont.lfQuality, 200);
    EXPECT_EQ(loaded.TopicColor, RGB(255, 0, 0));

    saved.Save(db, 7, u"12"_s);  // saving again replaces the rows of the key
    // One page row, one font row each for topic, head, text and tail, and one row per width.
    EXPECT_EQ(count(u"VKPAGESET"_s), 1);
    EXPECT_EQ(count(u"VKFONT"_s), 4);
    EXPECT_EQ(count(u"FIELDWIDTH"_s), 3);
}

TEST_F(VkPrintFormatTest, LandscapeIsStoredWithWidthAndLengthExchanged)
{
    CVkPrintFormat landscape;
    landscape.PageCopies = 0;
    landscape.PageWidth = 2970;
    landscape.PageLength = 2100;
    landscape.Save(db, 3, u"0"_s);
    // With PageCopies 0 and a width above the length, the row holds 2100 by 2970, and Load
    // exchanges the two again.
    EXPECT_EQ(text(u"Select PageWidth From VKPAGESET"_s), u"2100"_s);
    EXPECT_EQ(text(u"Select PageLength From VKPAGESET"_s), u"2970"_s);
    CVkPrintFormat loaded;
    loaded.Load(db, 3, u"0"_s);
    EXPECT_EQ(loaded.PageWidth, 2970);
    EXPECT_EQ(loaded.PageLength, 2100);
}

TEST_F(VkPrintFormatTest, LoadingAnUnsavedKeyGivesDefaultsAndKeepsFontsWithoutRows)
{
    CVkPrintFormat f;
    f.PageRow = 99;
    f.TextFont.lfFaceName = u"黑体"_s;
    f.SetFieldWidths({10});
    // Nothing is stored for key 5, so the 99 and the width set above must give way to the
    // defaults.
    f.Load(db, 5, u"0"_s);
    EXPECT_EQ(f.PageRow, 25);
    EXPECT_EQ(f.TextFont.lfFaceName, u"宋体"_s);  // the reset made it the default again
    EXPECT_TRUE(f.FieldWidths.isEmpty());

    // Page row present, font rows missing: the fonts stay as they were.
    CVkPrintFormat stored;
    stored.Save(db, 6, u"0"_s);
    exec(u"DELETE FROM VKFONT"_s);
    CVkPrintFormat g;
    g.TextFont.lfFaceName = u"仿宋_GB2312"_s;
    // The page row is found this time, so the fonts are not reset as they were for key 5.
    g.Load(db, 6, u"0"_s);
    EXPECT_EQ(g.TextFont.lfFaceName, u"仿宋_GB2312"_s);
}

TEST_F(VkPrintFormatTest, KeysAreKeptApartAndFieldModesMayHoldQuotes)
{
    CVkPrintFormat a, b;
    a.PageRow = 30;
    b.PageRow = 31;
    a.Save(db, 1, u"0"_s);
    // An unescaped quote would end an SQL string literal early.
    b.Save(db, 1, u"it's"_s);
    CVkPrintFormat loaded;
    loaded.Load(db, 1, u"0"_s);
    EXPECT_EQ(loaded.PageRow, 30);
    loaded.Load(db, 1, u"it's"_s);
    EXPECT_EQ(loaded.PageRow, 31);
    // The object still holds 31 from the load before, so the 25 proves that it was reset.
    loaded.Load(db, 2, u"0"_s);
    EXPECT_EQ(loaded.PageRow, 25);
}

TEST_F(VkPrintFormatTest, AFailedSaveKeepsTheStoredFormat)
{
    CVkPrintFormat good;
    good.PageRow = 33;
    good.Save(db, 4, u"0"_s);
    CVkPrintFormat bad;
    // One character more than the 60 that the lfFaceName column takes, so writing this font fails.
    bad.TextFont.lfFaceName = QString(61, u'x');
    EXPECT_THROW(bad.Save(db, 4, u"0"_s), JetError);
    CVkPrintFormat loaded;
    loaded.Load(db, 4, u"0"_s);
    // It is 33 and not the default 25 of the failed format: the old rows may go only if all the
    // new ones are written.
    EXPECT_EQ(loaded.PageRow, 33);
    EXPECT_EQ(count(u"VKFONT"_s), 4);
}

TEST(VkPrintFormatValueTest, CompareIgnoresFieldModeAndWidthsNeedACount)
{
    CVkPrintFormat a, b;
    a.FieldMode = u"0"_s;
    b.FieldMode = u"5"_s;
    // Compare gives 1 for equal formats, and != is true when it gives anything else.
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_FALSE(a != b);

    EXPECT_EQ(a.SetFieldWidths({100, 200}), 2);
    EXPECT_NE(a.Compare(b), 1);
    // An empty list is refused: the call returns 0 and the widths 100 and 200 stay.
    EXPECT_EQ(a.SetFieldWidths({}), 0);
    EXPECT_EQ(a.FieldWidths, (QList<std::int32_t>{100, 200}));
    b.SetFieldWidths({100, 201});
    EXPECT_TRUE(a != b);
    b.SetFieldWidths({100, 200});
    b.TailFont.lfUnderline = 1;
    EXPECT_TRUE(a != b);

    CVkPrintFormat copy(a);
    EXPECT_EQ(copy.Compare(a), 1);
    // Compare does not look at FieldMode, so its copy needs a check of its own.
    EXPECT_EQ(copy.FieldMode, a.FieldMode);
}

} // namespace
