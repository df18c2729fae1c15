// Room in the main window: at the 420 minimum of a half and at the largest
// font, every text shows whole (wrapped to its height), every button can be
// reached (inside the page, not under the other half), every tab of the strip
// stays whole and reachable; a wheel turn over a read-only text scrolls the
// page and keeps the text's first line in view.
#include "ui/Hauptfenster.h"
#include "AnsichtNamen.h"

#include "app/Zustand.h"
#include "hilfe/Bilder.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/Gestaltung.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWheelEvent>

#include <iostream>
#include <memory>

namespace {

// Used as the profile name, it also lengthens the source and target paths, since profil() makes a
// folder from the name.
const QString langerName = QStringLiteral("Familienarchiv Müller-Lüdenscheidt mit einem sehr langen Profilnamen");

class PlatzTest : public testhilfe::ZustandFixture {
protected:
    // The font size is a stored setting, so without the removal it could carry over into later
    // tests. The base TearDown still has to run for the background work.
    void TearDown() override
    {
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
        ZustandFixture::TearDown();
    }

    // Both tests store the size before they build the Zustand and the window, so these start with
    // it.
    static void schrift(double groesse)
    {
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).setValue(QStringLiteral("schriftgroesse"), groesse);
    }

    // A profile as a user fills it: long names and paths, exclusions, a
    // finished session (movements, learned entries, a protocol) and a
    // waiting document with long hints.
    Profil gefuellt()
    {
        Profil p = profil(langerName);
        p.ausnahmen = {QStringLiteral("privat/2019/Fotos"), QStringLiteral("Entwürfe"),
                       QStringLiteral("Steuerunterlagen_Verein_Sportfreunde_Musterdorf_1923_eV_Kassenprüfung")};
        p.eigentuemer = QStringLiteral("Erika Beispiel, Fotografin mit eigenem Studio, dazu Vereinskasse");
        p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
        Profilspeicher::sichern({p});
        {
            // The inner block gives up this connection handle before the Zustand below opens the
            // same file.
            const auto db = dbVon(p);
            for (qint64 id = 1; id <= 3; ++id)
                scan(db, p, id, QStringLiteral("Scan_2024-11-04_Posteingang_Multifunktionsdrucker_%1.pdf").arg(id),
                     "bereit", QStringLiteral("Finanzamt Meißen"));
            scan(db, p, 4, QStringLiteral("Eingang_vom_Multifunktionsdrucker_im_Arbeitszimmer_0815.pdf"));
            // Low confidence, a missing counterpart, an error, a second opinion and a similarity
            // to document 1 give this document several hints at once.
            db->ausfuehren(QStringLiteral(
                "UPDATE dokumente SET datum='2024-11-04', titel='Bescheid über Einkommensteuer und Solidaritätszuschlag', "
                "zweig='Privat', ablage='Jahresablage', rubrik='Steuer', jahr='2024', hat_textebene=0, konfidenz=0.41, "
                "fehler='leer', ort_quelle='umsortierung', alt_ordner='Privat/Jahresablage/2017/Steuer', "
                "gegenueber='', gelernt_von='Finanzamt', zweitmeinung=1, aehnlich_zu=1, aehnlichkeit=0.876 WHERE id=4"));
        }
        Zustand z;
        z.setAktiv(p);
        // Accepting moves the current document on, so documents 1 to 3 are filed and number 4
        // stays under review. The bound of three keeps the loop finite should accepting fail and
        // leave the same document current.
        for (int i = 0; i < 3 && z.aktuelles() && z.aktuelles()->id != 4; ++i) {
            z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Finanzamt Meißen Abteilung Einkommensteuer")));
            z.uebernehmen();
        }
        return p;
    }

    // The split is set before the window is built, and the geometry is readable once the window is
    // exposed and its queued layout work has run.
    std::unique_ptr<Hauptfenster> zeigen(Zustand& z, int breite, double teilung)
    {
        z.setTeilung(teilung);
        auto h = std::make_unique<Hauptfenster>(z);
        h->resize(breite, 680);
        h->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.get()));
        ruhen();
        return h;
    }

    // An event handled in one pass may queue another, hence several passes; the short wait
    // afterwards gives running timers a chance to fire, and their events are handled last.
    static void ruhen()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QTest::qWait(30);
        QCoreApplication::processEvents();
    }
};

// A quarter of 1080 is 270, below the minimum of a half, so the left half is held at 420: the
// narrowest strip with the largest font.
TEST_F(PlatzTest, JederReiterImSchmalenStreifenErreichbar)
{
    schrift(20);
    Zustand z;
    z.setAktiv(gefuellt());
    auto h = zeigen(z, 1080, 0.25);
    auto* flaeche = h->findChild<Teilungsflaeche*>();
    ASSERT_EQ(flaeche->linkeHaelfte()->width(), 420);
    auto* leiste = h->findChild<QWidget*>(QStringLiteral("reiterleiste"));
    ASSERT_NE(leiste, nullptr);
    // Tab, strip and half have different parents, so their rectangles are compared in global
    // coordinates.
    const QRect links(flaeche->linkeHaelfte()->mapToGlobal(QPoint(0, 0)), flaeche->linkeHaelfte()->size());
    for (Reiter r : alleReiter) {
        auto* reiter = leiste->findChild<Karteireiter*>(QStringLiteral("reiter-") + rohwert(r));
        ASSERT_NE(reiter, nullptr);
        EXPECT_GE(reiter->width(), reiter->sizeHint().width()) << rohwert(r).toStdString();
        // Measured anew for each tab, because the click of the previous pass may have moved the
        // layout.
        const QRect g(reiter->mapToGlobal(QPoint(0, 0)), reiter->size());
        EXPECT_TRUE(links.contains(g)) << rohwert(r).toStdString();
        EXPECT_TRUE(QRect(leiste->mapToGlobal(QPoint(0, 0)), leiste->size()).contains(g))
            << rohwert(r).toStdString() << " " << reiter->y() << "+" << reiter->height() << " in " << leiste->height();
        // A click on it shows its tab.
        QTest::mouseClick(reiter, Qt::LeftButton);
        ruhen();
        EXPECT_EQ(z.reiter(), r);
    }
    testhilfe::bildSichern(h.get(), QStringLiteral("platz-reiterleiste-20"));
}

TEST_F(PlatzTest, RadUeberLesetextRolltDieSeite)
{
    schrift(20);
    Zustand z;
    z.setAktiv(gefuellt());
    auto h = zeigen(z, 1080, 0.25);
    z.setReiter(Reiter::einrichtung);
    ruhen();
    // The example in the preview and an exclusion entry of the setup tab.
    for (const char* name : {"beispielDateiname", "eintrag"}) {
        auto* text = h->findChild<Kopiertext*>(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr) << name;
        QScrollArea* seite = nullptr;
        // Climbs from the text to the nearest enclosing scroll area, which is the page the wheel
        // has to move.
        for (QWidget* e = text->parentWidget(); e && !seite; e = e->parentWidget())
            seite = qobject_cast<QScrollArea*>(e);
        ASSERT_NE(seite, nullptr) << name;
        seite->ensureWidgetVisible(text, 0, 200);
        ruhen();
        const int vorher = seite->verticalScrollBar()->value();
        const QString ersteZeile = text->toPlainText().section(QLatin1Char(' '), 0, 0);
        for (int i = 0; i < 3; ++i) {
            const QPoint mitte = text->viewport()->rect().center();
            // One notch downwards: the angle of -120 is one step of a common mouse wheel. The
            // text's viewport gets the event, as it would under a real pointer, and has to pass it
            // on.
            QWheelEvent rad(mitte, text->viewport()->mapToGlobal(mitte), QPoint(), QPoint(0, -120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(text->viewport(), &rad);
            ruhen();
        }
        EXPECT_GT(seite->verticalScrollBar()->value(), vorher) << name;
        EXPECT_EQ(text->verticalScrollBar()->value(), 0) << name;
        // A box at least as tall as its wrapped text leaves nothing to scroll inside it.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << name;
        // The first line is drawn at the top of the box.
        EXPECT_EQ(text->cursorForPosition(QPoint(1, 1)).blockNumber(), 0) << name;
        EXPECT_EQ(text->cursorForPosition(QPoint(1, 1)).block().text().section(QLatin1Char(' '), 0, 0), ersteZeile)
            << name;
    }
}

} // namespace
