/*
 * Checks how coded records turn their field declarations into schemas and SQL pieces, and how such
 * records then search, list and number rows in a Jet test database. The plain tests need no
 * database: SchemaOf decodes a record, and WhereOf and OrderOf hand the result to the builders, so
 * the expected SQL is compared character for character. The fixture tests start from the six
 * subjects stored by SetUp. Find and LoadList read rows into the record they are called on, so a
 * test that reuses a record has to mind which code it holds by then.
 */
#include "VkDataTestRecords.h"

#include "platform/Prompt.h"

using namespace Qt::StringLiterals;

namespace {

// A record whose declaration the test chooses, for the decoding rules and broken tables.
class DeclaredRecord : public CVkData {
public:
    DeclaredRecord(int longs, int doubles, int texts, QString table, QStringList declaration)
        : m_longs(longs), m_doubles(doubles), m_texts(texts), m_table(std::move(table)),
          m_declaration(std::move(declaration))
    {
        // The counts must already be set by the initializer list, since AllocateFields sizes the
        // value lists from them. Called from this constructor, it resolves to the override below.
        AllocateFields();
    }
    std::unique_ptr<CVkData> CreateObject() const override
    {
        // Passes on the shape and the declaration but no field values, so the new record has lists
        // of the same sizes.
        return std::make_unique<DeclaredRecord>(m_longs, m_doubles, m_texts, m_table, m_declaration);
    }
    void AllocateFields() override
    {
        m_longValues.resize(m_longs);
        m_doubleValues.resize(m_doubles);
        m_textValues.resize(m_texts);
    }
    void GetTableInfo(QString& table, QStringList& fields) override
    {
        // The caller decides how many fields it asks for. QStringList::value gives an empty string
        // past the end, so a declaration that is too short yields empty names instead of an index
        // error.
        table = m_table;
        for (int i = 0; i < fields.size(); ++i)
            fields[i] = m_declaration.value(i);
    }

private:
    int m_longs, m_doubles, m_texts;
    QString m_table;
    QStringList m_declaration;
};

struct Schema {
    QString table, separator;
    CVkSchemaInfo info;
    QStringList names;
    QList<int> keys;
};

Schema SchemaOf(CVkData& r)
{
    Schema s;
    r.GetSchema(s.table, s.info, s.separator, s.names, s.keys);
    return s;
}

QString WhereOf(CVkData& r, int mode)
{
    Schema s = SchemaOf(r);
    return r.BuildWhere(s.info, s.separator, s.names, s.keys, mode);
}

QString OrderOf(CVkData& r, int mode)
{
    Schema s = SchemaOf(r);
    // nCodeField counts within the texts, while names holds longs, doubles and texts in one row.
    // For TestSubject this gives 2 + 0 + 0 = 2, and names[2] is KNO. A record without a code field
    // keeps -1.
    const int codeField = s.info.nCodeField < 0 ? -1 : s.info.nLongs + s.info.nDoubles + s.info.nCodeField;
    return r.BuildOrderBy(codeField, s.separator, s.names, mode);
}

class VkDataLookupTest : public CodedRecordTest {
protected:
    void SetUp() override
    {
        // The base creates the tables first. The codes are chosen so that orders and prefixes
        // disagree: 1001-10 sorts before 1001-2 as text but after it by number, and 10011 begins
        // with 1001 without being below it.
        CodedRecordTest::SetUp();
        subject(u"1001"_s, u"现金"_s);
        subject(u"1001-2"_s, u"人民币"_s);
        subject(u"1001-10"_s, u"美元"_s);
        subject(u"1001-2-1"_s, u"零用"_s);
        subject(u"10011"_s, u"其他"_s);
        subject(u"1002"_s, u"银行存款"_s);
    }
};

} // namespace

TEST(VkDataSchemaTest, DeclarationsDecodeIntoCountsKeysAndPlainColumnNames)
{
    TestSubject subjectRecord;
    Schema s = SchemaOf(subjectRecord);
    EXPECT_EQ(s.table, u"Subt"_s);
    EXPECT_EQ(s.separator, u"-"_s);
    EXPECT_EQ(s.names, (QStringList{u"CLAS"_s, u"DLF"_s, u"KNO"_s, u"NA"_s, u"OP"_s}));
    EXPECT_EQ(s.keys, (QList<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(s.info.nLongs, 2);
    EXPECT_EQ(s.info.nDoubles, 0);
    EXPECT_EQ(s.info.nTexts, 3);
    // The field numbers count within their own kind: KNO is the third name but the first text,
    // hence 0, and the level's 0 is an index into the longs.
    EXPECT_EQ(s.info.nCodeField, 0);
    EXPECT_EQ(s.info.nNameField, 1);
    EXPECT_EQ(s.info.nLevelField, 0);

    TestPartner partnerRecord;
    s = SchemaOf(partnerRecord);
    EXPECT_EQ(s.names, (QStringList{u"RATE"_s, u"YW"_s, u"KNO"_s, u"NA"_s, u"NT0"_s}));
    EXPECT_EQ(s.keys, (QList<int>{0, 1, 1, 0, 0}));
    EXPECT_EQ(s.info.nCodeField, 1);
    EXPECT_EQ(s.info.nNameField, 2);
    EXPECT_EQ(s.info.nLevelField, -1);

    // Prefixes on fields of the wrong kind are only removed; only the first "?" and "|" count.
    DeclaredRecord odd(2, 1, 3, u"T"_s, {u"#.#L"_s, u"?LN"_s, u"|D"_s, u"#/#K"_s, u"?N"_s, u"?M"_s});
    // The first two fields are longs, the third a double and the rest texts. "#.#" on a long still
    // marks a key but sets neither separator nor code field, which come from "#/#K". "?LN" does
    // not use up the name marker either, so "?N" becomes the name and "?M" keeps its question
    // mark.
    s = SchemaOf(odd);
    EXPECT_EQ(s.names, (QStringList{u"L"_s, u"LN"_s, u"D"_s, u"K"_s, u"N"_s, u"?M"_s}));
    EXPECT_EQ(s.keys, (QList<int>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(s.separator, u"/"_s);
    EXPECT_EQ(s.info.nCodeField, 0);
    EXPECT_EQ(s.info.nNameField, 1);
    EXPECT_EQ(s.info.nLevelField, -1);
}

TEST(VkDataSchemaTest, ConditionsByClassCodeAndMode)
{
    // Mode 0 matches the code itself, 1 adds everything below it, and 2 and 5 give the direct
    // children. With a level column, children are the rows one level deeper, so 1001-2 with its
    // two segments asks for CLAS=3; without one, a second pattern shuts out grandchildren. A quote
    // is doubled everywhere, but "*" is bracketed only inside Like, where it would act as a
    // wildcard.
    const struct {
        bool partner;
        const char16_t* code;
        int mode;
        const char16_t* expected;
    } cases[] = {
        {false, u"1001", 0, u"Where KNO='1001'"},
        {false, u"1001", 1, u"Where (KNO='1001' Or KNO Like '1001-*')"},
        {false, u"1001", 2, u"Where KNO Like '1001-*' And  CLAS=2"},
        {false, u"1001-2", 5, u"Where KNO Like '1001-2-*' And  CLAS=3"},
        {false, u"", 1, u""},
        {false, u"", 2, u"Where CLAS=1"},
        {false, u"10'1", 0, u"Where KNO='10''1'"},
        {false, u"1*", 1, u"Where (KNO='1*' Or KNO Like '1[*]-*')"},
        {true, u"1001", 0, u"Where YW='A1' And KNO='1001'"},
        {true, u"1001", 1, u"Where YW='A1' And (KNO='1001' Or KNO Like '1001-*')"},
        {true, u"1001", 2, u"Where YW='A1' And KNO Like '1001-*' And KNO Not Like '1001-*-*'"},
        {true, u"", 1, u"Where YW='A1'"},
        {true, u"", 2, u"Where YW='A1' And KNO Not Like '*-*'"},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.code);
        TestSubject s(code);
        TestPartner p(u"A1"_s, code);
        // The cast gives both branches the common base type; the two record classes are unrelated,
        // so the conditional would not compile without it.
        CVkData& r = c.partner ? static_cast<CVkData&>(p) : s;
        EXPECT_EQ(WhereOf(r, c.mode), QString::fromUtf16(c.expected)) << code.toStdString() << " mode " << c.mode;
    }
}

TEST(VkDataSchemaTest, OrderingsAndStatementPieces)
{
    TestSubject s(u"1001"_s, u"O'Brien"_s);
    EXPECT_EQ(OrderOf(s, 0), QString());
    EXPECT_EQ(OrderOf(s, 1), u"Order By KNO"_s);
    // Children sort by the number of their own segment, which starts after the 4 characters of
    // 1001 and the separator, at position 6. For 1001-2-1 the rest is "2-1", the separator is
    // found at 2 and one character, "2", is read. Without a further separator, 1000 stands in and
    // the whole rest is taken.
    EXPECT_EQ(OrderOf(s, 2), u"Order By Val(Rtrim(Mid(Mid(KNO,6),1,iif(Instr(1,Mid(KNO,6),'-',0)>0,"
                             u"Instr(1,Mid(KNO,6),'-',0),1000)-1)))"_s);
    // Braces are needed here: with parentheses the line would declare a function. An empty code
    // has no prefix to skip, so the segment starts at position 1.
    TestSubject top{QString()};
    EXPECT_EQ(OrderOf(top, 2), u"Order By Val(Rtrim(Mid(Mid(KNO,1),1,iif(Instr(1,Mid(KNO,1),'-',0)>0,"
                               u"Instr(1,Mid(KNO,1),'-',0),1000)-1)))"_s);

    s.m_longValues = {2, -5};
    EXPECT_EQ(s.BuildSelectList(SchemaOf(s).names), u"CLAS,DLF,KNO,NA,OP"_s);
    EXPECT_EQ(s.BuildValueList(), u"2,-5,'1001','O''Brien','0'"_s);
    TestPartner p(u"A1"_s, u"7"_s, u"x"_s, 0.1 + 0.2);
    // The sum takes 17 significant digits to read back as the same double. NT0 was not set and is
    // written as an empty literal.
    EXPECT_EQ(p.BuildValueList(), u"0.30000000000000004,'A1','7','x',''"_s);

    // The recode's SET: the level shifts by the difference, each code keeps its tail.
    Schema sc = SchemaOf(s);
    TestSubject moved(u"1002-3"_s);
    // The shift comes from the codes' segment counts, 2 - 1 = 1, not from the stored levels, which
    // are 0 and 2 here. Mid starts after the old code's 4 characters, so a row 1001-2 would become
    // 1002-3-2.
    EXPECT_EQ(moved.BuildSetList(s, sc.info, sc.separator, sc.names, sc.keys), u"Set CLAS=CLAS+(1),KNO='1002-3'+Mid(KNO,5)"_s);
    TestSubject up(u"1001"_s);
    TestSubject oldChild(u"1001-2"_s);
    EXPECT_EQ(up.BuildSetList(oldChild, sc.info, sc.separator, sc.names, sc.keys), u"Set CLAS=CLAS+(-1),KNO='1001'+Mid(KNO,7)"_s);
    Schema ps = SchemaOf(p);
    TestPartner renamed(u"B'2"_s, u"2001"_s);
    // Without a level field the level term is left out, and the second key is replaced as a whole.
    EXPECT_EQ(renamed.BuildSetList(TestPartner(u"A1"_s, u"1001"_s), ps.info, ps.separator, ps.names, ps.keys),
              u"Set YW='B''2',KNO='2001'+Mid(KNO,5)"_s);
}

TEST_F(VkDataLookupTest, FindLoadsTheFirstRowAndCountsTheMatches)
{
    const struct {
        const char16_t* code;
        int mode;
        int count;
        const char16_t* firstName;  // with ordering
    } cases[] = {
        {u"1001", 0, 1, u"现金"}, {u"1001", 1, 4, u"现金"}, {u"1001", 2, 2, u"人民币"},
        {u"", 2, 3, u"现金"},     {u"1001-2", 2, 1, u"零用"}, {u"1003", 0, 0, u"unchanged"},
    };
    for (const auto& c : cases) {
        TestSubject r(QString::fromUtf16(c.code), u"unchanged"_s);
        // Without a match the record keeps its old values, as the "unchanged" row for 1003 shows.
        EXPECT_EQ(r.Find(db, c.mode, true), c.count) << c.mode;
        EXPECT_EQ(r.name(), QString::fromUtf16(c.firstName)) << c.mode;
    }
    TestSubject r(u"1001-2"_s);
    ASSERT_EQ(r.Find(db, 0, false), 1);
    EXPECT_EQ(r.m_longValues[TestSubject::CLAS], 2);
    EXPECT_EQ(r.m_textValues[TestSubject::OP], u"0"_s);
}

TEST_F(VkDataLookupTest, ListsAreInCodeOrderAndChildrenInSegmentOrder)
{
    CVkDataArray list;
    TestSubject r(u"1001"_s);
    EXPECT_EQ(r.LoadList(db, list, 2), 2);
    EXPECT_EQ(codesOf(list, TestSubject::KNO), (QStringList{u"1001-2"_s, u"1001-10"_s}));
    EXPECT_EQ(r.code(), u"1001-10"_s);  // the record ends on the last row read

    // Not emptied first; mode 1 is plain text order.
    r.m_textValues[TestSubject::KNO] = u"1001"_s;
    // The record ended the first load on 1001-10; had KNO not been set back, this search would
    // find that single row. The four new rows follow the two already held.
    EXPECT_EQ(r.LoadList(db, list, 1), 4);
    EXPECT_EQ(codesOf(list, TestSubject::KNO),
              (QStringList{u"1001-2"_s, u"1001-10"_s, u"1001"_s, u"1001-10"_s, u"1001-2"_s, u"1001-2-1"_s}));

    // A condition replaces the search, the mode still orders.
    list.RemoveAll();
    TestSubject top{QString()};
    // The order is by number, since as text 10011 would come before 1002.
    EXPECT_EQ(top.LoadList(db, list, 2, u"Where CLAS=1"_s), 3);
    EXPECT_EQ(codesOf(list, TestSubject::KNO), (QStringList{u"1001"_s, u"1002"_s, u"10011"_s}));
    list.RemoveAll();
    // An ordering passed in takes the place of the mode's; by number, 1001 would again be first.
    EXPECT_EQ(top.LoadList(db, list, 2, u"Where CLAS=1"_s, u"Order By NA"_s), 3);
    EXPECT_EQ(list[0].m_textValues[TestSubject::NA], u"其他"_s);
}

TEST_F(VkDataLookupTest, TreeIsDepthFirstWithNamesIndentedByTheParentsLevel)
{
    CVkDataArray tree;
    TestSubject top{QString()};
    // Each name is indented by two blanks per segment of its parent's code: 1001-2-1 lies below
    // 1001-2, two segments, and gets four.
    top.LoadTree(db, tree);
    QStringList shown;
    for (int i = 0; i < tree.GetSize(); ++i)
        shown << tree[i].m_textValues[TestSubject::KNO] + u'|' + tree[i].m_textValues[TestSubject::NA];
    EXPECT_EQ(shown, (QStringList{u"1001|现金"_s, u"1001-2|  人民币"_s, u"1001-2-1|    零用"_s,
                                  u"1001-10|  美元"_s, u"1002|银行存款"_s, u"10011|其他"_s}));

    CVkDataArray branch;
    TestSubject cash(u"1001"_s);
    // The starting code itself is not listed, just what lies below it.
    cash.LoadTree(db, branch);
    EXPECT_EQ(codesOf(branch, TestSubject::KNO), (QStringList{u"1001-2"_s, u"1001-2-1"_s, u"1001-10"_s}));
}

TEST_F(VkDataLookupTest, NextCodeAndLongestCode)
{
    const struct {
        const char16_t* parent;
        const char16_t* next;
    } cases[] = {
        {u"1001", u"1001-11"}, {u"1001-10", u"1001-10-1"}, {u"", u"10012"}, {u"1001-2", u"1001-2-2"},
    };
    for (const auto& c : cases) {
        TestSubject r(QString::fromUtf16(c.parent));
        // The highest child number plus one is used, compared as a number: below 1001 that is 10 +
        // 1 = 11, where text order would pick 2. A code without children starts at 1.
        EXPECT_EQ(r.GetNextCode(db), QString::fromUtf16(c.next));
    }
    TestSubject cash(u"1001"_s);
    // The longest code in the subtree is 1001-2-1 with 8 characters; a subject without children
    // counts its own code.
    EXPECT_EQ(cash.GetMaxCodeLength(db), 8);
    TestSubject bank(u"1002"_s);
    EXPECT_EQ(bank.GetMaxCodeLength(db), 4);

    exec(u"Delete From Subt"_s);
    EXPECT_EQ(TestSubject(QString()).GetNextCode(db), u"1"_s);

    // Without a level field the children are found by pattern, within the other key.
    partner(u"A1"_s, u"7"_s, u"甲"_s);
    partner(u"A1"_s, u"7-3"_s, u"乙"_s);
    partner(u"A1"_s, u"7-3-9"_s, u"丙"_s);
    partner(u"B2"_s, u"7-8"_s, u"丁"_s);
    // The grandchild 7-3-9 and the other key's 7-8 do not count, so 3 is the highest. The next
    // line shows that the parent row itself need not exist.
    EXPECT_EQ(TestPartner(u"A1"_s, u"7"_s).GetNextCode(db), u"7-4"_s);
    EXPECT_EQ(TestPartner(u"B2"_s, u"7"_s).GetNextCode(db), u"7-9"_s);
    EXPECT_EQ(TestPartner(u"A1"_s, QString()).GetNextCode(db), u"8"_s);
}

TEST(VkDataSchemaTest, SplitCodeLevels)
{
    const struct {
        const char16_t* code;
        QStringList levels;
    } cases[] = {
        {u"1001-01-03", {u"1001"_s, u"1001-01"_s, u"1001-01-03"_s}},
        {u"1001", {u"1001"_s}},
        {u"", {}},
        {u"-5", {u"-5"_s}},
    };
    for (const auto& c : cases) {
        QStringList levels{u"stale"_s};
        // Each level is the code up to a separator, and the list is replaced, so "stale" must
        // vanish. A leading separator opens no empty level: "-5" stays whole.
        EXPECT_EQ(CVkData::SplitCodeLevels(levels, QString::fromUtf16(c.code), u'-'), c.levels.size());
        EXPECT_EQ(levels, c.levels);
    }
}

TEST_F(VkDataLookupTest, FullNameJoinsTheAncestorsNames)
{
    TestSubject r(u"1001-2-1"_s);
    QString full;
    QStringList codes, names;
    EXPECT_EQ(r.GetFullName(db, full, codes, names), 1);
    EXPECT_EQ(full, u"现金/人民币/零用"_s);
    EXPECT_EQ(codes, (QStringList{u"1001"_s, u"1001-2"_s, u"1001-2-1"_s}));
    EXPECT_EQ(names, (QStringList{u"现金"_s, u"人民币"_s, u"零用"_s}));

    TestSubject cash(u"1001"_s);
    EXPECT_EQ(cash.GetFullName(db, full, codes, names), 4);  // the rows of its subtree
    EXPECT_EQ(full, u"现金"_s);

    // A missing ancestor leaves its level empty; the others keep their places.
    exec(u"Delete From Subt Where KNO='1001-2'"_s);
    // The empty level stays in names but is skipped in the joined text, so no doubled slash
    // appears.
    EXPECT_EQ(r.GetFullName(db, full, codes, names), 1);
    EXPECT_EQ(full, u"现金/零用"_s);
    EXPECT_EQ(names, (QStringList{u"现金"_s, QString(), u"零用"_s}));

    TestSubject missing(u"1009"_s);
    // With no row found, the name left in full by the previous call is cleared.
    EXPECT_EQ(missing.GetFullName(db, full, codes, names), 0);
    EXPECT_EQ(full, QString());
}

TEST(VkDataSchemaTest, EqualityComparesKeyFieldsOnly)
{
    TestPartner a(u"A1"_s, u"7"_s, u"甲"_s, 1.0);
    TestPartner b(u"A1"_s, u"7"_s, u"乙"_s, 2.0);
    // Name and rate differ here, but neither is a key. Key texts are compared exactly, so a
    // trailing blank or another letter case makes the records unequal.
    EXPECT_TRUE(a.IsEqual(b));
    b.m_textValues[TestPartner::YW] = u"B2"_s;
    EXPECT_FALSE(a.IsEqual(b));
    TestPartner trailing(u"A1"_s, u"7 "_s);
    EXPECT_FALSE(a.IsEqual(trailing));
    TestPartner lower(u"a1"_s, u"7"_s);
    EXPECT_FALSE(a.IsEqual(lower));

    DeclaredRecord x(0, 1, 0, u"T"_s, {u"#V"_s});
    DeclaredRecord y = x;
    // Key doubles are compared with a tolerance: a difference of 1e-8 still counts as equal, 1e-6
    // does not.
    x.m_doubleValues[0] = 1.0;
    y.m_doubleValues[0] = 1.0 + 1e-8;
    EXPECT_TRUE(x.IsEqual(y));
    y.m_doubleValues[0] = 1.0 + 1e-6;
    EXPECT_FALSE(x.IsEqual(y));
}

// The message names what failed; the statement goes to the log, never into the message.
TEST_F(VkDataLookupTest, RefusedStatementsSayWhatFailedAndAnswerNothing)
{
    PromptScript prompts;
    DeclaredRecord broken(1, 0, 1, u"NoSuchTable"_s, {u"|CLAS"_s, u"#-#KNO"_s});
    broken.m_textValues[0] = u"1001"_s;
    EXPECT_EQ(broken.Find(db, 0, true), 0);
    CVkDataArray list;
    EXPECT_EQ(broken.LoadList(db, list, 1), 0);
    EXPECT_TRUE(list.IsEmpty());
    // Each refused call shows one message. Stopping here on a wrong count keeps the indexing below
    // within range.
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].text, u"错误1：\n数据文件中没有表“NoSuchTable”！"_s);
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(prompts.shown()[1].text, u"错误2：\n数据文件中没有表“NoSuchTable”！"_s);
}

TEST_F(VkDataLookupTest, ArraysHoldIndependentCopiesOfTheRecordsClass)
{
    CVkDataArray list;
    TestSubject r(u"1001"_s);
    r.m_extraValues = {7};
    EXPECT_EQ(list.Add(r), 0);
    r.m_textValues[TestSubject::KNO] = u"changed"_s;
    EXPECT_EQ(list[0].m_textValues[TestSubject::KNO], u"1001"_s);
    EXPECT_EQ(list[0].m_extraValues, (QList<int>{7}));
    // The stored element keeps its derived class rather than being cut down to the base, and
    // copying the array below duplicates its records instead of sharing them.
    EXPECT_NE(dynamic_cast<TestSubject*>(&list[0]), nullptr);
    CVkDataArray copy = list;
    copy[0].m_textValues[TestSubject::KNO] = u"other"_s;
    EXPECT_EQ(list[0].m_textValues[TestSubject::KNO], u"1001"_s);
    EXPECT_NE(dynamic_cast<TestSubject*>(&copy[0]), nullptr);
}
