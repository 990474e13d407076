/*
 * Returns each path from a macro the build must define as a string literal, since QStringLiteral
 * accepts nothing else.
 */
#include "support/ToolPaths.h"

QString ZwtoolPath() { return QStringLiteral(ZWTOOL_PATH); }
QString JetsqlPath() { return QStringLiteral(JETSQL_PATH); }
QString CtestPath() { return QStringLiteral(CTEST_PATH); }
QString CmakePath() { return QStringLiteral(CMAKE_PATH); }
QString SuiteTestsScriptPath() { return QStringLiteral(SUITE_TESTS_PATH); }
