/*
 * Loads the subjects whose OP is "a" and switches that mark on, changes its settings or takes it
 * off. The object is both the working record and the source of the values: Code(), K0, K1, DW and
 * DLF must be set before the enabling and changing calls. PM rows under the code block switching
 * off and any change to K0, K1 or DW; enabling runs the wider CheckSplitCandidate.
 */
#include "ledger/ZwSubt.h"

#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

namespace {

const QString kHasLines = QStringLiteral("此科目已有余额或发生额！");

long SplitLineCount(JetDb& db, const QString& code)
{
    return CountOf(db, QStringLiteral("Select Count(*) From PM Where KNO=?"), {code});
}

} // namespace

int CZwSubt::LoadSplitSubject(const QString& code, JetDb& db)
{
    SetLedger(1);
    Code() = code;
    QString fullName;
    QStringList codes, names;
    if (GetFullName(db, fullName, codes, names) == 0)
        return 0;
    if (Find(db, 0, true) != 1)
        return 0;
    if (Text(OP).compare(u"a", Qt::CaseInsensitive) != 0)
        return 0;
    // Replaced last, so a return of 0 never leaves the full name in Name().
    Name() = fullName;
    return 1;
}

int CZwSubt::LoadSplitSubjects(JetDb& db, CVkDataArray& subjects)
{
    SetLedger(1);
    LoadList(db, subjects, 0, QStringLiteral("Where OP='a'"), QStringLiteral("Order by KNO"));
    for (int i = 0; i < subjects.GetSize(); ++i) {
        // This object serves as the working record: each row is copied in, reloaded so that its
        // name becomes the full one, and copied back.
        Copy(subjects[i]);
        LoadSplitSubject(Code(), db);
        subjects[i].Copy(*this);
    }
    return subjects.GetSize();
}

int CZwSubt::CheckSplitCandidate(QString& message, JetDb& db)
{
    message.clear();
    const QString code = Code();
    // For code 1002 the pattern 1002-* takes 1002-01 but not 10021, because the dash separates the
    // levels.
    const QString below = code + QStringLiteral("-*");
    const struct {
        const char* sql;
        JetValues values;
        bool wantOne;  // else none
        const char16_t* message;
    } checks[] = {
        {"Select Count(*) From Subt Where KNO=?", {code}, true, u"对应会计科目不存在！"},
        {"Select Count(*) From Subt Where KNO Like ?", {below}, false, u"对应会计科目不是最低级明细科目！"},
        {"Select Count(*) From Subt Where OP='0' And KNO=?", {code}, true, u"对应会计科目已被作它用或已按项目或单位核算！"},
        {"Select Count(*) From P0 Where KNO=? Or KNO Like ?", {code, below}, false, u"对应会计科目已有余额或发生额！"},
        {"Select Count(*) From PM Where KNO=?", {code}, false, u"此科目已有余额或发生额！"},
    };
    // The first failed check decides the message, so the order matters: a missing subject would
    // also fail the OP='0' count and get that text if it came first.
    for (const auto& check : checks) {
        const long n = CountOf(db, QString::fromLatin1(check.sql), check.values);
        if (check.wantOne ? n != 1 : n >= 1) {
            message = QString::fromUtf16(check.message);
            return 0;
        }
    }
    return 1;
}

int CZwSubt::EnableSplitAccounting(JetDb& db)
{
    // The settings, their check and the split mark are one step: a refusal stores nothing.
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update Subt Set K0=?,K1=?,DW=?,DLF=? Where KNO=?"),
               {Text(K0), Text(K1), Text(DW), std::int64_t(Long(DLF)), Code()}, dbDenyWrite);
    QString message;
    if (!CheckSplitCandidate(message, db)) {
        VkMessageBox(message, MB_ICONERROR);
        return 0;
    }
    // The mark follows the check, which accepts only OP='0'; set earlier, it would make the check
    // refuse.
    db.Execute(QStringLiteral("Update Subt Set OP='a' Where KNO=?"), {Code()}, dbFailOnError);
    transaction.commit();
    Text(OP) = QStringLiteral("a");
    return 1;
}

int CZwSubt::ChangeSplitAccounting(const CZwSubt& previous, JetDb& db)
{
    // DLF alone may change while PM has rows; a change to K0, K1 or DW takes the counted path
    // below.
    if (Text(K0) == previous.Text(K0) && Text(K1) == previous.Text(K1) && Text(DW) == previous.Text(DW)) {
        if (Long(DLF) != previous.Long(DLF))
            db.Execute(QStringLiteral("Update Subt Set DLF=? Where KNO=?"), {std::int64_t(Long(DLF)), Code()},
                       dbFailOnError);
        return 1;
    }
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update Subt Set OP='a',K0=?,K1=?,DW=?,DLF=? Where KNO=?"),
               {Text(K0), Text(K1), Text(DW), std::int64_t(Long(DLF)), Code()}, dbDenyWrite);
    if (SplitLineCount(db, Code()) > 0) {
        VkMessageBox(kHasLines, MB_ICONERROR);
        return 0;
    }
    transaction.commit();
    return 1;
}

int CZwSubt::DisableSplitAccounting(JetDb& db)
{
    if (SplitLineCount(db, Code()) > 0) {
        VkMessageBox(kHasLines, MB_ICONERROR);
        return 0;
    }
    // DLF keeps its stored value, and this object's own fields are not reset.
    db.Execute(QStringLiteral("Update Subt Set OP='0',K0='',K1='',DW='' Where KNO=?"), {Code()}, dbFailOnError);
    return 1;
}
