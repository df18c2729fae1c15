// The program's own icon, drawn in code: a sheet of paper with a quill on a
// rounded square. Used as the window icon of every window and in the about
// window.
#pragma once

#include <QIcon>
#include <QImage>

namespace Programmsymbol {

// The icon at the usual sizes (16 to 256 pixels).
QIcon symbol();
// One picture of `kante` × `kante` device pixels.
QImage bild(int kante);
// Makes it the application's window icon.
void setzen();

} // namespace Programmsymbol
