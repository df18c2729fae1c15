/*
 * Builds the mail link and the donation link from build-time constants, the version, the system
 * and the language in use. Free text is percent-encoded before it is joined in, so a space or "&"
 * inside it cannot end a field. The joined bytes are parsed strictly, which yields an invalid
 * address instead of a repaired one.
 */
#include "ui/basis/Unterstuetzung.h"

#include "archive/Sprache.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>

namespace Unterstuetzung {

namespace {

// The product name as it stands in the mail and on the donation page.
const QString produkt = QStringLiteral("Quillo");

} // namespace

QString programmfassung(const QString& ohne)
{
    const QString fassung = QCoreApplication::applicationVersion();
    return fassung.isEmpty() ? ohne : fassung;
}

QString fassung() { return programmfassung(QStringLiteral("1.0")); }

QString systemzeile()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType()
        + u' ' + QSysInfo::kernelVersion();
}

QByteArray kodieren(const QString& text)
{
    // Qt leaves "-._~" as they are unless told to encode them too.
    return QUrl::toPercentEncoding(text, QByteArray(), QByteArrayLiteral("-._~"));
}

QUrl rueckmeldung()
{
    const QString betreff = produkt + u' ' + fassung() + QStringLiteral(": Rückmeldung");
    // The two empty entries leave blank lines for the user's own words above the "---".
    const QString rumpf = QStringList{QString(), QString(), QStringLiteral("---"),
                                      produkt + u' ' + fassung(), systemzeile(),
                                      QStringLiteral("Sprache: ") + Sprache::wirksameKennung()}
                              .join(u'\n');
    // With version 2.3 the subject becomes Quillo%202%2E3%3A%20R%C3%BCckmeldung.
    const QByteArray adresse = "mailto:" + QByteArray(QUILLO_RUECKMELDUNG) + "?subject=" + kodieren(betreff)
        + "&body=" + kodieren(rumpf);
    return QUrl::fromEncoded(adresse, QUrl::StrictMode);
}

QUrl spende()
{
    const QUrl seite(QStringLiteral(QUILLO_SPENDENSEITE));
    if (!seite.isValid() || seite.scheme() != QLatin1String("https") || seite.host().isEmpty())
        return QUrl();
    // The query is appended as text, so the configured page must not bring a "?" or "#" part of
    // its own.
    const QByteArray adresse = seite.toEncoded() + "?business="
        + QUrl::toPercentEncoding(QStringLiteral(QUILLO_SPENDENEMPFAENGER))
        + "&currency_code=EUR&item_name=" + kodieren(produkt);
    return QUrl::fromEncoded(adresse, QUrl::StrictMode);
}

} // namespace Unterstuetzung
