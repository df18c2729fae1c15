// Benchmark of one review step on a large archive: accept in move mode (the
// file renamed and moved on the same file system, the row written, the
// protocol line, the recount) until the review tab shows the next document
// with its new name and target path computed, the review preview included.
// The database holds N documents in the usual mix of states. Prints the
// median and the 90th percentile of the whole step, and apart the share of
// the actions of Zustand (the click) and of the views (from the click's end
// until the next document is shown); target: median under 50 ms. With a
// third figure, every target folder already holds that many files, which
// the card looks through for the name it shows.
//
//   bench_fenster_pruefschritt [N] [Schritte] [Dateien]      (default: 100000 200 0)
#include "Fensterbank.h"
#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/pruefen/PruefAnsicht.h"
#include "ui/pruefen/PruefVorschau.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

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
    const int schritte = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 200;
    const int vorhanden = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 0;

    Profil p;
    p.name = QStringLiteral("Archiv");
    p.quelle = heim.filePath(QStringLiteral("Scans"));
    p.zielWurzel = heim.filePath(QStringLiteral("Ablage"));
    p.kopieren = false;
    p.zweige = {Zweig{QStringLiteral("Privat"),
                      {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Steuer"), QStringLiteral("Bank")}}}}};
    QDir().mkpath(p.quelle);
    Profilspeicher::sichern({p});
    // Files filed earlier in each year's categories.
    for (int jahr = 2010; vorhanden > 0 && jahr < 2024; ++jahr)
        for (const QString& rubrik : p.zweige[0].ablagen[0].rubriken) {
            const QString ordner = QStringLiteral("%1/Privat/Jahresablage/%2/%3").arg(p.zielWurzel).arg(jahr).arg(rubrik);
            QDir().mkpath(ordner);
            for (int i = 0; i < vorhanden; ++i)
                QFile(QStringLiteral("%1/Frueher %2.pdf").arg(ordner).arg(i)).open(QIODevice::WriteOnly);
        }
    std::vector<qint64> wartend;
    {
        auto db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
        // 40 % filed, 30 % waiting, 20 % not read, 5 % deferred, 5 % duplicates;
        // 500 counterparts, complete proposals.
        db->ausfuehren(QStringLiteral(
                           "WITH RECURSIVE zahl(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM zahl WHERE i < ?) "
                           "INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, gegenueber, datum, titel, "
                           "zweig, ablage, rubrik, jahr, hat_textebene, konfidenz) "
                           "SELECT i, ? || '/' || i || '.pdf', i || '.pdf', '', "
                           "CASE WHEN i % 20 < 8 THEN 'erledigt' WHEN i % 20 < 14 THEN 'bereit' "
                           "WHEN i % 20 < 18 THEN 'neu' WHEN i % 20 = 18 THEN 'zurueckgestellt' ELSE 'dublette' END, "
                           "'Gegenüber ' || (i % 500), '20' || (10 + i % 14) || '-03-15', 'Schreiben ' || i, "
                           "'Privat', 'Jahresablage', CASE WHEN i % 2 THEN 'Steuer' ELSE 'Bank' END, "
                           "'20' || (10 + i % 14), 1, 0.8 FROM zahl"),
                       {n, p.quelle});
        // Files for the waiting documents the steps will accept (lowest ids first).
        for (const auto& zeile :
             db->abfragen(QStringLiteral("SELECT id FROM dokumente WHERE status='bereit' ORDER BY id LIMIT ?"),
                          {qint64(schritte + 1)}))
            wartend.push_back(zeile.ganz(QStringLiteral("id")));
        for (qint64 id : wartend) {
            QFile f(p.quelle + QStringLiteral("/%1.pdf").arg(id));
            if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4 Platzhalter\n") < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
                return 1;
            }
        }
    }

    Zustand z;
    z.setAktiv(p);
    if (!z.db() || !z.aktuelles() || wartend.size() < size_t(schritte) + 1) {
        std::fprintf(stderr, "profile did not open\n");
        return 1;
    }
    QWidget fenster;
    auto* reihe = new QHBoxLayout(&fenster);
    auto* ansicht = new PruefAnsicht(z, &fenster);
    reihe->addWidget(ansicht, 1);
    reihe->addWidget(new PruefVorschau(z, &fenster), 1);
    fenster.resize(1400, 860);
    fenster.show();
    QCoreApplication::processEvents();
    auto* annehmen = fenster.findChild<QPushButton*>(QStringLiteral("uebernehmen"));
    auto* name = fenster.findChild<Kopiertext*>(QStringLiteral("neuerName"));
    auto* pfad = fenster.findChild<Umbruchtext*>(QStringLiteral("zielpfad"));

    std::vector<double> zeiten, aktion, ansichten;
    for (int i = 0; i < schritte; ++i) {
        const qint64 naechste = wartend[size_t(i) + 1];
        QElapsedTimer uhr;
        uhr.start();
        annehmen->click();
        const double geklickt = double(uhr.nsecsElapsed()) / 1e6;
        while (!(ansicht->entwurf() && ansicht->entwurf()->id == naechste && !name->text().isEmpty() &&
                 !pfad->text().isEmpty())) {
            if (uhr.elapsed() > 10000) {
                std::fprintf(stderr, "step %d: the next document did not come (%s)\n", i,
                             qPrintable(z.hinweis()));
                return 1;
            }
            QCoreApplication::processEvents();
        }
        zeiten.push_back(double(uhr.nsecsElapsed()) / 1e6);
        aktion.push_back(geklickt);
        ansichten.push_back(zeiten.back() - geklickt);
        // The preview's background load belongs to no step.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    std::printf("N = %lld, %d steps: median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n", n, schritte,
                quantil(zeiten, 0.5), quantil(zeiten, 0.9), *std::max_element(zeiten.begin(), zeiten.end()));
    std::printf("  of which the accept in Zustand: median %.2f ms; the views until shown: median %.2f ms, "
                "90th percentile %.2f ms\n",
                quantil(aktion, 0.5), quantil(ansichten, 0.5), quantil(ansichten, 0.9));
    std::printf("last filed: %s\n", qPrintable(pfad->text()));
    return 0;
}
