#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;

// One voucher class (a CERCLS row): its code, which prefixes the numbers of its vouchers,
// and its name. All codes of a year have one length, 1 or 2 characters.
class CZwCerCls {
public:
    bool operator==(const CZwCerCls& other) const = default;

    // Finds the class of that code: true with CNO and NA set, false when there is none.
    bool Lookup(const QString& code, JetDb& db);

    // Adds the class; false, nothing added, when its code exists already, the year has a
    // voucher, or the row is refused.
    static bool Insert(const CZwCerCls& cls, JetDb& db);
    // Gives the class of the old code the record's code and name. A new code is refused when
    // another class has it or when the class has a voucher in a closed month; otherwise the
    // numbers of the class's vouchers in CERDIR, P0 and the modules' tables take the new
    // prefix in the same transaction, and so do the references of generated vouchers in the
    // generator's source file (one commit for both files). An engine or generator failure
    // raises, with nothing changed in either file.
    static bool Rename(const QString& oldCode, const CZwCerCls& cls, JetDb& db);

    QString CNO;
    QString NA;
};

using CZwCerClsArray = QList<CZwCerCls>;

// Appends the classes in code order; returns the number read.
int LoadVoucherClasses(CZwCerClsArray& classes, JetDb& db);
// The name of the class of that code, "" when there is none.
QString VoucherClassName(const QString& code, JetDb& db);
// The index of the first class of that code; 0 when none has it (as for the first).
int FindVoucherClass(const QString& code, const CZwCerClsArray& classes);

// The code itself when a class has it, else the first class's code, "" without classes.
QString ResolveVoucherClass(const QString& code, JetDb& db);
// The code of the class whose code begins the number ("" when none does).
QString ClassOfVoucherNumber(const QString& number, JetDb& db);
// The number after the largest of the class in the month; "" when the class has used its
// last serial.
QString NextMaxVoucherNumber(const QString& code, const QString& tt, JetDb& db);
// The number of the class's first gap in the month; "" when there is none left.
QString NextFreeVoucherNumber(const QString& code, const QString& tt, JetDb& db);
// The numbers a voucher numbered `number` in month `tt` would skip after the largest of its
// class there (the voucher `exceptCER` of that month not counted, as the one being renumbered):
// the first and the last skipped, or nothing when `number` follows on or fills a gap.
QStringList SkippedVoucherNumbers(const QString& number, const QString& tt, JetDb& db,
                                  const QString& exceptCER = QString());
// Brings a typed number to its stored form (class prefix and zero-padded serial, four
// characters in all): "" on success, else the error text, with the number emptied.
QString NormalizeVoucherNumber(QString& number, JetDb& db);
