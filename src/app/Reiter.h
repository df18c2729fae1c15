// The four tabs of the main window. Free of widgets, so the application
// state can hold the selection. Titles and help texts are looked up at each
// call; the symbol names are shown as they stand.
#pragma once

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

enum class Reiter { einrichtung, ablauf, pruefen, protokoll };

inline constexpr std::array<Reiter, 4> alleReiter{Reiter::einrichtung, Reiter::ablauf, Reiter::pruefen,
                                                  Reiter::protokoll};

inline QString rohwert(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return QStringLiteral("einrichtung");
    case Reiter::ablauf: return QStringLiteral("ablauf");
    case Reiter::pruefen: return QStringLiteral("pruefen");
    case Reiter::protokoll: return QStringLiteral("protokoll");
    }
    return QString();
}

inline std::optional<Reiter> reiterAus(const QString& text)
{
    for (Reiter r : alleReiter)
        if (rohwert(r) == text)
            return r;
    return std::nullopt;
}

inline size_t qHash(Reiter r, size_t seed = 0) { return qHash(rohwert(r), seed); }

// The tab's title in the language in effect.
inline QString titel(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return tr_(T::einrichtung);
    case Reiter::ablauf: return tr_(T::ablauf);
    case Reiter::pruefen: return tr_(T::pruefen);
    case Reiter::protokoll: return tr_(T::protokoll);
    }
    return QString();
}

// The tab's help text (tooltip of its tab and menu item) in the language in effect.
inline QString hilfe(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return tr_(T::vorbereitungBenoetigteProgrammeHerkunftsordner);
    case Reiter::ablauf: return tr_(T::denDurchgangStartenUnd);
    case Reiter::pruefen: return tr_(T::jedesDokumentEinzelnAnsehen);
    case Reiter::protokoll: return tr_(T::sitzungsprotokolleAblegenAnsehenUnd);
    }
    return QString();
}

// The name of the symbol the tab strip shows for the tab (never looked up).
inline QString symbolname(Reiter r)
{
    switch (r) {
    case Reiter::einrichtung: return QStringLiteral("slider.horizontal.3");
    case Reiter::ablauf: return QStringLiteral("play.circle");
    case Reiter::pruefen: return QStringLiteral("doc.text.magnifyingglass");
    case Reiter::protokoll: return QStringLiteral("clock.arrow.circlepath");
    }
    return QString();
}
