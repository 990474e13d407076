#pragma once

#include <QByteArray>
#include <QtGlobal>

// Benchmarks run on machines without a screen: the offscreen platform unless the caller chose
// one. Called before the application object is made.
inline void UseOffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
