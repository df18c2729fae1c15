// A synthetic archive for the benchmarks: one profile in a given home folder
// and its database of N documents in the usual mix of states, with folders
// and names some exclusion rules catch. Made once and reused while the row
// count matches.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Profil.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace bestand {

// Points HOME and the XDG folders into `ordner` (by default a folder of the
// temporary folder named after N), so the benchmark never touches the user's
// settings or archives; returns the folder.
inline QString heimSetzen(const QString& ordner, qint64 n)
{
    const QString heim = ordner.isEmpty() ? QDir::temp().filePath(QStringLiteral("quillo-bench-%1").arg(n)) : ordner;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString xdg = QDir(heim).filePath(QString::fromLatin1(name));
        QDir().mkpath(xdg);
        qputenv(name, xdg.toUtf8());
    }
    return heim;
}

// The profile "Archiv" (rules "Privat" and "entwurf") with N documents: 40 %
// filed, 30 % waiting, 20 % not read, 5 % deferred, 5 % duplicates; every
// 50th in the folder "Privat/Steuer", every 97th named "Entwurf_<i>.pdf".
// Call after heimSetzen and with the application's names set.
inline Profil anlegen(const QString& heim, qint64 n)
{
    QList<Profil> profile = Profilspeicher::laden();
    Profil p = profile.isEmpty() ? Profil() : profile.front();
    if (profile.isEmpty()) {
        p.name = QStringLiteral("Archiv");
        p.quelle = QDir(heim).filePath(QStringLiteral("Scans"));
        p.zielWurzel = QDir(heim).filePath(QStringLiteral("Ablage"));
        p.ausnahmen = {QStringLiteral("Privat"), QStringLiteral("entwurf")};
        QDir().mkpath(p.quelle);
        QDir().mkpath(QDir(p.zielWurzel).filePath(QStringLiteral("Firma/Jahresablage/Steuer")));
        p.zweige = Profil::struktureinlesen(p.zielWurzel, 2);
        Profilspeicher::sichern({p});
    }
    auto db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
    const auto zahl = db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM dokumente"));
    if (!zahl.empty() && zahl.front().ganz(QStringLiteral("n")) == n)
        return p;
    db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
    db->ausfuehren(QStringLiteral(
                       "WITH RECURSIVE zahl(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM zahl WHERE i < ?) "
                       "INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, gegenueber, titel, datum, "
                       "zweig, ablage, rubrik, jahr, konfidenz) "
                       "SELECT i, '/scan/' || i || '.pdf', "
                       "CASE WHEN i % 97 = 0 THEN 'Entwurf_' || i || '.pdf' ELSE i || '.pdf' END, "
                       "CASE WHEN i % 50 = 0 THEN 'Privat/Steuer' ELSE 'Post/' || (i % 100) END, "
                       "CASE WHEN i % 20 < 8 THEN 'erledigt' WHEN i % 20 < 14 THEN 'bereit' "
                       "WHEN i % 20 < 18 THEN 'neu' WHEN i % 20 = 18 THEN 'zurueckgestellt' ELSE 'dublette' END, "
                       "CASE WHEN i % 7 = 0 THEN '' ELSE 'Finanzamt' END, 'Bescheid ' || (i % 1000), "
                       "CASE WHEN i % 11 = 0 THEN '' ELSE '2024-11-' || printf('%02d', 1 + i % 28) END, "
                       "'Firma', 'Jahresablage', 'Steuer', '2024', 0.8 FROM zahl"),
                   {n});
    return p;
}

} // namespace bestand
