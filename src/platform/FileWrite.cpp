/*
 * Writes, copies and reads the operator's files so that a failed write leaves the old target as it
 * was. New contents go into a side file beside the target, are synced and then renamed over it;
 * WholeFileWriter takes a stream of bytes, while PartFile offers a path for others to fill.
 * CheckWriteTarget stands before both ways and refuses a file in use. Side file names carry the
 * process number, so a later run can clear what an ended one left, in folders remembered in the
 * settings. Failures come back as reason texts, mostly made from errno.
 */
#include "platform/FileWrite.h"

#include "platform/DatabaseErrorReason.h"
#include "platform/Prompt.h"
#include "platform/db/JetFileHold.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <map>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kGatherBytes = 1 << 16;

// Each thread has its own fault, and the byte counts in it run down from call to call.
thread_local std::optional<WriteFault> t_fault;

// The mode of a file written over `path`: one it replaces keeps its own (the other operators'
// access stays as it was), a new one gets what any new file of the operator gets.
mode_t ModeFor(const QByteArray& path)
{
    // A link is not followed: the rename replaces the link itself, so the result counts as a new
    // file.
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    // The mask read where the kernel shows it: setting it to read it would change it for the
    // other threads meanwhile.
    mode_t mask = 022;
    QFile statusFile(QStringLiteral("/proc/self/status"));
    if (statusFile.open(QIODevice::ReadOnly))
        for (const QByteArray& line : statusFile.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The digits are octal: "0022" read in base 8 is 022, and 0666 & ~022 gives 0644.
                const int value = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
            }
    return 0666 & ~mask;
}

// One system write, as the fault a test set lets it go.
ssize_t SystemWrite(int fd, const char* data, size_t size)
{
    // With bytesFree 10 and bytesKept 4, a write of 16 is cut to 10, puts 4 bytes on disk and
    // still reports 10, like a disk that loses data silently. The next call finds bytesFree at 0
    // and fails with writeError, or ENOSPC when none is set. A negative bytesKept leaves only the
    // limit.
    if (t_fault) {
        if (t_fault->bytesFree <= 0) {
            errno = t_fault->writeError ? t_fault->writeError : ENOSPC;
            return -1;
        }
        size = size_t(std::min<qint64>(qint64(size), t_fault->bytesFree));
        if (t_fault->bytesKept >= 0) {
            const size_t kept = size_t(std::min<qint64>(qint64(size), t_fault->bytesKept));
            if (kept > 0 && ::write(fd, data, kept) != ssize_t(kept))
                return -1;
            t_fault->bytesKept -= qint64(kept);
            t_fault->bytesFree -= qint64(size);
            return ssize_t(size);
        }
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0 && t_fault)
        t_fault->bytesFree -= n;
    return n;
}

int SystemSync(int fd)
{
    if (t_fault && t_fault->syncError) {
        errno = t_fault->syncError;
        return -1;
    }
    return ::fsync(fd);
}

// The new name lasts only once the folder is on disk too.
void SyncFolderOf(const QString& path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

QString TemporaryNameMark()
{
    // Gives "1234-" for process 1234; the dash ends the number, so LeftoversOfEndedRuns and
    // SideFilePattern can read it back out of a name.
    return QString::number(qint64(::getpid())) + u'-';
}

// Takes an exclusive lock without waiting and returns the descriptor that holds it; closing that
// descriptor frees the lock. -1 means that the file cannot be opened or is locked already. The
// file must exist, as nothing here creates it.
int MarkInUse(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Hands `remove` the entries whose name holds the number of an ended process and whose lock is
// free. An entry that fails one of the tests stays where it is.
void LeftoversOfEndedRuns(const QString& folder, const QString& prefix,
                          const std::function<void(const QString&)>& remove)
{
    const QDir dir(folder);
    QStringList names;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); it.hasNext();)
        if (const QString name = it.nextFileInfo().fileName(); name.startsWith(prefix))
            names << name;
    for (const QString& name : std::as_const(names)) {
        // With the prefix "a.rwd.vkPart", the name "a.rwd.vkPart1234-1-x" gives 1234; without a
        // number between prefix and dash the entry is left alone.
        const qsizetype dash = name.indexOf(u'-', prefix.size());
        bool isNumber = false;
        const qint64 pid = dash > prefix.size() ? name.mid(prefix.size(), dash - prefix.size()).toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || pid == qint64(::getpid()))
            continue;
        // A process of that number still running (perhaps another one by now) keeps its name.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QString path = dir.filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0
            || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            continue;
        const int mark = MarkInUse(path);
        if (mark < 0)
            continue;
        remove(path);
        ::close(mark);
    }
}

// Gives "2008.rwd_vkRestore1234-" for the tag "_vkRestore" in process 1234. The tag must fit
// SideFilePattern, or UserFileOf and RemoveEndedRunsLeftovers do not recognise the file.
QString SideFileName(const QString& path, const QString& tag)
{
    return path + tag + TemporaryNameMark();
}

namespace {

// The one pattern of every side file a writer makes: the name the operator knows, the tag
// (".vkPart", or "_vk" and a word, "_vkRestore"), the process and what follows.
const QRegularExpression& SideFilePattern()
{
    // The first group is lazy and stops at the first tag that a number and a dash follow:
    // "2008.rwd.vkPart1234-1-x" splits into "2008.rwd", ".vkPart" and "1234".
    static const QRegularExpression pattern(QStringLiteral("^(.*?)(\\.vkPart|_vk[A-Z][A-Za-z]*-?)(\\d+)-"));
    return pattern;
}

std::map<QString, LeftoverFinisher>& Finishers()
{
    static std::map<QString, LeftoverFinisher> finishers;
    return finishers;
}

const QString kWriterFolders = QStringLiteral("WriterFolders");
constexpr qsizetype kWriterFoldersKept = 16;

} // namespace

QString UserFileOf(const QString& path)
{
    const QFileInfo info(path);
    const QRegularExpressionMatch match = SideFilePattern().match(info.fileName());
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return path;
    return info.path() == u"." && !path.startsWith(QStringLiteral("./")) ? match.captured(1)
                                                                          : info.path() + u'/' + match.captured(1);
}

void SetLeftoverFinisher(const QString& tag, LeftoverFinisher finish)
{
    if (finish)
        Finishers()[tag] = std::move(finish);
    else
        Finishers().erase(tag);
}

// Clears a folder once per process: its canonical path is listed before the work, so a second
// call, even through a link, does nothing. A folder that does not exist is not listed and can
// still be cleared later.
void RemoveEndedRunsLeftovers(const QString& folder)
{
    static QStringList done;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || done.contains(canonical))
        return;
    done << canonical;
    QList<std::pair<QString, QString>> prefixes;  // the prefix and its tag
    for (QDirIterator it(canonical, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); it.hasNext();)
        if (const QRegularExpressionMatch match = SideFilePattern().match(it.nextFileInfo().fileName()); match.hasMatch())
            if (const std::pair prefix{match.captured(1) + match.captured(2), match.captured(2)}; !prefixes.contains(prefix))
                prefixes << prefix;
    for (const auto& [prefix, tag] : std::as_const(prefixes)) {
        const auto finisher = Finishers().find(tag);
        LeftoversOfEndedRuns(canonical, prefix, [&](const QString& left) {
            // A finisher takes the leftover over entirely: nothing is removed here after it, so it
            // must itself clear away what is not to stay.
            if (finisher != Finishers().end())
                finisher->second(left, canonical);
            else if (QFileInfo(left).isDir())
                QDir(left).removeRecursively();
            else
                ::unlink(QFile::encodeName(left).constData());
        });
    }
}

// Keeps the folders written to, latest first and each once, so that a later run knows where to
// look; past 16 the oldest drops out.
void NoteWriterFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return;
    QSettings settings;
    QStringList folders = settings.value(kWriterFolders).toStringList();
    if (!folders.isEmpty() && folders.first() == canonical)
        return;
    folders.removeAll(canonical);
    folders.prepend(canonical);
    settings.setValue(kWriterFolders, folders.mid(0, kWriterFoldersKept));
}

void RemoveLeftoversOfWriterFolders()
{
    const QStringList folders = QSettings().value(kWriterFolders).toStringList();
    for (const QString& folder : folders)
        RemoveEndedRunsLeftovers(folder);
}

// On a failure the early return destroys the writer, whose Cancel deletes the unfinished copy.
// `failure` names the source or the target, whichever of them failed.
bool CopyFileWhole(const QString& from, const QString& to, QString* failure)
{
    const auto fail = [failure](const QString& lines) {
        if (failure)
            *failure = lines;
        return false;
    };
    QFile source;
    if (QString why; !OpenPlainFileForReading(source, from, &why))
        return fail(FileFailureLines(from, why));
    // The copy is made complete under a name of its own beside the target and then renamed over
    // it: a rename replaces a link of the target's name instead of writing through it, and
    // until then the target, a link included, is as it was.
    WholeFileWriter destination(to);
    if (!destination.Begin())
        return fail(destination.Failure());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Read by the system itself, whose error the operator is told in his words.
        const qint64 n = ReadFromFile(source.handle(), buffer.data(), buffer.size());
        if (n < 0)
            return fail(FileFailureLines(from, SystemReason(errno)));
        if (n == 0)
            break;
        if (destination.write(buffer.constData(), n) != n)
            return fail(destination.Failure());
    }
    if (!destination.Commit())
        return fail(destination.Failure());
    return true;
}

// Takes `complete` over: it is renamed onto the target or, after a refusal or an error, deleted.
// Both must lie on one file system, since a rename does not cross disks.
bool PutFileInPlace(const QString& complete, const QString& target, QString* reason, YearQuestion question)
{
    const QByteArray from = QFile::encodeName(complete);
    if (CheckWriteTarget(target, reason, question) != WriteTarget::Free) {
        ::unlink(from.constData());
        return false;
    }
    int error = 0;
    // The sync comes before the rename, so that a crash cannot leave the target's name on contents
    // that never reached the disk.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    else {
        if (SystemSync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (!error && ::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(from.constData());
        if (reason)
            *reason = SystemReason(error);
        return false;
    }
    SyncFolderOf(target);
    return true;
}

namespace {

const QByteArray kDatabaseHeader("SQLite format 3\0", 16);

// Who uses the file, and what it is, in the words of a refusal: "这是本程序正在使用的年度数据文件".
QString InUseWords(const QString& path, JetFileUse use)
{
    const QString kind = IsYearFile(path) ? QStringLiteral("年度数据文件") : QStringLiteral("数据文件");
    if (use == JetFileUse::Here)
        return QStringLiteral("这是本程序正在使用的") + kind;
    const QString holders = FileHolders(path);
    return QStringLiteral("这是") + (holders.isEmpty() ? QStringLiteral("其他操作员") : holders) + QStringLiteral("正在使用的")
           + kind;
}

} // namespace

// A year is a database that has the table SYSTAB. For a file nobody uses, the 16 header bytes are
// compared first, and one that cannot be opened counts as no year.
bool IsYearFile(const QString& path)
{
    {
        // Only a database is looked into; a file in use is one, and never read through a plain handle.
        QFile file;
        if (JetFileUseOf(path) == JetFileUse::Nobody
            && (!OpenPlainFileForReading(file, path) || file.read(kDatabaseHeader.size()) != kDatabaseHeader))
            return false;
    }
    return JetFileHasTable(path, QStringLiteral("SYSTAB"));
}

// `reason` is written for Refused and Declined only; on Free it keeps what the caller had in it. A
// missing path, a link and a folder all answer Free.
WriteTarget CheckWriteTarget(const QString& path, QString* reason, YearQuestion question)
{
    const auto answer = [reason](WriteTarget target, const QString& why) {
        if (reason)
            *reason = why;
        return target;
    };
    // A link is replaced, never written through; what is no plain file the writer refuses itself.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return WriteTarget::Free;
    // YearQuestion::Asked does not skip this test: the operator's yes covers the loss of data, not
    // a file someone is working in.
    if (const JetFileUse use = JetFileUseOf(path); use != JetFileUse::Nobody)
        return answer(WriteTarget::Refused, InUseWords(path, use) + QStringLiteral("，不能替换"));
    if (question == YearQuestion::Asked || !IsYearFile(path))
        return WriteTarget::Free;
    const QString question_ = QStringLiteral("“%1”是年度数据文件，替换后其中的数据将全部丢失！\n要替换它吗？")
                                  .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    if (VkMessageBox(question_, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES)
        return answer(WriteTarget::Declined, QStringLiteral("这是年度数据文件，没有替换"));
    // Opened by someone while the question was up: refused after all.
    if (const JetFileUse use = JetFileUseOf(path); use != JetFileUse::Nobody)
        return answer(WriteTarget::Refused, InUseWords(path, use) + QStringLiteral("，不能替换"));
    return WriteTarget::Free;
}

// Only a refusal is shown, as an operator who has just answered no needs no message. The answer
// reserves nothing: PutFileInPlace and Commit check again.
bool MayWriteOver(const QString& path, const QString& failedWork, YearQuestion question)
{
    QString reason;
    const WriteTarget target = CheckWriteTarget(path, &reason, question);
    if (target == WriteTarget::Refused)
        VkMessageBox(failedWork + QStringLiteral("\n") + FileFailureLines(path, reason) + KeptLine(path), MB_ICONERROR);
    return target == WriteTarget::Free;
}

// Chooses a name beside the target but does not create the file. Parts that ended runs left for
// this same target are deleted first, with their journals.
PartFile::PartFile(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QStringLiteral(".vkPart");
    LeftoversOfEndedRuns(info.absolutePath(), prefix, [](const QString& left) {
        ::unlink(QFile::encodeName(left + QStringLiteral("-journal")).constData());
        ::unlink(QFile::encodeName(left).constData());
    });
    // A name no other run of this process takes either: the process, then a number of its own.
    static std::atomic<unsigned> next{0};
    // The first part for "a.rwd" in process 1234 is "a.rwd.vkPart1234-1-" and the time in base 36.
    // The time tells apart runs that got the same process number.
    m_path = info.absolutePath() + u'/' + prefix + TemporaryNameMark()
             + QString::number(++next) + u'-' + QString::number(quint64(::time(nullptr)), 36);
    NoteWriterFolder(info.absolutePath());
}

PartFile::~PartFile()
{
    Remove();
}

// Call it once the file exists, as the lock needs something to open. A lock already held is kept;
// a failed attempt can be repeated.
void PartFile::Mark()
{
    if (m_mark < 0)
        m_mark = MarkInUse(m_path);
}

bool PartFile::PutInPlace(QString* reason, YearQuestion question)
{
    const bool put = PutFileInPlace(m_path, m_target, reason, question);
    Remove();
    return put;
}

// Runs twice when PutInPlace is followed by the destructor: missing files are ignored, and m_mark
// at -1 keeps the descriptor from being closed again.
void PartFile::Remove()
{
    ::unlink(QFile::encodeName(m_path + QStringLiteral("-journal")).constData());
    ::unlink(QFile::encodeName(m_path).constData());
    if (m_mark >= 0)
        ::close(m_mark);
    m_mark = -1;
}

// Pass errno as the failing call left it, before another call changes it. An error not listed here
// shows its number and the system's own text.
QString SystemReason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("磁盘已满");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EFBIG: return QStringLiteral("文件太大");
    case EROFS: return QStringLiteral("磁盘只读");
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case ELOOP: return QStringLiteral("符号链接太多");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正在使用");
    case ENXIO: return QStringLiteral("不是普通文件");
    case EXDEV: return QStringLiteral("不在同一个磁盘上");
    default: break;
    }
    return QStringLiteral("系统错误 %1（%2）").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString FileFailureLines(const QString& path, const QString& reason)
{
    return QStringLiteral("文件：%1\n原因：%2").arg(path, reason);
}

QString KeptLine(const QString& path)
{
    return QFileInfo(path).isFile() ? QStringLiteral("\n原有的文件没有改变。") : QString();
}

// The tests look at the opened descriptor, not at the name, so the file tested is the one read
// later. On success `file` owns the descriptor and closes it.
bool OpenPlainFileForReading(QFile& file, const QString& path, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Without O_NONBLOCK the open of a named pipe would wait for a writer; the flag is taken off
    // once the file has passed the tests.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(SystemReason(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(S_ISDIR(status.st_mode) ? SystemReason(EISDIR) : QStringLiteral("不是普通文件"));
    }
    // A database file a connection of the program has open is read by the engine only: the close
    // of a plain handle on it would drop the engine's locks (this descriptor's close waits).
    if (JetFileInUseHere(std::uint64_t(status.st_dev), std::uint64_t(status.st_ino))) {
        JetCloseDescriptor(fd);
        return refuse(InUseWords(path, JetFileUse::Here));
    }
    // Another operator's year is his: a plain handle reads it half-written.
    if (JetFileOpenElsewhere(fd)) {
        ::close(fd);
        return refuse(InUseWords(path, JetFileUse::Elsewhere));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}

// All or nothing: after a read error the bytes gathered so far are dropped. An empty file succeeds
// with no bytes.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* reason)
{
    bytes.clear();
    QFile file;
    if (!OpenPlainFileForReading(file, path, reason))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = ReadFromFile(file.handle(), buffer.data(), buffer.size());
        if (n < 0) {
            if (reason)
                *reason = SystemReason(errno);
            bytes.clear();
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer.constData(), n);
    }
}

// Returns the bytes read, 0 at the end of the file, or -1 with errno set. It may give fewer than
// asked for, so callers loop until 0; a read interrupted by a signal is repeated.
qint64 ReadFromFile(int fd, char* data, qint64 size)
{
    if (t_fault && t_fault->readError) {
        errno = t_fault->readError;
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void SetWriteFault(std::optional<WriteFault> fault)
{
    t_fault = fault;
}

WholeFileWriter::WholeFileWriter(const QString& path) : m_path(path) {}

WholeFileWriter::~WholeFileWriter()
{
    Cancel();
}

QString WholeFileWriter::Failure() const
{
    return FileFailureLines(m_path, m_reason);
}

// Keeps the first reason, since later errors may only follow from it; the false lets callers
// return it directly.
bool WholeFileWriter::Fail(int error)
{
    if (m_reason.isEmpty())
        m_reason = SystemReason(error);
    return false;
}

// Can be called again on the same writer: unfinished work is dropped and the old reason cleared.
// After false, Failure tells why, and m_declined marks the operator's own no.
bool WholeFileWriter::Begin(YearQuestion question)
{
    Cancel();
    m_reason.clear();
    m_declined = false;
    const QFileInfo target(m_path);
    // A rename cannot put a file over a folder, so this is told before any work; a link to a
    // folder passes, because the link itself is replaced.
    if (target.isDir() && !target.isSymLink())
        return Fail(EISDIR);
    QString why;
    if (const WriteTarget answer = CheckWriteTarget(m_path, &why, question); answer != WriteTarget::Free) {
        m_declined = answer == WriteTarget::Declined;
        m_reason = why;
        return false;
    }
    // What a killed run for this target left beside it goes first.
    const QString prefix = target.fileName() + QStringLiteral(".vkPart");
    LeftoversOfEndedRuns(target.absolutePath(), prefix,
                         [](const QString& left) { ::unlink(QFile::encodeName(left).constData()); });
    // Beside the target, so the rename that puts it in place stays on one disk.
    QByteArray pattern = QFile::encodeName(target.absolutePath() + u'/' + prefix + TemporaryNameMark()
                                           + QStringLiteral("XXXXXX"));
    // Fills in the six X and creates the file in one step, so no other writer gets the same name.
    // Only the owner has access at first, hence the fchmod in Commit.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    m_fd = fd;
    m_tempPath = QFile::decodeName(pattern);
    // The lock sits on a descriptor of its own, so it outlasts the close of m_fd in Commit and
    // holds until after the rename.
    m_markFd = MarkInUse(m_tempPath);
    NoteWriterFolder(target.absolutePath());
    m_gathered.clear();
    m_gathered.reserve(kGatherBytes);
    // Unbuffered, so that QIODevice hands each write straight to writeData; the gathering is done
    // in m_gathered instead.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool WholeFileWriter::FlushGathered()
{
    const char* data = m_gathered.constData();
    qint64 left = m_gathered.size();
    while (left > 0) {
        // A short write is no failure yet: the next one tells why the rest was refused.
        const ssize_t n = SystemWrite(m_fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (n == 0)
            return Fail(ENOSPC);
        data += n;
        left -= n;
    }
    m_gathered.clear();
    return true;
}

// After writes of 40000 and 30000 bytes the first is still in memory; the second makes 70000, past
// 65536, and all of it goes out. A returned size therefore means taken, not yet on disk: an error
// may show only in a later write or in Commit.
qint64 WholeFileWriter::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || Failed())
        return -1;
    m_gathered.append(data, size);
    if (m_gathered.size() >= kGatherBytes && !FlushGathered())
        return -1;
    return size;
}

// Each step runs only if those before it held: flush, sync, mode, close, read back, check of the
// target, rename. Until the rename the target is untouched, and a failure deletes the temporary
// file.
bool WholeFileWriter::Commit(const std::function<QString(const QString&)>& readBack)
{
    if (m_fd < 0) {
        if (!Failed())
            Fail(EBADF);
        return false;
    }
    bool whole = !Failed() && FlushGathered();
    if (whole && SystemSync(m_fd) != 0)
        whole = Fail(errno);
    if (whole && ::fchmod(m_fd, ModeFor(QFile::encodeName(m_path))) != 0)
        whole = Fail(errno);
    // A file system may report a write it could not keep only at the close.
    const int fd = m_fd;
    // Cleared before the close, so that Cancel cannot close the same number again when it may
    // already belong to another file.
    m_fd = -1;
    if (::close(fd) != 0 && whole)
        whole = Fail(errno);
    // `readBack` gets the path of the closed temporary file and returns an empty text when
    // content; other text becomes the reason and prevents the rename.
    if (whole && readBack) {
        m_reason = readBack(m_tempPath);
        whole = m_reason.isEmpty();
    }
    // Begin asked; a year that came into use since is refused all the same.
    if (whole) {
        QString why;
        if (CheckWriteTarget(m_path, &why, YearQuestion::Asked) != WriteTarget::Free) {
            m_reason = why;
            whole = false;
        }
    }
    if (whole && ::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0)
        whole = Fail(errno);
    if (!whole) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
        DropMark();
        QIODevice::close();
        return false;
    }
    m_tempPath.clear();
    DropMark();
    QIODevice::close();
    SyncFolderOf(m_path);
    return true;
}

// Works in any state, as each member is tested and then reset. The target is not touched, and the
// reason stays for Failure to tell.
void WholeFileWriter::Cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    DropMark();
    m_gathered.clear();
    if (isOpen())
        QIODevice::close();
}

void WholeFileWriter::DropMark()
{
    if (m_markFd >= 0)
        ::close(m_markFd);
    m_markFd = -1;
}
