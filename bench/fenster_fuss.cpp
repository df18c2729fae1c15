// Benchmark of the main window's 3-second refresh on a large archive: one
// Zustand::aktualisieren() (recount and the document under review) plus the
// redraw it causes (the coalesced refreshes of header, split and footer, and
// the paint). The window is real (offscreen platform) and the profile's
// database holds N documents in the usual mix of states. Prints the median
// and the 90th percentile of each measure; target: median under 10 ms.
//
//   bench_fenster_fuss [N] [Durchgaenge]      (default: 100000 200)
#include "Fensterbank.h"
#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "ui/rahmen/Hauptfenster.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using fensterbank::quantil;

int main(int argc, char** argv)
{
    // A private home: the benchmark never touches the user's settings or archives.
    QTemporaryDir heim;
    fensterbank::heimBeziehen(heim);
    QApplication app(argc, argv);
    fensterbank::namenSetzen();
    const qint64 n = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 100000;
    const int durchgaenge = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 200;

    Profil p;
    p.name = QStringLiteral("Archiv");
    p.quelle = heim.filePath(QStringLiteral("Scans"));
    p.zielWurzel = heim.filePath(QStringLiteral("Ablage"));
    QDir().mkpath(p.quelle);
    Profilspeicher::sichern({p});
    {
        auto db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
        // 40 % filed, 30 % waiting, 20 % not read, 5 % deferred, 5 % duplicates.
        db->ausfuehren(QStringLiteral(
                           "WITH RECURSIVE zahl(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM zahl WHERE i < ?) "
                           "INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, gegenueber) "
                           "SELECT i, '/scan/' || i || '.pdf', i || '.pdf', '', "
                           "CASE WHEN i % 20 < 8 THEN 'erledigt' WHEN i % 20 < 14 THEN 'bereit' "
                           "WHEN i % 20 < 18 THEN 'neu' WHEN i % 20 = 18 THEN 'zurueckgestellt' ELSE 'dublette' END, "
                           "'Finanzamt' FROM zahl"),
                       {n});
    }

    Zustand z;
    Hauptfenster fenster(z);
    fenster.resize(1400, 860);
    fenster.show();
    QCoreApplication::processEvents();
    if (!z.db()) {
        std::fprintf(stderr, "profile did not open\n");
        return 1;
    }

    // Two cases: an unchanged archive (the review tab between two steps),
    // and one document changing state before every tick (a running analysis).
    for (const bool schreibend : {false, true}) {
        std::vector<double> nurZustand, auffrischen, mitZeichnen;
        for (int i = 0; i < durchgaenge + 5; ++i) {
            if (schreibend)
                z.db()->ausfuehren(QStringLiteral("UPDATE dokumente SET status=? WHERE id=4"),
                                   {i % 2 ? QStringLiteral("neu") : QStringLiteral("bereit")});
            QElapsedTimer uhr;
            uhr.start();
            z.aktualisieren();
            const double null = double(uhr.nsecsElapsed()) / 1e6;
            QCoreApplication::processEvents(); // the coalesced refreshes and the updates they post
            const double a = double(uhr.nsecsElapsed()) / 1e6;
            fenster.repaint(); // the whole window painted, as after any visible change
            const double b = double(uhr.nsecsElapsed()) / 1e6;
            if (i >= 5) { // warm-up
                nurZustand.push_back(null);
                auffrischen.push_back(a);
                mitZeichnen.push_back(b);
            }
        }
        std::printf("documents: %lld, runs: %d, %s\n", static_cast<long long>(n), durchgaenge,
                    schreibend ? "one document changing before each tick" : "archive unchanged");
        std::printf("  aktualisieren alone:               median %.2f ms, p90 %.2f ms\n",
                    quantil(nurZustand, 0.5), quantil(nurZustand, 0.9));
        std::printf("  aktualisieren + refresh:           median %.2f ms, p90 %.2f ms\n",
                    quantil(auffrischen, 0.5), quantil(auffrischen, 0.9));
        std::printf("  aktualisieren + refresh + repaint: median %.2f ms, p90 %.2f ms\n",
                    quantil(mitZeichnen, 0.5), quantil(mitZeichnen, 0.9));
    }
    return 0;
}
