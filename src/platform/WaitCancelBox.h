#pragma once

#include <QPointer>
#include <QString>
#include <memory>

class PromptCoverLift;

class QDialog;
class QWidget;

// The small box of a wait the operator may end: a line saying what the program waits for and
// 取消 (id 2; Esc too), without a title bar, over the window the operator works in. While the
// work waits it lets the window system run for the box alone (Pump): every window repaints,
// but input anywhere else is dropped and timers wait, since what they would start could use
// the database the work is in the middle of. A message shown meanwhile (above the box) stays
// answerable. While the box shows, the cursor is the arrow, whatever the work set.
class WaitCancelBox {
public:
    WaitCancelBox(const QString& objectName, const QString& text);
    ~WaitCancelBox();
    WaitCancelBox(const WaitCancelBox&) = delete;
    WaitCancelBox& operator=(const WaitCancelBox&) = delete;

    // Centred over `over` (else the active window, else the screen), with the keyboard.
    void Show(QWidget* over = nullptr);
    // Hidden again; the window that had the keyboard takes it back.
    void Hide();
    bool IsShown() const { return m_bShown; }
    // True once 取消 or Esc was pressed.
    bool Cancelled() const { return m_bCancelled; }
    QDialog* Dialog() const { return m_pBox.get(); }

    // Runs the window system's waiting events: with the box shown, for the box alone; before
    // it shows, painting only (typed keys wait for the work to end).
    void Pump();

private:
    QString m_strObjectName;
    QString m_strText;
    std::unique_ptr<QDialog> m_pBox;
    std::unique_ptr<PromptCoverLift> m_pLift;  // the windows kept on top, hidden while the box is up
    QPointer<QWidget> m_pWasActive;
    bool m_bShown = false;
    bool m_bCancelled = false;
};
