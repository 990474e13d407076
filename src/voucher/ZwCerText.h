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
    int openingRemoved = 0;    // opening rows removed: subject unknown or split further
    int voucherLines = 0;      // lines of "凭证.txt" read
    int linesImported = 0;
    int vouchers = 0;
    QStringList skipped;       // "余额.txt 第n行：reason"
    QStringList unposted;      // vouchers marked posted that review refuses: "TT_CER：reason"
    bool postedArrived = false;

    QString Text() const;
};

// Reads the section "余额" into opening rows "年初余额" of P0 on the first day of month 1 (a
// later row of a subject replaces an earlier one); rows of subjects with children or
// unknown subjects are removed afterwards. One transaction. A missing section, file, code
// structure or required column reads nothing.
bool ImportBalancesText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report);
// Reads the section "凭证" (ReadVouchersText) and writes the vouchers: lines of one month,
// class word and number form one voucher, numbered 0001... per month in the text order of
// (class word, number), lines 1..n in file order. A voucher marked posted is posted only
// when review would accept it. One transaction.
bool ImportVouchersText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report);

// One voucher as read from the file.
struct ZwTextVoucher {
    QString TT;
    QString T;
    QString classWord;
    QString number;
    int PN = 0;
    bool posted = false;
    struct Line {
        QString MRY;
        QString KNO;
        int F = 1;
        double MY = 0;
        double NU = 0;
    };
    QList<Line> lines;
};
// The vouchers of the section "凭证" in the order they are numbered; false when there is
// nothing to read (missing section, file, structure or required column).
bool ReadVouchersText(const QString& description, const QString& folder, QList<ZwTextVoucher>& vouchers,
                      ZwTextImportReport& report);

// Installs the files into the ledger's standard interface (export and import).
void InstallVoucherInterfaceFiles();
