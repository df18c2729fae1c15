// The user settings store, QSettings("Quillo", "Quillo"), the same in window
// and command-line mode. Every reader and writer goes through here, and the
// keys are named here once.
#pragma once

#include <QString>
#include <QVariant>

namespace Einstellungen {

namespace Schluessel {
// The chosen interface language ("" or missing: the system's language).
inline const QString sprache = QStringLiteral("sprache");
// The language list handed to the platform with a chosen language.
inline const QString systemsprachen = QStringLiteral("AppleLanguages");
// The base font size of the windows.
inline const QString schriftgroesse = QStringLiteral("schriftgroesse");
// Whether the about window looks for a newer version when it opens.
inline const QString beimStartPruefen = QStringLiteral("beimStartPruefen");
// The main window's divider share.
inline const QString teilung = QStringLiteral("teilung");
} // namespace Schluessel

// The stored value (invalid when missing).
QVariant lesen(const QString& schluessel);
// Stores a value and writes the store out at once.
void schreiben(const QString& schluessel, const QVariant& wert);
// Removes a key and writes the store out at once.
void entfernen(const QString& schluessel);

} // namespace Einstellungen
