// The self-test's mark in the profile's database (table selbsttest): the
// protocol files of its filing blocks, and a backup of what it changes
// besides files and document rows: the learned memory (gelernt, namen) and
// the documents' proposals, each document with the place and status it had.
// The mark is committed before anything is filed and goes when everything is
// back. A self-test that was killed or failed halfway leaves it, and the next
// opening of the profile (window or command line) rolls those protocol files
// back and writes the backup back, before anything else reads the documents.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Profil.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Selbsttestspur {

// A self-test's hold on a profile while it runs: an exclusive lock of a
// file beside the database, which the system gives up when the process ends
// in any way. An opening that finds it held leaves the mark to its owner.
class Sperre {
public:
    enum class Stand { gehalten, belegt, fehlgeschlagen };

    explicit Sperre(const QString& dbPfad);
    ~Sperre();
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;

    Stand stand() const { return stand_; }
    // Why the lock is not held (empty while held).
    const QString& grund() const { return grund_; }

private:
    int fd_ = -1;
    Stand stand_ = Stand::fehlgeschlagen;
    QString grund_;
};

// Commits the backup, in one transaction; the empty text, or why not (then
// nothing is marked). Refused while the backup of an earlier self-test is
// still waiting to be written back.
QString sichern(const std::shared_ptr<Datenbank>& db);

// Adds a protocol file to the mark, before the file is made, so that a
// self-test killed at any moment after it leaves no protocol file unmarked.
// With `statt`, a name marked before that turned out taken meanwhile, the
// new name takes its place. The empty text, or why not.
QString vormerken(const std::shared_ptr<Datenbank>& db, const QString& datei, const QString& statt = QString());

// After the rollback of a marked protocol file: when everything the file
// names is back (each file at its old place, nothing left at its target, the
// document's row at the old place with its earlier status), the file is
// removed and leaves the mark. What is left, each named (empty: nothing).
QStringList abschliessen(const std::shared_ptr<Datenbank>& db, const QString& datei);

// What a clean-up found and did.
struct Bericht {
    bool gefunden = false;          // a mark was there
    qint64 zurueckgedreht = 0;      // movements its rollback undid
    bool wiederhergestellt = false; // the backup was written back
    QStringList reste;              // what is left, each named
};

// Writes a waiting backup back and drops it, all in one transaction, then
// checks the learned memory and the proposals against it and every document
// against the place and status it had; appends what is left to the report.
void wiederherstellen(const std::shared_ptr<Datenbank>& db, Bericht& bericht);

// The clean-up at the opening of a profile: every marked protocol file is
// rolled back within the profile's folders and removed when everything it
// names is back, then the backup is written back. Nothing is found while no
// mark is there or while the self-test that made it still runs.
Bericht aufraeumen(const std::shared_ptr<Datenbank>& db, const Profil& profil);

// The command line's line about a clean-up; none when no mark was found.
std::optional<QString> zeile(const Bericht& bericht);

} // namespace Selbsttestspur
