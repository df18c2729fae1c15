// The choosers of the window program: modal QFileDialogs, one entry each,
// opening at the given folder, else the home folder; `nachricht` is the dialog's title, `knopf` its confirm button.
#pragma once

#include "app/Zustand.h"

class Dateiwaehler : public Waehler {
public:
    std::optional<QString> ordner(const QString& nachricht, const QString& knopf, const QString& start) override;
    std::optional<QString> datei(const QString& nachricht, const QString& knopf, const QString& start) override;
};
