#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

#include "platform/Fonts.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();

    // The command line is nothing, or one year-file path; any other form ends the program.
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1)
        return 1;

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Zelquin财务软件"));
    if (!args.isEmpty())
        frame.statusBar()->showMessage(args.first());
    frame.showMaximized();
    return app.exec();
}
