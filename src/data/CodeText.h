#pragma once

#include "platform/GdiTypes.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

// Column letters of report cells, code rules and patterns, the step of a trailing number,
// and the contrasting colour of a standard colour.

// 0-based column of the letters: A 0, Z 25, AA 26, BA 52; -1 for an empty text (or one too
// long for an int). Each letter counts (its code minus "A") modulo 26, below "A" as "A".
int ColumnLettersToNumber(QStringView letters);
// The letters of a 0-based column: 0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA; "" below 0.
QString ColumnNumberToLetters(int column);
// 1 when every character of the text is in the set (the empty text too).
int IsAllCharsInSet(QStringView text, QStringView set);
int MinInt(std::int32_t a, std::int32_t b);
int MaxInt(std::int32_t a, std::int32_t b);
// 1 when the text matches the pattern: `one` matches one character, `any` a run; a
// literal after an `any` may stand anywhere in the rest, and once an `any` was seen the end
// of the text is free (so "*01" matches "1010").
int MatchPattern(QStringView text, QStringView pattern, QChar one, QChar any);
// The colour itself when keep is non-zero; otherwise the contrasting colour of one of the
// standard colours, or the window-text colour for any other.
COLORREF GetContrastColor(COLORREF colour, int keep);
// 1 when the text is a hierarchical numeric code: digits and separators only, no separator
// at either end or twice in a row, no level after the first beginning with "0", and at
// most maxSeparators separators (any number when negative). The empty text is valid.
int IsValidLevelText(QStringView text, int maxSeparators, QChar separator);
// Steps the run of digits at the end of the text up or down by one, keeping its width:
// A09 up gives A10. Returns 0 and leaves the text when there is no such run or it would
// need another digit (A99 up, A00 down).
int IncrementTrailingNumber(QString& text, int up);
