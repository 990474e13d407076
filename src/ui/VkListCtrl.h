#pragma once

#include "ui/VkListWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QMenu;

// The base of every list of the program's dialogs and panes: one context menu and one set
// of keys for all lists, type-ahead by the pinyin initials of a column, find and find-next,
// and a clipboard of list rows that works between lists, trees and databases. Every command
// ends in a virtual operation a derived list overrides; the base decides when a command is
// enabled and asks the derived list last (IsCommandAllowed).
//
// A derived list calls Initialize once it is set up, then InsertColumns and AddRow.
class CVkListCtrl : public VkListWindow {
    Q_OBJECT
public:
    explicit CVkListCtrl(QWidget* parent = nullptr);
    ~CVkListCtrl() override;

    // Takes the clipboard format and the database path from the virtual operations, builds
    // the context menu (offered to OnPrepareContextMenu once) and loads the icons.
    void Initialize();
    void LoadIcons();
    void InsertColumns(const QStringList& names, const QList<int>& widths);
    void SetCheck(int row, bool on) { SetItemChecked(row, on); }
    bool GetCheck(int row) const { return IsItemChecked(row); }

    // The search: from after the last found row, wrapping, one pass; the match alone gets
    // selection and focus, else the not-found message.
    void SearchNext();
    void OnFind();
    void FindNext() { SearchNext(); }
    // The column under the point where the context menu was last opened.
    int FindColumnAtMenuPoint() const { return ColumnAtScreenPoint(m_menuPoint); }
    bool GetPrintKey(int& number, QString& title);
    bool CanPrint();

    int GetClipboardFormatId() const { return m_nClipboardFormat; }
    QString GetListDatabasePath() const { return m_strDatabasePath; }
    QString GetClipboardSourcePath() const { return m_strClipboardSourcePath; }
    QString GetSearchText() const { return m_strSearchText; }
    int GetSearchColumn() const { return m_nSearchColumn; }
    bool IsTypeAheadMode() const { return m_bTypeAhead; }

    // The virtual operations, in the order the lists know them.
    virtual int GetSelectedTexts(QStringList& texts);
    virtual void CopyToClipboard(bool cut);
    virtual int ReadClipboard(QStringList& rows, bool& cut);
    virtual void OnPrepareContextMenu(QMenu* popup);
    virtual bool IsCommandAllowed(int command);
    bool IsCommandEnabled(int command) override;
    virtual int GetClipboardFormat();
    virtual QString GetDatabasePath();
    virtual int GetColumnFormat(int column);
    virtual void CollectIcons(QList<int>& iconIds);
    virtual bool GetPrintInfo(int& number, QString& title);
    virtual void OnNew();
    virtual void OnOpen();
    virtual void OnModify();
    virtual void OnDelete();
    virtual void OnCut();
    virtual void OnCopy();
    virtual void OnPaste();
    virtual void SelectAll();
    virtual void InvertSelection();
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void Print();
    virtual void PageSetup();
    virtual void PrintSetup();

    void OnCalculator();

protected:
    bool OnCommand(int command) override;
    bool OnKeyPress(QKeyEvent* event) override;
    void OnDoubleClick() override;
    void OnContextMenu(const QPoint& globalPoint) override;

    // Sends the command to the list when it is enabled.
    void SendIfEnabled(int command);

    int m_nClipboardFormat = CF_PRIVATEFIRST;
    QString m_strDatabasePath;
    QString m_strClipboardSourcePath;
    int m_nIconCount = 0;
    bool m_bTypeAhead = true;
    QString m_strSearchText;
    int m_nSearchColumn = 1;
    int m_nLastFound = 0;
    int m_nColumnCount = 0;
    QPoint m_menuPoint;
    bool m_bMenuByMouse = false;
};
