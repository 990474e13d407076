#include "data/VkFontHelper.h"

#include "platform/TextCodec.h"

#include <QPagedPaintDevice>

namespace {

const QChar kEsc(0x1B);
const QChar kFs(0x1C);

} // namespace

int CVkFontHelper::SplitEscCodedText(QString& text, std::int32_t* width)
{
    const QString in = text;
    const qint64 limit = width ? *width : 0;
    QString plain;
    qint64 kept = 0;
    qsizetype at = 0;
    while (at < in.size()) {
        if (in[at] == kEsc) {
            if (at + 1 >= in.size()) {
                ++at;
                break;
            }
            const QChar code = in[at + 1];
            qsizetype length = 1;
            if (code.unicode() <= u'I') {
                length = 2;
            } else if (code == u'O' || code == u'P' || code == u'Q') {
                const qsizetype fs = in.indexOf(kFs, at);
                length = fs < 0 ? 1 : fs - at + 1;
            }
            at += length;
            if (at >= in.size())
                break;
        }
        qsizetype end = in.indexOf(kEsc, at);
        if (end < 0)
            end = in.size();
        if (limit <= 0)
            break;
        QStringView run = QStringView(in).mid(at, end - at);
        const qint64 runWidth = Gb18030Width(run);
        bool cut = false;
        if (kept + runWidth > limit) {
            run = run.left(Gb18030CutIndex(run, int(limit - kept)));
            cut = true;
        }
        plain += run;
        kept += Gb18030Width(run);
        at += run.size();
        // A cut ends the text even short of the width: the next character does not fit.
        if (cut || kept >= limit)
            break;
    }
    text = plain;
    if (width)
        *width = std::int32_t(kept);
    return int(at);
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
    if (!dynamic_cast<const QPagedPaintDevice*>(device))
        return 1;
    const int millimetres = device->widthMM();
    if (millimetres <= 0)
        return 1;
    const int pixels = device->width() / (millimetres * 4);
    return pixels > 0 ? pixels : 1;
}
