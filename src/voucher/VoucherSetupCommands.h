#pragma once

class CCmdUI;

// The voucher dialogs of the ledger's "设置(&S)" popup: 43506 "结账..." (right 0119),
// 43504 "凭证分类设置..." (right 0120) and 43715 "分录类型 ..." (right 0132). With ui set:
// enables the command by the operator's right and an open year file; without: checks that
// again and runs the dialog on the year database. True when the command is one of them.
bool OnVoucherSetupCommand(int id, CCmdUI* ui);

enum : int {
    ID_VOUCHER_CLOSE_MONTH = 43506,
    ID_VOUCHER_CLASSES = 43504,
    ID_VOUCHER_ENTRY_TYPES = 43715,
};
