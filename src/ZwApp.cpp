#include "ZwApp.h"

#include "app/VkMainFrm.h"
#include "ledger/CkType.h"
#include "report/BbDataType.h"
#include "singlebook/XmDataType.h"
#include "voucher/ZwAutDirDlg.h"

void CZwApp::SetAppIdentity()
{
    m_nProductNo = 6;
    m_strEdition = QStringLiteral("标准");
    m_strDataFileExt = QStringLiteral("rwd");
    m_strDataFileDesc = QStringLiteral("Zelquin财务数据文件");
    m_strInternalName = InternalName();
    m_strProductName = ProductName();
    m_strModuleCode = QStringLiteral("Rw");
}

void CZwApp::RegisterModules()
{
    CreateModule<CCkType>();
    CreateModule<CXmDataType>();
    CreateModule<CBbDataType>();
}

bool CZwApp::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_ZW_ENTRY_TEMPLATES)
        return CVkApp::OnCmdMsg(id, ui);
    const bool enabled = GetYearFile().m_database.IsOpen() && HasRight(QStringLiteral("0121"));
    if (ui) {
        ui->Enable(enabled);
    } else if (enabled) {
        CZwAutDirDlg dlg(&GetYearFile().m_database, false, GetMainFrame());
        dlg.DoModal();
    }
    return true;
}
