#pragma once

#include "platform/Fonts.h"
#include "ui/VkPrintHost.h"
#include "ui/VkPrintJob.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

// A printer for tests: every document goes to a PDF file, at a chosen resolution, with
// chosen minimum margins (0.1 mm); the print dialog is answered from the test. The printers
// of the machine (a running CUPS or none) never take part; noPrinter stands for a machine
// without any.
class PdfPrintHost : public CVkPrintHost {
public:
    explicit PdfPrintHost(const QString& file, int dpi = 600, int minMarginX = 0, int minMarginY = 0)
        : m_file(file), m_dpi(dpi), m_minX(minMarginX), m_minY(minMarginY)
    {
        InstallFontSubstitutions();
        SetPrintHost(this);
    }
    ~PdfPrintHost() override { SetPrintHost(nullptr); }

    bool SetPaperSize(int width, int length, int* resolution) override
    {
        ++paperRequests;
        lastPaper = {width, length};
        if (noPrinter)
            return false;
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Always PDF, whatever printers the machine has: naming no file would hand the printer
        // back to the system's default one.
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        if (!m_file.isEmpty())
            m_printer->setOutputFileName(m_file);
        m_printer->setResolution(m_dpi);
        const QMarginsF minimum(m_minX / 10.0, m_minY / 10.0, m_minX / 10.0, m_minY / 10.0);
        m_printer->setPageLayout(QPageLayout(QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter,
                                                       QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, minimum, QPageLayout::Millimeter, minimum));
        if (resolution)
            resolution[0] = resolution[1] = m_dpi;
        return true;
    }
    QPrinter* GetPrinter() override { return m_printer.get(); }
    void SetPrintOrientation(bool landscape) override
    {
        if (m_printer)
            m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    int GetMinPrintMarginX() const override { return m_minX; }
    int GetMinPrintMarginY() const override { return m_minY; }

    bool ShowPrintDialog(QPrinter&, CPrintInfo& info, QWidget*) override
    {
        ++dialogs;
        calls << QStringLiteral("dialog");
        dialogRange = {info.GetMinPage(), info.GetMaxPage()};
        if (cancelDialog)
            return false;
        info.m_nFromPage = fromPage > 0 ? fromPage : info.GetMinPage();
        info.m_nToPage = toPage > 0 ? toPage : info.GetMaxPage();
        if (m_printer) {
            m_printer->setCopyCount(copies);
            m_printer->setCollateCopies(collate);
        }
        return true;
    }
    // The test's file is its printer: no file is asked for unless the test says so.
    bool ChooseOutputFile(QPrinter& printer, QWidget* parent) override
    {
        calls << QStringLiteral("file");
        return !askFile || CVkPrintHost::ChooseOutputFile(printer, parent);
    }
    bool PrintsToFileOnly() const override { return fileOnly; }
    void RunPreview(QPrintPreviewDialog& dialog) override
    {
        if (onPreview)
            onPreview(dialog);
    }

    bool noPrinter = false;
    bool cancelDialog = false;
    bool askFile = false;
    bool fileOnly = false;  // stands for a system without a printer but the PDF one
    int copies = 1;
    bool collate = true;
    QStringList calls;  // "dialog" and "file", in the order asked
    int fromPage = 0;
    int toPage = 0;
    int dialogs = 0;
    int paperRequests = 0;
    std::pair<int, int> lastPaper;
    std::pair<int, int> dialogRange;
    std::function<void(QPrintPreviewDialog&)> onPreview;

private:
    QString m_file;
    int m_dpi;
    int m_minX, m_minY;
    std::unique_ptr<QPrinter> m_printer;
};

// Reading printed PDF files back with poppler's tools (scripts/bootstrap installs them).
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PdfPageCount(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "Page size: 595.276 x 841.89 pts" as points (width, height) of page 1.
inline QSizeF PdfPageSize(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The text of one page (1-based), its lines as laid out.
inline QStringList PdfPageLines(const QString& file, int page)
{
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                               QString::number(page), QStringLiteral("-l"),
                                                               QString::number(page), file, QStringLiteral("-")});
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line.remove(u'\f');
    return lines;
}

// The words of one page with their boxes in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};
inline QList<PdfWord> PdfPageWords(const QString& file, int page)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                               QString::number(page), QStringLiteral("-l"),
                                                               QString::number(page), file, QStringLiteral("-")});
    QList<PdfWord> words;
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The text of one page (1-based) as one string of lines.
inline QString PdfPageText(const QString& file, int page)
{
    return PdfPageLines(file, page).join(u'\n');
}

// The first word of a page that reads `text`; null when there is none.
inline const PdfWord* FindPdfWord(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// Renders one page to a PNG file at a resolution, for a person to look at; the PDF is kept
// beside it.
inline bool RenderPdfPage(const QString& pdf, int page, const QString& pngWithoutExtension, int dpi = 100)
{
    QFile::remove(pngWithoutExtension + QStringLiteral(".pdf"));
    QFile::copy(pdf, pngWithoutExtension + QStringLiteral(".pdf"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf,
                                         pngWithoutExtension});
    return QFile::exists(pngWithoutExtension + QStringLiteral(".png"));
}

// Where the renders a person looks at are kept: beside the test executable.
inline QString RenderFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/print-renders");
    QDir().mkpath(folder);
    return folder;
}

constexpr double kPointsPerTenthMm = 72.0 / 254.0;

// The length of the dark run through a pixel of a rendered page, across or down (0 when the
// pixel is light).
inline int DarkRun(const QImage& image, int x, int y, bool horizontal)
{
    const auto dark = [&image](int px, int py) {
        return px >= 0 && py >= 0 && px < image.width() && py < image.height() && qGray(image.pixel(px, py)) < 128;
    };
    if (!dark(x, y))
        return 0;
    const int dx = horizontal ? 1 : 0, dy = horizontal ? 0 : 1;
    int run = 1;
    for (int k = 1; dark(x - k * dx, y - k * dy); ++k)
        ++run;
    for (int k = 1; dark(x + k * dx, y + k * dy); ++k)
        ++run;
    return run;
}

// The picture of one printed page, and where a point of the page lands on it. Points are given
// in the printer's device pixels from the printable area's corner, as the jobs draw them.
class PageShot {
public:
    // A page of a PDF file rendered at a resolution; the printer had no unprintable border.
    static PageShot FromPdf(const QString& pdf, int page, int deviceDpi, int dpi, const QString& pngWithoutExtension)
    {
        PageShot shot;
        if (!RenderPdfPage(pdf, page, pngWithoutExtension, dpi)) {
            ADD_FAILURE() << "no render of page " << page;
            return shot;
        }
        shot.image = QImage(pngWithoutExtension + QStringLiteral(".png"));
        shot.scale = double(dpi) / deviceDpi;
        shot.m_map = [scale = shot.scale](QPointF p) { return (p * scale).toPoint(); };
        return shot;
    }

    // One page of a print preview as a person sees it: the preview window shown at a size,
    // the page fitted into it and then zoomed in (steps > 0) or out (steps < 0) by the window's
    // own zoom steps, centred on a point of the page, and the pixels its page view shows.
    static PageShot FromPreview(QPrintPreviewDialog& dialog, int page, int zoomSteps, QPointF centre,
                                QSize window = QSize(900, 800))
    {
        PageShot shot;
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        QGraphicsView* view = widget ? widget->findChild<QGraphicsView*>() : nullptr;
        if (!view || !view->scene()) {
            ADD_FAILURE() << "no preview view";
            return shot;
        }
        dialog.resize(window);
        dialog.show();
        QApplication::processEvents();
        widget->setCurrentPage(page);
        // Fitted afresh: fitting into the view leaves a page alone that the view already holds
        // whole, zoomed out before; one fitted to the width it does not.
        widget->fitToWidth();
        widget->fitInView();
        QApplication::processEvents();
        for (int k = 0; k < std::abs(zoomSteps); ++k) {
            if (zoomSteps > 0)
                widget->zoomIn();
            else
                widget->zoomOut();
        }
        QApplication::processEvents();
        // The pages lie one under the other in the order printed.
        QList<QGraphicsItem*> pages = view->scene()->items();
        std::sort(pages.begin(), pages.end(),
                  [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().y() < b->pos().y(); });
        if (page < 1 || page > pages.size()) {
            ADD_FAILURE() << "the preview has " << pages.size() << " pages, not " << page;
            return shot;
        }
        const QPrinter* printer = dialog.printer();
        const QPointF origin =
            pages[page - 1]->pos() + printer->pageLayout().paintRectPixels(printer->resolution()).topLeft();
        view->centerOn(origin + centre);
        QApplication::processEvents();
        shot.scale = view->transform().m11();
        shot.image = view->viewport()->grab().toImage();
        shot.m_map = [view, origin](QPointF p) { return view->mapFromScene(origin + p); };
        return shot;
    }

    QPoint Map(QPointF device) const { return m_map ? m_map(device) : QPoint(); }
    bool Shows(QPoint p) const { return image.rect().adjusted(2, 2, -2, -2).contains(p); }

    QImage image;
    double scale = 0;  // picture pixels per printer pixel

private:
    std::function<QPoint(QPointF)> m_map;
};

// Whether a rule runs through a pixel of a picture: a dark pixel at it, or one pixel either
// side across the rule's direction (a rule scaled below a pixel lands on the nearest).
inline bool RuleAt(const QImage& image, QPoint p, bool horizontal)
{
    for (int d = -1; d <= 1; ++d) {
        const QPoint q = horizontal ? QPoint(p.x(), p.y() + d) : QPoint(p.x() + d, p.y());
        if (image.rect().contains(q) && qGray(image.pixel(q)) < 128)
            return true;
    }
    return false;
}

// The pixels along a rule from one point to another (device pixels, across or down) where the
// picture shows no rule; only the part of the rule inside the picture is looked at, and
// `looked` counts its pixels.
inline int RuleGaps(const PageShot& shot, QPointF from, QPointF to, int* looked = nullptr)
{
    const bool horizontal = from.y() == to.y();
    const QPoint a = shot.Map(from), b = shot.Map(to);
    int gaps = 0;
    const int n = horizontal ? b.x() - a.x() : b.y() - a.y();
    for (int k = 0; k <= n; ++k) {
        const QPoint p = horizontal ? QPoint(a.x() + k, a.y()) : QPoint(a.x(), a.y() + k);
        if (!shot.Shows(p))
            continue;
        if (looked)
            ++*looked;
        gaps += !RuleAt(shot.image, p, horizontal);
    }
    return gaps;
}

// Modal windows that open while a test runs: each is handed to the test's look and closed,
// so a dialog nobody expected fails the test instead of waiting for a person.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget&)> look = {}) : m_look(std::move(look))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            titles << modal->windowTitle();
            if (m_look)
                m_look(*modal);
            modal->close();
        });
        m_timer.start();
    }
    QStringList titles;

private:
    std::function<void(QWidget&)> m_look;
    QTimer m_timer;
};
