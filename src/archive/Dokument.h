// A recorded PDF as the review sees it, the stock counters, and the
// filing engine's read-only operations (count, navigate, load).
#pragma once

#include "archive/Datenbank.h"

#include <QString>

#include <memory>
#include <optional>

struct Dokument {
    qint64 id = 0;
    QString pfad;
    QString dateiname;
    QString altOrdner;
    QString status;
    bool hatTextebene = false;
    QString datum;
    QString gegenueber;
    QString titel;
    QString zweig;
    QString ablage;
    QString rubrik;
    QString jahr;
    double konfidenz = 0;
    QString vorschlag;
    QString ortQuelle;
    bool zweitmeinung = false;
    QString gelerntVon;
    std::optional<qint64> aehnlichZu;
    double aehnlichkeit = 0;
    std::optional<QString> fehler;

    explicit Dokument(const Datenbank::Zeile& zeile);
    bool operator==(const Dokument&) const = default;
};

size_t qHash(const Dokument& d, size_t seed = 0);

// Counts of the non-excluded documents per status group.
struct Zaehlwerk {
    qint64 neu = 0;
    qint64 bereit = 0;
    qint64 erledigt = 0;
    qint64 zurueckgestellt = 0;
    qint64 dubletten = 0;
    qint64 aussortiert = 0;
    bool operator==(const Zaehlwerk&) const = default;
};

// The filing engine: a short-lived value built for each action.
class Ablagewerk {
public:
    explicit Ablagewerk(std::shared_ptr<Datenbank> db);

    Zaehlwerk zaehlen() const;
    // The next waiting document after `nach` in the direction "weiter" or
    // "zurueck"; wraps from the highest to the lowest id.
    std::optional<Dokument> naechstes(std::optional<qint64> nach, const QString& richtung) const;
    std::optional<Dokument> dokument(qint64 id) const;

private:
    std::shared_ptr<Datenbank> db;
};
