// The intent of one file movement: committed to the profile's database
// before the file is touched, removed in the same transaction as the rows
// that record the finished movement. An intent still in the table names a
// movement a crash, a kill or a power cut interrupted; Wiederanlauf finishes
// or drops it when the profile is opened next.
//
// The order of every movement of filing, set-aside, clear-out, undo and
// rollback: festhalten, the file operation, the protocol line (filing only),
// eintragen.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Protokoll.h"

#include <QString>

#include <optional>
#include <vector>

struct Absicht {
    // A file moved (verschieben), copied (kopieren), a copy going to the
    // Trash (papierkorb), a moved file going back to its old place (zurueck).
    enum class Art { verschieben, kopieren, papierkorb, zurueck };

    qint64 id = 0; // the row's number (order of making), 0 until read back
    qint64 dokument = 0;
    Art art = Art::verschieben;
    QString von; // where the file is before the operation
    QString nach; // where it goes; empty for the Trash (the Trash picks the name)
    QString zeit; // the movement's time (of its row and its protocol line)
    // A filing's protocol action and the session's protocol file (empty
    // without one); the protocol line is written only for a filing.
    QString aktion;
    QString protokolldatei;
    QString altStatus; // the document's status before the movement
    // The row of the document afterwards: its status (none: the row stays
    // as it is) and its path (none: the path stays).
    std::optional<QString> neuStatus;
    std::optional<QString> neuPfad;
    // What an undo or rollback reverses: the row of table protokoll (undo),
    // the time of the protocol line (rollback, with dokument and von).
    std::optional<qint64> protokollId;
    std::optional<QString> bewegungZeit;
    // The intent's own mark, unique among all intents: the process that
    // made it (prozessKennung) and a number of that process. Empty until
    // committed.
    QString kennung;

    static QString artText(Art art);
    static std::optional<Art> artAus(const QString& text);

    // Commits the intent and sets `kennung`: 0, or SQLite's code and then
    // nothing is written.
    int festhalten(Datenbank& db);
    // Records the finished movement (a filing's protocol row, the rows an
    // undo or rollback marks undone, the document's row) and removes the
    // intent, all in one transaction: 0, or SQLite's code and then nothing of
    // it is written. An intent never committed writes only the rows.
    int eintragen(Datenbank& db) const;
    // Gives the committed intent a new mark, in a transaction of its own:
    // 0, or SQLite's code. After eintragen failed at its commit (a sync the
    // disk refused), what it wrote may still be found at the next opening
    // and then stand as the finished movement; a commit that succeeds after
    // it is written over it, so it never is. Until then the file must not
    // go back.
    int erneuern(Datenbank& db);
    // Removes the intent (the movement did not happen): 0 or SQLite's code.
    int verwerfen(Datenbank& db) const;
    // A filing's protocol line.
    Protokollzeile zeile() const;

    // Every intent in the table, oldest first.
    static std::vector<Absicht> alle(Datenbank& db);

    // This process: its id and its start time, so that a later process of
    // the same id is not taken for it.
    static const QString& prozessKennung();
    // True while the process that made the intent runs (a zombie counts as
    // ended).
    bool prozessLebt() const;

    // The points of a movement where tests stop the process.
    enum class Haltepunkt { vorDatei, nachDatei, nachZeile, nachZeilen };
    // Tests only: called at each point (none: nothing is called).
    static void fuerTestsHalt(void (*beobachter)(Haltepunkt));
    static void halt(Haltepunkt punkt);
};
