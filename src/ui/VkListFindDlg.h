#pragma once

#include "ui/VkDlg.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

// The find dialog of lists and list views (dialog 803, "在列表框中查找"): asks for the text
// to look for in one column and offers the texts searched before. The history is kept per
// owner window under "Software\ZiRurad\VkListCtrl\" + the owner's caption, as the values
// "1" to "50"; once it holds 50 texts, new ones are searched but not kept.
class CVkListFindDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkListFindDlg(int column, QWidget* parent = nullptr);

    // The history as stored, in its order; empty when there is none.
    void LoadHistory(QStringList& history) const;
    // Appends the target to the stored history (the first 50 texts are kept).
    void AddToHistory();
    // The name the history is kept under: the owner window's caption, "Zelquin列表框" when
    // it has none.
    QString GetHistoryName() const;

    int m_nColumn = 0;
    QString m_strTarget;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_pTarget = nullptr;
    QLabel* m_pNote = nullptr;
    QWidget* m_pOwner = nullptr;
};
