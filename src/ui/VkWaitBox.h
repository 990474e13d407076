#pragma once

#include <QWidget>
#include <memory>

// The please-wait box of a long operation: a small window without caption showing a picture,
// with the wait cursor. Built on the stack before the work; both go when it goes out of
// scope. Boxes nest: the wait cursor stays until the last one ends. The box stands above the
// program's windows, but a message box, a file chooser or a dialog run while it is up hides it
// for its time and has the arrow cursor over the wait cursor (PromptCoverLift): no caller needs
// to hide it before asking.
class CVkWaitBox {
public:
    CVkWaitBox();
    ~CVkWaitBox();
    CVkWaitBox(const CVkWaitBox&) = delete;
    CVkWaitBox& operator=(const CVkWaitBox&) = delete;

    // Hides the box for good; the wait cursor stays.
    void Hide();
    // The box's window (id 802), null once destroyed.
    QWidget* GetWindow() const { return m_pBox.get(); }

private:
    std::unique_ptr<QWidget> m_pBox;
};
