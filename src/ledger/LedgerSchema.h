#pragma once

class JetDb;

// The ledger's tables of a year file, shared by the modules that read and write them.

// PRG, CKDW and PM with their indexes (split accounting by projects and units).
void CreateSplitAccountingTables(JetDb& db);
// WBT and WBR (with its index), each only when the file lacks it: the single-entry books
// share them and may have made them first.
void CreateCurrencyTables(JetDb& db);
// Gives ledger lines that carry no operator one: opening rows without an operator get the
// smallest operator code other than "101", and every voucher's lines get the preparer of
// their header. Nothing happens when the file has no operator but "101". Runs inside the
// caller's transaction, if any.
void FillLedgerEntryOperators(JetDb& db);
