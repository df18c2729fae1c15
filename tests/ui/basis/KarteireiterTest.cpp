#include "ui/basis/Karteireiter.h"

#include "Farbpruefung.h"
#include "hilfe/TestHilfe.h"
#include "ui/basis/Stil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>

namespace {

TEST(KarteireiterTest, KartenkonturRadiusBegrenztUndOffen)
{
    const struct {
        QRectF rechteck;
        double radius, r;
    } faelle[] = {
        {QRectF(0, 0, 100, 8), 10, 4},
        {QRectF(0, 0, 100, 40), 10, 10},
        {QRectF(5, 7, 40, 12), 10, 6},
    };
    for (const auto& f : faelle) {
        const QPainterPath pfad = Kartenkontur(f.radius).pfad(f.rechteck);
        const QRectF q = f.rechteck;
        // Quadratic curves are stored as cubic ones: move, line, 3, line, 3, line.
        ASSERT_EQ(pfad.elementCount(), 10);
        EXPECT_EQ(QPointF(pfad.elementAt(0)), q.bottomLeft());
        EXPECT_EQ(QPointF(pfad.elementAt(1)), QPointF(q.left(), q.top() + f.r));
        EXPECT_EQ(QPointF(pfad.elementAt(4)), QPointF(q.left() + f.r, q.top()));
        EXPECT_EQ(QPointF(pfad.elementAt(5)), QPointF(q.right() - f.r, q.top()));
        EXPECT_EQ(QPointF(pfad.elementAt(8)), QPointF(q.right(), q.top() + f.r));
        // The curves bend towards the corners (their control points lie on the edges).
        EXPECT_EQ(pfad.elementAt(2).x, q.left());
        EXPECT_EQ(pfad.elementAt(3).y, q.top());
        EXPECT_EQ(pfad.elementAt(6).y, q.top());
        EXPECT_EQ(pfad.elementAt(7).x, q.right());
        EXPECT_EQ(pfad.controlPointRect(), q);
        // Ends at the bottom right corner, no bottom edge back to the start.
        EXPECT_EQ(QPointF(pfad.elementAt(pfad.elementCount() - 1)), q.bottomRight());
        EXPECT_NE(pfad.currentPosition(), QPointF(pfad.elementAt(0)));
    }
}

TEST(KarteireiterTest, KarteireiterKlickflaecheUndAussehen)
{
    int geklickt = 0;
    QWidget fenster;
    fenster.resize(400, 100);
    auto* gewaehlt = new Karteireiter(QStringLiteral("Prüfen"), QStringLiteral("doc.text.magnifyingglass"), true,
                                      [&] { ++geklickt; }, &fenster);
    auto* anderer = new Karteireiter(QStringLiteral("Ablauf"), QStringLiteral("play.circle"), false, {}, &fenster);
    gewaehlt->move(10, 20);
    gewaehlt->resize(gewaehlt->sizeHint());
    anderer->move(200, 20);
    anderer->resize(anderer->sizeHint());
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));

    // Padding 20 left and right, 12 top and bottom around symbol and title.
    const QSize g = gewaehlt->sizeHint();
    EXPECT_GE(g.height(), 24 + 14);
    EXPECT_EQ(gewaehlt->focusPolicy(), Qt::NoFocus);

    // Every point of the padded rectangle reacts, also between symbol and title.
    for (const QPoint punkt : {QPoint(2, 2), QPoint(g.width() - 3, g.height() - 3), QPoint(20 + 14 + 4, g.height() / 2),
                               QPoint(g.width() / 2, 4)}) {
        const int vorher = geklickt;
        QTest::mouseClick(gewaehlt, Qt::LeftButton, {}, punkt);
        EXPECT_EQ(geklickt, vorher + 1) << punkt.x() << "," << punkt.y();
    }

    // The selected tab has the green strip along its top; the other none.
    const QImage a = gewaehlt->grab().toImage();
    const QImage b = anderer->grab().toImage();
    const double dpr = a.devicePixelRatio();
    const QColor streifen = a.pixelColor(int(a.width() / 2), int(1 * dpr));
    EXPECT_LT(std::abs(streifen.green() - 189), 30);
    EXPECT_LT(std::abs(streifen.red() - 132), 30);
    EXPECT_FALSE(enthaeltFarbe(b.copy(0, 0, b.width(), int(3 * dpr)), Farbe::gruen()));
    // Its symbol is green, the other's is not.
    EXPECT_TRUE(enthaeltFarbe(a.copy(0, int(4 * dpr), a.width(), a.height() - int(4 * dpr)), Farbe::gruen()));
    EXPECT_FALSE(enthaeltFarbe(b, Farbe::gruen()));
    // Selected: window background; unselected: a faint fill of the foreground.
    const QColor fuellungA = a.pixelColor(int(6 * dpr), a.height() - int(4 * dpr));
    const QColor fuellungB = b.pixelColor(int(6 * dpr), b.height() - int(4 * dpr));
    EXPECT_EQ(fuellungA.rgb(), Farbe::hintergrund().rgb());
    EXPECT_NE(fuellungB.rgb(), Farbe::hintergrund().rgb());

    // Under the pointer the unselected fill darkens.
    QEnterEvent hinein(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(anderer, &hinein);
    EXPECT_TRUE(anderer->unterZeiger());
    anderer->animationBeenden();
    const QColor dunkler = anderer->grab().toImage().pixelColor(int(6 * dpr), b.height() - int(4 * dpr));
    EXPECT_NE(dunkler.rgb(), fuellungB.rgb());
    QEvent hinaus(QEvent::Leave);
    QApplication::sendEvent(anderer, &hinaus);
    EXPECT_FALSE(anderer->unterZeiger());

    // Selecting changes the look after the animation.
    anderer->setGewaehlt(true);
    anderer->animationBeenden();
    EXPECT_TRUE(enthaeltFarbe(anderer->grab().toImage(), Farbe::gruen()));
}

} // namespace
