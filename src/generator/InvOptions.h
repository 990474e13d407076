#pragma once

#include <QString>

class JetDb;

// The options the inventory file keeps in its own SysCsTab: the pattern of the ledger file
// it is linked to (Cs 0 CsN 0) and eleven whole numbers (Cs 1 CsN 0..10), with a default in
// place of each missing value, and the ledger file of the open year that the pattern names.
class CInvOptions {
public:
    CInvOptions();

    // Reads the rows (an absent option reads as -1) and applies the defaults.
    void Load(JetDb& db);
    // Negative options 0..9 take their defaults; option 10 must index the value list Cs 12
    // (whose size is Cs 5 CsN 12), else it becomes -1; the ledger file is resolved.
    void ApplyDefaults(JetDb& db);
    // Resolves a pattern (Windows form allowed, relative to the inventory file's folder) to
    // the ledger year file titled with the open year; that file must hold SUBT and CERDIR.
    // False, with the text emptied, when the first file of that title fails or none has it.
    bool FindLedgerFile(QString& pattern, JetDb& db);
    bool HasLedgerFile(JetDb& db);

    QString m_strLedgerFile;
    int m_nOptions[11];
};
