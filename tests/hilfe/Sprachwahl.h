// The delivered language files for a test: while a Sprachwahl lives, the
// resource folder is the one beside the program the tests were built with,
// so Sprache::gewaehlteKennung("en") or "de" turns the looked-up texts into
// those of the delivered files; afterwards the choice and the folder are
// reset. Only for test binaries (they know QUILLO_BINARY).
#pragma once

#include "archive/Ressourcen.h"
#include "archive/Sprache.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace testhilfe {

struct Sprachwahl {
    Sprachwahl()
    {
        Ressourcen::fuerTestsSetzen(
            QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath()).filePath(QStringLiteral("resources")));
    }
    ~Sprachwahl()
    {
        Sprache::gewaehlteKennung(QString());
        Ressourcen::fuerTestsSetzen(QString());
    }
    Sprachwahl(const Sprachwahl&) = delete;
    Sprachwahl& operator=(const Sprachwahl&) = delete;
};

} // namespace testhilfe
