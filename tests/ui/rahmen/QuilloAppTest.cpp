/*
 * Builds the complete application object and drives it through its menu actions, then compares the
 * Zustand, the windows and the stored settings with the expected result. Actions and widgets are
 * looked up by object name, which stays the same when the language changes their texts. Views are
 * replaced through posted events, so the tests process events between an action and a look at the
 * view. The chosen language and its text file outlive the application object, so the fixture
 * clears them after each test.
 */
#include "ui/rahmen/QuilloApp.h"
#include "ui/AnsichtNamen.h"
#include "ui/rahmen/InfoAnsicht.h"
#include "ui/basis/Karteireiter.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/rahmen/Hauptfenster.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

class QuilloAppTest : public testhilfe::ZustandFixture {
protected:
    void TearDown() override
    {
        // Setting and text file go first and the reload comes last, so that the session's language
        // is read anew without either of them.
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        s.remove(QStringLiteral("sprache"));
        s.remove(QStringLiteral("AppleLanguages"));
        s.sync();
        // Only some tests write this file; removing one that does not exist just returns false.
        QFile::remove(QDir(Sprache::eigenerOrdner()).filePath(QStringLiteral("xx.json")));
        Sprache::sitzung().neuLaden();
        ZustandFixture::TearDown();
    }

    // Gives null for an unknown name. The table test below asserts the names it uses; the other
    // tests rely on them.
    static QAction* befehl(QuilloApp& app, const char* name)
    {
        return app.findChild<QAction*>(QString::fromLatin1(name));
    }
    static QStringList eintraege(QMenu* menue)
    {
        // Separators become "|", so comparing the list checks the order and the grouping of a menu
        // as well as its entries.
        QStringList namen;
        for (QAction* a : menue->actions())
            namen << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return namen;
    }
    static Teilungsflaeche* flaeche(QuilloApp& app)
    {
        // Looked up anew on each call, because the window's content can be rebuilt, as it is after
        // a change of language.
        return app.hauptfenster()->findChild<Teilungsflaeche*>(QStringLiteral("teilung"));
    }
};

TEST_F(QuilloAppTest, FensterUndMenues)
{
    QuilloApp app;
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(QUILLO_VERSION));
    // With an empty version macro the comparison above would pass with two empty strings.
    EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());
    QMainWindow* haupt = app.hauptfenster();
    EXPECT_EQ(haupt->objectName(), QStringLiteral("haupt"));
    EXPECT_EQ(haupt->windowTitle(), T::quillo);
    // The minimum sits on the central widget, so it holds for the content without the window's
    // frame.
    EXPECT_EQ(haupt->centralWidget()->minimumSize(), QSize(1080, 680));

    const QList<QAction*> menues = haupt->menuBar()->actions();
    // An ASSERT, because the lines below index the list up to 2.
    ASSERT_EQ(menues.size(), 3);
    EXPECT_EQ(eintraege(menues[0]->menu()), (QStringList{"neuesProfil", "|", "beenden"}));
    EXPECT_EQ(eintraege(menues[1]->menu()), (QStringList{"reiter-einrichtung", "reiter-ablauf", "reiter-pruefen",
                                                          "reiter-protokoll", "|", "haelftenGleich"}));
    EXPECT_EQ(menues[2]->menu()->actions().last()->objectName(), QStringLiteral("ueberQuillo"));

    // An empty key sequence states that the action has no shortcut.
    const struct {
        const char* name;
        QString text;
        QKeySequence kuerzel;
    } befehle[] = {
        {"neuesProfil", T::neuesProfil, QKeySequence(QStringLiteral("Ctrl+N"))},
        {"reiter-einrichtung", T::einrichtung, QKeySequence(QStringLiteral("Ctrl+1"))},
        {"reiter-ablauf", T::ablauf, QKeySequence(QStringLiteral("Ctrl+2"))},
        {"reiter-pruefen", T::pruefen, QKeySequence(QStringLiteral("Ctrl+3"))},
        {"reiter-protokoll", T::protokoll, QKeySequence(QStringLiteral("Ctrl+4"))},
        {"haelftenGleich", T::haelftenGleichGross, QKeySequence(QStringLiteral("Ctrl+0"))},
        {"ueberQuillo", T::ueberQuillo, QKeySequence()},
    };
    for (const auto& b : befehle) {
        QAction* a = befehl(app, b.name);
        ASSERT_TRUE(a) << b.name;
        EXPECT_EQ(a->text(), b.text) << b.name;
        EXPECT_EQ(a->shortcut(), b.kuerzel) << b.name;
        // This context lets a shortcut work from any window of the application; the about window
        // test below depends on it.
        EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << b.name;
    }
}

TEST_F(QuilloAppTest, ReiterBefehleUndHaelften)
{
    QuilloApp app;
    app.hauptfenster()->show();
    QCoreApplication::processEvents();
    Zustand& z = app.zustand();

    befehl(app, "reiter-pruefen")->trigger();
    EXPECT_EQ(z.reiter(), Reiter::pruefen);
    QCoreApplication::processEvents();
    // A QPointer turns null when the view is deleted. A rebuilt view therefore fails the
    // comparison below even if it lands at the same address.
    QPointer<QWidget> ansicht = flaeche(app)->ansicht();
    EXPECT_EQ(ansicht->objectName(), ansichtName(Reiter::pruefen));
    // Again: nothing changes, the view is not rebuilt.
    befehl(app, "reiter-pruefen")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(flaeche(app)->ansicht(), ansicht.data());

    // Ctrl+0 sets exactly 0.5 and stores it, also when it already is 0.5.
    z.setTeilung(0.3);
    // Created after the move to 0.3, so it counts just the two commands: 0.3 to 0.5, then 0.5 to
    // 0.5.
    QSignalSpy teilung(&z, &Zustand::teilungGeaendert);
    befehl(app, "haelftenGleich")->trigger();
    befehl(app, "haelftenGleich")->trigger();
    EXPECT_EQ(z.teilung(), 0.5);
    EXPECT_EQ(teilung.count(), 2);
    // Read through a separate QSettings object, so the value must have been stored and not just
    // held in z.
    EXPECT_EQ(QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).value(QStringLiteral("teilung")).toDouble(),
              0.5);
}

TEST_F(QuilloAppTest, NeuesProfilZeigtEinrichtung)
{
    QuilloApp app;
    app.hauptfenster()->show();
    QCoreApplication::processEvents();
    Zustand& z = app.zustand();
    QPointer<QWidget> ansicht = flaeche(app)->ansicht();

    // Already on the setup tab: only the profile changes.
    befehl(app, "neuesProfil")->trigger();
    // The test starts without profiles, so one command leaves exactly one; front() below needs the
    // list to be filled.
    ASSERT_EQ(z.profile().size(), 1);
    ASSERT_TRUE(z.aktiv());
    EXPECT_EQ(z.aktiv()->id, z.profile().front().id);
    EXPECT_TRUE(QFile::exists(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json"))));
    QCoreApplication::processEvents();
    // The same widget is still there, so adding a profile did not rebuild the view.
    EXPECT_EQ(flaeche(app)->ansicht(), ansicht.data());

    // The second run starts from another tab, so the command has to switch back to the setup tab.
    // The new profile is added at the end of the list and becomes active.
    z.setReiter(Reiter::protokoll);
    befehl(app, "neuesProfil")->trigger();
    EXPECT_EQ(z.profile().size(), 2);
    EXPECT_EQ(z.aktiv()->id, z.profile().back().id);
    EXPECT_EQ(z.reiter(), Reiter::einrichtung);
}

TEST_F(QuilloAppTest, InfofensterEinmaligUndKuerzelAusJedemFenster)
{
    QuilloApp app;
    app.hauptfenster()->show();
    EXPECT_FALSE(app.infofenster());
    befehl(app, "ueberQuillo")->trigger();
    // A QPointer, since closing the main window at the end may delete this window.
    QPointer<QWidget> info = app.infofenster();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->objectName(), QStringLiteral("quillo-info"));
    EXPECT_EQ(info->windowTitle(), T::ueberQuillo);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->isWindow());
    // This constraint ties the window to the size its layout asks for, so the user cannot resize
    // it.
    EXPECT_EQ(info->layout()->sizeConstraint(), QLayout::SetFixedSize);
    befehl(app, "ueberQuillo")->trigger();
    EXPECT_EQ(app.infofenster(), info.data());
    // The setup tab's "Jetzt nachsehen" opens this same window, not a second one.
    Infofenster::oeffnen(app.zustand());
    EXPECT_EQ(app.infofenster(), info.data());
    EXPECT_TRUE(info->findChild<InfoAnsicht*>());
    const QWidgetList fenster = QApplication::topLevelWidgets();
    // Counts across the whole application, which would also reveal a second window that
    // infofenster() does not return.
    EXPECT_EQ(std::count_if(fenster.begin(), fenster.end(),
                            [](QWidget* w) { return w->objectName() == u"quillo-info" && w->isVisible(); }),
              1);

    // The tab shortcuts also work while the about window is the active one.
    QApplication::setActiveWindow(info);
    // Shortcuts are matched against the active window, so the key press has to wait for the
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(info));
    QTest::keyClick(info, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(app.zustand().reiter(), Reiter::protokoll);

    // Closing the main window ends the program and closes the about window.
    QSignalSpy ende(&app, &QuilloApp::beenden);
    app.hauptfenster()->close();
    EXPECT_EQ(ende.count(), 1);
    // Processes a deletion requested by the close. Both outcomes pass below: the window is gone or
    // merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(info.isNull() || !info->isVisible());
}

TEST_F(QuilloAppTest, TexteFolgenDerSprache)
{
    // The keys are the built-in German texts and the values their translations, which is the form
    // of a language file.
    const QJsonObject texte{{T::quillo, QStringLiteral("Kwillo")},
                            {T::ueberQuillo, QStringLiteral("About & more")},
                            {T::pruefen, QStringLiteral("Check")},
                            {QStringLiteral("Hilfe"), QStringLiteral("Help")}};
    ASSERT_TRUE(testhilfe::schreiben(QDir(Sprache::eigenerOrdner()).filePath(QStringLiteral("xx.json")),
                                     QJsonDocument(texte).toJson()));
    QuilloApp app;
    app.hauptfenster()->show();
    befehl(app, "ueberQuillo")->trigger();
    QCoreApplication::processEvents();

    Sprache::gewaehlteKennung(QStringLiteral("xx"));
    // The switch rebuilds the content through events that can post further ones, hence two rounds.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.hauptfenster()->windowTitle(), QStringLiteral("Kwillo"));
    EXPECT_EQ(app.hauptfenster()->objectName(), QStringLiteral("haupt"));
    EXPECT_EQ(app.infofenster()->windowTitle(), QStringLiteral("About & more"));
    EXPECT_EQ(app.infofenster()->objectName(), QStringLiteral("quillo-info"));
    // In a menu a single "&" marks the access key, so a literal one is doubled; the window title
    // above shows it as it is.
    EXPECT_EQ(befehl(app, "ueberQuillo")->text(), QStringLiteral("About && more"));
    EXPECT_EQ(befehl(app, "reiter-pruefen")->text(), QStringLiteral("Check"));
    EXPECT_EQ(app.hauptfenster()->menuBar()->actions()[2]->text(), QStringLiteral("Help"));
    // The content was rebuilt with the new language.
    auto* titel = app.hauptfenster()->findChild<QLabel*>(QStringLiteral("titel"));
    // Looked up only after the switch, since an earlier pointer could belong to the replaced
    // content.
    ASSERT_TRUE(titel);
    EXPECT_EQ(titel->text(), QStringLiteral("Kwillo"));
    auto* leiste = app.hauptfenster()->findChild<Reiterleiste*>(QStringLiteral("reiterleiste"));
    EXPECT_EQ(leiste->reiter(Reiter::pruefen)->titel(), QStringLiteral("Check"));
}

// The texts Qt draws itself (choosers, context menus) follow the interface
// language and switch with it.
TEST_F(QuilloAppTest, QtEigeneTexteInDerSprache)
{
    // A function, not a stored string, so each call asks the translators installed at that moment.
    // Without a translation Qt returns the English source text.
    const auto qtText = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    // Chosen before the application exists, so its constructor has to load the matching Qt texts.
    Sprache::gewaehlteKennung(QStringLiteral("de"));
    {
        QuilloApp app;
        EXPECT_EQ(qtText(), QStringLiteral("Suchen in:"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

        ASSERT_TRUE(testhilfe::schreiben(QDir(Sprache::eigenerOrdner()).filePath(QStringLiteral("xx.json")),
                                         QJsonDocument(QJsonObject{{T::quillo, QStringLiteral("Kwillo")}}).toJson()));
        Sprache::gewaehlteKennung(QStringLiteral("xx")); // a language Qt has no texts for
        // The German texts have to be taken out on the switch, or they would stay in use for a
        // language that has none.
        EXPECT_EQ(qtText(), QStringLiteral("Look in:"));
        Sprache::gewaehlteKennung(QStringLiteral("de"));
        EXPECT_EQ(qtText(), QStringLiteral("Suchen in:"));
    }
    EXPECT_EQ(qtText(), QStringLiteral("Look in:")); // gone with the application
}

} // namespace
