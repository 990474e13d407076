#include "data/Pinyin.h"

#include "platform/TextCodec.h"

#include <cstring>

namespace {

// The GB2312 code of the first character of each next initial's range.
const unsigned char kBoundaries[][2] = {
    {0xB0, 0xA1}, // 啊
    {0xB0, 0xC5}, // 芭
    {0xB2, 0xC1}, // 擦
    {0xB4, 0xEE}, // 搭
    {0xB6, 0xEA}, // 蛾
    {0xB7, 0xA2}, // 发
    {0xB8, 0xC1}, // 噶
    {0xB9, 0xFE}, // 哈
    {0xBB, 0xF7}, // 击
    {0xBF, 0xA6}, // 喀
    {0xC0, 0xAC}, // 垃
    {0xC2, 0xE8}, // 妈
    {0xC4, 0xC3}, // 拿
    {0xC5, 0xB6}, // 哦
    {0xC5, 0xBE}, // 啪
    {0xC6, 0xDA}, // 期
    {0xC8, 0xBB}, // 然
    {0xC8, 0xF6}, // 撒
    {0xCB, 0xFA}, // 塌
    {0xCD, 0xDA}, // 挖
    {0xCE, 0xF4}, // 昔
    {0xD1, 0xB9}, // 压
    {0xD4, 0xD1}, // 匝
};
const char kLetters[] = "0ABCDEFGHJKLMNOPQRSTWXYZ";

// Byte order of the GB form, a shorter text that begins the other counting as lower.
bool GbLess(const QByteArray& text, const unsigned char (&boundary)[2])
{
    const qsizetype n = qMin<qsizetype>(text.size(), 2);
    const int c = std::memcmp(text.constData(), boundary, size_t(n));
    return c < 0 || (c == 0 && text.size() < 2);
}

} // namespace

int GetPinyinInitial(QStringView text)
{
    // The first character decides, unless it equals a boundary; two bytes hold either.
    const QByteArray gb = ToGb18030(text.left(2)).left(2);
    for (size_t i = 0; i < std::size(kBoundaries); ++i)
        if (GbLess(gb, kBoundaries[i]))
            return kLetters[i];
    return 'Z';
}

QString GetPinyinInitials(QStringView text)
{
    QString initials;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x80)
            continue;
        const int letter = GetPinyinInitial(text.mid(i));
        if (letter >= 'A')
            initials.append(QChar(letter));
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return initials;
}
