// A recorded PDF as the review sees it, the stock counters, and the
// filing engine's read-only operations (count, navigate, load).
#pragma once

#include "archive/Absicht.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "archive/Protokoll.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct Dokument {
    qint64 id = 0;
    QString pfad;
    QString dateiname;
    QString altOrdner;
    QString status;
    bool hatTextebene = false;
    QString datum;
    QString gegenueber;
    QString titel;
    QString zweig;
    QString ablage;
    QString rubrik;
    QString jahr;
    double konfidenz = 0;
    QString vorschlag;
    QString ortQuelle;
    bool zweitmeinung = false;
    QString gelerntVon;
    std::optional<qint64> aehnlichZu;
    double aehnlichkeit = 0;
    std::optional<QString> fehler;

    explicit Dokument(const Datenbank::Zeile& zeile);
    bool operator==(const Dokument&) const = default;
};

size_t qHash(const Dokument& d, size_t seed = 0);

// Counts of the non-excluded documents per status group.
struct Zaehlwerk {
    qint64 neu = 0;
    qint64 bereit = 0;
    qint64 erledigt = 0;
    qint64 zurueckgestellt = 0;
    qint64 dubletten = 0;
    qint64 aussortiert = 0;
    bool operator==(const Zaehlwerk&) const = default;
};

// The filing engine: a short-lived value built for each action from the
// database, a copy of the profile and the session's protocol book.
class Ablagewerk {
public:
    // Shared by reference: after an accept, how many waiting documents the
    // learned memory changed.
    struct Zaehler {
        qint64 wert = 0;
    };

    explicit Ablagewerk(std::shared_ptr<Datenbank> db, Profil profil = Profil(),
                        std::shared_ptr<Protokollbuch> buch = nullptr,
                        std::shared_ptr<Zaehler> mitgezogen = std::make_shared<Zaehler>());

    Zaehlwerk zaehlen() const;
    // The next waiting document after `nach` in the direction "weiter" or
    // "zurueck" (any other direction: the lowest); wraps from the highest to
    // the lowest id. When no document waits, the same among the deferred
    // ones, so that they come back at the end.
    std::optional<Dokument> naechstes(std::optional<qint64> nach, const QString& richtung) const;
    std::optional<Dokument> dokument(qint64 id) const;

    // Target folder and new file name of a document.
    QString zielordner(const QString& zweig, const QString& ablage, const QString& rubrik, const QString& jahr) const;
    QString dateiname(const Dokument& dok) const;
    // A location where nothing exists yet: " (2)", " (3)" ... before the
    // extension. `vergeben`, when given, counts further places as taken.
    static QString eindeutig(const QString& ort, const std::function<bool(const QString&)>& vergeben = {});

    // The place filing gives a document's file in `ordner` under `name`: the
    // folder as spelled on disk (looked up, never created) with the name,
    // numbered by eindeutig while that place is taken by a file or recorded
    // for another document. A file that already lies at its place stays.
    struct Ablageort {
        QString pfad;
        bool liegtDa = false;    // the document's file is there already
        bool nummeriert = false; // the name got a number
    };
    Ablageort ablageort(const Dokument& dok, const QString& ordner, const QString& name) const;

    // Moves (or in copy mode copies) a document's file; returns the new location.
    // Throws Datenbank::Fehler.
    QString verschieben(qint64 id, const QString& nach, const QString& name, const QString& status,
                        const QString& aktion);
    QString uebernehmen(const Dokument& dok);
    QString aussortieren(qint64 id);
    // Defers a document (no file moves); throws when the row cannot be written.
    void zuruecklegen(qint64 id);
    // Undoes the newest movement; returns the document's id.
    qint64 rueckgaengig();

    // How many rows the rules newly hold back and release; `fehler` is
    // SQLite's code when the database refused the writes (then none is
    // written and both counts are 0).
    struct Ausnahmebilanz {
        qint64 aus = 0;
        qint64 zurueck = 0;
        int fehler = 0;
        bool operator==(const Ausnahmebilanz&) const = default;
    };
    static Ausnahmebilanz ausnahmenAnwenden(const std::shared_ptr<Datenbank>& db, const Profil& profil);

    // True when a row other than `id` records the place (stored in NFC).
    static bool anderesDokumentAn(Datenbank& db, const QString& ort, qint64 id);
    static bool anderesDokumentAn(const std::shared_ptr<Datenbank>& db, const QString& ort, qint64 id)
    {
        return anderesDokumentAn(*db, ort, id);
    }

    // A file operation of filing, undo or rollback, taken back when its rows
    // cannot be written: a file moved from `von` to `nach`, a copy made at
    // `nach`, a file at `von` put into the Trash at `nach`.
    enum class Dateischritt { verschoben, kopiert, weggelegt };
    // Takes the operation of the committed `absicht` back and removes the
    // intent, after its rows were refused with SQLite's `code` (0: never
    // tried). When they may still be on disk (vielleichtGeschrieben), only
    // once the database takes a write again (Absicht::erneuern). The empty
    // text, or why the file stayed where the operation put it (its intent
    // stays then, and the next opening records it there).
    static QString zuruecknehmen(Datenbank& db, Absicht& absicht, int code, Dateischritt schritt,
                                 const QString& von, const QString& nach);
    // The error of a row that could not be written (SQLite's code), with
    // what zuruecknehmen said about the file.
    static Datenbank::Fehler schreibfehler(int code, const QString& zurueck);
    // The movement of an undo or a rollback (a copy to the Trash, a moved
    // file back to its old place): the intent committed, the file moved, the
    // rows of `absicht` written and the intent removed with them; when the
    // rows cannot be written the file goes back. Without a database only the
    // file moves. Throws Dateien::Fehler for the file operation, otherwise
    // Datenbank::Fehler.
    static void umkehren(const std::shared_ptr<Datenbank>& db, Absicht& absicht);

    std::shared_ptr<Datenbank> db;
    Profil profil;
    std::shared_ptr<Protokollbuch> buch;
    std::shared_ptr<Zaehler> mitgezogen;

private:
    // Runs one statement; throws schreibfehler when it fails.
    void schreiben(const QString& sql, const Datenbank::Werte& werte);
};
