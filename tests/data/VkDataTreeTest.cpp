#include "VkDataTestRecords.h"

#include "platform/Prompt.h"

using namespace Qt::StringLiterals;

// The tree of coded records against the tree that plain statements build one subject at a
// time: each subject's children by its own query (its level and code prefix, or for a table
// without levels no further separator), ordered by the number of their own segment.
namespace {

// A record as the tree shows it: every field, in declaration order.
QString Shown(const CVkData& r)
{
    QStringList cells;
    for (std::int32_t v : r.m_longValues)
        cells << QString::number(v);
    for (double v : r.m_doubleValues)
        cells << QString::number(v, 'g', 17);
    cells << r.m_textValues;
    return cells.join(u'|');
}

QStringList ShownTree(const CVkDataArray& tree)
{
    QStringList out;
    for (int i = 0; i < tree.GetSize(); ++i)
        out << Shown(tree[i]);
    return out;
}

// The number of the segment that follows `parent` and its "-" (the whole code's first
// segment at the top), as the children's order reads it.
QString SegmentOrder(const QString& parent)
{
    const int from = parent.isEmpty() ? 1 : int(parent.size()) + 2;
    return u"Val(Mid(KNO,%1,iif(Instr(%1,KNO,'-',0)>0,Instr(%1,KNO,'-',0)-%1,200)))"_s.arg(from);
}

// Subjects (level column CLAS): the children of a code are the rows one level below whose
// code begins with it and "-".
void SubjectTreeBySql(JetDb& db, const QString& code, QStringList& out)
{
    const QString indent(code.isEmpty() ? 0 : 2 * CountFields(code, u'-', QChar()), u' ');
    const std::int64_t level = code.isEmpty() ? 1 : CountFields(code, u'-', QChar()) + 1;
    QString sql = u"Select CLAS,DLF,KNO,NA,OP From Subt Where CLAS=?"_s;
    JetValues values{level};
    if (!code.isEmpty()) {
        sql += u" And KNO Like ?"_s;
        values.push_back(JetLikeLiteral(code) + u"-*"_s);
    }
    QList<QStringList> rows;
    for (JetRecordset rs = db.OpenRecordset(sql + u" Order By "_s + SegmentOrder(code), values); !rs.isEOF();
         rs.moveNext())
        rows << QStringList{rs.getText(0), rs.getText(1), rs.getText(2), indent + rs.getText(3), rs.getText(4)};
    for (const QStringList& row : rows) {
        out << row.join(u'|');
        if (!row[2].isEmpty())
            SubjectTreeBySql(db, row[2], out);
    }
}

// Partners (no level column, a second key YW): the children of a code are the rows of the
// same YW whose code is the code, "-" and one more segment.
void PartnerTreeBySql(JetDb& db, const QString& yw, const QString& code, QStringList& out)
{
    const QString indent(code.isEmpty() ? 0 : 2 * CountFields(code, u'-', QChar()), u' ');
    QString sql = u"Select RATE,YW,KNO,NA,NT0 From Frd Where YW=? And "_s;
    JetValues values{yw};
    if (code.isEmpty()) {
        sql += u"KNO Not Like '*-*'"_s;
    } else {
        sql += u"KNO Like ? And KNO Not Like ?"_s;
        values.push_back(JetLikeLiteral(code) + u"-*"_s);
        values.push_back(JetLikeLiteral(code) + u"-*-*"_s);
    }
    QList<QStringList> rows;
    for (JetRecordset rs = db.OpenRecordset(sql + u" Order By "_s + SegmentOrder(code), values); !rs.isEOF();
         rs.moveNext())
        rows << QStringList{QString::number(rs.getDouble(0), 'g', 17), rs.getText(1), rs.getText(2),
                            indent + rs.getText(3), rs.getText(4)};
    for (const QStringList& row : rows) {
        out << row.join(u'|');
        if (!row[2].isEmpty())
            PartnerTreeBySql(db, yw, row[2], out);
    }
}

// A subject class that orders its children itself (as classes with a kind column do).
class KindOrderedSubject : public TestSubject {
public:
    using TestSubject::TestSubject;
    std::unique_ptr<CVkData> CreateObject() const override { return std::make_unique<KindOrderedSubject>(); }
    QString BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode) override
    {
        QString order = CVkData::BuildOrderBy(codeField, separator, names, mode);
        if (mode == VK_FIND_CHILDREN && order.startsWith(u"Order By "_s))
            order.insert(9, u"OP Desc,"_s);
        return order;
    }
};

class VkDataTreeTest : public CodedRecordTest {
protected:
    // Stored with the level the test gives, which need not be the code's.
    void subjectAt(const QString& code, int level, const QString& name, const QString& op = u"0"_s)
    {
        db.Execute(u"Insert Into Subt(KNO,NA,CLAS,OP,DLF) Values (?,?,?,?,?)"_s,
                   {code, name, std::int64_t(level), op, std::int64_t(level % 2 ? 1 : -1)}, dbFailOnError);
    }

    void SetUp() override
    {
        CodedRecordTest::SetUp();
        // Stored out of code order, so that no order of the table can stand in for the tree's.
        const struct {
            const char16_t* code;
            int level;  // 0: the code's own
            const char16_t* name;
        } rows[] = {
            {u"1002", 0, u"银行存款"},
            {u"1001-10", 0, u"美元"},
            {u"1001", 0, u"现金"},
            {u"1001-9", 0, u"港币"},
            {u"1001-2-10", 0, u"备用金十"},
            {u"1001-2", 0, u"人民币"},
            {u"1001-2-1", 0, u"零用"},
            {u"1001-2-3", 0, u"备用金三"},
            {u"10011", 0, u"其他"},            // not below 1001
            {u"1003-5", 0, u"无上级"},         // its parent is missing
            {u"1004-1-1", 0, u"缺中间级"},     // its level's parent is missing
            {u"1004", 0, u"缺中间级上级"},
            {u"1005-1", 0, u"一"},
            {u"1005-01", 0, u"零一"},          // the same number: code order decides
            {u"1006-b", 0, u"字母乙"},
            {u"1006-A", 0, u"字母甲"},         // letters count 0: code order, case ignored
            {u"1006", 0, u"字母上级"},
            {u"1005", 0, u"同号上级"},
            {u"a7", 0, u"小写"},
            {u"A7-2", 0, u"大写下级"},         // Like ignores case
            {u"1008", 0, u"重复一"},
            {u"1008", 0, u"重复二"},           // a code stored twice has its subtree twice
            {u"1008-1", 0, u"重复下级"},
            {u"1001-2-7", 2, u"级次不符"},     // listed where its stored level puts it
            {u"1009", 0, u"特殊"},
            {u"1009-&H10", 0, u"十六进制"},    // Val reads 16
            {u"1009-1e1", 0, u"指数"},         // Val reads 10
            {u"1009- 3", 0, u"空格"},          // Val skips blanks
            {u"2001", 0, u"短期借款"},
            {u"2001-1", 0, u"无发生额"},
        };
        for (const auto& r : rows) {
            const QString code = QString::fromUtf16(r.code);
            subjectAt(code, r.level ? r.level : CountFields(code, u'-', QChar()), QString::fromUtf16(r.name),
                      code.endsWith(u'0') ? u"1"_s : u"0"_s);
        }
        // Lines on some subjects only: the tree does not depend on them.
        line(u"1001-2-1"_s, 5.0);
        line(u"1002"_s, 7.0);
        line(u"1005-01"_s, 1.0);
    }
};

TEST_F(VkDataTreeTest, SubjectTreeIsThatOfTheStatementsPerSubject)
{
    const char16_t* roots[] = {u"", u"1001", u"1001-2", u"1001-2-1", u"1003", u"1004", u"1005", u"1006",
                               u"A7", u"a7", u"1008", u"1009", u"9999", u"1001-"};
    PromptScript prompts;
    for (const char16_t* root : roots) {
        const QString code = QString::fromUtf16(root);
        SCOPED_TRACE(code.toStdString());
        QStringList expected;
        SubjectTreeBySql(db, code, expected);
        CVkDataArray tree;
        TestSubject(code).LoadTree(db, tree);
        EXPECT_EQ(ShownTree(tree), expected);
        if (code.isEmpty()) {
            EXPECT_GT(tree.GetSize(), 25);  // the reference itself is not empty
        }
        // Appended, not replacing what the list held.
        const int before = tree.GetSize();
        TestSubject(code).LoadTree(db, tree);
        EXPECT_EQ(tree.GetSize(), 2 * before);
    }
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(VkDataTreeTest, TreeOrderSpotChecks)
{
    // What the reference statements are trusted for, stated plainly for a few places.
    CVkDataArray tree;
    TestSubject(u"1001"_s).LoadTree(db, tree);
    EXPECT_EQ(codesOf(tree, TestSubject::KNO),
              (QStringList{u"1001-2"_s, u"1001-2-1"_s, u"1001-2-3"_s, u"1001-2-10"_s, u"1001-2-7"_s, u"1001-9"_s,
                           u"1001-10"_s}));
    EXPECT_EQ(tree[0].m_textValues[TestSubject::NA], u"  人民币"_s);
    EXPECT_EQ(tree[1].m_textValues[TestSubject::NA], u"    零用"_s);
    EXPECT_EQ(tree[4].m_textValues[TestSubject::NA], u"  级次不符"_s);

    CVkDataArray top;
    TestSubject().LoadTree(db, top);
    const QStringList codes = codesOf(top, TestSubject::KNO);
    EXPECT_FALSE(codes.contains(u"1003-5"_s));
    EXPECT_FALSE(codes.contains(u"1004-1-1"_s));
    EXPECT_EQ(codes.count(u"1008-1"_s), 2);
    const qsizetype at = codes.indexOf(u"1005"_s);
    EXPECT_EQ(codes.mid(at, 3), (QStringList{u"1005"_s, u"1005-01"_s, u"1005-1"_s}));
    const qsizetype letters = codes.indexOf(u"1006"_s);
    EXPECT_EQ(codes.mid(letters, 3), (QStringList{u"1006"_s, u"1006-A"_s, u"1006-b"_s}));
    const qsizetype special = codes.indexOf(u"1009"_s);
    EXPECT_EQ(codes.mid(special, 4), (QStringList{u"1009"_s, u"1009- 3"_s, u"1009-1e1"_s, u"1009-&H10"_s}));
    EXPECT_EQ(codes.indexOf(u"A7-2"_s), codes.indexOf(u"a7"_s) + 1);
}

TEST_F(VkDataTreeTest, TopLevelRowWithoutCodeIsListedOnce)
{
    subjectAt(QString(), 1, u"无代码"_s);
    CVkDataArray tree;
    TestSubject().LoadTree(db, tree);
    QStringList shown = ShownTree(tree);
    EXPECT_EQ(shown.count(u"1|1||无代码|0"_s), 1);
    // The rest is the tree without it.
    shown.removeAll(u"1|1||无代码|0"_s);
    exec(u"Delete From Subt Where KNO=''"_s);
    QStringList expected;
    SubjectTreeBySql(db, QString(), expected);
    EXPECT_EQ(shown, expected);
}

TEST_F(VkDataTreeTest, NumberTheStatementCannotReadLeavesThatSubjectWithoutChildren)
{
    subjectAt(u"1010"_s, 1, u"溢出上级"_s);
    subjectAt(u"1010-1e999"_s, 2, u"溢出"_s);
    subjectAt(u"1011"_s, 1, u"其后"_s);
    PromptScript prompts;
    CVkDataArray tree;
    TestSubject().LoadTree(db, tree);
    const QStringList codes = codesOf(tree, TestSubject::KNO);
    EXPECT_TRUE(codes.contains(u"1010"_s));
    EXPECT_TRUE(codes.contains(u"1011"_s));
    EXPECT_FALSE(codes.contains(u"1010-1e999"_s));
    EXPECT_TRUE(codes.contains(u"1001-2-10"_s));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(prompts.shown()[0].text.startsWith(u"错误2：\n"_s));
}

TEST_F(VkDataTreeTest, ClassOrderingItsOwnChildrenKeepsItsOrder)
{
    CVkDataArray tree;
    KindOrderedSubject(u"1001-2"_s).LoadTree(db, tree);
    // OP "1" (codes ending in 0) first, then by number.
    EXPECT_EQ(codesOf(tree, TestSubject::KNO),
              (QStringList{u"1001-2-10"_s, u"1001-2-1"_s, u"1001-2-3"_s}));
}

TEST_F(VkDataTreeTest, PartnerTreeWithoutLevelsStaysInsideItsKey)
{
    const struct {
        const char16_t* yw;
        const char16_t* code;
    } rows[] = {
        {u"A", u"2"}, {u"A", u"1-10"}, {u"A", u"1"}, {u"A", u"1-9"}, {u"A", u"1-9-2"}, {u"A", u"1-9-1"},
        {u"A", u"3-1"},  // no parent
        {u"B", u"1"}, {u"B", u"1-1"}, {u"B", u"1-1-1"}, {u"a", u"1-3"},  // YW compares ignoring case
    };
    double rate = 0.125;
    for (const auto& r : rows) {
        partner(QString::fromUtf16(r.yw), QString::fromUtf16(r.code), u"客户"_s + QString::fromUtf16(r.code), rate);
        rate += 0.25;
    }
    const struct {
        const char16_t* yw;
        const char16_t* code;
        int size;
    } cases[] = {{u"A", u"", 7}, {u"B", u"", 3}, {u"A", u"1", 5}, {u"B", u"1", 2}, {u"A", u"1-9", 2},
                 {u"A", u"3", 1}, {u"C", u"", 0}};
    for (const auto& c : cases) {
        const QString yw = QString::fromUtf16(c.yw), code = QString::fromUtf16(c.code);
        SCOPED_TRACE((yw + u'/' + code).toStdString());
        QStringList expected;
        PartnerTreeBySql(db, yw, code, expected);
        CVkDataArray tree;
        TestPartner(yw, code).LoadTree(db, tree);
        EXPECT_EQ(ShownTree(tree), expected);
        EXPECT_EQ(tree.GetSize(), c.size);
    }
}

} // namespace
