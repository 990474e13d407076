#pragma once

#include <QList>
#include <QString>

class JetDb;

// One voucher line (a P0 row of a voucher). Extra travels with the record but is never read
// from or written to P0.
class CZwP0 {
public:
    CZwP0() { Clear(); }
    void Clear();
    // Texts and direction equal, amount and quantity each closer than 1e-6.
    bool operator==(const CZwP0& other) const;
    bool operator!=(const CZwP0& other) const { return !(*this == other); }

    QString MRY;
    QString KNO;
    int F = 0;
    double MY = 0.0;
    double NU = 0.0;
    QString OPNO;
    QString Extra;
};

// The lines of one voucher in line-number order.
class CZwP0Array : public QList<CZwP0> {
public:
    // Appends the stored lines of (TT, CER) in RN order, Extra empty; the array is not
    // emptied first. Returns the number of lines read.
    static int LoadVoucher(const QString& tt, const QString& cer, CZwP0Array& lines, JetDb& db);
};

class CZwCerDir;
using CZwCerDirArray = QList<CZwCerDir>;

// One voucher header (a CERDIR row) and the store's operations on whole vouchers. A voucher
// is identified by its accounting month TT and its four-character number CER.
class CZwCerDir {
public:
    CZwCerDir() { Clear(); }
    // Texts empty, PN 0, LY, MK and bz "0".
    void Clear();
    bool operator==(const CZwCerDir& other) const = default;

    // Reads the header of (TT, CER) into `header`; false, with the header cleared, when
    // there is none.
    static bool Load(const QString& tt, const QString& cer, CZwCerDir& header, JetDb& db);

    // Prepares this header for a new voucher dated `date` (today in the open year when the
    // date is not eight characters), kept inside accounting months 1 to 12: month, preparer
    // (the logged-in operator) and the first free number of the first class. The number is
    // empty when the month has no free serial left.
    void InitNew(JetDb& db, const QString& date);

    // Writes the header row of an entered voucher (MK "0", no reviewer: posting is left to
    // Review). Refused (false, nothing written) when it is not entered, the month is closed, the
    // month already has that number, the number does not begin with a class code (when the
    // year has classes), is not four characters, or its serial is not a zero-padded decimal
    // above 0. Counts under the write lock, so two operators never both commit one number;
    // inside a caller's transaction it nests as a savepoint.
    static bool Insert(const CZwCerDir& header, JetDb& db);

    // Deletes the voucher: only its preparer may, and only while it is unreviewed. The lines
    // and the modules' rows go only with the header; when no header exists they are still
    // cleared. With clearReferences the modules' references to the voucher are emptied too,
    // and so are those in the generator's source file for a generated voucher (LY not "0"),
    // which the same commit writes. False, with nothing changed, when refused or the month is
    // closed; an engine or generator failure raises, with nothing changed in either file.
    // One transaction.
    static bool Delete(const QString& tt, const QString& cer, JetDb& db, bool clearReferences);

    // Reviews and posts the voucher (MK "4" in the header, its lines and the modules' rows)
    // for the logged-in operator. On refusal the message holds "凭证：TT_CER\n\t" and the
    // reason, and nothing is changed. One transaction.
    static bool Review(QString& message, const QString& tt, const QString& cer, JetDb& db);
    // Takes a review back (MK "0"): only the reviewer may, and only while the month is open.
    static bool CancelReview(QString& message, const QString& tt, const QString& cer, JetDb& db);

    QString T;
    QString TT;
    QString CER;
    QString OPP;
    QString OPN;
    int PN = 0;
    QString LY;
    QString MK;
    QString bz;
};

// Appends the headers of the year that meet the condition (a Jet condition without
// "Where"; every header when empty) in month and number order. Returns the number read.
int LoadVoucherHeaders(const QString& where, CZwCerDirArray& headers, JetDb& db);

// Writes the voucher's lines after its header: lines whose |MY| + |NU| is below 1e-6 are
// left out, the others numbered 1 to n, with the header's date, month, number, state, source
// and marker and the preparer as operator; amounts to 2 decimals, quantities to 4. All or
// none of the lines are written (a savepoint inside a caller's transaction). False, nothing
// written, when the header's month is closed or the header is not entered (MK "0").
bool InsertVoucherEntries(const CZwCerDir& header, const CZwP0Array& lines, JetDb& db);

// What review refuses in a voucher's lines, "" when nothing (the entry types are checked
// apart): no line, an empty summary, a missing or not lowest-level subject, debits and
// credits apart by more than 0.001, no debit or no credit line.
QString ReviewLinesRefusal(const CZwP0Array& lines, JetDb& db);

// The number of ledger subjects that are the code or lie below it: 1 for a lowest-level
// subject, 0 for an unknown code.
int CountSubjectAndBelow(const QString& code, JetDb& db);
