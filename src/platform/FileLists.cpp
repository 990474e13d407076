#include "platform/FileLists.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

namespace {

enum { kSizeColumn = 1, kDateColumn = 3 };

// The size or date text of a file; an invalid value leaves the toolkit's text.
QVariant LocaleText(const QFileInfo& info, int column)
{
    // Whole kilobytes rounded up, as the platform's file lists write them.
    if (column == kSizeColumn && info.isFile())
        return QLocale().toString((info.size() + 1023) / 1024) + QStringLiteral(" KB");
    if (column == kDateColumn && info.lastModified().isValid())
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    return {};
}

// The dialog's own model, seen through this proxy.
class LocaleProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn))
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                if (QVariant text = LocaleText(files->fileInfo(mapToSource(index)), index.column()); text.isValid())
                    return text;
        return QIdentityProxyModel::data(index, role);
    }
};

// The size and date columns as wide as their texts, the dialog as wide as the columns (within
// the screen), and the side list of places as wide as its names.
void FitLists(QFileDialog* dialog)
{
    if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column : {kSizeColumn, kDateColumn})
            tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        const int columns = tree->header()->length() + 2 * tree->frameWidth() +
                            tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int wanted = dialog->width() + columns - tree->width();
        if (const QScreen* screen = dialog->screen())
            wanted = qMin(wanted, screen->availableGeometry().width() - 16);
        if (wanted > dialog->width())
            dialog->resize(wanted, dialog->height());
    }
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && splitter && splitter->count() == 2) {
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                           places->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
        const QList<int> sizes = splitter->sizes();
        if (wanted > sizes.value(0) && sizes.value(1) > wanted)
            splitter->setSizes({wanted, sizes.value(0) + sizes.value(1) - wanted});
    }
}

// Fits the lists when the dialog shows, and again when a folder's entries have been read in
// the background: only then do the columns know their widest text.
class FitListsOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            FitLists(dialog);
            if (!m_bWatching)
                if (auto* files = dialog->findChild<QFileSystemModel*>()) {
                    m_bWatching = true;
                    connect(files, &QFileSystemModel::directoryLoaded, dialog, [dialog = QPointer<QFileDialog>(dialog)] {
                        QTimer::singleShot(0, dialog, [dialog] {
                            if (dialog && dialog->isVisible())
                                FitLists(dialog);
                        });
                    });
                }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_bWatching = false;
};

} // namespace

QVariant CProgramLocaleFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn))
        if (QVariant text = LocaleText(fileInfo(index), index.column()); text.isValid())
            return text;
    return QFileSystemModel::data(index, role);
}

void ShowFilesInProgramLocale(QFileDialog& dialog)
{
    dialog.setProxyModel(new LocaleProxy(&dialog));
    dialog.installEventFilter(new FitListsOnShow(&dialog));
}
