/*
 * Builds the voucher generator's fixed tables and maintains the links between ledger subjects and
 * codes of the inventory file. Load stores the ledger pointer that the link methods use without a
 * check, so it has to run first. Methods that change links work in a ledger transaction and keep
 * Subt.OP in step with PzMakerKno. OpenSourceFile finds and opens the inventory file of the open
 * year, and CheckCompleteness compares the links with the codes read from such a file. Codes form
 * levels divided by "-", and a link to a higher level covers everything below it.
 */
#include "generator/PzMaker.h"

#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDamage.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

const char16_t* const kSourceName = u"存货账套";

struct CategoryRow {
    const char16_t* name;
    char mark;
    const char16_t* captions[2];
};

// The row position is the Rn stored in PzMakerKno and the case number in ListSourceCodes and
// SourceCodeExists, so reordering the rows would attach stored links to other categories. The
// number of captions that aren't null is the number of codes a link uses: two in the first row,
// one in the others.
const CategoryRow kCategories[] = {
    {u"存货(资产类)", '1', {u"仓    库", u"存    货"}},
    {u"存货销售收入(损益类)", '0', {u"存    货", nullptr}},
    {u"存货销售成本(损益类)", '0', {u"存    货", nullptr}},
    {u"存货领用成本(损益类或成本类)", '0', {u"单    位", nullptr}},
    {u"存货进项税(负债类)", '0', {u"存    货", nullptr}},
    {u"存货销项税(负债类)", '0', {u"存    货", nullptr}},
    {u"应付账款(负债类)", '0', {u"客    户", nullptr}},
    {u"应收账款(资产类)", '0', {u"客    户", nullptr}},
    {u"货币资金(资产类)", '0', {u"货币资金", nullptr}},
    {u"零售库存(资产类)", '0', {u"零售点", nullptr}},
    {u"进销差价(资产类)", '0', {u"零售点", nullptr}},
};

// The row position is the kind index that GetCurrentIndex reads from the settings. Rows may share
// a descriptor: 0 and 5 both use 0, and 7 and 8 both use 6.
const struct {
    const char16_t* name;
    int descriptor;
} kKindNames[] = {
    {u"存货购进", 0},     {u"存货销售成本", 1}, {u"内部调拨成本", 2},
    {u"存货领用", 3},     {u"存货移库", 4},     {u"存货损溢", 0},
    {u"存货销售收入", 5}, {u"付存货货款", 6},   {u"收存货货款", 6},
};

QString LinkText(const CPzMakerLink& row, int i)
{
    // A row shorter than six texts reads as empty codes instead of running past its end.
    return i < row.size() ? row[i] : QString();
}

// The external codes of a row (positions 1..5) as bound values.
JetValues LinkCodes(const CPzMakerLink& row)
{
    JetValues values;
    for (int i = 1; i <= 5; ++i)
        values.push_back(LinkText(row, i));
    return values;
}

// The placeholders follow the order of LinkCodes. The condition stands last in each statement that
// uses it, so the five codes have to be bound after all other values.
const QString kCodeCondition = QStringLiteral("FNO1=? And FNO2=? And FNO3=? And FNO4=? And FNO5=?");

// The codes of a tuple, each followed by one blank, as the messages show them.
QString CodesText(const QStringList& codes)
{
    QString text;
    for (const QString& code : codes)
        text += code + u' ';
    return text;
}

// A code and what covers it: the empty code, each prefix ending before a separator, itself.
QStringList CoveringCodes(const QString& code)
{
    // For 01-02-003 the result is the empty code, 01, 01-02 and 01-02-003; for an empty code it is
    // the empty code alone.
    QStringList out{QString()};
    for (int i = 0; i < code.size(); ++i)
        if (code[i] == u'-')
            out << code.left(i);
    if (!code.isEmpty())
        out << code;
    return out;
}

// The codes met in a check, each with a number, and for each the numbers of the codes that
// cover it; tuples of at most two codes then become one 64-bit key, so the check needs no
// text per combination.
class CodeTable {
public:
    int Intern(const QString& code)
    {
        if (auto it = m_ids.constFind(code); it != m_ids.cend())
            return *it;
        // The number is the code's index in both lists. It is registered before the covering codes
        // are interned, because those calls append entries of their own.
        const int id = int(m_codes.size());
        m_ids.insert(code, id);
        m_codes << code;
        m_covering.append(QList<int>());
        QList<int> covering;
        // The code itself takes its known number; interning it here would be needless, and the
        // other covering codes are shorter, so the recursion ends.
        for (const QString& c : CoveringCodes(code))
            covering << (c == code ? id : Intern(c));
        // Stored by index only now, since the nested calls may have moved the list's elements.
        m_covering[id] = covering;
        return id;
    }
    const QString& Code(int id) const { return m_codes[id]; }
    // The reference points into a list that Intern extends, so it must not be kept across a call
    // to Intern.
    const QList<int>& Covering(int id) const { return m_covering[id]; }

private:
    QHash<QString, int> m_ids;
    QStringList m_codes;
    QList<QList<int>> m_covering;
};

quint64 TupleKey(const int* ids, int n)
{
    // Numbers are never negative and fit in 32 bits, so the two halves can't overlap: the pair 2
    // and 5 gives 2 * 4294967296 + 5 = 8589934597. Keys are comparable only between tuples of the
    // same length.
    return n == 1 ? quint64(ids[0]) : (quint64(ids[0]) << 32) | quint64(ids[1]);
}

// Every key of a tuple that covers the given one at every position (itself included).
void CoveringKeys(const CodeTable& table, const int* ids, int n, QList<quint64>& keys)
{
    keys.clear();
    if (n == 1) {
        for (int a : table.Covering(ids[0]))
            keys << quint64(a);
        return;
    }
    // Each covering code of the first position is combined with each of the second, so a pair with
    // three and two covering codes yields six keys.
    for (int a : table.Covering(ids[0]))
        for (int b : table.Covering(ids[1]))
            keys << ((quint64(a) << 32) | quint64(b));
}

}  // namespace

CPzMaker::CPzMaker() = default;
CPzMaker::~CPzMaker() = default;

void CPzMaker::Load(JetDb& ledger)
{
    // Only the address is kept, so the ledger database has to outlive its use here. Clearing the
    // tables lets Load be called again without doubling their rows.
    m_pDatabase = &ledger;
    m_refDescs.clear();
    m_kinds.clear();
    m_sources.clear();

    const QStringList documentTables{QStringLiteral("GdDir"), QStringLiteral("P3")};
    const QStringList bothTT{QStringLiteral("TT"), QStringLiteral("TT")};
    const QStringList bothCER{QStringLiteral("CER"), QStringLiteral("CER")};
    // The descriptors' positions are what kKindNames refers to: kinds 1 to 5 take 0 to 4, and the
    // two appended below take 5 and 6.
    for (char kind = '1'; kind <= '5'; ++kind)
        m_refDescs.append({0, kind, documentTables, bothTT, bothCER});
    m_refDescs.append({0, '6', {QStringLiteral("GdDir")}, {QStringLiteral("STT")}, {QStringLiteral("SCER")}});
    m_refDescs.append({0, '7', {QStringLiteral("MoneySheetDir"), QStringLiteral("MoneySheet")}, bothTT, bothCER});

    CPzMakerSource source;
    source.name = QString::fromUtf16(kSourceName);
    source.pattern = QStringLiteral(".\\*.CHD");
    source.table = QStringLiteral("CH");
    for (const CategoryRow& row : kCategories) {
        CPzMakerCategory category;
        category.name = QString::fromUtf16(row.name);
        category.mark = row.mark;
        for (const char16_t* caption : row.captions)
            if (caption)
                category.captions << QString::fromUtf16(caption);
        source.categories.append(category);
    }
    m_sources.append(source);

    CSysCsTab settings(&ledger);
    for (int i = 0; i < m_sources.size(); ++i) {
        const QString value = settings.GetValue(9130, i);
        if (!value.isEmpty())
            m_sources[i].pattern = value;
    }

    for (const auto& kind : kKindNames)
        m_kinds.append({QString::fromUtf16(kind.name), kind.descriptor, 0});
}

int CPzMaker::GetCurrentIndex()
{
    if (!m_pDatabase)
        return -1;
    // An aggregate query yields one row even when the setting is missing, so the absence comes
    // back as -1 and not as an empty result.
    return ExecScalarLong(*m_pDatabase,
                          QStringLiteral("Select iif(Count(*)>0,val(max(CsVal)),-1) From SysCsTab Where Cs=9131 And CsN=1"));
}

bool CPzMaker::OpenCurrentSource(JetDb& db)
{
    m_nCurrent = GetCurrentIndex();
    // The upper bound rejects a stored kind number beyond the table, and also any number when Load
    // has not filled the table.
    if (m_nCurrent < 0 || m_nCurrent >= m_kinds.size()) {
        VkMessageBox(QStringLiteral("未选择在使用凭证生成器"), MB_ICONERROR);
        return false;
    }
    if (OpenSourceFile(m_kinds[m_nCurrent].source, &db))
        return true;
    VkMessageBox(SourceOpenMessage(QStringLiteral("未选择在使用凭证生成器的相关数据文件路径")), MB_ICONERROR);
    return false;
}

QString CPzMaker::SourceOpenMessage(const QString& notFound) const
{
    return m_strOpenError.isEmpty() ? notFound : QStringLiteral("打开关联数据文件失败！\n") + m_strOpenError;
}

QString CPzMaker::DescribeOpenError(const QString& name, const JetError& error)
{
    if (error.kind() == JetErrorClass::Locked)
        return QStringLiteral("数据文件“%1”正忙，请稍后再试！").arg(name);
    if (IsDamagedDatabase(error))
        return QStringLiteral("数据文件“%1”已损坏，不能使用！").arg(name);
    if (error.kind() == JetErrorClass::NotADatabase)
        return QStringLiteral("数据文件“%1”不是数据库文件！").arg(name);
    if (error.kind() == JetErrorClass::Journal)
        return QStringLiteral("数据文件“%1”使用预写日志（WAL）方式，不能与账务数据文件一起保存！").arg(name);
    return QStringLiteral("数据文件“%1”无法打开：%2").arg(name, DatabaseErrorText(error));
}

bool CPzMaker::OpenSourceFile(int sourceIndex, JetDb* given, JetDb* host)
{
    if (sourceIndex < 0 || sourceIndex >= m_sources.size())
        return false;
    // With no database given, the file is opened into this local object, so the call only tells
    // whether the file can be opened.
    JetDb temporary;
    JetDb& db = given ? *given : temporary;
    // Closing comes before the search, so a failed call leaves the caller's database closed
    // instead of still holding an earlier file.
    if (db.IsOpen())
        db.Close();
    m_strOpenError.clear();
    CPzMakerSource& source = m_sources[sourceIndex];
    // The pattern is relative to the year file's folder; it is resolved against that folder
    // instead of moving the process's current directory there.
    const QString folder = m_pDatabase && m_pDatabase->IsOpen() ? QFileInfo(m_pDatabase->GetName()).absolutePath()
                                                                 : QDir::currentPath();
    const QString found = FindFileTitled(source.pattern, folder, OpenYearText(m_pDatabase));
    if (!found.isEmpty()) {
        // The full path replaces the pattern, so the next call looks for this very file, and still
        // only accepts it if its title matches the open year.
        source.pattern = found;
        try {
            if (host)
                db.OpenAttached(*host, found);
            else
                db.Open(found);
            // A file without the identifying table falls through to the close below with no error
            // text, so SourceOpenMessage then gives the caller's own wording.
            if (db.TableExists(source.table))
                return true;
        } catch (const JetError& error) {
            // The file is there: the operator is told what kept it closed, not that no path is
            // set; one another operator holds goes to the command's 重试.
            db.Close();
            // The database is already closed at this point, in case this call leaves with an
            // exception; the error text below is then not set.
            PassOnBusyFile(error);
            m_strOpenError = DescribeOpenError(found, error);
        }
        db.Close();
    }
    // With an empty pattern FindFileTitled finds nothing, so later calls fail too until the
    // pattern is set again, as Load does.
    source.pattern.clear();
    return false;
}

bool CPzMaker::MatchCode(const QString& code, const QString& linkCode, const QString& separator)
{
    if (linkCode.isEmpty() || code == linkCode)
        return true;
    return code.size() > linkCode.size() && code.startsWith(linkCode)
           && QStringView(code).mid(linkCode.size()).startsWith(separator);
}

int CPzMaker::LoadLinks(int fn, int rn, QList<CPzMakerLink>& rows)
{
    VK_Dbset set(0, 0, 6, *m_pDatabase);
    // The six Trim columns have no alias, so they are bound through the positional names Expr1000
    // to Expr1005.
    for (int i = 0; i < 6; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    set.Open(QStringLiteral("Select Trim(ZWNO),Trim(FNO1),Trim(FNO2),Trim(FNO3),Trim(FNO4),\t\tTrim(FNO5) From "
                            "PzMakerKno Where Fn=? And Rn=? Order By ZWNO"),
             {std::int64_t(fn), std::int64_t(rn)});
    int count = 0;
    // Rows are appended and the caller's list isn't cleared; the result counts only the rows added
    // here.
    for (; !set.IsEOF(); set.MoveNext(), ++count)
        rows.append(set.m_textValues);
    return count;
}

long CPzMaker::CountLinkCodes(int fn, int rn, const CPzMakerLink& row)
{
    // The subject is left out of the count, so the same codes linked to a different subject count
    // as well.
    JetValues params{std::int64_t(fn), std::int64_t(rn)};
    for (const JetValue& v : LinkCodes(row))
        params.push_back(v);
    JetRecordset rs =
        m_pDatabase->OpenRecordset(QStringLiteral("Select Count(*) From PzMakerKno Where Fn=? And Rn=? And ") + kCodeCondition,
                                   params);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

void CPzMaker::RefreshSubjectMark(const QString& subject)
{
    QStringList marked;
    for (int s = 0; s < m_sources.size(); ++s)
        for (int c = 0; c < m_sources[s].categories.size(); ++c)
            if (m_sources[s].categories[c].mark == '1')
                marked << QStringLiteral("(Fn=%1 And Rn=%2)").arg(s).arg(c);
    // Stays 0 when no category carries mark 1, which also avoids a query with empty parentheses.
    // With the present table the only marked pair is Fn 0 and Rn 0.
    long rows = 0;
    if (!marked.isEmpty()) {
        JetRecordset rs = m_pDatabase->OpenRecordset(
            QStringLiteral("Select Count(*) From PzMakerKno Where ZWNO=? And (") + marked.join(QStringLiteral(" Or "))
                + u')',
            {subject});
        rows = rs.isEOF() ? 0 : rs.getLong(0);
    }
    if (rows > 0)
        m_pDatabase->Execute(QStringLiteral("Update Subt Set OP='1' Where KNO=? And (OP='0' Or OP='' Or OP Is Null)"),
                             {subject}, dbFailOnError);
    else
        m_pDatabase->Execute(QStringLiteral("Update Subt Set OP='0' Where KNO=? And OP='1'"), {subject}, dbFailOnError);
}

bool CPzMaker::InsertLink(int fn, int rn, const CPzMakerLink& row)
{
    {
        // The row is inserted first and checked afterwards in the same transaction. The inner
        // block ends the transaction before the message box appears, so it isn't held open while
        // the operator reads.
        JetTransaction transaction(*m_pDatabase);
        JetValues params{std::int64_t(fn), std::int64_t(rn), LinkText(row, 0)};
        for (const JetValue& v : LinkCodes(row))
            params.push_back(v);
        m_pDatabase->Execute(QStringLiteral("Insert Into PzMakerKno(Fn,Rn,ZWNO,FNO1,FNO2,FNO3,FNO4,FNO5) \t\t"
                                            "Values(?,?,?,?,?,?,?,?)"),
                             params);
        // A count of 1 is the new row alone; 2 means the codes were already linked in this
        // category, perhaps to another subject, and the block is left without a commit.
        if (CountLinkCodes(fn, rn, row) == 1) {
            RefreshSubjectMark(LinkText(row, 0));
            transaction.commit();
            return true;
        }
    }
    VkMessageBox(QStringLiteral("对应关联项重复！"), MB_ICONERROR);
    return false;
}

bool CPzMaker::UpdateLink(int fn, int rn, const CPzMakerLink& oldRow, const CPzMakerLink& newRow)
{
    {
        JetTransaction transaction(*m_pDatabase);
        // Values are bound by position: the six new texts, then Fn, Rn, the old subject and the
        // five old codes, 14 in all.
        JetValues params{LinkText(newRow, 0)};
        for (const JetValue& v : LinkCodes(newRow))
            params.push_back(v);
        params.push_back(std::int64_t(fn));
        params.push_back(std::int64_t(rn));
        params.push_back(LinkText(oldRow, 0));
        for (const JetValue& v : LinkCodes(oldRow))
            params.push_back(v);
        m_pDatabase->Execute(QStringLiteral("Update PzMakerKno Set ZWNO=?,FNO1=?,FNO2=?,FNO3=?,\t\tFNO4=?,FNO5=? "
                                            "Where Fn=? And Rn=? And ZWNO=? And ")
                                 + kCodeCondition,
                             params);
        if (CountLinkCodes(fn, rn, newRow) == 1) {
            RefreshSubjectMark(LinkText(newRow, 0));
            // The old subject may have lost its last link in a marked category, so its mark is
            // worked out again too.
            if (LinkText(newRow, 0) != LinkText(oldRow, 0))
                RefreshSubjectMark(LinkText(oldRow, 0));
            transaction.commit();
            return true;
        }
    }
    VkMessageBox(QStringLiteral("对应关联项重复！"), MB_ICONERROR);
    return false;
}

void CPzMaker::DeleteLink(int fn, int rn, const CPzMakerLink& row)
{
    JetTransaction transaction(*m_pDatabase);
    JetValues params{std::int64_t(fn), std::int64_t(rn)};
    for (const JetValue& v : LinkCodes(row))
        params.push_back(v);
    // The subjects of the rows that go, as stored, besides the one the caller names.
    QSet<QString> subjects{LinkText(row, 0)};
    // This has to run before the delete, because afterwards the rows no longer tell which subjects
    // they named. The delete itself goes by codes and ignores the subject.
    for (JetRecordset rs = m_pDatabase->OpenRecordset(
             QStringLiteral("Select Trim(ZWNO) From PzMakerKno Where Fn=? And Rn=? And ") + kCodeCondition, params);
         !rs.isEOF(); rs.moveNext())
        subjects.insert(rs.getText(0));
    m_pDatabase->Execute(QStringLiteral("Delete From PzMakerKno Where Fn=? And Rn=? And \t\t") + kCodeCondition, params,
                         dbFailOnError);
    // Marks are recomputed after the delete so that the counts no longer see the removed rows, and
    // before the commit so that links and marks change together.
    for (const QString& subject : subjects)
        RefreshSubjectMark(subject);
    transaction.commit();
}

QString CPzMaker::ListSourceCodes(int rn)
{
    switch (rn) {
    case 0:
        // Without a join condition this pairs every GdLib code with every CH code: 3 and 4 codes
        // give 12 tuples. It returns two columns, matching the category's two captions.
        return QStringLiteral("Select Trim(a.KNO),Trim(b.KNO) From GdLib a,CH b");
    case 1:
    case 2:
    case 4:
    case 5:
        return QStringLiteral("Select Trim(KNO) From CH");
    case 3:
        return QStringLiteral("Select Trim(KNO) From Frd Where Yw='3'");
    case 6:
        return QStringLiteral("Select Trim(KNO) From Frd Where Yw='0'");
    case 7:
        return QStringLiteral("Select Trim(KNO) From Frd Where Yw='1'");
    case 8:
        return QStringLiteral("Select Trim(KNO) From MONEYDIR");
    case 9:
    case 10:
        return QStringLiteral("Select Trim(KNO) From Frd Where Yw='2'");
    default:
        return QString();
    }
}

bool CPzMaker::SourceCodeExists(int fn, int rn, int position, const QString& code, JetDb& source)
{
    if (fn != 0)
        return false;
    QString sql;
    JetValues params;
    switch (rn) {
    case 0:
        // Only this category looks at the position, because its two codes come from different
        // tables.
        sql = position == 0 ? QStringLiteral("Select Count(*) From GdLib Where KNO=?")
                            : QStringLiteral("Select Count(*) From Ch Where KNO=?");
        break;
    case 1:
    case 2:
    case 4:
    case 5:
        sql = QStringLiteral("Select Count(*) From Ch Where KNO=?");
        break;
    case 3:
    case 6:
    case 7:
        sql = QStringLiteral("Select Count(*) From Frd Where Yw=? And KNO=?");
        // Gives the same Yw values as ListSourceCodes: 3 for category 3, 0 for 6 and 1 for 7. It
        // is bound before the code because its placeholder comes first.
        params.push_back(QString::number(rn == 3 ? 3 : rn - 6));
        break;
    case 8:
        sql = QStringLiteral("Select Count(*) From MONEYDIR Where KNO=?");
        break;
    case 9:
    case 10:
        sql = QStringLiteral("Select Count(*) From Frd Where Yw='2' And KNO=?");
        break;
    default:
        return false;
    }
    params.push_back(code);
    JetRecordset rs = source.OpenRecordset(sql, params);
    return !rs.isEOF() && rs.getLong(0) > 0;
}

bool CPzMaker::CheckCompleteness(int fn, int rn, JetDb& source)
{
    if (fn < 0 || fn >= m_sources.size() || rn < 0 || rn >= m_sources[fn].categories.size())
        return false;
    // The limit of two also protects the ids arrays below and the 64-bit keys, which have room for
    // no more.
    const int n = int(m_sources[fn].categories[rn].captions.size());
    if (n < 1 || n > 2)  // every category has one or two codes
        return false;

    QList<CPzMakerLink> links;
    LoadLinks(fn, rn, links);
    QList<QStringList> linkCodes;
    // Drops the subject at position 0 and the code positions this category doesn't use.
    for (const CPzMakerLink& link : links)
        linkCodes << link.mid(1, n);

    // Each pair of links is compared in both directions, and one covers the other only if it does
    // so at every position. The link 01 with an empty second code covers 01 with 05, whereas it
    // and an empty first code with 05 are both accepted, as each is the wider at one position.
    // Identical links cover each other and are refused.
    for (int j = 0; j < linkCodes.size(); ++j)
        for (int k = j + 1; k < linkCodes.size(); ++k) {
            bool jCoversK = true, kCoversJ = true;
            for (int l = 0; l < n; ++l) {
                jCoversK = jCoversK && MatchCode(linkCodes[k][l], linkCodes[j][l]);
                kCoversJ = kCoversJ && MatchCode(linkCodes[j][l], linkCodes[k][l]);
            }
            if (jCoversK || kCoversJ) {
                VkMessageBox(QStringLiteral("关联“%1”和“%2”存在包含关系！").arg(CodesText(linkCodes[k]), CodesText(linkCodes[j])),
                             MB_ICONERROR);
                return false;
            }
        }

    // The tuples of the source, in the engine's order, as code numbers.
    VK_Dbset set(0, 0, n, source);
    for (int i = 0; i < n; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    set.Open(ListSourceCodes(rn));
    CodeTable table;
    std::vector<int> tuples;
    tuples.reserve(std::size_t(set.GetRecordCount()) * n);
    // Keys of the tuples that some other tuple lies below (a class, not an item).
    QSet<quint64> parents;
    QList<quint64> keys;
    for (; !set.IsEOF(); set.MoveNext()) {
        int ids[2] = {0, 0};
        for (int l = 0; l < n; ++l)
            ids[l] = table.Intern(set.m_textValues[l]);
        // Tuples lie end to end, n numbers each, which is why the later loop advances by n.
        tuples.insert(tuples.end(), ids, ids + n);
        CoveringKeys(table, ids, n, keys);
        const quint64 own = TupleKey(ids, n);
        // An item 01-003 marks 01 and the empty code as classes. The whole source is read before
        // anything is judged, since a class may come before or after its items.
        for (quint64 key : keys)
            if (key != own)
                parents.insert(key);
    }

    QSet<quint64> linked;
    for (const QStringList& codes : linkCodes) {
        int ids[2] = {0, 0};
        // The same table is used as for the source, so equal texts get equal numbers and the keys
        // can be compared. A link 01 matches even if the source lists only 01-003, because
        // interning that code has numbered 01 too.
        for (int l = 0; l < n; ++l)
            ids[l] = table.Intern(codes[l]);
        linked.insert(TupleKey(ids, n));
    }

    QList<QStringList> missing;
    QSet<quint64> seen;
    for (std::size_t t = 0; t < tuples.size(); t += n) {
        const int* ids = tuples.data() + t;
        const quint64 own = TupleKey(ids, n);
        // Classes are skipped because only the lowest items need a link, and a tuple listed twice
        // is judged once.
        if (parents.contains(own) || seen.contains(own))
            continue;
        seen.insert(own);
        CoveringKeys(table, ids, n, keys);
        // One linked key is enough, be it the item itself or a class above it: 01-003 counts as
        // covered through a link on 01-003, on 01 or on the empty code.
        const bool covered = std::any_of(keys.cbegin(), keys.cend(), [&](quint64 key) { return linked.contains(key); });
        if (!covered) {
            QStringList codes;
            for (int l = 0; l < n; ++l)
                codes << table.Code(ids[l]);
            missing << codes;
        }
    }

    if (missing.isEmpty()) {
        VkMessageBox(QStringLiteral("此项数据关联已定义完备！"), MB_ICONINFORMATION);
        return true;
    }
    QString text = QStringLiteral("数据源文件“") + source.GetName() + QStringLiteral("”中的下列数据项：\n\n\t");
    // Ten items at most are shown; an eleventh adds only the dotted line below.
    for (int i = 0; i < missing.size() && i < 10; ++i)
        text += CodesText(missing[i]) + QStringLiteral("\n\t");
    if (missing.size() > 10)
        text += QStringLiteral("…………\n\t");
    text += QStringLiteral("\n\t没有包含在关联表内！");
    VkMessageBox(text, MB_ICONERROR);
    return false;
}

QString FindFileTitled(const QString& pattern, const QString& baseFolder, const QString& title)
{
    QString path = pattern.trimmed();
    path.replace(u'\\', u'/');
    if (path.isEmpty() || title.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A pattern ending in a separator names a folder and no file, so nothing can match.
    if (name.isEmpty())
        return QString();
    const QDir dir(QDir::isAbsolutePath(path) ? info.path() : QDir(baseFolder).filePath(info.path()));
    // Without QDir::CaseSensitive the name filter ignores letter case.
    const QStringList entries = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name);
    // Entries come sorted by name, so the first match is the same on each call. The title is cut
    // at the last dot: 2024.CHD matches the title 2024, but 2024.old.CHD has the title 2024.old
    // and doesn't.
    for (const QString& entry : entries)
        if (QFileInfo(entry).completeBaseName().compare(title, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.absoluteFilePath(entry));
    return QString();
}

QString OpenYearText(const JetDb* fallback)
{
    // The application's open year goes first, and a year of 0 or less counts as none. If the
    // fallback isn't open either, the empty result makes FindFileTitled find nothing.
    if (CVkAppServices* services = GetAppServices())
        if (CVkYearFile* yearFile = services->GetYearFilePtr(); yearFile && yearFile->GetYear() > 0)
            return QString::number(yearFile->GetYear());
    if (fallback && fallback->IsOpen())
        return QFileInfo(fallback->GetName()).completeBaseName();
    return QString();
}
