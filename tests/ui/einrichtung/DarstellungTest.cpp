/*
 * Checks the setup sections for font size, language and updates by operating their widgets and
 * reading what arrives in the stored settings. The path runs both ways: a slider, combo box or
 * check box writes a setting, and a setting changed elsewhere must show in the widget. Refreshes
 * are queued, so a test calls warten between an action and the checks that depend on it. Settings,
 * language tables and the about window are shared by the whole process, which is why the fixture
 * clears them before and after each test.
 */
#include "ui/einrichtung/Darstellung.h"

#include "app/Zustand.h"
#include "archive/Profil.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/rahmen/InfoAnsicht.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Infoaufruf.h"
#include "ui/basis/Bausteine.h"

#include "ui/AnsichtPruefung.h"
#include "hilfe/PlattformAufzeichnung.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {

// The path is derived from the program's location given at build time, so the tests read the
// delivered language files wherever the build directory lies.
QString geliefertesRessourcenverzeichnis()
{
    return QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath()).filePath(QStringLiteral("resources"));
}

// Each test starts with the delivered languages, no own language files, no
// stored window settings, no open about window, and one active profile (as
// the setup tab shows its sections only then).
class DarstellungTest : public testhilfe::ZustandFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the profile and the Zustand made below build on
        // it.
        testhilfe::ZustandFixture::SetUp();
        const Profil p = profil(QStringLiteral("A"));
        // Stored before the Zustand is constructed, so the profile is already on disk when it is
        // made active.
        Profilspeicher::sichern({p});
        z = std::make_unique<Zustand>();
        z->setAktiv(p);
        Ressourcen::fuerTestsSetzen(geliefertesRessourcenverzeichnis());
        QDir(Sprache::eigenerOrdner()).removeRecursively();
        einstellungenLeeren();
        // Comes last: the tables have to be read after the resource directory is set, the own
        // files are gone and the stored language is removed, or they would reflect the previous
        // state.
        Sprache::sitzung().neuLaden();
    }

    void TearDown() override
    {
        // The about window is a top-level window that no section owns, so one left open would be
        // found by the next test.
        if (QWidget* fenster = ansichtpruefung::offenesInfofenster())
            delete fenster;
        einstellungenLeeren();
        QDir(Sprache::eigenerOrdner()).removeRecursively();
        Ressourcen::fuerTestsSetzen(QString());
        // Loads the tables again now that the own files and the test directory are out of the way,
        // so no language of this test stays in memory.
        Sprache::sitzung().neuLaden();
        // The Zustand goes before the base takes down what it was built on.
        z.reset();
        testhilfe::ZustandFixture::TearDown();
    }

    // Removes only the keys these tests touch. A missing key is what makes the sections show their
    // defaults, such as 14 pt and the system language.
    static void einstellungenLeeren()
    {
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        for (const char* schluessel : {"schriftgroesse", "beimStartPruefen", "sprache", "AppleLanguages"})
            s.remove(QString::fromLatin1(schluessel));
        s.sync();
    }

    // Opens the settings afresh and returns an invalid QVariant for a missing key, which lets a
    // test tell "never written" from a written default.
    static QVariant gespeichert(const char* schluessel)
    {
        return QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).value(QString::fromLatin1(schluessel));
    }

    // Lets queued refreshes run.
    static void warten() { QTest::qWait(20); }

    // A missing widget is recorded as a failure but null is still returned, so callers that go on
    // using the pointer check it with ASSERT_TRUE first.
    template <typename T>
    static T* finden(QWidget* w, const char* name)
    {
        T* gefunden = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }

    std::unique_ptr<Zustand> z;
    // Records requests to the desktop, such as showing a folder, so that a test can compare them.
    testhilfe::PlattformAufzeichnung plattform;
};

TEST_F(DarstellungTest, SchriftgroesseMitReglerWertUndZuruecksetzen)
{
    // The section is made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QWidget> abschnitt(darstellungAbschnitt(*z, nullptr));
    auto* regler = finden<QSlider>(abschnitt.get(), "schriftgroesse");
    auto* wert = finden<QLabel>(abschnitt.get(), "schriftwert");
    auto* zurueck = finden<QPushButton>(abschnitt.get(), "zuruecksetzen");
    ASSERT_TRUE(regler && wert && zurueck);
    EXPECT_EQ(regler->minimum(), 12);
    EXPECT_EQ(regler->maximum(), 20);
    EXPECT_EQ(regler->singleStep(), 1);
    EXPECT_EQ(regler->value(), 14);
    EXPECT_EQ(wert->text(), QStringLiteral("14 pt"));
    EXPECT_FALSE(zurueck->isEnabled());
    EXPECT_FALSE(gespeichert("schriftgroesse").isValid()); // showing writes nothing

    // One press of the right arrow is one single step, from 14 to 15.
    QTest::keyClick(regler, Qt::Key_Right);
    warten();
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 15.0);
    EXPECT_EQ(wert->text(), QStringLiteral("15 pt"));
    EXPECT_TRUE(zurueck->isEnabled());

    QTest::mouseClick(zurueck, Qt::LeftButton);
    warten();
    // Resetting stores 14 explicitly and does not remove the key.
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 14.0);
    EXPECT_EQ(regler->value(), 14);
    EXPECT_EQ(wert->text(), QStringLiteral("14 pt"));
    // The button depends on the value: at 14 there is nothing to reset, so it goes off again.
    EXPECT_FALSE(zurueck->isEnabled());

    // Whole points only, and never beyond the ends.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(regler, Qt::Key_Left);
    // Ten steps down from 14 would reach 4; the slider stops at its minimum of 12.
    warten();
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 12.0);
    QTest::keyClick(regler, Qt::Key_End);
    // One step past the end, which must leave the value at 20.
    QTest::keyClick(regler, Qt::Key_Right);
    warten();
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 20.0);
    EXPECT_EQ(wert->text(), QStringLiteral("20 pt"));
}

TEST_F(DarstellungTest, ZiehenSchreibtErstBeimLoslassen)
{
    std::unique_ptr<QWidget> abschnitt(darstellungAbschnitt(*z, nullptr));
    auto* regler = finden<QSlider>(abschnitt.get(), "schriftgroesse");
    auto* wert = finden<QLabel>(abschnitt.get(), "schriftwert");
    ASSERT_TRUE(regler && wert);
    int meldungen = 0;
    // The section is the context object, so the connection ends with it and the counter is not
    // touched later.
    QObject::connect(&Fenstereinstellungen::sitzung(), &Fenstereinstellungen::schriftgroesseGeaendert,
                     abschnitt.get(), [&] { ++meldungen; });

    // Marks the handle as held, which is the state a mouse drag creates; the two positions then
    // stand for the movement.
    regler->setSliderDown(true);
    regler->setSliderPosition(16);
    regler->setSliderPosition(17);
    warten();
    EXPECT_EQ(wert->text(), QStringLiteral("17 pt")); // the value follows the handle
    EXPECT_EQ(meldungen, 0);                          // the window is left alone meanwhile
    regler->setSliderDown(false);
    warten();
    // Two movements, 16 and 17, lead to a single message on release. Each message may rebuild or
    // relayout with the new font, so one per movement would disturb the drag.
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 17.0);
}

TEST_F(DarstellungTest, GespeicherteGroesseAusserhalbBleibtStehen)
{
    // The setter accepts 25 although the slider ends at 20, which gives the case of a stored value
    // the slider cannot represent.
    Fenstereinstellungen::sitzung().setSchriftgroesse(25);
    std::unique_ptr<QWidget> abschnitt(darstellungAbschnitt(*z, nullptr));
    warten();
    EXPECT_EQ(finden<QLabel>(abschnitt.get(), "schriftwert")->text(), QStringLiteral("25 pt"));
    // The handle rests at its end while the label tells the stored 25. Only the display is
    // limited.
    EXPECT_EQ(finden<QSlider>(abschnitt.get(), "schriftgroesse")->value(), 20);
    EXPECT_TRUE(finden<QPushButton>(abschnitt.get(), "zuruecksetzen")->isEnabled());
    // A refresh sets the slider again; that must not be taken for a choice by the user and
    // overwrite 25 with 20.
    z->aktualisieren();
    warten();
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 25.0);

    // Taking the handle and letting go at 20 chooses 20.
    auto* regler = finden<QSlider>(abschnitt.get(), "schriftgroesse");
    // The position is already 20, so the slider's value does not change here. The release itself
    // has to count as the choice, otherwise 25 would stay stored.
    regler->setSliderDown(true);
    regler->setSliderPosition(20);
    regler->setSliderDown(false);
    warten();
    EXPECT_EQ(gespeichert("schriftgroesse").toDouble(), 20.0);
    EXPECT_EQ(finden<QLabel>(abschnitt.get(), "schriftwert")->text(), QStringLiteral("20 pt"));
}

TEST_F(DarstellungTest, SprachwahlSchreibtDieWahlUndDieTexteFolgen)
{
    std::unique_ptr<QWidget> abschnitt(spracheAbschnitt(*z, nullptr));
    auto* wahl = finden<QComboBox>(abschnitt.get(), "anzeigesprache");
    ASSERT_TRUE(wahl);
    // System is at index 0 and the two delivered languages are at 2 and 3; the entry at index 1 is
    // counted but not examined.
    ASSERT_EQ(wahl->count(), 4);
    EXPECT_EQ(wahl->itemText(0), QStringLiteral("System"));
    EXPECT_EQ(wahl->itemText(2), QStringLiteral("Deutsch"));
    EXPECT_EQ(wahl->itemText(3), QStringLiteral("English"));
    EXPECT_EQ(wahl->currentIndex(), 0);

    // The signal is emitted directly because Qt sends activated only for a choice by the user;
    // setting the index from code would not trigger it.
    Q_EMIT wahl->activated(3);
    warten();
    EXPECT_EQ(gespeichert("sprache").toString(), QStringLiteral("en"));
    // The choice is stored a second time as a list under the key macOS reads for an application's
    // languages, so both have to change together.
    EXPECT_EQ(gespeichert("AppleLanguages").toStringList(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(wahl->currentIndex(), 3);
    EXPECT_EQ(tr_(T::zuruecksetzen), QStringLiteral("Reset"));
    // Built anew (as the window does after the change), the section speaks English.
    std::unique_ptr<QWidget> englisch(darstellungAbschnitt(*z, nullptr));
    EXPECT_EQ(finden<QPushButton>(englisch.get(), "zuruecksetzen")->text(), QStringLiteral("Reset"));
    // The cast is unchecked and relies on the section function returning an Abschnitt.
    EXPECT_EQ(static_cast<Abschnitt*>(englisch.get())->titel()->text(), QStringLiteral("Display"));

    Q_EMIT wahl->activated(0);
    warten();
    EXPECT_EQ(gespeichert("sprache").toString(), QString());
    // Going back to System removes the list entirely; an empty list would be a different setting.
    EXPECT_FALSE(gespeichert("AppleLanguages").isValid());
    EXPECT_EQ(wahl->currentIndex(), 0);
}

TEST_F(DarstellungTest, ZaehlzeileUndEigeneDateien)
{
    std::unique_ptr<QWidget> abschnitt(spracheAbschnitt(*z, nullptr));
    auto* zaehlung = finden<Zustandszeile>(abschnitt.get(), "sprachzaehlung");
    ASSERT_TRUE(zaehlung);
    EXPECT_TRUE(zaehlung->gut());
    // The two languages are the delivered German and English; System is a choice in the box but is
    // not counted.
    EXPECT_EQ(zaehlung->text(), QStringLiteral("391 Texte, 2 Sprachen"));

    // An own file with a delivered code counts once; a new code counts.
    const QString eigen = Sprache::eigenerOrdner();
    // The own file reuses the code "en", so the count has to stay at 2.
    ASSERT_TRUE(testhilfe::schreiben(QDir(eigen).filePath(QStringLiteral("en.json")),
                                     R"({"_sprache":"English, eigen"})"));
    z->aktualisieren();
    warten();
    EXPECT_EQ(zaehlung->text(), QStringLiteral("391 Texte, 2 Sprachen"));
    ASSERT_TRUE(testhilfe::schreiben(QDir(eigen).filePath(QStringLiteral("fr.json")), R"({"_sprache":"Français"})"));
    z->aktualisieren();
    warten();
    EXPECT_EQ(zaehlung->text(), QStringLiteral("391 Texte, 3 Sprachen"));
    auto* wahl = finden<QComboBox>(abschnitt.get(), "anzeigesprache");
    // findData gives -1 for an unknown code, so this proves that the box was filled again after
    // the refresh.
    EXPECT_NE(wahl->findData(QStringLiteral("fr")), -1);

    // The folder's path: its head gives way in a narrow window, the whole
    // path is the help text and can be selected once the field is clicked.
    auto* pfad = finden<QLineEdit>(abschnitt.get(), "sprachordner");
    EXPECT_TRUE(pfad->isReadOnly());
    EXPECT_EQ(pfad->toolTip(), Qt::convertFromPlainText(eigen));
    // At a width of 900 the whole path fits and is shown without shortening.
    abschnitt->resize(900, abschnitt->sizeHint().height());
    abschnitt->show();
    QTest::qWait(20);
    EXPECT_EQ(pfad->text(), eigen);
    abschnitt->resize(200, abschnitt->sizeHint().height());
    QTest::qWait(20);
    // 0x2026 is the ellipsis character; it stands at the front because the end of the path tells
    // more.
    EXPECT_TRUE(pfad->text().startsWith(QChar(0x2026))) << pfad->text().toStdString();
    EXPECT_TRUE(pfad->text().endsWith(QStringLiteral("Quillo/Sprachen"))) << pfad->text().toStdString();
    // The click gives the field the focus, and with it the full text returns although the window
    // is still narrow.
    QTest::mouseClick(pfad, Qt::LeftButton);
    EXPECT_EQ(pfad->text(), eigen);
    EXPECT_EQ(pfad->focusPolicy(), Qt::ClickFocus);

    QTest::mouseClick(finden<QPushButton>(abschnitt.get(), "ordnerZeigen"), Qt::LeftButton);
    EXPECT_EQ(plattform.aufrufe,
              (QList<testhilfe::PlattformAufzeichnung::Aufruf>{{QStringLiteral("zeigen"), eigen}}));
}

TEST_F(DarstellungTest, NeuEinlesenUebernimmtGeaenderteDatei)
{
    const QString datei = QDir(Sprache::eigenerOrdner()).filePath(QStringLiteral("zz.json"));
    // The file is written again with another text for the same key. The assertion inside the
    // lambda leaves only the lambda, not the test.
    auto schreiben = [&](const char* zuruecksetzen) {
        QJsonObject inhalt{{QStringLiteral("_sprache"), QStringLiteral("Zett")},
                           {T::zuruecksetzen, QString::fromUtf8(zuruecksetzen)}};
        ASSERT_TRUE(testhilfe::schreiben(datei, QJsonDocument(inhalt).toJson()));
    };
    schreiben("Eins");
    // Choosing the code brings its table into use, so the file has to exist before this line.
    Sprache::gewaehlteKennung(QStringLiteral("zz"));
    EXPECT_EQ(tr_(T::zuruecksetzen), QStringLiteral("Eins"));

    std::unique_ptr<QWidget> abschnitt(spracheAbschnitt(*z, nullptr));
    schreiben("Zwei");
    EXPECT_EQ(tr_(T::zuruecksetzen), QStringLiteral("Eins")); // still the loaded table
    int veroeffentlicht = 0;
    QObject::connect(z.get(), &Zustand::geaendert, abschnitt.get(), [&] { ++veroeffentlicht; });
    QTest::mouseClick(finden<QPushButton>(abschnitt.get(), "neuEinlesen"), Qt::LeftButton);
    // At least one announcement is required, since views redraw their texts on it; the exact
    // number is left open.
    EXPECT_GE(veroeffentlicht, 1);
    EXPECT_EQ(tr_(T::zuruecksetzen), QStringLiteral("Zwei"));
    EXPECT_EQ(gespeichert("sprache").toString(), QStringLiteral("zz")); // no setting touched
}

TEST_F(DarstellungTest, AktualisierungsoptionUndInfofenster)
{
    std::unique_ptr<QWidget> abschnitt(aktualisierungAbschnitt(*z, nullptr));
    auto* option = finden<QCheckBox>(abschnitt.get(), "beimStartPruefen");
    ASSERT_TRUE(option);
    EXPECT_FALSE(option->isChecked());
    EXPECT_EQ(option->text(), QStringLiteral("Beim Start nach Updates suchen"));
    EXPECT_EQ(option->toolTip(), T::fragtBeimStartEinmal);
    option->click();
    warten();
    EXPECT_EQ(gespeichert("beimStartPruefen").toBool(), true);
    // Changes the setting behind the check box to prove that the box follows it.
    Fenstereinstellungen::sitzung().setBeimStartPruefen(false);
    warten();
    EXPECT_FALSE(option->isChecked());

    auto* nachsehen = finden<QPushButton>(abschnitt.get(), "jetztNachsehen");
    EXPECT_EQ(ansichtpruefung::offenesInfofenster(), nullptr);
    QTest::mouseClick(nachsehen, Qt::LeftButton);
    QWidget* fenster = ansichtpruefung::offenesInfofenster();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(fenster->objectName(), QStringLiteral("quillo-info"));
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Über Quillo"));
    // A second click brings the same window forward.
    QTest::mouseClick(nachsehen, Qt::LeftButton);
    // Comparing the pointers shows that the window was reused and not closed and opened again.
    EXPECT_EQ(ansichtpruefung::offenesInfofenster(), fenster);
    int zahl = 0;
    // Counts the top-level windows by name, which also finds a duplicate that offenesInfofenster
    // might not return.
    for (QWidget* w : QApplication::topLevelWidgets())
        zahl += w->objectName() == QLatin1String("quillo-info") ? 1 : 0;
    EXPECT_EQ(zahl, 1);

    // An application hosting the about window itself is asked instead.
    int gefragt = 0;
    Infoaufruf::setzen([&](Zustand&) { ++gefragt; });
    QTest::mouseClick(nachsehen, Qt::LeftButton);
    // The normal handler is put back at once, because the lambda refers to a local counter that
    // ends with this test.
    Infoaufruf::setzen(&Infofenster::oeffnen);
    EXPECT_EQ(gefragt, 1);
    // The handler set by the application took the click, so the existing window is the same as
    // before.
    EXPECT_EQ(ansichtpruefung::offenesInfofenster(), fenster);
}

} // namespace
