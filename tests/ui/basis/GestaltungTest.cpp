/*
 * Checks the shared look of the program: font sizes, colour levels, card outlines, symbols, tabs
 * and the settings behind them. Drawn things are rendered to images and judged by their pixels,
 * since colours and shapes cannot be queried otherwise. The font size lives in persistent settings
 * shared by the tests, so they run on a fixture that removes it afterwards. Tests that count on
 * the default of 14 need that entry to be absent when they start.
 */
#include "ui/basis/Gestaltung.h"

#include "hilfe/TestHilfe.h"
#include "ui/basis/Fenstereinstellungen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Stores the font size under the key that the Schrift functions are seen to follow. An invalid
// QVariant removes the key, which differs from storing an unusable value such as 0 or a word; the
// table below covers both cases.
void schriftgroesseSpeichern(const QVariant& wert)
{
    QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
    if (wert.isValid())
        s.setValue(QStringLiteral("schriftgroesse"), wert);
    else
        s.remove(QStringLiteral("schriftgroesse"));
    // Writes pending changes out at once, so the sizes read next are based on this value.
    s.sync();
}

class GestaltungTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a size stored by one test does not carry over into the
    // next one.
    void TearDown() override { schriftgroesseSpeichern(QVariant()); }
};

// Whether some pixel of the image is close to the colour (ignoring alpha blending).
bool enthaeltFarbe(const QImage& bild, const QColor& farbe, int toleranz = 40)
{
    // Scans row by row and stops at the first match. An empty image has no rows, so the result is
    // false.
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x) {
            const QColor c = bild.pixelColor(x, y);
            // The three channels are compared separately and the limit is exclusive: with a
            // tolerance of 40, a difference of 39 matches and 40 does not. Pixels with an alpha of
            // 200 or less are skipped, so faint edges from smoothing do not count.
            if (c.alpha() > 200 && std::abs(c.red() - farbe.red()) < toleranz &&
                std::abs(c.green() - farbe.green()) < toleranz && std::abs(c.blue() - farbe.blue()) < toleranz)
                return true;
        }
    return false;
}

TEST_F(GestaltungTest, SchriftgroessenNachEinstellung)
{
    // The other sizes are fixed offsets from the text size: klein -2, titel +3, zahl +6, leer +20,
    // kopf +4. Stored 16.5 thus gives 14.5, 19.5, 22.5, 36.5 and 20.5. Values from 12 to 20
    // inclusive are accepted; outside that range the size falls back to 14 instead of being
    // clamped, so 20.1 gives 14, not 20.
    const struct {
        QVariant gespeichert;
        double text, klein, titel, zahl, leer, kopf;
    } faelle[] = {
        {QVariant(), 14, 12, 17, 20, 34, 18},
        {QVariant(12), 12, 10, 15, 18, 32, 16},
        {QVariant(20), 20, 18, 23, 26, 40, 24},
        {QVariant(11.9), 14, 12, 17, 20, 34, 18},
        {QVariant(20.1), 14, 12, 17, 20, 34, 18},
        {QVariant(11), 14, 12, 17, 20, 34, 18},
        {QVariant(21), 14, 12, 17, 20, 34, 18},
        {QVariant(16.5), 16.5, 14.5, 19.5, 22.5, 36.5, 20.5},
        {QVariant(QStringLiteral("gross")), 14, 12, 17, 20, 34, 18},
        {QVariant(0), 14, 12, 17, 20, 34, 18},
    };
    for (const auto& f : faelle) {
        schriftgroesseSpeichern(f.gespeichert);
        // Names the failing row in the output. For the row without a stored value this is an empty
        // string.
        const std::string fall = f.gespeichert.toString().toStdString();
        EXPECT_NEAR(Schrift::pixel(Schrift::text()), f.text, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::klein()), f.klein, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::titel()), f.titel, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::zahl()), f.zahl, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::leer()), f.leer, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::kopf()), f.kopf, 0.01) << fall;
    }
    // The last row left 0 in the settings; the weights are checked with no size stored.
    schriftgroesseSpeichern(QVariant());
    EXPECT_EQ(Schrift::text().weight(), QApplication::font().weight());
    EXPECT_EQ(Schrift::titel().weight(), QFont::DemiBold);
    EXPECT_EQ(Schrift::zahl().weight(), QFont::Medium);
    EXPECT_EQ(Schrift::leer().weight(), QFont::Light);
    EXPECT_EQ(Schrift::kopf().weight(), QFont::DemiBold);
}

TEST_F(GestaltungTest, FarbenUndStufen)
{
    EXPECT_EQ(Farbe::silber(), QColor(142, 144, 146));
    EXPECT_EQ(Farbe::gruen(), QColor(132, 189, 0));
    // The levels step from strong to faint in one hue.
    const double stufen[] = {Farbe::primaer().alphaF(), Farbe::sekundaer().alphaF(), Farbe::tertiaer().alphaF(),
                             Farbe::quartaer().alphaF()};
    // Each level must be strictly more transparent than the one before, so two equal levels fail
    // as well.
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(stufen[i], stufen[i - 1]) << i;
    // rgb() leaves the alpha out, so this compares the base colour alone and holds although the
    // level is translucent.
    EXPECT_EQ(Farbe::sekundaer().rgb(), QApplication::palette().color(QPalette::WindowText).rgb());

    // A widget's own palette decides its levels.
    QWidget w;
    // White on black is set on this widget only; the application palette stays as it is, so a
    // level taken from there instead of from the widget would show up.
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Window, Qt::black);
    w.setPalette(p);
    EXPECT_EQ(Farbe::sekundaer(&w).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(Farbe::hintergrund(&w), QColor(Qt::black));
    EXPECT_NE(Farbe::hintergrundSekundaer(&w), QColor(Qt::black));
}

TEST_F(GestaltungTest, KartenkonturRadiusBegrenztUndOffen)
{
    // The expected r is the smaller of the radius and half the height: height 8 limits 10 to 4,
    // height 12 limits it to 6, and height 40 would allow 20, so 10 stays.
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
        // Elements 0 and 1 are the start and the left edge, 2 to 4 the first curve, 5 the top
        // edge, 6 to 8 the second curve, 9 the right edge. For the rectangle at (5, 7) sized 40 by
        // 12 with r 6, the points are (5, 19), (5, 13), (11, 7), (39, 7), (45, 13) and (45, 19).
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
        // The control points count here too, so neither curve may reach beyond the rectangle.
        EXPECT_EQ(pfad.controlPointRect(), q);
        // Ends at the bottom right corner, no bottom edge back to the start.
        EXPECT_EQ(QPointF(pfad.elementAt(pfad.elementCount() - 1)), q.bottomRight());
        EXPECT_NE(pfad.currentPosition(), QPointF(pfad.elementAt(0)));
    }
}

TEST_F(GestaltungTest, JedesSymbolGezeichnetUndUnterscheidbar)
{
    const QStringList gebraucht = {
        "arrow.down.circle", "arrow.left.and.right", "arrow.right.doc.on.clipboard", "arrow.up.forward.app",
        "checkmark.circle", "circle", "clock.arrow.circlepath", "doc.on.doc", "doc.text.magnifyingglass",
        "envelope", "exclamationmark.triangle", "folder", "folder.badge.minus", "heart", "info.circle",
        "largecircle.fill.circle", "minus.circle", "minus.magnifyingglass", "pause.circle", "play.circle", "plus",
        "plus.magnifyingglass", "questionmark.circle", "rectangle.arrowtriangle.2.inward", "slider.horizontal.3",
        "textformat.abc"};
    QSet<QByteArray> bilder;
    for (const QString& name : gebraucht) {
        EXPECT_TRUE(Symbol::bekannt(name)) << name.toStdString();
        // A size of 24 at scale 2 gives 48 by 48 image pixels.
        const QImage bild = Symbol::bild(name, Farbe::gruen(), 24, 2).toImage();
        EXPECT_EQ(bild.size(), QSize(48, 48));
        EXPECT_TRUE(enthaeltFarbe(bild, Farbe::gruen())) << name.toStdString();
        // Black would mean that a part was drawn in a default colour instead of the requested one.
        EXPECT_FALSE(enthaeltFarbe(bild, Qt::black)) << name.toStdString();
        // Copies the pixel bytes, because the image is gone at the end of the pass while the set
        // keeps its entries for comparison.
        bilder.insert(QByteArray(reinterpret_cast<const char*>(bild.constBits()), bild.sizeInBytes()));
    }
    // The set drops duplicates, so the counts agree only if every picture is different.
    EXPECT_EQ(bilder.size(), gebraucht.size()) << "two symbols look the same";
    EXPECT_FALSE(Symbol::bekannt(QStringLiteral("gibt.es.nicht")));

    QLabel l;
    Symbol::setzen(&l, QStringLiteral("heart"), Farbe::silber(), 16);
    // The name and colour can be read back as dynamic properties, which lets a test identify a
    // symbol without comparing pixels.
    EXPECT_EQ(l.property("symbol").toString(), QStringLiteral("heart"));
    EXPECT_EQ(l.property("symbolfarbe").value<QColor>(), Farbe::silber());
    QToolButton* knopf = symbolknopf(QStringLiteral("minus.circle"), QStringLiteral("Weg damit"));
    EXPECT_EQ(knopf->property("symbol").toString(), QStringLiteral("minus.circle"));
    EXPECT_EQ(knopf->toolTip(), QStringLiteral("Weg damit"));
    EXPECT_TRUE(knopf->autoRaise());
    delete knopf;
}

TEST_F(GestaltungTest, KarteireiterKlickflaecheUndAussehen)
{
    int geklickt = 0;
    QWidget fenster;
    fenster.resize(400, 100);
    // Both tabs are children of the window on the stack and are deleted with it. The second one
    // gets an empty callback, as it is not clicked here.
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
    // Twice the padding of 12 makes 24; the content adds at least 14.
    EXPECT_GE(g.height(), 24 + 14);
    EXPECT_EQ(gewaehlt->focusPolicy(), Qt::NoFocus);

    // Every point of the padded rectangle reacts, also between symbol and title.
    for (const QPoint punkt : {QPoint(2, 2), QPoint(g.width() - 3, g.height() - 3), QPoint(20 + 14 + 4, g.height() / 2),
                               QPoint(g.width() / 2, 4)}) {
        // Comparing with the count before the click shows that each click reports exactly once.
        // The point at x = 20 + 14 + 4 = 38 lies just past the padding and a symbol 14 wide, in
        // the gap before the title.
        const int vorher = geklickt;
        QTest::mouseClick(gewaehlt, Qt::LeftButton, {}, punkt);
        EXPECT_EQ(geklickt, vorher + 1) << punkt.x() << "," << punkt.y();
    }

    // The selected tab has the green strip along its top; the other none.
    const QImage a = gewaehlt->grab().toImage();
    const QImage b = anderer->grab().toImage();
    // Grabbed images are measured in device pixels, so logical distances are multiplied by this
    // ratio: row 1 becomes row 2 on a screen with ratio 2.
    const double dpr = a.devicePixelRatio();
    const QColor streifen = a.pixelColor(int(a.width() / 2), int(1 * dpr));
    // 189 and 132 are the green and red parts of Farbe::gruen().
    EXPECT_LT(std::abs(streifen.green() - 189), 30);
    EXPECT_LT(std::abs(streifen.red() - 132), 30);
    EXPECT_FALSE(enthaeltFarbe(b.copy(0, 0, b.width(), int(3 * dpr)), Farbe::gruen()));
    // Its symbol is green, the other's is not.
    EXPECT_TRUE(enthaeltFarbe(a.copy(0, int(4 * dpr), a.width(), a.height() - int(4 * dpr)), Farbe::gruen()));
    // The whole tab is searched here, while the search in the selected tab starts 4 rows down so
    // that its strip cannot pass for the symbol.
    EXPECT_FALSE(enthaeltFarbe(b, Farbe::gruen()));
    // Selected: window background; unselected: a faint fill of the foreground.
    const QColor fuellungA = a.pixelColor(int(6 * dpr), a.height() - int(4 * dpr));
    // Both samples sit 6 from the left and 4 above the bottom, inside the padding, where neither
    // symbol nor title is painted.
    const QColor fuellungB = b.pixelColor(int(6 * dpr), b.height() - int(4 * dpr));
    EXPECT_EQ(fuellungA.rgb(), Farbe::hintergrund().rgb());
    EXPECT_NE(fuellungB.rgb(), Farbe::hintergrund().rgb());

    // Under the pointer the unselected fill darkens.
    QEnterEvent hinein(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent directly to the widget, so the result does not depend on where the real pointer is.
    QApplication::sendEvent(anderer, &hinein);
    EXPECT_TRUE(anderer->unterZeiger());
    // The hover state switches at once but the fill is animated; ending the animation makes the
    // grabbed picture show the final colour.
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

TEST_F(GestaltungTest, FenstereinstellungenMeldenUndLesen)
{
    auto& e = Fenstereinstellungen::sitzung();
    // The spies must be connected before the first change, since they count only signals sent from
    // then on.
    QSignalSpy schrift(&e, &Fenstereinstellungen::schriftgroesseGeaendert);
    QSignalSpy alle(&e, &Fenstereinstellungen::geaendert);
    EXPECT_EQ(Fenstereinstellungen::schriftgroesse(), 14.0);
    // The identity joins the size, written with one decimal, and the language, so it changes when
    // either does.
    EXPECT_EQ(Fenstereinstellungen::identitaet(), QStringLiteral("14.0-") + Fenstereinstellungen::sprache());
    e.setSchriftgroesse(16.5);
    EXPECT_EQ(schrift.count(), 1);
    EXPECT_EQ(Fenstereinstellungen::schriftgroesse(), 16.5);
    EXPECT_NEAR(Schrift::pixel(Schrift::text()), 16.5, 0.01);
    EXPECT_TRUE(Fenstereinstellungen::identitaet().startsWith(QStringLiteral("16.5-")));
    e.setSchriftgroesse(16.5); // an equal value is announced too
    EXPECT_EQ(schrift.count(), 2);

    EXPECT_FALSE(Fenstereinstellungen::beimStartPruefen());
    e.setBeimStartPruefen(true);
    EXPECT_TRUE(Fenstereinstellungen::beimStartPruefen());
    // Set back by hand, because TearDown removes only the font size.
    e.setBeimStartPruefen(false);
    EXPECT_FALSE(Fenstereinstellungen::beimStartPruefen());
    // The general signal follows every setter call: two for the font size and two for the start
    // check.
    EXPECT_EQ(alle.count(), 4);
}

} // namespace
