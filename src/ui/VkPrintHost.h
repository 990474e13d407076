#pragma once

class CPrintInfo;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// The printer the print jobs print on, as the application keeps it: the paper chosen for a
// size, the orientation, the printer's minimum margins and the print dialog. The application
// installs its own (over its printer settings and paper selection; without a printer in the
// system it prints to PDF files); without a host there is no printer and the jobs say
// "未安装打印机！". Tests install one that prints to a PDF file.
class CVkPrintHost {
public:
    virtual ~CVkPrintHost();

    // Chooses the printer's paper for a size in 0.1 mm, given as the portrait pair; the
    // printer's resolution (dots per inch) goes to resolution[0] and [1] when not null.
    // False when there is no printer.
    virtual bool SetPaperSize(int width, int length, int* resolution) = 0;
    // The printer prepared by SetPaperSize; null before it or without a printer.
    virtual QPrinter* GetPrinter() = 0;
    virtual void SetPrintOrientation(bool landscape) = 0;
    // The printer's minimum margins in 0.1 mm (horizontal, vertical), as SetPaperSize found them.
    virtual int GetMinPrintMarginX() const = 0;
    virtual int GetMinPrintMarginY() const = 0;

    // The print dialog on the printer, with the page range offered and preset to
    // minimum..maximum, and the copies; the chosen range comes back in info, the copies in the
    // printer. False when the operator cancels. The base shows QPrintDialog.
    virtual bool ShowPrintDialog(QPrinter& printer, CPrintInfo& info, QWidget* parent);
    // After the print dialog: when the printer writes a file (the dialog's print to file, the
    // PDF printer), asks for its name, offering the one the printer has. False when the
    // operator cancels; other printers go on. The base asks with the program's file prompt.
    virtual bool ChooseOutputFile(QPrinter& printer, QWidget* parent);
    // Runs a prepared preview dialog. The base runs it modally.
    virtual void RunPreview(QPrintPreviewDialog& dialog);
    // True when there is no printer to choose, only PDF files: even printing directly then
    // shows the print dialog, which offers the PDF printer. The base has a printer.
    virtual bool PrintsToFileOnly() const { return false; }
};

// Installs the printer the jobs use (null: none). The caller keeps it alive while installed.
void SetPrintHost(CVkPrintHost* host);
CVkPrintHost* GetPrintHost();
