/*
 * Brings the application up in a fixed order: the QApplication before any widget, then the file
 * chooser for Zustand, then the main window.
 */
#include "ui/QuilloApp.h"

#include "app/Zustand.h"
#include "ui/Dateiwaehler.h"

#include <QApplication>
#include <QMainWindow>

int QuilloApp::main(int& argc, char** argv)
{
    QApplication app(argc, argv);
    Zustand::waehlerSetzen(std::make_shared<Dateiwaehler>());
    QMainWindow fenster;
    fenster.setObjectName(QStringLiteral("haupt"));
    fenster.setWindowTitle(QStringLiteral("Quillo"));
    fenster.setMinimumSize(1080, 680);
    fenster.show();
    app.exec();
    return 0;
}
