// Recovery when a profile is opened: every movement whose intent (Absicht)
// is still recorded, because a crash, a kill or a power cut interrupted it,
// is finished or dropped by what lies on disk. Afterwards every row of those
// documents names an existing file (or is marked "fehlt"), every file the
// program put into the archive has its row, and no document's bytes are
// named by nothing. Runs before anything else reads or moves documents.
#pragma once

#include "archive/Datenbank.h"

#include <QString>

namespace Wiederanlauf {

struct Bericht {
    // The file had reached its target: the rows (and a missing protocol
    // line) were written.
    qint64 nachgetragen = 0;
    // The file had not moved: the intent was dropped.
    qint64 nichtAusgefuehrt = 0;
    // A copy beside its still present original (cut short, or one whose
    // original had not been removed yet), or the hidden beginning of one,
    // was removed.
    qint64 entfernt = 0;
    // Documents whose file is at none of its places: marked "fehlt".
    qint64 fehlt = 0;
    // What could not be done; the intents concerned stay for the next
    // opening.
    QString fehler;

    bool leer() const { return nachgetragen + nichtAusgefuehrt + entfernt + fehlt == 0 && fehler.isEmpty(); }
};

// Works through the open intents of the database, oldest first; those of a
// process that still runs are its own business and stay.
Bericht nachholen(Datenbank& db);

// What the user is told: the looked-up text (window) or the German one
// (command line).
QString meldung(const Bericht& bericht, bool nachschlagen);

} // namespace Wiederanlauf
