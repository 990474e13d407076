/*
 * Checks the archive writer and reader against each other through in-memory buffers. One fixed set
 * of items is written once, its length prefixes are compared with literal bytes, and it is then
 * read back whole and from truncated copies. Hand-made byte strings cover length prefixes that the
 * remaining data cannot satisfy. The reader is tried in both its modes, one that throws on damage
 * and one that records it and returns empty values.
 */
#include "admin/VkArchive.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The bytes come back even if the writer failed; the expectation only marks the test as failed.
QByteArray Written(const std::function<void(CVkArchiveWriter&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CVkArchiveWriter out(buffer);
    write(out);
    EXPECT_FALSE(out.HasFailed());
    return bytes;
}

// The items of every length form: a 32-bit int, a double, a one-byte-length text, a
// 16-bit-length one (300 bytes) and a 32-bit-length one (0xFFFE bytes), then an int.
struct Items {
    std::int32_t first = 0;
    double amount = 0;
    QString name;
    QByteArray medium;
    QByteArray large;
    std::int32_t last = 0;
};

// 300 is too long for a one-byte length. 0xFFFE would fit in 16 bits, but that value is the
// wide-character marker there, so this length has to take the 32-bit form.
const Items kItems{-7, 1234567.0123456789, u"现金日记账"_s, QByteArray(300, 'm'), QByteArray(0xFFFE, 'L'), 42};

QByteArray WriteItems()
{
    return Written([](CVkArchiveWriter& out) {
        out.WriteInt(kItems.first);
        out.WriteDouble(kItems.amount);
        out.WriteText(kItems.name);
        out.WriteBytes(kItems.medium);
        out.WriteBytes(kItems.large);
        out.WriteInt(kItems.last);
    });
}

// The calls must follow the order in WriteItems, since the bytes carry no item tags. A
// non-throwing reader runs through all six even after damage.
Items ReadItems(CVkArchiveReader& in)
{
    Items items;
    items.first = in.ReadInt();
    items.amount = in.ReadDouble();
    items.name = in.ReadText();
    items.medium = in.ReadBytes();
    items.large = in.ReadBytes();
    items.last = in.ReadInt();
    return items;
}

}  // namespace

TEST(VkArchive, EveryLengthFormReadsBackAndACutAnywhereIsDamage)
{
    const QByteArray whole = WriteItems();
    // The length prefixes as the format lays them out.
    const qsizetype mediumAt = 4 + 8 + 1 + 10;
    // Lengths are little-endian after the FF escapes: 2C 01 is 0x012C, or 300, and FE FF 00 00 is
    // 0xFFFE.
    ASSERT_EQ(whole.mid(mediumAt, 3), QByteArray("\xFF\x2C\x01", 3));
    ASSERT_EQ(whole.mid(mediumAt + 3 + 300, 7), QByteArray("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7));
    {
        // QBuffer takes a non-const pointer; opened read-only, it leaves the array unchanged.
        QBuffer buffer(const_cast<QByteArray*>(&whole));
        buffer.open(QIODevice::ReadOnly);
        CVkArchiveReader in(buffer);
        const Items items = ReadItems(in);
        EXPECT_FALSE(in.IsDamaged());
        EXPECT_EQ(in.BytesLeft(), 0);
        EXPECT_EQ(items.first, kItems.first);
        EXPECT_EQ(items.amount, kItems.amount);
        EXPECT_EQ(items.name, kItems.name);
        EXPECT_EQ(items.medium, kItems.medium);
        EXPECT_EQ(items.large, kItems.large);
        EXPECT_EQ(items.last, kItems.last);
    }

    // Every cut up to a few bytes into the large text, and a few near the end.
    QList<qsizetype> cuts;
    for (qsizetype cut = 0; cut < mediumAt + 3 + 300 + 7 + 3; ++cut)
        cuts << cut;
    // These leave the large item one byte short, the large item whole with no final int, and the
    // final int one byte short.
    cuts << whole.size() - 5 << whole.size() - 4 << whole.size() - 1;
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut's size, so that an overread lands outside it.
        const QByteArray part(whole.constData(), cut);
        for (const bool throwing : {false, true}) {
            QBuffer buffer(const_cast<QByteArray*>(&part));
            buffer.open(QIODevice::ReadOnly);
            CVkArchiveReader in(buffer, throwing);
            if (throwing) {
                EXPECT_THROW(ReadItems(in), CVkArchiveDamaged);
                continue;
            }
            const Items items = ReadItems(in);
            EXPECT_TRUE(in.IsDamaged());
            EXPECT_EQ(in.BytesLeft(), 0);
            // What lies wholly before the cut is read; the first item cut and all after are empty.
            EXPECT_EQ(items.first, cut >= 4 ? kItems.first : 0);
            // Each threshold is the offset where an item ends: 4 + 8 = 12, then 23 for the name
            // and 23 + 303 = 326 for the medium bytes. At a cut of 325 the medium item must be
            // empty, not 299 bytes long.
            EXPECT_EQ(items.amount, cut >= 12 ? kItems.amount : 0.0);
            EXPECT_EQ(items.name, cut >= mediumAt ? kItems.name : QString());
            EXPECT_EQ(items.medium, cut >= mediumAt + 303 ? kItems.medium : QByteArray());
            EXPECT_EQ(items.large.size(), cut >= whole.size() - 4 ? kItems.large.size() : 0);
            // Even the longest cut drops one byte of the final int, so it is never read.
            EXPECT_EQ(items.last, 0);
        }
    }
}

TEST(VkArchive, LengthsAndCountsTheRestCannotHoldAreDamageWithoutAllocating)
{
    const QByteArray tail("abcdefgh");
    // The tail has 8 bytes, while the first three lengths claim 16, 4096 and 0x7FFFFFF0.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one-byte length past the end", QByteArray("\x10", 1) + tail},
        {"16-bit length past the end", QByteArray("\xFF\x00\x10", 3) + tail},
        {"32-bit length past the end", QByteArray("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7) + tail},
        {"32-bit length above 2^31", QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + tail},
        {"wide-character marker", QByteArray("\xFF\xFE\xFF", 3) + tail},
        {"16-bit length cut", QByteArray("\xFF\x05", 2)},
        {"32-bit length cut", QByteArray("\xFF\xFF\xFF\x01\x00", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool throwing : {false, true}) {
            QBuffer buffer(const_cast<QByteArray*>(&c.bytes));
            buffer.open(QIODevice::ReadOnly);
            CVkArchiveReader in(buffer, throwing);
            if (throwing) {
                EXPECT_THROW(in.ReadBytes(), CVkArchiveDamaged);
                continue;
            }
            EXPECT_TRUE(in.ReadBytes().isEmpty());
            EXPECT_TRUE(in.IsDamaged());
            // Nothing after the damage is taken from the device.
            EXPECT_EQ(in.ReadInt(), 0);
            // The unread tail bytes no longer count once the reader is damaged.
            EXPECT_EQ(in.BytesLeft(), 0);
        }
    }

    const QByteArray sixteen(16, '\x01');
    const struct {
        qint64 count;
        qint64 itemBytes;
        bool holds;
    } counts[] = {{4, 4, true}, {16, 1, true}, {5, 4, false}, {17, 1, false}, {-1, 1, false}, {0, 4, true},
                  {0x7FFFFFFF, 16, false}};
    for (const auto& c : counts) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.itemBytes);
        QBuffer buffer(const_cast<QByteArray*>(&sixteen));
        buffer.open(QIODevice::ReadOnly);
        CVkArchiveReader in(buffer);
        EXPECT_EQ(in.CanHold(c.count, c.itemBytes), c.holds);
        // A refused count is itself damage, so the next read gives 0 although 16 bytes are there.
        EXPECT_EQ(in.IsDamaged(), !c.holds);
        EXPECT_EQ(in.ReadInt(), c.holds ? 0x01010101 : 0);
    }
}

TEST(VkArchive, AWriterOnADeviceThatRefusesBytesFails)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A read-only buffer rejects every write, which stands in for a failing device.
    buffer.open(QIODevice::ReadOnly);
    CVkArchiveWriter out(buffer);
    out.WriteInt(1);
    out.WriteText(u"现金"_s);
    EXPECT_TRUE(out.HasFailed());
    EXPECT_TRUE(bytes.isEmpty());
}
