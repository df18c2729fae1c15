/*
 * Each call opens its own short-lived QSettings, and the two writing functions call sync() before
 * it goes, so a change is flushed before they return.
 */
#include "archive/Einstellungen.h"

#include <QSettings>

namespace Einstellungen {

namespace {
const QString name = QStringLiteral("Quillo");
} // namespace

QVariant lesen(const QString& schluessel) { return QSettings(name, name).value(schluessel); }

void schreiben(const QString& schluessel, const QVariant& wert)
{
    QSettings s(name, name);
    s.setValue(schluessel, wert);
    s.sync();
}

void entfernen(const QString& schluessel)
{
    QSettings s(name, name);
    s.remove(schluessel);
    s.sync();
}

} // namespace Einstellungen
