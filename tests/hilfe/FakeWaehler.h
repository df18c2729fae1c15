// A stand-in for the window's choosers: answers with scripted locations (none
// means cancelled) and records what it was asked.
//
//   auto waehler = std::make_shared<testhilfe::FakeWaehler>();
//   waehler->antwort = QStringLiteral("/tmp/x");
//   Zustand::waehlerSetzen(waehler);
#pragma once

#include "app/Zustand.h"

#include <QList>
#include <QString>

#include <optional>

namespace testhilfe {

class FakeWaehler : public Waehler {
public:
    struct Frage {
        QString art; // "ordner" or "datei"
        QString nachricht;
        QString knopf;
        QString start;
    };

    std::optional<QString> antwort; // what the user confirms; none: cancelled
    QList<Frage> fragen;

    std::optional<QString> ordner(const QString& nachricht, const QString& knopf, const QString& start) override
    {
        fragen.push_back({QStringLiteral("ordner"), nachricht, knopf, start});
        return antwort;
    }
    std::optional<QString> datei(const QString& nachricht, const QString& knopf, const QString& start) override
    {
        fragen.push_back({QStringLiteral("datei"), nachricht, knopf, start});
        return antwort;
    }
};

} // namespace testhilfe
