#include "ledger/ZwDataType.h"

#include "app/DocTemplate.h"

CZwDataType::CZwDataType()
{
    m_nId = 1;
}

void CZwDataType::RegisterTemplates()
{
    AddTemplate(new CMultiDocTemplate(m_nResourceId));
    CVkDataType::RegisterTemplates();
}

void CZwDataType::GetExtraRights(QStringList& codes, QStringList& names)
{
    codes << QStringLiteral("0002");
    names << QStringLiteral("外币账户设置");
}
