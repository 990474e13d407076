#pragma once

#include "platform/GdiTypes.h"

#include <QList>
#include <QString>
#include <cstdint>

class CPrintInfo;
class CVkCardPageSet;
class QPaintDevice;
class QPainter;

// A rectangle as the card computes it: right and bottom are the far edges (not the last
// pixel), as the lines of a cell are drawn on them.
struct CVkCardRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const CVkCardRect&) const = default;
};

// True on a printer or a print preview's page, false on the screen or an image.
bool IsPrintingDevice(const QPaintDevice* device);

// One cell of a printable card: a text ("\" starts a new line) in a rectangle of card units,
// with single (1) or double (2) lines on each side, an alignment (0 left, 2 right, 6 centre)
// and whether overlay printing prints its text. By default only the left and top lines are
// drawn, so neighbours share one line; the cells on the right and bottom edges set theirs.
class CVkCardCell {
public:
    // Every field at its default (the member initialisers below).
    CVkCardCell() = default;

    void Reset();
    // In the order the card builders pass them.
    void Set(const QString& text, int left, int top, int right, int bottom, int leftBorder, int topBorder,
             int rightBorder, int bottomBorder, int overlay, int caption, int reserved1, int alignment, int reserved2,
             int reserved3, int reserved4, int reserved5);
    // A title: no lines, not printed in overlay printing, `height` units tall.
    void MakeTitle(int height, const QString& text);
    // Draws the cell in the rectangle (device pixels) with a font already sized for the device.
    // Overlay counts only on a printing device: no lines, and only overlay-flagged texts.
    void Draw(QPainter& dc, const CVkCardRect& rect, const LOGFONT& font, COLORREF colour, bool overlay) const;

    QString m_strText;
    std::int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    std::int32_t m_nLeftBorder = 1, m_nTopBorder = 1, m_nRightBorder = 0, m_nBottomBorder = 0;
    std::int32_t m_nCaption = 1;
    // Stored with every cell; nothing reads them.
    std::int32_t m_nReserved1 = 1, m_nReserved2 = 0, m_nReserved3 = 2, m_nReserved4 = 2, m_nReserved5 = 1;
    std::int32_t m_nAlignment = 6;
    std::int32_t m_nOverlay = 1;
};

// A printable card: a title above a block of cells, stretched independently across and down
// to fill the screen area (pixels) or the printable part of the paper (0.1 mm, less the
// margins). One drawing code serves screen, printer and preview.
class CVkCardSheet {
public:
    CVkCardSheet();

    // The smallest rectangle holding every cell; all zero without cells.
    CVkCardRect GetBounds() const;
    // The bounds and the screen scales.
    void Layout();
    // Takes the stored page settings of the key from the personal settings database.
    void LoadPageSet(std::int32_t key, int titleHeight, const QString& defaultTitle);
    // The page-settings dialog; true when confirmed (the caller lays the card out again).
    bool EditPageSet();
    // Title and cells, on the screen or a printing device.
    void Draw(QPainter& dc, bool overlay) const;
    // Where Draw places the title (titleOnly) or cell i on the screen.
    CVkCardRect GetCellRect(int index, bool titleOnly) const;
    // The paper, orientation and print scales for a print or preview; false without a printer.
    bool PreparePrinting(CPrintInfo& info);

    // Draw's placement on the screen or on paper (after PreparePrinting).
    CVkCardRect TitleRect(bool printing) const;
    CVkCardRect CellRect(int index, bool printing) const;
    // The paper margins less the printer's unprintable border, in 0.1 mm.
    void GetPrintMargins(int& left, int& top, int& right, int& bottom) const;

    QList<CVkCardCell> m_cells;
    CVkCardCell m_title;
    std::int32_t m_nScreenMarginLeft = 10, m_nScreenMarginTop = 10, m_nScreenMarginRight = 10,
                 m_nScreenMarginBottom = 10;
    std::int32_t m_nPaperMarginLeft = 200, m_nPaperMarginTop = 200, m_nPaperMarginRight = 200,
                 m_nPaperMarginBottom = 200;
    std::int32_t m_nScreenWidth = 790, m_nScreenHeight = 470;
    // As printed: exchanged when landscape.
    std::int32_t m_nPaperWidth = 2100, m_nPaperLength = 2970;
    COLORREF m_titleColour = 0, m_bodyColour = 0;
    CVkCardRect m_bounds;
    LOGFONT m_titleFont, m_bodyFont;
    std::int32_t m_nLandscape = 0;
    double m_fScreenScaleX = 0.0, m_fScreenScaleY = 0.0;
    double m_fPrintScaleX = 0.0, m_fPrintScaleY = 0.0;
    double m_fPixelsPerTenthMmX = 1.0, m_fPixelsPerTenthMmY = 1.0;
    double m_fPrintFontFactor = 1.0;
    std::int32_t m_nKey = 0;
    // The printer's unprintable border across and down (0.1 mm), as the paper choice found it.
    std::int32_t m_nUnprintableX = 0, m_nUnprintableY = 0;

private:
    // Margins, colours, fonts and orientation of page settings.
    void TakePrintSettings(const CVkCardPageSet& set);
};
