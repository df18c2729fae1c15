// The scans over the whole document table read one row at a time and give
// what reading every row at once gave: the exclusion marks and their balance,
// and the quality report, on randomised tables.
#include "analysis/Analyse.h"
#include "app/Kommandozeile.h"
#include "archive/Ausnahme.h"
#include "archive/Dokument.h"
#include "archive/Text.h"
#include "hilfe/Zufallsbestand.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// The exclusion marks as the plain reading of every row set them.
Ablagewerk::Ausnahmebilanz ausnahmenVonHand(const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    Ablagewerk::Ausnahmebilanz bilanz;
    const Ausnahmefilter filter(profil.ausnahmen);
    for (const auto& zeile : db->abfragen(QStringLiteral("SELECT id, alt_ordner, dateiname, ausgenommen FROM dokumente"))) {
        const bool getroffen =
            !filter.regeln.isEmpty() &&
            filter.erste(zeile.text(QStringLiteral("alt_ordner")), zeile.text(QStringLiteral("dateiname"))).has_value();
        if (getroffen == (zeile.ganz(QStringLiteral("ausgenommen")) == 1))
            continue;
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=? WHERE id=?"),
                       {getroffen ? 1 : 0, zeile.ganz(QStringLiteral("id"))});
        ++(getroffen ? bilanz.aus : bilanz.zurueck);
    }
    return bilanz;
}

// The quality report as the plain reading of every waiting row made it.
QString berichtVonHand(const std::shared_ptr<Datenbank>& db, const Ablagewerk& werk)
{
    const auto zeilen = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE status='bereit'"));
    if (zeilen.empty())
        return QString();
    const qint64 n = static_cast<qint64>(zeilen.size());
    qint64 datum = 0, gegenueber = 0, titel = 0, umsortierung = 0;
    QSet<QString> namen;
    for (const auto& zeile : zeilen) {
        const Dokument dok(zeile);
        datum += Analyse::istDatum(dok.datum);
        gegenueber += !dok.gegenueber.isEmpty();
        titel += !dok.titel.isEmpty();
        umsortierung += dok.ortQuelle == QLatin1String("umsortierung");
        namen.insert(Text::nfc(werk.dateiname(dok)));
    }
    const auto z = [](qint64 i) { return QString::number(i); };
    return QStringLiteral("Güte der Vorschläge\n  gültiges Datum  ") + z(datum) + QStringLiteral(" von ") + z(n) +
           QStringLiteral("\n  Gegenüber       ") + z(gegenueber) + QStringLiteral(" von ") + z(n) +
           QStringLiteral("\n  Titel           ") + z(titel) + QStringLiteral(" von ") + z(n) +
           QStringLiteral("\n  Umsortierung    ") + z(umsortierung) + QStringLiteral("\n  doppelte Namen  ") +
           z(n - static_cast<qint64>(namen.size())) + u'\n';
}

// What `tun` writes on standard output.
QString ausgabe(const std::function<void()>& tun)
{
    std::fflush(stdout);
    FILE* datei = std::tmpfile();
    const int alt = dup(1);
    dup2(fileno(datei), 1);
    tun();
    std::fflush(stdout);
    dup2(alt, 1);
    close(alt);
    std::rewind(datei);
    QByteArray inhalt;
    char puffer[4096];
    for (size_t n; (n = std::fread(puffer, 1, sizeof puffer, datei)) > 0;)
        inhalt.append(puffer, qsizetype(n));
    std::fclose(datei);
    return QString::fromUtf8(inhalt);
}

QList<qint64> marken(const std::shared_ptr<Datenbank>& db)
{
    QList<qint64> m;
    for (const auto& z : db->abfragen(QStringLiteral("SELECT ausgenommen FROM dokumente ORDER BY id")))
        m << (z.felder.value(QStringLiteral("ausgenommen")).istLeer() ? -99 : z.ganz(QStringLiteral("ausgenommen")));
    return m;
}

TEST(Durchlauf, AusnahmenUndBerichtWieBeimLesenAllerZeilen)
{
    QTemporaryDir dir;
    for (unsigned samen = 1; samen <= 12; ++samen) {
        SCOPED_TRACE(samen);
        const auto gestreamt = Datenbank::oeffnen(dir.filePath(QStringLiteral("s%1.db").arg(samen)));
        const auto vonHand = Datenbank::oeffnen(dir.filePath(QStringLiteral("h%1.db").arg(samen)));
        testhilfe::zufallsbestand(gestreamt, samen, 400);
        testhilfe::zufallsbestand(vonHand, samen, 400);
        Profil profil;
        profil.namensVorlage = samen % 2 ? QStringLiteral("{datum} {gegenueber} {titel}") : QStringLiteral("{rubrik}");
        // Rules applied in turn: each application starts from the last one's marks.
        for (unsigned runde = 0; runde < 3; ++runde) {
            profil.ausnahmen = testhilfe::zufallsregeln(samen * 10 + runde);
            EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(gestreamt, profil), ausnahmenVonHand(vonHand, profil)) << runde;
            EXPECT_EQ(marken(gestreamt), marken(vonHand)) << runde;
        }
        const Ablagewerk werk(gestreamt, profil);
        EXPECT_EQ(ausgabe([&] { Kommandozeile::bericht(gestreamt, werk); }), berichtVonHand(vonHand, werk));
    }
}

// The report works the file names out a batch at a time on several cores:
// across batch boundaries the figures stay those of reading every row.
TEST(Durchlauf, BerichtUeberMehrereStapel)
{
    QTemporaryDir dir;
    const auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("gross.db")));
    testhilfe::zufallsbestand(db, 7, 100000);
    // More waiting rows than one batch of 16,384.
    ASSERT_GT(db->abfragen(QStringLiteral("SELECT count(*) AS n FROM dokumente WHERE status='bereit'"))[0].ganz(
                  QStringLiteral("n")),
              16384);
    Profil profil;
    profil.namensVorlage = QStringLiteral("{datum} {gegenueber} {titel}");
    const Ablagewerk werk(db, profil);
    EXPECT_EQ(ausgabe([&] { Kommandozeile::bericht(db, werk); }), berichtVonHand(db, werk));
}

TEST(Durchlauf, AusnahmenGehenInEinerTransaktion)
{
    QTemporaryDir dir;
    const auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db")));
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, ausgenommen) VALUES "
                                  "(1,'/1','a.pdf','Privat',0), (2,'/2','b.pdf','',1), (3,'/3','c.pdf','Privat',0)"));
    // The last change ends the transaction: none of the others may stay written.
    db->ausfuehren(QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE OF ausgenommen ON dokumente WHEN OLD.id=3 "
                                  "BEGIN SELECT RAISE(ROLLBACK, 'nein'); END"));
    Profil profil;
    profil.ausnahmen = {QStringLiteral("Privat")};
    const Ablagewerk::Ausnahmebilanz verweigert = Ablagewerk::ausnahmenAnwenden(db, profil);
    EXPECT_EQ(verweigert.aus, 0);
    EXPECT_EQ(verweigert.zurueck, 0);
    EXPECT_NE(verweigert.fehler, 0); // said, not taken for "nothing to change"
    EXPECT_EQ(marken(db), (QList<qint64>{0, 1, 0}));
    db->ausfuehren(QStringLiteral("DROP TRIGGER nein"));
    EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(db, profil), (Ablagewerk::Ausnahmebilanz{2, 1}));
    EXPECT_EQ(marken(db), (QList<qint64>{1, 0, 1}));
}

} // namespace
