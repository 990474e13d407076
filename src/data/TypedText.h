#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Whether a typed or pasted text is acceptable for a field, by its type descriptor:
//   "NUMBER [min [max]]"        a plain number; limit1 integer digits, limit2 decimals
//   "TIMESTRING"                a date; limit1 the layout (111 year-month-day, 110, 11 ...)
//   "CLASSNOSTRING [separator]" a hierarchical code; limit1 separators, limit2 length
//   "STRING [allowed [refused]]" characters of classes; limit1 the length
//   "MDBSTRING"                 a text for a database field: "STRING NOT |[]'"
// Lengths are GB18030 byte widths, as the stored fields count them.

// 1 when inserting `typed` into `current` at `position` (an index into current, as a
// QLineEdit's cursor gives it) yields an acceptable text, else 0. The typed edit control
// and the grids pass the whole new text as `typed`, "" and 0.
int ValidateTypedText(const QString& typed, const QString& current, int position, const QString& descriptor,
                      std::int32_t limit1, std::int32_t limit2);
// 1 when every character of the text is in the class (also for an empty text), -1 when
// none is, 0 otherwise.
int CheckCharClasses(QStringView classText, QStringView text);
// Whether a character is in a class: "NOT" every character, "UPPERCHAR", "LOWERCHAR",
// "SPACE", "DIGIT", "ASCII", "CHAR_DIGIT", "CHAR", else the characters of the class text.
// Characters beyond ASCII belong to no named class but "NOT".
bool CharInClass(QStringView classText, char32_t ch);
