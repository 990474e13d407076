/*
 * Keeps the operation log of the open year file: VkTask rows for stretches of work, VkLog entries
 * filed under them, and the operator texts in VkLogOp. BeginWork opens or creates the log, settles
 * the task number and writes the start entry; Write adds entries under that number until EndWork
 * stamps the end time and closes the file. They share one database object held by the application
 * services, and an entry written while it is closed is dropped without a message. A start-up
 * registration lets the busy message name who works in a year file, read from that file's log.
 */
#include "admin/VkLogDb.h"

#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/Prompt.h"
#include "platform/SystemNames.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace {

bool LogSwitchOn()
{
    CVkAppServices* services = GetAppServices();
    return !services || services->IsLogOn();
}

JetDb* AppLogDatabase()
{
    CVkAppServices* services = GetAppServices();
    return services ? services->GetLogDatabasePtr() : nullptr;
}

CVkLogDb* AppTask()
{
    CVkAppServices* services = GetAppServices();
    return services ? services->GetLogTaskPtr() : nullptr;
}

QString WorkNote(const QString& operatorText, bool start)
{
    return QStringLiteral("操作员：") + operatorText + (start ? QStringLiteral(" 开始工作") : QStringLiteral(" 结束工作"));
}

// The identity of this run's work task: the process, whose main thread is the program's.
int ThreadIdentifier()
{
    return int(QCoreApplication::applicationPid() & 0x7FFFFFFF);
}

// "操作员102（张三）" of the log's operator text "张三(102)".
QString OperatorWords(const QString& operatorText)
{
    // The last bracket is taken, so a name that has brackets of its own stays whole. For "张三(102)"
    // open is 2: mid(3) gives "102)", chopped to "102", and left(2) gives "张三".
    const qsizetype open = operatorText.lastIndexOf(u'(');
    if (open < 0 || !operatorText.endsWith(u')'))
        return QStringLiteral("操作员") + operatorText;
    return QStringLiteral("操作员%1（%2）").arg(operatorText.mid(open + 1).chopped(1), operatorText.left(open));
}

// Who works in the year file at `path` now, from its log: the operators whose work task there
// began and has not ended, of a run still going where it is this computer's, this run left
// out. "" when the log cannot tell.
QString OperatorsInYear(const QString& path)
{
    const QFileInfo year(path);
    const QString log = year.absolutePath() + u'/' + year.completeBaseName() + u'_' + year.suffix() + QStringLiteral(".vlg");
    if (!QFileInfo(log).isFile())
        return QString();
    QStringList operators;
    try {
        JetDb db;
        db.Open(log, true);
        const QString computer = GetComputerNameText();
        // A task still open has kept its start time as its end.
        for (JetRecordset tasks = db.OpenRecordset(
                 QStringLiteral("Select nTask,nThreadID,RTrim(sComputer) From VkTask Where sT2=sT1 Order By nTask"));
             !tasks.isEOF(); tasks.moveNext()) {
            // A process number means something only on the computer that gave it, so rows of other
            // computers are kept unchecked. On this computer a row is passed over when it is this
            // run's, or when kill with signal 0, which sends nothing, reports ESRCH: that process
            // is gone and left its task open.
            const qint64 pid = tasks.getLong(1);
            if (tasks.getText(2) == computer
                && (pid == ThreadIdentifier() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)))
                continue;
            // Codes 0 and 1 are the start and end entries that BeginWorkIn and EndWork write. The
            // newest of them decides: if it is a start, its operator counts as still at work; if
            // it is an end, the task names nobody.
            JetRecordset last = db.OpenRecordset(QStringLiteral("Select RTrim(sOp),nTaskID From VkLog Where nTask=? "
                                                                "And (nTaskID=0 Or nTaskID=1) Order By sT Desc"),
                                                 {std::int64_t(tasks.getLong(0))});
            if (!last.isEOF() && last.getLong(1) == 0 && !operators.contains(OperatorWords(last.getText(0))))
                operators << OperatorWords(last.getText(0));
        }
    } catch (const JetError&) {
        return QString();
    }
    return operators.join(u'、');
}

// The busy message of a job that needs a year alone names who works in it.
[[maybe_unused]] const bool g_holderTellerSet = (SetFileHolderTeller(&OperatorsInYear), true);

} // namespace

CVkLogDb::CVkLogDb(int code, const QString& note)
{
    Write(code, note);
}

CVkLogDb::CVkLogDb(int module, int operation, const QString& note)
{
    Write(module * 100 + operation, note);
}

QString CVkLogDb::GetOperatorText()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    if (!yearFile)
        return QString();
    return yearFile->GetOperatorName() + u'(' + yearFile->GetOperatorNo() + u')';
}

void CVkLogDb::Write(int code, const QString& note)
{
    CVkLogDb* task = AppTask();
    JetDb* db = AppLogDatabase();
    if (!task || !db)
        return;
    InsertEntry(task->m_nTask, GetOperatorText(), GetNowText(), code, note, *db);
}

void CVkLogDb::InsertEntry(int task, const QString& operatorText, const QString& time, int code,
                           const QString& noteIn, JetDb& db)
{
    if (!LogSwitchOn() || !db.IsOpen())
        return;
    QString note = noteIn.isEmpty() ? GetOperationName(code) : noteIn;
    // Width counts GB18030 bytes, not characters: 120 common Chinese characters are 240 bytes and
    // are cut to 115 characters, 230 bytes. With the three dots that makes 233, which still fits
    // the 240 of sNote.
    if (Gb18030Width(note) > 230)
        note = CutToGb18030Width(note, 230) + QStringLiteral("...");
    db.Execute(QStringLiteral("Insert Into VkLog(nTask,sOp,sT,nTaskID,sNote) Values(?,?,?,?,?)"),
               {std::int64_t(task), operatorText, time, std::int64_t(code), note}, dbFailOnError);
}

QString CVkLogDb::GetOperationName(int code)
{
    CVkAppServices* services = GetAppServices();
    if (!services)
        return QString();
    // Code 305 gives module 3, operation 5; code 5 gives module 0, whose names come from the
    // system list instead of a module's. An unknown module or operation yields an empty name,
    // which InsertEntry then stores as an empty note if the caller gave none.
    const int module = code / 100;
    const int operation = code % 100;
    QList<int> codes;
    QStringList names;
    if (module == 0)
        services->GetSystemLogOperations(codes, names);
    else if (!services->GetModuleLogOperations(module, codes, names))
        return QString();
    for (int i = 0; i < codes.size() && i < names.size(); ++i)
        if (codes[i] == operation)
            return names[i];
    return QString();
}

// Fixed width with the largest unit first, so comparing the texts orders them by time. The queries
// that sort by sT and the 14-character columns depend on this form.
QString CVkLogDb::GetNowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString CVkLogDb::GetLogFileName()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    if (!yearFile || yearFile->GetFolder().isEmpty())
        return QString();
    return yearFile->GetFolder() + QStringLiteral("/%1_%2.vlg").arg(yearFile->GetYear()).arg(services->GetDataFileExtension());
}

// No column gets a unique index, so FindOrCreateTask and AddOperator look for duplicates
// themselves. The Char columns are of fixed width, which is why the readers trim what they select.
void CVkLogDb::CreateTables(JetDb& db)
{
    db.Execute(QStringLiteral("Create Table VkTask(nTask Long,nThreadID Long,\t\tsT1 Char(14),sT2 Char(14),"
                              "sComputer Char(240),sUser Char(240))"),
               dbFailOnError);
    db.Execute(QStringLiteral("Create Table VkLog(nTask Long,\t\tsOp Char(20),sT Char(14),nTaskID Long,sNote Char(240))"),
               dbFailOnError);
    db.Execute(QStringLiteral("Create Table VkLogOp(sOp Char(20))"), dbFailOnError);
}

// With the switch off, no log database or no log path it returns 0 and shows nothing. A database
// still open is closed first, so after a return of 1 the shared object holds the current year
// file's log.
int CVkLogDb::OpenLogFile()
{
    JetDb* db = AppLogDatabase();
    if (!LogSwitchOn() || !db)
        return 0;
    const QString path = GetLogFileName();
    if (path.isEmpty())
        return 0;
    if (db->IsOpen())
        db->Close();
    // An entry written inside a transaction of the year file commits after it, and only then.
    db->SetCommitsApart(true);
    if (QFileInfo::exists(path)) {
        // A log that cannot be opened is evidence: it is reported and kept, never replaced.
        try {
            db->Open(path);
            if (!db->TableExists(QStringLiteral("VkLog")))
                throw JetError(JetErrorClass::MissingObject, QStringLiteral("VkLog"));
            return 1;
        } catch (const JetError& error) {
            if (db->IsOpen())
                db->Close();
            // A log another operator holds is neither lost nor broken: the busy message where
            // the work began, with 重试.
            PassOnBusyFile(error);
            VkMessageBox(QStringLiteral("无法打开日志文件“%1”！\n").arg(path) + DatabaseErrorText(error), MB_ICONERROR);
            return 0;
        }
    }
    try {
        db->Create(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        CreateTables(*db);
        return 1;
    } catch (const JetError& error) {
        // Only a file this call made is removed: it holds nothing yet.
        const bool made = db->IsOpen();
        if (made) {
            db->Close();
            QFile::remove(path);
        }
        VkMessageBox(QStringLiteral("无法建立日志文件“%1”！\n").arg(path) + DatabaseErrorText(error), MB_ICONERROR);
        return 0;
    }
}

// Returns true when logging is off or there is no log database, so work goes on without a log.
// After an error the closed state matters: an open database would send the next attempt into
// BeginWorkIn's branch for a run already started, which does not set the start time.
bool CVkLogDb::BeginWork(const QString& previousOperator)
{
    JetDb* db = AppLogDatabase();
    if (!LogSwitchOn() || !db)
        return true;
    const QString operatorText = GetOperatorText();
    // A log this call opens and cannot write to (another operator holds it) is closed again,
    // so that 重试 begins the work anew.
    const bool wasOpen = db->IsOpen();
    try {
        return BeginWorkIn(db, previousOperator, operatorText);
    } catch (const JetError&) {
        if (!wasOpen && db->IsOpen())
            db->Close();
        throw;
    }
}

// Three cases. The right log is open: the same operator needs nothing, another one gets an end
// entry for the predecessor and a start entry under the same task. Another year's log is open: it
// is ended and the new one opened, with computer, user, process and start time kept. No log is
// open: these are set afresh.
bool CVkLogDb::BeginWorkIn(JetDb* db, const QString& previousOperator, const QString& operatorText)
{
    if (db->IsOpen()) {
        if (db->GetName() == QFileInfo(GetLogFileName()).absoluteFilePath()) {
            if (previousOperator == operatorText)
                return true;
            InsertEntry(m_nTask, previousOperator, GetNowText(), 1, WorkNote(previousOperator, false), *db);
        } else {
            // The same run moves to the log of the other year file as the same task.
            EndWork(previousOperator);
            if (!OpenLogFile())
                return false;
        }
    } else {
        if (!OpenLogFile())
            return false;
        m_strComputer = GetComputerNameText();
        m_strUser = GetUserNameText();
        m_nThreadID = ThreadIdentifier();
        // Equal start and end times mark the task as still open, which is the condition
        // OperatorsInYear selects by. EndWork changes only the row, not m_strT2, so a row added to
        // the next log also begins as open.
        m_strT1 = m_strT2 = GetNowText();
    }
    FindOrCreateTask(*this, *db);
    InsertEntry(m_nTask, operatorText, GetNowText(), 0, WorkNote(operatorText, true), *db);
    AddOperator(operatorText, *db);
    return true;
}

void CVkLogDb::FindOrCreateTask(CVkLogDb& task, JetDb& db)
{
    VK_Dbset found(1, 0, 0, db);
    found.m_longNames = {QStringLiteral("Expr1000")};
    found.Open(QStringLiteral("SELECT val(nTask) FROM VkTask Where nThreadID=? And sT1=?"),
               {std::int64_t(task.m_nThreadID), task.m_strT1});
    if (!found.IsEOF() && found.m_longValues[0] != 0) {
        task.m_nTask = found.m_longValues[0];
        return;
    }
    // The number is taken under the file's write lock; should another computer still have
    // taken it, the next free one is tried, so no entry lands in another computer's task.
    for (int attempt = 0; attempt < 100; ++attempt) {
        JetTransaction transaction(db);
        const int count = ExecScalarLong(db, QStringLiteral("SELECT Count(*) FROM VkTask"));
        // Max over no rows has no number to give, hence the count first. Otherwise the next number
        // follows the highest, not the count: tasks 1, 2 and 5 lead to 6, so a gap left by
        // DeleteTask is not filled.
        task.m_nTask = count == 0 ? 1 : ExecScalarLong(db, QStringLiteral("SELECT Max(nTask) FROM VkTask")) + 1;
        db.Execute(QStringLiteral("Insert into VkTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) \t\tValues(?,?,?,?,?,?)"),
                   {std::int64_t(task.m_nTask), std::int64_t(task.m_nThreadID), task.m_strT1, task.m_strT2,
                    task.m_strComputer, task.m_strUser},
                   dbDenyWrite);
        // Counted within the transaction, so the row just inserted is included: 1 means the number
        // is this task's alone, 2 that another row has it too.
        VK_Dbset same(1, 0, 0, db);
        same.m_longNames = {QStringLiteral("Expr1000")};
        same.Open(QStringLiteral("Select Count(*) From VkTask Where nTask=?"), {std::int64_t(task.m_nTask)});
        if (!same.IsEOF() && same.m_longValues[0] > 1)
            continue;  // rolled back as the transaction goes
        transaction.commit();
        return;
    }
}

// Inserts first and counts afterwards. For a new text the count is 1 and the row is committed; for
// one already listed it is 2 and the return drops the second row.
void CVkLogDb::AddOperator(const QString& operatorText, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into VkLogOp(sOp) Values(?)"), {operatorText}, dbDenyWrite);
    VK_Dbset same(1, 0, 0, db);
    same.m_longNames = {QStringLiteral("Expr1000")};
    same.Open(QStringLiteral("Select Count(*) From VkLogOp Where sOp=?"), {operatorText});
    if (!same.IsEOF() && same.m_longValues[0] > 1)
        return;  // rolled back as the transaction goes
    transaction.commit();
}

// Does nothing when the log is not open, so a second call changes nothing. The log switch is not
// asked here: if it was turned off meanwhile, the end time is still stored and the file closed,
// and only the end entry is left out.
void CVkLogDb::EndWork(const QString& operatorTextIn)
{
    JetDb* db = AppLogDatabase();
    if (!db || !db->IsOpen())
        return;
    const QString now = GetNowText();
    VK_Dbset found(1, 0, 0, *db);
    found.m_longNames = {QStringLiteral("Expr1000")};
    found.Open(QStringLiteral("Select Count(*) From VkTask Where nThreadID=? And sT1=?"),
               {std::int64_t(m_nThreadID), m_strT1});
    if (!found.IsEOF() && found.m_longValues[0] > 0)
        db->Execute(QStringLiteral("Update VkTask Set sT2=? Where nThreadID=? And sT1=?"),
                    {now, std::int64_t(m_nThreadID), m_strT1}, dbFailOnError);
    const QString operatorText = operatorTextIn.isEmpty() ? GetOperatorText() : operatorTextIn;
    InsertEntry(m_nTask, operatorText, now, 1, WorkNote(operatorText, false), *db);
    db->Close();
}

int CVkLogDb::ReadTask(int task, CVkLogDb& out, JetDb& db)
{
    // The numbers ask for one long and four text values, matching the name lists below. Jet names
    // unnamed expressions Expr1000, Expr1001 and so on in select order, so the columns of the
    // statement and these names must be changed together.
    VK_Dbset set(1, 0, 4, db);
    set.m_longNames = {QStringLiteral("nThreadID")};
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002"),
                       QStringLiteral("Expr1003")};
    set.Open(QStringLiteral("SELECT RTrim(sT1),RTrim(sT2),RTrim(sComputer),\t\tRTrim(sUser),nThreadID From VkTask "
                            "Where nTask=%1")
                 .arg(task));
    if (set.IsEOF())
        return 0;
    out.m_nTask = task;
    out.m_nThreadID = set.m_longValues[0];
    out.m_strT1 = set.m_textValues[0];
    out.m_strT2 = set.m_textValues[1];
    out.m_strComputer = set.m_textValues[2];
    out.m_strUser = set.m_textValues[3];
    return 1;
}

int CVkLogDb::ReadTasks(const QString& filter, CVkLogDbArray& tasks, JetDb& db)
{
    tasks.clear();
    QString sql = QStringLiteral("SELECT RTrim(sT1),RTrim(sT2),RTrim(sComputer),\t\tRTrim(sUser),nThreadID,nTask From VkTask");
    if (!filter.isEmpty())
        sql += QStringLiteral(" Where ") + filter;
    sql += QStringLiteral(" Order By nTask");
    VK_Dbset set(2, 0, 4, db);
    set.m_longNames = {QStringLiteral("nThreadID"), QStringLiteral("nTask")};
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002"),
                       QStringLiteral("Expr1003")};
    set.Open(sql);
    for (; !set.IsEOF(); set.MoveNext()) {
        CVkLogDb task;
        task.m_nThreadID = set.m_longValues[0];
        task.m_nTask = set.m_longValues[1];
        task.m_strT1 = set.m_textValues[0];
        task.m_strT2 = set.m_textValues[1];
        task.m_strComputer = set.m_textValues[2];
        task.m_strUser = set.m_textValues[3];
        tasks.append(task);
    }
    return int(tasks.size());
}

int CVkLogDb::ReadOperators(QStringList& operators, JetDb& db)
{
    operators.clear();
    VK_Dbset set(0, 0, 1, db);
    set.m_textNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("SELECT RTrim(sOp) From VkLogOp"));
    for (; !set.IsEOF(); set.MoveNext())
        operators << set.m_textValues[0];
    return int(operators.size());
}

int CVkLogDb::ReadComputers(QStringList& computers, JetDb& db)
{
    computers.clear();
    VK_Dbset set(0, 0, 1, db);
    set.m_textNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("SELECT distinct RTrim(sComputer) From VkTask"));
    for (; !set.IsEOF(); set.MoveNext())
        computers << set.m_textValues[0];
    return int(computers.size());
}

// Counts entries, not tasks: entries of tasks 1, 1 and 12 return 3 and the text " 1  1  12 ". The
// spaces on both sides let a search for " 1 " miss 12.
int CVkLogDb::FindTasks(const QString& filter, QString& tasks, JetDb& db)
{
    if (filter.isEmpty()) {
        tasks = QStringLiteral("all");
        return -1;
    }
    tasks.clear();
    VK_Dbset set(1, 0, 0, db);
    set.m_longNames = {QStringLiteral("nTask")};
    set.Open(QStringLiteral("SELECT nTask From VkLog") + QStringLiteral(" Where ") + filter);
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count)
        tasks += QStringLiteral(" %1 ").arg(set.m_longValues[0]);
    return count;
}

int CVkLogDb::ReadEntries(int task, CVkLogEntryArray& entries, JetDb& db)
{
    entries.clear();
    VK_Dbset set(1, 0, 3, db);
    set.m_longNames = {QStringLiteral("nTaskID")};
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    // The negated code settles entries of the same second: an operator change writes an end (1)
    // and then a start (0), and -1 sorts before 0, so the end comes first, as it happened.
    set.Open(QStringLiteral("SELECT RTrim(sOp),RTrim(sT),RTrim(sNote),nTaskID From VkLog \t\tWhere nTask = %1 "
                            "Order By sT,-1*nTaskID")
                 .arg(task));
    for (; !set.IsEOF(); set.MoveNext()) {
        CVkLogEntry entry;
        entry.m_nTask = task;
        entry.m_strOp = set.m_textValues[0];
        entry.m_strTime = set.m_textValues[1];
        entry.m_strNote = set.m_textValues[2];
        entry.m_nCode = set.m_longValues[0];
        entry.m_strName = GetOperationName(entry.m_nCode);
        entries.append(entry);
    }
    return int(entries.size());
}

// VkLogOp is left alone, so an operator stays in ReadOperators' list after his last entry is gone.
void CVkLogDb::DeleteTask(int task, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From VkTask Where nTask=%1").arg(task), dbFailOnError);
    db.Execute(QStringLiteral("Delete From VkLog Where nTask=%1").arg(task), dbFailOnError);
}
