#pragma once

#include "platform/db/JetError.h"
#include "platform/db/JetValue.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class JetRecordset;
class JetRow;

// Execute options, with the values Jet gives them.
enum JetExecuteOption : int {
    dbDenyWrite = 1,      // keep other writers out while the statement runs
    dbFailOnError = 128,  // fail and undo the statement on the first refused row; without it
                          // refused rows are skipped and the caller counts afterwards
};

// Field types, with Jet's numbers (the table and field lists report these).
enum JetFieldType : int {
    dbBoolean = 1, dbByte = 2, dbInteger = 3, dbLong = 4, dbCurrency = 5, dbSingle = 6,
    dbDouble = 7, dbDate = 8, dbText = 10, dbLongBinary = 11, dbMemo = 12,
};

// The engine's error `rc` on a connection of the layer's own making (a copy through the engine,
// say), classified and with the system's error as the layer raises every other.
JetError JetConnectionError(sqlite3* db, int rc);

// Table attributes reported by the table list.
enum JetTableAttribute : long {
    dbSystemObject = long(0x80000002),
};

struct JetFieldInfo {
    QString name;
    int type = dbText;   // JetFieldType
    int size = 0;        // characters for dbText, 0 otherwise
    bool allowZeroLength = true;
};

struct JetTableInfo {
    QString name;
    long attributes = 0;  // dbSystemObject for the engine's own tables
    bool updatable = true;
};

struct JetIndexInfo {
    QString name;         // as created, without the table prefix the layer adds
    QStringList fields;
    bool unique = false;
};

// One open database file. One connection per file, shared by reads and writes, so a query
// sees the rows its own transaction wrote. Every SQL text given here is Jet SQL: it is
// parsed and translated, never handed to the engine as it stands. Not copyable; the
// process-wide workspace (JetWorkspace) knows every open database by address.
class JetDb {
public:
    JetDb();
    ~JetDb();
    JetDb(const JetDb&) = delete;
    JetDb& operator=(const JetDb&) = delete;

    // Opens an existing database file, shared (several operators may use one year file).
    // Fails at once with NotADatabase for a file that is not a database, IO when it cannot
    // be opened. A database opened while a workspace transaction runs joins it.
    void Open(const QString& path, bool readOnly = false);
    // Makes a new database file; refuses (IO) a path that already exists. A locale text
    // (";LANGID=0x0409;CP=1252;COUNTRY=0") is accepted and has no effect: JETTEXT is the sort order.
    void Create(const QString& path, const QString& locale = QString());
    // Opens the database file at `path` on the connection of `host` instead of a connection
    // of its own (attached under a schema name the layer picks; statements here name its
    // tables through it). Its reads and writes belong to host's transactions, and a commit
    // that wrote both files is one step of the engine's (a super-journal over the two
    // rollback journals): an error or a crash at any point leaves both files as they were or
    // both changed. Only outside a transaction (the engine attaches only then); raises like
    // Open, and Journal when either file keeps a write-ahead log. Close detaches it, at the end of the running transaction when called inside one;
    // closing host closes it first. While attached, a transaction named by host also takes
    // this file's write lock at its start: attach for the transactions that need it only.
    void OpenAttached(JetDb& host, const QString& path);
    void Close();
    bool IsOpen() const;
    // The path as opened, made absolute.
    QString GetName() const;
    bool IsReadOnly() const;
    // True for a file opened by OpenAttached.
    bool IsAttached() const;
    // Makes this file secondary in workspace transactions, as the operation log is to the
    // files whose work it records: it commits after the others, and only once they have, and
    // its writes never count as a second file's (see JetWorkspace). Kept across Close and Open.
    void SetCommitsApart(bool apart);
    bool CommitsApart() const;

    // Runs one statement that returns no rows. Returns the number of rows it changed.
    long Execute(const QString& jetSql, int options = 0);
    long Execute(const QString& jetSql, const JetValues& params, int options = 0);
    long GetRecordsAffected() const { return m_recordsAffected; }

    // Runs one query and reads all its rows at once.
    JetRecordset OpenRecordset(const QString& jetSql, const JetValues& params = {});
    // Runs one query and hands its rows to `visit` one at a time as the engine reads them,
    // keeping none: for passes that add up a year's lines, which a recordset would first copy
    // whole. `visit` reads; it must not write to this database.
    void ForEachRow(const QString& jetSql, const JetValues& params, const std::function<void(const JetRow&)>& visit);

    // Workspace transactions over every open database (see JetWorkspace), named by this one.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // The schema: names compared ignoring case.
    bool TableExists(const QString& table);
    bool TableHasField(const QString& table, const QString& field);  // raises when the table is missing
    std::vector<JetTableInfo> Tables();
    std::vector<JetFieldInfo> Fields(const QString& table);          // raises when the table is missing
    std::vector<JetIndexInfo> Indexes(const QString& table);
    void AddField(const QString& table, const QString& field, int type, int size = 0);
    // Makes a table of those fields (types and text widths as the field list reports them)
    // and those indexes, as another database lists them: a copy of a table that this file
    // lacks. Raises like the statements it runs; the names must hold no brackets.
    void CreateTable(const QString& table, const std::vector<JetFieldInfo>& fields,
                     const std::vector<JetIndexInfo>& indexes = {});
    void DropField(const QString& table, const QString& field);

    // Reads the whole file for damage the engine can see without the data's meaning. Empty
    // when it is sound, else the first problem found; raises Locked while another connection
    // writes for longer than the busy timeout.
    QString QuickCheck();

    // Refreshes the statistics the engine chooses indexes by (a sample of each index, so it
    // stays quick on a year of lines). Call after loading many rows; Close does it by itself
    // when the tables have grown much since the last time.
    void Analyze();

    // The SQLite text a Jet statement becomes (for tests, EXPLAIN and support tools).
    QString Translate(const QString& jetSql, int options = 0);
    // Runs SQLite SQL as it stands, for the layer's own maintenance code only; never give it
    // text that came from outside.
    void ExecuteNative(const QString& sqliteSql);

    // From now on this connection runs queries only (anything else fails with a JetError), and
    // a query that reads one of the hidden tables (names ignoring case) fails too: for
    // databases that formulas reach, which must neither write nor see the operators' passwords.
    void RestrictToQueries(const QStringList& hiddenTables);

    // Milliseconds a statement waits for another connection's lock before it fails with
    // the Locked class. The default applies to databases opened afterwards.
    void SetBusyTimeout(int ms);
    int BusyTimeout() const;
    static void SetDefaultBusyTimeout(int ms);

    sqlite3* handle() const;

private:
    struct Impl;
    friend class JetWorkspace;
    friend class JetRecordset;
    std::unique_ptr<Impl> d;
    long m_recordsAffected = 0;
};

// A query's result, read at once: every row is in memory when it opens, so writes made
// while it is read never change what it shows. Columns bind by name ignoring case.
class JetRecordset {
public:
    JetRecordset() = default;

    const QStringList& columnNames() const { return m_names; }
    int columnCount() const { return int(m_names.size()); }
    // The index of a column, ignoring case; -1 when the result has none of that name.
    int columnIndex(const QString& name) const;
    // The same, raising MissingObject ("Item not found in this collection.") when missing.
    int requireColumn(const QString& name) const;

    long rowCount() const { return long(m_rows.size() / (m_names.isEmpty() ? 1 : m_names.size())); }
    bool isEOF() const { return m_pos >= rowCount(); }
    bool isBOF() const { return m_pos < 0 || rowCount() == 0; }
    long position() const { return m_pos; }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = rowCount() > 0 ? rowCount() - 1 : 0; }
    void moveNext() { if (m_pos < rowCount()) ++m_pos; }
    void movePrev() { if (m_pos >= 0) --m_pos; }

    // Values of the current row. Null gives 0 or "". Texts arrive right-trimmed; numbers
    // asked as text are written the way Jet writes them. A non-numeric text asked as a
    // number raises (Runtime); a whole number outside 32 bits asked as long raises.
    const JetValue& value(int column) const;
    bool isNull(int column) const { return JetIsNull(value(column)); }
    std::int32_t getLong(int column) const;
    double getDouble(int column) const;
    QString getText(int column) const;

private:
    friend class JetDb;
    QStringList m_names;
    std::vector<JetValue> m_rows;  // row-major
    long m_pos = 0;
    QString m_sql;
};

// The row ForEachRow is at; its values read as a recordset's do.
class JetRow {
public:
    int columnCount() const { return m_columns; }
    JetValue value(int column) const;
    double getDouble(int column) const;
    QString getText(int column) const;
    // The UTF-8 bytes of a text column, right-trimmed as getText trims, without a copy: valid
    // until the pass moves on. Empty for Null; a number comes as the engine writes it.
    QByteArrayView textView(int column) const;

private:
    friend class JetDb;
    JetRow(sqlite3_stmt* st, const QString& sql);
    sqlite3_stmt* m_st;
    int m_columns;
    const QString& m_sql;
};

// The process-wide workspace: transactions span every open database. BeginTrans takes the
// write lock at once on the database it names (failing with Locked after the busy timeout)
// and opens a deferred transaction on every other open database; a nested BeginTrans is a
// savepoint. CommitTrans and Rollback end the innermost level on all of them.
//
// Separate connections commit one after the other, so the outermost CommitTrans refuses,
// before anything commits, a transaction that has written to two of them: every file is
// rolled back and it raises (Runtime). Files that must change together are opened on one
// connection (JetDb::OpenAttached), which the engine commits as one. A file that commits
// apart (JetDb::SetCommitsApart) is not counted: it commits after the written file, only
// when that commit succeeded (else it is rolled back with it); should its own commit then
// fail, its writes alone are lost and nothing is raised, for the other file's work stands.
class JetWorkspace {
public:
    static JetWorkspace& Instance();
    void BeginTrans(JetDb& db);
    void CommitTrans();
    void Rollback();
    int depth() const { return m_depth; }

private:
    friend class JetDb;
    void attach(JetDb* db);
    void detach(JetDb* db);
    std::vector<JetDb*> m_open;
    int m_depth = 0;
};

// Begins a workspace transaction on construction and rolls it back on destruction unless
// committed: multi-step writes use it so that nothing is half-done after an error.
class JetTransaction {
public:
    explicit JetTransaction(JetDb& db) { db.BeginTrans(); }
    ~JetTransaction() { if (m_active) { try { JetWorkspace::Instance().Rollback(); } catch (...) {} } }
    JetTransaction(const JetTransaction&) = delete;
    JetTransaction& operator=(const JetTransaction&) = delete;
    void commit() { JetWorkspace::Instance().CommitTrans(); m_active = false; }

private:
    bool m_active = true;
};
