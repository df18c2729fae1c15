// Benchmark of the analysis run's heavy items over a synthetic source folder
// and database of N documents: first and second inventory, hashing (beside
// sha256sum over the same files), and the search for text duplicates and
// similar pairs (at N = 10,000 also beside an all-pairs reference, whose pairs
// must be the same). Prints wall time and peak memory of each item.
//
//
// With --text M it instead reads M generated image-only A4 pages (one per
// document) through the external programs, once one document at a time and
// once on all cores, beside pdftoppm and tesseract run alone on one page;
// then one large-format page (8400 x 8400 pt) in a child process of its own,
// beside pdftoppm alone at 200 dpi on it, each with the peak memory of the
// largest external program.
//
//   bench_analyse [N ...]          (default: 1000 10000 100000)
//   taskset -c 0 bench_analyse     (one core)
//   bench_analyse --text [M]       (all cores; default M = 64)
#include "analysis/Analysearbeit.h"
#include "analysis/Werkzeuge.h"
#include "archive/Datenbank.h"
#include "hilfe/PdfFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <tuple>

namespace {

// Peak resident memory of the process since the last reset, in MB.
void spitzeZuruecksetzen()
{
    // Hands heap memory freed by earlier items back to the system first, so it does not count as
    // resident when the next item begins.
    malloc_trim(0);
    // Writing 5 here makes Linux set VmHWM back to the current resident size. The temporary stream
    // closes at the end of the statement, so the write has reached the kernel before anything is
    // measured.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A line of /proc/self/status in MB ("VmHWM:", "VmRSS:").
double statusMB(const char* feld)
{
    // The kernel gives these fields in kB, hence the division by 1024; stod skips the blanks after
    // the field name and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string zeile;
    while (std::getline(status, zeile))
        if (zeile.rfind(feld, 0) == 0)
            return std::stod(zeile.substr(std::strlen(feld))) / 1024.0;
    // A missing field gives 0, which zeile() takes as "no memory measured".
    return 0;
}

// The order of the fields matters: items timed elsewhere are built as {seconds, 0, 0}, and the
// zero peak tells zeile() to leave out the memory columns.
struct Messung {
    double sekunden = 0;
    double spitze = 0; // peak resident memory of the process during the item
    double davor = 0;  // resident memory when the item began
};

// Runs f once. The peak is reset before the starting memory is read, and both reads of
// /proc/self/status lie outside the timed span, so neither the reset nor the parsing counts as
// time of the item.
template <class F>
Messung messen(F&& f)
{
    spitzeZuruecksetzen();
    Messung m;
    m.davor = statusMB("VmRSS:");
    QElapsedTimer uhr;
    uhr.start();
    f();
    m.sekunden = double(uhr.nsecsElapsed()) / 1e9;
    m.spitze = statusMB("VmHWM:");
    return m;
}

// Prints one result line; `dazu` is free text at its end, such as counts or a ratio.
void zeile(const char* was, const Messung& m, const QString& dazu = {})
{
    if (m.spitze > 0)
        std::printf("  %-40s %9.3f s   Spitze %7.1f MB (davor %6.1f MB)   %s\n", was, m.sekunden, m.spitze, m.davor,
                    dazu.toUtf8().constData());
    else
        std::printf("  %-40s %9.3f s   %s\n", was, m.sekunden, dazu.toUtf8().constData());
    // Shows each finished item at once even when the output goes to a pipe or file, where it would
    // otherwise sit in the buffer during a long run.
    std::fflush(stdout);
}

// N files of 2 to 8 KB in folders of 200; about 5 % are byte-identical
// copies of an earlier file, and with sizes drawn from 6,000 values many
// files share a size with another.
void dateienAnlegen(const QString& quelle, int n, std::mt19937_64& zufall)
{
    // Every content stays in memory until the function returns, because a later file may copy any
    // earlier one. At about 5 KB each, 100,000 files take roughly 500 MB, all of it before the
    // first measurement.
    std::vector<QByteArray> inhalte;
    inhalte.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        QByteArray inhalt;
        // The first eleven files are always new, so there is something to copy from when the
        // 1-in-20 draw first applies.
        if (i > 10 && zufall() % 20 == 0) {
            // The source may itself be a copy, so groups of more than two identical files occur.
            inhalt = inhalte[zufall() % inhalte.size()];
        } else {
            const int groesse = 2048 + int(zufall() % 6144);
            inhalt.resize(groesse);
            // Fills eight bytes per draw and cuts the last block to what is left: with 2050 bytes
            // the block at b = 2048 copies only 2, so nothing is written past the end.
            for (int b = 0; b < groesse; b += 8) {
                const quint64 w = zufall();
                std::memcpy(inhalt.data() + b, &w, std::min(8, groesse - b));
            }
            // Replaces eight bytes by eight, so the size drawn above stays as it is. Only this
            // header resembles a PDF; the rest is random.
            inhalt.replace(0, 8, "%PDF-1.4");
        }
        // File 20399, for example, goes to "Jahr 2001/Mappe 101". Since 20,000 is a multiple of
        // 200, the year changes only where a new folder begins, so creating the path at every
        // 200th file is enough.
        const QString ordner = QStringLiteral("%1/Jahr %2/Mappe %3").arg(quelle).arg(2000 + i / 20000).arg(i / 200);
        if (i % 200 == 0)
            QDir().mkpath(ordner);
        QFile f(QStringLiteral("%1/Beleg %2.pdf").arg(ordner).arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(inhalt);
        inhalte.push_back(inhalt);
    }
}

// Text hashes and fingerprints for every row: 1 % share a text hash with an
// earlier row, 10 % are near-duplicates of an earlier fingerprint (4 to 14 of
// 64 values replaced), and 20 boilerplate values appear in 2 % of the rows
// each (more than 40 rows from N = 2,500 on).
void fingerabdrueckeSetzen(Datenbank& db, std::mt19937_64& zufall)
{
    // The fixed order ties each random draw to the same id, which keeps the data repeatable for a
    // given seed.
    const auto zeilen = db.abfragen(QStringLiteral("SELECT id FROM dokumente ORDER BY id"));
    std::vector<qint64> gemein;
    for (int i = 0; i < 20; ++i)
        gemein.push_back(qint64(zufall()));
    std::vector<QList<qint64>> saetze;
    std::vector<QString> hashes;
    // One transaction around all updates; otherwise each UPDATE would be committed by itself,
    // which is far slower on a large table.
    db.ausfuehren(QStringLiteral("BEGIN"));
    for (const auto& z : zeilen) {
        QList<qint64> satz;
        if (!saetze.empty() && zufall() % 10 == 0) {
            satz = saetze[zufall() % saetze.size()];
            // Gives 4 to 14 replacements. Positions may repeat, so fewer values can change. With
            // up to nine of 64 changed a pair still passes the similarity test in allePaare, with
            // ten it fails, so the data lies on both sides of the limit.
            const int tausch = 4 + int(zufall() % 11);
            for (int t = 0; t < tausch; ++t)
                satz[qsizetype(zufall() % quint64(satz.size()))] = qint64(zufall());
        } else {
            for (int i = 0; i < 64; ++i)
                satz.append(qint64(zufall()));
        }
        // Boilerplate overwrites random places, so the set keeps its 64 entries. Once such a value
        // occurs more than 40 times it no longer makes two documents candidates in allePaare.
        for (const qint64 g : gemein)
            if (zufall() % 50 == 0)
                satz[qsizetype(zufall() % quint64(satz.size()))] = g;
        // Sorted as unsigned numbers, where -1 comes last; saetzeLesen sorts again as signed
        // numbers after reading.
        std::sort(satz.begin(), satz.end(), [](qint64 a, qint64 b) { return quint64(a) < quint64(b); });
        QString hash;
        if (!hashes.empty() && zufall() % 100 == 0)
            hash = hashes[zufall() % hashes.size()];
        else
            hash = QStringLiteral("%1%2").arg(zufall(), 32, 16, QLatin1Char('0')).arg(zufall(), 32, 16, QLatin1Char('0'));
        db.ausfuehren(QStringLiteral("UPDATE dokumente SET text_hash=?, skizze=? WHERE id=?"),
                      {hash, Analysearbeit::skizzeAlsJson(satz), z.ganz(QStringLiteral("id"))});
        // Added only now, so a row can copy from earlier rows but never from itself.
        saetze.push_back(satz);
        hashes.push_back(hash);
    }
    db.ausfuehren(QStringLiteral("COMMIT"));
}

using Paar = std::tuple<qint64, qint64, qint64, qint64>;

// Builds the input that the index search and the all-pairs reference share: for each new document
// with a readable sketch, its distinct values in ascending signed order.
Analysearbeit::Saetze saetzeLesen(Datenbank& db)
{
    Analysearbeit::Saetze saetze;
    std::vector<qint64> werte;
    for (const auto& z :
         db.abfragen(QStringLiteral("SELECT id, skizze FROM dokumente WHERE status='neu' AND skizze IS NOT NULL"))) {
        if (!Analysearbeit::skizzeLesen(z.text(QStringLiteral("skizze")), werte))
            continue;
        // allePaare walks two sets side by side and compares signed values, so it needs exactly
        // this order. Removing duplicates makes the shared and united counts those of true sets.
        std::sort(werte.begin(), werte.end());
        werte.erase(std::unique(werte.begin(), werte.end()), werte.end());
        // Documents with fewer than 16 distinct values stay out of both searches compared in
        // durchgang.
        if (werte.size() >= 16)
            saetze.hinzufuegen(z.ganz(QStringLiteral("id")), werte);
    }
    return saetze;
}

// Every pair compared: the reference of the index search.
std::set<Paar> allePaare(const Analysearbeit::Saetze& s)
{
    // A value occurs at most once per set, so its count is the number of documents that contain
    // it.
    QHash<qint64, int> haeufigkeit;
    for (const qint64 w : s.werte)
        ++haeufigkeit[w];
    // Runs parallel to s.werte, so the inner loop looks up rarity by position instead of hashing;
    // a value in exactly 40 documents still counts as rare.
    std::vector<char> selten(s.werte.size());
    for (std::size_t i = 0; i < s.werte.size(); ++i)
        selten[i] = haeufigkeit.value(s.werte[i]) <= 40;
    // A tuple holds the smaller id, the larger id, the shared count and the united count. All four
    // are compared with the index search, so differing counts show up as well as missing pairs.
    std::set<Paar> paare;
    for (std::size_t i = 0; i < s.anzahl(); ++i) {
        for (std::size_t j = i + 1; j < s.anzahl(); ++j) {
            qint64 gemeinsam = 0;
            bool kandidat = false;
            // Merges two ascending runs: the side with the smaller value moves on, and on a match
            // both do. The bounds read anfang[i + 1], so anfang needs one entry more than there
            // are sets.
            for (std::uint32_t x = s.anfang[i], y = s.anfang[j]; x < s.anfang[i + 1] && y < s.anfang[j + 1];) {
                if (s.werte[x] < s.werte[y]) {
                    ++x;
                } else if (s.werte[y] < s.werte[x]) {
                    ++y;
                } else {
                    ++gemeinsam;
                    // One shared rare value is enough. A pair that shares only frequent values is
                    // dropped however similar it is.
                    kandidat = kandidat || selten[x];
                    ++x, ++y;
                }
            }
            const qint64 vereint = qint64(s.anfang[i + 1] - s.anfang[i] + s.anfang[j + 1] - s.anfang[j]) - gemeinsam;
            // Tests shared/united >= 3/4 in whole numbers, without rounding. Two sets of 64 with
            // 55 shared have 73 united, and 220 >= 219 passes; with 54 shared there are 74, and
            // 216 < 222 fails.
            if (kandidat && 4 * gemeinsam >= 3 * vereint)
                paare.insert({std::min(s.ids[i], s.ids[j]), std::max(s.ids[i], s.ids[j]), gemeinsam, vereint});
        }
    }
    return paare;
}

// Runs all items for one N on one database. The order matters, since each step works on rows the
// earlier ones left: files, inventory twice, hashes, then fingerprints and the search. The
// temporary folder with files and database goes away at the end.
void durchgang(int n)
{
    std::printf("N = %d\n", n);
    std::fflush(stdout);
    QTemporaryDir dir;
    const QString quelle = dir.filePath(QStringLiteral("Scan"));
    // The seed depends only on N, and the same generator later makes the fingerprints, so
    // inserting a draw anywhere changes all data after it.
    std::mt19937_64 zufall(20261218 + n);
    dateienAnlegen(quelle, n, zufall);
    Datenbank db(dir.filePath(QStringLiteral("bench.db")));

    qint64 gefunden = 0;
    const Messung erste = messen([&] { gefunden = Analysearbeit::auflisten(db, quelle, true, {}); });
    zeile("erste Bestandsaufnahme", erste, QStringLiteral("%1 Dateien").arg(gefunden));
    // Same call on an untouched folder and a filled database, so this shows the cost of finding
    // nothing new.
    const Messung zweite = messen([&] { gefunden = Analysearbeit::auflisten(db, quelle, true, {}); });
    zeile("zweite Bestandsaufnahme (unveraendert)", zweite, QStringLiteral("%1 Dateien").arg(gefunden));

    qint64 dubletten = 0;
    const Messung hashen = messen([&] { dubletten = Analysearbeit::hashen(db); });
    // Takes the files that really got a digest from the database, so sha256sum is timed over the
    // same set and the ratio is fair.
    QStringList gehasht;
    for (const auto& r : Analysearbeit::reihen(
             db, QStringLiteral("SELECT id, pfad FROM dokumente WHERE sha256 IS NOT NULL AND id>? ORDER BY id LIMIT ?")))
        gehasht << r.pfad;
    qint64 bytes = 0;
    QByteArray liste;
    for (const QString& pfad : gehasht) {
        // The names contain spaces, so the list separates them with null bytes, as xargs -0
        // expects.
        bytes += QFileInfo(pfad).size();
        liste += QFile::encodeName(pfad) + '\0';
    }
    zeile("Hashen", hashen,
          QStringLiteral("%1 Dateien, %2 MB, %3 Dubletten")
              .arg(gehasht.size())
              .arg(double(bytes) / 1e6, 0, 'f', 1)
              .arg(dubletten));
    const QString listenDatei = dir.filePath(QStringLiteral("gehasht.lst"));
    {
        // The inner block closes the file, which writes out its buffer before xargs reads it.
        QFile f(listenDatei);
        f.open(QIODevice::WriteOnly);
        f.write(liste);
    }
    const Messung sha = messen([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("-a"), listenDatei,
                                          QStringLiteral("sha256sum")});
        // No time limit; the default of 30 seconds could cut off a large run and falsify the
        // ratio.
        p.waitForFinished(-1);
    });
    // The same digests without the database statements.
    const Messung nurDigest = messen([&] {
        for (const QString& pfad : gehasht)
            Analysearbeit::dateiHash(pfad);
    });
    zeile("  davon Lesen und Digest", nurDigest,
          QStringLiteral("Verhaeltnis zu sha256sum %1").arg(nurDigest.sekunden / sha.sekunden, 0, 'f', 2));
    // Frees the paths and the list so they do not weigh on the memory figures of the search.
    gehasht.clear();
    liste.clear();
    // Printed without memory, because the peak is read for this process only and sha256sum runs in
    // a child.
    zeile("sha256sum ueber dieselben Dateien", {sha.sekunden, 0, 0},
          QStringLiteral("Verhaeltnis Hashen/sha256sum %1").arg(hashen.sekunden / sha.sekunden, 0, 'f', 2));

    fingerabdrueckeSetzen(db, zufall);
    std::pair<qint64, qint64> ergebnis;
    const Messung suche = messen([&] { ergebnis = Analysearbeit::suchen(db); });
    zeile("Suche: textgleiche und aehnliche", suche,
          QStringLiteral("%1 textgleiche, %2 aehnliche Paare").arg(ergebnis.first).arg(ergebnis.second));

    // The reference grows with the square of N: 10,000 documents already give up to 49,995,000
    // pairs, and 100,000 would give a hundred times as many.
    if (n == 10000) {
        const Analysearbeit::Saetze saetze = saetzeLesen(db);
        // A set would hide a pair reported twice, so its size is also checked against the number
        // of pairs suchen() returned.
        std::set<Paar> index;
        Analysearbeit::aehnlichePaare(saetze, [&](qint64 a, qint64 b, qint64 g, qint64 v) { index.insert({a, b, g, v}); });
        std::set<Paar> referenz;
        const Messung roh = messen([&] { referenz = allePaare(saetze); });
        zeile("Referenz: alle Paare verglichen", roh,
              QStringLiteral("%1 Paare, %2").arg(referenz.size()).arg(referenz == index && qint64(index.size()) == ergebnis.second
                                                                          ? QStringLiteral("gleich der Indexsuche")
                                                                          : QStringLiteral("VERSCHIEDEN von der Indexsuche")));
    }
}

// A letter of about 40 lines whose words change with the number.
QStringList brief(int nummer)
{
    static const char* const woerter[] = {"Rechnung", "Betrag", "Zahlung", "Vertrag", "Kunde", "Leistung",
                                          "Zeitraum", "Abschlag", "Konto", "Bescheid", "Mahnung", "Beleg",
                                          "Steuer", "Miete", "Strom", "Versicherung", "Beitrag", "Frist"};
    // Seeded with the number, so page i has the same words in every run.
    std::mt19937 zufall{std::uint32_t(nummer)};
    QStringList zeilen{QStringLiteral("Stadtwerke Musterstadt GmbH, Postfach %1").arg(1000 + nummer),
                       QStringLiteral("Musterstadt, den %1. Mai 2024").arg(1 + nummer % 28),
                       QStringLiteral("Rechnung Nummer %1").arg(400000 + nummer)};
    for (int z = 0; z < 38; ++z) {
        QStringList zeile;
        for (int w = 0; w < 9; ++w)
            zeile << QString::fromLatin1(woerter[zufall() % std::size(woerter)]).toLower();
        zeile[0][0] = zeile[0][0].toUpper();
        zeilen << zeile.join(QLatin1Char(' ')) + QStringLiteral(" %1.").arg(zufall() % 1000);
    }
    return zeilen;
}

// The documents read into one fresh database; returns the wall time.
double allesLesen(const QString& ordner, const QStringList& pdfs, int gleichzeitig, QHash<QString, QString>& hashes)
{
    Datenbank db(ordner + QStringLiteral("/lesen-%1.db").arg(gleichzeitig));
    std::vector<Datenbank::Werte> zeilen;
    for (const QString& pdf : pdfs)
        zeilen.push_back({pdf});
    db.stapeln(QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)"), zeilen);
    const std::vector<Analysearbeit::Reihe> dokumente =
        Analysearbeit::reihen(db, QStringLiteral("SELECT id, pfad FROM dokumente WHERE id>? ORDER BY id LIMIT ?"));
    // Never set, so the reading runs to its end.
    const std::atomic<bool> halt{false};
    QElapsedTimer uhr;
    // The clock covers only dokumenteLesen, not the inserts before or the queries after it.
    uhr.start();
    Analysearbeit::dokumenteLesen(db, dokumente, 2, QStringLiteral("deu"), 1400, gleichzeitig, halt, {});
    const double sekunden = double(uhr.nsecsElapsed()) / 1e9;
    // Stores "hash/error" for each path. An entry that begins with "/" therefore has no text hash,
    // which textLesenMessen uses to count pages without text.
    for (const auto& z : db.abfragen(QStringLiteral("SELECT pfad, text_hash, fehler FROM dokumente")))
        hashes.insert(z.text(QStringLiteral("pfad")),
                      z.text(QStringLiteral("text_hash")) + QLatin1Char('/') + z.text(QStringLiteral("fehler")));
    return sekunden;
}

// pdftoppm and then tesseract on one page, as a user would run them.
double alleinLesen(const QString& pdf, const QString& ordner)
{
    // Limits tesseract's OpenMP to one thread, so the figure stands for one core per page.
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    QElapsedTimer uhr;
    uhr.start();
    QProcess bild;
    bild.start(*Werkzeuge::pfad(QStringLiteral("pdftoppm")),
               {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                ordner + QStringLiteral("/allein")});
    // The image must be complete before tesseract opens it. With -singlefile it has no page number
    // in its name, so each call overwrites the same allein.png.
    bild.waitForFinished(-1);
    QProcess ocr;
    ocr.setProcessEnvironment(umgebung);
    ocr.setStandardOutputFile(QProcess::nullDevice());
    ocr.start(*Werkzeuge::pfad(QStringLiteral("tesseract")),
              {ordner + QStringLiteral("/allein.png"), QStringLiteral("stdout"), QStringLiteral("-l"),
               QStringLiteral("deu")});
    ocr.waitForFinished(-1);
    return double(uhr.nsecsElapsed()) / 1e9;
}

// Peak resident memory of the largest child process ended so far (the
// external programs, and their children's), in MB.
double kinderSpitzeMB()
{
    rusage nutzung {};
    getrusage(RUSAGE_CHILDREN, &nutzung);
    return double(nutzung.ru_maxrss) / 1024.0;
}

// Child mode "--seite <pdf>": reads one PDF through Werkzeuge::text; with
// "--seite <pdf> <ordner>" instead runs pdftoppm alone at 200 dpi on its first
// page. Prints the largest external program's peak memory and the text read.
int seiteLesen(const QString& pdf, const QString& ordner)
{
    QString text;
    if (ordner.isEmpty()) {
        try {
            text = Werkzeuge::text(pdf, 2, QStringLiteral("deu")).text;
        } catch (const std::exception& fehler) {
            text = QStringLiteral("Fehler: ") + QString::fromUtf8(fehler.what());
        }
    } else {
        Werkzeuge::starten(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf,
                            ordner + QStringLiteral("/gross")},
                           900);
    }
    std::printf("%.1f\n%s\n", kinderSpitzeMB(), text.simplified().toUtf8().constData());
    return 0;
}

// Runs the child mode in a process of its own, so its peak is its own.
void grossformatMessen(const QString& pdf, const QString& ordner, const char* was)
{
    QProcess kind;
    QStringList argumente{QStringLiteral("--seite"), pdf};
    if (!ordner.isEmpty())
        argumente << ordner;
    QElapsedTimer uhr;
    uhr.start();
    kind.start(QCoreApplication::applicationFilePath(), argumente);
    kind.waitForFinished(-1);
    const double sekunden = double(uhr.nsecsElapsed()) / 1e9;
    const QList<QByteArray> zeilen = kind.readAllStandardOutput().split('\n');
    zeile(was, {sekunden, 0, 0},
          QStringLiteral("groesstes Hilfsprogramm %1 MB%2")
              .arg(QString::fromUtf8(zeilen.value(0)))
              .arg(ordner.isEmpty() ? QStringLiteral(", Text: ") + QString::fromUtf8(zeilen.value(1)) : QString()));
}

int textLesenMessen(int seiten)
{
    const int kerne = std::max(1, QThread::idealThreadCount());
    std::printf("Text lesen: %d Bildseiten (A4, ohne Textebene), je eine im Dokument, %d Kerne\n", seiten, kerne);
    if (!Werkzeuge::vollstaendig()) {
        std::printf("  uebersprungen: es fehlen %s\n", Werkzeuge::fehlende().join(QStringLiteral(", ")).toUtf8().constData());
        return 1;
    }
    QTemporaryDir dir;
    QStringList pdfs;
    for (int i = 0; i < seiten; ++i) {
        QString grund;
        const QByteArray pdf = testhilfe::a4ScanPdf({brief(i)}, &grund);
        if (pdf.isEmpty()) {
            std::printf("  keine Bildseite: %s\n", grund.toUtf8().constData());
            return 1;
        }
        const QString pfad = dir.filePath(QStringLiteral("scan-%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        QFile f(pfad);
        f.open(QIODevice::WriteOnly);
        f.write(pdf);
        pdfs << pfad;
    }

    QHash<QString, QString> nacheinanderHashes, parallelHashes;
    const double nacheinander = allesLesen(dir.path(), pdfs, 1, nacheinanderHashes);
    zeile("nacheinander", {nacheinander, 0, 0},
          QStringLiteral("%1 s je Seite").arg(nacheinander / seiten, 0, 'f', 3));
    const double parallel = allesLesen(dir.path(), pdfs, kerne, parallelHashes);
    const double ziel = 0.7 * std::min(kerne, seiten);
    zeile(QStringLiteral("%1 gleichzeitig").arg(kerne).toUtf8().constData(), {parallel, 0, 0},
          QStringLiteral("Beschleunigung %1 (Ziel mindestens %2), Ergebnisse %3")
              .arg(nacheinander / parallel, 0, 'f', 2)
              .arg(ziel, 0, 'f', 1)
              .arg(nacheinanderHashes == parallelHashes ? QStringLiteral("gleich") : QStringLiteral("VERSCHIEDEN")));

    // The same pages once more, each through pdftoppm and tesseract alone.
    double allein = 0;
    for (const QString& pdf : pdfs)
        allein += alleinLesen(pdf, dir.path());
    zeile("pdftoppm + tesseract allein", {allein, 0, 0},
          QStringLiteral("%1 s je Seite, Verhaeltnis nacheinander/allein %2")
              .arg(allein / seiten, 0, 'f', 3)
              .arg(nacheinander / allein, 0, 'f', 2));
    qint64 leer = 0;
    for (const QString& h : nacheinanderHashes)
        leer += h.startsWith(QLatin1Char('/')) ? 1 : 0;
    if (leer > 0)
        std::printf("  WARNUNG: %lld Seiten ohne erkannten Text\n", leer);
    std::printf("  groesstes Hilfsprogramm auf A4: %.1f MB\n", kinderSpitzeMB());

    // A plan of 8400 x 8400 pt with a few words in large type: at 200 dpi
    // 23334 x 23334 pixels.
    std::printf("Grossformat: eine Seite 8400 x 8400 pt, ohne Textebene\n");
    const QString plan = dir.filePath(QStringLiteral("plan.pdf"));
    {
        QFile f(plan);
        f.open(QIODevice::WriteOnly);
        f.write(testhilfe::grossformatPdf({QStringLiteral("Bauplan Erdgeschoss"), QStringLiteral("Keller und Garage")},
                                          8400, 8400, 600));
    }
    grossformatMessen(plan, QString(), "gelesen (Seite im Rahmen von A3)");
    grossformatMessen(plan, dir.path(), "pdftoppm allein, 200 dpi");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--seite") == 0)
        return seiteLesen(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (argc >= 2 && std::strcmp(argv[1], "--text") == 0)
        return textLesenMessen(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 64);
    std::vector<int> groessen;
    for (int i = 1; i < argc; ++i)
        groessen.push_back(std::atoi(argv[i]));
    if (groessen.empty())
        groessen = {1000, 10000, 100000};
    for (const int n : groessen)
        if (n > 0)
            durchgang(n);
    return 0;
}
