/*
 * Stores entry types, tests vouchers against their rules and finds types whose patterns collide. A
 * voucher check loads the types in code order and asks each in turn whether the lines break it;
 * that question comes down to MatchVoucher, run once with the type's patterns as given and, where
 * a reversed rule exists, once with them swapped. The comparison between types works on the
 * pattern lists alone and needs no voucher. Both rest on the same convention that a pattern also
 * covers the codes below it, joined by "-".
 */
#include "voucher/ZwFlxz.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "voucher/ZwCerDir.h"

#include <cmath>

namespace {

bool Matches(const QString& text, const QString& pattern)
{
    return MatchPattern(text, pattern, u'?', u'*') != 0;
}

QStringList SplitPatterns(const QString& list)
{
    QStringList patterns;
    const int count = CountFields(list, u';', QChar());
    for (int i = 0; i < count; ++i)
        patterns << GetField(list, i, u';', QChar());
    return patterns;
}

// Each pattern is tried as plain text against the other, since either may be the wider one. The
// "-*" forms add the parent relation: "1001-01" meets "1001" because it matches "1001-*".
bool PatternsMeet(const QString& p, const QString& q)
{
    const QString below = QStringLiteral("-*");
    return Matches(p, q) || Matches(q, p) || Matches(p, q + below) || Matches(q, p + below);
}

// The test runs one way: "1001" is covered by "1001;1002", but not the reverse, because 1002 then
// meets nothing.
bool ListCovered(const QString& list, const QString& by)
{
    const QStringList others = SplitPatterns(by);
    for (const QString& p : SplitPatterns(list)) {
        bool met = false;
        for (const QString& q : others)
            met = met || PatternsMeet(p, q);
        if (!met)
            return false;
    }
    return true;
}

// The directions of a type whose rule is 1 (a clean booking is allowed).
QList<EntryPatternPair> CleanDirections(const CZwFlxz& type)
{
    // KNOJ holds the debit patterns and KNOD the credit patterns, so the reversed direction swaps
    // them. A type with neither rule at 1 yields an empty list and cannot collide.
    QList<EntryPatternPair> directions;
    if (type.Use0 == 1)
        directions << EntryPatternPair(type.KNOJ, type.KNOD);
    if (type.Use1 == 1)
        directions << EntryPatternPair(type.KNOD, type.KNOJ);
    return directions;
}

// Runs the insert or update under the write lock and keeps it only when the code is then
// held by exactly one row.
bool WriteUnique(JetDb& db, const QString& sql, const JetValues& values, const QString& code, const QString& refusal)
{
    bool unique = false;
    {
        JetTransaction transaction(db);
        db.Execute(sql, values, dbDenyWrite);
        // Counting after the write serves both statements: a code already held by another row now
        // counts 2 and the transaction rolls back. Under the lock no other operator can add the
        // same code between write and count.
        unique = ExecScalarLong(db, QStringLiteral("Select Count(*) From Flxz Where KNO=") + JetQuote(code)) == 1;
        if (unique)
            transaction.commit();
    }
    // The message comes after the rollback, so nobody waits on the lock while it shows.
    if (!unique)
        VkMessageBox(refusal, MB_OK | MB_ICONERROR);
    return unique;
}

} // namespace

// When no row has the code, the record keeps its previous values. The rules come back as text
// through Rtrim, hence the conversion to numbers.
bool CZwFlxz::Load(const QString& code, JetDb& db)
{
    VK_Dbset set(0, 0, 5, db);
    // The select list has no aliases, so Jet names its columns Expr1000, Expr1001 and so on; the
    // names must follow the order of the select list.
    for (int i = 0; i < 5; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    set.Open(QStringLiteral("Select Rtrim(NA),Rtrim(KNOJ),Rtrim(KNOD),Rtrim(Use0),Rtrim(Use1) From Flxz Where KNO=?"),
             {code});
    if (set.IsEOF())
        return false;
    KNO = code;
    NA = set.m_textValues[0];
    KNOJ = set.m_textValues[1];
    KNOD = set.m_textValues[2];
    Use0 = StrToInt(set.m_textValues[3]);
    Use1 = StrToInt(set.m_textValues[4]);
    return true;
}

bool CZwFlxz::Insert(JetDb& db)
{
    return WriteUnique(db, QStringLiteral("Insert Into Flxz(KNO,NA,KNOJ,KNOD,Use0,Use1) Values(?,?,?,?,?,?)"),
                       {KNO, NA, KNOJ, KNOD, QString::number(Use0), QString::number(Use1)}, KNO,
                       QStringLiteral("该顺序码已被使用！"));
}

bool CZwFlxz::Update(const QString& oldCode, JetDb& db)
{
    // The placeholders are filled by position, so the old code comes last, for the Where clause,
    // while the new code is the one tested for uniqueness.
    return WriteUnique(db,
                       QStringLiteral("Update Flxz Set KNO=?,NA=?,KNOJ=?,KNOD=?,Use0=?,Use1=? Where KNO=?"),
                       {KNO, NA, KNOJ, KNOD, QString::number(Use0), QString::number(Use1), oldCode}, KNO,
                       QStringLiteral("目标顺序码已存在！"));
}

bool CZwFlxz::Delete(const QString& code, JetDb& db)
{
    // The row count is not looked at, so deleting a code that does not exist also returns true.
    db.Execute(QStringLiteral("Delete From Flxz Where KNO=?"), {code}, dbFailOnError);
    return true;
}

bool MatchesEntryPatterns(const QString& code, const QString& patterns)
{
    // The hyphen keeps the match on whole code levels: pattern "1001" takes in "1001-01" but not
    // "10011".
    const QString below = QStringLiteral("-*");
    for (const QString& p : SplitPatterns(patterns))
        if (Matches(code, p) || Matches(code, p + below))
            return true;
    return false;
}

int CZwFlxz::MatchVoucher(const QString& debitPatterns, const QString& creditPatterns, const CZwP0Array& lines,
                          double& matchedAmount)
{
    matchedAmount = 0.0;
    struct Side {
        bool matched = false;
        double matchedSum = 0.0;
        bool other = false;
        double otherSum = 0.0;
    } debit, credit;
    for (const CZwP0& line : lines) {
        const bool isCredit = line.F < 0;
        // The absolute value is tested, so negative amounts still count and lines with practically
        // no amount cannot turn a clean booking into a mixed one.
        if (std::fabs(line.MY) < 0.00001)
            continue;
        Side& side = isCredit ? credit : debit;
        if (MatchesEntryPatterns(line.KNO, isCredit ? creditPatterns : debitPatterns)) {
            side.matched = true;
            side.matchedSum += line.MY;
        } else {
            side.other = true;
            side.otherSum += line.MY;
        }
    }
    // One side without a match means this booking does not occur at all; the amount stays 0 here
    // and for result 2.
    if (!debit.matched || !credit.matched)
        return 0;
    if (debit.other && credit.other)
        return 2;
    // The side without other lines belongs wholly to the booking, but the mixed side limits it:
    // debit 100 matched against credit 60 matched and 40 other gives 60. With no other lines the
    // credit sum is taken, which equals the debit sum in a balanced voucher.
    matchedAmount = debit.other ? debit.matchedSum : credit.matchedSum;
    return 1;
}

bool CZwFlxz::CheckVoucher(const CZwP0Array& lines, JetDb& db)
{
    CZwFlxzArray types;
    CZwFlxzArray::LoadAll(types, db, QString());
    for (const CZwFlxz& type : types) {
        // Copying the broken type into this record tells the caller which rule failed; when all
        // types pass, the record is left as it was.
        if (type.IsViolatedBy(lines)) {
            *this = type;
            return false;
        }
    }
    return true;
}

bool CZwFlxz::IsViolatedBy(const CZwP0Array& lines) const
{
    double amount = 0.0;
    const int own = MatchVoucher(KNOJ, KNOD, lines, amount);
    // With Use0 at 0 any occurrence breaks the rule, mixed or not; with 1 only the mixed result 2
    // does. Any other value counts as broken whatever the lines are.
    if ((Use0 == 0 && own > 0) || (Use0 == 1 && own == 2) || Use0 < 0 || Use0 > 1)
        return true;
    // Values other than 0 and 1 mean no rule for the reversed direction, so it is not examined.
    if (Use1 != 0 && Use1 != 1)
        return false;
    const int reversed = MatchVoucher(KNOD, KNOJ, lines, amount);
    return (Use1 == 0 && reversed > 0) || (Use1 == 1 && reversed == 2);
}

int CZwFlxzArray::LoadAll(CZwFlxzArray& types, JetDb& db, const QString& condition)
{
    VK_Dbset set(0, 0, 6, db);
    for (int i = 0; i < 6; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    // The condition goes into the statement as text, so the caller must supply complete SQL with
    // its values already quoted.
    set.Open(QStringLiteral("Select Rtrim(KNO),Rtrim(NA),Rtrim(KNOJ),Rtrim(KNOD),Rtrim(Use0),Rtrim(Use1) From Flxz %1 "
                            "Order By KNO")
                 .arg(condition));
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count) {
        CZwFlxz type;
        type.KNO = set.m_textValues[0];
        type.NA = set.m_textValues[1];
        type.KNOJ = set.m_textValues[2];
        type.KNOD = set.m_textValues[3];
        type.Use0 = StrToInt(set.m_textValues[4]);
        type.Use1 = StrToInt(set.m_textValues[5]);
        types << type;
    }
    return count;
}

bool EntryPatternsOverlap(const EntryPatternPair& first, const EntryPatternPair& second)
{
    return ListCovered(first.first, second.first) && ListCovered(first.second, second.second);
}

bool CheckEntryTypesUnique(const CZwFlxzArray& types, int& first, int& second)
{
    // Starting j after i visits each pair once and keeps a type from being compared with itself;
    // up to four combinations of directions are tried per pair. The indexes stay untouched when
    // nothing overlaps.
    for (int i = 0; i < types.size(); ++i)
        for (int j = i + 1; j < types.size(); ++j)
            for (const EntryPatternPair& a : CleanDirections(types[i]))
                for (const EntryPatternPair& b : CleanDirections(types[j]))
                    if (EntryPatternsOverlap(a, b)) {
                        first = i;
                        second = j;
                        return false;
                    }
    return true;
}

QString NextEntryTypeCode(JetDb& db)
{
    // The iif covers the empty table, where Max would be Null, and starts at 1. Val makes the
    // comparison numeric: a largest code of "0012" gives 13 and then "0013".
    const double next = ExecScalarDouble(db, QStringLiteral("Select iif(Count(*)>0,Max(val(KNO))+1,1) From Flxz"));
    QString code;
    IntToFixedWidth(int(next), code, 4, true);
    return code;
}
