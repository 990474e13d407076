#pragma once

#include <QString>
#include <stdexcept>

// What kind of failure a database error is, so that callers can tell a lock from a bad
// statement without reading the engine's message.
enum class JetErrorClass {
    Syntax,         // the statement cannot be parsed, or uses what this dialect does not offer
    MissingObject,  // a table, field, index or bound column that does not exist
    Constraint,     // a value refused by the table: text too long for its column, NOT NULL
    Locked,         // another connection holds the file; the busy timeout ran out
    NotADatabase,   // the file is not a database, or is damaged
    IO,             // the file cannot be read, written or created
    Journal,        // the file keeps a write-ahead log: it cannot commit together with another file
    Runtime,        // a function or conversion failed while the statement ran
    Interrupted,    // the operator stopped the statement (JetQueryWatch)
};

// A database error. Carries the Jet text the caller gave (shown to users), the SQL the
// layer ran, and the engine's code and message.
class JetError : public std::runtime_error {
public:
    JetError(JetErrorClass kind, const QString& message, const QString& jetSql = {},
             const QString& nativeSql = {}, int engineCode = 0);

    JetErrorClass kind() const { return m_kind; }
    const QString& message() const { return m_message; }     // the engine's or the layer's message
    const QString& jetSql() const { return m_jetSql; }       // the statement as given
    const QString& nativeSql() const { return m_nativeSql; } // what was given to the engine
    int engineCode() const { return m_engineCode; }          // SQLite's extended result code, or 0
    // Whether the program raised it itself, its message already in the operator's words: only
    // then is the message told as it stands, whatever characters the engine's messages quote.
    bool isRefusal() const { return m_refusal; }
    static JetError Refusal(JetErrorClass kind, const QString& message);
    // The system's error (an errno value) behind the engine's last failed read or write of the
    // file `file`, or 0: a disk that fails (EIO) is told apart from a damaged file by it.
    int systemError() const { return m_systemError; }
    const QString& file() const { return m_file; }
    JetError& withSystemError(int error, const QString& file);

    // "message" followed by the statement on its own line, for logs and tools; the operator is
    // told DatabaseErrorText (platform/Prompt.h) instead.
    QString describe() const;
    static const char* className(JetErrorClass kind);

private:
    JetErrorClass m_kind;
    QString m_message;
    QString m_jetSql;
    QString m_nativeSql;
    int m_engineCode;
    bool m_refusal = false;
    int m_systemError = 0;
    QString m_file;
};
