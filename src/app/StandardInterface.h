#pragma once

#include <QString>

// Reading the standard interface's description file ("Format.int"): sections that start
// with "[name]" and hold key=value lines. Both functions remove every blank from the text
// first, so a value read back never holds one, not even inside a name.

// The text after "[name]" up to the next "[" (or the end); "" when there is no such section.
QString GetIniSection(const QString& text, const QString& name);
// The value of the (n + 1)-th "key=" (each searched after the one before) up to the end of
// its line; "" when there are fewer.
QString GetIniValue(const QString& text, const QString& key, int n);
