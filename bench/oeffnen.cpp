// Benchmark of opening a large profile from the command line: the program
// itself runs as a child process on a synthetic archive of N documents (see
// Bestand.h) and its wall time and peak memory are taken from outside.
// Measured: "--gelernt" right after the exclusion marks were cleared (the
// rules apply to every caught row), "--gelernt" again (nothing changes), and
// "--bericht" (stock and quality report).
//
//   bench_oeffnen [N] [folder]     (default: 100000, a folder in the temp dir)
//
// The folder keeps the archive between runs; it is rebuilt when N differs.
#include "Bestand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Messung {
    double sekunden = 0;
    double mb = 0;
    int status = -1;
};

Messung laufen(const char* schalter)
{
    QElapsedTimer uhr;
    uhr.start();
    const pid_t kind = fork();
    if (kind == 0) {
        const int leer = open("/dev/null", O_WRONLY);
        dup2(leer, 1);
        execl(QUILLO_PROGRAMM, QUILLO_PROGRAMM, schalter, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage verbrauch{};
    wait4(kind, &status, 0, &verbrauch);
    return {uhr.nsecsElapsed() / 1e9, verbrauch.ru_maxrss / 1024.0, status};
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 n = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 100000;
    const QString heim = bestand::heimSetzen(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), n);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillo"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillo"));
    QElapsedTimer uhr;
    uhr.start();
    const Profil p = bestand::anlegen(heim, n);
    std::printf("archive of %lld documents ready in %.1f s (%s)\n", static_cast<long long>(n), uhr.elapsed() / 1000.0,
                qPrintable(heim));
    {
        auto db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=0 WHERE ausgenommen<>0; "
                                      "PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const struct {
        const char* name;
        const char* schalter;
    } laeufe[] = {{"--gelernt, rules newly applied", "--gelernt"},
                  {"--gelernt, nothing changes", "--gelernt"},
                  {"--bericht", "--bericht"}};
    for (const auto& lauf : laeufe) {
        const Messung m = laufen(lauf.schalter);
        std::printf("%-32s %7.2f s  peak %7.1f MB%s\n", lauf.name, m.sekunden, m.mb,
                    m.status == 0 ? "" : "  (failed)");
    }
    return 0;
}
