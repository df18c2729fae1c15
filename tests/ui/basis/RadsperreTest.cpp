/*
 * Checks that a wheel turn over an unfocused value control scrolls the surrounding page, while a
 * focused control still takes the turn itself. Radsperre::einrichten comes first; then real
 * widgets are shown in a scroll area and synthetic wheel events are sent to them through the
 * application. The second test makes sure that scroll bars keep reacting to the wheel.
 */
#include "ui/basis/Radsperre.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// One wheel turn downwards over `w`, delivered like the window system does
// (through the application, so its filters see it).
void radDrehen(QWidget* w)
{
    const QPointF mitte(w->width() / 2.0, w->height() / 2.0);
    // An angle of -120 is one notch downwards in Qt's eighths of a degree; the pixel delta stays
    // empty, as with an ordinary mouse.
    QWheelEvent e(mitte, w->mapToGlobal(mitte), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Delivery is synchronous, so values and scroll positions can be read right after the call.
    QApplication::sendEvent(w, &e);
}

TEST(Radsperre, DrehenUeberEinemWertScrolltDieSeiteStattDenWertZuAendern)
{
    Radsperre::einrichten();
    // Each row builds a control and reads its value as an int, so one loop covers the three types.
    // The cast in wert fits only the widget made by bauen in the same row.
    const struct {
        const char* name;
        std::function<QWidget*()> bauen;
        std::function<int(QWidget*)> wert;
    } faelle[] = {
        {"Auswahl",
         [] {
             auto* c = new QComboBox;
             // Filling an empty box selects entry 0, so a downward turn has further entries to
             // move to.
             c->addItems({QStringLiteral("Privat"), QStringLiteral("Firma"), QStringLiteral("Verein")});
             return c;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
        {"Zahlenfeld",
         [] {
             auto* s = new QSpinBox;
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
        {"Regler",
         [] {
             auto* s = new QSlider(Qt::Horizontal);
             s->setRange(12, 20);
             // Starts above the minimum of 12, because a downward turn at the minimum would change
             // nothing.
             s->setValue(14);
             return s;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        QScrollArea bereich;
        auto* inhalt = new QWidget;
        auto* spalte = new QVBoxLayout(inhalt);
        QWidget* steuerung = f.bauen();
        spalte->addWidget(steuerung);
        // Makes the content much taller than the area's 200, so there is something to scroll.
        spalte->addSpacing(3000);
        // Follows the layout setup, as QScrollArea requires. The area takes ownership, so content
        // and control are deleted with it after each pass.
        bereich.setWidget(inhalt);
        bereich.resize(300, 200);
        bereich.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bereich));
        // As in the program's views, no control takes the focus by itself.
        QApplication::setActiveWindow(&bereich);
        bereich.setFocus();
        // The first half means nothing if the control already has the focus, so the test stops
        // here in that case.
        ASSERT_FALSE(steuerung->hasFocus());
        const int vorher = f.wert(steuerung);

        // Without focus: the value stays, the page scrolls.
        radDrehen(steuerung);
        EXPECT_EQ(f.wert(steuerung), vorher);
        EXPECT_GT(bereich.verticalScrollBar()->value(), 0);

        // With focus (after a click) the wheel changes the value as usual.
        steuerung->setFocus();
        ASSERT_TRUE(steuerung->hasFocus());
        radDrehen(steuerung);
        EXPECT_NE(f.wert(steuerung), vorher);
    }
}

TEST(Radsperre, BildlaufleistenBleibenUnberuehrt)
{
    Radsperre::einrichten();
    QScrollArea bereich;
    auto* inhalt = new QWidget;
    inhalt->setMinimumHeight(3000);
    bereich.setWidget(inhalt);
    bereich.resize(300, 200);
    bereich.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bereich));
    // QScrollBar shares its base class QAbstractSlider with the slider above, yet it must move
    // although it was not given the focus.
    radDrehen(bereich.verticalScrollBar());
    EXPECT_GT(bereich.verticalScrollBar()->value(), 0);
}

} // namespace
