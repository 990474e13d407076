/*
 * Shared steps of operations that change vouchers: testing for closed months, carrying a change
 * into the tables other modules name, and keeping a generator's source references in step. An
 * operation makes a GeneratorSourceScope and attaches before its transaction begins, calls
 * NotifyVoucherModules and FollowGeneratedVoucher inside it, and lets the scope end afterwards.
 */
#include "voucher/VoucherStore.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "voucher/PzMakerHooks.h"

QString CurrentOperatorNo()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->GetOperatorNo() : QString();
}

// The aggregate query yields a row even when SYSTAB is empty, giving "00", which is below every
// real month; a closed month 3 gives "03".
QString ClosedMonthCode(JetDb& db)
{
    const int closed = ExecScalarLong(db, QStringLiteral("Select iif(Count(*)>0,Max(MM),0) From SYSTAB"));
    return QStringLiteral("%1").arg(closed, 2, 10, QLatin1Char('0'));
}

// Text order equals month order only because both sides have two digits: with "09" closed, "10" is
// open, but an unpadded "1" would sort above "09" and wrongly count as open.
bool IsMonthClosed(const QString& tt, JetDb& db)
{
    return tt <= ClosedMonthCode(db);
}

QList<VoucherReference> VoucherReferences(const QString& event, bool withValueField)
{
    QList<VoucherReference> references;
    CVkApp* app = GetVkApp();
    if (!app)
        return references;
    for (CVkDataType* module : app->GetModules()) {
        QStringList tables, fieldLists;
        module->GetDependentTables(event, tables, fieldLists);
        // Tables and field lists pair up by index; a surplus entry in the longer list is ignored.
        for (int i = 0; i < tables.size() && i < fieldLists.size(); ++i) {
            const QString& fields = fieldLists[i];
            const int first = fields.indexOf(u',');
            if (first < 0)
                continue;
            VoucherReference reference;
            reference.table = tables[i];
            reference.monthField = fields.left(first);
            if (withValueField) {
                const int second = fields.indexOf(u',', first + 1);
                if (second < 0)
                    continue;
                reference.numberField = fields.mid(first + 1, second - first - 1);
                reference.valueField = fields.mid(second + 1);
            } else {
                // Without a value field everything after the first comma is the number field, so
                // "A,B,C" gives "B,C" here but B and C in the branch above.
                reference.numberField = fields.mid(first + 1);
            }
            if (reference.numberField.isEmpty())
                continue;
            references << reference;
        }
    }
    return references;
}

// Each table gets its own statement, so a caller's transaction is needed to undo the earlier ones
// when a later one fails. A new event needs its own branch: the last one relies on a value field,
// which is read only for the two events tested here.
void NotifyVoucherModules(JetDb& db, const QString& event, const QString& tt, const QString& cer, const QString& value)
{
    const bool withValue = event == kCerdirUpdateOpno || event == kCerdirUpdateMk;
    // Table and field names come from the module objects, never from outside; the values
    // are bound.
    for (const VoucherReference& ref : VoucherReferences(event, withValue)) {
        if (event == kCerdirDelete) {
            db.Execute(QStringLiteral("Delete From %1 where %2=? And %3=?").arg(ref.table, ref.monthField, ref.numberField),
                       {tt, cer}, dbFailOnError);
        } else if (event == kCerdirUpdateCer) {
            db.Execute(QStringLiteral("Update %1 Set %2='',%3='' where %2=? And %3=?")
                           .arg(ref.table, ref.monthField, ref.numberField),
                       {tt, cer}, dbFailOnError);
        } else {
            // The parameters bind by position, so the value comes first, as Set precedes Where.
            db.Execute(QStringLiteral("Update %1 Set %2=? where %3=? And %4=?")
                           .arg(ref.table, ref.valueField, ref.monthField, ref.numberField),
                       {value, tt, cer}, dbFailOnError);
        }
    }
}

// The depth is read once, here: a scope made after the transaction has begun counts as nested and
// neither attaches nor releases.
GeneratorSourceScope::GeneratorSourceScope(JetDb& db)
    : m_db(db), m_generator(GetVoucherGenerator()), m_outermost(JetWorkspace::Instance().depth() == 0)
{
}

// Also runs when Attach was never called or raised an error, so a generator's ReleaseSource must
// cope with having nothing attached.
GeneratorSourceScope::~GeneratorSourceScope()
{
    if (m_generator && m_outermost)
        m_generator->ReleaseSource();
}

void GeneratorSourceScope::Attach(const QString& ly)
{
    if (m_generator && m_outermost && !ly.isEmpty() && ly != u"0")
        m_generator->AttachSource(ly, m_db);
}

// An empty newCer decides first, whatever newTT holds. From ("05", "12") to ("05", "13") the
// references are renumbered; to the same pair nothing is called.
void FollowGeneratedVoucher(JetDb& db, const QString& ly, const QString& tt, const QString& cer, const QString& newTT,
                            const QString& newCer)
{
    CPzMakerHooks* generator = GetVoucherGenerator();
    if (!generator || ly.isEmpty() || ly == u"0")
        return;
    if (newCer.isEmpty())
        generator->ClearSourceRefs(ly, tt, cer, db);
    else if (newTT != tt || newCer != cer)
        generator->RenumberSourceRefs(ly, tt, cer, newTT, newCer, db);
}
