/*
 * Drives the main window through its real widgets and checks what it shows against the shared
 * Zustand. A test prepares settings and profiles first, then builds a Zustand and the window on
 * it; clicks, synthetic mouse events or direct writes to the Zustand follow, and the event loop is
 * run before the display is read. Widgets are looked up by object name, so these names are part of
 * what is tested. Rebuilds are observed through QPointers to the old widgets, which turn null once
 * the widgets are deleted. A second fixture drives the divider between the halves alone, with
 * plain callbacks in place of the Zustand.
 */
#include "ui/rahmen/Hauptfenster.h"
#include "ui/AnsichtNamen.h"

#include "analysis/AnalyseZugang.h"
#include "analysis/Werkzeuge.h"
#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "hilfe/Bilder.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Karteireiter.h"
#include "ui/basis/Stil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>

namespace {

// Reads the stored share through a settings object of its own, so a test can tell what was saved
// from what the Zustand merely holds in memory. QSettings objects of one process see each other's
// writes at once, hence no sync. A missing key gives 0.
double gespeicherteTeilung()
{
    return QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).value(QStringLiteral("teilung")).toDouble();
}

// Holds the helpers for building a window and finding its parts. The checks rely on the default
// font size and on German texts, so both settings are dropped before a test.
class HauptfensterTest : public testhilfe::ZustandFixture {
protected:
    // The base fixture goes first, then the two keys are removed. A leftover font size would break
    // numbers such as the 18 pixel title, and a leftover language the literal footer texts.
    void SetUp() override
    {
        ZustandFixture::SetUp();
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        s.remove(QStringLiteral("schriftgroesse"));
        s.remove(QStringLiteral("sprache"));
    }
    // The font size is removed again because several tests write it through the session settings,
    // which outlive a single window.
    void TearDown() override
    {
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
        ZustandFixture::TearDown();
    }

    // The content shown in a window of the given size, events handled.
    static std::unique_ptr<Hauptfenster> zeigen(Zustand& z, QSize groesse = QSize(1200, 760))
    {
        // The window keeps working on the given Zustand, so callers declare the Zustand first:
        // locals are destroyed in reverse order and the window goes before it.
        auto h = std::make_unique<Hauptfenster>(z);
        h->resize(groesse);
        h->show();
        // A window that is not exposed in time is recorded as a failure, but the window is still
        // returned and the test runs on. The pass through the event loop afterwards delivers what
        // showing the window has queued.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.get()));
        QCoreApplication::processEvents();
        return h;
    }

    // The setup tab of a shown window with one active profile.
    std::unique_ptr<Hauptfenster> einrichtungZeigen(Zustand& z)
    {
        // The profile is saved and made active before the window exists. The tab is set only after
        // showing, since the window may choose a tab itself when it first appears, and that choice
        // would otherwise replace this one.
        Profil a = profil(QStringLiteral("A"));
        Profilspeicher::sichern({a});
        z.setAktiv(a);
        auto h = zeigen(z);
        z.setReiter(Reiter::einrichtung);
        QCoreApplication::processEvents();
        return h;
    }

    // Searches the whole tree below the widget, hidden children included, which is why tests can
    // ask a found widget whether it is visible. Returns null when name or type does not match;
    // many callers use the result directly, so a renamed widget ends the test run there.
    template <class T>
    static T* finden(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }

    static QString zaehler(QWidget* h) { return finden<QLabel>(h, "zaehler")->text(); }
};

// With no profile saved, the window must offer nothing but creating one: picker, mode label and
// progress stay hidden and the setup tab is open.
TEST_F(HauptfensterTest, FrischerStartOhneProfil)
{
    Zustand z;
    auto h = zeigen(z);
    EXPECT_FALSE(finden<QWidget>(h.get(), "profilwahl")->isVisible());
    EXPECT_FALSE(finden<QWidget>(h.get(), "modus")->isVisible());
    EXPECT_TRUE(finden<QWidget>(h.get(), "neuesProfil")->isVisible());
    EXPECT_EQ(finden<QLabel>(h.get(), "titel")->text(), T::quillo);
    EXPECT_FALSE(finden<QWidget>(h.get(), "fortschrittBalken")->isVisible());
    EXPECT_FALSE(finden<QWidget>(h.get(), "fortschrittText")->isVisible());
    EXPECT_EQ(zaehler(h.get()), QStringLiteral("0 einsortiert · 0 offen · 0 zurückgestellt · 0 in Analyse"));
    EXPECT_EQ(finden<QLabel>(h.get(), "zaehler")->toolTip(), T::einsortiertFertigBearbeitetOffen);
    EXPECT_EQ(z.reiter(), Reiter::einrichtung);
    EXPECT_TRUE(h->findChild<QWidget*>(ansichtName(Reiter::einrichtung)));
    // Title at the base size plus 4, semibold.
    const QFont titel = finden<QLabel>(h.get(), "titel")->font();
    EXPECT_NEAR(Schrift::pixel(titel), 18, 0.01);
    EXPECT_EQ(titel.weight(), QFont::DemiBold);
    testhilfe::bildSichern(h.get(), QStringLiteral("hauptfenster-ohne-profil"));

    // The new-profile button creates and opens a profile on the setup tab.
    finden<QToolButton>(h.get(), "neuesProfil")->click();
    // The profile is in the Zustand right after the click, while the visible parts are checked
    // only after another pass through the event loop.
    EXPECT_EQ(z.profile().size(), 1);
    ASSERT_TRUE(z.aktiv());
    QCoreApplication::processEvents();
    EXPECT_TRUE(finden<QWidget>(h.get(), "profilwahl")->isVisible());
    EXPECT_TRUE(finden<QWidget>(h.get(), "modus")->isVisible());
}

// On first appearing, the window opens the first saved profile and picks the tab by whether that
// profile is ready for work. The test also pins that this happens once per window, not on each
// show.
TEST_F(HauptfensterTest, ErscheinenAktiviertErstesProfilUndPrueftBereitschaft)
{
    testhilfe::FakeWerkzeuge werkzeuge;
    // All tools are faked as present, so the target folder is the one thing that differs between
    // the two cases and decides the tab.
    werkzeuge.pdftotext("x");
    werkzeuge.pdftoppm({});
    werkzeuge.tesseract();
    ASSERT_TRUE(Werkzeuge::vollstaendig());

    // A profile with a target opens on the checking tab; one whose target is empty opens on the
    // setup tab.
    const struct {
        bool zielFehlt;
        Reiter erwartet;
    } faelle[] = {{false, Reiter::pruefen}, {true, Reiter::einrichtung}};
    for (const auto& f : faelle) {
        Profil a = profil(QStringLiteral("A"));
        if (f.zielFehlt)
            a.zielWurzel.clear();
        const Profil b = profil(QStringLiteral("B"));
        Profilspeicher::sichern({a, b});
        Zustand z;
        auto h = std::make_unique<Hauptfenster>(z);
        EXPECT_FALSE(z.aktiv()); // nothing before the window appears
        h->resize(1200, 760);
        h->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(z.aktiv());
        EXPECT_EQ(z.aktiv()->id, a.id);
        EXPECT_TRUE(z.db());
        EXPECT_EQ(z.reiter(), f.erwartet);
        EXPECT_TRUE(h->findChild<QWidget*>(ansichtName(f.erwartet)));

        // Not again: neither on a rebuild nor on showing the window again.
        z.setReiter(Reiter::ablauf);
        // Tab and profile are moved away from what the start would choose. A repeated start would
        // bring back profile A and the expected tab, so both checks below would notice it.
        z.setAktiv(b);
        Fenstereinstellungen::sitzung().setSchriftgroesse(16);
        // The rebuild after a font size change is queued; the short wait and the extra pass let it
        // run before the window is hidden and shown.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        h->hide();
        h->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(z.reiter(), Reiter::ablauf);
        EXPECT_EQ(z.aktiv()->id, b.id);
        // Back to the base size, so that the next case starts like the first and its own change to
        // 16 is a real one.
        Fenstereinstellungen::sitzung().setSchriftgroesse(14);
    }
}

// Clicks on the strip and direct writes to the Zustand must lead to the same result, and views are
// rebuilt only when the tab really changes.
TEST_F(HauptfensterTest, ReiterWechselnBautNurBeiEchtemWechsel)
{
    Zustand z;
    auto h = zeigen(z);
    auto* leiste = finden<Reiterleiste>(h.get(), "reiterleiste");
    ASSERT_TRUE(leiste);
    auto* flaeche = finden<Teilungsflaeche>(h.get(), "teilung");
    // QPointers, because the old halves are deleted later in the test; a plain pointer could not
    // show that and would dangle.
    QPointer<QWidget> ansicht = flaeche->ansicht();
    QPointer<QWidget> vorschau = flaeche->vorschau();

    // The same tab again (click or write) rebuilds nothing.
    QTest::mouseClick(leiste->reiter(Reiter::einrichtung), Qt::LeftButton);
    z.setReiter(Reiter::einrichtung);
    QCoreApplication::processEvents();
    EXPECT_EQ(flaeche->ansicht(), ansicht.data());
    EXPECT_EQ(flaeche->vorschau(), vorschau.data());

    // Another tab: both halves are built anew, the strip shows the selection.
    QTest::mouseClick(leiste->reiter(Reiter::protokoll), Qt::LeftButton);
    EXPECT_EQ(z.reiter(), Reiter::protokoll);
    QCoreApplication::processEvents();
    EXPECT_EQ(flaeche->ansicht()->objectName(), ansichtName(Reiter::protokoll));
    EXPECT_EQ(flaeche->vorschau()->objectName(), vorschauName(Reiter::protokoll));
    // processEvents leaves deferred deletions pending, so they are delivered explicitly here.
    // Without this line the old halves could still exist and the null checks would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ansicht.isNull());
    EXPECT_TRUE(vorschau.isNull());
    for (Reiter r : alleReiter) {
        EXPECT_EQ(leiste->reiter(r)->gewaehlt(), r == Reiter::protokoll) << rohwert(r).toStdString();
        EXPECT_EQ(leiste->reiter(r)->toolTip(), hilfe(r));
        EXPECT_EQ(leiste->reiter(r)->titel(), titel(r));
        EXPECT_EQ(leiste->reiter(r)->symbol(), symbolname(r));
    }
}

// Covers the rule that turns the share into pixels, first as a pure function and then on a real
// window. Limits apply to the display alone; the share itself is never corrected.
TEST_F(HauptfensterTest, TeilungsbreitenUndBegrenzung)
{
    // The left half is width times share, held between 420 and the width less the 11 pixel
    // divider. For example 1080 * 0.25 = 270 is raised to 420, 2000 * 0.25 = 500 stays, and 1200 *
    // 5.0 is cut to 1200 - 11 = 1189. Negative and zero shares end at 420 as well.
    const struct {
        int breite;
        double anteil;
        int links;
    } faelle[] = {
        {1080, 0.25, 420}, {1080, 0.5, 540}, {2000, 0.25, 500}, {1200, 0.75, 900},
        {1200, 5.0, 1189}, {1200, -1.0, 420}, {1080, 0.0, 420},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Teilungsflaeche::linkeBreite(f.breite, f.anteil), f.links) << f.breite << " " << f.anteil;

    // On the window: the stored share stays as it is.
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).setValue(QStringLiteral("teilung"), 0.25);
    Zustand z;
    ASSERT_EQ(z.teilung(), 0.25);
    auto h = zeigen(z, QSize(1080, 680));
    auto* flaeche = finden<Teilungsflaeche>(h.get(), "teilung");
    EXPECT_EQ(flaeche->width(), 1080);
    EXPECT_EQ(flaeche->linkeHaelfte()->width(), 420);
    EXPECT_EQ(flaeche->teiler()->x(), 420);
    EXPECT_EQ(flaeche->teiler()->width(), 11);
    // The three parts join without gap or overlap: 420 for the left half plus 11 for the divider
    // puts the right half at 431, which leaves it 649 of 1080.
    EXPECT_EQ(flaeche->rechteHaelfte()->x(), 431);
    EXPECT_EQ(flaeche->rechteHaelfte()->width(), 1080 - 431);
    EXPECT_EQ(z.teilung(), 0.25);
    EXPECT_EQ(gespeicherteTeilung(), 0.25);
    // The tabs keep their natural size in the narrow half (titles are never
    // cut); those that do not fit go on in a further row inside the strip.
    auto* leiste = finden<Reiterleiste>(h.get(), "reiterleiste");
    EXPECT_EQ(leiste->width(), 420);
    for (Reiter r : alleReiter) {
        Karteireiter* reiter = leiste->reiter(r);
        EXPECT_EQ(reiter->size(), reiter->sizeHint()) << rohwert(r).toStdString();
        EXPECT_GE(reiter->x(), 12);
        // QRect::right() is the last pixel inside the rectangle, x + width - 1, so this keeps the
        // margin of 12 on the right side too.
        EXPECT_LE(reiter->geometry().right(), 420 - 12);
        EXPECT_GE(reiter->y(), 12);
    }
    EXPECT_EQ(leiste->reiter(alleReiter.front())->x(), 12);
    // bottom() is likewise the last row inside, so the last tab ends flush with the lower edge of
    // the strip, whatever the number of rows.
    EXPECT_EQ(leiste->reiter(alleReiter.back())->geometry().bottom(), leiste->height() - 1);
    testhilfe::bildSichern(h.get(), QStringLiteral("hauptfenster-schmal"));

    // A hand-edited share far above 1 keeps the divider on the window.
    z.setTeilung(40);
    QCoreApplication::processEvents();
    // The left half takes 1069 pixels and the divider the last 11, columns 1069 to 1079, so it can
    // still be grabbed and dragged back.
    EXPECT_EQ(flaeche->linkeHaelfte()->width(), 1080 - 11);
    EXPECT_EQ(flaeche->teiler()->geometry().right(), 1079);
    EXPECT_EQ(z.teilung(), 40);
}

// Tests the divider without a window. It reads and writes the share through callbacks that end in
// the members here, so a test can set the start value and count the writes and the finished drags.
class TeilerTest : public HauptfensterTest {
protected:
    // Stands in for the share in the Zustand: the divider reads it at the start of a drag and
    // writes it back while dragging.
    double anteil = 0.5;
    // Counts calls of the write callback, also those that would write an unchanged value.
    int schreibungen = 0;
    int abschluesse = 0; // ends of a drag or double clicks: the share is stored
    // The callbacks capture the fixture, so the divider must not outlive the test. With a total
    // width of 1000, one pixel of dragging is 0.001 of the share, which keeps the expected values
    // easy to work out.
    std::unique_ptr<Teiler> teiler()
    {
        auto t = std::make_unique<Teiler>(
            [this] { return anteil; },
            [this](double w) {
                anteil = w;
                ++schreibungen;
            },
            nullptr, [this] { ++abschluesse; });
        t->setGesamt(1000);
        t->resize(11, 300);
        return t;
    }
    // A mouse event at a screen position (the divider's own position does not matter).
    static void maus(QWidget* w, QEvent::Type art, QPointF bildschirm, Qt::MouseButtons knoepfe = Qt::LeftButton)
    {
        // Follows Qt's convention: a move names no causing button, while the last button argument
        // tells which are held down. A release therefore has to be sent with Qt::NoButton there.
        // sendEvent delivers at once, so the effect can be checked right after the call.
        QMouseEvent e(art, QPointF(5, 5), bildschirm, art == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      knoepfe, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

// A drag writes start share plus distance / total width, held between 0.25 and 0.75, and only from
// a distance of 10 pixels on.
TEST_F(TeilerTest, ZiehenMitMindestwegUndGrenzen)
{
    // With a total of 1000, moves to 50 and then 200 give 0.5 + 0.2 = 0.7; adding up the steps
    // would give 0.75. A distance of 900 would reach 1.4 and stops at 0.75, -900 would reach -0.4
    // and stops at 0.25. In the last case the two moves of 0 write nothing, then 0.3 + 0.12 = 0.42
    // is written once.
    const struct {
        double start;
        std::vector<double> wege; // successive positions, relative to the press
        double ende;
        int schreibungen;
    } faelle[] = {
        {0.5, {9, -9, 5}, 0.5, 0},           // under 10: nothing
        {0.5, {10}, 0.51, 1},                // from 10 on, the whole distance counts
        {0.5, {50, 200}, 0.7, 2},            // each step from the share at the drag's start
        {0.5, {900}, 0.75, 1},               // far right
        {0.5, {-900}, 0.25, 1},              // far left
        {0.3, {0, 0, 120}, 0.42, 1},
    };
    for (const auto& f : faelle) {
        anteil = f.start;
        schreibungen = 0;
        abschluesse = 0;
        auto t = teiler();
        const QPointF druck(600, 400);
        maus(t.get(), QEvent::MouseButtonPress, druck);
        for (double weg : f.wege)
            maus(t.get(), QEvent::MouseMove, druck + QPointF(weg, 0));
        maus(t.get(), QEvent::MouseButtonRelease, druck + QPointF(f.wege.back(), 0), Qt::NoButton);
        EXPECT_NEAR(anteil, f.ende, 1e-9) << f.start << " " << f.wege.back();
        EXPECT_EQ(schreibungen, f.schreibungen);
        EXPECT_EQ(abschluesse, f.schreibungen > 0 ? 1 : 0); // once, at the release
        // The start of the drag must be forgotten at the release, otherwise a later move would
        // carry on from it.
        EXPECT_FALSE(t->beginn());
    }

    // A second drag starts from the share it finds.
    anteil = 0.5;
    auto t = teiler();
    // The first drag goes 100 to the right, 0.5 to 0.6, the second 50 to the left from there,
    // 0.55. Reusing the first start would give 0.45.
    maus(t.get(), QEvent::MouseButtonPress, {100, 0});
    maus(t.get(), QEvent::MouseMove, {200, 0});
    maus(t.get(), QEvent::MouseButtonRelease, {200, 0}, Qt::NoButton);
    maus(t.get(), QEvent::MouseButtonPress, {300, 0});
    maus(t.get(), QEvent::MouseMove, {250, 0});
    maus(t.get(), QEvent::MouseButtonRelease, {250, 0}, Qt::NoButton);
    EXPECT_NEAR(anteil, 0.55, 1e-9);

    // Without a width nothing happens.
    t->setGesamt(0);
    schreibungen = 0;
    maus(t.get(), QEvent::MouseButtonPress, {0, 0});
    maus(t.get(), QEvent::MouseMove, {100, 0});
    EXPECT_EQ(schreibungen, 0);
    // Ends this press as well, so the double click below does not meet a drag still open.
    maus(t.get(), QEvent::MouseButtonRelease, {100, 0}, Qt::NoButton);

    // A double click restores two equal halves.
    anteil = 0.7;
    QTest::mouseDClick(t.get(), Qt::LeftButton);
    EXPECT_EQ(anteil, 0.5);
    EXPECT_EQ(t->toolTip(), T::ziehenVerschiebtDieTrennlinie);
    EXPECT_EQ(t->cursor().shape(), Qt::SplitHCursor);
}

// The same drag, now wired to a real window: every step reaches the Zustand and the layout, while
// the settings are written once, at the release.
TEST_F(TeilerTest, ZiehenImFensterZeigtJedenSchrittUndSpeichertAmEnde)
{
    Zustand z;
    auto h = zeigen(z, QSize(1200, 700));
    auto* flaeche = finden<Teilungsflaeche>(h.get(), "teilung");
    Teiler* t = flaeche->teiler();
    EXPECT_EQ(t->gesamt(), 1200);
    QSignalSpy geschrieben(&z, &Zustand::teilungGeaendert);
    // Remembered before the press, because the stored value may be missing or differ from the
    // share in use.
    const double vorher = gespeicherteTeilung();
    // The drag starts at 600 with the share at 0.5. The move to 720 is 120 of 1200 pixels, so 0.1
    // more.
    maus(t, QEvent::MouseButtonPress, {600, 300});
    maus(t, QEvent::MouseMove, {720, 300});
    EXPECT_NEAR(z.teilung(), 0.6, 1e-9);
    EXPECT_EQ(gespeicherteTeilung(), vorher); // stored when the drag ends
    // The divider has moved with the drag; screen coordinates keep the step exact.
    QCoreApplication::processEvents();
    // The divider sits at 1200 * 0.6 = 720. The next move to 780 is still measured from the press
    // at 600: 180 / 1200 = 0.15, giving 0.65.
    EXPECT_EQ(t->x(), 720);
    maus(t, QEvent::MouseMove, {780, 300});
    maus(t, QEvent::MouseButtonRelease, {780, 300}, Qt::NoButton);
    EXPECT_NEAR(z.teilung(), 0.65, 1e-9);
    EXPECT_NEAR(gespeicherteTeilung(), 0.65, 1e-9);
    // One signal for each of the two moves; storing the share at the release must not announce
    // another change.
    EXPECT_EQ(geschrieben.count(), 2);
}

// Analysis stages that publish a fixed progress and wait for the test.
std::atomic<bool> stufeWeiter{false};
// The share is published last on purpose: once the test sees it above 0, the texts before it have
// been set too. The empty remaining time checks that the footer leaves out empty parts.
void halteStufe(Analyse::Lauf& lauf)
{
    lauf.stufe(QStringLiteral("Text lesen"));
    lauf.meldung(QStringLiteral("12 von 40"));
    lauf.restzeit(QString());
    lauf.anteil(0.3);
    while (!stufeWeiter.load())
        QThread::msleep(2);
}
// Replaces the other stages so that the run ends as soon as the held one is released.
void leereStufe(Analyse::Lauf&) {}

// Follows the footer through idle, running and finished, and then through a change in the
// database.
TEST_F(HauptfensterTest, FussFortschrittUndZaehler)
{
    Profil p = profil(QStringLiteral("A"));
    Profilspeicher::sichern({p});
    {
        // The rows are written in a block of their own, so this handle is gone before the window
        // opens the same profile. The states map to the footer as follows: one erledigt is sorted
        // in, two bereit are open, one zurueckgestellt is put back and three neu are in analysis.
        auto db = dbVon(p);
        zeile(db, 1, "bereit");
        zeile(db, 2, "bereit");
        zeile(db, 3, "erledigt");
        zeile(db, 4, "zurueckgestellt");
        zeile(db, 5, "neu");
        zeile(db, 6, "neu");
        zeile(db, 7, "neu");
        zeile(db, 8, "aussortiert"); // counted in none of the four
    }
    Zustand z;
    auto h = zeigen(z);
    ASSERT_TRUE(z.analyse());
    EXPECT_EQ(zaehler(h.get()), QStringLiteral("1 einsortiert · 2 offen · 1 zurückgestellt · 3 in Analyse"));
    EXPECT_FALSE(finden<QWidget>(h.get(), "fortschrittText")->isVisible());

    // A running analysis: the bar and the non-empty texts joined by " · ".
    Analyse::Lauf& lauf = AnalyseTestZugang::lauf(*z.analyse());
    lauf.stufen[0] = &halteStufe;
    for (int i = 1; i < 4; ++i)
        lauf.stufen[i] = &leereStufe;
    // Cleared before the start; a true left from an earlier run would let the stage return at once
    // and there would be no running state to look at.
    stufeWeiter = false;
    z.analyseStarten();
    // Waiting for the share and not just for the run to have started makes sure that halteStufe
    // has published everything the footer is to show.
    ASSERT_TRUE(warten([&] { return z.analyse()->laeuft() && z.analyse()->anteil() > 0; }));
    z.aktualisieren(); // what the footer's timer does
    QCoreApplication::processEvents();
    auto* balken = finden<QProgressBar>(h.get(), "fortschrittBalken");
    auto* text = finden<Kurzzeile>(h.get(), "fortschrittText");
    EXPECT_TRUE(balken->isVisible());
    EXPECT_EQ(balken->width(), 140);
    // The share of 0.3 shows as 300, so the bar counts in thousandths.
    EXPECT_EQ(balken->value(), 300);
    EXPECT_EQ(text->text(), QStringLiteral("Text lesen · 12 von 40"));
    testhilfe::bildSichern(h.get(), QStringLiteral("hauptfenster-lauf"));

    // After the run only its final message remains.
    stufeWeiter = true;
    ASSERT_TRUE(testhilfe::laufEnde(*z.analyse()));
    z.aktualisieren();
    QCoreApplication::processEvents();
    EXPECT_FALSE(balken->isVisible());
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), T::analyseAbgeschlossen);

    // The refresh follows the database at the next tick.
    zeile(z.db(), 9, "erledigt");
    auto* takt = finden<QTimer>(h.get(), "takt");
    ASSERT_TRUE(takt);
    EXPECT_TRUE(takt->isActive());
    EXPECT_EQ(takt->interval(), 3000);
    // Fires the timer's signal by hand instead of waiting three seconds. It goes through the
    // meta-object because timeout is a private signal that outside code cannot emit.
    QMetaObject::invokeMethod(takt, "timeout", Qt::DirectConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(zaehler(h.get()), QStringLiteral("2 einsortiert · 2 offen · 1 zurückgestellt · 3 in Analyse"));
}

// Choosing the open profile again must not reload it, since that would throw away edits not yet
// saved.
TEST_F(HauptfensterTest, ProfilwahlOeffnetAnderesProfilNurBeiEchtemWechsel)
{
    // The markup in the name must come back from the picker as plain characters. The second
    // profile differs in its copy mode, so the mode label has something to follow.
    Profil a = profil(QStringLiteral("Privat <b>Archiv</b>"));
    Profil b = profil(QStringLiteral("Firma"));
    b.kopieren = true;
    Profilspeicher::sichern({a, b});
    Zustand z;
    auto h = zeigen(z);
    auto* wahl = finden<Profilwahl>(h.get(), "profilwahl");
    ASSERT_TRUE(wahl->isVisible());
    EXPECT_EQ(wahl->count(), 2);
    EXPECT_EQ(wahl->itemText(0), a.name);
    EXPECT_EQ(wahl->currentIndex(), 0);
    EXPECT_EQ(wahl->width(), 220);
    EXPECT_EQ(wahl->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(wahl->toolTip(), T::einProfilBuendeltHerkunft);
    EXPECT_EQ(finden<QLabel>(h.get(), "modusText")->text(), T::verschieben);
    EXPECT_EQ(finden<QLabel>(h.get(), "modusSymbol")->property("symbol").toString(),
              QStringLiteral("arrow.right.doc.on.clipboard"));
    EXPECT_EQ(finden<QWidget>(h.get(), "modus")->toolTip(), T::dieDateienWerdenAn);
    testhilfe::bildSichern(h.get(), QStringLiteral("hauptfenster-profil"));

    // Picking the open profile again writes nothing: an unsaved edit stays.
    Profil bearbeitet = *z.aktiv();
    bearbeitet.quelle = QStringLiteral("/noch/nicht/gesichert");
    z.setAktiv(bearbeitet);
    // Created after the edit was set, so the signal of that write is not counted.
    QSignalSpy aktiv(&z, &Zustand::aktivGeaendert);
    // QComboBox emits activated also when the user picks the entry already shown, so the window
    // itself has to compare. Emitting it by hand replaces opening the list.
    Q_EMIT wahl->activated(0);
    EXPECT_EQ(aktiv.count(), 0);
    EXPECT_EQ(z.aktiv()->quelle, QStringLiteral("/noch/nicht/gesichert"));

    // The wheel over the closed picker switches nothing.
    QWheelEvent rad(QPointF(10, 10), wahl->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wahl, &rad);
    EXPECT_EQ(wahl->currentIndex(), 0);
    EXPECT_EQ(aktiv.count(), 0);

    // Another profile opens at once; the mode label follows it.
    Q_EMIT wahl->activated(1);
    ASSERT_TRUE(z.aktiv());
    EXPECT_EQ(z.aktiv()->id, b.id);
    EXPECT_EQ(z.db().get() != nullptr, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(wahl->currentIndex(), 1);
    EXPECT_EQ(finden<QLabel>(h.get(), "modusText")->text(), T::kopieren);
    EXPECT_EQ(finden<QLabel>(h.get(), "modusSymbol")->property("symbol").toString(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(finden<QWidget>(h.get(), "modus")->toolTip(), T::dieOriginaleBleibenUnberuehrtLiegen);
}

// A new font size replaces the whole content of the window. What the user chose lives in the
// Zustand and must therefore survive.
TEST_F(HauptfensterTest, SchriftgroesseBautNeuUndBehaeltZustand)
{
    Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    Profilspeicher::sichern({a, b});
    Zustand z;
    auto h = zeigen(z);
    // Profile, tab and share are all set to something other than their start values, so a rebuild
    // that falls back to defaults is noticed.
    z.setAktiv(b);
    z.setReiter(Reiter::protokoll);
    z.setTeilung(0.6);
    QCoreApplication::processEvents();
    QPointer<QWidget> alt = h->inhalt();
    // Font size and language; a count of text reloads follows when other
    // tests of this process loaded texts before.
    EXPECT_EQ(h->identitaet(), Fenstereinstellungen::identitaet());
    EXPECT_TRUE(h->identitaet().startsWith(QStringLiteral("14.0-"))) << h->identitaet().toStdString();

    Fenstereinstellungen::sitzung().setSchriftgroesse(18);
    EXPECT_EQ(h->inhalt(), alt.data()); // queued, not inside the signal
    QCoreApplication::processEvents();
    // The old content is removed by a deferred deletion, which has to be delivered before the
    // QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alt.isNull());
    ASSERT_TRUE(h->inhalt());
    EXPECT_EQ(h->identitaet(), Fenstereinstellungen::identitaet());
    EXPECT_TRUE(h->identitaet().startsWith(QStringLiteral("18.0-"))) << h->identitaet().toStdString();
    EXPECT_EQ(z.reiter(), Reiter::protokoll);
    EXPECT_EQ(z.teilung(), 0.6);
    EXPECT_EQ(z.aktiv()->id, b.id);
    // The title stays 4 above the base size: 18 + 4 = 22.
    EXPECT_NEAR(Schrift::pixel(finden<QLabel>(h.get(), "titel")->font()), 22, 0.01);
    EXPECT_NEAR(Schrift::pixel(h->inhalt()->font()), 18, 0.01);
    EXPECT_TRUE(finden<Reiterleiste>(h.get(), "reiterleiste")->reiter(Reiter::protokoll)->gewaehlt());
    EXPECT_EQ(finden<Teilungsflaeche>(h.get(), "teilung")->linkeHaelfte()->width(),
              Teilungsflaeche::linkeBreite(h->width(), 0.6));

    // An equal value changes no identity and rebuilds nothing.
    QPointer<QWidget> neu = h->inhalt();
    Fenstereinstellungen::sitzung().setSchriftgroesse(18);
    QCoreApplication::processEvents();
    EXPECT_EQ(h->inhalt(), neu.data());
}

// A rebuild for a new font size or language keeps the setup page where the
// user was: its scroll position and the focused control.
TEST_F(HauptfensterTest, UmbauBehaeltRollstellungUndFokus)
{
    Zustand z;
    auto h = einrichtungZeigen(z);
    // Qt reports a focus widget only while one of its windows is active, so without this the focus
    // checks below could not work.
    QApplication::setActiveWindow(h.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.get()));
    QCoreApplication::processEvents();

    auto* rollen = finden<QScrollArea>(h.get(), "einrichtungRollen");
    ASSERT_TRUE(rollen);
    auto* regler = finden<QSlider>(h.get(), "schriftgroesse");
    ASSERT_TRUE(regler);
    rollen->ensureWidgetVisible(regler);
    const int stellung = rollen->verticalScrollBar()->value();
    // Guards the test itself: the page must be scrolled well down, otherwise a rebuild that jumps
    // back to the top would hardly differ from one that keeps the position.
    ASSERT_GT(stellung, 200);
    regler->setFocus(Qt::TabFocusReason);

    // Goes through larger, largest and base size and then a plain reload of the texts. All of them
    // run on the same window, so position and focus have to survive several rebuilds in a row.
    for (const auto& aendern : std::vector<std::function<void()>>{
             [] { Fenstereinstellungen::sitzung().setSchriftgroesse(15); },
             [] { Fenstereinstellungen::sitzung().setSchriftgroesse(20); },
             [] { Fenstereinstellungen::sitzung().setSchriftgroesse(14); },
             [] { Sprache::sitzung().neuEinlesen(); }}) {
        QPointer<QWidget> alt = h->inhalt();
        aendern();
        QCoreApplication::processEvents();
        // The second pass picks up work that the rebuild in the first one may have queued, before
        // position and focus are read.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(alt.isNull());
        // The old pointers belong to the deleted content and must be looked up again before any
        // use.
        rollen = finden<QScrollArea>(h.get(), "einrichtungRollen");
        regler = finden<QSlider>(h.get(), "schriftgroesse");
        ASSERT_TRUE(rollen && regler);
        // Compared with the position at the very start, not with that of the previous round, so
        // small losses cannot add up. The 40 pixels leave room for a layout that shifts with the
        // font size.
        EXPECT_GT(rollen->verticalScrollBar()->value(), stellung - 40);
        EXPECT_EQ(QApplication::focusWidget(), regler);
        // Also where larger text moves it down, the control stays in view.
        const QRect ort(regler->mapTo(rollen->viewport(), QPoint(0, 0)), regler->size());
        EXPECT_TRUE(rollen->viewport()->rect().contains(ort)) << ort.y() << " in " << rollen->viewport()->height();
    }
    // The keys work on the control at once.
    QTest::keyClick(regler, Qt::Key_End);
    EXPECT_EQ(regler->value(), regler->maximum());
}

// "Neu einlesen" shows an edited language file at once: the window is built
// anew as for a new language.
TEST_F(HauptfensterTest, NeuEinlesenZeigtGeaenderteTexte)
{
    // The file must exist before its language is chosen. It translates a single text, the title of
    // the checking tab, which is what the test reads.
    const QString datei = QDir(Sprache::eigenerOrdner()).filePath(QStringLiteral("xx.json"));
    ASSERT_TRUE(testhilfe::schreiben(datei, QJsonDocument(QJsonObject{{T::pruefen, QStringLiteral("Check")}}).toJson()));
    Sprache::gewaehlteKennung(QStringLiteral("xx"));
    Zustand z;
    auto h = einrichtungZeigen(z);
    // Looks the strip up on each call, because the rebuild replaces it and a kept pointer would
    // dangle.
    auto titel = [&] { return finden<Reiterleiste>(h.get(), "reiterleiste")->reiter(Reiter::pruefen)->titel(); };
    EXPECT_EQ(titel(), QStringLiteral("Check"));

    ASSERT_TRUE(testhilfe::schreiben(datei, QJsonDocument(QJsonObject{{T::pruefen, QStringLiteral("Review")}}).toJson()));
    auto* einlesen = finden<QPushButton>(h.get(), "neuEinlesen");
    ASSERT_TRUE(einlesen);
    einlesen->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(titel(), QStringLiteral("Review"));
    EXPECT_EQ(z.reiter(), Reiter::einrichtung);

    // The choice is withdrawn before the file is deleted, so the settings never name a language
    // whose file is gone.
    Sprache::gewaehlteKennung(QString());
    QFile::remove(datei);
}

// Right after the start no control may hold the focus, since the first key press would then change
// or trigger it. No focus at all or the window itself are both fine.
TEST_F(HauptfensterTest, KeinSteuerelementNimmtSichDenFokus)
{
    Zustand z;
    auto h = std::make_unique<Hauptfenster>(z);
    h->resize(1200, 760);
    h->show();
    QApplication::setActiveWindow(h.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.get()));
    QCoreApplication::processEvents();
    QWidget* fokus = QApplication::focusWidget();
    EXPECT_TRUE(fokus == nullptr || fokus == h.get()) << (fokus ? fokus->metaObject()->className() : "");
}

} // namespace
