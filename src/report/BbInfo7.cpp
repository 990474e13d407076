/*
 * Keeps the catalogue of reports and their sub-tables, where a sub-table number such as "1\2"
 * spells out its place below its parent. Entries are loaded, renumbered, deleted and copied, and a
 * change to a number is carried through to the tables that use it and to the entries below it.
 * ChildrenPattern supplies the condition that finds those lower entries. Operations that write do
 * so within a transaction and reach commit() only when they succeed. Two helpers at the end split
 * report keys and numbers into their parts.
 */
#include "report/BbInfo7.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "report/VkbbData.h"

namespace {

// "sSubNo Like 'n\*'": the number, one backslash and anything; the number's own
// characters match only themselves.
QString ChildrenPattern(const QString& subNumber)
{
    // For "1" this matches "1\2" and "1\2\3", but neither "10\1" nor "1" itself; callers that also
    // want the entry add "sSubNo=?". Wildcards are made literal first, then the result is escaped
    // for the quoted SQL text.
    return QStringLiteral("sSubNo Like '%1\\*'").arg(JetEscape(JetLikeLiteral(subNumber)));
}

void Refuse(const char* text, QWidget* parent)
{
    VkMessageBox(QString::fromUtf8(text), MB_OK, QString(), parent);
}

} // namespace

void CBbInfo7::Clear()
{
    nNo = 0;
    sSubNo.clear();
    sNa.clear();
    srptNo.clear();
}

bool CBbInfo7::Load(std::int32_t number, const QString& subNumber, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select rtrim(sNa),rtrim(srptNo) From bbInfo7 Where nNo=? And sSubNo=?"),
        {std::int64_t(number), subNumber});
    // When there is no such row the object keeps its former content, so callers have to look at
    // the return value.
    if (rs.isEOF())
        return false;
    nNo = number;
    sSubNo = subNumber;
    sNa = rs.getText(0);
    srptNo = rs.getText(1);
    return true;
}

// The condition text is attached to the query as it stands, and values fill its "?" marks in
// order. Rows are appended, and the return value is the size of the whole list, including what it
// held before.
int CBbInfo7::LoadList(const QString& whereAndOrder, const JetValues& values, QList<CBbInfo7>& list, JetDb& db)
{
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select nNo,rtrim(sSubNo),rtrim(sNa),rtrim(srptNo) From bbInfo7 ") + whereAndOrder, values);
         !rs.isEOF(); rs.moveNext())
        list.append(CBbInfo7(rs.getLong(0), rs.getText(1), rs.getText(2), rs.getText(3)));
    return int(list.size());
}

int CBbInfo7::FindIn(std::int32_t number, const QString& subNumber, const QList<CBbInfo7>& list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].nNo == number && list[i].sSubNo == subNumber) {
            *this = list[i];
            // On a match the whole entry is copied into this object; when -1 is returned the
            // object is unchanged.
            return int(i);
        }
    }
    return -1;
}

bool CBbInfo7::Update(const CBbInfo7& old, JetDb& db, QWidget* parent) const
{
    // This object holds the new state and old the stored one. Equal entries need no database work
    // and count as success.
    if (*this == old)
        return true;
    JetTransaction transaction(db);
    // An empty sub-table number marks the report itself. Such an entry cannot turn into a
    // sub-table or the reverse; both cases return false.
    if (sSubNo.isEmpty()) {
        if (!old.sSubNo.isEmpty())
            return false;
        ExecOrThrow(db, QStringLiteral("Update bbInfo Set nNo=?,sNa=? Where nNo=?"),
             {std::int64_t(nNo), sNa, std::int64_t(old.nNo)});
        // Counting after the update detects a clash: moving 5 to an existing 7 leaves two rows
        // numbered 7. A count of 0 is refused as well. The return comes before commit().
        if (CountOf(db, QStringLiteral("Select Count(*) From bbInfo Where nNo=?"), {std::int64_t(nNo)}) != 1) {
            Refuse("该报表已存在！", parent);
            return false;
        }
        // Must run before the loop below, which renumbers bbInfo7 too; afterwards the old number
        // would no longer find this row.
        ExecOrThrow(db, QStringLiteral("Update bbInfo7 Set sNa=?,srptNo=? Where nNo=? And sSubNo=''"),
             {sNa, srptNo, std::int64_t(old.nNo)});
        if (nNo != old.nNo) {
            for (int n = 1; n <= 7; ++n)
                ExecOrThrow(db, QStringLiteral("Update bbInfo%1 Set nNo=? Where nNo=?").arg(n),
                     {std::int64_t(nNo), std::int64_t(old.nNo)});
            ExecOrThrow(db, QStringLiteral("Update VKVAR Set nNo=? Where nSoft=3 And nNo=?"),
                 {std::int64_t(nNo), std::int64_t(old.nNo)});
        }
        transaction.commit();
        return true;
    }

    // A sub-table can change its number only within its own report.
    if (nNo != old.nNo || old.sSubNo.isEmpty())
        return false;
    ExecOrThrow(db, QStringLiteral("Update bbInfo7 Set sSubNo=?,sNa=?,srptNo=? \t\t\tWhere nNo=? And sSubNo=?"),
         {sSubNo, sNa, srptNo, std::int64_t(nNo), old.sSubNo});
    if (CountOf(db, QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?"), {std::int64_t(nNo), sSubNo})
        != 1) {
        Refuse("该子表已存在！", parent);
        return false;
    }
    // The longest number still below the old one (its children's) decides whether the move
    // keeps every number within its column.
    int longest = CountOf(db,
                          QStringLiteral("Select iif(Count(*)>0,max(Len(Rtrim(sSubNo))),0) From bbInfo7 Where nNo=? "
                                         "And (sSubNo=? Or %1)")
                              .arg(ChildrenPattern(old.sSubNo)),
                          {std::int64_t(nNo), old.sSubNo});
    // The entry already carries its new number here, so without children the query gives 0 and the
    // old length is used. Moving "1" with a longest child "1\23" to "10" gives 2 + 4 - 1 = 5
    // characters for that child.
    if (longest < 1)
        longest = int(old.sSubNo.size());
    if (sSubNo.size() + longest - old.sSubNo.size() >= kMaxSubNumber + 1) {
        Refuse("修改成目标表号后表号超长！", parent);
        return false;
    }
    if (sSubNo != old.sSubNo) {
        // Mid counts from 1, so old length + 1 is the first character after the old prefix. From
        // "1" to "10", the child "1\2" keeps "\2" and becomes "10\2".
        const QString tail = QStringLiteral("?+Mid(sSubNo,%1,15)").arg(old.sSubNo.size() + 1);
        // bbInfo6 still has rows under the old number itself, so both the entry and its children
        // are matched. In bbInfo7 the entry was changed above, and only its children remain. The
        // new number comes first in the values because its "?" stands in the Set part.
        ExecOrThrow(db,
             QStringLiteral("Update bbInfo6 Set sSubNo=%1 Where nNo=? And (sSubNo=? Or %2)").arg(tail, ChildrenPattern(old.sSubNo)),
             {sSubNo, std::int64_t(nNo), old.sSubNo});
        ExecOrThrow(db, QStringLiteral("Update bbInfo7 Set sSubNo=%1 Where nNo=? And %2").arg(tail, ChildrenPattern(old.sSubNo)),
             {sSubNo, std::int64_t(nNo)});
    }
    transaction.commit();
    return true;
}

void CBbInfo7::Delete(std::int32_t number, const QString& subNumber, JetDb& db)
{
    JetTransaction transaction(db);
    // Deleting a sub-table takes everything below it along. An empty number deletes the whole
    // report from all its tables and its VKVAR rows.
    if (!subNumber.isEmpty()) {
        for (const char* table : {"bbInfo6", "bbInfo7"})
            ExecOrThrow(db,
                 QStringLiteral("Delete From %1 Where nNo=? And (sSubNo=? Or %2)")
                     .arg(QString::fromUtf8(table), ChildrenPattern(subNumber)),
                 {std::int64_t(number), subNumber});
    } else {
        // The empty suffix stands for the table bbInfo itself.
        for (const char* suffix : {"", "1", "2", "3", "4", "5", "6", "7"})
            ExecOrThrow(db, QStringLiteral("Delete From bbInfo%1 Where nNo=?").arg(QString::fromUtf8(suffix)),
                 {std::int64_t(number)});
        ExecOrThrow(db, QStringLiteral("Delete From VKVAR Where nSoft=3 And nNo=?"), {std::int64_t(number)});
    }
    transaction.commit();
}

bool CBbInfo7::CopyReport(std::int32_t sourceNumber, std::int32_t& newNumber, JetDb& target, JetDb& source)
{
    CVkbbData report;
    if (!report.LoadHeaderFromDb(sourceNumber, source))
        return false;
    report.LoadFromDb(sourceNumber, QString(), false, source);
    report.LoadCatalogueEntry(sourceNumber, QString(), source);
    QList<CBbInfo7> subTables;
    // The list of sub-tables is read before anything is written, so the copy cannot find its own
    // new entries when source and target are the same database.
    LoadList(QStringLiteral("Where nNo=? And sSubNo<>''"), {std::int64_t(sourceNumber)}, subTables, source);

    JetTransaction transaction(target);
    newNumber = sourceNumber;
    // The number is kept if it is free in the target. Otherwise the copy gets the highest number
    // plus one, 13 after 12 or 1 for an empty table, and its name gets the prefix unless it
    // already starts with it.
    if (CBbInfo7().Load(sourceNumber, QString(), target)) {
        newNumber = CountOf(target, QStringLiteral("Select 1+iif(Count(*)>0,max(nNo),0) From bbInfo"), {});
        const QString prefix = QStringLiteral("复件_");
        if (!report.sNa.startsWith(prefix))
            report.sNa = prefix + report.sNa;
        report.sTabNa = report.sNa;
    }
    if (!report.SaveToDb(newNumber, QString(), false, target))
        return false;
    // The one report object serves as a buffer: each sub-table is loaded into it under the old
    // number and saved under the new one.
    for (const CBbInfo7& entry : subTables) {
        report.LoadSubTableFromDb(sourceNumber, entry.sSubNo, true, source);
        if (!report.SaveSubTableToDb(newNumber, entry.sSubNo, true, target))
            return false;
    }
    transaction.commit();
    return true;
}

bool CBbInfo7::CopySubTables(std::int32_t sourceNumber, const QString& sourceSubNumber, std::int32_t targetNumber,
                             const QString& targetSubNumber, JetDb& target, JetDb& source)
{
    QList<CBbInfo7> entries;
    // Only entries below the source are taken, not the source entry itself, and only their bbInfo7
    // rows are copied.
    if (sourceSubNumber.isEmpty())
        LoadList(QStringLiteral("Where nNo=? And sSubNo<>''"), {std::int64_t(sourceNumber)}, entries, source);
    else
        LoadList(QStringLiteral("Where nNo=? And ") + ChildrenPattern(sourceSubNumber), {std::int64_t(sourceNumber)},
                 entries, source);

    JetTransaction transaction(target);
    for (const CBbInfo7& entry : entries) {
        // Replaces the source prefix by the target's. Entry "1\2" from source "1" becomes "3\2"
        // under target "3", and "2" under an empty target, where the leading backslash has to go.
        // With an empty source the rest has no backslash, so one is added: "3\1\2".
        QString rest = entry.sSubNo.mid(sourceSubNumber.size());
        if (targetSubNumber.isEmpty() && rest.startsWith(u'\\'))
            rest.remove(0, 1);
        QString number = targetSubNumber;
        if (!targetSubNumber.isEmpty() && sourceSubNumber.isEmpty())
            number += u'\\';
        number += rest;
        // An entry whose new number would be too long is skipped without a message; the others are
        // still copied and the result stays true.
        if (number.size() > kMaxSubNumber)
            continue;
        CBbInfo7 existing;
        const CBbInfo7 copy(targetNumber, number, entry.sNa, entry.srptNo);
        // An entry that already exists under the new number takes over the copied name and srptNo
        // instead of being inserted twice.
        if (existing.Load(targetNumber, number, target))
            copy.Update(existing, target);
        else
            ExecOrThrow(target, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) \t\t\t\tValues(?,?,?,?)"),
                 {std::int64_t(targetNumber), number, entry.sNa, entry.srptNo});
    }
    transaction.commit();
    return true;
}

bool HasSubTableData(std::int32_t number, JetDb& db)
{
    // Only rows in bbInfo6 count; sub-tables that merely have a bbInfo7 entry give false.
    return CountOf(db, QStringLiteral("Select Count(*) From bbInfo6 Where nNo=?"), {std::int64_t(number)}) > 0;
}

void SplitReportKey(const QString& key, std::int32_t& number, QString& subNumber)
{
    // An empty key gives -1, which SplitSubTableNumber treats as no report.
    if (key.isEmpty()) {
        number = -1;
        subNumber.clear();
        return;
    }
    // Only the first backslash separates: "12\3\1" gives 12 and "3\1", and "12" gives 12 with an
    // empty sub-table number.
    const qsizetype slash = key.indexOf(u'\\');
    number = StrToInt(slash < 0 ? key : key.left(slash));
    subNumber = slash < 0 ? QString() : key.mid(slash + 1);
}

void SplitSubTableNumber(QStringList& parts, std::int32_t number, const QString& subNumber)
{
    parts.clear();
    if (number < 0)
        return;
    parts << QString::number(number);
    // The check is needed because splitting an empty string would add one empty part. 12 with
    // "3\1" gives "12", "3", "1".
    if (!subNumber.isEmpty())
        parts += subNumber.split(u'\\');
}
