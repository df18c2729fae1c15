#include "ui/basis/Fenstereinstellungen.h"

#include "archive/Sprache.h"

#include <QSettings>

#include <cmath>

namespace {

const QString schluesselSchrift = QStringLiteral("schriftgroesse");
const QString schluesselPruefen = QStringLiteral("beimStartPruefen");
const QString schluesselSprache = QStringLiteral("sprache");

QVariant lesen(const QString& schluessel)
{
    return QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).value(schluessel);
}

void schreiben(const QString& schluessel, const QVariant& wert)
{
    QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
    s.setValue(schluessel, wert);
    s.sync();
}

} // namespace

Fenstereinstellungen& Fenstereinstellungen::sitzung()
{
    static Fenstereinstellungen* einzig = new Fenstereinstellungen;
    return *einzig;
}

Fenstereinstellungen::Fenstereinstellungen()
{
    connect(&Sprache::sitzung(), &Sprache::geaendert, this, [this] {
        ++texteStand_;
        Q_EMIT spracheGeaendert();
        Q_EMIT geaendert();
    });
}

double Fenstereinstellungen::schriftgroesse()
{
    const QVariant wert = lesen(schluesselSchrift);
    bool ok = false;
    const double zahl = wert.toDouble(&ok);
    return ok && std::isfinite(zahl) ? zahl : 14.0;
}

void Fenstereinstellungen::setSchriftgroesse(double wert)
{
    schreiben(schluesselSchrift, wert);
    Q_EMIT schriftgroesseGeaendert();
    Q_EMIT geaendert();
}

bool Fenstereinstellungen::beimStartPruefen()
{
    const QVariant wert = lesen(schluesselPruefen);
    if (!wert.isValid())
        return false;
    const QString text = wert.toString().trimmed().toLower();
    return text == u"true" || text == u"1";
}

void Fenstereinstellungen::setBeimStartPruefen(bool ja)
{
    schreiben(schluesselPruefen, ja);
    Q_EMIT beimStartPruefenGeaendert();
    Q_EMIT geaendert();
}

QString Fenstereinstellungen::sprache() { return lesen(schluesselSprache).toString(); }

QString Fenstereinstellungen::identitaet()
{
    QString kennung = QString::number(schriftgroesse(), 'f', 1) + QLatin1Char('-') + sprache();
    if (texteStand_ > 0)
        kennung += QLatin1Char('-') + QString::number(texteStand_);
    return kennung;
}
