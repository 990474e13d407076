// The association table: the duplicate rule, the use marks the rows leave in SUBT, and the
// completeness check against the inventory file.
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"

using namespace Qt::StringLiterals;

namespace {

class PzMakerLinkTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        maker.Load(ledger());
    }
    QString mark(const QString& subject)
    {
        const QStringList marks = column(ledger(), u"Select OP From SUBT Where KNO=?"_s, {subject});
        return marks.isEmpty() ? u"?"_s : marks[0];
    }
    QStringList tables() { return dump(ledger(), u"PzMakerKno"_s) + dump(ledger(), u"SUBT"_s); }
    static CPzMakerLink link(const char* subject, const char* fno1, const char* fno2 = "")
    {
        return {QString::fromLatin1(subject), QString::fromLatin1(fno1), QString::fromLatin1(fno2), {}, {}, {}};
    }
    // The completeness check's result and the one message it showed.
    std::pair<bool, QString> complete(int rn)
    {
        PromptScript script;
        JetDb source;
        EXPECT_TRUE(maker.OpenSourceFile(0, &source));
        const bool result = maker.CheckCompleteness(0, rn, source);
        EXPECT_EQ(script.messages().size(), 1);
        return {result, script.messages().value(0)};
    }

    CPzMaker maker;
};

TEST_F(PzMakerLinkTest, DuplicateCodesAreRefusedWithinACategoryOnly)
{
    const QStringList before = tables();
    {
        PromptScript script;
        // The codes of 1243-1's row under another subject, by insert and by update.
        EXPECT_FALSE(maker.InsertLink(0, 0, link("1243-3", "", "1")));
        EXPECT_FALSE(maker.UpdateLink(0, 0, link("1243-2", "", "2"), link("1243-2", "", "1")));
        EXPECT_EQ(script.messages(), QStringList(2, u"对应关联项重复！"_s));
    }
    EXPECT_EQ(tables(), before);

    PromptScript script;
    EXPECT_TRUE(maker.InsertLink(0, 2, link("5401", "1")));
    EXPECT_TRUE(maker.InsertLink(0, 0, link("1243-3", "02", "1")));
    EXPECT_TRUE(script.messages().isEmpty());
    QList<CPzMakerLink> rows;
    EXPECT_EQ(maker.LoadLinks(0, 0, rows), 3);
    EXPECT_EQ(rows[2], link("1243-3", "02", "1"));
    EXPECT_EQ(mark(u"1243-3"_s), u"1"_s);
    EXPECT_EQ(mark(u"5401"_s), u"0"_s);
}

TEST_F(PzMakerLinkTest, MarksFollowAllOfASubjectsRows)
{
    PromptScript script;
    // A new subject takes the mark over; the old one keeps no row and loses it.
    ASSERT_TRUE(maker.UpdateLink(0, 0, link("1243-2", "", "2"), link("1243-3", "", "2")));
    EXPECT_EQ(mark(u"1243-3"_s), u"1"_s);
    EXPECT_EQ(mark(u"1243-2"_s), u"0"_s);

    // A row under a category without a mark neither overwrites a '1' nor is undone by losing it.
    ASSERT_TRUE(maker.InsertLink(0, 4, link("1243-1", "3")));
    EXPECT_EQ(mark(u"1243-1"_s), u"1"_s);
    maker.DeleteLink(0, 4, link("1243-1", "3"));
    EXPECT_EQ(mark(u"1243-1"_s), u"1"_s);

    // One of two category-0 rows goes: the mark stays; the last goes: it returns to '0'.
    ASSERT_TRUE(maker.InsertLink(0, 0, link("1243-1", "01", "3")));
    maker.DeleteLink(0, 0, link("1243-1", "", "1"));
    EXPECT_EQ(mark(u"1243-1"_s), u"1"_s);
    maker.DeleteLink(0, 0, link("1243-1", "01", "3"));
    EXPECT_EQ(mark(u"1243-1"_s), u"0"_s);

    // A split subject keeps its own mark whatever happens to its rows.
    ASSERT_TRUE(maker.InsertLink(0, 0, link("5501", "02", "3")));
    EXPECT_EQ(mark(u"5501"_s), u"a"_s);
    maker.DeleteLink(0, 0, link("5501", "02", "3"));
    EXPECT_EQ(mark(u"5501"_s), u"a"_s);
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PzMakerLinkTest, AFailedMarkLeavesRowAndMarkAsTheyWere)
{
    ledger().ExecuteNative(u"CREATE TRIGGER refuse_mark BEFORE UPDATE OF OP ON SUBT "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const QStringList before = tables();
    EXPECT_THROW(maker.InsertLink(0, 0, link("1243-3", "02", "3")), JetError);
    EXPECT_THROW(maker.UpdateLink(0, 0, link("1243-2", "", "2"), link("1243-3", "", "2")), JetError);
    EXPECT_THROW(maker.DeleteLink(0, 0, link("1243-2", "", "2")), JetError);
    EXPECT_EQ(tables(), before);
}

TEST_F(PzMakerLinkTest, SourceCodesExist)
{
    JetDb source;
    ASSERT_TRUE(maker.OpenSourceFile(0, &source));
    const struct {
        int rn, position;
        const char* code;
        bool exists;
    } cases[] = {{0, 0, "01", true},  {0, 0, "1-1", false}, {0, 1, "1-1", true}, {2, 0, "3", true},
                 {3, 0, "1", true},   {6, 0, "2", false},    {7, 0, "2", true},    {8, 0, "0002", true},
                 {8, 0, "2", false},  {10, 0, "1", true},    {1, 0, "1' Or 'a'='a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(maker.SourceCodeExists(0, c.rn, c.position, QString::fromLatin1(c.code), source), c.exists)
            << c.rn << " " << c.code;
}

TEST_F(PzMakerLinkTest, CompletenessReportsUncoveredItemsNeverClasses)
{
    // Category 1 has one row with empty codes: every goods item is covered.
    EXPECT_EQ(complete(1), std::make_pair(true, u"此项数据关联已定义完备！"_s));

    // Category 0 covers goods classes 1 and 2 in every warehouse; item 3 is left in both.
    const QString head = u"数据源文件“"_s + QFileInfo(inventoryPath).absoluteFilePath() + u"”中的下列数据项：\n\n\t"_s;
    EXPECT_EQ(complete(0), std::make_pair(false, head + u"01 3 \n\t02 3 \n\t\n\t没有包含在关联表内！"_s));

    // No row in category 2: the items are listed, the classes 1 and 2 are not.
    EXPECT_EQ(complete(2),
              std::make_pair(false, head + u"1-1 \n\t1-2 \n\t2-1 \n\t3 \n\t\n\t没有包含在关联表内！"_s));
}

TEST_F(PzMakerLinkTest, ContainedAssociationsStopTheCheck)
{
    PromptScript script;
    ASSERT_TRUE(maker.InsertLink(0, 2, link("5401", "1")));
    ASSERT_TRUE(maker.InsertLink(0, 2, link("5101", "1-1")));
    // Rows in subject order: 5101 (1-1) before 5401 (1); the later row is named first.
    EXPECT_EQ(complete(2), std::make_pair(false, u"关联“1 ”和“1-1 ”存在包含关系！"_s));
    // A row with empty codes contains every other row of its category.
    ASSERT_TRUE(maker.InsertLink(0, 1, link("5401", "2")));
    EXPECT_EQ(complete(1), std::make_pair(false, u"关联“2 ”和“ ”存在包含关系！"_s));
}

TEST_F(PzMakerLinkTest, ManyMissingItemsListTenThenAnEllipsis)
{
    {
        JetDb source;
        ASSERT_TRUE(maker.OpenSourceFile(0, &source));
        for (int i = 3; i <= 25; ++i)
            source.Execute(u"Insert Into MoneyDir(KNo,Na,MNo) Values(?,'账户','')"_s,
                           {QString::number(i).rightJustified(4, u'0')}, dbFailOnError);
    }
    const auto [result, message] = complete(8);
    EXPECT_FALSE(result);
    QString expected = u"数据源文件“"_s + QFileInfo(inventoryPath).absoluteFilePath() + u"”中的下列数据项：\n\n\t"_s;
    for (int i = 1; i <= 10; ++i)
        expected += QString::number(i).rightJustified(4, u'0') + u" \n\t"_s;
    expected += u"…………\n\t\n\t没有包含在关联表内！"_s;
    EXPECT_EQ(message, expected);
}

}  // namespace
