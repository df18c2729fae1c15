// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// gtest prints QString as UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace testhilfe {

// Writes bytes to a file, creating its folders; returns false on failure.
bool schreiben(const QString& pfad, const QByteArray& inhalt);
// Reads a whole file ("" when it cannot be read).
QByteArray lesen(const QString& pfad);

} // namespace testhilfe
