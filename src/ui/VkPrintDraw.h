#pragma once

#include "platform/GdiTypes.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;

// Drawing with stored font descriptions on a printer or any paint device, in device pixels.

// The font of a description whose lfHeight is already in the device's pixels: a positive
// height is the character cell (ascent plus descent), a negative one the character height
// alone, 0 a 12-point default. Face names go through the application's substitutions.
QFont FontFromLogFont(const LOGFONT& font, const QPaintDevice* device);
// The cell height of a font on a device (ascent plus descent, at least 1).
int FontCellHeight(const QFont& font, const QPaintDevice* device);

// Text alignments of a drawn text relative to its reference x: left edge, right edge, centre.
enum : int { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6 };

// Draws a text whose cell top lies at y, aligned on x, in the painter's font and pen.
void TextOutAt(QPainter& painter, int x, int y, const QString& text, int alignment = TA_LEFT);
// The same, clipped to a rectangle.
void TextOutClipped(QPainter& painter, const QRect& clip, int x, int y, const QString& text, int alignment);

// Paints a rule, given as the rectangle of device pixels it covers. On paper (a printer, and
// the print preview that shows the printer's pixels scaled down) a rule keeps at least one
// pixel at any scale; elsewhere the rectangle is filled.
void FillRule(QPainter& painter, const QRect& rule, const QColor& color);
