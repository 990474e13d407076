/*
 * Reads and writes goods documents, settlements, money accounts and opening stock with SQL on the
 * database passed in. Readers run a Select whose column order matches the positions they fetch by,
 * and copy each row into a record. The type number goes through TypeText and is bound as text.
 * Writes that belong together share one JetTransaction committed as the last step, so leaving
 * earlier gives up all of them; the plain deletes by type and number open none, which lets the
 * larger deletes combine them. The year file supplies the operator, the open year and the
 * neighbouring year, and each use copes with its absence.
 */
#include "generator/InvData.h"

#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <cmath>

namespace {

// Stops before From because GdDirSelect still has to add the note columns. The order is fixed by
// TakeHeader, which fetches these columns as positions 0 to 16.
const QString kGdDirColumns = QStringLiteral(
    "Select Rtrim(Yw),Rtrim(GNo),Rtrim(PTT),Rtrim(PT),Rtrim(TT),Rtrim(T),Rtrim(Cer),Rtrim(STT),Rtrim(ST),Rtrim(SCer),"
    "Rtrim(DPY),Rtrim(DNo),Rtrim(FNo),Rtrim(Op0),Rtrim(Op1),Rtrim(Op2),Rtrim(Op3)");

// Complete up to the table name, so callers append " Where ...". TakeSheetHeader fetches the
// columns as positions 0 to 8 in this order.
const QString kMoneySheetDirColumns =
    QStringLiteral("Select RTrim(Yw),RTrim(JTT),RTrim(JT),RTrim(JNo),RTrim(FNo),RTrim(Op2),\t\tRTrim(TT),RTrim(Cer),"
                   "RTrim(Op3) From MoneySheetDir");

QString TypeText(int type)
{
    return QString::number(type);
}

// Null while there are no application services, so callers must test the result before using it.
CVkYearFile* OpenYearFile()
{
    CVkAppServices* services = GetAppServices();
    return services ? services->GetYearFilePtr() : nullptr;
}

// Reads the 17 header texts and the notes of the current row.
void TakeHeader(const JetRecordset& rs, int notes, CGdDirRec& rec)
{
    // A column added to or moved in kGdDirColumns has to change here at the same place, or texts
    // land in the wrong fields without any error.
    QString* fields[] = {&rec.Yw,  &rec.GNo, &rec.PTT, &rec.PT,  &rec.TT,  &rec.T,   &rec.Cer, &rec.STT, &rec.ST,
                         &rec.SCer, &rec.DPY, &rec.DNo, &rec.FNo, &rec.Op0, &rec.Op1, &rec.Op2, &rec.Op3};
    for (int i = 0; i < 17; ++i)
        *fields[i] = rs.getText(i);
    rec.Nt.clear();
    // The notes follow the fixed columns, so Nt0 is position 17 and Nt1 is 18. The count must be
    // the one given to GdDirSelect, or positions outside the row are asked for.
    for (int i = 0; i < notes; ++i)
        rec.Nt << rs.getText(17 + i);
}

// With 2 notes the fixed columns are followed by ",RTrim(Nt0),RTrim(Nt1)". The text ends in "Where
// ", so the caller has to add a condition at once.
QString GdDirSelect(int notes)
{
    QString sql = kGdDirColumns;
    for (int i = 0; i < notes; ++i)
        sql += QStringLiteral(",RTrim(Nt%1)").arg(i);
    return sql + QStringLiteral(" From GdDir Where ");
}

void TakeSheetHeader(const JetRecordset& rs, CMoneySheetDirRec& rec)
{
    QString* fields[] = {&rec.Yw, &rec.JTT, &rec.JT, &rec.JNo, &rec.FNo, &rec.Op2, &rec.TT, &rec.Cer, &rec.Op3};
    for (int i = 0; i < 9; ++i)
        *fields[i] = rs.getText(i);
}

}  // namespace

void CGdDirRec::Clear()
{
    for (QString* field : {&Yw, &GNo, &PTT, &PT, &TT, &T, &Cer, &STT, &ST, &SCer, &DPY, &DNo, &FNo, &Op0, &Op1, &Op2, &Op3})
        field->clear();
    for (QString& note : Nt)
        note.clear();
}

int GdDirNoteCount(int type, JetDb& db)
{
    // Type 3 reads its count from number 43. The stored value is a double: a fraction is cut off,
    // and a negative count becomes 0 so that the loops over notes stay valid.
    const int count = int(CSysCsTab(&db).GetValueDouble(5, 40 + type));
    return count > 0 ? count : 0;
}

int GdDirGetNoteCaptions(const QString& type, QStringList& captions, JetDb& db)
{
    // The captions are a list of their own under 40 + type, while the note count uses the same sum
    // as a number within list 5.
    return CSysCsTab(&db).GetValueList(40 + ScanDecimalInt(type), captions);
}

bool GdDirRead(int type, const QString& number, CGdDirRec& rec, JetDb& db)
{
    const int notes = GdDirNoteCount(type, db);
    rec.Clear();
    // The notes are rebuilt to the count for this type, since the record may come from another
    // one. When no row is found the caller still gets a blank record with the right number of
    // notes.
    rec.Nt = QStringList();
    for (int i = 0; i < notes; ++i)
        rec.Nt << QString();
    JetRecordset rs =
        db.OpenRecordset(GdDirSelect(notes) + QStringLiteral("Yw=? And GNo=?"), {TypeText(type), number});
    if (rs.isEOF())
        return false;
    TakeHeader(rs, notes, rec);
    return true;
}

int GdDirReadList(int type, const QString& tail, CGdDirRecArray& list, JetDb& db)
{
    const int notes = GdDirNoteCount(type, db);
    int count = 0;
    // The tail is pasted between the bound type and the Order By, so it must start with " And" and
    // have its values already quoted. Rows are added to whatever the list holds, and the result
    // counts just the new ones.
    for (JetRecordset rs = db.OpenRecordset(GdDirSelect(notes) + QStringLiteral("Yw=?") + tail + QStringLiteral(" Order By GNo"),
                                            {TypeText(type)});
         !rs.isEOF(); rs.moveNext(), ++count) {
        CGdDirRec rec;
        TakeHeader(rs, notes, rec);
        list.append(rec);
    }
    return count;
}

void GdDirDelete(int type, const QString& number, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From GdDir Where Yw=? And GNo=?"), {TypeText(type), number}, dbFailOnError);
}

void GdDirSetKeeper(int type, const QString& number, bool set, JetDb& db)
{
    CVkYearFile* yearFile = OpenYearFile();
    // Without a year file there is no operator to name, so Op1 is emptied even when set is true.
    const QString keeper = set && yearFile ? yearFile->GetOperatorNo() : QString();
    // Header and lines carry the same Op1, so both updates stand or fall together.
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update GdDir Set Op1=? Where Yw=? And GNo=?"), {keeper, TypeText(type), number},
               dbFailOnError);
    db.Execute(QStringLiteral("Update P3 Set Op1=? Where Yw=? And GNo=?"), {keeper, TypeText(type), number},
               dbFailOnError);
    transaction.commit();
}

void GdDirDeleteDocument(int type, const QString& number, JetDb& db)
{
    JetTransaction transaction(db);
    GdDirDelete(type, number, db);
    P3DeleteLines(type, number, db);
    // The empty year makes MoneySheetDeleteForDocument take the open year. Other types leave the
    // settlement lines alone; without this test, its modulo would let type 6 remove lines stored
    // for type 0.
    if (type == 0 || type == 1)
        MoneySheetDeleteForDocument(type, number, QString(), db);
    transaction.commit();
}

// Appends without clearing, unlike MoneySheetReadLines, so a caller that reuses its list must
// empty it first.
int P3ReadLines(int type, const QString& number, QList<CP3LineRec>& lines, JetDb& db)
{
    int count = 0;
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select Trim(CNo),Trim(KNo),Trim(MRY),Trim(FNO),F,Nu,My,Mym,MyPercent,Mys,Tax From P3 "
                            "Where Yw=? And GNo=? Order By Rn"),
             {TypeText(type), number});
         !rs.isEOF(); rs.moveNext(), ++count) {
        CP3LineRec line;
        line.CNo = rs.getText(0);
        line.KNo = rs.getText(1);
        line.MRY = rs.getText(2);
        line.FNO = rs.getText(3);
        line.F = rs.getLong(4);
        line.Nu = rs.getDouble(5);
        line.My = rs.getDouble(6);
        line.Mym = rs.getDouble(7);
        line.MyPercent = rs.getDouble(8);
        line.Mys = rs.getDouble(9);
        line.Tax = rs.getDouble(10);
        lines.append(line);
    }
    return count;
}

void P3DeleteLines(int type, const QString& number, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From P3 Where Yw=? And GNo=?"), {TypeText(type), number}, dbFailOnError);
}

int GetLastCostMonth(JetDb& db)
{
    // Max over no rows yields Null rather than a number, so the rows are counted first.
    if (ExecScalarLong(db, QStringLiteral("SELECT Count(*) FROM SysCsTab Where Cs=6")) < 1)
        return 0;
    return ExecScalarLong(db, QStringLiteral("SELECT max(CsN) FROM SysCsTab Where Cs=6"));
}

int InvReadOperators(CVkStringTripleArray& list, JetDb& db)
{
    int count = 0;
    for (JetRecordset rs =
             db.OpenRecordset(QStringLiteral("Select RTrim(Opno),RTrim(Na) From Opr Where RTrim(Opno)<>'101' Order By Opno"));
         !rs.isEOF(); rs.moveNext(), ++count)
        list.append({rs.getText(0), rs.getText(1), QString()});
    return count;
}

int MoneySheetDirRead(int type, const QString& number, CMoneySheetDirRec& rec, JetDb& db)
{
    JetRecordset rs =
        db.OpenRecordset(kMoneySheetDirColumns + QStringLiteral(" Where Yw=? And JNo=?"), {TypeText(type), number});
    if (rs.isEOF())
        return 0;
    TakeSheetHeader(rs, rec);
    return 1;
}

int MoneySheetDirReadList(int type, const QString& tail, CMoneySheetDirRecArray& list, JetDb& db)
{
    // Clearing first means the returned size is also the number of rows read.
    list.clear();
    for (JetRecordset rs = db.OpenRecordset(kMoneySheetDirColumns + QStringLiteral(" Where Yw=?") + tail
                                                + QStringLiteral(" Order By JNo"),
                                            {TypeText(type)});
         !rs.isEOF(); rs.moveNext()) {
        CMoneySheetDirRec rec;
        TakeSheetHeader(rs, rec);
        list.append(rec);
    }
    return int(list.size());
}

// The type is reduced here but not in MoneySheetDirRead: type 7 deletes sheets stored under "1".
void MoneySheetDirDelete(int type, const QString& number, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From MoneySheetDir Where Yw=? And JNo=?"), {TypeText(type % 6), number},
               dbFailOnError);
}

int MoneySheetReadLines(int type, const QString& number, CMoneySheetRecArray& lines, JetDb& db)
{
    lines.clear();
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select RTrim(FNo),RTrim(KNo),RTrim(PY),RTrim(PTT),RTrim(PT),RTrim(GNo),\t\tF,My From "
                            "MoneySheet Where Yw=? And JNo=? Order By GNo"),
             {TypeText(type), number});
         !rs.isEOF(); rs.moveNext()) {
        CMoneySheetRec line;
        line.FNo = rs.getText(0);
        line.KNo = rs.getText(1);
        line.PY = rs.getText(2);
        line.PTT = rs.getText(3);
        line.PT = rs.getText(4);
        line.GNo = rs.getText(5);
        line.F = rs.getLong(6);
        line.My = rs.getDouble(7);
        lines.append(line);
    }
    return int(lines.size());
}

void MoneySheetDelete(int type, const QString& number, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From MoneySheet Where Yw=? And JNo=?"), {TypeText(type % 6), number},
               dbFailOnError);
}

void MoneySheetDeleteSheet(int type, const QString& number, JetDb& db)
{
    JetTransaction transaction(db);
    MoneySheetDirDelete(type, number, db);
    MoneySheetDelete(type, number, db);
    transaction.commit();
}

void MoneySheetDeleteForDocument(int type, const QString& number, const QString& year, JetDb& db)
{
    // Passing the year through a number gives it one spelling before it is compared as text. An
    // empty year is replaced below by the open one, or by 0 when there is no year file.
    int py = ScanDecimalInt(year);
    if (year.isEmpty()) {
        CVkYearFile* yearFile = OpenYearFile();
        py = yearFile ? yearFile->GetYear() : 0;
    }
    const int kind = type % 6;
    // The sign belongs to the reduced type: type 6 becomes 0 and gets -1, type 7 becomes 1 and
    // gets +1. Lines of the same document number with the other sign are kept.
    const int f = kind == 0 ? -1 : 1;
    db.Execute(QStringLiteral("Delete From MoneySheet Where Yw=? And PY=?\t\tAnd GNo=? And F=?"),
               {TypeText(kind), QString::number(py), number, std::int64_t(f)}, dbFailOnError);
}

int MoneyDirReadAll(CVkStringTripleArray& list, JetDb& db)
{
    int count = 0;
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select Trim(KNO),RTrim(NA),Trim(MNO) From MoneyDir Order By KNo,MNo"));
         !rs.isEOF(); rs.moveNext(), ++count)
        list.append({rs.getText(0), rs.getText(1), rs.getText(2)});
    return count;
}

int FindTripleByCode(const QString& code, const CVkStringTripleArray& list)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].s1 == code)
            return i;
    return -1;
}

void MoneyDirNextCode(QString& code, JetDb& db)
{
    // An empty table has no highest code to build on, so numbering starts at 1.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From MoneyDir")) == 0) {
        code = QStringLiteral("1");
        return;
    }
    const double highest = ExecScalarDouble(db, QStringLiteral("Select Max(Val(KNO)) From MoneyDir"));
    // A highest code of 12 proposes "13", and so does 12.5. From 9999 on the proposal stays
    // "9999", which may be taken already; MoneyDirInsert then refuses it by its count.
    const double next = std::floor(highest) + 1;
    code = QString::number(next > 9999 ? 9999 : int(next));
}

bool MoneyDirInsert(const CVkStringTriple& account, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into MoneyDir(KNo,Na,MNo) Values(?,?,?)"), {account.s1, account.s2, account.s3},
               dbDenyWrite);
    // The count is taken after the insert and inside the transaction: 2 means the code existed
    // before, 0 that no row was added. Returning here skips the commit.
    if (CountOf(db, QStringLiteral("Select Count(*) From MoneyDir Where KNO=?"), {account.s1}) != 1)
        return false;
    transaction.commit();
    return true;
}

bool MoneyDirUpdate(const QString& oldCode, const CVkStringTriple& account, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update MoneyDir Set KNo=?,Na=?,MNo=? Where KNo=?"),
               {account.s1, account.s2, account.s3, oldCode}, dbDenyWrite);
    // Settlement lines refer to an account by its code and must follow a rename. A count of 2
    // shows that the new code belonged to another account, 0 that no account had the old one; the
    // return before the commit gives up both updates.
    if (account.s1 != oldCode) {
        db.Execute(QStringLiteral("Update MoneySheet Set KNo=? Where KNo=?"), {account.s1, oldCode}, dbDenyWrite);
        if (CountOf(db, QStringLiteral("Select Count(*) From MoneyDir Where KNO=?"), {account.s1}) != 1)
            return false;
    }
    transaction.commit();
    return true;
}

bool MoneyDirDelete(const QString& code, JetDb& db)
{
    if (CountOf(db, QStringLiteral("Select Count(*) From MoneySheet Where KNO=?"), {code}) > 0)
        return false;
    db.Execute(QStringLiteral("Delete From MoneyDir Where KNO=?"), {code}, dbFailOnError);
    return true;
}

int P3ReadOpening(const QString& warehouse, const QString& goods, CQtyAmount& out, JetDb& db)
{
    // Zeroed first, so that a missing row reads as no stock and not as the caller's earlier
    // values.
    out = CQtyAmount();
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select F*NU,F*MY From P3 Where (GNO='' Or GNO=NULL) And KNO=? And CNO=?"), {goods, warehouse});
    if (rs.isEOF())
        return 0;
    out.qty = rs.getDouble(0);
    out.amount = rs.getDouble(1);
    return 1;
}

// Adds one total to out for each item, in item order, behind whatever out already holds. Each
// opening row is credited to the first item that covers its code, so the order of items decides
// the result when both a class and its members are listed.
void P3ReadOpeningByPrefix(const QString& warehouse, const QString& prefix, const QList<CGoodsItemKey>& items,
                           QList<CQtyAmount>& out, JetDb& db)
{
    for (int i = 0; i < items.size(); ++i)
        out.append(CQtyAmount());
    // With 2 totals present and 3 items, out grows to 5 and the totals of this call start at index
    // 2.
    const int first = int(out.size() - items.size());
    QString sql = QStringLiteral("Select Trim(KNO),F*MY,F*NU From P3 Where (GNO='' Or GNO=NULL)");
    JetValues params;
    if (!prefix.isEmpty()) {
        sql += QStringLiteral(" And (KNO=? Or KNO Like ?)");
        params.push_back(prefix);
        // The hyphen keeps the match on whole code parts: prefix "01" takes "01" and "01-02" but
        // not "012". The star is Jet's wildcard and is added after the prefix has been escaped.
        params.push_back(JetLikeLiteral(prefix) + QStringLiteral("-*"));
    }
    sql += QStringLiteral(" And CNO=? Order By KNO");
    params.push_back(warehouse);
    for (JetRecordset rs = db.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(0);
        for (int i = 0; i < items.size(); ++i) {
            const QString& item = items[i].KNO;
            // The same rule as in the query, tested per item: the code itself, or one that
            // continues it with a hyphen.
            if (code == item || (code.startsWith(item) && code.mid(item.size(), 1) == u"-")) {
                CQtyAmount& pair = out[first + i];
                pair.amount += rs.getDouble(1);
                pair.qty += rs.getDouble(2);
                // A class reports an amount only. Its quantity is put back to 0 after each row,
                // while the amount keeps adding up.
                if (items[i].ISGOODS == u"0")
                    pair.qty = 0.0;
                // Stopping at the first match keeps a row from being counted under two items.
                break;
            }
        }
    }
}

void P3SaveOpening(const QString& warehouse, const QString& date, const QString& text, const QString& operatorNo,
                   const QString& goods, double quantity, double amount, JetDb& db)
{
    JetTransaction transaction(db);
    // Removing the old row first lets one insert serve both new and changed entries, and an entry
    // of nothing needs no further step.
    db.Execute(QStringLiteral("Delete From P3 Where KNO=? And CNO=? And (GNO='' Or GNO=NULL)"), {goods, warehouse},
               dbFailOnError);
    // Absolute values keep opposite signs from cancelling: quantity -2 with amount 2 gives 4 and
    // is stored.
    if (std::fabs(quantity) + std::fabs(amount) > 0.00001) {
        CVkYearFile* yearFile = OpenYearFile();
        // The summary text says "carried over from last year" when the year file names an adjacent
        // year's path, otherwise "opening balance".
        const bool carried = yearFile && !yearFile->GetAdjacentYearPath(true).isEmpty();
        const QString summary = carried ? QStringLiteral("上 年 结 转") : QStringLiteral("期 初 余 额");
        // F is stored as 1 because the readers multiply by it, so F*NU and F*MY give back the
        // quantity and amount entered. The empty GNO is what marks the row as opening stock.
        db.Execute(QStringLiteral("Insert Into P3(YW,GNO,PTT,PT,TT,T,CER,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,"
                                  "MyPercent,MYS,TAX,RN) Values('','','01',?,'01',?,'','',?,?,?,?,?,?,?,?,1,?,0,0,0,0,0)"),
                   {date, text, operatorNo, operatorNo, operatorNo, operatorNo, warehouse, goods, summary,
                    RoundDecimals(quantity, 6), RoundAmount(amount)},
                   dbFailOnError);
    }
    transaction.commit();
}
