#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The parse tree of one Jet SQL statement. Built by JetParser, read by JetTranslator.
namespace jetsql {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum Kind {
        Column,    // [qualifier.]name
        Star,      // * or qualifier.* (select lists and Count(*))
        String,    // text literal, text holds the value
        Number,    // numeric literal, text holds it as written
        Null,
        Boolean,   // True / False, text "-1" or "0"
        Param,     // ?
        Func,      // name(args)
        Unary,     // op: "-", "+", "NOT"
        Binary,    // op: "+", "-", "*", "/", "\\", "MOD", "^", "&", "AND", "OR", "=", "<>", "<", ">", "<=", ">="
        Like,      // args: value, pattern; negated
        In,        // args: value, list...; or sub; negated
        Between,   // args: value, low, high; negated
        IsNull,    // args: value; negated for Is Not Null
        Exists,    // sub
        Subquery,  // sub, used as a value
    };
    Kind kind;
    QString op;         // operator, upper case
    QString name;       // column or function name as written
    QString qualifier;  // table or alias of a column reference
    QString text;       // literal value
    bool negated = false;
    std::vector<ExprPtr> args;
    std::unique_ptr<Select> sub;
    int height = 1;     // levels of the tree from here down, sub-selects included (parser)

    explicit Expr(Kind k) : kind(k) {}
};

struct SelectItem {
    ExprPtr expr;       // Star for * and t.*
    QString alias;      // an explicit AS
};

struct TableRef {
    enum Kind { Table, Derived, Join };
    Kind kind = Table;
    QString name;       // table name
    QString alias;
    std::unique_ptr<Select> sub;                 // Derived
    std::unique_ptr<TableRef> left, right;       // Join
    QString joinType;                            // "INNER", "LEFT", "RIGHT"
    ExprPtr on;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    std::optional<long long> top;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<TableRef>> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::unique_ptr<Select> unionNext;           // the next SELECT of a UNION chain
    bool unionAll = false;
    std::vector<OrderItem> orderBy;              // of the whole chain, on its first SELECT
    int height = 1;                              // of its tallest expression, plus one (parser)
};

struct ColumnDef {
    QString name;
    QString type;       // upper case type word
    int size = -1;      // (n) when given
    bool notNull = false;
};

struct Statement {
    enum Kind { SelectStmt, Insert, Update, Delete, CreateTable, CreateIndex, DropTable, DropIndex, AddColumn, DropColumn };
    Kind kind = SelectStmt;
    std::unique_ptr<Select> select;              // SelectStmt, and Insert ... Select
    QString table;
    QString alias;                               // Update / Delete target alias
    QStringList columns;                         // Insert target columns, index columns
    std::vector<bool> descending;                // index columns
    std::vector<ExprPtr> values;                 // Insert ... Values, Update values
    ExprPtr where;
    std::vector<ColumnDef> columnDefs;           // Create Table, Add Column
    QString index;                               // Create / Drop Index
    bool unique = false;
    int paramCount = 0;
};

} // namespace jetsql
