#pragma once

#include <QString>
#include <QStringView>

// Numbers typed or stored as text, amounts shown in grids, reports and formulas, and
// amounts in capital Chinese words. Parsing and formatting never depend on the user's
// locale: the point is always ".", the thousands separator always ",".

// The integer at the start of a text as "%d" reads it: leading white space, an optional
// sign, then digits; 0 when there are none; clamped to the int range.
int ScanDecimalInt(QStringView text);

// Writes |value| with "%d" into `text`: cut to its last `width` digits when longer,
// padded with "0" on the left when shorter. With keepZero false a value of 0 gives "" and 0.
// Returns 1 when the value was not negative and fitted, else 0.
int IntToFixedWidth(int value, QString& text, int width, bool keepZero);
// Reads the text with "%d" (0 when it is not a number) and rewrites it with IntToFixedWidth.
int StrToFixedWidth(QString& text, int width, bool keepZero);

// 1 when the text is a plain decimal number: an optional leading "-", digits with at most
// one "."; the empty text, "-" and "." count as valid. Leading zeros of the integer part and
// trailing zeros of the decimals are not counted against the limits; a limit of 0 or less
// is no limit.
int IsValidNumber(QStringView text, int maxIntegerDigits, int maxDecimals);
// 0 unless IsValidNumber accepts the text; then its integer part (12.7 gives 12).
int StrToInt(QStringView text);
long StrToLong(QStringView text);
// 0.0 unless IsValidNumber accepts the text; then its value.
double StrToDouble(QStringView text);
// 1 when every character is a digit 0 to 9 (the empty text too).
int IsAllDigits(QStringView text);

// Money's one rounding rule: the value rounded to `decimals` places, half away from zero, on
// the decimal value as written rather than on its binary approximation, so 1.005 gives 1.01
// and 2.675 gives 2.68. "As written" is the value read to 15 significant digits (the shortest
// form beyond that): every number typed with up to 15 digits survives it exactly, and the
// noise binary sums leave below it does not tip a tie either way. A negative count, infinity
// and NaN return the value unchanged; a result of zero is +0.
double RoundDecimals(double value, int decimals);
// RoundDecimals where it can be settled without writing the value (nearly always): its
// result in *rounded and the magnitude as a count of the last kept place (below 10^12 + 1)
// in *count. False, with both untouched, where RoundDecimals must write the value out.
bool RoundDecimalsCount(double value, int decimals, double* count, double* rounded);
// Amounts are kept to the cent and quantities (or foreign amounts) to four places.
inline double RoundAmount(double value) { return RoundDecimals(value, 2); }
inline double RoundQuantity(double value) { return RoundDecimals(value, 4); }
// The rounding of the number helpers and the display: the same rule.
double FormatNumberFixed(double value, int decimals);
// The display text of an amount or quantity: rounded to maxDecimals, trailing zeros dropped
// down to minDecimals, "," between thousands when the width allows, right-aligned in
// |width|; a value that rounds to zero gives |width| blanks; "*" x width when it does not fit.
QString FormatNumber(double value, int width, int minDecimals, int maxDecimals);
QString DoubleToStr(int value, int width, int minDecimals, int maxDecimals);
// The value with "%d", each digit as a Chinese numeral (0 as "○").
QString FormatDigitsInChinese(int value);
// The amount in capital Chinese words, as written on cheques and vouchers.
QString FormatAmountInWords(double amount);
// One digit's word with the unit of its place (0 元, 1 拾 ... 8 亿 ... 11 仟, -1 角, -2 分).
QString AmountDigitWord(int digit, short place);

int AbsInt(int value);
double AbsDouble(double value);
// 1 above 0.0000001, -1 below -0.0000001, else 0.
int SignOf(double value);
int SignOfInt(int value);
