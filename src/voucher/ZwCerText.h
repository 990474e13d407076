#pragma once

#include <QString>
#include <QStringList>

class JetDb;

// The voucher store's files of the standard interface, in the folder given (GB18030, every
// row ended by CR LF, numbers in the C locale): "凭证.txt", one row per line of a voucher,
// and "余额.txt", twelve rows per subject with each month's opening balance, turnover and
// closing balance of the reviewed lines. Subject codes are the interface codes of the
// ledger (ledger/ZwInterface.h).

// Write the files; false when a file could not be written.
bool ExportVouchersText(JetDb& db, const QString& folder);
bool ExportBalancesText(JetDb& db, const QString& folder);

// What the imports read, wrote and passed over, for the operator to read afterwards.
struct ZwTextImportReport {
    int balanceLines = 0;      // lines of "余额.txt" read
    int openingRows = 0;       // opening rows written
    int otherPeriods = 0;      // rows of months 2 to 12 (only month 1 opens the year)
    int openingZero = 0;       // rows of lowest-level subjects whose amounts are zero (nothing to store)
    int openingParents = 0;    // rows of parent subjects, whose balances are their children's sums
    int openingRepeated = 0;   // rows a later row of the same subject replaced
    int openingRemoved = 0;    // opening rows removed afterwards: subject unknown or split further
    int voucherLines = 0;      // lines of "凭证.txt" read
    int linesImported = 0;
    int vouchers = 0;
    QStringList skipped;       // "余额.txt 第n行：reason"
    QStringList dropped;       // vouchers left out whole (a line on a parent): "TT月 字号：reasons"
    int droppedVouchers = 0;
    QStringList unposted;      // vouchers marked posted that review refuses: "TT_CER：reason"
    QStringList warnings;      // unbalanced openings or unposted vouchers, sections the description lacks
    bool postedArrived = false;
    // Vouchers written with another preparer or reviewer than the file names: an imported
    // voucher is made by 102 and, when posted, reviewed by 103.
    int operatorsChanged = 0;
    // Vouchers whose class word and number as written are not the number they get (numbered
    // 0001... per month): "01月 0101号", "→", "0001号" each.
    QStringList renumbered;
    QString refusal;           // why a section could not be read at all: the import stops

    QString Text() const;
};

// Reads the section "余额" into opening rows "年初余额" of P0 on the first day of month 1 (a
// later row of a subject replaces an earlier one). Rows of parent subjects (the export writes
// them) and the rows the format passes over (other field count, year or month) are skipped
// and named; opening balances that do not balance draw a warning. One transaction. A missing
// section reads nothing. False with report.refusal, nothing written: the section's file, code
// structure or required columns are missing, the file is not whole, or a row names a subject
// the year file lacks or holds an amount that is no number.
bool ImportBalancesText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report);
// Reads the section "凭证" (ReadVouchersText) and writes the vouchers: lines of one month,
// class word and number form one voucher, numbered 0001... per month in the text order of
// (class word, number), lines 1..n in file order. A voucher marked posted is posted only
// when review would accept it; one not posted that does not balance arrives as it is, with a
// warning. A voucher with a line on a parent subject is left out whole and named. One
// transaction. False with report.refusal, nothing written, as ImportBalancesText, and when a
// line names a subject the year file lacks or is dated outside its month, a posted voucher
// does not balance (its lines are not all there), or a month holds more than 9999 vouchers.
bool ImportVouchersText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report);

// One voucher as read from the file.
struct ZwTextVoucher {
    QString TT;
    QString T;
    QString classWord;
    QString number;
    int PN = 0;
    bool posted = false;
    // As the file names them; "" when it names none (no such column).
    QString preparer;
    QString reviewer;
    bool reviewerGiven = false;  // the file has a reviewer column
    struct Line {
        QString MRY;
        QString KNO;
        int F = 1;
        double MY = 0;
        double NU = 0;
        QString T;           // the line's own date, "" without a date column
        int lineNumber = 0;  // in the file
    };
    QList<Line> lines;
    QStringList problems;  // the named lines that keep the voucher out
};
// The vouchers of the section "凭证" in the order they are numbered; false when there is
// nothing to read (no section, or report.refusal says why it cannot be read: also a line
// whose amount, date, attachments or posted flag is not what its field claims).
bool ReadVouchersText(const QString& description, const QString& folder, QList<ZwTextVoucher>& vouchers,
                      ZwTextImportReport& report);

// Installs the files into the ledger's standard interface (export and import).
void InstallVoucherInterfaceFiles();
