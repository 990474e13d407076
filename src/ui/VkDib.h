#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

class QIODevice;
class QPainter;

// A Windows bitmap file (.bmp) read for a dialog's background picture: the 40-byte info
// header with room for 256 colour entries, the pixel rows as the file stores them (bottom
// row first), and the picture decoded for drawing. Files that are not bitmaps or carry
// another header than the 40-byte one are refused silently; the object stays empty.
class CVkDib {
public:
    CVkDib() = default;
    virtual ~CVkDib() = default;

    // Copies the rectangle `source` (top-down coordinates) of the picture 1:1 to `dest`'s
    // top-left corner; the number of rows drawn.
    virtual int Paint(QPainter& painter, const QRect& dest, const QRect& source) const;
    // The whole picture scaled into the rectangle.
    virtual void StretchDraw(QPainter& painter, int x, int y, int width, int height) const;
    // The whole picture at its own size.
    virtual void Draw(QPainter& painter, int x, int y) const;
    virtual bool Read(const QString& path);
    // Why the picture at the path cannot be shown (not a bitmap, a newer header), in the
    // operator's words; "" when it can or cannot be read at all.
    static QString UnshownReason(const QString& path);
    virtual bool Read(QIODevice& file);

    bool IsEmpty() const { return m_header.isEmpty(); }
    int GetWidth() const;
    int GetHeight() const;
    int GetBitCount() const;
    // The used-colours count of the header, or 2 to the bit count when that is 0.
    int GetNumColors() const;
    // The 1064-byte header block (info header and colour room); null when empty.
    const char* GetHeader() const { return m_header.isEmpty() ? nullptr : m_header.constData(); }
    const char* GetBits() const { return m_bits.isEmpty() ? nullptr : m_bits.constData(); }
    const char* GetColorTable() const { return m_header.isEmpty() ? nullptr : m_header.constData() + 40; }
    // 2, 16 or 256 for pictures of 1, 4 or 8 bits per pixel, else 0.
    int GetPaletteEntries() const;
    // The picture's colours for pictures of 8 bits or fewer; true when there are any.
    bool CreatePalette();
    const QList<QRgb>& GetPalette() const { return m_palette; }
    bool IsAligned() const { return m_bAligned; }
    // The decoded picture (null when empty).
    const QImage& GetImage() const { return m_image; }
    // The colour of the picture's pixel (top-down coordinates); invalid outside it.
    QRgb PixelAt(int x, int y) const;

private:
    void Clear();

    QByteArray m_header;  // 40-byte info header + 1024 bytes of colour table room
    QByteArray m_bits;    // pixel rows, bottom row first
    QList<QRgb> m_palette;
    bool m_bAligned = false;
    QImage m_image;
};

// A whole bitmap file held in memory, as the main frame's background picture is opened.
// Failures are reported with the system's messages and leave the picture empty.
class CDib {
public:
    CDib() = default;
    virtual ~CDib() = default;

    // Opens and reads the file; false when it cannot be opened ("打开文档失败。"). A file
    // that is not a bitmap is reported and still gives true, leaving the picture empty.
    bool OpenFile(const QString& path);
    bool ReadImage(QIODevice& file);
    bool WriteImage(QIODevice& file) const;

    bool IsEmpty() const { return m_image.isEmpty() || !m_bValid; }
    int GetImageSize() const { return int(m_image.size()); }
    int GetBitCount() const { return m_nBitCount; }
    const char* GetFileHeader() const { return IsEmpty() ? nullptr : m_image.constData(); }
    const char* GetInfoHeader() const { return IsEmpty() ? nullptr : m_image.constData() + 14; }
    const char* GetBits() const;

    // The picture for the screen: null and a size of (0, 0) when empty or undecodable. A
    // 1-bit picture comes out black and white whatever its two stored colours are.
    QImage CreateDeviceBitmap(QSize* size) const;

private:
    QByteArray m_image;
    int m_nBitCount = 0;
    bool m_bValid = false;
};
