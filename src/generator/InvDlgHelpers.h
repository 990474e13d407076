#pragma once

#include "platform/Prompt.h"

#include <QLayout>
#include <QWidget>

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
