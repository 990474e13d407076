#pragma once

#include <QString>

// How the window thread waits for a file another operator holds (a statement held back by his
// lock, a file his restore replaces). The windows keep painting from the start, but no command
// can start meanwhile; once the wait has lasted a moment, a box (object name "VkBusyWait")
// says that the program waits for another operator, with 取消, which ends the wait at once:
// the command then meets the busy file as it would at the end of the wait (the message
// "数据文件正忙，请稍后再试！" with 重试). Other threads, and programs without windows, just wait.
//
// The program installs it once at start; it stays for the process.
void InstallOtherOperatorWait();

// How long a wait runs before the box shows, in milliseconds (1000 unless set; tests lower it).
void SetOtherOperatorWaitDelay(int ms);
int OtherOperatorWaitDelay();

// The box's text: the work that waits (BusyWorkName), then this, naming the file waited for
// (JetWaitingFile) after "数据文件" where it is known.
inline constexpr char16_t kOtherOperatorWaitText[] = u"其他操作员正在使用数据文件，正在等待……";
QString OtherOperatorWaitText();
