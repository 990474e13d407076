#pragma once

#include "books/ZwQueryView.h"

#include <QList>

class CZwSanLDoc;

// Commands of the account book view.
enum : int {
    ID_BOOK_MODE_AUTO = 43509,
    ID_BOOK_MODE_DETAIL = 43510,
    ID_BOOK_MODE_SUMMARY = 43511,
    ID_BOOK_OPTION_FIRST = 43512,
    ID_BOOK_OPTION_SECOND = 43513,
    ID_BOOK_OPEN_VOUCHER = 43111,
    ID_BOOK_PRINT_ACCOUNTS = 43521,
    ID_BOOK_OVERLAY_ACCOUNTS = 43522,
};

// The account book window's view: the book's commands (output mode, record options, the
// voucher of a line, refresh), one printed book per chosen account, red rules on paper, and
// the page carry lines "过  次  页" / "承  前  页" that live in the document's rows only while
// a print or preview runs.
class CZwSanLView : public CZwQueryView {
public:
    explicit CZwSanLView(CZwSanLDoc* document, QWidget* parent = nullptr);

    CZwSanLDoc* GetBookDocument() const;

    // The system head fields: "账户代码", "账户名称", "日期", "辅助核算"; other names empty.
    virtual QString GetHeadFieldText(const QString& field);
    // Enabling and check marks of the book's commands (ui null: just whether enabled).
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    QList<MenuItem> GetContextMenuItems() override;

    // ---- commands
    void SetOutputMode(int mode);
    void ToggleRecordOption(int which);
    // Opens the voucher of the current row in the voucher window.
    bool OpenVoucher();
    // MakeCaption, BuildBook and the grid initialised again.
    void RefreshBook();
    // Prints every chosen account and each account below it, one book each; returns to the
    // account shown before. False when the dialog was cancelled or a print failed.
    bool PrintAccounts(bool overlay);

    // ---- page carry
    virtual void PaginateBook();
    // Takes the carry and blank rows out of the document again.
    virtual void OnEndPrinting();
    const QList<int>& GetInsertedRows() const { return m_inserted; }

    // ---- overrides
    void OnInitGrid() override;
    void PreparePrintLayout() override;
    bool OnPreparePrinting(CPrintInfo& info) override;
    // The rows, then (on paper) the red rules over them.
    void DrawTextRows(CVkGridDC& dc) override;
    void FillNoteWords(CFormHeadNote& note) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool IsContextCommandEnabled(int id) override;

private:
    // Prints (or overlay-prints) the current book without a dialog; true when printed.
    bool PrintCurrentBook(bool overlay);
    void DrawRedRules(CVkGridDC& dc);

    QList<int> m_inserted;
};
