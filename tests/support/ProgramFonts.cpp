// The windows are drawn with the face mapping the program installs at start (宋体 and the other
// Windows faces to the installed Chinese ones), from the first test on: the printing tests
// install it too and it cannot be taken back, so without this what a test measures or draws
// (a pane's widths, a window's icon kept from an earlier test) would depend on whether a
// printing test ran before it. Compiled into the test programs whose windows are measured.
#include "platform/Fonts.h"

#include <gtest/gtest.h>

namespace {

class ProgramFonts : public ::testing::Environment {
public:
    void SetUp() override { InstallFontSubstitutions(); }
};

[[maybe_unused]] ::testing::Environment* const programFonts = ::testing::AddGlobalTestEnvironment(new ProgramFonts);

} // namespace
