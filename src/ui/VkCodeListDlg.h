#pragma once

#include "ui/VkDlg.h"
#include "ui/TypedBack.h"
#include "ui/VkListCtrl.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class CVkCodeListDlg;
class JetDb;
class QVBoxLayout;

// The list of a code-list dialog: the list base with back (43012, Left) and forward (43013,
// Right) through the code levels; every command it receives passes the dialog's
// FilterCommand first, and what it does with codes is the dialog's hooks.
class CVkCodeList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkCodeList(CVkCodeListDlg* dialog);

    void GoBack();
    void GoForward();

    // The list base's own clipboard operations, for the dialog's default hooks.
    void CopyRowsToClipboard(bool cut) { CVkListCtrl::CopyToClipboard(cut); }
    int ReadRowsFromClipboard(QStringList& rows, bool& cut) { return CVkListCtrl::ReadClipboard(rows, cut); }

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override;
    int GetColumnFormat(int column) override;
    void CollectIcons(QList<int>& iconIds) override;
    QString GetDatabasePath() override;
    void CopyToClipboard(bool cut) override;
    int ReadClipboard(QStringList& rows, bool& cut) override;
    void MoveUp() override { GoBack(); }
    void MoveDown() override { GoForward(); }
    void OnNew() override;
    void OnModify() override;
    void OnOpen() override;
    void OnDelete() override;
    void OnPaste() override;
    void OnCut() override;
    void OnCopy() override;

protected:
    bool OnCommand(int command) override;
    void OnDoubleClick() override;

private:
    // The code of a row (its first-column text).
    QString CodeAt(int row) const { return GetItemText(row, 0); }
    // Opens the database a paste comes from; null (after the message) when it may not be
    // used. `opened` owns it when it is not the list's own.
    JetDb* OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened);

    CVkCodeListDlg* m_pDialog;
};

// The dialog base for browsing, maintaining and picking hierarchical codes ("1002-01" is a
// child of "1002") one level at a time. The list shows the children of the current level
// code (the top level when it is empty); the operator goes forward into a code or back to
// its parent, adds, modifies and deletes codes, and cuts, copies and pastes them inside the
// table or from the same table of another year file. The base does the navigation,
// selection, confirmation and clipboard work; what knows the table is the hooks below.
//
// A derived dialog builds its controls in its constructor and places GetCodeList() among
// them (the base puts it in a layout of its own when the dialog has none), sets the mode
// and the start code, and runs DoModal; in the picking modes it reads m_strLevelCode after
// IDOK.
class CVkCodeListDlg : public CVkDlg {
    Q_OBJECT
public:
    enum Mode : int { BrowseMode = 0, PickLowestMode = 1, PickAnyMode = 2 };

    CVkCodeListDlg(std::uint32_t templateId, std::uint32_t listId, JetDb* database, int mode,
                   QWidget* parent = nullptr);
    ~CVkCodeListDlg() override;

    CVkCodeList& GetCodeList() { return *m_pList; }

    // For a picker a grid opens by itself (Enter on an empty code cell): the keys typed into
    // its list were meant for the grid, so the first character typed there closes the picker
    // with nothing chosen (IDCANCEL) and is kept in TypedBack() for the caller to put into
    // its cell. Set before DoModal.
    void SetTypingGoesBack(bool on) { m_bTypingGoesBack = on; }
    QString TypedBack() const { return m_typedBack ? m_typedBack->Text() : QString(); }

    // --- hooks, in the order the code lists know them ---
    // False stops a command reaching the list (menu, keys, cut, copy, paste, double-click, OK).
    virtual bool FilterCommand(int command);
    virtual void SetupColumns();
    // Fills the list with the children of the current level code.
    virtual void FillList();
    virtual void PrepareListMenu(QMenu* popup);
    virtual bool IsListCommandAllowed(int command);
    virtual void CollectListIcons(QList<int>& iconIds);
    virtual int GetListColumnFormat(int column);
    virtual int GetListClipboardFormat();
    // Picking a code: closes the dialog with IDOK.
    virtual void CloseOK();
    virtual bool CodeExists(const QString& code);
    virtual bool IsCodeReferenced(const QString& code);
    virtual bool IsLowestLevel(const QString& code);
    virtual bool CanEnterLevel(const QString& code);
    // The text before the last separator; empty for a top-level code.
    virtual QString GetParentCode(const QString& code);
    // The add (isNew) or modify dialog for the code: true when something was saved, with the
    // saved code left in `code`.
    virtual bool EditItem(QString& code, bool isNew);
    virtual bool CanDelete(const QString& code);
    virtual void DeleteItem(const QString& code);
    virtual int CollectCodes(int number, QStringList& codes);
    // Copies (or with `cut` moves) one code from the source database to the new code, which
    // the hook may change; true on success. The code comes from the clipboard: it enters SQL
    // only quoted (JetQuote) or bound. The source is the list database, or another year file
    // opened read-only.
    virtual bool PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut);
    // Opens the other database a paste comes from, read-only; null (after its message) when
    // it may not be used, `opened` owning it otherwise. By default only a year file is read.
    virtual JetDb* OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened);
    // Whether a cut inside one database refuses pasting an item into itself or below itself.
    virtual bool ChecksCutTarget();
    virtual void CopyToClipboard(bool cut);
    virtual int ReadClipboard(QStringList& codes, bool& cut);
    virtual void InitControls();
    virtual void OnListReady();

    std::uint32_t m_nListId;
    JetDb* m_pListDb;     // the codes' database; its path is the list's clipboard source
    JetDb* m_pWorkDb;     // the database the hooks work on
    int m_nMode;
    QString m_strLevelCode;
    QString m_strSeparator = QStringLiteral("-");
    QChar m_chSecondSeparator = QChar(25);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

    // The button column of a code-list dialog: each button made with MakeButton and added in
    // order, then a stretch. Returns the buttons in that order.
    QList<QPushButton*> MakeButtonColumn(QVBoxLayout* column, const QList<std::pair<int, QString>>& buttons);
    // The ids, in one dialog, of the buttons every code-list dialog has.
    struct ListButtonIds {
        int open, forward, back, modify, remove;
    };
    // Runs one of those buttons: open is OK, forward enters the level under the cursor, back
    // leaves the level (closing the dialog at the top one), modify and delete act when the
    // list allows them; or one of the dialog's own buttons. False when `id` is none of them.
    bool OnListButton(int id, const ListButtonIds& ids,
                      const QList<std::pair<int, std::function<void()>>>& ownButtons = {});

private:
    CVkCodeList* m_pList;
    bool m_bTypingGoesBack = false;
    CTypedBack* m_typedBack = nullptr;  // owned by the list
};
