// A stand-in for the web site that offers the version file: an HTTPS server
// on 127.0.0.1 with a free port, in its own thread, with a self-signed
// certificate for 127.0.0.1. vertrauen() adds that certificate to the
// process's default TLS configuration, so clients verify it as they would a
// real site (nothing is ignored).
//
//   testhilfe::FakeVersionsserver server;
//   server.setzen({200, R"({"version":"1.4.2"})"});
//   ... a client GETs server.adresse("/version.json") ...
//   server.anfragen()  // how many requests arrived
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QUrl>

#include <memory>

class QThread;

namespace testhilfe {

class FakeVersionsserverDiener;

class FakeVersionsserver {
public:
    enum class Ende {
        Fertig,     // the whole answer, then a clean close
        Schliessen, // the connection is closed without any answer
        Haengen,    // nothing is sent; the connection stays open
    };
    struct Antwort {
        int status = 200;
        QByteArray rumpf;
        Ende ende = Ende::Fertig;
        int pauseMs = 0; // wait before answering
    };

    FakeVersionsserver();
    ~FakeVersionsserver();
    FakeVersionsserver(const FakeVersionsserver&) = delete;
    FakeVersionsserver& operator=(const FakeVersionsserver&) = delete;

    // "https://127.0.0.1:<port><pfad>"
    QUrl adresse(const QString& pfad = QStringLiteral("/version.json")) const;
    // The answer to every following request.
    void setzen(const Antwort& antwort);
    // Requests received so far (counted once their head has arrived) and the
    // target and headers of the last one.
    int anfragen() const;
    QByteArray letzteAnfrage() const;

    // Lets the process's clients trust the server's certificate.
    static void vertrauen();

private:
    friend class FakeVersionsserverDiener;
    Antwort beantworten(const QByteArray& anfrage);

    mutable QMutex sperre_;
    Antwort antwort_;
    int anfragen_ = 0;
    QByteArray letzte_;
    std::unique_ptr<QThread> faden_;
    FakeVersionsserverDiener* diener_ = nullptr;
    quint16 port_ = 0;
};

} // namespace testhilfe
