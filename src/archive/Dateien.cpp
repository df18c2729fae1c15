#include "archive/Dateien.h"

#include "archive/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

using Fehler = Dateien::Fehler;

[[noreturn]] void fehler(const QString& was, int nummer)
{
    throw Fehler(was, qt_error_string(nummer));
}

// The path as the system takes it. A text holding a NUL names no possible
// path: the system would cut it there and act on another place. It gives
// the empty path, which every operation here treats as missing.
QByteArray roh(const QString& pfad)
{
    if (pfad.contains(QChar(u'\0')))
        return QByteArray();
    return QFile::encodeName(pfad);
}

bool vorhanden(const QByteArray& pfad)
{
    struct stat st;
    return ::lstat(pfad.constData(), &st) == 0;
}

QString verbinden(const QString& ordner, const QString& name)
{
    if (ordner.isEmpty())
        return name;
    return ordner.endsWith(QLatin1Char('/')) ? ordner + name : ordner + QLatin1Char('/') + name;
}

// The entry of the folder whose name is canonically equal to `name`; the
// empty text when there is none. Of several, the first in byte order.
QString eintragSuchen(const QString& ordner, const QString& name)
{
    DIR* d = ::opendir(roh(ordner.isEmpty() ? QStringLiteral(".") : ordner).constData());
    if (!d)
        return QString();
    const QString gesucht = Text::nfc(name);
    QByteArray bester;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray eintrag(e->d_name);
        if (eintrag == "." || eintrag == "..")
            continue;
        const QString text = QFile::decodeName(eintrag);
        if (QFile::encodeName(text) != eintrag) // not representable as text
            continue;
        if (Text::nfc(text) == gesucht && (bester.isEmpty() || eintrag < bester))
            bester = eintrag;
    }
    ::closedir(d);
    return bester.isEmpty() ? QString() : QFile::decodeName(bester);
}

int umbenennenOhneErsetzen(const QByteArray& von, const QByteArray& nach)
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 28)
    return ::renameat2(AT_FDCWD, von.constData(), AT_FDCWD, nach.constData(), RENAME_NOREPLACE);
#else
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, von.constData(), AT_FDCWD, nach.constData(),
                                      RENAME_NOREPLACE));
#endif
}

// Writes all bytes; 0 or the error number.
int allesSchreiben(int fd, const char* daten, qsizetype laenge)
{
    while (laenge > 0) {
        const ssize_t n = ::write(fd, daten, static_cast<size_t>(laenge));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        daten += n;
        laenge -= n;
    }
    return 0;
}

// The folder of a path of bytes ("." without a slash, "/" for the root).
QByteArray oberhalb(const QByteArray& pfad)
{
    const qsizetype schnitt = pfad.lastIndexOf('/');
    return schnitt < 0 ? QByteArray(".") : schnitt == 0 ? QByteArray("/") : pfad.left(schnitt);
}

// Flushes a folder's entries to disk (best effort).
void ordnerSichern(const QByteArray& datei)
{
    const int fd = ::open(oberhalb(datei).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates the folder and the missing ones above it; 0 or the error number.
int ordnerAnlegenRoh(const QByteArray& pfad)
{
    if (pfad.isEmpty())
        return ENOENT;
    for (qsizetype i = 1; i <= pfad.size(); ++i) {
        if (i < pfad.size() && pfad[i] != '/')
            continue;
        const QByteArray teil = pfad.left(i);
        if (teil.endsWith('/'))
            continue;
        struct stat st;
        if (::stat(teil.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            continue;
        }
        if (errno != ENOENT)
            return errno;
        if (::mkdir(teil.constData(), 0777) != 0) {
            const int e = errno;
            if (e == EEXIST && ::stat(teil.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue; // made meanwhile by someone else
            return e;
        }
        // A file filed into the new folder survives a power cut only with
        // the folder's own entry.
        ordnerSichern(teil);
    }
    return 0;
}

// Gives `nach` the file at `zeitweilig` without ever replacing anything at
// `nach`; 0 or the error number. File systems that cannot rename without
// replacing get a hard link and the removal of the temporary name.
int endgueltigMachen(const QByteArray& zeitweilig, const QByteArray& nach)
{
    if (umbenennenOhneErsetzen(zeitweilig, nach) == 0)
        return 0;
    const int e = errno;
    if (e != EINVAL && e != ENOSYS)
        return e;
    if (::link(zeitweilig.constData(), nach.constData()) != 0)
        return errno;
    ::unlink(zeitweilig.constData());
    return 0;
}

// A new, empty file under a hidden name in the folder of `nach`: its
// descriptor and its path. -1 and the error number in errno on failure.
int zeitweiligAnlegen(const QByteArray& nach, mode_t modus, QByteArray& pfad)
{
    static std::atomic<unsigned> laufend{0};
    const qsizetype schnitt = nach.lastIndexOf('/');
    const QByteArray ordner = schnitt < 0 ? QByteArray() : nach.left(schnitt + 1);
    for (int versuch = 0; versuch < 100; ++versuch) {
        pfad = ordner + ".quillo-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(laufend.fetch_add(1)) +
               ".teil";
        const int fd = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies the regular file `von` (a symbolic link is followed) into a new
// file `nach` (never an existing one), with its permission bits and times,
// flushed to disk. The bytes go to a hidden name in the same folder and are
// renamed to `nach` only when complete. On failure nothing is left behind and
// the error thrown.
void kopie(const QByteArray& von, const QByteArray& nach, const QString& was)
{
    const int ein = ::open(von.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (ein < 0)
        fehler(was, errno);
    struct stat st;
    if (::fstat(ein, &st) != 0) {
        const int e = errno;
        ::close(ein);
        fehler(was, e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(ein);
        fehler(was, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    if (vorhanden(nach)) {
        ::close(ein);
        fehler(was, EEXIST);
    }
    QByteArray zeitweilig;
    const int aus = zeitweiligAnlegen(nach, st.st_mode & 0777, zeitweilig);
    if (aus < 0) {
        const int e = errno;
        ::close(ein);
        fehler(was, e);
    }
    int e = 0;
    std::vector<char> puffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(ein, puffer.data(), puffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            e = errno;
            break;
        }
        if (n == 0)
            break;
        e = allesSchreiben(aus, puffer.data(), n);
        if (e)
            break;
    }
    const struct timespec zeiten[2] = {st.st_atim, st.st_mtim};
    if (!e && ::futimens(aus, zeiten) != 0)
        e = errno;
    if (!e && ::fsync(aus) != 0)
        e = errno;
    if (::close(aus) != 0 && !e)
        e = errno;
    ::close(ein);
    if (!e)
        e = endgueltigMachen(zeitweilig, nach);
    if (e) {
        ::unlink(zeitweilig.constData());
        fehler(was, e);
    }
    ordnerSichern(nach);
}

// ---------------------------------------------------------------------------
// The Trash, laid out as freedesktop.org describes it: files/<name> holds the
// file, info/<name>.trashinfo its original place and the time.

// How many names a file tries in the Trash before the move is given up.
constexpr int kKorbVersuche = 10000;

[[noreturn]] void fehlerIm(const QString& was, const QByteArray& ordner, int nummer)
{
    throw Fehler(was, QStringLiteral("Papierkorb ") + QFile::decodeName(ordner) + QStringLiteral(": ") +
                          qt_error_string(nummer));
}

// A folder of the Trash, made with mode 0700 when missing. An existing one
// must be a folder; with `ohneVerweis` not a symbolic link, with `eigener`
// owned by this user. 0 or the error number.
int korbOrdner(const QByteArray& pfad, bool ohneVerweis, bool eigener)
{
    if (::mkdir(pfad.constData(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st;
    if ((ohneVerweis ? ::lstat(pfad.constData(), &st) : ::stat(pfad.constData(), &st)) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (eigener && st.st_uid != ::getuid())
        return EACCES;
    return 0;
}

struct Korb {
    QByteArray ordner; // holds files/ and info/
    QByteArray oben;   // the top directory of a file system's own Trash; empty for the home Trash
};

// The Trash for a file in the real folder `ordner` on the device `geraet`:
// the home Trash when it lies on that file system, else the file system's
// own Trash at its top directory. A file is never copied to another file
// system.
Korb korbFuer(const QByteArray& ordner, dev_t geraet, const QString& was)
{
    const QString daten = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (daten.isEmpty() || !QDir::isAbsolutePath(daten))
        throw Fehler(was, QStringLiteral("kein Datenordner"));
    const QByteArray heim = roh(daten) + "/Trash";
    // The device of the deepest folder on the way that exists already.
    QByteArray da = heim;
    struct stat st;
    while (::stat(da.constData(), &st) != 0 && da != "/" && da != ".")
        da = oberhalb(da);
    if (::stat(da.constData(), &st) == 0 && st.st_dev == geraet) {
        if (const int e = ordnerAnlegenRoh(roh(daten)))
            throw Fehler(was, QStringLiteral("Datenordner ") + daten + QStringLiteral(": ") + qt_error_string(e));
        if (const int e = korbOrdner(heim, false, false))
            fehlerIm(was, heim, e);
        return {heim, {}};
    }

    // The top directory: the highest folder above the file on its device.
    QByteArray oben = ordner;
    while (oben != "/") {
        const QByteArray daruber = oberhalb(oben);
        if (::stat(daruber.constData(), &st) != 0 || st.st_dev != geraet)
            break;
        oben = daruber;
    }
    const QByteArray basis = oben == "/" ? QByteArray() : oben;
    const QByteArray nutzer = QByteArray::number(::getuid());
    // $topdir/.Trash, shared by all users: only a real folder with the
    // sticky bit, and in it the user's own folder.
    const QByteArray gemeinsam = basis + "/.Trash";
    if (::lstat(gemeinsam.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray eigen = gemeinsam + '/' + nutzer;
        if (korbOrdner(eigen, true, true) == 0)
            return {eigen, oben};
    }
    const QByteArray eigen = basis + "/.Trash-" + nutzer;
    if (const int e = korbOrdner(eigen, true, true))
        fehlerIm(was, eigen, e);
    return {eigen, oben};
}

// The name of try `versuch` in files/ for a file called `name`: the name
// itself, then with ".2", ".3", ... before its extension; cut (at a
// character's start) to at most `laenge` bytes.
QByteArray korbName(const QByteArray& name, int versuch, qsizetype laenge)
{
    const QByteArray zusatz = versuch == 1 ? QByteArray() : '.' + QByteArray::number(versuch);
    if (zusatz.isEmpty() && name.size() <= laenge)
        return name;
    const qsizetype punkt = name.lastIndexOf('.');
    QByteArray endung = punkt > 0 && name.size() - punkt <= 16 ? name.mid(punkt) : QByteArray();
    QByteArray stamm = endung.isEmpty() ? name : name.left(punkt);
    qsizetype platz = laenge - zusatz.size() - endung.size();
    if (platz < 1) {
        endung.clear();
        stamm = name;
        platz = laenge - zusatz.size();
    }
    if (stamm.size() > platz) {
        qsizetype schnitt = platz;
        while (schnitt > 0 && (static_cast<unsigned char>(stamm[schnitt]) & 0xC0) == 0x80)
            --schnitt; // a UTF-8 continuation byte: the character starts before
        stamm.truncate(schnitt);
    }
    return stamm + zusatz + endung;
}

} // namespace

namespace Dateien {

QString aufloesen(const QString& pfad)
{
    if (pfad.isEmpty() || vorhanden(roh(pfad)))
        return pfad;
    const QStringList teile = pfad.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString ergebnis = pfad.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    bool geaendert = false;
    bool suchen = true; // false once a folder on the way does not exist
    for (const QString& teil : teile) {
        QString weiter = verbinden(ergebnis, teil);
        if (suchen && !vorhanden(roh(weiter))) {
            const QString gefunden = eintragSuchen(ergebnis, teil);
            if (gefunden.isEmpty()) {
                suchen = false;
            } else {
                weiter = verbinden(ergebnis, gefunden);
                geaendert = true;
            }
        }
        ergebnis = weiter;
    }
    return geaendert ? ergebnis : pfad;
}

bool belegt(const QString& pfad)
{
    return !pfad.isEmpty() && vorhanden(roh(aufloesen(pfad)));
}

bool istDatei(const QString& pfad)
{
    struct stat st;
    return !pfad.isEmpty() && ::stat(roh(aufloesen(pfad)).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString ordnerAnlegen(const QString& pfad)
{
    const QString ordner = aufloesen(pfad);
    if (const int e = ordnerAnlegenRoh(roh(ordner)))
        fehler(QStringLiteral("Ordner lässt sich nicht anlegen: ") + pfad, e);
    return ordner;
}

QString verschieben(const QString& von, const QString& nach)
{
    const QString quelle = aufloesen(von);
    const QString ziel = aufloesen(nach);
    const QString was = QStringLiteral("Datei lässt sich nicht verschieben: ") + von + QStringLiteral(" → ") + nach;
    const QByteArray q = roh(quelle);
    const QByteArray z = roh(ziel);
    if (q.isEmpty() || z.isEmpty())
        fehler(was, ENOENT);
    struct stat st;
    if (::lstat(q.constData(), &st) != 0)
        fehler(was, errno);
    // A link would point elsewhere (or nowhere) from its new place: the file
    // it leads to is copied and only the link removed.
    const bool verweis = S_ISLNK(st.st_mode);
    int e = EXDEV;
    if (!verweis) {
        if (umbenennenOhneErsetzen(q, z) == 0) {
            // Both folders' entries reach the disk: the file is at its new
            // place and no longer at its old one after a power cut too.
            ordnerSichern(z);
            if (Dateien::ordnerVon(quelle) != Dateien::ordnerVon(ziel))
                ordnerSichern(q);
            return ziel;
        }
        e = errno;
    }
    // Another file system (or one that cannot rename without replacing):
    // a regular file is copied and the source removed after the copy is safe.
    if ((e == EXDEV || e == EINVAL || e == ENOSYS) && (verweis || S_ISREG(st.st_mode))) {
        kopie(q, z, was);
        if (::unlink(q.constData()) != 0) {
            const int e2 = errno;
            ::unlink(z.constData()); // the source stays: take the copy back
            fehler(was, e2);
        }
        ordnerSichern(q);
        return ziel;
    }
    fehler(was, e);
}

QString kopieren(const QString& von, const QString& nach)
{
    const QString quelle = aufloesen(von);
    const QString ziel = aufloesen(nach);
    const QString was = QStringLiteral("Datei lässt sich nicht kopieren: ") + von + QStringLiteral(" → ") + nach;
    if (quelle.isEmpty() || ziel.isEmpty())
        fehler(was, ENOENT);
    kopie(roh(quelle), roh(ziel), was);
    return ziel;
}

QString inPapierkorb(const QString& pfad)
{
    const QString quelle = aufloesen(pfad);
    const QString was = QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + pfad;
    const QByteArray q = roh(quelle);
    struct stat st;
    if (q.isEmpty() || ::lstat(q.constData(), &st) != 0)
        fehler(was, q.isEmpty() ? ENOENT : errno);

    // The file's place as the Trash records it: its real folder (no links)
    // and its own name, which is the entry that moves.
    const QByteArray name = q.mid(q.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..")
        fehler(was, EINVAL);
    char* echt = ::realpath(oberhalb(q).constData(), nullptr);
    if (!echt)
        fehler(was, errno);
    const QByteArray ordner(echt);
    std::free(echt);
    const QByteArray ort = (ordner == "/" ? QByteArray() : ordner) + '/' + name;

    const Korb korb = korbFuer(ordner, st.st_dev, was);
    const QByteArray ablage = korb.ordner + "/files";
    const QByteArray info = korb.ordner + "/info";
    for (const QByteArray& o : {ablage, info}) {
        if (const int e = korbOrdner(o, !korb.oben.isEmpty(), false))
            fehlerIm(was, o, e);
    }

    // The Trash of a top directory records the place relative to it.
    const QByteArray stelle =
        korb.oben.isEmpty() ? ort : ort.mid(korb.oben == "/" ? 1 : korb.oben.size() + 1);
    const QByteArray eintrag =
        "[Trash Info]\nPath=" + stelle.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';

    // <name>.trashinfo must fit the longest name the file system takes.
    const long grenze = ::pathconf(info.constData(), _PC_NAME_MAX);
    const qsizetype laenge = (grenze > 0 ? std::min<long>(grenze, 255) : 255) - qsizetype(sizeof ".trashinfo" - 1);

    // The record is made first and exclusively, so two processes never
    // claim one name; the file follows it by a rename that replaces nothing.
    for (int versuch = 1; versuch <= kKorbVersuche; ++versuch) {
        const QByteArray kandidat = korbName(name, versuch, laenge);
        const QByteArray ziel = ablage + '/' + kandidat;
        if (vorhanden(ziel))
            continue;
        const QByteArray beleg = info + '/' + kandidat + ".trashinfo";
        const int fd = ::open(beleg.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fehlerIm(was, info, errno);
        }
        int e = allesSchreiben(fd, eintrag.constData(), eintrag.size());
        if (!e && ::fsync(fd) != 0)
            e = errno;
        if (::close(fd) != 0 && !e)
            e = errno;
        if (e) {
            ::unlink(beleg.constData());
            fehlerIm(was, info, e);
        }
        e = endgueltigMachen(q, ziel);
        if (e == 0) {
            ordnerSichern(beleg);
            ordnerSichern(ziel);
            ordnerSichern(q);
            return QFile::decodeName(ziel);
        }
        ::unlink(beleg.constData());
        if (e != EEXIST)
            fehler(was, e);
    }
    throw Fehler(was, QStringLiteral("kein freier Name im Papierkorb ") + QFile::decodeName(korb.ordner));
}

void entfernen(const QString& pfad)
{
    const QString was = QStringLiteral("Datei lässt sich nicht entfernen: ") + pfad;
    const QByteArray p = roh(aufloesen(pfad));
    struct stat st;
    if (p.isEmpty() || ::lstat(p.constData(), &st) != 0)
        fehler(was, p.isEmpty() ? ENOENT : errno);
    if (!S_ISREG(st.st_mode))
        fehler(was, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (::unlink(p.constData()) != 0)
        fehler(was, errno);
    ordnerSichern(p);
}

QString ausPapierkorb(const QString& imKorb, const QString& nach)
{
    const QString ziel = verschieben(imKorb, nach);
    // The Trash's record of the file goes with it: files/<name> is
    // recorded by info/<name>.trashinfo.
    const QString ablage = ordnerVon(imKorb);
    if (letzterTeil(ablage) == u"files") {
        const QByteArray beleg = roh(ordnerVon(ablage) + QStringLiteral("/info/") + letzterTeil(imKorb) +
                                     QStringLiteral(".trashinfo"));
        if (!beleg.isEmpty() && ::unlink(beleg.constData()) == 0)
            ordnerSichern(beleg);
    }
    return ziel;
}

qint64 resteAufraeumen(const QString& ordner)
{
    static const QRegularExpression muster = Text::regex(QStringLiteral("\\A\\.quillo-([0-9]{1,9})-[0-9]+\\.teil\\z"));
    const QByteArray o = roh(aufloesen(ordner));
    if (o.isEmpty())
        return 0;
    DIR* verzeichnis = ::opendir(o.constData());
    if (!verzeichnis)
        return 0;
    QList<QByteArray> weg;
    while (const dirent* eintrag = ::readdir(verzeichnis)) {
        // Filed documents are looked at no further than their first bytes:
        // this runs at every filing into the folder.
        if (std::strncmp(eintrag->d_name, ".quillo-", 8) != 0)
            continue;
        const QRegularExpressionMatch treffer = muster.match(QString::fromUtf8(eintrag->d_name));
        if (!treffer.hasMatch())
            continue;
        const pid_t prozess = static_cast<pid_t>(treffer.captured(1).toLongLong());
        // Our own copies may be under way in another thread; a process that
        // still runs may be copying right now.
        if (prozess <= 0 || prozess == ::getpid() || prozessLaeuft(prozess))
            continue;
        weg.push_back(o + '/' + eintrag->d_name);
    }
    ::closedir(verzeichnis);
    qint64 n = 0;
    for (const QByteArray& pfad : weg) {
        struct stat st;
        if (::lstat(pfad.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(pfad.constData()) == 0)
            ++n;
    }
    return n;
}

std::optional<Prozessstand> prozessstand(qint64 pid)
{
    QFile datei(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!datei.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = datei.readAll();
    // The name in parentheses may hold blanks and parentheses itself.
    const qsizetype ende = text.lastIndexOf(')');
    if (ende < 0)
        return std::nullopt;
    const QList<QByteArray> felder = text.mid(ende + 1).simplified().split(' ');
    // Field 3 of the line is the state, field 22 the start time.
    if (felder.size() < 20 || felder[0].isEmpty())
        return std::nullopt;
    return Prozessstand{felder[0][0], felder[19]};
}

bool prozessLaeuft(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (const std::optional<Prozessstand> stand = prozessstand(pid))
        return stand->zustand != 'Z' && stand->zustand != 'X';
    // No /proc entry: asked directly (one that cannot be asked runs).
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Reads an open file to its end and closes it; more than `hoechstens`
// bytes throw like a failed read.
static QByteArray ausLesen(int fd, const QString& was, qint64 hoechstens)
{
    QByteArray inhalt;
    char puffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            fehler(was, e);
        }
        if (n == 0)
            break;
        if (inhalt.size() + n > hoechstens) {
            ::close(fd);
            fehler(was, EFBIG);
        }
        inhalt.append(puffer, n);
    }
    ::close(fd);
    return inhalt;
}

Inhalt vergleichen(const QString& original, const QString& kopie)
{
    const int a = regulaerOeffnen(roh(aufloesen(original)));
    if (a < 0)
        return Inhalt::anders;
    const int b = regulaerOeffnen(roh(aufloesen(kopie)));
    if (b < 0) {
        ::close(a);
        return Inhalt::anders;
    }
    // Read side by side until the copy ends.
    Inhalt ergebnis = Inhalt::anders;
    std::vector<char> pa(1 << 20), pb(1 << 20);
    for (;;) {
        const ssize_t nb = ::read(b, pb.data(), pb.size());
        if (nb < 0 && errno == EINTR)
            continue;
        if (nb < 0)
            break;
        ssize_t na = 0;
        while (na < nb) {
            const ssize_t n = ::read(a, pa.data() + na, static_cast<size_t>(nb - na));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            na += n;
        }
        if (na != nb || std::memcmp(pa.data(), pb.data(), static_cast<size_t>(nb)) != 0)
            break;
        if (nb == 0) {
            char rest;
            ssize_t n;
            do
                n = ::read(a, &rest, 1);
            while (n < 0 && errno == EINTR);
            ergebnis = n == 0 ? Inhalt::gleich : n == 1 ? Inhalt::anfang : Inhalt::anders;
            break;
        }
    }
    ::close(a);
    ::close(b);
    return ergebnis;
}

QByteArray lesen(const QString& pfad)
{
    const QString was = QStringLiteral("Datei lässt sich nicht lesen: ") + pfad;
    const QByteArray p = roh(aufloesen(pfad));
    const int fd = p.isEmpty() ? -1 : ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fehler(was, p.isEmpty() ? ENOENT : errno);
    return ausLesen(fd, was, std::numeric_limits<qint64>::max());
}

int regulaerOeffnen(const QByteArray& nativerPfad)
{
    if (nativerPfad.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::open(nativerPfad.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    const bool gelesen = ::fstat(fd, &info) == 0;
    if (!gelesen || !S_ISREG(info.st_mode)) {
        // fstat's own reason when it failed, else: no regular file.
        const int e = gelesen ? EINVAL : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

QByteArray regulaerLesen(const QString& pfad, qint64 hoechstens)
{
    const QString was = QStringLiteral("Datei lässt sich nicht lesen: ") + pfad;
    const int fd = regulaerOeffnen(roh(aufloesen(pfad)));
    if (fd < 0)
        fehler(was, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > hoechstens) {
        ::close(fd);
        fehler(was, EFBIG);
    }
    return ausLesen(fd, was, hoechstens); // a file grown meanwhile past the limit fails there
}

bool anlegen(const QString& pfad, const QByteArray& inhalt)
{
    const QString was = QStringLiteral("Datei lässt sich nicht anlegen: ") + pfad;
    const QByteArray p = roh(aufloesen(pfad));
    if (p.isEmpty())
        fehler(was, ENOENT);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        fehler(was, errno);
    }
    int e = allesSchreiben(fd, inhalt.constData(), inhalt.size());
    if (::close(fd) != 0 && !e)
        e = errno;
    if (e) {
        ::unlink(p.constData());
        fehler(was, e);
    }
    ordnerSichern(p);
    return true;
}

void anhaengen(const QString& pfad, const QByteArray& inhalt)
{
    const QString was = QStringLiteral("In die Datei lässt sich nicht schreiben: ") + pfad;
    const QByteArray p = roh(aufloesen(pfad));
    const int fd = p.isEmpty() ? -1 : ::open(p.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fehler(was, p.isEmpty() ? ENOENT : errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        fehler(was, e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fehler(was, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    int e = allesSchreiben(fd, inhalt.constData(), inhalt.size());
    // The bytes reach the disk before the caller goes on (a protocol line
    // before the movement it records is written down).
    if (!e && ::fdatasync(fd) != 0)
        e = errno;
    if (e && ::ftruncate(fd, st.st_size) != 0) {
        // nothing more can be done; the write error is reported
    }
    if (::close(fd) != 0 && !e)
        e = errno;
    if (e)
        fehler(was, e);
}

QString letzterTeil(const QString& pfad)
{
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    return schnitt < 0 ? pfad : pfad.mid(schnitt + 1);
}

QString ordnerVon(const QString& pfad)
{
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    if (schnitt < 0)
        return QStringLiteral(".");
    return schnitt == 0 ? QStringLiteral("/") : pfad.left(schnitt);
}

} // namespace Dateien
