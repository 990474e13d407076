#include "ZwApp.h"

#include "assets/AssetSetupCommands.h"
#include "assets/AstCardWnd.h"
#include "books/ZwSanLDoc.h"
#include "generator/PzMakerService.h"
#include "generator/PzMakerSetupDlg.h"

#include "split/CkType.h"
#include "report/BbDataType.h"
#include "reportedit/VkbbDocTemplate.h"
#include "singlebook/XmDataType.h"
#include "split/SplitSetupCommands.h"
#include "voucher/VoucherSetupCommands.h"
#include "voucher/ZwAutDirDlg.h"
#include "voucher/ZwCerText.h"
#include "voucher/ZwCerDoc.h"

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
    RegisterVoucherClasses();
    InstallVoucherInterfaceFiles();
    InstallVoucherGenerator();
    InstallReportEditor();
    RegisterBookClasses();
    RegisterAssetClasses();
    CreateModule<CCkType>();
    CreateModule<CXmDataType>();
    CreateModule<CBbDataType>();
}

bool CZwApp::OnCmdMsg(int id, CCmdUI* ui)
{
    if (OnVoucherSetupCommand(id, ui) || OnAssetSetupCommand(id, ui) || OnSplitSetupCommand(id, ui) ||
        OnEntryTemplateCommand(id, ui) || OnGeneratorSetupCommand(id, ui))
        return true;
    return CVkApp::OnCmdMsg(id, ui);
}
