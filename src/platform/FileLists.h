#pragma once

#include <QFileSystemModel>

#include <initializer_list>

class QFileDialog;
class QTreeView;

// Lists of files in the program's language. The toolkit writes a file's size and date in the
// session's locale ("504.00 KiB", "15 Dec 2007"), whatever the program's own; these write them
// in whole kilobytes and with the program's default locale (Simplified Chinese: "504 KB",
// "2007/12/15 10:00").

// A file-system model whose size and date columns are written that way.
class CProgramLocaleFileModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Gives a (non-native) file dialog's lists the same sizes and dates, with the size and date
// columns and the list of places wide enough for their texts.
void ShowFilesInProgramLocale(QFileDialog& dialog);

// Sizes these columns of a file list to their texts. A folder is read and sorted in the
// background; the sort changes the widths of those columns, and the list repaints them alone,
// running its new layout inside that paint, where its repaint of the whole list is lost: the
// other columns would keep showing the rows in the order they arrived, over rows that now hold
// other files. So each sort and each change of rows repaints the whole list afterwards.
void SizeFileColumnsToTexts(QTreeView* list, std::initializer_list<int> columns);
