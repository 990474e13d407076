#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CVkTextFile;
struct StandardCount;

// Reading the standard interface's description file ("Format.int"): sections that start
// with a line "[name]" and hold key=value lines. Only a line that starts with "[" opens a
// section, and blanks count only around a key and a value, so a value reads back as written
// ("[总部]分公司", "甲 乙 丙").

// The text after the line "[name]" up to the next line that opens a section (or the end);
// "" when there is no such section.
QString GetIniSection(const QString& text, const QString& name);
// The value of the (n + 1)-th line "key=value" (blanks around the key and the value
// dropped); "" when there are fewer.
QString GetIniValue(const QString& text, const QString& key, int n);
// A count of a section ("字段数", "期间数", "报表数") as it is written, leading zeros and all
// ("0000000012" is 12); -1 when the section gives none or it is no number, the largest int
// when it is past what one holds. StandardDescriptionRefusal holds each to its lines.
int StandardSectionCount(const QString& section, const QString& key);
// What makes a section's field list unusable for its reader, as the message naming the line
// of the description; "" when it is usable: a "字段=" whose name is not one of `known` (a
// misspelt name would leave its column unread), or a name of `required` no "字段=" gives.
QString StandardFieldListRefusal(const QString& description, const QString& section, const QStringList& known,
                                 const QStringList& required);

// "格式文件第n行：" before a reason, n the line of the description on which the (n + 1)-th
// "key=" of the section stands; "格式文件：" when there is none.
QString StandardDescriptionPlace(const QString& description, const QString& section, const QString& key, int n);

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
// empty yields at least one line with its section's "字段数" of fields, every field stands in
// a column from 0 to "字段数" - 1, and no two fields of a section stand in one column.
QString StandardDataFilesRefusal(const QString& description, const QString& folder);
// What makes the calendar of a description unusable (naming the line of "Format.int"): a
// period of 1 to 12 given twice, a start (or on period 12 the year's end) that is no date, a
// start not after the period before it, an end before its start or not before the next start.
QString StandardCalendarRefusal(const QString& description);

// What a file of the interface is written in, judged on its own bytes. The format is GB18030;
// a file is GB18030 when its bytes are no UTF-8, or when their UTF-8 reading is no text (it
// holds control characters beyond ASCII, or characters no standard assigns). Valid UTF-8
// that is no GB18030 text ("“quotes” — €", Chinese saved as UTF-8) is UTF-8. Bytes that read
// as text both ways ("小学" in GB18030 is "Сѧ" in UTF-8, "¥ 100" in UTF-8 is "楼 100" in
// GB18030, "Škoda" and "財貨" alike) cannot be told apart: Either, and the import asks,
// unless the file is one the program's own export wrote (StandardExportedFiles).
struct StandardEncoding {
    enum Kind { Ascii, Gb18030, Utf8, Either } kind = Ascii;
    qsizetype wide = -1;  // the byte that shows it (on the first line that does); -1 for ASCII alone
};
StandardEncoding JudgeStandardEncoding(const QByteArray& bytes);
QString StandardUtf8Refusal();

// The data files of a folder that are, byte for byte, what the program's export wrote there,
// as absolute paths: the export ends its description with the section "[文件校验]", a line
// "name=SHA-256" for each data file. Such a file is GB18030 whatever else its bytes could be
// taken for; a file changed since (saved again as UTF-8, say) is judged on its bytes.
QSet<QString> StandardExportedFiles(const QString& folder, const QString& descriptionName);

// A data file of the interface read whole, once it is known to be one: it ends with a line
// end (a file that stops inside a line was cut), and every line is GB18030 text (no invalid
// bytes, no NUL). A file judged UTF-8 (JudgeStandardEncoding) is refused, and so is one that
// reads either way, with both readings of its line, unless the import reads that file as
// GB18030: the export's own files (it wrote them so) and those the import's operator let be.
// The non-empty lines with their numbers (from 1; CR LF, CR and LF each end a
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

// A text of a data file (a summary, a name, a report cell) written so that it reads back
// equal with UnescapeStandardName: a control character (a tab, a line end) as "%" and two
// hex digits, and a "%" that two hex digits follow as "%25"; every other character as it
// is, so that another program sees the text as typed.
QString EscapeStandardText(const QString& text);

// Opens a file of an export for writing as a new file in its folder: a link of that name is
// replaced, never followed, so the export cannot write outside the folder.
bool OpenStandardFileForWrite(CVkTextFile& file, const QString& path);
// The failure of an export that could not write the data file `path`, naming it and why, as
// the modules return it.
QString StandardWriteFailure(const QString& path);
// Writes the lines (each ended by a line end) as the data file `path` of an export, a new
// file of its folder (OpenStandardFileForWrite); false unless written whole.
bool WriteStandardDataFile(const QString& path, const QStringList& lines);

// Records named in the import's question: the first five joined by "、", then "等n个" with
// the count of all and their unit ("1001 现金、1002 银行存款等7个").
QString StandardNameList(const QStringList& names, const QString& unit);

// The counts of an import against the year it replaces, a line each: "凭证0张（现有302张）".
QString StandardCountsText(const QList<StandardCount>& incoming, const QList<StandardCount>& present);
// The guarded kinds of which an import brings fewer than the year holds, as the question
// names them ("凭证、分录"); "" when none.
QString StandardImportShrinks(const QList<StandardCount>& incoming, const QList<StandardCount>& present);
