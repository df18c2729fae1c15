/*
 * Serves scripted HTTP answers from a thread of its own. FakeOllama belongs to the test and holds
 * the routes and the recorded requests; FakeOllamaDiener lives on the server thread and handles
 * the sockets. A connection runs through annehmen and lesen to FakeOllama::beantworten, whose
 * answer goes out through senden, naechstesStueck and beenden. Both threads use the routes and the
 * record, so sperre_ guards them. Starting, closing and destroying block until the server thread
 * has done the work, so a handler, which runs on that thread, must not call them.
 */
#include "hilfe/FakeOllama.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

namespace testhilfe {

namespace {

QByteArray grund(int status)
{
    switch (status) {
    case 200: return "OK";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray chunk(const QByteArray& daten)
{
    // The length is written in hexadecimal: 26 bytes become "1a", a line break, the data and a
    // line break. A piece must not be empty, since length 0 is the end mark of a chunked body.
    return QByteArray::number(daten.size(), 16) + "\r\n" + daten + "\r\n";
}

// Makes close() send a reset instead of an orderly end.
void hartSchliessen(QTcpSocket* socket)
{
    // Hands buffered bytes to the system first, because abort() discards what is still waiting.
    socket->flush();
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        // Lingering switched on with a time of zero is what turns the close into a reset. It has
        // to be set before abort() closes the descriptor.
        linger l{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    socket->abort();
}

} // namespace

// Lives on the server thread: the listening socket and its connections.
class FakeOllamaDiener : public QObject {
public:
    explicit FakeOllamaDiener(FakeOllama* herr) : herr_(herr) {}

    quint16 starten()
    {
        server_ = new QTcpServer(this);
        // Takes all waiting connections, not just one per signal.
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection())
                annehmen(s);
        });
        // Port 0 lets the system choose a free port, which can be asked for only after listening
        // has begun.
        server_->listen(QHostAddress::LocalHost, 0);
        return server_->serverPort();
    }

    void schliessen()
    {
        if (server_)
            server_->close();
        verbindungenAbbrechen();
    }

    // Drops every open connection and resets each new one at once, still
    // listening, so the port stays taken.
    void abweisen()
    {
        abweisen_ = true;
        verbindungenAbbrechen();
    }

private:
    void verbindungenAbbrechen()
    {
        // Accepted sockets are children of this object, so the search finds them without a
        // separate list. It returns a copy, which stays valid while sockets are being dropped.
        const QList<QTcpSocket*> offen = findChildren<QTcpSocket*>();
        for (QTcpSocket* s : offen) {
            s->abort();
            s->deleteLater();
        }
    }

    void annehmen(QTcpSocket* socket)
    {
        if (abweisen_) {
            hartSchliessen(socket);
            socket->deleteLater();
            return;
        }
        socket->setParent(this);
        // A request may arrive in several parts. The buffer is shared with the slot and collects
        // them until lesen() finds the request complete.
        auto puffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, puffer] {
            puffer->append(socket->readAll());
            lesen(socket, *puffer);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Parses from the start of the buffer on each call and has no effect until head and body are
    // complete; before that it returns and waits for more data.
    void lesen(QTcpSocket* socket, QByteArray& puffer)
    {
        const qsizetype kopfEnde = puffer.indexOf("\r\n\r\n");
        if (kopfEnde < 0)
            return;
        FakeOllama::Anfrage anfrage;
        const QList<QByteArray> zeilen = puffer.left(kopfEnde).split('\n');
        const QList<QByteArray> erste = zeilen.value(0).trimmed().split(' ');
        anfrage.methode = erste.value(0);
        anfrage.pfad = erste.value(1);
        qsizetype laenge = 0;
        for (qsizetype i = 1; i < zeilen.size(); ++i) {
            const QByteArray zeile = zeilen[i].trimmed();
            // Splits at the first colon only, so "Host: localhost:80" keeps its port. Lines
            // without a colon or with nothing before it are skipped.
            const qsizetype doppelpunkt = zeile.indexOf(':');
            if (doppelpunkt <= 0)
                continue;
            const QByteArray name = zeile.left(doppelpunkt).trimmed();
            const QByteArray wert = zeile.mid(doppelpunkt + 1).trimmed();
            anfrage.kopfzeilen.append({name, wert});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                laenge = wert.toLongLong();
        }
        // With the head ending at 100 and a content length of 20, 124 bytes are needed: head, four
        // bytes of blank line, body. Without the header the length stays 0 and the request ends at
        // the blank line.
        if (puffer.size() < kopfEnde + 4 + laenge)
            return;
        anfrage.rumpf = puffer.mid(kopfEnde + 4, laenge);
        puffer.remove(0, kopfEnde + 4 + laenge);
        // One request per connection, in line with the "Connection: close" in the answer; later
        // data is not read.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        senden(socket, herr_->beantworten(anfrage));
    }

    void senden(QTcpSocket* socket, const FakeOllama::Antwort& antwort)
    {
        // Checked first, so stumm wins when auflegen is set too. The request has been recorded by
        // then.
        if (antwort.stumm)
            return;
        if (antwort.auflegen) {
            // Only a reset is kept as such; any other ending becomes a plain close, so hanging up
            // cannot leave the connection open.
            beenden(socket,
                    antwort.ende == FakeOllama::Ende::Abbrechen ? FakeOllama::Ende::Abbrechen
                                                                : FakeOllama::Ende::Schliessen,
                    false);
            return;
        }
        QByteArray kopf = "HTTP/1.1 " + QByteArray::number(antwort.status) + ' ' + grund(antwort.status) + "\r\n";
        kopf += "Content-Type: " + antwort.art + "\r\n";
        for (const auto& [name, wert] : antwort.kopfzeilen)
            kopf += name + ": " + wert + "\r\n";
        // One piece is enough to choose chunked sending, and rumpf is then ignored.
        const bool gestueckelt = !antwort.stuecke.isEmpty();
        if (gestueckelt)
            kopf += "Transfer-Encoding: chunked\r\n";
        else
            kopf += "Content-Length: " + QByteArray::number(antwort.rumpf.size()) + "\r\n";
        kopf += "Connection: close\r\n\r\n";
        socket->write(kopf);
        socket->flush();
        // The head announces the full length even if only half follows: of 11 bytes 5 are sent, so
        // the client can tell that the body is cut short.
        if (!gestueckelt) {
            // A body cut short by Abbrechen/Schliessen/Haengen: only its first half.
            if (antwort.ende == FakeOllama::Ende::Fertig)
                socket->write(antwort.rumpf);
            else
                socket->write(antwort.rumpf.left(antwort.rumpf.size() / 2));
            socket->flush();
            QPointer<QTcpSocket> s(socket);
            // The socket is the timer's context, so the timer dies with it. The answer is captured
            // by copy because the caller's object is gone when the timer fires.
            QTimer::singleShot(antwort.pauseMs, socket, [this, s, antwort] {
                if (s)
                    beenden(s, antwort.ende, false);
            });
            return;
        }
        naechstesStueck(socket, antwort, 0);
    }

    // Each timer sends one piece and starts the next, which keeps the order and leaves the thread
    // free for other connections during pauses. Two pieces mean three pauses, the last one before
    // the ending.
    void naechstesStueck(QTcpSocket* socket, const FakeOllama::Antwort& antwort, qsizetype index)
    {
        QPointer<QTcpSocket> s(socket);
        QTimer::singleShot(antwort.pauseMs, socket, [this, s, antwort, index] {
            if (!s)
                return;
            if (index >= antwort.stuecke.size()) {
                beenden(s, antwort.ende, true);
                return;
            }
            s->write(chunk(antwort.stuecke[index]));
            s->flush();
            naechstesStueck(s, antwort, index + 1);
        });
    }

    // Only Fertig writes the final chunk, and only for a chunked body; Schliessen omits it, which
    // makes the stream incomplete. A hanging connection remains until the client leaves or the
    // server drops it.
    void beenden(QTcpSocket* socket, FakeOllama::Ende ende, bool gestueckelt)
    {
        switch (ende) {
        case FakeOllama::Ende::Fertig:
            if (gestueckelt)
                socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
            break;
        case FakeOllama::Ende::Haengen:
            break;
        case FakeOllama::Ende::Abbrechen:
            hartSchliessen(socket);
            socket->deleteLater();
            break;
        case FakeOllama::Ende::Schliessen:
            socket->disconnectFromHost();
            break;
        }
    }

    // Not owned; it outlives this object, which its destructor deletes.
    FakeOllama* herr_;
    QTcpServer* server_ = nullptr;
    bool abweisen_ = false;
};

QByteArray FakeOllama::Anfrage::kopf(const QByteArray& name) const
{
    // The first match counts if a header was sent more than once.
    for (const auto& [n, w] : kopfzeilen)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return {};
}

QJsonObject FakeOllama::Anfrage::json() const
{
    return QJsonDocument::fromJson(rumpf).object();
}

FakeOllama::FakeOllama() : faden_(std::make_unique<QThread>())
{
    setzen("POST", "/api/generate", generiert(QStringLiteral("{}")));
    setzen("GET", "/api/version", json({{QStringLiteral("version"), QStringLiteral("0.6.0")}}));
    setzen("GET", "/api/tags", marken({}));
    setzen("POST", "/api/pull",
           strom({"{\"status\":\"pulling manifest\"}\n", "{\"status\":\"success\"}\n"}));

    faden_->start();
    // Created without a parent, as Qt does not move an object that has one to another thread.
    diener_ = new FakeOllamaDiener(this);
    diener_->moveToThread(faden_.get());
    // Blocks until the server listens, so port_ is set before the constructor returns and can be
    // read without the lock.
    QMetaObject::invokeMethod(diener_, [this] { port_ = diener_->starten(); }, Qt::BlockingQueuedConnection);
}

FakeOllama::~FakeOllama()
{
    // The sockets have to be released on the thread they live on, and that needs its event loop.
    // Quitting first would leave this blocking call waiting forever.
    QMetaObject::invokeMethod(diener_, [this] {
        diener_->schliessen();
        delete diener_;
    }, Qt::BlockingQueuedConnection);
    faden_->quit();
    faden_->wait();
}

QUrl FakeOllama::basis() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_));
}

void FakeOllama::setzen(const QByteArray& methode, const QByteArray& pfad, Handler handler)
{
    const QByteArray schluessel = methode + ' ' + pfad;
    QMutexLocker l(&sperre_);
    // Replaces an existing handler in place, so each key occurs once and the latest setting
    // applies.
    for (auto& route : routen_)
        if (route.first == schluessel) {
            route.second = std::move(handler);
            return;
        }
    routen_.append({schluessel, std::move(handler)});
}

void FakeOllama::setzen(const QByteArray& methode, const QByteArray& pfad, const Antwort& antwort)
{
    setzen(methode, pfad, [antwort](const Anfrage&) { return antwort; });
}

QList<FakeOllama::Anfrage> FakeOllama::anfragen() const
{
    QMutexLocker l(&sperre_);
    return anfragen_;
}

void FakeOllama::anfragenLeeren()
{
    QMutexLocker l(&sperre_);
    anfragen_.clear();
}

void FakeOllama::schliessen()
{
    // When this returns, the open connections have already been dropped.
    QMetaObject::invokeMethod(diener_, [this] { diener_->abweisen(); }, Qt::BlockingQueuedConnection);
}

FakeOllama::Antwort FakeOllama::beantworten(const Anfrage& anfrage)
{
    // The handler is copied under the lock and called after its release, so it may itself use
    // setzen() or anfragen() without a deadlock.
    Handler handler;
    {
        QMutexLocker l(&sperre_);
        // Recorded before the lookup, so requests without a route appear in the list too. The path
        // must match in full, including any query part.
        anfragen_.append(anfrage);
        const QByteArray schluessel = anfrage.methode + ' ' + anfrage.pfad;
        for (const auto& route : routen_)
            if (route.first == schluessel)
                handler = route.second;
    }
    if (!handler) {
        Antwort nicht;
        nicht.status = 404;
        nicht.art = "text/plain";
        nicht.rumpf = "404 page not found";
        return nicht;
    }
    return handler(anfrage);
}

FakeOllama::Antwort FakeOllama::json(const QJsonObject& objekt, int status)
{
    Antwort a;
    a.status = status;
    a.rumpf = QJsonDocument(objekt).toJson(QJsonDocument::Compact);
    return a;
}

FakeOllama::Antwort FakeOllama::generiert(const QString& response)
{
    // Only the response varies. It is a JSON string, so JSON text inside it is escaped and the
    // client has to parse it a second time.
    return json({
        {QStringLiteral("model"), QStringLiteral("modell:8b")},
        {QStringLiteral("created_at"), QStringLiteral("2026-12-18T21:00:00.000000Z")},
        {QStringLiteral("response"), response},
        {QStringLiteral("done"), true},
        {QStringLiteral("done_reason"), QStringLiteral("stop")},
        {QStringLiteral("context"), QJsonArray{1, 2, 3}},
        {QStringLiteral("total_duration"), 1234567890LL},
        {QStringLiteral("load_duration"), 12345678},
        {QStringLiteral("prompt_eval_count"), 42},
        {QStringLiteral("prompt_eval_duration"), 2345678},
        {QStringLiteral("eval_count"), 17},
        {QStringLiteral("eval_duration"), 3456789},
    });
}

FakeOllama::Antwort FakeOllama::fehler(int status, const QString& meldung)
{
    return json({{QStringLiteral("error"), meldung}}, status);
}

FakeOllama::Antwort FakeOllama::marken(const QStringList& namen)
{
    // Without names the answer still has its "models" member, as an empty array.
    QJsonArray liste;
    for (const QString& name : namen)
        liste.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("model"), name},
            {QStringLiteral("modified_at"), QStringLiteral("2026-12-01T10:00:00.000000+01:00")},
            {QStringLiteral("size"), 4920753328LL},
            {QStringLiteral("digest"), QStringLiteral("a1b2c3")},
            {QStringLiteral("details"), QJsonObject{{QStringLiteral("format"), QStringLiteral("gguf")},
                                                    {QStringLiteral("parameter_size"), QStringLiteral("8B")}}},
        });
    return json({{QStringLiteral("models"), liste}});
}

FakeOllama::Antwort FakeOllama::strom(const QList<QByteArray>& stuecke, int pauseMs, Ende ende)
{
    Antwort a;
    a.art = "application/x-ndjson";
    // Chunks need not match lines: each line feed has to be contained in the pieces, and none is
    // added.
    a.stuecke = stuecke;
    a.pauseMs = pauseMs;
    a.ende = ende;
    return a;
}

FakeOllama::Antwort FakeOllama::haengen()
{
    Antwort a;
    // The client gets no byte and no close, so only its own time limit or the server's closing
    // ends the wait.
    a.stumm = true;
    return a;
}

} // namespace testhilfe
