/*
 * Reads operators and rights from OPR and PWR through VK_Dbset and writes the password column
 * through JetDb. A typed password is checked against the stored text first; ConvertPlainPassword
 * then hands a matching plain one to StoreOperatorPassword, which widens the column before it
 * writes the hash. No state is kept between calls: the caller passes the database and holds the
 * records.
 */
#include "admin/VkOpr.h"

#include "data/VkDbset.h"
#include "platform/PasswordHash.h"
#include "platform/db/JetDb.h"

namespace {

// Room for a hash: the libsodium string form stays well below this.
constexpr int kPasswordWidth = 128;

} // namespace

bool LoadOperator(const QString& number, CVkOpr& opr, JetDb& db)
{
    opr.m_strNo = number;
    VK_Dbset set(0, 0, 2, db);
    // Jet names unnamed expressions Expr1000, Expr1001 and so on in select order, so these names
    // must follow the order of the SELECT list.
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    set.Open(QStringLiteral("SELECT RTrim(Na),RTrim(Psd) FROM Opr Where RTrim(OPNO)=?"), {number});
    if (set.IsEOF())
        return false;
    opr.m_strName = set.m_textValues[0];
    opr.m_strPassword = set.m_textValues[1];
    return true;
}

int LoadOperators(CVkOprArray& oprs, JetDb& db, int withSupervisor)
{
    VK_Dbset set(0, 0, 3, db);
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("SELECT RTrim(Opno),RTrim(Na),RTrim(Psd) FROM Opr Order By Opno"));
    for (; !set.IsEOF(); set.MoveNext()) {
        // The value is already right-trimmed, so a number padded with blanks in the table still
        // matches "101".
        if (!withSupervisor && set.m_textValues[0] == QStringLiteral("101"))
            continue;
        oprs.append(CVkOpr(set.m_textValues[0], set.m_textValues[1], set.m_textValues[2]));
    }
    return int(oprs.size());
}

int HasOperatorRight(const QString& number, const QString& code, JetDb& db)
{
    VK_Dbset set(1, 0, 0, db);
    set.m_longNames = {QStringLiteral("Expr1000")};
    // Only the column side is trimmed; number and code must arrive without padding.
    set.Open(QStringLiteral("Select Count(*) From PWR Where TRIM(OPNO)=? And TRIM(PWR)=?"), {number, code});
    return set.IsEOF() ? 0 : set.m_longValues[0];
}

int FindOperator(const QString& number, const CVkOprArray& oprs)
{
    for (int i = 0; i < oprs.size(); ++i)
        if (oprs[i].m_strNo == number)
            return i;
    return 0;
}

bool IsOperatorPassword(const QString& stored, const QString& typed)
{
    return VerifyPassword(stored, typed);
}

void EnsurePasswordColumn(JetDb& db)
{
    for (const JetFieldInfo& field : db.Fields(QStringLiteral("OPR"))) {
        if (field.name.compare(QStringLiteral("PSD"), Qt::CaseInsensitive) != 0)
            continue;
        // A text column of 10 is widened to 128; on the next call 128 < 128 is false and nothing
        // happens. The passwords wait in PSDWIDE while PSD is dropped and added again.
        if (field.type == dbText && field.size > 0 && field.size < kPasswordWidth) {
            // PSD is the last column, so dropping and adding it again keeps the order.
            JetTransaction transaction(db);
            db.AddField(QStringLiteral("OPR"), QStringLiteral("PSDWIDE"), dbText, kPasswordWidth);
            db.Execute(QStringLiteral("UPDATE OPR SET PSDWIDE=PSD"), dbFailOnError);
            db.DropField(QStringLiteral("OPR"), QStringLiteral("PSD"));
            db.AddField(QStringLiteral("OPR"), QStringLiteral("PSD"), dbText, kPasswordWidth);
            db.Execute(QStringLiteral("UPDATE OPR SET PSD=PSDWIDE"), dbFailOnError);
            db.DropField(QStringLiteral("OPR"), QStringLiteral("PSDWIDE"));
            transaction.commit();
        }
        return;
    }
}

QString StoreOperatorPassword(JetDb& db, const QString& number, const QString& password)
{
    if (password.isEmpty()) {
        db.Execute(QStringLiteral("Update OPR Set PSD=NULL Where OPNO=?"), {number}, dbFailOnError);
        return QString();
    }
    // Must come before the UPDATE, as a hash does not fit a ten-character column. Removing a
    // password needs no width and has returned above.
    EnsurePasswordColumn(db);
    const QString hash = HashPassword(password);
    db.Execute(QStringLiteral("Update OPR Set PSD=? Where OPNO=?"), {hash, number}, dbFailOnError);
    return hash;
}

bool ConvertPlainPassword(JetDb& db, const QString& number, const QString& stored, const QString& typed,
                          QString* newStored)
{
    // The match is required because the hash is made from the typed text: hashing a wrong entry
    // would replace the operator's password with it.
    if (stored.isEmpty() || IsPasswordHash(stored) || !VerifyPassword(stored, typed))
        return false;
    const QString hash = StoreOperatorPassword(db, number, typed);
    if (newStored)
        *newStored = hash;
    return true;
}
