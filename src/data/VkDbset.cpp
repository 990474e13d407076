/*
 * Reads query results row by row into typed arrays and offers short helpers for one-value queries
 * and for statements that must succeed. The caller fills in the column names after construction
 * and before Open, which turns them into column indexes. Open and each move then end in
 * DoFieldExchange, which copies the current row through those indexes. The ExecScalar helpers
 * follow the same path with a single column, while CountOf reads the recordset directly.
 */
#include "data/VkDbset.h"

VK_Dbset::VK_Dbset(int nLongCols, int nDoubleCols, int nTextCols, JetDb& database)
    : m_nLongCols(nLongCols), m_nDoubleCols(nDoubleCols), m_nTextCols(nTextCols),
      m_longValues(nLongCols, 0), m_doubleValues(nDoubleCols, 0.0), m_db(database)
{
    // The text and name lists get their full length here, so callers can assign by index, as in
    // m_longNames[0].
    for (int i = 0; i < nTextCols; ++i)
        m_textValues << QString();
    for (int i = 0; i < nLongCols; ++i)
        m_longNames << QString();
    for (int i = 0; i < nDoubleCols; ++i)
        m_doubleNames << QString();
    for (int i = 0; i < nTextCols; ++i)
        m_textNames << QString();
}

void VK_Dbset::Open(const QString& sql)
{
    Open(sql, {});
}

void VK_Dbset::Open(const QString& sql, const JetValues& params)
{
    Close();
    // The result stays in a local until all names are bound. If a name is missing, the error
    // leaves the set closed, and IsEOF reports true instead of exposing half-bound columns.
    JetRecordset rs = m_db.OpenRecordset(sql, params);
    auto bind = [&rs](const QStringList& names) {
        QList<int> columns;
        for (const QString& name : names)
            columns << rs.requireColumn(name);
        return columns;
    };
    m_longColumns = bind(m_longNames);
    m_doubleColumns = bind(m_doubleNames);
    m_textColumns = bind(m_textNames);
    m_rs = std::move(rs);
    m_open = true;
    DoFieldExchange();
}

void VK_Dbset::Close()
{
    m_open = false;
    m_rs = JetRecordset();
}

bool VK_Dbset::IsEOF() const
{
    // A closed set is at its end and its beginning at once, so a loop that tests IsEOF does not
    // start.
    return !m_open || m_rs.isEOF();
}

bool VK_Dbset::IsBOF() const
{
    return !m_open || m_rs.isBOF();
}

void VK_Dbset::MoveFirst()
{
    m_rs.moveFirst();
    DoFieldExchange();
}

void VK_Dbset::MoveNext()
{
    // Stepping past the last row leaves that row's values in the arrays, so a loop has to test
    // IsEOF before using them again.
    m_rs.moveNext();
    DoFieldExchange();
}

void VK_Dbset::MovePrev()
{
    m_rs.movePrev();
    DoFieldExchange();
}

void VK_Dbset::MoveLast()
{
    m_rs.moveLast();
    DoFieldExchange();
}

long VK_Dbset::GetRecordCount() const
{
    return m_open ? m_rs.rowCount() : 0;
}

void VK_Dbset::DoFieldExchange()
{
    // Besides the end, a negative position has no row to read either. After opening an empty
    // result the arrays keep what they held before.
    if (!m_open || m_rs.isEOF() || m_rs.position() < 0)
        return;
    for (int i = 0; i < m_nLongCols; ++i)
        m_longValues[i] = m_rs.getLong(m_longColumns[i]);
    for (int i = 0; i < m_nDoubleCols; ++i)
        m_doubleValues[i] = m_rs.getDouble(m_doubleColumns[i]);
    for (int i = 0; i < m_nTextCols; ++i)
        m_textValues[i] = m_rs.getText(m_textColumns[i]);
}

std::int32_t ExecScalarLong(JetDb& db, const QString& sql)
{
    VK_Dbset rs(1, 0, 0, db);
    // A column given an alias in the query would not be found under this name, and Open would
    // raise.
    rs.m_longNames[0] = QStringLiteral("Expr1000");
    rs.Open(sql);
    return rs.IsEOF() ? 0 : rs.m_longValues[0];
}

std::int32_t CountOf(JetDb& db, const QString& sql, const JetValues& params)
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    // Reads by position, so unlike in ExecScalarLong the column may have any name.
    return rs.isEOF() ? 0 : rs.getLong(0);
}

JetValues TextValues(const QStringList& texts)
{
    JetValues out;
    for (const QString& t : texts)
        out.emplace_back(t);
    return out;
}

void ExecuteAll(JetDb& db, std::initializer_list<const char*> statements)
{
    // The first failing statement throws and the rest are not run.
    for (const char* sql : statements)
        db.Execute(QString::fromUtf8(sql), dbFailOnError);
}

void ExecOrThrow(JetDb& db, const QString& sql, const JetValues& params)
{
    db.Execute(sql, params, dbFailOnError);
}

double ExecScalarDouble(JetDb& db, const QString& sql)
{
    VK_Dbset rs(0, 1, 0, db);
    rs.m_doubleNames[0] = QStringLiteral("Expr1000");
    rs.Open(sql);
    return rs.IsEOF() ? 0.0 : rs.m_doubleValues[0];
}

QString ExecScalarString(JetDb& db, const QString& sql)
{
    VK_Dbset rs(0, 0, 1, db);
    rs.m_textNames[0] = QStringLiteral("Expr1000");
    rs.Open(sql);
    return rs.IsEOF() ? QString() : rs.m_textValues[0];
}

int TableExists(JetDb& db, const QString& table)
{
    return db.TableExists(table) ? 1 : 0;
}

int TableHasField(JetDb& db, const QString& table, const QString& field)
{
    return db.TableHasField(table, field) ? 1 : 0;
}
