#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// Font descriptions and colours are kept in the form the program stores them (print
// formats, report cells, font-spec strings) and turned into QFont / QColor where drawn.

// A colour as stored: 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int red, int green, int blue)
{
    return COLORREF(red & 0xFF) | (COLORREF(green & 0xFF) << 8) | (COLORREF(blue & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

inline QColor ColorFromColorref(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ColorrefFromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A font description with the stored fields; the face name is a text, not 32 bytes.
struct LOGFONT {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    QString lfFaceName;

    bool operator==(const LOGFONT&) const = default;
};

// The thirteen numeric fields of a font description by their stored order (0 height ... 12
// pitch and family; the face name, 13, is a text); 0 for any other number.
inline std::int32_t LogFontMember(const LOGFONT& f, int member)
{
    switch (member) {
    case 0: return f.lfHeight;
    case 1: return f.lfWidth;
    case 2: return f.lfEscapement;
    case 3: return f.lfOrientation;
    case 4: return f.lfWeight;
    case 5: return f.lfItalic;
    case 6: return f.lfUnderline;
    case 7: return f.lfStrikeOut;
    case 8: return f.lfCharSet;
    case 9: return f.lfOutPrecision;
    case 10: return f.lfClipPrecision;
    case 11: return f.lfQuality;
    case 12: return f.lfPitchAndFamily;
    default: return 0;
    }
}

// Sets one of them; the byte fields keep the low byte.
inline void SetLogFontMember(LOGFONT& f, int member, std::int32_t value)
{
    const auto byte = std::uint8_t(value & 0xFF);
    switch (member) {
    case 0: f.lfHeight = value; break;
    case 1: f.lfWidth = value; break;
    case 2: f.lfEscapement = value; break;
    case 3: f.lfOrientation = value; break;
    case 4: f.lfWeight = value; break;
    case 5: f.lfItalic = byte; break;
    case 6: f.lfUnderline = byte; break;
    case 7: f.lfStrikeOut = byte; break;
    case 8: f.lfCharSet = byte; break;
    case 9: f.lfOutPrecision = byte; break;
    case 10: f.lfClipPrecision = byte; break;
    case 11: f.lfQuality = byte; break;
    case 12: f.lfPitchAndFamily = byte; break;
    default: break;
    }
}
