#include "archive/Dokument.h"

#include "archive/Absicht.h"
#include "archive/Ausnahme.h"
#include "archive/Dateien.h"
#include "archive/Lernen.h"
#include "archive/Text.h"
#include "archive/Vorlage.h"

#include <QDir>
#include <QHash>
#include <QHashFunctions>

Dokument::Dokument(const Datenbank::Zeile& z)
    : id(z.ganz(QStringLiteral("id"))),
      pfad(z.text(QStringLiteral("pfad"))),
      dateiname(z.text(QStringLiteral("dateiname"))),
      altOrdner(z.text(QStringLiteral("alt_ordner"))),
      status(z.text(QStringLiteral("status"))),
      hatTextebene(z.ganz(QStringLiteral("hat_textebene")) == 1),
      datum(z.text(QStringLiteral("datum"))),
      gegenueber(z.text(QStringLiteral("gegenueber"))),
      titel(z.text(QStringLiteral("titel"))),
      zweig(z.text(QStringLiteral("zweig"))),
      ablage(z.text(QStringLiteral("ablage"))),
      rubrik(z.text(QStringLiteral("rubrik"))),
      jahr(z.text(QStringLiteral("jahr"))),
      konfidenz(z.komma(QStringLiteral("konfidenz"))),
      vorschlag(z.text(QStringLiteral("vorschlag"))),
      ortQuelle(z.text(QStringLiteral("ort_quelle"))),
      zweitmeinung(z.ganz(QStringLiteral("zweitmeinung")) == 1),
      gelerntVon(z.text(QStringLiteral("gelernt_von"))),
      aehnlichkeit(z.komma(QStringLiteral("aehnlichkeit"))),
      fehler(z.textOderNil(QStringLiteral("fehler")))
{
    const qint64 partner = z.ganz(QStringLiteral("aehnlich_zu"));
    if (partner != 0)
        aehnlichZu = partner;
}

size_t qHash(const Dokument& d, size_t seed)
{
    QtPrivate::QHashCombine h;
    seed = h(seed, d.id);
    seed = h(seed, d.pfad);
    seed = h(seed, d.dateiname);
    seed = h(seed, d.altOrdner);
    seed = h(seed, d.status);
    seed = h(seed, d.hatTextebene);
    seed = h(seed, d.datum);
    seed = h(seed, d.gegenueber);
    seed = h(seed, d.titel);
    seed = h(seed, d.zweig);
    seed = h(seed, d.ablage);
    seed = h(seed, d.rubrik);
    seed = h(seed, d.jahr);
    seed = h(seed, d.konfidenz);
    seed = h(seed, d.vorschlag);
    seed = h(seed, d.ortQuelle);
    seed = h(seed, d.zweitmeinung);
    seed = h(seed, d.gelerntVon);
    seed = h(seed, d.aehnlichZu.value_or(0));
    seed = h(seed, d.aehnlichZu.has_value());
    seed = h(seed, d.aehnlichkeit);
    seed = h(seed, d.fehler.value_or(QString()));
    seed = h(seed, d.fehler.has_value());
    return seed;
}

Ablagewerk::Ablagewerk(std::shared_ptr<Datenbank> db, Profil profil, std::shared_ptr<Protokollbuch> buch,
                       std::shared_ptr<Zaehler> mitgezogen)
    : db(std::move(db)), profil(std::move(profil)), buch(std::move(buch)), mitgezogen(std::move(mitgezogen))
{
}

Zaehlwerk Ablagewerk::zaehlen() const
{
    // Counting walks index entries, so the largest group, the filed
    // documents, is not walked: it is the rest of the table's row count
    // (read from the table's pages at once) after the other states, the
    // excluded rows and the rows of any other state value. Those last two are
    // index ranges that are normally empty: the ranges around the known
    // states, in the index's (binary) order.
    static const QString sql = [] {
        const QString bekannt = QStringLiteral("ausgenommen=0 AND status=");
        QStringList teile = {
            QStringLiteral("(SELECT COUNT(*) FROM dokumente) alle"),
            QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE ausgenommen IS NULL) + "
                           "(SELECT COUNT(*) FROM dokumente WHERE ausgenommen<0) + "
                           "(SELECT COUNT(*) FROM dokumente WHERE ausgenommen>0) aus"),
        };
        const QStringList staende = {QStringLiteral("aussortiert"), QStringLiteral("bereit"),
                                     QStringLiteral("dublette"),    QStringLiteral("erledigt"),
                                     QStringLiteral("laeuft"),      QStringLiteral("neu"),
                                     QStringLiteral("zurueckgestellt")}; // sorted
        for (const QString& st : staende)
            if (st != u"erledigt")
                teile << QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE %1'%2') %2").arg(bekannt, st);
        QStringList sonst = {QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE ausgenommen=0 AND status IS NULL)"),
                             QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE ausgenommen=0 AND status<'%1')")
                                 .arg(staende.front()),
                             QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE ausgenommen=0 AND status>'%1')")
                                 .arg(staende.back())};
        for (qsizetype i = 0; i + 1 < staende.size(); ++i)
            sonst << QStringLiteral("(SELECT COUNT(*) FROM dokumente WHERE ausgenommen=0 AND status>'%1' AND "
                                    "status<'%2')")
                         .arg(staende[i], staende[i + 1]);
        teile << sonst.join(QStringLiteral(" + ")) + QStringLiteral(" sonst");
        return QStringLiteral("SELECT ") + teile.join(QStringLiteral(", "));
    }();
    Zaehlwerk z;
    const auto zeilen = db->abfragen(sql);
    if (zeilen.empty())
        return z;
    const auto& zeile = zeilen.front();
    auto n = [&](const char* name) { return zeile.ganz(QString::fromLatin1(name)); };
    z.neu = n("neu") + n("laeuft");
    z.bereit = n("bereit");
    z.zurueckgestellt = n("zurueckgestellt");
    z.dubletten = n("dublette");
    z.aussortiert = n("aussortiert");
    z.erledigt = n("alle") - n("aus") - n("sonst") - z.neu - z.bereit - z.zurueckgestellt - z.dubletten - z.aussortiert;
    return z;
}

std::optional<Dokument> Ablagewerk::naechstes(std::optional<qint64> nach, const QString& richtung) const
{
    // The waiting documents; only when none waits, the deferred ones again.
    for (const QString& status : {QStringLiteral("bereit"), QStringLiteral("zurueckgestellt")}) {
        const QString alle = QStringLiteral("SELECT * FROM dokumente WHERE status=? AND ausgenommen=0");
        QString sql = alle;
        Datenbank::Werte werte{status};
        if (nach && richtung == u"zurueck") {
            sql += QStringLiteral(" AND id<? ORDER BY id DESC LIMIT 1");
            werte.push_back(*nach);
        } else if (nach && richtung == u"weiter") {
            sql += QStringLiteral(" AND id>? ORDER BY id LIMIT 1");
            werte.push_back(*nach);
        } else {
            sql += QStringLiteral(" ORDER BY id LIMIT 1");
        }
        auto zeilen = db->abfragen(sql, werte);
        if (zeilen.empty() && nach)
            zeilen = db->abfragen(alle + QStringLiteral(" ORDER BY id LIMIT 1"), {status});
        if (!zeilen.empty())
            return Dokument(zeilen.front());
    }
    return std::nullopt;
}

std::optional<Dokument> Ablagewerk::dokument(qint64 id) const
{
    const auto zeilen = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id});
    if (zeilen.empty())
        return std::nullopt;
    return Dokument(zeilen.front());
}

// ---------------------------------------------------------------------------
// Filing

namespace {

QString verbinden(const QString& ordner, const QString& teil)
{
    if (teil.isEmpty())
        return ordner;
    if (ordner.isEmpty())
        return teil;
    return ordner.endsWith(QLatin1Char('/')) ? ordner + teil : ordner + QLatin1Char('/') + teil;
}

// A relative path that would climb out of the folder it is put below.
bool steigtHinaus(const QString& relativ)
{
    const QStringList teile = relativ.split(QLatin1Char('/'));
    return teile.contains(QStringLiteral(".."));
}

[[noreturn]] void scheitern(const char* text)
{
    throw Datenbank::Fehler(QString::fromUtf8(text));
}

// The longest name a file system here takes for one path component.
constexpr qsizetype kNamenBytes = 255;
// A new file name leaves room for the " (n)" of eindeutig (up to six
// digits) and for ".pdf".
constexpr qsizetype kStammBytes = kNamenBytes - 9 - 4;

qsizetype bytes(const QString& s)
{
    return s.toUtf8().size();
}

// A relative folder path whose every component fits the file system;
// empty components are dropped.
QString passendeOrdner(const QString& relativ)
{
    QStringList teile = relativ.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString& teil : teile)
        if (bytes(teil) > kNamenBytes)
            teil = Text::graphemAnfangInBytes(teil, kNamenBytes);
    return teile.join(QLatin1Char('/'));
}

// A cleaned value one user-perceived character shorter, its ends tidied
// again as after cleaning.
QString kuerzer(const QString& wert)
{
    const qsizetype n = Text::graphemAnzahl(wert);
    return Vorlage::saeubern(Text::graphemAnfang(wert, n - 1), n);
}

// A file name as eindeutig numbers it: the part before the last "." and the
// extension with its ".", empty when there is none.
std::pair<QString, QString> stammUndEndung(const QString& name)
{
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt > 0 && punkt < name.size() - 1)
        return {name.left(punkt), name.mid(punkt)};
    return {name, QString()};
}

// True when `datei` is `name` with a number that eindeutig adds.
bool mitNummer(const QString& datei, const QString& name)
{
    const auto [stamm, endung] = stammUndEndung(Text::nfc(name));
    const QString d = Text::nfc(datei);
    const qsizetype laenge = d.size() - stamm.size() - 3 - endung.size();
    if (laenge <= 0 || !d.startsWith(stamm + QStringLiteral(" (")) || !d.endsWith(QLatin1Char(')') + endung))
        return false;
    const QString zahl = d.mid(stamm.size() + 2, laenge);
    bool ok = false;
    const qint64 n = zahl.toLongLong(&ok);
    return ok && n >= 2 && zahl == QString::number(n);
}

} // namespace

bool Ablagewerk::anderesDokumentAn(Datenbank& db, const QString& ort, qint64 id)
{
    return !db.abfragen(QStringLiteral("SELECT id FROM dokumente WHERE pfad=? AND id<>? LIMIT 1"),
                         {Text::nfc(ort), id})
                .empty();
}

QString Ablagewerk::zielordner(const QString& zweig, const QString& ablage, const QString& rubrik,
                               const QString& jahr) const
{
    if (profil.zielWurzel.isEmpty())
        return QDir::tempPath();
    const std::optional<Ablageart> art = profil.ablageart(zweig, ablage);
    if (art && !rubrik.isEmpty() && (!art->mitJahr || Text::graphemAnzahl(jahr) == 4)) {
        Vorlage::Werte werte;
        werte.insert(Baustein::zweig, zweig);
        werte.insert(Baustein::ablage, ablage);
        werte.insert(Baustein::rubrik, rubrik);
        werte.insert(Baustein::jahr, art->mitJahr ? jahr : QString());
        werte.insert(Baustein::datum, QString());
        werte.insert(Baustein::monat, QString());
        werte.insert(Baustein::gegenueber, QString());
        werte.insert(Baustein::titel, QString());
        // The values stay as written: they name existing folders.
        const QString relativ = Vorlage::woertlichFuellen(werte, profil.pfadVorlage);
        // Category and year come from a model's answer or the user's typing:
        // they never lead out of the archive.
        if (!steigtHinaus(relativ))
            return verbinden(profil.zielWurzel, passendeOrdner(relativ));
    }
    const QString auffang = profil.auffangName();
    QString erster = zweig.isEmpty() ? auffang : zweig;
    if (steigtHinaus(erster))
        erster = auffang;
    return verbinden(profil.zielWurzel, passendeOrdner(verbinden(erster, auffang)));
}

QString Ablagewerk::dateiname(const Dokument& dok) const
{
    QString monat;
    if (Text::graphemAnzahl(dok.datum) >= 7)
        monat = Text::graphemAnfang(dok.datum, 7).mid(Text::graphemAnfang(dok.datum, 5).size());
    QString altname = dok.dateiname;
    const qsizetype punkt = altname.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        altname.truncate(punkt);

    Vorlage::Werte werte;
    werte.insert(Baustein::datum, Vorlage::saeubern(dok.datum, 10));
    werte.insert(Baustein::jahr, dok.jahr);
    werte.insert(Baustein::monat, monat);
    werte.insert(Baustein::zweig, dok.zweig);
    werte.insert(Baustein::ablage, dok.ablage);
    werte.insert(Baustein::rubrik, dok.rubrik);
    werte.insert(Baustein::altname, altname);
    QString gegenueber = Vorlage::saeubern(dok.gegenueber, 60);
    QString titel = Vorlage::saeubern(dok.titel, 90);
    const auto benennen = [&] {
        werte.insert(Baustein::gegenueber, gegenueber);
        werte.insert(Baustein::titel, titel);
        QString name = Vorlage::fuellen(werte, profil.namensVorlage);
        // A file name is one path component: a "/" from the template or
        // from an unchanged value must not make folders or lead elsewhere.
        name.replace(QLatin1Char('/'), QLatin1Char(' '));
        return Text::ohneLeerzeichen(name);
    };
    QString name = benennen();
    // The character limits do not bound the bytes (a CJK or emoji title):
    // title and counterpart give way, the longer one first, until the name
    // fits; what the other values alone make too long is cut at the end.
    while (bytes(name) > kStammBytes && (!gegenueber.isEmpty() || !titel.isEmpty())) {
        if (bytes(titel) >= bytes(gegenueber))
            titel = kuerzer(titel);
        else
            gegenueber = kuerzer(gegenueber);
        name = benennen();
    }
    if (bytes(name) > kStammBytes)
        name = Text::ohneLeerzeichen(Text::graphemAnfangInBytes(name, kStammBytes));
    if (name.isEmpty())
        name = QStringLiteral("unbenannt");
    return name + QStringLiteral(".pdf");
}

QString Ablagewerk::eindeutig(const QString& ort, const std::function<bool(const QString&)>& vergeben)
{
    const auto frei = [&vergeben](const QString& kandidat) {
        return !Dateien::belegt(kandidat) && !(vergeben && vergeben(kandidat));
    };
    if (frei(ort))
        return ort;
    const qsizetype schnitt = ort.lastIndexOf(QLatin1Char('/'));
    const QString ordner = schnitt < 0 ? QString() : ort.left(schnitt + 1);
    const auto [stamm, endung] = stammUndEndung(ort.mid(schnitt + 1));
    for (qint64 n = 2;; ++n) {
        const QString kandidat = ordner + stamm + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + endung;
        if (frei(kandidat))
            return kandidat;
    }
}

Ablagewerk::Ablageort Ablagewerk::ablageort(const Dokument& dok, const QString& ordner, const QString& name) const
{
    const QString aufPlatte = Dateien::aufloesen(ordner);
    // The document's file lies there already: under the name, or under the
    // name with the number an earlier filing gave it.
    const QString eigen = Dateien::aufloesen(dok.pfad);
    const QString eigenerName = Dateien::letzterTeil(eigen);
    if (Text::gleich(eigen, verbinden(aufPlatte, eigenerName)) &&
        (Text::gleich(eigenerName, name) || mitNummer(eigenerName, name)))
        return {dok.pfad, true, false};
    const QString ziel = verbinden(aufPlatte, name);
    // Any other place must be free on disk and recorded for no other
    // document (a file the user removed by hand still holds its row's place).
    const QString frei =
        eindeutig(ziel, [this, &dok](const QString& ort) { return anderesDokumentAn(db, ort, dok.id); });
    return {frei, false, frei != ziel};
}

QString Ablagewerk::zuruecknehmen(Datenbank& db, Absicht& absicht, int code, Dateischritt schritt,
                                  const QString& von, const QString& nach)
{
    // Rows whose commit failed may still be on disk: the file stays where
    // they would name it until a commit is written over them.
    if (Datenbank::vielleichtGeschrieben(code)) {
        if (const int rc = absicht.erneuern(db))
            return Datenbank::nichtGeschrieben(rc);
    }
    try {
        switch (schritt) {
        case Dateischritt::verschoben:
            Dateien::verschieben(nach, von);
            break;
        case Dateischritt::kopiert:
            Dateien::entfernen(nach);
            break;
        case Dateischritt::weggelegt:
            Dateien::ausPapierkorb(nach, von);
            break;
        }
    } catch (const Datenbank::Fehler& f) {
        return f.text();
    }
    absicht.verwerfen(db);
    return QString();
}

namespace {

// What became of the file after a failed step: `zurueck` is why taking it
// back failed (empty: it is back where it was).
QString dateiVerbleib(const QString& zurueck)
{
    return zurueck.isEmpty() ? QStringLiteral("; die Datei blieb, wo sie war")
                             : QStringLiteral("; die Datei ließ sich nicht zurücklegen: ") + zurueck;
}

} // namespace

Datenbank::Fehler Ablagewerk::schreibfehler(int code, const QString& zurueck)
{
    return Datenbank::Fehler(Datenbank::nichtGeschrieben(code) + dateiVerbleib(zurueck));
}

void Ablagewerk::schreiben(const QString& sql, const Datenbank::Werte& werte)
{
    if (const int rc = db->ausfuehren(sql, werte))
        throw schreibfehler(rc, QString());
}

void Ablagewerk::zuruecklegen(qint64 id)
{
    schreiben(QStringLiteral("UPDATE dokumente SET status='zurueckgestellt' WHERE id=?"), {id});
}

QString Ablagewerk::verschieben(qint64 id, const QString& nach, const QString& name, const QString& status,
                                const QString& aktion)
{
    const std::optional<Dokument> dok = dokument(id);
    if (!dok)
        scheitern("Dokument unbekannt");
    if (!Dateien::istDatei(dok->pfad)) {
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='fehlt' WHERE id=?"), {id});
        scheitern("Die Datei liegt nicht mehr am erwarteten Ort");
    }
    // The folder as spelled on disk, so an existing folder of a decomposed
    // name is used and not given a look-alike twin.
    const QString ordner = Dateien::ordnerAnlegen(nach);
    // Unfinished copies of processes that no longer run.
    Dateien::resteAufraeumen(ordner);
    // The place the review card shows: the file's own place when it lies
    // there already, else a free one (ablageort).
    const Ablageort ort = ablageort(*dok, ordner, name);
    const bool bewegt = !ort.liegtDa;
    QString ziel = ort.pfad;

    Absicht absicht;
    absicht.dokument = id;
    absicht.art = profil.kopieren ? Absicht::Art::kopieren : Absicht::Art::verschieben;
    absicht.von = dok->pfad;
    absicht.nach = ziel;
    absicht.zeit = Text::isoJetzt();
    absicht.aktion = aktion;
    absicht.protokolldatei = buch ? buch->datei() : QString();
    absicht.altStatus = dok->status;
    absicht.neuStatus = status;
    // In copy mode the row keeps the source path, where the file still lies.
    if (!profil.kopieren)
        absicht.neuPfad = Text::nfc(ziel);
    // The intent first: what a kill leaves half done is finished or taken
    // back at the next opening (Wiederanlauf).
    std::optional<Dateischritt> schritt;
    if (bewegt) {
        if (const int rc = absicht.festhalten(*db))
            throw schreibfehler(rc, QString());
        Absicht::halt(Absicht::Haltepunkt::vorDatei);
        try {
            ziel = profil.kopieren ? Dateien::kopieren(dok->pfad, ziel) : Dateien::verschieben(dok->pfad, ziel);
        } catch (const Datenbank::Fehler&) {
            absicht.verwerfen(*db);
            throw;
        }
        schritt = profil.kopieren ? Dateischritt::kopiert : Dateischritt::verschoben;
        absicht.nach = ziel;
        if (!profil.kopieren)
            absicht.neuPfad = Text::nfc(ziel);
        Absicht::halt(Absicht::Haltepunkt::nachDatei);
    }
    // The movement stands only with its protocol line and its rows: when
    // either cannot be written, the file goes back, and its intent with it.
    // A file that stays at its target keeps its intent: the next opening
    // records it there.
    const auto zurueck = [&](int code) {
        return schritt ? zuruecknehmen(*db, absicht, code, *schritt, dok->pfad, ziel) : QString();
    };

    if (buch) {
        try {
            buch->anhaengen(absicht.zeile());
        } catch (const Datenbank::Fehler& f) {
            throw Datenbank::Fehler(QStringLiteral("Das Protokoll lässt sich nicht schreiben: ") + f.text() +
                                    dateiVerbleib(zurueck(0)));
        }
    }
    Absicht::halt(Absicht::Haltepunkt::nachZeile);
    if (const int rc = absicht.eintragen(*db))
        throw schreibfehler(rc, zurueck(rc));
    Absicht::halt(Absicht::Haltepunkt::nachZeilen);
    return ziel;
}

QString Ablagewerk::uebernehmen(const Dokument& dok)
{
    // Without a target root the file would land in the temporary folder.
    if (profil.zielWurzel.isEmpty())
        scheitern("Kein Zielordner eingestellt");
    const std::optional<Dokument> gespeichert = dokument(dok.id);
    const QString vorher = gespeichert ? gespeichert->gegenueber : QString();
    schreiben(QStringLiteral("UPDATE dokumente SET datum=?, gegenueber=?, titel=?, zweig=?, ablage=?, rubrik=?, "
                             "jahr=?\nWHERE id=?"),
              {dok.datum, dok.gegenueber, dok.titel, dok.zweig, dok.ablage, dok.rubrik, dok.jahr, dok.id});
    const qint64 geaendert = Lernspeicher(db).merken(dok, vorher);
    if (geaendert >= 1 && mitgezogen)
        mitgezogen->wert = geaendert;
    const QString ordner = zielordner(dok.zweig, dok.ablage, dok.rubrik, dok.jahr);
    return verschieben(dok.id, ordner, dateiname(dok), QStringLiteral("erledigt"), QStringLiteral("einsortiert"));
}

QString Ablagewerk::aussortieren(qint64 id)
{
    const std::optional<Dokument> dok = dokument(id);
    if (!dok || profil.zielWurzel.isEmpty())
        scheitern("Dokument unbekannt");
    if (profil.kopieren) {
        schreiben(QStringLiteral("UPDATE dokumente SET status='aussortiert' WHERE id=?"), {id});
        return dok->pfad;
    }
    const QString ordner = verbinden(verbinden(profil.zielWurzel, profil.dublettenName()), dok->altOrdner);
    return verschieben(id, ordner, dok->dateiname, QStringLiteral("aussortiert"), QStringLiteral("dublette"));
}

qint64 Ablagewerk::rueckgaengig()
{
    const auto zeilen =
        db->abfragen(QStringLiteral("SELECT * FROM protokoll WHERE rueckgaengig=0 ORDER BY id DESC LIMIT 1"));
    if (zeilen.empty())
        scheitern("Es gibt nichts rückgängig zu machen");
    const Datenbank::Zeile& b = zeilen.front();
    const QString von = b.text(QStringLiteral("von_pfad"));
    const QString nach = b.text(QStringLiteral("nach_pfad"));
    const qint64 dokumentId = b.ganz(QStringLiteral("dokument_id"));
    const bool kopiert = b.ganz(QStringLiteral("kopiert")) == 1;
    if (!Dateien::belegt(nach))
        scheitern("Die Datei liegt nicht mehr am Zielort");
    // The row could not take its old place back: nothing moves.
    if (anderesDokumentAn(db, von, dokumentId))
        scheitern("Der alte Ort gehört inzwischen einem anderen Dokument");
    // A copy whose original is gone is the only one left: it stays.
    if (kopiert && !Text::gleich(nach, von) && !Dateien::istDatei(von))
        scheitern("Das Original ist nicht mehr da: die Kopie ist die einzige und bleibt liegen");
    const QString altStatus = b.text(QStringLiteral("alt_status"));
    const std::optional<Dokument> dok = dokument(dokumentId);
    Absicht absicht;
    absicht.dokument = dokumentId;
    absicht.art = kopiert ? Absicht::Art::papierkorb : Absicht::Art::zurueck;
    absicht.von = nach;
    absicht.nach = kopiert ? QString() : von;
    absicht.zeit = Text::isoJetzt();
    absicht.altStatus = dok ? dok->status : QString();
    absicht.neuStatus = altStatus.isEmpty() ? QStringLiteral("bereit") : altStatus;
    absicht.neuPfad = Text::nfc(von);
    absicht.protokollId = b.ganz(QStringLiteral("id"));
    // A copy that is the original itself is never trashed, and a file at its
    // old place does not move: only the rows change.
    if (Text::gleich(nach, von)) {
        if (const int rc = absicht.eintragen(*db))
            throw schreibfehler(rc, QString());
    } else {
        umkehren(db, absicht);
    }
    return dokumentId;
}

void Ablagewerk::umkehren(const std::shared_ptr<Datenbank>& db, Absicht& absicht)
{
    const bool papierkorb = absicht.art == Absicht::Art::papierkorb;
    if (db) {
        if (const int rc = absicht.festhalten(*db))
            throw schreibfehler(rc, QString());
    }
    Absicht::halt(Absicht::Haltepunkt::vorDatei);
    QString imKorb;
    try {
        if (papierkorb) {
            imKorb = Dateien::inPapierkorb(absicht.von);
        } else {
            Dateien::ordnerAnlegen(Dateien::ordnerVon(absicht.nach));
            Dateien::verschieben(absicht.von, absicht.nach);
        }
    } catch (const Datenbank::Fehler&) {
        if (db)
            absicht.verwerfen(*db);
        throw;
    }
    Absicht::halt(Absicht::Haltepunkt::nachDatei);
    Absicht::halt(Absicht::Haltepunkt::nachZeile);
    if (db) {
        if (const int rc = absicht.eintragen(*db)) {
            // The file goes back to where its rows still say it is.
            const QString fehlschlag = papierkorb
                ? zuruecknehmen(*db, absicht, rc, Dateischritt::weggelegt, absicht.von, imKorb)
                : zuruecknehmen(*db, absicht, rc, Dateischritt::verschoben, absicht.von, absicht.nach);
            throw schreibfehler(rc, fehlschlag);
        }
    }
    Absicht::halt(Absicht::Haltepunkt::nachZeilen);
}

Ablagewerk::Ausnahmebilanz Ablagewerk::ausnahmenAnwenden(const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    const Ausnahmefilter filter(profil.ausnahmen);
    // The rows are read one at a time; only the ids that change are kept,
    // and they are written in one transaction.
    std::vector<qint64> aus, zurueck;
    // Many files share a folder: each folder is judged once (the memo is
    // emptied when it grows large, so memory stays flat).
    QHash<QByteArray, bool> ordner;
    db->durchlaufen(QStringLiteral("SELECT id, alt_ordner, dateiname, ausgenommen FROM dokumente"), {}, {},
                    [&](const Datenbank::Leser& zeile) {
                        bool getroffen = false;
                        if (!filter.regeln.isEmpty()) {
                            const QByteArrayView o = zeile.text(1);
                            // Looked up without a copy of the row's bytes.
                            auto it = ordner.constFind(QByteArray::fromRawData(o.data(), o.size()));
                            if (it == ordner.constEnd()) {
                                if (ordner.size() >= 65536)
                                    ordner.clear();
                                it = ordner.insert(o.toByteArray(), filter.trifftOrdner(QString::fromUtf8(o)));
                            }
                            getroffen = *it || filter.trifftName(QString::fromUtf8(zeile.text(2)));
                        }
                        const bool ausgenommen = zeile.ganz(3) == 1;
                        if (getroffen != ausgenommen)
                            (getroffen ? aus : zurueck).push_back(zeile.ganz(0));
                    });
    const int ergebnis = db->stapeln(QStringLiteral("UPDATE dokumente SET ausgenommen=? WHERE id=?"),
                                     aus.size() + zurueck.size(), [&](size_t i) -> Datenbank::Werte {
                                         if (i < aus.size())
                                             return {1, aus[i]};
                                         return {0, zurueck[i - aus.size()]};
                                     });
    // A refused write changed nothing.
    if (ergebnis != 0)
        return {0, 0, ergebnis};
    return {static_cast<qint64>(aus.size()), static_cast<qint64>(zurueck.size())};
}
