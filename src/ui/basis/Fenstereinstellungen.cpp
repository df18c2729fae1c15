/*
 * Gives typed access to stored settings and announces their changes. Getters read the store on
 * each call and keep no copy, so setters write first and emit afterwards, the specific signal
 * before the general geaendert.
 */
#include "ui/basis/Fenstereinstellungen.h"

#include "archive/Einstellungen.h"
#include "archive/Sprache.h"

#include <cmath>

using Einstellungen::lesen;
using Einstellungen::schreiben;
namespace Schluessel = Einstellungen::Schluessel;

Fenstereinstellungen& Fenstereinstellungen::sitzung()
{
    // Never deleted, so it stays valid while other statics are destroyed at exit.
    static Fenstereinstellungen* einzig = new Fenstereinstellungen;
    return *einzig;
}

Fenstereinstellungen::Fenstereinstellungen()
{
    connect(&Sprache::sitzung(), &Sprache::geaendert, this, [this] {
        // Counted before the signals, so slots calling identitaet() already get the new key.
        ++texteStand_;
        Q_EMIT spracheGeaendert();
        Q_EMIT geaendert();
    });
}

double Fenstereinstellungen::schriftgroesse()
{
    const QVariant wert = lesen(Schluessel::schriftgroesse);
    bool ok = false;
    const double zahl = wert.toDouble(&ok);
    // Text such as "nan" converts with ok set, hence the isfinite test.
    return ok && std::isfinite(zahl) ? zahl : 14.0;
}

void Fenstereinstellungen::setSchriftgroesse(double wert)
{
    schreiben(Schluessel::schriftgroesse, wert);
    Q_EMIT schriftgroesseGeaendert();
    Q_EMIT geaendert();
}

bool Fenstereinstellungen::beimStartPruefen()
{
    const QVariant wert = lesen(Schluessel::beimStartPruefen);
    if (!wert.isValid())
        return false;
    const QString text = wert.toString().trimmed().toLower();
    return text == u"true" || text == u"1";
}

void Fenstereinstellungen::setBeimStartPruefen(bool ja)
{
    schreiben(Schluessel::beimStartPruefen, ja);
    Q_EMIT beimStartPruefenGeaendert();
    Q_EMIT geaendert();
}

QString Fenstereinstellungen::sprache() { return lesen(Schluessel::sprache).toString(); }

QString Fenstereinstellungen::identitaet()
{
    // Size 14 with "de" gives "14.0-de" while texteStand_ is 0 and "14.0-de-2" at 2, so changed
    // texts alter the key even under the same language.
    QString kennung = QString::number(schriftgroesse(), 'f', 1) + QLatin1Char('-') + sprache();
    if (texteStand_ > 0)
        kennung += QLatin1Char('-') + QString::number(texteStand_);
    return kennung;
}
