// The learned memory: filing places and name equations per counterpart key,
// learned from accepted documents and applied to the waiting ones.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Dokument.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Lernspeicher {
public:
    // One learned filing place.
    struct Eintrag {
        QString schluessel;
        QString anzeige;
        QString zweig;
        QString ablage;
        QString rubrik;
        qint64 anzahl = 0;

        // The non-empty ones of zweig, ablage, rubrik joined by " / ".
        QString ziel() const;
        bool operator==(const Eintrag&) const = default;
    };

    // One name equation: the key of a replaced name to the chosen name.
    struct Gleichung {
        QString von;
        QString nach;
        qint64 anzahl = 0;
        bool operator==(const Gleichung&) const = default;
    };

    explicit Lernspeicher(std::shared_ptr<Datenbank> db);

    static QString schluessel(const QString& name);
    static bool passt(const QString& a, const QString& b);
    static bool darfErsetzen(const QString& gelernt, const QString& vorhanden);

    // The lookups take `fehler` when the caller must tell a failed query
    // from an empty memory: it gets 0, or SQLite's code of the failure.
    std::optional<QString> gleichwertig(const QString& name, int* fehler = nullptr) const;
    std::optional<Eintrag> vorschlag(const QString& fuer, int* fehler = nullptr) const;
    // Learns from an accepted document; returns the number of waiting
    // documents changed (update statements run).
    qint64 merken(const Dokument& dok, const QString& vorher) const;
    qint64 namenAngleichen(const QString& von, const QString& nach, qint64 ausser) const;
    qint64 anwenden(const QString& schluessel, const QString& name, const QString& zweig, const QString& ablage,
                    const QString& rubrik, qint64 ausser) const;
    qint64 allesAnwenden() const;
    QList<Eintrag> alle(int* fehler = nullptr) const;
    QList<Gleichung> gleichungen() const;
    void leeren() const;

private:
    std::shared_ptr<Datenbank> db;
};

size_t qHash(const Lernspeicher::Eintrag& e, size_t seed = 0);
size_t qHash(const Lernspeicher::Gleichung& g, size_t seed = 0);
