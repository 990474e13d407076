/*
 * Creates ledger tables in a year file with Jet SQL and fills in operator codes on ledger lines.
 * The currency tables are created after a test for each, while the split-accounting tables are
 * created outright. The operator fill works on existing rows of P0, taking its codes from OPR and
 * CerDir.
 */
#include "ledger/LedgerSchema.h"

#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

namespace {

} // namespace

void CreateSplitAccountingTables(JetDb& db)
{
    // Nothing tests for these tables first, so the caller must know that the file does not hold
    // them yet.
    ExecuteAll(db, {
        "CREATE TABLE PRG(KNO CHAR(16),Na CHAR(40),UN CHAR(10))",
        "CREATE INDEX PRG ON PRG(KNO)",
        "CREATE TABLE CKDW(KNO CHAR(4),Na CHAR(40),Path CHAR(255))",
        "CREATE INDEX CKDW ON CKDW(KNO)",
        "CREATE TABLE PM(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),\t\tKNO CHAR(25),KNO0 CHAR(16),KNO1 CHAR(16),"
        "DW CHAR(4),\t\tF LONG,MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1),JC CHAR(1))",
        "CREATE INDEX PM ON PM(TT,CER)",
        "CREATE INDEX PM0 ON PM(KNO)",
        "CREATE INDEX PM1 ON PM(KNO0)",
        "CREATE INDEX PM2 ON PM(KNO1)",
        "CREATE INDEX PM3 ON PM(DW)",
    });
}

void CreateCurrencyTables(JetDb& db)
{
    if (!db.TableExists(QStringLiteral("WBT")))
        ExecuteAll(db, {"CREATE TABLE WBT(WNO CHAR(4),NA CHAR(10),HO CHAR(25))"});
    if (!db.TableExists(QStringLiteral("WBR")))
        ExecuteAll(db, {"CREATE TABLE WBR(WNO CHAR(4),T CHAR(8),MY1 DOUBLE,MY2 DOUBLE)",
                        "CREATE INDEX WBR ON WBR(WNO,T)"});
}

void FillLedgerEntryOperators(JetDb& db)
{
    // Min over no rows would give Null; the iif answers with an empty text instead, which the next
    // test takes as nothing to assign.
    const QString firstOperator =
        ExecScalarString(db, QStringLiteral("Select iif(Count(*)>0,Min(OPNO),'') From OPR Where OPNO<>'101'"));
    if (firstOperator.isEmpty())
        return;
    db.Execute(QStringLiteral("Update P0 Set Opno=? Where Cer='' And (Opno='' Or Opno=NULL)"), {firstOperator},
               dbFailOnError);
    JetRecordset vouchers = db.OpenRecordset(QStringLiteral("Select TT,CER,OPP From CerDir"));
    // The header's OPP replaces any operator the lines already had, unlike the opening rows above,
    // where a filled Opno stays.
    for (; !vouchers.isEOF(); vouchers.moveNext())
        db.Execute(QStringLiteral("Update P0 Set Opno=? Where TT=? And CER=?"),
                   {vouchers.getText(2), vouchers.getText(0), vouchers.getText(1)}, dbFailOnError);
}
