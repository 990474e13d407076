/*
 * Checks how templates and their lines are stored, renumbered, deleted and copied between year
 * files. A template is a row in AutDir, its lines are rows in AutCer that carry the template's
 * number N, and the operations have to keep the two tables in step. Several tests dump both tables
 * before an operation that must fail and compare the dump afterwards, which shows that a refusal
 * or an error left no partial change. The records come from the tmpl() and entry() helpers and
 * reach the database only through Insert() or Update().
 */
#include "EntryTemplateSupport.h"

#include "platform/db/JetError.h"

namespace {

using EntryTemplateStoreTest = EntryTemplateTest;

TEST_F(EntryTemplateStoreTest, NumbersLookupsAndMissingTemplates)
{
    // With nothing stored both counters start at 1, and asking for a line number does not need the
    // template to exist.
    EXPECT_EQ(CZwAutDir::NextNumber(db()), 1);
    EXPECT_EQ(CZwAutCer::NextLineNumber(QStringLiteral("3"), db()), 1);
    ASSERT_TRUE(tmpl(QStringLiteral("3"), QStringLiteral("计提工资"), 2).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("12"), QStringLiteral("结转成本")).Insert(db()));
    // The next number is the highest plus one, compared as integers: 3 and 12 give 13, whereas as
    // text "3" would be the higher.
    EXPECT_EQ(CZwAutDir::NextNumber(db()), 13);
    for (const char* rn : {"1", "2", "7"})
        ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("3"), entry(QString::fromLatin1(rn), QStringLiteral("6602")), db()));
    // The gap between 2 and 7 is not filled, so the answer is 7 + 1 = 8. Lines are counted per
    // template, so template 12 still starts at 1.
    EXPECT_EQ(CZwAutCer::NextLineNumber(QStringLiteral("3"), db()), 8);
    EXPECT_EQ(CZwAutCer::NextLineNumber(QStringLiteral("12"), db()), 1);

    CZwAutDirArray all;
    EXPECT_EQ(CZwAutDir::LoadAll(all, db()), 2);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], tmpl(QStringLiteral("3"), QStringLiteral("计提工资"), 2));
    EXPECT_EQ(CZwAutDir::FindIndex(QStringLiteral("12"), all), 1);
    // A number that is not found gives 0, which is also the index of the first record, so the
    // result alone does not tell a miss from a hit on the first one.
    EXPECT_EQ(CZwAutDir::FindIndex(QStringLiteral("99"), all), 0);
    CZwAutCerArray lines;
    EXPECT_EQ(CZwAutCerArray::LoadTemplate(QStringLiteral("3"), lines, db()), 3);
    EXPECT_EQ(CZwAutCer::FindIndex(QStringLiteral("7"), lines), 2);
    EXPECT_EQ(CZwAutCer::FindIndex(QStringLiteral("5"), lines), 0);
    EXPECT_EQ(CZwAutCerArray::LoadTemplate(QString(), lines, db()), 0);

    CZwAutDir record = tmpl(QStringLiteral("8"), QStringLiteral("旧"));
    // Loading a missing number returns an empty name and leaves the record as it was; a found one
    // overwrites N, NA and bz and returns the name.
    EXPECT_EQ(record.Load(QStringLiteral("4"), db()), QString());
    EXPECT_EQ(record, tmpl(QStringLiteral("8"), QStringLiteral("旧")));
    EXPECT_EQ(record.Load(QStringLiteral("3"), db()), QStringLiteral("计提工资"));
    EXPECT_EQ(record, tmpl(QStringLiteral("3"), QStringLiteral("计提工资"), 2));
}

TEST_F(EntryTemplateStoreTest, DirectionAndChoicePackIntoF)
{
    ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("方向")).Insert(db()));
    // The sign of F holds the direction and its size holds choice + 1: direction -1 with choice 1
    // is stored as -2. Zero is therefore not among the stored values, and both fields can be read
    // back from the one column.
    const struct {
        int direction, choice, stored;
    } cases[] = {{1, 0, 1}, {1, 1, 2}, {-1, 0, -1}, {-1, 1, -2}};
    int rn = 0;
    for (const auto& c : cases) {
        CZwAutCer line = entry(QString::number(++rn), QStringLiteral("6602"));
        line.direction = c.direction;
        line.choice = c.choice;
        ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), line, db()));
        EXPECT_EQ(count(QStringLiteral("Select F From AutCer Where N=1 And RN=?"), {std::int64_t(rn)}), c.stored);
        CZwAutCerArray lines;
        CZwAutCerArray::LoadTemplate(QStringLiteral("1"), lines, db());
        // The lines load in the order of RN and each round adds the highest one, so the line just
        // inserted is at the back.
        EXPECT_EQ(lines.back(), line) << "F " << c.stored;
    }
}

TEST_F(EntryTemplateStoreTest, DuplicateNumbersAreRefusedWithBothTablesUnchanged)
{
    ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("甲")).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("乙")).Insert(db()));
    for (const char* rn : {"1", "2"})
        ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), entry(QString::fromLatin1(rn), QStringLiteral("6602")), db()));
    const QStringList before = dumpTemplates(db());

    EXPECT_FALSE(tmpl(QStringLiteral("2"), QStringLiteral("重号")).Insert(db()));
    // The second argument pair names the row to change: template 1 would take number 2, which is
    // in use. The line update below tries the same within template 1.
    EXPECT_FALSE(tmpl(QStringLiteral("2"), QStringLiteral("改成重号")).Update(QStringLiteral("1"), db()));
    EXPECT_FALSE(CZwAutCer::Insert(QStringLiteral("1"), entry(QStringLiteral("2"), QStringLiteral("1001")), db()));
    EXPECT_FALSE(CZwAutCer::Update(QStringLiteral("1"), QStringLiteral("1"), entry(QStringLiteral("2"), QStringLiteral("1001")), db()));
    // Numbers are integers: any other text finds nothing and writes nothing.
    for (const char* bad : {"", "0", "abc", "1 Or 1=1", "-3", "99999999999"}) {
        // 0 and -3 are integers but are refused as well, and 99999999999 does not fit into 32
        // bits.
        EXPECT_FALSE(tmpl(QString::fromLatin1(bad), QStringLiteral("坏号")).Insert(db())) << bad;
        EXPECT_FALSE(CZwAutCer::Insert(QStringLiteral("2"), entry(QString::fromLatin1(bad), QStringLiteral("1001")), db())) << bad;
        // Delete() reports nothing here, so only the dump after the loop shows that it removed no
        // row. Used as a condition in SQL, 1 Or 1=1 would match every row.
        CZwAutDir::Delete(QString::fromLatin1(bad), db());
    }
    EXPECT_EQ(dumpTemplates(db()), before);
}

TEST_F(EntryTemplateStoreTest, RenumberingMovesTheLinesAndDeletingTakesThem)
{
    ASSERT_TRUE(tmpl(QStringLiteral("4"), QStringLiteral("待改")).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("5"), QStringLiteral("邻居")).Insert(db()));
    CZwAutCer quoted = entry(QStringLiteral("1"), QStringLiteral("6602"));
    // Double quotes, an apostrophe and braces in one formula: the text has to come through the
    // insert and the later renumbering unchanged.
    quoted.FML = QStringLiteral("fj(\"6602\",1)+0 {O'Neil's}");
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("4"), quoted, db()));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("4"), entry(QStringLiteral("2"), QStringLiteral("1001")), db()));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("5"), entry(QStringLiteral("1"), QStringLiteral("1002")), db()));

    // Changes number, name and bz in one update. The lines have to follow from 4 to 40, or they
    // would be left under a number that has no template.
    ASSERT_TRUE(tmpl(QStringLiteral("40"), QStringLiteral("已改"), 3).Update(QStringLiteral("4"), db()));
    EXPECT_EQ(column(QStringLiteral("Select RN From AutCer Where N=40 Order By RN")), QStringList({"1", "2"}));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AutCer Where N=4")), 0);
    CZwAutCerArray lines;
    CZwAutCerArray::LoadTemplate(QStringLiteral("40"), lines, db());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], quoted);

    CZwAutDir::Delete(QStringLiteral("40"), db());
    // Template 5 and its line are there to show that the delete reaches no further than number 40.
    EXPECT_EQ(column(QStringLiteral("Select N From AutDir")), QStringList({"5"}));
    EXPECT_EQ(column(QStringLiteral("Select N From AutCer")), QStringList({"5"}));
}

TEST_F(EntryTemplateStoreTest, AFailingRenumberLeavesBothTablesAsTheyWere)
{
    ASSERT_TRUE(tmpl(QStringLiteral("4"), QStringLiteral("待改")).Insert(db()));
    // The trigger below fires per updated row, so without a line in AutCer the renumbering would
    // go through and nothing would fail.
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("4"), entry(QStringLiteral("1"), QStringLiteral("6602")), db()));
    const QStringList before = dumpTemplates(db());
    // Makes any update of AutCer fail. RAISE(ABORT) takes back only the failing statement, so a
    // change already made to AutDir disappears only if Update() does both in one transaction and
    // rolls it back.
    db().ExecuteNative(QStringLiteral("CREATE TRIGGER refuse_line_move BEFORE UPDATE ON AUTCER "
                                      "BEGIN SELECT RAISE(ABORT,'disk full'); END"));
    EXPECT_THROW(tmpl(QStringLiteral("9"), QStringLiteral("已改")).Update(QStringLiteral("4"), db()), JetError);
    EXPECT_EQ(dumpTemplates(db()), before);
}

TEST_F(EntryTemplateStoreTest, CopyingSkipsNumbersTheTargetHasWithTheirLines)
{
    // The second year file is the target of the copies below and db() the source; in the calls the
    // target comes before the source.
    JetDb& other = otherYear();
    ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("源一"), 1).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("源二")).Insert(db()));
    for (const char* n : {"1", "2"})
        for (const char* rn : {"1", "3"})
            ASSERT_TRUE(CZwAutCer::Insert(QString::fromLatin1(n), entry(QString::fromLatin1(rn), QStringLiteral("6602")), db()));
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("目标已有")).Insert(other));
    const QStringList source = dumpTemplates(db());

    EXPECT_TRUE(CZwAutDir::CopyFrom(QStringLiteral("1"), other, db()));
    // Number 2 is taken in the target, so neither its name nor its lines are touched; number 7 is
    // refused because the source has no such template.
    EXPECT_FALSE(CZwAutDir::CopyFrom(QStringLiteral("2"), other, db()));
    EXPECT_FALSE(CZwAutDir::CopyFrom(QStringLiteral("7"), other, db()));
    // Template 1 arrives with both lines and their numbers 1 and 3. Target template 2 keeps its
    // own name and gets no lines. The bar at the end of each line row stands before the empty
    // FMLNU.
    EXPECT_EQ(dumpTemplates(other), QStringList({"AutDir|1|源一|1", "AutDir|2|目标已有|0", "AutCer|1|1|摘要1|6602|1|100|",
                                                 "AutCer|1|3|摘要3|6602|1|100|"}));

    // Lines keep their numbers; one the target template has is skipped.
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("2"), entry(QStringLiteral("3"), QStringLiteral("1001")), other));
    EXPECT_TRUE(CZwAutCer::CopyLine(QStringLiteral("2"), other, QStringLiteral("1"), QStringLiteral("1"), db()));
    EXPECT_FALSE(CZwAutCer::CopyLine(QStringLiteral("2"), other, QStringLiteral("1"), QStringLiteral("3"), db()));
    EXPECT_FALSE(CZwAutCer::CopyLine(QStringLiteral("2"), other, QStringLiteral("1"), QStringLiteral("9"), db()));
    EXPECT_EQ(column(QStringLiteral("Select Trim(KNO) From AutCer Where N=2 Order By RN"), {}, other),
              QStringList({"6602", "1001"}));
    EXPECT_EQ(dumpTemplates(db()), source);
}

} // namespace
