/*
 * Turns sizes in logical pixels into point sizes of the application font and derives the text and
 * background colours from a palette. The named fonts all go through mitGroesse, the text levels
 * all through mitDeckkraft. Nothing is kept between calls, so a caller holding a font or colour
 * must fetch it again after the setting or the palette has changed.
 */
#include "ui/basis/Stil.h"

#include "ui/basis/Fenstereinstellungen.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Fonts

namespace {

// A point is 1/72 inch: at 96 dpi a pixel is 0.75 points, so size 14 becomes 10.5 points. Without
// a screen, or with a dpi that is not positive, 96 is used, which keeps the division in pixel()
// finite.
double punktProPixel()
{
    const QScreen* schirm = QGuiApplication::primaryScreen();
    const double dpi = schirm ? schirm->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

namespace Schrift {

double basisFuer(double gespeichert)
{
    // NaN fails both comparisons and so ends at 14 without a check of its own.
    return gespeichert >= 12.0 && gespeichert <= 20.0 ? gespeichert : 14.0;
}

double basis() { return basisFuer(Fenstereinstellungen::schriftgroesse()); }

QFont mitGroesse(double groesse, QFont::Weight gewicht)
{
    QFont f = QApplication::font();
    f.setPointSizeF(groesse * punktProPixel());
    f.setWeight(gewicht);
    return f;
}

double pixel(const QFont& schrift)
{
    // pixelSize() is -1 for a font set in points, so fonts from mitGroesse go on to the conversion
    // below.
    if (schrift.pixelSize() > 0)
        return schrift.pixelSize();
    // Rounded to the 1/100 pixel the point size can carry.
    return std::round(schrift.pointSizeF() / punktProPixel() * 100.0) / 100.0;
}

QFont text() { return mitGroesse(basis()); }
QFont klein() { return mitGroesse(basis() - 2); }
QFont titel() { return mitGroesse(basis() + 3, QFont::DemiBold); }
QFont zahl() { return mitGroesse(basis() + 6, QFont::Medium); }
QFont leer() { return mitGroesse(basis() + 20, QFont::Light); }
QFont kopf() { return mitGroesse(basis() + 4, QFont::DemiBold); }

} // namespace Schrift

// ---------------------------------------------------------------------------
// Colours

namespace Farbe {

namespace {
QPalette palette(const QWidget* w) { return w ? w->palette() : QApplication::palette(); }
} // namespace

QColor silber() { return QColor(142, 144, 146); }
QColor gruen() { return QColor(132, 189, 0); }

QColor mitDeckkraft(QColor farbe, double deckkraft)
{
    // A colour that already has alpha 0.5 comes out at 0.425 for a factor of 0.85.
    farbe.setAlphaF(float(std::clamp(farbe.alphaF() * deckkraft, 0.0, 1.0)));
    return farbe;
}

QColor primaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.85); }
QColor sekundaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.55); }
QColor tertiaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.3); }
QColor quartaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.12); }
QColor hintergrund(const QWidget* w) { return palette(w).color(QPalette::Window); }

QColor hintergrundSekundaer(const QWidget* w)
{
    // A small step from the background towards the foreground, in light and dark palettes alike.
    const QColor grund = hintergrund(w);
    const QColor vorn = palette(w).color(QPalette::WindowText);
    const float t = 0.045f;
    // Black text on white gives 0.955 per channel, white text on black 0.045.
    return QColor::fromRgbF(grund.redF() + (vorn.redF() - grund.redF()) * t,
                            grund.greenF() + (vorn.greenF() - grund.greenF()) * t,
                            grund.blueF() + (vorn.blueF() - grund.blueF()) * t);
}

void textfarbe(QWidget* w, const QColor& farbe)
{
    QPalette p = w->palette();
    for (QPalette::ColorRole rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(rolle, farbe);
    w->setPalette(p);
}

} // namespace Farbe
