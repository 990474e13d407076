#pragma once

#include <QStringList>

class JetDb;

// While it lives, statements on one connection may not change the protected tables (no
// insert, update or delete, no drop, alter or index of them), and read the hidden columns
// ("TABLE.COLUMN") as Null: for statements an operator types, where some tables are not his
// to change. A statement the rule refuses fails with the engine's JetError; Refused() tells
// it from any other failure. Not for a connection restricted to queries (RestrictToQueries),
// whose rule it would replace.
class JetWriteGuard {
public:
    JetWriteGuard(JetDb& db, const QStringList& protectedTables, const QStringList& hiddenColumns);
    ~JetWriteGuard();
    JetWriteGuard(const JetWriteGuard&) = delete;
    JetWriteGuard& operator=(const JetWriteGuard&) = delete;

    // True once a statement was refused for touching a protected table.
    bool Refused() const { return m_bRefused; }

private:
    static int Authorize(void* guard, int action, const char* a, const char* b, const char*, const char*);

    JetDb& m_db;
    QStringList m_tables;   // upper case
    QStringList m_columns;  // upper case, "TABLE.COLUMN"
    bool m_bRefused = false;
};
