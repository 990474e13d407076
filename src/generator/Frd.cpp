/*
 * Describes a partner row to the generic record class and keeps the tables that name partners in
 * step with its code. GetTableInfo, AllocateFields and the enums must agree on the order and
 * number of fields. The reference check and the recoding share one table list and one row
 * condition, so they cover the same rows.
 */
#include "generator/Frd.h"

#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

namespace {

// "(FNO='c' Or FNO Like 'c-*') And YW='t'": rows naming the partner or one below it.
QString NamingRows(const QString& code, const QString& type)
{
    // Code "01" matches "01" and "01-2" but not "012". The Like text also has its wildcards made
    // literal before the quotes are escaped.
    return QStringLiteral("(FNO='%1' Or FNO Like '%2-*') And YW='%3'")
        .arg(JetEscape(code), JetEscape(JetLikeLiteral(code)), JetEscape(type));
}

const char* const kPartnerReferrers[] = {"P3", "GdDir", "MoneySheetDir", "MoneySheet"};

}  // namespace

CFrd::CFrd()
{
    AllocateFields();
}

CFrd::CFrd(int type, const QString& code)
{
    AllocateFields();
    Type() = QString::number(type);
    Code() = code;
}

std::unique_ptr<CVkData> CFrd::CreateObject() const
{
    return std::make_unique<CFrd>();
}

void CFrd::GetTableInfo(QString& table, QStringList& fields)
{
    table = QStringLiteral("Frd");
    fields = {QStringLiteral("|CLAS"), QStringLiteral("#YW"), QStringLiteral("#-#KNO"), QStringLiteral("?NA"),
              QStringLiteral("ISGOODS"), QStringLiteral("FNO")};
    for (int i = 0; i < 10; ++i)
        fields << QStringLiteral("NT%1").arg(i);
}

void CFrd::AllocateFields()
{
    m_longValues.resize(1);
    m_doubleValues.resize(0);
    // Five named texts, YW to FNO, and the ten NT texts.
    m_textValues.resize(15);
}

void CFrd::GetReferenceQueries(QStringList& queries)
{
    for (const char* table : kPartnerReferrers)
        queries << QString::fromLatin1(table) + QStringLiteral(" Where ") + NamingRows(Code(), m_textValues[YW]);
}

void CFrd::RecodeReferences(JetDb& db, const CVkData& old)
{
    const QString oldCode = old.m_textValues.value(KNO);
    // Mid counts from 1, so it starts just behind the old code: recoding "01" to "05" turns "01-2"
    // into "05" plus Mid(FNO,3), which is "05-2".
    for (const char* table : kPartnerReferrers)
        db.Execute(QStringLiteral("Update %1 Set FNO='%2'+Mid(FNO,%3) Where ")
                           .arg(QString::fromLatin1(table), JetEscape(Code()), QString::number(oldCode.size() + 1))
                       + NamingRows(oldCode, old.m_textValues.value(YW)),
                   dbFailOnError);
}

void CFrd::GetEditFields(CVkFieldDescArray& fields)
{
    // The single long field takes index 0, so text fields start at 1.
    fields[0].Set(QStringLiteral("级次"), QStringLiteral("NUMBER 1 9"), 1, 0);
    fields[1 + KNO].Set(QStringLiteral("客户代码"), QStringLiteral("CLASSNOSTRING"), 7, 14, 0);
    fields[1 + NA].Set(QStringLiteral("客户名称"), QStringLiteral("MDBSTRING"), 50, 0, 0);
}

QString CFrd::BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode)
{
    QString order = CVkData::BuildOrderBy(codeField, separator, names, mode);
    const QString head = QStringLiteral("Order By ");
    if (mode != VK_FIND_SELF && mode != VK_FIND_SUBTREE && order.startsWith(head))
        order.insert(head.size(), QStringLiteral("ISGOODS,"));
    return order;
}
