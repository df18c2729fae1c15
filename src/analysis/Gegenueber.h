// The owner check of a proposed counterpart: whether a name is the archive
// owner's, and one more question to the model for the other party when it is.
#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

class Ollama;
struct Profil;

class Gegenpruefung {
public:
    // Collects the owner's words (normalised, longer than three characters)
    // from the profile's identifiers.
    explicit Gegenpruefung(const Profil& profil);

    // True when one word of the normalised name is an owner word.
    bool istEigen(const QString& name) const;

    // Asks the profile's regular model for the other party named in `text`.
    // Never fails: a transport error, a time-out, an unreadable answer, an
    // answer without a usable text or one naming the owner again give none.
    // Blocks the calling thread while the model answers.
    std::optional<QString> nachfragen(const QString& text, const Profil& profil, const Ollama& ollama) const;

    // The counterpart text of an answer object, untrimmed, or none.
    static std::optional<QString> wertLesen(const QJsonObject& antwort);

    QSet<QString> eigeneWoerter;
};
