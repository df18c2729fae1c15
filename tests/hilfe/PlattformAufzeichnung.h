// Records what the window code hands to the desktop instead of doing it
// (window tests only: needs the window library). Active while it lives.
//
//   testhilfe::PlattformAufzeichnung plattform;
//   ... click ...
//   EXPECT_EQ(plattform.aufrufe, (QList<testhilfe::PlattformAufzeichnung::Aufruf>{{"zeigen", "/tmp/x"}}));
#pragma once

#include "ui/basis/Plattform.h"

#include <QList>
#include <QString>

namespace testhilfe {

class PlattformAufzeichnung {
public:
    struct Aufruf {
        QString art;  // "oeffnen" or "zeigen"
        QString ziel; // the address as text, or the path
        bool operator==(const Aufruf&) const = default;
    };

    PlattformAufzeichnung()
    {
        Plattform::aufzeichnerSetzen(
            [this](const QString& art, const QString& ziel) { aufrufe.push_back({art, ziel}); });
    }
    ~PlattformAufzeichnung() { Plattform::aufzeichnerSetzen({}); }
    PlattformAufzeichnung(const PlattformAufzeichnung&) = delete;
    PlattformAufzeichnung& operator=(const PlattformAufzeichnung&) = delete;

    QList<Aufruf> aufrufe;
};

} // namespace testhilfe
