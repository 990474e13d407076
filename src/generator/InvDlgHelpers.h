#pragma once

#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QLayout>
#include <QStringList>
#include <QWidget>

#include <memory>

class CVkData;
class CVkEdit;
class JetDb;
class QComboBox;
class QGridLayout;
class QLabel;
class VkListWindow;

// What the inventory file's edit dialogs share.

// Shows why an input is refused and puts the focus where it is to be mended; always false,
// so a dialog's ValidateInput can return it.
inline bool RefuseInput(QWidget* dialog, const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_OK | MB_ICONWARNING, QString(), dialog);
    focus->setFocus();
    return false;
}

// Sizes a dialog to the controls it shows, after some were hidden.
inline void FitToShownControls(QWidget* dialog)
{
    if (QLayout* layout = dialog->layout()) {
        layout->invalidate();
        layout->activate();
    }
    dialog->adjustSize();
}

// Opens the inventory file rows were copied from, read-only: since the path comes from the
// clipboard, only an existing inventory file (extension CHD, with its goods table CH and
// the given tables) is read. Null, after "打开源数据库：<path> 失败！", when it may not be
// used; `opened` owns the database.
JetDb* OpenInventoryPasteSource(const QString& path, std::unique_ptr<JetDb>& opened, const QStringList& tables,
                                QWidget* parent);

// True when the record may be deleted; otherwise shows why (CheckDelete's message) and is false.
bool CheckDeletable(CVkData& record, JetDb& db, QWidget* parent);

// What the directories of documents and settlements share.

// An empty item, then "一  月" to "十二月": the item index is the month number. The list opens
// below the box showing every item.
void FillMonthCombo(QComboBox* combo);
// The month number of a filter text "01".."12"; 0 when it is empty, not a number or no month.
int MonthIndexOf(const QString& text);
// The filter text of a month number: empty for 0, else two digits.
QString MonthTextOf(int month);
// An empty item, then "number_name" for each operator of the inventory file (without "101")
// in number order; the first item beginning with the code is selected (the empty one for none).
void FillOperatorCombo(QComboBox* combo, const QString& code, JetDb& db);
// The operator number of the combo's selection: its first three characters.
QString ComboOperatorCode(const QComboBox* combo);
// " And (FNo='code' Or FNO Like 'code-*')": the partner and its sub-partners, quoted.
QString PartnerCondition(const QString& code);
// "code name" of the partner of that type; empty when Frd has no such partner.
QString PartnerDisplay(int type, const QString& code, JetDb& db);
// Runs the partner browser (dialog 941, mode 3) of a partner type at the class above the
// code. True when another code was chosen: code and display then name it, or are both empty
// when it is no partner (so for "打开全部").
bool BrowsePartner(int type, QString& code, QString& display, JetDb& db, QWidget* parent);
// Adds a refused number to a refusal text, seven a line when every row is selected: a new
// line first when the row's position less the rows done so far is a multiple of 7.
void AppendRefused(QString& text, int position, int done, const QString& number);
// The first-column texts of the selected rows in row order, without separator, leaving out
// rows whose voucher cell is not empty (voucherColumn -1: none left out).
QString PickedNumbers(const VkListWindow& list, int voucherColumn);

// The edit dialogs of coded inventory records: up to ten attribute rows (captions 1004 + i,
// edits 1014 + i, two a row) below the record's own fields, and 确认/取消 at the bottom.
class CInvCodeEditDlg : public CVkPosDlg {
public:
    // Makes the level edit (1001) and the name edit (1003).
    explicit CInvCodeEditDlg(std::uint32_t templateId, QWidget* parent = nullptr);

protected:
    // Level, name and the ten attribute texts between the controls and the members.
    bool DoDataExchange(bool saveAndValidate) override;
    // A grid whose first row is "代码:", the code prefix (made here with control id
    // `prefixId`), the level edit, "名称:" and the name edit.
    QGridLayout* NewCodeGrid(int prefixId);
    // The start of both edit dialogs: reads the record (named by its code) when it is one to
    // change, shows the prefix (the parent and "-") and the attribute rows of the captions,
    // and sets the level and how long it may be: a new level starts at the next free code
    // under the parent and may have 14 characters less the prefix; a changed one whatever
    // keeps the longest code of the record's subtree at 14.
    void StartEditing(const QString& parent, const QString& code, bool isNew, CVkData& parentRecord,
                      CVkData& record, const QStringList& captions, JetDb& db);
    // Adds the attribute rows to the grid from `firstRow` on, and lays out the dialog.
    void BuildLayout(QGridLayout* grid, int firstRow);
    // Shows a row for each caption (at most ten) and hides the others.
    void ShowAttributeRows(const QStringList& captions);

    QString m_strLevel, m_strName;
    QString m_strPrefix;
    int m_nMaxLevel = 14;
    QStringList m_attributes;
    QLabel* m_pPrefix = nullptr;
    CVkEdit* m_pLevel;
    CVkEdit* m_pName;
    QList<QLabel*> m_attributeLabels;
    QList<CVkEdit*> m_attributeEdits;
};
