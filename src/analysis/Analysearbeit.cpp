#include "analysis/Analysearbeit.h"

#include "analysis/Analyse.h"
#include "analysis/Pruefsumme.h"
#include "analysis/Werkzeuge.h"
#include "archive/Ausnahme.h"
#include "archive/Dateien.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

std::atomic<bool> programmEnde{false};
std::atomic<void (*)(const QString&)> nachSchreibenBeobachter{nullptr};
std::atomic<void (*)(Analyse::Schritt)> vorZugriffBeobachter{nullptr};
std::atomic<std::size_t> stapelGrenzeTests{0};

void geschrieben(const QString& anweisung)
{
    if (const auto beobachter = nachSchreibenBeobachter.load())
        beobachter(anweisung);
}

const QString duplikatOrdner = QStringLiteral("/_Dubletten/");

// One PDF file found in the source folder.
struct Fund {
    QByteArray schluessel; // NFC path as UTF-8: byte order is code-point order
    QString pfad;          // NFC
    QString dateiname;     // NFC
    QString ordner;        // relative to the source folder, NFC
    qint64 groesse = 0;
    bool wieGespeichert = false; // its path on disk is the NFC path (the one the path opens)
};

// A name as the file system gives it, as text; none when its bytes are no
// valid UTF-8, so that no text could name the entry again.
std::optional<QString> alsText(const QByteArray& name)
{
    const QString text = QFile::decodeName(name);
    if (QFile::encodeName(text) != name)
        return std::nullopt;
    return text;
}

// Whether the name's extension is "pdf" in any case.
bool pdfName(const QByteArray& name)
{
    const qsizetype punkt = name.lastIndexOf('.');
    return punkt >= 0 && name.mid(punkt + 1).toLower() == "pdf";
}

// Groups rows by key, members in row order; only keys held by at least two
// rows are kept.
Analyse::Gruppen gruppieren(const std::vector<Analysearbeit::Reihe>& reihen)
{
    QHash<QString, int> zaehler;
    zaehler.reserve(qsizetype(reihen.size()));
    for (const auto& r : reihen)
        ++zaehler[r.wert];
    Analyse::Gruppen gruppen;
    for (const auto& r : reihen)
        if (zaehler.value(r.wert) >= 2)
            gruppen[r.wert].append({r.id, r.pfad});
    return gruppen;
}

} // namespace

namespace Analysearbeit {

void seitenweise(Datenbank& db, const QString& sql, const std::function<void(const Datenbank::Zeile&)>& jeZeile)
{
    constexpr int seite = 2000;
    const QString id = QStringLiteral("id");
    qint64 letzte = std::numeric_limits<qint64>::min();
    while (!programmEndet()) {
        const auto zeilen = db.abfragen(sql, {letzte, seite});
        for (const auto& z : zeilen) {
            letzte = z.ganz(id);
            jeZeile(z);
        }
        if (zeilen.size() < std::size_t(seite))
            break;
    }
}

Stapel::Stapel(Datenbank& db, QString sql, std::size_t hoechstens, std::chrono::milliseconds dauer)
    : Stapel(db, std::move(sql), Schritt::bestand, nullptr, hoechstens, dauer)
{
}

Stapel::Stapel(Datenbank& db, QString sql, Schritt schritt, Fehlschlaege* fehler, std::size_t hoechstens,
               std::chrono::milliseconds dauer)
    : db_(db), sql_(std::move(sql)), schritt_(schritt), fehler_(fehler),
      hoechstens_(std::max<std::size_t>(stapelGrenzeTests.load() ? std::min(hoechstens, stapelGrenzeTests.load())
                                                                 : hoechstens,
                                        1)),
      dauer_(dauer)
{
    offen_.reserve(std::min<std::size_t>(hoechstens_, 4096));
}

Stapel::~Stapel()
{
    schreiben();
}

void Stapel::hinzufuegen(Datenbank::Werte werte)
{
    if (offen_.empty())
        erster_ = std::chrono::steady_clock::now();
    offen_.push_back(std::move(werte));
    if (offen_.size() >= hoechstens_)
        schreiben();
    else
        faellig();
}

void Stapel::hinzufuegen(std::vector<Datenbank::Werte> zeilen)
{
    if (zeilen.empty())
        return faellig();
    if (offen_.empty())
        erster_ = std::chrono::steady_clock::now();
    offen_.insert(offen_.end(), std::make_move_iterator(zeilen.begin()), std::make_move_iterator(zeilen.end()));
    if (offen_.size() >= hoechstens_)
        schreiben();
    else
        faellig();
}

void Stapel::faellig()
{
    if (!offen_.empty() && std::chrono::steady_clock::now() - erster_ >= dauer_)
        schreiben();
}

void Stapel::schreiben()
{
    if (offen_.empty())
        return;
    if (code_ == 0) {
        vorZugriff(schritt_);
        code_ = db_.stapeln(sql_, offen_);
    }
    if (code_ != 0) {
        if (fehler_)
            fehler_->melden(schritt_, code_, qint64(offen_.size()));
        offen_.clear();
        return;
    }
    offen_.clear();
    geschrieben(sql_);
}

std::vector<Reihe> reihen(Datenbank& db, const QString& sql, const QString& wertSpalte)
{
    std::vector<Reihe> liste;
    const QString id = QStringLiteral("id");
    const QString pfad = QStringLiteral("pfad");
    seitenweise(db, sql, [&](const Datenbank::Zeile& z) {
        Reihe r;
        r.id = z.ganz(id);
        r.pfad = z.text(pfad);
        if (!wertSpalte.isEmpty()) {
            r.wert = z.text(wertSpalte);
            r.zahl = z.ganz(wertSpalte);
        }
        liste.push_back(std::move(r));
    });
    return liste;
}

bool programmEndet()
{
    return programmEnde.load();
}

void programmEndeMelden()
{
    programmEnde.store(true);
}

void fuerTestsNachSchreiben(void (*beobachter)(const QString&))
{
    nachSchreibenBeobachter.store(beobachter);
}

void fuerTestsStapelGrenze(std::size_t hoechstens)
{
    stapelGrenzeTests.store(hoechstens);
}

void fuerTestsVorZugriff(void (*vorher)(Schritt))
{
    vorZugriffBeobachter.store(vorher);
}

void vorZugriff(Schritt schritt)
{
    if (const auto vorher = vorZugriffBeobachter.load())
        vorher(schritt);
}

QString schrittName(Schritt schritt)
{
    switch (schritt) {
    case Schritt::bestand: return tr_(T::bestandAufnehmen);
    case Schritt::hashen: return tr_(T::gleicheDateienSuchen);
    case Schritt::lesen: return tr_(T::textLesen);
    case Schritt::suchen: return tr_(T::aehnlicheDokumenteSuchen);
    case Schritt::einordnen: return tr_(T::dokumenteEinordnen);
    case Schritt::regeln: return tr_(T::gelerntesAnwenden);
    case Schritt::zweitmeinung: return tr_(T::strittigeFaelleNachpruefen);
    }
    return QString();
}

QString einordnungNichtMoeglich()
{
    return T::einordnungNichtMoeglich;
}

void Fehlschlaege::melden(Schritt schritt, int code, qint64 anzahl)
{
    std::lock_guard<std::mutex> l(sperre_);
    for (Analyse::Fehlschlag& f : eintraege_) {
        if (f.schritt == schritt && f.code == code) {
            f.anzahl += anzahl;
            return;
        }
    }
    eintraege_.push_back({schritt, code, anzahl});
}

bool Fehlschlaege::leer() const
{
    std::lock_guard<std::mutex> l(sperre_);
    return eintraege_.empty();
}

bool Fehlschlaege::bei(Schritt schritt) const
{
    std::lock_guard<std::mutex> l(sperre_);
    return std::any_of(eintraege_.begin(), eintraege_.end(),
                       [&](const Analyse::Fehlschlag& f) { return f.schritt == schritt; });
}

std::vector<Analyse::Fehlschlag> Fehlschlaege::eintraege() const
{
    std::lock_guard<std::mutex> l(sperre_);
    return eintraege_;
}

void Fehlschlaege::uebernehmen(const Fehlschlaege& andere)
{
    for (const Analyse::Fehlschlag& f : andere.eintraege())
        melden(f.schritt, f.code, f.anzahl);
}

void Fehlschlaege::leeren()
{
    std::lock_guard<std::mutex> l(sperre_);
    eintraege_.clear();
}

// ---------------------------------------------------------------- inventory

qint64 auflisten(Datenbank& db, const QString& quelle, bool mitUnterordnern, const QStringList& ausnahmen,
                 Analyse::Ausgelassen* ausgelassen, Fehlschlaege* fehler)
{
    const QString wurzel = QDir::cleanPath(QDir(quelle).absolutePath());
    const Ausnahmefilter filter(ausnahmen);
    Analyse::Ausgelassen weg;

    // Regular files (and links to them), hidden entries left out; a walk of
    // the tree does not enter hidden folders nor follow linked folders, nor
    // excluded ones (a rule that hits a folder hits everything below it).
    // The folders are read as the system gives their entries, so that a
    // name the text cannot hold, a folder that does not open and an entry
    // that is no file are seen and counted instead of passed over.
    struct Ordner {
        QString pfad;    // as the walk reached it
        QString relativ; // to the source folder, "" for the source folder
    };
    std::vector<Ordner> offen{{wurzel, QString()}};
    std::vector<Fund> funde;
    while (!offen.empty()) {
        if (programmEndet())
            return 0;
        const Ordner ordner = std::move(offen.back());
        offen.pop_back();
        const QString vorsilbe = ordner.pfad.endsWith(QLatin1Char('/')) ? ordner.pfad : ordner.pfad + QLatin1Char('/');
        // Everything below a duplicates folder stays out, unseen.
        if (vorsilbe.contains(duplikatOrdner))
            continue;
        DIR* d = ::opendir(QFile::encodeName(ordner.pfad).constData());
        if (!d) {
            ++weg.unlesbareOrdner;
            continue;
        }
        const int fd = ::dirfd(d);
        const QString ordnerText = Text::nfc(ordner.relativ);
        while (true) {
            errno = 0;
            const dirent* e = ::readdir(d);
            if (!e) {
                if (errno != 0) // the folder broke off while it was read
                    ++weg.unlesbareOrdner;
                break;
            }
            const QByteArray name(e->d_name);
            if (name.startsWith('.'))
                continue;
            unsigned char typ = e->d_type;
            if (typ == DT_UNKNOWN) {
                struct stat art {};
                typ = ::fstatat(fd, name.constData(), &art, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(art.st_mode)
                    ? DT_DIR
                    : DT_REG;
            }
            // Folders only for the walk, files only when named like a PDF.
            const bool istOrdner = typ == DT_DIR;
            if (istOrdner ? !mitUnterordnern : !pdfName(name))
                continue;
            const std::optional<QString> text = alsText(name);
            if (!text) {
                ++weg.ungueltigeNamen;
                continue;
            }
            if (istOrdner) {
                QString relativ = ordner.relativ.isEmpty() ? *text : ordner.relativ + u'/' + *text;
                if (!filter.regeln.isEmpty() && filter.trifftOrdner(relativ))
                    continue;
                offen.push_back({vorsilbe + *text, std::move(relativ)});
                continue;
            }
            Fund f;
            f.dateiname = Text::nfc(*text);
            f.ordner = ordnerText;
            // The folder's rules were asked before it was entered.
            if (!filter.regeln.isEmpty() && filter.trifftName(f.dateiname))
                continue;
            // Judged by what a link leads to: only regular files are
            // recorded, never a device or a pipe, which could not be read as
            // a file, nor a link that leads nowhere. A linked folder is not
            // followed.
            struct stat art {};
            const bool da = ::fstatat(fd, name.constData(), &art, 0) == 0;
            if (da && S_ISDIR(art.st_mode))
                continue;
            if (!da || !S_ISREG(art.st_mode)) {
                ++weg.sonderdateien;
                continue;
            }
            f.pfad = Text::nfc(vorsilbe + *text);
            f.wieGespeichert = f.pfad == vorsilbe + *text;
            f.schluessel = f.pfad.toUtf8();
            f.groesse = art.st_size;
            funde.push_back(std::move(f));
        }
        ::closedir(d);
    }
    // Names that differ only in their Unicode form are two files here but
    // one path in the table: one row stands for them (the file that path
    // opens, so that its size is the one recorded), the others are left out.
    std::sort(funde.begin(), funde.end(), [](const Fund& a, const Fund& b) {
        return a.schluessel != b.schluessel ? a.schluessel < b.schluessel : a.wieGespeichert > b.wieGespeichert;
    });
    const auto doppelt = std::unique(funde.begin(), funde.end(),
                                     [](const Fund& a, const Fund& b) { return a.schluessel == b.schluessel; });
    weg.gleicheNamen = qint64(funde.end() - doppelt);
    funde.erase(doppelt, funde.end());
    if (ausgelassen)
        *ausgelassen = weg;
    const qint64 n = qint64(funde.size());

    // The recorded paths are read once; only new files cost a statement.
    QSet<QString> bekannt;
    {
        const QString spalte = QStringLiteral("pfad");
        seitenweise(db, QStringLiteral("SELECT id, pfad FROM dokumente WHERE id>? ORDER BY id LIMIT ?"),
                    [&](const Datenbank::Zeile& z) { bekannt.insert(z.text(spalte)); });
    }
    Stapel einfuegen(db, QStringLiteral(
        "INSERT OR IGNORE INTO dokumente (pfad, dateiname, alt_ordner, groesse)\nVALUES (?,?,?,?)"),
        Schritt::bestand, fehler);
    for (const Fund& f : funde) {
        if (programmEndet())
            break;
        if (bekannt.contains(f.pfad))
            continue;
        einfuegen.hinzufuegen({f.pfad, f.dateiname, f.ordner, f.groesse});
    }
    return n;
}

// ----------------------------------------------------------------- hashing

QString dateiHash(const QString& pfad)
{
    return Pruefsumme::dateiSha256Hex(QFile::encodeName(Dateien::aufloesen(pfad)));
}

qint64 hashen(Datenbank& db, Fehlschlaege* fehler)
{
    {
        const std::vector<Reihe> offen = reihen(
            db, QStringLiteral("SELECT id, pfad, groesse FROM dokumente WHERE sha256 IS NULL AND id>? ORDER BY id LIMIT ?"),
            QStringLiteral("groesse"));
        // The rows grouped by size, groups in the order of their first row.
        // The hashes of one group are committed together: an interrupted run
        // never leaves part of a group hashed, which would keep the rest from
        // ever being hashed (a file is hashed only beside an unhashed one).
        QHash<qint64, std::size_t> gruppeDerGroesse;
        gruppeDerGroesse.reserve(qsizetype(offen.size()));
        std::vector<std::vector<std::size_t>> gruppen;
        for (std::size_t i = 0; i < offen.size(); ++i) {
            auto it = gruppeDerGroesse.find(offen[i].zahl);
            if (it == gruppeDerGroesse.end()) {
                it = gruppeDerGroesse.insert(offen[i].zahl, gruppen.size());
                gruppen.emplace_back();
            }
            gruppen[*it].push_back(i);
        }
        // The rows of a batch lie all over the table (a size is shared across
        // it): fewer, larger commits keep the pages written per row low.
        Stapel setzen(db, QStringLiteral("UPDATE dokumente SET sha256=? WHERE id=?"), Schritt::hashen, fehler, 50000,
                      std::chrono::seconds(1));
        for (const auto& gruppe : gruppen) {
            if (setzen.gescheitert())
                return 0; // the next run hashes the rest
            if (gruppe.size() < 2)
                continue;
            std::vector<Datenbank::Werte> summen;
            summen.reserve(gruppe.size());
            for (const std::size_t i : gruppe) {
                if (programmEndet())
                    return 0; // this group's hashes are dropped, the finished groups committed
                const QString summe = dateiHash(offen[i].pfad);
                if (!summe.isEmpty())
                    summen.push_back({summe, offen[i].id});
            }
            setzen.hinzufuegen(std::move(summen));
        }
        setzen.schreiben();
        // Marks now would leave out the groups whose hashes were refused.
        if (setzen.gescheitert())
            return 0;
    }
    const std::vector<Reihe> gehasht = reihen(
        db,
        QStringLiteral("SELECT id, pfad, sha256 FROM dokumente WHERE sha256 IS NOT NULL AND status='neu'\n"
                       "AND id>? ORDER BY id LIMIT ?"),
        QStringLiteral("sha256"));
    return Analyse::dublettenMarkieren(db, gruppieren(gehasht), 1.0, Schritt::hashen, fehler);
}

// ------------------------------------------------------------ text reading

QString textHash(const QString& text)
{
    const QString kopf = Text::graphemAnfang(Analyse::normalisiert(text).join(QString()), 1500);
    if (Text::graphemAnzahl(kopf) < 80)
        return QString();
    return Pruefsumme::sha256Hex(kopf.toUtf8());
}

QString skizzeAlsJson(const QList<qint64>& skizze)
{
    QString json;
    json.reserve(skizze.size() * 21 + 2);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < skizze.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QString::number(skizze[i]);
    }
    json += QLatin1Char(']');
    return json;
}

bool skizzeLesen(const QString& json, std::vector<qint64>& werte)
{
    werte.clear();
    // The usual form, as written above: integers between brackets.
    {
        const QChar* p = json.constData();
        const QChar* ende = p + json.size();
        auto leer = [&] {
            while (p < ende && (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r'))
                ++p;
        };
        bool schnell = true;
        leer();
        if (p < ende && *p == u'[') {
            ++p;
            leer();
            if (p < ende && *p == u']') {
                ++p;
            } else {
                while (true) {
                    leer();
                    char puffer[24];
                    int laenge = 0;
                    if (p < ende && *p == u'-')
                        puffer[laenge++] = '-', ++p;
                    const QChar* ziffern = p;
                    while (p < ende && p->unicode() >= u'0' && p->unicode() <= u'9' && laenge < 21)
                        puffer[laenge++] = char(p->unicode()), ++p;
                    const qsizetype anzahl = p - ziffern;
                    // JSON allows no leading zeros; anything else (fractions,
                    // exponents, huge numbers) takes the full parser.
                    if (anzahl == 0 || anzahl > 19 || (anzahl > 1 && *ziffern == u'0')
                        || (p < ende && (*p == u'.' || *p == u'e' || *p == u'E'
                                         || (p->unicode() >= u'0' && p->unicode() <= u'9')))) {
                        schnell = false;
                        break;
                    }
                    qint64 wert = 0;
                    const auto [rest, fehler] = std::from_chars(puffer, puffer + laenge, wert);
                    if (fehler != std::errc() || rest != puffer + laenge) {
                        schnell = false;
                        break;
                    }
                    werte.push_back(wert);
                    leer();
                    if (p < ende && *p == u',') {
                        ++p;
                        continue;
                    }
                    if (p < ende && *p == u']') {
                        ++p;
                        break;
                    }
                    schnell = false;
                    break;
                }
            }
            leer();
            if (schnell && p == ende)
                return true;
        }
    }
    // Any other JSON text.
    werte.clear();
    QJsonParseError fehler;
    const QJsonDocument dok = QJsonDocument::fromJson(json.toUtf8(), &fehler);
    if (fehler.error != QJsonParseError::NoError || !dok.isArray())
        return false;
    const QJsonArray feld = dok.array();
    for (const QJsonValue& w : feld) {
        if (!w.isDouble())
            return false;
        const QVariant v = w.toVariant();
        if (v.typeId() == QMetaType::LongLong) {
            werte.push_back(v.toLongLong());
            continue;
        }
        const double d = std::trunc(w.toDouble());
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return false;
        werte.push_back(static_cast<qint64>(d));
    }
    return true;
}

QString textAnfang(const QString& text, qint64 maxZeichen)
{
    if (maxZeichen < 0)
        return QString();
    if (maxZeichen > std::numeric_limits<qint64>::max() / 3)
        return text;
    return Text::graphemAnfang(text, maxZeichen * 3);
}

namespace {

// The note of a file the tools cannot open, in the user's words.
QString notiz(Werkzeuge::Unlesbar::Grund grund)
{
    using Grund = Werkzeuge::Unlesbar::Grund;
    switch (grund) {
    case Grund::leer:
        return tr_(T::dateiIstLeer);
    case Grund::kennwort:
        return tr_(T::durchKennwortGeschuetzt);
    case Grund::keinZugriff:
        return tr_(T::keineLeseberechtigung);
    case Grund::keinPdf:
        break;
    }
    return tr_(T::keinPdfOderBeschaedigt);
}

// A document whose text cannot be read keeps its note: it gets the empty
// text hash and, while it waits for its proposal, becomes ready for review
// as a failed classification leaves it (no confidence, its file name as the
// proposal), so classification never takes it for a blank page and never
// replaces the note.
const QString& lesefehler()
{
    static const QString sql = QStringLiteral("UPDATE dokumente SET text_hash='', fehler=? WHERE id=?");
    return sql;
}
const QString& lesefehlerBereit()
{
    static const QString sql = QStringLiteral("UPDATE dokumente SET status='bereit', konfidenz=0, vorschlag=dateiname, "
                                              "zeit=?\nWHERE id=? AND status='neu' AND vorschlag IS NULL");
    return sql;
}

// A document that a classification without its text made "bereit" (an
// earlier run classified before the text was stored) goes back to
// classification once its text is read: its proposal columns as before any
// classification, so that the next classification sees it as new. Only its
// classification time stays, until it is classified again: the search knows
// it by it (suchen).
const QString& zurueckZurEinordnung()
{
    static const QString sql = QStringLiteral(
        "UPDATE dokumente SET status='neu', datum=NULL, gegenueber=NULL, titel=NULL, zweig=NULL, ablage=NULL,\n"
        "rubrik=NULL, jahr=NULL, konfidenz=0, vorschlag=NULL, fehler=NULL, modell_zweig=NULL,\n"
        "modell_ablage=NULL, modell_rubrik=NULL, ort_quelle=NULL, zweitmeinung=NULL, gelernt_von=NULL\n"
        "WHERE id=? AND status='bereit' AND text_hash IS NULL AND vorschlag IS NOT NULL AND fehler=?");
    return sql;
}

} // namespace

Lesung dokumentLesen(Datenbank& db, qint64 id, const QString& pfad, qint64 seiten, const QString& sprache,
                     qint64 maxZeichen, Fehlschlaege* fehler)
{
    std::vector<std::pair<QString, Datenbank::Werte>> schritte{
        {zurueckZurEinordnung(), {id, einordnungNichtMoeglich()}}};
    QString anweisung;
    try {
        const int anzahl = int(std::clamp<qint64>(seiten, INT_MIN, INT_MAX));
        const Werkzeuge::Gelesen gelesen = Werkzeuge::text(Dateien::aufloesen(pfad), anzahl, sprache);
        // A tool stopped because the program ends may have returned part of
        // its output: nothing of it is stored.
        if (programmEndet())
            return Lesung::unterbrochen;
        // Hash and text in one transaction: a document with a hash is never
        // read again, so it must not be left without its text.
        anweisung = QStringLiteral("UPDATE dokumente SET text_hash=?, hat_textebene=?, skizze=? WHERE id=?");
        schritte.push_back({anweisung,
                            {textHash(gelesen.text), gelesen.textebene ? 1 : 0,
                             skizzeAlsJson(Analyse::skizze(gelesen.text, 64)), id}});
        schritte.push_back({QStringLiteral("INSERT OR REPLACE INTO texte (dokument_id, text) VALUES (?,?)"),
                            {id, textAnfang(gelesen.text, maxZeichen)}});
    } catch (const Werkzeuge::Angehalten&) {
        // A tool ended by a stop says nothing about the document: it stays
        // unread and is read again next time.
        return Lesung::unterbrochen;
    } catch (const std::exception& ausnahme) {
        // The same for a tool stopped because the program ends.
        if (programmEndet())
            return Lesung::unterbrochen;
        const auto* unlesbar = dynamic_cast<const Werkzeuge::Unlesbar*>(&ausnahme);
        anweisung = lesefehler();
        schritte.push_back({anweisung, {unlesbar ? notiz(unlesbar->grund()) : tr_(T::lesenNichtMoeglich), id}});
        schritte.push_back({lesefehlerBereit(), {Text::isoJetzt(), id}});
    }
    // Refused by the database (locked, full, an I/O error): nothing of it is
    // stored and the document stays unread for the next run.
    vorZugriff(Schritt::lesen);
    if (const int code = db.gemeinsam(schritte); code != 0) {
        if (fehler)
            fehler->melden(Schritt::lesen, code);
        return Lesung::abgelehnt;
    }
    geschrieben(anweisung);
    return Lesung::gelesen;
}

qint64 dokumenteLesen(Datenbank& db, const std::vector<Reihe>& dokumente, qint64 seiten, const QString& sprache,
                      qint64 maxZeichen, int gleichzeitig, const std::atomic<bool>& halt,
                      const std::function<void(qint64)>& fertig, Fehlschlaege* fehler)
{
    const qint64 n = qint64(dokumente.size());
    std::atomic<qint64> naechster{0};
    std::mutex sperre;
    qint64 gelesen = 0;
    auto lesen = [&] {
        try {
            const Werkzeuge::Halt werkzeugHalt(halt);
            while (!halt.load() && !programmEndet()) {
                const qint64 i = naechster.fetch_add(1);
                if (i >= n)
                    return;
                const Reihe& d = dokumente[std::size_t(i)];
                if (dokumentLesen(db, d.id, d.pfad, seiten, sprache, maxZeichen, fehler) == Lesung::unterbrochen)
                    return; // stays unread
                std::lock_guard<std::mutex> l(sperre);
                ++gelesen;
                if (fertig)
                    fertig(gelesen);
            }
        } catch (const std::exception&) {
            // Nothing of this document is stored; the others go on.
        }
    };
    const qint64 breite = std::min<qint64>(std::max(gleichzeitig, 1), n);
    std::vector<std::unique_ptr<QThread>> leser;
    for (qint64 k = 1; k < breite; ++k) {
        leser.emplace_back(QThread::create(lesen));
        leser.back()->setObjectName(QStringLiteral("Textlesen"));
        leser.back()->start();
    }
    lesen();
    for (const auto& faden : leser)
        faden->wait();
    return gelesen;
}

// ----------------------------------------------------------- similar pairs

void Saetze::hinzufuegen(qint64 id, std::vector<qint64> satz)
{
    std::sort(satz.begin(), satz.end());
    satz.erase(std::unique(satz.begin(), satz.end()), satz.end());
    ids.push_back(id);
    werte.insert(werte.end(), satz.begin(), satz.end());
    anfang.push_back(static_cast<std::uint32_t>(werte.size()));
}

void aehnlichePaare(const Saetze& saetze,
                    const std::function<void(qint64, qint64, qint64, qint64)>& paar)
{
    const std::size_t n = saetze.anzahl();
    const std::size_t gesamt = saetze.werte.size();
    if (n < 2)
        return;

    // For every entry (a value of a set): its place in the index sorted by
    // (value, set), and how many sets after it share the value (kein = more
    // than 40 sets share it). The index itself keeps only the set numbers.
    constexpr std::uint8_t kein = 0xFF;
    std::vector<std::uint32_t> platz(gesamt);
    std::vector<std::uint8_t> danach(gesamt);
    std::vector<std::uint32_t> satzAmPlatz(gesamt);
    {
        struct Eintrag {
            qint64 wert;
            std::uint32_t stelle; // entry number; entries of one set are contiguous
        };
        std::vector<Eintrag> index(gesamt);
        for (std::size_t i = 0; i < gesamt; ++i)
            index[i] = {saetze.werte[i], static_cast<std::uint32_t>(i)};
        std::sort(index.begin(), index.end(), [](const Eintrag& a, const Eintrag& b) {
            return a.wert != b.wert ? a.wert < b.wert : a.stelle < b.stelle;
        });
        std::vector<std::uint32_t> satzDerStelle(gesamt);
        for (std::size_t s = 0; s < n; ++s)
            for (std::uint32_t i = saetze.anfang[s]; i < saetze.anfang[s + 1]; ++i)
                satzDerStelle[i] = static_cast<std::uint32_t>(s);
        for (std::size_t a = 0; a < gesamt;) {
            std::size_t e = a + 1;
            while (e < gesamt && index[e].wert == index[a].wert)
                ++e;
            const std::size_t laenge = e - a;
            for (std::size_t i = a; i < e; ++i) {
                const std::uint32_t stelle = index[i].stelle;
                platz[stelle] = static_cast<std::uint32_t>(i);
                danach[stelle] = laenge > hoechstensJeWert ? kein : static_cast<std::uint8_t>(e - 1 - i);
                satzAmPlatz[i] = satzDerStelle[stelle];
            }
            a = e;
        }
    }

    // Per set: the sets after it in the index that share one of its values,
    // each once; then the similarity of each such pair.
    std::vector<std::uint32_t> partner;
    for (std::size_t s = 0; s < n; ++s) {
        if (s % 1024 == 0 && programmEndet())
            return;
        partner.clear();
        for (std::uint32_t i = saetze.anfang[s]; i < saetze.anfang[s + 1]; ++i) {
            if (danach[i] == kein)
                continue;
            const std::uint32_t von = platz[i] + 1;
            const std::uint32_t bis = von + danach[i];
            for (std::uint32_t k = von; k < bis; ++k)
                partner.push_back(satzAmPlatz[k]);
        }
        if (partner.empty())
            continue;
        std::sort(partner.begin(), partner.end());
        partner.erase(std::unique(partner.begin(), partner.end()), partner.end());
        const qint64* a0 = saetze.werte.data() + saetze.anfang[s];
        const qint64* a1 = saetze.werte.data() + saetze.anfang[s + 1];
        for (const std::uint32_t t : partner) {
            const qint64* b0 = saetze.werte.data() + saetze.anfang[t];
            const qint64* b1 = saetze.werte.data() + saetze.anfang[t + 1];
            qint64 gemeinsam = 0;
            for (const qint64 *x = a0, *y = b0; x < a1 && y < b1;) {
                if (*x < *y)
                    ++x;
                else if (*y < *x)
                    ++y;
                else
                    ++gemeinsam, ++x, ++y;
            }
            const qint64 vereint = (a1 - a0) + (b1 - b0) - gemeinsam;
            if (4 * gemeinsam >= 3 * vereint) {
                const qint64 x = saetze.ids[s], y = saetze.ids[t];
                paar(std::min(x, y), std::max(x, y), gemeinsam, vereint);
            }
        }
    }
}

double gerundet(qint64 gemeinsam, qint64 vereint)
{
    if (vereint <= 0)
        return 0;
    // round(1000 * g / v), halves away from zero, on the exact fraction.
    const qint64 tausendstel = (2000 * gemeinsam + vereint) / (2 * vereint);
    return double(tausendstel) / 1000.0;
}

std::pair<qint64, qint64> suchen(Datenbank& db, Fehlschlaege* fehler)
{
    // This search's own refusals, handed on at its end.
    Fehlschlaege hier;
    const auto ende = [&](qint64 a, qint64 b) {
        if (fehler)
            fehler->uebernehmen(hier);
        return std::pair<qint64, qint64>{a, b};
    };

    // Documents that a classification without their text had made "bereit"
    // come back new with their classification time (zurueckZurEinordnung).
    // The search they missed saw documents that have been classified since:
    // these take part again as partners of theirs, and only of theirs.
    const bool nachzuegler =
        !db.abfragen(QStringLiteral("SELECT id FROM dokumente WHERE status='neu' AND zeit IS NOT NULL\n"
                                    "AND text_hash IS NOT NULL LIMIT 1"))
             .empty();
    const QString frueher = QStringLiteral("status NOT IN ('neu','dublette','aussortiert')");

    // Text duplicates. A former document of a group is never marked (the
    // statement changes only new rows); a late one is marked after it.
    qint64 a = 0;
    {
        const std::vector<Reihe> gelesen = reihen(
            db,
            QStringLiteral("SELECT id, pfad, text_hash FROM dokumente\n"
                           "WHERE text_hash IS NOT NULL AND text_hash!='' AND (status='neu'")
                + (nachzuegler ? QStringLiteral(" OR (") + frueher
                                     + QStringLiteral(" AND text_hash IN (SELECT text_hash FROM dokumente\n"
                                                      "WHERE status='neu' AND zeit IS NOT NULL))")
                               : QString())
                + QStringLiteral(")\nAND id>? ORDER BY id LIMIT ?"),
            QStringLiteral("text_hash"));
        a = Analyse::dublettenMarkieren(db, gruppieren(gelesen), 0.99, Schritt::suchen, &hier);
    }
    // Documents whose marks were refused are still new: they must not pair.
    if (!hier.leer())
        return ende(a, 0);

    // The fingerprints, read page by page so that only one page of texts is
    // held at a time; with late documents, their partners' roles.
    enum Rolle : std::uint8_t { neu, spaet, partner };
    QHash<qint64, Rolle> rollen;
    Saetze saetze;
    {
        const QString skizze = QStringLiteral("skizze");
        const QString id = QStringLiteral("id");
        const QString status = QStringLiteral("status");
        const QString zeit = QStringLiteral("zeit");
        std::vector<qint64> werte;
        seitenweise(db,
                    QStringLiteral("SELECT id, skizze, status, zeit FROM dokumente WHERE skizze IS NOT NULL\n"
                                   "AND (status='neu'")
                        + (nachzuegler ? QStringLiteral(" OR ") + frueher : QString())
                        + QStringLiteral(")\nAND id>? ORDER BY id LIMIT ?"),
                    [&](const Datenbank::Zeile& z) {
                        const auto feld = z.felder.constFind(skizze);
                        const QString* text = feld == z.felder.cend() ? nullptr : feld->alsText();
                        if (!text || !skizzeLesen(*text, werte))
                            return;
                        std::sort(werte.begin(), werte.end());
                        werte.erase(std::unique(werte.begin(), werte.end()), werte.end());
                        if (werte.size() < 16)
                            return;
                        saetze.hinzufuegen(z.ganz(id), werte);
                        if (nachzuegler)
                            rollen.insert(z.ganz(id), z.text(status) != QLatin1String("neu") ? partner
                                                      : z.felder.value(zeit).istLeer()  ? neu
                                                                                         : spaet);
                    });
    }
    // New with new as always; a former document only with a late one.
    const auto zaehlt = [&](qint64 x, qint64 y) {
        if (!nachzuegler)
            return true;
        const Rolle rx = rollen.value(x), ry = rollen.value(y);
        return (rx != partner && ry != partner) || (rx == spaet && ry == partner) || (rx == partner && ry == spaet);
    };

    qint64 b = 0;
    Stapel verbinden(db,
                     QStringLiteral("UPDATE dokumente SET aehnlich_zu=?, aehnlichkeit=?\n"
                                    "WHERE id=? AND aehnlich_zu IS NULL"),
                     Schritt::suchen, &hier);
    aehnlichePaare(saetze, [&](qint64 klein, qint64 gross, qint64 gemeinsam, qint64 vereint) {
        if (!zaehlt(klein, gross))
            return;
        verbinden.hinzufuegen({klein, gerundet(gemeinsam, vereint), gross});
        ++b;
    });
    verbinden.schreiben();
    return ende(a, b);
}

// --------------------------------------------------------------- time left

QString restzeitText(double sekunden, qint64 fertig, qint64 gesamt)
{
    if (fertig < 1 || gesamt <= fertig)
        return QString();
    const double rest = sekunden / double(fertig) * double(gesamt - fertig);
    if (rest < 90) {
        const qint64 sekundenRest = qint64(rest);
        return Text::fuellen(tr_(T::nochRundSekunden, T::nochRundSekunde, sekundenRest), {QString::number(sekundenRest)});
    }
    if (rest < 5400) {
        const qint64 minuten = qint64(rest / 60);
        return Text::fuellen(tr_(T::nochRundMinuten, T::nochRundMinute, minuten), {QString::number(minuten)});
    }
    // "%.1f" with "." whatever the locale, rounded like C's printf.
    char puffer[400];
    const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, rest / 3600, std::chars_format::fixed, 1);
    const QString zahl = fehler == std::errc() ? QString::fromLatin1(puffer, ende - puffer) : QString();
    QString vorlage = tr_(T::nochRundStunden);
    vorlage.replace(QLatin1String("%.1f"), QLatin1String("%@"));
    return Text::fuellen(vorlage, {zahl});
}

} // namespace Analysearbeit
