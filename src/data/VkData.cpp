/*
 * Turns a record class's marked field list into Jet SQL and uses it to find, list and number coded
 * rows. An operation decodes the declaration into table, schema, column names and key flags, then
 * builds its statement from these and the values the record holds, so callers fill in the keys and
 * code first. Find and LoadList write the rows they read into the same record; code that still
 * needs the old values saves them or works on a duplicate. Trees are read with one statement and
 * ordered in memory when possible, otherwise level by level. Arrays own copies of their records.
 */
#include "data/VkData.h"

#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "platform/db/JetText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

// Levels of a code are always counted at "-", whatever the declared separator.
int CodeLevels(const QString& code)
{
    return CountFields(code, u'-', QChar());
}

// A code (or separator) inside a Like pattern: quotes doubled and wildcards made literal,
// so a code can only ever select itself and the codes below it.
QString LikePart(const QString& text)
{
    return JetEscape(JetLikeLiteral(text));
}

} // namespace

// Leaves m_strField and m_strValue as they were, so a caller fills those two separately.
void CVkFieldDesc::Set(const QString& title, const QString& type, int param1, int param2, int allowEmpty)
{
    m_strTitle = title;
    m_strType = type;
    m_nParam1 = param1;
    m_nParam2 = param2;
    m_bAllowEmpty = allowEmpty;
}

CVkData::CVkData(const CVkData& other)
{
    Copy(other);
}

CVkData& CVkData::operator=(const CVkData& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

// Takes over the other record's list sizes along with the values. Only these four lists travel: a
// member that a subclass adds for itself is not carried by Copy, nor by Duplicate or CVkDataArray,
// which both rely on it.
void CVkData::Copy(const CVkData& other)
{
    m_longValues = other.m_longValues;
    m_doubleValues = other.m_doubleValues;
    m_textValues = other.m_textValues;
    m_extraValues = other.m_extraValues;
}

// CreateObject supplies the subclass, so virtual calls on the copy reach the same overrides as on
// this record. The caller owns the result.
std::unique_ptr<CVkData> CVkData::Duplicate() const
{
    std::unique_ptr<CVkData> copy = CreateObject();
    copy->Copy(*this);
    return copy;
}

// Keeps the list sizes, so field numbers stay valid, and leaves m_extraValues alone because those
// are settings and not row data.
void CVkData::ClearValues()
{
    for (auto& v : m_longValues)
        v = 0;
    for (auto& v : m_doubleValues)
        v = 0.0;
    for (auto& v : m_textValues)
        v.clear();
}

void CVkData::GetTableInfo(QString&, QStringList&) {}
void CVkData::AllocateFields() {}
void CVkData::GetReferenceQueries(QStringList&) {}
void CVkData::RecodeReferences(JetDb&, const CVkData&) {}
void CVkData::GetEditFields(CVkFieldDescArray&) {}
void CVkData::AdjustBatchFlags(JetDb&, CVkData&, const CVkData&) {}

bool CVkData::ValidateField(CVkFieldDesc&)
{
    return true;
}

// Flags are indexed by field number across the three lists. With 2 longs and 1 double, flag 0 or 1
// means a long, flag 2 the double and flag 3 text 0. A field that the other record is too short to
// hold keeps its present value.
void CVkData::CopyFlaggedValues(const CVkData& other, const QList<int>& flags, int value)
{
    const int nL = int(m_longValues.size());
    const int nD = int(m_doubleValues.size());
    for (int i = 0; i < flags.size(); ++i) {
        if (flags[i] != value)
            continue;
        if (i < nL) {
            if (i < other.m_longValues.size())
                m_longValues[i] = other.m_longValues[i];
        } else if (i < nL + nD) {
            if (i - nL < other.m_doubleValues.size())
                m_doubleValues[i - nL] = other.m_doubleValues[i - nL];
        } else if (i - nL - nD < m_textValues.size() && i - nL - nD < other.m_textValues.size()) {
            m_textValues[i - nL - nD] = other.m_textValues[i - nL - nD];
        }
    }
}

void CVkData::GetSchema(QString& table, CVkSchemaInfo& schema, QString& separator, QStringList& names,
                        QList<int>& keyFlags)
{
    // The field counts are read from the list sizes, so the lists must be allocated first. Decode
    // runs this on records whose values the next statement uses, so an override of AllocateFields
    // has to keep the values of lists that already have their size.
    AllocateFields();
    schema = CVkSchemaInfo();
    schema.nLongs = int(m_longValues.size());
    schema.nDoubles = int(m_doubleValues.size());
    schema.nTexts = int(m_textValues.size());
    separator.clear();
    const int n = schema.nLongs + schema.nDoubles + schema.nTexts;
    const int firstText = schema.nLongs + schema.nDoubles;
    keyFlags = QList<int>(n, 0);
    names = QStringList();
    // Gives every field an entry before the subclass fills the list, so the loop below can index
    // all n names even when GetTableInfo does nothing.
    for (int i = 0; i < n; ++i)
        names << QString();
    table.clear();
    GetTableInfo(table, names);

    // Strips the markers and notes what they said. "#-#Code" loses its first "#", the next "#" is
    // then found at 1, so the separator is "-" and the column "Code"; "#Year" has no second "#"
    // and is a plain key. "#" is tested first, so a key field is never taken as the name or level
    // field.
    for (int i = 0; i < n; ++i) {
        QString entry = names[i].trimmed();
        if (entry.startsWith(u'#')) {
            keyFlags[i] = 1;
            entry.remove(0, 1);
            const qsizetype p = entry.indexOf(u'#');
            if (schema.nCodeField < 0 && p >= 0) {
                // A code must be a text field. On a number field the separator part is still cut
                // from the column name, but nCodeField stays -1.
                if (i >= firstText) {
                    separator = entry.left(p);
                    schema.nCodeField = i - firstText;
                }
                entry = entry.mid(p + 1);
            }
        } else if (schema.nNameField < 0 && entry.startsWith(u'?')) {
            entry.remove(0, 1);
            if (i >= firstText)
                schema.nNameField = i - firstText;
        } else if (schema.nLevelField < 0 && entry.startsWith(u'|')) {
            entry.remove(0, 1);
            if (i < schema.nLongs)
                schema.nLevelField = i;
        }
        names[i] = entry;
    }
}

CVkData::Decoded CVkData::Decode()
{
    Decoded d;
    GetSchema(d.table, d.schema, d.separator, d.names, d.keyFlags);
    return d;
}

QString CVkData::CodeValue(const Decoded& d) const
{
    // An empty result means either that the class has no code field or that the code is empty;
    // callers that must tell these apart test nCodeField first.
    return d.schema.nCodeField < 0 ? QString() : m_textValues[d.schema.nCodeField];
}

void CVkData::SetCodeValue(const Decoded& d, const QString& code)
{
    if (d.schema.nCodeField >= 0)
        m_textValues[d.schema.nCodeField] = code;
}

void CVkData::SetColumnNames(VK_Dbset& recordset, const CVkSchemaInfo& schema, const QStringList& names)
{
    for (int i = 0; i < schema.nLongs; ++i)
        recordset.m_longNames[i] = names[i];
    for (int i = 0; i < schema.nDoubles; ++i)
        recordset.m_doubleNames[i] = names[schema.nLongs + i];
    for (int i = 0; i < schema.nTexts; ++i)
        recordset.m_textNames[i] = names[schema.nLongs + schema.nDoubles + i];
}

QString CVkData::BuildSelectList(const QStringList& names) const
{
    return names.join(u',');
}

// Values follow the order longs, doubles, texts, the same as the decoded names, so a column list
// and this list pair up by position.
QString CVkData::BuildValueList() const
{
    QStringList values;
    for (std::int32_t v : m_longValues)
        values << QString::number(v);
    for (double v : m_doubleValues)
        values << JetDoubleLiteral(v);
    for (const QString& v : m_textValues)
        values << JetQuote(v);
    return values.join(u',');
}

// Joins one condition per key field with And. Keys other than the code are matched exactly in
// every mode; the mode only changes how the code is matched. It reads this record's values, so
// they must be set beforehand.
QString CVkData::BuildWhere(const CVkSchemaInfo& schema, const QString& separator, const QStringList& names,
                            const QList<int>& keyFlags, int mode)
{
    const int nL = schema.nLongs;
    const int nD = schema.nDoubles;
    QStringList conditions;
    for (int i = 0; i < keyFlags.size(); ++i) {
        if (!keyFlags[i])
            continue;
        const QString& name = names[i];
        if (i < nL) {
            conditions << QStringLiteral("%1=%2").arg(name).arg(m_longValues[i]);
            continue;
        }
        if (i < nL + nD) {
            conditions << QStringLiteral("%1=%2").arg(name, JetDoubleLiteral(m_doubleValues[i - nL]));
            continue;
        }
        const int t = i - nL - nD;
        const QString& value = m_textValues[t];
        if (t != schema.nCodeField || mode == VK_FIND_SELF) {
            // Both texts go into one arg call, which fills the places in a single pass. With
            // chained calls, a "%2" inside a value or name could be taken for a place still to be
            // filled.
            conditions << QStringLiteral("%1='%2'").arg(name, JetEscape(value));
            continue;
        }
        const QString code = LikePart(value);
        const QString sep = LikePart(separator);
        if (value.isEmpty()) {
            // The subtree of an empty code is the whole table, so the code adds no condition and
            // only the other keys narrow the rows.
            if (mode == VK_FIND_SUBTREE)
                continue;
            if (schema.nLevelField >= 0)
                conditions << QStringLiteral("%1=1").arg(names[schema.nLevelField]);
            else  // no level column to ask: the top level is the codes without a separator
                conditions << QStringLiteral("%1 Not Like '*%2*'").arg(name, sep);
        } else if (mode == VK_FIND_SUBTREE) {
            // The separator belongs to the pattern: for "1-2" it is '1-2-*', which takes "1-2-5"
            // but not the sibling "1-20". The record itself lacks that separator and needs the
            // equality.
            conditions << QStringLiteral("(%1='%2' Or %1 Like '%3%4*')").arg(name, JetEscape(value), code, sep);
        } else if (schema.nLevelField < 0) {
            // The second pattern drops deeper rows: below "1-2", "1-2-5" passes, while "1-2-5-1"
            // matches '1-2-*-*' and is left out.
            conditions << QStringLiteral("%1 Like '%2%3*' And %1 Not Like '%2%3*%3*'").arg(name, code, sep);
        } else {
            // The level column replaces the second pattern. Code "1-2" has two levels, so its
            // children are the rows under '1-2-*' whose level is 3.
            conditions << QStringLiteral("%1 Like '%2%3*' And  %4=%5")
                              .arg(name, code, sep, names[schema.nLevelField], QString::number(CodeLevels(value) + 1));
        }
    }
    // Without conditions no "Where" may be written, and the statement then covers the whole table.
    if (conditions.isEmpty())
        return QString();
    return QStringLiteral("Where ") + conditions.join(QStringLiteral(" And "));
}

// A subtree is sorted by the code as text, which puts "1-10" before "1-2". Children are sorted by
// the number in their own segment instead, so 2 comes before 10. ListChildren repeats this
// calculation in memory, so a change here has to be made there too.
QString CVkData::BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode)
{
    if (mode == VK_FIND_SELF || codeField < 0)
        return QString();
    const QString& name = names[codeField];
    if (mode == VK_FIND_SUBTREE || separator.isEmpty())
        return QStringLiteral("Order By ") + name;
    // The caller passes a place in the column list; taking off the longs and doubles gives the
    // place among the texts.
    const int t = codeField - int(m_longValues.size()) - int(m_doubleValues.size());
    const QString code = t >= 0 && t < m_textValues.size() ? m_textValues[t] : QString();
    // Mid counts from 1. For code "1-2" and separator "-" this is 3 + 1 + 1 = 5, so "1-2-10"
    // yields "10".
    const int n = code.isEmpty() ? 1 : int(code.size() + separator.size()) + 1;
    const QString mid = QStringLiteral("Mid(%1,%2)").arg(name).arg(n);
    const QString instr = QStringLiteral("Instr(1,%1,'%2',0)").arg(mid, JetEscape(separator));
    // Instr gives 0 when no separator follows, and the length passed to Mid below would then be
    // -1. Putting 1000 in its place takes up to 999 characters, the whole segment. For "10-3"
    // Instr gives 3, so two characters, "10", are kept.
    const QString iif = QStringLiteral("iif(%1>0,%1,1000)").arg(instr);
    return QStringLiteral("Order By Val(Rtrim(Mid(%1,1,%2-1)))").arg(mid, iif);
}

// Words the changes so that one statement can serve a record and all codes below it: code and
// level are computed from each row's own column, while other flagged fields get the same value in
// each row the statement selects.
QString CVkData::BuildSetList(const CVkData& old, const CVkSchemaInfo& schema, const QString&,
                              const QStringList& names, const QList<int>& changeFlags) const
{
    const int nL = schema.nLongs;
    const int nD = schema.nDoubles;
    const QString code = schema.nCodeField < 0 ? QString() : m_textValues[schema.nCodeField];
    const QString oldCode = schema.nCodeField < 0 ? QString() : old.m_textValues[schema.nCodeField];
    QStringList pieces;
    for (int i = 0; i < changeFlags.size(); ++i) {
        const QString& name = names[i];
        if (i == schema.nLevelField && schema.nCodeField >= 0) {
            // Written even when the level is not flagged, because it has to follow the code.
            // Changing "1-2" to "3" gives a difference of 1 - 2 = -1, so a row at level 3 goes to
            // level 2. The parentheses keep the negative number apart from the plus sign.
            pieces << QStringLiteral("%1=%1+(%2)").arg(name).arg(CodeLevels(code) - CodeLevels(oldCode));
            continue;
        }
        if (!changeFlags[i])
            continue;
        if (i < nL) {
            pieces << QStringLiteral("%1=%2").arg(name).arg(m_longValues[i]);
        } else if (i < nL + nD) {
            pieces << QStringLiteral("%1=%2").arg(name, JetDoubleLiteral(m_doubleValues[i - nL]));
        } else if (i - nL - nD == schema.nCodeField) {
            // Replaces the old prefix and keeps the rest. With old code "1-2" and new code "3",
            // Mid starts at 4: "1-2-5" becomes "3" + "-5", and the record itself, with nothing
            // left over, becomes "3". An empty new code leaves the column unchanged.
            if (!code.isEmpty())
                pieces << QStringLiteral("%1='%2'+Mid(%1,%3)").arg(name, JetEscape(code), QString::number(oldCode.size() + 1));
        } else {
            pieces << QStringLiteral("%1='%2'").arg(name, JetEscape(m_textValues[i - nL - nD]));
        }
    }
    if (pieces.isEmpty())
        return QString();
    return QStringLiteral("Set ") + pieces.join(u',');
}

// Loads the first matching row into this record and returns how many rows match. On 0, whether
// nothing matched or the engine refused the statement, the values are not replaced. m_extraValues
// stays as it was in either case.
int CVkData::Find(JetDb& db, int mode, bool order)
{
    Decoded d = Decode();
    VK_Dbset rs(d.schema.nLongs, d.schema.nDoubles, d.schema.nTexts, db);
    SetColumnNames(rs, d.schema, d.names);
    QString sql = QStringLiteral("Select ") + BuildSelectList(d.names) + QStringLiteral(" From ") + d.table +
                  u' ' + BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode) + u' ';
    if (order)
        sql += BuildOrderBy(d.CodeIndex(), d.separator, d.names, mode);
    try {
        rs.Open(sql);
    } catch (const JetError& error) {
        // Comes before the message box so that a busy file is raised to the caller and not
        // reported here as a failed lookup with result 0.
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("错误1：\n") + DatabaseErrorText(error), MB_OK | MB_ICONERROR);
        return 0;
    }
    if (rs.IsEOF())
        return 0;
    // The values are taken while the recordset still stands on the first row; MoveLast then leaves
    // that row so that the count can be read.
    m_longValues = rs.m_longValues;
    m_doubleValues = rs.m_doubleValues;
    m_textValues = rs.m_textValues;
    rs.MoveLast();
    const int count = int(rs.GetRecordCount());
    rs.Close();
    return count;
}

// Appends to the array without emptying it. This record serves as the row buffer: it ends up
// holding the last row read, and each element also receives its m_extraValues. Callers that still
// need their own values run this on a duplicate.
int CVkData::LoadList(JetDb& db, CVkDataArray& array, int mode, const QString& condition, const QString& order)
{
    Decoded d = Decode();
    VK_Dbset rs(d.schema.nLongs, d.schema.nDoubles, d.schema.nTexts, db);
    SetColumnNames(rs, d.schema, d.names);
    // A given condition replaces the built one completely, keys included, so it must bring its own
    // "Where" and any key restrictions. A given order likewise replaces the whole "Order By".
    const QString where =
        condition.isEmpty() ? BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode) : condition;
    const QString orderBy = order.isEmpty() ? BuildOrderBy(d.CodeIndex(), d.separator, d.names, mode) : order;
    const QString sql = QStringLiteral("Select ") + BuildSelectList(d.names) + QStringLiteral(" From ") + d.table +
                        u' ' + where + u' ' + orderBy;
    try {
        rs.Open(sql);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("错误2：\n") + DatabaseErrorText(error), MB_OK | MB_ICONERROR);
        return 0;
    }
    int moves = 0;
    while (!rs.IsEOF()) {
        m_longValues = rs.m_longValues;
        m_doubleValues = rs.m_doubleValues;
        m_textValues = rs.m_textValues;
        array.Add(*this);
        try {
            rs.MoveNext();
        } catch (const JetError&) {
            VkMessageBox(QStringLiteral("移动记录指针出错！"), MB_OK | MB_ICONERROR);
            // Rows added before the failure stay in the array.
            break;
        }
        ++moves;
    }
    return moves;
}

void CVkData::LoadTree(JetDb& db, CVkDataArray& array)
{
    Decoded d = Decode();
    if (d.schema.nCodeField < 0)
        return;
    // LoadTreeAtOnce adds to the array only after the complete order is known, so when it returns
    // false the level-by-level reading starts without leftover rows.
    if (!LoadTreeAtOnce(db, d, array))
        LoadTreeByLevel(db, array);
}

void CVkData::LoadTreeByLevel(JetDb& db, CVkDataArray& array)
{
    Decoded d = Decode();
    if (d.schema.nCodeField < 0)
        return;
    const QString code = CodeValue(d);
    // Worked out before LoadList overwrites this record with its children. Below "1-2", which has
    // two levels, names get four blanks; below an empty code they get none.
    const QString indent = code.isEmpty() ? QString() : QString(2 * CodeLevels(code), u' ');
    CVkDataArray children;
    LoadList(db, children, VK_FIND_CHILDREN);
    for (int i = 0; i < children.GetSize(); ++i) {
        CVkData& child = children[i];
        if (d.schema.nNameField >= 0)
            child.m_textValues[d.schema.nNameField].prepend(indent);
        // The child is stored before its own children are read, which puts every record directly
        // in front of its subtree.
        array.Add(child);
        // A row without a code would list the top level again, and again below that.
        if (!child.m_textValues[d.schema.nCodeField].isEmpty())
            child.Duplicate()->LoadTreeByLevel(db, array);
    }
}

bool CVkData::LoadTreeAtOnce(JetDb& db, const Decoded& d, CVkDataArray& array)
{
    // The rows of a level come in the order of the children's statement: by the number of
    // their own segment, equal numbers in code order. A class that words its statements
    // otherwise keeps the statement per level.
    if (d.separator.isEmpty())
        return false;
    const int codeIndex = d.CodeIndex();
    // The qualified calls run the base's versions, the others run the overrides. The texts are
    // compared for this record's current values, and any difference sends the load to the
    // statements per level.
    for (int mode : {int(VK_FIND_CHILDREN), int(VK_FIND_SUBTREE)}) {
        if (BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode) !=
                CVkData::BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode) ||
            BuildOrderBy(codeIndex, d.separator, d.names, mode) !=
                CVkData::BuildOrderBy(codeIndex, d.separator, d.names, mode))
            return false;
    }

    std::vector<TreeRow> rows;
    {
        VK_Dbset rs(d.schema.nLongs, d.schema.nDoubles, d.schema.nTexts, db);
        SetColumnNames(rs, d.schema, d.names);
        const QString sql = QStringLiteral("Select ") + BuildSelectList(d.names) + QStringLiteral(" From ") + d.table +
                            u' ' + CVkData::BuildWhere(d.schema, d.separator, d.names, d.keyFlags, VK_FIND_SUBTREE) +
                            u' ' + CVkData::BuildOrderBy(codeIndex, d.separator, d.names, VK_FIND_SUBTREE);
        try {
            rs.Open(sql);
            // The stepping sits inside the try as well, so an error halfway through the rows also
            // gives up this attempt before anything reaches the array.
            for (; !rs.IsEOF(); rs.MoveNext())
                rows.push_back({rs.m_longValues, rs.m_doubleValues, rs.m_textValues, {}});
        } catch (const JetError& error) {
            // A file another operator holds goes on at once rather than being waited for again
            // by the statements per level, which say what else went wrong.
            PassOnBusyFile(error);
            return false;
        }
    }
    const int codeField = d.schema.nCodeField;
    for (TreeRow& row : rows)
        row.folded = JetTextFolded(row.texts[codeField]);
    // Row numbers by folded code: the codes under a prefix are one run of it.
    std::vector<int> byCode(rows.size());
    for (int i = 0; i < int(rows.size()); ++i)
        byCode[size_t(i)] = i;
    // Sorts row numbers and leaves the rows in the statement's order, so a row number can still
    // decide between equal keys in ListChildren. That function's binary search needs exactly this
    // ordering.
    std::stable_sort(byCode.begin(), byCode.end(), [&rows](int a, int b) { return rows[size_t(a)].folded < rows[size_t(b)].folded; });

    std::vector<int> order;  // row numbers in tree order
    std::vector<int> parentLevels;  // the levels of each listed row's parent code, for its indent
    if (!ListChildren(d, rows, byCode, CodeValue(d), order, parentLevels))
        return false;
    // Filling a duplicate keeps this record's values and gives the elements the right class and
    // its m_extraValues.
    std::unique_ptr<CVkData> record = Duplicate();
    for (size_t k = 0; k < order.size(); ++k) {
        const TreeRow& row = rows[size_t(order[k])];
        record->m_longValues = row.longs;
        record->m_doubleValues = row.doubles;
        record->m_textValues = row.texts;
        if (d.schema.nNameField >= 0 && parentLevels[k] > 0)
            record->m_textValues[d.schema.nNameField].prepend(QString(2 * parentLevels[k], u' '));
        array.Add(*record);
    }
    return true;
}

// Goes depth first: it picks the direct children of the code, sorts them, and lists each one
// followed by its own subtree. order and parentLevels grow together, one entry each per row. After
// false they may be partly filled and must be thrown away.
bool CVkData::ListChildren(const Decoded& d, const std::vector<TreeRow>& rows, const std::vector<int>& byCode,
                           const QString& code, std::vector<int>& order, std::vector<int>& parentLevels)
{
    const int codeField = d.schema.nCodeField;
    const int levelField = d.schema.nLevelField;
    const QString foldedSeparator = JetTextFolded(d.separator);
    const int levels = code.isEmpty() ? 0 : CodeLevels(code);
    // The children's statement: the code's prefix with the separator (or the whole table
    // for the top), then the level one below by the level column, or without one no further
    // separator after the prefix (none at all for the top).
    auto first = byCode.begin();
    auto last = byCode.end();
    qsizetype prefixSize = 0;
    if (!code.isEmpty()) {
        const QString prefix = JetTextFolded(code) + foldedSeparator;
        prefixSize = prefix.size();
        // The prefix ends in the separator, so the code's own row is outside the run. For "1-2"
        // the search looks for "1-2-" and the run takes "1-2-1" and "1-2-10" but stops at "1-20".
        first = std::lower_bound(byCode.begin(), byCode.end(), prefix,
                                 [&rows](int r, const QString& p) { return rows[size_t(r)].folded < p; });
        last = first;
        while (last != byCode.end() && rows[size_t(*last)].folded.startsWith(prefix))
            ++last;
    }
    // Mid(code, n) from the statement's ordering: n counts UTF-16 units of the parent code,
    // Mid counts characters.
    const qsizetype start = code.isEmpty() ? 0 : code.size() + d.separator.size();
    // In UTF-32 one element is one character, as Mid counts. For parent "1-2" start is 4, counted
    // from 0, which is the same place as the 5 that BuildOrderBy passes to Mid.
    const std::u32string separator = d.separator.toStdU32String();
    struct Child {
        double key;
        int row;
    };
    std::vector<Child> children;
    for (auto it = first; it != last; ++it) {
        const TreeRow& row = rows[size_t(*it)];
        // Without a level column the top is "Not Like '*-*'", which a Null code fails and an
        // empty one passes: the recordset shows both as empty, so only the statement can tell.
        if (levelField < 0 && code.isEmpty() && row.folded.isEmpty())
            return false;
        // With a level column the level alone decides, as in BuildWhere. Otherwise the text after
        // the prefix must hold no separator: below "1-2", the rest "5" passes and "5-1" does not.
        if (levelField >= 0 ? row.longs[levelField] != levels + 1
                            : QStringView(row.folded).mid(prefixSize).contains(foldedSeparator))
            continue;
        const std::u32string text = row.texts[codeField].toStdU32String();
        // substr throws when the start lies past the end, so a code that is too short gives an
        // empty segment.
        std::u32string segment = start < qsizetype(text.size()) ? text.substr(size_t(start)) : std::u32string();
        const size_t cut = segment.find(separator);
        // Cuts in front of the next separator, or at 999 characters when there is none, matching
        // the 1000 - 1 of the statement's ordering.
        segment.resize(std::min(segment.size(), cut == std::u32string::npos ? size_t(999) : cut));
        const std::optional<double> key = JetVal(QString::fromStdU32String(segment).toStdString());
        if (!key)
            return false;  // the statement would fail: so does this load, and the levels report it
        children.push_back({*key, *it});
    }
    // Equal numbers, such as "1-01" and "1-1", fall back on the row number and so on the code
    // order of the statement. Row numbers differ, so the result is fully determined without a
    // stable sort.
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.key != b.key ? a.key < b.key : a.row < b.row; });
    for (const Child& child : children) {
        order.push_back(child.row);
        parentLevels.push_back(levels);
        const QString& childCode = rows[size_t(child.row)].texts[codeField];
        // A row without a code would list the top level again, and again below that.
        if (!childCode.isEmpty() && !ListChildren(d, rows, byCode, childCode, order, parentLevels))
            return false;
    }
    return true;
}

// Measures the record and all codes below it, or the whole table for an empty code, within the
// other keys. Trailing blanks do not count.
int CVkData::GetMaxCodeLength(JetDb& db)
{
    Decoded d = Decode();
    if (d.schema.nCodeField < 0)
        return 0;
    return ExecScalarLong(db, QStringLiteral("Select Max(Len(RTrim(%1))) From %2 %3")
                                  .arg(d.names[d.CodeIndex()], d.table,
                                       BuildWhere(d.schema, d.separator, d.names, d.keyFlags, VK_FIND_SUBTREE)));
}

// Adds one to the highest number among the direct children. With "1-2-1" and "1-2-7" present, Mid
// from 5 gives 1 and 7, so the answer is "1-2-8"; gaps are not filled. Nothing is reserved: asking
// twice without storing a row gives the same code.
QString CVkData::GetNextCode(JetDb& db)
{
    Decoded d = Decode();
    if (d.schema.nCodeField < 0)
        return QString();
    const QString code = CodeValue(d);
    const int n = code.isEmpty() ? 1 : int(code.size() + d.separator.size()) + 1;
    // The iif turns "no children" into 0, so the first child gets number 1. The Where text is
    // added after the last arg call, so a percent sign in a code is not read as a place to fill.
    const int next = ExecScalarLong(db, QStringLiteral("Select iif(Count(*)>0,Max(val(Mid(Trim(%1),%2))),0) From %3 ")
                                            .arg(d.names[d.CodeIndex()])
                                            .arg(n)
                                            .arg(d.table) +
                                            BuildWhere(d.schema, d.separator, d.names, d.keyFlags, VK_FIND_CHILDREN)) +
                     1;
    if (code.isEmpty())
        return QString::number(next);
    return code + d.separator + QString::number(next);
}

// Lists the code with all its ancestors, topmost first: "1-2-5" gives "1", "1-2", "1-2-5" and
// returns 3.
int CVkData::SplitCodeLevels(QStringList& codes, const QString& code, QChar separator)
{
    codes.clear();
    if (code.isEmpty())
        return 0;
    QString rest = code;
    codes.prepend(rest);
    // Stopping at p > 0 keeps a leading separator from producing an empty ancestor: "-5" stays a
    // single entry.
    for (qsizetype p = rest.lastIndexOf(separator); p > 0; p = rest.lastIndexOf(separator)) {
        rest.truncate(p);
        codes.prepend(rest);
    }
    return int(codes.size());
}

// Fills codes and names in parallel, topmost level first, and joins the names with "/". The return
// value is Find's count for the record and the codes below it, so a leaf gives 1. This record is
// left holding the row that Find read.
int CVkData::GetFullName(JetDb& db, QString& fullName, QStringList& codes, QStringList& names)
{
    Decoded d = Decode();
    if (d.schema.nCodeField < 0 || d.schema.nNameField < 0)
        return 0;
    fullName.clear();
    names.clear();
    // The codes are split off before Find, which replaces this record's values.
    if (SplitCodeLevels(codes, CodeValue(d), u'-') == 0)
        return 0;
    const int found = Find(db, VK_FIND_SUBTREE, true);
    if (found == 0)
        return 0;
    const QString ownName = m_textValues[d.schema.nNameField];
    for (int j = 0; j < codes.size(); ++j)
        names << QString();
    names.last() = ownName;
    // A top-level code has no ancestors, and the condition built below would hold empty
    // parentheses.
    if (codes.size() == 1) {
        fullName = ownName;
        return found;
    }

    const int nL = d.schema.nLongs;
    const int nD = d.schema.nDoubles;
    QStringList keys;
    for (int i = 0; i < d.keyFlags.size(); ++i) {
        // The other keys must match too, or an equal code stored under different key values could
        // supply an ancestor's name.
        if (!d.keyFlags[i] || i == d.CodeIndex())
            continue;
        if (i < nL)
            keys << QStringLiteral("%1=%2").arg(d.names[i]).arg(m_longValues[i]);
        else if (i < nL + nD)
            keys << QStringLiteral("%1=%2").arg(d.names[i], JetDoubleLiteral(m_doubleValues[i - nL]));
        else
            keys << QStringLiteral("%1='%2'").arg(d.names[i], JetEscape(m_textValues[i - nL - nD]));
    }
    QStringList ancestors;
    for (int j = 0; j + 1 < codes.size(); ++j)
        ancestors << d.names[d.CodeIndex()] + QStringLiteral("='") + JetEscape(codes[j]) + u'\'';
    // And binds tighter than Or in SQL, so without the parentheses the other keys would restrict
    // only the first ancestor.
    const QString codeCondition = u'(' + ancestors.join(QStringLiteral(" Or ")) + u')';
    const QString condition = keys.isEmpty()
                                  ? QStringLiteral("Where ") + codeCondition
                                  : QStringLiteral("Where ") + keys.join(QStringLiteral(" And ")) +
                                        QStringLiteral(" And ") + codeCondition;
    CVkDataArray rows;
    // Runs on a duplicate because LoadList overwrites its record, and this one must keep the row
    // just found. With a condition given, the mode only affects the order.
    Duplicate()->LoadList(db, rows, VK_FIND_SUBTREE, condition, QString());
    // Each name goes to the level of its own code, so a missing ancestor leaves a gap
    // instead of shifting the names of the others.
    QList<bool> present(codes.size(), false);
    for (int r = 0; r < rows.GetSize(); ++r) {
        const QString rowCode = rows[r].m_textValues[d.schema.nCodeField];
        for (int j = 0; j + 1 < codes.size(); ++j) {
            // Ignores case because Jet compares text that way, so a row can come back with its
            // code in a different case than the one asked for.
            if (codes[j].compare(rowCode, Qt::CaseInsensitive) == 0) {
                names[j] = rows[r].m_textValues[d.schema.nNameField];
                present[j] = true;
            }
        }
    }
    for (int j = 0; j + 1 < codes.size(); ++j)
        if (present[j])
            fullName += names[j] + u'/';
    fullName += ownName;
    return found;
}

// Two records are equal when their key fields match; names and other fields play no part. Doubles
// may differ by up to 1e-7, texts must match in case, and a key that the other record has no room
// for makes them unequal.
bool CVkData::IsEqual(const CVkData& other)
{
    Decoded d = Decode();
    const int nL = d.schema.nLongs;
    const int nD = d.schema.nDoubles;
    for (int i = 0; i < d.keyFlags.size(); ++i) {
        if (!d.keyFlags[i])
            continue;
        if (i < nL) {
            if (i >= other.m_longValues.size() || m_longValues[i] != other.m_longValues[i])
                return false;
        } else if (i < nL + nD) {
            if (i - nL >= other.m_doubleValues.size() ||
                std::fabs(m_doubleValues[i - nL] - other.m_doubleValues[i - nL]) > 1e-7)
                return false;
        } else {
            const int t = i - nL - nD;
            if (t >= other.m_textValues.size() || m_textValues[t] != other.m_textValues[t])
                return false;
        }
    }
    return true;
}

// Tells whether two records differ at most in their code, as far as keys go. Unlike in IsEqual, a
// value missing from the other record counts as 0 or an empty text. With the code as the only key
// the answer is true.
bool CVkData::OtherKeysEqual(const Decoded& d, const CVkData& other) const
{
    const int nL = d.schema.nLongs;
    const int nD = d.schema.nDoubles;
    for (int i = 0; i < d.keyFlags.size(); ++i) {
        if (!d.keyFlags[i] || i == d.CodeIndex())
            continue;
        if (i < nL) {
            if (m_longValues[i] != other.m_longValues.value(i))
                return false;
        } else if (i < nL + nD) {
            if (std::fabs(m_doubleValues[i - nL] - other.m_doubleValues.value(i - nL)) > 1e-7)
                return false;
        } else if (m_textValues[i - nL - nD] != other.m_textValues.value(i - nL - nD)) {
            return false;
        }
    }
    return true;
}

CVkDataArray::CVkDataArray(const CVkDataArray& other)
{
    *this = other;
}

CVkDataArray& CVkDataArray::operator=(const CVkDataArray& other)
{
    if (this == &other)
        return *this;
    // The copies are built aside and swapped in at the end, so an exception during copying leaves
    // the array as it was.
    std::vector<std::unique_ptr<CVkData>> items;
    items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) {
        items.push_back(item->CreateObject());
        items.back()->Copy(*item);
    }
    m_items.swap(items);
    return *this;
}

// Stores a copy of the record's own class and returns its index. The copy is finished before the
// vector grows, so the argument may itself be an element of this array.
int CVkDataArray::Add(const CVkData& record)
{
    std::unique_ptr<CVkData> copy = record.CreateObject();
    copy->Copy(record);
    m_items.push_back(std::move(copy));
    return int(m_items.size()) - 1;
}

// i must be a valid index. Later elements move down by one, so a loop that removes several should
// run from the end; references to the remaining records stay valid because only their pointers
// move.
void CVkDataArray::RemoveAt(int i)
{
    m_items.erase(m_items.begin() + i);
}
