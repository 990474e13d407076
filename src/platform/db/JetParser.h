#pragma once

#include "platform/db/JetAst.h"

#include <QString>

namespace jetsql {

// Parses one Jet SQL statement (an optional ";" may end it; anything after is refused).
// Jet has no comments: "--" is two minus signs. Raises JetError of class Syntax with the
// statement's own text on anything it does not know.
Statement Parse(const QString& sql);

} // namespace jetsql
