#include "singlebook/XmDataType.h"

#include "app/DocTemplate.h"

CXmDataType::CXmDataType()
{
    m_nId = 2;
    m_nResourceId = 310;
    m_strLabel = QStringLiteral("单式账");
}

void CXmDataType::RegisterTemplates()
{
    AddTemplate(new CMultiDocTemplate(m_nResourceId));
    CVkDataType::RegisterTemplates();
}
