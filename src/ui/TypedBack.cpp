#include "ui/TypedBack.h"

#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QKeyEvent>
#include <QWidget>

CTypedBack::CTypedBack(CVkDlg& dialog, QWidget& list) : QObject(&list), m_dialog(dialog)
{
    list.installEventFilter(this);
    for (QWidget* part : list.findChildren<QWidget*>())
        part->installEventFilter(this);
}

bool CTypedBack::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool typed = !command && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
    // Once a key went back, the keys typed on after it are the grid's as well: none of them
    // chooses anything here.
    if (!m_text.isEmpty()) {
        if (typed)
            m_text += text;
        return true;
    }
    if (!typed)
        return QObject::eventFilter(watched, event);
    m_text = text;
    m_dialog.EndDialog(IDCANCEL);
    return true;
}
