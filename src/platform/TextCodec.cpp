/*
 * Converts between QString and GB18030 and measures texts in GB18030 bytes. Width and cut share
 * one walk over code points, which takes each width from a table built at first need, so measuring
 * a text does not encode it. Gb18030WholeLength works on bytes already encoded and needs no table.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <climits>
#include <bitset>
#include <mutex>

namespace {

const char* const kCodecName = "GB18030";

// One bit per BMP code point: set when GB18030 writes it in two bytes (the GBK range).
// Built once by encoding the whole BMP in one call and walking the bytes.
const std::bitset<0x10000>& TwoByteTable()
{
    static std::bitset<0x10000> table;
    static std::once_flag once;
    std::call_once(once, [] {
        QString all;
        all.reserve(0x10000);
        // ASCII is left out, its width being known without the table. Surrogates must be left out:
        // they are no characters, and the walk below pairs each QChar with its own bytes.
        for (char32_t c = 0x80; c < 0x10000; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                all.append(QChar(char16_t(c)));
        QStringEncoder encoder(kCodecName);
        const QByteArray bytes = encoder.encode(all);
        qsizetype at = 0;
        for (QChar ch : std::as_const(all)) {
            // A digit as second byte marks the four-byte form: 0x81 0x30 starts four bytes, 0xD6
            // 0xD0 is a whole character of two.
            const qsizetype len = (at + 1 < bytes.size() && uchar(bytes[at]) >= 0x81
                                   && uchar(bytes[at + 1]) >= 0x30 && uchar(bytes[at + 1]) <= 0x39)
                                      ? 4 : (uchar(bytes[at]) < 0x80 ? 1 : 2);
            if (len == 2)
                table.set(ch.unicode());
            at += len;
        }
    });
    return table;
}

// Walks the code points of a text; for each calls f(width, endIndex) and stops when f
// returns false.
template <typename F>
void ForEachChar(QStringView text, F f)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        qsizetype next = i + 1;
        char32_t cp = c.unicode();
        // Only a proper pair is joined; a lone surrogate goes on by itself and counts four bytes,
        // as ToGb18030 writes it.
        if (c.isHighSurrogate() && next < text.size() && text[next].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[next]);
            ++next;
        }
        if (!f(Gb18030CharWidth(cp), next))
            return;
        i = next;
    }
}

} // namespace

QByteArray ToGb18030(QStringView text)
{
    QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
    bool lone = false;
    for (qsizetype i = 0; i < text.size() && !lone; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            lone = text[i].isSurrogate();
    }
    if (!lone)
        return encoder.encode(text);
    // A lone surrogate is no character: it becomes U+FFFD, never a dropped or odd byte.
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(text[i]).append(text[i + 1]);
            ++i;
        } else {
            clean.append(text[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : text[i]);
        }
    }
    return encoder.encode(clean);
}

QString FromGb18030(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

int Gb18030CharWidth(char32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch >= 0x10000)
        return 4;
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return 4; // a lone surrogate is written as U+FFFD
    return TwoByteTable().test(ch) ? 2 : 4;
}

int Gb18030Width(QStringView text)
{
    qint64 width = 0;
    ForEachChar(text, [&](int w, qsizetype) { width += w; return true; });
    // Summed in 64 bits and held at INT_MAX, so a huge text cannot give a negative width.
    return int(qMin<qint64>(width, INT_MAX));
}

qsizetype Gb18030CutIndex(QStringView text, int width)
{
    qsizetype cut = 0;
    qint64 used = 0;
    ForEachChar(text, [&](int w, qsizetype end) {
        // For "中文" and width 3, the first character uses 2, the second would make 4, so the cut
        // stays at index 1. A width of zero or less cuts at 0.
        if (used + w > width)
            return false;
        used += w;
        cut = end;
        return true;
    });
    return cut;
}

QString CutToGb18030Width(QStringView text, int width)
{
    return text.left(Gb18030CutIndex(text, width)).toString();
}

qsizetype Gb18030WholeLength(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const uchar b = uchar(bytes[at]);
        qsizetype len = 1;
        if (b >= 0x80) {
            len = 2;
            if (at + 1 < bytes.size() && uchar(bytes[at + 1]) >= 0x30 && uchar(bytes[at + 1]) <= 0x39)
                len = 4;
        }
        // For 0xD6 0xD0 0xCE the walk stands at 2, needs two bytes and finds one, so 2 is
        // returned.
        if (at + len > bytes.size())
            break;
        at += len;
    }
    return at;
}
