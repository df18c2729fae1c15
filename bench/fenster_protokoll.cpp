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
#include <sys/resource.h>

namespace {

double cpuSekunden()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

QString sitzungSchreiben(const QString& ordner, int m)
{
    const QString datei = QDir(ordner).filePath(QStringLiteral("Protokoll 2026-03-01 %1.jsonl").arg(m));
    Protokollkopf kopf;
    kopf.zeit = QStringLiteral("2026-03-01T09:59:00Z");
    kopf.profil = QStringLiteral("Archiv");
    kopf.quelle = QStringLiteral("/home/erika/Scans");
    kopf.ziel = QStringLiteral("/home/erika/Archiv");
    kopf.namensVorlage = QStringLiteral("{datum} {gegenueber} {titel}");
    kopf.pfadVorlage = QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}");
    QByteArray inhalt = QJsonDocument(kopf.json()).toJson(QJsonDocument::Compact) + '\n';
    for (int i = 1; i <= m; ++i) {
        Protokollzeile z;
        z.zeit = QStringLiteral("2026-03-01T10:%1:%2Z").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        z.aktion = i % 3 == 0 ? QStringLiteral("kopiert") : QStringLiteral("umbenannt");
        z.dokument = i;
        z.von = QStringLiteral("/home/erika/Scans/Eingang/scan_%1.pdf").arg(i);
        z.nach = QStringLiteral("/home/erika/Archiv/Privat/Steuer/2026-03-01 Finanzamt Musterstadt Bescheid %1.pdf").arg(i);
        z.altStatus = QStringLiteral("bereit");
        z.kopiert = i % 3 == 0;
        inhalt += QJsonDocument(z.json()).toJson(QJsonDocument::Compact) + '\n';
    }
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(datei));
    return datei;
}

// Runs events until nothing is pending and no background task runs for 300 ms.
void bisRuhig()
{
    QElapsedTimer ruhe;
    ruhe.start();
    while (ruhe.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QThreadPool::globalInstance()->activeThreadCount() > 0)
            ruhe.restart();
    }
}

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
