#include "data/TextFile.h"

#include "platform/FileWrite.h"
#include "platform/TextCodec.h"


CVkTextFile::~CVkTextFile()
{
    Close();
}

bool CVkTextFile::OpenRead(const QString& path)
{
    Close();
    m_path = path;
    m_reason.clear();
    // Only a plain file has an end (a device or a pipe could be read without one), and a year
    // in use is read by the engine only: the one reader refuses both.
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, &m_reason))
        return false;
    m_text = FromGb18030(bytes);
    m_text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_at = 0;
    m_reading = true;
    return true;
}

bool CVkTextFile::OpenWrite(const QString& path)
{
    Close();
    m_path = path;
    m_reason.clear();
    m_declined = false;
    auto out = std::make_unique<WholeFileWriter>(path);
    if (!out->Begin()) {
        m_reason = out->Reason();
        m_declined = out->Declined();
        return false;
    }
    m_out = std::move(out);
    return true;
}

bool CVkTextFile::Close()
{
    m_reading = false;
    m_text.clear();
    m_at = 0;
    if (!m_out)
        return true;
    const bool ok = m_out->Commit();
    if (!ok)
        m_reason = m_out->Reason();
    m_out.reset();
    return ok;
}

bool CVkTextFile::GetChar(QChar& ch)
{
    if (!m_reading || m_at >= m_text.size())
        return false;
    ch = m_text[m_at++];
    return true;
}

void CVkTextFile::Write(const QString& text)
{
    if (!m_out)
        return;
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    // A refused write fails the writer, and so the Close.
    m_out->Write(ToGb18030(lines));
}

bool ReadToken(CVkTextFile& file, QString& token, const QString& delimiters)
{
    token.clear();
    QChar ch;
    while (file.GetChar(ch)) {
        if (delimiters.contains(ch)) {
            if (!token.isEmpty())
                return false;
        } else {
            token.append(ch);
        }
    }
    return true;
}

void WriteText(CVkTextFile& file, const QString& text, const QString& suffix)
{
    file.Write(text + suffix);
}
