/*
 * Turns one Jet SQL statement into the SQL text SQLite runs. Translate() has the statement parsed
 * into a tree, and a Translator walks that tree once, building the output as strings. Each
 * expression comes back as a Frag, its text together with what is known of its type, and that
 * knowledge decides where JETTEXT must be written out, whether "+" adds or joins, and when Like
 * can become an index range. Column types come from the SchemaSource through a chain of Scopes, so
 * a SELECT must enter its tables before it renders an expression. What cannot be translated is
 * thrown as a JetError.
 */
#include "platform/db/JetTranslator.h"

#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetParser.h"

#include <QHash>
#include <QSet>

namespace jetsql {

// Linear search ignoring case; the first match wins and nullptr means no such column. The pointer
// leads into this table's own list, so it must not be kept past a re-read that replaces the
// TableInfo.
const ColumnInfo* TableInfo::find(const QString& column) const
{
    for (const ColumnInfo& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The two types whose columns columnDef() declares with the JETTEXT collation.
bool IsTextFieldType(int type)
{
    return type == dbText || type == dbMemo;
}

// SQLite keeps index names in one namespace per database, while Jet keeps them per table. The
// table's name in front lets two tables both have an index "Main": "Orders__Main" and
// "Items__Main".
QString StoredIndexName(const QString& table, const QString& index)
{
    return table + QStringLiteral("__") + index;
}

// The reverse of StoredIndexName: for table Orders, "orders__Main" gives "Main", as case is
// ignored. A name without the prefix, such as that of an index made by another program, comes back
// unchanged.
QString IndexNameFromStored(const QString& table, const QString& stored)
{
    const QString prefix = table + QStringLiteral("__");
    return stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
}

// Folds Jet's many type words into one field type and one declared spelling per type.
// FieldTypeFromDeclared() reads that spelling back from the database, so a spelling changed here
// must be changed in its table too, or existing columns would be read by the fallback rules. The
// size matters for text alone.
FieldType FieldTypeFromJet(const QString& word, int size, const QString& jetSql)
{
    static const QHash<QString, int> words = {
        {"CHAR", dbText}, {"CHARACTER", dbText}, {"TEXT", dbText}, {"VARCHAR", dbText}, {"STRING", dbText},
        {"ALPHANUMERIC", dbText}, {"NCHAR", dbText}, {"NVARCHAR", dbText},
        {"MEMO", dbMemo}, {"LONGTEXT", dbMemo}, {"LONGCHAR", dbMemo}, {"NOTE", dbMemo}, {"NTEXT", dbMemo},
        {"LONG", dbLong}, {"INT", dbLong}, {"INTEGER", dbLong}, {"INTEGER4", dbLong},
        {"SHORT", dbInteger}, {"SMALLINT", dbInteger}, {"INTEGER2", dbInteger},
        {"BYTE", dbByte}, {"TINYINT", dbByte}, {"INTEGER1", dbByte},
        {"DOUBLE", dbDouble}, {"FLOAT", dbDouble}, {"FLOAT8", dbDouble}, {"IEEEDOUBLE", dbDouble},
        {"NUMBER", dbDouble}, {"NUMERIC", dbDouble},
        {"SINGLE", dbSingle}, {"REAL", dbSingle}, {"FLOAT4", dbSingle}, {"IEEESINGLE", dbSingle},
        {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},
        {"DATETIME", dbDate}, {"DATE", dbDate}, {"TIME", dbDate}, {"TIMESTAMP", dbDate},
        {"BIT", dbBoolean}, {"YESNO", dbBoolean}, {"LOGICAL", dbBoolean}, {"LOGICAL1", dbBoolean}, {"BOOLEAN", dbBoolean},
        {"LONGBINARY", dbLongBinary}, {"OLEOBJECT", dbLongBinary}, {"GENERAL", dbLongBinary}, {"IMAGE", dbLongBinary},
    };
    const QString w = word.toUpper();
    const auto it = words.constFind(w);
    if (it == words.constEnd()) {
        // Words that are known but not carried over get their own message, so the user can tell an
        // unsupported type from a misspelt one.
        if (w == u"COUNTER" || w == u"AUTOINCREMENT" || w == u"IDENTITY" || w == u"DECIMAL" || w == u"GUID"
            || w == u"BINARY" || w == u"VARBINARY")
            throw JetError(JetErrorClass::Syntax, QStringLiteral("Not supported in this dialect: %1 fields").arg(w), jetSql);
        throw JetError(JetErrorClass::Syntax, QStringLiteral("Syntax error in field definition: unknown type %1.").arg(word), jetSql);
    }
    FieldType f;
    f.type = *it;
    switch (f.type) {
    case dbText:
        // TEXT(40) becomes CHAR(40); TEXT without a size, or with 0, becomes CHAR(255).
        // columnDef() uses the same number for the length check.
        f.size = size > 0 ? size : 255;
        f.declared = QStringLiteral("CHAR(%1)").arg(f.size);
        break;
    case dbMemo: f.declared = QStringLiteral("LONGTEXT"); break;
    case dbLong: f.declared = QStringLiteral("LONG"); break;
    case dbInteger: f.declared = QStringLiteral("SHORT"); break;
    case dbByte: f.declared = QStringLiteral("BYTE"); break;
    case dbDouble: f.declared = QStringLiteral("DOUBLE"); break;
    case dbSingle: f.declared = QStringLiteral("SINGLE"); break;
    case dbCurrency: f.declared = QStringLiteral("CURRENCY"); break;
    case dbDate: f.declared = QStringLiteral("DATETIME"); break;
    case dbBoolean: f.declared = QStringLiteral("BIT"); break;
    // dbLongBinary is the one type of the table above that has no case of its own.
    default: f.declared = QStringLiteral("LONGBINARY"); break;
    }
    return f;
}

// Finds the field type for a column's declaration as the database holds it. An unfamiliar
// declaration is not an error: it falls through to a best match, so tables of other programs stay
// readable. The declared text is kept exactly as given.
FieldType FieldTypeFromDeclared(const QString& declared)
{
    FieldType f;
    f.declared = declared;
    QString word = declared.trimmed().toUpper();
    int size = 0;
    const int paren = word.indexOf(u'(');
    if (paren >= 0) {
        // "CHAR(40)" has its bracket at 4, so the size is read from "40" and the word becomes
        // "CHAR". A bracket text that is no plain integer, such as "10,2", gives 0, which counts
        // as no size.
        size = word.mid(paren + 1, word.indexOf(u')') - paren - 1).trimmed().toInt();
        word = word.left(paren).trimmed();
    }
    static const QHash<QString, int> ours = {
        {"CHAR", dbText}, {"LONGTEXT", dbMemo}, {"LONG", dbLong}, {"SHORT", dbInteger}, {"BYTE", dbByte},
        {"DOUBLE", dbDouble}, {"SINGLE", dbSingle}, {"CURRENCY", dbCurrency}, {"DATETIME", dbDate},
        {"BIT", dbBoolean}, {"LONGBINARY", dbLongBinary},
    };
    // The layer's own spellings must be tried before the substring rules: "LONGTEXT" contains TEXT
    // and would come out as dbText instead of dbMemo, and "SHORT" matches none of them and would
    // end as dbDouble.
    const auto it = ours.constFind(word);
    if (it != ours.constEnd()) {
        f.type = *it;
    } else if (word.contains(u"INT")) {
        f.type = dbLong;   // tables made by other programs: SQLite's affinity rules
    } else if (word.contains(u"CHAR") || word.contains(u"CLOB") || word.contains(u"TEXT")) {
        f.type = dbText;
    } else if (word.isEmpty() || word.contains(u"BLOB")) {
        f.type = dbLongBinary;
    } else {
        f.type = dbDouble;
    }
    // Serves both the layer's CHAR(n) and foreign declarations: "VARCHAR(30)" gives 30, a plain
    // "TEXT" gives 255.
    if (f.type == dbText)
        f.size = size > 0 ? size : 255;
    return f;
}

namespace {

// What is known of a value while translating. Unknown means the type shows only at run time, as
// with a parameter or an unresolved column. Null is the literal NULL, which goes along with either
// a number or a text.
enum class VType { Unknown, Number, Text, Null };

// One emitted expression with what the rules need to know about it.
struct ScopeTable;

// The table pointer leads into the tables of the Scope that resolved the column. It holds only
// while that Scope lives and its vector does not grow, which is why select() returns a Frag with
// nothing but text and type.
struct Frag {
    QString sql;
    VType type = VType::Unknown;
    bool column = false;      // a bare column reference
    bool textColumn = false;  // ... of a text column, which carries JETTEXT itself
    // The schema's spelling of the name when the column was resolved, else the statement's; sql
    // keeps the statement's spelling in either case.
    QString columnName;
    const ScopeTable* table = nullptr;  // the table of a column reference, when known
    // The engine's operator level of an operation emitted as "(left op right)" ('O' Or, 'A'
    // And, '|' joined texts, '+' adding, '*' multiplying), else 0: see chained().
    char chain = 0;
};

// Brackets let names with blanks and names that are SQL keywords through, and SQLite reads them as
// Jet does.
QString br(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Quotes inside the text are doubled, so it's becomes 'it''s'.
QString sqlText(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Strips U+0020 alone, the same rule as JetRTrim, so a TAB at the end stays.
QString rtrimmed(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// Callers put this on the left operand, because SQLite lets an explicit COLLATE there decide the
// whole comparison. The brackets keep the COLLATE tied to this expression wherever it is placed.
QString withCollation(const Frag& f)
{
    return QLatin1Char('(') + f.sql + QLatin1String(" COLLATE JETTEXT)");
}

// A comparison needs the JETTEXT collation written out unless a number is involved (numbers
// compare as numbers) or SQLite takes it from a text column on the left, or on the right
// when the left is no column at all.
bool needsCollation(const Frag& l, const Frag& r)
{
    if (l.type == VType::Number || r.type == VType::Number)
        return false;
    if (l.textColumn)
        return false;
    // SQLite gives a column on the left precedence even when its collation is just the default
    // one. A text column on the right therefore helps only when the left side is a parameter, a
    // literal or another expression.
    if (r.textColumn && !l.column)
        return false;
    return true;
}

// One table of a FROM clause. A derived table has an empty name, which keeps it out of refresh()
// and of code sets. info is null when the schema does not know the table; its columns then stay
// unresolved.
struct ScopeTable {
    QString name;
    QString alias;
    TableInfoPtr info;
};

// The tables visible to one SELECT or write. outer leads to the enclosing statement, so a
// correlated subquery finds its columns there. Scopes live on the stack of the call that fills
// them.
struct Scope {
    Scope* outer = nullptr;
    std::vector<ScopeTable> tables;
    QSet<QString> aliases;  // select-list names, upper case, usable in ORDER BY
    // Set by the first re-read, so a statement with many unknown names does not read the
    // definitions again for each of them.
    bool refreshed = false;
};

// The result of a name lookup. column and table are both set or both null; without a match, name
// is the name as the statement wrote it.
struct Resolved {
    const ColumnInfo* column = nullptr;
    QString name;
    const ScopeTable* table = nullptr;
};

// Translates a single statement: the derived-table texts and the subquery counter build up during
// run(), so a new statement needs a new object. It refers to the caller's SQL text and schema
// without owning them, and both must outlive it.
class Translator {
public:
    Translator(const QString& jetSql, SchemaSource& schema) : m_sql(jetSql), m_schema(schema) {}

    Translation run(bool orIgnore)
    {
        Statement st = Parse(m_sql);
        // Must be set before rendering starts, as codeTerm() asks it whether a code set may be
        // used. An INSERT with a SELECT does not count as a query here.
        m_query = st.kind == Statement::SelectStmt;
        Translation t;
        t.kind = st.kind;
        t.paramCount = st.paramCount;
        QString out;
        switch (st.kind) {
        // The outermost flag makes select() name the result columns, which the recordset's user
        // sees; nested selects go without.
        case Statement::SelectStmt: out = select(*st.select, nullptr, true, nullptr).sql; break;
        case Statement::Insert: out = insert(st, orIgnore); break;
        case Statement::Update: out = update(st, orIgnore); break;
        case Statement::Delete: out = del(st); break;
        case Statement::CreateTable: out = createTable(st); break;
        case Statement::CreateIndex: out = createIndex(st); break;
        case Statement::DropTable: out = QStringLiteral("DROP TABLE ") + tableName(st.table); break;
        // The table is needed even for a drop, since the index is stored under the combined name.
        case Statement::DropIndex: out = QStringLiteral("DROP INDEX ") + tableName(StoredIndexName(st.table, st.index)); break;
        case Statement::AddColumn:
            out = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(tableName(st.table), columnDef(st.columnDefs.front()));
            break;
        case Statement::DropColumn:
            out = QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(tableName(st.table), br(st.columns.front()));
            break;
        }
        t.sql = out.toUtf8();
        return t;
    }

private:
    // Not returning is part of the contract: function() uses its table entry right after the check
    // that calls this.
    [[noreturn]] void fail(const QString& message) const
    {
        throw JetError(JetErrorClass::Syntax, message, m_sql);
    }

    // ---- names -----------------------------------------------------------------------

    // A table (or index) as the statement names it: through its schema when the file is
    // attached to another file's connection, where a bare name would find that file's table.
    QString tableName(const QString& name) const
    {
        const QString schema = m_schema.schemaName();
        return schema.isEmpty() ? br(name) : br(schema) + QLatin1Char('.') + br(name);
    }

    // Finds the column behind a name, from the innermost scope outwards and in FROM order within a
    // scope; the first table that has the column wins. A second round follows after the
    // definitions were re-read. Finding nothing is no error here: the name goes out as written,
    // with an unknown type, and the engine judges it.
    Resolved resolve(const Expr& e, Scope* scope)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (Scope* s = scope; s; s = s->outer) {
                for (ScopeTable& t : s->tables) {
                    if (!e.qualifier.isEmpty()) {
                        // The qualifier may be the alias or the table's own name, so both
                        // "o.Total" and "Orders.Total" match for Orders AS o.
                        const QString& tableName = t.alias.isEmpty() ? t.name : t.alias;
                        if (tableName.compare(e.qualifier, Qt::CaseInsensitive) != 0
                            && t.name.compare(e.qualifier, Qt::CaseInsensitive) != 0)
                            continue;
                    }
                    if (!t.info)
                        continue;
                    if (const ColumnInfo* c = t.info->find(e.name))
                        return {c, c->name, &t};
                }
            }
            // A select-list name, or a column another program added since the definition was read.
            if (attempt == 0 && scope && (!e.qualifier.isEmpty() || !scope->aliases.contains(e.name.toUpper()))) {
                // An unqualified name that is also a select-list name, as in ORDER BY Total, skips
                // the re-read. When refresh() had nothing left to read, a second round could find
                // nothing new and is skipped.
                if (!refresh(scope))
                    break;
            }
        }
        return {nullptr, e.name, nullptr};
    }

    // Re-reads the tables of this scope and its outer ones, once per scope, and tells whether
    // there was something to read.
    bool refresh(Scope* scope)
    {
        bool any = false;
        for (Scope* s = scope; s; s = s->outer) {
            if (s->refreshed)
                continue;
            s->refreshed = true;
            for (ScopeTable& t : s->tables) {
                if (t.name.isEmpty())
                    continue;  // derived tables have nothing to re-read
                // Replaces the definition in place. Frags point to the ScopeTable and stay valid,
                // but a ColumnInfo pointer taken from the old definition must not be used after
                // this.
                t.info = m_schema.table(t.name, true);
                any = true;
            }
        }
        return any;
    }

    // ---- expressions -----------------------------------------------------------------

    // RTrim of a text column is the column itself: stored texts carry no trailing blanks.
    // Dropping it lets comparisons and Like use the column's index.
    const Expr& withoutRTrim(const Expr& e, Scope* scope)
    {
        // Applies to a bare column that is known to be text. On a number RTrim would produce a
        // text, so there the call must stay, as it must for an unresolved column. The result
        // refers into the parsed tree, not to a copy.
        if (e.kind == Expr::Func && e.args.size() == 1 && e.name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0
            && e.args[0]->kind == Expr::Column) {
            const Resolved r = resolve(*e.args[0], scope);
            if (r.column && r.column->text)
                return *e.args[0];
        }
        return e;
    }

    // Renders one node and, through it, its operands. Operators come back in brackets, so a caller
    // can insert the text without thinking of precedence. Truth values count as Number, which
    // keeps comparisons with them free of a collation.
    Frag expr(const Expr& e, Scope* scope)
    {
        Frag f;
        switch (e.kind) {
        case Expr::Column: {
            const Resolved r = resolve(e, scope);
            f.sql = e.qualifier.isEmpty() ? br(e.name) : br(e.qualifier) + QLatin1Char('.') + br(e.name);
            f.column = true;
            f.columnName = r.name;
            f.table = r.table;
            // An unresolved column keeps the type Unknown, the cautious choice: comparisons then
            // write the collation out and "+" is decided at run time.
            if (r.column) {
                f.type = r.column->text ? VType::Text : VType::Number;
                f.textColumn = r.column->text;
            }
            return f;
        }
        case Expr::Star:
            f.sql = e.qualifier.isEmpty() ? QStringLiteral("*") : br(e.qualifier) + QStringLiteral(".*");
            return f;
        case Expr::String:
            f.sql = sqlText(e.text);
            f.type = VType::Text;
            return f;
        case Expr::Number:
        case Expr::Boolean:
            f.sql = e.text;
            f.type = VType::Number;
            return f;
        case Expr::Null:
            f.sql = QStringLiteral("NULL");
            f.type = VType::Null;
            return f;
        case Expr::Param:
            f.sql = QStringLiteral("?");
            return f;
        case Expr::Func:
            return function(e, scope);
        // The blank after the sign matters: two minus signs side by side would open a comment in
        // SQL.
        case Expr::Unary: {
            const Frag a = expr(*e.args[0], scope);
            if (e.op == u"NOT")
                f.sql = QStringLiteral("(NOT %1)").arg(a.sql);
            else
                f.sql = QStringLiteral("(%1 %2)").arg(e.op, a.sql);
            f.type = VType::Number;
            return f;
        }
        case Expr::Binary:
            return binary(e, scope);
        case Expr::Like:
            return like(e, scope);
        case Expr::In: {
            const Frag v = expr(withoutRTrim(*e.args[0], scope), scope);
            QString list;
            if (e.sub) {
                // The subquery gets this scope as its outer one, so it may refer to the columns
                // around it.
                list = select(*e.sub, scope, false, nullptr).sql;
            } else {
                for (size_t i = 1; i < e.args.size(); ++i) {
                    if (i > 1)
                        list += QLatin1Char(',');
                    list += expr(*e.args[i], scope).sql;
                }
            }
            // For IN, SQLite takes the collation from the left side alone, so the list needs none:
            // "? In ('A','b')" becomes "((? COLLATE JETTEXT) IN ('A','b'))". A text column on the
            // left brings its own and keeps its index usable.
            const bool collate = v.type != VType::Number && !v.textColumn;
            f.sql = QStringLiteral("(%1 %2IN (%3))").arg(collate ? withCollation(v) : v.sql, e.negated ? QStringLiteral("NOT ") : QString(), list);
            f.type = VType::Number;
            return f;
        }
        case Expr::Between: {
            const Frag v = expr(withoutRTrim(*e.args[0], scope), scope);
            const Frag lo = expr(*e.args[1], scope);
            const Frag hi = expr(*e.args[2], scope);
            // BETWEEN is two comparisons with the value on the left of both, so one collation on
            // the value covers both bounds.
            const bool collate = v.type != VType::Number && lo.type != VType::Number && !v.textColumn;
            f.sql = QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
                        .arg(collate ? withCollation(v) : v.sql, e.negated ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql);
            f.type = VType::Number;
            return f;
        }
        case Expr::IsNull: {
            const Frag v = expr(*e.args[0], scope);
            f.sql = QStringLiteral("(%1 IS %2NULL)").arg(v.sql, e.negated ? QStringLiteral("NOT ") : QString());
            f.type = VType::Number;
            return f;
        }
        case Expr::Exists:
            f.sql = QStringLiteral("(EXISTS (%1))").arg(select(*e.sub, scope, false, nullptr).sql);
            f.type = VType::Number;
            return f;
        case Expr::Subquery: {
            const Frag s = select(*e.sub, scope, false, nullptr);
            f.sql = QLatin1Char('(') + s.sql + QLatin1Char(')');
            // A subquery used as a value has the type of its first select item, so one that gives
            // a number is compared as a number.
            f.type = s.type;
            return f;
        }
        }
        return f;
    }

    // Renders a two-operand operator. The result counts as Number unless a branch says otherwise.
    // chain is set only where the text is a bracketed operation of a level the engine groups from
    // the left; the jet_ functions leave it 0.
    Frag binary(const Expr& e, Scope* scope)
    {
        const QString& op = e.op;
        Frag f;
        f.type = VType::Number;
        if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=")
            return comparison(e, scope);
        if (op == u"OR") {
            CodeSet codes;
            // Tried on the whole Or before its operands are rendered. Without a prefix among the
            // terms the set is dropped and the plain OR is emitted, and so it is when one term
            // does not fit.
            if (codeSetOfOr(e, scope, codes) && !codes.ranges.empty()) {
                f.sql = codeSetSql(codes);
                return f;
            }
        }
        const Frag a = expr(*e.args[0], scope);
        const Frag b = expr(*e.args[1], scope);
        if (op == u"OR") {
            f.sql = QStringLiteral("(%1 OR %2)").arg(chained(a, 'O'), b.sql);
            f.chain = 'O';
        } else if (op == u"AND") {
            f.sql = QStringLiteral("(%1 AND %2)").arg(chained(a, 'A'), b.sql);
            f.chain = 'A';
        } else if (op == u"+") {
            // A literal NULL fits both sides: 'a' + NULL joins and 1 + NULL adds, each giving
            // NULL. NULL + NULL has no text in it and lands in the adding branch.
            const bool textA = a.type == VType::Text || a.type == VType::Null;
            const bool textB = b.type == VType::Text || b.type == VType::Null;
            const bool numA = a.type == VType::Number || a.type == VType::Null;
            const bool numB = b.type == VType::Number || b.type == VType::Null;
            if (textA && textB && (a.type == VType::Text || b.type == VType::Text)) {
                f.sql = QStringLiteral("(%1 || %2)").arg(chained(a, '|'), b.sql);
                f.type = VType::Text;
                f.chain = '|';
            } else if (numA && numB) {
                f.sql = QStringLiteral("(%1 + %2)").arg(chained(a, '+'), b.sql);
                f.chain = '+';
            } else {
                // Only known at run time: Jet adds numbers and joins two texts.
                f.sql = QStringLiteral("jet_add(%1, %2)").arg(a.sql, b.sql);
                f.type = VType::Unknown;
            }
        } else if (op == u"-" || op == u"*") {
            // Minus shares the level of plus, so a-b+c becomes "(a - b + c)". Only the left
            // operand loses its brackets: a-(b-c) must keep them on the right.
            f.chain = op == u"-" ? '+' : '*';
            f.sql = QStringLiteral("(%1 %2 %3)").arg(chained(a, f.chain), op, b.sql);
        } else if (op == u"/") {
            // 7/2 becomes "(7 * 1.0 / 2)", which is 3.5 where SQLite's own 7/2 is 3. The factor
            // stands before the division, so a chain stays correct: a/b/c is "(a * 1.0 / b * 1.0 /
            // c)".
            f.sql = QStringLiteral("(%1 * 1.0 / %2)").arg(chained(a, '*'), b.sql);  // never integer division
            f.chain = '*';
        } else if (op == u"\\") {
            f.sql = QStringLiteral("jet_idiv(%1, %2)").arg(a.sql, b.sql);
        } else if (op == u"MOD") {
            f.sql = QStringLiteral("jet_mod(%1, %2)").arg(a.sql, b.sql);
        } else if (op == u"^") {
            f.sql = QStringLiteral("jet_pow(%1, %2)").arg(a.sql, b.sql);
        } else if (op == u"&") {
            f.sql = QStringLiteral("jet_concat(%1, %2)").arg(a.sql, b.sql);
            f.type = VType::Text;
        } else {
            fail(QStringLiteral("Unknown operator %1.").arg(op));
        }
        return f;
    }

    // The left operand of an operation of the engine's operator level `level`. Every operation
    // is emitted in brackets, but a left operand of the same level needs none: the engine
    // groups such operators from the left as Jet does. Without them a long chain ("a+b+c+…",
    // ninety terms of a formula) nests no deeper than one operation, where a bracket per term
    // overflowed the engine's parser stack.
    static QString chained(const Frag& left, char level)
    {
        // Cuts off the first and last character, so a nonzero chain promises that the text starts
        // and ends with the operation's own pair of brackets. "(a + b)" at level '+' becomes "a +
        // b"; at another level it stays whole.
        return left.chain == level ? left.sql.mid(1, left.sql.size() - 2) : left.sql;
    }

    Frag comparison(const Expr& e, Scope* scope)
    {
        Frag f;
        f.type = VType::Number;
        const Expr& left = withoutRTrim(*e.args[0], scope);
        const Expr& right = withoutRTrim(*e.args[1], scope);
        // "X = NULL" means "X is empty": never true in three-valued logic, so the statements
        // that write it mean IS NULL.
        if ((e.op == u"=" || e.op == u"<>") && (left.kind == Expr::Null || right.kind == Expr::Null)) {
            // Tests whichever side is not the NULL literal. With NULL on both sides the right one
            // is tested, giving "(NULL IS NULL)", which is true.
            const Frag v = expr(left.kind == Expr::Null ? right : left, scope);
            f.sql = QStringLiteral("(%1 IS %2NULL)").arg(v.sql, e.op == u"<>" ? QStringLiteral("NOT ") : QString());
            return f;
        }
        const Frag a = expr(left, scope);
        const Frag b = expr(right, scope);
        // Passing the parts in a single arg() call matters: Qt then replaces the placeholders in
        // one pass, so a "%1" inside a literal of the statement is not taken for a placeholder.
        // Chained arg() calls would replace it.
        f.sql = QStringLiteral("(%1 %2 %3)").arg(needsCollation(a, b) ? withCollation(a) : a.sql, e.op, b.sql);
        return f;
    }

    // Picks the cheapest form for a Like. On a text column, 'ab' becomes an equality, 'ab*' a
    // range from 'ab' up to 'ac', 'ab*c' that range plus jet_like, and '*c' jet_like alone. A
    // pattern that is no literal goes to jet_like too, whose arguments are the pattern first and
    // then the value.
    Frag like(const Expr& e, Scope* scope)
    {
        Frag f;
        f.type = VType::Number;
        const Frag v = expr(withoutRTrim(*e.args[0], scope), scope);
        const Expr& pattern = *e.args[1];
        QString sql;
        if (pattern.kind == Expr::String) {
            const QString& p = pattern.text;
            qsizetype wild = firstWildcard(p);
            if (wild < 0)
                wild = p.size();
            const QString prefix = p.left(wild);
            // A pattern ending in a blank is kept out: JETTEXT ignores trailing blanks, so an
            // equality with 'ab ' would also accept a plain 'ab'.
            if (wild == p.size() && !p.endsWith(u' ') && v.type == VType::Text) {
                // No wildcard: Like is equality ignoring case and the value's trailing blanks
                // (for a text; a number is matched by its text form below).
                Frag lit;
                lit.sql = sqlText(p);
                lit.type = VType::Text;
                sql = QStringLiteral("(%1 = %2)").arg(needsCollation(v, lit) ? withCollation(v) : v.sql, lit.sql);
            } else if (v.textColumn && !prefix.isEmpty()) {
                const QString upper = rangeEnd(prefix);
                if (!upper.isEmpty()) {
                    // A constant prefix becomes a range on the column's index. The engine would
                    // take any range for a quarter of the table; a code's prefix is about as
                    // narrow as the code itself, and the estimate must say so for the planner
                    // to prefer the code index over a month range.
                    CodeSet codes;
                    // codeTerm() refuses a negated Like and a column without a fitting index; the
                    // plain range then does the work.
                    if (p == prefix + QLatin1Char('*') && codeTerm(e, scope, codes))
                        sql = codeSetSql(codes);
                    else
                        sql = rangeSql(v.sql, prefix, upper);
                    // The range says only that the text starts with the prefix. Whatever the
                    // pattern asks beyond one closing '*' still has to be checked on the rows the
                    // range lets through.
                    if (p != prefix + QLatin1Char('*'))
                        sql = QStringLiteral("(%1 AND jet_like(%2, %3))").arg(sql, sqlText(p), v.sql);
                }
            }
            // Reached when no faster form applied: the pattern starts with a wildcard, the value
            // is no text column, or rangeEnd() found no upper bound.
            if (sql.isEmpty())
                sql = QStringLiteral("jet_like(%1, %2)").arg(sqlText(p), v.sql);
        } else {
            sql = QStringLiteral("jet_like(%1, %2)").arg(expr(pattern, scope).sql, v.sql);
        }
        // The negation goes around the finished condition, so the same forms serve Not Like.
        f.sql = e.negated ? QStringLiteral("(NOT %1)").arg(sql) : sql;
        return f;
    }

    // Where a Like pattern's first wildcard stands, or -1.
    static qsizetype firstWildcard(const QString& p)
    {
        for (qsizetype i = 0; i < p.size(); ++i)
            if (p[i] == u'*' || p[i] == u'?' || p[i] == u'#' || p[i] == u'[')
                return i;
        return -1;
    }

    // A constant prefix becomes a range on the column's index. The engine would take any
    // range for a quarter of the table; a code's prefix is about as narrow as the code itself,
    // and the estimate must say so for the planner to prefer the code index over a month range.
    static QString rangeSql(const QString& column, const QString& prefix, const QString& upper)
    {
        // likelihood() hands its first argument through unchanged and only informs the planner, so
        // the rows found are the same. Two bounds of 0.05 make about 0.0025 together, one row in
        // 400.
        return QStringLiteral("(likelihood(%1 >= %2, 0.05) AND likelihood(%1 < %3, 0.05))")
            .arg(column, sqlText(prefix), sqlText(upper));
    }

    // A set of codes and code prefixes on one column, as "(KNO='1001' Or KNO Like '1001-*')"
    // asks: the ledger's hot pattern.
    struct CodeSet {
        // An empty sql here means that no term has been taken yet.
        Frag column;
        QStringList constants;
        std::vector<std::pair<QString, QString>> ranges;  // prefix, first text above it
    };

    // Adds e to the set when it is "col = 'c'", "col Like 'c'" or "col Like 'p*'" on the set's
    // column (the first term fixes it): a text column that leads an index of several columns,
    // in a statement that only reads.
    bool codeTerm(const Expr& e, Scope* scope, CodeSet& set)
    {
        // Returning false may leave the set partly filled, so callers must throw it away then, as
        // like() and binary() do with their local one.
        if (!m_query)
            return false;
        const Expr* column = nullptr;
        QString constant, prefix;
        if (e.kind == Expr::Binary && e.op == u"=") {
            const Expr& l = withoutRTrim(*e.args[0], scope);
            const Expr& r = withoutRTrim(*e.args[1], scope);
            if (l.kind == Expr::Column && r.kind == Expr::String) {
                column = &l;
                constant = r.text;
            } else if (r.kind == Expr::Column && l.kind == Expr::String) {
                column = &r;
                constant = l.text;
            } else {
                return false;
            }
        } else if (e.kind == Expr::Like && !e.negated && e.args[1]->kind == Expr::String) {
            const Expr& l = withoutRTrim(*e.args[0], scope);
            if (l.kind != Expr::Column)
                return false;
            column = &l;
            const QString& p = e.args[1]->text;
            const qsizetype wild = firstWildcard(p);
            // '1001' without a wildcard is a single code; '1001-*' gives the prefix '1001-'. A
            // lone '*' has no prefix, and '1001?' or '10*1' asks for more than a prefix, so these
            // refuse the term.
            if (wild < 0 && !p.endsWith(u' '))
                constant = p;
            else if (wild > 0 && wild == p.size() - 1 && p.back() == u'*')
                prefix = p.left(wild);
            else
                return false;
        } else {
            return false;
        }
        const Frag f = expr(*column, scope);
        if (!f.textColumn || !leadsCompositeIndex(f))
            return false;
        // Later terms must name the column in the same written form: [KNO] and [L].[KNO] count as
        // different, and the Or is then emitted the ordinary way.
        if (set.column.sql.isEmpty())
            set.column = f;
        else if (set.column.sql != f.sql || set.column.table != f.table)
            return false;
        if (!prefix.isEmpty()) {
            const QString upper = rangeEnd(prefix);
            if (upper.isEmpty())
                return false;
            set.ranges.emplace_back(prefix, upper);
        } else {
            set.constants << constant;
        }
        return true;
    }

    // The set as one IN list: the codes themselves and the codes found under each prefix.
    // Each code is then sought with the index's further columns (a code's months), instead
    // of reading every line under a prefix; the engine drops codes listed twice.
    QString codeSetSql(const CodeSet& set)
    {
        // KNO='1001' Or KNO Like '1001-*' becomes "([KNO] IN (SELECT '1001' UNION ALL SELECT
        // DISTINCT [jet_codes1].[KNO] FROM ...))", the inner WHERE running from '1001-' up to
        // '1001.'. UNION ALL is enough, because IN does not care about repeated values.
        QStringList parts;
        for (const QString& c : set.constants)
            parts << QStringLiteral("SELECT ") + sqlText(c);
        for (const auto& [prefix, upper] : set.ranges) {
            // A fresh alias for each prefix keeps the inner column apart from the outer one of the
            // same table. The counter runs through the whole statement, so nested sets do not
            // share an alias either.
            const QString alias = QStringLiteral("[jet_codes%1]").arg(++m_subqueries);
            const QString inner = alias + QLatin1Char('.') + br(set.column.columnName);
            parts << QStringLiteral("SELECT DISTINCT %1 FROM %2 AS %3 WHERE %4")
                         .arg(inner, tableName(set.column.table->name), alias, rangeSql(inner, prefix, upper));
        }
        return QStringLiteral("(%1 IN (%2))").arg(set.column.sql, parts.join(QStringLiteral(" UNION ALL ")));
    }

    // An Or whose every term belongs to one code set, with at least one prefix among them.
    bool codeSetOfOr(const Expr& e, Scope* scope, CodeSet& set)
    {
        // Goes down both sides of the Or and stops at the first term that does not fit. That there
        // is a prefix in the set is checked by binary(), not here.
        if (e.kind == Expr::Binary && e.op == u"OR")
            return codeSetOfOr(*e.args[0], scope, set) && codeSetOfOr(*e.args[1], scope, set);
        return codeTerm(e, scope, set);
    }

    static bool leadsCompositeIndex(const Frag& v)
    {
        // Also guarantees what codeSetSql() relies on: a resolved column of a real table with a
        // name to select from. Derived tables fail on the empty name.
        return v.table && !v.table->name.isEmpty() && v.table->info
            && v.table->info->leadingIndexColumns.contains(v.columnName, Qt::CaseInsensitive);
    }

    // The first text above every text that starts with the prefix under JETTEXT, or "" when
    // the prefix does not allow one (its last character is not plain ASCII, or raising it
    // would give a letter the collation folds).
    static QString rangeEnd(const QString& prefix)
    {
        // The prefix must not be empty, since its last character is read; callers see to that.
        // "AB" folds to "ab" and gives "ac"; "1001-" gives "1001.", the character after '-'.
        QString folded = prefix;
        for (QChar& c : folded)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        const char16_t last = folded.back().unicode();
        // A trailing blank is ignored by the collation and so cannot carry a bound.
        if (last <= u' ' || last >= 0x7F)
            return {};
        const char16_t raised = last + 1;
        // This catches '@', whose successor 'A' would be compared as 'a' and so would not lie
        // directly above the prefix.
        if (raised >= u'A' && raised <= u'Z')
            return {};
        folded.back() = QChar(raised);
        return folded;
    }

    // How a Jet function is emitted. A null name marks the two that function() writes out as SQL
    // syntax itself, IIf and IsNull.
    struct FunctionSpec {
        const char* emitted;
        int minArgs;
        int maxArgs;
        VType type;  // Unknown: follows the first argument
    };

    // Checks name, argument count and the star before it renders the arguments. Names outside the
    // table are refused, so a function of the engine becomes usable only by an entry here.
    Frag function(const Expr& e, Scope* scope)
    {
        static const QHash<QString, FunctionSpec> functions = {
            {"LEN", {"jet_len", 1, 1, VType::Number}},       {"MID", {"jet_mid", 2, 3, VType::Text}},
            {"LEFT", {"jet_left", 2, 2, VType::Text}},       {"RIGHT", {"jet_right", 2, 2, VType::Text}},
            {"INSTR", {"jet_instr", 2, 4, VType::Number}},   {"VAL", {"jet_val", 1, 1, VType::Number}},
            {"STR", {"jet_str", 1, 1, VType::Text}},         {"STRCOMP", {"jet_strcomp", 2, 3, VType::Number}},
            {"TRIM", {"jet_trim", 1, 1, VType::Text}},       {"RTRIM", {"jet_rtrim", 1, 1, VType::Text}},
            {"LTRIM", {"jet_ltrim", 1, 1, VType::Text}},     {"UCASE", {"jet_ucase", 1, 1, VType::Text}},
            {"LCASE", {"jet_lcase", 1, 1, VType::Text}},     {"SPACE", {"jet_space", 1, 1, VType::Text}},
            {"CHR", {"jet_chr", 1, 1, VType::Text}},         {"ASC", {"jet_asc", 1, 1, VType::Number}},
            {"NZ", {"jet_nz", 1, 2, VType::Unknown}},        {"CSTR", {"jet_cstr", 1, 1, VType::Text}},
            {"CDBL", {"jet_cdbl", 1, 1, VType::Number}},     {"CLNG", {"jet_clng", 1, 1, VType::Number}},
            {"CINT", {"jet_cint", 1, 1, VType::Number}},     {"INT", {"jet_int", 1, 1, VType::Number}},
            {"FIX", {"jet_fix", 1, 1, VType::Number}},       {"SGN", {"jet_sgn", 1, 1, VType::Number}},
            {"ROUND", {"jet_round", 1, 2, VType::Number}},   {"ABS", {"abs", 1, 1, VType::Number}},
            {"COUNT", {"count", 1, 1, VType::Number}},       {"SUM", {"sum", 1, 1, VType::Number}},
            {"AVG", {"avg", 1, 1, VType::Number}},           {"MAX", {"max", 1, 1, VType::Unknown}},
            {"MIN", {"min", 1, 1, VType::Unknown}},          {"IIF", {nullptr, 3, 3, VType::Unknown}},
            {"ISNULL", {nullptr, 1, 1, VType::Number}},
        };
        const QString name = e.name.toUpper();
        const auto it = functions.constFind(name);
        if (it == functions.constEnd())
            fail(QStringLiteral("Undefined function '%1' in expression.").arg(e.name));
        const FunctionSpec& spec = *it;
        const int n = int(e.args.size());
        if (n < spec.minArgs || n > spec.maxArgs)
            fail(QStringLiteral("Wrong number of arguments used with function in query expression '%1'.").arg(e.name));
        const bool star = n == 1 && e.args[0]->kind == Expr::Star;
        if (star && name != u"COUNT")
            fail(QStringLiteral("Syntax error: * is allowed only in Count(*)."));

        std::vector<Frag> args;
        for (const ExprPtr& a : e.args)
            args.push_back(expr(*a, scope));

        Frag f;
        f.type = spec.type;
        if (name == u"IIF") {
            f.sql = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0].sql, args[1].sql, args[2].sql);
            // Equal types stay, and NULL gives way to the other branch: IIf(x, 1, Null) is a
            // Number. A number against a text is settled at run time.
            const VType a = args[1].type, b = args[2].type;
            f.type = a == b ? a : a == VType::Null ? b : b == VType::Null ? a : VType::Unknown;
            return f;
        }
        if (name == u"ISNULL") {
            f.sql = QStringLiteral("(%1 IS NULL)").arg(args[0].sql);
            return f;
        }
        // Nz, Max and Min take the type of their first argument. textColumn stays false in the
        // result, so a later comparison with Max(KNO) writes the collation out.
        if (spec.type == VType::Unknown)
            f.type = args[0].type;
        if ((name == u"MAX" || name == u"MIN") && args[0].type != VType::Number && !args[0].textColumn)
            args[0].sql = withCollation(args[0]);  // the largest text as Jet orders texts
        QString list;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                list += QStringLiteral(", ");
            list += args[i].sql;
        }
        f.sql = QStringLiteral("%1(%2)").arg(QLatin1String(spec.emitted), list);
        return f;
    }

    // ---- SELECT ----------------------------------------------------------------------

    void addTables(const TableRef& ref, Scope& scope, Scope* outer)
    {
        // Enters the tables of a FROM clause into the scope, joins from left to right. It must be
        // finished before an expression uses the scope, as a growing vector would move the
        // ScopeTables that Frags point to.
        switch (ref.kind) {
        case TableRef::Table:
            scope.tables.push_back({ref.name, ref.alias, m_schema.table(ref.name, false)});
            break;
        case TableRef::Derived: {
            auto info = std::make_shared<TableInfo>();
            // Rendered against the outer scope, since a derived table cannot see its neighbours in
            // the FROM clause. The call also fills info with its columns, and the text waits in
            // m_derived until tableSql() needs it.
            Frag sub = select(*ref.sub, outer, false, nullptr, info.get());
            m_derived.insert(&ref, QLatin1Char('(') + sub.sql + QLatin1Char(')'));
            scope.tables.push_back({QString(), ref.alias, info});
            break;
        }
        case TableRef::Join:
            addTables(*ref.left, scope, outer);
            addTables(*ref.right, scope, outer);
            break;
        }
    }

    QString tableSql(const TableRef& ref, Scope* scope)
    {
        QString s;
        switch (ref.kind) {
        case TableRef::Table:
            s = tableName(ref.name);
            break;
        case TableRef::Derived:
            s = m_derived.value(&ref);
            break;
        case TableRef::Join:
            // The ON condition is rendered here, when the whole FROM clause is in scope. The
            // brackets keep nested joins grouped as the statement has them.
            return QStringLiteral("(%1 %2 JOIN %3 ON %4)")
                .arg(tableSql(*ref.left, scope), ref.joinType, tableSql(*ref.right, scope), expr(*ref.on, scope).sql);
        }
        if (!ref.alias.isEmpty())
            s += QStringLiteral(" AS ") + br(ref.alias);
        return s;
    }

    // A text term of ORDER BY, GROUP BY or DISTINCT sorts and groups as Jet does.
    static QString sortTerm(const Frag& f)
    {
        // Numbers are left bare, which also lets ORDER BY 2 keep its meaning as the second result
        // column. An unknown type gets the collation at no risk, since SQLite applies it to texts
        // only.
        return f.type == VType::Number || f.textColumn ? f.sql : withCollation(f);
    }

    // textTargets: for the SELECT of an INSERT, which items go into text columns.
    // columns: filled with the result's columns, for a derived table.
    // A member of a UNION chain (unionMember) is one SELECT: the chain is walked once, by its
    // first member, so the translation grows with the number of members, not beyond.
    Frag select(const Select& s, Scope* outer, bool outermost, const std::vector<bool>* textTargets,
                TableInfo* columns = nullptr, bool unionMember = false)
    {
        // Order counts from here on: first the tables, then the select-list names, then the
        // expressions that look both up. The clauses follow in the order SQLite's grammar wants.
        Scope scope;
        scope.outer = outer;
        for (const auto& ref : s.from)
            addTables(*ref, scope, outer);
        for (const SelectItem& item : s.items)
            if (!item.alias.isEmpty())
                scope.aliases.insert(item.alias.toUpper());

        QString sql = QStringLiteral("SELECT ");
        if (s.distinct)
            sql += QStringLiteral("DISTINCT ");
        VType firstType = VType::Unknown;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const SelectItem& item = s.items[i];
            if (i)
                sql += QStringLiteral(", ");
            Frag f = expr(*item.expr, &scope);
            if (i == 0)
                firstType = f.type;
            if (item.expr->kind == Expr::Star) {
                sql += f.sql;
                continue;
            }
            QString term = s.distinct ? sortTerm(f) : f.sql;
            // Replaces the term by its stored form, so an INSERT from a SELECT trims and converts
            // just as VALUES does.
            if (textTargets && i < textTargets->size() && (*textTargets)[i])
                term = textValue(*item.expr, f);
            QString alias = item.alias;
            // Results and derived tables need a name for each column. A bare column takes the
            // schema's spelling, an expression its position from 1000 on, so a nameless second
            // item is Expr1001. Inner selects need no names.
            if (alias.isEmpty() && (outermost || columns))
                alias = item.expr->kind == Expr::Column ? f.columnName : QStringLiteral("Expr%1").arg(1000 + i);
            sql += term;
            if (!alias.isEmpty())
                sql += QStringLiteral(" AS ") + br(alias);
            if (columns) {
                ColumnInfo c;
                c.name = alias;
                c.text = f.type == VType::Text;
                c.type = c.text ? dbText : dbDouble;
                columns->columns.push_back(c);
            }
        }
        if (!s.from.empty()) {
            sql += QStringLiteral(" FROM ");
            for (size_t i = 0; i < s.from.size(); ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                sql += tableSql(*s.from[i], &scope);
            }
        }
        if (s.where)
            sql += QStringLiteral(" WHERE ") + expr(*s.where, &scope).sql;
        if (!s.groupBy.empty()) {
            sql += QStringLiteral(" GROUP BY ");
            for (size_t i = 0; i < s.groupBy.size(); ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                sql += sortTerm(expr(*s.groupBy[i], &scope));
            }
        }
        if (s.having)
            sql += QStringLiteral(" HAVING ") + expr(*s.having, &scope).sql;
        // The link between two members is noted on the earlier one, hence prev. Members are
        // rendered as nested selects with their own scope; names and the type come from the first
        // member, while the text targets hold for all.
        for (const Select* next = unionMember ? nullptr : s.unionNext.get(), *prev = &s; next;
             prev = next, next = next->unionNext.get()) {
            sql += prev->unionAll ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ");
            sql += select(*next, outer, false, textTargets, nullptr, true).sql;
        }
        // Written after the UNION chain, so the sorting covers the combined rows, and so does the
        // LIMIT that follows.
        if (!s.orderBy.empty()) {
            sql += QStringLiteral(" ORDER BY ");
            for (size_t i = 0; i < s.orderBy.size(); ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                sql += sortTerm(expr(*s.orderBy[i].expr, &scope));
                if (s.orderBy[i].desc)
                    sql += QStringLiteral(" DESC");
            }
        }
        if (s.top)
            sql += QStringLiteral(" LIMIT %1").arg(*s.top);

        Frag f;
        f.sql = sql;
        f.type = firstType;
        return f;
    }

    // ---- writes ----------------------------------------------------------------------

    // What a text column receives: a literal without its trailing blanks, anything else
    // through jet_ctext, which trims texts and writes numbers as Jet writes them.
    static QString textValue(const Expr& e, const Frag& f)
    {
        // 'ab  ' is stored as 'ab', worked out here once instead of by a function call per row.
        // NULL stays NULL, and a parameter becomes jet_ctext(?).
        if (e.kind == Expr::String)
            return sqlText(rtrimmed(e.text));
        if (e.kind == Expr::Null)
            return f.sql;
        return QStringLiteral("jet_ctext(%1)").arg(f.sql);
    }

    // Text flags of the named columns; an unknown column is looked for once more in a
    // fresh read of the table before it counts as not text.
    std::vector<bool> textFlags(const QString& table, const QStringList& names)
    {
        // Returns one flag per name, in the order of the names. For a table the schema does not
        // know, all flags are false and the values go in unconverted.
        TableInfoPtr info = m_schema.table(table, false);
        std::vector<bool> flags;
        for (int pass = 0; pass < 2 && info; ++pass) {
            flags.clear();
            bool missing = false;
            for (const QString& n : names) {
                const ColumnInfo* c = info->find(n);
                missing |= c == nullptr;
                flags.push_back(c && c->text);
            }
            if (!missing)
                break;
            info = m_schema.table(table, true);
        }
        flags.resize(names.size(), false);
        return flags;
    }

    QString insert(const Statement& st, bool orIgnore)
    {
        QStringList names = st.columns;
        // Without a column list the values go to the table's columns in order, so the names are
        // taken from the schema. They serve the text flags and the count check; the emitted INSERT
        // still has no list.
        if (names.isEmpty()) {
            if (TableInfoPtr info = m_schema.table(st.table, false))
                for (const ColumnInfo& c : info->columns)
                    names << c.name;
        }
        const std::vector<bool> text = textFlags(st.table, names);
        QString sql = orIgnore ? QStringLiteral("INSERT OR IGNORE INTO ") : QStringLiteral("INSERT INTO ");
        sql += tableName(st.table);
        if (!st.columns.isEmpty()) {
            QStringList cols;
            for (const QString& c : st.columns)
                cols << br(c);
            sql += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        if (st.select) {
            // Behind a star stands a number of columns not known here, so that count is left to
            // the engine. The check also drops out when the schema has no columns for the table.
            if (!names.isEmpty() && int(st.select->items.size()) != names.size()
                && st.select->items.front().expr->kind != Expr::Star)
                fail(QStringLiteral("Number of query values and destination fields are not the same."));
            sql += QLatin1Char(' ') + select(*st.select, nullptr, false, &text).sql;
            return sql;
        }
        if (!names.isEmpty() && int(st.values.size()) != names.size())
            fail(QStringLiteral("Number of query values and destination fields are not the same."));
        // VALUES has no table to read from, so a column name in it resolves to nothing.
        Scope empty;
        QStringList values;
        for (size_t i = 0; i < st.values.size(); ++i) {
            const Frag f = expr(*st.values[i], &empty);
            // There can be more values than flags when the table is unknown; the extra ones count
            // as not text.
            values << (i < text.size() && text[i] ? textValue(*st.values[i], f) : f.sql);
        }
        sql += QStringLiteral(" VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
        return sql;
    }

    QString update(const Statement& st, bool orIgnore)
    {
        Scope scope;
        scope.tables.push_back({st.table, st.alias, m_schema.table(st.table, false)});
        const std::vector<bool> text = textFlags(st.table, st.columns);
        QString sql = orIgnore ? QStringLiteral("UPDATE OR IGNORE ") : QStringLiteral("UPDATE ");
        sql += tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + br(st.alias);
        sql += QStringLiteral(" SET ");
        for (int i = 0; i < st.columns.size(); ++i) {
            if (i)
                sql += QStringLiteral(", ");
            // Columns and values are paired by position; the parsed statement must hold a value
            // for each column.
            const Frag f = expr(*st.values[i], &scope);
            // The column stands without a qualifier even when the table has an alias, because
            // SQLite's SET accepts none.
            sql += br(st.columns[i]) + QStringLiteral(" = ") + (text[i] ? textValue(*st.values[i], f) : f.sql);
        }
        if (st.where)
            sql += QStringLiteral(" WHERE ") + expr(*st.where, &scope).sql;
        return sql;
    }

    QString del(const Statement& st)
    {
        Scope scope;
        // The table is entered with its alias so that the WHERE clause, and subqueries in it, can
        // find its columns and their types.
        scope.tables.push_back({st.table, st.alias, m_schema.table(st.table, false)});
        QString sql = QStringLiteral("DELETE FROM ") + tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + br(st.alias);
        if (st.where)
            sql += QStringLiteral(" WHERE ") + expr(*st.where, &scope).sql;
        return sql;
    }

    // ---- DDL -------------------------------------------------------------------------

    QString columnDef(const ColumnDef& def)
    {
        // KNO TEXT(10) NOT NULL becomes "[KNO] CHAR(10) COLLATE JETTEXT CHECK(length([KNO])<=10)
        // NOT NULL". SQLite does not enforce a declared length, so the CHECK does; NULL passes it.
        // Memo columns get the collation but no limit.
        const FieldType t = FieldTypeFromJet(def.type, def.size, m_sql);
        QString s = br(def.name) + QLatin1Char(' ') + t.declared;
        if (IsTextFieldType(t.type))
            s += QStringLiteral(" COLLATE JETTEXT");
        if (t.type == dbText)
            s += QStringLiteral(" CHECK(length(%1)<=%2)").arg(br(def.name), QString::number(t.size));
        if (def.notNull)
            s += QStringLiteral(" NOT NULL");
        return s;
    }

    QString createTable(const Statement& st)
    {
        QStringList defs;
        for (const ColumnDef& def : st.columnDefs)
            defs << columnDef(def);
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(st.table), defs.join(QStringLiteral(", ")));
    }

    QString createIndex(const Statement& st)
    {
        QStringList cols;
        for (int i = 0; i < st.columns.size(); ++i)
            cols << br(st.columns[i]) + (st.descending[i] ? QStringLiteral(" DESC") : QString());
        // SQLite wants the schema in front of the index name and looks for the table in that same
        // schema, so the table stands bare.
        return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
            .arg(st.unique ? QStringLiteral("UNIQUE ") : QString(), tableName(StoredIndexName(st.table, st.index)), br(st.table),
                 cols.join(QLatin1Char(',')));
    }

    const QString& m_sql;
    SchemaSource& m_schema;
    // Texts of derived tables, filled by addTables() and read by tableSql(). The keys are
    // addresses in the parsed tree, which run() keeps alive for the whole translation.
    QHash<const TableRef*, QString> m_derived;
    bool m_query = false;   // a statement that only reads
    int m_subqueries = 0;   // names the layer's own subqueries apart
};

} // namespace

// The way in for callers. orIgnore turns an INSERT or UPDATE into its OR IGNORE form and has no
// effect on other statements. Syntax errors and unsupported constructs leave as a JetError that
// carries the statement.
Translation Translate(const QString& jetSql, SchemaSource& schema, bool orIgnore)
{
    Translator t(jetSql, schema);
    return t.run(orIgnore);
}

} // namespace jetsql
