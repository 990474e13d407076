/*
 * Describes a subject record to the coded-record base: its table and columns, its edit rules, and
 * the other tables that hold subject codes. The ledger flag in m_extraValues decides between the
 * ledger's tables and those of the single-entry books, so it must be right before a query is
 * built. GetReferenceQueries and RecodeReferences both match a code together with the codes below
 * it and take further table and field pairs from the application's modules. The functions at the
 * end check a whole code and look up a currency name.
 */
#include "ledger/ZwSubt.h"

#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

namespace {

// A code inside a Like pattern: wildcards made literal, quotes doubled.
QString LikePart(const QString& code)
{
    return JetEscape(JetLikeLiteral(code));
}

// The (table, field) pairs the modules name for subject codes, in registration order.
QList<std::pair<QString, QString>> ModuleSubjectFields()
{
    QList<std::pair<QString, QString>> pairs;
    CVkApp* app = GetVkApp();
    if (!app)
        return pairs;
    // Tables and fields are paired by position; entries beyond the end of the shorter list are
    // dropped.
    for (CVkDataType* module : app->GetModules()) {
        QStringList tables, fields;
        module->GetDependentTables(QStringLiteral("SUBT"), tables, fields);
        for (int i = 0; i < tables.size() && i < fields.size(); ++i)
            pairs.append({tables[i], fields[i]});
    }
    return pairs;
}

// "field='c' Or field Like 'c-*'": the code and every code below it.
QString SubtreeCondition(const QString& field, const QString& code)
{
    // The hyphen is part of the pattern: 1002 matches 1002 and 1002-1 but not 10021. The result is
    // a bare Or, so a caller that adds an And must put it in brackets.
    return QStringLiteral("%1='%2' Or %1 Like '%3-*'").arg(field, JetEscape(code), LikePart(code));
}

} // namespace

CZwSubt::CZwSubt() : CZwSubt(0) {}

CZwSubt::CZwSubt(int ledger)
{
    m_extraValues = {ledger};
    AllocateFields();
}

std::unique_ptr<CVkData> CZwSubt::CreateObject() const
{
    // The new object gets the same ledger flag, otherwise it would describe the other table.
    return std::make_unique<CZwSubt>(IsLedger());
}

void CZwSubt::GetTableInfo(QString& table, QStringList& fields)
{
    table = AccountTable();
    // The first three names line up with LongField and the other nine with TextField. A column
    // added here also needs its enum entry and a larger size in AllocateFields.
    static const char* const declared[] = {"|CLAS", "DLF", "DLW", "#-#KNO", "?NA", "OP",
                                           "FZ",    "FZN", "DL",  "K0",     "K1",  "DW"};
    fields.resize(std::size(declared));
    for (int i = 0; i < fields.size(); ++i)
        fields[i] = QString::fromLatin1(declared[i]);
}

void CZwSubt::AllocateFields()
{
    m_longValues.resize(3);
    m_doubleValues.resize(0);
    m_textValues.resize(9);
}

void CZwSubt::GetReferenceQueries(QStringList& queries)
{
    const QString c = Code();
    const QString quoted = JetEscape(c);
    // Each query is a table name with its condition. The account table's subtree condition is
    // bracketed because And binds tighter than Or; without brackets the OP test would not cover
    // the codes below.
    queries << LineTable() + QStringLiteral(" Where ") + SubtreeCondition(QStringLiteral("KNO"), c)
            << QStringLiteral("Wbt Where ") + SubtreeCondition(QStringLiteral("HO"), c)
            << AccountTable() + QStringLiteral(" Where OP<>'0' And (") + SubtreeCondition(QStringLiteral("KNO"), c) + u')';
    if (IsLedger()) {
        // Split lines and asset cards name lowest-level subjects only: exact codes.
        queries << QStringLiteral("PM Where KNO='%1'").arg(quoted) << QStringLiteral("AST Where KNO='%1'").arg(quoted)
                << QStringLiteral("AST Where MO='%1'").arg(quoted) << QStringLiteral("AST Where ZO='%1'").arg(quoted);
    }
    for (const auto& [table, field] : ModuleSubjectFields())
        queries << table + QStringLiteral(" where ") + SubtreeCondition(field, c);
}

void CZwSubt::RecodeReferences(JetDb& db, const CVkData& old)
{
    const QString oldCode = old.m_textValues.value(KNO);
    const QString start = QString::number(oldCode.size() + 1);
    const QString newCode = JetEscape(Code());
    // Replaces the old prefix and keeps the rest. From 1002 to 1005-3, start is 5, so 1002-1
    // becomes 1005-3 plus "-1", while 1002 itself has nothing left after Mid and becomes 1005-3.
    // dbFailOnError turns a failed update into an error instead of a partial recoding that goes
    // unnoticed.
    auto recode = [&](const QString& table, const QString& field) {
        db.Execute(QStringLiteral("Update %1 Set %2='%3'+Mid(%2,%4) Where ").arg(table, field, newCode, start) +
                       SubtreeCondition(field, oldCode),
                   dbFailOnError);
    };
    recode(LineTable(), QStringLiteral("KNO"));
    recode(QStringLiteral("Wbt"), QStringLiteral("HO"));
    if (IsLedger()) {
        recode(QStringLiteral("PzMakerKno"), QStringLiteral("ZWNO"));
        recode(QStringLiteral("PM"), QStringLiteral("KNO"));
        recode(QStringLiteral("AST"), QStringLiteral("KNO"));
        recode(QStringLiteral("AST"), QStringLiteral("MO"));
        recode(QStringLiteral("AST"), QStringLiteral("ZO"));
    }
    for (const auto& [table, field] : ModuleSubjectFields())
        recode(table, field);
}

void CZwSubt::GetEditFields(CVkFieldDescArray& fields)
{
    // Descriptions follow the order of GetTableInfo, longs first, so a text field sits at 3 plus
    // its enum value.
    fields[CLAS].Set(QStringLiteral("级次"), QStringLiteral("NUMBER 1 13"), 2, 0);
    fields[DLF].Set(QStringLiteral("多栏式子目栏方向"), QStringLiteral("NUMBER -1 1"), 1, 0);
    fields[DLW].Set(QStringLiteral("多栏式子目栏的栏宽"), QStringLiteral("NUMBER 0 99"), 2, 0);
    fields[3 + KNO].Set(QStringLiteral("账户代码"), QStringLiteral("CLASSNOSTRING"), 13, 25, 0);
    fields[3 + NA].Set(QStringLiteral("账户名称"), QStringLiteral("MDBSTRING"), 30, 0, 0);
}

bool CZwSubt::ValidateField(CVkFieldDesc& field)
{
    return field.m_strField.compare(u"KNO", Qt::CaseInsensitive) != 0 || IsValidSubjectCode(field.m_strValue);
}

void CZwSubt::AdjustBatchFlags(JetDb& db, CVkData& flags, const CVkData& values)
{
    // Nothing to adjust when the kind is not being written or is being set back to "0", which a
    // subject with children may have too.
    if (flags.m_textValues.value(FZ) != u"1" || values.m_textValues.value(FZ) == u"0")
        return;
    // The search runs on a copy to leave this record's fields alone. The count includes the
    // subject itself, so more than 1 means it has children.
    CZwSubt self(*this);
    if (self.Find(db, VK_FIND_SUBTREE, false) > 1) {
        // Its unit or currency goes with the kind: neither is written.
        flags.m_textValues[FZ] = QStringLiteral("0");
        flags.m_textValues[FZN] = QStringLiteral("0");
    }
}

void CZwSubt::MakeSelection(JetDb&, const QStringList& codes, CVkDataArray& selection) const
{
    selection.RemoveAll();
    for (const QString& code : codes) {
        CZwSubt copy(*this);
        // The copies differ in their code alone; the other fields are this record's and are not
        // read from the database.
        copy.Code() = code;
        selection.Add(copy);
    }
}

QString GetCurrencyName(const QString& code, JetDb& db)
{
    return ExecScalarString(db, QStringLiteral("Select RTrim(NA) From Wbt Where Trim(Wno)='") + JetEscape(code) +
                                    QStringLiteral("'"));
}

bool IsValidSubjectCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 25)
        return false;
    const QStringList segments = code.split(u'-');
    for (int i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        // "0101-1" passes, since a leading zero is allowed in the first segment. "1-01" fails on
        // the zero, and "1--2" and "1-" fail because the split leaves an empty segment.
        if (segment.isEmpty() || (i > 0 && segment.startsWith(u'0')))
            return false;
        for (QChar c : segment)
            if (c < u'0' || c > u'9')
                return false;
    }
    return true;
}
