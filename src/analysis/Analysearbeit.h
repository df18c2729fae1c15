// Internal: the heavy work items of the analysis run (listing the source
// folder, hashing, reading one document, the search for text duplicates and
// similar pairs). They run on the calling thread, touch only the database,
// the file system and the external programs, and publish nothing; the stages
// of Analyse call them on the run's worker thread. The benchmark and the
// tests call them directly.
#pragma once

#include "analysis/Analyse.h"
#include "archive/Datenbank.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Analysearbeit {

using Schritt = Analyse::Schritt;

// Set once when the program ends: long loops give up at their next step and
// the running external program is stopped. Never cleared.
bool programmEndet();
void programmEndeMelden();

// Tests only: `beobachter` is called after each write of the analysis is
// committed, with its statement (nullptr: none); `vorher` is called before
// each write, and before each lookup of the corrections, with its step;
// `hoechstens` caps the rows of every Stapel (0: no cap).
void fuerTestsNachSchreiben(void (*beobachter)(const QString& anweisung));
void fuerTestsVorZugriff(void (*vorher)(Schritt schritt));
void fuerTestsStapelGrenze(std::size_t hoechstens);
// Calls the test's `vorher`, if any.
void vorZugriff(Schritt schritt);

// The name of a step's stage as the run shows it, looked up (the
// corrections' lookups count under a name of their own).
QString schrittName(Schritt schritt);
// The note of a failed classification, stored as it stands.
QString einordnungNichtMoeglich();

// What the database refused during one run, per step and reason, from any
// thread of the run.
class Fehlschlaege {
public:
    // Counts `anzahl` rows (or lookups) of `schritt` refused with `code`.
    void melden(Schritt schritt, int code, qint64 anzahl = 1);
    // Whether anything was refused (of this step).
    bool leer() const;
    bool bei(Schritt schritt) const;
    std::vector<Analyse::Fehlschlag> eintraege() const;
    // Counts everything `andere` counted.
    void uebernehmen(const Fehlschlaege& andere);
    void leeren();

private:
    mutable std::mutex sperre_;
    std::vector<Analyse::Fehlschlag> eintraege_;
};

// One row of a query in compact form: id, pfad and one further column as
// text and as integer.
struct Reihe {
    qint64 id = 0;
    QString pfad;
    QString wert;
    qint64 zahl = 0;
};

// Writes the rows of one statement in transactions of bounded size and age:
// the pending rows are committed once there are `hoechstens` of them, once
// the first of them has waited `dauer` (looked at when a row is added or
// faellig() is called), and at the end. A watcher on another connection so
// sees the work move; an interruption loses at most the pending rows, which
// the next run writes again. Once the database refuses a commit, nothing
// more is written: the refused rows and every row added after them are
// counted for `schritt` in `fehler` (when given), so that the rows written
// are always the first ones, as the next run expects.
class Stapel {
public:
    Stapel(Datenbank& db, QString sql, std::size_t hoechstens = 5000,
           std::chrono::milliseconds dauer = std::chrono::milliseconds(250));
    Stapel(Datenbank& db, QString sql, Schritt schritt, Fehlschlaege* fehler, std::size_t hoechstens = 5000,
           std::chrono::milliseconds dauer = std::chrono::milliseconds(250));
    ~Stapel(); // commits the rest
    Stapel(const Stapel&) = delete;
    Stapel& operator=(const Stapel&) = delete;

    void hinzufuegen(Datenbank::Werte werte);
    // Rows that are only ever committed together, in one transaction.
    void hinzufuegen(std::vector<Datenbank::Werte> zeilen);
    // Commits the pending rows when the first of them has waited too long.
    void faellig();
    // Commits the pending rows now.
    void schreiben();
    // Whether the database refused a commit.
    bool gescheitert() const { return code_ != 0; }

private:
    Datenbank& db_;
    const QString sql_;
    const Schritt schritt_;
    Fehlschlaege* const fehler_;
    const std::size_t hoechstens_;
    const std::chrono::milliseconds dauer_;
    std::vector<Datenbank::Werte> offen_;
    std::chrono::steady_clock::time_point erster_;
    int code_ = 0;
};

// Runs a query page by page in id order, so that only one page of rows is
// held at a time. The statement ends with "id>? ORDER BY id LIMIT ?" and
// takes no other values.
void seitenweise(Datenbank& db, const QString& sql, const std::function<void(const Datenbank::Zeile&)>& jeZeile);
// All rows of such a query (columns id, pfad and `wertSpalte`, if any).
std::vector<Reihe> reihen(Datenbank& db, const QString& sql, const QString& wertSpalte = {});

// Records the PDF files of the source folder (INSERT OR IGNORE, in NFC path
// order), never entering an excluded folder; returns the number of files
// found, recorded ones included. What it had to leave out goes to
// `ausgelassen`, refused rows to `fehler`.
qint64 auflisten(Datenbank& db, const QString& quelle, bool mitUnterordnern, const QStringList& ausnahmen,
                 Analyse::Ausgelassen* ausgelassen = nullptr, Fehlschlaege* fehler = nullptr);

// Hashes the unhashed documents whose size another unhashed document shares,
// then marks byte duplicates among the new documents; returns their number.
// The hashes of one size are committed together, never split by a batch.
// Once a write is refused it stops: nothing more is hashed or marked.
qint64 hashen(Datenbank& db, Fehlschlaege* fehler = nullptr);
// SHA-256 of a file's bytes, read as a stream, as 64 lower-case hexadecimal
// digits; the empty text when the file cannot be read.
QString dateiHash(const QString& pfad);

// The text hash of a read text: SHA-256 over the first 1500 characters of
// its words joined; the empty text when these are fewer than 80 characters.
QString textHash(const QString& text);
// A fingerprint as a compact JSON array, and back (none when the text is not
// a JSON array of 64-bit integers).
QString skizzeAlsJson(const QList<qint64>& skizze);
bool skizzeLesen(const QString& json, std::vector<qint64>& werte);
// The stored beginning of a read text: its first maxZeichen x 3 characters;
// nothing for a negative limit, the whole text when the limit overflows.
QString textAnfang(const QString& text, qint64 maxZeichen);

// How reading one document ended.
enum class Lesung {
    gelesen,     // text (or the failure note) stored
    abgelehnt,   // the database refused the write: nothing stored
    unterbrochen // a stop or the program's end: nothing stored
};

// Reads one document through the external programs and stores text hash,
// text-layer flag, fingerprint and the text's beginning, or the failure note:
// the cause when the file cannot be opened (empty, not a PDF or damaged,
// locked by a password, no permission), else "Lesen nicht möglich". A
// document with a failure note that waits for its proposal becomes "bereit"
// at once, as a failed classification leaves it, and keeps its note. A
// document that a classification without its text made "bereit" (with
// "Einordnung nicht möglich") goes back to classification in the same
// transaction. Unless it is gelesen the document stays unread for the next
// run; a refused write is counted in `fehler`.
Lesung dokumentLesen(Datenbank& db, qint64 id, const QString& pfad, qint64 seiten, const QString& sprache,
                     qint64 maxZeichen, Fehlschlaege* fehler = nullptr);

// Reads the documents with dokumentLesen, up to `gleichzeitig` (at least 1)
// at a time on threads of their own, each reader taking the next document in
// list order. Before each document the stop flag and the program's end are
// looked at; a stop also ends the running tools (Werkzeuge::Halt), whose
// documents stay unread. A document whose write the database refused stays
// unread and the reader goes on with the next. `fertig` is called after each
// finished document (read or refused) with the number finished so far, under
// one lock, so the numbers arrive in order. Returns the number of finished
// documents: fewer than given only when interrupted.
qint64 dokumenteLesen(Datenbank& db, const std::vector<Reihe>& dokumente, qint64 seiten, const QString& sprache,
                      qint64 maxZeichen, int gleichzeitig, const std::atomic<bool>& halt,
                      const std::function<void(qint64 fertig)>& fertig, Fehlschlaege* fehler = nullptr);

// The fingerprint sets of the search: set i belongs to ids[i] and holds
// werte[anfang[i] .. anfang[i+1]), sorted ascending and distinct.
struct Saetze {
    std::vector<qint64> ids;
    std::vector<std::uint32_t> anfang{0};
    std::vector<qint64> werte;

    // Takes a list of values (any order, repeats allowed).
    void hinzufuegen(qint64 id, std::vector<qint64> satz);
    std::size_t anzahl() const { return ids.size(); }
};

// Values shared by more than this many sets form no candidate pairs.
constexpr std::size_t hoechstensJeWert = 40;

// Every pair of sets that shares at least one value held by at most 40 sets
// and whose Jaccard similarity (gemeinsam / vereint) is at least 0.75, each
// pair once, as (smaller id, larger id), in no particular order. Runs on a
// flat sorted index of (value, set); nothing grows with the number of pairs.
void aehnlichePaare(const Saetze& saetze,
                    const std::function<void(qint64 klein, qint64 gross, qint64 gemeinsam, qint64 vereint)>& paar);

// The similarity as stored: gemeinsam / vereint rounded to three decimals
// (halves away from zero), computed exactly on the fraction.
double gerundet(qint64 gemeinsam, qint64 vereint);

// The search after text reading: text duplicates (grade 0.99) and similar
// pairs among the new documents; returns (text duplicates, similar pairs).
// Marks the database refuses are counted in `fehler`; after refused text
// duplicates no pair is searched (their documents must not take part). The
// links are written in the order they are found, so a later search after a
// refusal writes the same first partners.
std::pair<qint64, qint64> suchen(Datenbank& db, Fehlschlaege* fehler = nullptr);

// The time-left text for a loop that has run `sekunden` for `fertig` of
// `gesamt` documents.
QString restzeitText(double sekunden, qint64 fertig, qint64 gesamt);

} // namespace Analysearbeit
