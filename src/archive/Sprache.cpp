#include "archive/Sprache.h"

#include "archive/Dateien.h"
#include "archive/Einstellungen.h"
#include "archive/Profil.h"
#include "archive/Ressourcen.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace {

const QString schluesselName = QStringLiteral("_sprache");

// A language file as an object whose members are all texts; none when the
// file cannot be read, is no JSON object or has a member of another kind.
std::optional<QJsonObject> textObjekt(const QString& pfad)
{
    // A regular file of a few MiB at most: a link to a device or a pipe in
    // a language folder must not hold up or break every start.
    constexpr qint64 hoechstens = 4 * 1024 * 1024;
    QByteArray inhalt;
    try {
        inhalt = Dateien::regulaerLesen(pfad, hoechstens);
    } catch (const Datenbank::Fehler&) {
        return std::nullopt;
    }
    QJsonParseError fehler;
    const QJsonDocument dokument = QJsonDocument::fromJson(inhalt, &fehler);
    if (fehler.error != QJsonParseError::NoError || !dokument.isObject())
        return std::nullopt;
    const QJsonObject objekt = dokument.object();
    for (auto it = objekt.begin(); it != objekt.end(); ++it)
        if (!it.value().isString())
            return std::nullopt;
    return objekt;
}

// The files of one folder in file-name order, so that two files giving the
// same code (EN.json, en.json) always resolve the same way.
QFileInfoList dateienIn(const QString& ordner)
{
    QDir verzeichnis(ordner);
    if (ordner.isEmpty() || !verzeichnis.exists())
        return {};
    QFileInfoList dateien = verzeichnis.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(dateien.begin(), dateien.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return Text::vergleichen(a.fileName(), b.fileName()) < 0;
    });
    return dateien;
}

} // namespace

namespace {

// The language list last read, with the state of the language folders it was
// read from: the names, sizes and modification times of their files. Listing
// the folders is cheap; reading and parsing every file is not, so the files
// are read again only when that state differs (or after vergessen()).
struct Sprachliste {
    QMutex sperre;
    bool gueltig = false;
    QStringList stand;
    QList<Sprachsatz> saetze;

    void vergessen()
    {
        QMutexLocker sperrhalter(&sperre);
        gueltig = false;
    }
};

Sprachliste& sprachliste()
{
    static Sprachliste* const liste = new Sprachliste; // never destroyed, like the session
    return *liste;
}

struct Sprachordner {
    QString pfad;
    bool eigen;
    QFileInfoList dateien;
};

QStringList standVon(const QList<Sprachordner>& ordner)
{
    QStringList stand;
    for (const Sprachordner& o : ordner) {
        stand << o.pfad;
        for (const QFileInfo& datei : o.dateien)
            stand << datei.fileName() + u'|' + QString::number(datei.size()) + u'|' +
                         QString::number(datei.lastModified().toMSecsSinceEpoch()) + u'|' + datei.symLinkTarget();
    }
    return stand;
}

} // namespace

size_t qHash(const Sprachsatz& s, size_t seed)
{
    return qHashMulti(seed, s.kennung, s.name, s.eigen, s.ort);
}

Sprache& Sprache::sitzung()
{
    // Never destroyed: lookups may still happen while the process ends.
    static Sprache* const instanz = [] {
        auto* neu = new Sprache;
        if (QCoreApplication* app = QCoreApplication::instance())
            neu->moveToThread(app->thread());
        return neu;
    }();
    return *instanz;
}

QString Sprache::text(const QString& deutsch)
{
    QMutexLocker sperrhalter(&sperre);
    if (!geladen) {
        geladen = true;
        ladenUnterSperre();
    }
    const auto treffer = eintraege.constFind(Text::nfc(deutsch));
    if (treffer != eintraege.constEnd() && !treffer->isEmpty())
        return *treffer;
    return deutsch;
}

QString Sprache::text(const QString& mehrzahl, const QString& einzahl, qint64 anzahl)
{
    return text(form(mehrzahl, einzahl, anzahl));
}

QString Sprache::form(const QString& mehrzahl, const QString& einzahl, qint64 anzahl)
{
    if (anzahl != 1)
        return mehrzahl;
    QMutexLocker sperrhalter(&sperre);
    if (!geladen) {
        geladen = true;
        ladenUnterSperre();
    }
    // German, or a language that has both or neither: the singular.
    if (!uebersetzt.contains(Text::nfc(einzahl)) && uebersetzt.contains(Text::nfc(mehrzahl)))
        return mehrzahl;
    return einzahl;
}

void Sprache::ladenUnterSperre()
{
    const QString kennung = wirksameKennung();
    const QList<Sprachsatz> saetze = verfuegbare();
    // The entries of the language `k` over `tabelle`; false when its file
    // cannot be read.
    const auto einlesen = [&saetze](const QString& k, QHash<QString, QString>& tabelle, QSet<QString>& schluessel) {
        for (const Sprachsatz& satz : saetze) {
            if (satz.kennung != k)
                continue;
            const std::optional<QJsonObject> objekt = textObjekt(satz.ort);
            if (!objekt)
                return false;
            for (auto it = objekt->begin(); it != objekt->end(); ++it) {
                const QString uebersetzung = it.value().toString();
                // An empty translation means "German"; it must not hide a
                // non-empty one under a canonically equivalent key. A
                // translation whose placeholders differ from its key's would
                // fill wrongly and counts as missing.
                if (!uebersetzung.isEmpty() && Text::platzhalter(uebersetzung) == Text::platzhalter(it.key())) {
                    tabelle.insert(Text::nfc(it.key()), uebersetzung);
                    schluessel.insert(Text::nfc(it.key()));
                }
            }
            return true;
        }
        return true;
    };
    // German is the wording of the German file where it has one, so a text
    // another language lacks falls back to that wording, not to the key.
    const QString deutsch = QStringLiteral("de");
    QHash<QString, QString> grund;
    QSet<QString> deutscheSchluessel;
    einlesen(deutsch, grund, deutscheSchluessel);
    QHash<QString, QString> tabelle = grund;
    QSet<QString> eigene;
    if (kennung != deutsch && !einlesen(kennung, tabelle, eigene)) {
        tabelle = grund; // an unreadable file: German, tried again only after neuLaden()
        eigene.clear();
    }
    eintraege = tabelle;
    uebersetzt = eigene;
}

void Sprache::neuLaden()
{
    sprachliste().vergessen();
    {
        QMutexLocker sperrhalter(&sperre);
        geladen = false;
        eintraege.clear();
        uebersetzt.clear();
    }
    Q_EMIT geaendert();
}

QList<Sprachsatz> Sprache::verfuegbare()
{
    const QList<Sprachordner> ordner = {{mitgelieferterOrdner(), false, {}}, {eigenerOrdner(), true, {}}};
    QList<Sprachordner> gelistet = ordner;
    for (Sprachordner& o : gelistet)
        o.dateien = dateienIn(o.pfad);
    const QStringList stand = standVon(gelistet);

    Sprachliste& gemerkt = sprachliste();
    {
        QMutexLocker sperrhalter(&gemerkt.sperre);
        if (gemerkt.gueltig && gemerkt.stand == stand)
            return gemerkt.saetze;
    }

    QMap<QString, Sprachsatz> nachKennung;
    for (const Sprachordner& o : gelistet) {
        for (const QFileInfo& datei : o.dateien) {
            if (datei.suffix().toLower() != QLatin1String("json"))
                continue;
            const QString kennung = Text::nfc(datei.completeBaseName()).toLower();
            if (kennung.isEmpty() || kennung.startsWith(u'_'))
                continue;
            QString name = kennung.toUpper();
            if (const std::optional<QJsonObject> objekt = textObjekt(datei.filePath());
                objekt && !objekt->isEmpty()) {
                const QString eigenerName = objekt->value(schluesselName).toString();
                if (!eigenerName.isEmpty())
                    name = eigenerName;
            }
            nachKennung.insert(kennung, Sprachsatz{kennung, name, o.eigen, datei.filePath()});
        }
    }

    QList<Sprachsatz> liste = nachKennung.values();
    std::stable_sort(liste.begin(), liste.end(), [](const Sprachsatz& a, const Sprachsatz& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    QMutexLocker sperrhalter(&gemerkt.sperre);
    gemerkt.gueltig = true;
    gemerkt.stand = stand;
    gemerkt.saetze = liste;
    return liste;
}

QString Sprache::wirksameKennung()
{
    return wirksameKennung(QLocale::system().uiLanguages());
}

QString Sprache::wirksameKennung(const QStringList& bevorzugteSprachen)
{
    const QString gewaehlt = Einstellungen::lesen(Einstellungen::Schluessel::sprache).toString();
    if (!gewaehlt.isEmpty())
        return gewaehlt;
    const QList<Sprachsatz> saetze = verfuegbare();
    for (const QString& sprache : bevorzugteSprachen) {
        const QString kurz = sprache.left(2).toLower();
        for (const Sprachsatz& satz : saetze)
            if (satz.kennung == kurz)
                return kurz;
    }
    return QStringLiteral("de");
}

void Sprache::gewaehlteKennung(const QString& kennung)
{
    Einstellungen::schreiben(Einstellungen::Schluessel::sprache, kennung);
    if (kennung.isEmpty())
        Einstellungen::entfernen(Einstellungen::Schluessel::systemsprachen);
    else
        Einstellungen::schreiben(Einstellungen::Schluessel::systemsprachen, QStringList{kennung});
    sitzung().neuLaden();
}

QString Sprache::eigenerOrdner()
{
    const QString ordner = QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Sprachen"));
    QDir().mkpath(ordner); // a failure is passed over
    return ordner;
}

QString Sprache::mitgelieferterOrdner()
{
    const QString ressourcen = Ressourcen::ordner();
    if (ressourcen.isEmpty())
        return QString();
    return QDir(ressourcen).filePath(QStringLiteral("Sprachen"));
}

void Sprache::vorbereiten()
{
    sprachliste().vergessen();
    const QString eigener = eigenerOrdner();

    // The single translation file of earlier versions becomes the language
    // "eigene", but never replaces a file of that name (nor writes through a
    // dangling link of that name).
    const QString alt = QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Texte.json"));
    const QString neu = QDir(eigener).filePath(QStringLiteral("eigene.json"));
    const QFileInfo altInfo(alt);
    const QFileInfo neuInfo(neu);
    if (altInfo.isFile() && !neuInfo.exists() && !neuInfo.isSymLink())
        QFile::rename(alt, neu); // a failure is passed over

    QJsonObject vorlage;
    vorlage.insert(schluesselName, QStringLiteral("Name dieser Sprache"));
    for (const QString& text : Textkatalog::alle())
        vorlage.insert(text, QString());
    const QByteArray inhalt = QJsonDocument(vorlage).toJson(QJsonDocument::Indented);

    // QSaveFile writes to the target of a symbolic link: a link of the
    // template's name (perhaps to the user's own translation) is removed
    // first, so the template becomes a file of its own.
    const QString ort = QDir(eigener).filePath(QStringLiteral("_Vorlage.json"));
    if (QFileInfo(ort).isSymLink() && !QFile::remove(ort))
        return;
    QSaveFile datei(ort);
    datei.setDirectWriteFallback(false);
    if (!datei.open(QIODevice::WriteOnly))
        return;
    if (datei.write(inhalt) != inhalt.size()) {
        datei.cancelWriting();
        return;
    }
    datei.commit(); // a failure leaves the old template in place
}
