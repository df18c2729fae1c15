#include "ui/QuilloApp.h"

#include <QApplication>
#include <QMainWindow>

int QuilloApp::main(int& argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow fenster;
    fenster.setObjectName(QStringLiteral("haupt"));
    fenster.setWindowTitle(QStringLiteral("Quillo"));
    fenster.setMinimumSize(1080, 680);
    fenster.show();
    app.exec();
    return 0;
}
