#include "ZwApp.h"
#include "app/QtTranslations.h"
#include "app/VkMainFrm.h"
#include "platform/Fonts.h"
#include "platform/Prompt.h"
#include "platform/TerminationSignal.h"
#include "platform/ZelquinApplication.h"
#include "platform/db/JetError.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ZelquinApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(CZwApp::OrganisationName());
    QCoreApplication::setApplicationName(CZwApp::InternalName());
    InstallFontSubstitutions();
    InstallQtTranslations(&qapp);
    // Messages shown before the identity is set carry the product's name.
    SetPromptCaption(CZwApp::ProductName());

    CZwApp app;
    bool started = false;
    try {
        started = app.InitInstance();
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    if (!started) {
        app.ExitInstance();
        return 1;
    }
    // Ending the session closes the frame as the operator would, so nothing is lost.
    const TerminationSignalHandler onSessionEnd([&app] {
        if (app.GetMainFrame())
            app.GetMainFrame()->close();
        else
            QCoreApplication::quit();
    });
    // A login that leaves nothing to work in ends the loop with its own code.
    const int loopCode = QApplication::exec();
    const int exitCode = app.ExitInstance();
    return loopCode != 0 ? loopCode : exitCode;
}
