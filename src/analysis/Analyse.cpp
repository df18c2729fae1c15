#include "analysis/Analyse.h"

#include "analysis/Analysearbeit.h"
#include "analysis/Lauf.h"
#include "analysis/Ollama.h"
#include "analysis/Pruefsumme.h"
#include "analysis/Werkzeuge.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// The worker threads of all runs of the process. A finished run's thread is
// joined and deleted on the main thread when its end arrives there; when the
// application object goes away, every run still going is stopped (its
// external program terminated) and joined, so no worker outlives it.
class Arbeiter {
public:
    static Arbeiter& alle()
    {
        static Arbeiter* selbst = new Arbeiter; // lives to the end of the process
        return *selbst;
    }

    // The entry is listed before the thread starts, all under one lock, so the closing routine
    // cannot miss a thread that is already running.
    void starten(const std::shared_ptr<Analyse::Lauf>& lauf, std::function<void()> arbeit)
    {
        std::lock_guard<std::mutex> l(sperre_);
        // beiProgrammende clears the flag again, so a run started after it registers the routine
        // anew.
        if (!nachroutine_) {
            qAddPostRoutine(&Arbeiter::beiProgrammende);
            nachroutine_ = true;
        }
        QThread* faden = QThread::create(std::move(arbeit));
        faden->setObjectName(QStringLiteral("Analyse"));
        liste_.push_back({lauf, faden});
        faden->start();
    }

    // Main thread: the run on `faden` has published its end.
    void abschliessen(QThread* faden)
    {
        {
            std::lock_guard<std::mutex> l(sperre_);
            const auto it = std::find_if(liste_.begin(), liste_.end(), [&](const Eintrag& e) { return e.faden == faden; });
            if (it == liste_.end())
                return; // already joined at the program's end
            // Whoever takes the entry out of the list under the lock owns the thread: either this
            // call or beiProgrammende joins and deletes it, never both.
            liste_.erase(it);
        }
        // Waits outside the lock; the worker has queued its end but may still be returning from
        // its function, and a running QThread must not be deleted.
        faden->wait();
        delete faden;
    }

    static void beiProgrammende()
    {
        Analysearbeit::programmEndeMelden();
        Werkzeuge::alleBeenden();
        Arbeiter& a = alle();
        std::vector<Eintrag> liste;
        {
            // The list is moved out under the lock and joined without it, so a slow worker does
            // not block other users of the list.
            std::lock_guard<std::mutex> l(a.sperre_);
            liste.swap(a.liste_);
            a.nachroutine_ = false;
        }
        // Every flag is set before the first join, so the runs wind down side by side instead of
        // one after another.
        for (const Eintrag& e : liste)
            e.lauf->setAbbrechen(true);
        for (const Eintrag& e : liste) {
            e.faden->wait();
            delete e.faden;
        }
    }

private:
    struct Eintrag {
        // Keeps the stop flag reachable even when the Analyse that started the run is gone.
        std::shared_ptr<Analyse::Lauf> lauf;
        QThread* faden;
    };

    // Guards liste_ and nachroutine_.
    std::mutex sperre_;
    std::vector<Eintrag> liste_;
    bool nachroutine_ = false;
};

// One stage, so that an unexpected failure inside it still lets the run end.
void stufeAusfuehren(Analyse::Lauf& lauf, void (*stufe)(Analyse::Lauf&))
{
    // The exception is dropped without a message; durchlaufen then goes on with the next stage
    // unless a stop was asked for.
    try {
        stufe(lauf);
    } catch (const std::exception&) {
    }
}

} // namespace

// -------------------------------------------------------------------- Lauf

Analyse::Lauf::Lauf(std::shared_ptr<Datenbank> db, Profil profil, Analyse* ziel)
    : db(std::move(db)), profil_(std::move(profil)), basis_(Ollama::standardBasis()), ziel_(ziel)
{
}

Profil Analyse::Lauf::profil() const
{
    // Returns a copy, because the main thread may replace the profile while the worker is using
    // it.
    std::lock_guard<std::mutex> l(sperre_);
    return profil_;
}

void Analyse::Lauf::setProfil(const Profil& profil)
{
    std::lock_guard<std::mutex> l(sperre_);
    profil_ = profil;
}

QUrl Analyse::Lauf::ollamaBasis() const
{
    std::lock_guard<std::mutex> l(sperre_);
    return basis_;
}

void Analyse::Lauf::setOllamaBasis(const QUrl& basis)
{
    std::lock_guard<std::mutex> l(sperre_);
    basis_ = basis;
}

// Returns before tat has run, so tat must capture its values by copy: the caller's locals may be
// gone by then. Without an application object the call is dropped.
void Analyse::Lauf::zustellen(std::function<void(Analyse&)> tat)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The weak pointer is only looked at on the main thread, where the
    // object lives and dies; calls posted from one thread arrive in order.
    QMetaObject::invokeMethod(
        app, [ziel = ziel_, tat = std::move(tat)] {
            if (Analyse* a = ziel.data())
                tat(*a);
        },
        Qt::QueuedConnection);
}

void Analyse::Lauf::stufe(const QString& text)
{
    zustellen([text](Analyse& a) { a.stufeSetzen(text); });
}

void Analyse::Lauf::meldung(const QString& text)
{
    zustellen([text](Analyse& a) { a.meldungSetzen(text); });
}

void Analyse::Lauf::anteil(double wert)
{
    zustellen([wert](Analyse& a) { a.anteilSetzen(wert); });
}

void Analyse::Lauf::restzeit(const QString& text)
{
    zustellen([text](Analyse& a) { a.restzeitSetzen(text); });
}

void Analyse::Lauf::durchlaufen()
{
    fehler.leeren();
    ausgelassen = {};
    // A stage whose work the database refused ends the run after it: the
    // next stages would work on what is missing, and the next run finds
    // everything as a run that never failed would have left it.
    stufeAusfuehren(*this, stufen[0]);
    if (!abbrechen() && fehler.leer())
        stufeAusfuehren(*this, stufen[1]);
    if (!abbrechen() && fehler.leer())
        stufeAusfuehren(*this, stufen[2]);
    if (!abbrechen() && fehler.leer() && profil().zweitmeinung)
        stufeAusfuehren(*this, stufen[3]);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [ziel = ziel_, faden = QThread::currentThread(), bilanz = Bilanz{fehler.eintraege(), ausgelassen}] {
            // The thread is joined first: it has nothing left to do but return.
            Arbeiter::alle().abschliessen(faden);
            if (Analyse* a = ziel.data())
                a->laufBeendet(bilanz);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------------ Analyse

Analyse::Analyse(std::shared_ptr<Datenbank> db, Profil profil, QObject* parent)
    : QObject(parent), db_(db), lauf_(std::make_shared<Lauf>(std::move(db), std::move(profil), this))
{
}

// A running worker keeps its Lauf (database, profile) and finishes on its
// own; what it still publishes is dropped.
Analyse::~Analyse() = default;

bool Analyse::abbrechenGewuenscht() const
{
    return lauf_->abbrechen();
}

void Analyse::setAbbrechenGewuenscht(bool ja)
{
    // A request only: the run counts as going on until laufBeendet arrives through the event loop.
    lauf_->setAbbrechen(ja);
    Q_EMIT abbrechenGewuenschtGeaendert();
    Q_EMIT geaendert();
}

Profil Analyse::profil() const
{
    return lauf_->profil();
}

void Analyse::setProfil(const Profil& profil)
{
    lauf_->setProfil(profil);
}

void Analyse::fuerTestsOllamaBasis(const QUrl& basis)
{
    lauf_->setOllamaBasis(basis);
}

void Analyse::allesStarten()
{
    if (laeuft_)
        return;
    bilanz_ = {};
    laeuft_ = true;
    Q_EMIT laeuftGeaendert();
    Q_EMIT geaendert();
    setAbbrechenGewuenscht(false);
    // The thread holds the Lauf (and with it the database) until it ends.
    std::shared_ptr<Lauf> lauf = lauf_;
    Arbeiter::alle().starten(lauf, [lauf] { lauf->durchlaufen(); });
}

void Analyse::stufeSetzen(const QString& text)
{
    stufe_ = text;
    Q_EMIT stufeGeaendert();
    Q_EMIT geaendert();
}

void Analyse::meldungSetzen(const QString& text)
{
    meldung_ = text;
    Q_EMIT meldungGeaendert();
    Q_EMIT geaendert();
}

void Analyse::anteilSetzen(double wert)
{
    anteil_ = wert;
    Q_EMIT anteilGeaendert();
    Q_EMIT geaendert();
}

void Analyse::restzeitSetzen(const QString& text)
{
    restzeit_ = text;
    Q_EMIT restzeitGeaendert();
    Q_EMIT geaendert();
}

void Analyse::laufBeendet(Bilanz bilanz)
{
    bilanz_ = std::move(bilanz);
    stufeSetzen(QString());
    meldungSetzen(abbrechenGewuenscht()           ? tr_(T::angehalten)
                  : bilanz_.fehlschlaege.empty() ? tr_(T::analyseAbgeschlossen)
                                                 : tr_(T::analyseNichtAllesGespeichert));
    anteilSetzen(0);
    restzeitSetzen(QString());
    laeuft_ = false;
    Q_EMIT laeuftGeaendert();
    Q_EMIT geaendert();
}

// ---------------------------------------------------------------- helpers

QStringList Analyse::Bilanz::fehlerzeilen() const
{
    QStringList zeilen;
    for (const Fehlschlag& f : fehlschlaege) {
        const QString& vorlage = f.schritt == Schritt::regeln ? T::schrittNichtGelesen : T::schrittNichtGespeichert;
        zeilen << Text::fuellen(tr_(vorlage), {Analysearbeit::schrittName(f.schritt), QString::number(f.anzahl),
                                               Datenbank::grund(f.code)});
    }
    return zeilen;
}

QStringList Analyse::Bilanz::ausgelassenZeilen() const
{
    QStringList zeilen;
    const std::pair<qint64, const QString*> arten[] = {
        {ausgelassen.ungueltigeNamen, &T::ausgelassenUngueltigerName},
        {ausgelassen.unlesbareOrdner, &T::ausgelassenUnlesbarerOrdner},
        {ausgelassen.sonderdateien, &T::ausgelassenSonderdatei},
        {ausgelassen.gleicheNamen, &T::ausgelassenGleicherName},
    };
    for (const auto& [anzahl, vorlage] : arten)
        if (anzahl > 0)
            zeilen << Text::fuellen(tr_(*vorlage), {QString::number(anzahl)});
    return zeilen;
}

QString Analyse::restzeit(Uhr::time_point beginn, qint64 fertig, qint64 gesamt)
{
    const double sekunden = std::chrono::duration<double>(Uhr::now() - beginn).count();
    return Analysearbeit::restzeitText(sekunden, fertig, gesamt);
}

void Analyse::alleLaeufeBeenden()
{
    // A repeated call finds an empty list and has nothing to join.
    Arbeiter::beiProgrammende();
}

qint64 Analyse::dublettenMarkieren(Datenbank& db, const Gruppen& gruppen, double guete, Schritt schritt,
                                  Analysearbeit::Fehlschlaege* fehler)
{
    static const QString pruefen = Text::nfc(QStringLiteral("prüfen"));
    static const QString inbox = QStringLiteral("Inbox");
    Analysearbeit::Stapel markieren(db,
                                    QStringLiteral("UPDATE dokumente SET status='dublette', dublette_von=?, aehnlichkeit=?\n"
                                                   "WHERE id=? AND status='neu'"),
                                    schritt, fehler);
    qint64 anzahl = 0;
    for (auto it = gruppen.cbegin(); it != gruppen.cend(); ++it) {
        const auto& mitglieder = it.value();
        if (mitglieder.size() < 2)
            continue;
        // The keys are computed once per member: marked paths last, then
        // shorter paths first; a stable sort keeps the query order otherwise.
        struct Rang {
            bool markiert;
            qsizetype laenge;
            qsizetype platz;
        };
        std::vector<Rang> raenge;
        raenge.reserve(std::size_t(mitglieder.size()));
        for (qsizetype i = 0; i < mitglieder.size(); ++i) {
            const QString pfad = Text::nfc(mitglieder[i].second);
            raenge.push_back({pfad.contains(pruefen) || pfad.contains(inbox), Text::graphemAnzahl(pfad), i});
        }
        std::stable_sort(raenge.begin(), raenge.end(), [](const Rang& a, const Rang& b) {
            if (a.markiert != b.markiert)
                return !a.markiert;
            return a.laenge < b.laenge;
        });
        const qint64 bleibt = mitglieder[raenge.front().platz].first;
        for (std::size_t i = 1; i < raenge.size(); ++i) {
            markieren.hinzufuegen({bleibt, guete, mitglieder[raenge[i].platz].first});
            ++anzahl;
        }
    }
    return anzahl;
}

// Replaces every character that is neither letter nor number by a space and splits there:
// "Rechnung Nr. 12/2024" gives "rechnung", "nr", "12", "2024".
QStringList Analyse::normalisiert(const QString& text)
{
    const QString s = Text::nfc(text.toLower());
    QString aus;
    aus.reserve(s.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype anfang = 0;
    for (qsizetype ende = finder.toNextBoundary(); ende != -1; ende = finder.toNextBoundary()) {
        if (ende <= anfang)
            continue;
        // The first code point decides for the whole grapheme, so combining marks stay with their
        // letter. Code points above U+FFFF take two QChars and are joined before the test.
        char32_t c = s.at(anfang).unicode();
        if (QChar::isHighSurrogate(c) && anfang + 1 < s.size() && s.at(anfang + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(s.at(anfang), s.at(anfang + 1));
        if (Text::istAlphabetisch(c) || Text::istNumerisch(c))
            aus += QStringView(s).mid(anfang, ende - anfang);
        else
            aus += QLatin1Char(' ');
        anfang = ende;
    }
    return aus.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Keeps the k smallest distinct hashes of all runs of five consecutive words. Texts that share
// many such runs tend to share many of these values, so short lists can stand in for whole texts.
// Fewer than five words give an empty list.
QList<qint64> Analyse::skizze(const QString& text, int k)
{
    const QStringList woerter = normalisiert(text);
    if (woerter.size() < 5 || k <= 0)
        return {};
    std::vector<quint64> werte;
    werte.reserve(std::size_t(woerter.size() - 4));
    // The windows overlap: seven words give three, starting at 0, 1 and 2, which matches the
    // size() - 4 reserved above.
    for (qsizetype i = 0; i + 5 <= woerter.size(); ++i) {
        const QString schindel = woerter[i] + QLatin1Char(' ') + woerter[i + 1] + QLatin1Char(' ') + woerter[i + 2]
            + QLatin1Char(' ') + woerter[i + 3] + QLatin1Char(' ') + woerter[i + 4];
        const Pruefsumme::Summe summe = Pruefsumme::sha256(schindel.toUtf8());
        // Takes the first eight bytes of the digest, the first as the most significant. Another
        // byte order would change every fingerprint and make it incomparable with earlier ones.
        quint64 wert = 0;
        for (int b = 0; b < 8; ++b)
            wert = (wert << 8) | quint64(summe[std::size_t(b)]);
        werte.push_back(wert);
    }
    // unique() removes only neighbours, so sorting has to come first; it also puts the smallest
    // values at the front for the cut to k.
    std::sort(werte.begin(), werte.end());
    werte.erase(std::unique(werte.begin(), werte.end()), werte.end());
    if (werte.size() > std::size_t(k))
        werte.resize(std::size_t(k));
    QList<qint64> ergebnis;
    ergebnis.reserve(qsizetype(werte.size()));
    // The bits are kept and only the sign is read differently: hashes from 2^63 up become
    // negative, so the result is ordered as unsigned values, not as qint64.
    for (const quint64 w : werte)
        ergebnis.append(static_cast<qint64>(w));
    return ergebnis;
}

// ------------------------------------------------------------------ stages

void Analyse::bestandAufnehmen(Lauf& lauf)
{
    lauf.stufe(tr_(T::bestandAufnehmen));
    lauf.meldung(QString());
    const Profil profil = lauf.profil();
    if (profil.quelle.isEmpty())
        return;
    const qint64 n = Analysearbeit::auflisten(*lauf.db, profil.quelle, profil.mitUnterordnern, profil.ausnahmen,
                                              &lauf.ausgelassen, &lauf.fehler);
    lauf.meldung(Text::fuellen(tr_(T::pdfDateienGefunden, T::pdfDateiGefunden, n), {QString::number(n)}));
    // Hashing only part of the files would leave some unhashed for good (a
    // file is hashed only beside another unhashed one of its size).
    if (!lauf.fehler.leer())
        return;
    lauf.stufe(tr_(T::gleicheDateienSuchen));
    const qint64 m = Analysearbeit::hashen(*lauf.db, &lauf.fehler);
    lauf.meldung(Text::fuellen(tr_(T::byteIdentischeDublettenGefunden, T::byteIdentischeDubletteGefunden, m),
                               {QString::number(m)}));
}

void Analyse::textLesen(Lauf& lauf)
{
    lauf.stufe(tr_(T::textLesen));
    const std::vector<Analysearbeit::Reihe> zeilen = Analysearbeit::reihen(
        *lauf.db, QStringLiteral("SELECT id, pfad FROM dokumente WHERE text_hash IS NULL AND status IN ('neu','bereit')\n"
                                 "AND id>? ORDER BY id LIMIT ?"));
    const qint64 n = qint64(zeilen.size());
    // With nothing to read the search still runs for documents that an
    // earlier run read but ended before searching them.
    if (n == 0
        && lauf.db->abfragen(QStringLiteral("SELECT id FROM dokumente WHERE status='neu' AND text_hash IS NOT NULL "
                                            "LIMIT 1"))
               .empty())
        return;
    const Profil profil = lauf.profil();
    const Uhr::time_point beginn = Uhr::now();

    // Up to one reader per core, each with its own external programs; the
    // results are written as each document finishes, and the progress counts
    // finished documents.
    const int kerne = lauf.gleichzeitig > 0 ? lauf.gleichzeitig : std::max(1, QThread::idealThreadCount());
    const qint64 fertig = Analysearbeit::dokumenteLesen(
        *lauf.db, zeilen, profil.seiten, profil.ocrSprache, profil.maxZeichen, kerne, lauf.abbrechenFlagge(),
        [&](qint64 k) {
            if ((k - 1) % 5 == 0 || k == n) {
                lauf.anteil(double(k) / double(n));
                lauf.meldung(Text::fuellen(tr_(T::anzahlVonGelesen), {QString::number(k), QString::number(n)}));
                lauf.restzeit(restzeit(beginn, k, n));
            }
        },
        &lauf.fehler);
    // A stop, or a text the database refused, left documents unread: no
    // search in this run, since they would miss it.
    if (fertig < n || lauf.fehler.bei(Schritt::lesen))
        return;
    lauf.anteil(0);
    lauf.restzeit(QString());
    lauf.stufe(tr_(T::aehnlicheDokumenteSuchen));
    const auto [a, b] = Analysearbeit::suchen(*lauf.db, &lauf.fehler);
    Sprache& sprache = Sprache::sitzung();
    lauf.meldung(Text::fuellen(
        sprache.text(sprache.form(T::textgleicheDublettenAehnlichePaare, T::textgleicheDublettenAehnlichesPaar, b),
                     sprache.form(T::textgleicheDubletteAehnlichePaare, T::textgleicheDubletteAehnlichesPaar, b), a),
        {QString::number(a), QString::number(b)}));
}
