#include "ui/ablauf/AblaufAnsicht.h"

#include "analysis/AnalyseZugang.h"
#include "analysis/Werkzeuge.h"
#include "app/Zustand.h"
#include "archive/Lernen.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "hilfe/Bilder.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/Sprachwahl.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/AnsichtPruefung.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/pruefen/PruefAnsicht.h"

#include "ui/basis/Zeilenliste.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTextDocument>
#include <QThreadPool>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <atomic>

using namespace ansichtpruefung;

namespace {

class AblaufAnsichtTest : public testhilfe::ZustandFixture {
protected:
    // All three tools present (the run tab's readiness row 4).
    void werkzeugeAlle()
    {
        werkzeuge.pdftotext("");
        werkzeuge.pdftoppm({});
        werkzeuge.tesseract();
    }
    testhilfe::FakeWerkzeuge werkzeuge;
};

// ---------------------------------------------------------------------------
// A damaged database

// A database file of random bytes: the window says so where the user looks
// (the readiness of the run tab, the review's empty state), offers no start,
// and the file stays as it was.
TEST_F(AblaufAnsichtTest, BeschaedigteDatenbankWirdGenannt)
{
    werkzeugeAlle();
    Profil p = profil(QStringLiteral("A"));
    QByteArray zufall(64 * 1024, '\0');
    // The fixed seed gives the same 64 KiB of bytes in each run, so a failure can be repeated.
    // bounded(256) yields 0 to 255, which covers the full range of a byte.
    QRandomGenerator gen(23);
    for (char& c : zufall)
        c = char(gen.bounded(256));
    ASSERT_TRUE(testhilfe::schreiben(dbPfad(p), zufall));

    Zustand z;
    // Activation is the step that opens the database, so the damaged file has to be in place
    // before it. What follows relies on a failed opening leaving db() null and a reason in
    // dbFehler() that names the path; both views are built afterwards and must pick up that state
    // without a further signal.
    z.setAktiv(p);
    EXPECT_FALSE(z.db());
    EXPECT_TRUE(z.dbFehler().contains(dbPfad(p))) << z.dbFehler().toStdString();
    EXPECT_FALSE(z.bereitZumStart());

    AblaufAnsicht v(z);
    PruefAnsicht pruef(z);
    v.resize(560, 900);
    pruef.resize(560, 700);
    zeichnen();
    auto* zeile = kind<Zustandszeile>(&v, "bereitDatenbank");
    ASSERT_TRUE(zeile);
    EXPECT_TRUE(zu_sehen(zeile, &v));
    EXPECT_TRUE(zeile->text().startsWith(QStringLiteral("Die Datenbank dieses Profils ist nicht erreichbar. "
                                                        "Datenbank lässt sich nicht öffnen: ") + dbPfad(p)))
        << zeile->text().toStdString();
    EXPECT_FALSE(kind<QPushButton>(&v, "starten")->isEnabled());
    auto* leer = kind<Leerflaeche>(&pruef, "leer");
    ASSERT_TRUE(leer && leer->textfeld());
    // The review's empty state is compared with the row of the run tab, not with a second literal,
    // so the two places must give the same reason word for word.
    EXPECT_EQ(leer->textfeld()->text(), zeile->text());
    bild(&v, QStringLiteral("ablauf-datenbank-kaputt"));
    bild(&pruef, QStringLiteral("pruef-datenbank-kaputt"));
    // The comparison comes after activating the profile, building both views and drawing them, so
    // a write by one of these steps would show here.
    EXPECT_EQ(testhilfe::lesen(dbPfad(p)), zufall);

    // Readable again: the row goes.
    ASSERT_TRUE(QFile::remove(dbPfad(p)));
    // Activating the same profile again is what triggers a new attempt at opening. With the
    // damaged file gone, the attempt succeeds and clears the error. The view is still the one
    // built during the failure, so this also checks that it follows the change and hides the row
    // it was showing.
    z.setAktiv(p);
    zeichnen();
    EXPECT_TRUE(z.db());
    EXPECT_TRUE(z.dbFehler().isEmpty());
    EXPECT_FALSE(zu_sehen(zeile, &v));
}

// A database of a newer version of the program is refused the same way,
// with what differs, and is left as it is.
TEST_F(AblaufAnsichtTest, DatenbankEinerNeuerenFassungWirdGenannt)
{
    werkzeugeAlle();
    Profil p = profil(QStringLiteral("A"));
    { Datenbank neuer(dbPfad(p)); }
    // The block above creates the file with the tables this program knows and closes it again. The
    // added column is then the one difference, and the row's text must name it as table and
    // column. The temporary connection ends with this statement, before the bytes are read for the
    // later comparison.
    ASSERT_EQ(Datenbank(dbPfad(p)).ausfuehren(QStringLiteral("ALTER TABLE dokumente ADD COLUMN seitenbild BLOB")), 0);
    const QByteArray vorher = testhilfe::lesen(dbPfad(p));

    Zustand z;
    z.setAktiv(p);
    EXPECT_FALSE(z.db());
    AblaufAnsicht v(z);
    v.resize(560, 900);
    zeichnen();
    auto* zeile = kind<Zustandszeile>(&v, "bereitDatenbank");
    ASSERT_TRUE(zeile);
    EXPECT_TRUE(zu_sehen(zeile, &v));
    EXPECT_TRUE(zeile->text().contains(dbPfad(p))) << zeile->text().toStdString();
    EXPECT_TRUE(zeile->text().contains(QStringLiteral("unbekannte Spalte dokumente.seitenbild")))
        << zeile->text().toStdString();
    EXPECT_FALSE(kind<QPushButton>(&v, "starten")->isEnabled());
    EXPECT_EQ(testhilfe::lesen(dbPfad(p)), vorher);
}

// ---------------------------------------------------------------------------
// The working half

TEST_F(AblaufAnsichtTest, OhneProfilNurDieLeerflaeche)
{
    Zustand z;
    AblaufAnsicht v(z);
    EXPECT_TRUE(zu_sehen(kind<Leerflaeche>(&v, "leer"), &v));
    EXPECT_EQ(kind<Leerflaeche>(&v, "leer")->titel()->text(), QStringLiteral("Noch kein Profil"));
    EXPECT_FALSE(zu_sehen(kind<QWidget>(&v, "karten"), &v));
    EXPECT_TRUE(sichtbare<QPushButton>(&v, "starten").isEmpty());
    EXPECT_TRUE(sichtbare<Zustandszeile>(&v, "bereitHerkunft").isEmpty());
    v.resize(560, 700);
    bild(&v, QStringLiteral("ablauf-ohne-profil"));

    // Activating a profile brings the cards without anything of the view's own.
    z.setAktiv(profil(QStringLiteral("A")));
    zeichnen();
    EXPECT_FALSE(zu_sehen(kind<Leerflaeche>(&v, "leer"), &v));
    EXPECT_TRUE(zu_sehen(kind<QWidget>(&v, "karten"), &v));
}

// Runs six rounds. Round -1 has everything and expects five good rows and enabled buttons; rounds
// 0 to 4 take away one piece and expect that row alone to warn while both start buttons are
// disabled. In round 3, for example, pdftotext is still provided, so the row must name just
// pdftoppm and tesseract, and the other four rows stay good.
TEST_F(AblaufAnsichtTest, BereitschaftJeFehlendemStueck)
{
    // The position in these arrays ties everything together: index i means the same piece in the
    // row names, in both text arrays and in the value of fehlt. A new readiness row has to be
    // added at the same place in all of them, and the loop bounds adjusted.
    const char* zeilen[5] = {"bereitHerkunft", "bereitZiel", "bereitStruktur", "bereitWerkzeuge", "bereitModell"};
    const QString gut[5] = {QStringLiteral("Herkunftsordner gewählt"), QStringLiteral("Zielordner gewählt"),
                            QStringLiteral("Struktur eingelesen"), QStringLiteral("Werkzeuge vorhanden"),
                            QStringLiteral("Sprachmodell einsatzbereit")};
    const QString schlecht[4] = {QStringLiteral("Herkunftsordner fehlt"), QStringLiteral("Zielordner fehlt"),
                                 QStringLiteral("Struktur noch nicht eingelesen"),
                                 QStringLiteral("Es fehlen: pdftoppm, tesseract")};
    // -1: nothing missing; else the index of the missing piece.
    for (int fehlt = -1; fehlt < 5; ++fehlt) {
        SCOPED_TRACE(fehlt);
        // A fresh set per round, destroyed at its end, so round 3 does not inherit the pdftoppm
        // and tesseract of round 2. The fixture's own set stays unused here.
        testhilfe::FakeWerkzeuge eigene;
        eigene.pdftotext("");
        if (fehlt != 3) {
            eigene.pdftoppm({});
            eigene.tesseract();
        }
        // Adding 1 turns the rounds -1 to 4 into the names P0 to P5, so each round works on a
        // profile of its own.
        Profil p = profil(QStringLiteral("P%1").arg(fehlt + 1));
        if (fehlt == 0)
            p.quelle.clear();
        if (fehlt == 1)
            p.zielWurzel.clear();
        if (fehlt == 2)
            p.zweige.clear();
        Zustand z;
        z.setAktiv(p);
        if (fehlt == 4) {
            // No model server answers at this address.
            z.fuerTestsOllamaBasis(QUrl(QStringLiteral("http://127.0.0.1:1")));
            // The spy is attached before the check starts, and wait() then runs the event loop
            // until the answer arrives, for at most ten seconds. The other rounds start no check
            // and still expect the model row to be good, so the model counts as ready until a
            // check has failed.
            QSignalSpy geprueft(&z, &Zustand::modellGeprueft);
            z.modellPruefen();
            ASSERT_TRUE(geprueft.wait(10000));
            ASSERT_FALSE(z.modellBereit());
        }
        AblaufAnsicht v(z);
        zeichnen();
        for (int i = 0; i < 5; ++i) {
            auto* zeile = kind<Zustandszeile>(&v, zeilen[i]);
            const bool erwartetGut = i != fehlt;
            EXPECT_EQ(zeile->gut(), erwartetGut) << i;
            EXPECT_EQ(symbolVon(zeile), erwartetGut ? QStringLiteral("checkmark.circle")
                                                    : QStringLiteral("exclamationmark.triangle"))
                << i;
            // The warning text for the model comes from the Zustand because it depends on how the
            // check failed. That is why the array of warning texts has four entries and must not
            // be read at index 4.
            const QString text = erwartetGut ? gut[i] : (i == 4 ? z.modellMeldung() : schlecht[i]);
            EXPECT_EQ(zeile->text(), text) << i;
        }
        auto* starten = kind<QPushButton>(&v, "starten");
        EXPECT_EQ(starten->isEnabled(), fehlt == -1);
        EXPECT_EQ(kind<QPushButton>(&v, "nurNeues")->isEnabled(), fehlt == -1);
        EXPECT_EQ(starten->toolTip(), fehlt == -1 ? QStringLiteral("Startet die Auswertung. Sie verändert keine "
                                                                   "einzige Datei und kann jederzeit angehalten werden.")
                                                  : QStringLiteral("Es fehlen noch Angaben. Die Liste darunter zeigt, "
                                                                   "welche."));
    }
}

TEST_F(AblaufAnsichtTest, BetriebsartSpeichertJeKlickEinmalUndNichtBeimZeigen)
{
    Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    // Set before the profiles are stored, so the store holds one profile of each mode. The switch
    // further down then has to change the checked button, which is the situation in which a view
    // could save by mistake.
    b.kopieren = true;
    Profilspeicher::sichern({a, b});
    Zustand z;
    z.setAktiv(a);
    // Counts the saves. The expected course is 0 after showing, 1 after the first click, still 1
    // after the same click again, 2 after going back to moving, and 3 after the switch to the
    // second profile.
    QSignalSpy gesichert(&z, &Zustand::profileGeaendert);

    AblaufAnsicht v(z);
    v.show();
    zeichnen();
    EXPECT_EQ(gesichert.size(), 0); // showing saves nothing
    auto* info = kind<Zustandszeile>(&v, "betriebsartInfo");
    auto* ausraeumen = kind<QPushButton>(&v, "ausraeumen");
    EXPECT_EQ(symbolVon(info), QStringLiteral("info.circle"));
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Jede Bewegung steht im Sitzungsprotokoll")));
    EXPECT_TRUE(ausraeumen->toolTip().startsWith(QStringLiteral("Verschiebt alle erkannten Doppelstücke")));

    auto* kopieren = kind<QPushButton>(&v, "kopieren");
    auto* verschieben = kind<QPushButton>(&v, "verschieben");
    kopieren->click();
    zeichnen();
    EXPECT_EQ(gesichert.size(), 1);
    EXPECT_TRUE(z.aktiv()->kopieren);
    // Read back from the store and not from the Zustand, so this shows that the change was
    // written. Index 0 is profile A because the list was stored in the order A, B.
    EXPECT_TRUE(Profilspeicher::laden()[0].kopieren);
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Die Originale bleiben liegen.")));
    EXPECT_TRUE(info->toolTip().startsWith(QStringLiteral("Rückgängig machen legt in dieser Betriebsart")));
    EXPECT_TRUE(ausraeumen->toolTip().startsWith(QStringLiteral("Markiert die Doppelstücke")));
    EXPECT_EQ(symbolVon(info), QStringLiteral("info.circle"));

    kopieren->click(); // the same mode again: no change, no save
    zeichnen();
    EXPECT_EQ(gesichert.size(), 1);
    verschieben->click();
    zeichnen();
    EXPECT_EQ(gesichert.size(), 2);
    EXPECT_FALSE(Profilspeicher::laden()[0].kopieren);
    EXPECT_TRUE(verschieben->isChecked());

    // Another profile with the other mode: saved once, after the switch has
    // opened it, so its settings go to its own analysis and the first
    // profile's stored settings stay.
    QPointer<Analyse> vorige = z.analyse();
    z.setAktiv(b);
    // A QPointer turns null when its object is deleted, so this shows that the previous analysis
    // outlives the call to setAktiv(). The next check then makes sure that it still carries the
    // settings of A and was not handed those of B.
    ASSERT_TRUE(vorige); // goes once the events are handled
    EXPECT_EQ(vorige->profil().id, a.id);
    // The third save happens while the events are handled here, after the new analysis is in
    // place. If the view saved while the old profile was still open, B's copy mode could end up in
    // A's stored entry, which the last checks of this test would reveal.
    zeichnen();
    EXPECT_EQ(gesichert.size(), 3);
    EXPECT_TRUE(kopieren->isChecked());
    ASSERT_TRUE(z.analyse());
    EXPECT_EQ(z.analyse()->profil().id, b.id);
    const QList<Profil> gespeichert = Profilspeicher::laden();
    ASSERT_EQ(gespeichert.size(), 2);
    EXPECT_FALSE(gespeichert[0].kopieren);
    EXPECT_TRUE(gespeichert[1].kopieren);
}

TEST_F(AblaufAnsichtTest, DublettenZahlUndAusraeumen)
{
    Profil p = profil(QStringLiteral("A"));
    Zustand z;
    z.setAktiv(p);
    AblaufAnsicht v(z);
    zeichnen();
    auto* zahl = kind<QLabel>(&v, "dublettenZahl");
    auto* knopf = kind<QPushButton>(&v, "ausraeumen");
    EXPECT_EQ(zahl->text(), QStringLiteral("0 erkannt"));
    EXPECT_FALSE(knopf->isEnabled());

    // The rows are written through the connection the Zustand holds, but writing alone does not
    // tell the view. Each change to the table is therefore followed by aktualisieren() before the
    // label is read.
    const auto db = z.db();
    scan(db, p, 1, QStringLiteral("a.pdf"), "dublette");
    scan(db, p, 2, QStringLiteral("b.pdf"), "dublette");
    // Counted, without a grouping separator.
    db->ausfuehren(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i+1 FROM n WHERE i<1234) "
                                  "INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, ausgenommen) "
                                  "SELECT i, '/nirgends/'||i, i||'.pdf', '', 'dublette', 1 FROM n"));
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=0"));
    z.aktualisieren();
    zeichnen();
    // The recursive query adds the ids 3 to 1234, which is 1232 rows, and the two scans make it
    // 1234. Four digits is the smallest size at which a grouping separator would appear.
    EXPECT_EQ(zahl->text(), QStringLiteral("1234 erkannt"));
    EXPECT_TRUE(knopf->isEnabled());

    // The bulk rows point to paths without files. They are removed before the button is clicked,
    // so the clearing works on the two scans alone and the result can be checked row by row.
    db->ausfuehren(QStringLiteral("DELETE FROM dokumente WHERE id>2"));
    z.aktualisieren();
    zeichnen();
    EXPECT_EQ(zahl->text(), QStringLiteral("2 erkannt"));
    knopf->click();
    zeichnen();
    EXPECT_EQ(status(db, 1), QStringLiteral("aussortiert"));
    EXPECT_EQ(status(db, 2), QStringLiteral("aussortiert"));
    EXPECT_FALSE(QFile::exists(p.quelle + QStringLiteral("/a.pdf")));
    EXPECT_FALSE(z.hinweis().isEmpty());
    EXPECT_EQ(zahl->text(), QStringLiteral("0 erkannt"));
    EXPECT_FALSE(knopf->isEnabled());
}

// ---------------------------------------------------------------------------
// A run with a stand-in stage, on both halves

std::atomic<bool> stufeBetreten{false};
// These two flags are the channel between the test and the worker thread that runs the stage,
// hence atomic. stufeBetreten goes from the worker to the test, restzeitZeigen from the test to
// the worker. They outlive a single run, so a test has to set both back to false before each
// start.
std::atomic<bool> restzeitZeigen{false};

// Publishes a stage, a message and a share, then waits for the stop flag;
// on request it adds a time-left text.
void wartendeStufe(Analyse::Lauf& lauf)
{
    // Set before anything is published, so a test that sees this flag knows that the stage has
    // begun, but not that its text and share are there yet.
    stufeBetreten = true;
    lauf.stufe(QStringLiteral("Text lesen"));
    lauf.meldung(QStringLiteral("3 von 10 gelesen"));
    lauf.anteil(0.3);
    lauf.restzeit(QString());
    // Keeps the time-left text to one publication, although the loop comes round about every 2
    // milliseconds while the request flag stays set.
    bool gezeigt = false;
    // The stop flag is the only way out of this loop. A test that starts this stage has to stop
    // the run and wait for its end, or the worker keeps going.
    while (!lauf.abbrechen()) {
        if (restzeitZeigen && !gezeigt) {
            lauf.restzeit(QStringLiteral("noch rund 5 Sekunden"));
            gezeigt = true;
        }
        QThread::msleep(2);
    }
}

void nichts(Analyse::Lauf&) {}

// The analysis of the open profile runs `erste` in place of its first stage
// and nothing after it.
void ersteStufe(Zustand& z, Analyse::Lauf::Stufe erste)
{
    // The reference makes the writes land in the analysis's own table of stages. Call this after a
    // profile is active, since analyse() is dereferenced, and before the start. Opening another
    // profile brings a new analysis, which would need the replacement again.
    auto& stufen = AnalyseTestZugang::lauf(*z.analyse()).stufen;
    stufen[0] = erste;
    stufen[1] = stufen[2] = stufen[3] = &nichts;
}

TEST_F(AblaufAnsichtTest, StartFortschrittUndAnhalten)
{
    werkzeugeAlle();
    Profil p = profil(QStringLiteral("Ablage mit einem recht langen Namen"));
    Zustand z;
    z.setAktiv(p);
    ASSERT_TRUE(z.analyse());
    ersteStufe(z, &wartendeStufe);
    stufeBetreten = false;
    restzeitZeigen = false;

    AblaufAnsicht v(z);
    AblaufVorschau vorschau(z);
    v.resize(560, 900);
    vorschau.resize(460, 900);
    v.show();
    vorschau.show();
    zeichnen();
    auto* starten = kind<QPushButton>(&v, "starten");
    auto* anhalten = kind<QPushButton>(&v, "anhalten");
    auto* nurNeues = kind<QPushButton>(&v, "nurNeues");
    auto* block = kind<QWidget>(&v, "fortschritt");
    auto* text = kind<Umbruchtext>(&v, "fortschrittText");
    auto* stand = kind<Abschnitt>(&vorschau, "stand");
    EXPECT_TRUE(starten->isVisible());
    EXPECT_FALSE(anhalten->isVisible());
    EXPECT_FALSE(block->isVisible());
    EXPECT_EQ(starten->property("hervorgehoben").toBool(), true);
    EXPECT_EQ(stand->erklaerung()->text(), QStringLiteral("Kein Durchgang aktiv."));
    EXPECT_FALSE(kind<QWidget>(&vorschau, "lauf")->isVisible());

    starten->click();
    ASSERT_TRUE(testhilfe::warten([] { return stufeBetreten.load(); }));
    // Waiting for the entry flag is not enough, because the stage publishes its share after
    // setting it. The share is the last value sent before the empty time-left text, so once it has
    // arrived the stage name and the message are there too. The limit of 0.29 lies just below the
    // published 0.3 and avoids comparing floating-point numbers for equality.
    ASSERT_TRUE(warten([&] { return z.analyse()->anteil() > 0.29; }));
    z.aktualisieren(); // the footer's refresh
    zeichnen();
    EXPECT_FALSE(starten->isVisible());
    EXPECT_TRUE(anhalten->isVisible());
    EXPECT_TRUE(kind<QProgressBar>(anhalten, "aktivitaet")->isVisible());
    EXPECT_FALSE(nurNeues->isEnabled());
    EXPECT_TRUE(block->isVisible());
    // The empty time-left text leaves no separator behind.
    EXPECT_EQ(text->text(), QStringLiteral("Text lesen · 3 von 10 gelesen"));
    EXPECT_DOUBLE_EQ(kind<Anteilsbalken>(&v, "balken")->anteil(), 0.3);
    // The preview: stage in the large figure font above the bar, message below.
    EXPECT_EQ(stand->erklaerung()->text(), QStringLiteral("Der Durchgang läuft. Du kannst nebenher schon prüfen."));
    auto* stufe = kind<QLabel>(&vorschau, "stufe");
    EXPECT_EQ(stufe->text(), QStringLiteral("Text lesen"));
    EXPECT_NEAR(Schrift::pixel(stufe->font()), Schrift::pixel(Schrift::zahl()), 0.01);
    EXPECT_EQ(kind<Umbruchtext>(&vorschau, "laufText")->text(), QStringLiteral("3 von 10 gelesen"));

    // The worker sees the request on its next pass through the loop. The test then waits on the
    // analysis itself, and refreshes the views once the text is known to be there.
    restzeitZeigen = true;
    ASSERT_TRUE(warten([&] { return !z.analyse()->restzeit().isEmpty(); }));
    z.aktualisieren();
    zeichnen();
    EXPECT_EQ(text->text(), QStringLiteral("Text lesen · 3 von 10 gelesen · noch rund 5 Sekunden"));
    EXPECT_EQ(kind<Umbruchtext>(&vorschau, "laufText")->text(),
              QStringLiteral("3 von 10 gelesen · noch rund 5 Sekunden"));
    QTest::qWait(300); // the bar's animation
    bild(&v, QStringLiteral("ablauf-waehrend-des-durchgangs"));
    bild(&vorschau, QStringLiteral("ablauf-vorschau-waehrend-des-durchgangs"));
    v.resize(420, 900); // the narrowest left half
    bild(&v, QStringLiteral("ablauf-waehrend-des-durchgangs-schmal"));

    // Stopping only sets the flag; the button stays until the run has ended.
    anhalten->click();
    // The request is visible as soon as the click returns, while the worker may still be in its
    // short sleep. The checks on the buttons therefore come after laufEnde() and another refresh.
    EXPECT_TRUE(z.analyse()->abbrechenGewuenscht());
    ASSERT_TRUE(testhilfe::laufEnde(*z.analyse()));
    z.aktualisieren();
    zeichnen();
    EXPECT_TRUE(starten->isVisible());
    EXPECT_FALSE(anhalten->isVisible());
    EXPECT_FALSE(block->isVisible());
    EXPECT_TRUE(nurNeues->isEnabled());
    EXPECT_EQ(stand->erklaerung()->text(), QStringLiteral("Kein Durchgang aktiv."));

    // "Nur Neues lesen" starts the same run.
    stufeBetreten = false;
    // Both flags have to be reset here: stufeBetreten is still true from the first run, so without
    // the reset the wait after the click would succeed at once and prove nothing about the second
    // start.
    restzeitZeigen = false;
    nurNeues->click();
    ASSERT_TRUE(testhilfe::warten([] { return stufeBetreten.load(); }));
    EXPECT_TRUE(z.analyse()->laeuft());
    zeichnen();
    EXPECT_TRUE(anhalten->isVisible());
    // The second run would loop on as well, so it is stopped and awaited before the Zustand and
    // the views go out of scope.
    anhalten->click();
    ASSERT_TRUE(testhilfe::laufEnde(*z.analyse()));
}

// A stand-in first stage: the database refused two texts, and the inventory
// left out one name, three special files and two files whose names match
// others but for their Unicode form.
void scheiternUndAuslassen(Analyse::Lauf& lauf)
{
    // 10 is SQLite's result code for an I/O error and 2 is the number of refused texts. The card
    // turns this into "nicht gespeichert: 2 (disk I/O error)", so the code decides the words in
    // brackets.
    lauf.fehler.melden(Analyse::Schritt::lesen, 10, 2);
    // Four counters, one for each reason to leave a file out. The second is zero on purpose: it
    // must produce no row, so the card shows one failure and three omissions, four rows in all.
    lauf.ausgelassen = {1, 0, 3, 2};
}

// After a run the card "Durchgang" names what failed and what was left out,
// one warning row per line; the next start takes them away, and a run
// without either shows none.
TEST_F(AblaufAnsichtTest, NachDemDurchgangFehlerUndAusgelassenes)
{
    werkzeugeAlle();
    Profil p = profil(QStringLiteral("A"));
    Zustand z;
    z.setAktiv(p);
    ASSERT_TRUE(z.analyse());
    ersteStufe(z, &scheiternUndAuslassen);

    AblaufAnsicht v(z);
    v.resize(560, 900);
    v.show();
    zeichnen();
    auto* bilanz = kind<QWidget>(&v, "bilanz");
    EXPECT_FALSE(bilanz->isVisible());

    kind<QPushButton>(&v, "starten")->click();
    ASSERT_TRUE(testhilfe::laufEnde(*z.analyse()));
    z.aktualisieren();
    zeichnen();
    EXPECT_TRUE(bilanz->isVisible());
    QStringList texte;
    for (Zustandszeile* zeile : bilanz->findChildren<Zustandszeile*>()) {
        texte << zeile->text();
        EXPECT_FALSE(zeile->gut());
        EXPECT_EQ(symbolVon(zeile), QStringLiteral("exclamationmark.triangle"));
    }
    // Compared as an ordered list, so the order is checked along with the wording: the failed step
    // comes first, then the omissions in the order of their counters. The zero counter has no line
    // between the counts 1 and 3.
    EXPECT_EQ(texte, (QStringList{QStringLiteral("Text lesen – nicht gespeichert: 2 (disk I/O error)"),
                                  QStringLiteral("Ausgelassen: 1 – Name ist kein gültiges UTF-8"),
                                  QStringLiteral("Ausgelassen: 3 – keine gewöhnliche Datei"),
                                  QStringLiteral("Ausgelassen: 2 – Name gleicht dem einer anderen Datei "
                                                 "(andere Unicode-Schreibweise)")}));
    EXPECT_EQ(z.analyse()->meldung(), QStringLiteral("Analyse beendet, nicht alles gespeichert"));
    for (const double groesse : {14.0, 20.0}) {
        {
            // The font size is stored before the view below is built, so the view is created with
            // the new size. The inner block closes the settings object first.
            QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
            s.setValue(QStringLiteral("schriftgroesse"), groesse);
        }
        AblaufAnsicht gross(z);
        for (const int breite : {560, 420}) {
            gross.resize(breite, 1000);
            bild(&gross, QStringLiteral("ablauf-bilanz-%1-%2").arg(groesse).arg(breite));
        }
    }
    // The setting is stored outside this test's objects. Removing it brings later views and tests
    // back to the usual size.
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));

    ersteStufe(z, &nichts);
    kind<QPushButton>(&v, "starten")->click();
    // Checked right after the click, before the end of the run is awaited, because the start
    // itself has to take the old rows away. The second check after the run shows that a run
    // without failures does not bring them back.
    zeichnen();
    EXPECT_FALSE(bilanz->isVisible());
    ASSERT_TRUE(testhilfe::laufEnde(*z.analyse()));
    z.aktualisieren();
    zeichnen();
    EXPECT_FALSE(bilanz->isVisible());
    EXPECT_EQ(z.analyse()->meldung(), QStringLiteral("Analyse abgeschlossen"));
}

// ---------------------------------------------------------------------------
// The side preview

TEST_F(AblaufAnsichtTest, ZaehlerUndSumme)
{
    Zustand z;
    AblaufVorschau ohne(z);
    ohne.show();
    zeichnen();
    // No database: zeros and the three empty-state explanations.
    EXPECT_EQ(kind<QLabel>(&ohne, "zahlGesamt")->text(), QStringLiteral("0"));
    EXPECT_EQ(kind<Abschnitt>(&ohne, "stand")->erklaerung()->text(), QStringLiteral("Kein Durchgang aktiv."));
    EXPECT_TRUE(kind<Abschnitt>(&ohne, "gelernt")->erklaerung()->text().startsWith(QStringLiteral("Noch nichts gelernt.")));
    EXPECT_TRUE(kind<Abschnitt>(&ohne, "gleichungen")->erklaerung()->text().startsWith(QStringLiteral("Noch keine.")));
    EXPECT_EQ(kind<Abschnitt>(&ohne, "letzte")->erklaerung()->text(), QStringLiteral("Noch nichts einsortiert."));

    Profil p = profil(QStringLiteral("A"));
    // The rows are written before this profile is activated. The preview already exists at that
    // point, so it has to fill its figures in response to the activation alone.
    const auto db = dbVon(p);
    // Each status gets a different number of rows, from 1 to 6, so two figures that were mixed up
    // could not pass unnoticed. Their sum, 1+2+3+4+5+6, is the 21 expected as the total.
    const struct {
        const char* status;
        int anzahl;
        const char* zahl;
    } faelle[] = {{"neu", 1, "zahlNeu"},           {"bereit", 2, "zahlBereit"},
                  {"erledigt", 3, "zahlErledigt"}, {"zurueckgestellt", 4, "zahlZurueckgestellt"},
                  {"dublette", 5, "zahlDubletten"}, {"aussortiert", 6, "zahlAussortiert"}};
    qint64 id = 0;
    for (const auto& f : faelle)
        for (int i = 0; i < f.anzahl; ++i)
            zeile(db, ++id, f.status);
    z.setAktiv(p);
    zeichnen();
    for (const auto& f : faelle)
        EXPECT_EQ(kind<QLabel>(&ohne, f.zahl)->text(), QString::number(f.anzahl)) << f.status;
    EXPECT_EQ(kind<QLabel>(&ohne, "zahlGesamt")->text(), QStringLiteral("21"));
}

// The rows of the status table read alike in both delivered languages: each
// label begins with a capital letter, the nouns ("Dubletten") as the words
// of a status ("einsortiert").
TEST_F(AblaufAnsichtTest, ZeilenDerTabelleBeginnenGross)
{
    const testhilfe::Sprachwahl wahl;
    Zustand z;
    for (const char* sprache : {"de", "en"}) {
        // The language is chosen before the preview is built, and each language gets a preview of
        // its own, so the labels are created in the language under test.
        Sprache::gewaehlteKennung(QString::fromLatin1(sprache));
        AblaufVorschau v(z);
        v.show();
        zeichnen();
        QStringList marken;
        for (const char* zahl : {"zahlNeu", "zahlBereit", "zahlErledigt", "zahlZurueckgestellt", "zahlDubletten",
                                 "zahlAussortiert", "zahlGesamt"}) {
            // The figures carry object names and the captions beside them do not. Going from a
            // figure to its parent and taking the nameless labels there yields the caption. The
            // count of 7 guards the loop that follows, which would pass without checking anything
            // if no caption were found.
            QWidget* reihe = kind<QLabel>(&v, zahl)->parentWidget();
            for (QLabel* l : reihe->findChildren<QLabel*>())
                if (l->objectName().isEmpty())
                    marken.append(l->text());
        }
        ASSERT_EQ(marken.size(), 7) << sprache;
        for (const QString& marke : marken)
            EXPECT_TRUE(marke.front().isUpper()) << sprache << ": " << marke.toStdString();
    }
}

// Writes a learned assignment straight into the table, past the view, so a preview that is already
// showing needs neuLesen() to see it. An empty ablage or rubrik stands for a level that is not
// given, and the preview then leaves it out of the row's second line. The texts are taken as
// UTF-8, and the time is the same for all rows.
void lernen(const std::shared_ptr<Datenbank>& db, const QByteArray& schluessel, const QByteArray& anzeige, const char* zweig,
            const char* ablage, const char* rubrik, int anzahl)
{
    db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                  "VALUES (?,?,?,?,?,?,'2026-01-01T00:00:00Z')"),
                   {QString::fromUtf8(schluessel), QString::fromUtf8(anzeige), QString::fromUtf8(zweig),
                    QString::fromUtf8(ablage), QString::fromUtf8(rubrik), qint64(anzahl)});
}

// Runs the events until the preview's background read of its lists is back.
void gelesen(AblaufVorschau& v)
{
    // EXPECT and not ASSERT, so a read that does not come back is reported and the helper still
    // goes on. The events handled afterwards let the rows that have arrived reach the layout
    // before anything is measured.
    EXPECT_TRUE(testhilfe::warten([&] { return !v.liestNoch(); }));
    zeichnen();
}

// Shows the preview 460 wide, its lists read.
void zeigen(AblaufVorschau& v, int hoehe)
{
    v.resize(460, hoehe);
    v.show();
    gelesen(v);
}

// Pictures of the learned memory at the large font, in the usual and the
// narrowest half (only when pictures are asked for).
TEST_F(AblaufAnsichtTest, GelerntesBilderGrosseSchrift)
{
    if (qEnvironmentVariableIsEmpty("QUILLO_BILDER"))
        GTEST_SKIP() << "QUILLO_BILDER not set";
    Profil a = profil(QStringLiteral("A"));
    const auto db = dbVon(a);
    // The long name and category are there to show how the row shortens or wraps them at both
    // widths; the second entry, with a branch alone, is the short case beside it.
    lernen(db, "finanzamt", "Finanzamt Meißen mit einem recht langen Namen der nicht passt", "Privat",
           "Jahresablage", "Steuerbescheide und Vorauszahlungen", 12);
    lernen(db, "sparkasse", "Sparkasse", "Privat", "", "", 2);
    db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl) VALUES ('fa meissen', 'Finanzamt Meißen', 2)"));
    for (const double groesse : {14.0, 20.0}) {
        {
            QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
            s.setValue(QStringLiteral("schriftgroesse"), groesse);
        }
        Zustand z;
        z.setAktiv(a);
        AblaufVorschau v(z);
        for (const int breite : {460, 420}) {
            v.resize(breite, 900);
            v.show();
            gelesen(v);
            bild(&v, QStringLiteral("ablauf-vorschau-gelerntes-%1-%2").arg(groesse).arg(breite));
        }
    }
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
}

TEST_F(AblaufAnsichtTest, GelerntesUndGleichungenVergessen)
{
    Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    const auto dbA = dbVon(a);
    const auto dbB = dbVon(b);
    lernen(dbA, "finanzamt", "Finanzamt Meißen", "Privat", "Jahresablage", "", 3);
    lernen(dbA, "sparkasse", "Sparkasse", "Privat", "", "", 2);
    lernen(dbA, "stadtwerke", "Stadtwerke", "Haus", "Verträge", "Strom", 1);
    lernen(dbB, "finanzamt", "Finanzamt Dresden", "Firma", "Steuern", "", 1);
    dbA->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl) VALUES ('fa meissen', 'Finanzamt Meißen', 2), "
                                   "('spk', 'Sparkasse', 1)"));
    Profilspeicher::sichern({a, b});

    Zustand z;
    z.setAktiv(a);
    AblaufVorschau v(z);
    zeigen(v, 900);
    bild(&v, QStringLiteral("ablauf-vorschau-gelerntes"));
    auto* gelernt = kind<Zeilenliste>(&v, "gelerntListe");
    auto* gleichungenListe = kind<Zeilenliste>(&v, "gleichungenListe");
    // A list hidden inside the preview counts as having no rows, whatever its model holds.
    // Visibility is asked relative to the preview, so the answer does not depend on the window
    // being on screen.
    const auto zeilen = [&v](Zeilenliste* liste) {
        QList<QModelIndex> da;
        if (liste->isVisibleTo(&v))
            for (int i = 0; i < liste->model()->rowCount(); ++i)
                da << liste->model()->index(i, 0);
        return da;
    };
    // Asked anew at each use, because plain model indexes must not be kept across a change of the
    // model. The index kept as erster is used only before the first row is removed.
    auto eintraege = [&] { return zeilen(gelernt); };
    const auto text = [](const QModelIndex& i, int rolle) { return i.data(rolle).toString(); };
    auto schluessel = [&] {
        QStringList s;
        for (const QModelIndex& e : eintraege())
            s << text(e, Gedaechtnismodell::schluessel);
        return s;
    };
    // A click on the row's forget symbol, where the user clicks.
    const auto vergessen = [](Zeilenliste* liste, const QModelIndex& i) {
        // The delegate draws the symbol, so there is no button to look up. Its own calculation of
        // the symbol's area gives the point to click, which keeps the test independent of the
        // row's layout. The ASSERT leaves this lambda only, not the test.
        auto* delegat = qobject_cast<Zeilendelegat*>(liste->itemDelegate());
        ASSERT_NE(delegat, nullptr);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                          delegat->aktionsflaeche(liste->visualRect(i), i).center());
    };
    ASSERT_EQ(eintraege().size(), 3);
    EXPECT_EQ(schluessel(), (QStringList{"finanzamt", "sparkasse", "stadtwerke"}));
    EXPECT_EQ(kind<Abschnitt>(&v, "gelernt")->erklaerung()->text(),
              QStringLiteral("3 Gegenseiten. Die Zahl sagt, wie oft du es bestätigt hast."));
    const QModelIndex erster = eintraege()[0];
    EXPECT_EQ(text(erster, Gedaechtnismodell::anzahl), QStringLiteral("3×"));
    EXPECT_EQ(text(erster, Gedaechtnismodell::oben), QStringLiteral("Finanzamt Meißen"));
    // No category: branch and filing kind; only a branch: the branch alone.
    EXPECT_EQ(text(erster, Gedaechtnismodell::unten), QStringLiteral("Privat / Jahresablage"));
    EXPECT_EQ(text(eintraege()[1], Gedaechtnismodell::unten), QStringLiteral("Privat"));
    EXPECT_EQ(text(eintraege()[2], Gedaechtnismodell::unten), QStringLiteral("Haus / Verträge / Strom"));
    // The tooltip is HTML. Passing it through a text document removes the markup, so the check is
    // about the words the user reads.
    QTextDocument hilfe;
    hilfe.setHtml(text(erster, Qt::ToolTipRole));
    EXPECT_EQ(hilfe.toPlainText(), QStringLiteral("Bestätigte Einordnung für Finanzamt Meißen"));
    EXPECT_EQ(text(erster, Gedaechtnismodell::aktionSymbol), QStringLiteral("minus.circle"));
    EXPECT_EQ(text(erster, Gedaechtnismodell::aktionHilfe), tr_(T::dieseGelernteZuordnungVerwerfen));

    // A click on the row beside the symbol forgets nothing; on the symbol,
    // it removes the row at once and the others keep their order.
    QTest::mouseClick(gelernt->viewport(), Qt::LeftButton, {}, gelernt->visualRect(eintraege()[1]).center());
    EXPECT_EQ(schluessel().size(), 3);
    vergessen(gelernt, eintraege()[1]);
    zeichnen();
    EXPECT_EQ(schluessel(), (QStringList{"finanzamt", "stadtwerke"}));
    // The row has to be gone from the table as well, not just from the list; the helper returns
    // "(keine Zeile)" when the query finds nothing.
    EXPECT_EQ(testhilfe::gelesenerText(dbA, QStringLiteral("SELECT anzeige wert FROM gelernt WHERE schluessel='sparkasse'")),
              QStringLiteral("(keine Zeile)"));

    // Equations.
    auto gleichungen = [&] { return zeilen(gleichungenListe); };
    ASSERT_EQ(gleichungen().size(), 2);
    EXPECT_EQ(text(gleichungen()[0], Gedaechtnismodell::oben), QStringLiteral("Finanzamt Meißen"));
    EXPECT_EQ(text(gleichungen()[0], Gedaechtnismodell::unten), QStringLiteral("statt fa meissen"));
    EXPECT_EQ(text(gleichungen()[0], Gedaechtnismodell::anzahl), QStringLiteral("2×"));
    EXPECT_FALSE(gleichungen()[0].data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(kind<Abschnitt>(&v, "gleichungen")->erklaerung()->text(),
              QStringLiteral("2 Gleichungen. Gilt auch dann, wenn alter und neuer Name nichts miteinander zu tun haben."));
    // The keyboard reaches the list; Space forgets the current row.
    EXPECT_EQ(gleichungenListe->focusPolicy(), Qt::TabFocus);
    // The key acts on the current row, so it is set first. Removing the first equation leaves the
    // one with the key "spk", and the explanation changes from the plural to the singular form.
    gleichungenListe->setCurrentIndex(gleichungen()[0]);
    QTest::keyClick(gleichungenListe, Qt::Key_Space);
    zeichnen();
    ASSERT_EQ(gleichungen().size(), 1);
    EXPECT_EQ(text(gleichungen()[0], Gedaechtnismodell::schluessel), QStringLiteral("spk"));
    EXPECT_EQ(kind<Abschnitt>(&v, "gleichungen")->erklaerung()->text(),
              QStringLiteral("1 Gleichung. Gilt auch dann, wenn alter und neuer Name nichts miteinander zu tun haben."));

    // Right after a profile switch the rows are the new profile's, and a
    // forget request for a row of the previous profile's list forgets
    // nothing in the new one.
    const QPersistentModelIndex alteZeile = eintraege()[0]; // key "finanzamt"
    // Both databases hold the key "finanzamt", with different names. A forget request that was
    // passed on by key alone would therefore hit a row that exists in B, and the check below would
    // find it missing.
    z.setAktiv(b);
    // Sent directly after the switch, with no events handled in between, as a click would be that
    // arrives before the new list is read. The persistent index is one the model can update or
    // invalidate, so using it after the switch is allowed.
    Q_EMIT gelernt->ausgeloest(alteZeile);
    EXPECT_EQ(testhilfe::gelesenerText(dbB, QStringLiteral("SELECT anzeige wert FROM gelernt WHERE schluessel='finanzamt'")),
              QStringLiteral("Finanzamt Dresden"));
    gelesen(v);
    ASSERT_EQ(eintraege().size(), 1);
    EXPECT_EQ(text(eintraege()[0], Gedaechtnismodell::oben), QStringLiteral("Finanzamt Dresden"));
    EXPECT_EQ(kind<Abschnitt>(&v, "gelernt")->erklaerung()->text(),
              QStringLiteral("1 Gegenseite. Die Zahl sagt, wie oft du es bestätigt hast."));
    EXPECT_TRUE(gleichungen().isEmpty());
    // The request must not reach the old database either: A still has its own row under the same
    // key.
    EXPECT_EQ(testhilfe::gelesenerText(dbA, QStringLiteral("SELECT anzeige wert FROM gelernt WHERE schluessel='finanzamt'")),
              QStringLiteral("Finanzamt Meißen"));
}

// The lists are read in the background. A read that was under way when a
// row was forgotten or another profile opened comes back after it: it must
// not bring back the forgotten row or show the previous profile's rows.
TEST_F(AblaufAnsichtTest, SpaeteLesungZeigtNichtsVeraltetes)
{
    Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    const auto dbA = dbVon(a);
    lernen(dbA, "finanzamt", "Finanzamt Meißen", "Privat", "", "", 3);
    lernen(dbA, "sparkasse", "Sparkasse", "Privat", "", "", 2);
    lernen(dbVon(b), "stadtwerke", "Stadtwerke", "Haus", "", "", 1);
    Profilspeicher::sichern({a, b});
    Zustand z;
    z.setAktiv(a);
    AblaufVorschau v(z);
    zeigen(v, 900);
    auto* liste = kind<Zeilenliste>(&v, "gelerntListe");
    const auto schluessel = [&] {
        QStringList s;
        for (int i = 0; i < liste->model()->rowCount(); ++i)
            s << liste->model()->index(i, 0).data(Gedaechtnismodell::schluessel).toString();
        return s;
    };
    ASSERT_EQ(schluessel(), (QStringList{"finanzamt", "sparkasse"}));

    // The reload has read both rows; its result waits in the event queue
    // while the row is forgotten.
    v.neuLesen();
    // Waiting for the thread pool does not run events. The background read is finished at this
    // point, but its result has not been delivered, so the order of the following steps is fixed
    // and does not depend on timing.
    QThreadPool::globalInstance()->waitForDone();
    // Row 1 is "sparkasse". The signal goes to the preview as the list would send it for a click
    // on the symbol, and the row has to vanish before any event is handled.
    Q_EMIT liste->ausgeloest(liste->model()->index(1, 0));
    EXPECT_EQ(schluessel(), QStringList{"finanzamt"});
    // This delivers the waiting result, which still contains both rows. If the preview took it
    // over, "sparkasse" would be back in the next check. The wait after that covers a further read
    // that may still be under way.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(schluessel(), QStringList{"finanzamt"});
    gelesen(v);
    EXPECT_EQ(schluessel(), QStringList{"finanzamt"});

    // The same with a profile switch: no row of A's list shows under B.
    v.neuLesen();
    QThreadPool::globalInstance()->waitForDone();
    z.setAktiv(b);
    QCoreApplication::sendPostedEvents();
    // Checks just that A's row is absent, because at this moment the list may be empty or may
    // already show B's rows. The full comparison follows once the read is back.
    EXPECT_FALSE(schluessel().contains(QStringLiteral("finanzamt")));
    gelesen(v);
    EXPECT_EQ(schluessel(), QStringList{"stadtwerke"});
}

// A count wider than the box at the large font widens the box of every row
// instead of losing its leading digits.
TEST_F(AblaufAnsichtTest, GrosseZahlBleibtGanz)
{
    Profil a = profil(QStringLiteral("A"));
    const auto db = dbVon(a);
    lernen(db, "finanzamt", "Finanzamt Meißen", "Privat", "", "", 12345);
    lernen(db, "sparkasse", "Sparkasse", "Privat", "", "", 2);
    // Stored before the preview and the font metrics below are created, so the box and the
    // measured text use the same size. It is removed at the end for the sake of later tests.
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).setValue(QStringLiteral("schriftgroesse"), 20.0);
    Zustand z;
    z.setAktiv(a);
    AblaufVorschau v(z);
    zeigen(v, 900);
    auto* liste = kind<Zeilenliste>(&v, "gelerntListe");
    auto* delegat = qobject_cast<Gedaechtnisdelegat*>(liste->itemDelegate());
    ASSERT_NE(delegat, nullptr);
    ASSERT_EQ(liste->model()->rowCount(), 2);
    const QFontMetrics text(Schrift::text());
    const QModelIndex gross = liste->model()->index(0, 0);
    const QModelIndex klein = liste->model()->index(1, 0);
    EXPECT_EQ(gross.data(Gedaechtnismodell::anzahl).toString(), QStringLiteral("12345×"));
    // The needed width is measured from the same text the model returns, "12345×" including the
    // sign, so the test holds for whichever font is in use.
    const QRect box = delegat->zahlflaeche(liste->visualRect(gross), gross);
    EXPECT_GE(box.width(), text.horizontalAdvance(QStringLiteral("12345×")));
    // The row with the count 2 needs far less room, but its box must have the same width, so that
    // the texts beside the figures stay aligned.
    EXPECT_EQ(delegat->zahlflaeche(liste->visualRect(klein), klein).width(), box.width());
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
}

// The keyboard moves through a long list: the page scrolls so that the
// current row stays in view (the list itself never scrolls).
TEST_F(AblaufAnsichtTest, GedaechtnisZeileDerTastaturBleibtSichtbar)
{
    Profil a = profil(QStringLiteral("A"));
    const auto db = dbVon(a);
    for (int i = 0; i < 40; ++i)
        lernen(db, "schluessel " + QByteArray::number(i), "Gegenseite " + QByteArray::number(i), "Privat", "", "", 1);
    Zustand z;
    z.setAktiv(a);
    AblaufVorschau v(z);
    zeigen(v, 500);
    auto* liste = kind<Zeilenliste>(&v, "gelerntListe");
    ASSERT_EQ(liste->model()->rowCount(), 40);
    // QRect::bottom() is the last pixel row inside the rectangle, so the height of the full list
    // is that value plus 1. Waiting for this makes sure that the list has grown to hold all 40
    // rows and that scrolling is left to the surrounding area.
    ASSERT_TRUE(warten([&] { return liste->height() == liste->visualRect(liste->model()->index(39, 0)).bottom() + 1; }));
    auto* bereich = v.findChild<QScrollArea*>();
    ASSERT_NE(bereich, nullptr);
    // Carries the row's rectangle over into the coordinates of the scroll area's viewport and asks
    // whether it lies completely inside. A row that is partly cut off counts as not visible.
    const auto zuSehen = [&](int zeile) {
        const QRect r = liste->visualRect(liste->model()->index(zeile, 0));
        const QRect imFenster(liste->viewport()->mapTo(bereich->viewport(), r.topLeft()), r.size());
        return bereich->viewport()->rect().contains(imFenster);
    };
    // Makes sure that the list is longer than the page. Otherwise the last row would be in view
    // from the start, and the check after the move would show nothing.
    EXPECT_FALSE(zuSehen(39));
    liste->setCurrentIndex(liste->model()->index(39, 0));
    zeichnen();
    EXPECT_TRUE(zuSehen(39));
    QTest::keyClick(liste, Qt::Key_Home);
    zeichnen();
    EXPECT_EQ(liste->currentIndex().row(), 0);
    EXPECT_TRUE(zuSehen(0));
    // With the first row in view, the last one must be out of view again, which shows that the
    // page scrolled back and did not simply have room for everything.
    EXPECT_FALSE(zuSehen(39));
}

// However large the learned memory, the preview holds the same widgets: its
// rows are drawn, not built.
TEST_F(AblaufAnsichtTest, GedaechtnisBautJeZeileKeineWidgets)
{
    Profil a = profil(QStringLiteral("A"));
    const auto db = dbVon(a);
    Zustand z;
    z.setAktiv(a);
    AblaufVorschau v(z);
    v.resize(460, 900);
    v.show();
    // Replaces the contents of both tables with the given number of entries, reloads and returns
    // how many widgets the preview holds at any depth. The same preview is used for all calls, so
    // widgets left over from an earlier call would be counted too.
    const auto kinder = [&](int anzahl) {
        db->ausfuehren(QStringLiteral("DELETE FROM gelernt"));
        db->ausfuehren(QStringLiteral("DELETE FROM namen"));
        for (int i = 0; i < anzahl; ++i) {
            const QByteArray n = QByteArray::number(i);
            lernen(db, "schluessel " + n, "Gegenseite " + n, "Privat", "", "", 1);
            db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl) VALUES (?, ?, 1)"),
                           {QStringLiteral("alt %1").arg(i), QStringLiteral("Neu %1").arg(i)});
        }
        v.neuLesen();
        gelesen(v);
        // The row counts show that the entries have arrived. Without this check, an equal number
        // of widgets could just as well mean that nothing was loaded.
        EXPECT_EQ(kind<QListView>(&v, "gelerntListe")->model()->rowCount(), anzahl);
        EXPECT_EQ(kind<QListView>(&v, "gleichungenListe")->model()->rowCount(), anzahl);
        return v.findChildren<QWidget*>().size();
    };
    const qsizetype eine = kinder(1);
    EXPECT_EQ(kinder(500), eine);
    // Going down from 500 entries to 3 checks the other direction: shrinking must not change the
    // widgets either.
    EXPECT_EQ(kinder(3), eine);
}

TEST_F(AblaufAnsichtTest, ZwoelfJuengsteBewegungen)
{
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    // 14 movements of two sessions; id 13 is undone.
    for (qint64 id = 1; id <= 14; ++id) {
        // The day is id % 9 + 1, so the times do not rise with the ids: id 8 gets 2026-03-09,
        // while id 9 gets 2026-03-01 and id 12 gets 2026-03-04. The order expected below follows
        // the ids, so sorting by time would fail. The seconds repeat the id with two digits.
        const QString zeit = id == 14 ? QStringLiteral("gestern") : QStringLiteral("2026-03-0%1T10:00:%2Z").arg(id % 9 + 1).arg(id, 2, 10, QLatin1Char('0'));
        db->ausfuehren(QStringLiteral("INSERT INTO protokoll (id, dokument_id, zeit, aktion, von_pfad, nach_pfad, "
                                      "alt_status, rueckgaengig, kopiert) VALUES (?,?,?,?,?,?,?,?,?)"),
                       {id, id, zeit, QStringLiteral("verschoben"), QStringLiteral("/Scans/scan %1.pdf").arg(id),
                        QStringLiteral("/Archiv/Privat/2026-03-01 Finanzamt Bescheid %1.pdf").arg(id),
                        QStringLiteral("bereit"), qint64(id == 13 ? 1 : 0), qint64(id == 12 ? 1 : 0)});
    }
    Zustand z;
    z.setAktiv(p);
    AblaufVorschau v(z);
    zeigen(v, 1200);
    auto* liste = kind<QListView>(&v, "bewegungsliste");
    const QAbstractItemModel* m = liste->model();
    ASSERT_EQ(m->rowCount(), 12);
    QList<qint64> ids;
    for (const Protokollzeile& l : v.letzte())
        ids << l.dokument;
    // Of the 14 movements, id 13 drops out as undone, which leaves 13 for 12 places. The oldest,
    // id 1, is therefore cut off; this also shows that undone rows are removed before the limit is
    // applied, since otherwise only 11 would remain.
    EXPECT_EQ(ids, (QList<qint64>{14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(kind<Abschnitt>(&v, "letzte")->erklaerung()->text(),
              QStringLiteral("Die jüngsten Bewegungen dieser Sitzung, neueste zuerst."));
    // A time that is no ISO time shows as stored; a copy ends in " · kopiert".
    const auto text = [m](int i, int rolle) { return m->index(i, 0).data(rolle).toString(); };
    EXPECT_EQ(text(0, Bewegungsmodell::name), QStringLiteral("2026-03-01 Finanzamt Bescheid 14.pdf"));
    EXPECT_EQ(text(0, Bewegungsmodell::art), QStringLiteral("gestern · verschoben"));
    EXPECT_EQ(text(1, Bewegungsmodell::art), v.letzte()[1].zeitKurz() + QStringLiteral(" · verschoben · kopiert"));
    QTextDocument hilfe;
    hilfe.setHtml(text(0, Qt::ToolTipRole));
    // A text document keeps a line break inside a paragraph as U+2028. Turning it into a newline
    // lets the expected text be written in the ordinary way.
    EXPECT_EQ(hilfe.toPlainText().replace(QChar(0x2028), QLatin1Char('\n')),
              QStringLiteral("Von: /Scans/scan 14.pdf\nNach: /Archiv/Privat/2026-03-01 Finanzamt Bescheid 14.pdf"));
    EXPECT_TRUE(warten([&] { return liste->height() == liste->visualRect(m->index(11, 0)).bottom() + 1; }));

    // An undone movement leaves at the next reload.
    db->ausfuehren(QStringLiteral("UPDATE protokoll SET rueckgaengig=1 WHERE id=14"));
    // The update goes straight to the table, so the preview has to be told to read again. With the
    // ids 13 and 14 both undone, exactly 12 movements remain, and id 1, which had no place before,
    // moves up into the last row.
    v.neuLesen();
    gelesen(v);
    ASSERT_EQ(v.letzte().size(), 12);
    EXPECT_EQ(v.letzte()[0].dokument, 12);
    EXPECT_EQ(v.letzte()[11].dokument, 1);
    EXPECT_EQ(liste->model()->rowCount(), 12);
    bild(&v, QStringLiteral("ablauf-vorschau-bewegungen"));
}

} // namespace
