/*
 * Checks the about view and the window around it, above all when the check for a new version runs
 * and what it shows. A fake server supplies the answers and counts the requests, and a recorder
 * collects the addresses that would go to the desktop. The tests set server, settings and
 * language, show the view, trigger the check by button or by the start setting, wait for its end,
 * and then compare a short text describing the visible state. Settings, language, application
 * version and server address are shared by the whole process, so the fixture sets them before a
 * test and puts them back afterwards.
 */
#include "ui/rahmen/InfoAnsicht.h"

#include "app/Zustand.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/rahmen/Aktualisierung.h"
#include "ui/basis/Unterstuetzung.h"
#include "ui/basis/UnterstuetzungBlock.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Infoaufruf.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include "ui/AnsichtPruefung.h"
#include "hilfe/FakeVersionsserver.h"
#include "hilfe/PlattformAufzeichnung.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using Ende = testhilfe::FakeVersionsserver::Ende;

// Gives each test a fresh server and recorder and a known installed version of 1.2, against which
// the answers of the server are judged.
class InfoAnsichtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testhilfe::FakeVersionsserver::vertrauen(); }

    void SetUp() override
    {
        // Resources are taken from beside the built program, not from beside the test binary.
        Ressourcen::fuerTestsSetzen(
            QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath()).filePath(QStringLiteral("resources")));
        // The settings are cleared before the language is loaded again, so a language left behind
        // by another test cannot take effect.
        einstellungenLeeren();
        Sprache::sitzung().neuLaden();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
        Aktualisierung::fuerTestsSetzen(server.adresse(), 3000);
        // Slow enough that the running state can be seen.
        server.setzen({200, R"({"version":"1.2"})", Ende::Fertig, 150});
    }

    // An open about window is deleted first, because its view works on the Zustand and the server
    // of this fixture, which are destroyed after this method. Resources are reset before the texts
    // are loaded again, so the loading already uses the normal ones.
    void TearDown() override
    {
        if (QWidget* fenster = ansichtpruefung::offenesInfofenster())
            delete fenster;
        Aktualisierung::fuerTestsSetzen(QUrl(), 0);
        QCoreApplication::setApplicationVersion(QString());
        einstellungenLeeren();
        Ressourcen::fuerTestsSetzen(QString());
        Sprache::sitzung().neuLaden();
    }

    // Also called between the cases of a single test. The sync writes the removal out at once
    // instead of leaving it to the event loop.
    static void einstellungenLeeren()
    {
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        for (const char* schluessel : {"schriftgroesse", "beimStartPruefen", "sprache", "AppleLanguages"})
            s.remove(QString::fromLatin1(schluessel));
        s.sync();
    }

    // A missing child is recorded with its name, but null is still returned, so a caller that uses
    // the result directly ends there.
    template <typename T>
    static T* finden(QWidget* w, const char* name)
    {
        T* gefunden = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }

    // What the update part shows: "bereit", "arbeitet" and the visible outcome.
    static QString zeigt(InfoAnsicht& info)
    {
        QCoreApplication::processEvents(); // the refresh after a change is queued
        QStringList teile;
        // Uses findChild directly and not finden(): here a missing widget is a state to report,
        // not a failure.
        auto* suchen = info.findChild<QPushButton*>(QStringLiteral("suchen"));
        if (suchen && suchen->isEnabled() && suchen->text() == tr_(T::nachUpdateSuchen))
            teile << QStringLiteral("bereit");
        // Both signs are required together, a visible bar and a locked button, so a half-updated
        // view yields neither "bereit" nor "arbeitet".
        if (auto* arbeitet = info.findChild<QProgressBar*>(QStringLiteral("arbeitet")); arbeitet && arbeitet->isVisible()
            && suchen && !suchen->isEnabled())
            teile << QStringLiteral("arbeitet");
        for (const char* name : {"aktuell", "verfuegbar", "fehlgeschlagen"}) {
            // Looks at all widgets of that name, not just the first. If an old outcome stayed
            // visible beside a new one, its word would appear twice and the comparison would fail,
            // as with "bereit aktuell aktuell".
            const QList<QWidget*> gefunden = info.findChildren<QWidget*>(QString::fromLatin1(name));
            for (QWidget* w : gefunden)
                if (w->isVisible())
                    teile << QString::fromLatin1(name);
        }
        return teile.join(u' ');
    }

    // The addresses handed to the desktop so far.
    QStringList geoeffnet() const
    {
        QStringList adressen;
        // Also checks the kind of each call, so any other request to the desktop fails the test
        // that asks for the addresses.
        for (const auto& aufruf : plattform.aufrufe) {
            EXPECT_EQ(aufruf.art, QStringLiteral("oeffnen"));
            adressen << aufruf.ziel;
        }
        return adressen;
    }

    // The fully encoded form makes the comparison exact down to the escapes, which matter in a
    // mail address with subject and body.
    static QString text(const QUrl& adresse) { return adresse.toString(QUrl::FullyEncoded); }

    static bool fertig(InfoAnsicht& info)
    {
        // Gives the check 8 seconds. Once it has ended, 20 ms more let queued updates reach the
        // view; the comma expression then returns true. On a timeout the second part is skipped
        // and the result is false.
        return QTest::qWaitFor([&] { return !info.aktualisierung().laeuft(); }, 8000) && (QTest::qWait(20), true);
    }

    // Declared first and so destroyed last, after the server and the recorder.
    Zustand z;
    testhilfe::FakeVersionsserver server;
    testhilfe::PlattformAufzeichnung plattform;
};

// Without the start setting, showing the view must not contact the server; only the button does.
TEST_F(InfoAnsichtTest, OhneStartpruefungNurDerKnopf)
{
    InfoAnsicht info(z);
    info.show();
    // Time for an unwanted request to arrive, since its absence could not be shown right away.
    QTest::qWait(50);
    EXPECT_EQ(zeigt(info), QStringLiteral("bereit"));
    EXPECT_EQ(server.anfragen(), 0);
    EXPECT_FALSE(info.schonGefragt());
    EXPECT_EQ(info.width(), 420);
    EXPECT_EQ(finden<QLabel>(&info, "fassung")->text(), QStringLiteral("Version 1.2"));
    EXPECT_EQ(finden<QLabel>(&info, "produktname")->text(), QStringLiteral("Quillo"));
    EXPECT_EQ(finden<QLabel>(&info, "programmsymbol")->size(), QSize(96, 96));
    EXPECT_FALSE(finden<QLabel>(&info, "programmsymbol")->pixmap().isNull());
    EXPECT_EQ(finden<Umbruchtext>(&info, "dank")->text(), T::benenntUndSortiertEingescannte);

    QTest::mouseClick(finden<QPushButton>(&info, "suchen"), Qt::LeftButton);
    // The answer is delayed by 150 ms, so the running state is still there to be seen. The server
    // then reports 1.2, the installed version, hence "aktuell".
    EXPECT_EQ(zeigt(info), QStringLiteral("arbeitet"));
    ASSERT_TRUE(fertig(info));
    EXPECT_EQ(zeigt(info), QStringLiteral("bereit aktuell"));
    EXPECT_EQ(finden<QWidget>(&info, "aktuell")->property("symbol").toString(), QStringLiteral("checkmark.circle"));
    EXPECT_TRUE(info.findChild<QWidget*>(QStringLiteral("aktuell"))->findChildren<QLabel*>().size() >= 2);
}

// The automatic check belongs to the first showing of a view; a new language or showing it again
// must not repeat it.
TEST_F(InfoAnsichtTest, StartpruefungEinmalAuchUeberSprachwechsel)
{
    // Set before the view is shown, as the check starts with the showing. The server offers 1.3
    // against the installed 1.2, so the outcome is "verfuegbar".
    Fenstereinstellungen::sitzung().setBeimStartPruefen(true);
    server.setzen({200, R"({"version":"1.3"})", Ende::Fertig, 150});
    InfoAnsicht info(z);
    info.show();
    EXPECT_EQ(zeigt(info), QStringLiteral("arbeitet")); // at once
    EXPECT_TRUE(info.schonGefragt());
    ASSERT_TRUE(fertig(info));
    EXPECT_EQ(zeigt(info), QStringLiteral("bereit verfuegbar"));
    EXPECT_EQ(server.anfragen(), 1);

    // A new language rebuilds the texts, keeps the outcome and asks no more.
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    QTest::qWait(50);
    EXPECT_EQ(finden<QPushButton>(&info, "suchen")->text(), QStringLiteral("Check for updates"));
    EXPECT_EQ(finden<QLabel>(&info, "fassung")->text(), QStringLiteral("Version 1.2"));
    EXPECT_EQ(zeigt(info), QStringLiteral("bereit verfuegbar"));
    info.hide();
    info.show();
    QTest::qWait(50);
    EXPECT_EQ(server.anfragen(), 1);
    EXPECT_TRUE(info.isVisible());

    // The offered page is the fixed product page.
    QTest::mouseClick(finden<QPushButton>(&info, "seiteOeffnen"), Qt::LeftButton);
    EXPECT_EQ(geoeffnet(), QStringList{text(Aktualisierung::seite())});

    // Asking again hides the earlier outcome until the new one arrives.
    server.setzen({200, "", Ende::Haengen});
    // The server now never answers, and the limit is lowered to 400 ms so that the failure comes
    // well within the wait.
    Aktualisierung::fuerTestsSetzen(server.adresse(), 400);
    QTest::mouseClick(finden<QPushButton>(&info, "suchen"), Qt::LeftButton);
    EXPECT_EQ(zeigt(info), QStringLiteral("arbeitet"));
    ASSERT_TRUE(fertig(info));
    EXPECT_EQ(zeigt(info), QStringLiteral("bereit fehlgeschlagen"));
}

// Counts requests to tell a window brought forward from a new one: opening twice asks once,
// closing and opening again asks a second time.
TEST_F(InfoAnsichtTest, NeuesFensterPrueftErneut)
{
    Fenstereinstellungen::sitzung().setBeimStartPruefen(true);
    Infofenster::oeffnen(z);
    ASSERT_NE(ansichtpruefung::offenesInfofenster(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.anfragen() == 1; }, 5000));
    Infofenster::oeffnen(z); // brought forward, no second check
    auto* info = ansichtpruefung::offenesInfofenster()->findChild<InfoAnsicht*>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(fertig(*info));
    EXPECT_EQ(server.anfragen(), 1);

    ansichtpruefung::offenesInfofenster()->close();
    // Closing removes the window with a delay. Opening again before it is gone would only bring
    // the old one forward.
    ASSERT_TRUE(QTest::qWaitFor([] { return ansichtpruefung::offenesInfofenster() == nullptr; }, 2000));
    Infofenster::oeffnen(z);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.anfragen() == 2; }, 5000));
}

// The first view is deleted and a second one takes its place in the same window. The second cannot
// know of the check by itself, so that knowledge has to outlive the first view.
TEST_F(InfoAnsichtTest, ErsetzterInhaltImSelbenFensterFragtNichtErneut)
{
    Fenstereinstellungen::sitzung().setBeimStartPruefen(true);
    QWidget fenster;
    auto* l = new QVBoxLayout(&fenster);
    auto* erster = new InfoAnsicht(z, &fenster);
    l->addWidget(erster);
    fenster.show();
    ASSERT_TRUE(fertig(*erster));
    EXPECT_EQ(server.anfragen(), 1);
    // Deleted directly, which also takes it out of layout and parent, so the stack window does not
    // delete it again.
    delete erster;
    auto* zweiter = new InfoAnsicht(z, &fenster);
    l->addWidget(zweiter);
    zweiter->show();
    QTest::qWait(50);
    EXPECT_FALSE(zweiter->aktualisierung().laeuft());
    EXPECT_EQ(server.anfragen(), 1);
}

// The product name is 6 above the font size: 16 gives 22, 12 gives 18, 20 gives 26. Sizes outside
// the allowed range are not moved to its edge but replaced by the base size 14, so 25 and 11 both
// give 20, as does no stored size.
TEST_F(InfoAnsichtTest, ProduktnameFolgtDerSchriftgroesse)
{
    struct Fall { std::optional<double> gespeichert; double punkte; };
    const Fall faelle[] = {{16, 22}, {12, 18}, {20, 26}, {25, 20}, {11, 20}, {std::nullopt, 20}};
    for (const Fall& f : faelle) {
        // Needed for each case; otherwise the size of the case before would still be stored when
        // the last one sets none.
        einstellungenLeeren();
        if (f.gespeichert)
            Fenstereinstellungen::sitzung().setSchriftgroesse(*f.gespeichert);
        InfoAnsicht info(z);
        const QFont schrift = finden<QLabel>(&info, "produktname")->font();
        EXPECT_DOUBLE_EQ(Schrift::pixel(schrift), f.punkte)
            << f.gespeichert.value_or(-1);
        EXPECT_GE(schrift.weight(), QFont::DemiBold);
    }
}

// Without an application version the two places fall back differently: the label shows 0, while
// the support functions name 1.0.
TEST_F(InfoAnsichtTest, OhneProgrammfassungVersionNull)
{
    QCoreApplication::setApplicationVersion(QString());
    InfoAnsicht info(z);
    EXPECT_EQ(finden<QLabel>(&info, "fassung")->text(), QStringLiteral("Version 0"));
    EXPECT_EQ(Unterstuetzung::fassung(), QStringLiteral("1.0"));
}

// Buttons and menu items must lead to the same two addresses, for feedback and for donations.
TEST_F(InfoAnsichtTest, RueckmeldungUndSpendeAusBlockUndMenue)
{
    InfoAnsicht info(z);
    QTest::mouseClick(finden<QPushButton>(&info, "rueckmeldung"), Qt::LeftButton);
    QTest::mouseClick(finden<QPushButton>(&info, "spenden"), Qt::LeftButton);
    EXPECT_EQ(geoeffnet(), (QStringList{text(Unterstuetzung::rueckmeldung()), text(Unterstuetzung::spende())}));
    EXPECT_EQ(finden<QPushButton>(&info, "rueckmeldung")->property("symbol").toString(), QStringLiteral("envelope"));
    EXPECT_EQ(finden<QPushButton>(&info, "spenden")->property("symbol").toString(), QStringLiteral("heart"));

    QMenu menue;
    unterstuetzungBefehleEinfuegen(&menue);
    ASSERT_EQ(menue.actions().size(), 2);
    EXPECT_EQ(menue.actions()[0]->text(), QStringLiteral("Rückmeldung schreiben"));
    EXPECT_EQ(menue.actions()[1]->text(), QStringLiteral("Quillo unterstützen"));
    for (QAction* a : menue.actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
    // Triggered in the reverse order of the button clicks, so swapped items would show. mid(2)
    // skips the two addresses the buttons have already opened.
    menue.actions()[1]->trigger();
    menue.actions()[0]->trigger();
    EXPECT_EQ(geoeffnet().mid(2), (QStringList{text(Unterstuetzung::spende()), text(Unterstuetzung::rueckmeldung())}));

    // The items follow a change of language.
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    EXPECT_EQ(menue.actions()[0]->text(), QStringLiteral("Send feedback"));
    EXPECT_EQ(menue.actions()[1]->text(), QStringLiteral("Support Quillo"));
    // The mail names the language in effect; its subject stays German.
    EXPECT_TRUE(Unterstuetzung::rueckmeldung().toEncoded().endsWith("Sprache%3A%20en"));
    EXPECT_TRUE(Unterstuetzung::rueckmeldung().toEncoded().contains("R%C3%BCckmeldung&body="));

    // Created without a parent, so the test owns the section and has to delete it.
    std::unique_ptr<QWidget> abschnitt(unterstuetzungAbschnitt(z, nullptr));
    // An unchecked cast: the function returns a plain QWidget pointer, and this line relies on an
    // Abschnitt behind it.
    EXPECT_EQ(static_cast<Abschnitt*>(abschnitt.get())->titel()->text(), QStringLiteral("Get involved"));
    EXPECT_NE(abschnitt->findChild<UnterstuetzungBlock*>(), nullptr);
}

TEST_F(InfoAnsichtTest, AufrufOeffnetDasEineFenster)
{
    // The hook the setup tab calls opens the one about window.
    Infoaufruf::oeffnen(z);
    QWidget* fenster = ansichtpruefung::offenesInfofenster();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Über Quillo"));
    // The second call must find the same window and must not put another view into it.
    Infoaufruf::oeffnen(z);
    EXPECT_EQ(ansichtpruefung::offenesInfofenster(), fenster);
    EXPECT_EQ(fenster->findChildren<InfoAnsicht*>().size(), 1);
}

} // namespace
