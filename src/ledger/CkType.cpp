#include "ledger/CkType.h"

CCkType::CCkType()
{
    m_nId = 1;
    m_nResourceId = 309;
    m_strLabel = QStringLiteral("复式账");
}
