#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// Small text functions shared by every window. They work on characters; "white space" is
// the C library's set (blank, tab, line feed, vertical tab, form feed, carriage return).

// Every occurrence of `sought`, found left to right without overlap, replaced; the
// replacement is not searched again. An empty `sought` leaves the text unchanged.
QString ReplaceAll(const QString& text, const QString& sought, const QString& replacement);
// Trims in place by mode (1 leading white space, 2 trailing white space, 3 every blank, the
// space only; any other mode leaves the text) and returns 1 when the text is empty or only
// white space.
int TrimText(QString& text, int mode);
// 1 plus the separators that stand outside quotes; each quote character toggles quoting;
// a quote of QChar() means no quoting.
int CountFields(QStringView text, QChar separator, QChar quote);
// Field n (0-based) by the same rule; "" when it does not exist. Quotes stay in the field.
QString GetField(QStringView text, int n, QChar separator, QChar quote);
// The character between the layers of a report cell string (parent text, fetch formula,
// audit formula, sub-table text). It lives here so every folder that meets a cell string
// knows it; the report's data owns reading and writing the layers.
inline constexpr QChar kCellLayerSeparator{u'\x01'};

// The text without the leading and trailing characters that are in `set`.
QString TrimCharSet(const QString& text, QStringView set);
// The text without any character that is in `set`.
QString RemoveChars(const QString& text, QStringView set);
// The text before the last occurrence of `ch`; "" when it does not occur. The parent of a
// hierarchical code: "01-02-03" with "-" gives "01-02".
QString TextBeforeLastChar(const QString& text, QChar ch);

// The GB18030 bytes without an incomplete character at their end (a lead byte, or a
// four-byte character cut short), for byte texts cut by a width.
QByteArray DropBrokenTrailingByte(const QByteArray& bytes);
// The same rule on a QString: a high surrogate left alone at the end is dropped.
QString DropBrokenTrailingByte(const QString& text);
