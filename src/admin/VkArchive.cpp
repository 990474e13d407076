/*
 * Reads and writes length-prefixed byte strings and little-endian numbers on a QIODevice. In the
 * reader, numbers, prefixes and string bodies pass through Take, which turns a short read into a
 * lasting damaged state, so a caller may read a run of values and test for damage once at the end.
 * The writer keeps its failure in the QDataStream status instead.
 */
#include "admin/VkArchive.h"

#include "platform/TextCodec.h"

#include <QIODevice>
#include <cstring>

CVkArchiveReader::CVkArchiveReader(QIODevice& device, bool throwOnDamage) : m_device(device), m_throw(throwOnDamage)
{
}

void CVkArchiveReader::MarkDamaged()
{
    m_damaged = true;
    if (m_throw)
        throw CVkArchiveDamaged{};
}

qint64 CVkArchiveReader::BytesLeft() const
{
    return m_damaged ? 0 : m_device.bytesAvailable();
}

qint64 CVkArchiveReader::Position() const
{
    return m_device.pos();
}

void CVkArchiveReader::Seek(qint64 position)
{
    if (!m_damaged && !m_device.seek(position))
        MarkDamaged();
}

bool CVkArchiveReader::Take(char* bytes, qint64 count)
{
    // A short read may have filled part of the buffer; the memset below clears that too, so no
    // half-read value gets out.
    if (!m_damaged && m_device.read(bytes, count) != count)
        MarkDamaged();
    if (m_damaged)
        std::memset(bytes, 0, size_t(count));
    return !m_damaged;
}

bool CVkArchiveReader::CanHold(qint64 count, qint64 itemBytes)
{
    // Dividing avoids the overflow that count * itemBytes could cause: with 10 bytes left and
    // 4-byte items, 10 / 4 = 2, so a count of 3 is refused.
    if (m_damaged || count < 0 || (itemBytes > 0 && count > BytesLeft() / itemBytes))
        MarkDamaged();
    return !m_damaged;
}

// Takes at most 8 bytes, the size of raw. Bytes 2C 01 are folded from the last one down: 0x01,
// then 0x012C = 300.
std::uint64_t CVkArchiveReader::ReadLE(int bytes)
{
    unsigned char raw[8];
    Take(reinterpret_cast<char*>(raw), bytes);
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | raw[i];
    return value;
}

std::int32_t CVkArchiveReader::ReadInt()
{
    return std::int32_t(std::uint32_t(ReadLE(4)));
}

double CVkArchiveReader::ReadDouble()
{
    const std::uint64_t bits = ReadLE(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray CVkArchiveReader::ReadBytes(bool* isNull)
{
    if (isNull)
        *isNull = false;
    if (m_damaged)
        return QByteArray();
    qint64 length = qint64(ReadLE(1));
    if (length == 0xFF) {
        length = qint64(ReadLE(2));
        // A length of 0 may also come from a failed read, which must not pass for Null.
        if (isNull && length == 0)
            *isNull = !m_damaged;
        // 0xFFFE announces a wide-character text, which no writer of the format makes.
        if (length == 0xFFFE)
            MarkDamaged();
        if (length == 0xFFFF)
            length = qint64(ReadLE(4));
    }
    if (!CanHold(length, 1))
        return QByteArray();
    QByteArray bytes(length, Qt::Uninitialized);
    if (!Take(bytes.data(), length))
        return QByteArray();
    return bytes;
}

QString CVkArchiveReader::ReadText(bool* isNull)
{
    return FromGb18030(ReadBytes(isNull));
}

CVkArchiveWriter::CVkArchiveWriter(QIODevice& device) : m_stream(&device)
{
    // QDataStream defaults to big-endian, which ReadLE would misread.
    m_stream.setByteOrder(QDataStream::LittleEndian);
    m_stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

void CVkArchiveWriter::WriteInt(std::int32_t value)
{
    m_stream << qint32(value);
}

void CVkArchiveWriter::WriteDouble(double value)
{
    m_stream << value;
}

void CVkArchiveWriter::WriteBytes(const QByteArray& bytes)
{
    const qint64 length = bytes.size();
    // 254 bytes still take the one-byte prefix; 255 go out as FF FF 00, and 65534 already need the
    // 32-bit form, since ReadBytes rejects 0xFFFE.
    if (length < 0xFF)
        m_stream << quint8(length);
    else if (length < 0xFFFE)
        m_stream << quint8(0xFF) << quint16(length);
    else
        m_stream << quint8(0xFF) << quint16(0xFFFF) << quint32(length);
    if (HasFailed())
        return;
    if (m_stream.writeRawData(bytes.constData(), int(length)) != length)
        m_stream.setStatus(QDataStream::WriteFailed);
}

void CVkArchiveWriter::WriteNullText()
{
    m_stream << quint8(0xFF) << quint16(0);
}

void CVkArchiveWriter::WriteText(const QString& text)
{
    WriteBytes(ToGb18030(text));
}
