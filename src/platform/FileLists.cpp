#include "platform/FileLists.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QLocale>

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
}
