// Randomised document tables for comparing a streamed scan with the plain
// reading of every row: folders and names that exclusion rules catch in
// every case and composition, NULLs, odd marks and states.
#pragma once

#include "archive/Datenbank.h"

#include <QStringList>

#include <memory>
#include <random>

namespace testhilfe {

// Fills `db` with `n` random rows (seeded: the same seed, the same table).
inline void zufallsbestand(const std::shared_ptr<Datenbank>& db, unsigned samen, int n)
{
    std::mt19937 zufall(samen);
    const auto eins = [&zufall](const std::vector<Datenbank::Parameter>& werte) {
        return werte[std::uniform_int_distribution<size_t>(0, werte.size() - 1)(zufall)];
    };
    const std::vector<Datenbank::Parameter> ordner = {
        QString(), u"", u"Privat", u"privat/2019/Belege", u"/Privat/2019/belege/x", u"Fotos/Urlaub", u"Ma\u0308rz",
        u"M\u00e4rz/Belege", u"Post/Amt", 7};
    const std::vector<Datenbank::Parameter> namen = {QString(), u"scan.pdf", u"Fotos_1.pdf", u"ENTWURF.pdf",
                                                     u"brief.pdf", u"m\u00e4rz.pdf", u"Ma\u0308rz 2.pdf", u"a.pdf"};
    const std::vector<Datenbank::Parameter> marken = {0, 1, std::nullopt, 2, u"1"};
    const std::vector<Datenbank::Parameter> staende = {u"neu",        u"laeuft",   u"bereit", u"bereit",
                                                       u"zurueckgestellt", u"dublette", u"erledigt",
                                                       u"aussortiert", u"seltsam", std::nullopt};
    const std::vector<Datenbank::Parameter> daten = {u"2024-11-04", u"", u"2024-13-01", u"irgendwann", std::nullopt,
                                                     u"2023-02-29"};
    const std::vector<Datenbank::Parameter> texte = {u"", u"Amt", u"Finanzamt Musterstadt", std::nullopt, u"A/B"};
    const std::vector<Datenbank::Parameter> quellen = {u"umsortierung", u"", u"modell", std::nullopt};
    std::vector<Datenbank::Werte> zeilen;
    for (int id = 1; id <= n; ++id)
        zeilen.push_back({id, QStringLiteral("/scan/%1.pdf").arg(id), eins(namen), eins(ordner), eins(marken),
                          eins(staende), eins(daten), eins(texte), eins(texte), eins(texte), eins(quellen)});
    db->stapeln(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, ausgenommen, status, datum, "
                               "gegenueber, titel, rubrik, ort_quelle) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                zeilen);
}

// A random choice of exclusion entries (blank and bare "/" ones included).
inline QStringList zufallsregeln(unsigned samen)
{
    std::mt19937 zufall(samen);
    const QStringList alle = {QStringLiteral("privat"), QStringLiteral("fotos"), QStringLiteral("Entwurf"),
                              QStringLiteral("privat/2019/Belege"), QStringLiteral("m\u00e4rz"), QStringLiteral("  "),
                              QStringLiteral("/"), QStringLiteral(" Post ")};
    QStringList regeln;
    for (const QString& r : alle)
        if (zufall() % 3 == 0)
            regeln << r;
    return regeln;
}

} // namespace testhilfe
