#pragma once

#include "split/CkChild.h"

#include <QComboBox>
#include <QPointer>
#include <functional>

class QSplitter;

// Command ids of the split voucher window.
enum : int {
    ID_CK_FLAG_BOX = 1100,
    ID_CK_SWITCH_PANE = 43805,
};

// The fetch-flag box of the voucher window's tool bar: "0" to "9". Closing its list, also
// without a pick, is the close-up the voucher view answers.
class CCkFlagBox : public QComboBox {
public:
    explicit CCkFlagBox(QWidget* parent = nullptr);
    void hidePopup() override;

    // Run on every close-up of the list.
    std::function<void()> onCloseUp;
};

// The split-accounting voucher window: the voucher grid above and the attached lines of the
// line under the cursor below, in a splitter of two rows, and the fetch-flag box after the
// tool bar's context-help button (no box when the bar has no such button). Commands go to the
// pane that had the focus last (the voucher grid at first), then the document and the frame;
// F6 and Shift+F6 (the framework's next and previous pane) move between the panes.
class CCkpzChild : public CCkChild {
public:
    explicit CCkpzChild(QWidget* parent = nullptr);
    ~CCkpzChild() override;

    // The base's frame around the splitter, then the box.
    bool OnCreate(CVkDoc* document, QWidget* view) override;
    // The splitter: `view` above, the attached-lines pane of the document below.
    QWidget* OnCreateClient(CVkDoc* document, QWidget* view);

    QSplitter* GetSplitter() const { return m_pSplitter; }
    // Null when the tool bar has no context-help button.
    CCkFlagBox* GetFlagBox() const { return m_pFlagBox; }
    QWidget* GetUpperPane() const { return m_pUpper; }
    QWidget* GetLowerPane() const { return m_pLower; }
    // The pane commands go to: the one that took the focus last (the voucher grid at first).
    QWidget* GetActivePane() const;
    // Moves the focus to the other pane (two panes: next and previous are the same pane).
    void ActivateNextPane(bool previous);
    // Whether the other pane takes the focus: the attached lines' only on a split line.
    bool CanActivateNextPane() const;
    QWidget* GetNextPane() const;

    bool OnCmdMsg(int id, CCmdUI* ui) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateFlagBox();

    QSplitter* m_pSplitter = nullptr;
    CCkFlagBox* m_pFlagBox = nullptr;
    QPointer<QWidget> m_pUpper;
    QPointer<QWidget> m_pLower;
    QPointer<QWidget> m_pActive;
};

// Resource 309 as this window needs it: the grid frames' tool bar carries the context-help
// button, and F6 and Shift+F6 (next and previous pane) are its keys, the keys 窗口切换 of both
// panes' menus shows. Added once, after the ledger's windows described the resource.
void CompleteLedgerResource();
