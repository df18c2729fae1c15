// The painted symbols (no icon theme needed), tinted in one colour. A drawn
// picture is kept in Qt's pixmap cache and handed out again for the same
// name, colour, size and pixel ratio. Decorating a widget also stores the name in its dynamic
// property "symbol".
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;
class QToolButton;
class QWidget;

namespace Symbol {
// Whether the helper draws `name`; an unknown name draws a plain circle.
bool bekannt(const QString& name);
// A square picture `groesse` logical pixels wide, for the device pixel ratio `dpr`.
QPixmap bild(const QString& name, const QColor& farbe, double groesse, double dpr = 1.0);
// An icon of the symbol (one colour, all modes).
QIcon icon(const QString& name, const QColor& farbe, double groesse = 16);
// Shows the symbol on a label (as its pixmap) or a button (as its icon, icon size groesse).
void setzen(QLabel* ziel, const QString& name, const QColor& farbe, double groesse);
void setzen(QAbstractButton* ziel, const QString& name, const QColor& farbe, double groesse);
// The size of a symbol that "takes the surrounding font": the font's pixel size.
double groesseFuer(const QFont& schrift);
} // namespace Symbol

// A borderless button showing only a symbol (secondary colour, base size),
// with a help text; the tool-button look without frame.
QToolButton* symbolknopf(const QString& symbol, const QString& hilfe, QWidget* eltern = nullptr);
