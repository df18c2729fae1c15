#include "app/Zustand.h"

#include "analysis/Analysearbeit.h"
#include "analysis/Ollama.h"
#include "analysis/Werkzeuge.h"
#include "app/Selbsttestspur.h"
#include "archive/Einstellungen.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "archive/Wiederanlauf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <QVariant>

#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>

namespace {

// Queue order of the background work: a rollback before a listing.
constexpr int vorrangRueckbau = 2;
constexpr int vorrangModell = 1;
constexpr int vorrangListe = 0;

double gespeicherteTeilung()
{
    const QVariant wert = Einstellungen::lesen(Einstellungen::Schluessel::teilung);
    if (!wert.isValid())
        return 0.5;
    bool ok = false;
    const double zahl = wert.toDouble(&ok);
    // The INI file keeps numbers as text; anything that is no finite number
    // counts as absent.
    if (!ok || !std::isfinite(zahl))
        return 0.5;
    return zahl;
}

// The description of a failed action, as the user sees it.
QString beschreibung(const std::exception& fehler)
{
    if (const auto* eigener = dynamic_cast<const Datenbank::Fehler*>(&fehler))
        return eigener->text();
    return QString::fromUtf8(fehler.what());
}

// Runs `tat` on the main thread later, when the state object still exists.
template <class F>
void zurueck(const QPointer<Zustand>& zustand, F tat)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [zustand, tat = std::move(tat)]() mutable {
            if (Zustand* z = zustand.data())
                tat(*z);
        },
        Qt::QueuedConnection);
}

bool gleicheId(const std::optional<Dokument>& a, const std::optional<Dokument>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->id == b->id;
}

// The application object's end waits for the background work, and once it
// has begun no event reaches any thread. A model download still running
// then would hold the process until the server has fetched the whole model.
// So, while events still flow, the pending model requests are told to give
// up (their waits look at the program's end) and the work is waited for.
void hintergrundBeenden()
{
    Analysearbeit::programmEndeMelden();
    QThreadPool::globalInstance()->waitForDone();
}

std::shared_ptr<Waehler>& waehlerAblage()
{
    static std::shared_ptr<Waehler> waehler;
    return waehler;
}

} // namespace

namespace {
std::optional<QUrl>& ollamaVorgabe()
{
    static std::optional<QUrl> vorgabe;
    return vorgabe;
}
} // namespace

void Zustand::fuerTestsOllamaVorgabe(const QUrl& basis) { ollamaVorgabe() = basis; }

Zustand::Zustand(QObject* parent)
    : QObject(parent), profile_(Profilspeicher::laden()), teilung_(gespeicherteTeilung()), testBasis_(ollamaVorgabe())
{
    static const bool angemeldet = [] {
        qAddPostRoutine(&hintergrundBeenden);
        return true;
    }();
    Q_UNUSED(angemeldet);
}

// Background work still going finds the state object gone and drops its
// result; the analysis goes with its parent.
Zustand::~Zustand() = default;

template <class T>
void Zustand::schreiben(T& feld, std::type_identity_t<T> wert, void (Zustand::*signal)())
{
    feld = std::move(wert);
    Q_EMIT(this->*signal)();
    Q_EMIT geaendert();
}

void Zustand::hinweisSetzen(const QString& text)
{
    ++hinweiseGeschrieben_;
    schreiben(hinweis_, text, &Zustand::hinweisGeaendert);
}

void Zustand::modellMeldungSetzen(const QString& text)
{
    schreiben(modellMeldung_, text, &Zustand::modellMeldungGeaendert);
}

void Zustand::modellstandSetzen(const Modellstand& stand)
{
    schreiben(modellBereit_, stand.bereit, &Zustand::modellBereitGeaendert);
    modellMeldungSetzen(stand.meldung);
}

void Zustand::analyseErsetzen(Analyse* neu)
{
    Analyse* alt = analyse_.data();
    analyse_ = neu;
    // A run of the old analysis goes on and ends on its own database; the
    // object itself goes once the events in flight for it are handled.
    if (alt)
        alt->deleteLater();
    Q_EMIT analyseGeaendert();
    Q_EMIT geaendert();
}

QUrl Zustand::ollamaBasis() const { return testBasis_ ? *testBasis_ : Ollama::standardBasis(); }

void Zustand::fuerTestsOllamaBasis(const QUrl& basis)
{
    testBasis_ = basis;
    if (analyse_)
        analyse_->fuerTestsOllamaBasis(basis);
}

// ---------------------------------------------------------------------------
// Published fields written by the views

void Zustand::setAktiv(const std::optional<Profil>& profil)
{
    const std::optional<Profil> vorher = aktiv_;
    schreiben(aktiv_, profil, &Zustand::aktivGeaendert);
    if (!aktiv_)
        return;
    // Also when no database is open for it: choosing the profile again
    // retries an opening that failed.
    if (!vorher || vorher->id != aktiv_->id || !db_)
        oeffnen(*aktiv_);
}

void Zustand::setAktuelles(const std::optional<Dokument>& dokument)
{
    const bool anderes = !gleicheId(aktuelles_, dokument);
    schreiben(aktuelles_, dokument, &Zustand::aktuellesGeaendert);
    if (anderes)
        setPartnerZeigen(false);
}

void Zustand::setPartnerZeigen(bool ja) { schreiben(partnerZeigen_, ja, &Zustand::partnerZeigenGeaendert); }

void Zustand::setReiter(Reiter reiter) { schreiben(reiter_, reiter, &Zustand::reiterGeaendert); }

void Zustand::setTeilung(double wert, bool sichern)
{
    schreiben(teilung_, wert, &Zustand::teilungGeaendert);
    if (sichern)
        teilungSichern();
}

void Zustand::teilungSichern()
{
    Einstellungen::schreiben(Einstellungen::Schluessel::teilung, teilung_);
}

// ---------------------------------------------------------------------------
// Derived values

bool Zustand::bereitZumStart() const
{
    return aktiv_ && db_ && !aktiv_->quelle.isEmpty() && !aktiv_->zielWurzel.isEmpty() && !aktiv_->zweige.isEmpty() &&
           Werkzeuge::vollstaendig() && modellBereit_;
}

std::optional<Ablagewerk> Zustand::werk() const
{
    if (!db_ || !aktiv_)
        return std::nullopt;
    return Ablagewerk(db_, *aktiv_, laufendesBuch_, std::make_shared<Ablagewerk::Zaehler>());
}

std::optional<Ablagewerk> Zustand::werkMitBuch(bool bewegt)
{
    if (!db_ || !aktiv_)
        return std::nullopt;
    std::shared_ptr<Protokollbuch> buch = buchBereitstellen();
    // No file moves without its protocol line: without the book the action
    // does not start (the notice says why).
    if (!buch && bewegt && aktiv_->protokollURL())
        return std::nullopt;
    return Ablagewerk(db_, *aktiv_, std::move(buch), std::make_shared<Ablagewerk::Zaehler>());
}

std::shared_ptr<Protokollbuch> Zustand::buchBereitstellen()
{
    if (laufendesBuch_)
        return laufendesBuch_;
    if (!aktiv_)
        return nullptr;
    const std::optional<QString> ordner = aktiv_->protokollURL();
    if (!ordner)
        return nullptr;
    QString grund;
    laufendesBuch_ = Protokollbuch::anlegen(*ordner, *aktiv_, &grund);
    if (!laufendesBuch_)
        hinweisSetzen(tr_(T::dasProtokollKonnteNicht) + QLatin1Char(' ') + grund);
    return laufendesBuch_;
}

// ---------------------------------------------------------------------------
// Profiles, activation and refresh

void Zustand::oeffnen(const Profil& profil)
{
    const QString pfad = QDir(Profilspeicher::ordner()).filePath(profil.idText() + QStringLiteral(".db"));
    std::shared_ptr<Datenbank> neu;
    try {
        neu = Datenbank::oeffnen(pfad);
    } catch (const std::exception& fehler) {
        hinweisSetzen(beschreibung(fehler));
        schreiben(dbFehler_, beschreibung(fehler), &Zustand::dbFehlerGeaendert);
        // Nothing of the previously opened profile may stay in reach, or its
        // documents could be filed, set aside, undone or analysed with this
        // profile's settings. Every action now finds no database.
        schreiben(db_, std::shared_ptr<Datenbank>(), &Zustand::dbGeaendert);
        analyseErsetzen(nullptr);
        laufendesBuch_.reset();
        setAktuelles(std::nullopt);
        schreiben(zaehlwerk_, Zaehlwerk(), &Zustand::zaehlwerkGeaendert);
        schreiben(ausgenommen_, qint64(0), &Zustand::ausgenommenGeaendert);
        ++listung_;
        schreiben(protokollDateien_, QStringList(), &Zustand::protokollDateienGeaendert);
        return;
    }

    // Movements a crash, a kill or a power cut left half done are finished
    // or taken back before anything reads or moves this profile's documents.
    QStringList aufgeraeumt;
    const Wiederanlauf::Bericht wiederanlauf = Wiederanlauf::nachholen(*neu);
    if (!wiederanlauf.leer())
        aufgeraeumt << Wiederanlauf::meldung(wiederanlauf, true);

    // What a self-test left when it was killed or failed halfway goes back
    // before anything reads the documents.
    const Selbsttestspur::Bericht spur = Selbsttestspur::aufraeumen(neu, profil);
    if (spur.gefunden)
        aufgeraeumt << (spur.reste.isEmpty()
                            ? Text::fuellen(tr_(T::selbsttestAufgeraeumt), {QString::number(spur.zurueckgedreht)})
                            : Text::fuellen(tr_(T::selbsttestNichtAufgeraeumt), {spur.reste.join(QStringLiteral("; "))}));
    oeffnungsHinweis_.reset();
    if (!aufgeraeumt.isEmpty()) {
        hinweisSetzen(aufgeraeumt.join(QLatin1Char(' ')));
        oeffnungsHinweis_ = hinweiseGeschrieben_;
    }

    schreiben(db_, neu, &Zustand::dbGeaendert);
    schreiben(dbFehler_, QString(), &Zustand::dbFehlerGeaendert);
    auto* analyse = new Analyse(neu, profil, this);
    if (testBasis_)
        analyse->fuerTestsOllamaBasis(*testBasis_);
    analyseErsetzen(analyse);
    laufendesBuch_.reset();
    setAktuelles(std::nullopt);
    ausnahmenAnwenden();
    aktualisieren();
    protokolleListen();
}

void Zustand::sichern()
{
    if (aktiv_) {
        for (Profil& p : profile_) {
            if (p.id != aktiv_->id)
                continue;
            p = *aktiv_;
            Q_EMIT profileGeaendert();
            Q_EMIT geaendert();
            if (analyse_)
                analyse_->setProfil(*aktiv_);
            break;
        }
    }
    Profilspeicher::sichern(profile_);
}

void Zustand::neuesProfil()
{
    Profil neu;
    neu.name = Text::fuellen(tr_(T::ablageNummer), {QString::number(profile_.size() + 1)});
    QList<Profil> liste = profile_;
    liste.push_back(neu);
    schreiben(profile_, liste, &Zustand::profileGeaendert);
    Profilspeicher::sichern(profile_);
    setAktiv(neu);
    setReiter(Reiter::einrichtung);
}

void Zustand::aktualisieren()
{
    const std::optional<Ablagewerk> w = werk();
    if (!w)
        return;
    // Counting walks the whole state index; an unchanged file needs no recount.
    const Datenbank::Stand stand = db_->stand();
    const bool gleich = stand.fremde >= 0 && letzteZaehlung_ && letzteZaehlung_->db.lock() == db_
        && letzteZaehlung_->stand == stand;
    if (!gleich)
        letzteZaehlung_ = Zaehlung{db_, stand, w->zaehlen()};
    schreiben(zaehlwerk_, letzteZaehlung_->werte, &Zustand::zaehlwerkGeaendert);
    if (aktuelles_) {
        // A deferred document that came back stays under review while deferred.
        const std::optional<Dokument> zeile = w->dokument(aktuelles_->id);
        if (zeile && (zeile->status == u"bereit" || (zeile->status == u"zurueckgestellt" && zurueckgekehrt())))
            return;
    }
    setAktuelles(w->naechstes(std::nullopt, QString()));
}

void Zustand::ausnahmenAnwenden()
{
    if (!db_ || !aktiv_)
        return;
    // One thread: an application with older rules never writes after a
    // newer one.
    static QThreadPool* const reihe = [] {
        auto* pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        return pool;
    }();
    const quint64 nummer = ++ausnahmeLauf_;
    ++ausnahmenOffen_;
    reihe->start([selbst = QPointer<Zustand>(this), nummer, db = db_, profil = *aktiv_] {
        const Ablagewerk::Ausnahmebilanz bilanz = Ablagewerk::ausnahmenAnwenden(db, profil);
        const auto zeilen = db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM dokumente WHERE ausgenommen=1"));
        const qint64 ruhend = zeilen.empty() ? qint64(0) : zeilen.front().ganz(QStringLiteral("n"));
        zurueck(selbst, [nummer, db, bilanz, ruhend](Zustand& z) { z.ausnahmenFertig(nummer, db, bilanz, ruhend); });
    });
}

void Zustand::ausnahmenFertig(quint64 nummer, const std::shared_ptr<Datenbank>& db,
                              const Ablagewerk::Ausnahmebilanz& bilanz, qint64 ruhend)
{
    --ausnahmenOffen_;
    // A late result for another profile, or one a newer application follows.
    if (nummer != ausnahmeLauf_ || db != db_)
        return;
    schreiben(ausgenommen_, ruhend, &Zustand::ausgenommenGeaendert);
    QStringList teile;
    if (bilanz.aus >= 1)
        teile.push_back(Text::fuellen(tr_(T::ausDerWarteschlangeGenommen), {QString::number(bilanz.aus)}));
    if (bilanz.zurueck >= 1)
        teile.push_back(Text::fuellen(tr_(T::zurueckgeholt), {QString::number(bilanz.zurueck)}));
    if (bilanz.fehler != 0)
        teile.push_back(Datenbank::nichtGeschrieben(bilanz.fehler));
    if (!teile.isEmpty()) {
        QString text = teile.join(QStringLiteral(", "));
        // What the opening recovered stays in front while no other notice
        // came in between.
        if (oeffnungsHinweis_ == hinweiseGeschrieben_ && !hinweis_.isEmpty())
            text = hinweis_ + QLatin1Char(' ') + text;
        hinweisSetzen(text);
    }
    if (aktuelles_ && bilanz.aus >= 1) {
        const auto zeilen =
            db_->abfragen(QStringLiteral("SELECT ausgenommen FROM dokumente WHERE id=?"), {aktuelles_->id});
        if (!zeilen.empty() && zeilen.front().ganz(QStringLiteral("ausgenommen")) == 1) {
            if (const std::optional<Ablagewerk> w = werk())
                setAktuelles(w->naechstes(aktuelles_->id, QStringLiteral("weiter")));
        }
    }
    aktualisieren();
}

void Zustand::protokolleListen()
{
    const quint64 nummer = ++listung_;
    const std::optional<QString> ordner = aktiv_ ? aktiv_->protokollURL() : std::nullopt;
    if (!ordner) {
        schreiben(protokollDateien_, QStringList(), &Zustand::protokollDateienGeaendert);
        return;
    }
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<Zustand>(this), nummer, ordner = *ordner] {
            QStringList dateien = Protokollbuch::dateien(ordner);
            zurueck(selbst, [nummer, dateien = std::move(dateien)](Zustand& z) {
                // Only the latest listing shows: the active profile's folder.
                if (nummer == z.listung_)
                    z.schreiben(z.protokollDateien_, dateien, &Zustand::protokollDateienGeaendert);
            });
        },
        vorrangListe);
}

void Zustand::analyseStarten()
{
    if (!db_ || !aktiv_ || !analyse_)
        return;
    if (analyse_->laeuft())
        return;
    analyse_->setProfil(*aktiv_);
    analyse_->allesStarten();
}

// ---------------------------------------------------------------------------
// Document actions

void Zustand::uebernehmen()
{
    const quint64 hinweise = hinweiseGeschrieben_;
    std::optional<Ablagewerk> w = werkMitBuch();
    if (!w || !aktuelles_)
        return;
    const Dokument dok = *aktuelles_;
    try {
        w->uebernehmen(dok);
    } catch (const std::exception& fehler) {
        hinweisSetzen(beschreibung(fehler));
        return;
    }
    const qint64 n = w->mitgezogen ? w->mitgezogen->wert : 0;
    if (n >= 1)
        hinweisSetzen(Text::fuellen(tr_(T::gemerktWartendeDokumenteVon, T::gemerktWartendesDokumentVon, n),
                                    {QString::number(n), dok.gegenueber}));
    else
        hinweisSetzen(QString());
    schreiten(QString(), hinweise);
}

void Zustand::zuruecklegen()
{
    const quint64 hinweise = hinweiseGeschrieben_;
    std::optional<Ablagewerk> w = werk();
    if (!w || !aktuelles_)
        return;
    try {
        w->zuruecklegen(aktuelles_->id);
    } catch (const std::exception& fehler) {
        hinweisSetzen(beschreibung(fehler));
        return;
    }
    schreiten(QString(), hinweise);
}

void Zustand::aussortieren()
{
    const quint64 hinweise = hinweiseGeschrieben_;
    // In copy mode a set-aside only marks the row.
    std::optional<Ablagewerk> w = werkMitBuch(aktiv_ && !aktiv_->kopieren);
    if (!w || !aktuelles_)
        return;
    try {
        w->aussortieren(aktuelles_->id);
    } catch (const std::exception& fehler) {
        hinweisSetzen(beschreibung(fehler));
        return;
    }
    schreiten(QString(), hinweise);
}

void Zustand::weiter(const QString& richtung) { schreiten(richtung, hinweiseGeschrieben_); }

bool Zustand::zurueckgekehrt() const { return aktuelles_ && aktuelles_->status == u"zurueckgestellt"; }

void Zustand::schreiten(const QString& richtung, quint64 hinweiseVorher)
{
    const std::optional<Ablagewerk> w = werk();
    if (!w)
        return;
    const std::optional<qint64> nach = aktuelles_ ? std::optional<qint64>(aktuelles_->id) : std::nullopt;
    // After a decision on a deferred document that came back, the round of
    // the deferred ones goes on after it instead of starting over.
    const QString wohin = richtung.isEmpty() && zurueckgekehrt() ? QStringLiteral("weiter") : richtung;
    setAktuelles(w->naechstes(nach, wohin));
    schreiben(zaehlwerk_, w->zaehlen(), &Zustand::zaehlwerkGeaendert);
    const std::optional<qint64> jetzt = aktuelles_ ? std::optional<qint64>(aktuelles_->id) : std::nullopt;
    if (jetzt != nach && hinweiseGeschrieben_ == hinweiseVorher && !hinweis_.isEmpty())
        hinweisSetzen(QString());
}

void Zustand::rueckgaengig()
{
    std::optional<Ablagewerk> w = werk();
    if (!w)
        return;
    qint64 id = 0;
    try {
        id = w->rueckgaengig();
    } catch (const std::exception& fehler) {
        hinweisSetzen(beschreibung(fehler));
        return;
    }
    setAktuelles(w->dokument(id));
    schreiben(zaehlwerk_, w->zaehlen(), &Zustand::zaehlwerkGeaendert);
    hinweisSetzen(QString());
}

void Zustand::dublettenAusraeumen()
{
    std::optional<Ablagewerk> w = werkMitBuch(aktiv_ && !aktiv_->kopieren);
    if (!w)
        return;
    const auto zeilen =
        w->db->abfragen(QStringLiteral("SELECT id FROM dokumente WHERE status='dublette' AND ausgenommen=0"));
    qint64 n = 0;
    QString fehlschlag;
    for (const auto& zeile : zeilen) {
        try {
            w->aussortieren(zeile.ganz(QStringLiteral("id")));
            ++n;
        } catch (const std::exception& fehler) {
            // Skipped; the others go on, and the notice names the reason.
            fehlschlag = beschreibung(fehler);
        }
    }
    QString text = w->profil.kopieren
        ? Text::fuellen(tr_(T::dublettenWerdenNichtMitkopiert, T::dubletteWirdNichtMitkopiert, n), {QString::number(n)})
        : Text::fuellen(tr_(T::dublettenNachVerschoben, T::dubletteNachVerschoben, n),
                        {QString::number(n), w->profil.dublettenName()});
    if (!fehlschlag.isEmpty())
        text += QStringLiteral(". ") + fehlschlag;
    hinweisSetzen(text);
    aktualisieren();
}

bool Zustand::vergessen(const QString& sql, const QString& wert, const QString& meldung)
{
    if (!db_)
        return false;
    if (const int rc = db_->ausfuehren(sql, {wert})) {
        hinweisSetzen(Datenbank::nichtGeschrieben(rc));
        return false;
    }
    hinweisSetzen(meldung);
    return true;
}

bool Zustand::gelerntVergessen(const QString& schluessel)
{
    return vergessen(QStringLiteral("DELETE FROM gelernt WHERE schluessel=?"), schluessel,
                     tr_(T::gelernteZuordnungVerworfen));
}

bool Zustand::gleichungVergessen(const QString& von)
{
    return vergessen(QStringLiteral("DELETE FROM namen WHERE von=?"), von, tr_(T::namensgleichungVerworfen));
}

// ---------------------------------------------------------------------------
// Protocol sessions

void Zustand::protokollWaehlen(const std::optional<QString>& datei)
{
    schreiben(protokollDatei_, datei, &Zustand::protokollDateiGeaendert);
    rueckbauFehler_ = false;
    schreiben(rueckbauMeldung_, QString(), &Zustand::rueckbauMeldungGeaendert);
    const bool andere = protokollGelesen_ != datei;
    protokollGelesen_ = datei;
    const quint64 nummer = ++protokollLesung_;
    if (andere || !datei) {
        schreiben(protokollZeilen_, QList<Protokollzeile>(), &Zustand::protokollZeilenGeaendert);
        schreiben(protokollKopf_, std::optional<Protokollkopf>(), &Zustand::protokollKopfGeaendert);
    }
    if (!datei)
        return;
    ++protokollOffen_;
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<Zustand>(this), nummer, datei = *datei] {
            std::optional<Protokollkopf> kopf = Protokollbuch::kopf(datei);
            QList<Protokollzeile> zeilen = Protokollbuch::lesen(datei);
            zurueck(selbst, [nummer, kopf = std::move(kopf), zeilen = std::move(zeilen)](Zustand& z) {
                --z.protokollOffen_;
                // Only the latest choice shows.
                if (nummer != z.protokollLesung_)
                    return;
                z.schreiben(z.protokollKopf_, kopf, &Zustand::protokollKopfGeaendert);
                z.schreiben(z.protokollZeilen_, zeilen, &Zustand::protokollZeilenGeaendert);
            });
        },
        vorrangListe);
}

void Zustand::protokollDateiWaehlen()
{
    const std::shared_ptr<Waehler> waehler = waehlerAblage();
    if (!waehler)
        return;
    // Opens where the shown log lies, else in the profile's log folder.
    QString start;
    if (protokollDatei_)
        start = QFileInfo(*protokollDatei_).absolutePath();
    else if (const std::optional<Profil> profil = aktiv())
        start = profil->protokollURL().value_or(QString());
    const std::optional<QString> datei =
        waehler->datei(tr_(T::protokolldateiEinerFrueherenSitzung), tr_(T::oeffnen), start);
    if (datei && !datei->isEmpty())
        protokollWaehlen(*datei);
}

void Zustand::protokollZurueckdrehen()
{
    if (!protokollDatei_ || rueckbauLaeuft_)
        return;
    // An active profile whose database could not be opened: moving files
    // back without their rows would leave that profile's records wrong.
    if (aktiv_ && !db_)
        return;
    // Only the active profile's folders are rolled back in (without one,
    // none: the file is refused).
    const Protokollbuch::Ordner eigene =
        aktiv_ ? Protokollbuch::Ordner{aktiv_->quelle, aktiv_->zielWurzel} : Protokollbuch::Ordner{};
    schreiben(rueckbauLaeuft_, true, &Zustand::rueckbauLaeuftGeaendert);
    rueckbauFehler_ = false;
    schreiben(rueckbauMeldung_, tr_(T::wirdZurueckgedreht), &Zustand::rueckbauMeldungGeaendert);
    // The rollback keeps this database even when another profile is
    // activated meanwhile.
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<Zustand>(this), datei = *protokollDatei_, db = db_, eigene] {
            Protokollbuch::Bilanz bilanz;
            try {
                bilanz = Protokollbuch::zurueckdrehen(datei, db, {}, eigene);
            } catch (const std::exception& fehler) {
                bilanz.fehlermeldungen.push_back(beschreibung(fehler));
            }
            zurueck(selbst, [bilanz = std::move(bilanz)](Zustand& z) { z.rueckbauFertig(bilanz); });
        },
        vorrangRueckbau);
}

void Zustand::rueckbauFertig(const Protokollbuch::Bilanz& bilanz)
{
    schreiben(rueckbauLaeuft_, false, &Zustand::rueckbauLaeuftGeaendert);
    if (bilanz.abgelehnt) {
        rueckbauFehler_ = true;
        schreiben(rueckbauMeldung_, tr_(T::protokollFremderOrdner), &Zustand::rueckbauMeldungGeaendert);
        Q_EMIT rueckbauBeendet();
        return;
    }
    QStringList teile{Text::fuellen(tr_(T::zurueckgeholt), {QString::number(bilanz.zurueckgedreht)})};
    if (bilanz.uebersprungen >= 1)
        teile.push_back(Text::fuellen(tr_(T::uebersprungen), {QString::number(bilanz.uebersprungen)}));
    if (!bilanz.fehlermeldungen.isEmpty())
        teile.push_back(Text::fuellen(tr_(T::anzahlFehler), {QString::number(bilanz.fehlermeldungen.size())}));
    rueckbauFehler_ = !bilanz.fehlermeldungen.isEmpty();
    schreiben(rueckbauMeldung_, teile.join(QStringLiteral(", ")), &Zustand::rueckbauMeldungGeaendert);
    aktualisieren();
    Q_EMIT rueckbauBeendet();
}

// ---------------------------------------------------------------------------
// Model server

Zustand::Modellstand Zustand::modellstand(const QUrl& basis, const QString& modell)
{
    const Ollama ollama(basis);
    if (!ollama.erreichbar())
        return {false, tr_(T::derModellserverOllamaLaeuft)};
    const QStringList namen = ollama.modelle();
    bool da = false;
    for (const QString& name : namen)
        if (name == modell || name.startsWith(modell + QLatin1Char(':')))
            da = true;
    if (da)
        return {true, Text::fuellen(tr_(T::sprachmodellNameEinsatzbereit), {modell})};
    return {false, Text::fuellen(tr_(T::dasModellFehltNoch), {modell})};
}

void Zustand::modellPruefen() { modellPruefenUndDann({}); }

void Zustand::modellPruefenUndDann(std::function<void(Zustand&)> danach)
{
    if (!aktiv_) {
        if (danach)
            danach(*this);
        return;
    }
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<Zustand>(this), basis = ollamaBasis(), modell = aktiv_->modell,
         danach = std::move(danach)] {
            const Modellstand stand = modellstand(basis, modell);
            zurueck(selbst, [stand, danach, modell](Zustand& z) {
                // A check of a name changed since is stale; the newer one follows.
                if (!z.aktiv_ || z.aktiv_->modell == modell)
                    z.modellstandSetzen(stand);
                Q_EMIT z.modellGeprueft();
                if (danach)
                    danach(z);
            });
        },
        vorrangModell);
}

void Zustand::modellLaden()
{
    if (!aktiv_)
        return;
    modellMeldungSetzen(tr_(T::modellWirdGeladen));
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<Zustand>(this), basis = ollamaBasis(), modell = aktiv_->modell] {
            const Ollama ollama(basis);
            try {
                // Each progress line reaches the main thread in its own
                // queued call, in order, before the outcome posted below.
                ollama.laden(modell, [selbst](const QString& zeile) {
                    if (Zustand* z = selbst.data())
                        z->modellMeldungSetzen(zeile);
                });
            } catch (const std::exception& fehler) {
                const QString text = Text::fuellen(tr_(T::ladenFehlgeschlagen), {beschreibung(fehler)});
                zurueck(selbst, [text](Zustand& z) {
                    z.modellMeldungSetzen(text);
                    Q_EMIT z.modellGeladen();
                });
                return;
            }
            // The check that follows is that of the profile active when the
            // download ends, as every model check is: its readiness is what
            // the start of an analysis looks at.
            zurueck(selbst, [](Zustand& z) {
                z.modellPruefenUndDann([](Zustand& fertig) { Q_EMIT fertig.modellGeladen(); });
            });
        },
        vorrangModell);
}

// ---------------------------------------------------------------------------
// Choosers

std::optional<QString> Zustand::ordnerWaehlen(const QString& titel, const QString& start)
{
    const std::shared_ptr<Waehler> waehler = waehlerAblage();
    if (!waehler)
        return std::nullopt;
    std::optional<QString> ordner = waehler->ordner(titel, tr_(T::auswaehlen), start);
    if (ordner && ordner->isEmpty())
        return std::nullopt;
    return ordner;
}

void Zustand::waehlerSetzen(std::shared_ptr<Waehler> waehler) { waehlerAblage() = std::move(waehler); }
