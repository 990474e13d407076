#pragma once

#include "ui/VkListWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QMenu;

// The base of views that show a report-style list filling a document window. It behaves as
// the list control does (context menu, enable rules, find and find-next, view modes, the
// list-row clipboard form), adapted to a view: columns and rows are asked from virtual
// operations at the first update, commands come from the frame (SendCommand) rather than
// from keys of its own, there is no type-ahead, and the context menu is shorter.
class CVkListView : public VkListWindow {
    Q_OBJECT
public:
    explicit CVkListView(QWidget* parent = nullptr);
    ~CVkListView() override;

    // The first update: menu, icons, details mode, columns, rows.
    virtual void OnInitialUpdate();

    void InsertColumns(const QList<int>& widths, const QStringList& names);
    void LoadIcons();

    void OnFind();
    void FindNext() { SearchNext(); }
    void SearchNext();
    bool GetPrintKey(int& number, QString& title);
    bool CanPrint();
    void OnFilePrint();
    void OnPageSetup();

    QString GetViewDatabasePath() const { return m_strDatabasePath; }
    QString GetClipboardSourcePath() const { return m_strClipboardSourcePath; }
    int GetClipboardFormatId() const { return m_nClipboardFormat; }
    QString GetSearchText() const { return m_strSearchText; }
    int GetSearchColumn() const { return m_nSearchColumn; }

    // The virtual operations, in the order the views know them.
    virtual void GetColumns(QList<int>& widths, QStringList& names);
    virtual void FillRows();
    virtual void OnPrepareContextMenu(QMenu* popup);
    virtual void CollectIcons(QList<int>& iconIds);
    virtual int GetColumnFormat(int column);
    virtual int GetClipboardFormat();
    virtual QString GetDatabasePath();
    virtual bool IsCommandAllowed(int command);
    bool IsCommandEnabled(int command) override;
    virtual bool GetPrintInfo(int& number, QString& title);
    virtual int GetSelectedTexts(QStringList& texts);
    virtual void CopyToClipboard(bool cut);
    virtual int ReadClipboard(QStringList& rows, bool& cut);
    virtual void InvertSelection();
    virtual void OnCut();
    virtual void OnCopy();
    virtual void OnPaste();
    virtual void OnNew();
    virtual void OnOpen();
    virtual void OnModify();
    virtual void OnDelete();

    // Routes a command from the frame: true when the view handled it. Cut, copy and paste
    // are not routed by the base; a derived view that offers them maps them itself.
    bool OnCommand(int command) override;

protected:
    bool OnKeyPress(QKeyEvent* event) override;
    void OnDoubleClick() override;
    void OnContextMenu(const QPoint& globalPoint) override;

    int m_nClipboardFormat = CF_PRIVATEFIRST;
    QString m_strDatabasePath;
    QString m_strClipboardSourcePath;
    int m_nIconCount = 0;
    QString m_strSearchText;
    int m_nSearchColumn = 0;
    int m_nLastFound = 0;
    int m_nColumnCount = 0;
    QPoint m_menuPoint;
    bool m_bMenuByMouse = false;
};
