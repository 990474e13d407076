#include "admin/Compact.h"

#include "admin/VkFileSwap.h"
#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/TableCopy.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileHold.h"
#include "ui/VkWaitBox.h"

#include <QFile>
#include <QFileInfo>

namespace {

struct CompactTexts {
    int logCode;
    const char* reopenFailed;  // followed by the path and "” 失败！"
    const char* success;       // followed by the path and "”\n"
};

void WriteLogEntry(int code)
{
    try {
        CVkLogDb(code, QString());
    } catch (const JetError&) {
        // The log is a record of the work, not part of it: the compaction stands.
    }
}

void RunCompaction(JetDb& db, const QString& path, const std::function<void(JetDb&)>& createTables,
                   const CompactTexts& texts, const std::function<void(int)>& terminate, QWidget* parent)
{
    // Given up on another operator's file (取消), the compaction says what it did not do.
    const auto notDone = [&](const QString& file) {
        VkMessageBox(QStringLiteral("数据文件“") + file + QStringLiteral("”没有整理，仍是原样。"), MB_KIND_NOT_DONE, QString(),
                     parent);
    };
    // Another operator's lock is met while the file is still open: the busy message, whose 重试
    // tries again, rather than a file closed that his lock keeps from opening again. A disk that
    // cannot read the file is told with the file, before anything is done.
    if (db.IsOpen()) {
        bool read = false;
        try {
            read = RunRetryingBusyFile([&] { db.Tables(); }, parent);
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error) + QStringLiteral("\n数据文件“") + db.GetName()
                             + QStringLiteral("”没有改变。"),
                         MB_KIND_FAILED, QString(), parent);
            return;
        }
        if (!read) {
            notDone(db.GetName());
            return;
        }
    }
    CompactOutcome outcome;
    // Other operators who have the file open are waited for, and then the operator is told with
    // 重试, as for any other operator's lock.
    do {
        CVkWaitBox wait;
        outcome = CompactDatabaseFile(db, createTables, path);
        wait.Hide();
    } while (!outcome.ok && outcome.reopened && outcome.busy && AskRetryReplacement(outcome.path, parent));
    if (!outcome.ok && outcome.reopened && outcome.busy) {
        notDone(outcome.path);
        return;
    }
    // He may still take the lock in the moment the file was closed: he is waited for.
    while (!outcome.reopened && QFileInfo::exists(outcome.path)) {
        try {
            db.Open(outcome.path);
            outcome.reopened = true;
        } catch (const JetError& error) {
            if (error.kind() != JetErrorClass::Locked || !VkDatabaseErrorBox(error, parent))
                break;
        }
    }
    if (!outcome.reopened) {
        VkMessageBox(QString::fromUtf8(texts.reopenFailed) + outcome.path + QStringLiteral("” 失败！"), MB_ICONERROR,
                     QString(), parent);
        if (terminate)
            terminate(1);
        return;
    }
    if (!outcome.ok) {
        VkMessageBox(outcome.message, MB_KIND_FAILED, QString(), parent);
        return;
    }
    WriteLogEntry(texts.logCode);
    const QString statistics = QStringLiteral("\t整理前：%1个字节\n\t整理后：%2个字节\n\t压缩了：%3个字节")
                                   .arg(outcome.sizeBefore)
                                   .arg(outcome.sizeAfter)
                                   .arg(outcome.sizeBefore - outcome.sizeAfter);
    VkMessageBox(QString::fromUtf8(texts.success) + outcome.path + QStringLiteral("”\n") + statistics, MB_ICONINFORMATION,
                 QString(), parent);
}

} // namespace

CompactOutcome CompactDatabaseFile(JetDb& db, const std::function<void(JetDb&)>& createTables, const QString& pathIn)
{
    CompactOutcome outcome;
    const QString path = db.IsOpen() ? db.GetName() : pathIn;
    outcome.path = path;

    bool ok = true;
    QString message;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        message = QStringLiteral("数据库文件“") + path + QStringLiteral("” 不存在！");
        ok = false;
    }
    // The file is this process's alone from before the first row is read until the copy has
    // taken its place: nobody writes rows the copy would miss, nor keeps the old file open.
    // Taken while the database is still open: when another operator keeps it, the one wait
    // for him is all, the file stays open and the command goes on to the busy message, with
    // nothing to open again behind him.
    JetFileHold hold;
    if (ok) {
        message = HoldForReplacement(hold, path, outcome.busy);
        ok = message.isEmpty();
    }
    if (ok && db.IsOpen())
        db.Close();
    outcome.sizeBefore = FileSizeOf(path);
    const QString copy = SideFileName(path, QStringLiteral("_vkCopy"));
    // The file the operator knows is named first; the side copy only where it could not be made.
    const QString createFailed = QStringLiteral("创建 “") + path + QStringLiteral("” 失败！\n");
    // Held alone, a copy (or its journal) beside the file can only be what a killed run left:
    // it goes first, so this run works. Only one that cannot be removed stands in the way.
    if (ok)
        RemoveLeftovers(path, QStringLiteral("_vkCopy"));
    if (ok && QFileInfo::exists(copy)) {
        const QString taken = NameTakenFailure(copy);
        message = createFailed + (taken.isEmpty() ? FileFailureLines(copy, QStringLiteral("已存在，不能删除")) : taken);
        ok = false;
    }
    // The copy is made anew from the file: once now, and again should another program commit as
    // the lock passes from the hold to the copy's way in.
    const auto makeCopy = [&]() -> QString {
        RemoveLeftovers(path, QStringLiteral("_vkCopy"));
        JetDb fresh;
        try {
            fresh.Create(copy, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
            if (createTables)
                createTables(fresh);
        } catch (const JetError& error) {
            return createFailed + NewFileFailure(copy, error);
        }
        fresh.Close();
        return CopyDatabaseTables(path, copy);
    };
    if (ok) {
        message = makeCopy();
        ok = message.isEmpty();
    }
    outcome.sizeAfter = FileSizeOf(copy);

    if (ok && outcome.sizeBefore > outcome.sizeAfter) {
        // The rows go back into the file itself through the engine: it stays where it is, under
        // every other program's connection.
        if (const QString failure = PutContentInPlace(copy, path, hold, makeCopy); failure.isEmpty()) {
            outcome.replaced = true;
            outcome.sizeAfter = FileSizeOf(path);
        } else {
            message = QStringLiteral("更新数据库文件“") + path + QStringLiteral("” 失败！\n") + failure;
            ok = false;
        }
    }
    // Whatever happened, this run's copy goes; only while held, for then no other run can be
    // making it.
    RemoveLeftovers(path, QStringLiteral("_vkCopy"));
    // The file was replaced only by a whole copy that opened: a failure left it as it was.
    if (!ok && !outcome.busy && !outcome.replaced && !path.isEmpty() && QFileInfo::exists(path))
        message += QStringLiteral("\n数据文件“") + path + QStringLiteral("”没有改变。");

    if (!db.IsOpen() && !path.isEmpty())
        TryOpen(db, path);
    outcome.reopened = db.IsOpen();
    outcome.ok = ok;
    outcome.message = message;
    if (!outcome.replaced)
        outcome.sizeAfter = outcome.sizeBefore;
    return outcome;
}

void CompactDataFile(const std::function<void(int)>& terminate, QWidget* parent)
{
    CVkAppServices* services = GetAppServices();
    JetDb* db = GetYearDatabase();
    if (!db)
        return;
    RunCompaction(*db, QString(),
                  [services](JetDb& fresh) {
                      if (services)
                          services->CreateSystemTables(fresh);
                  },
                  {8, "打开当前年度文件 “", "当前年度文件：“"}, terminate, parent);
}

void CompactLogFile(const std::function<void(int)>& terminate, QWidget* parent)
{
    CVkAppServices* services = GetAppServices();
    if (!services || !services->IsLogOn()) {
        VkMessageBox(QStringLiteral("日志开关未打开！"), MB_ICONSTOP, QString(), parent);
        return;
    }
    JetDb* db = services->GetLogDatabasePtr();
    if (!db)
        return;
    RunCompaction(*db, CVkLogDb::GetLogFileName(), [](JetDb& fresh) { CVkLogDb::CreateTables(fresh); },
                  {9, "打开当前日志文件 “", "当前日志文件：“"}, terminate, parent);
}
