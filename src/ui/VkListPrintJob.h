#pragma once

#include "ui/VkListPrint.h"
#include "ui/VkPrintJob.h"

#include <QList>
#include <QString>
#include <QStringList>

class VkListWindow;

// What the list print job reads from a list: its columns (screen width, alignment
// LVCFMT_LEFT / RIGHT / CENTER, heading) and the texts of its rows.
class CVkPrintableList {
public:
    virtual ~CVkPrintableList();
    // Column `index`; false past the last column.
    virtual bool GetColumn(int index, int& width, int& format, QString& heading) const = 0;
    virtual int GetRowCount() const = 0;
    virtual QString GetItemText(int row, int column) const = 0;
};

// The columns and rows of a list control or list view, as shown.
class CVkListWindowPrintable : public CVkPrintableList {
public:
    explicit CVkListWindowPrintable(const VkListWindow& list) : m_list(list) {}
    bool GetColumn(int index, int& width, int& format, QString& heading) const override;
    int GetRowCount() const override;
    QString GetItemText(int row, int column) const override;

private:
    const VkListWindow& m_list;
};

// Prints a list as a ruled table: the title centred, the page-header lines, a heading row
// and the list's rows in the list's column widths spread over the paper, then the
// page-footer lines, with "%0" (page) and "%1" (page count) expanded. The look comes from the
// list's CVkListPrintSettings, read from its database when printing starts.
class CVkListPrintJob : public CVkPrintJob {
public:
    CVkListPrintJob();
    ~CVkListPrintJob() override;

    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnBeginPrinting(QPaintDevice& device, CPrintInfo& info) override;
    void OnPrint(QPainter& dc, CPrintInfo& info) override;

    // Settings from the database, the list's columns and the header and footer lines.
    void CollectColumns();
    // "%0" the page, "%1" the page count; any other character after "%" stands for itself
    // ("%%1" gives the count) and a "%" at the end is dropped.
    static QString ExpandPageMacros(const QString& text, int page, int pageCount);
    // Appends the pieces between CR LF pairs (n pairs give n + 1 pieces).
    static void SplitAtLineBreaks(const QString& text, QStringList& lines);

    // Rows per page and page count as the last preparation found them.
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetPageCount() const { return m_nPageCount; }

    CVkListPrintSettings m_settings;  // in 0.1 mm, as stored
    const CVkPrintableList* m_pList = nullptr;
    JetDb* m_pDatabase = nullptr;  // the list's database; not owned
    QList<int> m_widths;
    QList<int> m_formats;
    QStringList m_headings;
    QStringList m_headerLines;
    QStringList m_footerLines;

private:
    // The settings in printer pixels for the run under way (the stored ones stay as read, so
    // a preview that repaints converts them again from the same values).
    CVkListPrintSettings m_device;
    QList<int> m_deviceWidths;
    int m_nRowsPerPage = 1;
    int m_nPageCount = 1;
};

// The print command of a list: the list's rows with the settings of its print number from
// its database file, title defaulting to `title`. False when nothing was printed (also
// without a database path, where the command does nothing).
bool PrintListWindow(const VkListWindow& list, std::int32_t printNumber, const QString& title,
                     const QString& databasePath, unsigned commandId = ID_FILE_PRINT);
