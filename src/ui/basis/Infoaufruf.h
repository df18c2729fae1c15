// The setup tab's "Jetzt nachsehen" opens the about window, which belongs to
// the frame above the tabs. The frame hands its opener here; the tab calls
// oeffnen() and never names the about window itself.
#pragma once

#include <functional>

class Zustand;

namespace Infoaufruf {
// Sets the opener (empty: none).
void setzen(std::function<void(Zustand&)> oeffner);
// Calls the opener; without one nothing happens.
void oeffnen(Zustand& z);
} // namespace Infoaufruf
