#include "platform/db/JetDb.h"
#include "platform/db/JetBusyTimeout.h"

#include "platform/db/JetFileHold.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetQueryWatch.h"
#include "platform/db/JetText.h"
#include "platform/db/JetTranslator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <utility>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Long enough for another operator's ordinary save to end; a longer hold is told as a busy
// file, which the operator may try again (the window thread shows the wait meanwhile).
int g_defaultBusyTimeout = 5000;

JetBusyWaiter* g_busyWaiter = nullptr;
// Whether the waiter was told of a wait of this thread that has not ended yet.
thread_local bool t_busyWaiting = false;
// The file of the last Locked error of this thread.
thread_local QString t_busyFile;
thread_local QString t_waitingFile;
thread_local QString t_keptOpenFile;
// The sleep between two looks at another connection's lock.
constexpr int kBusyStepMs = 10;

// One connection's wait for another's lock, as the engine's busy handler sees it.
struct BusyState {
    int timeoutMs = 0;
    QElapsedTimer clock;
    sqlite3* db = nullptr;
};

// The engine asks again and again while a lock is held elsewhere, counting from 0 for each
// new wait.
int busyHandler(void* state, int count)
{
    auto* busy = static_cast<BusyState*>(state);
    if (count == 0) {
        busy->clock.start();
        // The connection's own file, for the waiting box: a cheap guess, not the probe of the
        // busy message (no other connection is opened inside the engine's wait).
        const char* main = busy->db ? sqlite3_db_filename(busy->db, "main") : nullptr;
        JetNoteWaitingFile(main ? QFile::decodeName(main) : QString());
    }
    return JetBusyWaitStep(busy->clock.elapsed(), busy->timeoutMs) ? 1 : 0;
}

// Enough for every statement text the program repeats; a full cache starts over, which
// costs one translation per text.
constexpr int kTranslationCacheSize = 512;
constexpr int kStatementCacheSize = 64;

JetErrorClass classify(int rc, const QString& message, bool preparing)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return JetErrorClass::Locked;
    case SQLITE_INTERRUPT:
        return JetErrorClass::Interrupted;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
        return JetErrorClass::Constraint;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return JetErrorClass::NotADatabase;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
        return JetErrorClass::IO;
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such column"))
        || message.startsWith(QLatin1String("no such index")) || message.contains(QLatin1String("has no column named")))
        return JetErrorClass::MissingObject;
    return preparing ? JetErrorClass::Syntax : JetErrorClass::Runtime;
}

// One column of the row a statement is at, as the layer hands values out.
JetValue columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_NULL: return std::monostate();
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
}

// The first file the engine opens beside the database at `absolute` (its rollback journal, the
// log and index of a write-ahead log, a super-journal of a commit over two files) that is there
// and is not a regular file, or "": a FIFO would block the engine's open of it for ever, and a
// device or a link is nothing the engine wrote. The journal lies beside the file a link names.
QString irregularSideFile(const QString& absolute)
{
    QStringList bases{absolute};
    const QString target = QFileInfo(absolute).canonicalFilePath();
    if (!target.isEmpty() && target != absolute)
        bases << target;
    for (const QString& base : std::as_const(bases)) {
        const QFileInfo file(base);
        QStringList sides;
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            sides << base + QLatin1String(suffix);
        const QStringList superJournals = QDir(file.absolutePath())
                                              .entryList({file.fileName() + QStringLiteral("-mj*")},
                                                         QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString& name : superJournals)
            sides << file.absolutePath() + u'/' + name;
        for (const QString& side : std::as_const(sides)) {
            struct stat st = {};
            if (::lstat(QFile::encodeName(side).constData(), &st) == 0 && !S_ISREG(st.st_mode))
                return side;
        }
    }
    return QString();
}

// Whether another connection holds `file` now so that no write could begin: a look of a
// moment, without waiting.
bool isHeldElsewhere(const char* file)
{
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(file, &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(probe);
        return false;
    }
    const int rc = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(probe);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The file of `db`'s connection another operator holds, for the busy message. The engine does
// not say which file of a connection with an attached one it waited for: the attached files
// are looked at first (the connection's own writes, which go to the main file first, would
// read as a hold of it), and the main file is named when none of them is held.
QString heldFileOf(sqlite3* db)
{
    for (int i = 2; const char* schema = sqlite3_db_name(db, i); ++i) {
        const char* file = sqlite3_db_filename(db, schema);
        if (file && *file && isHeldElsewhere(file))
            return QFile::decodeName(file);
    }
    const char* main = sqlite3_db_filename(db, "main");
    return main ? QFile::decodeName(main) : QString();
}

// The system's error the engine last met on a file of connection `db`, with the file; 0 when
// none. A read the disk refused (EIO) the engine reports as a damaged page, keeping the
// system's error only on the file it read.
std::pair<int, QString> systemErrorOf(sqlite3* db)
{
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        int last = 0;
        if (sqlite3_file_control(db, schema, SQLITE_FCNTL_LAST_ERRNO, &last) == SQLITE_OK && last == EIO) {
            const char* file = sqlite3_db_filename(db, schema);
            return {EIO, file ? QFile::decodeName(file) : QString()};
        }
    }
    const char* main = sqlite3_db_filename(db, "main");
    return {sqlite3_system_errno(db), main ? QFile::decodeName(main) : QString()};
}

// The engine's error on connection `db` as the layer raises it. When the engine could not open
// or use a file beside one of the connection's databases because it is no regular file (see
// openWithoutWaiting), the operator is told which file it is.
JetError engineError(sqlite3* db, int rc, const QString& jetSql, const QByteArray& nativeSql, bool preparing)
{
    // A folder in the journal's place fails the engine's read of it (an I/O error), not its open.
    if (((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_IOERR) && db) {
        for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
            const char* file = sqlite3_db_filename(db, schema);
            const QString side = file && *file ? irregularSideFile(QFile::decodeName(file)) : QString();
            if (!side.isEmpty())
                return JetError::Refusal(JetErrorClass::IO,
                                         QStringLiteral("数据文件旁的“%1”不是普通文件，无法读写数据文件！").arg(side));
        }
    }
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const JetErrorClass kind = classify(rc, message, preparing);
    if (kind == JetErrorClass::Locked) {
        JetNoteBusyFile(db ? heldFileOf(db) : QString());
        JetNoteFileKeptOpen(QString());
    }
    JetError error(kind, message, jetSql, QString::fromUtf8(nativeSql), db ? sqlite3_extended_errcode(db) : rc);
    if (db && (kind == JetErrorClass::IO || kind == JetErrorClass::NotADatabase)) {
        const auto [systemError, file] = systemErrorOf(db);
        error.withSystemError(systemError, file);
    }
    return error;
}

// The error of opening the file `absolute` (or attaching it), the busy file noted as for
// engineError. `reading`: the failure came at the first read, where a foreign or damaged file
// shows, and is named as such; `systemError` the system's error the engine met, if any.
JetError openError(int rc, const QString& message, int code, const QString& absolute, bool reading, int systemError)
{
    const JetErrorClass kind = classify(rc, message, false);
    if (kind == JetErrorClass::Locked) {
        JetNoteBusyFile(absolute);
        JetNoteFileKeptOpen(QString());
    }
    JetError error(kind,
                   reading && kind == JetErrorClass::NotADatabase
                       ? QStringLiteral("Unrecognized database format '%1'.").arg(absolute)
                       : QStringLiteral("Cannot open '%1': %2").arg(absolute, message),
                   QString(), QString(), code);
    return error.withSystemError(systemError, absolute);
}

// The engine opens the journal, the log and its index beside a file again and again while the
// file is open, not only at the layer's Open: one that became a FIFO since would block that
// open for ever. Every open the engine makes comes here: it never waits, and a FIFO or a socket
// is no file the engine can open.
using EngineOpen = int (*)(const char*, int, int);
EngineOpen g_engineOpen = nullptr;

int openWithoutWaiting(const char* path, int flags, int mode)
{
    const int fd = g_engineOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Before the first connection: the engine's system calls are not changed while one is open.
// The engine's own file system, not the default one: a file system put in front of it (the
// tests') hands its opens on to it.
void guardEngineOpens()
{
    static const bool guarded = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return false;
        g_engineOpen = reinterpret_cast<EngineOpen>(vfs->xGetSystemCall(vfs, "open"));
        return g_engineOpen
            && vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting)) == SQLITE_OK;
    }();
    Q_ASSERT(guarded);
}

} // namespace

JetError JetConnectionError(sqlite3* db, int rc)
{
    return engineError(db, rc, QString(), QByteArray(), false);
}

// ---- the connection ------------------------------------------------------------------

struct JetDb::Impl : jetsql::SchemaSource {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    bool ddlInTransaction = false;  // a rollback must forget the tables it undoes
    bool commitsApart = false;      // kept across Close and Open

    QHash<QString, jetsql::Translation> translations;        // key: option letter + Jet text
    QHash<QByteArray, sqlite3_stmt*> statements;             // key: SQLite text
    QHash<QString, jetsql::TableInfoPtr> tables;             // key: upper-case table name
    QStringList hiddenTables;                                // upper case; set by RestrictToQueries
    JetFileShare share;                                      // the file is in use while open
    BusyState busy;                                          // the busy handler's

    // A file opened on another file's connection: that file, and the schema name its tables
    // are found under ("main" for a connection's own file).
    JetDb* host = nullptr;
    QByteArray schema = "main";
    std::vector<JetDb*> guests;          // files attached to this connection
    std::vector<QByteArray> lateDetach;  // guests closed inside a transaction

    ~Impl() override { close(); }

    void close()
    {
        clearStatements();
        hiddenTables.clear();
        translations.clear();
        tables.clear();
        if (host) {
            leaveHost();
        } else if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        share.Release();
    }

    QString schemaName() const override { return host ? QString::fromUtf8(schema) : QString(); }

    // Detaches a guest from its host's connection; inside a transaction the engine keeps the
    // file until the transaction ends, so the host detaches it then.
    void leaveHost()
    {
        Impl& h = *host->d;
        const QByteArray sql = "DETACH DATABASE " + schema;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            h.lateDetach.push_back(schema);
        std::erase_if(h.guests, [this](const JetDb* guest) { return guest->d.get() == this; });
        host = nullptr;
        schema = "main";
        db = nullptr;
    }

    // This file and the files attached to its connection.
    std::vector<JetDb*> withGuests(JetDb* self) const
    {
        std::vector<JetDb*> files{self};
        files.insert(files.end(), guests.begin(), guests.end());
        return files;
    }

    void detachLate()
    {
        for (const QByteArray& name : std::exchange(lateDetach, {}))
            sqlite3_exec(db, ("DETACH DATABASE " + name).constData(), nullptr, nullptr, nullptr);
    }

    void clearStatements()
    {
        for (sqlite3_stmt* s : std::as_const(statements))
            sqlite3_finalize(s);
        statements.clear();
    }

    void schemaChanged()
    {
        translations.clear();
        tables.clear();
    }

    [[noreturn]] void raise(int rc, const QString& jetSql, const QByteArray& nativeSql, bool preparing) const
    {
        JetBusyWaitOver();
        throw engineError(db, rc, jetSql, nativeSql, preparing);
    }

    void exec(const char* sql) const
    {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        JetBusyWaitOver();
        if (rc != SQLITE_OK)
            raise(rc, QString::fromUtf8(sql), sql, false);
    }

    jetsql::TableInfoPtr table(const QString& name, bool refresh) override
    {
        const QString key = name.toUpper();
        if (!refresh) {
            const auto it = tables.constFind(key);
            if (it != tables.constEnd())
                return *it;
        }
        auto info = std::make_shared<jetsql::TableInfo>();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT name, type FROM pragma_table_info(?1, ?2)";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            raise(sqlite3_errcode(db), name, sql, true);
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, schema.constData(), int(schema.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            jetsql::ColumnInfo c;
            c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const jetsql::FieldType f =
                jetsql::FieldTypeFromDeclared(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
            c.type = f.type;
            c.size = f.size;
            c.text = jetsql::IsTextFieldType(f.type);
            info->columns.push_back(c);
        }
        // A file another operator holds is busy, never a table that is not there.
        finishLookup(st, rc, name, sql);
        const QByteArray leads = "SELECT ii.name FROM pragma_index_list(?1, ?2) AS il, pragma_index_info(il.name, ?2) AS ii "
                                 "WHERE ii.seqno=0 AND (SELECT count(*) FROM pragma_index_info(il.name, ?2))>1";
        if (sqlite3_prepare_v2(db, leads.constData(), -1, &st, nullptr) != SQLITE_OK)
            raise(sqlite3_errcode(db), name, leads, true);
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, schema.constData(), int(schema.size()), SQLITE_STATIC);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            info->leadingIndexColumns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        finishLookup(st, rc, name, leads);
        if (info->columns.empty()) {
            tables.remove(key);
            return nullptr;
        }
        info->name = name;
        tables.insert(key, info);
        return info;
    }

    // Ends a read of the schema: the statement goes, and an error that ended it is raised.
    void finishLookup(sqlite3_stmt* st, int rc, const QString& name, const QByteArray& sql) const
    {
        JetBusyWaitOver();
        if (rc == SQLITE_DONE) {
            sqlite3_finalize(st);
            return;
        }
        sqlite3_finalize(st);
        raise(rc, name, sql, false);
    }

    const jetsql::Translation& translate(const QString& jetSql, bool orIgnore)
    {
        QString key;
        key.reserve(jetSql.size() + 1);
        key += orIgnore ? QLatin1Char('i') : QLatin1Char('f');
        key += jetSql;
        auto it = translations.find(key);
        if (it != translations.end())
            return *it;
        jetsql::Translation t = jetsql::Translate(jetSql, *this, orIgnore);
        if (translations.size() >= kTranslationCacheSize)
            translations.clear();
        return *translations.insert(key, std::move(t));
    }

    sqlite3_stmt* prepare(const QByteArray& sql, const QString& jetSql)
    {
        if (sqlite3_stmt* cached = statements.value(sql))
            return cached;
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            raise(rc, jetSql, sql, true);
        }
        if (statements.size() >= kStatementCacheSize)
            clearStatements();
        statements.insert(sql, st);
        return st;
    }

    void bind(sqlite3_stmt* st, const jetsql::Translation& t, const JetValues& params, const QString& jetSql) const
    {
        if (int(params.size()) != t.paramCount)
            throw JetError(JetErrorClass::Syntax,
                           QStringLiteral("Too few parameters. Expected %1.").arg(t.paramCount), jetSql);
        for (int i = 0; i < int(params.size()); ++i) {
            const JetValue& v = params[size_t(i)];
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                sqlite3_bind_int64(st, i + 1, *n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                sqlite3_bind_double(st, i + 1, *d);
            } else if (const auto* s = std::get_if<QString>(&v)) {
                const QByteArray utf8 = s->toUtf8();
                sqlite3_bind_text(st, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(st, i + 1);
            }
        }
    }

    // Runs a prepared statement to its end, calling row() at each row it gives.
    template <typename Row>
    void run(sqlite3_stmt* st, const QString& jetSql, Row&& row)
    {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            JetBusyWaitOver();
            row();
        }
        JetBusyWaitOver();
        if (rc != SQLITE_DONE) {
            const JetError error = engineError(db, rc, jetSql, sqlite3_sql(st), false);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            throw error;
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

JetDb::JetDb() : d(std::make_unique<Impl>()) {}

JetDb::~JetDb()
{
    Close();
}

bool JetDb::IsOpen() const { return d->db != nullptr; }
QString JetDb::GetName() const { return d->path; }
bool JetDb::IsReadOnly() const { return d->readOnly; }
bool JetDb::IsAttached() const { return d->host != nullptr; }
void JetDb::SetCommitsApart(bool apart) { d->commitsApart = apart; }
bool JetDb::CommitsApart() const { return d->commitsApart; }
sqlite3* JetDb::handle() const { return d->db; }

void JetDb::SetDefaultBusyTimeout(int ms) { g_defaultBusyTimeout = ms; }

int JetDefaultBusyTimeout() { return g_defaultBusyTimeout; }

void SetJetBusyWaiter(JetBusyWaiter* waiter) { g_busyWaiter = waiter; }

JetBusyWaiter* GetJetBusyWaiter() { return g_busyWaiter; }

bool JetBusyWaitStep(std::int64_t elapsedMs, int timeoutMs)
{
    if (elapsedMs >= timeoutMs) {
        JetBusyWaitOver();
        return false;
    }
    // A wait met by what a waiter (or a query watch) lets run meanwhile is refused before it
    // gets here; a waiter is never asked from inside itself.
    if (g_busyWaiter && !JetQueryWatch::IsPolling()) {
        t_busyWaiting = true;
        bool go = false;
        try {
            const JetQueryWatch::Polling polling;
            go = g_busyWaiter->Waiting(elapsedMs);
        } catch (...) {
            // Nothing may unwind through the engine.
        }
        if (!go) {
            JetBusyWaitOver();
            return false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(kBusyStepMs, timeoutMs - elapsedMs)));
    return true;
}

QString JetBusyFile() { return t_busyFile; }

void JetNoteBusyFile(const QString& path) { t_busyFile = path; }

QString JetWaitingFile() { return t_waitingFile; }

void JetNoteWaitingFile(const QString& path) { t_waitingFile = path; }

bool JetFileKeptOpen(const QString& path) { return !path.isEmpty() && t_keptOpenFile == path; }

void JetNoteFileKeptOpen(const QString& path) { t_keptOpenFile = path; }

void JetBusyWaitOver()
{
    if (std::exchange(t_busyWaiting, false) && g_busyWaiter)
        g_busyWaiter->Over();
}

void JetDb::SetBusyTimeout(int ms)
{
    d->busy.timeoutMs = ms;
}

int JetDb::BusyTimeout() const { return d->busy.timeoutMs; }

static constexpr const char* kLargePageCache = "PRAGMA cache_size=-65536";
// Through the large cache a pass that reads every page once would allocate (and have the
// system fault in) a buffer for each page it reads, half its time, for pages it never reads
// again; the default cache recycles a few hundred.
static constexpr const char* kPassPageCache = "PRAGMA cache_size=-2000";
static constexpr int kPassPageCacheBytes = 2000 * 1024;

// Reports and books read the same year's lines over and over: a page cache of up to 64 MB
// (grown only as pages are read) keeps them in memory instead of the default 2 MB. Set only
// once the file has been read: the setting reads the schema, and on a file another operator
// holds it would wait out a whole busy timeout of its own before the open's read waited again.
static void setLargePageCache(sqlite3* db)
{
    sqlite3_exec(db, kLargePageCache, nullptr, nullptr, nullptr);
    JetBusyWaitOver();
}

static void configure(sqlite3* db, BusyState& busy)
{
    sqlite3_extended_result_codes(db, 1);
    busy.timeoutMs = g_defaultBusyTimeout;
    busy.db = db;
    sqlite3_busy_handler(db, busyHandler, &busy);
    // A double-quoted word is never a text here, and the schema cannot be written around.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    RegisterJetFunctions(db);
    // A long query asks the thread's watch, if any, whether the operator stopped it.
    JetQueryWatch::Install(db);
}

static void requireOpen(const JetDb& db, const QString& jetSql)
{
    if (!db.IsOpen())
        throw JetError(JetErrorClass::IO, QStringLiteral("The database is not open."), jetSql);
    // Whatever the window system runs while a long query waits for the operator must not
    // re-enter the engine: it finds the file busy.
    if (JetQueryWatch::IsPolling()) {
        JetNoteBusyFile(db.GetName());
        JetNoteFileKeptOpen(QString());
        throw JetError(JetErrorClass::Locked, QStringLiteral("A query is running."), jetSql);
    }
}

// Raises, naming the file, when irregularSideFile finds one beside the database at `absolute`.
static void requireRegularSideFiles(const QString& absolute)
{
    const QString side = irregularSideFile(absolute);
    if (!side.isEmpty())
        throw JetError::Refusal(JetErrorClass::IO, QStringLiteral("数据文件旁的“%1”不是普通文件，无法打开数据文件！").arg(side));
}

// The absolute path of a file Open may try; raises for a missing file, an empty one, one that
// is not a regular file, or one beside which the engine would open what is no regular file.
static QString requireDatabaseFile(const QString& path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (!info.exists() || info.isDir())
        throw JetError(JetErrorClass::IO, QStringLiteral("Could not find file '%1'.").arg(absolute));
    // An empty file would pass for an empty database; the layer never leaves one behind. A
    // FIFO or a device is read as no database is.
    struct stat st = {};
    if (info.size() == 0 || ::stat(QFile::encodeName(absolute).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw JetError(JetErrorClass::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(absolute));
    requireRegularSideFiles(absolute);
    return absolute;
}

void JetDb::Open(const QString& path, bool readOnly)
{
    Close();
    guardEngineOpens();
    const QString absolute = requireDatabaseFile(path);
    // Shared before the engine opens it: a replacement cannot swap the file in between.
    d->share.Acquire(absolute, g_defaultBusyTimeout);
    sqlite3* db = nullptr;
    // A connection is only ever used by the thread that opened it: no lock around each call.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const int systemError = db ? systemErrorOf(db).first : 0;
        sqlite3_close_v2(db);
        d->share.Release();
        throw openError(rc, message, code, absolute, false, systemError);
    }
    configure(db, d->busy);
    // SQLite reads the file only when first asked; ask now so a foreign file fails here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    JetBusyWaitOver();
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        // The code tells a damaged file from a foreign one (both "not a database" here).
        const int code = sqlite3_extended_errcode(db);
        const int systemError = systemErrorOf(db).first;
        sqlite3_close_v2(db);
        d->share.Release();
        throw openError(rc, message, code, absolute, true, systemError);
    }
    setLargePageCache(db);
    d->db = db;
    d->path = absolute;
    d->readOnly = readOnly;
    JetWorkspace::Instance().attach(this);
}

// Raises for a file it cannot read (another operator's hold among them).
static bool IsRollbackJournal(sqlite3* db, const QByteArray& schema)
{
    const QByteArray sql = "PRAGMA " + schema + ".journal_mode";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    const int rc = sqlite3_step(st);
    JetBusyWaitOver();
    const bool rollback = rc == SQLITE_ROW
        && QByteArrayList{"delete", "truncate", "persist"}.contains(
            QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        throw JetError(classify(rc, message, false), message, QString(), QString::fromUtf8(sql), sqlite3_extended_errcode(db));
    }
    return rollback;
}

void JetDb::OpenAttached(JetDb& host, const QString& path)
{
    Close();
    requireOpen(host, QString());
    if (host.d->host)
        throw JetError(JetErrorClass::Runtime, QStringLiteral("Cannot attach to an attached database."));
    sqlite3* db = host.d->db;
    if (!sqlite3_get_autocommit(db))
        throw JetError(JetErrorClass::Runtime, QStringLiteral("Cannot attach a database inside a transaction."));
    const QString absolute = requireDatabaseFile(path);
    // In use like any open file, so a replacement waits for it.
    d->share.Acquire(absolute, g_defaultBusyTimeout);
    static int serial = 0;
    const QByteArray schema = "jet_attached_" + QByteArray::number(++serial);
    const QByteArray attach = "ATTACH DATABASE ?1 AS " + schema;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, attach.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray native = QFile::encodeName(absolute);
        sqlite3_bind_text(st, 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        JetBusyWaitOver();
        rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    int code = rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
    const int systemError = rc == SQLITE_OK ? 0 : systemErrorOf(db).first;
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        d->share.Release();
        throw openError(rc, message, code, absolute, false, systemError);
    }
    const QByteArray detach = "DETACH DATABASE " + schema;
    // Read the file now, as Open does, so a foreign file fails here.
    rc = sqlite3_exec(db, ("SELECT count(*) FROM " + schema + ".sqlite_schema").constData(), nullptr, nullptr, nullptr);
    JetBusyWaitOver();
    if (rc != SQLITE_OK) {
        message = QString::fromUtf8(sqlite3_errmsg(db));
        // The code tells a damaged file from a foreign one, as for Open.
        code = sqlite3_extended_errcode(db);
        const int readError = systemErrorOf(db).first;
        sqlite3_exec(db, detach.constData(), nullptr, nullptr, nullptr);
        d->share.Release();
        throw openError(rc, message, code, absolute, true, readError);
    }
    // The engine commits two files as one only when both keep a rollback journal.
    bool rollbackJournals = false;
    try {
        rollbackJournals = IsRollbackJournal(db, "main") && IsRollbackJournal(db, schema);
    } catch (const JetError&) {
        sqlite3_exec(db, detach.constData(), nullptr, nullptr, nullptr);
        d->share.Release();
        throw;
    }
    if (!rollbackJournals) {
        sqlite3_exec(db, detach.constData(), nullptr, nullptr, nullptr);
        d->share.Release();
        throw JetError(JetErrorClass::Journal,
                       QStringLiteral("Cannot open '%1' with '%2': both files need a rollback journal.")
                           .arg(absolute, host.GetName()));
    }
    d->db = db;
    d->host = &host;
    d->schema = schema;
    d->path = absolute;
    d->readOnly = host.d->readOnly;
    host.d->guests.push_back(this);
}

void JetDb::Create(const QString& path, const QString& /*locale*/)
{
    Close();
    guardEngineOpens();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);
    // Claim the name atomically: Create must never open a file that already exists.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw JetError(JetErrorClass::IO, QStringLiteral("Database already exists: '%1'.").arg(absolute));
        const int error = errno;
        throw JetError(JetErrorClass::IO, QStringLiteral("Cannot create '%1': %2").arg(absolute, QString::fromLocal8Bit(strerror(error))))
            .withSystemError(error, absolute);
    }
    ::close(fd);
    try {
        requireRegularSideFiles(absolute);
    } catch (const JetError&) {
        QFile::remove(absolute);
        throw;
    }
    d->share.Acquire(absolute, g_defaultBusyTimeout);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        configure(db, d->busy);
        // Writing the header now makes the file a database at once.
        rc = sqlite3_exec(db, "PRAGMA encoding='UTF-8'; PRAGMA application_id=1515276622", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            setLargePageCache(db);
    }
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const int systemError = db ? systemErrorOf(db).first : 0;
        sqlite3_close_v2(db);
        d->share.Release();
        QFile::remove(absolute);
        throw JetError(JetErrorClass::IO, QStringLiteral("Cannot create '%1': %2").arg(absolute, message), QString(),
                       QString(), code)
            .withSystemError(systemError, absolute);
    }
    d->db = db;
    d->path = absolute;
    d->readOnly = false;
    JetWorkspace::Instance().attach(this);
}

// Lets through what a query needs (and the layer's own reads of the schema, its transactions
// and its page cache setting), nothing else; a hidden table cannot be read at all.
static int queryOnlyAuthorizer(void* data, int action, const char* a, const char* b, const char*, const char*)
{
    const auto* hidden = static_cast<const QStringList*>(data);
    switch (action) {
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(a).toUpper();
        return hidden->contains(table) || (b && hidden->contains(table + u'.' + QString::fromUtf8(b).toUpper()))
                   ? SQLITE_DENY
                   : SQLITE_OK;
    }
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_PRAGMA: {
        const QByteArray pragma = QByteArray(a).toLower();
        return pragma == "table_info" || pragma == "index_list" || pragma == "index_info" || pragma == "cache_size"
                   ? SQLITE_OK
                   : SQLITE_DENY;
    }
    default:
        return SQLITE_DENY;
    }
}

// A hidden name may also be one column, "TABLE.COLUMN": the rest of the table stays readable.
void JetDb::RestrictToQueries(const QStringList& hiddenTables)
{
    requireOpen(*this, QString());
    // The rule would hold for the whole connection, the host's file included.
    if (d->host)
        throw JetError(JetErrorClass::Runtime, QStringLiteral("An attached database cannot be restricted."));
    d->hiddenTables.clear();
    for (const QString& t : hiddenTables)
        d->hiddenTables << t.toUpper();
    d->clearStatements();  // statements prepared before were authorised without the rule
    d->translations.clear();
    // The schema functions the layer reads tables with are made on their first use, which
    // the engine reports as a write of its schema table: make them before the rule holds.
    d->exec("SELECT count(*) FROM pragma_table_info('sqlite_schema'), pragma_index_list('sqlite_schema'), "
            "pragma_index_info('sqlite_schema')");
    sqlite3_set_authorizer(d->db, queryOnlyAuthorizer, &d->hiddenTables);
}

QString JetDb::QuickCheck()
{
    requireOpen(*this, QString());
    // The check reads every page once.
    sqlite3_exec(d->db, kPassPageCache, nullptr, nullptr, nullptr);
    const auto restoreCache = qScopeGuard([this] { sqlite3_exec(d->db, kLargePageCache, nullptr, nullptr, nullptr); });
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(d->db, "PRAGMA quick_check(1)", -1, &st, nullptr);
    QString answer;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    JetBusyWaitOver();
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(d->db));
        // Another's lock, or a disk that cannot be read, says nothing of the file itself.
        if (classify(rc, message, false) == JetErrorClass::Locked || (rc & 0xff) == SQLITE_IOERR
            || systemErrorOf(d->db).first == EIO)
            d->raise(rc, QString(), "PRAGMA quick_check(1)", false);
        return message.isEmpty() ? QStringLiteral("damaged") : message;
    }
    return answer == QLatin1String("ok") ? QString() : answer;
}

void JetDb::Analyze()
{
    requireOpen(*this, QString());
    d->exec(("PRAGMA analysis_limit=1000; ANALYZE " + d->schema).constData());
}

void JetDb::Close()
{
    if (!d->db)
        return;
    if (d->host) {
        d->close();
        d->path.clear();
        return;
    }
    while (!d->guests.empty())
        d->guests.back()->Close();
    // Keeps the index statistics in step with the data as the year's lines grow; skipped,
    // not waited for, while another operator writes to the file.
    if (!d->readOnly) {
        d->busy.timeoutMs = 0;
        sqlite3_exec(d->db, "PRAGMA analysis_limit=1000; PRAGMA optimize", nullptr, nullptr, nullptr);
    }
    JetWorkspace::Instance().detach(this);
    d->close();
    d->path.clear();
}

long JetDb::Execute(const QString& jetSql, int options)
{
    return Execute(jetSql, {}, options);
}

long JetDb::Execute(const QString& jetSql, const JetValues& params, int options)
{
    requireOpen(*this, jetSql);
    const jetsql::Translation t = d->translate(jetSql, !(options & dbFailOnError));
    if (t.returnsRows())
        throw JetError(JetErrorClass::Syntax, QStringLiteral("Cannot execute a select query."), jetSql);
    sqlite3_stmt* st = d->prepare(t.sql, jetSql);
    d->bind(st, t, params, jetSql);
    // Deny-write outside a transaction: take the write lock before the statement reads.
    const bool lockFirst = (options & dbDenyWrite) && sqlite3_get_autocommit(d->db);
    if (lockFirst) {
        try {
            d->exec("BEGIN IMMEDIATE");
        } catch (const JetError& e) {
            sqlite3_clear_bindings(st);
            throw JetError(e.kind(), e.message(), jetSql, e.nativeSql(), e.engineCode());
        }
    }
    try {
        d->run(st, jetSql, [] {});
    } catch (...) {
        if (lockFirst)
            sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (t.changesSchema())
            d->schemaChanged();
        throw;
    }
    m_recordsAffected = t.kind == jetsql::Statement::Insert || t.kind == jetsql::Statement::Update
                                || t.kind == jetsql::Statement::Delete
                            ? long(sqlite3_changes(d->db))
                            : 0;
    if (lockFirst)
        d->exec("COMMIT");
    if (t.changesSchema()) {
        d->schemaChanged();
        d->ddlInTransaction = !sqlite3_get_autocommit(d->db);
    }
    return m_recordsAffected;
}

JetRecordset JetDb::OpenRecordset(const QString& jetSql, const JetValues& params)
{
    requireOpen(*this, jetSql);
    const jetsql::Translation t = d->translate(jetSql, false);
    if (!t.returnsRows())
        throw JetError(JetErrorClass::Syntax, QStringLiteral("Invalid operation: not a query."), jetSql);
    sqlite3_stmt* st = d->prepare(t.sql, jetSql);
    d->bind(st, t, params, jetSql);
    JetRecordset rs;
    rs.m_sql = jetSql;
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c)
        rs.m_names << QString::fromUtf8(sqlite3_column_name(st, c));
    d->run(st, jetSql, [&] {
        for (int c = 0; c < columns; ++c)
            rs.m_rows.push_back(columnValue(st, c));
    });
    return rs;
}

void JetDb::ForEachRow(const QString& jetSql, const JetValues& params, const std::function<void(const JetRow&)>& visit)
{
    requireOpen(*this, jetSql);
    const jetsql::Translation t = d->translate(jetSql, false);
    if (!t.returnsRows())
        throw JetError(JetErrorClass::Syntax, QStringLiteral("Invalid operation: not a query."), jetSql);
    // A statement of its own, not the cache's: what visit runs may fill the cache, which
    // would finalise a cached statement while it is being stepped.
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(d->db, t.sql.constData(), int(t.sql.size()), &st, nullptr);
    const auto finalize = qScopeGuard([&st] { sqlite3_finalize(st); });
    if (rc != SQLITE_OK)
        d->raise(rc, jetSql, t.sql, true);
    d->bind(st, t, params, jetSql);
    // A cache that holds little (no more than the damage check at open leaves) has nothing
    // worth keeping: the pass reads through the small one. A warm one stays, with the pages
    // the pass may find in it.
    int cached = 0, highest = 0;
    sqlite3_db_status(d->db, SQLITE_DBSTATUS_CACHE_USED, &cached, &highest, 0);
    const bool small = cached < 2 * kPassPageCacheBytes;
    if (small)
        sqlite3_exec(d->db, kPassPageCache, nullptr, nullptr, nullptr);
    const auto restoreCache = qScopeGuard([&] {
        if (small)
            sqlite3_exec(d->db, kLargePageCache, nullptr, nullptr, nullptr);
    });
    const JetRow row(st, jetSql);
    d->run(st, jetSql, [&] { visit(row); });
}

QString JetDb::Translate(const QString& jetSql, int options)
{
    requireOpen(*this, jetSql);
    return QString::fromUtf8(d->translate(jetSql, !(options & dbFailOnError)).sql);
}

void JetDb::ExecuteNative(const QString& sqliteSql)
{
    requireOpen(*this, sqliteSql);
    const QByteArray sql = sqliteSql.toUtf8();
    const int rc = sqlite3_exec(d->db, sql.constData(), nullptr, nullptr, nullptr);
    JetBusyWaitOver();
    d->schemaChanged();
    if (rc != SQLITE_OK)
        d->raise(rc, sqliteSql, sql, false);
}

void JetDb::BeginTrans() { JetWorkspace::Instance().BeginTrans(*this); }
void JetDb::CommitTrans() { JetWorkspace::Instance().CommitTrans(); }
void JetDb::Rollback() { JetWorkspace::Instance().Rollback(); }

// ---- schema --------------------------------------------------------------------------

bool JetDb::TableExists(const QString& table)
{
    for (const JetTableInfo& t : Tables())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool JetDb::TableHasField(const QString& table, const QString& field)
{
    for (const JetFieldInfo& f : Fields(table))
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::vector<JetTableInfo> JetDb::Tables()
{
    requireOpen(*this, QString());
    std::vector<JetTableInfo> out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT name FROM " + d->schema + ".sqlite_schema WHERE type='table' ORDER BY rowid";
    if (sqlite3_prepare_v2(d->db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        d->raise(sqlite3_errcode(d->db), QString(), sql, true);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        JetTableInfo t;
        t.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (t.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            t.attributes = dbSystemObject;
            t.updatable = false;
        }
        out.push_back(t);
    }
    JetBusyWaitOver();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        d->raise(rc, QString(), sql, false);
    return out;
}

std::vector<JetFieldInfo> JetDb::Fields(const QString& table)
{
    requireOpen(*this, QString());
    const jetsql::TableInfoPtr info = d->table(table, true);
    if (!info)
        throw JetError(JetErrorClass::MissingObject, QStringLiteral("Item not found in this collection: table '%1'.").arg(table));
    std::vector<JetFieldInfo> out;
    for (const jetsql::ColumnInfo& c : info->columns)
        out.push_back({c.name, c.type, c.size, true});
    return out;
}

std::vector<JetIndexInfo> JetDb::Indexes(const QString& table)
{
    requireOpen(*this, QString());
    std::vector<JetIndexInfo> out;
    sqlite3_stmt* list = nullptr;
    const char* sql = "SELECT il.name, il.\"unique\", ii.name FROM pragma_index_list(?1, ?2) AS il, pragma_index_info(il.name, ?2) AS ii "
                      "WHERE il.origin='c' ORDER BY il.seq DESC, ii.seqno";
    if (sqlite3_prepare_v2(d->db, sql, -1, &list, nullptr) != SQLITE_OK)
        d->raise(sqlite3_errcode(d->db), table, sql, true);
    const QByteArray utf8 = table.toUtf8();
    sqlite3_bind_text(list, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    sqlite3_bind_text(list, 2, d->schema.constData(), int(d->schema.size()), SQLITE_STATIC);
    QString current;
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        if (stored != current) {
            current = stored;
            out.push_back({jetsql::IndexNameFromStored(table, stored), {}, sqlite3_column_int(list, 1) != 0});
        }
        out.back().fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 2)));
    }
    d->finishLookup(list, rc, table, sql);
    return out;
}

static QString fieldTypeWord(int type, int size)
{
    switch (type) {
    case dbText: return QStringLiteral("CHAR(%1)").arg(size > 0 ? size : 255);
    case dbMemo: return QStringLiteral("MEMO");
    case dbLong: return QStringLiteral("LONG");
    case dbInteger: return QStringLiteral("SHORT");
    case dbByte: return QStringLiteral("BYTE");
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbSingle: return QStringLiteral("SINGLE");
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbDate: return QStringLiteral("DATETIME");
    case dbBoolean: return QStringLiteral("BIT");
    default: return QStringLiteral("LONGBINARY");
    }
}

static void requirePlainName(const QString& name)
{
    if (name.isEmpty() || name.contains(u']') || name.contains(u'['))
        throw JetError(JetErrorClass::Syntax, QStringLiteral("Invalid name '%1'.").arg(name));
}

void JetDb::AddField(const QString& table, const QString& field, int type, int size)
{
    requirePlainName(table);
    requirePlainName(field);
    Execute(QStringLiteral("ALTER TABLE [%1] ADD COLUMN [%2] %3").arg(table, field, fieldTypeWord(type, size)), dbFailOnError);
}

void JetDb::CreateTable(const QString& table, const std::vector<JetFieldInfo>& fields,
                        const std::vector<JetIndexInfo>& indexes)
{
    requirePlainName(table);
    QStringList columns;
    for (const JetFieldInfo& field : fields) {
        requirePlainName(field.name);
        columns << QStringLiteral("[%1] %2").arg(field.name, fieldTypeWord(field.type, field.size));
    }
    Execute(QStringLiteral("CREATE TABLE [%1](%2)").arg(table, columns.join(u',')), dbFailOnError);
    for (const JetIndexInfo& index : indexes) {
        requirePlainName(index.name);
        QStringList keys;
        for (const QString& key : index.fields) {
            requirePlainName(key);
            keys << u'[' + key + u']';
        }
        Execute(QStringLiteral("CREATE %1INDEX [%2] ON [%3](%4)")
                    .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table, keys.join(u',')),
                dbFailOnError);
    }
}

void JetDb::DropField(const QString& table, const QString& field)
{
    requirePlainName(table);
    requirePlainName(field);
    Execute(QStringLiteral("ALTER TABLE [%1] DROP COLUMN [%2]").arg(table, field), dbFailOnError);
}

// ---- recordset -----------------------------------------------------------------------

int JetRecordset::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int JetRecordset::requireColumn(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw JetError(JetErrorClass::MissingObject, QStringLiteral("Item not found in this collection: '%1'.").arg(name), m_sql);
    return i;
}

const JetValue& JetRecordset::value(int column) const
{
    static const JetValue null;
    if (isEOF() || m_pos < 0 || column < 0 || column >= m_names.size())
        return null;
    return m_rows[size_t(m_pos) * size_t(m_names.size()) + size_t(column)];
}

namespace {

double numberOf(const JetValue& v, const QString& sql)
{
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return double(*n);
    if (const auto* r = std::get_if<double>(&v))
        return *r;
    if (const auto* s = std::get_if<QString>(&v)) {
        const auto n = JetTextToNumber(*s);
        if (!n)
            throw JetError(JetErrorClass::Runtime, QStringLiteral("Data type conversion error: '%1' is not a number.").arg(*s), sql);
        return *n;
    }
    return 0.0;
}

QString textOf(const JetValue& v)
{
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return JetNumberText(*n);
    if (const auto* r = std::get_if<double>(&v))
        return JetNumberText(*r);
    if (const auto* s = std::get_if<QString>(&v)) {
        // Readers never see trailing white space.
        int n = int(s->size());
        while (n > 0) {
            const char16_t c = (*s)[n - 1].unicode();
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\v' && c != u'\f')
                break;
            --n;
        }
        return s->left(n);
    }
    return QString();
}

} // namespace

std::int32_t JetRecordset::getLong(int column) const
{
    const JetValue& v = value(column);
    double d;
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
        d = double(*n);
        if (*n >= INT32_MIN && *n <= INT32_MAX)
            return std::int32_t(*n);
    } else if (const auto* r = std::get_if<double>(&v)) {
        d = std::nearbyint(*r);  // Jet rounds halves to even
    } else if (const auto* s = std::get_if<QString>(&v)) {
        const auto n = JetTextToNumber(*s);
        if (!n)
            throw JetError(JetErrorClass::Runtime, QStringLiteral("Data type conversion error: '%1' is not a number.").arg(*s), m_sql);
        d = std::nearbyint(*n);
    } else {
        return 0;
    }
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        throw JetError(JetErrorClass::Runtime, QStringLiteral("Overflow."), m_sql);
    return std::int32_t(d);
}

double JetRecordset::getDouble(int column) const { return numberOf(value(column), m_sql); }
QString JetRecordset::getText(int column) const { return textOf(value(column)); }

JetRow::JetRow(sqlite3_stmt* st, const QString& sql) : m_st(st), m_columns(sqlite3_column_count(st)), m_sql(sql) {}
JetValue JetRow::value(int column) const
{
    return column >= 0 && column < columnCount() ? columnValue(m_st, column) : JetValue();
}
double JetRow::getDouble(int column) const
{
    // A number is read as it stands, without making a value of it first.
    switch (column >= 0 && column < columnCount() ? sqlite3_column_type(m_st, column) : SQLITE_NULL) {
    case SQLITE_FLOAT: return sqlite3_column_double(m_st, column);
    case SQLITE_INTEGER: return double(sqlite3_column_int64(m_st, column));
    case SQLITE_NULL: return 0.0;
    default: return numberOf(value(column), m_sql);
    }
}
QString JetRow::getText(int column) const { return textOf(value(column)); }
QByteArrayView JetRow::textView(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
    qsizetype n = sqlite3_column_bytes(m_st, column);
    while (n > 0 && (text[n - 1] == ' ' || (text[n - 1] >= '\t' && text[n - 1] <= '\r')))
        --n;
    return QByteArrayView(text, n);
}

// ---- workspace -----------------------------------------------------------------------

JetWorkspace& JetWorkspace::Instance()
{
    static JetWorkspace workspace;
    return workspace;
}

static void execAll(const std::vector<JetDb*>& dbs, const QByteArray& sql)
{
    std::unique_ptr<JetError> first;
    for (JetDb* db : dbs) {
        const int rc = sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr);
        JetBusyWaitOver();
        if (rc != SQLITE_OK && !first)
            first = std::make_unique<JetError>(engineError(db->handle(), rc, QString(), sql, false));
    }
    if (first)
        throw *first;
}

static QByteArray savepointName(int level)
{
    return "jet_level_" + QByteArray::number(level);
}

void JetWorkspace::attach(JetDb* db)
{
    m_open.push_back(db);
    if (m_depth == 0)
        return;
    // A database opened inside a transaction joins it at the current level.
    sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr);
    for (int level = 2; level <= m_depth; ++level)
        sqlite3_exec(db->handle(), "SAVEPOINT " + savepointName(level), nullptr, nullptr, nullptr);
}

void JetWorkspace::detach(JetDb* db)
{
    std::erase(m_open, db);
    if (m_open.empty())
        m_depth = 0;
}

void JetWorkspace::BeginTrans(JetDb& named)
{
    if (!named.IsOpen())
        throw JetError(JetErrorClass::IO, QStringLiteral("The database is not open."));
    if (m_depth > 0) {
        execAll(m_open, "SAVEPOINT " + savepointName(m_depth + 1));
        ++m_depth;
        return;
    }
    // The named file's write lock first, so a second writer is told at once.
    const int rc = sqlite3_exec(named.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    JetBusyWaitOver();
    if (rc != SQLITE_OK)
        throw engineError(named.handle(), rc, QString(), "BEGIN IMMEDIATE", false);
    // A file attached to another's connection is in that connection's transaction already.
    for (JetDb* db : m_open)
        if (db->handle() != named.handle())
            sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr);
    m_depth = 1;
}

static bool HasWritten(JetDb* db)
{
    return !sqlite3_get_autocommit(db->handle()) && sqlite3_txn_state(db->handle(), nullptr) == SQLITE_TXN_WRITE;
}

static std::unique_ptr<JetError> EndTransaction(JetDb* db, const char* sql)
{
    if (sqlite3_get_autocommit(db->handle()))
        return nullptr;
    const int rc = sqlite3_exec(db->handle(), sql, nullptr, nullptr, nullptr);
    JetBusyWaitOver();
    if (rc == SQLITE_OK)
        return nullptr;
    auto error = std::make_unique<JetError>(engineError(db->handle(), rc, QString(), sql, false));
    // A connection that could not commit is rolled back: nothing may stay half-open.
    if (!sqlite3_get_autocommit(db->handle()))
        sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
}

void JetWorkspace::CommitTrans()
{
    if (m_depth == 0)
        throw JetError(JetErrorClass::Runtime, QStringLiteral("Commit or Rollback without BeginTrans."));
    if (m_depth > 1) {
        --m_depth;
        execAll(m_open, "RELEASE " + savepointName(m_depth + 1));
        return;
    }
    std::vector<JetDb*> writers;
    for (JetDb* db : m_open)
        if (!db->d->commitsApart && HasWritten(db))
            writers.push_back(db);
    std::unique_ptr<JetError> failure;
    if (writers.size() > 1) {
        // Separate connections commit one after the other, so an error between two commits
        // would leave one file changed and the other not: nothing commits. Files that must
        // change together share one connection (JetDb::OpenAttached).
        failure = std::make_unique<JetError>(
            JetErrorClass::Runtime,
            QStringLiteral("One transaction wrote to '%1' and to '%2', which are not attached to one another; "
                           "nothing was committed.")
                .arg(writers[0]->GetName(), writers[1]->GetName()),
            QString(), QStringLiteral("COMMIT"));
        for (JetDb* db : m_open)
            EndTransaction(db, "ROLLBACK");
    } else {
        // Connections that only read end first: one of them on the same file as the writer
        // would otherwise hold the read lock the writer's commit waits for.
        for (JetDb* db : m_open)
            if (!db->d->commitsApart && !HasWritten(db))
                EndTransaction(db, "COMMIT");
        if (!writers.empty())
            failure = EndTransaction(writers.front(), "COMMIT");
        // The secondary files last, and only when the work they record stands.
        for (JetDb* db : m_open) {
            if (!db->d->commitsApart)
                continue;
            if (failure) {
                EndTransaction(db, "ROLLBACK");
            } else if (std::unique_ptr<JetError> own = EndTransaction(db, "COMMIT"); own && writers.empty()) {
                failure = std::move(own);
            } else if (own) {
                // The main file's work is committed and stays so; only this file's part is lost.
                qWarning("%s", qUtf8Printable(QStringLiteral("'%1' could not commit after '%2': %3")
                                                  .arg(db->GetName(), writers.front()->GetName(), own->message())));
            }
        }
    }
    m_depth = 0;
    for (JetDb* db : m_open) {
        for (JetDb* file : db->d->withGuests(db)) {
            // Whether its tables stand depends on how its own commit went: read them again.
            if (file->d->ddlInTransaction)
                file->d->schemaChanged();
            file->d->ddlInTransaction = false;
        }
        db->d->detachLate();
    }
    if (failure)
        throw *failure;
}

void JetWorkspace::Rollback()
{
    if (m_depth == 0)
        throw JetError(JetErrorClass::Runtime, QStringLiteral("Commit or Rollback without BeginTrans."));
    if (m_depth > 1) {
        const QByteArray name = savepointName(m_depth);
        --m_depth;
        execAll(m_open, "ROLLBACK TO " + name + "; RELEASE " + name);
    } else {
        m_depth = 0;
        for (JetDb* db : m_open)
            if (!sqlite3_get_autocommit(db->handle()))
                sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Tables made or dropped inside the transaction are gone again.
    for (JetDb* db : m_open) {
        for (JetDb* file : db->d->withGuests(db)) {
            if (file->d->ddlInTransaction)
                file->d->schemaChanged();
            file->d->ddlInTransaction = m_depth > 0 && file->d->ddlInTransaction;
        }
        if (m_depth == 0)
            db->d->detachLate();
    }
}
