#include "ui/VkPrintJob.h"

#include "data/VkFontHelper.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/VkDlg.h"
#include "ui/VkPrintDraw.h"
#include "ui/VkPrintHost.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------- print host

namespace {

CVkPrintHost* g_printHost = nullptr;

// The main window stays disabled while a document prints, and is enabled again however the
// run ends, with the keyboard back where the person left it: disabling the window takes the
// focus from the widget that had it, and enabling it gives the focus to no one.
class MainWindowDisabled {
public:
    explicit MainWindowDisabled(bool active) : m_window(active ? GetMainWindow() : nullptr)
    {
        if (m_window && m_window->isEnabled()) {
            m_focus = m_window->focusWidget();
            m_window->setEnabled(false);
        } else {
            m_window = nullptr;
        }
    }
    ~MainWindowDisabled() { Release(); }
    void Release()
    {
        if (m_window) {
            m_window->setEnabled(true);
            if (m_focus && !m_window->focusWidget() && m_focus->isVisible() && m_focus->isEnabled())
                m_focus->setFocus(Qt::OtherFocusReason);
        }
        m_window = nullptr;
    }

private:
    QWidget* m_window;
    QPointer<QWidget> m_focus;
};

// Keeps the print dialog's own output file row hidden (the dialog shows it again whenever it
// is shown) and points it at a scratch file, which the dialog only checks and never writes.
class FileRowHider : public QObject {
public:
    explicit FileRowHider(QDialog& dialog) : m_dialog(dialog)
    {
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(QDir::temp().filePath(
                QStringLiteral("zelquin-print-%1.pdf").arg(QCoreApplication::applicationPid())));
        dialog.installEventFilter(this);
    }
    ~FileRowHider() override { m_dialog.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show)
            for (const char* name : {"filename", "lOutput", "fileBrowser"})
                if (auto* widget = m_dialog.findChild<QWidget*>(QString::fromLatin1(name)))
                    widget->hide();
        return false;
    }

private:
    QDialog& m_dialog;
};

// The file a print to file proposes: the active document window's name, in the folder of the
// file named last; without a document window the file named last, or "Output.pdf".
QString ProposedOutputFile(const QString& named)
{
    QString title;
    if (QWidget* main = GetMainWindow())
        if (auto* area = main->findChild<QMdiArea*>(); area && area->activeSubWindow())
            title = area->activeSubWindow()->windowTitle().remove(QStringLiteral("[*]"));
    // Characters a file name cannot hold, or that a file chooser reads as a pattern.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : title)
        if (forbidden.contains(c))
            c = u' ';
    title = title.simplified();
    if (title.isEmpty())
        return named.isEmpty() ? QStringLiteral("Output.pdf") : named;
    const QString file = title + QStringLiteral(".pdf");
    const QFileInfo last(named);
    return named.isEmpty() || last.path() == u"." ? file : last.dir().filePath(file);
}

} // namespace

CVkPrintHost::~CVkPrintHost() = default;

bool CVkPrintHost::ShowPrintDialog(QPrinter& printer, CPrintInfo& info, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(info.GetMinPage(), info.GetMaxPage());
    dialog.setFromTo(info.GetMinPage(), info.GetMaxPage());
    // The paper is the document's, set by its page setup: the dialog, which turns a size it
    // does not list into one it does, keeps to the choice of printer, range and copies.
    const QPageLayout paper = printer.pageLayout();
    // The file of a print to file is asked after the dialog (ChooseOutputFile), offering the
    // name the printer had: the dialog's own file row, which would ask about replacing that
    // file before the prompt asks again, is not shown and names a scratch file never written.
    const QString named = printer.outputFileName();
    FileRowHider hider(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.setPageLayout(paper);
    // An empty name would turn the printer back into the system's own.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(named.isEmpty() ? QStringLiteral("Output.pdf") : named);
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info.m_nFromPage = printer.fromPage();
        info.m_nToPage = printer.toPage();
    } else {
        info.m_nFromPage = info.GetMinPage();
        info.m_nToPage = info.GetMaxPage();
    }
    return true;
}

bool CVkPrintHost::ChooseOutputFile(QPrinter& printer, QWidget* parent)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return true;
    const QString file = PromptForFile(FileChoice::Save, QStringLiteral("印出到文件"),
                                       ProposedOutputFile(printer.outputFileName()),
                                       QStringLiteral("PDF文件 (*.pdf)|*.pdf|所有文件 (*.*)|*.*||"), parent);
    if (file.isEmpty())
        return false;
    // The file box asked about replacing a file; a year file is asked about as one, and one in
    // use is never printed over.
    if (!MayWriteOver(file, QStringLiteral("打印到文件失败！")))
        return false;
    printer.setOutputFileName(file);
    return true;
}

void CVkPrintHost::RunPreview(QPrintPreviewDialog& dialog)
{
    dialog.exec();
}

void SetPrintHost(CVkPrintHost* host)
{
    g_printHost = host;
}

CVkPrintHost* GetPrintHost()
{
    return g_printHost;
}

// ---------------------------------------------------------------- CVkPrintJob

CVkPrintJob::CVkPrintJob() = default;
CVkPrintJob::~CVkPrintJob() = default;

void CVkPrintJob::LoadPaperSize(std::int32_t cs, JetDb* db)
{
    LoadLayoutPaperSize(cs, db, m_nPaperWidth, m_nPaperHeight);
}

void CVkPrintJob::SavePaperSize(std::int32_t cs, JetDb* db)
{
    SaveLayoutPaperSize(cs, db, m_nPaperWidth, m_nPaperHeight);
}

double CVkPrintJob::PixelsPerTenthMmX(const QPaintDevice* device)
{
    return device ? device->logicalDpiX() / 254.0 : 96 / 254.0;
}

double CVkPrintJob::PixelsPerTenthMmY(const QPaintDevice* device)
{
    return device ? device->logicalDpiY() / 254.0 : 96 / 254.0;
}

bool CVkPrintJob::OnPreparePrinting(CPrintInfo& info)
{
    CVkPrintHost* host = GetPrintHost();
    int resolution[2] = {0, 0};
    if (!host || !host->SetPaperSize(m_nPaperWidth, m_nPaperHeight, resolution)) {
        VkMessageBox(QStringLiteral("未安装打印机！"), MB_ICONERROR);
        return false;
    }
    info.SetMinPage(1);
    info.SetMaxPage(1);
    return DoPreparePrinting(info);
}

bool CVkPrintJob::DoPreparePrinting(CPrintInfo& info)
{
    if (info.GetMaxPage() < info.GetMinPage())
        info.SetMaxPage(info.GetMinPage());
    CVkPrintHost* host = GetPrintHost();
    QPrinter* printer = host ? host->GetPrinter() : nullptr;
    if (!printer)
        return false;
    // Printing directly takes the printer as it stands; with none in the system but the PDF
    // printer, the print dialog offers that one as it does for any print.
    if (info.m_bPreview || (info.m_bDirect && !host->PrintsToFileOnly())) {
        info.m_nFromPage = info.GetMinPage();
        info.m_nToPage = info.GetMaxPage();
        return true;
    }
    return host->ShowPrintDialog(*printer, info, GetMainWindow());
}

void CVkPrintJob::OnPrepareDC(QPainter&, CPrintInfo&) {}
void CVkPrintJob::OnBeginPrinting(QPaintDevice&, CPrintInfo&) {}
void CVkPrintJob::OnEndPrinting(QPaintDevice&, CPrintInfo&) {}

void CVkPrintJob::OnPrint(QPainter& dc, CPrintInfo&)
{
    for (const CVkPrintField& field : m_fields)
        PrintField(dc, field);
}

void CVkPrintJob::PrintField(QPainter& dc, CVkPrintField field)
{
    const double xScale = PixelsPerTenthMmX(dc.device());
    const double yScale = PixelsPerTenthMmY(dc.device());
    LOGFONT logFont;
    CVkFontHelper::GetDefaultLogFont(&logFont);
    logFont.lfHeight = std::int32_t(field.m_nHeight * yScale * 2.5394735772853);
    logFont.lfWeight = field.m_nWeight;
    logFont.lfItalic = std::uint8_t(field.m_nItalic);
    logFont.lfUnderline = std::uint8_t(field.m_nUnderline);
    logFont.lfFaceName = field.m_strFaceName;

    dc.save();
    const QFont font = FontFromLogFont(logFont, dc.device());
    dc.setFont(font);
    const int x = int(field.m_nX * xScale);
    const int y = int(field.m_nY * yScale);
    const int lineHeight = FontCellHeight(font, dc.device());
    QStringList lines;
    const int count = field.SplitLines(lines);
    int top = y - ((count - 1) * lineHeight) / 2;
    for (const QString& line : lines) {
        TextOutAt(dc, x, top, line);
        top += lineHeight;
    }
    dc.restore();
}

bool CVkPrintJob::Print(unsigned commandId)
{
    CPrintInfo info;
    info.m_bDirect = commandId == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(info))
        return false;
    CVkPrintHost* host = GetPrintHost();
    QPrinter* printer = host ? host->GetPrinter() : nullptr;
    if (!printer)
        return false;
    if (!host->ChooseOutputFile(*printer, GetMainWindow()))
        return false;
    if (QWidget* main = GetMainWindow())
        printer->setDocName(CutToGb18030Width(main->windowTitle(), 31));
    return RunDocument(*printer, info);
}

bool CVkPrintJob::PrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = true;
    if (!OnPreparePrinting(info))
        return false;
    CVkPrintHost* host = GetPrintHost();
    QPrinter* printer = host ? host->GetPrinter() : nullptr;
    if (!printer)
        return false;
    QPrintPreviewDialog dialog(printer, GetMainWindow());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, info](QPrinter* target) {
        CPrintInfo run = info;
        RunDocument(*target, run);
    });
    // The preview's print button prints as the print command does: the same print dialog,
    // the file asked after it, the range and copies chosen there.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        QObject::disconnect(action, &QAction::triggered, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [this, info, host, printer, &dialog] {
            CPrintInfo run = info;
            run.m_bPreview = false;
            if (!host->ShowPrintDialog(*printer, run, &dialog) || !host->ChooseOutputFile(*printer, &dialog))
                return;
            if (QWidget* main = GetMainWindow())
                printer->setDocName(CutToGb18030Width(main->windowTitle(), 31));
            if (RunDocument(*printer, run))
                dialog.accept();
        });
    }
    host->RunPreview(dialog);
    return true;
}

bool CVkPrintJob::RunDocument(QPrinter& printer, CPrintInfo& info)
{
    // Positions count from the printable area's corner: the page margins are the printer's
    // minimum ones, the same the application reports as its minimum margins.
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());

    // A file is drawn whole beside the name chosen and only then takes it, through the writer:
    // a job that fails or is stopped leaves the older file as it was.
    std::optional<PartFile> part;
    const QString target = printer.outputFileName();
    if (!info.m_bPreview && printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty()) {
        part.emplace(target);
        printer.setOutputFileName(part->Path());
    }
    const auto named = qScopeGuard([&] {
        if (part)
            printer.setOutputFileName(target);
    });

    OnBeginPrinting(printer, info);
    // The preview window belongs to the main window: disabling it would disable the preview.
    MainWindowDisabled disabled(!info.m_bPreview);
    QPainter painter;
    if (!painter.begin(&printer)) {
        disabled.Release();
        OnEndPrinting(printer, info);
        VkMessageBox(QStringLiteral("无法启动打印作业。"), MB_ICONEXCLAMATION);
        return false;
    }
    if (part)
        part->Mark();
    bool completed = PrintPages(painter, printer, info);
    if (!completed)
        printer.abort();
    painter.end();
    disabled.Release();
    OnEndPrinting(printer, info);
    if (completed && part) {
        if (QString reason; !part->PutInPlace(&reason)) {
            VkMessageBox(QStringLiteral("打印到文件失败！\n") + FileFailureLines(target, reason) + KeptLine(target),
                         MB_ICONERROR);
            completed = false;
        }
    }
    return completed;
}

bool CVkPrintJob::PrintPages(QPainter& painter, QPrinter& printer, CPrintInfo& info)
{
    const int from = std::clamp(info.GetFromPage(), info.GetMinPage(), info.GetMaxPage());
    const int to = std::clamp(info.GetToPage(), info.GetMinPage(), info.GetMaxPage());
    const int step = from <= to ? 1 : -1;
    QList<int> range;
    for (int page = from;; page += step) {
        range << page;
        if (page == to)
            break;
    }
    // Copies a printer does not make itself (a PDF file) are printed here: the range that many
    // times when collated, else each page that many times. The preview shows one.
    const int copies = info.m_bPreview || printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collated = printer.collateCopies();
    const int sets = collated ? copies : 1, each = collated ? 1 : copies;
    bool first = true;
    for (int set = 0; set < sets; ++set) {
        // A job that ends its pages early (odd or even pages only) ends one set of them.
        info.m_bContinuePrinting = true;
        for (int page : range) {
            info.m_nCurPage = page;
            OnPrepareDC(painter, info);
            if (!info.m_bContinuePrinting)
                break;
            for (int k = 0; k < each; ++k) {
                info.m_rectDraw = QRect(0, 0, printer.width(), printer.height());
                if (!first && !printer.newPage())
                    return false;
                first = false;
                painter.save();
                OnPrepareDC(painter, info);
                OnPrint(painter, info);
                painter.restore();
                // Between pages other windows may repaint; a printer that failed or was
                // cancelled ends the job.
                QCoreApplication::processEvents();
                if (printer.printerState() == QPrinter::Aborted || printer.printerState() == QPrinter::Error)
                    return false;
            }
        }
    }
    return true;
}
