#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CVkTextFile;

// Reading the standard interface's description file ("Format.int"): sections that start
// with "[name]" and hold key=value lines. Both functions remove every blank from the text
// first, so a value read back never holds one, not even inside a name.

// The text after "[name]" up to the next "[" (or the end); "" when there is no such section.
QString GetIniSection(const QString& text, const QString& name);
// The value of the (n + 1)-th "key=" (each searched after the one before) up to the end of
// its line; "" when there are fewer.
QString GetIniValue(const QString& text, const QString& key, int n);

// The data file a description names, as a path in the folder: "" unless the name is a
// relative one that leads (links resolved) to a regular file inside the folder, so that a
// description cannot make the import read a device, a pipe or a file elsewhere.
QString StandardDataFilePath(const QString& folder, const QString& name);
// The message refusing an import whose description names that file.
QString StandardDataFileRefusal(const QString& name);
// How every refusal of the import names a line of a data file: "数据文件“name”第n行：reason".
QString StandardLineRefusal(const QString& file, int line, const QString& reason);
// What makes a description unusable before anything is replaced, as the message to show;
// "" when it is whole: a section with fewer "字段=" lines than its "字段数" (or a calendar
// with fewer "期间=" lines than its "期间数") was cut short, and every "文件名" must name a
// data file as StandardDataFilePath accepts it, as must the file of every "报表名=name,file".
QString StandardDescriptionRefusal(const QString& description, const QString& folder);
// What makes the data files a description names unusable, as the message to show (naming the
// file and the line); "" when each is whole: read by ReadStandardDataFile, a file that is not
// empty yields at least one line with its section's "字段数" of fields, and no two fields of
// a section stand in one column.
QString StandardDataFilesRefusal(const QString& description, const QString& folder);
// What makes the calendar of a description unusable (naming the line of "Format.int"): a
// period of 1 to 12 given twice, a start (or on period 12 the year's end) that is no date, a
// start not after the period before it, an end before its start or not before the next start.
QString StandardCalendarRefusal(const QString& description);

// A data file of the interface read whole, once it is known to be one: it ends with a line
// end (a file that stops inside a line was cut), and every line is GB18030 text (no invalid
// bytes, no NUL). The non-empty lines with their numbers (from 1; CR LF, CR and LF each end a
// line). "" when whole, else the refusal (StandardLineRefusal).
QString ReadStandardDataFile(const QString& path, QStringList& lines, QList<int>* numbers = nullptr);

// Names the description carries as values ("单位名称=", "报表名="): its readers drop blanks,
// end a section at any "[" and split a report's entry at ",", and a value holding "key="
// could be taken for a key. So a blank, "[", "]", ",", "=", "%" and the control characters are
// written as "%" and two hex digits (a blank as "%20"), every other character as it is;
// reading back turns each "%" followed by two hex digits into its character and keeps any
// other "%" as it stands.
QString EscapeStandardName(const QString& name);
QString UnescapeStandardName(const QString& text);

// Opens a file of an export for writing as a new file in its folder: a link of that name is
// replaced, never followed, so the export cannot write outside the folder.
bool OpenStandardFileForWrite(CVkTextFile& file, const QString& path);
