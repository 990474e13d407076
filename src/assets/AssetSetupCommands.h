#pragma once

class CCmdUI;

// 43714 "计提固定资产折旧..." of the ledger's "设置(&S)" popup (right 0131). With ui set:
// enables it by the right and an open year file; without: checks that again and runs the
// depreciation dialog for the clock's calendar month. True when the command is this one.
bool OnAssetSetupCommand(int id, CCmdUI* ui);

enum : int { ID_ASSET_DEPRECIATION = 43714 };
