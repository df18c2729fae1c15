// The file layer: every file operation of filing, undo, rollback and the
// protocol files goes through these functions. None of them ever replaces an
// existing file, and each one starts from a stored or computed path: paths are
// stored in NFC, while the disk may hold a decomposed spelling of the same
// name, so every path is first resolved to its spelling on disk (aufloesen).
// Failures throw Dateien::Fehler (a Datenbank::Fehler) with a German text
// that names the path and the system's reason; a failed operation leaves the
// source as it was and no partial target behind.
#pragma once

#include "archive/Datenbank.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>

namespace Dateien {

// A failed file operation: the whole text names the operation and the path,
// grund() is the system's reason alone.
class Fehler : public Datenbank::Fehler {
public:
    Fehler(const QString& was, QString grund)
        : Datenbank::Fehler(was + QStringLiteral(" (") + grund + QLatin1Char(')')), grund_(std::move(grund))
    {
    }
    const QString& grund() const { return grund_; }

private:
    QString grund_;
};

// The last component of a path; the folder of a path ("." without one).
QString letzterTeil(const QString& pfad);
QString ordnerVon(const QString& pfad);

// The path as it is spelled on disk: the path itself when something is there
// (lstat); otherwise each component is looked up among its folder's entries by
// canonical equality (NFC). Components that find no entry stay as given.
QString aufloesen(const QString& pfad);

// True when anything at all is at the path, also a folder or a dangling
// symbolic link (lstat semantics): a place that must not be written to.
bool belegt(const QString& pfad);

// True when the path leads to a regular file (symbolic links followed).
bool istDatei(const QString& pfad);

// Creates the folder with every missing folder above it; an existing folder
// (also one spelled decomposed on disk) is used as it is. Gives the folder's
// path on disk.
QString ordnerAnlegen(const QString& pfad);

// Moves a file or folder to `nach`, never replacing anything there; the
// entries of both folders are flushed to disk. Across file systems a regular
// file is copied (see kopieren) and then the source removed. A symbolic link is never moved as such: the bytes of the file it
// leads to are copied and only the link is removed. Gives the target path on
// disk.
QString verschieben(const QString& von, const QString& nach);

// Copies a regular file to `nach`, never replacing anything there; keeps the
// modification time and flushes the copy to disk. The bytes go to a hidden
// name in the target folder first and get the final name only when complete:
// a failed or interrupted copy leaves nothing under the final name. Gives the
// target path.
QString kopieren(const QString& von, const QString& nach);

// Moves the file (a link as itself) to the Trash of its own file system and
// gives its absolute path there: the home Trash ($XDG_DATA_HOME/Trash) when
// that lies on the file's file system, else the file system's own Trash at
// its top directory ($topdir/.Trash/$uid or $topdir/.Trash-$uid). The record
// info/<name>.trashinfo is written first, then the file is renamed into
// files/ (never copied, never replacing anything); a name too long for the
// record gets a shorter one in files/, while the record keeps the full
// original path. A bounded number of names is tried. On any failure the
// file stays where it was and no record is left.
QString inPapierkorb(const QString& pfad);

// Removes a regular file (a copy being taken back).
void entfernen(const QString& pfad);

// Moves a file that inPapierkorb put at `imKorb` back to `nach` and drops
// the Trash's record of it. Gives the path on disk.
QString ausPapierkorb(const QString& imKorb, const QString& nach);

// Removes the hidden unfinished copies (kopieren) that processes which no
// longer run left directly in the folder; gives how many went.
qint64 resteAufraeumen(const QString& ordner);

// A process as /proc shows it: its state letter and its start time (clock
// ticks since boot). None when there is no such process (or no /proc).
struct Prozessstand {
    char zustand = '?';
    QByteArray beginn;
};
std::optional<Prozessstand> prozessstand(qint64 pid);

// True while a process of that id runs. A zombie (killed, not yet reaped
// by its parent) has ended: it writes nothing more.
bool prozessLaeuft(qint64 pid);

// How the file at `kopie` stands to the regular file at `original`: the same
// bytes, a proper beginning of them (a copy cut short), or neither (also when
// either is no regular file or cannot be read to its end).
enum class Inhalt { gleich, anfang, anders };
Inhalt vergleichen(const QString& original, const QString& kopie);

// The whole content of a file.
QByteArray lesen(const QString& pfad);

// Opens a file for reading only when it is a regular file (symbolic links
// followed): opened without blocking and judged by what was opened, so a
// device or a pipe is never waited on. The descriptor (close-on-exec), or -1
// with errno set (EINVAL for anything but a regular file).
int regulaerOeffnen(const QByteArray& nativerPfad);

// The whole content of a regular file of at most `hoechstens` bytes, opened
// with regulaerOeffnen. A device, pipe, folder or larger file throws like a
// failed read and nothing is read from it.
QByteArray regulaerLesen(const QString& pfad, qint64 hoechstens = std::numeric_limits<qint64>::max());

// Creates a new file with the given content, exclusively: false, and nothing
// written, when the place is taken. Other failures throw and leave no file.
// The folder's new entry is flushed to disk.
bool anlegen(const QString& pfad, const QByteArray& inhalt);

// Appends the bytes at the end of an existing file (never creates it) and
// flushes them to disk; a failed write leaves the file at its former length.
void anhaengen(const QString& pfad, const QByteArray& inhalt);

} // namespace Dateien
