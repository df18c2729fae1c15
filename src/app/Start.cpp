#include "app/Start.h"

#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "analysis/Werkzeuge.h"
#include "app/Kommandozeile.h"
#include "archive/Sprache.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

// The handler only passes the signal's number to the thread that acts on it.
int signalRohr[2] = {-1, -1};

// Set at the first signal: a second one while the orderly end still runs
// (a tool or a run that does not let go) ends the process at once.
volatile std::sig_atomic_t signalGesehen = 0;

void signalEmpfangen(int nummer)
{
    if (signalGesehen)
        ::_exit(128 + nummer);
    signalGesehen = 1;
    const int fehler = errno;
    const unsigned char zeichen = static_cast<unsigned char>(nummer);
    [[maybe_unused]] const ssize_t n = ::write(signalRohr[1], &zeichen, 1);
    errno = fehler;
}

} // namespace

void Start::signaleAbfangen()
{
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        if (::pipe2(signalRohr, O_CLOEXEC) != 0)
            return;
        // The handler never blocks on a full pipe; the reader waits.
        ::fcntl(signalRohr[1], F_SETFL, ::fcntl(signalRohr[1], F_GETFL) | O_NONBLOCK);
        std::thread([] {
            unsigned char zeichen = 0;
            while (::read(signalRohr[0], &zeichen, 1) != 1) {
                if (errno != EINTR)
                    return;
            }
            // First the flag, so that no reader takes its killed tool for a
            // failed reading; then the tools at once.
            Analysearbeit::programmEndeMelden();
            Werkzeuge::sofortBeenden();
            Analyse::alleLaeufeBeenden();  // the runs end and write what they hold
            Werkzeuge::sofortBeenden();    // folders of tools run outside a run
            std::fflush(stdout);
            const int nummer = zeichen;
            std::signal(nummer, SIG_DFL);
            std::raise(nummer);
            std::_Exit(128 + nummer);
        }).detach();
        struct sigaction aktion {};
        aktion.sa_handler = signalEmpfangen;
        sigemptyset(&aktion.sa_mask);
        aktion.sa_flags = SA_RESTART;
        for (const int nummer : {SIGTERM, SIGINT, SIGHUP}) {
            // A signal the starter ignores (nohup, a background job's
            // SIGINT) stays ignored: it must not end the program now.
            struct sigaction vorher {};
            if (::sigaction(nummer, nullptr, &vorher) == 0 && vorher.sa_handler == SIG_IGN)
                continue;
            ::sigaction(nummer, &aktion, nullptr);
        }
    });
}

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

    signaleAbfangen();
    Werkzeuge::alteBildordnerEntfernen();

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
