/*
 * Remembers, per counterpart key, where accepted documents were filed and which name replaced
 * another, and applies both to the waiting rows of the database. A name is first reduced to a key
 * by schluessel, and passt and darfErsetzen then decide on such keys whether two names belong
 * together and which spelling wins. merken writes the memory and hands it straight to
 * namenAngleichen and anwenden, which read the waiting rows, judge each distinct text once and
 * write the changes as one batch. gleichwertig and vorschlag only look things up and change
 * nothing.
 */
#include "archive/Lernen.h"

#include "archive/Rechnungsrichtung.h"
#include "archive/Text.h"

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

// Keys shorter than this are too unspecific to learn from or to match by
// containment.
constexpr qsizetype kMindestlaenge = 4;

// The legal-form endings in the order they are cut, each in normalised form.
const QStringList& rechtsformen()
{
    // The order matters because schluessel walks the list once: a compound form has to come before
    // its parts, or a part would be cut first and the compound would no longer be found.
    static const QStringList formen = [] {
        const char* roh[] = {"gmbh & co kg", "gmbh und co kg", "gmbh", "mbh", "ag", "kg", "ohg", "se",
                             "ev", "e v", "ug", "gbr", "ltd", "inc", "co", "aktiengesellschaft"};
        QStringList liste;
        for (const char* r : roh)
            liste.push_back(Rechnungsrichtung::vereinheitlichen(QString::fromUtf8(r)));
        return liste;
    }();
    return formen;
}

// Cuts plain blanks from both ends; tabs and other white space stay. The two loops stop where they
// meet, so a text of blanks alone gives the empty text.
QString ohneBlanks(const QString& s)
{
    qsizetype anfang = 0;
    qsizetype ende = s.size();
    while (anfang < ende && s[anfang] == u' ')
        ++anfang;
    while (ende > anfang && s[ende - 1] == u' ')
        --ende;
    return s.mid(anfang, ende - anfang);
}

// Reads the columns by name, so it works on a "SELECT *" row whatever the column order. The column
// zeit is left out.
Lernspeicher::Eintrag eintragAus(const Datenbank::Zeile& z)
{
    Lernspeicher::Eintrag e;
    e.schluessel = z.text(QStringLiteral("schluessel"));
    e.anzeige = z.text(QStringLiteral("anzeige"));
    e.zweig = z.text(QStringLiteral("zweig"));
    e.ablage = z.text(QStringLiteral("ablage"));
    e.rubrik = z.text(QStringLiteral("rubrik"));
    e.anzahl = z.ganz(QStringLiteral("anzahl"));
    return e;
}

// The waiting rows with a counterpart that auswahl() takes.
const QString& wartendeSql(bool mitOrt)
{
    // anwenden reads the second statement's columns by position (0 id, 1 gegenueber, 2 zweig, 3
    // ablage, 4 rubrik), so a change of their order has to be made there too.
    static const QString nurName = QStringLiteral(
        "SELECT id FROM dokumente\n"
        "WHERE status='bereit' AND ausgenommen=0 AND gegenueber <> '' AND auswahl(gegenueber)");
    static const QString mitAblage = QStringLiteral(
        "SELECT id, gegenueber, zweig, ablage, rubrik FROM dokumente\n"
        "WHERE status='bereit' AND ausgenommen=0 AND gegenueber <> '' AND auswahl(gegenueber)");
    return mitOrt ? mitAblage : nurName;
}

// A counterpart's text as stored, for looking it up without a copy.
QByteArray ohneKopie(QByteArrayView roh)
{
    // The result only borrows the bytes and is valid as long as they are. It may serve for a
    // lookup, but a key that is kept in a hash needs its own copy, hence toByteArray at the
    // inserts.
    return QByteArray::fromRawData(roh.data(), roh.size());
}

} // namespace

// Empty levels leave no gap: zweig "Privat", an empty ablage and rubrik "Bank" give "Privat /
// Bank".
QString Lernspeicher::Eintrag::ziel() const
{
    QStringList teile;
    for (const QString* t : {&zweig, &ablage, &rubrik})
        if (!t->isEmpty())
            teile.push_back(*t);
    return teile.join(QStringLiteral(" / "));
}

// Covers the same fields as the defaulted comparison, so equal entries get equal hashes. A new
// field in Eintrag belongs here as well.
size_t qHash(const Lernspeicher::Eintrag& e, size_t seed)
{
    QtPrivate::QHashCombine h;
    seed = h(seed, e.schluessel);
    seed = h(seed, e.anzeige);
    seed = h(seed, e.zweig);
    seed = h(seed, e.ablage);
    seed = h(seed, e.rubrik);
    seed = h(seed, e.anzahl);
    return seed;
}

size_t qHash(const Lernspeicher::Gleichung& g, size_t seed)
{
    QtPrivate::QHashCombine h;
    seed = h(seed, g.von);
    seed = h(seed, g.nach);
    seed = h(seed, g.anzahl);
    return seed;
}

Lernspeicher::Lernspeicher(std::shared_ptr<Datenbank> db) : db(std::move(db)) {}

// Gives the key under which a name is stored and compared: the normalised text without its legal
// form. Because the list is walked once, a normalised name ending in " ag gmbh" loses both
// endings, while one ending in " gmbh ag" loses only " ag", as gmbh has already had its turn.
QString Lernspeicher::schluessel(const QString& name)
{
    QString text = Rechnungsrichtung::vereinheitlichen(name);
    // Each ending once, in order, and only after a blank: a name that is
    // nothing but a legal form keeps it.
    for (const QString& form : rechtsformen()) {
        // The blank is part of the ending, so it is cut together with the form and a word that
        // merely ends in the same letters is left whole.
        const QString endung = QLatin1Char(' ') + form;
        if (text.endsWith(endung))
            text.chop(endung.size());
    }
    return ohneBlanks(text);
}

// Both arguments are keys, not raw names. From four characters on, one may contain the other:
// "muster" fits "muster bau". Below that only equality counts, so "abc" does not fit "abcd", and
// an empty key does not fit everything by containment.
bool Lernspeicher::passt(const QString& a, const QString& b)
{
    if (a.size() >= kMindestlaenge && b.size() >= kMindestlaenge)
        return a == b || a.contains(b) || b.contains(a);
    return a == b;
}

// Decides whether the learned spelling may overwrite the one a document has. With the keys "muster
// bau" learned and "muster" present the answer is yes; the other way round it is no.
bool Lernspeicher::darfErsetzen(const QString& gelernt, const QString& vorhanden)
{
    const QString kg = schluessel(gelernt);
    if (kg.size() < kMindestlaenge)
        return false;
    if (Text::gleich(gelernt, vorhanden))
        return false;
    // No minimum length is asked of this key. An empty one is contained in any text, so anwenden
    // checks the length of the row's key before it asks here.
    const QString kv = schluessel(vorhanden);
    // Same party in another spelling, or a shorter spelling completed; a
    // longer existing name is never shortened, a foreign one never replaced.
    return kg == kv || kg.contains(kv);
}

// Looks up the name that replaced this one before. No value means a key that is too short, no
// equation, a failed query or a stored name equal to the given one; only `fehler` tells the
// failure from the rest.
std::optional<QString> Lernspeicher::gleichwertig(const QString& name, int* fehler) const
{
    // Set before the first return, so that a key too short for a query also reports 0.
    if (fehler)
        *fehler = 0;
    const QString k = schluessel(name);
    if (k.size() < kMindestlaenge)
        return std::nullopt;
    int code = 0;
    const auto zeilen = db->abfragen(QStringLiteral("SELECT nach FROM namen WHERE von=?"), {k}, code);
    if (fehler)
        *fehler = code;
    if (code != 0 || zeilen.empty())
        return std::nullopt;
    const QString nach = zeilen.front().text(QStringLiteral("nach"));
    if (Text::gleich(nach, name))
        return std::nullopt;
    return nach;
}

// Finds the best learned place for a name by comparing its key with every entry, since containment
// cannot be looked up by key equality.
std::optional<Lernspeicher::Eintrag> Lernspeicher::vorschlag(const QString& fuer, int* fehler) const
{
    if (fehler)
        *fehler = 0;
    const QString k = schluessel(fuer);
    if (k.size() < kMindestlaenge)
        return std::nullopt;
    std::optional<Eintrag> bester;
    int code = 0;
    const QList<Eintrag> eintraege = alle(&code);
    if (fehler)
        *fehler = code;
    if (code != 0)
        return std::nullopt;
    for (const Eintrag& e : eintraege) {
        if (!passt(e.schluessel, k))
            continue;
        // The higher count wins, then the longer and so more specific key. For "muster bau nord",
        // the entries "muster" and "muster bau" with 3 each give "muster bau"; with 4 for "muster"
        // that one wins. On a full tie the first in the order of alle() stays.
        if (!bester || e.anzahl > bester->anzahl ||
            (e.anzahl == bester->anzahl && e.schluessel.size() > bester->schluessel.size()))
            bester = e;
    }
    return bester;
}

// Learns the name equation before the place. Waiting rows that get the new name in the first step
// can then match its key in the second, and a row changed by both steps counts twice in the
// result.
qint64 Lernspeicher::merken(const Dokument& dok, const QString& vorher) const
{
    qint64 gleichungen = 0;
    const QString alt = schluessel(vorher);
    // An equation is learned only when the keys differ. A change of spelling or legal form that
    // leaves the key alone needs none, as both names already lead to the same entry.
    if (alt.size() >= kMindestlaenge && !dok.gegenueber.isEmpty() && schluessel(dok.gegenueber) != alt) {
        const auto zeilen = db->abfragen(QStringLiteral("SELECT anzahl, nach FROM namen WHERE von=?"), {alt});
        // The count tells how often in a row the same name was chosen. After three times the same
        // name a fourth makes 4, while a different name replaces the old one and starts at 1
        // again.
        qint64 anzahl = 1;
        if (!zeilen.empty() && Text::gleich(zeilen.front().text(QStringLiteral("nach")), dok.gegenueber))
            anzahl = zeilen.front().ganz(QStringLiteral("anzahl")) + 1;
        db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl, zeit) VALUES (?,?,?,?)\n"
                                      "ON CONFLICT(von) DO UPDATE SET nach=excluded.nach,\n"
                                      "  anzahl=excluded.anzahl, zeit=excluded.zeit"),
                       {alt, dok.gegenueber, anzahl, Text::isoJetzt()});
        // The accepted document itself is excepted, so that only other rows are changed and
        // counted.
        gleichungen = namenAngleichen(alt, dok.gegenueber, dok.id);
    }

    qint64 orte = 0;
    const QString k = schluessel(dok.gegenueber);
    // Without a category there is no complete place to learn, so an existing entry for this key
    // stays as it was.
    if (k.size() >= kMindestlaenge && !dok.rubrik.isEmpty()) {
        const auto zeilen = db->abfragen(QStringLiteral("SELECT * FROM gelernt WHERE schluessel=?"), {k});
        qint64 anzahl = 1;
        if (!zeilen.empty()) {
            const Eintrag e = eintragAus(zeilen.front());
            // All three levels must agree for the count to grow. A document filed elsewhere
            // overwrites the place and sets the count back to 1.
            if (Text::gleich(e.zweig, dok.zweig) && Text::gleich(e.ablage, dok.ablage) &&
                Text::gleich(e.rubrik, dok.rubrik))
                anzahl = e.anzahl + 1;
        }
        db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit)\n"
                                      "VALUES (?,?,?,?,?,?,?)\n"
                                      "ON CONFLICT(schluessel) DO UPDATE SET\n"
                                      "  anzeige=excluded.anzeige, zweig=excluded.zweig, ablage=excluded.ablage,\n"
                                      "  rubrik=excluded.rubrik, anzahl=excluded.anzahl, zeit=excluded.zeit"),
                       {k, dok.gegenueber, dok.zweig, dok.ablage, dok.rubrik, anzahl, Text::isoJetzt()});
        orte = anwenden(k, dok.gegenueber, dok.zweig, dok.ablage, dok.rubrik, dok.id);
    }
    return gleichungen + orte;
}

// Gives the name `nach` to the waiting rows whose key is exactly `von`. Containment is not enough
// here, unlike in anwenden, because the whole name is replaced.
qint64 Lernspeicher::namenAngleichen(const QString& von, const QString& nach, qint64 ausser) const
{
    // Whether a row changes depends on its counterpart's text alone: each
    // distinct text (exactly as stored) is judged once.
    QHash<QByteArray, bool> angleichen;
    const auto auswahl = [&](QByteArrayView roh) {
        auto it = angleichen.constFind(ohneKopie(roh));
        if (it == angleichen.cend()) {
            const QString gegenueber = QString::fromUtf8(roh);
            // A row that already carries the name is not taken, so the returned number holds only
            // rows that change.
            it = angleichen.insert(roh.toByteArray(), !Text::gleich(gegenueber, nach) && schluessel(gegenueber) == von);
        }
        return *it;
    };
    // The changes are gathered while reading and written after the pass has ended, so the rows
    // being read are not altered underneath it.
    std::vector<Datenbank::Werte> aenderungen;
    db->durchlaufen(wartendeSql(false), {}, auswahl, [&](const Datenbank::Leser& zeile) {
        const qint64 id = zeile.ganz(0);
        if (id != ausser)
            aenderungen.push_back({nach, von, id});
    });
    db->stapeln(QStringLiteral("UPDATE dokumente SET gegenueber=?, ort_quelle='gelernt', gelernt_von=?\nWHERE id=?"),
                aenderungen);
    return qint64(aenderungen.size());
}

// Gives waiting rows that match the key the learned place and, where darfErsetzen allows, the
// learned name. The parameter hides the method of the same name, which is why the method is called
// with its class below.
qint64 Lernspeicher::anwenden(const QString& schluessel, const QString& name, const QString& zweig,
                              const QString& ablage, const QString& rubrik, qint64 ausser) const
{
    // Whether a counterpart matches the key, and the name it gets, depend on
    // its text alone: each distinct text (exactly as stored) is judged once.
    // No value: the counterpart does not match.
    QHash<QByteArray, std::optional<QString>> neuerName;
    // The returned reference points into the hash and holds only until the next insert, so it must
    // not be kept across another call with a new text.
    const auto urteil = [&](QByteArrayView roh) -> const std::optional<QString>& {
        auto it = neuerName.constFind(ohneKopie(roh));
        if (it == neuerName.cend()) {
            const QString g = QString::fromUtf8(roh);
            const QString kg = Lernspeicher::schluessel(g);
            std::optional<QString> neu;
            // A matching row always gets a name here, if only its own: the place is taken over
            // even when the spelling must stay.
            if (kg.size() >= kMindestlaenge && passt(kg, schluessel))
                neu = darfErsetzen(name, g) ? name : g;
            it = neuerName.insert(roh.toByteArray(), neu);
        }
        return *it;
    };
    const auto auswahl = [&](QByteArrayView roh) { return urteil(roh).has_value(); };
    std::vector<Datenbank::Werte> aenderungen;
    db->durchlaufen(wartendeSql(true), {}, auswahl, [&](const Datenbank::Leser& zeile) {
        const qint64 id = zeile.ganz(0);
        if (id == ausser)
            return;
        const QByteArrayView roh = zeile.text(1);
        const std::optional<QString>& neu = urteil(roh);
        if (!neu)
            return;
        // A row that already has this place and name is left alone, including its ort_quelle and
        // gelernt_von, and does not count as changed.
        if (Text::gleich(QString::fromUtf8(zeile.text(2)), zweig) &&
            Text::gleich(QString::fromUtf8(zeile.text(3)), ablage) &&
            Text::gleich(QString::fromUtf8(zeile.text(4)), rubrik) && Text::gleich(*neu, QString::fromUtf8(roh)))
            return;
        aenderungen.push_back({*neu, zweig, ablage, rubrik, schluessel, id});
    });
    db->stapeln(QStringLiteral("UPDATE dokumente SET gegenueber=?, zweig=?, ablage=?, rubrik=?,\n"
                               "ort_quelle='gelernt', gelernt_von=? WHERE id=?"),
                aenderungen);
    return qint64(aenderungen.size());
}

// Applies the whole memory to the waiting rows, equations first, so that the places are matched
// against the settled names. The 0 stands where merken passes the accepted document's id. The sum
// counts updates, so one row can be in it several times.
qint64 Lernspeicher::allesAnwenden() const
{
    qint64 summe = 0;
    for (const Gleichung& g : gleichungen())
        summe += namenAngleichen(g.von, g.nach, 0);
    for (const Eintrag& e : alle())
        summe += anwenden(e.schluessel, e.anzeige, e.zweig, e.ablage, e.rubrik, 0);
    return summe;
}

QList<Lernspeicher::Eintrag> Lernspeicher::alle(int* fehler) const
{
    QList<Eintrag> liste;
    int code = 0;
    // The order is more than display: vorschlag keeps the first of equal candidates, so anzeige
    // decides its last ties.
    const QString sql = QStringLiteral("SELECT * FROM gelernt ORDER BY anzahl DESC, anzeige");
    for (const auto& zeile : db->abfragen(sql, {}, code))
        liste.push_back(eintragAus(zeile));
    if (fehler)
        *fehler = code;
    return liste;
}

QList<Lernspeicher::Gleichung> Lernspeicher::gleichungen() const
{
    QList<Gleichung> liste;
    for (const auto& zeile : db->abfragen(QStringLiteral("SELECT * FROM namen ORDER BY anzahl DESC, nach"))) {
        Gleichung g;
        g.von = zeile.text(QStringLiteral("von"));
        g.nach = zeile.text(QStringLiteral("nach"));
        g.anzahl = zeile.ganz(QStringLiteral("anzahl"));
        liste.push_back(g);
    }
    return liste;
}

// Forgets the memory only. Documents that were changed by it keep their names, places and
// gelernt_von.
void Lernspeicher::leeren() const
{
    db->ausfuehren(QStringLiteral("DELETE FROM gelernt"));
    db->ausfuehren(QStringLiteral("DELETE FROM namen"));
}
