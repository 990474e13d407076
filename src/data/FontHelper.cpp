/*
 * Cuts text that carries printer escape codes to a width, and supplies small text-cell, font and
 * device helpers. SplitEscCodedText hands the work to WalkEscCodedText, which skips the codes,
 * measures each character with Gb18030Width and reports both the width taken and the position
 * reached. EscCodeLength and WholeCharLength return at least 1, which keeps that walk moving.
 */
#include "data/VkFontHelper.h"

#include "platform/TextCodec.h"

#include <QPagedPaintDevice>

namespace {

const QChar kEsc(0x1B);
const QChar kFs(0x1C);

} // namespace

qsizetype CVkFontHelper::EscCodeLength(QStringView text, qsizetype at)
{
    const QChar code = at + 1 < text.size() ? text[at + 1] : QChar();
    if (code >= u'A' && code <= u'I')
        return 2;
    // These codes run through the next FS, which is counted in: ESC, P, two characters and FS make
    // 5. Without an FS only the ESC itself is skipped and the rest is text.
    if (code == u'O' || code == u'P' || code == u'Q') {
        const qsizetype fs = text.indexOf(kFs, at);
        return fs < 0 ? 1 : fs - at + 1;
    }
    return 1;
}

qsizetype CVkFontHelper::WholeCharLength(QStringView text, qsizetype at)
{
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

qsizetype CVkFontHelper::WalkEscCodedText(QStringView text, qint64 bytes, QString* plain, qint64* taken)
{
    qint64 kept = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == kEsc) {
            // Codes after the last character taken belong to the characters that follow:
            // they are passed only on the way to one that is taken (or to the end).
            if (kept > 0 && kept >= bytes)
                break;
            qsizetype end = at;
            // Takes adjoining codes as one run, so that the test below looks at the character
            // after the last of them.
            while (end < text.size() && text[end] == kEsc)
                end += EscCodeLength(text, end);
            // If the next character will not fit, the position stays before the codes, and the
            // following piece begins with them.
            if (kept > 0 && end < text.size()
                && kept + Gb18030Width(text.mid(end, WholeCharLength(text, end))) > bytes)
                break;
            at = end;
            continue;
        }
        const qsizetype length = WholeCharLength(text, at);
        const int width = Gb18030Width(text.mid(at, length));
        // A character is taken whole or not at all.
        if (kept + width > bytes)
            break;
        if (plain)
            plain->append(text.mid(at, length));
        kept += width;
        at += length;
    }
    if (taken)
        *taken = kept;
    return at;
}

int CVkFontHelper::SplitEscCodedText(QString& text, std::int32_t* width)
{
    // The walk reads a view of text, so the plain part is collected apart and assigned afterwards.
    // The returned position counts units of the original text, codes included.
    QString plain;
    qint64 kept = 0;
    const qsizetype consumed = WalkEscCodedText(text, width ? *width : 0, &plain, &kept);
    text = plain;
    if (width)
        *width = std::int32_t(kept);
    return int(consumed);
}

QString CVkFontHelper::GetTextCell(const QString& text, int row, int column)
{
    if (row < 0 || column < 0)
        return QString();
    const QStringList rows = text.split(u'\n');
    if (row >= rows.size())
        return QString();
    const QStringList cells = rows[row].split(u'\t');
    return column < cells.size() ? cells[column] : QString();
}

bool CVkFontHelper::GetPrinterPort(const QString&, QString& port)
{
    port.clear();
    return true;
}

void CVkFontHelper::GetDefaultLogFont(LOGFONT* font)
{
    if (!font)
        return;
    *font = LOGFONT{};
    font->lfHeight = 16;
    font->lfWeight = 400;
    font->lfCharSet = 134; // GB2312
    font->lfPitchAndFamily = 32;
    font->lfFaceName = QStringLiteral("宋体");
}

int PixelsPerQuarterMm(const QPaintDevice* device)
{
    // A null device fails the cast as well and gets 1.
    if (!dynamic_cast<const QPagedPaintDevice*>(device))
        return 1;
    const int millimetres = device->widthMM();
    if (millimetres <= 0)
        return 1;
    // Whole-number division rounds down: 4960 pixels over 210 mm give 4960 / 840 = 5.
    const int pixels = device->width() / (millimetres * 4);
    return pixels > 0 ? pixels : 1;
}
