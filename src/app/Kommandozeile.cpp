/*
 * Carries one command-line run from its argument list to its printed result. The run picks a
 * profile, opens its database, clears up what earlier runs left half done, applies the exclusion
 * rules, reads the folder structure if the profile has none, and then branches into one job. The
 * two repairs share a pattern: collect candidate rows, write only with --anwenden, and tally
 * refused writes in a Verweigert. Without a job switch the run may drive the analysis through a
 * local event loop, then prints the stock counts and a quality report whose file names are worked
 * out by worker threads.
 */
#include "app/Kommandozeile.h"

#include "analysis/Analyse.h"
#include "analysis/Gegenueber.h"
#include "analysis/Ollama.h"
#include "app/Selbsttestspur.h"
#include "archive/Lernen.h"
#include "archive/Rechnungsrichtung.h"
#include "archive/Text.h"
#include "archive/Wiederanlauf.h"

#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace Kommandozeile {

namespace {

bool hat(const QStringList& argumente, const char* schalter)
{
    return argumente.contains(QString::fromLatin1(schalter)); // whole element, case-sensitive
}

QString zahl(qint64 n) { return QString::number(n); }

// The repairs write only to documents still waiting or deferred: one the
// window files meanwhile keeps what it was filed with.
const QString kNochOffen = QStringLiteral(" AND status IN ('bereit','zurueckgestellt')");

// The writes of a repair that the database refused: how many, and why the
// last one was refused.
struct Verweigert {
    // Stays 0 while no write was refused; callers test it before they print zeile().
    qint64 anzahl = 0;
    int code = 0;
    // True when the write went in.
    bool zaehlen(int ergebnis)
    {
        if (ergebnis == 0)
            return true;
        ++anzahl;
        // Overwritten by each further refusal, so after codes 5 and then 13 the line reports two
        // documents and the reason for 13.
        code = ergebnis;
        return false;
    }
    QString zeile() const
    {
        return QStringLiteral("Nicht geschrieben: ") + zahl(anzahl) + QStringLiteral(" Dokumente (") +
               Datenbank::grund(code) + QStringLiteral(")");
    }
};

// Suspends the run for a while and lets the event loop serve the analysis.
void warten(int ms)
{
    // A plain sleep would block this thread and with it the events the analysis needs. Handlers
    // run inside exec(), so state read before the call may have changed after it.
    QEventLoop schleife;
    QTimer::singleShot(ms, &schleife, &QEventLoop::quit);
    schleife.exec();
}

void analyseLaufen(const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    // The object lives on this stack frame, so the function has to stay here until laeuft() turns
    // false.
    Analyse analyse(db, profil);
    analyse.allesStarten();
    QString zuletzt;
    // The state is sampled every two seconds. Because the run can end during the pause, laeuft()
    // is asked again right after it, before the last status line is put together.
    while (analyse.laeuft()) {
        warten(2000);
        // What the database refused comes before the end message; what the
        // inventory left out follows it.
        if (!analyse.laeuft())
            for (const QString& zeile : analyse.bilanz().fehlerzeilen())
                drucken(zeile);
        QStringList teile;
        for (const QString& t : {analyse.stufe(), analyse.meldung(), analyse.restzeit()}) {
            // Empty parts are left out, so no separator stands alone: a stage, an empty message
            // and a remaining time give two parts joined by one dot.
            if (!t.isEmpty())
                teile.push_back(t);
        }
        const QString zeile = teile.join(QStringLiteral(" \u00B7 "));
        // A line is printed only when it differs from the one before. A stage that lasts a minute
        // with unchanged texts gives one line, not thirty.
        if (zeile != zuletzt) {
            drucken(zeile);
            zuletzt = zeile;
        }
    }
    for (const QString& zeile : analyse.bilanz().ausgelassenZeilen())
        drucken(zeile);
}

// Adds up the categories over every filing type of every branch: two types with 3 and 4 categories
// in one branch and one with 5 in another give 12.
qsizetype rubrikenZahl(const QList<Zweig>& zweige)
{
    qsizetype n = 0;
    for (const Zweig& z : zweige) {
        for (const Ablageart& a : z.ablagen)
            n += a.rubriken.size();
    }
    return n;
}

} // namespace

void drucken(const QString& text)
{
    // Written by byte length, so a null character inside the text does not cut it short. The
    // output stays in the stdio buffer; a caller that wants it seen at once has to flush.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

std::optional<QString> wert(const QStringList& argumente, const QString& option)
{
    const qsizetype i = argumente.indexOf(option);
    // The second test covers an option in last place: with two elements and the option at index 1,
    // 2 >= 2 gives none instead of reading past the end.
    if (i < 0 || i + 1 >= argumente.size())
        return std::nullopt;
    return argumente.at(i + 1);
}

// The preparatory steps come first and in a fixed order, because each job reads the documents in
// the state those steps leave. Of several job switches the first one tested below wins, and the
// others are ignored.
void laufen(const QStringList& argumente)
{
    // The whole list is kept, not just the chosen profile, because saving a newly read structure
    // further down writes all profiles back.
    QList<Profil> profile = Profilspeicher::laden();
    if (profile.isEmpty()) {
        drucken(QStringLiteral("Kein Profil vorhanden"));
        return;
    }

    // Index 0 stands unless a name is given, so a run without --profil works on the first stored
    // profile.
    qsizetype gewaehlt = 0;
    if (const auto name = wert(argumente, QStringLiteral("--profil"))) {
        const auto treffer = std::find_if(profile.cbegin(), profile.cend(),
                                          [&](const Profil& p) { return Text::gleich(p.name, *name); });
        if (treffer == profile.cend()) {
            drucken(QStringLiteral("Profil nicht gefunden"));
            return;
        }
        gewaehlt = treffer - profile.cbegin();
    }
    // A copy: changes made to it reach the stored list only through the replacement by id below.
    Profil profil = profile.at(gewaehlt);
    drucken(QStringLiteral("Profil: ") + profil.name);

    std::shared_ptr<Datenbank> db;
    try {
        // The file is named after the profile's id and not its name, so the name plays no part in
        // finding the database.
        db = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(profil.idText() + QStringLiteral(".db")));
    } catch (const std::exception& fehler) {
        drucken(QStringLiteral("Datenbank nicht erreichbar"));
        drucken(QStringLiteral("  ") + QString::fromUtf8(fehler.what()));
        return;
    }

    // Movements a crash, a kill or a power cut left half done are finished
    // or taken back before anything reads or moves documents.
    const Wiederanlauf::Bericht wiederanlauf = Wiederanlauf::nachholen(*db);
    if (!wiederanlauf.leer())
        drucken(Wiederanlauf::meldung(wiederanlauf, false));
    // What a self-test left when it was killed or failed halfway goes back
    // before anything reads the documents.
    if (const std::optional<QString> spur = Selbsttestspur::zeile(Selbsttestspur::aufraeumen(db, profil)))
        drucken(*spur);

    // Runs on every call, also without --anwenden. That switch governs only the learned entries
    // and the two repairs, so a run that merely shows can still change which documents are at
    // rest.
    const Ablagewerk::Ausnahmebilanz bilanz = Ablagewerk::ausnahmenAnwenden(db, profil);
    if (bilanz.aus > 0 || bilanz.zurueck >= 1)
        drucken(QStringLiteral("Ausnahmen: ") + zahl(bilanz.aus) + QStringLiteral(" ruhen jetzt, ") +
                zahl(bilanz.zurueck) + QStringLiteral(" zurückgeholt"));
    if (bilanz.fehler != 0)
        drucken(QStringLiteral("Ausnahmen: ") + Datenbank::nichtGeschrieben(bilanz.fehler));

    // The structure is read only while the profile has no branches; one that is already there is
    // never replaced here. The unsuitable root is tested first, so that such a folder is reported
    // and not walked through.
    if (profil.zweige.isEmpty() && Profil::wurzelUngeeignet(profil.zielWurzel)) {
        drucken(QStringLiteral("Struktur nicht eingelesen: der Zielordner ") + profil.zielWurzel +
                QStringLiteral(" ist die Wurzel des Dateisystems oder liegt unter /proc, /sys oder /dev"));
    } else if (profil.zweige.isEmpty() && !profil.zielWurzel.isEmpty()) {
        profil.zweige = Profil::struktureinlesen(profil.zielWurzel, 2);
        for (Profil& p : profile) {
            // Puts the changed copy back into the list by id. Without this step the list would be
            // saved with its old, empty structure.
            if (p.id == profil.id) {
                p = profil;
                break;
            }
        }
        Profilspeicher::sichern(profile);
        drucken(QStringLiteral("Struktur eingelesen: ") + zahl(profil.zweige.size()) + QStringLiteral(" Zweige, ") +
                zahl(rubrikenZahl(profil.zweige)) + QStringLiteral(" Rubriken"));
    }

    // The repairs take this flag as it is, while gelernt() expects the opposite sense and gets it
    // negated.
    const bool nurZeigen = !hat(argumente, "--anwenden");
    if (hat(argumente, "--gelernt")) {
        gelernt(db, !nurZeigen);
        return;
    }
    if (hat(argumente, "--gegenueber")) {
        gegenueberBerichtigen(db, profil, nurZeigen);
        return;
    }
    if (hat(argumente, "--rechnungen")) {
        rechnungenBerichtigen(db, profil, nurZeigen);
        return;
    }
    if (hat(argumente, "--selbsttest")) {
        selbsttest(db, profil);
        return;
    }

    // Comes before the counts, so that both reports below include what this analysis has just
    // added.
    if (hat(argumente, "--analyse"))
        analyseLaufen(db, profil);

    const Ablagewerk werk(db, profil, nullptr, std::make_shared<Ablagewerk::Zaehler>());
    bestand(werk);
    bericht(db, werk);
}

void bestand(const Ablagewerk& werk)
{
    // All six figures come from a single count, so the lines belong together.
    const Zaehlwerk z = werk.zaehlen();
    drucken(QStringLiteral("\nBestand\n  in Analyse      ") + zahl(z.neu) + QStringLiteral("\n  zu prüfen       ") +
            zahl(z.bereit) + QStringLiteral("\n  einsortiert     ") + zahl(z.erledigt) +
            QStringLiteral("\n  zurückgestellt  ") + zahl(z.zurueckgestellt) + QStringLiteral("\n  Dubletten       ") +
            zahl(z.dubletten) + QStringLiteral("\n  aussortiert     ") + zahl(z.aussortiert));
}

// The file names of a batch of documents, worked out on several cores (the
// name rule reads only the document and the profile).
static std::vector<QString> dateinamen(const Ablagewerk& werk, const std::vector<Dokument>& stapel)
{
    // Sized in advance so that each worker assigns only to its own elements. The vector never
    // grows while threads run, which is why no lock is needed.
    std::vector<QString> namen(stapel.size());
    // Guards the access to element 0 below; the report's last batch can be empty.
    if (stapel.empty())
        return namen;
    // The first on this thread: the rule's patterns are set up before the
    // workers share them.
    namen[0] = Text::nfc(werk.dateiname(stapel[0]));
    // The library may return 0 when it cannot tell the number of cores; the clamp turns that into
    // one worker and caps large machines at eight.
    const size_t kerne = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Rounded up so that no more than `kerne` workers start. Ten documents on four cores give (10
    // + 3) / 4 = 3, and the shares 1 to 3, 4 to 6 and 7 to 9 need three threads.
    const size_t teil = (stapel.size() + kerne - 1) / kerne;
    std::vector<std::thread> arbeiter;
    // `anfang` is captured by value because the loop moves on while the thread runs; the
    // references to the vectors hold because the threads are joined before this function returns.
    for (size_t anfang = 1; anfang < stapel.size(); anfang += teil)
        arbeiter.emplace_back([&, anfang] {
            for (size_t i = anfang; i < std::min(stapel.size(), anfang + teil); ++i)
                namen[i] = Text::nfc(werk.dateiname(stapel[i]));
        });
    // Needed before the return: the workers still write into `namen`, and destroying a thread that
    // was not joined ends the program.
    for (std::thread& t : arbeiter)
        t.join();
    return namen;
}

void bericht(const std::shared_ptr<Datenbank>& db, const Ablagewerk& werk)
{
    // The columns the counts and the file-name rule read, one row at a time
    // into the same document (a column read as Zeile::text reads it); the
    // names are worked out a batch at a time.
    qint64 n = 0, datum = 0, gegenueber = 0, titel = 0, umsortierung = 0;
    // Holds each distinct name once. The names were normalised to NFC, so an umlaut stored as one
    // character and the same umlaut stored as letter plus mark count as the same name.
    QSet<QString> namen;
    constexpr size_t kStapel = 16384;
    std::vector<Dokument> stapel;
    stapel.reserve(kStapel);
    const auto benennen = [&] {
        for (QString& name : dateinamen(werk, stapel))
            namen.insert(std::move(name));
        // Keeps the vector's capacity, so the one reservation above serves every batch.
        stapel.clear();
    };
    Dokument dok{Datenbank::Zeile()};
    db->durchlaufen(QStringLiteral("SELECT dateiname, datum, gegenueber, titel, zweig, ablage, rubrik, jahr, "
                                   "ort_quelle FROM dokumente WHERE status='bereit'"),
                    {}, {}, [&](const Datenbank::Leser& zeile) {
                        // The order has to match the columns of the SELECT, as they are read by
                        // position. All nine fields are overwritten for each row, so nothing of
                        // the previous document remains in the reused object.
                        QString* felder[] = {&dok.dateiname, &dok.datum,  &dok.gegenueber, &dok.titel,    &dok.zweig,
                                             &dok.ablage,    &dok.rubrik, &dok.jahr,       &dok.ortQuelle};
                        for (int i = 0; i < 9; ++i)
                            *felder[i] = QString::fromUtf8(zeile.text(i));
                        ++n;
                        // Counts only what passes as a date; a non-empty field with other text is
                        // left out, unlike the two fields below, which only have to be filled.
                        if (Analyse::istDatum(dok.datum))
                            ++datum;
                        if (!dok.gegenueber.isEmpty())
                            ++gegenueber;
                        if (!dok.titel.isEmpty())
                            ++titel;
                        if (dok.ortQuelle == QLatin1String("umsortierung"))
                            ++umsortierung;
                        stapel.push_back(dok);
                        if (stapel.size() == kStapel)
                            benennen();
                    });
    // Takes the remainder that never filled a batch: of 20000 documents the callback names 16384,
    // and 3616 are left for here.
    benennen();
    if (n == 0)
        return;
    // Counts the surplus, not the documents involved: the names A, A, A, B give 4 - 2 = 2.
    const qint64 doppelt = n - static_cast<qint64>(namen.size());
    drucken(QStringLiteral("Güte der Vorschläge\n  gültiges Datum  ") + zahl(datum) + QStringLiteral(" von ") + zahl(n) +
            QStringLiteral("\n  Gegenüber       ") + zahl(gegenueber) + QStringLiteral(" von ") + zahl(n) +
            QStringLiteral("\n  Titel           ") + zahl(titel) + QStringLiteral(" von ") + zahl(n) +
            QStringLiteral("\n  Umsortierung    ") + zahl(umsortierung) + QStringLiteral("\n  doppelte Namen  ") +
            zahl(doppelt));
}

void gelernt(const std::shared_ptr<Datenbank>& db, bool anwenden)
{
    const Lernspeicher speicher(db);
    const QList<Lernspeicher::Eintrag> eintraege = speicher.alle();
    if (eintraege.isEmpty()) {
        drucken(QStringLiteral("Noch nichts gelernt."));
    } else {
        drucken(QStringLiteral("Gelernte Zuordnungen, ") + zahl(eintraege.size()) + QStringLiteral(" Stück\n"));
        for (const Lernspeicher::Eintrag& e : eintraege) {
            drucken(QStringLiteral("  ") + zahl(e.anzahl) + QStringLiteral("x  ") + e.anzeige);
            drucken(QStringLiteral("        -> ") + e.ziel());
        }
    }
    // Also reached when the list above was empty. The listing is printed first and so shows the
    // memory as it was before it was applied.
    if (anwenden) {
        const qint64 geaendert = speicher.allesAnwenden();
        drucken(QStringLiteral("\nAuf die Warteschlange angewendet: ") + zahl(geaendert) + QStringLiteral(" Dokumente"));
    }
}

void gegenueberBerichtigen(const std::shared_ptr<Datenbank>& db, const Profil& profil, bool nurZeigen)
{
    const Gegenpruefung pruefung(profil);
    // Without an own name there is nothing to recognise the owner by, so the repair stops before
    // it reads any document.
    if (pruefung.eigeneWoerter.isEmpty()) {
        drucken(QStringLiteral("Im Profil ist kein eigener Name hinterlegt."));
        return;
    }
    std::vector<Datenbank::Zeile> betroffen;
    // The inner join leaves out documents without a stored text, as there would be nothing to ask
    // about.
    for (auto& zeile : db->abfragen(QStringLiteral("SELECT d.id, d.gegenueber, d.konfidenz, t.text FROM dokumente d\n"
                                                   "JOIN texte t ON t.dokument_id = d.id\n"
                                                   "WHERE d.status IN ('bereit','zurueckgestellt')"))) {
        const QString gegenueber = zeile.text(QStringLiteral("gegenueber"));
        // A counterpart made only of blanks counts as empty.
        if (Text::ohneLeerzeichen(gegenueber).isEmpty() || pruefung.istEigen(gegenueber))
            betroffen.push_back(std::move(zeile));
    }
    const qint64 gesamt = static_cast<qint64>(betroffen.size());
    drucken(QStringLiteral("Betroffen: ") + zahl(gesamt) + QStringLiteral(" Dokumente"));
    // Leaves before the first question is asked, so showing costs no model run and writes nothing.
    if (nurZeigen) {
        drucken(QStringLiteral("Nur gezeigt. Mit --anwenden wird nachgefragt und geschrieben."));
        return;
    }

    const Ollama ollama; // the fixed loopback address
    qint64 ersetzt = 0, geleert = 0, erledigt = 0;
    Verweigert verweigert;
    for (const auto& zeile : betroffen) {
        const qint64 id = zeile.ganz(QStringLiteral("id"));
        const std::optional<QString> name = pruefung.nachfragen(zeile.text(QStringLiteral("text")), profil, ollama);
        if (name) {
            // A found name replaces the counterpart and leaves the confidence as it was.
            if (verweigert.zaehlen(db->ausfuehren(QStringLiteral("UPDATE dokumente SET gegenueber=? WHERE id=?") +
                                                      kNochOffen,
                                                  {*name, id})))
                ++ersetzt;
        } else {
            // No name found: the wrong counterpart is emptied and the confidence capped at 0.4. A
            // value of 0.85 falls to 0.4, while 0.2 stays, so the repair never raises it.
            if (verweigert.zaehlen(db->ausfuehren(
                    QStringLiteral("UPDATE dokumente SET gegenueber='', konfidenz=? WHERE id=?") + kNochOffen,
                    {std::min(zeile.komma(QStringLiteral("konfidenz")), 0.4), id})))
                ++geleert;
        }
        // Counts every document asked about, including those whose write was refused, so the
        // progress reaches `gesamt`.
        ++erledigt;
        if (erledigt % 25 == 0) {
            drucken(QStringLiteral("  ") + zahl(erledigt) + QStringLiteral(" von ") + zahl(gesamt));
            // Standard output into a pipe or file is usually buffered in blocks; without the flush
            // the progress would show up late.
            std::fflush(stdout);
        }
    }
    // Each affected document ends in exactly one of three counts, so replaced, emptied and refused
    // together give `gesamt`.
    drucken(QStringLiteral("\nGegenueber berichtigt\n  ersetzt   ") + zahl(ersetzt) + QStringLiteral("\n  geleert   ") +
            zahl(geleert));
    if (verweigert.anzahl > 0)
        drucken(verweigert.zeile());
}

void rechnungenBerichtigen(const std::shared_ptr<Datenbank>& db, const Profil& profil, bool nurZeigen)
{
    const Rechnungsrichtung richtung(profil.eigeneAnschriften);
    if (richtung.anschriften.isEmpty()) {
        drucken(QStringLiteral("Im Profil ist keine eigene Anschrift hinterlegt."));
        return;
    }
    const auto zeilen = db->abfragen(QStringLiteral("SELECT d.id, d.rubrik, d.konfidenz, t.text FROM dokumente d\n"
                                                    "JOIN texte t ON t.dokument_id = d.id\n"
                                                    "WHERE d.status IN ('bereit','zurueckgestellt')"));
    qint64 mitRubrik = 0, berichtigt = 0, nachAusgang = 0, nachEingang = 0;
    Verweigert verweigert;
    for (const auto& zeile : zeilen) {
        const QString rubrik = zeile.text(QStringLiteral("rubrik"));
        // Only the profile's two invoice categories are looked at; a document filed anywhere else
        // is never moved into one of them.
        if (!Text::gleich(rubrik, profil.rubrikAusgang) && !Text::gleich(rubrik, profil.rubrikEingang))
            continue;
        ++mitRubrik;
        const std::optional<QString> neu = richtung.berichtigen(rubrik, zeile.text(QStringLiteral("text")), profil);
        if (!neu)
            continue;
        // Counts the corrections found, whether they are written or not. A refused write stays in
        // this number and appears in the closing line as well.
        ++berichtigt;
        if (*neu == profil.rubrikAusgang)
            ++nachAusgang;
        else
            ++nachEingang;
        // The confidence is raised to at least 0.9: 0.6 becomes 0.9, and 0.95 stays.
        if (!nurZeigen)
            verweigert.zaehlen(
                db->ausfuehren(QStringLiteral("UPDATE dokumente SET rubrik=?, konfidenz=? WHERE id=?") + kNochOffen,
                               {*neu, std::max(zeile.komma(QStringLiteral("konfidenz")), 0.9),
                                zeile.ganz(QStringLiteral("id"))}));
    }
    drucken(QStringLiteral("Richtungsregel fuer Rechnungen\n  betrachtete Dokumente   ") +
            zahl(static_cast<qint64>(zeilen.size())) + QStringLiteral("\n  mit Rechnungsrubrik     ") + zahl(mitRubrik) +
            QStringLiteral("\n  berichtigt              ") + zahl(berichtigt) + QStringLiteral("\n    nach ") +
            profil.rubrikAusgang + QStringLiteral("  ") + zahl(nachAusgang) + QStringLiteral("\n    nach ") +
            profil.rubrikEingang + QStringLiteral("  ") + zahl(nachEingang) + QStringLiteral("\n") +
            (nurZeigen               ? QStringLiteral("Nur gezeigt. Mit --anwenden wird es geschrieben.")
             : verweigert.anzahl > 0 ? verweigert.zeile()
                                     : QStringLiteral("Geschrieben.")));
}

} // namespace Kommandozeile
