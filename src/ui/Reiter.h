// The four tabs of the main window. Free of widgets, so the application
// state can hold the selection.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

// Ties each tab to a text key and back: rohwert() gives the key, reiterAus() searches alleReiter
// for it, and qHash() hashes the key.
enum class Reiter { einrichtung, ablauf, pruefen, protokoll };

// A new tab has to be listed here too, or reiterAus() cannot find it.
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

// The match is exact: "ablauf" gives Reiter::ablauf, while "Ablauf" gives nullopt.
inline std::optional<Reiter> reiterAus(const QString& text)
{
    for (Reiter r : alleReiter)
        if (rohwert(r) == text)
            return r;
    return std::nullopt;
}

inline size_t qHash(Reiter r, size_t seed = 0) { return qHash(rohwert(r), seed); }
