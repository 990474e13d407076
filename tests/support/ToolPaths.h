#pragma once

#include <QString>

// The built command-line tools that tests run. Their paths live in one small source of their
// own, so the batches of test files compile the same in every checkout (and the compiler cache
// serves one clone's objects to another).
QString ZwtoolPath();
QString JetsqlPath();
// ctest and cmake of the build, and the script that registers a test executable's suites.
QString CtestPath();
QString CmakePath();
QString SuiteTestsScriptPath();
