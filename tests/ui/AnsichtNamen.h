// Object names of the views the main window places in its two halves.
#pragma once

#include "app/Reiter.h"

#include <QString>

// The switch has no default, so a compiler can warn when a new Reiter value lacks a name; the
// empty string serves values outside the enumeration.
inline QString ansichtName(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return QStringLiteral("einrichtungAnsicht");
    case Reiter::ablauf: return QStringLiteral("ablaufAnsicht");
    case Reiter::pruefen: return QStringLiteral("pruefen");
    case Reiter::protokoll: return QStringLiteral("protokollAnsicht");
    }
    return QString();
}

// The review's preview is spelled "pruefen-vorschau", unlike the other three; findChild needs the
// exact spelling.
inline QString vorschauName(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return QStringLiteral("einrichtungVorschau");
    case Reiter::ablauf: return QStringLiteral("ablaufVorschau");
    case Reiter::pruefen: return QStringLiteral("pruefen-vorschau");
    case Reiter::protokoll: return QStringLiteral("protokollVorschau");
    }
    return QString();
}
