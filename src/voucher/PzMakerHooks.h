#pragma once

#include "voucher/ZwCerDir.h"

#include <QString>

class JetDb;

// One generation run for the voucher window: the voucher's date it is run for, and what it
// gives: the index of the business kind in use, the mark of the source documents it used, the
// voucher lines and a notice (sources of another month than the voucher's date).
struct CPzMakerRun {
    QString date;  // given: the voucher's date (yyyymmdd), "" when it has none
    int kind = 0;
    QString mark;
    CZwP0Array lines;
    QString notice;  // what the operator is to know once the lines are in ("" nothing)
};

// What the voucher windows ask of the voucher generator (the folder that turns source
// documents of other modules into vouchers). The generator installs one object; without one
// there is no generator: no lines are ever marked as generated and every voucher keeps LY "0".
// The reference calls run inside the voucher's transaction: a hook that fails raises a
// JetError and the voucher is left as it was. The generator's own file takes part in that
// transaction only when it joined before it began: CheckBeforeSave and AttachSource, called
// outside any transaction, attach it to the year file's connection, and ReleaseSource lets
// it go after the transaction has ended (the voucher store does this, GeneratorSourceScope).
class CPzMakerHooks {
public:
    virtual ~CPzMakerHooks() = default;
    // Before the header is written and before the save's transaction: writes the kind's mark
    // character into `ly`, attaches the source file and checks that the marked source
    // documents were not used yet; false (with its own message) refuses.
    virtual bool CheckBeforeSave(int kind, const QString& mark, QString& ly, JetDb& db) = 0;
    // Before the transaction of an operation that renumbers or deletes vouchers generated
    // with mark `ly`: attaches their source file to db's connection. Raises a JetError with
    // the generator's message when it cannot. A generator without a file of its own does nothing.
    virtual void AttachSource(const QString& /*ly*/, JetDb& /*db*/) {}
    // After the transaction has ended: detaches the source file again, so that later
    // transactions of the year file do not lock it.
    virtual void ReleaseSource() {}
    // After the lines were written: records the voucher in the marked source documents.
    virtual void MarkSourceAfterSave(int kind, const QString& mark, const QString& tt, const QString& cer,
                                     JetDb& db) = 0;
    // A generated voucher got another month or number: its source references follow.
    virtual void RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer,
                                    const QString& newTT, const QString& newCer, JetDb& db) = 0;
    // A generated voucher was deleted: its source documents forget it.
    virtual void ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& db) = 0;
    // Opens the source document of a generated voucher; false when there is none.
    virtual bool OpenSource(const QString& ly, const QString& tt, const QString& cer) = 0;
    // Runs the generator in use for the voucher window: opens its source file and, for a
    // kind of the first data source, generates lines and the mark (other sources give no
    // line). False, after the generator's own message, when the source cannot be opened or
    // no generator is chosen, and when the operator cancels the run.
    virtual bool Run(JetDb& db, CPzMakerRun& run) = 0;
};

// The installed generator (null: none). The generator's folder installs it; tests install fakes.
void SetVoucherGenerator(CPzMakerHooks* generator);
CPzMakerHooks* GetVoucherGenerator();
