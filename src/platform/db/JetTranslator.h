#pragma once

#include "platform/db/JetAst.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// Turns Jet SQL into SQLite SQL with Jet's meaning: "+" typed by its operands, Like with
// Jet's wildcards (and an index range for a constant prefix), comparisons that ignore case
// and trailing blanks, texts stored right-trimmed, "Expr1000" names, Jet's functions under
// their jet_ names, and Jet's DDL types with index names prefixed by their table.
namespace jetsql {

struct ColumnInfo {
    QString name;
    int type = 0;        // JetFieldType
    int size = 0;        // characters of a text column
    bool text = false;   // stored with the JETTEXT collation and right-trimmed
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    QStringList leadingIndexColumns;  // first columns of the indexes with more than one column
    const ColumnInfo* find(const QString& column) const;
};
using TableInfoPtr = std::shared_ptr<const TableInfo>;

// Where the translator learns the tables' columns. refresh asks for a fresh read, for a
// column the cached definition lacks (another program may have added it).
class SchemaSource {
public:
    virtual ~SchemaSource() = default;
    virtual TableInfoPtr table(const QString& name, bool refresh) = 0;
    // The schema the tables live in on the connection ("" for the connection's own file):
    // a file attached to another file's connection has its tables named through it.
    virtual QString schemaName() const { return QString(); }
};

struct Translation {
    QByteArray sql;               // UTF-8 SQLite text
    Statement::Kind kind = Statement::SelectStmt;
    int paramCount = 0;
    bool returnsRows() const { return kind == Statement::SelectStmt; }
    bool changesSchema() const { return kind >= Statement::CreateTable; }
};

// orIgnore: without fail-on-error, INSERT and UPDATE skip the rows the table refuses.
Translation Translate(const QString& jetSql, SchemaSource& schema, bool orIgnore);

// Jet DDL type words: the declared SQLite type a field gets, and the Jet type a declared
// type is read back as.
struct FieldType {
    int type = 0;         // JetFieldType
    int size = 0;
    QString declared;     // e.g. "CHAR(25)", "LONG", "DOUBLE"
};
FieldType FieldTypeFromJet(const QString& word, int size, const QString& jetSql);  // raises Syntax
FieldType FieldTypeFromDeclared(const QString& declared);
bool IsTextFieldType(int type);

// The name under which an index of a table is stored, and back.
QString StoredIndexName(const QString& table, const QString& index);
QString IndexNameFromStored(const QString& table, const QString& stored);

} // namespace jetsql
