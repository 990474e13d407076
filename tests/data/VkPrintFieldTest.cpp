/*
 * Checks one printed field of a layout and its storage as a SysCsTab row: Cs is the layout, CsN
 * the field number, CsNa the name and CsVal the packed position, font and width. FromRow and ToRow
 * convert between field and row, while Read, ReadAll and Save work on the database. Number 0 is
 * kept for the paper size, and numbers from 1000 up are user fields, which print their own name.
 * SplitLines breaks the printed text to the field's width, counted in bytes.
 */
#include "data/VkPrintField.h"

#include "data/SysCsTab.h"
#include "support/JetFixture.h"

using namespace Qt::StringLiterals;

namespace {

CVkPrintField FromValue(const QString& csval, int csn = 3, const QString& name = u"日期"_s)
{
    CSysCsTab row;
    row.Set(77, csn, name, csval);
    CVkPrintField field;
    field.FromRow(row);
    return field;
}

struct ParseCase {
    const char16_t* csval;
    int x, y, height, weight, italic, underline, width;
    const char16_t* face;
};

TEST(VkPrintField, StoredValuesParseMemberByMember)
{
    // CsVal holds x, y, height, weight, italic, a packed number and the face. The packed number is
    // underline plus ten times the width: 201 gives underline 1 and width 20, 5 gives 5 and 0. In
    // the last case the leading blank uses up x, so 40 becomes y, 50 the height, 12 the weight,
    // 400 italic, the first 0 the packed number, and the second 0 begins the face.
    const ParseCase cases[] = {
        {u"250 300 16 700 0 201 黑体", 250, 300, 16, 700, 0, 1, 20, u"黑体"},
        {u"250 300 16 700 0 5 宋体", 250, 300, 16, 700, 0, 5, 0, u"宋体"},
        // A value needs a blank after it: the last number of a short text is not read.
        {u"250 300", 250, 0, 16, 400, 0, 0, 0, u"宋体"},
        {u"250 300 ", 250, 300, 16, 400, 0, 0, 0, u"宋体"},
        // Six numbers but no face: the face keeps its default.
        {u"10 20 30 700 1 11 ", 10, 20, 30, 700, 1, 1, 1, u"宋体"},
        {u"1 2 3 4 5 6 楷体_GB2312 加宽", 1, 2, 3, 4, 5, 6, 0, u"楷体_GB2312 加宽"},
        {u"", 0, 0, 16, 400, 0, 0, 0, u"宋体"},
        // Blanks between numbers are skipped; a leading one leaves x unread and shifts the rest.
        {u"40   50 12 400 0 0 仿宋_GB2312", 40, 50, 12, 400, 0, 0, 0, u"仿宋_GB2312"},
        {u" 40 50 12 400 0 0 仿宋_GB2312", 0, 40, 50, 12, 400, 0, 0, u"0 仿宋_GB2312"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.csval).toStdString());
        const CVkPrintField f = FromValue(QString::fromUtf16(c.csval));
        EXPECT_EQ(f.m_nNumber, 3);
        EXPECT_EQ(f.m_strName, u"日期"_s);
        EXPECT_EQ(f.m_nX, c.x);
        EXPECT_EQ(f.m_nY, c.y);
        EXPECT_EQ(f.m_nHeight, c.height);
        EXPECT_EQ(f.m_nWeight, c.weight);
        EXPECT_EQ(f.m_nItalic, c.italic);
        EXPECT_EQ(f.m_nUnderline, c.underline);
        EXPECT_EQ(f.m_nPrintWidth, c.width);
        EXPECT_EQ(f.m_strFaceName, QString::fromUtf16(c.face));
        EXPECT_TRUE(f.m_strText.isEmpty());
    }
}

TEST(VkPrintField, DefaultsComeFromTheDefaultFont)
{
    const CVkPrintField f;
    EXPECT_EQ(f.m_nHeight, 16);
    EXPECT_EQ(f.m_nWeight, 400);
    EXPECT_EQ(f.m_nItalic, 0);
    EXPECT_EQ(f.m_nUnderline, 0);
    EXPECT_EQ(f.m_strFaceName, u"宋体"_s);
    EXPECT_EQ(f.m_nNumber, 0);
    EXPECT_EQ(f.m_nPrintWidth, 0);
}

TEST(VkPrintField, ToRowWritesUnderlinePlusTenTimesTheWidth)
{
    CVkPrintField f;
    f.m_nNumber = 1004;
    f.m_strName = u"合计"_s;
    f.m_nX = 250;
    f.m_nY = 300;
    f.m_nWeight = 700;
    f.m_nUnderline = 1;
    f.m_nPrintWidth = 20;
    f.m_strFaceName = u"黑体"_s;
    CSysCsTab row;
    // ToRow leaves Cs alone, so the caller chooses the layout and 55 has to survive.
    row.Cs = 55;
    f.ToRow(&row);
    EXPECT_EQ(row.Cs, 55);
    EXPECT_EQ(row.CsN, 1004);
    EXPECT_EQ(row.CsNa, u"合计"_s);
    // The sixth number is 1 + 10 * 20 = 201; height 16 and italic 0 are the untouched defaults.
    EXPECT_EQ(row.CsVal, u"250 300 16 700 0 201 黑体"_s);

    CVkPrintField back;
    back.FromRow(row);
    back.m_strText = f.m_strText;
    EXPECT_EQ(back.m_nPrintWidth, 20);
    EXPECT_EQ(back.m_nUnderline, 1);
    EXPECT_EQ(back.m_strFaceName, u"黑体"_s);
}

struct SplitCase {
    int number;
    const char16_t* name;
    const char16_t* text;
    int width;
    QStringList lines;
};

TEST(VkPrintField, SplitLinesByBytesWithoutHalvingACharacter)
{
    // A Chinese character counts two bytes and is not cut: a中文 at width 2 gives a, 中 and 文,
    // because a together with 中 would need three. A width of 0 or less puts the whole text on one
    // line, and a width of 1 is raised to 2 so that a two-byte character fits. An empty text still
    // gives one empty line.
    const SplitCase cases[] = {
        {1, u"", u"abcde", 2, {u"ab"_s, u"cd"_s, u"e"_s}},
        {1, u"", u"中文", 3, {u"中"_s, u"文"_s}},
        {1, u"", u"中文", 4, {u"中文"_s}},
        {1, u"", u"a中文", 2, {u"a"_s, u"中"_s, u"文"_s}},
        {1, u"", u"abcdef", 0, {u"abcdef"_s}},
        {1, u"", u"abcdef", -3, {u"abcdef"_s}},
        {1, u"", u"abc", 1, {u"ab"_s, u"c"_s}},
        {1, u"", u"abcd", 2, {u"ab"_s, u"cd"_s}},
        {1, u"", u"", 5, {u""_s}},
        // A one-byte text at width 0: the width becomes 1, then 2.
        {1, u"", u"a", 0, {u"a"_s}},
        // Fields from 1000 up print their own name, lower ones the text they are given.
        {1000, u"收款单位", u"ignored", 4, {u"收款"_s, u"单位"_s}},
        {999, u"名称", u"甲乙", 0, {u"甲乙"_s}},
        // A four-byte character wider than the line still moves on.
        {1, u"", u"\U00020000b", 2, {u"\U00020000"_s, u"b"_s}},
    };
    for (const SplitCase& c : cases) {
        CVkPrintField f;
        f.m_nNumber = c.number;
        f.m_strName = QString::fromUtf16(c.name);
        f.m_strText = QString::fromUtf16(c.text);
        f.m_nPrintWidth = c.width;
        QStringList lines;
        // GetSource picks the name or the text by the field number, so the trace shows what is
        // really split.
        SCOPED_TRACE(f.GetSource().toStdString() + " width " + std::to_string(c.width));
        EXPECT_EQ(f.SplitLines(lines), c.lines.size());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(VkPrintField, TakeNumberNeedsABlank)
{
    QString text = u"12   34 x"_s;
    std::int32_t value = -1;
    EXPECT_TRUE(CVkPrintField::TakeNumber(text, &value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(text, u"34 x"_s);
    // No blank follows 34, so the call fails and changes neither the text nor the value.
    text = u"34"_s;
    value = -1;
    EXPECT_FALSE(CVkPrintField::TakeNumber(text, &value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(text, u"34"_s);
}

class VkPrintFieldDbTest : public JetFileTest {
protected:
    void addRow(int cs, int csn, const QString& name, const QString& value)
    {
        CSysCsTab row;
        row.Set(cs, csn, name, value);
        CSysCsTab().Insert(row, &db, dbFailOnError);
    }
};

TEST_F(VkPrintFieldDbTest, ReadFindsOrLeavesDefaults)
{
    addRow(300, 2, u"金额"_s, u"100 200 20 700 1 301 黑体"_s);
    CVkPrintField f;
    EXPECT_EQ(f.Read(300, 2, &db), 1);
    EXPECT_EQ(f.m_nNumber, 2);
    EXPECT_EQ(f.m_strName, u"金额"_s);
    EXPECT_EQ(f.m_nX, 100);
    EXPECT_EQ(f.m_nPrintWidth, 30);

    CVkPrintField missing;
    // A row that is not found must leave this 9 alone; -1 is the answer to a null database.
    missing.m_nX = 9;
    EXPECT_EQ(missing.Read(300, 5, &db), 0);
    EXPECT_EQ(missing.m_nX, 9);
    EXPECT_EQ(missing.Read(300, 2, nullptr), -1);
}

TEST_F(VkPrintFieldDbTest, ReadAllAppendsInNumberOrderAndSkipsThePaperRow)
{
    addRow(300, 1003, u"备注"_s, u"1 1 16 400 0 0 宋体"_s);
    addRow(300, 0, u"纸张尺寸"_s, u"2100 2970"_s);
    addRow(300, 2, u"金额"_s, u"2 2 16 400 0 0 宋体"_s);
    addRow(300, -4, u"旧"_s, u"3 3 16 400 0 0 宋体"_s);
    addRow(301, 1, u"别的表"_s, u"4 4 16 400 0 0 宋体"_s);

    // One field is already in the list. ReadAll appends numbers 2 and 1003 after it and returns
    // the size of the list, 3, not the two it added; rows 0 and -4 and layout 301 are left out.
    QList<CVkPrintField> fields(1);
    EXPECT_EQ(CVkPrintField::ReadAll(300, fields, &db), 3);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1].m_nNumber, 2);
    EXPECT_EQ(fields[2].m_nNumber, 1003);
    EXPECT_EQ(fields[2].m_strName, u"备注"_s);
}

TEST_F(VkPrintFieldDbTest, SaveInsertsBesideAnExistingRowOfTheSameNumber)
{
    CVkPrintField f;
    f.m_nNumber = 1000;
    f.m_strName = u"单位"_s;
    f.m_nX = 5;
    f.Save(300, &db);
    f.m_nX = 6;
    // Save inserts without looking for an older row, so a caller who wants to replace a field must
    // delete its row first.
    f.Save(300, &db);
    EXPECT_EQ(column(u"Select CsVal From SysCsTab Where Cs=300 And CsN=1000 Order By CsVal"_s),
              (QStringList{u"5 0 16 400 0 0 宋体"_s, u"6 0 16 400 0 0 宋体"_s}));
}

TEST_F(VkPrintFieldDbTest, PaperSizeRowIsReplacedAndReadAsTwoNumbers)
{
    // Without a stored row the caller's sizes stay, so they act as the defaults.
    std::int32_t w = 2100, h = 2970;
    EXPECT_FALSE(LoadLayoutPaperSize(300, &db, w, h));
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(h, 2970);

    SaveLayoutPaperSize(300, &db, 2970, 2100);
    // Unlike a field, the paper row is replaced: after this second call a single row numbered 0
    // remains.
    SaveLayoutPaperSize(300, &db, 1840, 2600);
    EXPECT_EQ(column(u"Select CsNa & '|' & CsVal From SysCsTab Where Cs=300 And CsN=0"_s),
              (QStringList{u"纸张尺寸|1840 2600"_s}));
    EXPECT_TRUE(LoadLayoutPaperSize(300, &db, w, h));
    EXPECT_EQ(w, 1840);
    EXPECT_EQ(h, 2600);

    // One number sets only the width, as "%d%d" reads it.
    exec(u"Update SysCsTab Set CsVal='1500' Where Cs=300 And CsN=0"_s);
    // No blank is needed after 1500, unlike in TakeNumber, and h keeps the 2600 of the load
    // before.
    EXPECT_TRUE(LoadLayoutPaperSize(300, &db, w, h));
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(h, 2600);
}

TEST_F(VkPrintFieldDbTest, UserFieldNumbersStartAtOneThousand)
{
    // The proposal is one above the highest number but at least 1000: with 12 as the highest it is
    // still 1000, with 1003 it is 1004, and the free 1000 to 1002 are not filled.
    EXPECT_EQ(ProposeUserFieldNumber(400, db), 1000);
    for (int n = 1; n <= 12; ++n)
        addRow(400, n, u"项%1"_s.arg(n), u"0 0 16 400 0 0 宋体"_s);
    EXPECT_EQ(ProposeUserFieldNumber(400, db), 1000);
    addRow(400, 1003, u"自定义"_s, u"0 0 16 400 0 0 宋体"_s);
    EXPECT_EQ(ProposeUserFieldNumber(400, db), 1004);
    EXPECT_TRUE(LayoutFieldExists(400, 1003, db));
    EXPECT_FALSE(LayoutFieldExists(400, 1004, db));
    // The same number in another layout does not count.
    EXPECT_FALSE(LayoutFieldExists(401, 1003, db));
}

} // namespace
