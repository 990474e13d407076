/*
 * Reads and writes the warehouse rows of table GdLib, with SQL built for the attribute columns in
 * use. The readers ask GdLibAttributeCount first and take fields by position, so the column order
 * in a query and in its loop must agree. Insert and update count the rows of the code before they
 * commit; delete first looks for references in P3 and BenToZw.
 */
#include "generator/GdLib.h"

#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

#include <algorithm>

namespace {

// The leading comma lets the text follow another column directly: 2 gives ",RTrim(Nt0),RTrim(Nt1)"
// and 0 gives nothing.
QString AttributeColumns(int n)
{
    QString columns;
    for (int i = 0; i < n; ++i)
        columns += QStringLiteral(",RTrim(Nt%1)").arg(i);
    return columns;
}

}  // namespace

int GdLibAttributeCount(JetDb& db)
{
    const int n = int(CSysCsTab(&db).GetValueDouble(5, 10));
    // Nt0 to Nt9 are the columns GdLibInsert writes, so a larger stored number must not reach the
    // queries as Nt10.
    return std::clamp(n, 0, 10);
}

bool GdLibRead(const QString& code, CGdLibRec& rec, JetDb& db)
{
    const int n = GdLibAttributeCount(db);
    // Sized before the query, so an unknown code still leaves n empty texts, with Na as it was.
    rec.Nt = QStringList();
    for (int i = 0; i < n; ++i)
        rec.Nt << QString();
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select RTrim(Na)") + AttributeColumns(n) + QStringLiteral(" From GdLib Where Kno=?"), {code});
    if (rs.isEOF())
        return false;
    rec.Na = rs.getText(0);
    for (int i = 0; i < n; ++i)
        rec.Nt[i] = rs.getText(1 + i);
    return true;
}

int GdLibReadAll(CGdLibRecArray& list, JetDb& db)
{
    const int n = GdLibAttributeCount(db);
    int count = 0;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select RTrim(KNo),RTrim(Na)") + AttributeColumns(n)
                                            + QStringLiteral(" From GdLib Order by Kno"));
         !rs.isEOF(); rs.moveNext(), ++count) {
        CGdLibRec rec;
        rec.KNo = rs.getText(0);
        rec.Na = rs.getText(1);
        for (int i = 0; i < n; ++i)
            rec.Nt << rs.getText(2 + i);
        list.append(rec);
    }
    return count;
}

bool GdLibInsert(const CGdLibRec& rec, JetDb& db)
{
    QString columns = QStringLiteral("Insert Into GdLib(Kno,Na");
    QString values = QStringLiteral(") Values(?,?");
    JetValues params{rec.KNo, rec.Na};
    for (int i = 0; i < 10; ++i) {
        columns += QStringLiteral(",Nt%1").arg(i);
        values += QStringLiteral(",?");
        // A record with fewer than ten texts is filled up with empty ones, so each placeholder has
        // its value.
        params.push_back(i < rec.Nt.size() ? rec.Nt[i] : QString());
    }
    JetTransaction transaction(db);
    db.Execute(columns + values + u')', params);
    // The row must be there, and alone: a refused or a second row is no insert.
    if (CountOf(db, QStringLiteral("Select Count(*) From GdLib Where KNo=?"), {rec.KNo}) != 1)
        return false;
    transaction.commit();
    return true;
}

bool GdLibDelete(const QString& code, JetDb& db)
{
    if (CountOf(db, QStringLiteral("Select Count(*) From P3 Where CNo=?"), {code}) > 0
        || CountOf(db, QStringLiteral("Select Count(*) From BenToZw Where CNo=?"), {code}) > 0)
        return false;
    db.Execute(QStringLiteral("Delete From GdLib Where KNo=?"), {code}, dbFailOnError);
    return true;
}

bool GdLibUpdate(const CGdLibRec& oldRec, const CGdLibRec& newRec, JetDb& db)
{
    if (oldRec == newRec)
        return true;
    JetTransaction transaction(db);
    // References move together with the code. Changing 03 to an existing 05 would leave two rows
    // 05; the count below then returns before the commit, and the moved references go back too.
    if (newRec.KNo != oldRec.KNo) {
        const JetValues codes{newRec.KNo, oldRec.KNo};
        db.Execute(QStringLiteral("Update P3 Set CNo=? Where CNo=?"), codes, dbFailOnError);
        db.Execute(QStringLiteral("Update BenToZw Set CNo=? Where CNo=?"), codes, dbFailOnError);
        db.Execute(QStringLiteral("Update GdLib Set KNo=? Where KNo=?"), codes, dbFailOnError);
    }
    if (CountOf(db, QStringLiteral("Select Count(*) From GdLib Where KNo=?"), {newRec.KNo}) != 1)
        return false;
    QString sql = QStringLiteral("Update GdLib Set Na=?");
    JetValues params{newRec.Na};
    // Columns beyond the record's own texts are not named and keep their stored values.
    for (int i = 0; i < newRec.Nt.size() && i < 10; ++i) {
        sql += QStringLiteral(",Nt%1=?").arg(i);
        params.push_back(newRec.Nt[i]);
    }
    params.push_back(newRec.KNo);
    db.Execute(sql + QStringLiteral(" Where Kno=?"), params, dbFailOnError);
    transaction.commit();
    return true;
}

int GdLibIndexOf(const QString& code, JetDb& db)
{
    // With codes 01, 03 and 05, code 03 counts 2 and gives position 1; a missing 04 also gives 1,
    // the nearest lower row.
    const long count = CountOf(db, QStringLiteral("Select Count(*) From GdLib Where KNo<=?"), {code});
    return count < 1 ? -1 : int(count - 1);
}
