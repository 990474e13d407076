#include "platform/DatabaseErrorReason.h"

#include "platform/FileWrite.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetError.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>


namespace {

// The name after the engine's "schema." or "table." prefix: the operator knows the bare name.
QString bareName(QString name)
{
    name = name.trimmed();
    if (name.size() > 1 && (name.startsWith(u'"') || name.startsWith(u'[') || name.startsWith(u'\'')))
        name = name.mid(1, name.size() - 2);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// The engine's refusal of data the read rule hides, naming it.
const QString kHiddenData = QStringLiteral("^access to (.+) is prohibited$");

// The first capture of `pattern` in `text`, or "".
QString captured(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString missingObject(const QString& message)
{
    QString table = captured(message, QStringLiteral("^no such table: (.+)$"));
    if (table.isEmpty())
        table = captured(message, QStringLiteral("^Item not found in this collection: table '(.+)'\\.$"));
    if (!table.isEmpty())
        return QStringLiteral("数据文件中没有表“%1”！").arg(bareName(table));
    QString field = captured(message, QStringLiteral("^no such column: (.+)$"));
    if (field.isEmpty())
        field = captured(message, QStringLiteral("has no column named (.+)$"));
    if (field.isEmpty())
        field = captured(message, QStringLiteral("^Item not found in this collection: '(.+)'\\.$"));
    if (!field.isEmpty())
        return QStringLiteral("没有字段“%1”！").arg(bareName(field));
    const QString index = captured(message, QStringLiteral("^no such index: (.+)$"));
    if (!index.isEmpty())
        return QStringLiteral("数据文件中没有索引“%1”！").arg(bareName(index));
    return QStringLiteral("数据文件中缺少所需的表或字段！");
}

QString syntax(const QString& message)
{
    if (message.startsWith(QLatin1String("Cannot execute a select query")))
        return QStringLiteral("查询语句只能读取数据，不能作为操作语句执行！");
    if (const QString table = captured(message, QStringLiteral("^table (.+) already exists$")); !table.isEmpty())
        return QStringLiteral("数据文件中已经有表“%1”！").arg(bareName(table));
    if (const QString index = captured(message, QStringLiteral("^index (.+) already exists$")); !index.isEmpty())
        return QStringLiteral("数据文件中已经有索引“%1”！").arg(bareName(index));
    if (message.startsWith(QLatin1String("Invalid operation: not a query")))
        return QStringLiteral("语句不是查询语句，只有查询语句才能读出数据！");
    if (message.contains(QLatin1String("parser stack overflow")) || message.startsWith(QLatin1String("Query is too complex"))
        || message.contains(QLatin1String("too many terms")) || message.contains(QLatin1String("Expression tree is too large")))
        return QStringLiteral("语句太复杂（嵌套或项数过多），无法执行！");
    if (message.startsWith(QLatin1String("Not supported in this dialect")))
        return QStringLiteral("语句中有本系统不支持的写法！");
    if (message.startsWith(QLatin1String("Too few parameters")))
        return QStringLiteral("语句中的参数个数不对！");
    if (message.startsWith(QLatin1String("Syntax error near end of statement")) || message == u"incomplete input")
        return QStringLiteral("语句不完整！");
    if (message.startsWith(QLatin1String("Invalid SQL statement")))
        return QStringLiteral("不是可以执行的语句！");
    QString function = captured(message, QStringLiteral("^Undefined function '(.+)' in expression\\.$"));
    if (function.isEmpty())
        function = captured(message, QStringLiteral("^no such function: (.+)$"));
    if (!function.isEmpty())
        return QStringLiteral("没有函数“%1”！").arg(function);
    if (const QString wrong = captured(message, QStringLiteral("^Wrong number of arguments used with function in query "
                                                               "expression '(.+)'\\.$"));
        !wrong.isEmpty())
        return QStringLiteral("函数“%1”的参数个数不对！").arg(wrong);
    QString near = captured(message, QStringLiteral("^Syntax error near '(.*)' \\(position \\d+\\)"));
    if (near.isEmpty())
        near = captured(message, QStringLiteral("^Characters found after end of SQL statement: '(.*)' \\(position \\d+\\)"));
    if (near.isEmpty())
        near = captured(message, QStringLiteral("^near \"(.*)\": syntax error"));
    if (!near.trimmed().isEmpty())
        return QStringLiteral("语句在“%1”附近有语法错误！").arg(near.trimmed());
    return QStringLiteral("语句有语法错误！");
}

QString runtime(const QString& message)
{
    if (message.startsWith(QLatin1String("One transaction wrote to")))
        return QStringLiteral("一次操作同时写入了两个互不相连的数据文件，已全部撤消，两个文件都未改动！");
    const QString notANumber = captured(message, QStringLiteral("^Data type conversion error: '(.*)' is not a number"));
    if (!notANumber.isEmpty())
        return QStringLiteral("“%1”不是数字！").arg(notANumber);
    if (message.startsWith(QLatin1String("Data type conversion error")) || message.startsWith(QLatin1String("Type mismatch")))
        return QStringLiteral("数据类型不符！");
    if (message.startsWith(QLatin1String("Overflow")))
        return QStringLiteral("数值超出范围！");
    if (message.startsWith(QLatin1String("Invalid procedure call")))
        return QStringLiteral("函数的参数不正确！");
    if (message.contains(QLatin1String("out of memory")))
        return QStringLiteral("内存不足！");
    return QStringLiteral("数据库操作出错！");
}

} // namespace

namespace {
FileHolderTeller g_holderTeller = nullptr;
}

void SetFileHolderTeller(FileHolderTeller teller)
{
    g_holderTeller = teller;
}

QString FileHolders(const QString& path)
{
    return g_holderTeller ? g_holderTeller(path) : QString();
}

QString BusyFileMessage(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("数据文件正忙，请稍后再试！");
    // A side file of a year is told as the year: the operator knows no other name.
    const QString file = QStringLiteral("数据文件“") + QFileInfo(UserFileOf(path)).fileName() + QStringLiteral("”正忙");
    // Waiting a moment does not help a job that needs the file alone: it runs once whoever
    // works in the year has left it.
    if (g_holderTeller && JetFileKeptOpen(path))
        if (const QString holders = g_holderTeller(path); !holders.isEmpty())
            return file + QStringLiteral("：") + holders
                   + QStringLiteral("正在使用此年度文件，须待其退出此年度后才能进行，请稍后再试！");
    return file + QStringLiteral("，请稍后再试！");
}

bool IsReadRuleError(const JetError& error)
{
    return error.message() == u"not authorized" || !captured(error.message(), kHiddenData).isEmpty();
}

QString DiskErrorMessage(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("磁盘读写出错，无法读写数据文件！");
    return QStringLiteral("磁盘读写出错，无法读写数据文件“%1”！").arg(UserFileOf(path));
}

bool IsDiskError(const JetError& error)
{
    // A read the disk refused reaches the engine as an I/O error, and a page it then could
    // not trust as a damaged file: the system's error tells both from a file really damaged.
    if (error.kind() != JetErrorClass::IO && error.kind() != JetErrorClass::NotADatabase)
        return false;
    if (error.systemError() == EIO || error.engineCode() == SQLITE_IOERR_CORRUPTFS)
        return true;
    // A read, a write or a sync the disk failed, whatever file of the connection it was (the
    // journal's keeps its errno to itself) and whether or not the system said why, unless
    // it said the disk is full, read-only or not the operator's.
    switch (error.systemError()) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM: return false;
    default: break;
    }
    switch (error.engineCode()) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_FSTAT:
    case SQLITE_IOERR_SEEK:
    case SQLITE_IOERR_MMAP:
    case SQLITE_IOERR_DATA: return true;
    default: return false;
    }
}

QString DatabaseErrorReason(const JetError& error)
{
    const QString& message = error.message();
    if (IsDiskError(error))
        return DiskErrorMessage(error.file());
    // A refusal the program raised in the operator's words is told as it stands; the engine's
    // messages quote the operator's names (a Chinese table or field) and are never told so.
    if (error.kind() != JetErrorClass::Locked && error.isRefusal())
        return message;
    // The read rule of a query-only connection (a formula's statement): what it may not read,
    // or that it may only read.
    if (IsReadRuleError(error)) {
        const QString hidden = captured(message, kHiddenData);
        return hidden.isEmpty() ? QStringLiteral("公式中的语句只能读取数据，不能修改数据文件！")
                                : QStringLiteral("公式中的语句不能读取受保护的数据“%1”！").arg(hidden);
    }
    switch (error.kind()) {
    case JetErrorClass::Locked:
        return BusyFileMessage(JetBusyFile());
    case JetErrorClass::Syntax:
        return syntax(message);
    case JetErrorClass::MissingObject:
        return missingObject(message);
    case JetErrorClass::Constraint:
        if (message.contains(QLatin1String("UNIQUE")) || message.contains(QLatin1String("PRIMARY KEY")))
            return QStringLiteral("数据与已有的记录重复！");
        if (message.contains(QLatin1String("NOT NULL")))
            return QStringLiteral("必填的数据为空！");
        if (message.contains(QLatin1String("CHECK")))
            return QStringLiteral("数据超出了字段的长度！");
        return QStringLiteral("数据不符合数据表的要求！");
    case JetErrorClass::NotADatabase:
        return QStringLiteral("文件不是可用的数据文件，或已经损坏！");
    case JetErrorClass::IO:
        if (message.startsWith(QLatin1String("Could not find file")))
            return QStringLiteral("找不到数据文件！");
        if (message.startsWith(QLatin1String("Database already exists")))
            return QStringLiteral("数据文件已经存在！");
        if (message.startsWith(QLatin1String("The database is not open")))
            return QStringLiteral("数据文件没有打开！");
        if ((error.engineCode() & 0xff) == SQLITE_FULL || message.contains(QLatin1String("disk is full"))
            || error.systemError() == ENOSPC)
            return error.file().isEmpty() ? QStringLiteral("磁盘已满！")
                                          : QStringLiteral("磁盘已满，无法写入数据文件“%1”！").arg(UserFileOf(error.file()));
        return QStringLiteral("数据文件无法读写（磁盘已满、文件只读或没有权限）！");
    case JetErrorClass::Journal:
        return QStringLiteral("两个数据文件的日志方式不同，不能一起打开！");
    case JetErrorClass::Runtime:
        return runtime(message);
    case JetErrorClass::Interrupted:
        return QStringLiteral("操作已取消！");
    }
    return QStringLiteral("数据库操作出错！");
}
