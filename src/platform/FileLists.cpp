#include "platform/FileLists.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDirIterator>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

enum { kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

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

// The width a cell of the list takes to show a text whole, as the list's style lays it out
// (a little more than the text's advance).
int CellWidth(const QTreeView* tree, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width();
}

// The widest size and date a list of files shows in practice (a file under a gigabyte, a
// two-digit month, day and hour), as the list's cells lay them out.
int WidestText(const QTreeView* tree, int column)
{
    const QString text = column == kSizeColumn
                             ? QLocale().toString(999999) + QStringLiteral(" KB")
                             : QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
    return CellWidth(tree, text);
}

// The patterns a file filter names ("数据文件 (*.rwd *.bak)" names "*.rwd" and "*.bak").
QStringList FilterPatterns(const QString& filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    QStringList found;
    for (auto it = patterns.globalMatch(filter); it.hasNext();)
        found << it.next().captured(1).split(u' ', Qt::SkipEmptyParts);
    return found;
}

// The types of the files the list will show in the dialog's folder, one file of each extension
// looked at (a type follows its extension but for files the system tells by their content), so
// that they are known before the list has read the folder in the background. A large folder is
// looked into only so far: what lies beyond counts once the list has read it.
void AddFolderTypes(const QFileDialog* dialog, const QAbstractFileIconProvider& provider, QSet<QString>& texts)
{
    QStringList patterns = FilterPatterns(dialog->selectedNameFilter());
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    QSet<QString> suffixes;
    QDirIterator entries(dialog->directory().absolutePath(), patterns, QDir::Files);
    for (int looked = 0; entries.hasNext() && looked < 4096 && suffixes.size() < 64; ++looked) {
        const QFileInfo info = entries.nextFileInfo();
        if (const QString suffix = info.suffix().toLower(); !suffixes.contains(suffix)) {
            suffixes.insert(suffix);
            texts << provider.type(info);
        }
    }
}

// The width of the widest type the list will show: a folder's, those of the files the dialog's
// filters name ("Zelquin财务数据文件" is long) and, when it shows, those of the files in its
// folder, so that the dialog is as wide from the moment it shows; then those of the entries the
// list has read, for a folder the user went to.
int WidestTypeText(const QFileDialog* dialog, const QTreeView* tree, bool atShow)
{
    QSet<QString> texts;
    if (const QAbstractItemModel* model = tree->model()) {
        const QModelIndex folder = tree->rootIndex();
        for (int row = 0, rows = model->rowCount(folder); row < rows; ++row)
            texts << model->index(row, kTypeColumn, folder).data().toString();
    }
    if (const auto* files = dialog->findChild<QFileSystemModel*>())
        if (const QAbstractFileIconProvider* provider = files->iconProvider()) {
            texts << provider->type(QFileInfo(dialog->directory().absolutePath()));
            if (atShow)
                AddFolderTypes(dialog, *provider, texts);
        }
    const QMimeDatabase mimes;
    for (const QString& filter : dialog->nameFilters())
        for (const QString& pattern : FilterPatterns(filter)) {
            if (!pattern.startsWith(QLatin1String("*.")) || pattern.indexOf(u'*', 2) >= 0)
                continue;
            const QMimeType type = mimes.mimeTypeForFile(u'x' + pattern.mid(1), QMimeDatabase::MatchExtension);
            texts << (type.comment().isEmpty() ? type.name() : type.comment());
        }
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, CellWidth(tree, text));
    return widest;
}

// The width the file list's columns take once a folder's entries are in: the size and date
// columns size to their texts, which are known only then, so these count at least their widest
// text from the start and the dialog does not come up narrower than its list.
int ColumnsWidth(const QTreeView* tree)
{
    const QHeaderView* header = tree->header();
    int width = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int size = header->sectionSize(column);
        if (column == kSizeColumn || column == kDateColumn)
            size = std::max({size, header->sectionSizeHint(column), WidestText(tree, column)});
        width += size;
    }
    return width;
}

// The size and date columns as wide as their texts, the dialog as wide as the columns (within
// the screen), and the side list of places as wide as its names. The places go first: they
// take their room from the file list's pane.
void FitLists(QFileDialog* dialog, bool atShow)
{
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && splitter && splitter->count() == 2) {
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                           places->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
        const QList<int> sizes = splitter->sizes();
        if (wanted > sizes.value(0) && sizes.value(1) > wanted)
            splitter->setSizes({wanted, sizes.value(0) + sizes.value(1) - wanted});
    }
    if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        SizeFileColumnsToTexts(tree, {kSizeColumn, kDateColumn});
        QHeaderView* header = tree->header();
        const int type = WidestTypeText(dialog, tree, atShow);
        if (header->count() > kTypeColumn && header->sectionSize(kTypeColumn) < type)
            header->resizeSection(kTypeColumn, type);
        const int columns = ColumnsWidth(tree) + 2 * tree->frameWidth() +
                            tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        int limit = dialog->maximumWidth();
        if (const QScreen* screen = dialog->screen())
            limit = qMin(limit, screen->availableGeometry().width() - 16);
        // The splitter may hand part of a widening to the places: widen again by what the
        // list still lacks.
        for (int pass = 0; pass < 2 && tree->width() < columns && dialog->width() < limit; ++pass) {
            const int before = tree->width();
            dialog->resize(qMin(dialog->width() + columns - tree->width(), limit), dialog->height());
            if (tree->width() == before)
                break;  // laid out later: the next fit measures again
        }
    }
}

// Fits the lists when the dialog shows, and again as a folder's entries and their types come
// in from the background: only then do the columns know their widest text.
class FitListsOnShow : public QObject {
public:
    explicit FitListsOnShow(QFileDialog* dialog) : QObject(dialog)
    {
        m_refit.setSingleShot(true);
        m_refit.setInterval(0);
        connect(&m_refit, &QTimer::timeout, dialog, [dialog] {
            if (dialog->isVisible())
                FitLists(dialog, false);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            FitLists(dialog, true);
            if (!m_bWatching)
                if (auto* files = dialog->findChild<QFileSystemModel*>()) {
                    m_bWatching = true;
                    // Many changes come in a burst: one fit after them.
                    const auto refit = [this] {
                        if (!m_refit.isActive())
                            m_refit.start();
                    };
                    connect(files, &QFileSystemModel::directoryLoaded, this, refit);
                    connect(files, &QAbstractItemModel::rowsInserted, this, refit);
                    connect(files, &QAbstractItemModel::dataChanged, this, refit);
                }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer m_refit;
    bool m_bWatching = false;
};

} // namespace

void SizeFileColumnsToTexts(QTreeView* list, std::initializer_list<int> columns)
{
    for (int column : columns)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    QAbstractItemModel* model = list->model();
    const char* const kWatched = "zqWholeRepaint";
    if (!model || list->property(kWatched).value<QObject*>() == model)
        return;
    list->setProperty(kWatched, QVariant::fromValue<QObject*>(model));
    // Queued: after the paint in progress, never inside it.
    const auto repaint = [list] { list->viewport()->update(); };
    QObject::connect(model, &QAbstractItemModel::layoutChanged, list, repaint, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list, repaint, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, repaint, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::modelReset, list, repaint, Qt::QueuedConnection);
}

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
