#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;

// One entry of the operation log (a VkLog row): task, operator text "name(number)", time
// (14 digits), operation code with its name, note.
class CVkLogEntry {
public:
    virtual ~CVkLogEntry() = default;

    int m_nTask = 0;
    QString m_strOp;
    QString m_strTime;
    int m_nCode = 0;
    QString m_strName;
    QString m_strNote;
};
using CVkLogEntryArray = QList<CVkLogEntry>;

class CVkLogDb;
using CVkLogDbArray = QList<CVkLogDb>;

// The operation log beside each year file ("<year>_<ext>.vlg") and one work task of it. The
// application owns the task of this run (its log database stays open while the task runs);
// any code writes an entry by constructing a temporary with an operation code and a note:
//
//     CVkLogDb(5, QStringLiteral("建立年数据文件：2008"));
//
// Nothing is opened or written while the application's log switch is off. A code is the
// module number times 100 plus the module's operation number; below 100 the application's.
// Values enter the statements as bound parameters; the filters of the readers are
// conditions the log query builds, with its values quoted.
class CVkLogDb {
public:
    CVkLogDb() = default;
    // Writes an entry for the logged-in operator under the application's task.
    CVkLogDb(int code, const QString& note);
    CVkLogDb(int module, int operation, const QString& note);
    virtual ~CVkLogDb() = default;
    CVkLogDb(const CVkLogDb&) = default;
    CVkLogDb& operator=(const CVkLogDb&) = default;

    // Starts or continues the logged-in operator's work task (the previous operator's text,
    // "" at the first login). False when the log could not be opened: its message was shown
    // and the program must end. A log another operator holds raises the busy error, the log
    // left as it was found (closed again when this call opened it), so the work can begin anew.
    bool BeginWork(const QString& previousOperator);
    // Ends the task (its end time and an end entry for the operator, "" the logged-in one)
    // and closes the log file.
    void EndWork(const QString& operatorText = QString());
    // An entry for the logged-in operator under the application's task, time now.
    void Write(int code, const QString& note);

    // The row writer under all of them: nothing while the switch is off or the log is not
    // open; an empty note becomes the operation's name; a note above 230 bytes is cut to 230
    // (never inside a character) followed by "...".
    static void InsertEntry(int task, const QString& operatorText, const QString& time, int code,
                            const QString& note, JetDb& db);

    static QString GetOperationName(int code);
    // The local time as yyyymmddhhmmss.
    static QString GetNowText();
    // The log file of the open year file: "<folder>/<year>_<ext>.vlg"; "" without one.
    static QString GetLogFileName();
    // The logged-in operator as the log names operators: "name(number)".
    static QString GetOperatorText();

    // Opens the application's log database, creating it with its tables when missing. A file
    // that exists but cannot be opened is reported and left as it is. 1 or 0; a file another
    // operator holds raises the busy error instead.
    int OpenLogFile();
    static void CreateTables(JetDb& db);
    // The task's number: the row of its thread and start time, else a new row with the next
    // free number.
    static void FindOrCreateTask(CVkLogDb& task, JetDb& db);
    // Stores the operator text once in VkLogOp.
    static void AddOperator(const QString& operatorText, JetDb& db);

    // Readers of the log viewer.
    static int ReadTask(int task, CVkLogDb& out, JetDb& db);
    static int ReadTasks(const QString& filter, CVkLogDbArray& tasks, JetDb& db);
    static int ReadOperators(QStringList& operators, JetDb& db);
    static int ReadComputers(QStringList& computers, JetDb& db);
    // -1 and "all" for an empty filter; else the number of matching entries and " n " per entry.
    static int FindTasks(const QString& filter, QString& tasks, JetDb& db);
    static int ReadEntries(int task, CVkLogEntryArray& entries, JetDb& db);
    static void DeleteTask(int task, JetDb& db);

    int m_nTask = 0;
    int m_nThreadID = 0;
    QString m_strT1;
    QString m_strT2;
    QString m_strComputer;
    QString m_strUser;

private:
    bool BeginWorkIn(JetDb* db, const QString& previousOperator, const QString& operatorText);
};
