#pragma once

#include "ui/VkListCommands.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QMenu;

// The base of the program's trees: one context menu and one set of keys for all trees, the
// calculator, double-click opening of leaf items, and cut, copy and paste of an item in the
// list-row clipboard form, whose rows are the texts of the item's ancestors from the root
// level down and the item itself. Every command ends in a virtual operation a derived tree
// overrides; the base decides when a command is enabled and asks the derived tree last.
//
// A derived tree calls Initialize once it is set up.
class CVkTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CVkTreeCtrl(QWidget* parent = nullptr);
    ~CVkTreeCtrl() override;

    // Runs a command as a menu item or a key would.
    // Runs a command; a busy file shows the busy message, and 重试 runs it again.
    void SendCommand(int command);
    // The context menu; every action carries its command id as data.
    QMenu* GetContextMenu() const { return m_menu; }
    // Enables or grays each item of the context menu for the tree as it is now.
    void UpdateMenuState();
    void ShowContextMenu(const QPoint& globalPoint);

    // The icons loaded for the derived tree to attach to its items.
    const QList<QIcon>& GetFirstImageList() const { return m_firstImages; }
    const QList<QIcon>& GetSecondImageList() const { return m_secondImages; }

    QString GetTreeDatabasePath() const { return m_strDatabasePath; }
    QString GetClipboardSourcePath() const { return m_strClipboardSourcePath; }
    int GetClipboardFormatId() const { return m_nClipboardFormat; }

    // The selected item, null when none.
    QTreeWidgetItem* GetSelectedItem() const;

    // The virtual operations, in the order the trees know them.
    virtual void OnCalculator();
    virtual void Initialize();
    virtual void LoadIcons();
    virtual int GetClipboardFormat();
    virtual QString GetDatabasePath();
    virtual void CollectIcons(QList<int>& firstIds, QList<int>& secondIds);
    virtual void OnPrepareContextMenu(QMenu* popup);
    virtual bool IsCommandEnabled(int command);
    virtual bool IsCommandAllowed(int command);
    // The texts from the root-level ancestor down to the item (the selected one when none
    // is given); their count, 0 when there is no item.
    virtual int GetItemPath(QStringList& texts, QTreeWidgetItem* item = nullptr);
    virtual bool GetSelectedText(QString& text);
    virtual void CopyToClipboard(bool cut);
    // True when the clipboard held list rows; a cut empties it.
    virtual bool ReadClipboard(QStringList& rows, bool& cut);
    virtual void OnDelete();
    virtual void OnNew();
    virtual void OnModify();
    virtual void OnOpen();
    virtual void OnCopy();
    virtual void OnCut();
    virtual void OnPaste();

protected:
    virtual bool OnCommand(int command);
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    int m_nClipboardFormat = CF_PRIVATEFIRST;
    QString m_strDatabasePath;
    QString m_strClipboardSourcePath;
    QMenu* m_menu = nullptr;
    QList<QIcon> m_firstImages;
    QList<QIcon> m_secondImages;
    int m_nIconCount = 0;
};
