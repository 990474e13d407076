#pragma once

#include "ui/VkDlg.h"

#include <QStringList>

class QListWidget;

// "选择窗口" (dialog 990), the window menu's "其他窗口(&M)...": every open document window by
// its title, the active one chosen; OK (or Enter, or a double click) makes the chosen one the
// active window.
class CVkWindowListDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 990, IDC_WINDOWS = 1001 };

    CVkWindowListDlg(const QStringList& titles, int active, QWidget* parent = nullptr);

    // The window chosen on OK (its place in the titles), -1 before.
    int GetChosen() const { return m_nChosen; }

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QListWidget* m_pList = nullptr;
    QStringList m_titles;
    int m_nActive;
    int m_nChosen = -1;
};
