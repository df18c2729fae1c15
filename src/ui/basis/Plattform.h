// Handing things to the user's desktop: opening an address in the default
// application and revealing a file or folder in the file manager. Tests set
// a recorder; then nothing reaches the desktop.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Plattform {

// Opens the address with the default application (mail, browser, folder).
void oeffnen(const QUrl& adresse);
// Shows a file or folder selected in the file manager (freedesktop
// FileManager1.ShowItems over D-Bus; without it, opens the containing
// folder). Never opens or runs the file itself. An empty path does nothing.
void zeigen(const QString& pfad);

// The recording hook: `art` is "oeffnen" (ziel = the address as text) or
// "zeigen" (ziel = the path). Set: every call goes only to it; empty: the desktop.
using Aufzeichner = std::function<void(const QString& art, const QString& ziel)>;
void aufzeichnerSetzen(Aufzeichner aufzeichner);

} // namespace Plattform
