#pragma once

#include "ui/VkDlg.h"

#include <QString>

class CSecondView;
class QCheckBox;
class QComboBox;
class QLabel;

// The find dialog of the grid views (851, "查找"; "替换" in replace mode): the text to find,
// in replace mode the replacement, and the whole-cell option ("全部匹配"). It proposes the
// view's current text and offers the year file's earlier texts (settings Cs 1000 find,
// 1001 replace's find, 1002 replacements; newest first, at most 51; Cs 1003 the option).
// On OK it writes the texts and the option into the view.
class CVkFindDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { kFindHistory = 1000, kReplaceFindHistory = 1001, kReplaceWithHistory = 1002, kWholeCellOption = 1003,
           kHistoryRows = 51 };

    // mode 1 find, 0 replace.
    CVkFindDlg(CSecondView* view, int mode, QWidget* parent = nullptr);

    // The rows of a history into the combo box, newest first; the newest selected when the
    // initial text is empty.
    void FillHistory(int cs, const QString& initial, QComboBox* combo);
    // Puts a text not yet in the combo box at the top of the stored history (older rows
    // move down, the 52nd goes), in one transaction. False when the store refused it: the
    // history is then as it was.
    bool AddToHistory(int cs, const QString& text, QComboBox* combo);

    QString m_strFind;
    QString m_strReplace;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    CSecondView* m_pView;
    int m_nMode;
    QComboBox* m_pReplaceCombo = nullptr;
    QComboBox* m_pFindCombo = nullptr;
    QLabel* m_pReplaceLabel = nullptr;
    QCheckBox* m_pWholeCell = nullptr;
};
