/*
 * Builds the error objects the database layer throws: the constructor sets class, texts and engine
 * code, later steps add the refusal mark or system error, and the damage test combines these.
 */
#include "platform/db/JetError.h"
#include "platform/db/JetDamage.h"

#include <sqlite3.h>

#include <cerrno>

// what() holds message and statement joined by ": " as UTF-8, while the members keep them apart.
JetError::JetError(JetErrorClass kind, const QString& message, const QString& jetSql,
                   const QString& nativeSql, int engineCode)
    : std::runtime_error((message + (jetSql.isEmpty() ? QString() : QStringLiteral(": ") + jetSql)).toStdString()),
      m_kind(kind), m_message(message), m_jetSql(jetSql), m_nativeSql(nativeSql), m_engineCode(engineCode)
{
}

JetError JetError::Refusal(JetErrorClass kind, const QString& message)
{
    JetError error(kind, message);
    error.m_refusal = true;
    return error;
}

// Returns the same object, so a throw can end the chain; the throw copies it, even from a
// temporary.
JetError& JetError::withSystemError(int error, const QString& file)
{
    m_systemError = error;
    m_file = file;
    return *this;
}

QString JetError::describe() const
{
    return m_jetSql.isEmpty() ? m_message : m_message + QLatin1Char('\n') + m_jetSql;
}

const char* JetError::className(JetErrorClass kind)
{
    switch (kind) {
    case JetErrorClass::Syntax: return "syntax";
    case JetErrorClass::MissingObject: return "missing object";
    case JetErrorClass::Constraint: return "constraint";
    case JetErrorClass::Locked: return "locked";
    case JetErrorClass::NotADatabase: return "not a database";
    case JetErrorClass::IO: return "I/O";
    case JetErrorClass::Journal: return "journal";
    case JetErrorClass::Runtime: return "runtime";
    case JetErrorClass::Interrupted: return "interrupted";
    }
    return "unknown";
}

// The mask drops the extended part: 779 (SQLITE_CORRUPT_INDEX) & 0xff is 11, SQLITE_CORRUPT.
// SQLITE_NOTADB (26) gives false.
bool IsDamagedDatabase(const JetError& error)
{
    // Pages a failing disk would not give are no damage of the file.
    return error.kind() == JetErrorClass::NotADatabase && (error.engineCode() & 0xff) == SQLITE_CORRUPT
           && error.systemError() != EIO;
}
