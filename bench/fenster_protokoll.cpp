// Benchmark of the protocol preview on long sessions: a protocol file of M
// movements is chosen (as a click in the session list does) while the
// preview is shown (offscreen platform), and the events run until the view
// is idle. Prints the CPU time of the process (all threads) and the wall
// time from the choice until then, for each M.
//
//   bench_fenster_protokoll [M ...]      (default: 500 2000 10000)
#include "Fensterbank.h"
#include "app/Zustand.h"
#include "archive/Protokoll.h"
#include "ui/protokoll/ProtokollAnsicht.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThreadPool>

#include <cstdio>

using fensterbank::bisRuhig;
using fensterbank::cpuSekunden;

namespace {

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir heim;
    fensterbank::heimBeziehen(heim);
    QApplication app(argc, argv);
    fensterbank::namenSetzen();
    QList<int> laengen;
    for (int i = 1; i < argc; ++i)
        laengen << QString::fromLatin1(argv[i]).toInt();
    if (laengen.isEmpty())
        laengen = {500, 2000, 10000};

    Zustand z;
    ProtokollVorschau vorschau(z);
    vorschau.resize(700, 860);
    vorschau.show();
    bisRuhig();
    for (const int m : laengen) {
        const QString datei = sitzungSchreiben(heim.path(), m);
        z.protokollWaehlen(std::nullopt);
        bisRuhig();
        const double cpu = cpuSekunden();
        QElapsedTimer uhr;
        uhr.start();
        z.protokollWaehlen(datei);
        bisRuhig();
        // The idle wait itself is not counted in the wall time.
        std::printf("protocol preview, %6d movements: CPU %.2f s, wall %.2f s\n", m, cpuSekunden() - cpu,
                    (uhr.elapsed() - 300) / 1000.0);
    }
    return 0;
}
