// Benchmark of the long lists of the run and protocol tabs (offscreen
// platform): the run-tab preview reads N learned filing places and N name
// equations (its 3-second reload), and the protocol tab lists a folder of N
// protocol files; the events run until the view is idle (for the preview
// also its reload of the unchanged lists). Prints the CPU time
// of the process (all threads) and the wall time until then, for each N.
//
//   bench_fenster_listen [N ...]      (default: 500 2000 10000)
#include "Fensterbank.h"
#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "ui/ablauf/AblaufAnsicht.h"
#include "ui/protokoll/ProtokollAnsicht.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <cstdio>
#include <functional>

using fensterbank::bisRuhig;
using fensterbank::cpuSekunden;

namespace {

void messen(const char* was, int n, const std::function<void()>& tun)
{
    bisRuhig();
    const double cpu = cpuSekunden();
    QElapsedTimer uhr;
    uhr.start();
    tun();
    bisRuhig();
    // The idle wait itself is not counted in the wall time.
    std::printf("%s, %6d rows: CPU %.2f s, wall %.2f s\n", was, n, cpuSekunden() - cpu, (uhr.elapsed() - 300) / 1000.0);
    std::fflush(stdout);
}

void gedaechtnisFuellen(Datenbank& db, int n)
{
    db.ausfuehren(QStringLiteral("BEGIN"));
    db.ausfuehren(QStringLiteral("DELETE FROM gelernt"));
    db.ausfuehren(QStringLiteral("DELETE FROM namen"));
    for (int i = 0; i < n; ++i) {
        db.ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                     "VALUES (?,?,'Privat','Jahresablage','Steuer',?,'2026-01-01T00:00:00Z')"),
                      {QStringLiteral("gegenseite %1").arg(i), QStringLiteral("Gegenseite %1 Musterstadt").arg(i),
                       qint64(i % 9 + 1)});
        db.ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl) VALUES (?,?,?)"),
                      {QStringLiteral("gs %1 mstadt").arg(i), QStringLiteral("Gegenseite %1 Musterstadt").arg(i),
                       qint64(i % 5 + 1)});
    }
    db.ausfuehren(QStringLiteral("COMMIT"));
}

void protokolleSchreiben(const QString& ordner, int n)
{
    QDir(ordner).removeRecursively();
    QDir().mkpath(ordner);
    for (int i = 1; i <= n; ++i) {
        QFile f(QDir(ordner).filePath(QStringLiteral("Protokoll 2026-01-01 %1.jsonl").arg(i, 6, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir heim;
    fensterbank::heimBeziehen(heim);
    QApplication app(argc, argv);
    fensterbank::namenSetzen();
    const QList<int> laengen = fensterbank::laengen(argc, argv, {500, 2000, 10000});

    Profil p;
    p.name = QStringLiteral("Archiv");
    p.quelle = heim.filePath(QStringLiteral("Scans"));
    p.zielWurzel = heim.filePath(QStringLiteral("Archiv"));
    p.protokollOrdner = heim.filePath(QStringLiteral("Protokolle"));
    QDir().mkpath(p.quelle);
    Zustand z;
    z.setAktiv(p);
    if (!z.db()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }

    {
        AblaufVorschau vorschau(z);
        vorschau.resize(460, 860);
        vorschau.show();
        for (const int n : laengen) {
            gedaechtnisFuellen(*z.db(), n);
            messen("run-tab preview, learned places + name equations", n, [&] { vorschau.neuLesen(); });
            messen("the same read again, unchanged (the 3-second reload)", n, [&] { vorschau.neuLesen(); });
        }
    }
    {
        ProtokollAnsicht ansicht(z);
        ansicht.resize(560, 860);
        ansicht.show();
        for (const int n : laengen) {
            protokolleSchreiben(p.protokollOrdner, n);
            messen("protocol tab, session list", n, [&] { z.protokolleListen(); });
        }
    }
    return 0;
}
