#pragma once

#include "voucher/PzMakerHooks.h"

#include <memory>

class JetDb;

// The voucher generator as the voucher windows see it: each call builds a CPzMaker on the
// ledger database for the occasion. The source file opened for a save stays open until the
// save's transaction has ended, so its writes join that transaction: a failure in either
// file leaves both as they were. It is closed at the next call outside a transaction (or
// when the object goes); an idle connection holds no lock.
class CPzMakerService : public CPzMakerHooks {
public:
    CPzMakerService();
    ~CPzMakerService() override;

    bool CheckBeforeSave(int kind, const QString& mark, QString& ly, JetDb& db) override;
    void MarkSourceAfterSave(int kind, const QString& mark, const QString& tt, const QString& cer, JetDb& db) override;
    void RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer, const QString& newTT,
                            const QString& newCer, JetDb& db) override;
    void ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& db) override;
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
