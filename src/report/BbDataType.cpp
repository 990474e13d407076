#include "report/BbDataType.h"

#include "app/DocTemplate.h"

CBbDataType::CBbDataType()
{
    m_nId = 3;
    m_nResourceId = 304;
    m_strLabel = QStringLiteral("报表");
}

void CBbDataType::RegisterTemplates()
{
    AddTemplate(new CMultiDocTemplate(m_nResourceId));
    CVkDataType::RegisterTemplates();
}
