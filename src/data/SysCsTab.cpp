/*
 * Reads and writes the rows of the SysCsTab table, which are addressed by the numbers Cs and CsN
 * and carry the texts CsNa and CsVal. Reads bind column names in a VK_Dbset and step through it;
 * writes build one SQL statement per row or condition, with free text passed through JetQuote.
 * Many methods take a database and let DatabaseOr choose, but GetValue and GetValueList use
 * m_pDatabase, and SaveNumberedList works only with the database it is given. Numbered lists store
 * one row per entry, with the list number in CsNa and the position at the front of CsVal.
 */
#include "data/SysCsTab.h"

#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <charconv>

namespace {

// One text column of a one-value read.
QString FirstText(JetDb& db, const QString& sql)
{
    // The query must have its one expression, without an alias, as the first column. Such columns
    // are named by their place, Expr1000 for the first and Expr1002 for the third, so moving a
    // column means changing the bound name.
    VK_Dbset set(0, 0, 1, db);
    set.m_textNames[0] = QStringLiteral("Expr1000");
    set.Open(sql);
    return set.IsEOF() ? QString() : set.m_textValues[0];
}

} // namespace

// Reads the number at the start of a text and ignores what follows: " -3" gives -3, "12.5abc"
// gives 12.5 and "1e3" gives 1000. A text that does not begin with a number gives 0.
double ScanDecimalDouble(const QString& text)
{
    // The Latin-1 bytes ("?" for any other character), on the stack for the usual lengths:
    // formulas read numbers by the million.
    char local[64];
    QByteArray large;
    const char* p = local;
    const char* end = local;
    if (text.size() <= qsizetype(sizeof local)) {
        char* out = local;
        for (const QChar c : text)
            *out++ = c.unicode() < 0x100 ? char(c.unicode()) : '?';
        end = out;
    } else {
        large = text.toLatin1();
        p = large.constData();
        end = p + large.size();
    }
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // The sign is taken by hand because from_chars does not accept a leading "+". A second sign
    // fails the next test and gives 0.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Only plain decimal forms: from_chars would also take "inf" and "nan".
    if (p >= end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // A number beyond the range of double, such as 1e999, reads as 0 and not as infinity.
    if (result.ec == std::errc::result_out_of_range)
        return 0.0;
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

// Copies the four columns only; m_pDatabase stays as it is, and the comparison below leaves it out
// too.
void CSysCsTab::CopyValues(const CSysCsTab& other)
{
    Cs = other.Cs;
    CsN = other.CsN;
    CsNa = other.CsNa;
    CsVal = other.CsVal;
}

bool CSysCsTab::operator==(const CSysCsTab& other) const
{
    return Cs == other.Cs && CsN == other.CsN && CsNa == other.CsNa && CsVal == other.CsVal;
}

void CSysCsTab::Set(std::int32_t cs, std::int32_t csn, const QString& csna, const QString& csval)
{
    Cs = cs;
    CsN = csn;
    CsNa = csna;
    CsVal = csval;
}

void CSysCsTab::Clear()
{
    Set(0, 0, QString(), QString());
}

// Without a database the result is empty, just as for a missing row, so callers cannot tell the
// two apart.
QString CSysCsTab::GetValue(std::int32_t cs, std::int32_t csn)
{
    if (!m_pDatabase)
        return QString();
    return FirstText(*m_pDatabase,
                     QStringLiteral("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=%1 And CsN=%2").arg(cs).arg(csn));
}

// A missing or blank value gives -1, which a stored "-1" gives as well; text that is not a number
// gives 0.
double CSysCsTab::GetValueDouble(std::int32_t cs, std::int32_t csn)
{
    const QString value = GetValue(cs, csn);
    if (value.isEmpty())
        return -1.0;
    return ScanDecimalDouble(value);
}

int CSysCsTab::GetValueList(std::int32_t cs, QStringList& values)
{
    values.clear();
    if (!m_pDatabase)
        return 0;
    // The length of a list is itself a row of this table, under Cs 5 with the list's Cs as CsN. A
    // missing length reads as -1 and gives an empty list.
    const int count = int(GetValueDouble(5, cs));
    if (count <= 0)
        return 0;
    VK_Dbset set(0, 0, 1, *m_pDatabase);
    set.m_textNames[0] = QStringLiteral("Expr1000");
    set.Open(QStringLiteral("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=%1 Order By CsN").arg(cs));
    // The stored length decides the size: missing rows are filled with a placeholder text and
    // surplus rows are ignored. Values go in by order, not by CsN, so with length 4 and rows 1, 2
    // and 4 the value of row 4 comes third and the filler last.
    for (int i = 0; i < count; ++i) {
        if (set.IsEOF()) {
            values << QStringLiteral("未定义");
        } else {
            values << set.m_textValues[0];
            set.MoveNext();
        }
    }
    return count;
}

// Returns 1 when the row was read, 0 when there is none and -1 without a database. The record is
// cleared first, so it is blank in the last two cases.
int CSysCsTab::Read(std::int32_t cs, std::int32_t csn, CSysCsTab& out, JetDb* database)
{
    out.Clear();
    JetDb* db = DatabaseOr(database);
    if (!db)
        return -1;
    VK_Dbset set(2, 0, 2, *db);
    set.m_longNames = {QStringLiteral("Cs"), QStringLiteral("CsN")};
    set.m_textNames = {QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
    set.Open(QStringLiteral("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=%1 And CsN=%2")
                 .arg(cs)
                 .arg(csn));
    if (set.IsEOF())
        return 0;
    out.Set(set.m_longValues[0], set.m_longValues[1], set.m_textValues[0], set.m_textValues[1]);
    return 1;
}

// The single character 0xFF reports that there is no database, which keeps that case apart from
// the empty text of a missing row.
QString CSysCsTab::GetValueByName(std::int32_t cs, std::int32_t csn, const QString& csna, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return QString(QChar(0xFF));
    return FirstText(*db, QStringLiteral("Select Rtrim(CsVal) From SysCsTab Where Cs=%1 And CsN=%2 And CsNa=%3")
                              .arg(cs)
                              .arg(csn)
                              .arg(JetQuote(csna)));
}

// Rows are added behind those already in the array, and the result counts only the added ones; -1
// means no database.
int CSysCsTab::ReadAll(std::int32_t cs, CSysCsTabArray& rows, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return -1;
    VK_Dbset set(2, 0, 2, *db);
    set.m_longNames = {QStringLiteral("Cs"), QStringLiteral("CsN")};
    set.m_textNames = {QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
    set.Open(QStringLiteral("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=%1 Order By CsN").arg(cs));
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count) {
        CSysCsTab row;
        row.Set(set.m_longValues[0], set.m_longValues[1], set.m_textValues[0], set.m_textValues[1]);
        rows.append(row);
    }
    return count;
}

void CSysCsTab::Insert(CSysCsTab record, JetDb* database, int options)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return;
    // Both texts go into one arg call, which fills their places together. In separate calls a "%4"
    // inside CsNa would be taken for the place of CsVal.
    db->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(%1,%2,%3,%4)")
                    .arg(record.Cs)
                    .arg(record.CsN)
                    .arg(JetQuote(record.CsNa), JetQuote(record.CsVal)),
                options);
}

void CSysCsTab::InsertAll(const CSysCsTabArray& rows, JetDb* database, int options)
{
    for (const CSysCsTab& row : rows)
        Insert(row, database, options);
}

// Changes existing rows only; when no row has these numbers, nothing is inserted.
void CSysCsTab::UpdateValue(std::int32_t cs, std::int32_t csn, const QString& value, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return;
    // The quoted value goes in last, so a "%" in it is never taken for a placeholder.
    db->Execute(
        QStringLiteral("Update SysCsTab Set CsVal=%3 Where Cs=%1 And CsN=%2").arg(cs).arg(csn).arg(JetQuote(value)),
        dbFailOnError);
}

void CSysCsTab::Delete(std::int32_t cs, std::int32_t csn, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return;
    db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN=%2").arg(cs).arg(csn), dbFailOnError);
}

// Returns the number of entries, or -1 without a database, in which case the list passed in is not
// cleared.
int CSysCsTab::GetNumberedList(std::int32_t cs, std::int32_t csn, int list, QStringList& values, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return -1;
    values.clear();
    VK_Dbset set(0, 0, 1, *db);
    set.m_textNames[0] = QStringLiteral("Expr1000");
    set.Open(QStringLiteral("Select Rtrim(CsVal) From SysCsTab Where Cs=%1 And CsN=%2 And CsNa='%3' Order By CsVal")
                 .arg(cs)
                 .arg(csn)
                 .arg(list));
    // The first three characters are the position written by SaveNumberedList. They serve the sort
    // on CsVal and are cut off here.
    for (; !set.IsEOF(); set.MoveNext())
        values << set.m_textValues[0].mid(3);
    return int(values.size());
}

// Only adds rows, so replacing a list takes a call to DeleteNumberedList first; otherwise the old
// entries stay among the new ones.
void CSysCsTab::SaveNumberedList(std::int32_t cs, std::int32_t csn, int list, const QStringList& values,
                                 JetDb* database)
{
    if (!database)
        return;
    for (int i = 0; i < values.size(); ++i) {
        // The position is padded with blanks to three characters, "  0" for the first entry and "
        // 12" for the thirteenth, so that text order equals list order. The width holds positions
        // 0 to 999, and GetNumberedList relies on exactly three characters.
        const QString value = QStringLiteral("%1").arg(i, 3) + values[i];
        database->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(%1,%2,'%3',%4)")
                              .arg(cs)
                              .arg(csn)
                              .arg(list)
                              .arg(JetQuote(value)),
                          dbFailOnError);
    }
}

// Removes all entries of one list; lists with another number under the same Cs and CsN stay. The
// number is quoted because CsNa is a text column.
void CSysCsTab::DeleteNumberedList(std::int32_t cs, std::int32_t csn, int list, JetDb* database)
{
    JetDb* db = DatabaseOr(database);
    if (!db)
        return;
    db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN=%2 And CsNa='%3'").arg(cs).arg(csn).arg(list),
                dbFailOnError);
}
