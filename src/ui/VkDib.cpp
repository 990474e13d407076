/*
 * Loads Windows bitmaps in two ways. CVkDib accepts only the 40-byte information header, splits
 * the data into header, pixel bytes and palette, and keeps a decoded QImage that its drawing
 * methods use. CDib keeps the whole file as raw bytes, so it can be written out unchanged, and
 * decodes it only when a picture is asked for. In both, a read replaces what was held before, and
 * numbers are taken from the bytes as little-endian fields at fixed offsets.
 */
#include "ui/VkDib.h"

#include "platform/FileWrite.h"
#include "platform/Prompt.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
// Room for 256 colours of 4 bytes each.
constexpr int kColorRoom = 1024;

// Takes any address: header fields need not be aligned, such as the file size at offset 2.
std::uint32_t U32(const char* p)
{
    return qFromLittleEndian<std::uint32_t>(p);
}
std::int32_t I32(const char* p)
{
    return qFromLittleEndian<std::int32_t>(p);
}
std::uint16_t U16(const char* p)
{
    return qFromLittleEndian<std::uint16_t>(p);
}

// Decodes header, colour table and pixel rows by rebuilding a compact file for Qt's reader,
// which also knows the compressed forms.
QImage Decode(const QByteArray& header, const QByteArray& bits, int colorBytes)
{
    QByteArray file(kFileHeaderSize, '\0');
    // The pixel rows follow the colour table without a gap, whatever the distance was in the
    // source file. With 16 colours the table has 64 bytes and the offset is 14 + 40 + 64 = 118.
    const int offset = kFileHeaderSize + kInfoHeaderSize + colorBytes;
    qToLittleEndian<std::uint16_t>(0x4D42, file.data());
    qToLittleEndian<std::uint32_t>(std::uint32_t(offset + bits.size()), file.data() + 2);
    qToLittleEndian<std::uint32_t>(std::uint32_t(offset), file.data() + 10);
    file += header.left(kInfoHeaderSize + colorBytes);
    file += bits;
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

} // namespace

void CVkDib::Clear()
{
    m_header.clear();
    m_bits.clear();
    m_palette.clear();
    m_image = QImage();
    m_bAligned = false;
}

int CVkDib::GetWidth() const
{
    return m_header.isEmpty() ? 0 : I32(m_header.constData() + 4);
}

int CVkDib::GetHeight() const
{
    // A top-down picture stores its height negative; drawing wants the rows.
    return m_header.isEmpty() ? 0 : std::abs(I32(m_header.constData() + 8));
}

int CVkDib::GetBitCount() const
{
    return m_header.isEmpty() ? 0 : U16(m_header.constData() + 14);
}

int CVkDib::GetNumColors() const
{
    if (m_header.isEmpty())
        return 0;
    // A stated colour count wins but is capped at 256, which keeps table reads within kColorRoom.
    // Zero means the full table for the depth, so 4 bits give 16; above 8 bits there is no table.
    const std::uint32_t used = U32(m_header.constData() + 32);
    if (used != 0)
        return int(std::min<std::uint32_t>(used, 256));
    const int bits = GetBitCount();
    return bits <= 8 ? 1 << bits : 0;
}

int CVkDib::GetPaletteEntries() const
{
    // Goes by the depth alone, unlike GetNumColors, which respects the count stated in the header.
    switch (GetBitCount()) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool CVkDib::CreatePalette()
{
    m_palette.clear();
    if (m_header.isEmpty() || GetBitCount() > 8)
        return false;
    const char* table = GetColorTable();
    const int n = GetNumColors();
    for (int i = 0; i < n; ++i) {
        // A table entry is stored as blue, green, red and a spare byte, hence the reversed order.
        const auto* e = reinterpret_cast<const unsigned char*>(table + 4 * i);
        m_palette.append(qRgb(e[2], e[1], e[0]));
    }
    return !m_palette.isEmpty();
}

bool CVkDib::Read(const QString& path)
{
    QFile file;
    if (!OpenPlainFileForReading(file, path))
        return false;
    return Read(file);
}

QString CVkDib::UnshownReason(const QString& path)
{
    // A file that cannot be read is left to the copy, which names why.
    QFile file;
    if (!OpenPlainFileForReading(file, path))
        return QString();
    // The 4 bytes after the file header hold the size of the information header, enough to tell
    // the formats apart before trying a full read.
    const QByteArray head = file.read(kFileHeaderSize + 4);
    if (head.size() < kFileHeaderSize + 4 || U16(head.constData()) != 0x4D42)
        return QStringLiteral("不是位图文件");
    if (const std::uint32_t size = U32(head.constData() + kFileHeaderSize); size != kInfoHeaderSize) {
        // Only the header sizes bitmaps are written with are another format; any other figure
        // is bytes that merely begin like a bitmap.
        static constexpr std::uint32_t kOtherFormats[] = {12, 16, 52, 56, 64, 108, 124};
        if (std::find(std::begin(kOtherFormats), std::end(kOtherFormats), size) == std::end(kOtherFormats))
            return QStringLiteral("位图文件不完整或已损坏");
        return QStringLiteral("位图的信息头为%1字节（%2格式），只能显示信息头为%3字节的位图")
            .arg(size)
            .arg(size < kInfoHeaderSize ? QStringLiteral("较旧的") : QStringLiteral("较新的"))
            .arg(kInfoHeaderSize);
    }
    // The check above has moved the position, and Read expects the bitmap to begin at the current
    // one.
    file.seek(0);
    CVkDib picture;
    return picture.Read(file) ? QString() : QStringLiteral("位图文件不完整或已损坏");
}

bool CVkDib::Read(QIODevice& file)
{
    // Cleared first, so a failed read leaves an empty object and not the previous picture.
    Clear();
    // The bitmap may begin in the middle of a stream; its data offset counts from here.
    const qint64 start = file.pos();
    const QByteArray fileHeader = file.read(kFileHeaderSize);
    if (fileHeader.size() < kFileHeaderSize || U16(fileHeader.constData()) != 0x4D42)
        return false;  // not a bitmap
    const QByteArray info = file.read(kInfoHeaderSize);
    if (info.size() < kInfoHeaderSize || U32(info.constData()) != kInfoHeaderSize)
        return false;  // another header than the 40-byte one
    const std::uint32_t fileSize = U32(fileHeader.constData() + 2);
    const std::uint32_t dataOffset = U32(fileHeader.constData() + 10);
    // A size no larger than the data offset leaves no pixel data to read.
    if (fileSize <= dataOffset)
        return false;

    QByteArray header = info;
    // Reads a full table's worth regardless of depth, so pixel bytes may come along; the seek
    // below sets the position for the real pixel data. Padding then gives the header a fixed
    // length of 1064 bytes, even at the end of a short file.
    QByteArray colors = file.read(kColorRoom);
    header += colors;
    header.resize(kInfoHeaderSize + kColorRoom, '\0');

    const qint64 dataSize = qint64(fileSize) - dataOffset;
    if (!file.seek(start + dataOffset))
        return false;
    QByteArray bits = file.read(dataSize);
    if (bits.isEmpty())
        return false;
    // Pixel data that ends early is filled with zero bytes up to the size the file states.
    bits.resize(dataSize, '\0');

    // Must be stored before the lines below, because GetBitCount and GetNumColors read m_header.
    m_header = header;
    m_bits = bits;
    const int bitCount = GetBitCount();
    const std::uint32_t compression = U32(m_header.constData() + 16);
    int colorBytes = 0;
    if (bitCount <= 8)
        colorBytes = 4 * GetNumColors();
    else if (compression == 3)
        colorBytes = 12;  // the three colour masks
    // The table cannot be larger than the gap between the headers and the pixels: a data offset of
    // 118 leaves 118 - 54 = 64 bytes. An offset below 54 would make this negative, so it is raised
    // to 0.
    colorBytes = std::min(colorBytes, int(dataOffset) - kFileHeaderSize - kInfoHeaderSize);
    colorBytes = std::max(colorBytes, 0);
    m_image = Decode(m_header, m_bits, colorBytes);
    if (m_image.isNull()) {
        Clear();
        return false;
    }
    CreatePalette();
    m_bAligned = true;
    return true;
}

QRgb CVkDib::PixelAt(int x, int y) const
{
    // Outside the picture the result is 0, which has no alpha and so differs from opaque black.
    if (m_image.isNull() || !m_image.rect().contains(x, y))
        return 0;
    return m_image.pixel(x, y);
}

void CVkDib::StretchDraw(QPainter& painter, int x, int y, int width, int height) const
{
    if (m_image.isNull())
        return;
    painter.drawImage(QRect(x, y, width, height), m_image);
}

void CVkDib::Draw(QPainter& painter, int x, int y) const
{
    StretchDraw(painter, x, y, GetWidth(), GetHeight());
}

int CVkDib::Paint(QPainter& painter, const QRect& dest, const QRect& source) const
{
    if (m_image.isNull())
        return 0;
    // Only the part of source inside the picture is drawn, unscaled, at the top left of dest; the
    // size of dest is not used. Rows 90 to 109 of a picture 100 rows high draw 10 rows, and that
    // number is returned.
    const QRect part = source.intersected(m_image.rect());
    if (part.isEmpty())
        return 0;
    painter.drawImage(dest.topLeft(), m_image, part);
    return part.height();
}

// --- CDib ---

bool CDib::OpenFile(const QString& path)
{
    QFile file;
    if (!OpenPlainFileForReading(file, path)) {
        VkMessageBox(QStringLiteral("打开文档失败。"), MB_KIND_UNUSABLE_FILE);
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReadImage(file);
    QGuiApplication::restoreOverrideCursor();
    // True says only that the file could be opened; ReadImage reports a bad picture itself and
    // leaves m_bValid false.
    return true;
}

bool CDib::ReadImage(QIODevice& file)
{
    // Reset first, so that each early return below leaves the object marked invalid.
    m_bValid = false;
    m_nBitCount = 0;
    const qint64 length = file.size();
    m_image = QByteArray();
    try {
        m_image.resize(qsizetype(length), '\0');
    } catch (const std::bad_alloc&) {
        m_image = QByteArray();
        VkMessageBox(QStringLiteral("不能给位图分配内存！"), MB_KIND_FAILED);
        return false;
    }
    // Asks for the size of the whole file, so the device has to stand at its beginning; from any
    // later position the read comes up short and fails.
    if (file.read(m_image.data(), length) < length) {
        VkMessageBox(QStringLiteral("读取位图文件时出现错误！"), MB_KIND_UNUSABLE_FILE);
        return false;
    }
    if (length < 2 || U16(m_image.constData()) != 0x4D42) {
        VkMessageBox(QStringLiteral("不是有效的位图文件！"), MB_KIND_UNUSABLE_FILE);
        return false;
    }
    // The depth lies 14 bytes into the information header. A file too short for both headers is
    // still accepted, with a depth of 0.
    if (length >= kFileHeaderSize + kInfoHeaderSize)
        m_nBitCount = U16(m_image.constData() + kFileHeaderSize + 14);
    m_bValid = true;
    return true;
}

bool CDib::WriteImage(QIODevice& file) const
{
    if (file.write(m_image) != m_image.size()) {
        VkMessageBox(QStringLiteral("写位图文件时出现错误！"), MB_KIND_FAILED);
        return false;
    }
    return true;
}

const char* CDib::GetBits() const
{
    // The offset field ends at byte 14, so shorter data cannot be asked for it. The pointer
    // returned leads into m_image and holds only until that changes.
    if (IsEmpty() || m_image.size() < kFileHeaderSize)
        return nullptr;
    const std::uint32_t offset = U32(m_image.constData() + 10);
    return offset < std::uint32_t(m_image.size()) ? m_image.constData() + offset : nullptr;
}

QImage CDib::CreateDeviceBitmap(QSize* size) const
{
    // Set to zero at once, so the caller gets an empty size with each null image.
    if (size)
        *size = QSize(0, 0);
    if (IsEmpty())
        return QImage();
    QImage image;
    if (!image.loadFromData(m_image, "BMP"))
        return QImage();
    // A two-colour picture is shown in pure black and white, index 0 black and index 1 white,
    // whatever colours its own table names.
    if (m_nBitCount == 1 && image.colorCount() == 2) {
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(255, 255, 255));
    }
    if (size)
        *size = image.size();
    return image;
}
