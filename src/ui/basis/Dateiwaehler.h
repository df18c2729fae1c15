// The choosers of the window program: modal QFileDialogs, one entry each,
// no start folder; `nachricht` is the dialog's title, `knopf` its confirm button.
#pragma once

#include "app/Zustand.h"

class Dateiwaehler : public Waehler {
public:
    std::optional<QString> ordner(const QString& nachricht, const QString& knopf) override;
    std::optional<QString> datei(const QString& nachricht, const QString& knopf) override;
};
