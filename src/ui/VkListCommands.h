#pragma once

// The command ids of the lists', trees' and list views' context menus and keys, and the
// styles those windows are built with, by the numbers the callers are written with.

#include <algorithm>
#include <initializer_list>

namespace VkCmd {
constexpr int New = 43004;
constexpr int Open = 43005;
constexpr int Modify = 43006;
constexpr int Delete = 43007;
constexpr int ViewLargeIcons = 43008;
constexpr int ViewSmallIcons = 43009;
constexpr int ViewList = 43010;
constexpr int ViewDetails = 43011;
constexpr int MoveUp = 43012;    // back in a code list
constexpr int MoveDown = 43013;  // forward in a code list
constexpr int InvertSelection = 43025;
constexpr int Calculator = 43002;
constexpr int Copy = 57634;
constexpr int Cut = 57635;
constexpr int Find = 57636;
constexpr int Paste = 57637;
constexpr int FindNext = 57640;
constexpr int SelectAll = 57642;
constexpr int PageSetup = 57605;
constexpr int PrintSetup = 57606;
constexpr int Print = 57607;
constexpr int Help = 57670;

// True when the command is one of the ids.
inline bool IsOneOf(int command, std::initializer_list<int> commands)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}
}  // namespace VkCmd

// The private clipboard format of list rows and tree items, shared by every list.
constexpr int CF_PRIVATEFIRST = 512;

// View modes of a list.
enum : int { LVS_ICON = 0, LVS_REPORT = 1, LVS_SMALLICON = 2, LVS_LIST = 3 };
// Extended list styles.
enum : unsigned { LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20 };
// Column alignments.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
