#pragma once

class CCmdUI;

enum : int {
    ID_SPLIT_UNITS = 43803,
    ID_SPLIT_OPENING_FIRST = 43808,
    ID_SPLIT_OPENING_SECOND = 43809,
    ID_SPLIT_OPENING_UNIT = 43810,
    ID_SPLIT_EXPORT = 43813,
    ID_SPLIT_IMPORT = 43814,
    ID_SPLIT_REPORTED = 43815,
};

// The commands of the "分项目、单位核算" popup about units and their data, each on the open
// year file: 43803 "单位或部门 ..." (dialog 957, always); 43808, 43809, 43810 "按第一项目 / 按第二
// 项目 / 按单位录入期初余额 ..." (right 0112: the chooser 959 of kind 0, 1 or 2, then the project
// subject list 955 of the kind's category or the unit list with the chosen subject's opening
// balances, again until the chooser is cancelled); 43813 "报出数据 ..." and 43814 "载入报入数据
// ..." (the exchange file dialog) and 43815 "报入数据管理 ..." (dialog 965), which need right 0141
// and no document window. With ui set it enables the command; without it runs it. True when
// the command is one of these.
bool OnSplitUnitCommand(int id, CCmdUI* ui);
