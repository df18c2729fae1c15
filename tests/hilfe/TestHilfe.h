// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "archive/Datenbank.h"

#include <functional>
#include <ostream>

// gtest prints QString as UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace testhilfe {

// Writes bytes to a file, creating its folders; returns false on failure.
bool schreiben(const QString& pfad, const QByteArray& inhalt);
// Reads a whole file ("" when it cannot be read).
QByteArray lesen(const QString& pfad);

// The message of the Datenbank::Fehler that f throws, or "<kein Fehler>".
inline QString fehlerVon(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Datenbank::Fehler& e) {
        return e.text();
    }
    return QStringLiteral("<kein Fehler>");
}

} // namespace testhilfe
