#include "data/TextFile.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

CVkTextFile::~CVkTextFile()
{
    Close();
}

bool CVkTextFile::OpenRead(const QString& path)
{
    Close();
    // Only a plain file has an end: a device or a pipe could be read without one.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_text = FromGb18030(file.readAll());
    m_text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_at = 0;
    m_reading = true;
    return true;
}

bool CVkTextFile::OpenWrite(const QString& path)
{
    Close();
    auto out = std::make_unique<QSaveFile>(path);
    if (!out->open(QIODevice::WriteOnly))
        return false;
    m_out = std::move(out);
    m_failed = false;
    return true;
}

bool CVkTextFile::Close()
{
    m_reading = false;
    m_text.clear();
    m_at = 0;
    if (!m_out)
        return true;
    if (m_failed)
        m_out->cancelWriting();
    const bool ok = !m_failed && m_out->commit();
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
    if (!m_out || m_failed)
        return;
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = ToGb18030(lines);
    if (m_out->write(bytes) != bytes.size())
        m_failed = true;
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
