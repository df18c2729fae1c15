#include "ui/basis/Unterstuetzung.h"

#include "archive/Sprache.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>

namespace Unterstuetzung {

namespace {

// The product name as it stands in the mail and on the donation page.
const QString produkt = QStringLiteral("Quillo");

bool asciiBuchstabeOderZiffer(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

QString fassung()
{
    const QString fassung = QCoreApplication::applicationVersion();
    return fassung.isEmpty() ? QStringLiteral("1.0") : fassung;
}

QString systemzeile()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType()
        + u' ' + QSysInfo::kernelVersion();
}

QByteArray kodieren(const QString& text)
{
    static const char ziffern[] = "0123456789ABCDEF";
    QByteArray ergebnis;
    for (const char byte : text.toUtf8()) {
        if (asciiBuchstabeOderZiffer(byte)) {
            ergebnis.append(byte);
            continue;
        }
        const auto b = static_cast<unsigned char>(byte);
        ergebnis.append('%');
        ergebnis.append(ziffern[b >> 4]);
        ergebnis.append(ziffern[b & 0x0f]);
    }
    return ergebnis;
}

QUrl rueckmeldung()
{
    const QString betreff = produkt + u' ' + fassung() + QStringLiteral(": Rückmeldung");
    const QString rumpf = QStringList{QString(), QString(), QStringLiteral("---"),
                                      produkt + u' ' + fassung(), systemzeile(),
                                      QStringLiteral("Sprache: ") + Sprache::wirksameKennung()}
                              .join(u'\n');
    const QByteArray adresse = "mailto:" + QByteArray(QUILLO_RUECKMELDUNG) + "?subject=" + kodieren(betreff)
        + "&body=" + kodieren(rumpf);
    return QUrl::fromEncoded(adresse, QUrl::StrictMode);
}

QUrl spende()
{
    const QUrl seite(QStringLiteral(QUILLO_SPENDENSEITE));
    if (!seite.isValid() || seite.scheme() != QLatin1String("https") || seite.host().isEmpty())
        return QUrl();
    const QByteArray adresse = seite.toEncoded() + "?business="
        + QUrl::toPercentEncoding(QStringLiteral(QUILLO_SPENDENEMPFAENGER))
        + "&currency_code=EUR&item_name=" + kodieren(produkt);
    return QUrl::fromEncoded(adresse, QUrl::StrictMode);
}

} // namespace Unterstuetzung
