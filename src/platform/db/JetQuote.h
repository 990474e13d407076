#pragma once

#include <QString>

// The one way a value from outside (typed text, a file, the clipboard, another database)
// enters a Jet SQL text: quotes doubled, so the value can never end the literal.

// The text with every "'" doubled, for use between the quotes of a '%s' in a statement.
QString JetEscape(const QString& text);
// The text as a complete literal: "'" + JetEscape(text) + "'".
QString JetQuote(const QString& text);
// A double at full precision in the C locale ("%.17g" shortest form that reads back the same).
QString JetDoubleLiteral(double value);
// The text as a Like pattern that matches only itself: the wildcards * ? # [ are put in
// brackets. The result still goes through JetEscape.
QString JetLikeLiteral(const QString& text);
