// Benchmark of the main window on a large profile: the archive of N
// documents (see Bestand.h, exclusion marks cleared first), the real window
// (offscreen platform) opened on it, and the events run until the window has
// been idle for a second. Prints the time until then and the peak and
// current memory of the process.
//
//   bench_fenster_oeffnen [N] [folder]  (default: 100000, a folder in the temp dir)
#include "Bestand.h"
#include "Fensterbank.h"
#include "app/Zustand.h"
#include "ui/rahmen/Hauptfenster.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <cstdio>

namespace {

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double speicher(const char* feld)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith(feld))
            return zeile.mid(qstrlen(feld) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 n = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 100000;
    const QString heim = bestand::heimSetzen(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), n);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fensterbank::namenSetzen();
    const Profil p = bestand::anlegen(heim, n);
    {
        auto db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=0 WHERE ausgenommen<>0; "
                                      "PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const double vorher = speicher("VmHWM:");

    QElapsedTimer uhr;
    uhr.start();
    Zustand z;
    Hauptfenster fenster(z);
    fenster.resize(1400, 860);
    fenster.show();
    // Idle: no background task for a whole second.
    QElapsedTimer ruhe;
    ruhe.start();
    qint64 bereit = 0;
    while (ruhe.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (QThreadPool::globalInstance()->activeThreadCount() > 0 || bereit == 0) {
            ruhe.restart();
            bereit = uhr.elapsed();
        }
    }
    std::printf("window on %lld documents: settled after %.2f s, peak %.1f MB (before the window %.1f MB), now %.1f MB\n",
                static_cast<long long>(n), bereit / 1000.0, speicher("VmHWM:"), vorher, speicher("VmRSS:"));
    return 0;
}
