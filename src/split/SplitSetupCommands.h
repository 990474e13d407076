#pragma once

class CCmdUI;

enum : int { ID_SPLIT_PROJECTS = 43802, ID_SPLIT_MODES = 43804, ID_SPLIT_CONVERT = 43811, ID_SPLIT_REVERT = 43812 };

// The commands of the "分项目、单位核算" popup whose dialogs exist: 43802 "项目科目 ..." (dialog
// 955 maintaining category 0 with the category switch), 43804 "设置核算模式 ..." (dialog 952),
// both on the year file and enabled while one is open; 43811 and 43812, the conversion
// of sub-subjects and its undo (dialog 961, right 40 of the ledger module as well). With ui
// set it enables the command; without it runs it. True when the command is one of these;
// the popup's other commands stay greyed until their dialogs come.
bool OnSplitSetupCommand(int id, CCmdUI* ui);
