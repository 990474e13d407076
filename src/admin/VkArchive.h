#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <cstdint>

class QIODevice;

// The framework's archive primitives, shared by the backup set and the report files:
// little-endian 32-bit integers and IEEE 754 doubles, and byte strings behind a length
// prefix (one byte under 255; else 0xFF and a 16-bit length under 0xFFFE; else 0xFF, 0xFFFF
// and a 32-bit length), texts being their GB18030 bytes.
//
// A reader never reads past the end and never allocates for a length or count the bytes
// left cannot hold: it is then damaged, and every later read gives 0 or "". A reader made to
// throw raises CVkArchiveDamaged at the first damage instead.
struct CVkArchiveDamaged {};

class CVkArchiveReader {
public:
    explicit CVkArchiveReader(QIODevice& device, bool throwOnDamage = false);

    std::int32_t ReadInt();
    double ReadDouble();
    // `isNull` (may be null) tells a Null text (WriteNullText) from an empty one.
    QByteArray ReadBytes(bool* isNull = nullptr);
    QString ReadText(bool* isNull = nullptr);
    QString ReadString() { return ReadText(); }
    // Whether `count` items of at least `itemBytes` bytes each can still follow; a negative
    // count or one the rest cannot hold damages the archive.
    bool CanHold(qint64 count, qint64 itemBytes);
    bool IsDamaged() const { return m_damaged; }
    // For a value no writer of the format makes.
    void MarkDamaged();
    qint64 BytesLeft() const;
    // Where the next read starts, and a return there (to read again what was looked at).
    qint64 Position() const;
    void Seek(qint64 position);

private:
    bool Take(char* bytes, qint64 count);
    std::uint64_t ReadLE(int bytes);

    QIODevice& m_device;
    bool m_throw;
    bool m_damaged = false;
};

// Writes the same primitives; a device that refuses bytes marks the writer failed, and
// later writes do nothing.
class CVkArchiveWriter {
public:
    explicit CVkArchiveWriter(QIODevice& device);

    void WriteInt(std::int32_t value);
    void WriteDouble(double value);
    void WriteBytes(const QByteArray& bytes);
    void WriteText(const QString& text);
    void WriteString(const QString& text) { WriteText(text); }
    // A Null text: an empty text in the prefix's long form (0xFF and a 16-bit 0), which every
    // reader of the format takes for an empty text.
    void WriteNullText();
    bool HasFailed() const { return m_stream.status() != QDataStream::Ok; }

private:
    QDataStream m_stream;
};
