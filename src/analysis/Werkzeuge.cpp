#include "analysis/Werkzeuge.h"

#include "archive/Datenbank.h"
#include "archive/Ressourcen.h"
#include "archive/Text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex sperre;
std::atomic<bool> programmEnde{false}; // alleBeenden()
std::optional<QStringList> testSuchorte;
std::optional<int> testNachfrist;

// What runs now, so that sofortBeenden() reaches it from any thread: the
// process groups of the running tools and the page-image folders.
QMutex laufendSperre;
QSet<qint64> laufendeGruppen;
QSet<QString> laufendeBildordner;

const QString bildordnerVorsilbe = QStringLiteral("ablage-");

// The stop flag of the calling thread's Halt, if any.
thread_local const std::atomic<bool>* halt = nullptr;

bool haltGewuenscht()
{
    return halt && halt->load();
}

constexpr int nachfristStandard = 5000; // ms between SIGTERM and SIGKILL
constexpr qsizetype mindestZeichen = 120;
constexpr qsizetype fehlerausgabeGrenze = 64 * 1024;

QStringList aktuelleSuchorte()
{
    QMutexLocker l(&sperre);
    return testSuchorte ? *testSuchorte : Werkzeuge::suchorte();
}

int nachfrist()
{
    QMutexLocker l(&sperre);
    return testNachfrist.value_or(nachfristStandard);
}

bool ausfuehrbar(const QString& pfad)
{
    const QFileInfo info(pfad);
    return info.isFile() && info.isExecutable();
}

// Strict UTF-8: invalid or truncated input gives the empty text.
QString utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

// User-perceived characters that are not white space (a cluster counts as
// white space when its first code point is).
qsizetype sichtbareZeichen(const QString& text)
{
    qsizetype anzahl = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype anfang = 0;
    for (qsizetype ende = finder.toNextBoundary(); ende != -1; ende = finder.toNextBoundary()) {
        if (ende > anfang) {
            char32_t c = text.at(anfang).unicode();
            if (QChar::isHighSurrogate(c) && anfang + 1 < text.size() && text.at(anfang + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(text.at(anfang), text.at(anfang + 1));
            if (!QChar::isSpace(c))
                ++anzahl;
        }
        anfang = ende;
    }
    return anzahl;
}

// The folder for page images, private to the user, removed on every way out.
class Bildordner {
public:
    Bildordner()
    {
        // The process id in the name lets a later run remove the folder
        // should this process be killed before it can.
        const QString name = bildordnerVorsilbe + QString::number(::getpid()) + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        pfad_ = QDir(QDir::tempPath()).absoluteFilePath(name);
        const QByteArray nativ = QFile::encodeName(pfad_);
        if (::mkdir(nativ.constData(), 0700) != 0) {
            const int fehler = errno;
            throw Datenbank::Fehler(QStringLiteral("Ordner %1 nicht angelegt: %2")
                                        .arg(pfad_, QString::fromLocal8Bit(std::strerror(fehler))));
        }
        QMutexLocker l(&laufendSperre);
        laufendeBildordner.insert(pfad_);
    }
    ~Bildordner()
    {
        QDir(pfad_).removeRecursively();
        QMutexLocker l(&laufendSperre);
        laufendeBildordner.remove(pfad_);
    }
    Bildordner(const Bildordner&) = delete;
    Bildordner& operator=(const Bildordner&) = delete;

    const QString& pfad() const { return pfad_; }

private:
    QString pfad_;
};

// The tool runs in a process group of its own, so that the watchdog reaches
// whatever it started (a tool may be a wrapper script).
void gruppeSignalisieren(const QProcess& prozess, int signal)
{
    const qint64 pid = prozess.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), signal);
}

// Registers a started tool's process group while it lives.
class Gruppe {
public:
    explicit Gruppe(qint64 pid) : pid_(pid)
    {
        QMutexLocker l(&laufendSperre);
        if (pid_ > 0)
            laufendeGruppen.insert(pid_);
    }
    ~Gruppe()
    {
        QMutexLocker l(&laufendSperre);
        laufendeGruppen.remove(pid_);
    }
    Gruppe(const Gruppe&) = delete;
    Gruppe& operator=(const Gruppe&) = delete;

private:
    qint64 pid_;
};

bool istPng(const QFileInfo& info)
{
    const QString name = info.fileName();
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    return punkt > 0 && name.mid(punkt + 1) == QLatin1String("png");
}

constexpr qint64 standardAufloesung = 200000; // thousandths of a dpi

// A resolution in thousandths of a dpi as pdftoppm reads it.
QString dpiText(qint64 tausendstel)
{
    QString text = QString::number(tausendstel / 1000);
    if (tausendstel % 1000 != 0)
        text += QLatin1Char('.') + QString::number(tausendstel % 1000).rightJustified(3, QLatin1Char('0'));
    return text;
}

// The size in points of each of the first pages (their media box, which
// pdftoppm renders), as pdftotext reports it with -bbox; empty when it
// cannot tell.
QList<std::pair<double, double>> seitengroessen(const QString& datei, const QString& anzahl)
{
    const Werkzeuge::Ausgang ausgang = Werkzeuge::ausfuehren(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), anzahl, QStringLiteral("-bbox"), datei,
         QStringLiteral("-")},
        180);
    if (!ausgang.beendet || ausgang.status != 0)
        return {};
    // <page width="595.276000" height="841.890000">; words are written with
    // "<" escaped, so only page elements match.
    const QByteArray& html = ausgang.ausgabe;
    const auto zahl = [&](qsizetype& stelle, const QByteArray& davor, double& wert) {
        if (html.mid(stelle, davor.size()) != davor)
            return false;
        stelle += davor.size();
        const qsizetype ende = html.indexOf('"', stelle);
        bool ok = false;
        wert = ende < 0 ? 0 : html.mid(stelle, ende - stelle).toDouble(&ok);
        stelle = ende + 1;
        return ok;
    };
    QList<std::pair<double, double>> groessen;
    for (qsizetype stelle = html.indexOf("<page "); stelle >= 0; stelle = html.indexOf("<page ", stelle)) {
        double breite = 0, hoehe = 0;
        if (!zahl(stelle, "<page width=\"", breite) || !zahl(stelle, " height=\"", hoehe))
            return {};
        groessen.append({breite, hoehe});
    }
    return groessen;
}

// The options of each pdftoppm call that renders the pages (without "-png",
// the file and the image prefix). Pages up to A3 all at 200 dpi: one call for
// all pages. A larger page: consecutive pages of one resolution share a call.
// Sizes unknown: every page fitted into a square that holds no more pixels
// than the bound.
QList<QStringList> bildAufrufe(const QList<std::pair<double, double>>& groessen, const QString& anzahl)
{
    const QString erste = QStringLiteral("1");
    if (groessen.isEmpty()) {
        const qint64 kante = qint64(std::floor(std::sqrt(double(Werkzeuge::hoechstePixel)))) - 1;
        return {{QStringLiteral("-scale-to"), QString::number(kante), QStringLiteral("-f"), erste,
                 QStringLiteral("-l"), anzahl}};
    }
    QList<qint64> aufloesungen;
    for (const auto& [breite, hoehe] : groessen)
        aufloesungen.append(Werkzeuge::aufloesung(breite, hoehe));
    if (std::all_of(aufloesungen.cbegin(), aufloesungen.cend(), [](qint64 r) { return r == standardAufloesung; }))
        return {{QStringLiteral("-r"), dpiText(standardAufloesung), QStringLiteral("-f"), erste, QStringLiteral("-l"),
                 anzahl}};
    QList<QStringList> aufrufe;
    for (qsizetype anfang = 0; anfang < aufloesungen.size();) {
        qsizetype ende = anfang + 1;
        while (ende < aufloesungen.size() && aufloesungen[ende] == aufloesungen[anfang])
            ++ende;
        aufrufe.append({QStringLiteral("-r"), dpiText(aufloesungen[anfang]), QStringLiteral("-f"),
                        QString::number(anfang + 1), QStringLiteral("-l"), QString::number(ende)});
        anfang = ende;
    }
    return aufrufe;
}

// pdftoppm ended with an error and left no image: the cause, when it could
// not open the PDF (exit status 1; poppler's messages are not translated),
// else the failure as it stands.
[[noreturn]] void bildFehlschlag(const Werkzeuge::Ausgang& ausgang, const QString& datei)
{
    using Grund = Werkzeuge::Unlesbar::Grund;
    const QByteArray& meldung = ausgang.fehlerausgabe;
    const QString zeile = QString::fromUtf8(meldung.left(meldung.indexOf('\n'))).trimmed();
    if (ausgang.status != 1)
        throw Datenbank::Fehler(QStringLiteral("pdftoppm endete mit Status %1: %2").arg(ausgang.status).arg(zeile));
    struct stat info {};
    const bool da = ::stat(QFile::encodeName(datei).constData(), &info) == 0;
    const int fehler = errno;
    Grund grund = Grund::keinPdf;
    if (meldung.contains("Couldn't open file")) {
        // Gone since it was found: nothing to say about the file itself.
        if (!da && (fehler == ENOENT || fehler == ENOTDIR))
            throw Datenbank::Fehler(QStringLiteral("Datei nicht mehr da: ") + zeile);
        grund = Grund::keinZugriff;
    } else if ((da && info.st_size == 0) || meldung.contains("Document stream is empty")) {
        grund = Grund::leer;
    } else if (meldung.contains("Incorrect password")) {
        grund = Grund::kennwort;
    }
    throw Werkzeuge::Unlesbar(grund, QStringLiteral("PDF lässt sich nicht öffnen: ") + zeile);
}

} // namespace

namespace Werkzeuge {

qint64 aufloesung(double breite, double hoehe)
{
    // Each side as pdftoppm sizes it (rounded up), one pixel more where the
    // size as printed hides a fraction; a size that is no number fits at no
    // resolution.
    const auto passt = [&](qint64 tausendstel) {
        const double faktor = double(tausendstel) / 72000.0;
        const double pixel = (std::floor(std::abs(breite) * faktor) + 1) * (std::floor(std::abs(hoehe) * faktor) + 1);
        return pixel <= double(hoechstePixel);
    };
    if (passt(standardAufloesung))
        return standardAufloesung;
    // The largest resolution that fits: the pixels grow with it.
    qint64 passend = 1;
    qint64 zuGross = standardAufloesung;
    while (zuGross - passend > 1) {
        const qint64 mitte = passend + (zuGross - passend) / 2;
        (passt(mitte) ? passend : zuGross) = mitte;
    }
    return passend;
}

QStringList namen()
{
    return {QStringLiteral("pdftotext"), QStringLiteral("pdftoppm"), QStringLiteral("tesseract")};
}

QStringList suchorte()
{
    return {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
            QStringLiteral("/bin")};
}

QString eigenerBinOrdner()
{
    return Ressourcen::unterordner(QStringLiteral("bin"));
}

std::optional<QString> pfad(const QString& name)
{
    const QString eigener = eigenerBinOrdner();
    if (!eigener.isEmpty()) {
        const QString kandidat = eigener + QLatin1Char('/') + name;
        if (ausfuehrbar(kandidat))
            return kandidat;
    }
    for (const QString& ordner : aktuelleSuchorte()) {
        const QString kandidat = ordner + QLatin1Char('/') + name;
        if (ausfuehrbar(kandidat))
            return kandidat;
    }
    return std::nullopt;
}

bool vollstaendig()
{
    for (const QString& name : namen())
        if (!pfad(name))
            return false;
    return true;
}

QStringList fehlende()
{
    QStringList liste;
    for (const QString& name : namen())
        if (!pfad(name))
            liste << name;
    return liste;
}

Ausgang ausfuehren(const QString& name, const QStringList& argumente, double zeitgrenze)
{
    if (programmEnde.load())
        throw Datenbank::Fehler(QStringLiteral("Hilfsprogramm ") + name + QStringLiteral(" nicht gestartet: Programmende"));
    if (haltGewuenscht())
        throw Angehalten(QStringLiteral("Hilfsprogramm ") + name + QStringLiteral(" nicht gestartet: angehalten"));
    const std::optional<QString> programm = pfad(name);
    if (!programm)
        throw Datenbank::Fehler(QStringLiteral("Hilfsprogramm ") + name + QStringLiteral(" nicht gefunden"));

    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    const QString tessdata = Ressourcen::unterordner(QStringLiteral("tessdata"));
    if (!tessdata.isEmpty())
        umgebung.insert(QStringLiteral("TESSDATA_PREFIX"), tessdata);
    umgebung.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));

    QProcess prozess;
    prozess.setProgram(*programm);
    prozess.setArguments(argumente);
    prozess.setProcessEnvironment(umgebung);
    prozess.setProcessChannelMode(QProcess::SeparateChannels);
    prozess.setInputChannelMode(QProcess::ForwardedInputChannel);
    prozess.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Standard error is read while the child runs and all but its beginning
    // dropped at once, so a chatty tool never blocks on a full pipe and
    // nothing piles up here.
    QByteArray fehlerausgabe;
    const auto fehlerLesen = [&prozess, &fehlerausgabe] {
        const QByteArray neu = prozess.readAllStandardError();
        if (fehlerausgabe.size() < fehlerausgabeGrenze)
            fehlerausgabe += neu.left(fehlerausgabeGrenze - fehlerausgabe.size());
    };
    QObject::connect(&prozess, &QProcess::readyReadStandardError, &prozess, fehlerLesen, Qt::DirectConnection);
    prozess.start(QIODevice::ReadOnly);
    if (!prozess.waitForStarted(-1))
        throw Datenbank::Fehler(prozess.errorString());
    // A sofortBeenden() before the group was known leaves the flag set: the
    // wait below is then skipped and the group killed.
    const Gruppe gruppe(prozess.processId());

    // The watchdog: wait up to the limit, then SIGTERM, after the grace
    // period SIGKILL. waitForFinished drains both pipes while it waits.
    const qint64 grenze = std::isfinite(zeitgrenze) && zeitgrenze > 0
        ? static_cast<qint64>(std::min(zeitgrenze * 1000.0, double(INT_MAX)))
        : 0;
    // It waits in short steps so that the program's end (alleBeenden) is
    // seen at once and the child killed without the grace period.
    const QDeadlineTimer frist(grenze);
    while (prozess.state() != QProcess::NotRunning && !frist.hasExpired() && !programmEnde.load() && !haltGewuenscht())
        prozess.waitForFinished(static_cast<int>(std::clamp<qint64>(frist.remainingTime(), 1, 100)));
    const bool angehalten = prozess.state() != QProcess::NotRunning && haltGewuenscht();
    if (prozess.state() != QProcess::NotRunning && programmEnde.load()) {
        gruppeSignalisieren(prozess, SIGKILL);
        prozess.waitForFinished(-1);
    }
    if (prozess.state() != QProcess::NotRunning) {
        gruppeSignalisieren(prozess, SIGTERM);
        const QDeadlineTimer gnade(nachfrist());
        while (prozess.state() != QProcess::NotRunning && !gnade.hasExpired() && !programmEnde.load())
            prozess.waitForFinished(static_cast<int>(std::clamp<qint64>(gnade.remainingTime(), 1, 100)));
        if (prozess.state() != QProcess::NotRunning) {
            gruppeSignalisieren(prozess, SIGKILL);
            prozess.waitForFinished(-1);
        }
    }
    if (angehalten)
        throw Angehalten(QStringLiteral("Hilfsprogramm ") + name + QStringLiteral(" angehalten"));
    fehlerLesen();
    Ausgang ausgang;
    ausgang.ausgabe = prozess.readAllStandardOutput();
    ausgang.fehlerausgabe = std::move(fehlerausgabe);
    ausgang.beendet = prozess.exitStatus() == QProcess::NormalExit;
    ausgang.status = ausgang.beendet ? prozess.exitCode() : -1;
    return ausgang;
}

QByteArray starten(const QString& name, const QStringList& argumente, double zeitgrenze)
{
    return ausfuehren(name, argumente, zeitgrenze).ausgabe;
}

Gelesen text(const QString& pdf, int seiten, const QString& sprache)
{
    // Absolute paths only, so no file name is ever read as an option.
    const QString datei = QFileInfo(pdf).absoluteFilePath();
    const QString anzahl = QString::number(seiten);

    const QByteArray ebene = starten(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-l"), anzahl, QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                      datei, QStringLiteral("-")},
                                     180);
    const QString schicht = utf8(ebene).trimmed();
    if (sichtbareZeichen(schicht) >= mindestZeichen)
        return {schicht, true};

    const QList<QStringList> aufrufe = bildAufrufe(seitengroessen(datei, anzahl), anzahl);
    const Bildordner ordner;
    const QStringList ziel{QStringLiteral("-png"), datei, ordner.pfad() + QStringLiteral("/s")};
    std::optional<Ausgang> fehlschlag;
    for (const QStringList& aufruf : aufrufe) {
        Ausgang ausgang = ausfuehren(QStringLiteral("pdftoppm"), aufruf + ziel, 900);
        if (ausgang.beendet && ausgang.status != 0 && !fehlschlag)
            fehlschlag = std::move(ausgang);
    }

    QStringList bilder;
    const QFileInfoList eintraege =
        QDir(ordner.pfad()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& info : eintraege)
        if (istPng(info))
            bilder << info.absoluteFilePath();
    std::sort(bilder.begin(), bilder.end(), Text::kleiner);
    if (bilder.isEmpty() && fehlschlag)
        bildFehlschlag(*fehlschlag, datei);

    QStringList seitentexte;
    for (const QString& bild : bilder)
        seitentexte << utf8(starten(QStringLiteral("tesseract"),
                                    {bild, QStringLiteral("stdout"), QStringLiteral("-l"), sprache}, 900));
    return {seitentexte.join(QLatin1Char('\n')).trimmed(), false};
}

Halt::Halt(const std::atomic<bool>& flag) : vorher_(halt)
{
    halt = &flag;
}

Halt::~Halt()
{
    halt = vorher_;
}

void alleBeenden()
{
    programmEnde.store(true);
}

void sofortBeenden()
{
    programmEnde.store(true);
    QMutexLocker l(&laufendSperre);
    for (const qint64 pid : std::as_const(laufendeGruppen))
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    for (const QString& ordner : std::as_const(laufendeBildordner))
        QDir(ordner).removeRecursively();
}

void alteBildordnerEntfernen()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList ordner = temp.entryInfoList({bildordnerVorsilbe + QLatin1Char('*')},
                                                    QDir::Dirs | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& info : ordner) {
        if (info.ownerId() != ::getuid())
            continue;
        const QString rest = info.fileName().mid(bildordnerVorsilbe.size());
        bool zahl = false;
        const qint64 pid = rest.left(rest.indexOf(QLatin1Char('-'))).toLongLong(&zahl);
        if (!zahl || pid <= 0 || pid > INT_MAX || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // its process still runs (or cannot be asked)
        QDir(info.filePath()).removeRecursively();
    }
}

void suchorteFuerTestsSetzen(std::optional<QStringList> ordner)
{
    QMutexLocker l(&sperre);
    testSuchorte = std::move(ordner);
}

void nachfristFuerTestsSetzen(std::optional<int> millisekunden)
{
    QMutexLocker l(&sperre);
    testNachfrist = millisekunden;
}

} // namespace Werkzeuge
