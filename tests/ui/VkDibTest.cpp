/*
 * Reads bitmap files with CVkDib and CDib and compares sizes, palettes and single pixels with the
 * pictures they were made from. The files are written into a temporary folder, either by Qt's BMP
 * writer or byte by byte where the file has to be broken. CVkDib reports a refused file by its
 * return value and an empty picture, while CDib also tells the operator, which PromptScript
 * records. Drawing goes to a QImage canvas, so its results can be read back pixel by pixel.
 */
#include "platform/Prompt.h"
#include "support/TempDir.h"
#include "ui/VkDib.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QString WriteImage(const TempDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.file(name);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

QImage Indexed8()
{
    // Five bytes make a row, which BMP pads to eight, so a reader that ignores the padding shifts
    // the later rows. The two coloured corners show a picture that is upside down or mirrored.
    QImage image(5, 3, QImage::Format_Indexed8);
    image.setColorCount(20);  // more than 16, so the file has 8 bits per pixel
    image.setColor(0, qRgb(255, 0, 0));
    image.setColor(1, qRgb(0, 255, 0));
    image.setColor(2, qRgb(0, 0, 255));
    image.fill(0);
    image.setPixel(4, 0, 2);  // top right blue
    image.setPixel(0, 2, 1);  // bottom left green
    return image;
}

QString WriteBytes(const TempDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.file(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed when the local object goes out of scope, so the bytes are on disk before
    // the caller opens the path.
    return file.fileName();
}

TEST(VkDib, ATrueColourPictureHasNoPaletteAndKeepsItsPixels)
{
    TempDir dir;
    QImage image(4, 2, QImage::Format_RGB888);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(3, 0, qRgb(200, 100, 50));
    CVkDib dib;
    ASSERT_TRUE(dib.Read(WriteImage(dir, "a.bmp", image)));
    EXPECT_EQ(dib.GetWidth(), 4);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_TRUE(dib.GetPalette().isEmpty());
    EXPECT_TRUE(dib.IsAligned());
    EXPECT_NE(dib.GetHeader(), nullptr);
    EXPECT_EQ(QColor(dib.PixelAt(3, 0)), QColor(200, 100, 50));
    EXPECT_EQ(QColor(dib.PixelAt(0, 1)), QColor(10, 20, 30));
}

TEST(VkDib, AnEightBitPictureGetsItsOwnPaletteAndDrawsThroughIt)
{
    TempDir dir;
    CVkDib dib;
    ASSERT_TRUE(dib.Read(WriteImage(dir, "p.bmp", Indexed8())));
    EXPECT_EQ(dib.GetBitCount(), 8);
    // The picture uses the indices 0 to 2; the size is checked first because entry 2 is read next.
    ASSERT_GE(dib.GetPalette().size(), 3);
    EXPECT_EQ(dib.GetPalette()[2], qRgb(0, 0, 255));

    QImage canvas(10, 6, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The stretched picture fills the canvas at twice its size, then the plain one covers its top
    // left 5 by 3 pixels. Pixel (9, 0) still shows the stretched corner. Pixel (0, 2) is green
    // only from the plain drawing, since stretched it would fall on the red second row.
    dib.StretchDraw(painter, 0, 0, 10, 6);
    dib.Draw(painter, 0, 0);
    painter.end();
    EXPECT_EQ(QColor(canvas.pixel(9, 0)), QColor(0, 0, 255));   // stretched top right
    EXPECT_EQ(QColor(canvas.pixel(0, 2)), QColor(0, 255, 0));   // drawn 1:1, bottom left
    EXPECT_EQ(QColor(canvas.pixel(1, 1)), QColor(255, 0, 0));
}

TEST(VkDib, PaintCopiesARectangleAndCountsItsRows)
{
    TempDir dir;
    CVkDib dib;
    ASSERT_TRUE(dib.Read(WriteImage(dir, "p.bmp", Indexed8())));
    QImage canvas(5, 5, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The target rectangle comes first, then the source: columns 3 and 4 land on 0 and 1, so the
    // blue pixel (4, 0) appears at (1, 0). The result is the number of rows copied.
    EXPECT_EQ(dib.Paint(painter, QRect(0, 0, 2, 2), QRect(3, 0, 2, 2)), 2);
    painter.end();
    EXPECT_EQ(QColor(canvas.pixel(1, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(canvas.pixel(3, 3)), QColor(Qt::white));
}

TEST(VkDib, RefusedFilesLeaveThePictureEmpty)
{
    TempDir dir;
    // An OS/2 picture: a 12-byte core header.
    QByteArray os2(14 + 12 + 6 + 4, '\0');
    // The file header is written by hand, little-endian: the letters BM at 0, the file size at 2,
    // the offset of the pixels at 10. The size of the information header follows at 14.
    qToLittleEndian<quint16>(0x4D42, os2.data());
    qToLittleEndian<quint32>(quint32(os2.size()), os2.data() + 2);
    qToLittleEndian<quint32>(14 + 12 + 6, os2.data() + 10);
    qToLittleEndian<quint32>(12, os2.data() + 14);
    // A bitmap whose size field is not beyond its data offset.
    QByteArray shortSize(64, '\0');
    qToLittleEndian<quint16>(0x4D42, shortSize.data());
    // The size field and the data offset are both 54, that is 14 plus 40, so by its own header the
    // file has no pixel bytes.
    qToLittleEndian<quint32>(54, shortSize.data() + 2);
    qToLittleEndian<quint32>(54, shortSize.data() + 10);
    qToLittleEndian<quint32>(40, shortSize.data() + 14);

    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"text.bmp", QByteArray("not a picture at all")},
        {"empty.bmp", QByteArray()},
        {"os2.bmp", os2},
        {"short.bmp", shortSize},
    };
    for (const auto& c : cases) {
        CVkDib dib;
        // A good picture is loaded first, so the refused file has to clear it; an object that was
        // empty from the start would prove nothing.
        ASSERT_TRUE(dib.Read(WriteImage(dir, "good.bmp", Indexed8())));
        EXPECT_FALSE(dib.Read(WriteBytes(dir, c.name, c.bytes))) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib.GetHeader(), nullptr) << c.name;
        EXPECT_EQ(dib.GetWidth(), 0) << c.name;
    }
    CVkDib missing;
    EXPECT_FALSE(missing.Read(dir.file("none.bmp")));
}

TEST(Dib, AMonochromePictureBecomesBlackAndWhiteWhateverItsColours)
{
    TempDir dir;
    QImage mono(8, 1, QImage::Format_Mono);
    mono.setColorCount(2);
    // Red and blue would show if the file's own colours were used. Index 0 has to come out black
    // and index 1 white.
    mono.setColor(0, qRgb(255, 0, 0));
    mono.setColor(1, qRgb(0, 0, 255));
    mono.fill(0);
    mono.setPixel(7, 0, 1);
    const QString path = WriteImage(dir, "mono.bmp", mono);

    PromptScript prompts;
    CDib dib;
    ASSERT_TRUE(dib.OpenFile(path));
    EXPECT_EQ(dib.GetBitCount(), 1);
    QSize size;
    const QImage device = dib.CreateDeviceBitmap(&size);
    EXPECT_EQ(size, QSize(8, 1));
    EXPECT_EQ(QColor(device.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(device.pixel(7, 0)), QColor(Qt::white));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(Dib, FilesThatCannotBeUsedAreReportedOnce)
{
    TempDir dir;
    const QString other = WriteBytes(dir, "other.bmp", QByteArray("GIF89a......"));
    {
        PromptScript prompts;
        CDib dib;
        // True, because the file could be opened; that it is no bitmap is told by the message. The
        // missing file further down gives false instead.
        EXPECT_TRUE(dib.OpenFile(other));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("不是有效的位图文件！")});
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_OK));
        // A file that cannot be used, with the icon of its kind, never the information icon.
        EXPECT_EQ(MessageBoxIconKind(prompts.shown()[0].style), unsigned(MB_ICONERROR));
        // Starts at 5 by 5 so that the reset to 0 by 0 can be seen.
        QSize size(5, 5);
        EXPECT_TRUE(dib.CreateDeviceBitmap(&size).isNull());
        EXPECT_EQ(size, QSize(0, 0));
    }
    {
        PromptScript prompts;
        CDib dib;
        EXPECT_FALSE(dib.OpenFile(dir.file("missing.bmp")));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("打开文档失败。")});
        EXPECT_TRUE(dib.IsEmpty());
    }
}

TEST(Dib, WriteImageWritesTheWholeFile)
{
    TempDir dir;
    const QString path = WriteImage(dir, "p.bmp", Indexed8());
    CDib dib;
    ASSERT_TRUE(dib.OpenFile(path));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(dib.WriteImage(buffer));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same as the file, so its file header is written too and not just the
    // picture.
    EXPECT_EQ(buffer.data(), file.readAll());
}

} // namespace
