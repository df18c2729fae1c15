// The program entry: prepares the language files, then runs either one
// command-line job (no window, no display needed) or the window application.
#pragma once

#include <QStringList>

class Start {
public:
    // The window application: creates its own QApplication and returns when
    // it ends. Handed in by the executable so that the core stays free of
    // widgets.
    using Fensterstart = int (*)(int& argc, char** argv);

    // The two-mode start. Returns 0 after a command-line job, else whatever
    // the window application returns.
    static int main(int& argc, char** argv, Fensterstart fenster);

    // True when an element equals one of the command-line switches as a
    // whole (case-sensitive; "--Bericht" or "--bericht=1" select nothing).
    static bool istKommandozeile(const QStringList& argumente);

    // The switches that select command-line mode.
    static const QStringList& schalter();

    // From now on SIGTERM, SIGINT and SIGHUP end the program cleanly: the
    // running tools' process groups are killed, the page-image folders
    // removed, the analysis runs stopped with their pending rows written,
    // and then the process ends by the signal. Called once by main().
    static void signaleAbfangen();
};
