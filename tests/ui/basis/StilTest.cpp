/*
 * Checks that the font sizes follow one stored setting, that the colour levels follow a palette,
 * and that the window settings announce and return what was set. The tests reach the code through
 * the persistent Quillo settings: schriftgroesseSpeichern writes or removes the size there, and
 * the fonts are asked afterwards. Those settings outlive a test, so the fixture removes the size
 * after each one and the next starts from the default of 14.
 */
#include "ui/basis/Stil.h"

#include "hilfe/TestHilfe.h"
#include "ui/basis/Fenstereinstellungen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <QSettings>
#include <QSignalSpy>

#include <cmath>

namespace {

// An invalid QVariant removes the key, which is how the tests express "nothing stored"; storing it
// as a value would not be the same state.
void schriftgroesseSpeichern(const QVariant& wert)
{
    QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
    if (wert.isValid())
        s.setValue(QStringLiteral("schriftgroesse"), wert);
    else
        s.remove(QStringLiteral("schriftgroesse"));
    // Writes the change out at once instead of leaving it to the event loop.
    s.sync();
}

class StilTest : public ::testing::Test {
protected:
    void TearDown() override { schriftgroesseSpeichern(QVariant()); }
};

TEST_F(StilTest, SchriftgroessenNachEinstellung)
{
    // The other sizes keep a fixed distance from the text size: 2 less, then 3, 6, 20 and 4 more,
    // so 16.5 gives 14.5, 19.5, 22.5, 36.5 and 20.5. Stored values from 12 to 20 count, both ends
    // included. Anything else falls back to 14 and is not clamped: 20.1 gives 14, not 20.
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
        const std::string fall = f.gespeichert.toString().toStdString();
        EXPECT_NEAR(Schrift::pixel(Schrift::text()), f.text, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::klein()), f.klein, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::titel()), f.titel, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::zahl()), f.zahl, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::leer()), f.leer, 0.01) << fall;
        EXPECT_NEAR(Schrift::pixel(Schrift::kopf()), f.kopf, 0.01) << fall;
    }
    schriftgroesseSpeichern(QVariant());
    EXPECT_EQ(Schrift::text().weight(), QApplication::font().weight());
    EXPECT_EQ(Schrift::titel().weight(), QFont::DemiBold);
    EXPECT_EQ(Schrift::zahl().weight(), QFont::Medium);
    EXPECT_EQ(Schrift::leer().weight(), QFont::Light);
    EXPECT_EQ(Schrift::kopf().weight(), QFont::DemiBold);
}

TEST_F(StilTest, FarbenUndStufen)
{
    EXPECT_EQ(Farbe::silber(), QColor(142, 144, 146));
    EXPECT_EQ(Farbe::gruen(), QColor(132, 189, 0));
    // The levels step from strong to faint in one hue.
    const double stufen[] = {Farbe::primaer().alphaF(), Farbe::sekundaer().alphaF(), Farbe::tertiaer().alphaF(),
                             Farbe::quartaer().alphaF()};
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(stufen[i], stufen[i - 1]) << i;
    // rgb() leaves the alpha out, so this compares the hue alone although the level is
    // translucent.
    EXPECT_EQ(Farbe::sekundaer().rgb(), QApplication::palette().color(QPalette::WindowText).rgb());

    // A widget's own palette decides its levels.
    QWidget w;
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Window, Qt::black);
    w.setPalette(p);
    EXPECT_EQ(Farbe::sekundaer(&w).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(Farbe::hintergrund(&w), QColor(Qt::black));
    EXPECT_NE(Farbe::hintergrundSekundaer(&w), QColor(Qt::black));
}

TEST_F(StilTest, FenstereinstellungenMeldenUndLesen)
{
    auto& e = Fenstereinstellungen::sitzung();
    // Both spies are attached before the first setter, since the counts below cover the whole
    // test.
    QSignalSpy schrift(&e, &Fenstereinstellungen::schriftgroesseGeaendert);
    QSignalSpy alle(&e, &Fenstereinstellungen::geaendert);
    EXPECT_EQ(Fenstereinstellungen::schriftgroesse(), 14.0);
    // The identity carries the size with one decimal, so 14 reads "14.0-" followed by the
    // language.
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
    e.setBeimStartPruefen(false);
    EXPECT_FALSE(Fenstereinstellungen::beimStartPruefen());
    // Two size changes and two changes of the start-up option make four; the general signal
    // accompanies both kinds.
    EXPECT_EQ(alle.count(), 4);
}

} // namespace
