/*
 * Turns the text of one Jet SQL statement into a Statement tree by recursive descent. The whole
 * text is first cut into tokens; the parser then walks them left to right with a single position,
 * looking at most two tokens ahead and never going back. Each level of expression precedence has
 * its own method that calls the next tighter one, and brackets or sub-selects lead back to the
 * top. Nesting is counted on the way down and tree height on the way up, so that both stay
 * bounded. Anything that cannot be read, and any known construct outside the dialect, ends the
 * parse with a JetError.
 */
#include "platform/db/JetParser.h"

#include "platform/db/JetError.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace jetsql {
namespace {

// One lexical unit of the statement. Keywords have no kind of their own: they arrive as Ident and
// are told from names by the parser, according to where they stand.
struct Token {
    enum Kind { End, Ident, Number, String, Op, Param };
    Kind kind = End;
    QString text;       // identifier, literal value or operator
    // Set for a name written in [ ]. Such a token matches no keyword and is never reserved, so
    // [Order] can name a field where a bare Order cannot.
    bool bracketed = false;
    // Zero-based offset into the SQL text. Messages add 1, so a token at offset 0 is reported at
    // position 1.
    int pos = 0;
};

// The one place where errors are thrown. The exception carries the complete statement beside the
// message, and [[noreturn]] lets callers leave out a return after it.
[[noreturn]] void fail(const QString& sql, const QString& message)
{
    throw JetError(JetErrorClass::Syntax, message, sql);
}

// Bounds on a statement's shape, so that the recursive parse, translation and destruction of
// its tree stay well inside a thread's stack (the engine behind refuses expressions deeper
// than 1,000 levels as well).
constexpr int kMaxNesting = 200;   // brackets, sub-selects and repeated signs or Not within each other
// Needed besides kMaxNesting because a chain such as a + b + c is built by a loop: it stays at one
// level of recursion, yet every operator puts another level on the tree.
constexpr int kMaxHeight = 1000;   // levels of an expression tree, operator chains included

// Only builds the message; the caller still has to pass it to fail().
QString unsupported(const QString& what)
{
    return QStringLiteral("Not supported in this dialect: %1").arg(what);
}

// Splits the whole text before any grammar is applied, so a bad character or an open string is
// reported ahead of any grammar error. There is no comment syntax: 1--2 gives the tokens 1, -, -
// and 2, which parse as 1 - (-2).
std::vector<Token> lex(const QString& sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isIdentPart = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = sql[i];
        // Only these characters separate tokens. Other Unicode spaces, such as the no-break space,
        // fall through to the invalid character error below.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v') {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(sql[j]))
                ++j;
            t.kind = Token::Ident;
            t.text = sql.mid(i, j - i);
            // A number may start with its point but not with a sign, so .5 is one token and -5 is
            // two. A point that no digit follows is left for the operator branch, which keeps
            // t.name working.
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == u'.') {
                ++j;
                while (j < n && sql[j].isDigit())
                    ++j;
            }
            // The exponent is taken only if at least one digit follows it. 1e5 and 1e-5 are single
            // numbers, while in 1ex the scan stops after the 1 and ex becomes a name of its own.
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                int k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = Token::Number;
            t.text = sql.mid(i, j - i);
            i = j;
        } else if (c == u'\'' || c == u'"') {
            // Quotes inside are doubled; a double-quoted text is a text too, never a name.
            int j = i + 1;
            QString value;
            for (;;) {
                if (j >= n)
                    fail(sql, QStringLiteral("Syntax error in string in query expression at position %1.").arg(i + 1));
                // The opening quote character alone decides the end, so the other kind may stand
                // inside freely. In 'it''s' the first inner quote is followed by another and adds
                // one quote to the value, giving it's; the last has no quote after it and closes
                // the text. '' yields an empty text.
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += sql[j++];
            }
            t.kind = Token::String;
            t.text = value;
            i = j;
        } else if (c == u'[') {
            // The name runs to the first ], with no way to escape one, and keeps its blanks and
            // punctuation as written.
            const int close = sql.indexOf(u']', i + 1);
            if (close < 0)
                fail(sql, QStringLiteral("Invalid bracketing of name at position %1.").arg(i + 1));
            t.kind = Token::Ident;
            t.bracketed = true;
            t.text = sql.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'#') {
            fail(sql, unsupported(QStringLiteral("#date# literals")));
        } else if (c == u'?') {
            t.kind = Token::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else {
            // Pairs are tried before single characters; otherwise <= would come out as < and =,
            // and the comparison would find no right operand.
            static const char* const twoChar[] = {"<>", "<=", ">=", "!="};
            t.kind = Token::Op;
            bool matched = false;
            for (const char* op : twoChar) {
                if (i + 1 < n && c == QLatin1Char(op[0]) && sql[i + 1] == QLatin1Char(op[1])) {
                    t.text = QString::fromLatin1(op, 2);
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                // The ! is missing here because it is valid only as the first half of !=. A lone !
                // is an invalid character.
                if (!QStringLiteral("=<>+-*/\\&^(),.;").contains(c))
                    fail(sql, QStringLiteral("Invalid character '%1' in query expression at position %2.").arg(QString(c), QString::number(i + 1)));
                t.text = c;
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
    // The End token makes the list non-empty even for an empty statement. Parser::peek() and
    // next() depend on it as the place where the position stops.
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that end an expression or a name list, so that they are never taken for an alias.
const QSet<QString>& reservedWords()
{
    // Entries must be in upper case, because isReserved() looks up the upper-cased token. Adding a
    // word stops it from being used as a bare name; PRIMARY, CONSTRAINT and PERCENT are absent, so
    // they can be names where no keyword test catches them first.
    static const QSet<QString> words = {
        "SELECT", "DISTINCT", "DISTINCTROW", "ALL", "TOP", "FROM", "WHERE", "GROUP", "BY", "HAVING",
        "ORDER", "ASC", "DESC", "AS", "AND", "OR", "NOT", "XOR", "EQV", "IMP", "LIKE", "IN", "IS", "NULL",
        "BETWEEN", "EXISTS", "MOD", "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", "CREATE",
        "TABLE", "INDEX", "ON", "DROP", "ALTER", "ADD", "COLUMN", "UNION", "JOIN", "INNER", "LEFT",
        "RIGHT", "OUTER", "TRUE", "FALSE", "UNIQUE", "WITH", "PARAMETERS", "TRANSFORM", "PIVOT",
    };
    return words;
}

// Holds the state of one parse: the tokens, the read position and the counters. The accept methods
// consume a token only if it matches, the expect methods throw if it does not, and the is methods
// only look.
class Parser {
public:
    explicit Parser(const QString& sql) : m_sql(sql), m_toks(lex(sql)) {}

    // One level of recursion of the parse, for as long as it lives.
    class Nest {
    public:
        // Placed in the methods through which the grammar can re-enter itself. Since the
        // destructor takes the level back, the count is the current depth and not a total: (a) +
        // (b) goes no deeper than (a) alone.
        explicit Nest(Parser& parser) : m_parser(parser)
        {
            if (++m_parser.m_nest > kMaxNesting)
                m_parser.tooComplex(kMaxNesting);
        }
        ~Nest() { --m_parser.m_nest; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& m_parser;
    };

    // Reads one statement with at most one closing semicolon and requires the text to end there.
    // SELECT is tested without being consumed because selectCore() expects to read that word
    // itself; the other verbs are consumed here and their methods start after them.
    Statement statement()
    {
        Statement st;
        if (isWord("SELECT")) {
            st.kind = Statement::SelectStmt;
            st.select = selectChain();
        } else if (acceptWord("INSERT")) {
            insert(st);
        } else if (acceptWord("UPDATE")) {
            update(st);
        } else if (acceptWord("DELETE")) {
            del(st);
        } else if (acceptWord("CREATE")) {
            create(st);
        } else if (acceptWord("DROP")) {
            drop(st);
        } else if (acceptWord("ALTER")) {
            alter(st);
        } else if (isWord("TRANSFORM") || isWord("PARAMETERS")) {
            fail(m_sql, unsupported(peek().text.toUpper()));
        } else {
            fail(m_sql, QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."));
        }
        acceptOp(";");
        // Catches what the grammar left unread. In SELECT a b the b is not an alias, since a
        // select item needs AS, so the parse stops before it and the message quotes the text from
        // b on.
        if (peek().kind != Token::End)
            fail(m_sql, QStringLiteral("Characters found after end of SQL statement: '%1' (position %2).")
                            .arg(m_sql.mid(peek().pos, 20), QString::number(peek().pos + 1)));
        // Set last, when all ? marks of the statement have been read, those in sub-selects
        // included.
        st.paramCount = m_params;
        return st;
    }

private:
    // Looking beyond the last token yields End again, so lookahead needs no bounds check. The
    // reference stays valid while the position moves, as the token list does not change after
    // construction.
    const Token& peek(int ahead = 0) const
    {
        const size_t i = std::min(m_pos + size_t(ahead), m_toks.size() - 1);
        return m_toks[i];
    }
    // Returns a copy and stays on End once it is reached, so a surplus call cannot run off the
    // list.
    Token next() { Token t = peek(); if (m_pos < m_toks.size() - 1) ++m_pos; return t; }

    bool isWord(const char* w, int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Ident && !t.bracketed && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        next();
        return true;
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            error(QStringLiteral("'%1' expected").arg(QLatin1String(w)));
    }
    bool isOp(const char* op, int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Op && t.text == QLatin1String(op);
    }
    bool acceptOp(const char* op)
    {
        if (!isOp(op))
            return false;
        next();
        return true;
    }
    void expectOp(const char* op)
    {
        if (!acceptOp(op))
            error(QStringLiteral("'%1' expected").arg(QLatin1String(op)));
    }
    // Quotes up to 20 characters from the current token on. A caller that has already consumed the
    // offending token therefore points at the one after it.
    [[noreturn]] void error(const QString& what) const
    {
        const Token& t = peek();
        const QString near = t.kind == Token::End ? QStringLiteral("end of statement") : QStringLiteral("'%1'").arg(m_sql.mid(t.pos, 20));
        fail(m_sql, QStringLiteral("Syntax error near %1 (position %2): %3.").arg(near, QString::number(t.pos + 1), what));
    }

    [[noreturn]] void tooComplex(int limit) const
    {
        fail(m_sql, QStringLiteral("Query is too complex: it nests deeper than %1 levels.").arg(limit));
    }

    // A node whose children are complete: its height, checked against the bound.
    ExprPtr grown(ExprPtr e)
    {
        int height = e->sub ? e->sub->height : 0;
        for (const ExprPtr& a : e->args)
            height = std::max(height, a->height);
        e->height = height + 1;
        if (e->height > kMaxHeight)
            tooComplex(kMaxHeight);
        m_tallest = std::max(m_tallest, e->height);
        return e;
    }

    bool isReserved(const Token& t) const
    {
        return t.kind == Token::Ident && !t.bracketed && reservedWords().contains(t.text.toUpper());
    }

    // Reads a name where a bare reserved word is not allowed; a bracketed one is accepted. The
    // test comes before next(), so the error points at the offending word.
    QString name()
    {
        const Token& t = peek();
        if (t.kind != Token::Ident || isReserved(t))
            error(QStringLiteral("name expected"));
        return next().text;
    }

    // ---- SELECT ----------------------------------------------------------------------

    std::unique_ptr<Select> selectChain()
    {
        const Nest nest(*this);
        // Starting from 0 keeps expressions read earlier outside this select out of its height.
        // Suppose the outer maximum is 2 and the tallest expression inside is 4: this select gets
        // height 5, and the outer maximum becomes 5, so a derived table also counts towards the
        // select around it.
        const int outerTallest = std::exchange(m_tallest, 0);
        auto first = selectChainBody();
        first->height = m_tallest + 1;
        m_tallest = std::max(outerTallest, first->height);
        return first;
    }

    std::unique_ptr<Select> selectChainBody()
    {
        auto first = selectCore();
        Select* last = first.get();
        while (acceptWord("UNION")) {
            // The flag sits on the left select of each pair. In A UNION ALL B UNION C, A has
            // unionAll set and links to B, while B has it clear and links to C.
            last->unionAll = acceptWord("ALL");
            if (acceptOp("(")) {
                last->unionNext = selectCore();
                expectOp(")");
            } else {
                last->unionNext = selectCore();
            }
            last = last->unionNext.get();
        }
        // An ORDER BY after the last select orders the whole union and is therefore stored on the
        // first one. selectCore() does not read ORDER BY, so one inside a bracketed union part
        // fails at the closing bracket.
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem item;
                item.expr = expr();
                if (acceptWord("DESC"))
                    item.desc = true;
                else
                    acceptWord("ASC");
                first->orderBy.push_back(std::move(item));
            } while (acceptOp(","));
        }
        return first;
    }

    std::unique_ptr<Select> selectCore()
    {
        expectWord("SELECT");
        auto s = std::make_unique<Select>();
        if (acceptWord("DISTINCT") || acceptWord("DISTINCTROW"))
            s->distinct = true;
        else
            acceptWord("ALL");
        if (acceptWord("TOP")) {
            // TOP takes one token and not an expression; otherwise the star in TOP 5 * would be
            // read as a multiplication. A fraction such as 2.5 is a Number token but fails the
            // conversion and is refused.
            const Token t = next();
            bool ok = false;
            const long long n = t.text.toLongLong(&ok);
            if (t.kind != Token::Number || !ok)
                error(QStringLiteral("whole number expected after TOP"));
            if (isWord("PERCENT"))
                fail(m_sql, unsupported(QStringLiteral("TOP PERCENT")));
            s->top = n;
        }
        do {
            SelectItem item;
            if (acceptOp("*")) {
                item.expr = std::make_unique<Expr>(Expr::Star);
            } else {
                item.expr = expr();
                if (acceptWord("AS"))
                    item.alias = name();
            }
            s->items.push_back(std::move(item));
        } while (acceptOp(","));
        if (isWord("INTO"))
            fail(m_sql, unsupported(QStringLiteral("SELECT ... INTO")));
        if (acceptWord("FROM")) {
            do
                s->from.push_back(tableRef());
            while (acceptOp(","));
        }
        if (acceptWord("WHERE"))
            s->where = expr();
        if (acceptWord("GROUP")) {
            expectWord("BY");
            do
                s->groupBy.push_back(expr());
            while (acceptOp(","));
        }
        if (acceptWord("HAVING"))
            s->having = expr();
        return s;
    }

    // Reads a table, a derived table or a bracketed join. The bracketed join returns at once
    // without looking for an alias; the other two may have one, with or without AS.
    std::unique_ptr<TableRef> tablePrimary()
    {
        auto ref = std::make_unique<TableRef>();
        if (acceptOp("(")) {
            if (isWord("SELECT")) {
                ref->kind = TableRef::Derived;
                ref->sub = selectChain();
                expectOp(")");
            } else {
                ref = tableRef();
                expectOp(")");
                return ref;
            }
        } else {
            ref->kind = TableRef::Table;
            // Only unreserved words may follow as an alias, which is why WHERE or INNER after a
            // table name is left for the callers.
            ref->name = name();
            if (isOp("."))
                error(QStringLiteral("a table of another database is not supported"));
        }
        if (acceptWord("AS"))
            ref->alias = name();
        else if (peek().kind == Token::Ident && !isReserved(peek()))
            ref->alias = name();
        return ref;
    }

    // Joins group to the left: a INNER JOIN b ON x LEFT JOIN c ON y becomes a LEFT join whose left
    // side is the join of a and b. The right side is a tablePrimary(), so a join there needs
    // brackets.
    std::unique_ptr<TableRef> tableRef()
    {
        const Nest nest(*this);
        auto left = tablePrimary();
        for (;;) {
            QString type;
            if (isWord("INNER") && isWord("JOIN", 1)) {
                type = QStringLiteral("INNER");
                // OUTER is read and dropped, so LEFT JOIN and LEFT OUTER JOIN both give the type
                // LEFT.
                next();
            } else if ((isWord("LEFT") || isWord("RIGHT")) && (isWord("JOIN", 1) || (isWord("OUTER", 1) && isWord("JOIN", 2)))) {
                type = next().text.toUpper();
                acceptWord("OUTER");
            } else if (isWord("JOIN")) {
                error(QStringLiteral("INNER, LEFT or RIGHT expected before JOIN"));
            } else {
                break;
            }
            expectWord("JOIN");
            auto join = std::make_unique<TableRef>();
            join->kind = TableRef::Join;
            join->joinType = type;
            join->left = std::move(left);
            join->right = tablePrimary();
            expectWord("ON");
            join->on = expr();
            left = std::move(join);
        }
        return left;
    }

    // ---- expressions, VBA precedence ---------------------------------------------------

    ExprPtr expr()
    {
        const Nest nest(*this);
        return orExpr();
    }

    ExprPtr binary(const QString& op, ExprPtr a, ExprPtr b)
    {
        auto e = std::make_unique<Expr>(Expr::Binary);
        e->op = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return grown(std::move(e));
    }

    // The loop makes equal operators group to the left, as on the other binary levels: a OR b OR c
    // is (a OR b) OR c.
    ExprPtr orExpr()
    {
        auto e = andExpr();
        for (;;) {
            if (acceptWord("OR"))
                e = binary(QStringLiteral("OR"), std::move(e), andExpr());
            else if (isWord("XOR") || isWord("EQV") || isWord("IMP"))
                fail(m_sql, unsupported(peek().text.toUpper()));
            else
                return e;
        }
    }

    ExprPtr andExpr()
    {
        auto e = notExpr();
        while (acceptWord("AND"))
            e = binary(QStringLiteral("AND"), std::move(e), notExpr());
        return e;
    }

    // NOT takes a whole comparison as its operand, so NOT a = b means NOT (a = b). It calls itself
    // for NOT NOT a, hence the Nest.
    ExprPtr notExpr()
    {
        if (acceptWord("NOT")) {
            const Nest nest(*this);
            auto e = std::make_unique<Expr>(Expr::Unary);
            e->op = QStringLiteral("NOT");
            e->args.push_back(notExpr());
            return grown(std::move(e));
        }
        return comparison();
    }

    // Comparisons chain to the left, with the result so far as the left operand: a = b = c is (a =
    // b) = c. Operands are read by concat(), which stops before AND and OR.
    ExprPtr comparison()
    {
        if (acceptWord("EXISTS")) {
            expectOp("(");
            auto e = std::make_unique<Expr>(Expr::Exists);
            e->sub = selectChain();
            expectOp(")");
            return grown(std::move(e));
        }
        auto e = concat();
        for (;;) {
            const Token& t = peek();
            if (t.kind == Token::Op && (t.text == u"=" || t.text == u"<>" || t.text == u"!=" || t.text == u"<"
                                        || t.text == u">" || t.text == u"<=" || t.text == u">=")) {
                QString op = next().text;
                // Both spellings of not equal leave here as <>, so the tree has only one.
                if (op == u"!=")
                    op = QStringLiteral("<>");
                e = binary(op, std::move(e), concat());
                continue;
            }
            bool negated = false;
            // NOT is consumed only when LIKE, IN or BETWEEN follows. The node then carries it as
            // negated instead of being wrapped in a Unary.
            if (isWord("NOT") && (isWord("LIKE", 1) || isWord("IN", 1) || isWord("BETWEEN", 1))) {
                next();
                negated = true;
            }
            if (acceptWord("LIKE")) {
                auto like = std::make_unique<Expr>(Expr::Like);
                like->negated = negated;
                like->args.push_back(std::move(e));
                like->args.push_back(concat());
                e = grown(std::move(like));
            } else if (acceptWord("IN")) {
                auto in = std::make_unique<Expr>(Expr::In);
                in->negated = negated;
                // The tested value is always args[0]. List members follow it, or sub holds the
                // select and args has no more entries. An empty list fails, since expr() finds no
                // value at the closing bracket.
                in->args.push_back(std::move(e));
                expectOp("(");
                if (isWord("SELECT")) {
                    in->sub = selectChain();
                } else {
                    do
                        in->args.push_back(expr());
                    while (acceptOp(","));
                }
                expectOp(")");
                e = grown(std::move(in));
            } else if (acceptWord("BETWEEN")) {
                auto between = std::make_unique<Expr>(Expr::Between);
                between->negated = negated;
                between->args.push_back(std::move(e));
                // Reading the bounds with concat() keeps the AND between them from being taken as
                // the logical one. For x BETWEEN 1 AND 5 AND y the bounds are 1 and 5, and the
                // second AND is left to andExpr().
                between->args.push_back(concat());
                expectWord("AND");
                between->args.push_back(concat());
                e = grown(std::move(between));
            } else if (acceptWord("IS")) {
                auto isNull = std::make_unique<Expr>(Expr::IsNull);
                isNull->negated = acceptWord("NOT");
                expectWord("NULL");
                isNull->args.push_back(std::move(e));
                e = grown(std::move(isNull));
            } else {
                return e;
            }
        }
    }

    ExprPtr concat()
    {
        auto e = additive();
        while (acceptOp("&"))
            e = binary(QStringLiteral("&"), std::move(e), additive());
        return e;
    }

    ExprPtr additive()
    {
        auto e = modulo();
        for (;;) {
            if (acceptOp("+"))
                e = binary(QStringLiteral("+"), std::move(e), modulo());
            else if (acceptOp("-"))
                e = binary(QStringLiteral("-"), std::move(e), modulo());
            else
                return e;
        }
    }

    ExprPtr modulo()
    {
        auto e = intDivision();
        while (acceptWord("MOD"))
            e = binary(QStringLiteral("MOD"), std::move(e), intDivision());
        return e;
    }

    ExprPtr intDivision()
    {
        auto e = multiplicative();
        while (acceptOp("\\"))
            e = binary(QStringLiteral("\\"), std::move(e), multiplicative());
        return e;
    }

    ExprPtr multiplicative()
    {
        auto e = unary();
        for (;;) {
            if (acceptOp("*"))
                e = binary(QStringLiteral("*"), std::move(e), unary());
            else if (acceptOp("/"))
                e = binary(QStringLiteral("/"), std::move(e), unary());
            else
                return e;
        }
    }

    // A sign applies to a complete power but not to a product, so -2 * 3 is (-2) * 3. The plus
    // sign keeps a node of its own too.
    ExprPtr unary()
    {
        if (isOp("-") || isOp("+")) {
            const Nest nest(*this);
            auto e = std::make_unique<Expr>(Expr::Unary);
            e->op = next().text;
            e->args.push_back(unary());
            return grown(std::move(e));
        }
        return power();
    }

    // Powers group to the left: 2^3^2 is (2^3)^2, which is 64.
    ExprPtr power()
    {
        auto e = primary();
        while (acceptOp("^")) {
            // -2^2 is -4 in VBA: the exponent binds tighter than the sign of its base only.
            ExprPtr rhs;
            // A sign in the exponent must be handled here because primary() knows none. It covers
            // just the next primary, so 2^-1^2 is (2^-1)^2. One sign is accepted; a second one
            // fails as a missing value.
            if (isOp("-") || isOp("+")) {
                rhs = std::make_unique<Expr>(Expr::Unary);
                rhs->op = next().text;
                rhs->args.push_back(primary());
                rhs = grown(std::move(rhs));
            } else {
                rhs = primary();
            }
            e = binary(QStringLiteral("^"), std::move(e), std::move(rhs));
        }
        return e;
    }

    ExprPtr primary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case Token::Number: {
            auto e = std::make_unique<Expr>(Expr::Number);
            e->text = next().text;
            return e;
        }
        case Token::String: {
            auto e = std::make_unique<Expr>(Expr::String);
            e->text = next().text;
            return e;
        }
        case Token::Param: {
            next();
            // Param nodes carry no number here. The parser reads left to right, so they are
            // created in the order of their ? marks in the text.
            ++m_params;
            return std::make_unique<Expr>(Expr::Param);
        }
        case Token::Op:
            if (acceptOp("(")) {
                if (isWord("SELECT")) {
                    auto e = std::make_unique<Expr>(Expr::Subquery);
                    e->sub = selectChain();
                    expectOp(")");
                    return grown(std::move(e));
                }
                auto e = expr();
                expectOp(")");
                // Plain brackets leave no node behind; the grouping is already in the shape of the
                // tree.
                return e;
            }
            error(QStringLiteral("value expected"));
        case Token::Ident:
            break;
        case Token::End:
            error(QStringLiteral("value expected"));
        }
        // A bracketed identifier skips all keyword and call tests, so [Null] is a column and not
        // the null value.
        if (!t.bracketed) {
            if (acceptWord("NULL"))
                return std::make_unique<Expr>(Expr::Null);
            if (isWord("TRUE") || isWord("FALSE")) {
                auto e = std::make_unique<Expr>(Expr::Boolean);
                // True is -1 in Jet, not 1, and both words are reduced here to the text of their
                // number.
                e->text = isWord("TRUE") ? QStringLiteral("-1") : QStringLiteral("0");
                next();
                return e;
            }
            if (isOp("(", 1) && !isReserved(t))
                return call();
            // Left( and Right( are functions although LEFT and RIGHT are join words.
            if (isOp("(", 1) && (isWord("LEFT") || isWord("RIGHT")))
                return call();
            if (isReserved(t))
                error(QStringLiteral("value expected"));
        }
        auto e = std::make_unique<Expr>(Expr::Column);
        e->name = next().text;
        if (acceptOp(".")) {
            e->qualifier = e->name;
            if (acceptOp("*")) {
                // For t.* the node made as a column is turned into a Star that keeps t as its
                // qualifier; the plain * of a select list has none.
                e->kind = Expr::Star;
                e->name.clear();
                return e;
            }
            const Token& c = peek();
            // Only the token kind is checked after the dot, so a reserved word is allowed there:
            // t.Order is a field, although a bare Order is not.
            if (c.kind != Token::Ident)
                error(QStringLiteral("field name expected"));
            e->name = next().text;
        }
        return e;
    }

    ExprPtr call()
    {
        auto e = std::make_unique<Expr>(Expr::Func);
        // Taken with next() and not name(), which would refuse the reserved words LEFT and RIGHT
        // that primary() lets through.
        e->name = next().text;
        expectOp("(");
        // A call without arguments, such as Now(), is a leaf and so skips grown().
        if (acceptOp(")"))
            return e;
        if (acceptOp("*")) {
            e->args.push_back(std::make_unique<Expr>(Expr::Star));
        } else {
            // DISTINCT is reserved, so expr() would refuse it anyway; testing it here gives a
            // message that names the real cause.
            if (isWord("DISTINCT"))
                fail(m_sql, unsupported(QStringLiteral("DISTINCT inside %1()").arg(e->name)));
            do
                e->args.push_back(expr());
            while (acceptOp(","));
        }
        expectOp(")");
        return grown(std::move(e));
    }

    // ---- other statements -------------------------------------------------------------

    void insert(Statement& st)
    {
        st.kind = Statement::Insert;
        expectWord("INTO");
        st.table = name();
        if (isWord("IN"))
            fail(m_sql, unsupported(QStringLiteral("INSERT INTO ... IN 'file'")));
        if (acceptOp("(")) {
            do
                st.columns << name();
            while (acceptOp(","));
            expectOp(")");
        }
        if (acceptWord("VALUES")) {
            expectOp("(");
            do
                st.values.push_back(expr());
            while (acceptOp(","));
            expectOp(")");
        } else if (isWord("SELECT")) {
            st.select = selectChain();
        } else {
            error(QStringLiteral("VALUES or SELECT expected"));
        }
    }

    void update(Statement& st)
    {
        st.kind = Statement::Update;
        st.table = name();
        if (isWord("INNER") || isWord("LEFT") || isWord("RIGHT") || isOp(","))
            fail(m_sql, unsupported(QStringLiteral("UPDATE with a join")));
        if (!isWord("SET"))
            st.alias = name();
        expectWord("SET");
        do {
            QString col = name();
            if (acceptOp("."))
                col = name();  // a qualified target names the one table
            // columns and values grow together, one entry each per assignment, so equal indexes
            // belong together. The first = is consumed as the assignment; in SET a = b = c the
            // value stored in a is the comparison b = c.
            st.columns << col;
            expectOp("=");
            st.values.push_back(expr());
        } while (acceptOp(","));
        if (acceptWord("WHERE"))
            st.where = expr();
    }

    void del(Statement& st)
    {
        st.kind = Statement::Delete;
        // Accepts DELETE FROM t, DELETE * FROM t and DELETE t.* FROM t. The name before .* is read
        // but not kept; the table is the one after FROM.
        if (!acceptOp("*")) {
            if (!isWord("FROM")) {
                name();
                expectOp(".");
                expectOp("*");
            }
        }
        expectWord("FROM");
        st.table = name();
        if (isWord("INNER") || isWord("LEFT") || isWord("RIGHT") || isOp(","))
            fail(m_sql, unsupported(QStringLiteral("DELETE with a join")));
        if (peek().kind == Token::Ident && !isReserved(peek()))
            st.alias = name();
        if (acceptWord("WHERE"))
            st.where = expr();
    }

    ColumnDef columnDef()
    {
        ColumnDef def;
        def.name = name();
        const Token& t = peek();
        if (t.kind != Token::Ident)
            error(QStringLiteral("field type expected"));
        // The type is not read through name(), so reserved words pass, and it is stored in upper
        // case whatever the spelling in the statement.
        def.type = next().text.toUpper();
        if (acceptOp("(")) {
            const Token n = next();
            bool ok = false;
            def.size = n.text.toInt(&ok);
            // The conversion refuses fractions and numbers too large for an int, and the last test
            // refuses 0.
            if (n.kind != Token::Number || !ok || def.size <= 0)
                error(QStringLiteral("field size expected"));
            if (isOp(","))
                fail(m_sql, unsupported(QStringLiteral("%1 with a scale").arg(def.type)));
            expectOp(")");
        }
        for (;;) {
            // Loops because several such words may follow one field. A plain NULL is accepted and
            // changes nothing, while constraints are refused by name rather than skipped, since a
            // dropped one would create a table with weaker rules than asked for.
            if (isWord("NOT") && isWord("NULL", 1)) {
                next();
                next();
                def.notNull = true;
            } else if (acceptWord("NULL")) {
            } else if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE") || isWord("REFERENCES")
                       || isWord("DEFAULT") || isWord("WITH")) {
                fail(m_sql, unsupported(QStringLiteral("%1 in a field definition").arg(peek().text.toUpper())));
            } else {
                break;
            }
        }
        return def;
    }

    void create(Statement& st)
    {
        if (acceptWord("TABLE")) {
            st.kind = Statement::CreateTable;
            st.table = name();
            expectOp("(");
            do {
                // Must come before columnDef(): these two words are not reserved and would
                // otherwise be read as a field name. A field really called Primary has to be
                // written in brackets.
                if (isWord("CONSTRAINT") || isWord("PRIMARY"))
                    fail(m_sql, unsupported(QStringLiteral("table constraints")));
                st.columnDefs.push_back(columnDef());
            } while (acceptOp(","));
            expectOp(")");
            return;
        }
        // Whatever follows CREATE other than TABLE is read as an index, so CREATE VIEW fails with
        // 'INDEX' expected.
        st.kind = Statement::CreateIndex;
        st.unique = acceptWord("UNIQUE");
        expectWord("INDEX");
        st.index = name();
        expectWord("ON");
        st.table = name();
        expectOp("(");
        do {
            st.columns << name();
            bool desc = acceptWord("DESC");
            if (!desc)
                acceptWord("ASC");
            // Pushed for every column, ascending ones included, so that descending stays parallel
            // to columns.
            st.descending.push_back(desc);
        } while (acceptOp(","));
        expectOp(")");
        if (isWord("WITH"))
            fail(m_sql, unsupported(QStringLiteral("index options (WITH ...)")));
    }

    void drop(Statement& st)
    {
        if (acceptWord("TABLE")) {
            st.kind = Statement::DropTable;
            st.table = name();
            return;
        }
        expectWord("INDEX");
        st.kind = Statement::DropIndex;
        st.index = name();
        expectWord("ON");
        st.table = name();
    }

    // Handles one added or dropped column per statement, with the word COLUMN optional; an added
    // one may use everything columnDef() reads.
    void alter(Statement& st)
    {
        expectWord("TABLE");
        st.table = name();
        if (acceptWord("ADD")) {
            acceptWord("COLUMN");
            st.kind = Statement::AddColumn;
            st.columnDefs.push_back(columnDef());
        } else if (acceptWord("DROP")) {
            acceptWord("COLUMN");
            st.kind = Statement::DropColumn;
            st.columns << name();
        } else {
            fail(m_sql, unsupported(QStringLiteral("ALTER TABLE other than ADD or DROP COLUMN")));
        }
    }

    // A reference and not a copy, so the string given to the constructor must outlive the parser.
    const QString& m_sql;
    std::vector<Token> m_toks;
    // Index of the next unread token; it never passes the End token.
    size_t m_pos = 0;
    int m_params = 0;
    int m_nest = 0;      // levels of recursion entered (Nest)
    int m_tallest = 0;   // the tallest expression of the select being read
};

} // namespace

// Returns a complete tree or throws JetError; a partly filled Statement never reaches the caller.
// The parser lives only for this call, well within the lifetime of the string it refers to.
Statement Parse(const QString& sql)
{
    Parser p(sql);
    return p.statement();
}

} // namespace jetsql
