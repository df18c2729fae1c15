#include "ui/pruefen/PDFAnsicht.h"

#include "hilfe/PdfFixtures.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPdfDocument>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

class PDFAnsichtTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // A PDF of `seiten` A4 pages.
    QString pdf(const QString& name, int seiten)
    {
        QList<QStringList> inhalt;
        for (int i = 1; i <= seiten; ++i)
            inhalt.append({QStringLiteral("Seite %1").arg(i)});
        const QString pfad = dir.filePath(name);
        EXPECT_TRUE(testhilfe::schreiben(pfad, testhilfe::textPdf(inhalt)));
        return pfad;
    }
    static bool gezeigt(const PDFAnsicht& a, const QString& pfad)
    {
        return QTest::qWaitFor([&] { return a.gezeigt() == pfad; }, 10000);
    }
    // Waits for every background load and its queued result.
    static void alleLadungen()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static double pixelProPunkt() { return QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0; }
};

TEST(PDFSteuerung, Zoomleiter)
{
    const struct {
        double von, hoch, runter;
    } faelle[] = {
        {1.0, 1.25, 0.8},  {1.0005, 1.25, 0.8}, {0.9995, 1.25, 0.8}, {4.0, 4.0, 3.0},  {0.25, 0.4, 0.25},
        {0.1, 0.25, 0.25}, {5.0, 4.0, 4.0},     {0.7, 0.8, 0.65},    {1.3, 1.6, 1.25},
    };
    for (const auto& f : faelle) {
        EXPECT_DOUBLE_EQ(PDFSteuerung::stufeUeber(f.von), f.hoch) << f.von;
        EXPECT_DOUBLE_EQ(PDFSteuerung::stufeUnter(f.von), f.runter) << f.von;
    }
    // A view 824 wide showing a page 800 wide (at 1 pixel per point) gets 1.0.
    EXPECT_DOUBLE_EQ(PDFSteuerung::breitenmass(824, 800, 1.0), 1.0);
    EXPECT_EQ(PDFSteuerung::breitenmass(1, 800, 1.0), 0);
    EXPECT_EQ(PDFSteuerung::breitenmass(824, 1, 1.0), 0);
}

TEST(PDFSteuerung, OhneAnsichtGeschiehtNichts)
{
    PDFSteuerung s;
    s.groesser();
    s.kleiner();
    s.breiteSetzen();
    s.ganzeSeite();
    EXPECT_TRUE(s.passtBreite());
    s.standZeigen();
    EXPECT_EQ(s.seiten(), 0);
    EXPECT_EQ(s.seite(), 1);
}

TEST_F(PDFAnsichtTest, BreiteEinerSeiteBekannterGroesse)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 3);
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.resize(700, 600);
    ansicht.show();
    ansicht.setDatei(a);
    ASSERT_TRUE(gezeigt(ansicht, a));
    EXPECT_EQ(s.seiten(), 3);
    EXPECT_EQ(s.seite(), 1);
    const double seitenbreite = ansicht.dokument()->pagePointSize(0).width();
    ASSERT_NEAR(seitenbreite, 595, 1);

    // Resize so that the page at 100 % fills the visible width less 24 (the
    // scroll bar kept, so the visible width is known beforehand).
    ansicht.pdfView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QCoreApplication::processEvents();
    const int rand = ansicht.width() - ansicht.pdfView()->viewport()->width();
    ansicht.resize(qRound(seitenbreite * pixelProPunkt()) + 24 + rand, 600);
    QCoreApplication::processEvents();
    EXPECT_NEAR(ansicht.pdfView()->zoomFactor(), 1.0, 0.01);

    // A zoom step starts from the fitted scale and ends fit to width; a
    // resize then keeps the user's scale.
    s.groesser();
    EXPECT_FALSE(s.passtBreite());
    EXPECT_DOUBLE_EQ(ansicht.pdfView()->zoomFactor(), 1.25);
    ansicht.resize(400, 600);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(ansicht.pdfView()->zoomFactor(), 1.25);
    s.kleiner();
    s.kleiner();
    EXPECT_DOUBLE_EQ(ansicht.pdfView()->zoomFactor(), 0.8);

    // Back to fit to width: follows the narrower view.
    s.setPasstBreite(true);
    s.breiteSetzen();
    const double schmal = ansicht.pdfView()->zoomFactor();
    EXPECT_NEAR(schmal, (ansicht.pdfView()->viewport()->width() - 24) / (seitenbreite * pixelProPunkt()), 0.01);
    EXPECT_LT(schmal, 0.8);

    // The whole page fits both ways and leaves fit to width.
    s.ganzeSeite();
    EXPECT_FALSE(s.passtBreite());
    const QSizeF punkte = ansicht.dokument()->pagePointSize(0);
    const double z = ansicht.pdfView()->zoomFactor();
    EXPECT_LE(punkte.width() * pixelProPunkt() * z, ansicht.pdfView()->viewport()->width());
    EXPECT_LE(punkte.height() * pixelProPunkt() * z, ansicht.pdfView()->viewport()->height());
}

TEST_F(PDFAnsichtTest, NeuesDokumentZeigtSeineEigenenSeiten)
{
    // A white page with a line of text, and a page painted black all over.
    const QString hell = pdf(QStringLiteral("hell.pdf"), 1);
    const QString dunkel = dir.filePath(QStringLiteral("dunkel.pdf"));
    {
        QPdfWriter schreiber(dunkel);
        QPainter maler(&schreiber);
        maler.fillRect(QRect(QPoint(0, 0), QSize(schreiber.width(), schreiber.height())), Qt::black);
    }
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.resize(400, 500);
    ansicht.show();
    auto mitte = [&] {
        const QImage bild = ansicht.pdfView()->viewport()->grab().toImage();
        return bild.pixelColor(bild.width() / 2, bild.height() / 3).lightness();
    };
    ansicht.setDatei(hell);
    ASSERT_TRUE(gezeigt(ansicht, hell));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mitte() > 200; }, 5000));
    ansicht.setDatei(dunkel);
    ASSERT_TRUE(gezeigt(ansicht, dunkel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mitte() < 60; }, 5000)) << mitte();
    ansicht.setDatei(hell);
    ASSERT_TRUE(gezeigt(ansicht, hell));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mitte() > 200; }, 5000)) << mitte();
}

TEST_F(PDFAnsichtTest, GleicheDateiWirdNichtNeuGeladen)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 2);
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.resize(500, 400);
    ansicht.show();
    ansicht.setDatei(a);
    ASSERT_TRUE(gezeigt(ansicht, a));
    QPdfDocument* dok = ansicht.dokument();
    s.groesser();
    const double mass = ansicht.pdfView()->zoomFactor();
    ansicht.setDatei(a);
    alleLadungen();
    EXPECT_EQ(ansicht.dokument(), dok);
    EXPECT_DOUBLE_EQ(ansicht.pdfView()->zoomFactor(), mass);
    EXPECT_EQ(s.seiten(), 2);
}

TEST_F(PDFAnsichtTest, SpaeteLadungWirdVerworfen)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 2);
    const QString b = pdf(QStringLiteral("b.pdf"), 5);
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.resize(500, 400);
    ansicht.show();

    // A then B at once: whichever load ends last, B is shown.
    ansicht.setDatei(a);
    ansicht.setDatei(b);
    alleLadungen();
    ASSERT_TRUE(gezeigt(ansicht, b));
    EXPECT_EQ(s.seiten(), 5);

    // Shown B, asked for A, then back to B before A arrived: A's result is dropped.
    ansicht.setDatei(a);
    ansicht.setDatei(b);
    alleLadungen();
    EXPECT_EQ(ansicht.gezeigt(), b);
    EXPECT_EQ(ansicht.dokument()->pageCount(), 5);

    // The view destroyed while loading: the result finds nobody and is dropped.
    {
        PDFSteuerung s2;
        PDFAnsicht kurz(&s2);
        kurz.setDatei(a);
    }
    alleLadungen();
}

TEST_F(PDFAnsichtTest, FehlendeDateiUndKeineDatei)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 2);
    const QString kaputt = dir.filePath(QStringLiteral("kaputt.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(kaputt, "kein PDF"));
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.resize(500, 400);
    ansicht.show();
    for (const QString& fehlt : {dir.filePath(QStringLiteral("fehlt.pdf")), kaputt}) {
        ansicht.setDatei(a);
        ASSERT_TRUE(gezeigt(ansicht, a));
        ASSERT_EQ(s.seiten(), 2);
        ansicht.setDatei(fehlt);
        ASSERT_TRUE(gezeigt(ansicht, fehlt));
        EXPECT_EQ(ansicht.dokument(), nullptr);
        EXPECT_EQ(s.seiten(), 0);
        EXPECT_EQ(s.seite(), 1);
    }
    ansicht.setDatei(a);
    ASSERT_TRUE(gezeigt(ansicht, a));
    ansicht.setDatei(std::nullopt);
    alleLadungen();
    EXPECT_EQ(ansicht.dokument(), nullptr);
    EXPECT_FALSE(ansicht.gezeigt());
    EXPECT_EQ(s.seiten(), 0);
    EXPECT_EQ(s.seite(), 1);
}

TEST_F(PDFAnsichtTest, GespeicherteSchreibweiseWirdAufgeloest)
{
    // The database keeps names composed (NFC); the file on disk is decomposed.
    const QString zerlegt = pdf(QStringLiteral("Mu\u0308ller.pdf"), 3);
    const QString gespeichert = dir.filePath(QStringLiteral("M\u00fcller.pdf"));
    ASSERT_FALSE(QFile::exists(gespeichert));
    PDFSteuerung s;
    PDFAnsicht ansicht(&s);
    ansicht.show();
    ansicht.setDatei(gespeichert);
    ASSERT_TRUE(gezeigt(ansicht, gespeichert));
    ASSERT_NE(ansicht.dokument(), nullptr);
    EXPECT_EQ(s.seiten(), 3);
    Q_UNUSED(zerlegt);
}

} // namespace
