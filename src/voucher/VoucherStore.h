#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;

// What the voucher store's operations share: the logged-in operator, the closed months read
// afresh from the year file, and the module tables that refer to vouchers.

// The number of the operator logged in to the open year file ("" without one).
QString CurrentOperatorNo();

// The closed months of the year file behind `db` (SYSTAB MM), read now, as two digits.
QString ClosedMonthCode(JetDb& db);
// True when the accounting month (two digits) is closed: it compares at or below the
// closed-month code as text.
bool IsMonthClosed(const QString& tt, JetDb& db);

// One table a module names for a voucher event: the month field, the number field and, for
// the update events, the field to set.
struct VoucherReference {
    QString table;
    QString monthField;
    QString numberField;
    QString valueField;
};

// A voucher's lines balance when their signed sum is within a thousandth, as review requires;
// the epsilon only absorbs the binary rounding of the sum itself.
inline constexpr double kBalanceTolerance = 0.001 + 1e-9;

// The tables every module object names for the event, in module list order. A field list
// is split at its first comma (and, when a value field is wanted, at its second, the value
// field being the rest); an entry lacking a needed comma or whose second name is empty is
// left out.
QList<VoucherReference> VoucherReferences(const QString& event, bool withValueField);

// The events the voucher store sends.
inline const QString kCerdirDelete = QStringLiteral("CERDIR_DELETE");
inline const QString kCerdirUpdateCer = QStringLiteral("CERDIR_UPDATE_CER");
inline const QString kCerdirUpdateOpno = QStringLiteral("CERDIR_UPDATE_OPNO");
inline const QString kCerdirUpdateMk = QStringLiteral("CERDIR_UPDATE_MK");

// Applies an event to the modules' rows of voucher (TT, CER): deletes them
// ("CERDIR_DELETE"), empties their month and number ("CERDIR_UPDATE_CER") or sets their
// value field to `value` (the two other events). Engine errors raise.
void NotifyVoucherModules(JetDb& db, const QString& event, const QString& tt, const QString& cer,
                          const QString& value = QString());

class CPzMakerHooks;

// A store operation that changes generated vouchers (LY other than "0") keeps the references
// in the generator's source file in step within its own transaction. The file can join that
// transaction only from its start, so the operation makes this scope first and attaches the
// file for each LY it will touch; the scope lets the file go when it ends, after the
// transaction. Inside a caller's transaction it does nothing: the caller attached it.
// Without a generator it does nothing either.
class GeneratorSourceScope {
public:
    explicit GeneratorSourceScope(JetDb& db);
    ~GeneratorSourceScope();
    GeneratorSourceScope(const GeneratorSourceScope&) = delete;
    GeneratorSourceScope& operator=(const GeneratorSourceScope&) = delete;
    // Raises the generator's JetError when the file cannot be opened.
    void Attach(const QString& ly);

private:
    JetDb& m_db;
    CPzMakerHooks* m_generator;
    bool m_outermost;
};

// Inside the operation's transaction: the source documents of the generated voucher (ly, tt,
// cer) follow it to (newTT, newCer), or forget it when newCer is empty. Nothing for LY "0" or
// without a generator; the generator's failure raises a JetError.
void FollowGeneratedVoucher(JetDb& db, const QString& ly, const QString& tt, const QString& cer,
                            const QString& newTT = QString(), const QString& newCer = QString());
