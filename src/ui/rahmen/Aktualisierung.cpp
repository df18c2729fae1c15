/*
 * Fetches a small JSON file over https and compares its "version" text with the program's own.
 * pruefen() starts a run and announces it; the outcome is stored and announced in beenden().
 * Deadline and size limit merely abort the reply, whose finished signal then leads to the same
 * evaluation as a normal answer. The reply pointer, the collected body and the size flag belong to
 * the one run in progress, which is why a second cannot start beside it.
 */
#include "ui/rahmen/Aktualisierung.h"

#include "ui/basis/Unterstuetzung.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(aktualisierungLog, "quillo.update")

namespace {

constexpr int grenzeVorgabeMs = 10'000;

// Shared by all checkers in the process; an empty address and 0 mean that the built-in values
// apply.
QUrl testQuelle;
int testGrenzeMs = 0;

} // namespace

Aktualisierung::Aktualisierung(QObject* eltern)
    : QObject(eltern)
{
}

Aktualisierung::~Aktualisierung()
{
    // No outcome is delivered to a checker that is going away.
    if (antwort_) {
        // abort() emits finished() at once, so the connections must go first; otherwise the
        // evaluation would run and emit signals from inside the destructor.
        antwort_->disconnect(this);
        antwort_->abort();
    }
}

QUrl Aktualisierung::quelle()
{
    if (!testQuelle.isEmpty())
        return testQuelle;
    return QUrl(QStringLiteral(QUILLO_VERSIONSDATEI));
}

QUrl Aktualisierung::seite()
{
    return QUrl(QStringLiteral(QUILLO_PRODUKTSEITE));
}

QString Aktualisierung::eigeneFassung()
{
    return Unterstuetzung::programmfassung(QStringLiteral("0"));
}

void Aktualisierung::fuerTestsSetzen(const QUrl& quelle, int grenzeMs)
{
    testQuelle = quelle;
    testGrenzeMs = grenzeMs;
}

// Gives one number per non-empty piece between the dots, and 0 for a piece that has no readable
// number at its start: "2.10b3.x" becomes 2, 10, 0, and "1..2" becomes 1, 2.
std::vector<qint64> Aktualisierung::teile(const QString& fassung)
{
    std::vector<qint64> zahlen;
    for (const QString& stueck : fassung.split(u'.', Qt::SkipEmptyParts)) {
        // The leading run of characters that are numbers, of any script.
        QList<char32_t> lauf;
        for (const char32_t zeichen : stueck.toUcs4()) {
            if (!QChar::isNumber(zeichen))
                break;
            lauf.append(zeichen);
        }
        // One number character outside 0 to 9 voids the whole run rather than cutting it short:
        // "1²" counts as 0, not as 1.
        const bool nurAscii = std::all_of(lauf.cbegin(), lauf.cend(),
                                          [](char32_t c) { return c >= U'0' && c <= U'9'; });
        // Stays false when the digits exceed the range of qint64, and the piece then counts as 0.
        bool gelesen = false;
        qint64 zahl = 0;
        if (nurAscii && !lauf.isEmpty())
            zahl = QString::fromUcs4(lauf.constData(), lauf.size()).toLongLong(&gelesen, 10);
        zahlen.push_back(gelesen ? zahl : 0);
    }
    return zahlen;
}

bool Aktualisierung::istNeuer(const QString& a, const QString& b)
{
    const std::vector<qint64> x = teile(a);
    const std::vector<qint64> y = teile(b);
    // Pieces are compared as numbers from the left, and missing ones count as 0: "1.10" is newer
    // than "1.9", while "1.2" and "1.2.0" are equal and give false in both directions.
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 links = i < x.size() ? x[i] : 0;
        const qint64 rechts = i < y.size() ? y[i] : 0;
        if (links != rechts)
            return links > rechts;
    }
    return false;
}

void Aktualisierung::pruefen()
{
    // A call during a run is dropped, since a second reply would overwrite the pointer and mix its
    // bytes into the same body.
    if (laeuft_)
        return;
    laeuft_ = true;
    // Cleared before the signal, so listeners see a running check without the previous outcome.
    ergebnis_.reset();
    Q_EMIT geaendert();

    const QUrl ziel = quelle();
    if (!ziel.isValid() || ziel.scheme() != QLatin1String("https") || ziel.host().isEmpty()) {
        // Reported like any other failure, and as late as one.
        QTimer::singleShot(0, this, [this] { fehlschlag(QStringLiteral("keine https-Adresse")); });
        return;
    }

    if (!netz_) {
        netz_ = new QNetworkAccessManager(this);
        netz_->setCache(nullptr);
    }
    QNetworkRequest anfrage(ziel);
    anfrage.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    anfrage.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Caches on the way must not answer for the site either.
    anfrage.setRawHeader("Cache-Control", "no-cache");
    // Nothing about the user: no language from the system locale (Qt adds
    // one otherwise), and a user agent of product and version only.
    anfrage.setRawHeader("Accept-Language", "*");
    const QString version = Unterstuetzung::programmfassung(QString());
    anfrage.setHeader(QNetworkRequest::UserAgentHeader,
                      version.isEmpty() ? QStringLiteral("Quillo") : QStringLiteral("Quillo/") + version);
    anfrage.setTransferTimeout(0); // the deadline below covers the whole exchange

    // Body and flag may still hold the previous run's values; they are reset before the new reply
    // can deliver anything.
    rumpf_.clear();
    zuGross_ = false;
    QNetworkReply* laufend = netz_->get(anfrage);
    antwort_ = laufend;

    if (!frist_) {
        frist_ = new QTimer(this);
        frist_->setSingleShot(true);
        // Connected once and reused by later runs, so it looks up the current reply when it fires
        // instead of capturing one.
        connect(frist_, &QTimer::timeout, this, [this] {
            if (antwort_)
                antwort_->abort();
        });
    }
    // Counts from the start of the request and is not restarted by arriving data, so a slow
    // trickle ends here too.
    frist_->start(testGrenzeMs > 0 ? testGrenzeMs : grenzeVorgabeMs);

    connect(laufend, &QNetworkReply::readyRead, this, [this, laufend] {
        if (zuGross_)
            return;
        // Asks for one byte more than the limit allows: a body of exactly the limit passes, and
        // the extra byte proves that there is more without collecting the rest.
        rumpf_.append(laufend->read(hoechstensBytes + 1 - rumpf_.size()));
        if (rumpf_.size() > hoechstensBytes) {
            // Must be set before abort(), which emits finished() synchronously; the evaluation
            // then reports the size and not the abort.
            zuGross_ = true;
            laufend->abort();
        }
    });
    connect(laufend, &QNetworkReply::finished, this, [this, laufend] {
        frist_->stop();
        // Deletion is deferred because this runs inside the reply's own signal and the evaluation
        // still reads from it.
        laufend->deleteLater();
        antwortAuswerten();
    });
}

void Aktualisierung::antwortAuswerten()
{
    QNetworkReply* antwort = antwort_;
    // Cleared before an outcome is announced: a listener may call pruefen() straight from the
    // signal, and the new reply stored there must not be overwritten.
    antwort_ = nullptr;
    // Picks up bytes that no readyRead call has consumed. An aborted reply is closed and is not
    // read.
    if (!zuGross_ && antwort->isOpen() && antwort->bytesAvailable() > 0) {
        rumpf_.append(antwort->read(hoechstensBytes + 1 - rumpf_.size()));
        zuGross_ = rumpf_.size() > hoechstensBytes;
    }
    if (zuGross_) {
        fehlschlag(QStringLiteral("die Antwort ist größer als 1 MiB"));
        return;
    }

    const QVariant status = antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt marks 4xx and 5xx answers as errors too; those are answers, not
    // transport failures.
    if (antwort->error() != QNetworkReply::NoError && (!status.isValid() || status.toInt() == 200)) {
        fehlschlag(antwort->errorString());
        return;
    }
    if (!status.isValid() || status.toInt() != 200) {
        qCCritical(aktualisierungLog, "Aktualisierungsprüfung: unerwartete Antwort");
        beenden(Ergebnis::fehlgeschlagen());
        return;
    }

    QJsonParseError fehler;
    const QJsonDocument dokument = QJsonDocument::fromJson(rumpf_, &fehler);
    if (fehler.error != QJsonParseError::NoError) {
        fehlschlag(fehler.errorString());
        return;
    }
    // A JSON array parses without error but has no keys to look up.
    if (!dokument.isObject()) {
        fehlschlag(QStringLiteral("die Versionsdatei ist kein JSON-Objekt"));
        return;
    }
    const QJsonValue version = dokument.object().value(QStringLiteral("version"));
    // A number such as 1.2 is refused rather than converted; only the logged reason tells it from
    // a missing key.
    if (!version.isString()) {
        fehlschlag(version.isUndefined() ? QStringLiteral("\"version\" fehlt")
                                         : QStringLiteral("\"version\" ist kein Text"));
        return;
    }

    const QString dort = version.toString();
    const QString hier = eigeneFassung();
    qCInfo(aktualisierungLog, "Aktualisierungsprüfung: hier %s, dort %s", qUtf8Printable(hier),
           qUtf8Printable(dort));
    // An equal or older version counts as up to date. So does a text without any leading digits,
    // such as "beta", because teile() reads it as 0.
    beenden(istNeuer(dort, hier) ? Ergebnis::neuereDa(dort) : Ergebnis::aktuell(hier));
}

// The reason goes only to the log; the outcome itself says no more than that the check failed.
void Aktualisierung::fehlschlag(const QString& grund)
{
    qCCritical(aktualisierungLog, "Aktualisierungsprüfung fehlgeschlagen: %s", qUtf8Printable(grund));
    beenden(Ergebnis::fehlgeschlagen());
}

void Aktualisierung::beenden(const Ergebnis& ergebnis)
{
    // Outcome and flag are set before the signal, so a listener reads the finished state and can
    // start the next run at once.
    ergebnis_ = ergebnis;
    laeuft_ = false;
    Q_EMIT geaendert();
}
