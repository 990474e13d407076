/*
 * Maps rows of table CH to a data record and keeps the tables that point at its hyphenated codes
 * in step. Values are found by position, so the field list, the array sizes and the header's enums
 * must agree. The reference queries and the recoding both cover a whole subtree, through one
 * shared condition and one list of tables.
 */
#include "generator/ChSubt.h"

#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

namespace {

// "KNO='c' Or KNO Like 'c-*'": the code and every code below it.
QString Subtree(const QString& code)
{
    // "1-2" matches itself and "1-2-5" but not "1-20", because the hyphen belongs to the pattern.
    return QStringLiteral("KNO='%1' Or KNO Like '%2-*'").arg(JetEscape(code), JetEscape(JetLikeLiteral(code)));
}

const char* const kSubjectReferrers[] = {"P3", "GdPrice", "GdNum"};

}  // namespace

CChSubt::CChSubt()
{
    AllocateFields();
}

std::unique_ptr<CVkData> CChSubt::CreateObject() const
{
    return std::make_unique<CChSubt>();
}

void CChSubt::GetTableInfo(QString& table, QStringList& fields)
{
    table = QStringLiteral("CH");
    fields = {QStringLiteral("|CLAS"), QStringLiteral("BEN"), QStringLiteral("TAXRATE"), QStringLiteral("#-#KNO"),
              QStringLiteral("?NA"), QStringLiteral("ISGOODS")};
    for (int i = 0; i < 10; ++i)
        fields << QStringLiteral("NT%1").arg(i);
}

void CChSubt::AllocateFields()
{
    m_longValues.resize(1);
    m_doubleValues.resize(2);
    m_textValues.resize(13);
}

void CChSubt::GetReferenceQueries(QStringList& queries)
{
    for (const char* table : kSubjectReferrers)
        queries << QString::fromLatin1(table) + QStringLiteral(" Where (") + Subtree(Code()) + u')';
}

void CChSubt::RecodeReferences(JetDb& db, const CVkData& old)
{
    const QString oldCode = old.m_textValues.value(KNO);
    // Mid counts from 1, so moving "1-2" to "3-1" turns "1-2-5" into "3-1" + Mid(KNO,4) = "3-1-5".
    for (const char* table : kSubjectReferrers)
        db.Execute(QStringLiteral("Update %1 Set KNO='%2'+Mid(KNO,%3) Where ")
                           .arg(QString::fromLatin1(table), JetEscape(Code()), QString::number(oldCode.size() + 1))
                       + Subtree(oldCode),
                   dbFailOnError);
}

void CChSubt::GetEditFields(CVkFieldDescArray& fields)
{
    // One long and two double fields come before the texts, hence the offset of 3.
    fields[3 + KNO].Set(QStringLiteral("代码"), QStringLiteral("CLASSNOSTRING"), 7, 14, 0);
    fields[3 + NA].Set(QStringLiteral("名称"), QStringLiteral("MDBSTRING"), 50, 0, 0);
}

QString CChSubt::BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode)
{
    QString order = CVkData::BuildOrderBy(codeField, separator, names, mode);
    const QString head = QStringLiteral("Order By ");
    // ISGOODS leads the sort so that "0" comes before "1"; the self and subtree modes keep the
    // base order.
    if (mode != VK_FIND_SELF && mode != VK_FIND_SUBTREE && order.startsWith(head))
        order.insert(head.size(), QStringLiteral("ISGOODS,"));
    return order;
}

void CChSubt::UpdateChildrenTaxRate(JetDb& db)
{
    // The pattern needs a hyphen after the code, so the record's own row is not touched.
    db.Execute(QStringLiteral("Update CH Set TAXRATE=? Where KNO Like ?"),
               {TaxRate(), JetLikeLiteral(Code()) + QStringLiteral("-*")}, dbFailOnError);
}
