/*
 * Keeps the rows of CkDw, each a unit code, name and folder, and recodes the DW column of PM when
 * a code changes. One object serves as record and cursor alike: loading fills its fields, and
 * Insert and Modify write those fields back. Insert, Modify and Delete write first and test
 * afterwards inside their transaction, so returning before the commit is what undoes a refused
 * change.
 */
#include "split/CkDw.h"

#include "data/NumberText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkType.h"
#include "ui/VkWaitBox.h"

namespace {

double Scalar(JetDb& db, const QString& sql, const JetValues& values = {})
{
    JetRecordset rs = db.OpenRecordset(sql, values);
    return rs.isEOF() ? 0.0 : rs.getDouble(0);
}

long UnitCount(JetDb& db, const QString& code)
{
    return long(Scalar(db, QStringLiteral("Select Count(*) From CkDw Where KNO=?"), {code}));
}

} // namespace

void CCkDw::Clear()
{
    KNO.clear();
    NA.clear();
    Path.clear();
}

QString CCkDw::NextCode(JetDb& db) const
{
    // Counts on from the numeric maximum, so gaps stay unused: 007 and 012 give 13, written as 013
    // for length 3.
    const double next = Scalar(db, QStringLiteral("Select iif(Count(*)>0,Max(val(KNO))+1,1) From CkDw"));
    // A number wider than the code length would be cut to a code already in use.
    QString code;
    if (next > 2147483647.0 || IntToFixedWidth(int(next), code, GetCkUnitCodeLength(), true) != 1)
        return QString();
    return code;
}

int CCkDw::LoadList(CCkDwArray& list, JetDb& db, const QString& where, const QStringList& whereValues)
{
    JetValues values;
    for (const QString& v : whereValues)
        values.emplace_back(v);
    // The WHERE text goes in as it stands, its own Where keyword included, with one ? for each
    // bound value in order.
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select Rtrim(KNO),Rtrim(NA),Rtrim(Path) From CkDw %1 Order By KNO").arg(where), values);
         !rs.isEOF(); rs.moveNext()) {
        KNO = rs.getText(0);
        NA = rs.getText(1);
        Path = rs.getText(2);
        list << *this;
    }
    return int(list.size());
}

bool CCkDw::Load(const QString& code, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Rtrim(NA),Rtrim(Path) From CkDw Where KNO=?"), {code});
    if (rs.isEOF())
        return false;
    KNO = code;
    NA = rs.getText(0);
    Path = rs.getText(1);
    return true;
}

int CCkDw::Insert(JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into CkDw(KNO,NA,Path) Values(?,?,?)"), {KNO, NA, Path}, dbDenyWrite);
    // Counted after the write: 2 means another row already had the code.
    if (UnitCount(db, KNO) != 1) {
        VkMessageBox(QStringLiteral("该代码已被使用！"), MB_ICONERROR);
        return 0;
    }
    transaction.commit();
    return 1;
}

int CCkDw::Modify(const QString& oldCode, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update CkDw Set KNO=?,NA=?,Path=? Where KNO=?"), {KNO, NA, Path, oldCode}, dbDenyWrite);
    // Still 1 when the code is unchanged; 2 when another unit holds the new code, 0 when no row
    // matched the old one and none has the new.
    if (UnitCount(db, KNO) != 1) {
        VkMessageBox(QStringLiteral("目标代码已存在！"), MB_ICONERROR);
        return 0;
    }
    // Own and reported-in lines follow the unit in the same transaction: a failure here
    // leaves the unit under its old code too.
    if (KNO != oldCode)
        db.Execute(QStringLiteral("Update PM Set DW=? Where DW=?"), {KNO, oldCode}, dbFailOnError);
    transaction.commit();
    return 1;
}

int CCkDw::Delete(const QString& code, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From CkDw Where KNO=?"), {code}, dbDenyWrite);
    if (Scalar(db, QStringLiteral("Select Count(*) From PM Where DW=?"), {code}) > 0) {
        VkMessageBox(QStringLiteral("此单位已被引用！"), MB_ICONERROR);
        return 0;
    }
    transaction.commit();
    return 1;
}

int CCkDw::ChangeCodeLength(int oldLength, int newLength, JetDb& db)
{
    if (newLength < oldLength) {
        // Codes of one fixed width sort as text in numeric order, so Max(KNO) is the greatest
        // number. Going from 4 to 2, 0012 has two digits and passes, while 0123 has three and is
        // refused.
        const double greatest = Scalar(db, QStringLiteral("Select iif(Count(*)>0,val(Max(KNO)),0) From CKDW"));
        if (newLength < QString::number(qint64(greatest)).size()) {
            VkMessageBox(QStringLiteral("单位或部门代码的长度过小！"), MB_ICONERROR);
            return 0;
        }
    }
    CVkWaitBox wait;
    JetTransaction transaction(db);
    if (newLength < oldLength) {
        // From 4 to 2 this is 3, and Mid keeps 0012 from its third character: 12. The check above
        // sees to it that units lose leading zeros only.
        const QString cut = QString::number(oldLength - newLength + 1);
        db.Execute(QStringLiteral("Update CKDW Set KNO=Mid(KNO,%1)").arg(cut), dbFailOnError);
        db.Execute(QStringLiteral("Update PM Set DW=Mid(DW,%1) Where DW<>''").arg(cut), dbFailOnError);
    } else if (newLength > oldLength) {
        const QString zeros(newLength - oldLength, u'0');
        db.Execute(QStringLiteral("Update CKDW Set KNO=?+KNO"), {zeros}, dbFailOnError);
        // Lines with no unit keep their empty DW; padding would turn it into a code of zeros.
        db.Execute(QStringLiteral("Update PM Set DW=?+DW Where DW<>''"), {zeros}, dbFailOnError);
    }
    transaction.commit();
    return 1;
}

int CCkDw::LoadSingleUnit(JetDb& db)
{
    const double count = Scalar(db, QStringLiteral("Select Count(*) From CKDW"));
    if (count > 1)
        return 2;
    if (count <= 0)
        return 0;
    CCkDwArray units;
    CCkDw work;
    // The list is read into a separate object, so this record stays unchanged unless a unit is
    // found.
    if (work.LoadList(units, db) == 0)
        return 0;
    *this = units.first();
    return 1;
}
