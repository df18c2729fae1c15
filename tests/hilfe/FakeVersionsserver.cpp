#include "hilfe/FakeVersionsserver.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace testhilfe {

namespace {

// Made once for these tests: self-signed, for the address 127.0.0.1.
const char zertifikatPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDHDCCAgSgAwIBAgIUeQw+GMpCPe7EYEKLDC6wsGZtPkgwDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxOTA0MDQxM1oYDzIxMjYx\n"
    "MTI1MDQwNDEzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
    "AQUAA4IBDwAwggEKAoIBAQDPZ1CigoZoqtixyBGKYiiwN5WF255Wb9P2Yenxz80m\n"
    "SdO3vkmqluOxcoet5dudgqjTVSCQoSsKrVNsIQeEOmkcok6AcYm0rhnmGxXrtva/\n"
    "5E6PnUAfo3IFYJxzOBjZ0bRnT5lQWy/AeR28W8xKO796/aawrQ8SIS+iK3FW3Nn7\n"
    "50B+icQNHMtCRvntdaUQcXo9ymCaxin9RMpbtscc/cFTl+khJsH7hxWQR8JLYrqd\n"
    "9aqPf79NLhuv9z8eBxQWOw7VXlX3aYZuDCXP7tJBLsRwIhVX/q2KdTebF5jFQ7/v\n"
    "D5mnYfhpLyVIgPPgHgr9fUMGnhqtdQnKqUKQuTz/i3LVAgMBAAGjZDBiMB0GA1Ud\n"
    "DgQWBBQmhoAhkuBqyaJv2hNWMvka0PzK+DAfBgNVHSMEGDAWgBQmhoAhkuBqyaJv\n"
    "2hNWMvka0PzK+DAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8AAAEwDQYJ\n"
    "KoZIhvcNAQELBQADggEBAKW3DwqX18bDdphtHdA8CkBmcUfuPxQFD6qcLMbd9oVb\n"
    "OV65mQNq1cVY4muamxNkQ4kMIrQvVwE+1FJ/JEWqPOw+AMlDxtL1py7uvlofiU89\n"
    "66I9n1BCugiLr6U6QmiLG9k2pC+JjCp7JnhDX4rGdLrpWD/wOPTmCAedyQ8BBxHz\n"
    "Eh966KUApUSgLzGdfNrVpjcXkvgnEuEPyd2hQ2ZXbSjtBMD55RlAFdGWepu0Htop\n"
    "YDvlyLT1H4WS5E2zNH+iQ7pr8H5Ma4l5qktlm6CFNJ53AxibM2yz6X1EPJBC/L6a\n"
    "WlM6jli2ugFuniJn8/n19uvGxVV5SzUOiSJ8X3QYzhs=\n"
    "-----END CERTIFICATE-----\n";

const char schluesselPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvAIBADANBgkqhkiG9w0BAQEFAASCBKYwggSiAgEAAoIBAQDPZ1CigoZoqtix\n"
    "yBGKYiiwN5WF255Wb9P2Yenxz80mSdO3vkmqluOxcoet5dudgqjTVSCQoSsKrVNs\n"
    "IQeEOmkcok6AcYm0rhnmGxXrtva/5E6PnUAfo3IFYJxzOBjZ0bRnT5lQWy/AeR28\n"
    "W8xKO796/aawrQ8SIS+iK3FW3Nn750B+icQNHMtCRvntdaUQcXo9ymCaxin9RMpb\n"
    "tscc/cFTl+khJsH7hxWQR8JLYrqd9aqPf79NLhuv9z8eBxQWOw7VXlX3aYZuDCXP\n"
    "7tJBLsRwIhVX/q2KdTebF5jFQ7/vD5mnYfhpLyVIgPPgHgr9fUMGnhqtdQnKqUKQ\n"
    "uTz/i3LVAgMBAAECggEAB8TQ5Sl0LSCbKdU6ucWEzMCXdSv9dOaCJZqg0S06VY3f\n"
    "ff44RnxmiBubZltNQn7l4baj8Xu/MwqJIBKzp20Q42Dw0lUoAv1tHGyuzniSkRKi\n"
    "K7VIjqoINLHb+/sU5gUGivXurvvsOiHMFP8v4MCQr710STsBecMfxH7eloU1+0sq\n"
    "uka65pmGLGsnJ5G4+j32UfPl/m156ZUrZHeg8+r/0X8h/m8qtnDMzyMQWN92jPNY\n"
    "nwj5mQEx0Q+tLRoj7bP1rnh5wtl+ilvnS9RmnZwCh4bHFZGG/QfVfnDD1pSzCnKr\n"
    "dl8j9Rs+VtGyypeHpV/qC4BauZq+KMJTgm80HkEAaQKBgQDobHDjnAzjEVEO2Tq1\n"
    "xMs+61TW30C6o6NvsECS8wk46WnulRA9GJMYoTGS15zqbjuxpUSKHV52+v6uNOh3\n"
    "XwgLMpvklCWM6VKGhvFRkjlYzKfE/zVMSVIx91IKSRNEIeo9vlsYfRSmoVpVevpB\n"
    "5xms4OA9p2DHM9CBi2vgkvLmfQKBgQDkcSfmsLl60H2T/VuowbhULoQUp/SgzOQv\n"
    "z4lObubk33DfS9PTMoUb2Em1TSJ4xPzQ0JP1vNg/7/L6T+JGnWFD9wu63k8ToXNY\n"
    "WR4zgekrGATXvld/HXrg0efeNyOzj9uFJmcMB3z6+8MwTIbVyJJbBbi1goYZgFwI\n"
    "zD9Vq8t1OQKBgDmnlMVRU30MMaBOUJsAay57b/sxPDxQFV3CSfJp6VK9y/JL9dBC\n"
    "BVMpwUNcyub4W0Rw67SbHnDDSGPsafIal8M3VaZ4/WucAUWvubLzY9hcRA3BBPac\n"
    "hZAxep9kiyvugc25J53GgVXoVqE3tVadvie9TMLef0pK1yEbdbIqoah9AoGAIEqe\n"
    "iU2R6npuRe0ad9BqbfvlT8YuHkzYNKnxjtS+brvnCKl/V+tcRYNdZ/NvXAL8ecgC\n"
    "Ikp/hwo0Ho4MPk8g4KqbTd7+7pdz5pkyW7WRcDYE+To+xAk2xXDmhdLliQxcy4WS\n"
    "K3EjiZbtEHbA2JdxmMxGP+Ijcpdiaxv0F/gg2oECgYAYnQRtGsmOJ6/1888nOckZ\n"
    "nJxbvABq9MnFw2v0a5mV2mWOs73GHEOh26azefa3kQAxsh8qGmfGEU0zbjVEvd/u\n"
    "m/ZWRCufHzlPcXkfXxPz5K8m6C0oBsAlCm10j3qeLSbWiADRENzAIw8+AgI+Vd6v\n"
    "iwt1nj6PnBCSme9dbisAIg==\n"
    "-----END PRIVATE KEY-----\n";

QByteArray grund(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

class FakeVersionsserverDiener : public QObject {
public:
    explicit FakeVersionsserverDiener(FakeVersionsserver* herr) : herr_(herr) {}

    quint16 starten()
    {
        server_ = new QSslServer(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(zertifikatPem)));
        tls.setPrivateKey(QSslKey(QByteArray(schluesselPem), QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
        server_->setSslConfiguration(tls);
        QObject::connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection())
                annehmen(s);
        });
        server_->listen(QHostAddress::LocalHost, 0);
        return server_->serverPort();
    }

    void anhalten()
    {
        for (QTcpSocket* s : findChildren<QTcpSocket*>())
            s->abort();
        if (server_)
            server_->close();
    }

private:
    void annehmen(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto puffer = std::make_shared<QByteArray>();
        auto lesen = [this, socket, puffer] {
            puffer->append(socket->readAll());
            if (!puffer->contains("\r\n\r\n"))
                return;
            QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            const FakeVersionsserver::Antwort antwort = herr_->beantworten(*puffer);
            QPointer<QTcpSocket> s(socket);
            QTimer::singleShot(antwort.pauseMs, this, [this, s, antwort] {
                if (s)
                    antworten(s, antwort);
            });
        };
        QObject::connect(socket, &QTcpSocket::readyRead, this, lesen);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            lesen();
    }

    void antworten(QTcpSocket* socket, const FakeVersionsserver::Antwort& antwort)
    {
        switch (antwort.ende) {
        case FakeVersionsserver::Ende::Haengen:
            return;
        case FakeVersionsserver::Ende::Schliessen:
            socket->disconnectFromHost();
            return;
        case FakeVersionsserver::Ende::Fertig:
            break;
        }
        QByteArray kopf = "HTTP/1.1 " + QByteArray::number(antwort.status) + ' ' + grund(antwort.status) + "\r\n";
        kopf += "Content-Type: application/json\r\n";
        kopf += "Content-Length: " + QByteArray::number(antwort.rumpf.size()) + "\r\n";
        kopf += "Connection: close\r\n\r\n";
        socket->write(kopf + antwort.rumpf);
        socket->disconnectFromHost();
    }

    FakeVersionsserver* herr_;
    QSslServer* server_ = nullptr;
};

FakeVersionsserver::FakeVersionsserver()
    : faden_(std::make_unique<QThread>())
{
    faden_->start();
    diener_ = new FakeVersionsserverDiener(this);
    diener_->moveToThread(faden_.get());
    QMetaObject::invokeMethod(diener_, [this] { port_ = diener_->starten(); }, Qt::BlockingQueuedConnection);
}

FakeVersionsserver::~FakeVersionsserver()
{
    QMetaObject::invokeMethod(diener_, [this] {
        diener_->anhalten();
        delete diener_;
    }, Qt::BlockingQueuedConnection);
    faden_->quit();
    faden_->wait();
}

QUrl FakeVersionsserver::adresse(const QString& pfad) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(pfad));
}

void FakeVersionsserver::setzen(const Antwort& antwort)
{
    QMutexLocker halter(&sperre_);
    antwort_ = antwort;
}

int FakeVersionsserver::anfragen() const
{
    QMutexLocker halter(&sperre_);
    return anfragen_;
}

QByteArray FakeVersionsserver::letzteAnfrage() const
{
    QMutexLocker halter(&sperre_);
    return letzte_;
}

FakeVersionsserver::Antwort FakeVersionsserver::beantworten(const QByteArray& anfrage)
{
    QMutexLocker halter(&sperre_);
    ++anfragen_;
    letzte_ = anfrage;
    return antwort_;
}

void FakeVersionsserver::vertrauen()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(QSslCertificate(QByteArray(zertifikatPem)));
    QSslConfiguration::setDefaultConfiguration(tls);
}

} // namespace testhilfe
