/*
 * Holds a filing profile with its defaults, turns it into JSON and back, answers questions about
 * the archive's folder structure and keeps the list of profiles on disk. Profiles are decoded key
 * by key: what cannot be read keeps its default and marks the profile as not read whole, and this
 * mark travels up through listeLesen to the save. sichern uses it to put the old bytes aside
 * before it replaces the list. The structure itself comes either from the JSON or from
 * struktureinlesen, which derives it from the folders on disk, and zerlegen maps a folder path
 * back onto it.
 */
#include "archive/Profil.h"

#include "archive/Dateien.h"
#include "archive/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

// ---------------------------------------------------------------------------
// Profile defaults

Profil::Profil()
    : id(QUuid::createUuid())
    , name(QStringLiteral("Neues Profil"))
    , mitUnterordnern(true)
    , kopieren(false)
    , namensVorlage(QStringLiteral("{datum} {gegenueber} - {titel}"))
    , pfadVorlage(QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}"))
    , auffangOrdner(QStringLiteral("prüfen"))
    , dublettenOrdner(QStringLiteral("_Dubletten"))
    , modell(QStringLiteral("qwen3:4b"))
    , modellGross(QStringLiteral("qwen3.6:27b"))
    , ocrSprache(QStringLiteral("deu"))
    , seiten(2)
    , maxZeichen(1400)
    , zweitmeinung(true)
    , rubrikAusgang(QStringLiteral("Ausgangsrechnungen"))
    , rubrikEingang(QStringLiteral("Eingangsrechnungen"))
{
}

// The capital form is what alsJson stores. idLesen takes both cases, so a list written in small
// letters is read as well.
QString Profil::idText() const
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// ---------------------------------------------------------------------------
// Equality and hashes

bool Ablageart::operator==(const Ablageart& o) const
{
    // The categories are compared position by position, so the same ones in another order make a
    // different filing kind. Text::gleich has to stay in step with the Text::hash used in qHash
    // below, or equal values would get different hashes.
    if (mitJahr != o.mitJahr || !Text::gleich(name, o.name) || rubriken.size() != o.rubriken.size())
        return false;
    for (qsizetype i = 0; i < rubriken.size(); ++i)
        if (!Text::gleich(rubriken[i], o.rubriken[i]))
            return false;
    return true;
}

bool Zweig::operator==(const Zweig& o) const
{
    return Text::gleich(name, o.name) && ablagen == o.ablagen;
}

// Takes in the same fields as the comparison, with the categories chained in their order.
size_t qHash(const Ablageart& a, size_t seed)
{
    size_t h = Text::hash(a.name, seed);
    h = qHashMulti(h, a.mitJahr);
    for (const QString& r : a.rubriken)
        h = qHashMulti(h, Text::hash(r));
    return h;
}

size_t qHash(const Zweig& z, size_t seed)
{
    // Each filing kind is mixed in by its own hash, so a new field has to be added only to the
    // comparison and hash of Ablageart.
    size_t h = Text::hash(z.name, seed);
    for (const Ablageart& a : z.ablagen)
        h = qHashMulti(h, qHash(a));
    return h;
}

// ---------------------------------------------------------------------------
// JSON form

namespace {

QJsonArray textListe(const QStringList& liste)
{
    QJsonArray a;
    for (const QString& t : liste)
        a.append(t);
    return a;
}

// An array of strings only; anything else gives no value.
std::optional<QStringList> textListeLesen(const QJsonValue& wert)
{
    // All or nothing: one element that is no string refuses the whole list, so that a shortened
    // list does not pass for the stored one.
    if (!wert.isArray())
        return std::nullopt;
    QStringList liste;
    for (const QJsonValue& v : wert.toArray()) {
        if (!v.isString())
            return std::nullopt;
        liste.append(v.toString());
    }
    return liste;
}

// A JSON integer number (a fraction or exponent form is no integer).
std::optional<qint64> ganzzahlLesen(const QJsonValue& wert)
{
    // QJsonValue calls every number a double; the variant's type tells whether it was held as an
    // integer. 2 is taken, 2.5 is not, where a plain conversion would fall back to a default
    // value.
    if (!wert.isDouble() || wert.toVariant().typeId() != QMetaType::LongLong)
        return std::nullopt;
    return wert.toInteger();
}

// Only the plain 8-4-4-4-12 hex form: the id names a database file, so it
// must never carry anything else (no braces, no path characters).
std::optional<QUuid> idLesen(const QJsonValue& wert)
{
    if (!wert.isString())
        return std::nullopt;
    const QString text = wert.toString();
    // With 36 characters and dashes at positions 8, 13, 18 and 23, the groups of 8, 4, 4, 4 and 12
    // hex digits are fixed. The check comes before QUuid::fromString, which also takes forms with
    // braces.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

// One key of the tolerant profile decoding: absent keeps the default
// silently; present but not decodable keeps the default and marks the
// profile as not read whole.
template <typename T, typename Leser>
void feldLesen(const QJsonObject& objekt, const char* schluessel, T& feld, bool& ganz, Leser leser)
{
    // T is deduced from the field, so the reader handed in has to return an optional of exactly
    // the field's type.
    const QString key = QString::fromLatin1(schluessel);
    if (!objekt.contains(key))
        return;
    // The field is touched only after the reader has succeeded, so a failed key cannot leave it
    // half filled.
    const std::optional<T> wert = leser(objekt.value(key));
    if (wert)
        feld = *wert;
    else
        ganz = false;
}

std::optional<QString> textLesen(const QJsonValue& wert)
{
    if (!wert.isString())
        return std::nullopt;
    return wert.toString();
}

// No conversion takes place: a 1 or the text "true" is refused and the default stays.
std::optional<bool> wahrheitLesen(const QJsonValue& wert)
{
    if (!wert.isBool())
        return std::nullopt;
    return wert.toBool();
}

// One branch that cannot be decoded refuses the whole list. feldLesen then keeps the profile's
// default list and marks the profile, instead of showing a structure with a branch missing.
std::optional<QList<Zweig>> zweigeLesen(const QJsonValue& wert)
{
    if (!wert.isArray())
        return std::nullopt;
    QList<Zweig> zweige;
    for (const QJsonValue& v : wert.toArray()) {
        std::optional<Zweig> z = Zweig::ausJson(v);
        if (!z)
            return std::nullopt;
        zweige.append(std::move(*z));
    }
    return zweige;
}

} // namespace

QJsonObject Ablageart::alsJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("mitJahr"), mitJahr);
    o.insert(QStringLiteral("rubriken"), textListe(rubriken));
    return o;
}

// Stricter than the profile itself: name, mitJahr and rubriken must all be there with the right
// type. A missing key reads as an undefined value and fails the same checks.
std::optional<Ablageart> Ablageart::ausJson(const QJsonValue& wert)
{
    if (!wert.isObject())
        return std::nullopt;
    const QJsonObject o = wert.toObject();
    const QJsonValue n = o.value(QStringLiteral("name"));
    const QJsonValue j = o.value(QStringLiteral("mitJahr"));
    const std::optional<QStringList> r = textListeLesen(o.value(QStringLiteral("rubriken")));
    if (!n.isString() || !j.isBool() || !r)
        return std::nullopt;
    Ablageart a;
    a.name = n.toString();
    a.mitJahr = j.toBool();
    a.rubriken = *r;
    return a;
}

QJsonObject Zweig::alsJson() const
{
    QJsonArray liste;
    for (const Ablageart& a : ablagen)
        liste.append(a.alsJson());
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("ablagen"), liste);
    return o;
}

// A branch is only as readable as its filing kinds: the first one that fails gives no value for
// the whole branch. An empty ablagen array is accepted.
std::optional<Zweig> Zweig::ausJson(const QJsonValue& wert)
{
    if (!wert.isObject())
        return std::nullopt;
    const QJsonObject o = wert.toObject();
    const QJsonValue n = o.value(QStringLiteral("name"));
    const QJsonValue l = o.value(QStringLiteral("ablagen"));
    if (!n.isString() || !l.isArray())
        return std::nullopt;
    Zweig z;
    z.name = n.toString();
    for (const QJsonValue& v : l.toArray()) {
        std::optional<Ablageart> a = Ablageart::ausJson(v);
        if (!a)
            return std::nullopt;
        z.ablagen.append(std::move(*a));
    }
    return z;
}

// The key names have to match those in ausJson. A key written here but not read there would come
// back as the default, and the next save would store that default over the value.
QJsonObject Profil::alsJson() const
{
    QJsonArray zweigListe;
    for (const Zweig& z : zweige)
        zweigListe.append(z.alsJson());
    QJsonObject o;
    o.insert(QStringLiteral("id"), idText());
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("quelle"), quelle);
    o.insert(QStringLiteral("mitUnterordnern"), mitUnterordnern);
    o.insert(QStringLiteral("ausnahmen"), textListe(ausnahmen));
    o.insert(QStringLiteral("zielWurzel"), zielWurzel);
    o.insert(QStringLiteral("kopieren"), kopieren);
    o.insert(QStringLiteral("protokollOrdner"), protokollOrdner);
    o.insert(QStringLiteral("namensVorlage"), namensVorlage);
    o.insert(QStringLiteral("pfadVorlage"), pfadVorlage);
    o.insert(QStringLiteral("auffangOrdner"), auffangOrdner);
    o.insert(QStringLiteral("dublettenOrdner"), dublettenOrdner);
    o.insert(QStringLiteral("zweige"), zweigListe);
    o.insert(QStringLiteral("eigentuemer"), eigentuemer);
    o.insert(QStringLiteral("modell"), modell);
    o.insert(QStringLiteral("modellGross"), modellGross);
    o.insert(QStringLiteral("ocrSprache"), ocrSprache);
    o.insert(QStringLiteral("seiten"), seiten);
    o.insert(QStringLiteral("maxZeichen"), maxZeichen);
    o.insert(QStringLiteral("zweitmeinung"), zweitmeinung);
    o.insert(QStringLiteral("eigeneAnschriften"), textListe(eigeneAnschriften));
    o.insert(QStringLiteral("eigeneNamen"), textListe(eigeneNamen));
    o.insert(QStringLiteral("rubrikAusgang"), rubrikAusgang);
    o.insert(QStringLiteral("rubrikEingang"), rubrikEingang);
    return o;
}

// Starts from a fresh profile, which has the defaults and a new random id, and overwrites what the
// object holds. An object with just a "name" therefore counts as read whole but carries an id it
// never had; listeLesen looks for that case separately.
Profil Profil::ausJson(const QJsonObject& o, bool* ganzGelesen)
{
    Profil p;
    bool ganz = true;
    feldLesen(o, "id", p.id, ganz, idLesen);
    feldLesen(o, "name", p.name, ganz, textLesen);
    feldLesen(o, "quelle", p.quelle, ganz, textLesen);
    feldLesen(o, "mitUnterordnern", p.mitUnterordnern, ganz, wahrheitLesen);
    feldLesen(o, "ausnahmen", p.ausnahmen, ganz, textListeLesen);
    feldLesen(o, "zielWurzel", p.zielWurzel, ganz, textLesen);
    feldLesen(o, "kopieren", p.kopieren, ganz, wahrheitLesen);
    feldLesen(o, "protokollOrdner", p.protokollOrdner, ganz, textLesen);
    feldLesen(o, "namensVorlage", p.namensVorlage, ganz, textLesen);
    feldLesen(o, "pfadVorlage", p.pfadVorlage, ganz, textLesen);
    feldLesen(o, "auffangOrdner", p.auffangOrdner, ganz, textLesen);
    feldLesen(o, "dublettenOrdner", p.dublettenOrdner, ganz, textLesen);
    feldLesen(o, "zweige", p.zweige, ganz, zweigeLesen);
    feldLesen(o, "eigentuemer", p.eigentuemer, ganz, textLesen);
    feldLesen(o, "modell", p.modell, ganz, textLesen);
    feldLesen(o, "modellGross", p.modellGross, ganz, textLesen);
    feldLesen(o, "ocrSprache", p.ocrSprache, ganz, textLesen);
    feldLesen(o, "seiten", p.seiten, ganz, ganzzahlLesen);
    feldLesen(o, "maxZeichen", p.maxZeichen, ganz, ganzzahlLesen);
    feldLesen(o, "zweitmeinung", p.zweitmeinung, ganz, wahrheitLesen);
    feldLesen(o, "eigeneAnschriften", p.eigeneAnschriften, ganz, textListeLesen);
    feldLesen(o, "eigeneNamen", p.eigeneNamen, ganz, textListeLesen);
    feldLesen(o, "rubrikAusgang", p.rubrikAusgang, ganz, textLesen);
    feldLesen(o, "rubrikEingang", p.rubrikEingang, ganz, textLesen);
    // The caller may pass null when it does not need to know whether a key was refused.
    if (ganzGelesen)
        *ganzGelesen = ganz;
    return p;
}

// ---------------------------------------------------------------------------
// Lookups

namespace {

// Exactly four characters, each numeric (any script's digits, not only ASCII).
bool istJahr(const QString& name)
{
    // Counted in code points rather than QChar units, so that a digit stored as a surrogate pair
    // is one character. "2024" is a year, "2024a" and "24" are not.
    const QList<uint> zeichen = name.toUcs4();
    if (zeichen.size() != 4)
        return false;
    for (uint c : zeichen)
        if (!Text::istNumerisch(static_cast<char32_t>(c)))
            return false;
    return true;
}

// The rest equals the category or continues below it at a "/".
bool passtZu(const QString& rest, const QString& rubrik)
{
    // The "/" keeps whole folder names together: the category "Bank" fits "Bank" and "Bank/Giro"
    // but not "Bankhaus". Only the category is normalised here; `rest` has to arrive in NFC, as
    // zerlegen passes it.
    const QString r = Text::nfc(rubrik);
    return rest == r || rest.startsWith(r + u'/');
}

} // namespace

// Gives a copy of the first branch with this name, so changing the result does not change the
// profile.
std::optional<Zweig> Profil::zweig(const QString& name) const
{
    for (const Zweig& z : zweige)
        if (Text::gleich(z.name, name))
            return z;
    return std::nullopt;
}

// Searches only inside the named branch, because the same filing kind may stand under several
// branches.
std::optional<Ablageart> Profil::ablageart(const QString& zweigName, const QString& ablageName) const
{
    const std::optional<Zweig> z = zweig(zweigName);
    if (!z)
        return std::nullopt;
    for (const Ablageart& a : z->ablagen)
        if (Text::gleich(a.name, ablageName))
            return a;
    return std::nullopt;
}

// Splits a folder path relative to the archive into branch, filing kind, category and year. The
// names in the result are the profile's own spellings, and only the year is taken from the path.
// No value means that the path does not fit the structure or ends before a category.
std::optional<Profil::Zerlegung> Profil::zerlegen(const QString& relativerOrdner) const
{
    // Empty parts are skipped, so leading, doubled or trailing slashes do not shift the levels.
    const QStringList teile = Text::nfc(relativerOrdner).split(u'/', Qt::SkipEmptyParts);
    if (teile.size() < 2)
        return std::nullopt;
    const std::optional<Zweig> z = zweig(teile[0]);
    if (!z || z->ablagen.isEmpty())
        return std::nullopt;
    // Points into the local copy `z`, not into the profile, and so must not outlive this call.
    const Ablageart* art = nullptr;
    for (const Ablageart& a : z->ablagen) {
        if (Text::gleich(a.name, teile[1])) {
            art = &a;
            break;
        }
    }
    if (!art)
        return std::nullopt;

    // Without a year level, everything after the second part is the category and may span several
    // folders.
    if (!art->mitJahr) {
        const QString rest = teile.mid(2).join(u'/');
        if (rest.isEmpty())
            return std::nullopt;
        const QString* beste = nullptr;
        qsizetype besteLaenge = -1;
        for (const QString& r : art->rubriken) {
            if (!passtZu(rest, r))
                continue;
            const qsizetype laenge = Text::graphemAnzahl(Text::nfc(r));
            // The longest fitting category wins, the first one on a tie. For
            // "Privat/Konten/Bank/Giro/Alt" the rest is "Bank/Giro/Alt"; both "Bank" (4) and
            // "Bank/Giro" (9) fit, and "Bank/Giro" is taken.
            if (laenge > besteLaenge) {
                beste = &r;
                besteLaenge = laenge;
            }
        }
        if (!beste)
            return std::nullopt;
        return Zerlegung{z->name, art->name, *beste, QString()};
    }

    // With a year level the path needs branch, kind, year and at least one category folder.
    // "Privat/Steuer/2023/Bescheide/Alt" gives the year "2023" and the category "Bescheide";
    // "Privat/Steuer/2023" alone gives no value.
    if (teile.size() < 4 || !istJahr(teile[2]))
        return std::nullopt;
    const QString rest = teile.mid(3).join(u'/');
    // Here the first fitting category in the profile's order is taken, without comparing lengths.
    for (const QString& r : art->rubriken)
        if (passtZu(rest, r))
            return Zerlegung{z->name, art->name, r, teile[2]};
    return std::nullopt;
}

// Turns a chosen folder into the text of an exclusion rule. With the source "/Scans", the folder
// "/Scans/Privat/Alt" gives "Privat/Alt", the source itself gives the empty text, and a folder
// outside gives just its last name.
QString Profil::regelFuer(const QString& ordner) const
{
    const QString gewaehlt = Text::nfc(QDir::cleanPath(ordner));
    if (!quelle.isEmpty()) {
        // Both sides are cleaned and brought to NFC in the same way, since the comparison below is
        // one of plain characters.
        const QString basis = Text::nfc(QDir::cleanPath(quelle));
        if (gewaehlt == basis)
            return QString();
        // The file-system root already ends with its "/".
        const QString praefix = basis.endsWith(u'/') ? basis : basis + u'/';
        // The prefix ends with "/", so "/Scans2" does not count as lying below "/Scans" and gets
        // the rule "Scans2".
        if (gewaehlt.startsWith(praefix) && gewaehlt.size() > praefix.size())
            return gewaehlt.mid(praefix.size());
    }
    return Text::nfc(QFileInfo(gewaehlt).fileName());
}

// Collects the texts that mark the profile's owner: from each address the part before the first
// comma, then the own names as entered. From "Musterweg 5, 12345 Musterstadt" only the street part
// is used.
QStringList Profil::eigenkennungen() const
{
    QStringList kandidaten;
    for (const QString& anschrift : eigeneAnschriften) {
        const QStringList teile = anschrift.split(u',', Qt::SkipEmptyParts);
        if (!teile.isEmpty())
            kandidaten.append(Text::ohneLeerzeichen(teile.first()));
    }
    kandidaten.append(eigeneNamen);
    QStringList ergebnis;
    // Length is counted in visible characters, and one or two are too few to serve as a mark. This
    // also drops empty names and addresses whose first part is blank.
    for (const QString& k : kandidaten)
        if (Text::graphemAnzahl(k) > 2)
            ergebnis.append(k);
    return ergebnis;
}

// An absolute folder is used as it stands, even without a target root. A relative one needs the
// root and gives no value when the root is not set.
std::optional<QString> Profil::protokollURL() const
{
    if (QDir::isAbsolutePath(protokollOrdner))
        return protokollOrdner;
    if (zielWurzel.isEmpty())
        return std::nullopt;
    // A name that could lead out of the root is replaced by the default. Its leading "_" matters
    // too: struktureinlesen skips such folders, so the protocols do not show up as a branch.
    const QString name = innenName(protokollOrdner) ? protokollOrdner : QStringLiteral("_Protokolle");
    return QDir(zielWurzel).filePath(name);
}

// True for a relative name that stays below the folder it is joined to. "a/b" passes; "../a",
// "a/./b", "a//b" and "a/" do not, the last two because splitting them leaves an empty part.
bool Profil::innenName(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return false;
    const QStringList teile = name.split(QLatin1Char('/'));
    return std::none_of(teile.begin(), teile.end(),
                        [](const QString& teil) { return teil.isEmpty() || teil == u"." || teil == u".."; });
}

// An unsuitable setting is left as it is in the profile; only the name handed out falls back to
// the one a new profile has.
QString Profil::auffangName() const
{
    return innenName(auffangOrdner) ? auffangOrdner : Profil().auffangOrdner;
}

// The same rule as for auffangName, with the default folder for duplicates.
QString Profil::dublettenName() const
{
    return innenName(dublettenOrdner) ? dublettenOrdner : Profil().dublettenOrdner;
}

// ---------------------------------------------------------------------------
// Reading the archive structure

namespace {

// The visible subfolders of a folder (symlinked folders included), in
// code-point order of their NFC names; none when it cannot be listed.
QFileInfoList unterordner(const QString& pfad)
{
    if (pfad.isEmpty()) // QDir would list the working directory
        return {};
    QFileInfoList liste = QDir(pfad).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    liste.removeIf([](const QFileInfo& i) { return i.fileName().startsWith(u'.') || i.isHidden(); });
    // The directory is listed unsorted and ordered here, so that the order does not depend on the
    // file system or the locale.
    std::sort(liste.begin(), liste.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = Text::vergleichen(a.fileName(), b.fileName());
        if (c != 0)
            return c < 0;
        // Two spellings of one name on disk: keep a fixed order.
        return a.fileName().toUcs4() < b.fileName().toUcs4();
    });
    return liste;
}

// The comparison key under which spellings of one category are merged:
// lower case, umlauts folded, and only a-z, 0-9, "/" and the letters and
// digits of scripts other than Latin kept.
QString schluessel(const QString& name)
{
    // "Kfz-Steuer" and "KFZ Steuer" both become "kfzsteuer" and count as one category. The "/" is
    // kept so that "Auto/Steuer" and "Autosteuer" remain two.
    const QString gefaltet = Text::umlauteFalten(name.toLower());
    QString k;
    k.reserve(gefaltet.size());
    for (const char32_t c : gefaltet.toUcs4())
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'/' || Text::istFremdschriftlich(c))
            k += QStringView(QChar::fromUcs4(c));
    return k;
}

bool mitUmlaut(const QString& name)
{
    // These are single composed characters. A decomposed umlaut would not be found, so the name
    // has to be in NFC, as vereinheitlichen passes it.
    static const QString umlaute = QStringLiteral("äöüÄÖÜß");
    for (const QChar c : name)
        if (umlaute.contains(c))
            return true;
    return false;
}

} // namespace

// Merges the spellings of one category and keeps one name for each, preferring one with an umlaut.
// The result does not depend on the order of the input, which matters because struktureinlesen
// passes the elements of a QSet.
QStringList Profil::vereinheitlichen(const QStringList& namen)
{
    QStringList sortiert;
    sortiert.reserve(namen.size());
    for (const QString& n : namen)
        sortiert.append(Text::nfc(n));
    std::sort(sortiert.begin(), sortiert.end(), Text::kleiner);

    // std::unique removes only neighbours, so the sort has to come first. Afterwards names that
    // were the same but for their normal form are down to one.
    sortiert.erase(std::unique(sortiert.begin(), sortiert.end()), sortiert.end());

    QStringList ergebnis;
    QHash<QString, qsizetype> jeSchluessel; // key -> its name in ergebnis
    for (const QString& n : sortiert) {
        const QString k = schluessel(n);
        // A name with nothing left in its key (only symbols, say) shares
        // no spelling with another: it is never merged.
        if (k.isEmpty()) {
            ergebnis.append(n);
            continue;
        }
        const auto it = jeSchluessel.constFind(k);
        if (it == jeSchluessel.cend()) {
            // The position in the result is stored, not a reference, because appending to the list
            // may move its elements.
            jeSchluessel.insert(k, ergebnis.size());
            ergebnis.append(n);
        } else if (mitUmlaut(n) && !mitUmlaut(ergebnis[*it])) {
            ergebnis[*it] = n;
        }
    }
    // Sorted again because a replacement puts another spelling at the old position, which can
    // break the order.
    std::sort(ergebnis.begin(), ergebnis.end(), Text::kleiner);
    return ergebnis;
}

// Tells whether a folder is the file-system root or lies in one of the system's virtual trees,
// where reading a structure makes no sense. The empty path is not refused here; struktureinlesen
// gets no folders for it and ends with an empty list.
bool Profil::wurzelUngeeignet(const QString& ziel)
{
    if (ziel.isEmpty())
        return false;
    const QFileInfo info(ziel);
    // Symbolic links are resolved first, so a link to "/" is recognised. The canonical path is
    // empty when the folder does not exist; then the cleaned absolute path is judged instead.
    const QString echt = info.canonicalFilePath();
    const QString pfad = echt.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : echt;
    if (pfad == u"/")
        return true;
    // Compared at a whole folder name: "/proc/1" is refused, "/process" is not.
    for (const QLatin1String system : {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (pfad == system || pfad.startsWith(system + u'/'))
            return true;
    return false;
}

// Reads the first level as branches, the second as filing kinds and what lies below as years or
// categories. `tiefe` matters only without years: below 2 just the direct subfolders become
// categories, from 2 on their subfolders too.
QList<Zweig> Profil::struktureinlesen(const QString& ziel, int tiefe)
{
    QList<Zweig> zweige;
    if (wurzelUngeeignet(ziel))
        return zweige;
    for (const QFileInfo& zInfo : unterordner(ziel)) {
        const QString n = Text::nfc(zInfo.fileName());
        // Folders with a leading "_", such as the default ones for duplicates and protocols, and
        // the inbox are no branches of the archive.
        if (n.startsWith(u'_') || n == QStringLiteral("Inbox"))
            continue;
        Zweig zweig;
        zweig.name = n;
        for (const QFileInfo& aInfo : unterordner(zInfo.filePath())) {
            const QString m = Text::nfc(aInfo.fileName());
            const QString klein = m.toLower();
            // The catch-all folder for documents to be checked is no filing kind. Both spellings
            // are compared in lower case.
            if (klein == QStringLiteral("prüfen") || klein == QStringLiteral("prufen"))
                continue;
            const QFileInfoList kinder = unterordner(aInfo.filePath());
            // A single year folder is enough to make the filing kind one with years. Its other
            // subfolders are then not read as categories.
            QFileInfoList jahre;
            for (const QFileInfo& k : kinder)
                if (istJahr(k.fileName()))
                    jahre.append(k);

            // A set, because the same category usually stands in several years: "2022/Rechnungen"
            // and "2023/Rechnungen" give "Rechnungen" once.
            QSet<QString> rubriken;
            if (jahre.isEmpty()) {
                for (const QFileInfo& c : kinder) {
                    const QString cName = Text::nfc(c.fileName());
                    rubriken.insert(cName);
                    if (tiefe < 2)
                        continue;
                    // The second level is added beside the first, not in its place: "Bank" with
                    // the subfolder "Giro" gives "Bank" and "Bank/Giro". zerlegen then picks the
                    // longer one for paths below it.
                    for (const QFileInfo& g : unterordner(c.filePath()))
                        if (g.fileName() != QStringLiteral("Fotos"))
                            rubriken.insert(cName + u'/' + Text::nfc(g.fileName()));
                }
            } else {
                for (const QFileInfo& j : jahre)
                    for (const QFileInfo& r : unterordner(j.filePath()))
                        rubriken.insert(Text::nfc(r.fileName()));
            }
            Ablageart art;
            art.name = m;
            art.mitJahr = !jahre.isEmpty();
            art.rubriken = vereinheitlichen(QStringList(rubriken.begin(), rubriken.end()));
            zweig.ablagen.append(std::move(art));
        }
        // A branch without any filing kind is left out, as zerlegen could not place anything in
        // it. A filing kind without categories is kept.
        if (!zweig.ablagen.isEmpty())
            zweige.append(std::move(zweig));
    }
    return zweige;
}

// ---------------------------------------------------------------------------
// Program folder

namespace {

// An entry of any kind (a dangling symlink included) stands at the path.
bool eintragDa(const QString& pfad)
{
    // QFileInfo::exists follows a link and is false when its target is missing, so the link itself
    // has to be asked for as well.
    const QFileInfo info(pfad);
    return info.exists() || info.isSymLink();
}

// Asking for the path already has an effect: ordner() creates the program folder or renames an old
// one if needed.
QString listenDatei()
{
    return QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json"));
}

// The one reading rule of the list. *ganz becomes false when the bytes were
// not taken over whole: not JSON, not an array, an element that is no
// object (each of these gives the empty list), or a profile with a key that
// did not decode. *ohneId (when given) becomes true when a profile has no
// readable id and so was given a new one.
QList<Profil> listeLesen(const QByteArray& inhalt, bool* ganz, bool* ohneId = nullptr)
{
    *ganz = true;
    if (ohneId)
        *ohneId = false;
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(inhalt, &fehler);
    // The flag is what separates a broken file from a stored empty list: both give no profiles,
    // but only the broken one clears it.
    if (fehler.error != QJsonParseError::NoError || !doc.isArray()) {
        *ganz = false;
        return {};
    }
    QList<Profil> profile;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) {
            *ganz = false;
            return {};
        }
        bool profilGanz = true;
        // A refused key does not drop the profile. It is used with the default in that place, and
        // the flag makes sure the original bytes are kept before the next save.
        profile.append(Profil::ausJson(v.toObject(), &profilGanz));
        // Asked of the raw value, since ausJson has already filled in a new id and a missing one
        // does not clear the flag.
        if (ohneId && !idLesen(v.toObject().value(QStringLiteral("id"))))
            *ohneId = true;
        if (!profilGanz)
            *ganz = false;
    }
    return profile;
}

// Writes bytes by atomic replacement; false when anything failed.
bool atomarSchreiben(const QString& pfad, const QByteArray& inhalt)
{
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit. Up to
    // then the stored list is untouched, so a failure leaves it complete.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        return false;
    if (datei.write(inhalt) != inhalt.size()) {
        datei.cancelWriting();
        return false;
    }
    return datei.commit();
}

// Before a save replaces the stored list: keeps the old bytes beside it when
// they were not read whole. False when the old file must stay as it is
// (it cannot be read, or its copy cannot be written).
bool altesBewahren(const QString& pfad, const QList<Profil>& neu)
{
    // Nothing stands there yet, so nothing can be lost and the save may go on.
    if (!eintragDa(pfad))
        return true;
    QByteArray inhalt;
    try {
        inhalt = Dateien::regulaerLesen(pfad);
    } catch (const Datenbank::Fehler&) {
        return false;
    }
    bool ganz = true;
    // Read again from disk rather than taken from the last load, because the file may have changed
    // since.
    const QList<Profil> gespeichert = listeLesen(inhalt, &ganz);
    // A stored profile missing from the new list was never loaded (the file
    // was unreadable when the program started, or was edited meanwhile):
    // its bytes are kept as well.
    const bool allesDabei = std::all_of(gespeichert.begin(), gespeichert.end(), [&](const Profil& alt) {
        // Only the ids are compared. A profile that was removed deliberately therefore also leads
        // to a copy, and so does one stored without a readable id, as it gets a different new id
        // on each reading.
        return std::any_of(neu.begin(), neu.end(), [&](const Profil& p) { return p.id == alt.id; });
    });
    if (ganz && allesDabei)
        return true;
    // The name comes from the content, the first 12 hex digits of its hash. The same bytes lead to
    // the same copy, so repeated saves do not pile up files.
    const QString kennung = QString::fromLatin1(
        QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex().left(12));
    const QString kopie = pfad + QStringLiteral(".ungelesen-") + kennung;
    // An entry of that name is taken as the copy of these bytes and is not written again.
    if (eintragDa(kopie))
        return true;
    return atomarSchreiben(kopie, inhalt);
}

} // namespace

namespace Profilspeicher {

// Gives the program's data folder, taking over a folder with an older name and creating a missing
// one. When the platform names no absolute location, ".local/share" in the home directory is used.
QString ordner()
{
    QString basis = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (basis.isEmpty() || QDir::isRelativePath(basis))
        basis = QDir::homePath() + QStringLiteral("/.local/share");
    basis = QDir::cleanPath(basis);
    const QDir basisOrdner(basis);
    const QString programm = basisOrdner.filePath(QStringLiteral("Quillo"));

    // The takeover happens only while nothing stands under the present name, so an existing folder
    // is never replaced by an old one.
    if (!eintragDa(programm)) {
        // An earlier version of the program kept its folder under another name.
        for (const QString& alt : {QStringLiteral("Fennick"), QStringLiteral("Ablage")}) {
            const QString altPfad = basisOrdner.filePath(alt);
            // A plain file with an old name is passed over. Only the first folder found is
            // renamed, in the order of the list.
            if (!QFileInfo(altPfad).isDir())
                continue;
            QDir(basis).rename(alt, QStringLiteral("Quillo"));
            break;
        }
    }
    // Does nothing when the folder is there already, for instance after the rename.
    QDir().mkpath(programm);
    return programm;
}

// Returns the stored profiles. A missing or unreadable file gives the empty list and no error, so
// the caller cannot tell it from a list without profiles; altesBewahren makes up for this at the
// next save.
QList<Profil> laden()
{
    QByteArray inhalt;
    try {
        inhalt = Dateien::regulaerLesen(listenDatei());
    } catch (const Datenbank::Fehler&) {
        return {};
    }
    bool ganz = true;
    bool ohneId = false;
    const QList<Profil> profile = listeLesen(inhalt, &ganz, &ohneId);
    // A profile written by hand may come without an id. The one it got here
    // names its database, so it is stored at once: otherwise every start
    // would open another, empty database.
    if (ohneId)
        sichern(profile);
    return profile;
}

// Replaces the whole list, so the caller has to pass all profiles and not just the changed one.
void sichern(const QList<Profil>& profile)
{
    QJsonArray liste;
    for (const Profil& p : profile)
        liste.append(p.alsJson());
    const QByteArray text = Text::jsonMitSchraegstrich(QJsonDocument(liste), QJsonDocument::Indented);

    const QString pfad = listenDatei();
    // Must come before the write, as the old bytes are gone afterwards. When they can neither be
    // read nor copied, the stored list stays and the new one is not written.
    if (!altesBewahren(pfad, profile))
        return;
    atomarSchreiben(pfad, text);
}

} // namespace Profilspeicher
