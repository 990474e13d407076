#pragma once

#include "report/VkbbData.h"

#include <QDataStream>
#include <QString>
#include <cstdint>

class QIODevice;

// The primitives of report and sub-table files: little-endian 32-bit integers, pairs and
// rectangles of them, and texts as GB18030 bytes behind a length prefix (one byte under
// 255; else 0xFF and a 16-bit length under 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length).
//
// A reader never reads past the end and never allocates for a length or count the bytes
// left cannot hold: it is then flagged damaged, and every later read gives 0 or "".
class CVkbbArchiveReader {
public:
    explicit CVkbbArchiveReader(QIODevice& device);

    std::int32_t ReadInt();
    CVkbbPair ReadPair();
    CVkbbRect ReadRect();
    QString ReadText();
    // Whether `count` items of at least `itemBytes` bytes each can still follow; a negative
    // count or one the rest cannot hold flags the archive damaged.
    bool CanHold(qint64 count, qint64 itemBytes);
    bool IsDamaged() const { return m_damaged; }
    // For a value no writer of the format makes (a grid beyond every report's size).
    void MarkDamaged() { m_damaged = true; }
    qint64 BytesLeft() const;

private:
    bool Take(char* bytes, qint64 count);

    QIODevice& m_device;
    bool m_damaged = false;
};

// Writes the same primitives; a device that refuses bytes flags the writer failed.
class CVkbbArchiveWriter {
public:
    explicit CVkbbArchiveWriter(QIODevice& device);

    void WriteInt(std::int32_t value);
    void WritePair(const CVkbbPair& pair);
    void WriteRect(const CVkbbRect& rect);
    void WriteText(const QString& text);
    bool HasFailed() const { return m_stream.status() != QDataStream::Ok; }

private:
    QDataStream m_stream;
};
