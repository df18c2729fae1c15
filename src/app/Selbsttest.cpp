// The self-test of the command line: fixed checks of the learned memory and
// the exclusion rules, then every ready document filed for real, once moved
// and once copied, and rolled back through the block's protocol file.
#include "app/Kommandozeile.h"
#include "app/Selbsttestspur.h"

#include "archive/Ausnahme.h"
#include "archive/Dateien.h"
#include "archive/Lernen.h"
#include "archive/Protokoll.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace Kommandozeile {

namespace {

// Tests follow the steps of the self-test (see fuerTestsSelbsttestSchritte).
void (*schrittBeobachter)(const char*) = nullptr;

// Does nothing while no observer is set, which is the case in a normal run.
void schritt(const char* name)
{
    if (schrittBeobachter)
        schrittBeobachter(name);
}

// Collects the outcome of all checks. A failed one does not stop the run, so later steps, above
// all the rollback, still take place; the verdict at the end depends only on whether `fehler` is
// empty.
class Pruefung {
public:
    void pruefe(bool haelt, const QString& text)
    {
        drucken((haelt ? QStringLiteral("  ok    ") : QStringLiteral("  FEHLER ")) + text);
        if (!haelt)
            fehler.push_back(text);
    }
    // Some callers append here directly, without a printed line; such an entry shows up only in
    // the closing summary.
    QStringList fehler;
};

// The query has to name its result column `n`; `ohneZeile` is returned when no row comes back.
qint64 anzahl(const std::shared_ptr<Datenbank>& db, const QString& sql, qint64 ohneZeile)
{
    const auto zeilen = db->abfragen(sql);
    return zeilen.empty() ? ohneZeile : zeilen.front().ganz(QStringLiteral("n"));
}

// QFileInfo::exists follows symbolic links, so a link whose target is gone counts as absent.
bool da(const QString& pfad) { return QFileInfo::exists(pfad); }

// The learned-memory checks run against a scratch database of the same
// schema, never against the profile's own memory.
void gedaechtnis(Pruefung& p, const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    using L = Lernspeicher;
    // These four checks only compare keys and need no database, so they run even when the scratch
    // database cannot be made.
    p.pruefe(L::schluessel(QStringLiteral("Telekom Deutschland GmbH")) == L::schluessel(QStringLiteral("Telekom Deutschland")),
             QStringLiteral("Rechtsform wird abgestreift"));
    // Spells out the expected key: lower case, with the sharp s written as ss.
    p.pruefe(L::schluessel(QStringLiteral("Finanzamt Meißen")) == QLatin1String("finanzamt meissen"),
             QStringLiteral("Umlaute vereinheitlicht"));
    // The short form has to match although it lacks a word of the long one.
    p.pruefe(L::passt(L::schluessel(QStringLiteral("Telekom Deutschland")), L::schluessel(QStringLiteral("Telekom"))),
             QStringLiteral("Kurzform trifft Langform"));
    p.pruefe(!L::passt(L::schluessel(QStringLiteral("Telekom")), L::schluessel(QStringLiteral("Sparkasse"))),
             QStringLiteral("fremde Gegenseiten bleiben getrennt"));

    // Declared before the database so that it is destroyed after it: the folder is deleted with
    // its contents once `speicher` and `probe` have let go.
    QTemporaryDir ablage;
    std::shared_ptr<Datenbank> probe;
    try {
        // An unusable temporary folder leaves `probe` null, just as a failed opening does; both
        // cases lead to the same failed checks below.
        if (ablage.isValid())
            probe = Datenbank::oeffnen(ablage.filePath(QStringLiteral("probe.db")));
    } catch (const std::exception&) {
        probe.reset();
    }

    // The pattern: the profile's first document (or an empty one when there
    // is none) placed in the first category of the structure.
    const auto erste = db->abfragen(QStringLiteral("SELECT * FROM dokumente LIMIT 1"));
    Dokument muster(erste.empty() ? Datenbank::Zeile{} : erste.front());
    muster.gegenueber = QStringLiteral("Telekom Deutschland GmbH");
    // Whatever place the borrowed document had is cleared first. The fields are then filled only
    // as far as the structure reaches: a branch without filing types gives a pattern with a branch
    // name and nothing else.
    muster.zweig.clear();
    muster.ablage.clear();
    muster.rubrik.clear();
    if (!profil.zweige.isEmpty()) {
        const Zweig& z = profil.zweige.front();
        muster.zweig = z.name;
        if (!z.ablagen.isEmpty()) {
            muster.ablage = z.ablagen.front().name;
            if (!z.ablagen.front().rubriken.isEmpty())
                muster.rubrik = z.ablagen.front().rubriken.front();
        }
    }
    // The same place with another counterpart, used further down for the link between an old and a
    // new name.
    Dokument muster2 = muster;
    muster2.gegenueber = QStringLiteral("Hypovereinsbank");

    if (!probe) {
        // Without a scratch database the memory checks cannot run without
        // touching the profile's own memory: they count as failed.
        for (const char* text :
             {"eine Zuordnung gemerkt", "Schreibvariante findet die Zuordnung wieder", "fremde Gegenseite findet nichts",
              "zweite Bestätigung wird gezählt", "Schreibweise wird mitgespeichert"})
            p.pruefe(false, QString::fromUtf8(text));
    }
    // Holds no database when `probe` is null. It may be used only under the test for `probe`, or
    // after the early return further down.
    const L speicher(probe ? probe : std::shared_ptr<Datenbank>());
    if (probe) {
        speicher.leeren();
        // The empty second argument means that no former name is passed, so this is about the
        // filing place only.
        speicher.merken(muster, QString());
        p.pruefe(speicher.alle().size() == 1, QStringLiteral("eine Zuordnung gemerkt"));
        const auto treffer = speicher.vorschlag(QStringLiteral("Telekom Deutschland"));
        // The lookup uses the name without its legal form. The result is tested before it is read,
        // so a missing suggestion fails the check instead of being dereferenced.
        p.pruefe(treffer && treffer->rubrik == muster.rubrik, QStringLiteral("Schreibvariante findet die Zuordnung wieder"));
        p.pruefe(!speicher.vorschlag(QStringLiteral("Vodafone")), QStringLiteral("fremde Gegenseite findet nichts"));
        // Remembering the same pattern again has to raise the count of the existing entry from 1
        // to 2.
        speicher.merken(muster, QString());
        const auto alle = speicher.alle();
        p.pruefe(!alle.isEmpty() && alle.front().anzahl == 2, QStringLiteral("zweite Bestätigung wird gezählt"));
        p.pruefe(!alle.isEmpty() && alle.front().anzeige == QLatin1String("Telekom Deutschland GmbH"),
                 QStringLiteral("Schreibweise wird mitgespeichert"));
    }

    // The first argument is the name that would be written, the second the one that stands in the
    // document. Five cases mark the limits: a shorter form or another legal form may be replaced;
    // a longer, a foreign or an identical name may not.
    p.pruefe(L::darfErsetzen(QStringLiteral("Telekom Deutschland"), QStringLiteral("Telekom")),
             QStringLiteral("kurze Schreibweise wird ergänzt"));
    p.pruefe(L::darfErsetzen(QStringLiteral("Telekom Deutschland"), QStringLiteral("Telekom Deutschland GmbH")),
             QStringLiteral("Rechtsform wird vereinheitlicht"));
    // The standing name has a word more than the new one, and replacing it would lose that word.
    p.pruefe(!L::darfErsetzen(QStringLiteral("Telekom Deutschland"), QStringLiteral("Telekom Deutschland Partner")),
             QStringLiteral("längere Schreibweise wird nicht verkürzt"));
    p.pruefe(!L::darfErsetzen(QStringLiteral("Telekom Deutschland"), QStringLiteral("Vodafone")),
             QStringLiteral("fremder Name wird nicht überschrieben"));
    p.pruefe(!L::darfErsetzen(QStringLiteral("Telekom"), QStringLiteral("Telekom")),
             QStringLiteral("gleicher Name löst keine Änderung aus"));

    if (!probe) {
        for (const char* text : {"Namensgleichung gemerkt", "alter Name führt zum neuen",
                                 "Rechtsform stört die Gleichung nicht",
                                 "maßgeblicher Name löst keine weitere Änderung aus", "fremde Bank bleibt unberührt",
                                 "wiederholte Gleichung wird gezählt", "Gedächtnis lässt sich leeren"})
            p.pruefe(false, QString::fromUtf8(text));
        // Needed because everything below uses `speicher`, which has no database here.
        return;
    }
    // Starts from an empty memory, so that the size of 1 expected below can only come from the
    // next call.
    speicher.leeren();
    // The second argument is the former name. Confirming the document under a different
    // counterpart is what creates the link from the old name to the new one.
    speicher.merken(muster2, QStringLiteral("UniCredit Bank AG"));
    p.pruefe(speicher.gleichungen().size() == 1, QStringLiteral("Namensgleichung gemerkt"));
    // The result is optional. An empty one compares unequal to the expected name, so a missing
    // link fails the check without being dereferenced.
    p.pruefe(speicher.gleichwertig(QStringLiteral("UniCredit Bank AG")) == QStringLiteral("Hypovereinsbank"),
             QStringLiteral("alter Name führt zum neuen"));
    p.pruefe(speicher.gleichwertig(QStringLiteral("UniCredit Bank GmbH")) == QStringLiteral("Hypovereinsbank"),
             QStringLiteral("Rechtsform stört die Gleichung nicht"));
    // The name a link leads to must not lead on to another, or a document could be renamed again
    // and again.
    p.pruefe(!speicher.gleichwertig(QStringLiteral("Hypovereinsbank")),
             QStringLiteral("maßgeblicher Name löst keine weitere Änderung aus"));
    p.pruefe(!speicher.gleichwertig(QStringLiteral("GLS Bank")), QStringLiteral("fremde Bank bleibt unberührt"));
    // The same pair once more must raise the counter to 2.
    speicher.merken(muster2, QStringLiteral("UniCredit Bank AG"));
    const auto gleichungen = speicher.gleichungen();
    p.pruefe(!gleichungen.isEmpty() && gleichungen.front().anzahl == 2,
             QStringLiteral("wiederholte Gleichung wird gezählt"));
    // Both kinds of entries exist at this point, so the check shows that emptying removes places
    // and name links alike.
    speicher.leeren();
    p.pruefe(speicher.alle().isEmpty() && speicher.gleichungen().isEmpty(), QStringLiteral("Gedächtnis lässt sich leeren"));
}

void ausnahmen(Pruefung& p, const Profil& profil)
{
    // Four rules that cover the forms a user may enter: a bare name, a path, blanks only, and a
    // name with slashes at its ends. The blank one is dropped, which leaves 3.
    const Ausnahmefilter filter(
        {QStringLiteral("Fotos"), QStringLiteral("privat/2019/Belege"), QStringLiteral("  "), QStringLiteral("/Vorlagen/")});
    const QString a = QStringLiteral("a.pdf");
    p.pruefe(filter.regeln.size() == 3, QStringLiteral("leere Regel verworfen, 3 übrig"));
    p.pruefe(filter.erste(QStringLiteral("Fotograf/Jahresablage/2019/Fotos"), a).has_value(),
             QStringLiteral("bloßer Name trifft überall"));
    p.pruefe(filter.erste(QStringLiteral("privat/Stammdaten/Fotos"), a).has_value(),
             QStringLiteral("derselbe Name trifft auch an zweiter Stelle"));
    p.pruefe(filter.erste(QStringLiteral("privat/2019/Belege"), a).has_value(), QStringLiteral("Pfadregel trifft ihren Ort"));
    // The same last two folders under another first one. A path rule has to match from the source
    // folder on and not just by its ending.
    p.pruefe(!filter.erste(QStringLiteral("Fotograf/2019/Belege"), a).has_value(),
             QStringLiteral("Pfadregel trifft nicht den gleichnamigen Ordner anderswo"));
    p.pruefe(filter.erste(QStringLiteral("Vorlagen"), a).has_value(),
             QStringLiteral("Schrägstriche am Rand werden abgestreift"));
    // The rule is written with a capital letter and found inside a longer word here, so the match
    // in file names ignores case and accepts parts of words.
    p.pruefe(filter.erste(QStringLiteral("irgendwo"), QStringLiteral("Urlaubsfotos 2020.pdf")).has_value(),
             QStringLiteral("bloßer Name trifft auch im Dateinamen"));
    p.pruefe(!filter.erste(QStringLiteral("irgendwo"), QStringLiteral("Rechnung.pdf")).has_value(),
             QStringLiteral("unbeteiligte Datei bleibt drin"));
    const auto pfadregel = filter.erste(QStringLiteral("privat/2019/Belege"), a);
    p.pruefe(pfadregel && pfadregel->istPfad, QStringLiteral("Pfadregel wird als Pfad erkannt"));

    // Works on a copy, so the made-up source folder never reaches the caller's profile.
    Profil probe = profil;
    probe.quelle = QStringLiteral("/Volumes/Platte/Ablage");
    // The source folder is cut off the front, and what remains becomes the rule.
    p.pruefe(probe.regelFuer(QStringLiteral("/Volumes/Platte/Ablage/privat/2019/Fotos")) == QLatin1String("privat/2019/Fotos"),
             QStringLiteral("Ordnerwahl liefert den Zwischenpfad"));
    p.pruefe(probe.regelFuer(QStringLiteral("/Volumes/Platte/Ablage")).isEmpty(),
             QStringLiteral("Herkunftsordner selbst ergibt keine Regel"));
    // With no common start to cut off, only the last folder name remains, which then acts as a
    // rule for any place.
    p.pruefe(probe.regelFuer(QStringLiteral("/ganz/woanders/Fotos")) == QLatin1String("Fotos"),
             QStringLiteral("Ordner außerhalb fällt auf den bloßen Namen zurück"));
}

// One filing block. Nothing is filed without the self-test's mark: with
// `ohneMarke` (why there is none) the block only says so.
void ablageblock(Pruefung& p, const std::shared_ptr<Datenbank>& db, const Profil& profil, bool kopieren,
                 const QString& ohneMarke)
{
    drucken(QStringLiteral("\n=== Betriebsart ") + (kopieren ? QStringLiteral("Kopieren") : QStringLiteral("Verschieben")));
    if (!ohneMarke.isEmpty()) {
        p.pruefe(false, QStringLiteral("Sicherung fehlt, Block nicht durchgelaufen: ") + ohneMarke);
        return;
    }
    // The block sets the mode itself, so both modes are tried whatever the profile says.
    Profil kopie = profil;
    kopie.kopieren = kopieren;

    Ablagewerk werk(db, kopie, nullptr, std::make_shared<Ablagewerk::Zaehler>());

    // Only what the block's rollback takes back is filed. Left out: a
    // document whose source entry is a symbolic link (filing would put the
    // bytes it leads to in its place); one whose file or target lies outside
    // the profile's folders, also through a link on the way (the rollback
    // acts only inside them); one whose file lies at its filing place
    // already (the rollback moves nothing back onto a place that is taken).
    const Protokollbuch::Ordner eigene{kopie.quelle, kopie.zielWurzel};
    // Collected in full before the first document is filed, because filing changes the very status
    // the query selects by.
    std::vector<Dokument> dokumente;
    // Each document left out raises exactly one of these, since every branch goes straight on to
    // the next row. The final count relies on that.
    qint64 verknuepft = 0, hinaus = 0, schonDa = 0;
    for (const auto& zeile : db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE status='bereit' ORDER BY id"))) {
        Dokument dok(zeile);
        // Asks about the entry itself: isSymLink is true for the link even though other questions
        // to QFileInfo are answered for its target.
        if (QFileInfo(Dateien::aufloesen(dok.pfad)).isSymLink()) {
            ++verknuepft;
            continue;
        }
        // Without a target root accepting refuses and moves nothing.
        if (!kopie.zielWurzel.isEmpty()) {
            const QString ordner = werk.zielordner(dok.zweig, dok.ablage, dok.rubrik, dok.jahr);
            const QString name = werk.dateiname(dok);
            // Source and target both have to lie inside, since the rollback touches the one as
            // well as the other.
            if (!Protokollbuch::innerhalb(dok.pfad, eigene) ||
                !Protokollbuch::innerhalb(ordner + QLatin1Char('/') + name, eigene)) {
                ++hinaus;
                continue;
            }
            if (werk.ablageort(dok, ordner, name).liegtDa) {
                ++schonDa;
                continue;
            }
        }
        dokumente.push_back(std::move(dok));
    }

    // The protocol file of a block that files is marked before it is made:
    // a kill at any moment after leaves nothing the next start does not
    // find. The file of a block without documents names nothing and stays
    // unmarked.
    QString vorgemerkt;
    QString nichtVorgemerkt;
    // Also receives the path marked before, which is empty on the first call. An empty return text
    // means the mark was set; any other text is the reason and is kept for the message below.
    const auto vormerken = [&](const QString& pfad) {
        nichtVorgemerkt = Selbsttestspur::vormerken(db, pfad, vorgemerkt);
        if (nichtVorgemerkt.isEmpty())
            vorgemerkt = pfad;
        return nichtVorgemerkt;
    };
    // A profile without a protocol folder gives no book and takes the same way out as a file that
    // could not be made.
    const std::optional<QString> ordner = kopie.protokollURL();
    const std::shared_ptr<Protokollbuch> buch =
        ordner ? Protokollbuch::anlegen(*ordner, kopie, nullptr,
                                        dokumente.empty() ? std::function<QString(const QString&)>() : vormerken)
               : nullptr;
    // Nothing has been filed yet at this point, so the block can leave without a rollback. The
    // message tells a refused mark from a file that could not be made.
    if (!buch) {
        // A mark of a file that was not made goes again.
        if (!vorgemerkt.isEmpty())
            Selbsttestspur::abschliessen(db, vorgemerkt);
        if (!nichtVorgemerkt.isEmpty())
            p.pruefe(false, QStringLiteral("Protokoll ließ sich nicht vormerken, Block nicht durchgelaufen: ") +
                                nichtVorgemerkt);
        else
            p.fehler.push_back(QStringLiteral("Protokoll konnte nicht angelegt werden"));
        return;
    }
    schritt("angelegt");
    // Kept as a path because the file is read back, rolled back and closed through it after the
    // filing.
    const QString datei = buch->datei();
    // Has to be set before the first document is accepted, so that each filing is entered in this
    // block's protocol.
    werk.buch = buch;

    for (const auto& [menge, was] :
         {std::pair{verknuepft, "Dokumente mit symbolischer Verknüpfung als Quelle"},
          std::pair{hinaus, "Dokumente, deren Quelle oder Ziel außerhalb der Ordner des Profils liegt"},
          std::pair{schonDa, "Dokumente, die schon an ihrem Ablageort liegen"}})
        if (menge > 0)
            drucken(QStringLiteral("  ausgelassen: ") + QString::number(menge) + u' ' + QString::fromUtf8(was));
    // A block with nothing to file counts as failed, because it proved nothing about its mode.
    if (dokumente.empty()) {
        const QString text = QStringLiteral("keine bereiten Dokumente vorhanden, Block nicht durchgelaufen");
        drucken(QStringLiteral("  FEHLER ") + text);
        p.fehler.push_back(text);
        return;
    }

    // Gets an entry for every document, while `ziele` gets one only for each that was accepted.
    // After a failure the two lists differ in length and their positions no longer match.
    QStringList anfaenge;
    QStringList ziele;
    for (const Dokument& dok : dokumente) {
        anfaenge.push_back(dok.pfad);
        // Caught for each document, so one failure neither keeps the others from being filed nor
        // skips the rollback of those already moved.
        try {
            ziele.push_back(werk.uebernehmen(dok));
        } catch (const Datenbank::Fehler& f) {
            p.fehler.push_back(QStringLiteral("Übernehmen schlug fehl: ") + f.text());
        } catch (const std::exception& f) {
            p.fehler.push_back(QStringLiteral("Übernehmen schlug fehl: ") + QString::fromUtf8(f.what()));
        }
        schritt("uebernommen");
    }

    const qint64 t = ziele.size();
    const qint64 n = static_cast<qint64>(dokumente.size());
    // Has to stand beside the next check: with no targets at all, all_of is true for the empty
    // list, and only this comparison shows the failure.
    p.pruefe(t == n, QString::number(t) + QStringLiteral(" von ") + QString::number(n) + QStringLiteral(" übernommen"));
    p.pruefe(std::all_of(ziele.cbegin(), ziele.cend(), da), QStringLiteral("alle Ziele liegen auf der Platte"));
    // The modes differ only in the originals: after copying each must still be there, after moving
    // none may be.
    if (kopieren)
        p.pruefe(std::all_of(anfaenge.cbegin(), anfaenge.cend(), da), QStringLiteral("Originale blieben liegen"));
    else
        p.pruefe(std::none_of(anfaenge.cbegin(), anfaenge.cend(), da), QStringLiteral("Originale sind fort"));
    // Read back from the disk, so the checks judge what a later rollback would find there.
    const QList<Protokollzeile> zeilen = Protokollbuch::lesen(datei);
    const qint64 m = zeilen.size();
    // Compared with the accepted documents and not with all of them, so a failed acceptance is not
    // reported a second time as a protocol error.
    p.pruefe(m == t, QStringLiteral("Protokoll hat ") + QString::number(m) + QStringLiteral(" Einträge"));
    p.pruefe(std::all_of(zeilen.cbegin(), zeilen.cend(), [&](const Protokollzeile& z) { return z.kopiert == kopieren; }),
             QStringLiteral("Betriebsart steht im Protokoll"));
    const std::optional<Protokollkopf> kopf = Protokollbuch::kopf(datei);
    p.pruefe(kopf && kopf->kopieren == kopieren, QStringLiteral("Kopfzeile stimmt"));

    // The same two folders by which the documents were chosen above, so nothing that was filed
    // lies outside the rollback's reach.
    const Protokollbuch::Bilanz bilanz =
        Protokollbuch::zurueckdrehen(datei, db, {}, Protokollbuch::Ordner{kopie.quelle, kopie.zielWurzel});
    // Measured against the entries read from the file: three entries have to give three reversals,
    // whatever was accepted.
    p.pruefe(bilanz.zurueckgedreht == m, QString::number(bilanz.zurueckgedreht) + QStringLiteral(" von ") +
                                             QString::number(m) + QStringLiteral(" zurückgedreht"));
    p.pruefe(bilanz.fehlermeldungen.isEmpty(), QStringLiteral("Rückabwicklung ohne Fehler"));
    // Each message becomes a failure of its own, so the summary names the causes and not only that
    // there were some.
    for (const QString& meldung : bilanz.fehlermeldungen)
        p.pruefe(false, QStringLiteral("Zurückdrehen schlug fehl: ") + meldung);
    // Holds for both modes: copied originals never left, and moved ones have to be back.
    p.pruefe(std::all_of(anfaenge.cbegin(), anfaenge.cend(), da), QStringLiteral("alle Dateien wieder am Ausgangsort"));
    p.pruefe(std::none_of(ziele.cbegin(), ziele.cend(), da), QStringLiteral("am Zielort ist nichts liegen geblieben"));
    // The documents left out wait as before.
    const qint64 k = anzahl(db, QStringLiteral("SELECT COUNT(*) n FROM dokumente WHERE status='bereit'"), 0);
    // With five ready documents, one of them a link and one outside the folders, three are filed;
    // after the rollback 3 + 1 + 1 = 5 have to be ready again.
    p.pruefe(k == n + verknuepft + hinaus + schonDa, QString::number(k) + QStringLiteral(" Dokumente stehen wieder zur Prüfung"));
    schritt("zurueckgedreht");

    // The protocol is the one record of where files went: it goes, and
    // leaves the mark, only when everything it names is back.
    for (const QString& rest : Selbsttestspur::abschliessen(db, datei))
        p.pruefe(false, rest);
    schritt("abgeschlossen");
}

} // namespace

// The pointer is kept for the whole process and applies to later runs too; a null pointer turns
// the calls off again.
void fuerTestsSelbsttestSchritte(void (*beobachter)(const char* schritt)) { schrittBeobachter = beobachter; }

// The memory and exclusion checks file nothing and need no backup. The lock, the backup, the two
// filing blocks and the restoring follow in this order, and each relies on the one before.
void selbsttest(const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    const auto zeilen = db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM dokumente"));
    if (!zeilen.empty()) {
        const qint64 n = zeilen.front().ganz(QStringLiteral("n"));
        // Counts documents of every status, not just the ready ones. A profile with 50 is
        // accepted, one with 51 refused before anything is checked or moved.
        if (n > 50) {
            drucken(QStringLiteral("Abbruch. Das Profil ") + profil.name + QStringLiteral(" enthält ") +
                    QString::number(n) + QStringLiteral(" Dokumente. ") +
                    QStringLiteral("Der Selbsttest ist nur für kleine Probeprofile gedacht."));
            return;
        }
    }

    Pruefung p;
    drucken(QStringLiteral("\n=== Gedächtnis"));
    gedaechtnis(p, db, profil);
    drucken(QStringLiteral("\n=== Ausnahmen"));
    ausnahmen(p, profil);

    // The mark before anything is filed, and the lock that tells an opening
    // of the profile meanwhile that its owner still runs. What the blocks
    // leave is rolled back and written back at the profile's next opening
    // when this process does not get that far.
    const Selbsttestspur::Sperre sperre(db->pfad());
    // The backup is made only while the lock is held. The result is empty when both succeeded,
    // otherwise the reason, which makes both blocks report themselves as failed and file nothing.
    const QString ohneMarke =
        sperre.stand() == Selbsttestspur::Sperre::Stand::gehalten ? Selbsttestspur::sichern(db) : sperre.grund();
    if (ohneMarke.isEmpty())
        schritt("gesichert");
    ablageblock(p, db, profil, false, ohneMarke);
    // Selects the ready documents anew, so it depends on the first block having rolled its own
    // back to that status.
    ablageblock(p, db, profil, true, ohneMarke);
    // Without a backup there is nothing to write back, and the blocks have filed nothing either.
    if (ohneMarke.isEmpty()) {
        Selbsttestspur::Bericht bericht;
        Selbsttestspur::wiederherstellen(db, bericht);
        schritt("wiederhergestellt");
        // What could not be restored counts as a failure, so the self-test does not pass while
        // traces of it remain.
        for (const QString& rest : bericht.reste)
            p.pruefe(false, rest);
    }

    if (p.fehler.isEmpty())
        drucken(QStringLiteral("\nSelbsttest bestanden"));
    else
        drucken(QStringLiteral("\nSelbsttest mit ") + QString::number(p.fehler.size()) + QStringLiteral(" Fehlern: ") +
                p.fehler.join(QStringLiteral("; ")));
}

} // namespace Kommandozeile
