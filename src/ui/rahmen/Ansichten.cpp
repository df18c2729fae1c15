/*
 * Maps a tab to its two halves and fills the Help menu. Both switches build a new widget on each
 * call and hand it to eltern as its parent; nothing is kept here, so the caller must drop the old
 * view itself, as Teilungsflaeche::reiterBauen does.
 */
#include "ui/rahmen/Ansichten.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/einrichtung/EinrichtungAnsicht.h"
#include "ui/einrichtung/EinrichtungVorschau.h"
#include "ui/basis/UnterstuetzungBlock.h"
#include "ui/ablauf/AblaufAnsicht.h"
#include "ui/protokoll/ProtokollAnsicht.h"
#include "ui/pruefen/PruefAnsicht.h"
#include "ui/pruefen/PruefVorschau.h"

#include <QMenu>

QWidget* arbeitsansicht(Reiter r, Zustand& z, QWidget* eltern)
{
    switch (r) {
    case Reiter::einrichtung: return new EinrichtungAnsicht(z, eltern);
    case Reiter::ablauf: return new AblaufAnsicht(z, eltern);
    case Reiter::pruefen: return new PruefAnsicht(z, eltern);
    case Reiter::protokoll: return new ProtokollAnsicht(z, eltern);
    }
    // Reached only by a value outside the four cases, and then undefined behaviour; a new tab
    // therefore needs its own case in both switches.
    Q_UNREACHABLE();
    return nullptr;
}

QWidget* vorschauansicht(Reiter r, Zustand& z, QWidget* eltern)
{
    switch (r) {
    case Reiter::einrichtung: return new EinrichtungVorschau(z, eltern);
    case Reiter::ablauf: return new AblaufVorschau(z, eltern);
    case Reiter::pruefen: return new PruefVorschau(z, eltern);
    case Reiter::protokoll: return new ProtokollVorschau(z, eltern);
    }
    Q_UNREACHABLE();
    return nullptr;
}

void hilfeBefehleEinfuegen(QMenu* hilfe, Zustand&)
{
    unterstuetzungBefehleEinfuegen(hilfe);
}
