#include "ui/einrichtung/Einrichtungswaechter.h"

#include "app/Zustand.h"

#include <QMetaObject>

#include <utility>

namespace {

template <auto feld>
bool gleich(const Profil& a, const Profil& b)
{
    return a.*feld == b.*feld;
}

// The fields edited on the setup tab whose every change is saved. The source
// folder and the target root are saved when a folder is chosen, the
// structure when it is read; the exclusion list is handled on its own.
constexpr bool (*felder[])(const Profil&, const Profil&) = {
    gleich<&Profil::namensVorlage>, gleich<&Profil::pfadVorlage>,      gleich<&Profil::mitUnterordnern>,
    gleich<&Profil::auffangOrdner>, gleich<&Profil::dublettenOrdner>,  gleich<&Profil::eigentuemer>,
    gleich<&Profil::eigeneAnschriften>, gleich<&Profil::zweitmeinung>, gleich<&Profil::rubrikAusgang>,
    gleich<&Profil::rubrikEingang>, gleich<&Profil::modell>,           gleich<&Profil::modellGross>,
    gleich<&Profil::ocrSprache>,
};

} // namespace

Einrichtungswaechter::Einrichtungswaechter(Zustand& zustand, QObject* eltern)
    : QObject(eltern), zustand_(&zustand), gesehen_(zustand.aktiv())
{
    connect(zustand_, &Zustand::aktivGeaendert, this, [this] {
        wartend_.append(zustand_->aktiv());
        QMetaObject::invokeMethod(this, &Einrichtungswaechter::abarbeiten, Qt::QueuedConnection);
    });
}

Einrichtungswaechter::~Einrichtungswaechter() { abarbeiten(); }

void Einrichtungswaechter::abarbeiten()
{
    while (!wartend_.isEmpty() && zustand_)
        vergleichen(wartend_.takeFirst());
}

void Einrichtungswaechter::vergleichen(const std::optional<Profil>& jetzt)
{
    const std::optional<Profil> vorher = std::exchange(gesehen_, jetzt);
    if (!jetzt || !vorher)
        return; // a value appearing or vanishing is no edit
    for (const auto gleichesFeld : felder) {
        if (!gleichesFeld(*vorher, *jetzt))
            zustand_->sichern();
    }
    if (vorher->ausnahmen != jetzt->ausnahmen) {
        // Saved first, so the list on disk holds the rule being applied.
        zustand_->sichern();
        zustand_->ausnahmenAnwenden();
    }
}
