#pragma once

#include <QString>

// Clipboard texts by format number. Format 1 (and 13) is the plain text every program
// reads; any other number is a private format of this program, carried as its own MIME
// type so that only this program's windows read it back.

constexpr int ClipboardFormatText = 1;
constexpr int ClipboardFormatUnicodeText = 13;

// The MIME type that carries a format number.
QString ClipboardMimeType(int format);

// Replaces the clipboard's contents by the text in that format. False when there is no
// clipboard (no application object).
bool PutClipboardText(const QString& text, int format);
// The text of that format. Empties `text` first; false when there is no clipboard or it
// holds nothing of that format.
bool GetClipboardText(QString& text, int format);
