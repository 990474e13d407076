#pragma once

// The generated year the split benchmarks share: 200 split subjects, project subjects of two
// categories in three levels, 30 units, and a year of own split lines in PM.
#include "LedgerCells.h"

#include <QString>
#include <QStringList>

struct sqlite3_stmt;

struct SplitYearCodes {
    QStringList subjects;    // 200 subjects split by both categories and by unit
    QStringList projects[2]; // every project code of categories 1 and 2, all levels, code order
    QStringList leaves[2];   // the lowest-level ones
    QStringList units;       // 30 units, "001".."030"
};
SplitYearCodes MakeSplitYearCodes();

// The year file 2007 at path as the program makes one, with the codes and `lines` split lines
// (an opening line per subject and some of its projects, then voucher lines over twelve
// months on leaf projects, busy subjects far more often than the rest, about 4% not reviewed
// and 2% reported in), or the file reused; then opened as the year file. False when it does
// not open.
bool OpenSplitYearFile(CZwApp& app, const QString& path, const SplitYearCodes& codes, long lines);

// A native statement prepared once on the connection, finalized with the object.
class NativeStatement {
public:
    NativeStatement(sqlite3* db, const char* sql);
    ~NativeStatement();
    NativeStatement(const NativeStatement&) = delete;
    NativeStatement& operator=(const NativeStatement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // Resets and binds the texts to ?1, ?2, ...
    void Bind(const QStringList& texts);

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_bound;
};

// Runs `work` while tracing the statements the layer sends on PM, prints each with its
// EXPLAIN QUERY PLAN, and answers false when one of them reads PM without seeking one of its
// code indexes.
bool PrintPlans(sqlite3* db, const std::function<void()>& work);

// The exclusive end of the codes beginning with a prefix of digits ("101" gives "102").
QString PrefixEnd(const QString& prefix);
