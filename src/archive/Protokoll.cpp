#include "archive/Protokoll.h"

#include "archive/Absicht.h"
#include "archive/Dateien.h"
#include "archive/Dokument.h"
#include "archive/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>
#include <QSysInfo>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kArt = QStringLiteral("art");
const QString kZeit = QStringLiteral("zeit");

bool textFeld(const QJsonObject& o, const QString& schluessel, QString& ziel)
{
    const QJsonValue v = o.value(schluessel);
    if (!v.isString())
        return false;
    ziel = v.toString();
    return true;
}

bool wahrheitFeld(const QJsonObject& o, const QString& schluessel, bool& ziel)
{
    const QJsonValue v = o.value(schluessel);
    if (!v.isBool())
        return false;
    ziel = v.toBool();
    return true;
}

// A JSON integer: a number without fraction that fits 64 bits.
bool ganzFeld(const QJsonObject& o, const QString& schluessel, qint64& ziel)
{
    const QJsonValue v = o.value(schluessel);
    if (!v.isDouble())
        return false;
    const QVariant roh = v.toVariant();
    if (roh.typeId() == QMetaType::LongLong) {
        ziel = roh.toLongLong();
        return true;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
        return false;
    ziel = static_cast<qint64>(d);
    return true;
}

// The lines of a protocol file, empty ones dropped; nothing when the file
// cannot be read or is not valid UTF-8.
std::optional<QStringList> zeilenLesen(const QString& datei)
{
    QByteArray roh;
    try {
        roh = Dateien::regulaerLesen(datei);
    } catch (const Datenbank::Fehler&) {
        return std::nullopt;
    }
    QStringDecoder dekodierer(QStringDecoder::Utf8);
    const QString text = dekodierer(roh);
    if (dekodierer.hasError())
        return std::nullopt;
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<QJsonObject> objekt(const QString& zeile)
{
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(zeile.toUtf8(), &fehler);
    if (fehler.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// ---------------------------------------------------------------------------
// Records

QJsonObject Protokollkopf::json() const
{
    QJsonObject o;
    o.insert(kArt, art);
    o.insert(kZeit, zeit);
    o.insert(QStringLiteral("profil"), profil);
    o.insert(QStringLiteral("quelle"), quelle);
    o.insert(QStringLiteral("ziel"), ziel);
    o.insert(QStringLiteral("kopieren"), kopieren);
    o.insert(QStringLiteral("namensVorlage"), namensVorlage);
    o.insert(QStringLiteral("pfadVorlage"), pfadVorlage);
    o.insert(QStringLiteral("rechner"), rechner);
    return o;
}

std::optional<Protokollkopf> Protokollkopf::ausJson(const QJsonObject& o)
{
    Protokollkopf k;
    if (textFeld(o, kArt, k.art) && textFeld(o, kZeit, k.zeit) && textFeld(o, QStringLiteral("profil"), k.profil) &&
        textFeld(o, QStringLiteral("quelle"), k.quelle) && textFeld(o, QStringLiteral("ziel"), k.ziel) &&
        wahrheitFeld(o, QStringLiteral("kopieren"), k.kopieren) &&
        textFeld(o, QStringLiteral("namensVorlage"), k.namensVorlage) &&
        textFeld(o, QStringLiteral("pfadVorlage"), k.pfadVorlage) && textFeld(o, QStringLiteral("rechner"), k.rechner))
        return k;
    return std::nullopt;
}

QJsonObject Protokollzeile::json() const
{
    QJsonObject o;
    o.insert(kArt, art);
    o.insert(kZeit, zeit);
    o.insert(QStringLiteral("aktion"), aktion);
    o.insert(QStringLiteral("dokument"), dokument);
    o.insert(QStringLiteral("von"), von);
    o.insert(QStringLiteral("nach"), nach);
    o.insert(QStringLiteral("altStatus"), altStatus);
    o.insert(QStringLiteral("kopiert"), kopiert);
    return o;
}

std::optional<Protokollzeile> Protokollzeile::ausJson(const QJsonObject& o)
{
    Protokollzeile z;
    if (textFeld(o, kArt, z.art) && textFeld(o, kZeit, z.zeit) && textFeld(o, QStringLiteral("aktion"), z.aktion) &&
        ganzFeld(o, QStringLiteral("dokument"), z.dokument) && textFeld(o, QStringLiteral("von"), z.von) &&
        textFeld(o, QStringLiteral("nach"), z.nach) && textFeld(o, QStringLiteral("altStatus"), z.altStatus) &&
        wahrheitFeld(o, QStringLiteral("kopiert"), z.kopiert))
        return z;
    return std::nullopt;
}

QString Protokollzeile::zeitKurz() const
{
    // Only the strict internet form: date, "T", time to the second, then "Z"
    // or an offset. QDateTime alone accepts far more than that.
    static const QRegularExpression form = Text::regex(QStringLiteral(
        "\\A[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"
        "(Z|[+-]([01][0-9]|2[0-3]):[0-5][0-9])\\z"));
    if (!form.match(zeit).hasMatch())
        return zeit;
    const QDateTime punkt = QDateTime::fromString(zeit, Qt::ISODate);
    if (!punkt.isValid())
        return zeit;
    return punkt.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

size_t qHash(const Protokollzeile& z, size_t seed)
{
    QtPrivate::QHashCombine h;
    seed = h(seed, z.art);
    seed = h(seed, z.zeit);
    seed = h(seed, z.aktion);
    seed = h(seed, z.dokument);
    seed = h(seed, z.von);
    seed = h(seed, z.nach);
    seed = h(seed, z.altStatus);
    seed = h(seed, z.kopiert);
    return seed;
}

// ---------------------------------------------------------------------------
// The book

std::shared_ptr<Protokollbuch> Protokollbuch::anlegen(const QString& ordner, const Profil& profil, QString* grund,
                                                     const std::function<QString(const QString&)>& vorher)
{
    const auto ohneBuch = [grund](const QString& warum) {
        if (grund)
            *grund = warum;
        return std::shared_ptr<Protokollbuch>();
    };
    QString aufDisk;
    try {
        aufDisk = Dateien::ordnerAnlegen(ordner);
    } catch (const Datenbank::Fehler& f) {
        return ohneBuch(f.text());
    }
    const QDateTime jetzt = QDateTime::currentDateTime();
    const QString stamm = QStringLiteral("Protokoll ") + jetzt.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    // Two sessions in the same second: the next free number, never an
    // existing file.
    QString datei;
    for (int n = 1; n <= 10000 && datei.isEmpty(); ++n) {
        const QString name = stamm + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".jsonl");
        const QString pfad = QDir(aufDisk).filePath(name);
        if (Dateien::belegt(pfad))
            continue;
        if (vorher) {
            if (const QString nein = vorher(pfad); !nein.isEmpty())
                return ohneBuch(nein);
        }
        try {
            if (Dateien::anlegen(pfad, QByteArray()))
                datei = pfad;
        } catch (const Datenbank::Fehler& f) {
            return ohneBuch(f.text());
        }
    }
    if (datei.isEmpty())
        return ohneBuch(QStringLiteral("Kein freier Name für ein Protokoll in ") + aufDisk);

    auto buch = std::make_shared<Protokollbuch>(datei);
    Protokollkopf kopf;
    kopf.zeit = Text::isoZeit(jetzt);
    kopf.profil = profil.name;
    kopf.quelle = profil.quelle;
    kopf.ziel = profil.zielWurzel;
    kopf.kopieren = profil.kopieren;
    kopf.namensVorlage = profil.namensVorlage;
    kopf.pfadVorlage = profil.pfadVorlage;
    kopf.rechner = QSysInfo::machineHostName();
    try {
        buch->anhaengen(kopf);
    } catch (const Datenbank::Fehler& f) {
        // A file without its header names no folders and could never be
        // rolled back: it goes, and there is no book.
        try {
            Dateien::entfernen(datei);
        } catch (const Datenbank::Fehler&) {
        }
        return ohneBuch(f.text());
    }
    return buch;
}

void Protokollbuch::anhaengen(const Protokollkopf& kopf) { zeileSchreiben(kopf.json()); }

void Protokollbuch::anhaengen(const Protokollzeile& zeile) { zeileSchreiben(zeile.json()); }

void Protokollbuch::zeileSchreiben(const QJsonObject& o)
{
    QByteArray zeile = Text::jsonMitSchraegstrich(QJsonDocument(o), QJsonDocument::Compact);
    if (zeile.isEmpty())
        throw Datenbank::Fehler(QStringLiteral("Protokollzeile lässt sich nicht bilden"));
    zeile.append('\n');
    std::lock_guard<std::mutex> sperre(schloss_);
    Dateien::anhaengen(datei_, zeile);
}

// ---------------------------------------------------------------------------
// Reading

QStringList Protokollbuch::dateien(const QString& ordner)
{
    if (ordner.isEmpty())
        return {};
    const QDir verzeichnis(Dateien::aufloesen(ordner));
    if (!verzeichnis.exists())
        return {};
    const QFileInfoList eintraege = verzeichnis.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    struct Fund {
        QString pfad;
        QDateTime zeit;
    };
    QList<Fund> funde;
    for (const QFileInfo& info : eintraege) {
        if (info.suffix().toLower() != u"jsonl")
            continue;
        funde.push_back({info.filePath(), info.lastModified()});
    }
    std::stable_sort(funde.begin(), funde.end(), [](const Fund& a, const Fund& b) {
        if (!b.zeit.isValid())
            return a.zeit.isValid();
        return a.zeit.isValid() && a.zeit > b.zeit;
    });
    QStringList ergebnis;
    for (const Fund& f : funde)
        ergebnis.push_back(f.pfad);
    return ergebnis;
}

std::optional<Protokollkopf> Protokollbuch::kopf(const QString& datei)
{
    const std::optional<QStringList> zeilen = zeilenLesen(datei);
    if (!zeilen || zeilen->isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> o = objekt(zeilen->front());
    if (!o)
        return std::nullopt;
    return Protokollkopf::ausJson(*o);
}

QList<Protokollzeile> Protokollbuch::lesen(const QString& datei)
{
    QList<Protokollzeile> ergebnis;
    const std::optional<QStringList> zeilen = zeilenLesen(datei);
    if (!zeilen)
        return ergebnis;
    for (const QString& zeile : *zeilen) {
        const std::optional<QJsonObject> o = objekt(zeile);
        if (!o)
            continue;
        std::optional<Protokollzeile> z = Protokollzeile::ausJson(*o);
        if (z && z->art == u"bewegung")
            ergebnis.push_back(std::move(*z));
    }
    return ergebnis;
}

// ---------------------------------------------------------------------------
// Rolling back a session

namespace {

// The place a path really names: every symbolic link on it resolved, the
// last component included, and ".." taken after the link before it. Parts
// that do not exist (yet) stay as given, spelled as on disk where an entry
// of canonically equal name exists. Relative paths and links that go round
// in circles give the empty text.
QString echterOrt(const QString& pfad)
{
    if (!QDir::isAbsolutePath(pfad))
        return QString();
    QStringList offen = pfad.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString fertig = QStringLiteral("/"); // existing parts hold no link
    int verweise = 0;
    while (!offen.isEmpty()) {
        const QString teil = offen.takeFirst();
        if (teil == u".")
            continue;
        if (teil == u"..") {
            fertig = Dateien::ordnerVon(fertig);
            continue;
        }
        const QString weiter = Dateien::aufloesen(fertig == u"/" ? fertig + teil : fertig + QLatin1Char('/') + teil);
        const QByteArray roh = QFile::encodeName(weiter);
        struct stat st;
        if (!weiter.contains(QChar(u'\0')) && ::lstat(roh.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (++verweise > 40)
                return QString();
            QByteArray ziel(PATH_MAX, '\0');
            const ssize_t n = ::readlink(roh.constData(), ziel.data(), size_t(ziel.size()));
            if (n < 0 || n >= ziel.size())
                return QString();
            ziel.truncate(n);
            const QString wohin = QFile::decodeName(ziel);
            offen = wohin.split(QLatin1Char('/'), Qt::SkipEmptyParts) + offen;
            if (wohin.startsWith(QLatin1Char('/')))
                fertig = QStringLiteral("/");
            continue;
        }
        fertig = weiter;
    }
    return fertig;
}

// The form in which two paths are compared: the real place of an absolute
// path, canonically composed, without a trailing "/".
QString vergleichsform(const QString& pfad)
{
    return Text::nfc(QDir::cleanPath(QDir::isAbsolutePath(pfad) ? echterOrt(pfad) : pfad));
}

// True when the place `ort` lies below the folder `wurzel`, both in
// vergleichsform (component-wise); an empty or relative root holds nothing.
bool liegtUnter(const QString& ort, const QString& wurzel)
{
    if (wurzel.isEmpty() || ort.isEmpty() || !QDir::isAbsolutePath(wurzel) || !QDir::isAbsolutePath(ort))
        return false;
    const QString unter = wurzel.endsWith(QLatin1Char('/')) ? wurzel : wurzel + QLatin1Char('/');
    return ort.size() > unter.size() && ort.startsWith(unter);
}

// The folders a rollback acts in, in vergleichsform; relative ones hold
// nothing.
QStringList wurzelnAus(const QStringList& ordner)
{
    QStringList wurzeln;
    for (const QString& w : ordner)
        if (QDir::isAbsolutePath(w))
            wurzeln.push_back(vergleichsform(w));
    return wurzeln;
}

// True when the real place of the absolute path lies below one of the
// folders (wurzelnAus).
bool innen(const QStringList& wurzeln, const QString& pfad)
{
    if (!QDir::isAbsolutePath(pfad))
        return false;
    const QString ort = vergleichsform(pfad);
    return std::any_of(wurzeln.begin(), wurzeln.end(), [&ort](const QString& w) { return liegtUnter(ort, w); });
}

// True when both name the same folder (links and ".." resolved, canonical
// equality).
bool gleicherOrdner(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && vergleichsform(a) == vergleichsform(b);
}

// What the database says about one movement before any file is touched.
enum class Urteil { zurueckdrehen, nurDatei, ueberspringen };

Urteil pruefen(const Protokollzeile& b, const std::shared_ptr<Datenbank>& db)
{
    if (!db)
        return Urteil::nurDatei;
    // A file recorded for another document is that document's: it is
    // neither moved nor trashed, and no file is put on its place.
    if (Ablagewerk::anderesDokumentAn(db, b.nach, b.dokument) || Ablagewerk::anderesDokumentAn(db, b.von, b.dokument))
        return Urteil::ueberspringen;
    if (b.dokument <= 0)
        return Urteil::nurDatei;
    // The database records each movement with the time of its line. When it
    // records movements of this document to this place, one of them must be
    // this line's and not undone: a line of an older session whose movement
    // was undone, or whose rows were never written (its file went back), is
    // not the record of the document's present filing there.
    const auto eintraege = db->abfragen(
        QStringLiteral("SELECT rueckgaengig, zeit FROM protokoll WHERE dokument_id=? AND nach_pfad=?"),
        {b.dokument, b.nach});
    if (!eintraege.empty() && std::none_of(eintraege.begin(), eintraege.end(), [&b](const Datenbank::Zeile& z) {
            return z.ganz(QStringLiteral("rueckgaengig")) == 0 && z.text(QStringLiteral("zeit")) == b.zeit;
        }))
        return Urteil::ueberspringen;
    const auto zeilen = db->abfragen(QStringLiteral("SELECT pfad FROM dokumente WHERE id=?"), {b.dokument});
    if (zeilen.empty())
        return Urteil::nurDatei;
    // The row must still record the place this movement left it at.
    const QString erwartet = b.kopiert ? b.von : b.nach;
    return Text::gleich(zeilen.front().text(QStringLiteral("pfad")), erwartet) ? Urteil::zurueckdrehen
                                                                                : Urteil::ueberspringen;
}

} // namespace

bool Protokollbuch::innerhalb(const QString& pfad, const Ordner& ordner)
{
    return innen(wurzelnAus({ordner.ziel, ordner.quelle}), pfad);
}

Protokollbuch::Bilanz Protokollbuch::zurueckdrehen(const QString& datei, const std::shared_ptr<Datenbank>& db,
                                                   const std::function<void(qint64, qint64)>& fortschritt,
                                                   const std::optional<Ordner>& eigene)
{
    Bilanz bilanz;
    // The session's own folders, and with a profile given they must be the
    // profile's: a protocol of other folders is refused as a whole.
    const std::optional<Protokollkopf> k = kopf(datei);
    if (eigene && (!k || !gleicherOrdner(k->quelle, eigene->quelle) || !gleicherOrdner(k->ziel, eigene->ziel))) {
        bilanz.abgelehnt = true;
        return bilanz;
    }
    const QList<Protokollzeile> bewegungen = lesen(datei);
    // Only movements within those folders are acted on.
    // Both sides are compared by their real places: a folder inside that is
    // a link to elsewhere leads out.
    const QStringList wurzeln = wurzelnAus(eigene ? QStringList{eigene->ziel, eigene->quelle}
                                                  : k ? QStringList{k->ziel, k->quelle} : QStringList{});
    const qint64 gesamt = bewegungen.size();
    qint64 erledigt = 0;
    for (auto it = bewegungen.crbegin(); it != bewegungen.crend(); ++it) {
        const Protokollzeile& b = *it;
        ++erledigt;
        // Skipped: a copy onto itself (trashing it would trash the original),
        // a copy whose original is gone (it is the only one left), a
        // movement outside the session's folders, a file no longer at its
        // target, a moved file whose old place is taken again.
        const bool auslassen = (b.kopiert && (Text::gleich(b.nach, b.von) || !Dateien::istDatei(b.von))) ||
                               !innen(wurzeln, b.nach) || !innen(wurzeln, b.von) || !Dateien::belegt(b.nach) ||
                               (!b.kopiert && Dateien::belegt(b.von));
        const Urteil urteil = auslassen ? Urteil::ueberspringen : pruefen(b, db);
        if (urteil == Urteil::ueberspringen) {
            ++bilanz.uebersprungen;
        } else {
            try {
                Absicht absicht;
                absicht.dokument = b.dokument;
                absicht.art = b.kopiert ? Absicht::Art::papierkorb : Absicht::Art::zurueck;
                absicht.von = b.nach;
                absicht.nach = b.kopiert ? QString() : b.von;
                absicht.zeit = Text::isoJetzt();
                if (urteil == Urteil::zurueckdrehen) {
                    absicht.neuStatus = b.altStatus.isEmpty() ? QStringLiteral("bereit") : b.altStatus;
                    absicht.neuPfad = Text::nfc(b.von);
                    absicht.bewegungZeit = b.zeit;
                }
                Ablagewerk::umkehren(db, absicht);
                ++bilanz.zurueckgedreht;
            } catch (const Dateien::Fehler& f) {
                bilanz.fehlermeldungen.push_back(Dateien::letzterTeil(b.nach) + QStringLiteral(": ") + f.grund());
            } catch (const Datenbank::Fehler& f) {
                bilanz.fehlermeldungen.push_back(Dateien::letzterTeil(b.nach) + QStringLiteral(": ") + f.text());
            }
        }
        if (fortschritt)
            fortschritt(erledigt, gesamt);
    }
    return bilanz;
}
