#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Texts are QString inside. Files that other programs exchange, and every rule that the
// program states in bytes (field widths, cuts, double-byte checks), use the GB18030 form:
// one byte for ASCII, two for the GBK characters, four for the rest of Unicode.

// The GB18030 bytes of a text. A lone surrogate is written as U+FFFD.
QByteArray ToGb18030(QStringView text);
// The text of GB18030 bytes. An incomplete character at the end is dropped; invalid bytes
// become U+FFFD.
QString FromGb18030(QByteArrayView bytes);

// Bytes of one character (a Unicode code point) in GB18030: 1, 2 or 4.
int Gb18030CharWidth(char32_t ch);
// Bytes of a text in GB18030, without encoding it.
int Gb18030Width(QStringView text);
// The index in text at which a cut to at most `width` bytes falls: the end of the longest
// leading run of whole characters (a surrogate pair is one character) that fits.
qsizetype Gb18030CutIndex(QStringView text, int width);
// The longest leading part of the text that takes at most `width` bytes; never half a
// character.
QString CutToGb18030Width(QStringView text, int width);
// The length of the leading part of GB18030 bytes that holds whole characters only: the
// walk goes one byte below 0x80, four for a lead byte followed by a digit byte, else two;
// a character that runs past the end is not counted.
qsizetype Gb18030WholeLength(QByteArrayView bytes);
