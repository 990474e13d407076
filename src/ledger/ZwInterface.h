#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class JetDb;
struct StandardImportReport;

// The ledger's files of the standard interface: the description sections "[科目]",
// "[货币]", "[凭证]" and "[余额]", "会计科目.txt" and "货币.txt" (GB18030, CR LF), and the
// interface subject codes (each segment zero-padded to its level's width, concatenated).

// The widest segment of each level over every code of SUBT; the number of levels.
int GetSubjectLevelWidths(QList<int>& widths, JetDb& db);
// The widths of "科目结构" in section "科目" appended to widths; the number of levels, 0
// when a width is not 1 to 10 (or there is none).
int ReadInterfaceCodeStructure(const QString& description, QList<int>& widths);
// 0102 with widths 2,2 gives 1-2. "" for an empty code, one with anything but digits, or
// one longer than the widths hold.
QString InterfaceCodeToSubjectCode(const QString& code, const QList<int>& widths);
// 1-2 with widths 2,2 gives 0102; segments beyond the widths are dropped.
QString SubjectCodeToInterfaceCode(const QString& code, const QList<int>& widths);

// Reading a section of the description: the data file named by "文件名" in the folder
// ("" when it is missing or no regular file inside the folder, with the reason in refusal
// when the section is there), the field count (first three characters of
// "字段数"), and the column of each wanted field name (a "字段=" entry whose position lies
// in 0 to count - 1; a later entry of a name replaces an earlier one).
QString InterfaceDataFile(const QString& section, const QString& folder, QString* refusal = nullptr);
int InterfaceFieldCount(const QString& section);
QMap<QString, int> InterfaceFieldColumns(const QString& section, int count, const QStringList& wanted);
// The non-empty lines of a data file (GB18030; a line ends at CR, LF or CR LF) with their
// numbers in the file (from 1) when asked; false, with the reason in refusal, when it cannot
// be read or is not whole (ReadStandardDataFile, app/StandardInterface.h).
bool ReadInterfaceLines(const QString& path, QStringList& lines, QList<int>* numbers = nullptr,
                        QString* refusal = nullptr);
// Trims blanks, tabs and line ends.
QString TrimInterfaceField(const QString& text);

// The field names of the sections "[科目]", "[货币]", "[凭证]" and "[余额]", in the order
// the export writes them: the names their readers know.
QStringList LedgerSubjectFieldNames();
QStringList LedgerCurrencyFieldNames();
QStringList LedgerVoucherFieldNames();
QStringList LedgerBalanceFieldNames();
// The four sections, with the code structure of the year file.
QString GetLedgerInterfaceSections(JetDb& db);
// Write "会计科目.txt" and "货币.txt" into the folder; false when a file could not be written.
bool ExportSubjectsText(JetDb& db, const QString& folder);
bool ExportCurrenciesText(JetDb& db, const QString& folder);

// What the subject import needs of the currency import: the code a currency of the file
// was stored under ("12" → "0012"; a code that is no number takes the next free number).
using ZwCurrencyCodes = QMap<QString, QString>;
// Reads the currencies of section "货币" into the database (a code stored already is left
// as it is). False with the reason in error when the file is unreadable, or the field list
// names a field the section has not or lacks the code (StandardFieldListRefusal).
bool ImportCurrenciesText(const QString& description, const QString& folder, JetDb& db, ZwCurrencyCodes& codes,
                          QString& error);
// Reads the subjects of section "科目" into the database: a code stored already is
// skipped; a code that breaks the code rules, whose parent is missing or whose length is not
// that of its first levels in full (the structure does not fit the codes) stops the import
// (false, with the line in error), as does a field list naming a field the section has not
// or lacking the code or the name. A missing section reads nothing. Names arrive unescaped.
bool ImportSubjectsText(const QString& description, const QString& folder, JetDb& db, const ZwCurrencyCodes& codes,
                        QString& error);

// The voucher store's files ("凭证.txt", "余额.txt"), written and read by the voucher
// folder, which installs its object at start-up. Without one the sections are still
// described, the files are not written, and the import passes over them.
class CZwInterfaceFiles {
public:
    virtual ~CZwInterfaceFiles() = default;
    // Writes the vouchers, then the balances, of the year file into the folder: "" when both
    // are written whole, else the failure naming the file (StandardWriteFailure).
    virtual QString ExportFiles(JetDb& db, const QString& folder) = 0;
    // Reads the balances, then the vouchers, into the year file being rebuilt (its subjects
    // and currencies are in already). False, with the reason in error, stops the import;
    // report receives what the operator reads in the import's question (counts, skipped
    // lines) and what the import changes of the vouchers as they come.
    virtual bool ImportFiles(const QString& description, const QString& folder, JetDb& db,
                             StandardImportReport& report, QString& error) = 0;
    // What importing the description's files changes of the data as it comes, for the
    // import's question (CVkDataType::GetStandardImportNotes).
    virtual QStringList ImportNotes(const QString& description) { return {}; }
};
void SetVoucherInterfaceFiles(CZwInterfaceFiles* files);
CZwInterfaceFiles* GetVoucherInterfaceFiles();
