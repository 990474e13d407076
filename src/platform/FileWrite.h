#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

class QFile;

// The rule every write over a file the operator named passes, in the writer below and in
// PutFileInPlace: a year file in use (one this program has open, or one another operator of
// it is in) is never written over, and a year file nobody uses only after the operator, told
// that it is one, said 是. A file box's own "要替换它吗？" is no such question.
enum class WriteTarget { Free, Refused, Declined };
// Whether the year question is still to be asked (Ask), or the operator answered it already
// for this job (Asked: only a year in use is refused).
enum class YearQuestion { Ask, Asked };
// Judges the file at `path` as a target: Free to write, Refused (in use; `reason` says which file
// it is and who uses it), or Declined (a year file the operator chose to keep; `reason` says so).
// Nothing is written.
WriteTarget CheckWriteTarget(const QString& path, QString* reason = nullptr, YearQuestion question = YearQuestion::Ask);
// Whether the file at `path` is a year file (a database holding the unit table), read by the
// engine; false for any other file and for one that cannot be read.
bool IsYearFile(const QString& path);
// CheckWriteTarget for a command: a refusal is told ("<work>失败！\n文件：…\n原因：…"), a
// decline is not. True when the file may be written.
bool MayWriteOver(const QString& path, const QString& failedWork, YearQuestion question = YearQuestion::Ask);

// The one way the program saves a file. The content goes to a new file beside the target;
// every write's count is checked (a full disk takes part of a write and refuses the rest),
// the file is flushed and synced, and only a file known whole is renamed over the target, so
// the name holds the old file or the whole new one. A failure keeps the system's reason.
//
// As a device (write only) it serves archives and streams: writes are gathered and handed to
// the system in large blocks, and a failed one fails every later write.
class WholeFileWriter : public QIODevice {
public:
    explicit WholeFileWriter(const QString& path);
    ~WholeFileWriter() override;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Starts the new content; false (with the reason) when no file can be made beside the target
    // or the target may not be written over (CheckWriteTarget: asked about a year file unless
    // `question` says the operator was asked already; Commit refuses a year in use again).
    bool Begin(YearQuestion question = YearQuestion::Ask);
    bool Write(const QByteArray& bytes) { return write(bytes) == bytes.size(); }
    // Puts the whole file in place: false, the target as it was, when any write, the sync or
    // the rename failed. `readBack`, when given, reads the written file (named by the path it
    // is given) from the disk before it takes the target's name: a reason it returns fails the
    // commit with that reason, and the target stays as it was.
    bool Commit(const std::function<QString(const QString&)>& readBack = nullptr);
    // Abandons the new content; the target stays as it was.
    void Cancel();

    bool Failed() const { return !m_reason.isEmpty(); }
    // The target is a year file the operator chose to keep at Begin's question (Failed too):
    // nothing to tell him.
    bool Declined() const { return m_declined; }
    QString Path() const { return m_path; }
    // Why the file could not be written, in the operator's words (磁盘已满, 没有权限 …).
    QString Reason() const { return m_reason; }
    // The file and the reason, for a message that goes on from a first line of its own.
    QString Failure() const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(int error);
    bool FlushGathered();
    void DropMark();

    QString m_path;
    QString m_tempPath;
    int m_fd = -1;
    int m_markFd = -1;  // the temporary file marked in use (LeftoversOfEndedRuns)
    QByteArray m_gathered;
    QString m_reason;
    bool m_declined = false;
};

// What a killed writer left behind. A temporary name is "<prefix><pid>-<more>", naming the
// process that made it, and the process keeps the file or folder marked in use (a lock the
// system drops when the process ends, however it ends) while it works on it.
// The part of a temporary name after its prefix that names this process: "<pid>-".
QString TemporaryNameMark();
// Marks the temporary file or folder `path` in use by this process; the mark goes with the
// returned descriptor (close it when the work is done), -1 when none could be made.
int MarkInUse(const QString& path);
// Calls `remove` for each entry of `folder` named `prefix` + "<pid>-" + more whose process has
// ended and which no process marks in use, while this process marks it (so no other run takes
// it meanwhile). Nothing of a running process, nor any other name, is touched.
void LeftoversOfEndedRuns(const QString& folder, const QString& prefix,
                          const std::function<void(const QString&)>& remove);

// The name of the side file `tag` ("_vkRestore", "_vkSafety" …) this process makes beside
// `path`: "<path><tag><pid>-", so a later run tells a killed run's file from a running one's.
// Every side file of the program has this one form: the name the operator knows, ".vkPart" or
// "_vk" and a word, the process, "-" and anything (the writer's "<target>.vkPart<pid>-XXXXXX",
// the export's stage "_vkExport-<pid>-XXXXXX").
QString SideFileName(const QString& path, const QString& tag);
// The file the operator knows for `path`: the year file a side file of it stands for
// ("…/2007.rwd" for "…/2007.rwd_vkRestore123-"), else `path` as it is. For messages.
QString UserFileOf(const QString& path);
// Removes, once per folder and process, what ended runs of the program left in `folder`: every
// side file (their journals included) whose process has ended and that nobody marks in use.
// Run at the first open of a year's folder, and at the start for the folders writers wrote to.
void RemoveEndedRunsLeftovers(const QString& folder);
// How the leftovers of side files of `tag` are finished instead of removed (the export's stage,
// which may hold the older files): called with the leftover and its folder. Null: removed.
using LeftoverFinisher = std::function<void(const QString& left, const QString& folder)>;
void SetLeftoverFinisher(const QString& tag, LeftoverFinisher finish);
// Notes that a writer makes side files in `folder`, so that the start clears what a killed
// one left there (RemoveLeftoversOfWriterFolders): the last folders are kept in the settings.
void NoteWriterFolder(const QString& folder);
// At the start, before anyone logs in: RemoveEndedRunsLeftovers for each folder noted.
void RemoveLeftoversOfWriterFolders();

// A file another library writes whole beside `target` (a database the engine makes, a PDF the
// printer draws) under a side file name of this run ("<target>.vkPart<pid>-<more>"), then puts
// in place of `target` (PutInPlace). Whatever is left of it (the file and its journal) goes
// with the object; what a killed run left goes at the next start.
class PartFile {
public:
    explicit PartFile(const QString& target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    QString Path() const { return m_path; }
    QString Target() const { return m_target; }
    // Marks the file in use once the library made it.
    void Mark();
    // PutFileInPlace of the whole file: false with the reason, `target` then as it was.
    bool PutInPlace(QString* reason, YearQuestion question = YearQuestion::Asked);
    // Removes what there is of the file.
    void Remove();

private:
    QString m_target;
    QString m_path;
    int m_mark = -1;
};

// Copies `from` to `to` through the writer: `to`, a link included, is replaced only by the
// whole copy (a link named `to` is replaced, never followed). False when the source cannot be
// read or the copy cannot be written, `to` then as it was and `failure` (when given) the
// lines naming the file that failed and why.
bool CopyFileWhole(const QString& from, const QString& to, QString* failure = nullptr);

// Puts the complete file `complete` (written beside `target`, on its disk) in the place of
// `target` the way the writer's Commit does: synced, then renamed over it in one step, so
// the name holds the older file until the new one is whole there. False, with the reason,
// when the sync or the rename failed; `complete` is gone either way, `target` as it was
// unless true. For a file another library wrote (a database made by the engine). `target` must
// pass CheckWriteTarget (asked about a year file unless `question` says it was asked already).
bool PutFileInPlace(const QString& complete, const QString& target, QString* reason = nullptr,
                    YearQuestion question = YearQuestion::Ask);

// The system's reason for `error` (an errno value) in the operator's words.
QString SystemReason(int error);
// "文件：…\n原因：…", the lines a failure message gives after its first.
QString FileFailureLines(const QString& path, const QString& reason);
// After a failed write of `path`: "\n原有的文件没有改变。" when an older file is there (the
// writer never touches it), else "", to end the message with what was kept.
QString KeptLine(const QString& path);

// The one reader of a file the operator names. Opens `path` for reading without waiting: a
// FIFO, a socket, a device or a folder is refused at once (an open of a FIFO would wait for a
// writer for ever), and so is a database file in use (this program's, or another operator's):
// such a file is read by the engine only. False with the reason.
bool OpenPlainFileForReading(QFile& file, const QString& path, QString* reason = nullptr);
// The whole of a file the operator names, through OpenPlainFileForReading; false with the reason.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* reason = nullptr);

// One read of an open file as the system does it: the count, or -1 with errno set.
qint64 ReadFromFile(int fd, char* data, qint64 size);

// For tests on machines where no small file system can be mounted: while set, the writers of
// this thread find `bytesFree` bytes of room in all, then `writeError`; a `syncError` fails
// every sync; a `readError` every ReadFromFile. `bytesKept`, when not negative, is a disk that
// takes every write without a word but keeps only that many bytes in all. Unset by std::nullopt.
struct WriteFault {
    qint64 bytesFree = 0;
    int writeError = 0;
    int syncError = 0;
    qint64 bytesKept = -1;
    int readError = 0;
};
void SetWriteFault(std::optional<WriteFault> fault);
