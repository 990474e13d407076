#pragma once

#include "platform/db/JetDb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

// The recordset every reader of stored data uses: the caller says how many long, double
// and text columns it wants and names each one; after every move the current row's values
// are in the three value arrays. Columns bind by name, ignoring case: a plain column by its
// field name, a computed one as "Expr" followed by 1000 plus its place in the select list.
// Texts arrive without trailing blanks; Null arrives as 0 or an empty text.
class VK_Dbset {
public:
    VK_Dbset(int nLongCols, int nDoubleCols, int nTextCols, JetDb& database);

    // Runs the query and binds the named columns; a name the result lacks raises
    // (JetError, MissingObject). A column no name refers to is not read.
    void Open(const QString& sql);
    void Open(const QString& sql, const JetValues& params);
    void Close();
    bool IsOpen() const { return m_open; }

    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    // Every row of the result, since all rows are read when the query opens.
    long GetRecordCount() const;

    const int m_nLongCols;
    const int m_nDoubleCols;
    const int m_nTextCols;
    QList<std::int32_t> m_longValues;
    QList<double> m_doubleValues;
    QStringList m_textValues;
    QStringList m_longNames;
    QStringList m_doubleNames;
    QStringList m_textNames;

private:
    // Copies the current row into the value arrays; with no current row they keep the
    // last row read.
    void DoFieldExchange();

    JetDb& m_db;
    JetRecordset m_rs;
    bool m_open = false;
    QList<int> m_longColumns, m_doubleColumns, m_textColumns;
};

// One-value queries: the first column of the first row, bound as "Expr1000" (so it must be
// an expression: a count, an aggregate, a function of a field). No row gives 0, 0.0 or "".
std::int32_t ExecScalarLong(JetDb& db, const QString& sql);
double ExecScalarDouble(JetDb& db, const QString& sql);
QString ExecScalarString(JetDb& db, const QString& sql);

// A count with parameters: the first column of the first row; 0 when there is no row.
std::int32_t CountOf(JetDb& db, const QString& sql, const JetValues& params = {});
// Texts as statement parameters.
JetValues TextValues(const QStringList& texts);
// Runs statements that must succeed, one after the other.
void ExecuteAll(JetDb& db, std::initializer_list<const char*> statements);
// Runs a statement that must succeed: the engine's error is thrown.
void ExecOrThrow(JetDb& db, const QString& sql, const JetValues& params = {});

// 1 when the database has the table (names compared ignoring case), else 0.
int TableExists(JetDb& db, const QString& table);
// 1 when the table has the field, else 0; the table must exist (raises otherwise).
int TableHasField(JetDb& db, const QString& table, const QString& field);
