// Client of the local model server. A plain value holding the server's base
// address; every call makes its own request and keeps nothing.
//
// The calls block the calling thread, running a local event loop while the
// request is in flight (so on the main thread events keep being served). Any
// thread may call them; they share nothing. Only transport failures count as
// errors: the HTTP status is never looked at. Requests go to the base address
// only (no proxy, no redirect to another origin).
#pragma once

#include "archive/Datenbank.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class Ollama {
public:
    // The failure of a request that ended by its time limit.
    class Zeitablauf : public Datenbank::Fehler {
    public:
        using Datenbank::Fehler::Fehler;
    };

    // The program's one base address: http://127.0.0.1:11434/
    static QUrl standardBasis();

    Ollama();
    // Tests only give another base address (the program has no setting for it).
    explicit Ollama(QUrl basis);

    const QUrl& basis() const { return basis_; }

    // Asks `modell` one question (POST api/generate) and returns the JSON
    // object in its answer: a leading think span is dropped, then the text
    // from the first "{" to the last "}" is parsed. `zeitgrenze` (seconds) is
    // the longest the whole request may take. Throws Datenbank::Fehler: the
    // transport error (Zeitablauf when the time limit ended it), an answer
    // of more than 4 MiB, the reading error of the server's answer,
    // "Antwort des Modells nicht lesbar", or the JSON reader's error.
    QJsonObject fragen(const QString& modell, const QString& prompt, double zeitgrenze) const;

    // True when GET api/version completes without a transport error within
    // 4 s (of silence and of the whole request).
    bool erreichbar() const;

    // The installed models' names in the server's order (GET api/tags, 10 s
    // of silence and of the whole request); empty on any error.
    QStringList modelle() const;

    // Has the server fetch a model (POST api/pull, streamed). Each progress
    // text goes to `meldung` on the main thread, each in its own queued call,
    // in the order of the lines; lines that cannot be read are skipped. When
    // called on the main thread, the texts still queued are delivered before
    // laden returns or throws, so the outcome always comes after them.
    // Throws Datenbank::Fehler on a transport error (3600 s of silence
    // included), on a line of more than 4 MiB, and when the server
    // refuses: "Modellserver: " and its
    // "error" member, else its HTTP status ("Modellserver: HTTP 500").
    void laden(const QString& modell, const std::function<void(const QString&)>& meldung) const;

    // The progress text of one streamed line, or none when the line is
    // skipped: "status", or "status N Prozent" when "total" > 0 and
    // "completed" are numbers (N = completed / total * 100, cut toward zero).
    static std::optional<QString> fortschritt(const QByteArray& zeile);

    // The JSON object in a model's response text (see fragen).
    static QJsonObject objektAus(const QString& antwort);

private:
    QUrl endpunkt(const QString& pfad) const;

    QUrl basis_;
};
