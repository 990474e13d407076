#pragma once

#include <QList>
#include <QString>

class JetDb;

// One operator of a year file (a row of OPR): number, name and the password as stored,
// which is a hash (or, in a file written before passwords were hashed, the typed text).
class CVkOpr {
public:
    CVkOpr() = default;
    CVkOpr(const QString& number, const QString& name, const QString& password)
        : m_strNo(number), m_strName(name), m_strPassword(password)
    {
    }

    QString m_strNo;
    QString m_strName;
    QString m_strPassword;
};
using CVkOprArray = QList<CVkOpr>;

// The operator of that number: the record's number always takes it; true and the name and
// stored password filled in when OPR has the row, else false with both unchanged.
bool LoadOperator(const QString& number, CVkOpr& opr, JetDb& db);
// Appends the operators in number order, "101" only with withSupervisor; the array is not
// emptied first. Returns its size afterwards.
int LoadOperators(CVkOprArray& oprs, JetDb& db, int withSupervisor);
// The number of PWR rows of the operator with that right code: non-zero when it holds it.
// "101" gets no special treatment here.
int HasOperatorRight(const QString& number, const QString& code, JetDb& db);
// The position of the first operator with exactly that number; 0 when none has it.
int FindOperator(const QString& number, const CVkOprArray& oprs);

// --- passwords as the login and the password dialog keep them ---

// Whether the typed password is the operator's: a stored hash is verified, a password still
// stored as typed is compared as it stands.
bool IsOperatorPassword(const QString& stored, const QString& typed);
// Makes OPR.PSD wide enough for a hash (files made before passwords were hashed had ten
// characters); nothing when it is.
void EnsurePasswordColumn(JetDb& db);
// Stores the operator's new password as a hash, or NULL for an empty one. Returns what was
// stored ("" for NULL). Engine errors reach the caller.
QString StoreOperatorPassword(JetDb& db, const QString& number, const QString& password);
// After a successful login with the typed password: a password still stored as typed is
// replaced by its hash (given back in newStored). True when it converted one.
bool ConvertPlainPassword(JetDb& db, const QString& number, const QString& stored, const QString& typed,
                          QString* newStored = nullptr);
