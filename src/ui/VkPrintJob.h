#pragma once

#include "data/VkPrintField.h"

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

class JetDb;
class QPaintDevice;
class QPainter;
class QPrinter;

// Commands a print job runs with: print with the print dialog, print on the printer directly.
enum : unsigned { ID_FILE_PRINT = 57607, ID_FILE_PRINT_DIRECT = 57608 };

// What one print run knows: direct or through the dialog, the page range the job allows
// (minimum..maximum) and the one chosen (from..to), the page being printed, its drawing
// rectangle in device pixels, and whether to go on.
class CPrintInfo {
public:
    void SetMinPage(int page) { m_nMinPage = page; }
    void SetMaxPage(int page) { m_nMaxPage = page; }
    int GetMinPage() const { return m_nMinPage; }
    int GetMaxPage() const { return m_nMaxPage; }
    int GetFromPage() const { return m_nFromPage; }
    int GetToPage() const { return m_nToPage; }

    bool m_bDirect = false;
    bool m_bPreview = false;
    bool m_bContinuePrinting = true;
    int m_nMinPage = 1;
    int m_nMaxPage = 0xFFFF;
    int m_nFromPage = 1;
    int m_nToPage = 0xFFFF;
    int m_nCurPage = 1;
    QRect m_rectDraw;
};

// Printing outside the document windows: the page loop of a print run (prepare, print
// dialog, begin, pages, end) for anything, by default one page of print fields placed in
// 0.1 mm from the printable area's top left. Derived jobs draw their own pages.
//
// Build it on the stack, set paper and fields, call Print once (or PrintPreview).
class CVkPrintJob {
public:
    CVkPrintJob();
    virtual ~CVkPrintJob();
    CVkPrintJob(const CVkPrintJob&) = delete;
    CVkPrintJob& operator=(const CVkPrintJob&) = delete;

    // Paper of a stored layout (row 0 of cs); unchanged when the layout has none.
    void LoadPaperSize(std::int32_t cs, JetDb* db);
    void SavePaperSize(std::int32_t cs, JetDb* db);

    // Prints with ID_FILE_PRINT (print dialog) or ID_FILE_PRINT_DIRECT (no dialog). True
    // when the document was printed to its end.
    virtual bool Print(unsigned commandId);
    // The same pages in the print preview window, drawn by the same code.
    bool PrintPreview();

    // The steps of a print run, in their order.
    virtual bool OnPreparePrinting(CPrintInfo& info);
    virtual bool DoPreparePrinting(CPrintInfo& info);
    virtual void OnPrepareDC(QPainter& dc, CPrintInfo& info);
    // Before the first page; the device is the printer (its resolution is known).
    virtual void OnBeginPrinting(QPaintDevice& device, CPrintInfo& info);
    virtual void OnPrint(QPainter& dc, CPrintInfo& info);
    virtual void OnEndPrinting(QPaintDevice& device, CPrintInfo& info);

    // Draws one field: its lines centred on y, at x, in its font.
    void PrintField(QPainter& dc, CVkPrintField field);

    // Device pixels per 0.1 mm of a device.
    static double PixelsPerTenthMmX(const QPaintDevice* device);
    static double PixelsPerTenthMmY(const QPaintDevice* device);

    std::int32_t m_nPaperWidth = 2100;
    std::int32_t m_nPaperHeight = 2970;
    QList<CVkPrintField> m_fields;

private:
    // Pages from..to of the printer on an open painter; false when the job stopped on a
    // failure or an abort.
    bool PrintPages(QPainter& painter, QPrinter& printer, CPrintInfo& info);
    // The whole document on a printer: begin, pages, end. Shows the failure to start.
    bool RunDocument(QPrinter& printer, CPrintInfo& info);
};
