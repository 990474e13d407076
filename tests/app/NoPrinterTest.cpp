// Printing and preview on a machine without any printer: the print dialog offering the
// application's own PDF printer, the file asked after it with the program's prompt, and Qt's
// dialogs in Chinese.
#include "AppTestSupport.h"

#include "app/LowerFolderHooks.h"
#include "app/QtTranslations.h"
#include "platform/Prompt.h"
#include "ui/PrintTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLocale>
#include <QTreeView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// A one-field job on the paper and orientation its document asks for, as the windows' jobs
// ask the printer for them.
class PaperJob : public CVkPrintJob {
public:
    PaperJob(int width, int length, bool landscape) : m_landscape(landscape)
    {
        m_nPaperWidth = width;
        m_nPaperHeight = length;
        CVkPrintField field;
        field.m_nNumber = 1;
        field.m_strName = u"名称"_s;
        field.m_strText = u"收款人"_s;
        field.m_nX = 300;
        field.m_nY = 400;
        m_fields << field;
    }
    bool OnPreparePrinting(CPrintInfo& info) override
    {
        if (!CVkPrintJob::OnPreparePrinting(info))
            return false;
        GetPrintHost()->SetPrintOrientation(m_landscape);
        return true;
    }

private:
    bool m_landscape;
};

class NoPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { InstallLowerFolderHooks(); }
    void TearDown() override { SetPrintHost(nullptr); }
    UserFolders folders;
    TestApp app;  // sees no printer in the system
    TempDir dir;
};

// What a print dialog offered, read off its widgets.
struct PrintDialogLook {
    QString printer;
    bool copies = false;
    bool pageRange = false;
    // Looks at a modal window; accepts it when it is the print dialog.
    void Look(QWidget& modal)
    {
        auto* dialog = qobject_cast<QPrintDialog*>(&modal);
        if (!dialog)
            return;
        if (auto* printers = dialog->findChild<QComboBox*>(u"printers"_s))
            printer = printers->currentText();
        copies = dialog->findChild<QSpinBox*>(u"copies"_s) != nullptr;
        pageRange = dialog->findChild<QAbstractButton*>(u"printRange"_s) != nullptr
            && dialog->findChild<QSpinBox*>(u"from"_s) && dialog->findChild<QSpinBox*>(u"to"_s);
        dialog->accept();
    }
};

TEST_F(NoPrinterTest, PrintShowsThePrintDialogThenAsksForTheFileAndWritesThePagesOnTheDocumentsPaper)
{
    const struct {
        int width, length;
        bool landscape;
    } cases[] = {{2100, 2970, false}, {1480, 2100, true}, {2410, 2794, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QString pdf = dir.file(u"印出%1.pdf"_s.arg(c.width));
        ASSERT_TRUE(GetPrintHost()->PrintsToFileOnly());
        PrintDialogLook look;
        ModalWatch modals([&look](QWidget& modal) { look.Look(modal); });
        PromptScript prompts;
        prompts.answerFile(pdf);
        PaperJob job(c.width, c.length, c.landscape);
        EXPECT_TRUE(job.Print(ID_FILE_PRINT));
        // The print dialog offers the PDF printer, the copies and the page range; the
        // program's own prompt then names the file.
        EXPECT_EQ(modals.titles.size(), 1);
        EXPECT_TRUE(look.printer.contains(u"PDF"_s)) << look.printer.toStdString();
        EXPECT_TRUE(look.copies);
        EXPECT_TRUE(look.pageRange);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().front().kind, PromptRecord::File);
        EXPECT_EQ(prompts.shown().front().caption, u"印出到文件"_s);
        EXPECT_EQ(prompts.messages(), QStringList());

        ASSERT_EQ(PdfPageCount(pdf), 1);
        const QSizeF page = PdfPageSize(pdf);
        const int across = c.landscape ? c.length : c.width, down = c.landscape ? c.width : c.length;
        EXPECT_NEAR(page.width(), across * kPointsPerTenthMm, 1);
        EXPECT_NEAR(page.height(), down * kPointsPerTenthMm, 1);
        const QList<PdfWord> words = PdfPageWords(pdf, 1);
        ASSERT_EQ(words.size(), 1);
        EXPECT_EQ(words[0].text, u"收款人"_s);
        // No unprintable border: the field sits 30 mm from the paper's left edge.
        EXPECT_NEAR(words[0].box.left(), 300 * kPointsPerTenthMm, 1.5);
    }
    {
        // Printing directly shows the dialog too; the file prompt cancelled: nothing printed,
        // nothing said.
        PrintDialogLook look;
        ModalWatch modals([&look](QWidget& modal) { look.Look(modal); });
        PromptScript prompts;
        PaperJob job(2100, 2970, false);
        EXPECT_FALSE(job.Print(ID_FILE_PRINT_DIRECT));
        EXPECT_EQ(modals.titles.size(), 1);
        EXPECT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.messages(), QStringList());
    }
    // The dialog cancelled: no file is asked for.
    ModalWatch modals;
    PromptScript prompts;
    PaperJob job(2100, 2970, false);
    EXPECT_FALSE(job.Print(ID_FILE_PRINT));
    EXPECT_EQ(modals.titles.size(), 1);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(NoPrinterTest, PreviewShowsThePagesWithoutWritingAFile)
{
    int pages = -1;
    ModalWatch modals([&pages](QWidget& modal) {
        if (auto* widget = modal.findChild<QPrintPreviewWidget*>())
            pages = widget->pageCount();
    });
    PromptScript prompts;
    PaperJob job(2100, 2970, true);
    EXPECT_TRUE(job.PrintPreview());
    ASSERT_EQ(modals.titles.size(), 1);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NoPrinterTest, AFileChosenForPrintingIsOfferedAgainUntilTheProgramEnds)
{
    const QString chosen = dir.file(u"月报.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(chosen);
    app.RememberPrinterChoice(printer);
    for (int run = 0; run < 2; ++run) {
        PrintDialogLook look;
        ModalWatch modals([&look](QWidget& modal) { look.Look(modal); });
        PromptScript prompts;
        prompts.answerFile(chosen);
        PaperJob job(2100, 2970, false);
        EXPECT_TRUE(job.Print(ID_FILE_PRINT));
        // The dialog itself never asks about replacing the file, which is there from run 1.
        EXPECT_EQ(modals.titles.size(), 1);
        EXPECT_TRUE(look.printer.contains(u"PDF"_s)) << look.printer.toStdString();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().front().text, chosen);
        EXPECT_EQ(PdfPageCount(chosen), 1);
    }
}

// Qt's standard texts follow the program's language; without the translations they are Qt's
// English ones.
TEST(QtTranslationsTest, ThePrintDialogsButtonsReadPrintAndCancelInChinese)
{
    const auto buttonTexts = [] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintDialog dialog(&printer);
        dialog.show();
        QApplication::processEvents();
        QStringList texts;
        if (auto* box = dialog.findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (button->isVisible())
                    texts << button->text().remove(QRegularExpression(u"\\(&.\\)|&"_s));
        dialog.close();
        return texts;
    };
    {
        QObject owner;
        ASSERT_EQ(InstallQtTranslations(&owner), 2);
        const QStringList texts = buttonTexts();
        EXPECT_TRUE(texts.contains(u"打印"_s)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(u"取消"_s)) << texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(buttonTexts().contains(u"Cancel"_s));
}

// The program's Qt speaks Chinese whatever the session's locale: the default locale is
// Simplified Chinese, and the file chooser's list calls a folder "文件夹" and writes sizes and
// dates without English words.
TEST(QtTranslationsTest, TheFileChooserListsFoldersSizesAndDatesInChinese)
{
    QObject owner;
    ASSERT_EQ(InstallQtTranslations(&owner), 2);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().territory(), QLocale::China);

    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"子目录"_s));
    QFile file(dir.file(u"表.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(516096, 'x'));
    file.close();

    QStringList folderRow;
    QStringList fileRow;
    QStringList headings;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
        QElapsedTimer waited;
        waited.start();
        // The listing's thread may be slow on a loaded machine: the loop ends once it is there.
        while (view && view->model() && waited.elapsed() < 60000) {
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(root); ++c)
                    row << model->index(r, c, root).data().toString();
                if (row.value(0) == u"子目录"_s)
                    folderRow = row;
                else if (row.value(0) == u"表.pdf"_s && !row.value(1).isEmpty())
                    fileRow = row;
            }
            if (!folderRow.isEmpty() && !fileRow.isEmpty())
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (view && view->model())
            for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c)
                headings << view->model()->headerData(c, Qt::Horizontal).toString();
        dialog->reject();
    });
    PromptForFile(FileChoice::Open, u"打开"_s, dir.path(), u"PDF文件 (*.pdf)|*.pdf||"_s);
    ASSERT_EQ(folderRow.size(), 4) << folderRow.join(u'|').toStdString();
    ASSERT_EQ(fileRow.size(), 4) << fileRow.join(u'|').toStdString();
    EXPECT_EQ(folderRow[2], u"文件夹"_s);
    EXPECT_EQ(fileRow[1], u"504 KB"_s);
    static const QRegularExpression english(u"[A-Za-z]{2,}"_s);
    EXPECT_FALSE(english.match(fileRow[3]).hasMatch()) << fileRow[3].toStdString();
    EXPECT_TRUE(fileRow[3].startsWith(QString::number(QDate::currentDate().year()))) << fileRow[3].toStdString();
    for (const QString& heading : std::as_const(headings))
        EXPECT_FALSE(english.match(heading).hasMatch()) << heading.toStdString();
}

} // namespace
