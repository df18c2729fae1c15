// The application's resource folder (delivered "Sprachen", "bin", "tessdata").
#pragma once

#include <QString>

namespace Ressourcen {

// "resources" beside the executable when it exists, else "../share/quillo"
// relative to the executable; the empty text when neither exists.
QString ordner();
// A sub-folder of the resource folder, or the empty text when it does not exist.
QString unterordner(const QString& name);

// Tests point the resource folder elsewhere (empty text: back to normal).
void fuerTestsSetzen(const QString& ordner);

} // namespace Ressourcen
