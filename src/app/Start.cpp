#include "app/Start.h"

#include "app/Kommandozeile.h"
#include "archive/Sprache.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// In command-line mode nothing goes to standard error, Qt's own warnings
// included.
void schweigen(QtMsgType, const QMessageLogContext&, const QString&) {}

QStringList argumenteAus(int argc, char** argv)
{
    QStringList liste;
    for (int i = 0; i < argc; ++i)
        liste.push_back(QString::fromLocal8Bit(argv[i]));
    return liste;
}

} // namespace

const QStringList& Start::schalter()
{
    static const QStringList liste = {
        QStringLiteral("--analyse"),    QStringLiteral("--bericht"),    QStringLiteral("--selbsttest"),
        QStringLiteral("--rechnungen"), QStringLiteral("--gegenueber"), QStringLiteral("--gelernt"),
    };
    return liste;
}

bool Start::istKommandozeile(const QStringList& argumente)
{
    for (const QString& a : argumente) {
        if (schalter().contains(a)) // exact, case-sensitive
            return true;
    }
    return false;
}

int Start::main(int& argc, char** argv, Fensterstart fenster)
{
    // The same names in both modes, before any settings are read.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillo"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillo"));

    const QStringList argumente = argumenteAus(argc, argv);
    if (!istKommandozeile(argumente)) {
        Sprache::vorbereiten();
        return fenster ? fenster(argc, argv) : 0;
    }

    qInstallMessageHandler(schweigen);
    // "quillo --bericht | head" must end quietly with status 0.
    std::signal(SIGPIPE, SIG_IGN);
    // Each line reaches a pipe or terminal at once.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    Sprache::vorbereiten();

    QCoreApplication app(argc, argv);
    // The job runs on the main thread inside the event loop, so the
    // analysis' queued calls and the model requests' waits are served.
    QTimer::singleShot(0, &app, [&app, argumente] {
        // Every outcome goes to standard output and the status stays 0, also
        // for an error that no job caught.
        try {
            Kommandozeile::laufen(argumente);
        } catch (const std::exception& fehler) {
            Kommandozeile::drucken(QString::fromUtf8(fehler.what()));
        }
        std::fflush(stdout);
        app.exit(0);
    });
    app.exec();
    std::fflush(stdout);
    return 0;
}
