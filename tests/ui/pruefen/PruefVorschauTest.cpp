/*
 * Drives the document preview with real PDF files and database rows. The fixture saves a profile,
 * inserts rows and writes the matching files, and only then does a test build a Zustand, activate
 * the profile and create the widget on it. From there the test changes the Zustand or clicks a
 * button, waits until the expected file is displayed, lets pending events run and reads labels,
 * colours and zoom. Loading needs the event loop, so reading the widgets without that wait would
 * see the previous document.
 */
#include "ui/pruefen/PruefVorschau.h"

#include "hilfe/Bilder.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/pruefen/PDFAnsicht.h"
#include "ui/pruefen/PruefAnsicht.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QSplitter>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

namespace {

class PruefVorschauTest : public testhilfe::ZustandFixture {
protected:
    Profil vorschauprofil()
    {
        Profil p = profil(QStringLiteral("V"));
        // The list holds just this profile and is saved before a test builds its Zustand.
        Profilspeicher::sichern({p});
        return p;
    }
    // A waiting document whose file is a PDF of `seiten` pages.
    static void pdfDokument(const std::shared_ptr<Datenbank>& db, const Profil& p, qint64 id, const QString& name,
                            int seiten, const char* status = "bereit")
    {
        // The row and the file must carry the same name: the tests wait for p.quelle + "/" + name,
        // which is where the file is written below.
        scan(db, p, id, name, status);
        QList<QStringList> inhalt;
        // One inner list becomes one page, so "partner.pdf" with 2 pages holds "partner.pdf, Seite
        // 1" and "partner.pdf, Seite 2".
        for (int i = 1; i <= seiten; ++i)
            inhalt.append({QStringLiteral("%1, Seite %2").arg(name).arg(i)});
        // A fatal assertion leaves only this helper, which is why it returns void; the calling
        // test goes on.
        ASSERT_TRUE(testhilfe::schreiben(p.quelle + QLatin1Char('/') + name, testhilfe::textPdf(inhalt)));
    }
    static void laufen()
    {
        // Handling one event can post others, so a single pass may end before the labels are up to
        // date.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static bool geladen(const PruefVorschau& v, const QString& pfad)
    {
        // Waits up to ten seconds for the path, not for pages: it also succeeds for kaputt.pdf,
        // which ends with 0 pages. Page counts need their own check.
        return QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return v.pdfAnsicht()->gezeigt() == pfad;
            },
            10000);
    }
    static QString seitenzeile(const PruefVorschau& v)
    {
        // A hidden label reads as an empty string, so comparing with QString() means "no page line
        // to be seen". Visibility is asked relative to the preview and so does not depend on the
        // window being on screen.
        auto* l = v.findChild<QLabel*>(QStringLiteral("seiten"));
        return l->isVisibleTo(&v) ? l->text() : QString();
    }
};

TEST_F(PruefVorschauTest, LeerOhneDokument)
{
    vorschauprofil();
    // No setAktiv follows, so there is no document to choose. The widget is never shown either,
    // hence isVisibleTo instead of isVisible.
    Zustand z;
    PruefVorschau v(z);
    laufen();
    EXPECT_TRUE(v.findChild<QWidget*>(QStringLiteral("leer"))->isVisibleTo(&v));
    EXPECT_FALSE(v.findChild<QWidget*>(QStringLiteral("anzeige"))->isVisibleTo(&v));
    EXPECT_FALSE(PruefVorschau::dateiFuer(z));
    auto* leer = v.findChild<Leerflaeche*>(QStringLiteral("leer"));
    EXPECT_EQ(leer->titel()->text(), QStringLiteral("Keine Vorschau"));
    EXPECT_EQ(leer->symbol()->property("symbol").toString(), QStringLiteral("doc.text.magnifyingglass"));
}

TEST_F(PruefVorschauTest, SeitenzeileUndBreitensymbol)
{
    const Profil p = vorschauprofil();
    {
        const auto db = dbVon(p);
        pdfDokument(db, p, 1, QStringLiteral("eine.pdf"), 1);
        pdfDokument(db, p, 2, QStringLiteral("fuenf.pdf"), 5);
        scan(db, p, 3, QStringLiteral("kaputt.pdf")); // not a PDF
    }
    Zustand z;
    z.setAktiv(p);
    PruefVorschau v(z);
    v.resize(500, 700);
    v.show();
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/eine.pdf")));
    laufen();
    EXPECT_EQ(seitenzeile(v), QStringLiteral("1 Seite"));

    // Steps through the rows in the order of their ids: eine.pdf, fuenf.pdf, then kaputt.pdf.
    z.weiter(QStringLiteral("weiter"));
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/fuenf.pdf")));
    laufen();
    EXPECT_EQ(seitenzeile(v), QStringLiteral("Seite 1 von 5"));
    auto pdf = [&] { return v.pdfAnsicht()->pdfView(); };
    // The navigator counts pages from 0, so jump(1) must read "Seite 2 von 5". Passing the current
    // zoom back changes the page alone.
    pdf()->pageNavigator()->jump(1, QPointF(), pdf()->pageNavigator()->currentZoom());
    laufen();
    EXPECT_EQ(seitenzeile(v), QStringLiteral("Seite 2 von 5"));

    // The fit symbol: primary while fitting, secondary after another zoom, primary after its own button.
    auto farbe = [&] {
        return v.findChild<QToolButton*>(QStringLiteral("breite"))->property("symbolfarbe").value<QColor>();
    };
    EXPECT_EQ(farbe(), Farbe::primaer(&v));
    for (const char* knopf : {"groesser", "kleiner", "ganz"}) {
        // Each round first returns to fitting the width, so the three zoom buttons start from the
        // same state. In the first round the width already fits, and the click must leave it that
        // way.
        v.findChild<QToolButton*>(QStringLiteral("breite"))->click();
        laufen();
        EXPECT_EQ(farbe(), Farbe::primaer(&v)) << knopf;
        v.findChild<QToolButton*>(QString::fromLatin1(knopf))->click();
        laufen();
        EXPECT_EQ(farbe(), Farbe::sekundaer(&v)) << knopf;
        EXPECT_FALSE(v.steuerung()->passtBreite());
    }
    // The scale chosen stays when the next document comes.
    v.findChild<QToolButton*>(QStringLiteral("groesser"))->click();
    // Read before moving on, as the view must show exactly this factor once the next document is
    // there, even one without pages.
    const double mass = pdf()->zoomFactor();

    z.weiter(QStringLiteral("weiter"));
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/kaputt.pdf")));
    laufen();
    EXPECT_EQ(seitenzeile(v), QString());
    EXPECT_EQ(v.steuerung()->seiten(), 0);
    EXPECT_DOUBLE_EQ(pdf()->zoomFactor(), mass);
}

TEST_F(PruefVorschauTest, BannerStattSeitenzeile)
{
    const Profil p = vorschauprofil();
    {
        const auto db = dbVon(p);
        // The partner is "erledigt", so the document shown first is the waiting one with id 2,
        // although id 1 is lower.
        pdfDokument(db, p, 1, QStringLiteral("partner.pdf"), 2, "erledigt");
        pdfDokument(db, p, 2, QStringLiteral("dokument.pdf"), 4);
        // Makes row 1 the partner of row 2; setPartnerZeigen(true) then switches the preview from
        // dokument.pdf to partner.pdf.
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET aehnlich_zu=1, aehnlichkeit=0.93 WHERE id=2"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefVorschau v(z);
    v.resize(500, 700);
    v.show();
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/dokument.pdf")));
    laufen();
    EXPECT_EQ(seitenzeile(v), QStringLiteral("Seite 1 von 4"));
    z.setPartnerZeigen(true);
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/partner.pdf")));
    laufen();
    EXPECT_TRUE(v.findChild<QWidget*>(QStringLiteral("banner"))->isVisibleTo(&v));
    EXPECT_EQ(seitenzeile(v), QString());
    // Only the picture needs this pause; no check depends on it.
    QTest::qWait(500);
    testhilfe::bildSichern(&v, QStringLiteral("pruefen-vorschau-partner"));

    // The partner's row gone: the document's own file, the banner stays while asked for.
    dbVon(p)->ausfuehren(QStringLiteral("DELETE FROM dokumente WHERE id=1"));
    // The row was deleted through the test's own handle, past the Zustand, so it has to be told to
    // read again. partnerZeigen stays set meanwhile, which keeps the banner.
    z.aktualisieren();
    ASSERT_TRUE(geladen(v, p.quelle + QStringLiteral("/dokument.pdf")));
    laufen();
    EXPECT_TRUE(v.findChild<QWidget*>(QStringLiteral("banner"))->isVisibleTo(&v));
    // The button has to reset the Zustand, not just hide the banner; the page line then comes back
    // for the document's own 4 pages.
    v.findChild<QPushButton*>(QStringLiteral("zurueck"))->click();
    laufen();
    EXPECT_FALSE(z.partnerZeigen());
    EXPECT_EQ(seitenzeile(v), QStringLiteral("Seite 1 von 4"));
}

// Both halves side by side with a real multi-page PDF, for looking at them.
TEST_F(PruefVorschauTest, BilderDesPruefreiters)
{
    Profil p = vorschauprofil();
    {
        const auto db = dbVon(p);
        const QString name = QStringLiteral("2023-11-02 Scan Finanzamt Musterstadt Einkommensteuerbescheid für das "
                                            "Jahr 2022 mit Anlagen und Erläuterungen.pdf");
        scan(db, p, 1, name, "bereit", QStringLiteral("Finanzamt Musterstadt"),
             QStringLiteral("Eingang/Steuer/Bescheide"));
        QList<QStringList> seiten;
        for (int i = 1; i <= 4; ++i)
            seiten.append({QStringLiteral("Finanzamt Musterstadt"), QStringLiteral("Bescheid für 2022 über Einkommensteuer"),
                           QStringLiteral("Seite %1 von 4").arg(i), QStringLiteral("Festgesetzt werden 1.234,00 €")});
        // The folder must match the one given to scan above. pdfDokument does not fit here, since
        // it writes straight into p.quelle.
        ASSERT_TRUE(testhilfe::schreiben(p.quelle + QStringLiteral("/Eingang/Steuer/Bescheide/") + name,
                                         testhilfe::textPdf(seiten)));
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET datum='2023-11-02', titel='Einkommensteuerbescheid 2022', "
                                      "zweig='Privat', ablage='Jahresablage', rubrik='Steuer', jahr='2023', "
                                      "konfidenz=0.876, hat_textebene=0, zweitmeinung=1 WHERE id=1"));
    }
    Zustand z;
    z.setAktiv(p);
    // Declared after z and therefore destroyed before it, together with its two children, which
    // were built on z.
    QWidget fenster;
    auto* reihe = new QHBoxLayout(&fenster);
    reihe->setContentsMargins(0, 0, 0, 0);
    auto* a = new PruefAnsicht(z, &fenster);
    auto* v = new PruefVorschau(z, &fenster);
    // Equal stretch gives both halves the same share of the width as far as their minimum sizes
    // allow.
    reihe->addWidget(a, 1);
    reihe->addWidget(v, 1);
    fenster.resize(1280, 860);
    fenster.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->pdfAnsicht()->dokument() != nullptr; }, 10000));
    QTest::qWait(300); // pages render in the background
    testhilfe::bildSichern(&fenster, QStringLiteral("pruefen-reiter"));
    fenster.resize(900, 700);
    // The new width means a new layout and newly rendered pages, so the second picture needs a
    // wait of its own.
    QTest::qWait(300);
    testhilfe::bildSichern(&fenster, QStringLiteral("pruefen-reiter-schmal"));
    EXPECT_EQ(v->steuerung()->seiten(), 4);
}

} // namespace
