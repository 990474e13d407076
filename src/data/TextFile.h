#pragma once

#include "platform/FileWrite.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A text file exchanged with other programs (interface files, text exports): GB18030,
// lines ending in CR LF. Reading gives LF for CR LF; writing turns every LF into CR LF.
// A file written is replaced only when it is closed complete.
class CVkTextFile {
public:
    CVkTextFile() = default;
    ~CVkTextFile();
    CVkTextFile(const CVkTextFile&) = delete;
    CVkTextFile& operator=(const CVkTextFile&) = delete;

    // Reads the whole file; false when it cannot be read (Reason() says why).
    bool OpenRead(const QString& path);
    // Starts a new content for the file; false when it cannot be written, or when it is a year
    // file the operator chose to keep (Declined(): nothing to tell).
    bool OpenWrite(const QString& path);
    // Ends reading, or puts the written content in place; false when writing failed (the
    // file then keeps what it held before).
    bool Close();
    bool IsOpen() const { return m_reading || m_out != nullptr; }
    // After a failed OpenWrite or Close: the system's reason (磁盘已满 …), and the file with
    // the reason as lines for a message.
    QString Reason() const { return m_reason; }
    QString Failure() const { return FileFailureLines(m_path, m_reason); }
    bool Declined() const { return m_declined; }

    // The next character read, or false at the end.
    bool GetChar(QChar& ch);
    void Write(const QString& text);

private:
    QString m_text;
    qsizetype m_at = 0;
    bool m_reading = false;
    std::unique_ptr<WholeFileWriter> m_out;
    QString m_path;
    QString m_reason;
    bool m_declined = false;
};

// Reads the next token: delimiters before it are skipped, a delimiter after it ends it
// (false: more may follow); true at the end of the file, the token then holding what was
// read since the last delimiter. With no delimiters the token is the rest of the file.
bool ReadToken(CVkTextFile& file, QString& token, const QString& delimiters);
// Writes the text followed by the suffix.
void WriteText(CVkTextFile& file, const QString& text, const QString& suffix);
