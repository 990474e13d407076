#pragma once

#include "platform/GdiTypes.h"

#include <QString>
#include <cstdint>

class QPaintDevice;

// Stateless helpers for report texts, report and file paths, and print setup. Callers may
// construct one on the stack, as elsewhere in the program, or call the members directly.
//
// Paths: "/" and "\" both separate levels; file paths come back with "/". Report
// references keep the case of their file part, so that they open on a case-sensitive file
// system, and extensions compare ignoring case.
class CVkFontHelper {
public:
    CVkFontHelper() = default;
    virtual ~CVkFontHelper() = default;

    // Removes the in-cell formatting codes (ESC letter, ESC O/P/Q value FS) of a report text
    // and keeps at most *width bytes (GB18030) of its plain text, never half a character.
    // The text becomes the plain text, *width its byte width; returns how many characters of
    // the input were consumed. Pass Gb18030Width(text) or more to keep the whole text.
    static int SplitEscCodedText(QString& text, std::int32_t* width);
    // The one walk over in-cell codes (ESC and a letter A to I; ESC O, P or Q up to and
    // including the next FS, the ESC alone without one; the ESC alone before anything else):
    // skips codes and takes plain characters whole while their GB18030 bytes fit in `bytes`.
    // Codes after the last character taken are left, except that with nothing taken the
    // leading codes are passed. Returns the index just after the walk; `plain` (when given)
    // gets the characters taken appended, `taken` their bytes.
    static qsizetype WalkEscCodedText(QStringView text, qint64 bytes, QString* plain, qint64* taken);
    // The length of the in-cell code at `at` (an ESC), as the walk reads it: 2 for a letter A
    // to I, up to and including the next FS for O, P or Q, else 1 (the ESC alone).
    static qsizetype EscCodeLength(QStringView text, qsizetype at);
    // One whole character at `at`: 2 for a surrogate pair, else 1.
    static qsizetype WholeCharLength(QStringView text, qsizetype at);
    // The cell of a block text: rows end at "\n", cells at "\t"; "" when it does not exist.
    static QString GetTextCell(const QString& text, int row, int column);
    // Printers have no ports here: the port is always "" and the answer TRUE, which is what
    // the paper selection needs to go on by the printer's name.
    static bool GetPrinterPort(const QString& printerName, QString& port);
    // The program's default font: height 16, weight 400, GB2312 character set, face "宋体".
    static void GetDefaultLogFont(LOGFONT* font);

    // The extension in upper case without the point; "" when the last level has none.
    static QString GetFileExtension(const QString& path);
    // The file name without folder and extension.
    static QString GetFileTitleOnly(const QString& path);
    // The folder part without a trailing separator; "" when there is none.
    static QString GetFolderOfPath(const QString& path);
    // The report file (.QRX) that owns a sub-table file, found by walking up its folders;
    // "" when none exists.
    static QString IsReportFilePath(const QString& subTablePath);
    // Whether any sub-table file (*.QRS) exists for a report file.
    static bool ListSubtableFiles(const QString& reportPath);
    // Whether a file matching the pattern exists in the folder or below; folder then holds
    // its full path. A pattern with a blank or one of # % ; / \ is refused at once.
    static bool WalkFolder(const QString& pattern, QString& folder);
    // The kind of a report reference: 2 a report file, 3 a sub-table file, -2 another
    // extension, 1 a database reference, split into the year file's path (folder, with "/"),
    // the report number and the sub-table number (its levels joined by "\", as stored).
    static int ParseReportPath(const QString& reference, QString& folder, std::int32_t& number,
                               QString& subTable);
    // Completes a database reference from a base reference: one that names its year file
    // is only normalised; one without is taken relative to the base's report and sub-table.
    // The result is folder + "\" + number + "\" + sub-table number.
    static void BuildReportPath(QString& reference, const QString& base);
};

// Device pixels per quarter millimetre on a printer or PDF page (the width of a thin
// line); 1 on the screen or when the device gives no size.
int PixelsPerQuarterMm(const QPaintDevice* device);
