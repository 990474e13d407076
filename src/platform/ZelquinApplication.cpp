/*
 * Repeats an event's delivery as long as its handler throws JetError and the error box returns
 * true.
 */
#include "platform/ZelquinApplication.h"

#include "platform/Prompt.h"
#include "platform/db/JetError.h"

#include <QPointer>

bool ZelquinApplication::notify(QObject* receiver, QEvent* event)
{
    // Turns null if the handler deleted the receiver, which rules out another delivery.
    const QPointer<QObject> alive(receiver);
    for (;;) {
        try {
            return QApplication::notify(receiver, event);
        } catch (const JetError& error) {
            if (!VkDatabaseErrorBox(error) || !alive)
                return false;
        }
    }
}
