#include "platform/db/JetWriteGuard.h"

#include "platform/db/JetDb.h"

#include <sqlite3.h>

namespace {

QStringList Upper(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << name.toUpper();
    return out;
}

int AllowAll(void*, int, const char*, const char*, const char*, const char*)
{
    return SQLITE_OK;
}

} // namespace

JetWriteGuard::JetWriteGuard(JetDb& db, const QStringList& protectedTables, const QStringList& hiddenColumns)
    : m_db(db), m_tables(Upper(protectedTables)), m_columns(Upper(hiddenColumns))
{
    // Setting a rule makes the engine prepare every cached statement again under it.
    if (m_db.handle())
        sqlite3_set_authorizer(m_db.handle(), &JetWriteGuard::Authorize, this);
}

JetWriteGuard::~JetWriteGuard()
{
    if (!m_db.handle())
        return;
    // Statements prepared under the rule read the hidden columns as Null: a rule that allows
    // everything makes the engine prepare them again before the rule goes.
    sqlite3_set_authorizer(m_db.handle(), &AllowAll, nullptr);
    sqlite3_set_authorizer(m_db.handle(), nullptr, nullptr);
}

int JetWriteGuard::Authorize(void* data, int action, const char* a, const char* b, const char*, const char*)
{
    auto* guard = static_cast<JetWriteGuard*>(data);
    const auto isProtected = [guard](const char* table) {
        return table && guard->m_tables.contains(QString::fromUtf8(table).toUpper());
    };
    bool refused = false;
    switch (action) {
    case SQLITE_READ:
        if (a && b && guard->m_columns.contains(QString::fromUtf8(a).toUpper() + u'.' + QString::fromUtf8(b).toUpper()))
            return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        refused = isProtected(a);
        break;
    case SQLITE_ALTER_TABLE:  // a: the schema, b: the table
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        refused = isProtected(b);
        break;
    default:
        break;
    }
    if (!refused)
        return SQLITE_OK;
    guard->m_bRefused = true;
    return SQLITE_DENY;
}
