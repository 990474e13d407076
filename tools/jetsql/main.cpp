// jetsql: runs Jet-dialect statements from standard input against one database file
// through the layer, so tests and support staff see exactly what the program would.
#include "platform/db/JetDb.h"
#include "platform/db/JetParser.h"

#include <QFile>
#include <QString>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Status 1 means the database could not be opened or a statement failed; 2 means a wrong command
// line, found before the database is touched.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: jetsql [--create] [--header] FILE\n"
    "Runs the Jet SQL statements read from standard input (UTF-8), one per line, on the\n"
    "database FILE. A line ending in \" _\" continues on the next line. Query rows are\n"
    "printed tab-separated.\n"
    "  --create  make FILE as a new database (refused when it exists)\n"
    "  --header  print each query's column names before its rows\n";

int usageError(const std::string& problem)
{
    std::fputs(("jetsql: " + problem + "\n").c_str(), stderr);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// A value holding none of these three types adds nothing, so its column shows as an empty field
// between the tabs.
void writeValue(std::string& out, const JetValue& v)
{
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        // Shortest text that reads back to the same double, never the user's locale.
        char buf[32];
        // The longest such text has 24 characters (-2.2250738585072014e-308), so the buffer cannot
        // run short. No terminator is written, hence the append up to r.ptr.
        const auto r = std::to_chars(buf, buf + sizeof buf, *d);
        out.append(buf, r.ptr);
    } else if (const auto* s = std::get_if<QString>(&v)) {
        out += s->toStdString();
    }
}

// The whole result is gathered before anything is written, so a query that fails while its rows
// are read prints none of them.
void printRecordset(JetRecordset rs, bool header)
{
    std::string out;
    if (header) {
        for (int c = 0; c < rs.columnCount(); ++c) {
            if (c)
                out += '\t';
            out += rs.columnNames()[c].toStdString();
        }
        out += '\n';
    }
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        for (int c = 0; c < rs.columnCount(); ++c) {
            if (c)
                out += '\t';
            writeValue(out, rs.value(c));
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Errors are not handled here: what the parser or the database throws goes up to main, which stops
// at the first one.
void runStatement(JetDb& db, const QString& sql, bool header)
{
    // The parser alone decides what is a query, the same way the layer will.
    if (jetsql::Parse(sql).kind == jetsql::Statement::SelectStmt)
        printRecordset(db.OpenRecordset(sql), header);
    else
        db.Execute(sql, dbFailOnError);
}

void reportError(const JetError& e, const QString& statement, long line)
{
    // Rows of earlier statements leave the buffer first, so they come before the message when both
    // streams share a terminal or file.
    std::fflush(stdout);
    std::string text = "jetsql: ";
    if (line > 0)
        text += "line " + std::to_string(line) + ": ";
    text += std::string(JetError::className(e.kind())) + " error: " + e.message().toStdString() + '\n';
    if (!statement.isEmpty())
        text += statement.toStdString() + '\n';
    std::fputs(text.c_str(), stderr);
}

// Reads the next statement, joining continued lines. firstLine gets the line it starts on.
bool readStatement(std::istream& in, QString& statement, long& lineNo, long& firstLine)
{
    std::string joined;
    std::string line;
    bool continued = false;
    while (std::getline(in, line)) {
        // The caller keeps the count between calls and blank lines count too, so a reported line
        // matches the input.
        ++lineNo;
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        // Has to come before the test for " _", or a continued line with a CRLF ending would not
        // be recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!continued) {
            // Blank lines are skipped only between statements. After a continued line, an empty
            // one ends the statement.
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            firstLine = lineNo;
        }
        // The blank before the "_" stays, so the words either side of the break stay apart.
        continued = line.ends_with(" _");
        // Only the underscore goes: "SELECT a _" and "FROM t" join to "SELECT a FROM t".
        if (continued)
            line.pop_back();
        joined += line;
        if (!continued)
            break;
    }
    // Input that stops after a continued line still yields what was gathered; false means that
    // only blank lines, or none, were left.
    if (joined.empty() && !continued)
        return false;
    statement = QString::fromUtf8(joined.data(), qsizetype(joined.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool create = false;
    bool header = false;
    QString path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--create") {
            create = true;
        } else if (arg == "--header") {
            header = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.starts_with('-')) {
            // A FILE whose name begins with a dash has to be given with a folder, as ./-name.
            return usageError("unknown option " + arg);
        } else if (!path.isEmpty()) {
            return usageError("more than one FILE");
        } else {
            path = QFile::decodeName(argv[i]);
        }
    }
    if (path.isEmpty())
        return usageError("no FILE given");

    JetDb db;
    try {
        if (create)
            db.Create(path);
        else
            db.Open(path);
    } catch (const JetError& e) {
        reportError(e, QString(), 0);
        return kExitError;
    }

    // Must precede the first read. Dropping the tie is harmless because input goes through
    // std::cin alone and output through C stdio alone.
    std::ios::sync_with_stdio(false);
    QString statement;
    long lineNo = 0;
    long firstLine = 0;
    while (readStatement(std::cin, statement, lineNo, firstLine)) {
        try {
            runStatement(db, statement, header);
        } catch (const JetError& e) {
            // The first failure ends the run; statements before it have already been carried out.
            reportError(e, statement, firstLine);
            return kExitError;
        } catch (const std::exception& e) {
            // Wrapped as a JetError so that other exceptions are reported in the same form, with
            // line and statement.
            reportError(JetError(JetErrorClass::Runtime, QString::fromUtf8(e.what()), statement), statement, firstLine);
            return kExitError;
        }
    }
    std::fflush(stdout);
    return 0;
}
