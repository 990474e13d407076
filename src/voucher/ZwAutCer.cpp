/*
 * Stores numbered entry templates and their lines in the tables AutDir and AutCer and moves them
 * between databases. A number arrives as text, passes through TemplateNumberValue and is bound as
 * an integer, so a bad text stops a method before it reaches SQL. The writers share one pattern:
 * open a JetTransaction, write, count the rows with the new number, and commit unless the count
 * shows a clash. AutCer rows hang on their template by N alone, so renumbering, deleting and
 * copying a template handle both tables inside one transaction.
 */
#include "voucher/ZwAutCer.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

#include <cstdlib>
#include <limits>

namespace {

std::int64_t Bound(long value)
{
    return std::int64_t(value);
}

} // namespace

// Trims first, so " 007 " gives 7, while "", "0", "-3" and "1a" give -1. The limit of 10 digits
// keeps toLongLong from overflowing: "9999999999" still converts and is then refused as above
// 2147483647.
long TemplateNumberValue(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 10 || !IsAllDigits(digits))
        return -1;
    const qint64 value = digits.toLongLong();
    if (value < 1 || value > std::numeric_limits<std::int32_t>::max())
        return -1;
    return long(value);
}

int CZwAutDirArray::Add(const CZwAutDir& record)
{
    append(record);
    return int(size()) - 1;
}

int CZwAutCerArray::Add(const CZwAutCer& line)
{
    append(line);
    return int(size()) - 1;
}

void CZwAutDir::Clear()
{
    N.clear();
    NA.clear();
    bz = 0;
}

QString CZwAutDir::Load(const QString& number, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    if (n < 0)
        return QString();
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select RTrim(NA),RTrim(bz) From AutDir Where N=?"), {Bound(n)});
    if (rs.isEOF())
        return QString();
    // N is rewritten in plain decimal form, so a template loaded as "007" holds "7", the form
    // LoadAll produces and FindIndex compares as text.
    N = QString::number(n);
    NA = rs.getText(0);
    bz = StrToInt(rs.getText(1));
    return NA;
}

int CZwAutDir::LoadAll(CZwAutDirArray& records, JetDb& db)
{
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select N,RTrim(NA),RTrim(bz) From AutDir Order By N"));
         !rs.isEOF(); rs.moveNext()) {
        CZwAutDir record;
        record.N = QString::number(rs.getLong(0));
        record.NA = rs.getText(1);
        record.bz = StrToInt(rs.getText(2));
        records.Add(record);
    }
    return int(records.size());
}

int CZwAutDir::FindIndex(const QString& number, const CZwAutDirArray& records)
{
    for (int i = 0; i < records.size(); ++i)
        if (records[i].N == number)
            return i;
    return 0;
}

int CZwAutDir::NextNumber(JetDb& db)
{
    // Max over an empty table is Null, so iif puts 0 in its place and the first number becomes 1;
    // with 12 as the highest the result is 13.
    return int(CountOf(db, QStringLiteral("Select iif(Count(*)>0,Max(N),0) From AutDir"), {})) + 1;
}

bool CZwAutDir::Insert(JetDb& db) const
{
    const long n = TemplateNumberValue(N);
    if (n < 0)
        return false;
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into AutDir(N,NA,bz) Values(?,?,?)"), {Bound(n), NA, QString::number(bz)},
               dbDenyWrite | dbFailOnError);
    // The new row is already in the table here, so a free number counts 1 and a taken one 2 or
    // more. Returning without commit gives up the insert.
    if (CountOf(db, QStringLiteral("Select Count(*) From AutDir Where N=?"), {Bound(n)}) >= 2)
        return false;
    transaction.commit();
    return true;
}

bool CZwAutDir::Update(const QString& oldN, JetDb& db) const
{
    const long n = TemplateNumberValue(N);
    const long old = TemplateNumberValue(oldN);
    if (n < 0 || old < 0)
        return false;
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update AutDir Set N=?,NA=?,bz=? Where N=?"), {Bound(n), NA, QString::number(bz), Bound(old)},
               dbDenyWrite | dbFailOnError);
    // Keeping the number counts 1, the row itself; moving template 3 onto an existing 5 counts 2,
    // and the method leaves without committing.
    if (CountOf(db, QStringLiteral("Select Count(*) From AutDir Where N=?"), {Bound(n)}) > 1)
        return false;
    // The lines follow their template in the same transaction, so a renumbered template never
    // loses them to a failure in between.
    if (n != old)
        db.Execute(QStringLiteral("Update AutCer Set N=? Where N=?"), {Bound(n), Bound(old)}, dbFailOnError);
    transaction.commit();
    return true;
}

void CZwAutDir::Delete(const QString& number, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    if (n < 0)
        return;
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From AutDir Where N=?"), {Bound(n)}, dbFailOnError);
    db.Execute(QStringLiteral("Delete From AutCer Where N=?"), {Bound(n)}, dbFailOnError);
    transaction.commit();
}

bool CZwAutDir::CopyFrom(const QString& number, JetDb& target, JetDb& source)
{
    CZwAutDir record;
    if (record.Load(number, source).isEmpty())
        return false;
    CZwAutCerArray lines;
    CZwAutCerArray::LoadTemplate(record.N, lines, source);
    // The source rows are read before the target's transaction opens, so it spans just the writes.
    JetTransaction transaction(target);
    if (!record.Insert(target))
        return false;
    // A line the target refuses (a number the source holds twice) is left out; an engine
    // error takes the whole template back.
    for (const CZwAutCer& line : lines)
        CZwAutCer::Insert(record.N, line, target);
    transaction.commit();
    return true;
}

void CZwAutCer::Clear()
{
    RN.clear();
    MRY.clear();
    KNO.clear();
    direction = 1;
    choice = 0;
    FML.clear();
    FMLNU.clear();
}

namespace {

// `first` is the column of MRY, since one caller selects RN ahead of it and the other does not;
// KNO, F, FML and FMLNU must follow in that order. RN is left for the caller to fill.
CZwAutCer LineFromRow(const JetRecordset& rs, int first)
{
    CZwAutCer line;
    line.MRY = rs.getText(first);
    line.KNO = rs.getText(first + 1);
    // A Null F reads as 1, debit with all sub-subjects. For -2 the sign gives direction -1 and 2 -
    // 1 = 1 gives choice 1; 0 or 3 falls back to choice 0.
    const int f = rs.isNull(first + 2) ? 1 : rs.getLong(first + 2);
    line.direction = SignOfInt(f) < 0 ? -1 : 1;
    line.choice = std::abs(f) - 1 == 1 ? 1 : 0;
    line.FML = rs.getText(first + 3);
    line.FMLNU = rs.getText(first + 4);
    return line;
}

} // namespace

int CZwAutCerArray::LoadTemplate(const QString& number, CZwAutCerArray& lines, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    if (n < 0)
        return 0;
    // Counted apart from lines.size(), because the caller's array may already hold lines.
    int read = 0;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select RN,RTrim(MRY),Trim(KNO),F,Trim(FML),Trim(FMLNU) "
                                                           "From AutCer Where N=? Order By RN"),
                                            {Bound(n)});
         !rs.isEOF(); rs.moveNext()) {
        CZwAutCer line = LineFromRow(rs, 1);
        line.RN = QString::number(rs.getLong(0));
        lines.Add(line);
        ++read;
    }
    return read;
}

bool CZwAutCer::Insert(const QString& number, const CZwAutCer& line, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    const long rn = TemplateNumberValue(line.RN);
    if (n < 0 || rn < 0)
        return false;
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into AutCer(N,RN,MRY,KNO,F,FML,FMLNU) Values(?,?,?,?,?,?,?)"),
               {Bound(n), Bound(rn), line.MRY, line.KNO, std::int64_t(line.StoredF()), line.FML, line.FMLNU},
               dbDenyWrite | dbFailOnError);
    if (CountOf(db, QStringLiteral("Select Count(*) From AutCer Where N=? And RN=?"), {Bound(n), Bound(rn)}) >= 2)
        return false;
    transaction.commit();
    return true;
}

// Number and content are rewritten within one template: N is bound both as new value and as key,
// and just RN can change.
bool CZwAutCer::Update(const QString& number, const QString& oldRN, const CZwAutCer& line, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    const long rn = TemplateNumberValue(line.RN);
    const long old = TemplateNumberValue(oldRN);
    if (n < 0 || rn < 0 || old < 0)
        return false;
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update AutCer Set N=?,RN=?,MRY=?,KNO=?,F=?,FML=?,FMLNU=? Where N=? And RN=?"),
               {Bound(n), Bound(rn), line.MRY, line.KNO, std::int64_t(line.StoredF()), line.FML, line.FMLNU, Bound(n),
                Bound(old)},
               dbDenyWrite | dbFailOnError);
    if (CountOf(db, QStringLiteral("Select Count(*) From AutCer Where N=? And RN=?"), {Bound(n), Bound(rn)}) >= 2)
        return false;
    transaction.commit();
    return true;
}

void CZwAutCer::Delete(const QString& number, const QString& RN, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    const long rn = TemplateNumberValue(RN);
    if (n < 0 || rn < 0)
        return;
    db.Execute(QStringLiteral("Delete From AutCer Where N=? And RN=?"), {Bound(n), Bound(rn)}, dbFailOnError);
}

int CZwAutCer::FindIndex(const QString& RN, const CZwAutCerArray& lines)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].RN == RN)
            return i;
    return 0;
}

// A bad template number answers 1, the same as a template without lines.
int CZwAutCer::NextLineNumber(const QString& number, JetDb& db)
{
    const long n = TemplateNumberValue(number);
    if (n < 0)
        return 1;
    return int(CountOf(db, QStringLiteral("Select iif(Count(*)>0,Max(RN),0) From AutCer Where N=?"), {Bound(n)})) + 1;
}

bool CZwAutCer::CopyLine(const QString& targetN, JetDb& target, const QString& sourceN, const QString& RN,
                         JetDb& source)
{
    const long n = TemplateNumberValue(sourceN);
    const long rn = TemplateNumberValue(RN);
    if (n < 0 || rn < 0)
        return false;
    JetRecordset rs = source.OpenRecordset(QStringLiteral("Select RTrim(MRY),Trim(KNO),F,Trim(FML),Trim(FMLNU) "
                                                          "From AutCer Where N=? And RN=?"),
                                           {Bound(n), Bound(rn)});
    if (rs.isEOF())
        return false;
    CZwAutCer line = LineFromRow(rs, 0);
    // The row is selected without RN, so the number comes from the request, in plain decimal form.
    // Insert then checks targetN and refuses a number the target template already uses.
    line.RN = QString::number(rn);
    return Insert(targetN, line, target);
}
