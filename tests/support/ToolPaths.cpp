#include "support/ToolPaths.h"

QString ZwtoolPath() { return QStringLiteral(ZWTOOL_PATH); }
QString JetsqlPath() { return QStringLiteral(JETSQL_PATH); }
