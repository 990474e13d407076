#pragma once

// 年末转账 as the operator runs it: the dialog on the open year, every item it lists selected,
// 结转 pressed once, then the dialog closed.
#include "admin/VkYearEndDlg.h"
#include "admin/VkYearFile.h"
#include "ui/VkDlg.h"

inline void CarryEveryItem(CVkYearFile& year)
{
    VkModalScript script;
    script.then([](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        for (int row = 0; row < dialog.GetList()->GetItemCount(); ++row)
            dialog.GetList()->SetItemSelected(row, true);
        d.SendCommand(IDOK);
        d.SendCommand(IDCANCEL);
    });
    CVkYearEndDlg dialog(year);
    dialog.DoModal();
}
