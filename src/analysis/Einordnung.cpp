// Classification: the instruction and prompt for the model, the evaluation
// of its answer, the classification stage with its corrections, and the
// second opinion of the larger model.
#include "analysis/Analyse.h"

#include "analysis/Analysearbeit.h"
#include "analysis/Antwortfeld.h"
#include "analysis/Gegenueber.h"
#include "analysis/Lauf.h"
#include "analysis/Ollama.h"
#include "archive/Lernen.h"
#include "archive/Rechnungsrichtung.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QJsonValue>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Time limits of the model requests, in seconds.
constexpr double kZeitEinordnung = 300;
// This is the longest silence Ollama::fragen accepts, not the whole duration: it allows twice the
// value for the complete request, so up to 1200 seconds pass here before a trickling answer is cut
// off.
constexpr double kZeitZweitmeinung = 600;

// The excerpt the second opinion sends, whatever the profile's limit.
constexpr qint64 kAuszugZweitmeinung = 2500;

// A proposal without category or date is never more certain than this.
constexpr double kOhneRubrikOderDatum = 0.4;
// The least confidence after the invoice rule and after a learned place.
constexpr double kNachRechnungsregel = 0.9;
// Lies above the 0.75 under which zweitmeinungEinholen picks a document. A learned place is
// therefore put to the larger model only when it also differs from the old folder.
constexpr double kNachGelerntemOrt = 0.85;

// The left join keeps documents that have no stored text; an inner join would drop them, and the
// loop would take them for deleted rows and skip them without an entry.
const QString& zeilenAbfrage()
{
    static const QString sql =
        QStringLiteral("SELECT d.*, t.text FROM dokumente d LEFT JOIN texte t ON t.dokument_id=d.id WHERE d.id=?");
    return sql;
}

// The ids of a candidate query, in its order.
QList<qint64> ids(Datenbank& db, const QString& sql)
{
    QList<qint64> liste;
    const QString id = QStringLiteral("id");
    for (const Datenbank::Zeile& z : db.abfragen(sql))
        liste.append(z.ganz(id));
    return liste;
}

// The per-document loop of both model stages: the stop test before each
// document, its row with the stored text (a row that is gone is skipped
// without progress), and the progress after it, `fortschritt` ("%@ von %@
// ...") filled with i and n. `tat` returns false when the program ends: the
// loop then stops at once.
void jedesDokument(Analyse::Lauf& lauf, const QList<qint64>& liste, Analyse::Uhr::time_point beginn,
                   const QString& fortschritt, const std::function<bool(qint64, const Datenbank::Zeile&)>& tat)
{
    const QString muster = tr_(fortschritt);
    const qint64 n = liste.size();
    for (qint64 i = 1; i <= n; ++i) {
        if (lauf.abbrechen() || Analysearbeit::programmEndet())
            return;
        const qint64 id = liste[i - 1];
        const auto zeilen = lauf.db->abfragen(zeilenAbfrage(), {id});
        if (zeilen.empty())
            continue;
        if (!tat(id, zeilen.front()))
            return;
        lauf.anteil(double(i) / double(n));
        lauf.meldung(Text::fuellen(muster, {QString::number(i), QString::number(n)}));
        lauf.restzeit(Analyse::restzeit(beginn, i, n));
    }
    lauf.anteil(0);
    lauf.restzeit(QString());
}

// One write of a model stage; a write the database refuses is counted for
// the step (the row stays as it was and is taken again by the next run).
void schreibenGeprueft(Analyse::Lauf& lauf, Analyse::Schritt schritt, const QString& sql,
                       const Datenbank::Werte& werte)
{
    Analysearbeit::vorZugriff(schritt);
    if (const int code = lauf.db->ausfuehren(sql, werte); code != 0)
        lauf.fehler.melden(schritt, code);
}

// Equality regardless of case (default lower-case mapping, canonical
// equivalence).
bool gleichOhneFall(const QString& a, const QString& b)
{
    return Text::gleich(a.toLower(), b.toLower());
}

// The year of a date text: its first four characters.
QString jahrAus(const QString& datum)
{
    return Text::graphemAnfang(datum, 4);
}

// Raises k to `mindestens`; lowers it to `hoechstens`.
double mindestens(double k, double wert)
{
    return std::max(k, wert);
}
double hoechstens(double k, double wert)
{
    return std::min(k, wert);
}

} // namespace

// ------------------------------------------------------------ instruction

QString Analyse::anweisung(const Profil& profil)
{
    // The keys named in this text are the ones auswerten reads from the answer, so a key renamed
    // here must be renamed there too. The text depends on the profile alone, which lets a stage
    // build it once and put it before every document.
    QString a;
    a += QStringLiteral("Du bist Archivar einer deutschen Dokumentenablage.\n");
    if (!profil.eigentuemer.isEmpty())
        a += QStringLiteral("Eigentuemer: ") + profil.eigentuemer;
    // Begins with the line break that ends the owner line, and ends without a full stop so that
    // the owner's identifiers can continue the sentence. The full stop comes with the next
    // literal, whether or not there were identifiers.
    a += QStringLiteral(
        "\n"
        "\n"
        "Du bekommst den Text eines eingescannten Dokuments. Entscheide allein aus dem Inhalt.\n"
        "Der bisherige Dateiname kann ein Datum enthalten, ist sonst aber unzuverlaessig.\n"
        "\n"
        "Liefere:\n"
        "- datum: das Datum AUF dem Dokument, Format JJJJ-MM-TT. Kein Scandatum. Unbekannt heisst leer.\n"
        "- gegenueber: Name der ANDEREN Seite, also Absender oder Empfaenger. Ausgeschrieben mit\n"
        "  Leerzeichen, ohne Rechtsform. Beispiele: Finanzamt Meissen, GLS Bank, Telekom Deutschland.\n"
        "  Bei eigenen Ausgangsrechnungen ist das Gegenueber der Kunde.\n"
        "  WICHTIG: Das Gegenueber ist NIEMALS der Eigentuemer selbst");
    const QStringList kennungen = profil.eigenkennungen();
    if (!kennungen.isEmpty())
        a += QStringLiteral(", also nicht ") + kennungen.join(QStringLiteral(", "));
    a += QStringLiteral(
        ".\n"
        "  Steht der Eigentuemer als Absender, nimm den Empfaenger. Steht er als Empfaenger,\n"
        "  nimm den Absender. Gibt es keine andere Seite, lass das Feld leer.\n"
        "- titel: worum es konkret geht, kurz und sachlich. Er muss dieses Dokument von allen\n"
        "  anderen desselben Absenders unterscheidbar machen. Nenne Rechnungsnummer, Vertragsnummer,\n"
        "  Zeitraum oder Gegenstand. Keine Wiederholung des Gegenuebers, kein Datum im Titel.\n"
        "- zweig: einer von ");

    QStringList zweige;
    QStringList ablagen; // each name once, canonical spellings counting as one
    for (const Zweig& z : profil.zweige) {
        zweige.append(z.name);
        for (const Ablageart& art : z.ablagen) {
            // Several branches may have a kind of the same name. Two branches that both hold
            // "Rechnungen" give one entry here, while the list of rubrics below still names the
            // kind under each branch.
            const bool schonDa = std::any_of(ablagen.cbegin(), ablagen.cend(),
                                             [&](const QString& n) { return Text::gleich(n, art.name); });
            if (!schonDa)
                ablagen.append(art.name);
        }
    }
    std::stable_sort(ablagen.begin(), ablagen.end(), &Text::kleiner);
    a += zweige.join(QStringLiteral(", "));
    a += QStringLiteral(".\n- ablage: eine von ");
    a += ablagen.join(QStringLiteral(", "));
    a += QStringLiteral(
        ".\n"
        "- rubrik: exakt ein Eintrag aus der Liste des gewaehlten Zweigs und der gewaehlten Ablage.\n"
        "- konfidenz: Zahl zwischen 0 und 1.\n"
        "\n"
        "Rubriken:\n");
    // One line for each pair of branch and kind, in the form "Zweig / Ablage: A, B". auswerten
    // accepts a rubric only from the pair it has settled on, so the model has to see which rubrics
    // belong together.
    for (const Zweig& z : profil.zweige)
        for (const Ablageart& art : z.ablagen)
            a += z.name + QStringLiteral(" / ") + art.name + QStringLiteral(": ")
                + art.rubriken.join(QStringLiteral(", ")) + QLatin1Char('\n');
    a += QStringLiteral(
        "\n"
        "Antworte ausschliesslich mit einem JSON-Objekt mit den Schluesseln\n"
        "datum, gegenueber, titel, zweig, ablage, rubrik, konfidenz.");
    return a;
}

// `laenge` limits the document text alone; the instruction and the file name go in whole. The file
// name is sent because it may carry a date, which the instruction tells the model.
QString Analyse::prompt(const QString& anweisung, const QString& dateiname, const QString& text, qint64 laenge)
{
    return anweisung + QStringLiteral("\n\nBisheriger Dateiname: ") + dateiname
        + QStringLiteral("\n\nDokumenttext:\n\"\"\"\n") + Text::graphemAnfang(text, laenge)
        + QStringLiteral("\n\"\"\"");
}

// -------------------------------------------------------------- evaluation

bool Analyse::istDatum(const QString& text)
{
    // The pattern tests the form, not the calendar. The length test is needed beside it because
    // `$` also matches before a final line break: "2024-03-05" followed by one would pass the
    // pattern but has eleven characters.
    static const QRegularExpression muster = Text::regex(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return Text::graphemAnzahl(text) == 10 && muster.match(text).hasMatch();
}

// Takes the first date-like run of a file name and brings it into the form istDatum expects. Each
// separator is optional on its own, so "Scan_20240305.pdf" and "2024_03-05.pdf" both give
// "2024-03-05". Without a match the result is empty.
QString Analyse::datumAusName(const QString& dateiname)
{
    static const QRegularExpression muster = Text::regex(QStringLiteral("(20|19)\\d{2}[-_. ]?\\d{2}[-_. ]?\\d{2}"));
    const QRegularExpressionMatch treffer = muster.match(dateiname);
    if (!treffer.hasMatch())
        return QString();
    // The eight digits (any decimal digits, some outside the BMP) without
    // the separators.
    QStringList ziffern;
    const QString t = treffer.captured(0);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'-' || c == u'_' || c == u'.' || c == u' ')
            continue;
        // A digit outside the BMP takes two UTF-16 units. Both go into one entry, so that the list
        // counts digits and not units.
        if (c.isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            ziffern.append(t.mid(i, 2));
            ++i;
        } else {
            ziffern.append(QString(c));
        }
    }
    // The cuts below rely on one entry per digit: entries 0 to 3 are the year, 4 and 5 the month,
    // 6 and 7 the day.
    if (ziffern.size() != 8)
        return QString();
    return ziffern.mid(0, 4).join(QString()) + u'-' + ziffern.mid(4, 2).join(QString()) + u'-'
        + ziffern.mid(6, 2).join(QString());
}

Analyse::Einordnungsergebnis Analyse::auswerten(const QJsonObject& antwort, const QString& altName,
                                                const Profil& profil)
{
    const auto wert = [&](const char* schluessel, qsizetype grenze = Antwortfeld::kSonst) {
        const QJsonValue v = Antwortfeld::lesen(antwort, QString::fromLatin1(schluessel));
        return v.isString() ? Antwortfeld::bereinigt(v.toString(), grenze) : QString();
    };

    Einordnungsergebnis e;
    e.gegenueber = wert("gegenueber", Antwortfeld::kGegenueber);
    e.titel = wert("titel", Antwortfeld::kTitel);

    QString d = wert("datum");
    if (!istDatum(d))
        d = datumAusName(altName);
    if (!istDatum(d))
        d.clear();
    e.datum = d;

    const QString z = wert("zweig");
    if (profil.zweig(z)) {
        e.zweig = z;
    } else {
        const auto gefunden = std::find_if(profil.zweige.cbegin(), profil.zweige.cend(),
                                           [&](const Zweig& kandidat) { return gleichOhneFall(kandidat.name, z); });
        if (gefunden != profil.zweige.cend())
            e.zweig = gefunden->name;
        else if (!profil.zweige.isEmpty())
            e.zweig = profil.zweige.first().name;
    }

    const std::optional<Zweig> zweig = profil.zweig(e.zweig);
    const QList<Ablageart> arten = zweig ? zweig->ablagen : QList<Ablageart>();
    const QString a = wert("ablage");
    const auto genau = std::find_if(arten.cbegin(), arten.cend(),
                                    [&](const Ablageart& art) { return Text::gleich(art.name, a); });
    if (genau != arten.cend()) {
        e.ablage = a;
    } else {
        const auto ohneFall = std::find_if(arten.cbegin(), arten.cend(),
                                           [&](const Ablageart& art) { return gleichOhneFall(art.name, a); });
        if (ohneFall != arten.cend())
            e.ablage = ohneFall->name;
    }

    const auto art = std::find_if(arten.cbegin(), arten.cend(),
                                  [&](const Ablageart& kandidat) { return Text::gleich(kandidat.name, e.ablage); });
    if (art != arten.cend()) {
        const QString r = wert("rubrik");
        const bool enthalten = std::any_of(art->rubriken.cbegin(), art->rubriken.cend(),
                                           [&](const QString& c) { return Text::gleich(c, r); });
        if (enthalten) {
            e.rubrik = r;
        } else {
            const QString klein = Text::nfc(r.toLower());
            const QString endung = QLatin1Char('/') + klein;
            for (const QString& c : art->rubriken) {
                const QString ck = Text::nfc(c.toLower());
                if (ck == klein || ck.endsWith(endung)) {
                    e.rubrik = c;
                    break;
                }
            }
        }
    }

    const QJsonValue k = Antwortfeld::lesen(antwort, QStringLiteral("konfidenz"));
    double konfidenz = 0;
    if (k.isDouble())
        konfidenz = k.toDouble();
    else if (k.isBool())
        konfidenz = k.toBool() ? 1 : 0;
    if (e.rubrik.isEmpty() || e.datum.isEmpty())
        konfidenz = hoechstens(konfidenz, kOhneRubrikOderDatum);
    e.konfidenz = mindestens(hoechstens(konfidenz, 1), 0);
    return e;
}

// ----------------------------------------------------------------- stages

void Analyse::einordnen(Lauf& lauf)
{
    lauf.stufe(Analysearbeit::schrittName(Schritt::einordnen));
    // Only documents whose text is stored (or whose reading failed for
    // good): one whose text the database refused waits for the next run.
    const QList<qint64> liste = ids(*lauf.db, QStringLiteral(
        "SELECT id FROM dokumente WHERE status='neu' AND vorschlag IS NULL AND text_hash IS NOT NULL ORDER BY id"));
    const qint64 n = liste.size();
    if (n == 0)
        return;

    const Uhr::time_point beginn = Uhr::now();
    const Ollama ollama(lauf.ollamaBasis());
    const QString anw = anweisung(lauf.profil());
    const Lernspeicher lernen(lauf.db);

    // Only a row still waiting for its proposal: a document the user filed
    // meanwhile (another run on the same database, the command line beside
    // the window) keeps what it was filed with.
    const QString erfolg = QStringLiteral(
        "UPDATE dokumente SET status='bereit', datum=?, gegenueber=?, titel=?, zweig=?,\n"
        "ablage=?, rubrik=?, jahr=?, konfidenz=?, vorschlag=?, zeit=?,\n"
        "modell_zweig=?, modell_ablage=?, modell_rubrik=?, ort_quelle=?,\n"
        "gelernt_von=? WHERE id=? AND status='neu' AND vorschlag IS NULL");
    const QString misserfolg = QStringLiteral(
        "UPDATE dokumente SET status='bereit', konfidenz=0, vorschlag=?, fehler=?, zeit=?\nWHERE id=? "
        "AND status='neu' AND vorschlag IS NULL");
    // A refused write leaves the row new: the next run classifies it.
    const auto schreiben = [&](const QString& sql, const Datenbank::Werte& werte) {
        schreibenGeprueft(lauf, Schritt::einordnen, sql, werte);
    };

    jedesDokument(lauf, liste, beginn, T::anzahlVonEingeordnet, [&](qint64 id, const Datenbank::Zeile& zeile) {
        const QString text = zeile.text(QStringLiteral("text"));
        const QString dateiname = zeile.text(QStringLiteral("dateiname"));
        const QString altOrdner = zeile.text(QStringLiteral("alt_ordner"));
        const Profil profil = lauf.profil();

        std::optional<QJsonObject> antwort;
        QString notiz = Analysearbeit::einordnungNichtMoeglich();
        if (!text.trimmed().isEmpty()) {
            const double grenze = lauf.modellZeitgrenze > 0 ? lauf.modellZeitgrenze : kZeitEinordnung;
            try {
                antwort = ollama.fragen(profil.modell, prompt(anw, dateiname, text, profil.maxZeichen), grenze);
            } catch (const Ollama::Zeitablauf&) {
                // Minutes went by: the note says why.
                notiz = Text::fuellen(T::einordnungOhneAntwort, {QString::number(grenze)});
            } catch (const Datenbank::Fehler&) {
            }
        }

        // A request cut off because the program ends writes nothing: the
        // document is classified again next time.
        if (Analysearbeit::programmEndet())
            return false;
        if (!antwort) {
            schreiben(misserfolg, {dateiname, notiz, Text::isoJetzt(), id});
        } else {
            Einordnungsergebnis e = auswerten(*antwort, dateiname, profil);
            double k = e.konfidenz;

            // The invoice direction the text shows.
            if (const auto rubrik = Rechnungsrichtung(profil.eigeneAnschriften).berichtigen(e.rubrik, text, profil)) {
                e.rubrik = *rubrik;
                k = mindestens(k, kNachRechnungsregel);
            }

            // The owner is never the counterpart: ask for the other party.
            const Gegenpruefung pruefung(profil);
            if (pruefung.istEigen(e.gegenueber)) {
                if (const auto andere = pruefung.nachfragen(text, profil, ollama)) {
                    e.gegenueber = *andere;
                } else {
                    e.gegenueber.clear();
                    k = hoechstens(k, kOhneRubrikOderDatum);
                }
            }

            // What the user taught: the chosen name, then the filing place.
            // A lookup the database refused stores no proposal: one without
            // what was learned would stand for good; the document waits for
            // the next run.
            QString gelerntVon;
            int code = 0;
            const auto nachschlagen = [&](auto suche) {
                Analysearbeit::vorZugriff(Schritt::regeln);
                const auto gefunden = suche(&code);
                if (code != 0)
                    lauf.fehler.melden(Schritt::regeln, code);
                return gefunden;
            };
            if (!e.gegenueber.isEmpty()) {
                const auto name = nachschlagen([&](int* f) { return lernen.gleichwertig(e.gegenueber, f); });
                if (code != 0)
                    return true;
                if (name) {
                    e.gegenueber = *name;
                    gelerntVon = Lernspeicher::schluessel(*name);
                }
            }
            if (!e.gegenueber.isEmpty()) {
                const auto eintrag = nachschlagen([&](int* f) { return lernen.vorschlag(e.gegenueber, f); });
                if (code != 0)
                    return true;
                if (eintrag && !eintrag->rubrik.isEmpty()) {
                    gelerntVon = eintrag->schluessel;
                    if (Lernspeicher::darfErsetzen(eintrag->anzeige, e.gegenueber))
                        e.gegenueber = eintrag->anzeige;
                    e.zweig = eintrag->zweig;
                    e.ablage = eintrag->ablage;
                    e.rubrik = eintrag->rubrik;
                    k = mindestens(k, kNachGelerntemOrt);
                }
            }

            const std::optional<Profil::Zerlegung> ort = profil.zerlegen(altOrdner);
            const bool umsortiert = ort
                && (!Text::gleich(ort->zweig, e.zweig) || !Text::gleich(ort->ablage, e.ablage)
                    || !Text::gleich(ort->rubrik, e.rubrik));
            const QString ortQuelle = umsortiert ? QStringLiteral("umsortierung") : QStringLiteral("modell");
            const QString jahr = !e.datum.isEmpty() ? jahrAus(e.datum) : ort ? ort->jahr : QString();

            if (Analysearbeit::programmEndet())
                return false; // the owner check's request was cut off
            schreiben(erfolg, {e.datum, e.gegenueber, e.titel, e.zweig, e.ablage, e.rubrik, jahr, k, QString(),
                               Text::isoJetzt(), e.zweig, e.ablage, e.rubrik, ortQuelle, gelerntVon, id});
        }
        return true;
    });
}

void Analyse::zweitmeinungEinholen(Lauf& lauf)
{
    const QList<qint64> liste = ids(*lauf.db, QStringLiteral(
        "SELECT id FROM dokumente WHERE status='bereit' AND (zweitmeinung IS NULL OR zweitmeinung=0)\n"
        "AND (ort_quelle='umsortierung' OR konfidenz < 0.75) ORDER BY id"));
    const qint64 n = liste.size();
    if (n == 0)
        return;
    lauf.stufe(Analysearbeit::schrittName(Schritt::zweitmeinung));

    const Uhr::time_point beginn = Uhr::now();
    const Ollama ollama(lauf.ollamaBasis());
    const QString anw = anweisung(lauf.profil());

    // A document filed or deferred while the model was thinking keeps the
    // values it was filed with.
    const QString erfolg = QStringLiteral(
        "UPDATE dokumente SET datum=?, gegenueber=?, titel=?, zweig=?, ablage=?, rubrik=?,\n"
        "jahr=?, konfidenz=?, zweitmeinung=1 WHERE id=? AND status='bereit'");
    const QString misserfolg = QStringLiteral("UPDATE dokumente SET zweitmeinung=1 WHERE id=?");

    jedesDokument(lauf, liste, beginn, T::anzahlVonNachgeprueft, [&](qint64 id, const Datenbank::Zeile& zeile) {
        const QString text = zeile.text(QStringLiteral("text"));
        const QString dateiname = zeile.text(QStringLiteral("dateiname"));
        const Profil profil = lauf.profil();

        std::optional<QJsonObject> antwort;
        try {
            antwort = ollama.fragen(profil.modellGross, prompt(anw, dateiname, text, kAuszugZweitmeinung),
                                    kZeitZweitmeinung);
        } catch (const Datenbank::Fehler&) {
        }

        if (Analysearbeit::programmEndet())
            return false;
        if (antwort) {
            const Einordnungsergebnis e = auswerten(*antwort, dateiname, profil);
            schreibenGeprueft(lauf, Schritt::zweitmeinung, erfolg,
                              {e.datum, e.gegenueber, e.titel, e.zweig, e.ablage, e.rubrik, jahrAus(e.datum),
                               e.konfidenz, id});
        } else {
            schreibenGeprueft(lauf, Schritt::zweitmeinung, misserfolg, {id});
        }
        return true;
    });
}
