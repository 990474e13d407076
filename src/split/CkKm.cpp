/*
 * Reads and changes the subject tree held in PRG, where a code's place in the tree follows from
 * its length and its leading characters. BuildWhere turns the record's code and a search mode into
 * a condition with bound values, and the searches, the deletion and the subtree recoding build on
 * it. Insert, Modify, Delete, ChangeLevelLength and Paste each open a transaction and commit it as
 * their last database step; where codes move, KNO0 and KNO1 of PM are rewritten inside it. Find
 * and LoadList overwrite the record they run on, so methods that still need their own code search
 * with a copy.
 */
#include "split/CkKm.h"

#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/TypedText.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "split/CkType.h"
#include "ui/ListClipboard.h"

#include <QComboBox>
#include <cmath>

namespace {

// Marks the name of a subject pasted within one database when its target code is taken. A name
// that already starts with it does not get it twice.
const QString kCopyPrefix = QStringLiteral("复件：");
constexpr int kMaxSegments = 15;  // characters after the category digit

QString Quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// With false the caller learns of a refusal from the return value alone, which is how PasteTree
// runs its inserts.
void Show(bool showMessages, const QString& text)
{
    if (showMessages)
        VkMessageBox(text, MB_OK);
}

int Category(const QString& code)
{
    return StrToInt(code.left(1));
}

// The length of a full code of that level: the digit and the segments of levels 0..level.
int CodeLengthAt(int category, int level)
{
    return 1 + GetCkCodeLengthToLevel(category, level);
}

bool CodeExists(JetDb& db, const QString& code)
{
    return CountOf(db, QStringLiteral("Select Count(*) From PRG Where KNO=?"), {code}) > 0;
}

// One row of the rule table in Validate: the title is for messages, type and width go to
// ValidateTypedText, and mayBeEmpty decides whether an empty value is refused before that check.
struct EditField {
    const char16_t* title;
    const char* type;
    int width;
    bool mayBeEmpty;
};

} // namespace

void CCkKm::Clear()
{
    KNO.clear();
    NA.clear();
    UN.clear();
}

CCkKm::Where CCkKm::BuildWhere(int mode) const
{
    // Matches no row, so a search that makes no sense for this code comes back empty instead of
    // running without a condition.
    const QString none = QStringLiteral("Where 1<>1");
    const int level = GetCkCodeLevel(KNO);
    if (mode == 0)
        return {QStringLiteral("Where KNO=?"), {KNO}};
    if (mode == 1) {
        // No condition means the whole table. A caller that appends " And ..." to the result has
        // to rule out an empty code first, as LoadDescendants does.
        if (KNO.isEmpty())
            return {};
        // A lone category digit also has a negative level but is a valid prefix. A longer code
        // with a negative level ends inside a segment, and its prefix would pick up unrelated
        // rows.
        if (KNO.size() > 1 && level < 0)
            return {none, {}};
        return {QStringLiteral("Where KNO Like ?"), {JetLikeLiteral(KNO) + u'*'}};
    }
    // A level of length 0 does not exist: a code above it has no children.
    if (level < -1 || level > 4 || GetCkLevelLength(Category(KNO), level + 1) <= 0)
        return {none, {}};
    // With level lengths 3 and 2, the code 1001 is at level 0 and its children have length 1+3+2 =
    // 6: 100102 matches, while 1001 itself and anything deeper fail the length test.
    return {QStringLiteral("Where KNO Like ? And Len(RTrim(KNO))=%1").arg(CodeLengthAt(Category(KNO), level + 1)),
            {JetLikeLiteral(KNO) + u'*'}};
}

int CCkKm::Find(JetDb& db, int mode)
{
    const Where where = BuildWhere(mode);
    const QString sql = QStringLiteral("Select KNO,NA,UN From PRG %1 Order By KNO").arg(where.sql);
    try {
        JetRecordset rs = db.OpenRecordset(sql, TextValues(where.values));
        if (rs.isEOF())
            return 0;
        KNO = rs.getText(0);
        NA = rs.getText(1);
        UN = rs.getText(2);
        return int(rs.rowCount());
    } catch (const JetError& error) {
        // A file another operator holds is no failed query: it goes on to where the command
        // began, which offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("执行SQL查询语句出错:\n") + DatabaseErrorText(error), MB_ICONERROR);
        return 0;
    }
}

int CCkKm::LoadList(JetDb& db, CCkKmArray& list, int mode, const QString& whereText, const QStringList& whereValues)
{
    Where where{whereText, whereValues};
    // A given WHERE text replaces the mode's condition completely; the mode is then ignored.
    if (whereText.isEmpty())
        where = BuildWhere(mode);
    const QString sql = QStringLiteral("Select KNO,NA,UN From PRG %1 Order By KNO").arg(where.sql);
    try {
        // The record is the row buffer and a copy of it goes into the list. After an engine error
        // midway, the rows read so far stay in the list and count in the result.
        for (JetRecordset rs = db.OpenRecordset(sql, TextValues(where.values)); !rs.isEOF(); rs.moveNext()) {
            KNO = rs.getText(0);
            NA = rs.getText(1);
            UN = rs.getText(2);
            list << *this;
        }
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("执行SQL查询语句出错:\n") + DatabaseErrorText(error), MB_ICONERROR);
    }
    return int(list.size());
}

QString CCkKm::GetParentCode(const QString& code)
{
    const int level = GetCkCodeLevel(code);
    if (level < 0)
        return QString();
    if (level == 0)
        return code.left(1);
    // Cuts the code at the end of the level above. With level lengths 3 and 2, 100102 is at level
    // 1 and keeps 1+3 characters, giving 1001.
    return code.left(CodeLengthAt(Category(code), level - 1));
}

int CCkKm::GetMaxCodeLength(JetDb& db)
{
    const Where where = BuildWhere(1);
    // Max over no rows yields Null, so the iif supplies the code's own length instead. Modify
    // relies on the result to see whether the deepest code still fits after a change of code.
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select iif(Count(*)>0,Max(Len(RTrim(KNO))),%1) From PRG %2").arg(KNO.size()).arg(where.sql),
        TextValues(where.values));
    return rs.isEOF() ? int(KNO.size()) : int(rs.getDouble(0));
}

QString CCkKm::GetNextCode(JetDb& db, bool showMessages)
{
    if (KNO.isEmpty())
        return KNO;
    const int level = GetCkCodeLevel(KNO);
    // Level 5 is the deepest, so a code there has no child level to number.
    if (level < -1 || level > 4)
        return KNO;
    const int width = GetCkLevelLength(Category(KNO), level + 1);
    const Where where = BuildWhere(2);
    // Mid counts from 1, so position size + 1 is the first character of the child segment. For
    // 1001 with children 100101 and 100107 the highest value is 7, and the result becomes 100108
    // at width 2.
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select iif(Count(*)>0,Max(val(Mid(RTrim(KNO),%1))),0) From PRG %2").arg(KNO.size() + 1).arg(where.sql),
        TextValues(where.values));
    const double highest = rs.isEOF() ? 0.0 : rs.getDouble(0);
    // A number that no longer fits the level would be cut to digits already in use.
    if (width <= 0 || highest + 1 >= std::pow(10.0, width)) {
        Show(showMessages, QStringLiteral("本级代码已用完，不能再增加项目科目！"));
        return QString();
    }
    QString segment;
    IntToFixedWidth(int(highest) + 1, segment, width, true);
    return KNO + segment;
}

void CCkKm::LoadDescendants(JetDb& db, CCkKmArray& list, int level)
{
    // An empty code would give an empty condition, and the " And" appended below would then have
    // no WHERE to follow.
    if (KNO.isEmpty())
        return;
    const Where where = BuildWhere(1);
    CCkKmArray found;
    // LoadList overwrites its record, so a copy runs the search and this subject keeps its code
    // for the comparison afterwards.
    CCkKm work(*this);
    work.LoadList(db, found, 1, where.sql + QStringLiteral(" And Len(RTrim(KNO))<=%1").arg(CodeLengthAt(Category(KNO), level)),
                  where.values);
    // A code sorts before every longer code that starts with it, so the subject's own row can only
    // be the first. Rows are collected in a separate list because the caller's list may already
    // hold entries.
    if (KNO.size() > 1 && !found.isEmpty() && found.first().KNO == KNO)
        found.removeFirst();
    list << found;
}

int CCkKm::FindOnlyLeaf(int category, JetDb& db)
{
    CCkKm work(QString::number(category));
    CCkKmArray all;
    work.LoadList(db, all, 1);
    int leaves = 0;
    const CCkKm* leaf = nullptr;
    for (int i = 0; i < all.size(); ++i) {
        // In code order a subject's descendants follow it directly, so looking at the next row is
        // enough. For 1001, 100101, 1002 the first has a child and the other two are leaves, which
        // gives 2.
        const bool hasChild = i + 1 < all.size() && all[i + 1].KNO.startsWith(all[i].KNO);
        if (hasChild)
            continue;
        if (++leaves > 1)
            return 2;
        leaf = &all[i];
    }
    if (!leaf)
        return 0;
    *this = *leaf;
    return 1;
}

// The prefix match also finds split lines booked on any code below this one, the same range that
// Delete removes.
bool CCkKm::IsReferenced(JetDb& db)
{
    return CountOf(db, QStringLiteral("Select Count(*) From PM Where KNO0 Like ? Or KNO1 Like ?"),
                     {KNO + u'*', KNO + u'*'}) > 0;
}

int CCkKm::CheckDelete(JetDb& db, QString& message)
{
    if (!IsReferenced(db))
        return 1;
    message = Quoted(KNO) + QStringLiteral("已被引用，不能删除！");
    return 0;
}

int CCkKm::LoadChildBalances(const QString& subject, const QString& otherProject, const QString& unit, int column,
                             JetDb& db, CCkKmArray& children, QList<double>& amounts, QList<double>& quantities,
                             int& ownLine)
{
    ownLine = 0;
    const int level = GetCkCodeLevel(KNO);
    if (level < -1)
        return 0;
    CCkKm work(*this);
    // The amounts and quantities are sized from this list and share its index. Without children
    // the method returns before touching them.
    if (work.LoadList(db, children, 2) == 0)
        return 0;
    amounts = QList<double>(children.size(), 0.0);
    quantities = QList<double>(children.size(), 0.0);
    int quantityFlag = 0;
    QString name;
    GetProjectInfo(Category(KNO), quantityFlag, name, db);

    // Column 0 pairs with 1 and column 1 with 0.
    const int other = (column + 1) % 2;
    QString sql = QStringLiteral("Select Sum(f*my),Sum(f*nu),Rtrim(KNO%1) From PM Where JC='0' And Cer='' And KNO=?")
                      .arg(column);
    // The values must be added in the order of the question marks in the SQL text, so each
    // optional condition appends its text and its value together.
    QStringList values{subject};
    if (!unit.isEmpty()) {
        sql += QStringLiteral(" And DW=?");
        values << unit;
    }
    if (!otherProject.isEmpty()) {
        sql += QStringLiteral(" And KNO%1=?").arg(other);
        values << otherProject;
    }
    // A category digit gets no prefix condition. The sums then cover every code in the column, and
    // the prefix test in the loop drops those that belong to none of the children.
    if (level >= 0) {
        sql += QStringLiteral(" And KNO%1 Like ?").arg(column);
        values << KNO + u'*';
    }
    sql += QStringLiteral(" Group By Rtrim(KNO%1)").arg(column);
    for (JetRecordset rs = db.OpenRecordset(sql, TextValues(values)); !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(2);
        for (int i = 0; i < children.size(); ++i) {
            // Sums arrive per booked code, which may lie several levels down, and are added to the
            // child whose code they start with. A line on 10010203 thus counts for child 100102.
            if (!code.startsWith(children[i].KNO))
                continue;
            // The running total passes through a fixed format, 2 decimals for amounts and 4 for
            // quantities, before the next sum is added, which keeps binary rounding remainders
            // from piling up.
            amounts[i] = FormatNumberFixed(amounts[i], 2) + rs.getDouble(0);
            quantities[i] = FormatNumberFixed(quantities[i], 4) + rs.getDouble(1);
            if (code == children[i].KNO)
                ownLine = 1;
        }
    }
    // The flag has meaning only for a category that carries quantities, so whatever the loop found
    // is dropped otherwise.
    if (!quantityFlag)
        ownLine = 0;
    return int(children.size());
}

bool CCkKm::Validate(bool showMessages)
{
    // An empty code has no category to look up, so it gets a fixed width; the loop then refuses it
    // as empty. Otherwise the limit is the full length down to level 5.
    const int codeWidth = KNO.isEmpty() ? 16 : CodeLengthAt(Category(KNO), 5);
    const EditField fields[] = {{u"科目代码", "STRING DIGIT", codeWidth, false},
                                {u"科目名称", "MDBSTRING", 40, false},
                                {u"数量单位", "MDBSTRING", 10, true}};
    const QString* values[] = {&KNO, &NA, &UN};
    for (int i = 0; i < 3; ++i) {
        // Trailing blanks are removed from a copy used for the checks, so a name of blanks alone
        // counts as empty. The record's own fields are not changed here.
        QString value = *values[i];
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
        const QString title = QString::fromUtf16(fields[i].title);
        if (value.isEmpty() && !fields[i].mayBeEmpty) {
            Show(showMessages, Quoted(title) + QStringLiteral("不能为空！"));
            return false;
        }
        if (!ValidateTypedText(value, QString(), 0, QString::fromLatin1(fields[i].type), fields[i].width, 0)) {
            Show(showMessages, title + QStringLiteral(" ：") + Quoted(value) + QStringLiteral("不合适！"));
            return false;
        }
    }
    return true;
}

int CCkKm::InsertRow(int options, JetDb& db)
{
    db.Execute(QStringLiteral("Insert Into PRG(KNO,NA,UN) Values(?,?,?)"), {KNO, NA, UN}, options);
    // A separate record counts the rows, because Find would overwrite this one with what it reads.
    // A result of 1 is success, 0 means the row was not stored, and more means a duplicate code.
    CCkKm probe(KNO);
    return probe.Find(db, 0);
}

bool CCkKm::Insert(JetDb& db, bool showMessages)
{
    if (!Validate(showMessages))
        return false;
    JetTransaction transaction(db);
    const int count = InsertRow(dbDenyWrite, db);
    if (count != 1) {
        Show(showMessages, count > 1 ? QStringLiteral("产生重码，不能插入！") : QStringLiteral("插入失败，可能是某些字段不合要求！"));
        return false;
    }
    // The first child takes over the split lines booked on its parent.
    const QString parent = GetParentCode(KNO);
    if (!parent.isEmpty()) {
        CCkKm children(parent);
        // The new row is already in the table, so a count of 1 means it is the only child. With
        // parent 1001 and new code 100101, a line on 1001 moves to 100101. Later children leave
        // the split lines alone.
        if (children.Find(db, 2) == 1)
            RecodeReferences(db, CCkKm(parent));
    }
    transaction.commit();
    return true;
}

bool CCkKm::Modify(JetDb& db, const CCkKm& old, bool showMessages)
{
    if (!Validate(showMessages))
        return false;
    CCkKm work(old.KNO);
    // The old subject may have been removed since the caller read it, so it is looked up again
    // before anything is changed.
    if (work.Find(db, 0) == 0) {
        Show(showMessages, QStringLiteral("源对象") + Quoted(old.KNO) + QStringLiteral("已不存在，不能修改！"));
        return false;
    }
    const int width = CodeLengthAt(Category(KNO), 5);
    // The deepest code in the subtree grows by the same number of characters as the subject. If it
    // has 8 and the subject goes from 4 to 6, the category must allow 10.
    if (width < work.GetMaxCodeLength(db) + KNO.size() - old.KNO.size()) {
        Show(showMessages, QStringLiteral("源对象") + Quoted(old.KNO) + QStringLiteral("修改成") + Quoted(KNO) +
                               QStringLiteral("后代码超长，不能修改！"));
        return false;
    }
    const QString duplicate = QStringLiteral("目标代码") + Quoted(KNO) + QStringLiteral("产生重码，不能修改！");
    JetTransaction transaction(db);
    // The old row goes first so that keeping the same code does not count as a duplicate. Mode 0
    // leaves the descendants in place for RecodeSubtree.
    work.DeleteRows(dbDenyWrite, 0, db);
    if (CodeExists(db, KNO)) {
        Show(showMessages, duplicate);
        return false;
    }
    const int count = InsertRow(dbDenyWrite, db);
    if (count != 1) {
        Show(showMessages, count == 0 ? QStringLiteral("修改失败，可能是某些字段不合要求！") : duplicate);
        return false;
    }
    // IsEqual compares codes only, so a change of name or unit skips the recoding.
    if (!IsEqual(old)) {
        RecodeSubtree(db, old, 1);
        RecodeReferences(db, old);
    }
    transaction.commit();
    return true;
}

// Checks no references and opens no transaction; both are up to the caller. Delete passes mode 1
// for the subtree, Modify mode 0 for the single row.
void CCkKm::DeleteRows(int options, int mode, JetDb& db)
{
    const Where where = BuildWhere(mode);
    db.Execute(QStringLiteral("Delete From PRG ") + where.sql, TextValues(where.values), options);
}

bool CCkKm::Delete(JetDb& db, bool showMessages)
{
    QString message;
    if (!CheckDelete(db, message)) {
        Show(showMessages, message);
        return false;
    }
    JetTransaction transaction(db);
    DeleteRows(dbDenyWrite, 1, db);
    transaction.commit();
    return true;
}

void CCkKm::RecodeSubtree(JetDb& db, const CCkKm& old, int mode)
{
    const Where where = old.BuildWhere(mode);
    // The values follow the question marks: the new prefix for Set, then those of the condition,
    // then the new code to exclude. From 1001 to 1002, 100105 keeps its tail 05 and becomes
    // 100205.
    QStringList values{KNO};
    values << where.values;
    // The row that already carries the new code stays as it is, also when the new code
    // lies below the old one.
    values << KNO;
    db.Execute(QStringLiteral("Update PRG Set KNO=?+Mid(KNO,%1) %2 %3 KNO<>?")
                   .arg(old.KNO.size() + 1)
                   .arg(where.sql, where.sql.isEmpty() ? QStringLiteral("Where") : QStringLiteral("And")),
               TextValues(values), dbFailOnError);
}

void CCkKm::RecodeReferences(JetDb& db, const CCkKm& old)
{
    for (const char* column : {"KNO0", "KNO1"}) {
        const QString c = QString::fromLatin1(column);
        // The tail after the old prefix is kept, so lines on the subject and on codes below it
        // move in one statement per column. It opens no transaction and relies on the caller's.
        db.Execute(QStringLiteral("Update PM Set %1=?+Mid(%1,%2) Where %1 Like ?").arg(c).arg(old.KNO.size() + 1),
                   {KNO, old.KNO + u'*'}, dbFailOnError);
    }
}

bool CCkKm::ChangeLevelLength(JetDb& db, int category, int level, int oldLength, int newLength)
{
    if (oldLength < 0 || newLength < 0)
        return false;
    if (oldLength == newLength)
        return true;
    // The limit applies to the segments of all levels together, without the category digit.
    if (GetCkCodeLengthToLevel(category, 5) + newLength - oldLength > kMaxSegments) {
        VkMessageBox(QStringLiteral("代码长度超界！"), MB_ICONERROR);
        return false;
    }
    // The number of characters before the segment that changes. Level 0 follows the category digit
    // directly.
    const int prefix = level == 0 ? 1 : CodeLengthAt(category, level - 1);
    QString update;
    if (newLength < oldLength) {
        // Only codes that end at this level are compared. They have equal length and leading
        // zeros, so the greatest text is also the greatest number. The lengths come from the
        // loaded structure, which must still be the old one.
        JetRecordset rs = db.OpenRecordset(
            QStringLiteral("Select iif(Count(*)>0,val(Max(Mid(KNO,%1,%2))),-1) From PRG Where KNO Like '%3*' And "
                           "Len(RTrim(KNO))=%4")
                .arg(prefix + 1)
                .arg(GetCkLevelLength(category, level))
                .arg(category)
                .arg(CodeLengthAt(category, level)));
        const double highest = rs.isEOF() ? -1.0 : rs.getDouble(0);
        // No code at this level means there is nothing to rewrite, and the new length is accepted
        // as it is, even 0.
        if (highest < 0)
            return true;
        if (newLength == 0)
            return false;
        // Leading zeros do not count: 012 needs 2 digits and may shrink from 3 to 2, while 123
        // needs 3 and is refused.
        const int digits = highest < 1 ? 0 : int(QString::number(qint64(highest)).size());
        if (newLength < digits) {
            VkMessageBox(QStringLiteral("本级代码长度过小！"), MB_ICONERROR);
            return false;
        }
        // Drops leading characters of the segment and keeps what follows. With prefix 1 and a
        // change from 3 to 2, 1012 becomes 1 + 12 = 112. Deeper codes are longer than the prefix
        // too and change in the same statement.
        update = QStringLiteral("Update PRG Set KNO=Left(KNO,%1)+Mid(KNO,%2) Where KNO Like '%3*' And Len(RTrim(KNO))>%4")
                     .arg(prefix)
                     .arg(prefix + oldLength - newLength + 1)
                     .arg(category)
                     .arg(prefix);
    } else {
        // Inserts zeros in front of the segment, so its number stays the same: from 2 to 3, 112
        // becomes 1 + 0 + 12 = 1012.
        update = QStringLiteral("Update PRG Set KNO=Left(KNO,%1)+'%2'+Mid(KNO,%3) Where KNO Like '%4*' And "
                                "Len(Rtrim(KNO))>%5")
                     .arg(prefix)
                     .arg(QString(newLength - oldLength, u'0'))
                     .arg(prefix + 1)
                     .arg(category)
                     .arg(prefix);
    }
    // The subjects and both project columns of the split lines change together.
    JetTransaction transaction(db);
    db.Execute(update, dbFailOnError);
    QString lines = update;
    // The PM statements are derived from the PRG text by replacing names, KNO to KNO0 first and
    // then KNO0 to KNO1, so all three apply the same rule.
    lines.replace(QStringLiteral("PRG"), QStringLiteral("PM")).replace(QStringLiteral("KNO"), QStringLiteral("KNO0"));
    db.Execute(lines, dbFailOnError);
    lines.replace(QStringLiteral("KNO0"), QStringLiteral("KNO1"));
    db.Execute(lines, dbFailOnError);
    transaction.commit();
    return true;
}

bool CCkKm::Paste(JetDb& destination, JetDb& source, const QString& parent, QString& sourceCode)
{
    JetTransaction transaction(destination);
    // The recursion works on a copy, so the caller's code changes only after the commit.
    QString code = sourceCode;
    if (!PasteTree(destination, source, parent, code))
        return false;
    transaction.commit();
    sourceCode = code;
    return true;
}

// Pastes one subject, then calls itself for each direct child with the new code as parent. It
// leaves the record holding the pasted subject and depends on Paste for the enclosing transaction.
bool CCkKm::PasteTree(JetDb& destination, JetDb& source, const QString& parent, QString& sourceCode)
{
    // Everything below the nearest ancestor the source holds is the segment to paste.
    int ancestor = 1;
    // Tries the longest prefix first. If the source has no ancestor row, everything after the
    // category digit is the segment.
    for (int length = int(sourceCode.size()) - 1; length > 1; --length)
        if (CodeExists(source, sourceCode.left(length))) {
            ancestor = length;
            break;
        }
    // The smallest code below the subject is on its nearest filled level, because a code sorts
    // before its own descendants. Its length then selects the children to load; 0 means there are
    // none.
    JetRecordset rs = source.OpenRecordset(
        QStringLiteral("Select iif(Count(*)>0,Len(Rtrim(Min(KNO))),0) From PRG Where KNO<>? And KNO Like ?"),
        {sourceCode, sourceCode + u'*'});
    const int childLength = rs.isEOF() ? 0 : int(rs.getDouble(0));

    const int level = GetCkCodeLevel(parent) + 1;
    if (level < 0 || level > 5)
        return false;
    QString segment = sourceCode.mid(ancestor);
    // The segment has to be brought to the length of the destination level, which can differ from
    // that of the source level.
    if (!StrToFixedWidth(segment, GetCkLevelLength(Category(parent), level), false))
        return false;
    CCkKm original(sourceCode);
    if (original.Find(source, 0) == 0)
        return false;
    // The children are read before the insert below, so a row added to the same database at this
    // step cannot enter the list.
    CCkKmArray children;
    if (childLength > 0)
        CCkKm(sourceCode).LoadList(source, children, 0, QStringLiteral("Where KNO Like ? And Len(Rtrim(KNO))=%1").arg(childLength),
                          {sourceCode + u'*'});

    const QString target = parent + segment;
    if (!CodeExists(destination, target)) {
        *this = CCkKm(target, original.NA, original.UN);
    } else {
        // A taken code is resolved by numbering a copy only when source and destination are the
        // same database. Between two databases it makes the whole paste fail.
        if (!SameDatabasePath(destination.GetName(), source.GetName()))
            return false;
        CCkKm under(parent);
        const QString next = under.GetNextCode(destination, false);
        if (next.isEmpty())
            return false;
        *this = CCkKm(next, original.NA.startsWith(kCopyPrefix) ? original.NA : kCopyPrefix + original.NA, original.UN);
    }
    if (!Insert(destination, false))
        return false;
    // The code is kept apart from the record because it is the parent for every child pasted
    // below.
    const QString pasted = KNO;
    sourceCode = pasted.mid(1);
    for (const CCkKm& child : children) {
        // PasteTree writes the new code back into its argument, so each child passes a copy.
        QString childCode = child.KNO;
        CCkKm work;
        if (!work.PasteTree(destination, source, pasted, childCode))
            return false;
    }
    return true;
}

void CCkKm::GetProjectNames(QStringList& names, JetDb& db)
{
    CSysCsTabArray rows;
    CSysCsTab(&db).ReadAll(kCkCategoryCs, rows);
    names.clear();
    // An entry's position equals its category digit, so a combo box filled from the list can use
    // its index as the category. The first row with a matching number gives the name.
    for (int n = 0; n < 10; ++n) {
        QString label = QString::number(n);
        for (const CSysCsTab& row : rows)
            if (row.CsN == n) {
                label += row.CsNa;
                break;
            }
        names << label;
    }
}

void CCkKm::FillProjectCombo(QComboBox* combo, JetDb& db)
{
    FillProjectCombos(1, &combo, db);
}

void CCkKm::FillProjectCombos(int count, QComboBox* const* combos, JetDb& db)
{
    QStringList names;
    // The names are read once and shared by all the combo boxes, whose earlier entries are
    // cleared.
    GetProjectNames(names, db);
    for (int i = 0; i < count; ++i) {
        combos[i]->clear();
        combos[i]->addItems(names);
    }
}

void CCkKm::GetProjectInfo(int category, int& quantity, QString& name, JetDb& db)
{
    // Both results are reset first, so a category without a settings row reads as carrying no
    // quantities and having no name.
    quantity = 0;
    name.clear();
    CSysCsTab row;
    if (CSysCsTab(&db).Read(kCkCategoryCs, category, row) != 1)
        return;
    quantity = ScanDecimalInt(row.CsVal);
    name = row.CsNa;
}

void CCkKm::SaveProjectInfo(int category, int quantity, const QString& name, JetDb& db)
{
    CSysCsTab table(&db);
    CSysCsTab row;
    row.Set(kCkCategoryCs, category, name, QString::number(quantity));
    // The row is replaced by deleting and inserting. The transaction keeps the old setting if the
    // insert fails.
    JetTransaction transaction(db);
    table.Delete(kCkCategoryCs, category);
    table.Insert(row);
    transaction.commit();
}
