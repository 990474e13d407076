#pragma once

#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QLayout>
#include <QStringList>
#include <QWidget>

#include <memory>

class CVkEdit;
class JetDb;
class QGridLayout;
class QLabel;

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

// The edit dialogs of coded inventory records: up to ten attribute rows (captions 1004 + i,
// edits 1014 + i, two a row) below the record's own fields, and 确认/取消 at the bottom.
class CInvCodeEditDlg : public CVkPosDlg {
public:
    using CVkPosDlg::CVkPosDlg;

protected:
    // Adds the attribute rows to the grid from `firstRow` on, and lays out the dialog.
    void BuildLayout(QGridLayout* grid, int firstRow);
    // Shows a row for each caption (at most ten) and hides the others.
    void ShowAttributeRows(const QStringList& captions);

    QList<QLabel*> m_attributeLabels;
    QList<CVkEdit*> m_attributeEdits;
};
