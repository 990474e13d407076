/*
 * Creates or reopens a year file filled with split lines, and offers tools for running SQLite
 * statements against it directly. The code lists come first and are used twice, as rows of the
 * code tables and as the pool from which the lines draw, so the lines refer to codes that exist.
 * OpenSplitYearFile fills a new file, opens it through the application and then loads the code
 * structure. PrintPlans records the statements a piece of work sends and explains them through
 * NativeStatement.
 */
#include "SplitYear.h"

#include "platform/db/JetDb.h"
#include "split/CkType.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cstdio>
#include <random>

SplitYearCodes MakeSplitYearCodes()
{
    SplitYearCodes c;
    for (int i = 0; i < 200; ++i)
        c.subjects << QString::number(5001 + i);
    // Each category gets 5 top codes, 20 middle codes and 100 leaves. Generate picks leaves with
    // pick(100), so changing these loops means changing that bound too.
    for (int k = 0; k < 2; ++k) {
        const QString digit = QString::number(k + 1);
        for (int a = 1; a <= 5; ++a) {
            // Two digits are added per level: 102, then 10203, then 1020304. Adding a parent
            // before its children keeps the list in code order.
            const QString top = digit + QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
            c.projects[k] << top;
            for (int b = 1; b <= 4; ++b) {
                const QString middle = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                c.projects[k] << middle;
                for (int d = 1; d <= 5; ++d) {
                    const QString leaf = middle + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
                    c.projects[k] << leaf;
                    c.leaves[k] << leaf;
                }
            }
        }
    }
    for (int u = 1; u <= 30; ++u)
        c.units << QStringLiteral("%1").arg(u, 3, 10, QLatin1Char('0'));
    return c;
}

namespace {

void Generate(JetDb& db, const SplitYearCodes& c, long lines)
{
    JetTransaction transaction(db);
    for (const QString& s : c.subjects)
        db.Execute(QStringLiteral("INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "VALUES(?,'分项科目',1,'a','0','','0',1,0,'1','2','1')"),
                   {s}, dbFailOnError);
    for (int k = 0; k < 2; ++k)
        for (const QString& p : c.projects[k])
            db.Execute(QStringLiteral("INSERT INTO PRG(KNO,NA,UN) VALUES(?,?,'')"), {p, QStringLiteral("项目") + p},
                       dbFailOnError);
    for (const QString& u : c.units)
        db.Execute(QStringLiteral("INSERT INTO CKDW(KNO,NA,Path) VALUES(?,?,'')"), {u, QStringLiteral("单位") + u},
                   dbFailOnError);

    const QString insert = QStringLiteral("INSERT INTO PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,'101','0','0',?)");
    // Fixed seed for repeatable data. The picks inside the braced value lists run from left to
    // right, so moving or adding one changes the rows that follow.
    std::mt19937 random(2007);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // The openings come to 200 subjects times 5, that is 1000 lines, and count towards the total
    // before the months share the rest.
    long written = 0;
    // Openings: each subject on a few of its combinations.
    for (const QString& s : c.subjects)
        for (int i = 0; i < 5; ++i, ++written)
            db.Execute(insert,
                       {QStringLiteral("20070101"), QString(), std::int64_t(0), QStringLiteral("上 年 结 转"), s,
                        c.leaves[0][pick(100)], c.leaves[1][pick(100)], c.units[pick(30)], std::int64_t(pick(2) ? 1 : -1),
                        double(pick(10000000)) / 100, double(pick(1000)), QStringLiteral("4"), QStringLiteral("01"),
                        QStringLiteral("0")},
                       dbFailOnError);
    // Rounded up so that twelve months suffice: for 1,000,000 lines, 999,000 / 12 + 1 = 83,251.
    // The check on written ends the last month early.
    const long perMonth = (lines - written) / 12 + 1;
    for (int month = 1; month <= 12 && written < lines; ++month) {
        const QString tt = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        for (long i = 0; i < perMonth && written < lines; ++i, ++written) {
            // Four consecutive lines share a voucher, and i % 4 + 1 numbers them 1 to 4.
            const long voucher = i / 4;
            const QString cer = QStringLiteral("%1").arg(voucher % 10000, 4, 10, QLatin1Char('0'));
            // Days rise with the voucher number through the month. The + 1 in the divisor keeps
            // the quotient at 27 or less, so the day stays within 1 to 28.
            const QString day = QStringLiteral("%1").arg(1 + int(voucher * 28 / (perMonth / 4 + 1)), 2, 10, QLatin1Char('0'));
            // Half of the lines go to the first 20 subjects. The other half is spread over all 200
            // and hits those 20 again, which brings them to about 55%.
            const bool busy = pick(2) == 0;
            const QString subject = c.subjects[busy ? pick(20) : pick(200)];
            // One line in fifty. The same flag sets CER to 0000 and JC to 1, so the two columns
            // agree.
            const bool reported = pick(50) == 0;
            db.Execute(insert,
                       {QStringLiteral("2007") + tt + day, reported ? QStringLiteral("0000") : cer,
                        std::int64_t(i % 4 + 1), QStringLiteral("摘要%1").arg(pick(100)), subject,
                        c.leaves[0][pick(100)], c.leaves[1][pick(100)], c.units[pick(30)],
                        std::int64_t(pick(2) ? 1 : -1), double(1 + pick(5000000)) / 100, double(pick(100)),
                        pick(25) == 0 ? QStringLiteral("0") : QStringLiteral("4"), tt,
                        reported ? QStringLiteral("1") : QStringLiteral("0")},
                       dbFailOnError);
        }
    }
    transaction.commit();
}

} // namespace

bool OpenSplitYearFile(CZwApp& app, const QString& path, const SplitYearCodes& codes, long lines)
{
    // codes and lines are used only for a new file; an existing one keeps the rows it was made
    // with.
    if (!QFileInfo::exists(path)) {
        const auto start = std::chrono::steady_clock::now();
        JetDb db;
        db.Create(path);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        Generate(db, codes, lines);
        db.Analyze();
        std::printf("generated %ld split lines in %.1f s\n", lines, SecondsSince(start));
    } else {
        std::printf("reusing %s\n", qPrintable(QDir::toNativeSeparators(path)));
    }
    if (app.GetYearFile().Open(path, QStringLiteral("101"), 0, QStringLiteral("rwd")) != 1) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return false;
    }
    // Reads from the database just opened, so it has to follow a successful Open.
    GetCkType()->LoadCodeStructure(app.GetYearFile().m_database);
    return true;
}

NativeStatement::NativeStatement(sqlite3* db, const char* sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
}

NativeStatement::~NativeStatement()
{
    // Copying is deleted in the class, so each statement is finalized once. The object must go
    // before its connection is closed, as SQLite refuses to close one with open statements.
    sqlite3_finalize(m_stmt);
}

void NativeStatement::Bind(const QStringList& texts)
{
    // SQLite rejects new bindings on a statement that has been stepped and not reset. A reset
    // keeps the old bindings, so pass a text for each parameter on each call.
    sqlite3_reset(m_stmt);
    m_bound.clear();
    for (const QString& t : texts)
        m_bound.push_back(t.toUtf8());
    // SQLITE_STATIC tells SQLite not to copy the bytes, so m_bound has to keep them until the next
    // Bind or the end of the object. Binding starts once the list is complete. Parameter numbers
    // begin at 1.
    for (size_t i = 0; i < m_bound.size(); ++i)
        sqlite3_bind_text(m_stmt, int(i + 1), m_bound[i].constData(), int(m_bound[i].size()), SQLITE_STATIC);
}

QString PrefixEnd(const QString& prefix)
{
    QString end = prefix;
    // Meant for ranges of the form code >= prefix and code < end. The prefix must not be empty.
    // "109" gives "10:", as the colon follows 9, and that still sorts after all codes beginning
    // with 109 in a byte comparison.
    end.back() = QChar(end.back().unicode() + 1);
    return end;
}

bool PrintPlans(sqlite3* db, const std::function<void()>& work)
{
    QStringList statements;
    // SQLite calls back as each statement starts. The expanded text contains the bound values, so
    // it can be explained later without binding anything; it comes from SQLite's allocator and
    // goes back through sqlite3_free.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
                const QString text = QString::fromUtf8(sql);
                if (text.contains(QRegularExpression(QStringLiteral("FROM \\[PM\\]"))))
                    static_cast<QStringList*>(out)->append(text);
                sqlite3_free(sql);
            }
            return 0;
        },
        &statements);
    work();
    // Tracing ends before the plans are read. Otherwise the explaining statements would reach the
    // callback, which appends to the list being walked.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // Stays true when no statement on PM was recorded.
    bool seeks = true;
    for (const QString& sql : statements) {
        NativeStatement explain(db, ("EXPLAIN QUERY PLAN " + sql.toUtf8()).constData());
        QStringList details;
        while (sqlite3_step(explain.get()) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(explain.get(), 3)));
        const QString plan = details.join(QStringLiteral(" / "));
        // One bad plan makes the answer false for good. The blank after PM__PM0 in the pattern
        // ends the index name, so an index with a longer name does not match.
        seeks = seeks && !plan.contains(QStringLiteral("SCAN PM")) &&
                plan.contains(QRegularExpression(QStringLiteral("SEARCH PM USING (COVERING )?INDEX PM__PM0 ")));
        std::printf("%s\n  plan: %s\n", qPrintable(sql), qPrintable(plan));
    }
    return seeks;
}
