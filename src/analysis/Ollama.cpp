#include "analysis/Ollama.h"

#include "analysis/Analysearbeit.h"

#include "archive/Datenbank.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double zeitVersion = 4;
// The most the client takes of one answer, or of one line of a streamed
// answer: a thinking model's answer is tens of KB.
constexpr qint64 kGroessteAntwort = 4 * 1024 * 1024;
constexpr double zeitMarken = 10;
constexpr double zeitLaden = 3600;

int millisekunden(double sekunden)
{
    if (std::isnan(sekunden) || sekunden <= 0)
        return 1;
    const double ms = std::ceil(sekunden * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : std::max(1, static_cast<int>(ms));
}

// Qt reports HTTP 4xx/5xx as errors too; only a failure of the transfer
// itself (refused, reset, time-out, refused redirect, broken framing) counts.
bool transportFehler(const QNetworkReply& antwort)
{
    const QNetworkReply::NetworkError fehler = antwort.error();
    if (fehler == QNetworkReply::NoError)
        return false;
    const QVariant status = antwort.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    if (fehler >= 1 && fehler <= 99)
        return true;
    if (fehler == QNetworkReply::ProtocolFailure || fehler == QNetworkReply::ProtocolUnknownError)
        return true;
    return status.toInt() < 400;
}

// A request body that can be read only once. Qt sends a request again when
// the server closes the connection before answering, provided it can rewind
// the body; with this one it cannot, and the call fails instead.
class EinmaligerRumpf : public QIODevice {
public:
    explicit EinmaligerRumpf(const QByteArray& inhalt) : inhalt_(inhalt) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return inhalt_.size() - gelesen_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* ziel, qint64 hoechstens) override
    {
        const qint64 n = std::min(hoechstens, qint64(inhalt_.size()) - gelesen_);
        if (n <= 0)
            return -1;
        std::memcpy(ziel, inhalt_.constData() + gelesen_, size_t(n));
        gelesen_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray inhalt_;
    qint64 gelesen_ = 0;
};

// One request with its own access manager and a local event loop.
// `zeitgrenze` is the longest silence; `gesamt` (seconds, 0: none) the
// longest whole duration, so that a server trickling a byte now and then
// cannot keep the request alive. An answer is taken up to
// kGroessteAntwort bytes not yet read; beyond that the request ends.
class Anfrage {
public:
    Anfrage(const QUrl& url, double zeitgrenze, const QByteArray* rumpf, double gesamt = 0)
    {
        if (gesamt > 0)
            frist_.setRemainingTime(millisekunden(gesamt));
        manager_.setProxy(QNetworkProxy::NoProxy);
        manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkRequest anfrage(url);
        anfrage.setTransferTimeout(60000);
        anfrage.setTransferTimeout(millisekunden(zeitgrenze));
        if (rumpf) {
            anfrage.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            anfrage.setHeader(QNetworkRequest::ContentLengthHeader, rumpf->size());
            // Unbuffered, so Qt keeps no copy it could send a second time.
            anfrage.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            rumpf_ = std::make_unique<EinmaligerRumpf>(*rumpf);
            antwort_.reset(manager_.post(anfrage, rumpf_.get()));
        } else {
            antwort_.reset(manager_.get(anfrage));
        }
    }

    QNetworkReply& antwort() { return *antwort_; }

    // Runs the event loop until the answer is complete or the request
    // ends. Whoever reads the answer as it arrives connects to readyRead
    // before: the size limit then sees only what is left unread.
    void warten()
    {
        if (antwort_->isFinished())
            return;
        QEventLoop schleife;
        QObject::connect(antwort_.get(), &QNetworkReply::finished, &schleife, &QEventLoop::quit);
        const auto zuGross = [this] {
            const QVariant laenge = antwort_->header(QNetworkRequest::ContentLengthHeader);
            if (antwort_->bytesAvailable() > kGroessteAntwort
                || (laenge.isValid() && laenge.toLongLong() > kGroessteAntwort))
                abbrechen(Abbruch::zuGross);
        };
        QObject::connect(antwort_.get(), &QNetworkReply::metaDataChanged, &schleife, zuGross);
        QObject::connect(antwort_.get(), &QNetworkReply::readyRead, &schleife, zuGross);
        // A program that is ending does not wait for the model.
        QTimer wache;
        QObject::connect(&wache, &QTimer::timeout, antwort_.get(), [this] {
            if (Analysearbeit::programmEndet())
                abbrechen(Abbruch::programmende);
            else if (frist_.hasExpired())
                abbrechen(Abbruch::frist);
        });
        wache.start(100);
        schleife.exec();
    }

    bool fehlgeschlagen() const { return abbruch_ != Abbruch::keiner || transportFehler(*antwort_); }

    // The failure of a request that did not complete: Ollama::Zeitablauf
    // when it ended by its time limit (of silence or of the whole), else
    // Datenbank::Fehler.
    [[noreturn]] void werfen() const
    {
        if (abbruch_ == Abbruch::zuGross)
            throw Datenbank::Fehler(QStringLiteral("Antwort des Modellservers zu groß (mehr als 4 MiB)"));
        if (abbruch_ == Abbruch::frist
            || (abbruch_ == Abbruch::keiner && antwort_->error() == QNetworkReply::OperationCanceledError))
            throw Ollama::Zeitablauf(QStringLiteral("Zeitüberschreitung: der Modellserver antwortet nicht"));
        if (abbruch_ == Abbruch::programmende)
            throw Datenbank::Fehler(QStringLiteral("Das Programm endet"));
        throw Datenbank::Fehler(antwort_->errorString());
    }

    // The whole body; throws when the request did not complete.
    QByteArray rumpf()
    {
        warten();
        if (fehlgeschlagen())
            werfen();
        return antwort_->readAll();
    }

private:
    enum class Abbruch { keiner, zuGross, frist, programmende };

    void abbrechen(Abbruch grund)
    {
        if (abbruch_ != Abbruch::keiner || antwort_->isFinished())
            return;
        abbruch_ = grund;
        antwort_->abort();
    }

    Abbruch abbruch_ = Abbruch::keiner;
    QDeadlineTimer frist_{QDeadlineTimer::Forever};
    QNetworkAccessManager manager_;
    std::unique_ptr<EinmaligerRumpf> rumpf_; // outlives the reply
    std::unique_ptr<QNetworkReply> antwort_;
};

QJsonObject jsonObjekt(const QByteArray& text, bool* ok)
{
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &fehler);
    *ok = fehler.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

bool aufHauptfaden()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QUrl Ollama::standardBasis()
{
    return QUrl(QStringLiteral("http://127.0.0.1:11434/"));
}

Ollama::Ollama() : basis_(standardBasis()) {}

Ollama::Ollama(QUrl basis) : basis_(std::move(basis)) {}

QUrl Ollama::endpunkt(const QString& pfad) const
{
    QUrl url = basis_;
    QString weg = url.path();
    if (!weg.endsWith(QLatin1Char('/')))
        weg += QLatin1Char('/');
    url.setPath(weg + pfad);
    return url;
}

QJsonObject Ollama::objektAus(const QString& antwort)
{
    QString text = antwort;
    const qsizetype auf = text.indexOf(QLatin1String("<think>"));
    const qsizetype zu = text.indexOf(QLatin1String("</think>"));
    if (auf >= 0 && zu > auf)
        text.remove(auf, zu + 8 - auf);

    const qsizetype anfang = text.indexOf(QLatin1Char('{'));
    const qsizetype ende = text.lastIndexOf(QLatin1Char('}'));
    if (anfang < 0 || ende < 0 || ende < anfang)
        throw Datenbank::Fehler(QStringLiteral("Antwort des Modells nicht lesbar"));

    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(anfang, ende - anfang + 1).toUtf8(), &fehler);
    if (fehler.error != QJsonParseError::NoError)
        throw Datenbank::Fehler(fehler.errorString());
    if (!doc.isObject())
        throw Datenbank::Fehler(QStringLiteral("Antwort des Modells nicht lesbar"));
    return doc.object();
}

QJsonObject Ollama::fragen(const QString& modell, const QString& prompt, double zeitgrenze) const
{
    const QJsonObject optionen{{QStringLiteral("temperature"), 0}, {QStringLiteral("num_ctx"), 8192}};
    const QJsonObject inhalt{
        {QStringLiteral("model"), modell},   {QStringLiteral("prompt"), prompt},
        {QStringLiteral("stream"), false},   {QStringLiteral("format"), QStringLiteral("json")},
        {QStringLiteral("think"), false},    {QStringLiteral("options"), optionen},
    };
    const QByteArray rumpf = QJsonDocument(inhalt).toJson(QJsonDocument::Compact);
    // An answer comes whole (no streaming): the limit bounds the silence
    // and the whole request alike, however the bytes trickle.
    Anfrage anfrage(endpunkt(QStringLiteral("api/generate")), zeitgrenze, &rumpf, zeitgrenze);
    const QByteArray antwort = anfrage.rumpf();

    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(antwort, &fehler);
    if (fehler.error != QJsonParseError::NoError)
        throw Datenbank::Fehler(fehler.errorString());
    const QJsonValue text = doc.object().value(QStringLiteral("response"));
    if (!doc.isObject() || !text.isString()) {
        const QJsonValue meldung = doc.object().value(QStringLiteral("error"));
        throw Datenbank::Fehler(meldung.isString()
                                    ? QStringLiteral("Modellserver: ") + meldung.toString()
                                    : QStringLiteral("Antwort des Modellservers ohne \"response\""));
    }
    return objektAus(text.toString());
}

bool Ollama::erreichbar() const
{
    // Both short questions are bounded as a whole, as an answer is.
    Anfrage anfrage(endpunkt(QStringLiteral("api/version")), zeitVersion, nullptr, zeitVersion);
    anfrage.warten();
    return !anfrage.fehlgeschlagen();
}

QStringList Ollama::modelle() const
{
    Anfrage anfrage(endpunkt(QStringLiteral("api/tags")), zeitMarken, nullptr, zeitMarken);
    QByteArray rumpf;
    try {
        rumpf = anfrage.rumpf();
    } catch (const Datenbank::Fehler&) {
        return {};
    }
    bool ok = false;
    const QJsonObject marken = jsonObjekt(rumpf, &ok);
    const QJsonValue liste = marken.value(QStringLiteral("models"));
    if (!ok || !liste.isArray())
        return {};
    QStringList namen;
    for (const QJsonValue& marke : liste.toArray()) {
        const QJsonValue name = marke.toObject().value(QStringLiteral("name"));
        if (!marke.isObject() || !name.isString())
            return {};
        namen << name.toString();
    }
    return namen;
}

std::optional<QString> Ollama::fortschritt(const QByteArray& zeile)
{
    bool ok = false;
    const QJsonObject objekt = jsonObjekt(zeile, &ok);
    const QJsonValue status = objekt.value(QStringLiteral("status"));
    if (!ok || !status.isString())
        return std::nullopt;
    QString text = status.toString();
    const QJsonValue gesamt = objekt.value(QStringLiteral("total"));
    const QJsonValue fertig = objekt.value(QStringLiteral("completed"));
    if (gesamt.isDouble() && fertig.isDouble() && gesamt.toDouble() > 0) {
        // Multiplied first, so 29 of 100 is 29 and not 28.999...
        const double prozent = fertig.toDouble() * 100.0 / gesamt.toDouble();
        // Only a finite value inside the integer range can be cut safely;
        // anything else shows the status alone.
        if (std::isfinite(prozent) && prozent > -9.0e18 && prozent < 9.0e18)
            text += QLatin1Char(' ') + QString::number(static_cast<qint64>(prozent)) + QStringLiteral(" Prozent");
    }
    return text;
}

void Ollama::laden(const QString& modell, const std::function<void(const QString&)>& meldung) const
{
    const QJsonObject inhalt{{QStringLiteral("model"), modell}, {QStringLiteral("stream"), true}};
    const QByteArray rumpf = QJsonDocument(inhalt).toJson(QJsonDocument::Compact);
    Anfrage anfrage(endpunkt(QStringLiteral("api/pull")), zeitLaden, &rumpf);
    QNetworkReply& antwort = anfrage.antwort();

    QObject* ziel = QCoreApplication::instance();
    // The server's own reason when it gives up: a line {"error": ...} that
    // no further progress follows.
    QString serverGrund;
    auto zeile = [&](const QByteArray& bytes) {
        const std::optional<QString> text = fortschritt(bytes);
        if (!text) {
            bool ok = false;
            const QJsonValue grund = jsonObjekt(bytes, &ok).value(QStringLiteral("error"));
            if (ok && grund.isString())
                serverGrund = grund.toString();
            return;
        }
        serverGrund.clear();
        if (!ziel) {
            meldung(*text);
            return;
        }
        QMetaObject::invokeMethod(ziel, [meldung, text = *text] { meldung(text); }, Qt::QueuedConnection);
    };
    auto zeilenLesen = [&] {
        while (antwort.canReadLine())
            zeile(antwort.readLine());
    };
    QObject::connect(&antwort, &QNetworkReply::readyRead, &antwort, zeilenLesen);
    zeilenLesen();
    anfrage.warten();
    zeilenLesen();

    const bool fehlgeschlagen = anfrage.fehlgeschlagen();
    // The last line may come without a line break; after a failed transfer
    // such an unfinished line is dropped.
    if (!fehlgeschlagen) {
        const QByteArray rest = antwort.readAll();
        if (!rest.isEmpty())
            zeile(rest);
    }

    if (aufHauptfaden())
        QCoreApplication::sendPostedEvents(ziel, QEvent::MetaCall);
    if (fehlgeschlagen)
        anfrage.werfen();
    // A refusal is a failure with the server's reason, else its HTTP status;
    // it must not end as if the download had run.
    if (!serverGrund.isEmpty())
        throw Datenbank::Fehler(QStringLiteral("Modellserver: ") + serverGrund);
    const int status = antwort.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        throw Datenbank::Fehler(QStringLiteral("Modellserver: HTTP ") + QString::number(status));
}
