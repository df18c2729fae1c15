// Pictures of the about window and of the setup sections in English, written
// when QUILLO_BILDER names a folder.
#include "ui/einrichtung/Darstellung.h"
#include "ui/rahmen/InfoAnsicht.h"
#include "ui/basis/UnterstuetzungBlock.h"

#include "app/Zustand.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "ui/rahmen/Aktualisierung.h"
#include "ui/basis/Fenstereinstellungen.h"

#include "hilfe/Bilder.h"
#include "hilfe/FakeVersionsserver.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Version, address, resource folder and language are process-wide: they are set before the Zustand
// and the widgets are built, and put back in the last lines.
TEST(Einstellungsbilder, InfoFensterUndAbschnitteAufEnglisch)
{
    testhilfe::FakeVersionsserver::vertrauen();
    testhilfe::FakeVersionsserver server;
    server.setzen({200, R"({"version":"1.4.2"})"});
    Aktualisierung::fuerTestsSetzen(server.adresse(), 3000);
    // The resources are looked for in the folder "resources" beside the program file named by
    // QUILLO_BINARY.
    Ressourcen::fuerTestsSetzen(
        QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath()).filePath(QStringLiteral("resources")));
    // Lower than the 1.4.2 the server offers, so the first check must find a newer version.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    Sprache::gewaehlteKennung(QStringLiteral("en"));

    Zustand z;
    {
        InfoAnsicht info(z);
        info.show();
        // Starts the check through the window's own button, so the window's own checker runs it.
        QTest::mouseClick(info.findChild<QWidget*>(QStringLiteral("suchen")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !info.aktualisierung().laeuft(); }, 8000));
        // Lets the window take over the outcome before the picture is made.
        QTest::qWait(20);
        ASSERT_TRUE(info.aktualisierung().ergebnis().has_value());
        EXPECT_EQ(info.aktualisierung().ergebnis()->art, Aktualisierung::Ergebnis::Art::neuereDa);
        testhilfe::bildSichern(&info, QStringLiteral("info-en-neuere"));

        // The same window goes from one outcome to the other, so the new text must replace the old
        // one.
        server.setzen({404, "{}"});
        QTest::mouseClick(info.findChild<QWidget*>(QStringLiteral("suchen")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !info.aktualisierung().laeuft(); }, 8000));
        QTest::qWait(20);
        EXPECT_EQ(info.aktualisierung().ergebnis()->art, Aktualisierung::Ergebnis::Art::fehlgeschlagen);
        testhilfe::bildSichern(&info, QStringLiteral("info-en-fehlgeschlagen"));
    }
    {
        QWidget seite;
        seite.setObjectName(QStringLiteral("einstellungen"));
        auto* l = new QVBoxLayout(&seite);
        l->setContentsMargins(20, 20, 20, 20);
        l->setSpacing(20);
        l->addWidget(darstellungAbschnitt(z, &seite));
        l->addWidget(spracheAbschnitt(z, &seite));
        l->addWidget(aktualisierungAbschnitt(z, &seite));
        l->addWidget(unterstuetzungAbschnitt(z, &seite));
        seite.resize(640, seite.sizeHint().height());
        testhilfe::bildSichern(&seite, QStringLiteral("abschnitte-en"));
        // Wrapped texts need more height at 440 than at 640. heightForWidth returns -1 when the
        // layout has no such dependency, and then the size hint serves.
        seite.resize(440, seite.heightForWidth(440) > 0 ? seite.heightForWidth(440) : seite.sizeHint().height());
        testhilfe::bildSichern(&seite, QStringLiteral("abschnitte-en-schmal"));
    }
    // Withdraws the choice of English before the last window is built, as its texts are made on
    // construction.
    Sprache::gewaehlteKennung(QString());
    {
        Fenstereinstellungen::sitzung().setSchriftgroesse(18);
        InfoAnsicht info(z);
        testhilfe::bildSichern(&info, QStringLiteral("info-de-18pt"));
        // Removes the stored font size again, so that the 18 does not stay in the settings for
        // later runs.
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
    }

    QCoreApplication::setApplicationVersion(QString());
    Aktualisierung::fuerTestsSetzen(QUrl(), 0);
    Ressourcen::fuerTestsSetzen(QString());
    Sprache::sitzung().neuLaden();
}

} // namespace
