#pragma once

#include "data/VkData.h"

// One account: a ledger subject (table SUBT, lines in P0) or, with the ledger flag 0, an
// account of the single-entry books (XM, records in PX). The coded-record base does the
// finding, writing and recoding; this class describes the table, its edit rules and the
// places that refer to a subject code.
class CZwSubt : public CVkData {
public:
    enum LongField { CLAS = 0, DLF, DLW };
    enum TextField { KNO = 0, NA, OP, FZ, FZN, DL, K0, K1, DW };

    CZwSubt();                   // the single-entry books (ledger flag 0)
    explicit CZwSubt(int ledger); // 1 the ledger, 0 the single-entry books

    std::unique_ptr<CVkData> CreateObject() const override;
    void GetTableInfo(QString& table, QStringList& fields) override;
    void AllocateFields() override;
    void GetReferenceQueries(QStringList& queries) override;
    void RecodeReferences(JetDb& db, const CVkData& old) override;
    void GetEditFields(CVkFieldDescArray& fields) override;
    // The code as a whole: the typed-text check lets a code end in "-" (it may still be
    // typed on), a stored code may not.
    bool ValidateField(CVkFieldDesc& field) override;
    // A batch change of the auxiliary kind to anything but "0" leaves a subject that has
    // children alone: only lowest-level subjects carry quantities or foreign amounts.
    void AdjustBatchFlags(JetDb& db, CVkData& flags, const CVkData& values) override;

    // --- split accounting (ZwSubtSplit.cpp): OP "a", categories K0/K1, DW "1" by unit,
    // DLF the balance side. Engine errors reach the caller. ---
    // 1 when the code is a split subject, loaded with its full name ("/" between levels).
    int LoadSplitSubject(const QString& code, JetDb& db);
    // Every split subject in code order, each with its full name; returns the count.
    int LoadSplitSubjects(JetDb& db, CVkDataArray& subjects);
    // 1 when this code may become a split subject, else 0 and the first reason.
    int CheckSplitCandidate(QString& message, JetDb& db);
    // Stores this record's K0, K1, DW, DLF and makes the subject split, in one transaction
    // with the candidate check; 0 after the refusal's message.
    int EnableSplitAccounting(JetDb& db);
    // Stores the changed settings against the previous ones; only the balance side may
    // change while the subject has split lines. 0 after the refusal's message.
    int ChangeSplitAccounting(const CZwSubt& previous, JetDb& db);
    // Makes the subject free again (OP "0", no categories, no unit; DLF kept) unless it has
    // split lines. 0 after the refusal's message.
    int DisableSplitAccounting(JetDb& db);

    // The selection for a batch change: one copy of this record per code.
    void MakeSelection(JetDb& db, const QStringList& codes, CVkDataArray& selection) const;

    int IsLedger() const { return m_extraValues.value(0); }
    void SetLedger(int ledger) { m_extraValues[0] = ledger; }
    QString LineTable() const { return IsLedger() ? QStringLiteral("P0") : QStringLiteral("PX"); }
    QString AccountTable() const { return IsLedger() ? QStringLiteral("Subt") : QStringLiteral("XM"); }

    QString& Code() { return m_textValues[KNO]; }
    QString Code() const { return m_textValues[KNO]; }
    QString& Name() { return m_textValues[NA]; }
    QString Name() const { return m_textValues[NA]; }
    QString& Text(TextField f) { return m_textValues[f]; }
    QString Text(TextField f) const { return m_textValues[f]; }
    std::int32_t& Long(LongField f) { return m_longValues[f]; }
    std::int32_t Long(LongField f) const { return m_longValues[f]; }
};

// A whole subject code: decimal segments joined by "-", no segment after the first
// beginning with "0", at most 25 characters.
bool IsValidSubjectCode(const QString& code);

// The name of a currency of WBT, or an empty text when there is no such code.
QString GetCurrencyName(const QString& code, JetDb& db);
