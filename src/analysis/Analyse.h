// The analysis run of one profile: inventory and byte duplicates, text
// reading with text duplicates and similar pairs, classification and the
// second opinion. The object lives on the main thread and publishes its
// state there; the stages of a run execute one after another on one worker
// thread and publish through queued calls. Text reading spreads its
// documents over up to one reader thread per core.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Profil.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace Analysearbeit {
class Fehlschlaege;
}

class Analyse : public QObject {
    Q_OBJECT

public:
    using Uhr = std::chrono::steady_clock;

    // One evaluated model answer.
    struct Einordnungsergebnis {
        QString datum;
        QString gegenueber;
        QString titel;
        QString zweig;
        QString ablage;
        QString rubrik;
        double konfidenz = 0;
        bool operator==(const Einordnungsergebnis&) const = default;
    };

    // Duplicate groups: key (a hash) to members (id, pfad) in query order.
    using Gruppen = QHash<QString, QList<QPair<qint64, QString>>>;

    // The steps of a run whose database access can fail: the inventory, the
    // hashing with its byte duplicates, reading the texts, the search for
    // text duplicates and similar pairs, classification, the lookups of the
    // learned memory that correct its answers, and the second opinion.
    enum class Schritt { bestand, hashen, lesen, suchen, einordnen, regeln, zweitmeinung };

    // Accesses of one step that the database refused, all with one reason
    // (SQLite's result code): how many rows were not written, or for the
    // corrections how many documents could not be looked up.
    struct Fehlschlag {
        Schritt schritt = Schritt::bestand;
        int code = 0;
        qint64 anzahl = 0;
        bool operator==(const Fehlschlag&) const = default;
    };

    // Entries of the source folder that the inventory left out although
    // they may be documents: names that are not valid UTF-8 (a file named
    // like a PDF, or a folder of the walk), folders that cannot be opened,
    // and entries named like a PDF that are no regular file (a pipe, a
    // device, a socket, a link leading nowhere); and files whose path
    // equals another's once both are brought into NFC (the form paths are
    // recorded in), of which only one can have a row.
    struct Ausgelassen {
        qint64 ungueltigeNamen = 0;
        qint64 unlesbareOrdner = 0;
        qint64 sonderdateien = 0;
        qint64 gleicheNamen = 0;
        bool operator==(const Ausgelassen&) const = default;
    };

    // What the last finished run could not do.
    struct Bilanz {
        std::vector<Fehlschlag> fehlschlaege; // in the order first met
        Ausgelassen ausgelassen;
        bool operator==(const Bilanz&) const = default;

        // One line per entry, the texts looked up: the failures (step,
        // count, SQLite's reason), and what was left out and why.
        QStringList fehlerzeilen() const;
        QStringList ausgelassenZeilen() const;
    };

    // What one run shares between the worker thread and the object: the
    // database, the current profile, the stop flag and the publishing of
    // progress. A run holds it until it ends, so a replaced or destroyed
    // Analyse never leaves the worker dangling.
    class Lauf;

    Analyse(std::shared_ptr<Datenbank> db, Profil profil, QObject* parent = nullptr);
    ~Analyse() override;

    // Published fields (main thread).
    bool laeuft() const { return laeuft_; }
    QString stufe() const { return stufe_; }
    QString meldung() const { return meldung_; }
    double anteil() const { return anteil_; }
    QString restzeit() const { return restzeit_; }
    // The last finished run's failures and left-out entries: emptied when a
    // run starts, set just before its end message (announced with it).
    const Bilanz& bilanz() const { return bilanz_; }
    bool abbrechenGewuenscht() const;
    void setAbbrechenGewuenscht(bool ja);

    const std::shared_ptr<Datenbank>& db() const { return db_; }
    Profil profil() const;
    // Replaces the profile; a running stage sees it from its next stage on.
    void setProfil(const Profil& profil);

    // Starts a run and returns at once; ignored while a run goes on.
    void allesStarten();

    // Tests talk to a fake model server; the program always uses the fixed
    // loopback address.
    void fuerTestsOllamaBasis(const QUrl& basis);

    // The time-left text of a per-document loop.
    static QString restzeit(Uhr::time_point beginn, qint64 fertig, qint64 gesamt);

    // The program ends: every run still going is stopped (its tools
    // terminated), its pending rows written, and its thread joined. Any
    // thread but a run's own; also done when the application object ends.
    static void alleLaeufeBeenden();
    // Marks all but one member of each group as "dublette"; returns the count.
    // Marks the database refuses are counted for `schritt` in `fehler`.
    static qint64 dublettenMarkieren(Datenbank& db, const Gruppen& gruppen, double guete,
                                     Schritt schritt = Schritt::hashen, Analysearbeit::Fehlschlaege* fehler = nullptr);
    // The words of a text; the word-shingle fingerprint of a text.
    static QStringList normalisiert(const QString& text);
    static QList<qint64> skizze(const QString& text, int k);

    // Classification: the instruction, the per-document prompt and the
    // evaluation of an answer.
    static QString anweisung(const Profil& profil);
    static QString prompt(const QString& anweisung, const QString& dateiname, const QString& text, qint64 laenge);
    static Einordnungsergebnis auswerten(const QJsonObject& antwort, const QString& altName, const Profil& profil);
    static bool istDatum(const QString& text);
    static QString datumAusName(const QString& dateiname);

Q_SIGNALS:
    void laeuftGeaendert();
    void stufeGeaendert();
    void meldungGeaendert();
    void anteilGeaendert();
    void restzeitGeaendert();
    void abbrechenGewuenschtGeaendert();
    // After every change of a published field.
    void geaendert();

private:
    friend class Lauf;
    friend class AnalyseTestZugang;

    // The stages, run on the worker thread in this order.
    static void bestandAufnehmen(Lauf& lauf);
    static void textLesen(Lauf& lauf);
    static void einordnen(Lauf& lauf);
    static void zweitmeinungEinholen(Lauf& lauf);

    // Main thread: applied from the worker's queued calls.
    void stufeSetzen(const QString& text);
    void meldungSetzen(const QString& text);
    void anteilSetzen(double wert);
    void restzeitSetzen(const QString& text);
    void laufBeendet(Bilanz bilanz);

    std::shared_ptr<Datenbank> db_;
    std::shared_ptr<Lauf> lauf_; // one per object, shared with a running worker
    bool laeuft_ = false;
    QString stufe_;
    QString meldung_;
    double anteil_ = 0;
    QString restzeit_;
    Bilanz bilanz_;
};
