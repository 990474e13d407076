#include "ui/VkPrintDraw.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Pixel size measured against, large enough that rounding does not matter.
constexpr int kReferencePixels = 200;

} // namespace

QFont FontFromLogFont(const LOGFONT& logFont, const QPaintDevice* device)
{
    QFont font(logFont.lfFaceName);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(QFont::Weight(std::clamp(logFont.lfWeight > 0 ? int(logFont.lfWeight) : 400, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);

    int pixels = 0;
    if (logFont.lfHeight < 0) {
        pixels = -logFont.lfHeight;
    } else if (logFont.lfHeight > 0) {
        // A stored positive height is the whole cell; Qt sizes the em, so scale by the
        // face's own ratio of cell to em.
        font.setPixelSize(kReferencePixels);
        const QFontMetricsF metrics(font, device);
        const double cell = metrics.ascent() + metrics.descent();
        pixels = cell > 0 ? int(std::lround(logFont.lfHeight * kReferencePixels / cell)) : logFont.lfHeight;
        // Faces with bitmap sizes (the Ming faces at 12 to 16 pixels) do not scale in
        // proportion: of the sizes near the estimate, take the one whose cell is nearest the
        // asked height, so that a cell of 16 measures 16, not 15.
        const int estimate = pixels;
        int bestMiss = INT_MAX;
        for (int candidate = std::max(1, estimate - 2); candidate <= estimate + 2; ++candidate) {
            font.setPixelSize(candidate);
            const int miss = std::abs(FontCellHeight(font, device) - logFont.lfHeight);
            if (miss < bestMiss || (miss == bestMiss && candidate == estimate)) {
                bestMiss = miss;
                pixels = candidate;
            }
        }
    } else {
        const int dpi = device ? device->logicalDpiY() : 96;
        pixels = dpi * 12 / 72;
    }
    font.setPixelSize(std::max(1, pixels));
    return font;
}

int FontCellHeight(const QFont& font, const QPaintDevice* device)
{
    const QFontMetricsF metrics(font, device);
    return std::max(1, int(std::lround(metrics.ascent() + metrics.descent())));
}

void TextOutAt(QPainter& painter, int x, int y, const QString& text, int alignment)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    double left = x;
    if (alignment == TA_CENTER)
        left = x - metrics.horizontalAdvance(text) / 2.0;
    else if (alignment == TA_RIGHT)
        left = x - metrics.horizontalAdvance(text);
    painter.drawText(QPointF(left, y + metrics.ascent()), text);
}

void TextOutClipped(QPainter& painter, const QRect& clip, int x, int y, const QString& text, int alignment)
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    TextOutAt(painter, x, y, text, alignment);
    painter.restore();
}

void FillRule(QPainter& painter, const QRect& rule, const QColor& color)
{
    if (rule.isEmpty())
        return;
    painter.fillRect(rule, color);
    if (!dynamic_cast<const QPagedPaintDevice*>(painter.device()))
        return;
    // The print preview shows the printer's pixels scaled down, where a fill thinner than a
    // pixel can vanish and a thin pen fades: a hairline down the rule's middle is one whole
    // pixel at any scale, and on paper it lies inside the fill.
    painter.save();
    painter.setPen(QPen(color, 0));
    const QRectF r(rule);  // right and bottom are the exclusive edges here
    if (rule.width() >= rule.height())
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    else
        painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    painter.restore();
}
