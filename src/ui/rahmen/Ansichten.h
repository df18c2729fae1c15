// The one place where the windows get their contents: each tab's working
// view and preview and the Help menu's items.
#pragma once

#include "app/Reiter.h"

class QMenu;
class QWidget;
class Zustand;

// The left half of tab r (below the tab strip).
QWidget* arbeitsansicht(Reiter r, Zustand& z, QWidget* eltern);
// The right half of tab r.
QWidget* vorschauansicht(Reiter r, Zustand& z, QWidget* eltern);
// Adds the feedback and support items to the Help menu (before "Über Quillo").
void hilfeBefehleEinfuegen(QMenu* hilfe, Zustand& z);
