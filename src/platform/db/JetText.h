#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>

// Jet's rules for texts and numbers, shared by the registered SQL functions, the JETTEXT
// collation and the recordset's conversions.

// A number as Jet writes it when it turns one into text (VBA CStr): "5", "-0.5", "1234.5",
// up to 15 significant digits, exponent form "1.5E+16" / "1E-07" outside the plain range,
// never "5.0" and never "-0".
QString JetNumberText(double value);
QString JetNumberText(std::int64_t value);

// JetNumberText(double) written as ASCII into out, which holds at least kJetNumberTextMax
// bytes; returns the length. For the SQL functions, which work on UTF-8 without QString.
inline constexpr int kJetNumberTextMax = 32;
int JetNumberTextTo(char* out, double value);

// The text without its trailing blanks (U+0020 only; a TAB stays, as in VBA RTrim).
QStringView JetRTrim(QStringView text);

// Jet's implicit text-to-number conversion (a numeric text used where a number is wanted):
// optional blanks around, optional sign, digits with at most one '.', optional exponent
// E or D. Anything else, including the empty text, gives no value ("type mismatch").
std::optional<double> JetTextToNumber(QStringView text);
std::optional<double> JetTextToNumber(std::string_view utf8);

// What Val gives for a UTF-8 text: the leading number (blanks, TABs and line feeds ignored
// anywhere, "&H"/"&O" constants, an exponent only with digits), 0 when there is none, no
// value on overflow (the SQL function's error). The SQL function and the code that orders
// rows as a statement would share it.
std::optional<double> JetVal(std::string_view utf8);

// The JETTEXT comparison of two UTF-8 texts: trailing blanks dropped, ASCII A-Z folded to
// a-z, then compared byte by byte (shorter prefix first). Returns <0, 0 or >0.
int JetTextCompare(const char* a, int aLen, const char* b, int bLen);

// A text with ASCII A-Z folded to a-z, as JETTEXT compares it (trailing blanks are the
// caller's to drop): equal folds are equal texts, and folded UTF-8 orders as the collation.
QString JetTextFolded(QString text);
// The same for UTF-8, written into key, which keeps its buffer from one call to the next.
void JetTextFolded(QByteArrayView utf8, QByteArray& key);
