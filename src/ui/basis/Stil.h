// The style of the window code: the five fonts and the colours. Sizes are
// logical pixels; font pixel sizes equal the sizes in points of the design,
// so text and layout constants keep their proportions.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// ---- Fonts ---------------------------------------------------------------

// The five fonts, computed from the setting "schriftgroesse" at each call.
namespace Schrift {
// The base size g: the stored size when it lies from 12 to 20, else 14.
double basis();
// The base size for a stored value (not a number: NaN): the same rule.
double basisFuer(double gespeichert);
QFont text();   // g, default weight: body text
QFont klein();  // g - 2: captions, footer counters
QFont titel();  // g + 3, semibold: section titles
QFont zahl();   // g + 6, medium: large figures
QFont leer();   // g + 20, light: the symbol of empty-state panels
QFont kopf();   // g + 4, semibold: the main window's title
// The system font at a (fractional) pixel size and weight (what the five are made of).
QFont mitGroesse(double groesse, QFont::Weight gewicht = QFont::Normal);
// The pixel size of a font made by mitGroesse (fractional).
double pixel(const QFont& schrift);
} // namespace Schrift

// ---- Colours -------------------------------------------------------------

// The two fixed colours and the levels taken from a palette (the widget's,
// or the application's when none is given). Re-read them on PaletteChange.
namespace Farbe {
QColor silber();                                 // 142,144,146: unstressed notice bar
QColor gruen();                                  // 132,189,0: the accent
QColor primaer(const QWidget* w = nullptr);     // WindowText, strongest level
QColor sekundaer(const QWidget* w = nullptr);   // WindowText at falling alpha
QColor tertiaer(const QWidget* w = nullptr);
QColor quartaer(const QWidget* w = nullptr);    // the faintest level
QColor hintergrund(const QWidget* w = nullptr); // the window background
QColor hintergrundSekundaer(const QWidget* w = nullptr); // a step off the background (section cards)
// `farbe` with its alpha multiplied by `deckkraft`.
QColor mitDeckkraft(QColor farbe, double deckkraft);
// Sets the text colour (WindowText, Text, ButtonText) of a widget's palette.
void textfarbe(QWidget* w, const QColor& farbe);
} // namespace Farbe
