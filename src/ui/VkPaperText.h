#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;

// The paper box of the page setup dialogs: eight presets "width x length name" (0.1 mm,
// portrait), a size shown as its preset or as "width x length 自定义", and the text the
// operator typed read back into a size.

const QStringList& PaperPresets();
// The first preset that begins with the text (ignoring case), as a combo box's select-string
// search finds it; -1 when none does.
int FindPaperPreset(const QString& text);
// "%d x %d" of the size, with " 自定义" appended when no preset begins with it.
QString PaperText(std::int32_t width, std::int32_t length);
// Puts a paper text into a box filled with the presets: its preset selected, else the text.
void ShowPaperText(QComboBox& box, const QString& text);

// A typed paper text read as the dialogs read it: leading blanks dropped, the width read as
// "%d"; false when the text does not begin with the width written back with "%d" (a letter,
// a leading zero or a sign). Then the length is read at the first digit after the width;
// hasLength is false, length untouched, when there is none.
bool ParsePaperText(const QString& text, std::int32_t& width, std::int32_t& length, bool& hasLength);
