// A stand-in for the local model server: an HTTP/1.1 server on 127.0.0.1 with
// a free port, in its own thread (so blocking client calls are served). It
// records every request and answers each route with a scripted handler.
//
//   testhilfe::FakeOllama server;
//   server.setzen("POST", "/api/generate", FakeOllama::generiert("{\"a\":1}"));
//   Ollama client(server.basis());
//   ... client.fragen(...) ...
//   server.anfragen()  // what the client sent
//
// Handlers run on the server's thread, one request at a time.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QThread;

namespace testhilfe {

class FakeOllamaDiener;

class FakeOllama {
public:
    struct Anfrage {
        QByteArray methode;                              // "GET", "POST"
        QByteArray pfad;                                 // request target, e.g. "/api/generate"
        QList<QPair<QByteArray, QByteArray>> kopfzeilen; // as sent
        QByteArray rumpf;

        // The value of a header (name case-insensitive), "" when absent.
        QByteArray kopf(const QByteArray& name) const;
        // The body as a JSON object (empty when it is none).
        QJsonObject json() const;
    };

    // What happens after the body or the last piece has been sent.
    enum class Ende {
        Fertig,     // complete answer, then the connection is closed
        Haengen,    // nothing more is sent; the connection stays open
        Abbrechen,  // the connection is reset (a transport error for the client)
        Schliessen, // clean close without the final chunk
    };

    struct Antwort {
        int status = 200;
        QByteArray art = "application/json; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> kopfzeilen; // further headers, e.g. Location
        QByteArray rumpf;          // sent with Content-Length (when stuecke is empty)
        QList<QByteArray> stuecke; // when not empty: chunked, one chunk per piece
        int pauseMs = 0;           // pause before each piece and before the end
        Ende ende = Ende::Fertig;
        bool stumm = false;        // send nothing at all, keep the connection open
        bool auflegen = false;     // send nothing, close at once (reset when ende is Abbrechen)
    };

    using Handler = std::function<Antwort(const Anfrage&)>;

    // Default routes: POST /api/generate -> generiert("{}"), GET /api/version,
    // GET /api/tags -> no models, POST /api/pull -> a short successful stream;
    // anything else 404 with the text "404 page not found".
    FakeOllama();
    ~FakeOllama();
    FakeOllama(const FakeOllama&) = delete;
    FakeOllama& operator=(const FakeOllama&) = delete;

    // "http://127.0.0.1:<port>/"
    QUrl basis() const;
    quint16 port() const { return port_; }

    void setzen(const QByteArray& methode, const QByteArray& pfad, Handler handler);
    void setzen(const QByteArray& methode, const QByteArray& pfad, const Antwort& antwort);

    // Every request so far, in order of arrival.
    QList<Anfrage> anfragen() const;
    void anfragenLeeren();

    // Drops every open connection and resets every new one at once: from
    // now on the server is gone for its clients. The port stays this
    // server's (it still listens), so no server of another test that runs
    // meanwhile can come to answer on it.
    void schliessen();

    // Answers as the real server gives them.
    static Antwort json(const QJsonObject& objekt, int status = 200);
    // A generate answer with `response` and the other members the server sends.
    static Antwort generiert(const QString& response);
    // {"error": meldung} with the status.
    static Antwort fehler(int status, const QString& meldung);
    // GET api/tags with these model names.
    static Antwort marken(const QStringList& namen);
    // An application/x-ndjson stream sent as these chunks (split lines where
    // you like), with a pause before each.
    static Antwort strom(const QList<QByteArray>& stuecke, int pauseMs = 0, Ende ende = Ende::Fertig);
    // No answer at all.
    static Antwort haengen();

private:
    friend class FakeOllamaDiener;
    Antwort beantworten(const Anfrage& anfrage);

    mutable QMutex sperre_;
    QList<QPair<QByteArray, Handler>> routen_; // key "METHOD path"
    QList<Anfrage> anfragen_;
    std::unique_ptr<QThread> faden_;
    FakeOllamaDiener* diener_ = nullptr;
    quint16 port_ = 0;
};

} // namespace testhilfe
