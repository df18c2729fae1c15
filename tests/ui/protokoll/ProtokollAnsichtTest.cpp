/*
 * Drives the protocol page and its preview from the outside: it clicks buttons and list rows, then
 * compares what is visible with the state object behind them. Protocols come from two places,
 * either a real session in which documents are accepted, or files written by hand with chosen
 * movements. Listing a folder, loading a file and turning a session back finish later than the
 * call that starts them. Tests therefore wait for the state first and let the view draw
 * afterwards, before they read it.
 */
#include "ui/protokoll/ProtokollAnsicht.h"

#include "app/Zustand.h"
#include "archive/Protokoll.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "hilfe/Bilder.h"
#include "hilfe/FakeWaehler.h"
#include "hilfe/PlattformAufzeichnung.h"
#include "hilfe/Sprachwahl.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/AnsichtPruefung.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include "ui/basis/Zeilenliste.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTextDocument>

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolButton>

using namespace ansichtpruefung;

namespace {

// Undoing needs a session whose files were really filed, so sitzung() runs one. Tests of lists and
// texts get by with schreiben() and bewegung(), whose paths are made up.
class ProtokollAnsichtTest : public testhilfe::ZustandFixture {
protected:
    // A session of `anzahl` accepted documents (files in the source's "Sub");
    // returns the protocol file.
    QString sitzung(Zustand& z, Profil& p, qint64 anzahl)
    {
        // p is filled for the caller, who needs its folders afterwards, for instance to put an
        // obstacle in the source.
        p = profil(QStringLiteral("A"));
        p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
        // The documents are recorded before the profile becomes active, so that the first of them
        // can be the current one when the loop below starts.
        const auto db = dbVon(p);
        for (qint64 id = 1; id <= anzahl; ++id)
            scan(db, p, id, QStringLiteral("%1.pdf").arg(id), "bereit", QString(), QStringLiteral("Sub"));
        z.setAktiv(p);
        // Accepting a document moves on to the next, so the loop takes whatever is current. It
        // ends early when none is left, which keeps the dereference below valid.
        for (qint64 id = 1; id <= anzahl && z.aktuelles(); ++id) {
            z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Amt %1").arg(id)));
            z.uebernehmen();
        }
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string. Hence also the empty text when there is no
        // protocol.
        EXPECT_TRUE(z.laufendesBuch());
        return z.laufendesBuch() ? z.laufendesBuch()->datei() : QString();
    }

    // A protocol file written by hand: the header (when given) and the movements.
    static void schreiben(const QString& pfad, const std::optional<Protokollkopf>& kopf,
                          const QList<Protokollzeile>& zeilen)
    {
        // One compact JSON object per line, the header first. Without a header and without
        // movements the file is empty, which the tests use as a session with nothing in it.
        QByteArray inhalt;
        if (kopf)
            inhalt += QJsonDocument(kopf->json()).toJson(QJsonDocument::Compact) + '\n';
        for (const Protokollzeile& z : zeilen)
            inhalt += QJsonDocument(z.json()).toJson(QJsonDocument::Compact) + '\n';
        // A failure here ends this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(testhilfe::schreiben(pfad, inhalt));
    }

    // The number i goes into the seconds, the document id and both file names, so each row can be
    // told from the others. For i = 7 the time ends in "10:00:07Z". Values above 59 would give no
    // real time, so long lists pass i % 60.
    static Protokollzeile bewegung(int i, bool kopiert)
    {
        Protokollzeile z;
        z.zeit = QStringLiteral("2026-03-01T10:00:%1Z").arg(i, 2, 10, QLatin1Char('0'));
        z.aktion = kopiert ? QStringLiteral("kopiert") : QStringLiteral("umbenannt");
        z.dokument = i;
        z.von = QStringLiteral("/Scans/Eingang/scan_%1.pdf").arg(i);
        z.nach = QStringLiteral("/Archiv/Privat/Steuer/2026-03-01 Finanzamt Musterstadt Bescheid %1.pdf").arg(i);
        z.altStatus = QStringLiteral("bereit");
        z.kopiert = kopiert;
        return z;
    }

    // Waits for the number of files and not for their names. A wait for the number that is already
    // listed returns at once with the old list, so each step of a test should change the count.
    static bool gelistet(Zustand& z, qsizetype n)
    {
        return warten([&] { return z.protokollDateien().size() == n; });
    }
};

// The names of the session list's rows (none while the list is hidden).
QStringList zeilenNamen(QWidget* v)
{
    // The rows are read from the model because they are painted and have no widgets to search for.
    // A hidden list counts as empty, so stale rows behind another view do not pass.
    QStringList namen;
    auto* liste = kind<QListView>(v, "sitzungen");
    if (!zu_sehen(liste, v))
        return namen;
    for (int i = 0; i < liste->model()->rowCount(); ++i)
        namen << liste->model()->index(i, 0).data(Sitzungsmodell::name).toString();
    return namen;
}

// A click on a session row, where the user clicks.
void zeileKlicken(QListView* liste, int zeile)
{
    // visualRect() is given in the coordinates of the viewport, so the click has to go there and
    // not to the list itself. The row must have been laid out before.
    const QModelIndex index = liste->model()->index(zeile, 0);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(index).center());
}

// ---------------------------------------------------------------------------
// The working half

TEST_F(ProtokollAnsichtTest, OhneProfilNurLeerflaecheDannVierAbschnitteUndListe)
{
    // The protocol file exists before any profile is active. That the list is empty at first is
    // therefore due to the profile and not to an empty folder.
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    schreiben(p.protokollOrdner + QStringLiteral("/Protokoll 2026-01-01 100000.jsonl"), std::nullopt, {});

    Zustand z;
    ProtokollAnsicht v(z);
    zeichnen();
    EXPECT_TRUE(zu_sehen(kind<Leerflaeche>(&v, "leer"), &v));
    EXPECT_EQ(symbolVon(kind<Leerflaeche>(&v, "leer")->symbol()), QStringLiteral("clock.arrow.circlepath"));
    EXPECT_FALSE(zu_sehen(kind<QWidget>(&v, "karten"), &v));
    EXPECT_TRUE(z.protokollDateien().isEmpty());
    v.resize(560, 700);
    bild(&v, QStringLiteral("protokoll-ohne-profil"));

    // The view already exists here and has to follow: the empty page gives way to the cards and
    // the folder gets listed.
    z.setAktiv(p);
    ASSERT_TRUE(gelistet(z, 1));
    zeichnen();
    EXPECT_FALSE(zu_sehen(kind<Leerflaeche>(&v, "leer"), &v));
    EXPECT_TRUE(zu_sehen(kind<QWidget>(&v, "karten"), &v));
    EXPECT_EQ(zeilenNamen(&v), (QStringList{"Protokoll 2026-01-01 100000"}));

    // Building the view with a profile lists the folder on its own.
    schreiben(p.protokollOrdner + QStringLiteral("/Protokoll 2026-01-02 100000.jsonl"), std::nullopt, {});
    // The state still holds the list with one file. Reaching two proves that the new view asked
    // for a listing by itself, as nothing else in the test does.
    ProtokollAnsicht neu(z);
    ASSERT_TRUE(gelistet(z, 2));
}

// Goes from the default folder to a chosen one, back again, and on to a profile that has no
// target. The counts 1, 2, 1 and 0 differ at each step, so each wait really sees a new listing.
TEST_F(ProtokollAnsichtTest, OrdnerWaehlenUndZuruecksetzen)
{
    Profil p = profil(QStringLiteral("A"));
    // The default place: "_Protokolle" below the target root, used as long as the profile names no
    // folder of its own.
    schreiben(p.zielWurzel + QStringLiteral("/_Protokolle/Protokoll 2026-01-01 100000.jsonl"), std::nullopt, {});
    const QString eigener = dir.filePath(QStringLiteral("Eigene Protokolle"));
    schreiben(eigener + QStringLiteral("/Protokoll 2026-02-01 100000.jsonl"), std::nullopt, {});
    schreiben(eigener + QStringLiteral("/Protokoll 2026-02-02 100000.jsonl"), std::nullopt, {});
    {
        // The list goes by the time of the last change: make the first one older.
        QFile erste(eigener + QStringLiteral("/Protokoll 2026-02-01 100000.jsonl"));
        // Changing the time needs an open file, and ReadWrite opens it without emptying it. Two
        // files written right after each other could otherwise carry the same time and leave the
        // order open.
        ASSERT_TRUE(erste.open(QIODevice::ReadWrite));
        ASSERT_TRUE(erste.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    Profilspeicher::sichern({p});

    Zustand z;
    z.setAktiv(p);
    ProtokollAnsicht v(z);
    ASSERT_TRUE(gelistet(z, 1));
    zeichnen();
    auto* status = kind<Umbruchtext>(&v, "ortStatus");
    auto* zuruecksetzen = kind<QPushButton>(&v, "zuruecksetzen");
    EXPECT_EQ(status->text(), QStringLiteral("Standard: ") + p.zielWurzel + QStringLiteral("/_Protokolle"));
    EXPECT_FALSE(zu_sehen(zuruecksetzen, &v));
    EXPECT_EQ(kind<Abschnitt>(&v, "auswahl")->erklaerung()->text(),
              QStringLiteral("1 Protokoll gefunden."));

    // Cancelling the chooser changes nothing.
    auto waehler = std::make_shared<testhilfe::FakeWaehler>();
    Zustand::waehlerSetzen(waehler);
    auto* ordner = kind<Ordnerzeile>(&v, "protokollOrdner");
    // No answer has been set yet, which stands for a cancelled dialog. The question is recorded
    // all the same, so its text can be checked.
    ordner->waehlenKnopf()->click();
    ASSERT_EQ(waehler->fragen.size(), 1);
    EXPECT_EQ(waehler->fragen[0].nachricht, QStringLiteral("Ordner für die Sitzungsprotokolle wählen"));
    EXPECT_TRUE(z.aktiv()->protokollOrdner.isEmpty());

    waehler->antwort = eigener;
    ordner->waehlenKnopf()->click();
    EXPECT_EQ(z.aktiv()->protokollOrdner, eigener);
    // Read back from the store, since the value in the state alone would not show that the choice
    // was saved.
    EXPECT_EQ(Profilspeicher::laden()[0].protokollOrdner, eigener); // saved
    ASSERT_TRUE(gelistet(z, 2));                                    // relisted
    zeichnen();
    EXPECT_EQ(status->text(), QStringLiteral("Eigener Ort gewählt"));
    EXPECT_TRUE(zu_sehen(zuruecksetzen, &v));
    EXPECT_EQ(zeilenNamen(&v), (QStringList{"Protokoll 2026-02-02 100000", "Protokoll 2026-02-01 100000"}));

    zuruecksetzen->click();
    // Going back clears the field instead of writing the default path into it. The folder thus
    // keeps following the target root.
    EXPECT_TRUE(z.aktiv()->protokollOrdner.isEmpty());
    EXPECT_TRUE(Profilspeicher::laden()[0].protokollOrdner.isEmpty());
    ASSERT_TRUE(gelistet(z, 1));
    zeichnen();
    EXPECT_FALSE(zu_sehen(zuruecksetzen, &v));
    EXPECT_EQ(zeilenNamen(&v), (QStringList{"Protokoll 2026-01-01 100000"}));

    // Neither protocol folder nor target root.
    Profil ohneZiel = *z.aktiv();
    ohneZiel.zielWurzel.clear();
    z.setAktiv(ohneZiel);
    // The list is asked for through the button here, so this step checks that control as well.
    kind<QPushButton>(&v, "listeAuffrischen")->click();
    ASSERT_TRUE(gelistet(z, 0));
    zeichnen();
    EXPECT_EQ(status->text(), QStringLiteral("Standard: noch kein Zielordner"));
    EXPECT_EQ(kind<Abschnitt>(&v, "auswahl")->erklaerung()->text(), QStringLiteral("Im Protokollordner liegt noch nichts."));
}

// Follows the row for the running session from "nothing moved yet" to the file written by the
// first accepted document.
TEST_F(ProtokollAnsichtTest, LaufendeSitzungZeigenUndAnsehen)
{
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    const auto db = dbVon(p);
    scan(db, p, 1, QStringLiteral("1.pdf"));
    Zustand z;
    z.setAktiv(p);
    ProtokollAnsicht v(z);
    zeichnen();
    auto* leer = kind<Zustandszeile>(&v, "laufendLeer");
    EXPECT_TRUE(zu_sehen(leer, &v));
    EXPECT_EQ(leer->text(), QStringLiteral("Noch nichts bewegt, daher noch kein Protokoll"));
    EXPECT_EQ(symbolVon(leer), QStringLiteral("info.circle"));
    EXPECT_TRUE(leer->toolTip().startsWith(QStringLiteral("Die Datei entsteht erst mit der ersten Umbenennung")));
    EXPECT_TRUE(sichtbare<QPushButton>(&v, "ansehen").isEmpty());

    z.setAktuelles(geprueft(*z.aktuelles()));
    z.uebernehmen();
    ASSERT_TRUE(z.laufendesBuch());
    // The path is taken while the session runs, as the row, the file manager call and the choice
    // below must all point to this file.
    const QString datei = z.laufendesBuch()->datei();
    zeichnen();
    EXPECT_FALSE(zu_sehen(leer, &v));
    auto* laufend = kind<Zustandszeile>(&v, "laufendDatei");
    EXPECT_TRUE(zu_sehen(laufend, &v));
    EXPECT_EQ(laufend->text(), QFileInfo(datei).fileName());
    EXPECT_EQ(symbolVon(laufend), QStringLiteral("checkmark.circle"));

    // Has to exist before the click, because the call is read back from it afterwards.
    testhilfe::PlattformAufzeichnung plattform;
    auto* zeigen = kind<QToolButton>(&v, "laufendZeigen");
    EXPECT_EQ(symbolVon(zeigen), QStringLiteral("arrow.up.forward.app"));
    zeigen->click();
    EXPECT_EQ(plattform.aufrufe, (QList<testhilfe::PlattformAufzeichnung::Aufruf>{{"zeigen", datei}}));

    kind<QPushButton>(&v, "ansehen")->click();
    // The chosen path is set at once, while the rows arrive when loading has ended. That is why
    // the path is checked before the wait and the rows after it.
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(datei));
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_EQ(z.protokollZeilen().size(), 1);
}

// Choosing a session by mouse, by keyboard and through the file dialog, with the marks in the list
// checked each time.
TEST_F(ProtokollAnsichtTest, ListeMitGewaehlterSitzung)
{
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    for (int tag = 1; tag <= 3; ++tag)
        schreiben(p.protokollOrdner + QStringLiteral("/Protokoll 2026-01-0%1 100000.jsonl").arg(tag), std::nullopt,
                  {bewegung(tag, false)});
    Zustand z;
    z.setAktiv(p);
    ProtokollAnsicht v(z);
    ASSERT_TRUE(gelistet(z, 3));
    zeichnen();
    EXPECT_EQ(kind<Abschnitt>(&v, "auswahl")->erklaerung()->text(),
              QStringLiteral("3 Protokolle gefunden, neueste zuerst."));
    auto* liste = kind<QListView>(&v, "sitzungen");
    const QAbstractItemModel* m = liste->model();
    ASSERT_EQ(m->rowCount(), 3);
    // Reads through the model at each call, so the same lambda shows the marks before and after a
    // choice.
    const auto wert = [m](int i, int rolle) { return m->index(i, 0).data(rolle); };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wert(i, Sitzungsmodell::symbol).toString(), QStringLiteral("circle"));
    QTextDocument hilfe;
    // The tooltip is HTML. Passing it through a document leaves the plain words for the
    // comparison.
    hilfe.setHtml(wert(0, Qt::ToolTipRole).toString());
    EXPECT_EQ(hilfe.toPlainText(), tr_(T::zeigtDieseSitzungRechts));

    zeileKlicken(liste, 1);
    // Compared with the second listed file and not with a fixed name: the three files are written
    // in quick succession, so the test does not depend on which is the newest.
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(z.protokollDateien()[1]));
    zeichnen();
    // Exactly one row may carry the filled circle and the stronger colours; the other two have to
    // look as before.
    for (int i = 0; i < 3; ++i) {
        const bool gewaehlt = i == 1;
        EXPECT_EQ(wert(i, Sitzungsmodell::symbol).toString(),
                  gewaehlt ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"))
            << i;
        EXPECT_EQ(wert(i, Sitzungsmodell::symbolfarbe).value<QColor>(),
                  gewaehlt ? Farbe::gruen() : Farbe::sekundaer(liste))
            << i;
        EXPECT_EQ(wert(i, Sitzungsmodell::namensfarbe).value<QColor>(),
                  gewaehlt ? Farbe::primaer(liste) : Farbe::sekundaer(liste))
            << i;
    }
    // The keyboard reaches the list; Space shows the current row's session.
    EXPECT_EQ(liste->focusPolicy(), Qt::TabFocus);
    liste->setCurrentIndex(m->index(2, 0));
    QTest::keyClick(liste, Qt::Key_Space);
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(z.protokollDateien()[2]));
    zeichnen();
    EXPECT_TRUE(wert(2, Sitzungsmodell::gewaehlt).toBool());
    EXPECT_FALSE(wert(1, Sitzungsmodell::gewaehlt).toBool());

    // "Datei wählen" opens any file through the chooser.
    const QString fremd = dir.filePath(QStringLiteral("Sicherung/alt.jsonl"));
    // This file lies outside the protocol folder and has no row. Choosing it has to take the mark
    // away from the third row without giving it to another.
    schreiben(fremd, std::nullopt, {bewegung(1, true), bewegung(2, true)});
    auto waehler = std::make_shared<testhilfe::FakeWaehler>();
    waehler->antwort = fremd;
    Zustand::waehlerSetzen(waehler);
    kind<QPushButton>(&v, "dateiWaehlen")->click();
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(fremd));
    zeichnen();
    for (int i = 0; i < m->rowCount(); ++i)
        EXPECT_EQ(wert(i, Sitzungsmodell::symbol).toString(), QStringLiteral("circle"));
}

// Pictures of the session list at both fonts, in the usual and the narrowest
// half (only when pictures are asked for).
TEST_F(ProtokollAnsichtTest, SitzungenBilderGrosseSchrift)
{
    // True for an unset variable and for an empty one, so setting it to nothing does not ask for
    // pictures either.
    if (qEnvironmentVariableIsEmpty("QUILLO_BILDER"))
        GTEST_SKIP() << "QUILLO_BILDER not set";
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    for (int tag = 1; tag <= 3; ++tag)
        schreiben(p.protokollOrdner + QStringLiteral("/Protokoll 2026-01-0%1 100000%2.jsonl")
                                          .arg(tag)
                                          .arg(tag == 2 ? QStringLiteral(" mit einem sehr langen Zusatz im Namen")
                                                        : QString()),
                  std::nullopt, {bewegung(tag, false)});
    for (const double groesse : {14.0, 20.0}) {
        {
            // The size is written before the state and the view are made, so that both start with
            // it. The inner block ends the QSettings object, which writes the value out before it
            // is read again.
            QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
            s.setValue(QStringLiteral("schriftgroesse"), groesse);
        }
        Zustand z;
        z.setAktiv(p);
        ProtokollAnsicht v(z);
        ASSERT_TRUE(gelistet(z, 3));
        // One row is chosen so that each picture shows the marked and the plain look side by side.
        z.protokollWaehlen(z.protokollDateien()[1]);
        ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
        for (const int breite : {560, 420}) {
            v.resize(breite, 1000);
            v.show();
            zeichnen();
            bild(&v, QStringLiteral("protokoll-sitzungen-%1-%2").arg(groesse).arg(breite));
        }
    }
    // The setting outlives the state objects, so it is removed here; tests that run later would
    // otherwise get the large font.
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
}

// Turns a real session of five documents back, including the question, its cancelling and the
// display during the work.
TEST_F(ProtokollAnsichtTest, RueckbauMitRueckfrageUndErgebnis)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 5);
    ProtokollAnsicht v(z);
    v.resize(560, 1100);
    zeichnen();
    auto* keineWahl = kind<Zustandszeile>(&v, "keineWahl");
    auto* laeuft = kind<QWidget>(&v, "rueckbauLaeuft");
    auto* frage = kind<QWidget>(&v, "frage");
    auto* knoepfe = kind<QWidget>(&v, "rueckbauKnoepfe");
    auto* ergebnis = kind<Zustandszeile>(&v, "ergebnis");
    // Names the visible ones among four parts that exclude each other. Comparing with a list of
    // one name checks that this part is shown and that the other three are not.
    auto teil = [&] {
        QStringList da;
        // The cast is needed because a braced list takes its type from its elements, and a
        // Zustandszeile pointer next to QWidget pointers gives no common type.
        for (QWidget* w : {static_cast<QWidget*>(keineWahl), laeuft, frage, knoepfe})
            if (zu_sehen(w, &v))
                da << w->objectName();
        return da;
    };

    // Nothing chosen: the question-mark row only, no button at all.
    EXPECT_EQ(teil(), QStringList{"keineWahl"});
    EXPECT_EQ(keineWahl->text(), QStringLiteral("Wähle zuerst eine Sitzung aus"));
    EXPECT_EQ(symbolVon(keineWahl), QStringLiteral("questionmark.circle"));
    EXPECT_TRUE(sichtbare<QPushButton>(&v, "letzterSchritt").isEmpty());

    // A chosen file without movements.
    const QString leer = dir.filePath(QStringLiteral("leer.jsonl"));
    schreiben(leer, std::nullopt, {});
    z.protokollWaehlen(leer);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    EXPECT_EQ(teil(), QStringList{"rueckbauKnoepfe"});
    // A file without movements offers nothing to turn back as a whole. Undoing the last step does
    // not depend on that and stays available.
    EXPECT_FALSE(kind<QPushButton>(&v, "zurueckdrehen")->isEnabled());
    EXPECT_TRUE(kind<QPushButton>(&v, "letzterSchritt")->isEnabled());

    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    EXPECT_TRUE(kind<QPushButton>(&v, "zurueckdrehen")->isEnabled());
    // The first click just asks. Nothing is moved until "ja" is pressed, which the status check
    // after cancelling confirms.
    kind<QPushButton>(&v, "zurueckdrehen")->click();
    EXPECT_EQ(teil(), QStringList{"frage"});
    EXPECT_EQ(kind<Umbruchtext>(&v, "frageText")->text(), QStringLiteral("5 Bewegungen werden zurückgedreht. Sicher?"));
    EXPECT_TRUE(kind<QPushButton>(&v, "ja")->property("hervorgehoben").toBool());
    bild(&v, QStringLiteral("protokoll-rueckfrage"));

    // "Abbrechen": back to the buttons, nothing changed.
    kind<QPushButton>(&v, "abbrechen")->click();
    EXPECT_EQ(teil(), QStringList{"rueckbauKnoepfe"});
    EXPECT_FALSE(z.rueckbauLaeuft());
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt"));

    kind<QPushButton>(&v, "zurueckdrehen")->click();
    QSignalSpy ende(&z, &Zustand::rueckbauBeendet);
    kind<QPushButton>(&v, "ja")->click();
    v.auffrischen(); // drawn before the background work reports back
    EXPECT_EQ(teil(), QStringList{"rueckbauLaeuft"});
    EXPECT_EQ(kind<Umbruchtext>(&v, "rueckbauText")->text(), QStringLiteral("Wird zurückgedreht"));
    EXPECT_FALSE(zu_sehen(ergebnis, &v));
    // Waits for a signal that comes after this call. One already sent during the click would not
    // count, so the work has to report back later, through the event loop.
    ASSERT_TRUE(ende.wait(10000));
    zeichnen();
    EXPECT_EQ(teil(), QStringList{"rueckbauKnoepfe"});
    EXPECT_TRUE(zu_sehen(ergebnis, &v));
    EXPECT_EQ(ergebnis->text(), QStringLiteral("5 zurückgeholt"));
    EXPECT_EQ(symbolVon(ergebnis), QStringLiteral("checkmark.circle"));
    // "bereit" is the status that sitzung() recorded. Turning back restores the old status from
    // the protocol as well as the files.
    for (qint64 id = 1; id <= 5; ++id)
        EXPECT_EQ(status(z.db(), id), QStringLiteral("bereit")) << id;
    bild(&v, QStringLiteral("protokoll-nach-dem-zurueckdrehen"));
}

// Undoing fails for each document here, and the result has to say so with the warning symbol
// instead of the tick.
TEST_F(ProtokollAnsichtTest, ErgebnissymbolFolgtDenFehlern)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 2);
    // The old place cannot be made again: a file where its folder was.
    ASSERT_TRUE(QDir(p.quelle + QStringLiteral("/Sub")).removeRecursively());
    // A file now holds the name of the former folder. As "Sub" cannot be created again, neither
    // document can return.
    ASSERT_TRUE(testhilfe::schreiben(p.quelle + QStringLiteral("/Sub"), "kein Ordner"));
    ProtokollAnsicht v(z);
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    QSignalSpy ende(&z, &Zustand::rueckbauBeendet);
    // Called on the state directly, without the question that the page would put first.
    z.protokollZurueckdrehen();
    ASSERT_TRUE(ende.wait(10000));
    zeichnen();
    auto* ergebnis = kind<Zustandszeile>(&v, "ergebnis");
    // The part about errors is added when there are some; a clean run reads just "5 zurückgeholt".
    EXPECT_EQ(ergebnis->text(), QStringLiteral("0 zurückgeholt, 2 Fehler"));
    EXPECT_EQ(symbolVon(ergebnis), QStringLiteral("exclamationmark.triangle"));

    // Choosing the file again clears the result.
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    EXPECT_FALSE(zu_sehen(ergebnis, &v));
}

// The row shows the general note of the state, whatever set it. Its symbol is fixed, so a success
// text gets the warning sign too.
TEST_F(ProtokollAnsichtTest, HinweisZeileMitWarnsymbol)
{
    Profil p = profil(QStringLiteral("A"));
    Zustand z;
    z.setAktiv(p);
    ProtokollAnsicht v(z);
    zeichnen();
    auto* hinweis = kind<Zustandszeile>(&v, "hinweis");
    EXPECT_FALSE(zu_sehen(hinweis, &v));
    // A success text of another tab shows here with the warning symbol too.
    z.gelerntVergessen(QStringLiteral("finanzamt"));
    ASSERT_FALSE(z.hinweis().isEmpty());
    zeichnen();
    EXPECT_TRUE(zu_sehen(hinweis, &v));
    EXPECT_EQ(hinweis->text(), z.hinweis());
    EXPECT_EQ(symbolVon(hinweis), QStringLiteral("exclamationmark.triangle"));

    // "Letzten Schritt zurück" reports a failure in that row.
    const QString leer = dir.filePath(QStringLiteral("leer.jsonl"));
    schreiben(leer, std::nullopt, {});
    z.protokollWaehlen(leer);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    kind<QPushButton>(&v, "letzterSchritt")->click();
    zeichnen();
    EXPECT_EQ(hinweis->text(), QStringLiteral("Es gibt nichts rückgängig zu machen"));
    EXPECT_TRUE(zu_sehen(hinweis, &v));
}

// ---------------------------------------------------------------------------
// The preview

// The stored action words and how the file left its place are words of the
// program: the preview shows them in the interface language, while a word
// it does not write itself stays as stored. The file keeps its words.
TEST_F(ProtokollAnsichtTest, VorschauZeigtAktionUndArtInDerSprache)
{
    // The same file is shown once in German and once in English, and the expected texts differ
    // just in words that the program writes itself.
    const testhilfe::Sprachwahl wahl;
    struct Fall {
        const char* aktion;
        bool kopiert;
        const char* deutsch;
        const char* englisch;
    };
    // The two words are independent. The flag chooses between moved and copied, the action is
    // looked up by its stored word. "umbenannt" has no translation here, so English shows " ·
    // umbenannt · moved".
    const Fall faelle[] = {
        {"einsortiert", false, " · einsortiert · verschoben", " · filed · moved"},
        {"einsortiert", true, " · einsortiert · kopiert", " · filed · copied"},
        {"dublette", false, " · dublette · verschoben", " · duplicate · moved"},
        {"dublette", true, " · dublette · kopiert", " · duplicate · copied"},
        {"umbenannt", false, " · umbenannt · verschoben", " · umbenannt · moved"},
    };
    QList<Protokollzeile> zeilen;
    for (const Fall& f : faelle) {
        // bewegung() sets an action of its own from the flag; the next line replaces it with the
        // one under test.
        zeilen << bewegung(int(zeilen.size()) + 1, f.kopiert);
        zeilen.back().aktion = QString::fromLatin1(f.aktion);
    }
    const QString datei = dir.filePath(QStringLiteral("Protokoll 2026-03-01 095900.jsonl"));
    schreiben(datei, std::nullopt, zeilen);
    // Kept to prove at the end, byte by byte, that showing a file in either language does not
    // rewrite it.
    const QByteArray gespeichert = testhilfe::lesen(datei);

    for (const char* sprache : {"de", "en"}) {
        SCOPED_TRACE(sprache);
        // Set before the state and the preview are created, so that both build their texts in this
        // language from the start.
        Sprache::gewaehlteKennung(QString::fromLatin1(sprache));
        Zustand z;
        z.protokollWaehlen(datei);
        ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
        ProtokollVorschau v(z);
        v.resize(460, 900);
        zeichnen();
        const QAbstractItemModel* m = kind<QListView>(&v, "bewegungsliste")->model();
        ASSERT_EQ(m->rowCount(), int(std::size(faelle)));
        // The time is taken from the same method that the row uses, so the check covers the words
        // and is not tied to a certain form of the time.
        for (int i = 0; i < m->rowCount(); ++i)
            EXPECT_EQ(m->index(i, 0).data(Bewegungsmodell::art).toString(),
                      zeilen[i].zeitKurz() +
                          QString::fromUtf8(sprache == std::string("de") ? faelle[i].deutsch : faelle[i].englisch))
                << i;
        EXPECT_EQ(kind<Abschnitt>(&v, "bewegungen")->erklaerung()->text(),
                  sprache == std::string("de") ? QStringLiteral("5 Einträge, älteste zuerst.")
                                               : QStringLiteral("5 entries, oldest first."));
        // One movement: the singular.
        const QString eine = dir.filePath(QStringLiteral("eine.jsonl"));
        schreiben(eine, std::nullopt, {zeilen.front()});
        z.protokollWaehlen(eine);
        ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
        zeichnen();
        EXPECT_EQ(kind<Abschnitt>(&v, "bewegungen")->erklaerung()->text(),
                  sprache == std::string("de") ? QStringLiteral("1 Eintrag.") : QStringLiteral("1 entry."));
    }
    EXPECT_EQ(testhilfe::lesen(datei), gespeichert);
}

// One preview passes through all its states: nothing chosen, a full header with twelve movements,
// a header alone, and movements without a header.
TEST_F(ProtokollAnsichtTest, VorschauKopfUndJedeBewegung)
{
    Zustand z;
    ProtokollVorschau v(z);
    v.resize(460, 900);
    zeichnen();
    auto* leer = kind<Leerflaeche>(&v, "leer");
    EXPECT_TRUE(zu_sehen(leer, &v));
    EXPECT_EQ(leer->titel()->text(), QStringLiteral("Keine Sitzung gewählt"));
    EXPECT_FALSE(zu_sehen(kind<QWidget>(&v, "inhalt"), &v));
    bild(&v, QStringLiteral("protokoll-vorschau-leer"));

    Protokollkopf kopf;
    kopf.zeit = QStringLiteral("2026-03-01T09:59:00Z");
    kopf.profil = QStringLiteral("Privatablage");
    kopf.quelle = QStringLiteral("/home/erika/Scans");
    kopf.ziel = QStringLiteral("/home/erika/Archiv");
    kopf.kopieren = true;
    kopf.namensVorlage = QStringLiteral("{datum} {gegenueber} {titel}");
    kopf.pfadVorlage = QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}/ein/sehr/langer/Pfad/ohne/Leerzeichen/"
                                      "der/umbrechen/muss/damit/nichts/abgeschnitten/wird");
    // Left empty to check the placeholder: the second header field has to show a dash instead of
    // an empty line.
    kopf.rechner = QString();
    QList<Protokollzeile> zeilen;
    for (int i = 1; i <= 12; ++i)
        zeilen << bewegung(i, i % 3 == 0);
    // Not a time at all. The fifth row has to show the text as it is stored, "irgendwann", rather
    // than drop it or the row.
    zeilen[4].zeit = QStringLiteral("irgendwann");
    const QString datei = dir.filePath(QStringLiteral("Protokoll 2026-03-01 095900.jsonl"));
    schreiben(datei, kopf, zeilen);
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    EXPECT_FALSE(zu_sehen(leer, &v));
    EXPECT_TRUE(zu_sehen(kind<Abschnitt>(&v, "sitzung"), &v));
    // In the order of the fields "kopf0" to "kopf6". The mode is stored as a flag and shown as a
    // word, so it is written out here.
    const QString werte[7] = {QStringLiteral("Privatablage"), QStringLiteral("—"), kopf.quelle, kopf.ziel,
                              QStringLiteral("Kopieren"), kopf.namensVorlage, kopf.pfadVorlage};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(v.findChild<QTextEdit*>(QStringLiteral("kopf%1").arg(i))->toPlainText(), werte[i]) << i;

    EXPECT_EQ(kind<Abschnitt>(&v, "bewegungen")->erklaerung()->text(), QStringLiteral("12 Einträge, älteste zuerst."));
    auto* liste = kind<QListView>(&v, "bewegungsliste");
    ASSERT_TRUE(zu_sehen(liste, &v));
    const QAbstractItemModel* m = liste->model();
    ASSERT_EQ(m->rowCount(), 12);
    const auto text = [m](int i, int rolle) { return m->index(i, 0).data(rolle).toString(); };
    for (int i = 0; i < 12; ++i) {
        // This z is the movement and hides the state of the same name inside the loop.
        const Protokollzeile& z = zeilen[i];
        EXPECT_EQ(text(i, Bewegungsmodell::name), QFileInfo(z.nach).fileName()) << i;
        EXPECT_EQ(text(i, Bewegungsmodell::art),
                  z.zeitKurz() + QStringLiteral(" · ") + z.aktion +
                      (z.kopiert ? QStringLiteral(" · kopiert") : QStringLiteral(" · verschoben")))
            << i;
        EXPECT_EQ(text(i, Bewegungsmodell::aus), QStringLiteral("aus ") + QFileInfo(z.von).fileName()) << i;
        QTextDocument hilfe;
        hilfe.setHtml(text(i, Qt::ToolTipRole));
        // A line break in HTML can come out as the line separator U+2028. Replacing it by a
        // newline makes the text comparable in either form.
        EXPECT_EQ(hilfe.toPlainText().replace(QChar(0x2028), QLatin1Char('\n')),
                  QStringLiteral("Von: ") + z.von + QStringLiteral("\nNach: ") + z.nach)
            << i;
    }
    EXPECT_EQ(text(4, Bewegungsmodell::art), QStringLiteral("irgendwann · umbenannt · verschoben"));
    // The list is as tall as its rows: the page scrolls, the list does not.
    v.show();
    // bottom() is the last pixel inside a rectangle, hence the + 1: rows that end at pixel 479
    // need a height of 480. The layout may settle later, so the condition is waited for.
    EXPECT_TRUE(warten([&] { return liste->height() == liste->visualRect(m->index(11, 0)).bottom() + 1; }));
    const int hoehe = liste->height();
    bild(&v, QStringLiteral("protokoll-vorschau"));
    // In a narrow window the rows keep their texts; the list stays as tall
    // as its rows (the kind line may wrap).
    v.resize(300, 900);
    v.show();
    EXPECT_TRUE(warten([&] { return liste->height() == liste->visualRect(m->index(11, 0)).bottom() + 1; }));
    EXPECT_GT(liste->height(), hoehe);
    bild(&v, QStringLiteral("protokoll-vorschau-schmal"));

    // Move mode; a file without a readable header and without movements.
    kopf.kopieren = false;
    // The same path is written anew and chosen again. The preview has to load it afresh and not
    // keep what it has for that name.
    schreiben(datei, kopf, {});
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    EXPECT_EQ(v.findChild<QTextEdit*>(QStringLiteral("kopf4"))->toPlainText(), QStringLiteral("Verschieben"));
    EXPECT_EQ(kind<Abschnitt>(&v, "bewegungen")->erklaerung()->text(), QStringLiteral("0 Einträge, älteste zuerst."));
    EXPECT_EQ(liste->model()->rowCount(), 0);
    schreiben(datei, std::nullopt, {bewegung(1, false)});
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    zeichnen();
    // Without a header the section about the session disappears, but the movements are still
    // listed.
    EXPECT_FALSE(zu_sehen(kind<Abschnitt>(&v, "sitzung"), &v));
    EXPECT_EQ(liste->model()->rowCount(), 1);
}

// However many protocol files, the session list holds the same widgets: its
// rows are drawn, not built.
TEST_F(ProtokollAnsichtTest, SitzungslisteBautJeZeileKeineWidgets)
{
    // Building one widget per row would make the page slower with each session kept. The test
    // counts widgets and not time, so its result does not depend on the machine.
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    Zustand z;
    z.setAktiv(p);
    ProtokollAnsicht v(z);
    v.resize(560, 700);
    v.show();
    const auto kinder = [&](int anzahl) {
        // Empties the folder first, so that the number of files is exactly the one asked for and
        // not added to that of the round before.
        QDir(p.protokollOrdner).removeRecursively();
        for (int i = 1; i <= anzahl; ++i)
            schreiben(p.protokollOrdner + QStringLiteral("/Protokoll 2026-01-01 %1.jsonl").arg(i, 6, 10, QLatin1Char('0')),
                      std::nullopt, {});
        z.protokolleListen();
        // EXPECT again, since the lambda returns the number of widgets and a fatal assertion
        // cannot stand in it.
        EXPECT_TRUE(gelistet(z, anzahl));
        zeichnen();
        EXPECT_EQ(kind<QListView>(&v, "sitzungen")->model()->rowCount(), anzahl);
        return v.findChildren<QWidget*>().size();
    };
    // One row is the measure. 300 must add nothing, and going down to 3 must leave nothing behind.
    const qsizetype eine = kinder(1);
    EXPECT_EQ(kinder(300), eine);
    EXPECT_EQ(kinder(3), eine);
}

// However long the session, the preview holds the same widgets: its rows
// are drawn, not built.
TEST_F(ProtokollAnsichtTest, VorschauBautJeZeileKeineWidgets)
{
    // The counterpart for the movements of one long session, measured in the same way.
    Zustand z;
    ProtokollVorschau v(z);
    v.resize(560, 700);
    v.show();
    const auto kinder = [&](int anzahl) {
        QList<Protokollzeile> zeilen;
        // The remainder keeps the seconds within 0 to 59, so row 60 starts again at 0. Repeated
        // values do not matter, as just the number of rows is checked.
        for (int i = 1; i <= anzahl; ++i)
            zeilen << bewegung(i % 60, i % 3 == 0);
        // The count is part of the name, so each round chooses a different file.
        const QString datei = dir.filePath(QStringLiteral("Protokoll %1.jsonl").arg(anzahl));
        schreiben(datei, std::nullopt, zeilen);
        z.protokollWaehlen(datei);
        EXPECT_TRUE(warten([&] { return !z.protokollLaedt(); }));
        zeichnen();
        EXPECT_EQ(kind<QListView>(&v, "bewegungsliste")->model()->rowCount(), anzahl);
        return v.findChildren<QWidget*>().size();
    };
    const qsizetype eine = kinder(1);
    // More rows than fit into the window, so widgets made just for the rows in view would show up
    // here as well.
    EXPECT_EQ(kinder(500), eine);
    EXPECT_EQ(kinder(3), eine);
}

} // namespace
