#pragma once

// Maps the face names the program's stored fonts use (宋体, 楷体, 仿宋, 黑体 and their
// GB2312 variants) to the Debian fonts installed with it. Call once after QApplication exists.
void InstallFontSubstitutions();
