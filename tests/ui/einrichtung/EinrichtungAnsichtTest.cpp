/*
 * Drives the setup view the way a user would, with keystrokes, clicks and chosen folders, and
 * checks three places against each other: what the widgets show, the active profile in z, and the
 * profiles read back through Profilspeicher. A test usually prepares profiles, answers of the
 * model server and answers of the folder chooser first, and then has ansichtMit build the view.
 * Signal spies are attached after that, so they count only what the test itself causes. After each
 * action ruhen or fertig is called before anything is checked; fertig is the one used where
 * background work has to end. One test lays out a row of fields on a bare widget and needs no
 * view.
 */
#include "ui/einrichtung/EinrichtungAnsicht.h"

#include "EinrichtungFixture.h"
#include "archive/Text.h"
#include "hilfe/Bilder.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/PlattformAufzeichnung.h"
#include "ui/einrichtung/Einrichtungsfelder.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

using testhilfe::FakeOllama;

// Holds the helpers shared by the tests below; z, server, waehler, werkzeuge and dir come from the
// base class. Widgets are looked up by object name, so renaming one in the view breaks these tests
// although the view still compiles.
class EinrichtungAnsichtTest : public testhilfe::EinrichtungFixture {
protected:
    // The view on the given profiles, the first one active, after the
    // start-up work (model check, refreshes) has settled.
    std::unique_ptr<EinrichtungAnsicht> ansichtMit(const QList<Profil>& profile)
    {
        // The profiles go in before the view is constructed, so it starts on them. With an empty
        // list no profile is made active here, which is the state the first-run test begins with.
        gespeichert(profile);
        if (!profile.isEmpty())
            z->setAktiv(profile.first());
        // The view is handed z by reference. The caller keeps the returned pointer as a local of
        // the test body, so the view is destroyed before the fixture and its z are.
        auto ansicht = std::make_unique<EinrichtungAnsicht>(*z, nullptr);
        ansicht->resize(640, 900);
        // isVisible is true only when all ancestors are shown too. Without this call the
        // visibility checks in the tests would find every row invisible.
        ansicht->show();
        fertig();
        return ansicht;
    }

    // Types at the end of the field's text, as after a click behind it.
    static void tippen(QWidget* feld, const QString& text)
    {
        // The focus stays in the field afterwards. Tests that depend on the field being left have
        // to move the focus themselves.
        feld->setFocus();
        // A line edit may have its cursor at position 0, as LangeWerteZeigenIhrenAnfang requires,
        // and the text would then land in front of the old value. Other widgets get the text
        // wherever their cursor stands, so a filled Wachsfeld needs moveCursor first.
        if (auto* zeile = qobject_cast<QLineEdit*>(feld))
            zeile->end(false);
        // Each character is a press and release of its own, and thus an edit of its own: "xü"
        // makes two. The character travels as the event's text with an unknown key code, so
        // umlauts need no key of their own.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, feld, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ruhen();
    }
    // A null button fails the test, but ASSERT_NE returns only from this function and the calling
    // test runs on. QAbstractButton::click does nothing on a disabled button, so callers that rely
    // on an effect check isEnabled or the result.
    static void klicken(QAbstractButton* knopf)
    {
        ASSERT_NE(knopf, nullptr);
        knopf->click();
        ruhen();
    }
    // Returns the texts of the exclusion rows in the order findChildren yields them; callers
    // compare whole lists, so order counts. The check is isHidden rather than isVisible: it skips
    // rows that were hidden themselves, but not rows whose ancestor happens not to be shown.
    QStringList ausnahmenImFeld(QWidget* ansicht)
    {
        QStringList texte;
        for (auto* zeile : finden(ansicht, QStringLiteral("ausnahmeListe"))->findChildren<QWidget*>(QStringLiteral("ausnahme")))
            if (!zeile->isHidden())
                texte.append(textVon(zeile, QStringLiteral("eintrag")));
        return texte;
    }
};

// ---------------------------------------------------------------------------
// The road of a new user

TEST_F(EinrichtungAnsichtTest, NeuerNutzerVomLeerenStartBisZurErstenAnalyse)
{
    // Starts without any profile. The spy below is attached once the view has settled, so its
    // count covers the time from here on: 0 until a profile exists, 1 after it is created.
    auto ansicht = ansichtMit({});
    QSignalSpy pruefungen(z.get(), &Zustand::modellGeprueft);
    testhilfe::bildSichern(ansicht.get(), QStringLiteral("einrichtung-ohne-profil"));

    // Only the panel, no sections, no model check.
    EXPECT_EQ(ansicht->findChild<QWidget*>(QStringLiteral("abschnitte")), nullptr);
    auto* anlegen = finden<QPushButton>(ansicht.get(), QStringLiteral("profilAnlegen"));
    EXPECT_EQ(anlegen->text(), QStringLiteral("Profil anlegen"));
    EXPECT_TRUE(ansicht->findChild<QWidget*>(QStringLiteral("keinProfil"))->isVisible());
    fertig();
    EXPECT_EQ(pruefungen.count(), 0);

    // Creating the profile must also activate it, swap the panel for the sections and cause
    // exactly one model check. The fertig after it lets that check end before its result is read.
    klicken(anlegen);
    fertig();
    // Fatal on purpose, because the next line dereferences the active profile.
    ASSERT_TRUE(z->aktiv());
    EXPECT_EQ(z->aktiv()->name, QStringLiteral("Ablage 1"));
    EXPECT_EQ(z->profile().size(), 1);
    EXPECT_NE(ansicht->findChild<QWidget*>(QStringLiteral("abschnitte")), nullptr);
    EXPECT_EQ(ansicht->findChild<QWidget*>(QStringLiteral("keinProfil")), nullptr);
    EXPECT_EQ(pruefungen.count(), 1);
    EXPECT_TRUE(z->modellBereit());
    // The model is ready, but neither folders nor structure are there yet. The same question is
    // asked again after the structure has been read and then has to give true.
    EXPECT_FALSE(z->bereitZumStart());

    // Source and target chosen with the chooser, structure read.
    const QString quelle = dir.filePath(QStringLiteral("Scans"));
    const QString wurzel = dir.filePath(QStringLiteral("Ablage"));
    QDir().mkpath(quelle);
    // These three paths explain the "1 Zweig, 3 Rubriken" further down. Privat is the branch;
    // Steuer and Versicherung lie below year folders of Jahresablage, while Urkunden lies directly
    // below Stammdaten. The years 2024 and 2023 are not counted as headings.
    QDir().mkpath(wurzel + QStringLiteral("/Privat/Jahresablage/2024/Steuer"));
    QDir().mkpath(wurzel + QStringLiteral("/Privat/Jahresablage/2023/Versicherung"));
    QDir().mkpath(wurzel + QStringLiteral("/Privat/Stammdaten/Urkunden"));
    auto* strukturKnopf = finden<QPushButton>(ansicht.get(), QStringLiteral("strukturEinlesen"));
    EXPECT_FALSE(strukturKnopf->isEnabled());

    // The answer has to be set before the click, because the chooser is asked while the click is
    // handled. Each question is recorded in fragen, which is why exactly two are expected after
    // the two clicks.
    waehler->antwort = quelle;
    klicken(finden<QWidget>(ansicht.get(), QStringLiteral("quelle"))->findChild<QPushButton*>(QStringLiteral("waehlen")));
    waehler->antwort = wurzel;
    klicken(finden<QWidget>(ansicht.get(), QStringLiteral("zielWurzel"))->findChild<QPushButton*>(QStringLiteral("waehlen")));
    ASSERT_EQ(waehler->fragen.size(), 2);
    EXPECT_EQ(waehler->fragen[0].nachricht, QStringLiteral("Ordner mit den eingescannten PDF-Dateien wählen"));
    EXPECT_EQ(waehler->fragen[1].nachricht, QStringLiteral("Ordner wählen, in den einsortiert wird"));
    EXPECT_TRUE(strukturKnopf->isEnabled());
    EXPECT_EQ(finden<QLabel>(ansicht.get(), QStringLiteral("strukturText"))->text(),
              QStringLiteral("noch nicht eingelesen"));

    // The click only starts the reading. Its result may be checked after fertig, not straight
    // after klicken.
    klicken(strukturKnopf);
    fertig(); // the tree is read in the background
    EXPECT_EQ(finden<QLabel>(ansicht.get(), QStringLiteral("strukturText"))->text(),
              QStringLiteral("1 Zweig, 3 Rubriken"));
    auto* meldung = finden<Zustandszeile>(ansicht.get(), QStringLiteral("strukturMeldung"));
    EXPECT_TRUE(meldung->isVisible());
    EXPECT_EQ(meldung->text(), QStringLiteral("Struktur übernommen"));
    EXPECT_EQ(meldung->symbol()->property("symbol").toString(), QStringLiteral("checkmark.circle"));

    fertig();
    EXPECT_TRUE(z->bereitZumStart());
    // Still the one check from creating the profile: choosing folders and reading the structure
    // must not ask for the model again.
    EXPECT_EQ(pruefungen.count(), 1);
    testhilfe::bildSichern(ansicht.get(), QStringLiteral("einrichtung-neues-profil"));

    // Everything is on disk, as a restart would find it.
    const QList<Profil> gelesen = Profilspeicher::laden();
    ASSERT_EQ(gelesen.size(), 1);
    EXPECT_EQ(gelesen[0].quelle, quelle);
    EXPECT_EQ(gelesen[0].zielWurzel, wurzel);
    ASSERT_EQ(gelesen[0].zweige.size(), 1);
    EXPECT_EQ(gelesen[0].zweige[0].name, QStringLiteral("Privat"));

    // The first analysis finds the scan and offers it for review.
    ASSERT_TRUE(testhilfe::schreiben(quelle + QStringLiteral("/Scan_0001.pdf"),
                                     testhilfe::textPdf({{QStringLiteral("Einkommensteuerbescheid 2023")}})));
    // The text that the tool delivers for the scan. It is set before the analysis starts, as is
    // the server's reply below.
    werkzeuge->pdftotext(QByteArray("Finanzamt Musterstadt, Einkommensteuerbescheid 2023 vom 2. Mai 2024. ")
                             .repeated(3));
    // The reply names Privat, Jahresablage and Steuer, all of which exist in the tree read above.
    // If that tree is changed, this reply has to change with it.
    server.setzen("POST", "/api/generate",
                  FakeOllama::generiert(QStringLiteral(
                      "{\"datum\":\"2024-05-02\",\"gegenueber\":\"Finanzamt Musterstadt\",\"titel\":\"Bescheid\","
                      "\"zweig\":\"Privat\",\"ablage\":\"Jahresablage\",\"rubrik\":\"Steuer\",\"konfidenz\":0.9}")));
    z->analyseStarten();
    // Until the analysis exists the pointer is null, and the first half of the condition keeps the
    // second from dereferencing it. Waiting for "not running" alone would need that guard as well.
    ASSERT_TRUE(warten([&] { return z->analyse() && !z->analyse()->laeuft(); }, 60000));
    // Brings z up to date with what the analysis stored before the current document is asked for.
    z->aktualisieren();
    ASSERT_TRUE(z->aktuelles());
    EXPECT_EQ(z->aktuelles()->dateiname, QStringLiteral("Scan_0001.pdf"));
    EXPECT_EQ(z->aktuelles()->status, QStringLiteral("bereit"));
}

// ---------------------------------------------------------------------------
// Saves

TEST_F(EinrichtungAnsichtTest, ZeigenSpeichertNichtsJedeEingabeEinmal)
{
    // An exclusion is already present, so the expectation of no applied rules at the end of the
    // test says something: edits of other fields must not run the rules again.
    Profil p = neues(QStringLiteral("A"));
    p.ausnahmen = {QStringLiteral("Fotos")};
    auto ansicht = ansichtMit({p});
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    QSignalSpy anwendungen(z.get(), &Zustand::ausgenommenGeaendert);
    // A second round of settling after the spies are attached: a save that showing the fields sets
    // off with a delay would be counted here.
    fertig();
    EXPECT_EQ(sicherungen.count(), 0);

    // Every text field of the tab: each keystroke saves once and lands in
    // the profile at once.
    const struct {
        // Each row pairs the widget's object name with a pointer to the profile member it edits.
        // The loop can so read the same member from the active profile and from the stored one; a
        // new text field only needs a new row.
        const char* name;
        QString Profil::*feld;
    } felder[] = {
        {"namensVorlage", &Profil::namensVorlage}, {"pfadVorlage", &Profil::pfadVorlage},
        {"auffangOrdner", &Profil::auffangOrdner}, {"dublettenOrdner", &Profil::dublettenOrdner},
        {"modell", &Profil::modell},               {"modellGross", &Profil::modellGross},
        {"ocrSprache", &Profil::ocrSprache},       {"rubrikAusgang", &Profil::rubrikAusgang},
        {"rubrikEingang", &Profil::rubrikEingang}, {"eigentuemer", &Profil::eigentuemer},
    };
    for (const auto& f : felder) {
        SCOPED_TRACE(f.name);
        sicherungen.clear();
        // A copy taken before typing. The defaults differ from field to field, so the expected
        // value is built from whatever was there, with "xü" appended.
        const QString vorher = z->aktiv().value().*f.feld;
        tippen(finden(ansicht.get(), QString::fromUtf8(f.name)), QStringLiteral("xü"));
        EXPECT_EQ(z->aktiv().value().*f.feld, vorher + QStringLiteral("xü"));
        // Two characters, two edits, two saves. A count of 1 would mean that saves are bundled, a
        // higher one that a save sets off another.
        EXPECT_EQ(sicherungen.count(), 2);
        EXPECT_EQ(Profilspeicher::laden().value(0).*f.feld, vorher + QStringLiteral("xü"));
    }

    // The two check boxes: each click saves once; no rules are applied.
    for (const char* name : {"mitUnterordnern", "zweitmeinung"}) {
        SCOPED_TRACE(name);
        sicherungen.clear();
        auto* kasten = finden<QCheckBox>(ansicht.get(), QString::fromUtf8(name));
        const bool vorher = kasten->isChecked();
        // Clicked twice, so the box ends where it began and each direction is covered. Two saves
        // for two clicks also show that writing the value back into the box does not save again.
        klicken(kasten);
        klicken(kasten);
        EXPECT_EQ(sicherungen.count(), 2);
        EXPECT_EQ(kasten->isChecked(), vorher);
    }
    EXPECT_EQ(anwendungen.count(), 0);
}

// A catch-all or duplicates folder name that would lead out of the target
// root is named in the tab's message row, with the name filing uses instead.
TEST_F(EinrichtungAnsichtTest, OrdnernameAusserhalbDesArchivsWirdGemeldet)
{
    // The field starts with "prüfen", which is the name the message gives as the fallback. With
    // "/../raus" typed behind it the value becomes "prüfen/../raus", whose ".." step leads out
    // again.
    Profil p = neues(QStringLiteral("A"));
    auto ansicht = ansichtMit({p});
    auto* meldung = finden<Zustandszeile>(ansicht.get(), QStringLiteral("ordnerMeldung"));
    ASSERT_NE(meldung, nullptr);
    EXPECT_TRUE(meldung->isHidden());

    tippen(finden(ansicht.get(), QStringLiteral("auffangOrdner")), QStringLiteral("/../raus"));
    EXPECT_FALSE(meldung->isHidden());
    ansicht->resize(420, 900);
    testhilfe::bildSichern(meldung->parentWidget(), QStringLiteral("einrichtung-ordnername-ausserhalb"));
    EXPECT_EQ(meldung->text(), QStringLiteral("Der Ordnername „prüfen/../raus“ bliebe nicht im Zielordner (kein „..“, "
                                              "kein „/“ am Anfang, keine leere Ebene). Abgelegt wird stattdessen in "
                                              "„prüfen“."));
    // Mended, the row goes.
    Profil wieder = *z->aktiv();
    // Replaces the value through z instead of the field, so the row also has to follow a profile
    // changed from outside. "Post/offen" shows that a slash inside the name is fine; several
    // levels are allowed as long as they stay below the root.
    wieder.auffangOrdner = QStringLiteral("Post/offen");
    z->setAktiv(wieder);
    fertig();
    EXPECT_TRUE(meldung->isHidden());
}

// Guards against saving only after a pause: text typed just before the view goes away must already
// be stored or be stored on destruction.
TEST_F(EinrichtungAnsichtTest, EingabeDirektVorDemSchliessenWirdGespeichert)
{
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* feld = finden<QLineEdit>(ansicht.get(), QStringLiteral("modell"));
    feld->setFocus();
    feld->end(false);
    // Sent directly and not through tippen, because tippen ends with ruhen and would give a
    // delayed save time to run before the view is destroyed.
    QTest::sendKeyEvent(QTest::Click, feld, Qt::Key_X, QStringLiteral("x"), Qt::NoModifier);
    // Destroys the view while z lives on. The stored model name must then be "qwen3:4b", the name
    // the profile starts with, plus the typed "x".
    ansicht.reset();
    EXPECT_EQ(Profilspeicher::laden().value(0).modell, QStringLiteral("qwen3:4bx"));
}

// A chip appends its token to the end of the template, wherever the cursor stands, and each click
// counts as one save.
TEST_F(EinrichtungAnsichtTest, BausteinWirdAmEndeAngehaengt)
{
    Profil p = neues(QStringLiteral("A"));
    // Emptied so that the expected text consists only of what the test adds.
    p.namensVorlage.clear();
    auto ansicht = ansichtMit({p});
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    auto* leiste = finden(ansicht.get(), QStringLiteral("namensBausteine"));
    auto* feld = finden<QLineEdit>(ansicht.get(), QStringLiteral("namensVorlage"));

    klicken(leiste->findChild<QPushButton*>(QStringLiteral("baustein_jahr")));
    EXPECT_EQ(feld->text(), QStringLiteral("{jahr}"));
    tippen(feld, QStringLiteral("ab"));
    // Moves the cursor to just behind the opening brace. Inserting at the cursor would tear the
    // token apart, as in "{{datum}jahr}ab"; the expected text shows the tokens at the end instead.
    feld->setCursorPosition(1);
    klicken(leiste->findChild<QPushButton*>(QStringLiteral("baustein_datum")));
    klicken(leiste->findChild<QPushButton*>(QStringLiteral("baustein_datum")));
    EXPECT_EQ(feld->text(), QStringLiteral("{jahr}ab{datum}{datum}"));
    EXPECT_EQ(z->aktiv()->namensVorlage, QStringLiteral("{jahr}ab{datum}{datum}"));
    // One for {jahr}, two for the letters "ab" and two for {datum}, which may be added twice in a
    // row.
    EXPECT_EQ(sicherungen.count(), 5);

    // The path bar writes the path template only.
    klicken(finden(ansicht.get(), QStringLiteral("pfadBausteine"))->findChild<QPushButton*>(QStringLiteral("baustein_altname")));
    EXPECT_EQ(z->aktiv()->pfadVorlage, QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}{altname}"));
    EXPECT_EQ(z->aktiv()->namensVorlage, QStringLiteral("{jahr}ab{datum}{datum}"));

    // All nine chips with their labels and explanations.
    const QList<QPushButton*> chips = leiste->findChildren<QPushButton*>();
    // Fatal, because chips[8] below would be out of range with fewer chips.
    ASSERT_EQ(chips.size(), 9);
    EXPECT_EQ(chips[8]->text(), QStringLiteral("Bisheriger Name"));
    EXPECT_EQ(chips[8]->toolTip(), QStringLiteral("Dateiname vor der Umbenennung"));
}

// A value wider than its field shows from its beginning, also after another
// profile became active: a template cut at its start would look broken
// ("datum} {gegenueber}"). A chip's token goes to the end, and the field
// shows that end.
TEST_F(EinrichtungAnsichtTest, LangeWerteZeigenIhrenAnfang)
{
    // Takes the profile by value and returns the changed copy, so id and name stay those of the
    // profile passed in. The ending is the only part in which the texts of the two profiles
    // differ, and it tells whose values a field shows.
    const auto lang = [](Profil p, const QString& zusatz) {
        p.namensVorlage = QStringLiteral("{datum} {gegenueber} - {titel} - {zweig} - {ablage} - ") + zusatz;
        p.pfadVorlage = QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}/{gegenueber}/") + zusatz;
        p.auffangOrdner = QStringLiteral("Auffang für alles Unklare aus dem Briefkasten ") + zusatz;
        p.dublettenOrdner = QStringLiteral("Doppelte Stücke aus dem Scanner im Keller ") + zusatz;
        p.modell = QStringLiteral("sehr-langer-modellname-mit-vielen-teilen:") + zusatz;
        p.modellGross = QStringLiteral("noch-laengerer-modellname-fuer-strittige-faelle:") + zusatz;
        p.ocrSprache = QStringLiteral("deu+eng+fra+ita+") + zusatz;
        p.rubrikAusgang = QStringLiteral("Ausgangsrechnungen aus dem eigenen Betrieb ") + zusatz;
        p.rubrikEingang = QStringLiteral("Eingangsrechnungen von Lieferanten und Handwerkern ") + zusatz;
        return p;
    };
    const Profil a = lang(neues(QStringLiteral("A")), QStringLiteral("eins"));
    const Profil b = lang(neues(QStringLiteral("B")), QStringLiteral("zwei"));
    auto ansicht = ansichtMit({a, b});
    ansicht->resize(420, 900);
    ruhen();
    const QStringList felder = {QStringLiteral("namensVorlage"), QStringLiteral("pfadVorlage"),
                                QStringLiteral("auffangOrdner"),  QStringLiteral("dublettenOrdner"),
                                QStringLiteral("modell"),         QStringLiteral("modellGross"),
                                QStringLiteral("ocrSprache"),     QStringLiteral("rubrikAusgang"),
                                QStringLiteral("rubrikEingang")};
    // The assertions inside leave only this lambda when they fail, so the test still goes on to
    // the next profile. The ending is checked first: without it, a field still showing the
    // previous profile could pass the position checks.
    const auto anfangZeigen = [&](const QString& endung) {
        for (const QString& name : felder) {
            auto* feld = finden<QLineEdit>(ansicht.get(), name);
            ASSERT_NE(feld, nullptr);
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(feld->text().endsWith(endung));
            // Wider than the field, and its first character at the field's left.
            EXPECT_GT(feld->fontMetrics().horizontalAdvance(feld->text()), feld->width());
            EXPECT_EQ(feld->cursorPosition(), 0);
            // A cursor position of 0 does not prove that the field is scrolled to its start. The
            // cursor's rectangle does: it has to lie in the left quarter of the field.
            EXPECT_LT(feld->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), feld->width() / 4);
        }
    };
    anfangZeigen(QStringLiteral("eins"));
    z->setAktiv(b);
    fertig();
    anfangZeigen(QStringLiteral("zwei"));

    auto* vorlage = finden<QLineEdit>(ansicht.get(), QStringLiteral("namensVorlage"));
    klicken(finden(ansicht.get(), QStringLiteral("namensBausteine"))->findChild<QPushButton*>(QStringLiteral("baustein_jahr")));
    fertig();
    EXPECT_TRUE(vorlage->text().endsWith(QStringLiteral("zwei{jahr}")));
    EXPECT_EQ(vorlage->cursorPosition(), vorlage->text().size());
    // The counterpart to the check above: after a chip the cursor must be drawn in the right half,
    // so the field has scrolled to the token just added.
    EXPECT_GT(vorlage->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), vorlage->width() / 2);
}

// Compares the first and the last chip: the same y means a single row, a greater y for the last
// one means the bar has wrapped. In the narrow case no chip may reach past the bar's right edge
// either.
TEST_F(EinrichtungAnsichtTest, BausteinleisteBrichtInSchmalerSpalteUm)
{
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* leiste = finden(ansicht.get(), QStringLiteral("namensBausteine"));
    const QList<QPushButton*> chips = leiste->findChildren<QPushButton*>();
    ansicht->resize(1400, 900);
    ruhen();
    EXPECT_EQ(chips.first()->y(), chips.last()->y());
    ansicht->resize(420, 900);
    ruhen();
    EXPECT_GT(chips.last()->y(), chips.first()->y());
    for (QPushButton* chip : chips)
        EXPECT_LE(chip->geometry().right(), leiste->width()) << chip->text().toStdString();
    testhilfe::bildSichern(ansicht.get(), QStringLiteral("einrichtung-schmal"));
}

// A row of labelled fields at every width from wide to narrow: no label
// breaks inside a word, the fields stay inside the row without overlapping,
// the fixed field's input keeps its width, and a fixed field whose label's
// word is wider than it stands on a line of its own.
TEST_F(EinrichtungAnsichtTest, FeldreiheTeiltKeinWort)
{
    // Uses a bare widget as the parent, so its width can be set freely without the minimum sizes
    // of the whole view getting in the way.
    QWidget reihe;
    auto* felder = new Feldreihe(&reihe, 12);
    const QStringList marken = {QStringLiteral("Modell"), QStringLiteral("Zweitmodell für strittige Fälle"),
                                QStringLiteral("Sprachmodell")};
    QList<Feld*> liste;
    for (const QString& marke : marken) {
        // The first two fields share the spare width with a stretch of 1 each. The last one has no
        // stretch and a fixed input width of 60.
        liste.append(schmalesFeld(marke, QString(), new QLineEdit, &reihe));
        felder->feldHinzufuegen(liste.back(), marke == marken.back() ? 0 : 1, marke == marken.back() ? 60 : 0);
    }
    reihe.show();
    // Down to the widest word: below it a word has no choice but to break.
    int schmalste = 0;
    // The lower end of the loop is the width of the widest single word in the small label font,
    // rounded up so that a fraction of a pixel does not make it too narrow.
    for (const QString& marke : marken)
        for (const QString& wort : marke.split(u' '))
            schmalste = std::max(schmalste, int(std::ceil(QFontMetricsF(Schrift::klein()).horizontalAdvance(wort))));
    int zeilenVorher = 0;
    // Goes down pixel by pixel, because a wrong break may occur at just one width between two
    // layouts.
    for (int breite = 700; breite >= schmalste; --breite) {
        SCOPED_TRACE(breite);
        // The height is taken from the layout for every width. With a fixed height, the test that
        // fields lie inside the row would fail as soon as an additional line is needed.
        reihe.resize(breite, felder->heightForWidth(breite));
        ruhen();
        QSet<int> zeilen;
        for (qsizetype i = 0; i < liste.size(); ++i) {
            const QRect r = liste[i]->geometry();
            EXPECT_TRUE(reihe.rect().contains(r)) << i;
            // Compares with the earlier fields only, so each pair is tested once and no field is
            // tested against itself.
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(liste[j]->geometry())) << i << " " << j;
            // The pieces are joined without a separator and must give the label back exactly. That
            // works because the blank at a break stays at the end of its line, and so every piece
            // but the last has to end with one; a piece ending in a letter would be a split word.
            const QStringList teile = liste[i]->findChild<Umbruchtext*>(QStringLiteral("marke"))->zeilen();
            EXPECT_EQ(teile.join(QString()), marken[i]);
            for (qsizetype k = 0; k + 1 < teile.size(); ++k)
                EXPECT_TRUE(teile[k].endsWith(u' ')) << teile[k].toStdString();
            // Fields on the same line share their y, so the size of this set is the number of
            // lines.
            zeilen.insert(r.y());
        }
        EXPECT_EQ(liste.back()->inhalt()->width(), 60);
        // The long word never shares its line.
        EXPECT_EQ(liste.back()->x(), 0);
        // Narrower never means fewer lines.
        EXPECT_GE(int(zeilen.size()), zeilenVorher);
        // Carried to the next, narrower width. After the loop it holds the count at the narrowest
        // width, where each of the three fields stands on its own line.
        zeilenVorher = int(zeilen.size());
        if (breite == 700) {
            // At 700 the first two fields stand side by side and the fixed one below them.
            EXPECT_EQ(zeilen.size(), 2);
        }
    }
    EXPECT_EQ(zeilenVorher, 3);
}

// ---------------------------------------------------------------------------
// Exclusions: saving, applying, switching

TEST_F(EinrichtungAnsichtTest, AusnahmeSpeichertUndWendetAn)
{
    Profil p = neues(QStringLiteral("A"));
    gespeichert({p});
    // The first document lies in a Fotos folder one level down, the second in another folder. The
    // rule "Fotos" must catch the first wherever that folder lies and leave the second alone,
    // hence a count of 1.
    dokument(dbVon(p), 1, QStringLiteral("privat/Fotos"), QStringLiteral("a.pdf"));
    dokument(dbVon(p), 2, QStringLiteral("Briefe"), QStringLiteral("b.pdf"));
    auto ansicht = ansichtMit({p});
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    QSignalSpy anwendungen(z.get(), &Zustand::ausgenommenGeaendert);
    auto* eingabe = finden<QLineEdit>(ansicht.get(), QStringLiteral("ausnahmeEingabe"));

    tippen(eingabe, QStringLiteral("Fotos"));
    // Return confirms the entry. Typing alone does not save here, unlike in the profile's text
    // fields, so only one save is counted in spite of five letters.
    QTest::keyClick(eingabe, Qt::Key_Return);
    fertig();
    EXPECT_EQ(ausnahmenImFeld(ansicht.get()), QStringList{QStringLiteral("Fotos")});
    EXPECT_EQ(sicherungen.count(), 1);
    EXPECT_EQ(anwendungen.count(), 1);
    EXPECT_EQ(Profilspeicher::laden().value(0).ausnahmen, QStringList{QStringLiteral("Fotos")});
    EXPECT_EQ(ausgenommen(z->db(), 1), 1);
    EXPECT_EQ(z->ausgenommen(), 1);

    // Takes the first remove button found, which is unambiguous with a single entry. Removing the
    // rule has to apply the rules again, or the document would stay excluded.
    klicken(finden(ansicht.get(), QStringLiteral("ausnahmeListe"))->findChild<QToolButton*>(QStringLiteral("ausnahmeEntfernen")));
    fertig();
    EXPECT_EQ(sicherungen.count(), 2);
    EXPECT_EQ(anwendungen.count(), 2);
    EXPECT_EQ(ausgenommen(z->db(), 1), 0);
    EXPECT_TRUE(Profilspeicher::laden().value(0).ausnahmen.isEmpty());
    EXPECT_FALSE(finden(ansicht.get(), QStringLiteral("ausnahmeMeldung"))->isVisible());
    EXPECT_TRUE(finden(ansicht.get(), QStringLiteral("keineAusnahmen"))->isVisible());
}

// Switching profiles fills the fields with other values, and each watched field that differs leads
// to a save. The danger is that the rules of one profile are applied to the archive of the other,
// so both archives are inspected afterwards.
TEST_F(EinrichtungAnsichtTest, ProfilwechselSpeichertJeAbweichendesFeldUndLaesstDasAlteArchivInRuhe)
{
    Profil a = neues(QStringLiteral("A"));
    a.ausnahmen = {QStringLiteral("Fotos")};
    Profil b = neues(QStringLiteral("B"));
    b.ausnahmen = {QStringLiteral("Briefe")};
    b.namensVorlage = QStringLiteral("{titel}");
    gespeichert({a, b});
    // Both archives hold a document in Fotos, which only A excludes. In B that is document 2, and
    // it would become excluded if A's rules were run on B's archive.
    dokument(dbVon(a), 1, QStringLiteral("Fotos"), QStringLiteral("a.pdf"));
    dokument(dbVon(b), 1, QStringLiteral("Briefe"), QStringLiteral("b.pdf"));
    dokument(dbVon(b), 2, QStringLiteral("Fotos"), QStringLiteral("c.pdf"));
    auto ansicht = ansichtMit({a, b});
    // Holds on to A's database, so it can still be queried once z has moved on to B's.
    const std::shared_ptr<Datenbank> dbA = z->db();
    // Makes sure A's rule took effect on opening; otherwise the later check that nothing changed
    // in A would prove little.
    ASSERT_EQ(ausgenommen(dbA, 1), 1);
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    QSignalSpy anwendungen(z.get(), &Zustand::ausgenommenGeaendert);
    QSignalSpy pruefungen(z.get(), &Zustand::modellGeprueft);

    z->setAktiv(b);
    fertig();
    // Name template and exclusions differ: two saves; the rules applied at
    // the opening and once more, both to the new archive (the first result
    // is not shown when the second is already under way).
    EXPECT_EQ(sicherungen.count(), 2);
    EXPECT_GE(anwendungen.count(), 1);
    EXPECT_LE(anwendungen.count(), 2);
    EXPECT_EQ(ausgenommen(dbA, 1), 1);
    EXPECT_EQ(ausgenommen(z->db(), 1), 1);
    EXPECT_EQ(ausgenommen(z->db(), 2), 0);
    // Both profiles use the same model, so the switch gives no reason for another check.
    EXPECT_EQ(pruefungen.count(), 0);
    EXPECT_EQ(ausnahmenImFeld(ansicht.get()), QStringList{QStringLiteral("Briefe")});
    EXPECT_EQ(finden<QLineEdit>(ansicht.get(), QStringLiteral("namensVorlage"))->text(), QStringLiteral("{titel}"));

    // A profile equal in every watched field: nothing saved.
    Profil c = b;
    // A new id makes the copy a profile in its own right. Only id and name differ from B, and
    // neither counts as an edit of a field.
    c.id = QUuid::createUuid();
    c.name = QStringLiteral("C");
    QList<Profil> liste = z->profile();
    liste.append(c);
    // The new profile is stored before it is activated, as part of the complete list. The spy is
    // cleared afterwards, so only the switch is counted.
    Profilspeicher::sichern(liste);
    sicherungen.clear();
    z->setAktiv(c);
    fertig();
    EXPECT_EQ(sicherungen.count(), 0);
}

// Goes through the ways an entry can be accepted, refused or ignored. The cases build on each
// other, since accepted entries stay in the list for the next one.
TEST_F(EinrichtungAnsichtTest, AusnahmenEintippenUndAblehnen)
{
    Profil p = neues(QStringLiteral("A"));
    p.ausnahmen = {QStringLiteral("Fotos"), QStringLiteral("privat/2019")};
    auto ansicht = ansichtMit({p});
    auto* eingabe = finden<QLineEdit>(ansicht.get(), QStringLiteral("ausnahmeEingabe"));
    auto* knopf = finden<QPushButton>(ansicht.get(), QStringLiteral("ausnahmeHinzufuegen"));
    auto* meldung = finden<Zustandszeile>(ansicht.get(), QStringLiteral("ausnahmeMeldung"));
    EXPECT_FALSE(meldung->isVisible());
    EXPECT_FALSE(knopf->isEnabled());

    // A bare name is a rule for every folder of that name, an entry with a slash is a rule for one
    // place. "fotos" repeats Fotos in other letter case, and "privat/2019/FOTOS" is already
    // covered by that name. "privat/2019/Briefe" loses its blanks and outer slashes and is
    // accepted, although privat/2019 is in the list: a place does not cover the folders below it.
    const struct {
        const char* eingabe;
        bool perKnopf;
        const char* meldung;
        bool gut;
        const char* symbol;
    } faelle[] = {
        {"fotos", true, "Fotos steht schon in der Liste", false, "info.circle"},
        {"privat/2019/FOTOS", false, "Fotos schließt diesen Ordner schon mit ein", false, "info.circle"},
        {" /privat/2019/Briefe/ ", true, "privat/2019/Briefe aufgenommen, genau dieser Ort", true, "checkmark.circle"},
        {"Rechnung", false, "Rechnung aufgenommen, gilt für jeden Ordner dieses Namens", true, "checkmark.circle"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        tippen(eingabe, QString::fromUtf8(f.eingabe));
        EXPECT_TRUE(knopf->isEnabled());
        // Alternates between button and Return, so both ways are seen to accept as well as to
        // refuse.
        if (f.perKnopf)
            klicken(knopf);
        else {
            QTest::keyClick(eingabe, Qt::Key_Return);
            ruhen();
        }
        EXPECT_TRUE(meldung->isVisible());
        EXPECT_EQ(meldung->text(), QString::fromUtf8(f.meldung));
        EXPECT_EQ(meldung->gut(), f.gut);
        EXPECT_EQ(meldung->symbol()->property("symbol").toString(), QString::fromUtf8(f.symbol));
        // The field is emptied after a refusal too, so the next case starts with an empty one.
        EXPECT_EQ(eingabe->text(), QString());
    }
    EXPECT_EQ(ausnahmenImFeld(ansicht.get()),
              (QStringList{QStringLiteral("Fotos"), QStringLiteral("privat/2019"), QStringLiteral("privat/2019/Briefe"),
                           QStringLiteral("Rechnung")}));

    // A lone slash: the button is offered but nothing happens.
    tippen(eingabe, QStringLiteral("/"));
    EXPECT_TRUE(knopf->isEnabled());
    klicken(knopf);
    QTest::keyClick(eingabe, Qt::Key_Return);
    ruhen();
    // Nothing is left of the entry once its slashes are gone. It is neither added nor reported:
    // the text stays in the field and the row still shows the message of the last case.
    EXPECT_EQ(eingabe->text(), QStringLiteral("/"));
    EXPECT_EQ(meldung->text(), QStringLiteral("Rechnung aufgenommen, gilt für jeden Ordner dieses Namens"));
    EXPECT_EQ(z->aktiv()->ausnahmen.size(), 4);

    // Blanks only: the button stays off, Return does nothing.
    eingabe->clear();
    // The field was emptied first because tippen appends; the slash of the previous step would
    // otherwise still be there and keep the button on.
    tippen(eingabe, QStringLiteral("   "));
    EXPECT_FALSE(knopf->isEnabled());
    QTest::keyClick(eingabe, Qt::Key_Return);
    ruhen();
    EXPECT_EQ(eingabe->text(), QStringLiteral("   "));
    EXPECT_EQ(z->aktiv()->ausnahmen.size(), 4);

    // Each rule carries its kind.
    const auto zeilen = finden(ansicht.get(), QStringLiteral("ausnahmeListe"))->findChildren<QWidget*>(QStringLiteral("ausnahme"));
    // Fotos is a rule by name and privat/2019 a rule by place. The row tells them apart by the
    // symbol of its label.
    EXPECT_EQ(zeilen.first()->findChild<QLabel*>(QStringLiteral("art"))->property("symbol").toString(),
              QStringLiteral("textformat.abc"));
    EXPECT_EQ(zeilen.at(1)->findChild<QLabel*>(QStringLiteral("art"))->property("symbol").toString(),
              QStringLiteral("folder"));
}

// A chosen folder becomes a rule according to where it lies. Two levels below the source it
// becomes the relative path privat/2019, directly below the source the name Fotos, and outside the
// source its last part, so woanders/Alt becomes Alt.
TEST_F(EinrichtungAnsichtTest, OrdnerAlsAusnahmeWaehlen)
{
    Profil p = neues(QStringLiteral("A"));
    auto ansicht = ansichtMit({p});
    auto* eingabe = finden<QLineEdit>(ansicht.get(), QStringLiteral("ausnahmeEingabe"));
    auto* ordnerKnopf = finden<QToolButton>(ansicht.get(), QStringLiteral("ausnahmeOrdner"));
    auto* meldung = finden<Zustandszeile>(ansicht.get(), QStringLiteral("ausnahmeMeldung"));

    // The lists grow from case to case, so the order of the rows matters. Cancelling and choosing
    // the source itself leave the typed text in the field; an accepted folder clears it, and so
    // does one that is already listed.
    const struct {
        const char* name;
        std::optional<QString> antwort;
        QStringList liste;  // afterwards
        QString meldung;    // afterwards ("" for no row)
        QString feld;       // the entry field afterwards
    } faelle[] = {
        {"abgebrochen", std::nullopt, {}, QString(), QStringLiteral("getippt")},
        {"Herkunft selbst", p.quelle, {}, QStringLiteral("Das ist der Herkunftsordner selbst. Dann bliebe nichts zu lesen."),
         QStringLiteral("getippt")},
        {"zwei Ebenen tief", p.quelle + QStringLiteral("/privat/2019"), {QStringLiteral("privat/2019")},
         QStringLiteral("privat/2019 aufgenommen, genau dieser Ort"), QString()},
        {"direkt darin", p.quelle + QStringLiteral("/Fotos"), {QStringLiteral("privat/2019"), QStringLiteral("Fotos")},
         QStringLiteral("Fotos aufgenommen, gilt für jeden Ordner dieses Namens"), QString()},
        {"außerhalb", dir.filePath(QStringLiteral("woanders/Alt")),
         {QStringLiteral("privat/2019"), QStringLiteral("Fotos"), QStringLiteral("Alt")},
         QStringLiteral("Alt aufgenommen, gilt für jeden Ordner dieses Namens"), QString()},
        {"außerhalb, schon da", dir.filePath(QStringLiteral("x/fotos")),
         {QStringLiteral("privat/2019"), QStringLiteral("Fotos"), QStringLiteral("Alt")},
         QStringLiteral("Fotos steht schon in der Liste"), QString()},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case starts with the same typed text. Without clearing, a case after a kept text
        // would read "getipptgetippt".
        eingabe->clear();
        tippen(eingabe, QStringLiteral("getippt"));
        waehler->antwort = f.antwort;
        klicken(ordnerKnopf);
        EXPECT_EQ(waehler->fragen.last().nachricht, QStringLiteral("Ordner wählen, der ausgelassen werden soll"));
        EXPECT_EQ(z->aktiv()->ausnahmen, f.liste);
        // Only the cancelled case has no message. It stands first, when no earlier message could
        // still be showing.
        EXPECT_EQ(meldung->isVisible(), !f.meldung.isEmpty());
        if (!f.meldung.isEmpty()) {
            EXPECT_EQ(meldung->text(), f.meldung);
        }
        EXPECT_EQ(eingabe->text(), f.feld);
    }
}

// ---------------------------------------------------------------------------
// Prerequisites

TEST_F(EinrichtungAnsichtTest, WerkzeugzeileNachVorhandenenProgrammen)
{
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* zeile = finden<Zustandszeile>(ansicht.get(), QStringLiteral("werkzeugZeile"));
    EXPECT_TRUE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("Texterkennung und PDF-Werkzeuge sind in der App enthalten"));
    EXPECT_EQ(zeile->symbol()->property("symbol").toString(), QStringLiteral("checkmark.circle"));

    // Tools vanish: the next refresh looks again.
    QFile::remove(werkzeuge->bin() + QStringLiteral("/pdftoppm"));
    QFile::remove(werkzeuge->bin() + QStringLiteral("/tesseract"));
    z->setPartnerZeigen(false);
    ruhen();
    EXPECT_FALSE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("In der App fehlen: pdftoppm, tesseract"));
    EXPECT_EQ(zeile->symbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
}

// The server is closed before the view exists, so the first check already finds nothing and the
// row starts in its failing state with the buttons shown.
TEST_F(EinrichtungAnsichtTest, ModellzeileUndHerunterladen)
{
    server.schliessen();
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* zeile = finden<Zustandszeile>(ansicht.get(), QStringLiteral("modellZeile"));
    auto* knoepfe = finden(ansicht.get(), QStringLiteral("modellKnoepfe"));
    EXPECT_FALSE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("Der Modellserver ollama läuft nicht"));
    EXPECT_TRUE(knoepfe->isVisible());
    QStringList knopfTexte;
    for (auto* k : knoepfe->findChildren<QPushButton*>())
        knopfTexte.append(k->text());
    EXPECT_EQ(knopfTexte, (QStringList{QStringLiteral("Modell laden"), QStringLiteral("ollama herunterladen"),
                                       QStringLiteral("Erneut prüfen")}));

    // The link hands the download page to the desktop; checking again asks
    // the server once more, and now it answers.
    testhilfe::PlattformAufzeichnung plattform;
    // The recorder above has to exist before this click, because it is what collects the calls to
    // the desktop that are compared next.
    klicken(finden<QPushButton>(knoepfe, QStringLiteral("ollamaHerunterladen")));
    EXPECT_EQ(plattform.aufrufe, (QList<testhilfe::PlattformAufzeichnung::Aufruf>{
                                     {QStringLiteral("oeffnen"), QStringLiteral("https://ollama.com/download")}}));
    testhilfe::FakeOllama zweiter;
    zweiter.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("qwen3:4b")}));
    // The first server stays closed, so z is pointed to a second one that lists the model. This
    // has to happen before the click, or the check would ask the old address again.
    z->fuerTestsOllamaBasis(zweiter.basis());
    QSignalSpy pruefungen(z.get(), &Zustand::modellGeprueft);
    klicken(finden<QPushButton>(knoepfe, QStringLiteral("erneutPruefen")));
    ASSERT_TRUE(warten([&] { return pruefungen.count() == 1; }));
    ruhen();
    EXPECT_TRUE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("Sprachmodell qwen3:4b einsatzbereit"));
    EXPECT_FALSE(knoepfe->isVisible());
}

// Another model name is checked once the typing has rested, not per
// keystroke, and the row then tells that model's state.
TEST_F(EinrichtungAnsichtTest, ModellzeileFolgtEinemNeuenModellnamen)
{
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* zeile = finden<Zustandszeile>(ansicht.get(), QStringLiteral("modellZeile"));
    auto* knoepfe = finden(ansicht.get(), QStringLiteral("modellKnoepfe"));
    ASSERT_EQ(zeile->text(), QStringLiteral("Sprachmodell qwen3:4b einsatzbereit"));
    // Forgets the requests of the start-up check, so the number counted below belongs to the new
    // name alone.
    server.anfragenLeeren();

    QSignalSpy pruefungen(z.get(), &Zustand::modellGeprueft);
    tippen(finden(ansicht.get(), QStringLiteral("modell")), QStringLiteral("-gross"));
    EXPECT_EQ(z->aktiv()->modell, QStringLiteral("qwen3:4b-gross"));
    EXPECT_EQ(pruefungen.count(), 0); // not while typing
    ASSERT_TRUE(warten([&] { return pruefungen.count() == 1; }));
    fertig();
    // With a check per keystroke there would be twelve requests here for the six letters of
    // "-gross".
    EXPECT_EQ(server.anfragen().size(), 2); // one check (reachability, list) for six keystrokes
    EXPECT_FALSE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("Das Modell qwen3:4b-gross fehlt noch"));
    EXPECT_TRUE(knoepfe->isVisible());
    EXPECT_TRUE(finden<QPushButton>(knoepfe, QStringLiteral("erneutPruefen"))->isVisible());

    // Back to the installed name: ready again.
    auto* feld = finden<QLineEdit>(ansicht.get(), QStringLiteral("modell"));
    // Six backspaces take back exactly "-gross". The cursor still stands at the end of the field
    // from the typing.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(feld, Qt::Key_Backspace);
    ASSERT_TRUE(warten([&] { return pruefungen.count() == 2; }));
    fertig();
    EXPECT_TRUE(zeile->gut());
    EXPECT_EQ(zeile->text(), QStringLiteral("Sprachmodell qwen3:4b einsatzbereit"));
    EXPECT_FALSE(knoepfe->isVisible());
}

// A download the server refuses shows its reason in the row, not "fehlt
// noch"; the buttons stay.
TEST_F(EinrichtungAnsichtTest, ModellLadenFehlgeschlagenNenntDenGrund)
{
    // An empty model list before the view is built, so the row starts with the missing model and
    // the button for loading it is on offer.
    server.setzen("GET", "/api/tags", FakeOllama::marken({}));
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* zeile = finden<Zustandszeile>(ansicht.get(), QStringLiteral("modellZeile"));
    auto* knoepfe = finden(ansicht.get(), QStringLiteral("modellKnoepfe"));
    // Here the download starts normally and the error comes as a later line of the stream. The
    // second half of the test covers the other way, a reply with status 500; both must end in the
    // same form of message.
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n",
                                     "{\"error\":\"pull model manifest: file does not exist\"}\n"}));
    QSignalSpy geladen(z.get(), &Zustand::modellGeladen);
    klicken(finden<QPushButton>(knoepfe, QStringLiteral("modellLaden")));
    // modellGeladen is also emitted for a download that failed, so it marks the end of the
    // attempt, not its success.
    ASSERT_TRUE(warten([&] { return geladen.count() == 1; }));
    fertig();
    EXPECT_EQ(zeile->text(), QStringLiteral("Laden fehlgeschlagen: Modellserver: pull model manifest: file does not exist"));
    EXPECT_FALSE(zeile->gut());
    EXPECT_TRUE(knoepfe->isVisible());

    server.setzen("POST", "/api/pull", FakeOllama::fehler(500, QStringLiteral("kein Platz auf dem Datenträger")));
    klicken(finden<QPushButton>(knoepfe, QStringLiteral("modellLaden")));
    // The spy is not cleared between the attempts, hence a count of 2.
    ASSERT_TRUE(warten([&] { return geladen.count() == 2; }));
    fertig();
    EXPECT_EQ(zeile->text(), QStringLiteral("Laden fehlgeschlagen: Modellserver: kein Platz auf dem Datenträger"));
}

// Records every text the row takes on during a download and compares the whole sequence, so a
// skipped or additional line is noticed, not just a wrong final state.
TEST_F(EinrichtungAnsichtTest, ModellLadenZeigtJedeFortschrittszeile)
{
    server.setzen("GET", "/api/tags", FakeOllama::marken({}));
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* zeile = finden<Zustandszeile>(ansicht.get(), QStringLiteral("modellZeile"));
    auto* knoepfe = finden(ansicht.get(), QStringLiteral("modellKnoepfe"));
    EXPECT_EQ(zeile->text(), QStringLiteral("Das Modell qwen3:4b fehlt noch"));
    ASSERT_TRUE(knoepfe->isVisible());

    // Each line of the download shows in the row as it arrives; afterwards
    // the model is there and the buttons go.
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n",
                                     "{\"status\":\"downloading\",\"total\":200,\"completed\":50}\n",
                                     "{\"status\":\"success\"}\n"},
                                    300));
    QStringList gesehen;
    // The row is read with a zero timer and not in the slot itself: the text is taken after the
    // other receivers of the signal have run, whatever the order in which they were connected.
    // Equal neighbours are recorded once, because the signal may come without a new text.
    QObject::connect(z.get(), &Zustand::geaendert, ansicht.get(), [&] {
        QTimer::singleShot(0, ansicht.get(), [&] {
            if (gesehen.isEmpty() || gesehen.last() != zeile->text())
                gesehen.append(zeile->text());
        });
    });
    QSignalSpy geladen(z.get(), &Zustand::modellGeladen);
    klicken(finden<QPushButton>(knoepfe, QStringLiteral("modellLaden")));
    // From here on the server lists the model, so the check that follows the download finds it and
    // the row can end on the ready text.
    server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("qwen3:4b")}));
    ASSERT_TRUE(warten([&] { return geladen.count() == 1; }));
    ruhen();
    // The first text appears before any line of the stream, the last one after the new check. The
    // 25 percent come from completed 50 of total 200.
    EXPECT_EQ(gesehen, (QStringList{QStringLiteral("Modell wird geladen"), QStringLiteral("pulling manifest"),
                                    QStringLiteral("downloading 25 Prozent"), QStringLiteral("success"),
                                    QStringLiteral("Sprachmodell qwen3:4b einsatzbereit")}));
    EXPECT_TRUE(zeile->gut());
    EXPECT_FALSE(knoepfe->isVisible());
}

// ---------------------------------------------------------------------------
// Structure reading

TEST_F(EinrichtungAnsichtTest, StrukturEinlesenMitZusammenfassungUndMeldung)
{
    Profil a = neues(QStringLiteral("A"));
    Profil ohne = neues(QStringLiteral("Ohne"));
    const QString w = a.zielWurzel;
    // These folders give the expected "3 Zweige, 8 Rubriken". Privat has four headings spread over
    // two years, Firma four directly below Stammdaten, and Verein counts as a branch without
    // adding a heading. _Protokolle is not taken as a branch.
    for (const char* pfad : {"/Privat/Jahresablage/2024/Steuer", "/Privat/Jahresablage/2024/Bank",
                             "/Privat/Jahresablage/2023/Auto", "/Privat/Jahresablage/2023/Haus",
                             "/Firma/Stammdaten/Verträge", "/Firma/Stammdaten/Personal", "/Firma/Stammdaten/Bank",
                             "/Firma/Stammdaten/Steuer", "/Verein/Ordner", "/_Protokolle/x"})
        QDir().mkpath(w + QString::fromUtf8(pfad));
    QFile leer(w + QStringLiteral("/Verein/Ordner/leer.txt"));
    auto ansicht = ansichtMit({a, ohne});
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    auto* knopf = finden<QPushButton>(ansicht.get(), QStringLiteral("strukturEinlesen"));
    auto* text = finden<QLabel>(ansicht.get(), QStringLiteral("strukturText"));
    auto* meldung = finden<Zustandszeile>(ansicht.get(), QStringLiteral("strukturMeldung"));
    EXPECT_FALSE(meldung->isVisible());

    klicken(knopf);
    fertig(); // the tree is read in the background
    EXPECT_EQ(text->text(), QStringLiteral("3 Zweige, 8 Rubriken"));
    EXPECT_EQ(meldung->text(), QStringLiteral("Struktur übernommen"));
    EXPECT_TRUE(meldung->gut());
    EXPECT_EQ(sicherungen.count(), 1);
    EXPECT_EQ(Profilspeicher::laden().value(0).zweige.size(), 3);

    // Another profile without branches: the message stays, its symbol turns bad.
    z->setAktiv(ohne);
    fertig();
    EXPECT_EQ(meldung->text(), QStringLiteral("Struktur übernommen"));
    EXPECT_FALSE(meldung->gut());
    EXPECT_EQ(meldung->symbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));

    // Back to A, its root now without suitable folders: branches emptied and saved.
    z->setAktiv(Profilspeicher::laden().value(0));
    fertig();
    // Only the folder that is not taken as a branch remains, so the reading succeeds but yields
    // nothing. An empty result replaces the old branches instead of keeping them.
    QDir(w).removeRecursively();
    QDir().mkpath(w + QStringLiteral("/_Protokolle"));
    sicherungen.clear();
    klicken(knopf);
    fertig();
    EXPECT_TRUE(z->aktiv()->zweige.isEmpty());
    EXPECT_EQ(sicherungen.count(), 1);
    EXPECT_TRUE(Profilspeicher::laden().value(0).zweige.isEmpty());
    EXPECT_EQ(text->text(), QStringLiteral("noch nicht eingelesen"));
    EXPECT_EQ(meldung->text(),
              QStringLiteral("Im Zielordner wurde keine Struktur gefunden. Lege die Ordner an oder wähle einen anderen Ort."));
    EXPECT_FALSE(meldung->gut());
}

// Choosing the target root as the source (or a folder below it) is said in
// both rows at once, and the rows clear when the folders part again.
TEST_F(EinrichtungAnsichtTest, HerkunftUndZielWarnenVoreinander)
{
    Profil p = neues(QStringLiteral("A"));
    auto ansicht = ansichtMit({p});
    auto* herkunft = finden<Zustandszeile>(ansicht.get(), QStringLiteral("quelleMeldung"));
    auto* ziel = finden<Zustandszeile>(ansicht.get(), QStringLiteral("zielMeldung"));
    EXPECT_FALSE(herkunft->isVisible());
    EXPECT_FALSE(ziel->isVisible());
    auto* quelleKnopf = finden(ansicht.get(), QStringLiteral("quelle"))->findChild<QPushButton*>(QStringLiteral("waehlen"));

    // The source is set to the target root itself. For identical folders both rows carry the same
    // sentence; for a nested one, further down, each row describes the situation from its own
    // side.
    waehler->antwort = p.zielWurzel;
    klicken(quelleKnopf);
    EXPECT_TRUE(herkunft->isVisible());
    EXPECT_FALSE(herkunft->gut());
    EXPECT_EQ(herkunft->text(), QStringLiteral("Herkunft und Ziel sind derselbe Ordner. Einsortierte Dokumente "
                                               "würden als neue Scans wieder eingelesen."));
    EXPECT_EQ(ziel->text(), herkunft->text());
    EXPECT_TRUE(ziel->isVisible());

    const QString innen = QDir(p.zielWurzel).filePath(QStringLiteral("Scans"));
    QDir().mkpath(innen);
    waehler->antwort = innen;
    klicken(quelleKnopf);
    EXPECT_TRUE(herkunft->text().startsWith(QStringLiteral("Der Herkunftsordner liegt im Zielordner.")));
    EXPECT_TRUE(ziel->text().startsWith(QStringLiteral("Der Zielordner enthält den Herkunftsordner.")));

    // Back to the original source, which is apart from the target, so both rows have to go.
    waehler->antwort = p.quelle;
    klicken(quelleKnopf);
    EXPECT_FALSE(herkunft->isVisible());
    EXPECT_FALSE(ziel->isVisible());
    EXPECT_EQ(Profilspeicher::laden().value(0).quelle, p.quelle); // a warning, never a refusal
}

// The file system's root chosen as the target: the row says why it is no
// archive, the structure cannot be read there, and the branches read from
// the earlier root stay.
TEST_F(EinrichtungAnsichtTest, WurzelDesDateisystemsIstKeinZiel)
{
    Profil p = neues(QStringLiteral("A"));
    QDir().mkpath(p.zielWurzel + QStringLiteral("/Privat/Jahresablage/2024/Steuer"));
    auto ansicht = ansichtMit({p});
    auto* knopf = finden<QPushButton>(ansicht.get(), QStringLiteral("strukturEinlesen"));
    auto* ziel = finden<Zustandszeile>(ansicht.get(), QStringLiteral("zielMeldung"));
    auto* zielKnopf = finden(ansicht.get(), QStringLiteral("zielWurzel"))->findChild<QPushButton*>(QStringLiteral("waehlen"));
    // Reads the structure from a proper root first, so there is one branch that could get lost in
    // what follows.
    klicken(knopf);
    fertig();
    ASSERT_EQ(z->aktiv()->zweige.size(), 1);

    waehler->antwort = QStringLiteral("/");
    klicken(zielKnopf);
    // The unsuitable choice is kept in the profile all the same. What it prevents is the reading
    // of the structure.
    EXPECT_EQ(z->aktiv()->zielWurzel, QStringLiteral("/"));
    EXPECT_TRUE(ziel->isVisible());
    EXPECT_FALSE(ziel->gut());
    EXPECT_EQ(ziel->text(), T::zielordnerUngeeignet);
    EXPECT_FALSE(knopf->isEnabled());
    ansicht->resize(420, 900);
    testhilfe::bildSichern(ziel->parentWidget(), QStringLiteral("einrichtung-ziel-wurzel"));
    knopf->click(); // disabled: nothing happens
    fertig();
    // Checked in memory and on disk: neither choosing "/" nor the click on the disabled button may
    // empty the branches.
    EXPECT_EQ(z->aktiv()->zweige.size(), 1);
    EXPECT_EQ(Profilspeicher::laden().value(0).zweige.size(), 1);

    waehler->antwort = p.zielWurzel;
    klicken(zielKnopf);
    EXPECT_FALSE(ziel->isVisible());
    EXPECT_TRUE(knopf->isEnabled());
}

// Follows the folder rows through a cancelled choice, the same folder again and a new one,
// counting the saves and the refreshes of the list of protocol files.
TEST_F(EinrichtungAnsichtTest, OrdnerzeilenSpeichernNachDerWahl)
{
    Profil p = neues(QStringLiteral("A"));
    auto ansicht = ansichtMit({p});
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);
    QSignalSpy listen(z.get(), &Zustand::protokollDateienGeaendert);
    auto* quelleKnopf = finden(ansicht.get(), QStringLiteral("quelle"))->findChild<QPushButton*>(QStringLiteral("waehlen"));

    // An empty optional stands for a cancelled chooser; it must leave the profile unsaved.
    waehler->antwort = std::nullopt;
    klicken(quelleKnopf);
    EXPECT_EQ(sicherungen.count(), 0);
    // The reveal button shows the folder in the file manager.
    testhilfe::PlattformAufzeichnung plattform;
    klicken(finden(ansicht.get(), QStringLiteral("quelle"))->findChild<QToolButton*>(QStringLiteral("zeigen")));
    EXPECT_EQ(plattform.aufrufe,
              (QList<testhilfe::PlattformAufzeichnung::Aufruf>{{QStringLiteral("zeigen"), p.quelle}}));
    // The same folder again still saves.
    waehler->antwort = p.quelle;
    klicken(quelleKnopf);
    EXPECT_EQ(sicherungen.count(), 1);
    // Choosing the same source saves but does not reload the protocol files. The new target root
    // below does.
    EXPECT_EQ(listen.count(), 0);

    const QString neu = dir.filePath(QStringLiteral("Neu"));
    waehler->antwort = neu;
    klicken(finden(ansicht.get(), QStringLiteral("zielWurzel"))->findChild<QPushButton*>(QStringLiteral("waehlen")));
    EXPECT_EQ(sicherungen.count(), 2);
    EXPECT_EQ(Profilspeicher::laden().value(0).zielWurzel, neu);
    fertig();
    // A lower bound only, since the number of refreshes after a new root is not what this test
    // pins down.
    EXPECT_GE(listen.count(), 1);
}

// ---------------------------------------------------------------------------
// Growing fields and the own addresses

TEST_F(EinrichtungAnsichtTest, WachsfelderZwischenZweiUndVierZeilen)
{
    auto ansicht = ansichtMit({neues(QStringLiteral("A"))});
    auto* feld = finden<Wachsfeld>(ansicht.get(), QStringLiteral("eigentuemer"));
    // The height of the field with nothing typed yet serves as the measure for two lines; the
    // later heights are expressed as this plus whole line spacings.
    const int zwei = feld->height();
    EXPECT_EQ(finden<Wachsfeld>(ansicht.get(), QStringLiteral("eigeneAnschriften"))->height(), zwei);
    const int zeile = feld->fontMetrics().lineSpacing();
    feld->setFocus();
    tippen(feld, QStringLiteral("a"));
    QTest::keyClick(feld, Qt::Key_Return);
    QTest::keyClick(feld, Qt::Key_B);
    ruhen();
    // "a" and "b" fill the two lines, so the field has not grown yet. The third line adds one
    // spacing.
    EXPECT_EQ(feld->height(), zwei);
    QTest::keyClick(feld, Qt::Key_Return);
    ruhen();
    EXPECT_EQ(feld->height(), zwei + zeile);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(feld, Qt::Key_Return);
    ruhen();
    // Seven lines by now, but growth stops at four, which is two more than at the start. The text
    // itself is kept in full, with all trailing line breaks.
    EXPECT_EQ(feld->height(), zwei + 2 * zeile);
    EXPECT_EQ(z->aktiv()->eigentuemer, QStringLiteral("a\nb\n\n\n\n\n"));
    // The recognition language keeps its width.
    EXPECT_EQ(finden(ansicht.get(), QStringLiteral("ocrSpracheFeld"))->width(), 88);
}

// The list holds one address per line, trimmed and without empty lines, while the field keeps the
// raw text as long as it is being edited. Writing the list back on each keystroke would swallow
// the line just opened with Return.
TEST_F(EinrichtungAnsichtTest, EigeneAnschriftenJeZeile)
{
    Profil p = neues(QStringLiteral("A"));
    p.eigeneAnschriften = {QStringLiteral("Erika, Weg 1"), QStringLiteral("Firma, Platz 2")};
    Profil leer = neues(QStringLiteral("Leer"));
    auto ansicht = ansichtMit({p, leer});
    auto* feld = finden<Wachsfeld>(ansicht.get(), QStringLiteral("eigeneAnschriften"));
    EXPECT_EQ(feld->toPlainText(), QStringLiteral("Erika, Weg 1\nFirma, Platz 2"));
    EXPECT_EQ(feld->placeholderText(), QStringLiteral("Erika Beispiel, Lindenweg 5, 12345 Musterdorf"));
    QSignalSpy sicherungen(z.get(), &Zustand::profileGeaendert);

    // While typing, Return opens a new line and the list follows every edit.
    feld->setFocus();
    // Needed because tippen moves the cursor to the end only in a QLineEdit.
    feld->moveCursor(QTextCursor::End);
    QTest::keyClick(feld, Qt::Key_Return);
    ruhen();
    EXPECT_EQ(feld->toPlainText(), QStringLiteral("Erika, Weg 1\nFirma, Platz 2\n"));
    tippen(feld, QStringLiteral("  Drei "));
    EXPECT_EQ(z->aktiv()->eigeneAnschriften,
              (QStringList{QStringLiteral("Erika, Weg 1"), QStringLiteral("Firma, Platz 2"), QStringLiteral("Drei")}));
    QTest::keyClick(feld, Qt::Key_Return);
    ruhen();
    EXPECT_EQ(sicherungen.count(), 4); // one per letter: Return and blanks change no entry

    // Focus leaves: the stored list shows again.
    finden<QLineEdit>(ansicht.get(), QStringLiteral("modell"))->setFocus();
    ruhen();
    EXPECT_EQ(feld->toPlainText(), QStringLiteral("Erika, Weg 1\nFirma, Platz 2\nDrei"));

    // Another profile: its (empty) list shows.
    z->setAktiv(leer);
    fertig();
    EXPECT_EQ(feld->toPlainText(), QString());
}

} // namespace

namespace {

// The tree is read in the background: a result that arrives after another
// profile was activated is dropped, nothing of it reaches either profile.
TEST_F(EinrichtungAnsichtTest, StrukturFuerEinVorigesProfilKommtNichtAn)
{
    Profil a = neues(QStringLiteral("A"));
    Profil b = neues(QStringLiteral("B"));
    QDir().mkpath(a.zielWurzel + QStringLiteral("/Privat/Jahresablage/2024/Steuer"));
    gespeichert({a, b});
    auto ansicht = ansichtMit({a, b});
    auto* knopf = finden<QPushButton>(ansicht.get(), QStringLiteral("strukturEinlesen"));
    ASSERT_TRUE(knopf->isEnabled());
    // Clicked directly and not through klicken, whose ruhen could let the result arrive before the
    // switch in the next line.
    knopf->click();
    z->setAktiv(b);
    fertig();
    EXPECT_TRUE(z->aktiv()->zweige.isEmpty());
    // Looks at all stored profiles: the result must not reach B, which is active by then, nor A,
    // for which it was read.
    for (const Profil& p : Profilspeicher::laden())
        EXPECT_TRUE(p.zweige.isEmpty()) << p.name.toStdString();
    EXPECT_FALSE(finden<Zustandszeile>(ansicht.get(), QStringLiteral("strukturMeldung"))->isVisible());

    // Read for the profile that stays active, it arrives.
    z->setAktiv(Profilspeicher::laden().value(0));
    fertig();
    klicken(knopf);
    fertig();
    EXPECT_EQ(z->aktiv()->zweige.size(), 1);
}

} // namespace
