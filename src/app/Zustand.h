// The application state of the window application: the profiles, the active
// profile with its database, analysis and session protocol, the counters, the
// document under review, the notice for the user, the model-server status,
// the selected tab, the split ratio and the protocol tab's state; and every
// user action that changes documents, files, learned memory or profiles.
//
// One object, living on the main thread. Every published field has a getter
// and a change signal that is emitted at every write (also of an equal
// value); geaendert() follows every such signal, for views that redraw as a
// whole. Background work (listing protocol files, a session rollback, model
// requests) runs off the main thread and hands its result back through a
// queued call. No widgets: the two choosers go through Waehler.
#pragma once

#include "analysis/Analyse.h"
#include "archive/Datenbank.h"
#include "archive/Dokument.h"
#include "archive/Profil.h"
#include "archive/Protokoll.h"
#include "app/Reiter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The modal choosers, implemented by the window code (with QFileDialog) and
// by tests. Both choose exactly one entry, open at `start` (a folder; the
// empty text or a missing folder: the home folder) and return no value when
// the user cancels.
class Waehler {
public:
    virtual ~Waehler() = default;
    // Folders only. `nachricht` is the chooser's message, `knopf` the title
    // of its confirm button.
    virtual std::optional<QString> ordner(const QString& nachricht, const QString& knopf,
                                          const QString& start) = 0;
    // Files only, of any type.
    virtual std::optional<QString> datei(const QString& nachricht, const QString& knopf,
                                         const QString& start) = 0;
};

class Zustand : public QObject {
    Q_OBJECT

public:
    // Loads the profile list and the split ratio; activates nothing.
    explicit Zustand(QObject* parent = nullptr);
    ~Zustand() override;

    // ---- Published fields -------------------------------------------------

    const QList<Profil>& profile() const { return profile_; }

    // The active profile (a copy). Writing stores the value, then opens the
    // profile when it is present and either no profile was active before,
    // the previous one has another id, or no database is open (a failed
    // opening is retried).
    std::optional<Profil> aktiv() const { return aktiv_; }
    void setAktiv(const std::optional<Profil>& profil);

    // The open database of the active profile; none until an opening
    // succeeded, and none after a failed one.
    const std::shared_ptr<Datenbank>& db() const { return db_; }
    // Why the active profile's database could not be opened (the file and
    // the reason); empty while one is open or none was tried.
    const QString& dbFehler() const { return dbFehler_; }
    // The analysis of the open profile (owned by this object; replaced at
    // every opening, so do not keep the pointer beyond analyseGeaendert()).
    Analyse* analyse() const { return analyse_.data(); }

    const Zaehlwerk& zaehlwerk() const { return zaehlwerk_; }

    // The document under review. Writing another document (another id, or
    // from or to none) sets partnerZeigen to false.
    const std::optional<Dokument>& aktuelles() const { return aktuelles_; }
    void setAktuelles(const std::optional<Dokument>& dokument);

    bool partnerZeigen() const { return partnerZeigen_; }
    void setPartnerZeigen(bool ja);

    const QString& hinweis() const { return hinweis_; }
    bool modellBereit() const { return modellBereit_; }
    const QString& modellMeldung() const { return modellMeldung_; }

    Reiter reiter() const { return reiter_; }
    void setReiter(Reiter reiter);

    // The left half's share of the main window's width; every write is also
    // stored in the user setting "teilung".
    double teilung() const { return teilung_; }
    // The divider's share; stored in the settings unless `sichern` is false
    // (a drag stores it once, at its end, through teilungSichern()).
    void setTeilung(double wert, bool sichern = true);
    void teilungSichern();

    // The running session's protocol book; not published (no signal).
    const std::shared_ptr<Protokollbuch>& laufendesBuch() const { return laufendesBuch_; }

    // The protocol file chosen on the protocol tab, its header and lines.
    const std::optional<QString>& protokollDatei() const { return protokollDatei_; }
    const QList<Protokollzeile>& protokollZeilen() const { return protokollZeilen_; }
    const std::optional<Protokollkopf>& protokollKopf() const { return protokollKopf_; }

    bool rueckbauLaeuft() const { return rueckbauLaeuft_; }
    const QString& rueckbauMeldung() const { return rueckbauMeldung_; }
    // Whether the last finished rollback met failures; written together with
    // rueckbauMeldung (false whenever that is not a rollback's result).
    bool rueckbauFehler() const { return rueckbauFehler_; }

    // The protocol files of the active profile's protocol folder, newest first.
    const QStringList& protokollDateien() const { return protokollDateien_; }

    // Documents held back by an exclusion rule, as last counted.
    qint64 ausgenommen() const { return ausgenommen_; }

    // ---- Derived values ---------------------------------------------------

    // A profile is active with source, target root and a branch, the three
    // tools are found and the model is marked ready.
    bool bereitZumStart() const;
    // A new filing engine of the open database, a copy of the active
    // profile, the session's book as it is and a fresh counter; none without
    // database or active profile.
    std::optional<Ablagewerk> werk() const;

    // ---- Profiles, activation and refresh ---------------------------------

    // Opens a profile's database and replaces the per-profile state.
    void oeffnen(const Profil& profil);
    // Puts the active profile into the list and into the analysis, then
    // writes the list.
    void sichern();
    // Creates, saves and activates a new profile; selects the setup tab.
    void neuesProfil();
    // Recounts; brings in the lowest waiting document (or, when none waits,
    // the lowest deferred one) when the one under review is no longer
    // "bereit" (or there is none); a deferred one that came back stays.
    void aktualisieren();
    // Applies the active profile's exclusion rules to every document, in the
    // background and one application after the other; the counts, the notice
    // and the document under review follow when it is done. A document under
    // review that the rules now hold back gives way to the next waiting one.
    void ausnahmenAnwenden();
    // Whether an application of the rules is still running.
    bool ausnahmenLaufen() const { return ausnahmenOffen_ > 0; }
    // Lists the active profile's protocol files in the background.
    void protokolleListen();
    // Hands the active profile to the analysis and starts a run (ignored
    // while one runs, and without an open database or an active profile).
    void analyseStarten();

    // ---- Document actions -------------------------------------------------

    void uebernehmen();
    void zuruecklegen();
    void aussortieren();
    // "weiter", "zurueck", or any other text for the lowest waiting document;
    // when none waits, among the deferred ones (Ablagewerk::naechstes).
    void weiter(const QString& richtung);
    void rueckgaengig();
    void dublettenAusraeumen();
    // Forget one entry of the learned memory; false (with the reason as the
    // notice) when the database refused the write.
    bool gelerntVergessen(const QString& schluessel);
    bool gleichungVergessen(const QString& von);

    // ---- Protocol sessions, model server, choosers ------------------------

    // Chooses a protocol file for viewing (none clears the choice). Header
    // and movements are read in the background and follow; another file's
    // are cleared at once.
    void protokollWaehlen(const std::optional<QString>& datei);
    // Whether a chosen protocol file is still being read.
    bool protokollLaedt() const { return protokollOffen_ > 0; }
    // The file chooser, then protokollWaehlen with the chosen file.
    void protokollDateiWaehlen();
    // Rolls the chosen session back in the background; rueckbauBeendet()
    // follows. Ignored while a rollback runs.
    void protokollZurueckdrehen();
    // Asks the model server whether it runs and has the active profile's
    // model; modellGeprueft() follows (not emitted without an active profile).
    void modellPruefen();
    // Has the model server fetch the active profile's model, then checks the
    // profile active when the download ends; modellGeladen() follows (not
    // emitted without an active profile).
    void modellLaden();

    // The folder chooser; none when cancelled or no chooser is set.
    static std::optional<QString> ordnerWaehlen(const QString& titel, const QString& start = QString());
    // The process's choosers (the window code sets them once; tests a fake).
    static void waehlerSetzen(std::shared_ptr<Waehler> waehler);

    // Tests talk to a fake model server; the program always uses the fixed
    // loopback address. Also given to every analysis made from now on.
    void fuerTestsOllamaBasis(const QUrl& basis);
    // Tests: the model server of every state object made from now on, so a
    // test never reaches a server that happens to run at the fixed address.
    static void fuerTestsOllamaVorgabe(const QUrl& basis);

Q_SIGNALS:
    void profileGeaendert();
    void aktivGeaendert();
    void dbGeaendert();
    void dbFehlerGeaendert();
    void analyseGeaendert();
    void zaehlwerkGeaendert();
    void aktuellesGeaendert();
    void partnerZeigenGeaendert();
    void hinweisGeaendert();
    void modellBereitGeaendert();
    void modellMeldungGeaendert();
    void reiterGeaendert();
    void teilungGeaendert();
    void protokollDateiGeaendert();
    void protokollZeilenGeaendert();
    void protokollKopfGeaendert();
    void rueckbauLaeuftGeaendert();
    void rueckbauMeldungGeaendert();
    void protokollDateienGeaendert();
    void ausgenommenGeaendert();
    // After every change of a published field.
    void geaendert();

    // Ends of the asynchronous actions.
    void rueckbauBeendet();
    void modellGeprueft();
    void modellGeladen();

private:
    struct Modellstand {
        bool bereit = false;
        QString meldung;
    };
    static Modellstand modellstand(const QUrl& basis, const QString& modell);

    template <class T>
    void schreiben(T& feld, std::type_identity_t<T> wert, void (Zustand::*signal)());

    void hinweisSetzen(const QString& text);
    // Runs a forget statement with its one value; on success `meldung` is
    // the notice, on a refused write the reason.
    bool vergessen(const QString& sql, const QString& wert, const QString& meldung);
    // Steps to another document ("weiter", "zurueck", anything else for the
    // lowest waiting one). A notice that stood already when the user's action
    // began (`hinweiseVorher`, the count of notices written then) was about
    // the document left and goes with it.
    void schreiten(const QString& richtung, quint64 hinweiseVorher);
    // The document under review is a deferred one offered again (none waits).
    bool zurueckgekehrt() const;
    void modellMeldungSetzen(const QString& text);
    void modellstandSetzen(const Modellstand& stand);
    // The model check of the profile active now; `danach` runs on the main
    // thread once its result is written (at once without an active profile).
    void modellPruefenUndDann(std::function<void(Zustand&)> danach);
    void rueckbauFertig(const Protokollbuch::Bilanz& bilanz);
    void ausnahmenFertig(quint64 nummer, const std::shared_ptr<Datenbank>& db, const Ablagewerk::Ausnahmebilanz& bilanz,
                         qint64 ruhend);
    void analyseErsetzen(Analyse* neu);

    std::shared_ptr<Protokollbuch> buchBereitstellen();
    // An engine with the session's book. When files move (`bewegt`) and the
    // profile keeps a protocol, none without the book: nothing moves
    // unrecorded.
    std::optional<Ablagewerk> werkMitBuch(bool bewegt = true);
    QUrl ollamaBasis() const;

    QList<Profil> profile_;
    std::optional<Profil> aktiv_;
    std::shared_ptr<Datenbank> db_;
    QString dbFehler_;
    QPointer<Analyse> analyse_;
    Zaehlwerk zaehlwerk_;
    std::optional<Dokument> aktuelles_;
    bool partnerZeigen_ = false;
    QString hinweis_;
    quint64 hinweiseGeschrieben_ = 0;
    // The count of notices when the opening said what it recovered (none:
    // it said nothing): the opening's exclusion result then follows it
    // instead of replacing it.
    std::optional<quint64> oeffnungsHinweis_;
    bool modellBereit_ = true;
    QString modellMeldung_;
    Reiter reiter_ = Reiter::einrichtung;
    double teilung_ = 0.5;
    std::shared_ptr<Protokollbuch> laufendesBuch_;
    std::optional<QString> protokollDatei_;
    QList<Protokollzeile> protokollZeilen_;
    std::optional<Protokollkopf> protokollKopf_;
    bool rueckbauLaeuft_ = false;
    QString rueckbauMeldung_;
    bool rueckbauFehler_ = false;
    QStringList protokollDateien_;
    qint64 ausgenommen_ = 0;

    // The last recount of aktualisieren(): reused while the database's
    // content mark is unchanged (the footer recounts every 3 seconds).
    struct Zaehlung {
        std::weak_ptr<Datenbank> db;
        Datenbank::Stand stand;
        Zaehlwerk werte;
    };
    std::optional<Zaehlung> letzteZaehlung_;

    // Counts the listings: a late result of an older one is dropped.
    quint64 listung_ = 0;
    // The same for the applications of the exclusion rules.
    quint64 ausnahmeLauf_ = 0;
    quint64 protokollLesung_ = 0;
    int protokollOffen_ = 0;
    std::optional<QString> protokollGelesen_; // the file whose contents are shown or coming
    int ausnahmenOffen_ = 0;
    std::optional<QUrl> testBasis_;
};
