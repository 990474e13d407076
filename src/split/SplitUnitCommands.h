#pragma once

class CCmdUI;

enum : int {
    ID_SPLIT_EXPORT = 43813,
    ID_SPLIT_IMPORT = 43814,
    ID_SPLIT_REPORTED = 43815,
};

// The commands of the "分项目、单位核算" popup about units and their data: 43813 "报出数据 ..."
// and 43814 "载入报入数据 ..." (the exchange file dialog), 43815 "报入数据管理 ...". They need a
// year file, right 0141 and no document window. With ui set it enables the command; without
// it runs it. True when the command is one of these.
bool OnSplitUnitCommand(int id, CCmdUI* ui);
