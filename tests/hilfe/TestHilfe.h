// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "archive/Datenbank.h"

#include <functional>
#include <memory>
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

// Runs `arbeit` on a thread of its own and waits for it. When it has not
// ended within `sekunden`, the test process ends at once with a message: a
// call that never returns cannot be stopped otherwise. An exception thrown
// by `arbeit` comes out here.
void mitFrist(int sekunden, const std::function<void()>& arbeit);

// Runs `arbeit` as mitFrist does, on a thread with a mount namespace of its
// own: what it mounts there (nurLesbarEinhaengen, tmpfsEinhaengen) is seen by
// that thread alone and goes with it, also when the test fails half-way.
// False, with nothing run, when this process may not make one (it needs
// root or mount rights); `grund` then says why.
bool imEigenenNamensraum(const std::function<void()>& arbeit, QString* grund = nullptr, int sekunden = 60);
// In such a namespace: the file or folder becomes a read-only view of
// itself; writes to it fail with EROFS, also for root.
bool nurLesbarEinhaengen(const QString& pfad);
// A tmpfs of `kb` KiB mounted at the folder (made when missing).
bool tmpfsEinhaengen(const QString& pfad, int kb);

// A small file system of its own (tmpfs, `kb` KiB) mounted for the whole
// process at a new folder; unmounted when the holder goes. None where the
// machine cannot mount one.
struct KleinesDateisystem {
    QString pfad;
    ~KleinesDateisystem();
};
std::unique_ptr<KleinesDateisystem> kleinesDateisystem(const QString& pfad, int kb);

// Fills the file system of the folder to the last byte (a file "fuellung"
// in it).
void fuellen(const QString& ordner);

} // namespace testhilfe
