#include "platform/FileLists.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThreadPool>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Waits for the listing's thread, which may be slow on a loaded machine, until the list shows
// what is asked, then lets the fits queued behind its signals run.
bool ListedWithin(const std::function<bool()>& listed)
{
    QElapsedTimer waited;
    waited.start();
    while (!listed() && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    return listed();
}

// A file chooser in detail view comes up as wide as its list's columns will be once the folder
// is read: the size and date columns size to their texts only then, and a dialog fitted to the
// empty list showed a side scroll bar (or grew under the user's eyes) as the entries came in.
TEST(FileListsTest, TheDetailListFitsItsColumnsFromTheMomentItShows)
{
    // The chooser's listing leaves worker threads in the process-wide pool; they are ended
    // when the test is (a later test that forks must find the process with one thread).
    const auto endPoolThreads = qScopeGuard([] { QThreadPool::globalInstance()->waitForDone(); });
    const QLocale before;
    const auto restoreLocale = qScopeGuard([before] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TempDir dir;
    for (const QString& name : {u"报入数据_12.ckbb"_s, u"甲.ckbb"_s}) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300 * 1024, 'x'));
    }

    struct Case {
        const char* what;
        int width;  // the dialog's width before it shows
    } cases[] = {{"narrow", 320}, {"as the toolkit makes it", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFileDialog dialog(nullptr, u"载入报入数据"_s, dir.path(), u"(*.ckbb)"_s);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        ShowFilesInProgramLocale(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        if (c.width > 0)
            dialog.resize(c.width, 400);
        dialog.show();
        auto* tree = dialog.findChild<QTreeView*>(u"treeView"_s);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->isVisible());
        const int shownWidth = dialog.width();

        // Wait until both files are listed with their sizes and dates.
        ASSERT_TRUE(ListedWithin([&] {
            const QModelIndex root = tree->rootIndex();
            int rows = 0;
            for (int r = 0; r < tree->model()->rowCount(root); ++r)
                if (!tree->model()->index(r, 3, root).data().toString().isEmpty())
                    ++rows;
            return rows == 2;
        }));

        const QHeaderView* header = tree->header();
        const QModelIndex first = tree->model()->index(0, 3, tree->rootIndex());
        EXPECT_TRUE(first.data().toString().startsWith(QString::number(QDate::currentDate().year())))
            << first.data().toString().toStdString();
        EXPECT_LE(header->length(), tree->viewport()->width());
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
        // Nothing moved once the entries came in.
        EXPECT_EQ(dialog.width(), shownWidth);
        for (int column : {1, 3}) {
            const QString text = tree->model()->index(0, column, tree->rootIndex()).data().toString();
            EXPECT_GE(header->sectionSize(column), tree->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
        dialog.hide();
    }
}

// The type column shows a file's registered type whole ("Zelquin财务数据文件" is longer than
// the toolkit's room for a type), whether a filter names the type or the box filters nothing
// (the backup dialog's 文件框), and from the moment the dialog shows: it keeps its width as the
// entries come in.
TEST(FileListsTest, TheTypeColumnHoldsEachListedTypeWhole)
{
    const auto endPoolThreads = qScopeGuard([] { QThreadPool::globalInstance()->waitForDone(); });
    const QLocale before;
    const auto restoreLocale = qScopeGuard([before] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TempDir dir;
    // A type the system knows by its extension, with a long name in the program's language.
    const QString name = u"年度报表.xlsx"_s;
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"空"_s));
    struct Case {
        const char* what;
        QString filter;
        bool goesThere;  // the box shows an empty folder and the user goes up to the file's
    } cases[] = {{"filtered by the type", u"电子表格 (*.xlsx)"_s, false},
                 {"filtering nothing", QString(), false},
                 {"gone to by the user", QString(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFileDialog dialog(nullptr, u"打开"_s, c.goesThere ? dir.file(u"空"_s) : dir.path(), c.filter);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        ShowFilesInProgramLocale(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        auto* tree = dialog.findChild<QTreeView*>(u"treeView"_s);
        ASSERT_NE(tree, nullptr);
        // As narrow as a user may have left it: the toolkit remembers the columns from the last box.
        const int narrowWidth = 40;
        tree->header()->resizeSection(2, narrowWidth);
        dialog.show();
        ASSERT_TRUE(tree->isVisible());
        const int shownWidth = dialog.width();
        bool loaded = false;
        auto* files = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&](const QString& folder) {
            loaded = loaded || QDir(folder) == QDir(dir.path());
        });
        if (c.goesThere)
            dialog.setDirectory(dir.path());

        QString type;
        ASSERT_TRUE(ListedWithin([&] {
            const QModelIndex root = tree->rootIndex();
            for (int r = 0; r < tree->model()->rowCount(root); ++r)
                if (tree->model()->index(r, 0, root).data().toString() == name)
                    type = tree->model()->index(r, 2, root).data().toString();
            return loaded && !type.isEmpty();
        }));

        const QHeaderView* header = tree->header();
        // What the list itself needs to draw its types unelided: a little more than their advance.
        const int textWidth = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(2);
        ASSERT_GT(textWidth, tree->fontMetrics().horizontalAdvance(type)) << type.toStdString();
        EXPECT_GE(header->sectionSize(2), textWidth) << type.toStdString();
        // A folder the user goes to may widen the box; the one it shows first is fitted at once.
        if (!c.goesThere) {
            EXPECT_EQ(dialog.width(), shownWidth);
        }
        EXPECT_LE(header->length(), tree->viewport()->width());
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
        dialog.hide();
    }
}

} // namespace
