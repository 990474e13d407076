#pragma once

#include "voucher/PzMakerHooks.h"

#include <memory>

class JetDb;

// The voucher generator as the voucher store sees it: each call builds a CPzMaker on the
// ledger database for the occasion. The source file is attached to the ledger database's
// connection by CheckBeforeSave or AttachSource, before the store's transaction begins, so
// that the engine commits both files in one step: a failure or a crash in either file
// leaves both as they were. ReleaseSource (or the object's end) detaches it, so that the
// year file's later transactions do not lock it.
class CPzMakerService : public CPzMakerHooks {
public:
    CPzMakerService();
    ~CPzMakerService() override;

    bool CheckBeforeSave(int kind, const QString& mark, QString& ly, JetDb& db) override;
    void MarkSourceAfterSave(int kind, const QString& mark, const QString& tt, const QString& cer, JetDb& db) override;
    void RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer, const QString& newTT,
                            const QString& newCer, JetDb& db) override;
    void ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& db) override;
    void AttachSource(const QString& ly, JetDb& db) override;
    void ReleaseSource() override;
    // Opening a source document from its voucher is not offered: always false.
    bool OpenSource(const QString& ly, const QString& tt, const QString& cer) override;
    bool Run(JetDb& db, CPzMakerRun& run) override;

private:
    JetDb& SourceFor(JetDb& ledger);
    std::unique_ptr<JetDb> m_source;
    QString m_ledgerPath;
};

// Installs the generator the voucher windows use (once, at start-up).
void InstallVoucherGenerator();
