/*
 * Runs the Dateien functions on real files in a temporary folder and checks what they leave on
 * disk. A test builds a small tree with datei(), makes the call and then looks at the result,
 * largely through lstat and the testhilfe readers instead of Dateien itself. Failures are caught
 * by fehlerText() and often compared as whole messages, with the system's reason at the end. The
 * Trash tests also redirect XDG_DATA_HOME and the current folder. Tests that need special mounts
 * run in a namespace of their own and are skipped where there is none.
 */
#include "archive/Dateien.h"
#include "archive/Text.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both look alike but differ in bytes: u with U+0308 is 75 CC 88 in UTF-8, U+00FC is C3 BC. A file
// system that compares bytes can hold both side by side.
const QString zerlegt = QStringLiteral(u"Mu\u0308ller");   // as a Mac writes it
const QString verbunden = QStringLiteral(u"M\u00fcller");  // as the database stores it

QByteArray roh(const QString& p) { return QFile::encodeName(p); }

// Looks at the entry itself and does not follow a link, so a dangling link counts as present. A
// missing parent folder gives false as well.
bool lstatVorhanden(const QString& p)
{
    struct stat st;
    return ::lstat(roh(p).constData(), &st) == 0;
}

// Needs lstat: stat would follow the link and report the type of its target, or fail when the link
// dangles.
bool istLink(const QString& p)
{
    struct stat st;
    return ::lstat(roh(p).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct timespec aenderungszeit(const QString& p)
{
    // Zeroed first, so a failed stat yields time 0, which matches none of the times the tests set.
    struct stat st {};
    ::stat(roh(p).constData(), &st);
    return st.st_mtim;
}

// ASSERT_EQ needs a function that returns void. When it fails it leaves just this helper, and the
// calling test runs on.
void aenderungszeitSetzen(const QString& p, time_t sekunden, long nano)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value here.
    const struct timespec zeiten[2] = {{sekunden, nano}, {sekunden, nano}};
    ASSERT_EQ(::utimensat(AT_FDCWD, roh(p).constData(), zeiten, 0), 0);
}

// The text of the Datenbank::Fehler the call throws; "" when it throws none.
QString fehlerText(const std::function<void()>& aufruf)
{
    // Another kind of exception passes through, and GoogleTest then reports the test as failed
    // instead of taking it for a message.
    try {
        aufruf();
    } catch (const Datenbank::Fehler& f) {
        return f.text();
    }
    return QString();
}

// The place a .trashinfo record names (its Path= line, decoded).
QString ortImBeleg(const QString& beleg)
{
    // The first matching line wins. mid(5) drops "Path=", then the percent codes become bytes
    // before the bytes become text: "Mu%CC%88ller" gives u followed by U+0308. Without such a line
    // the result is a null string.
    for (const QByteArray& zeile : testhilfe::lesen(beleg).split('\n'))
        if (zeile.startsWith("Path="))
            return QFile::decodeName(QByteArray::fromPercentEncoding(zeile.mid(5)));
    return QString();
}

// The reason as it ends an error message, for example " (File exists)" for EEXIST in an English
// locale. It is asked of Qt at run time because the wording depends on the system's language.
QString grund(int nummer) { return QStringLiteral(" (") + qt_error_string(nummer) + QLatin1Char(')'); }

// Limits the size of files this process writes, so that a copy fails
// half-way (EFBIG instead of the SIGXFSZ signal).
class Dateigrenze {
public:
    explicit Dateigrenze(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &alt_);
        // Ignored before the limit drops: by default SIGXFSZ ends the process at the first write
        // past the limit, and the test could not see the EFBIG.
        altSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit is kept and just the soft one lowered, since a process without privileges
        // may raise its soft limit again up to the hard one. The destructor relies on that.
        struct rlimit neu = alt_;
        neu.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &neu);
    }
    // Undone in reverse order: the limit goes up while the signal is still ignored, so no write in
    // between can end the process.
    ~Dateigrenze()
    {
        ::setrlimit(RLIMIT_FSIZE, &alt_);
        std::signal(SIGXFSZ, altSignal_);
    }

private:
    struct rlimit alt_ {};
    void (*altSignal_)(int) = nullptr;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, which
// QTemporaryDir removes again at the end.
class DateienTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // The argument must be relative: QTemporaryDir::filePath() refuses an absolute path and
    // returns an empty string.
    QString pfad(const QString& relativ) const { return dir.filePath(relativ); }
    QString datei(const QString& relativ, const QByteArray& inhalt)
    {
        const QString p = pfad(relativ);
        // EXPECT rather than ASSERT, because ASSERT would need a void function and this one
        // returns the path. A failed write is reported and the test goes on.
        EXPECT_TRUE(testhilfe::schreiben(p, inhalt)) << p.toStdString();
        return p;
    }
    // Hidden brings in dot names and System brings in dangling links; without them a leftover of
    // that kind would be missed. A folder that does not exist also gives an empty list, so "empty"
    // alone does not prove that it is there.
    QStringList eintraege(const QString& relativ) const
    {
        return QDir(pfad(relativ)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                             QDir::Name);
    }
};

TEST_F(DateienTest, BelegtUndIstDatei)
{
    datei(QStringLiteral("a/datei.pdf"), "x");
    QDir().mkpath(pfad(QStringLiteral("a/ordner")));
    ASSERT_EQ(::symlink("gibt-es-nicht", roh(pfad(QStringLiteral("a/haengend"))).constData()), 0);
    ASSERT_EQ(::symlink("datei.pdf", roh(pfad(QStringLiteral("a/verweis"))).constData()), 0);
    datei(QStringLiteral("a/") + zerlegt + QStringLiteral(".pdf"), "x");

    struct Fall { QString name; bool belegt; bool istDatei; };
    // The two functions differ for folders and dangling links: belegt() asks whether an entry
    // stands there, istDatei() whether a file is reached, following links. Hence "haengend" is
    // taken but no file, while "verweis" is both. A path that goes through a file,
    // "datei.pdf/unter", names nothing.
    const Fall faelle[] = {
        {QStringLiteral("datei.pdf"), true, true},
        {QStringLiteral("ordner"), true, false},
        {QStringLiteral("haengend"), true, false},
        {QStringLiteral("verweis"), true, true},
        {QStringLiteral("nichts.pdf"), false, false},
        {verbunden + QStringLiteral(".pdf"), true, true}, // decomposed on disk
        {QStringLiteral("datei.pdf/unter"), false, false},
    };
    for (const Fall& f : faelle) {
        const QString p = pfad(QStringLiteral("a/") + f.name);
        EXPECT_EQ(Dateien::belegt(p), f.belegt) << f.name.toStdString();
        EXPECT_EQ(Dateien::istDatei(p), f.istDatei) << f.name.toStdString();
    }
    EXPECT_FALSE(Dateien::belegt(QString()));
    EXPECT_FALSE(Dateien::istDatei(QString()));
}

TEST_F(DateienTest, AufloesenFindetZerlegteNamen)
{
    const QString aufDisk = datei(QStringLiteral("Rechnungen/") + zerlegt + QStringLiteral("/") + zerlegt +
                                      QStringLiteral(" 2024.pdf"),
                                  "pdf");
    const QString gespeichert = pfad(QStringLiteral("Rechnungen/") + verbunden + QStringLiteral("/") + verbunden +
                                     QStringLiteral(" 2024.pdf"));
    // Precondition for what follows: the composed spelling must be absent from the disk. On a file
    // system that treats both spellings as one name, the test would show nothing about the lookup.
    ASSERT_FALSE(lstatVorhanden(gespeichert));
    EXPECT_EQ(Dateien::aufloesen(gespeichert), aufDisk);
    EXPECT_EQ(Dateien::aufloesen(aufDisk), aufDisk);

    // Only the part that exists is resolved; the rest stays as given.
    EXPECT_EQ(Dateien::aufloesen(pfad(QStringLiteral("Rechnungen/") + verbunden + QStringLiteral("/neu/") + verbunden)),
              pfad(QStringLiteral("Rechnungen/") + zerlegt + QStringLiteral("/neu/") + verbunden));
    // Nothing here exists below the temporary folder, so the text must come back unchanged, with
    // its double slash and the slash at the end.
    const QString fehlt = pfad(QStringLiteral("fehlt//") + verbunden + QStringLiteral("/"));
    EXPECT_EQ(Dateien::aufloesen(fehlt), fehlt);

    // The other way round: precomposed on disk, decomposed in the text.
    const QString nfcAufDisk = datei(verbunden + QStringLiteral(".txt"), "t");
    EXPECT_EQ(Dateien::aufloesen(pfad(zerlegt + QStringLiteral(".txt"))), nfcAufDisk);

    // Every operation starts from the resolved path.
    EXPECT_EQ(Dateien::lesen(gespeichert), QByteArray("pdf"));
    Dateien::anhaengen(gespeichert, "+");
    EXPECT_EQ(testhilfe::lesen(aufDisk), QByteArray("pdf+"));
    // The name counts as taken although its exact bytes are not on disk. Creating it would put a
    // second file with the same visible name beside the first.
    EXPECT_FALSE(Dateien::anlegen(gespeichert, "neu"));

    // The target is resolved as far as it exists: its folder takes the spelling on disk, the new
    // file name stays as given. The returned path is the real one, which a caller must keep
    // instead of the one passed in.
    const QString kopie = Dateien::kopieren(gespeichert, pfad(QStringLiteral("Rechnungen/") + verbunden +
                                                              QStringLiteral("/Kopie.pdf")));
    EXPECT_EQ(kopie, pfad(QStringLiteral("Rechnungen/") + zerlegt + QStringLiteral("/Kopie.pdf")));
    EXPECT_EQ(testhilfe::lesen(kopie), QByteArray("pdf+"));

    const QString ziel = Dateien::verschieben(gespeichert, pfad(QStringLiteral("Rechnungen/") + verbunden +
                                                                QStringLiteral("/Neu.pdf")));
    EXPECT_EQ(ziel, pfad(QStringLiteral("Rechnungen/") + zerlegt + QStringLiteral("/Neu.pdf")));
    EXPECT_FALSE(lstatVorhanden(aufDisk));
    EXPECT_EQ(eintraege(QStringLiteral("Rechnungen")), QStringList{zerlegt}); // no look-alike twin
}

TEST_F(DateienTest, OrdnerAnlegen)
{
    const QString tief = pfad(QStringLiteral("a/b/c"));
    // Missing parents are made along the way, and the folder's path is returned. A second call
    // finds it in place and returns the same without an error.
    EXPECT_EQ(Dateien::ordnerAnlegen(tief), tief);
    EXPECT_TRUE(QFileInfo(tief).isDir());
    EXPECT_EQ(Dateien::ordnerAnlegen(tief), tief); // existing is fine

    // Filing into an archive folder that is decomposed on disk uses it.
    QDir().mkpath(pfad(QStringLiteral(u"Archiv/Bu\u0308cher")));
    // Just "2024" is missing here. It is made inside the decomposed folder, and the result carries
    // that folder's spelling, not the one asked for.
    const QString jahr = Dateien::ordnerAnlegen(pfad(QStringLiteral(u"Archiv/B\u00fccher/2024")));
    EXPECT_EQ(jahr, pfad(QStringLiteral(u"Archiv/Bu\u0308cher/2024")));
    EXPECT_TRUE(QFileInfo(jahr).isDir());
    EXPECT_EQ(eintraege(QStringLiteral("Archiv")), QStringList{QStringLiteral(u"Bu\u0308cher")});

    // A file in the way is reported, and nothing is made below it.
    datei(QStringLiteral("a/datei"), "x");
    // "a/datei" is a file, so the system answers ENOTDIR for a folder below it. The message names
    // the whole path asked for, not the part in the way.
    const QString versperrt = pfad(QStringLiteral("a/datei/unter"));
    EXPECT_EQ(fehlerText([&] { Dateien::ordnerAnlegen(versperrt); }),
              QStringLiteral("Ordner lässt sich nicht anlegen: ") + versperrt + grund(ENOTDIR));
    EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("a/datei"))), QByteArray("x"));
}

TEST_F(DateienTest, VerschiebenImSelbenDateisystem)
{
    const QString von = datei(QStringLiteral("q/a.pdf"), "inhalt");
    // Taken before the move, because the inode number is what tells a rename from a copy: a rename
    // keeps it, while a copy made beside the existing source gets another one.
    struct stat vorher;
    ASSERT_EQ(::stat(roh(von).constData(), &vorher), 0);
    // The target's folder has to exist beforehand: verschieben() does not make it and fails with
    // ENOENT otherwise.
    QDir().mkpath(pfad(QStringLiteral("z")));
    const QString nach = pfad(QStringLiteral("z/b.pdf"));
    EXPECT_EQ(Dateien::verschieben(von, nach), nach);
    EXPECT_FALSE(lstatVorhanden(von));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("inhalt"));
    struct stat nachher;
    ASSERT_EQ(::stat(roh(nach).constData(), &nachher), 0);
    EXPECT_EQ(nachher.st_ino, vorher.st_ino); // renamed, not copied
}

// Neither moving nor copying ever replaces what is at the target, and the
// source stays as it was.
TEST_F(DateienTest, ZielWirdNieErsetzt)
{
    // A case is a pair: anlegen puts something at the target and pruefen proves afterwards that it
    // is still there unchanged. Both receive the same target path.
    struct Fall {
        const char* name;
        std::function<void(const QString& ziel)> anlegen;
        std::function<void(const QString& ziel)> pruefen;
    };
    const Fall faelle[] = {
        {"Datei",
         [&](const QString& z) { testhilfe::schreiben(z, "alt"); },
         [&](const QString& z) { EXPECT_EQ(testhilfe::lesen(z), QByteArray("alt")); }},
        {"haengender Verweis",
         [&](const QString& z) { ::symlink(roh(z + QStringLiteral(".woanders")).constData(), roh(z).constData()); },
         [&](const QString& z) {
             // The link must survive and its target must stay absent. Opening the path for writing
             // in the ordinary way would follow the link and create the file it points to.
             EXPECT_TRUE(istLink(z));
             EXPECT_FALSE(lstatVorhanden(z + QStringLiteral(".woanders")));
         }},
        {"Verweis auf Datei",
         [&](const QString& z) {
             testhilfe::schreiben(z + QStringLiteral(".echt"), "echt");
             ::symlink(roh(z + QStringLiteral(".echt")).constData(), roh(z).constData());
         },
         [&](const QString& z) {
             // Both halves matter: the link must not be replaced by a file, and the file behind it
             // must not be written through the link.
             EXPECT_TRUE(istLink(z));
             EXPECT_EQ(testhilfe::lesen(z + QStringLiteral(".echt")), QByteArray("echt"));
         }},
        {"leerer Ordner",
         [&](const QString& z) { QDir().mkpath(z); },
         [&](const QString& z) {
             // An empty folder is an obstacle like a file: the source is not put inside it, and
             // the message gives the same EEXIST.
             EXPECT_TRUE(QFileInfo(z).isDir());
             EXPECT_TRUE(QDir(z).isEmpty());
         }},
    };
    int n = 0;
    for (const Fall& f : faelle) {
        // Four obstacles times two operations make eight runs. The counter gives them the names
        // 1.pdf to 8.pdf, so no run meets a source or target left by an earlier one.
        for (const bool kopieren : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (kopieren ? " / kopieren" : " / verschieben"));
            const QString nr = QString::number(++n);
            const QString von = datei(QStringLiteral("q/") + nr + QStringLiteral(".pdf"), "neu");
            const QString nach = pfad(QStringLiteral("z/") + nr + QStringLiteral(".pdf"));
            QDir().mkpath(pfad(QStringLiteral("z")));
            f.anlegen(nach);
            const QString text = fehlerText([&] {
                kopieren ? Dateien::kopieren(von, nach) : Dateien::verschieben(von, nach);
            });
            EXPECT_EQ(text, (kopieren ? QStringLiteral("Datei lässt sich nicht kopieren: ")
                                      : QStringLiteral("Datei lässt sich nicht verschieben: ")) +
                                von + QStringLiteral(" → ") + nach + grund(EEXIST));
            // Checked after the failed call for both operations: a move must not give up its
            // source before the target is secured.
            EXPECT_EQ(testhilfe::lesen(von), QByteArray("neu"));
            f.pruefen(nach);
        }
    }

    // A decomposed twin of the target name is the same place.
    const QString von = datei(QStringLiteral("q/twin.pdf"), "neu");
    // The target is asked for in composed form while the decomposed name stands on disk. A check
    // of the exact bytes would find the place free, so both calls must look for the twin and
    // refuse.
    const QString zwilling = datei(QStringLiteral("z/") + zerlegt + QStringLiteral(".pdf"), "alt");
    const QString nach = pfad(QStringLiteral("z/") + verbunden + QStringLiteral(".pdf"));
    EXPECT_FALSE(fehlerText([&] { Dateien::verschieben(von, nach); }).isEmpty());
    EXPECT_FALSE(fehlerText([&] { Dateien::kopieren(von, nach); }).isEmpty());
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("neu"));
    EXPECT_EQ(testhilfe::lesen(zwilling), QByteArray("alt"));
    // Looks for the exact bytes of the composed name, so the decomposed file does not count: no
    // second file was made beside it.
    EXPECT_FALSE(lstatVorhanden(nach));
}

TEST_F(DateienTest, KopierenBehaeltAenderungszeit)
{
    // 3 << 20 is 3145728 bytes. The content is compared in full below, so a loop that loses or
    // repeats a block shows up.
    const QString von = datei(QStringLiteral("q/a.pdf"), QByteArray(3 << 20, 'p')); // several buffers
    // The nanoseconds are not zero on purpose: a copy that carried over whole seconds alone would
    // end with 0 and fail the tv_nsec check.
    aenderungszeitSetzen(von, 981173106, 123456789);
    const QString nach = pfad(QStringLiteral("a-kopie.pdf"));
    EXPECT_EQ(Dateien::kopieren(von, nach), nach);
    EXPECT_EQ(testhilfe::lesen(nach), testhilfe::lesen(von));
    EXPECT_EQ(aenderungszeit(nach).tv_sec, 981173106);
    EXPECT_EQ(aenderungszeit(nach).tv_nsec, 123456789);
    EXPECT_EQ(aenderungszeit(von).tv_sec, 981173106);
    EXPECT_EQ(testhilfe::lesen(von).size(), 3 << 20);

    // A folder as source is refused with EISDIR, and the refusal comes without an empty target
    // left behind.
    const QString ordner = pfad(QStringLiteral("q"));
    EXPECT_EQ(fehlerText([&] { Dateien::kopieren(ordner, pfad(QStringLiteral("q2"))); }),
              QStringLiteral("Datei lässt sich nicht kopieren: ") + ordner + QStringLiteral(" → ") +
                  pfad(QStringLiteral("q2")) + grund(EISDIR));
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("q2"))));
}

TEST_F(DateienTest, GescheiterteKopieHinterlaesstNichts)
{
    // 1 << 20 is 1048576 bytes against a limit of 65536, so the copy has written a sixteenth of
    // the file when it fails. That piece is what must be gone afterwards.
    const QByteArray inhalt(1 << 20, 'k');
    const QString von = datei(QStringLiteral("a.pdf"), inhalt);
    const QString nach = pfad(QStringLiteral("b.pdf"));
    QString text;
    {
        // The limit covers the whole process, so it lives in a block of its own. The text is kept
        // and compared after the block, where the test can write freely again.
        Dateigrenze grenze(64 * 1024);
        text = fehlerText([&] { Dateien::kopieren(von, nach); });
    }
    EXPECT_EQ(text, QStringLiteral("Datei lässt sich nicht kopieren: ") + von + QStringLiteral(" → ") + nach +
                        grund(EFBIG));
    EXPECT_FALSE(lstatVorhanden(nach));
    EXPECT_EQ(testhilfe::lesen(von), inhalt);
}

// The work folder against a tmpfs (or any other file system found).
TEST_F(DateienTest, VerschiebenUeberDateisysteme)
{
    struct stat hier;
    ASSERT_EQ(::stat(roh(dir.path()).constData(), &hier), 0);
    QString anderes;
    // The first candidate that is a writable folder on another device wins. The device number
    // decides, not the path: /tmp is often the very file system the temporary folder lies on.
    for (const char* kandidat : {"/dev/shm", "/run/shm", "/tmp", "/var/tmp", "/run"}) {
        struct stat st;
        if (::stat(kandidat, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev != hier.st_dev &&
            ::access(kandidat, W_OK) == 0) {
            anderes = QString::fromLatin1(kandidat);
            break;
        }
    }
    if (anderes.isEmpty())
        GTEST_SKIP() << "the temporary folder and /dev/shm, /tmp, /var/tmp, /run lie on one file system";
    // A second temporary folder with its own cleanup, as dir does not reach to the other file
    // system.
    QTemporaryDir fern(anderes + QStringLiteral("/quillo-dateien-XXXXXX"));
    ASSERT_TRUE(fern.isValid());

    // There and back, with the modification time kept.
    const QString von = datei(QStringLiteral("a.pdf"), "quer");
    // rename() cannot cross file systems, so the move becomes copy and delete. The new file would
    // get the current time unless the old one is carried over, here down to 5000 nanoseconds.
    aenderungszeitSetzen(von, 1234567890, 5000);
    const QString dort = fern.filePath(QStringLiteral("a.pdf"));
    EXPECT_EQ(Dateien::verschieben(von, dort), dort);
    EXPECT_FALSE(lstatVorhanden(von));
    EXPECT_EQ(testhilfe::lesen(dort), QByteArray("quer"));
    EXPECT_EQ(aenderungszeit(dort).tv_sec, 1234567890);
    EXPECT_EQ(aenderungszeit(dort).tv_nsec, 5000);
    // The way back works because the first move really freed the old place; a source left there
    // would make this call fail with EEXIST.
    EXPECT_EQ(Dateien::verschieben(dort, von), von);
    EXPECT_FALSE(lstatVorhanden(dort));
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("quer"));

    // A taken place on the other side: a file or a dangling link.
    const QString datei2 = fern.filePath(QStringLiteral("belegt.pdf"));
    testhilfe::schreiben(datei2, "alt");
    const QString link = fern.filePath(QStringLiteral("haengend.pdf"));
    // The link points to a name that does not exist on the far side. If the copy wrote through the
    // link, that file would appear, which the last check here rules out.
    ASSERT_EQ(::symlink(roh(fern.filePath(QStringLiteral("ziel-fehlt"))).constData(), roh(link).constData()), 0);
    EXPECT_EQ(fehlerText([&] { Dateien::verschieben(von, datei2); }),
              QStringLiteral("Datei lässt sich nicht verschieben: ") + von + QStringLiteral(" → ") + datei2 +
                  grund(EEXIST));
    EXPECT_FALSE(fehlerText([&] { Dateien::verschieben(von, link); }).isEmpty());
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("quer"));
    EXPECT_EQ(testhilfe::lesen(datei2), QByteArray("alt"));
    EXPECT_TRUE(istLink(link));
    EXPECT_FALSE(lstatVorhanden(fern.filePath(QStringLiteral("ziel-fehlt"))));

    // A copy that fails half-way leaves no partial target and keeps the source.
    const QByteArray gross(1 << 20, 'g');
    const QString grosseDatei = datei(QStringLiteral("gross.pdf"), gross);
    const QString grossDort = fern.filePath(QStringLiteral("gross.pdf"));
    QString text;
    {
        Dateigrenze grenze(64 * 1024);
        text = fehlerText([&] { Dateien::verschieben(grosseDatei, grossDort); });
    }
    EXPECT_EQ(text, QStringLiteral("Datei lässt sich nicht verschieben: ") + grosseDatei + QStringLiteral(" → ") +
                        grossDort + grund(EFBIG));
    EXPECT_FALSE(lstatVorhanden(grossDort));
    EXPECT_EQ(testhilfe::lesen(grosseDatei), gross);
}

// Across file systems the source goes only after the copy is complete;
// when it cannot be removed (its folder read-only, also for root) the copy
// is taken back, so the file is never in two places.
TEST_F(DateienTest, UnentfernbareQuelleNimmtDieKopieZurueck)
{
    // This folder is mounted read-only below. Permission bits would not do, since root may delete
    // regardless of them, while a read-only mount answers EROFS to root as well.
    const QString ordner = pfad(QStringLiteral("q"));
    const QString von = datei(QStringLiteral("q/a.pdf"), "quelle");
    // A symbolic link as second source: it must be moved as a link, not as the file behind it, and
    // is taken back in the same way.
    const QString verweis = pfad(QStringLiteral("q/verweis.pdf"));
    ASSERT_EQ(::symlink("a.pdf", roh(verweis).constData()), 0);
    const QString fern = pfad(QStringLiteral("fern"));
    QString grundText;
    const bool lief = testhilfe::imEigenenNamensraum(
        [&] {
            // The target must be a file system of its own, otherwise there would be no copy to
            // take back. An ASSERT that fails in here leaves the lambda, not the test.
            ASSERT_TRUE(testhilfe::tmpfsEinhaengen(fern, 1024));
            ASSERT_TRUE(testhilfe::nurLesbarEinhaengen(ordner));
            // Both sources aim at the same b.pdf, so the second run also depends on the first
            // having left the place free.
            for (const QString& quelle : {von, verweis}) {
                SCOPED_TRACE(quelle.toStdString());
                const QString nach = fern + QStringLiteral("/b.pdf");
                EXPECT_EQ(fehlerText([&] { Dateien::verschieben(quelle, nach); }),
                          QStringLiteral("Datei lässt sich nicht verschieben: ") + quelle + QStringLiteral(" → ") +
                              nach + grund(EROFS));
                // Looked at inside the namespace, where the tmpfs is mounted. The message alone
                // would not show a copy that stayed behind.
                EXPECT_TRUE(eintraege(QStringLiteral("fern")).isEmpty()) << eintraege(QStringLiteral("fern")).join(u' ').toStdString();
            }
        },
        &grundText, 30);
    if (!lief)
        GTEST_SKIP() << "no mount namespace: " << grundText.toStdString();
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("quelle"));
    EXPECT_TRUE(istLink(verweis));
}

// Points the home Trash into the test's own folder through XDG_DATA_HOME, so the Trash of the user
// who runs the tests is left alone. Variable and current folder belong to the whole process and
// are put back after each test.
class PapierkorbTest : public DateienTest {
protected:
    // Read while the fixture is constructed, so before SetUp() changes the variable; the same goes
    // for the current folder below.
    QByteArray datenVorher = qgetenv("XDG_DATA_HOME");
    QString ordnerVorher = QDir::currentPath();

    void SetUp() override
    {
        QDir().mkpath(pfad(QStringLiteral("data")));
        // An empty folder to work in: a Trash path that was by mistake relative would land here,
        // and several tests check that it stays empty.
        QDir().mkpath(pfad(QStringLiteral("arbeit")));
        qputenv("XDG_DATA_HOME", roh(pfad(QStringLiteral("data"))));
        QDir::setCurrent(pfad(QStringLiteral("arbeit")));
    }
    void TearDown() override
    {
        // Has to happen before the fixture is destroyed, so that the process is not standing in
        // the folder QTemporaryDir then removes.
        QDir::setCurrent(ordnerVorher);
        qputenv("XDG_DATA_HOME", datenVorher);
    }
};

TEST_F(PapierkorbTest, LegtInDenPapierkorb)
{
    const QString p = datei(QStringLiteral("q/") + zerlegt + QStringLiteral(".pdf"), "weg");
    // Asked for in composed form while the disk has the decomposed name. The Trash keeps the name
    // from the disk, and so does the record.
    const QString imKorb = Dateien::inPapierkorb(pfad(QStringLiteral("q/") + verbunden + QStringLiteral(".pdf")));
    EXPECT_EQ(imKorb, pfad(QStringLiteral("data/Trash/files/") + zerlegt + QStringLiteral(".pdf")));
    EXPECT_EQ(testhilfe::lesen(imKorb), QByteArray("weg"));
    EXPECT_FALSE(lstatVorhanden(p));
    EXPECT_TRUE(eintraege(QStringLiteral("arbeit")).isEmpty());

    // The record a file manager restores from: the real, absolute place,
    // percent-encoded byte by byte, and the local time of the deletion.
    const QString beleg = pfad(QStringLiteral("data/Trash/info/") + zerlegt + QStringLiteral(".pdf.trashinfo"));
    const QList<QByteArray> zeilen = testhilfe::lesen(beleg).split('\n');
    // Three lines that each end in a line break split into four parts, the last one empty. Three
    // parts would mean that the final line break is missing.
    ASSERT_EQ(zeilen.size(), 4) << testhilfe::lesen(beleg).toStdString();
    EXPECT_EQ(zeilen[0], QByteArray("[Trash Info]"));
    // The canonical path is used because the temporary folder may be reached through a link. The
    // slash is exempt from encoding, and U+0308 appears as its two bytes, %CC%88.
    EXPECT_EQ(zeilen[1], "Path=" + QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()).toPercentEncoding("/") +
                             "/q/Mu%CC%88ller.pdf");
    EXPECT_EQ(ortImBeleg(beleg), QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/q/") + zerlegt +
                                     QStringLiteral(".pdf"));
    // \A and \z tie the pattern to the whole line; $ would also accept a line break after the
    // date.
    EXPECT_TRUE(Text::regex(QStringLiteral("\\ADeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\z"))
                    .match(QString::fromLatin1(zeilen[2]))
                    .hasMatch())
        << zeilen[2].toStdString();
    EXPECT_EQ(zeilen[3], QByteArray());

    // Back from the Trash, and its record goes with it.
    EXPECT_EQ(Dateien::ausPapierkorb(imKorb, p), p);
    EXPECT_EQ(testhilfe::lesen(p), QByteArray("weg"));
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/files")).isEmpty());
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/info")).isEmpty());
}

TEST_F(PapierkorbTest, FehlenderDatenordnerWirdAngelegt)
{
    // Overrides what SetUp() set. Neither "neu" nor "neu/data" exists yet, so the data folder has
    // to be made together with the Trash inside it.
    qputenv("XDG_DATA_HOME", roh(pfad(QStringLiteral("neu/data"))));
    const QString p = datei(QStringLiteral("q/a.pdf"), "weg");
    const QString imKorb = Dateien::inPapierkorb(p);
    EXPECT_TRUE(imKorb.startsWith(pfad(QStringLiteral("neu/data/Trash/files/")))) << imKorb.toStdString();
    EXPECT_EQ(testhilfe::lesen(imKorb), QByteArray("weg"));
    EXPECT_FALSE(lstatVorhanden(p));
    EXPECT_TRUE(eintraege(QStringLiteral("arbeit")).isEmpty());
}

TEST_F(PapierkorbTest, OhnePapierkorbBleibtDieDatei)
{
    const QString p = datei(QStringLiteral("q/a.pdf"), "bleibt");
    const QString was = QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + p;

    // The data folder cannot be made: a file stands where a folder must be.
    datei(QStringLiteral("sperre"), "x");
    // "sperre" is a file, so a folder below it fails with ENOTDIR. The message says "Datenordner",
    // which tells this case from the next one, where the Trash itself is at fault.
    const QString daten = pfad(QStringLiteral("sperre/data"));
    qputenv("XDG_DATA_HOME", roh(daten));
    EXPECT_EQ(fehlerText([&] { Dateien::inPapierkorb(p); }),
              was + QStringLiteral(" (Datenordner ") + daten + QStringLiteral(": ") + qt_error_string(ENOTDIR) +
                  QLatin1Char(')'));
    EXPECT_EQ(testhilfe::lesen(p), QByteArray("bleibt"));

    // The data folder exists but holds no usable Trash folder: nothing goes
    // anywhere else instead (neither below the current folder nor to
    // another file system).
    qputenv("XDG_DATA_HOME", roh(pfad(QStringLiteral("data"))));
    // Now the data folder is fine, but its "Trash" is a file. The error number is the same as
    // before, the text names "Papierkorb" and its path.
    datei(QStringLiteral("data/Trash"), "keine Ablage");
    EXPECT_EQ(fehlerText([&] { Dateien::inPapierkorb(p); }),
              was + QStringLiteral(" (Papierkorb ") + pfad(QStringLiteral("data/Trash")) + QStringLiteral(": ") +
                  qt_error_string(ENOTDIR) + QLatin1Char(')'));
    EXPECT_TRUE(eintraege(QStringLiteral("arbeit")).isEmpty());
    EXPECT_EQ(testhilfe::lesen(p), QByteArray("bleibt"));
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("arbeit/files/a.pdf"))));
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("arbeit/info/a.pdf.trashinfo"))));

    // data/Trash is still unusable here, and yet the message gives just the missing file: the
    // source is looked at before the Trash.
    const QString fehlt = pfad(QStringLiteral("q/fehlt.pdf"));
    EXPECT_EQ(fehlerText([&] { Dateien::inPapierkorb(fehlt); }),
              QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + fehlt + grund(ENOENT));
}

// 246 bytes, the longest name the name template makes: "<name>.trashinfo"
// would not fit 255 bytes, so the file gets a shorter name in the Trash,
// cut at a character's start, while its record keeps the full place.
TEST_F(PapierkorbTest, LangerNameBekommtImKorbEinenKuerzeren)
{
    const QString name = QStringLiteral("2019-03-15 Bescheid ") + QString(111, QChar(0xFC)) + QStringLiteral(".pdf");
    // 20 bytes in front, 111 letters of two bytes each and 4 for ".pdf" make 246. With the 10
    // bytes of ".trashinfo" that is 256, one more than fits.
    ASSERT_EQ(QFile::encodeName(name).size(), 246);
    // Twice the same name (from two folders): two names in the Trash.
    const QStringList orte{datei(QStringLiteral("q/") + name, "eins"), datei(QStringLiteral("z/") + name, "zwei")};
    QStringList imKorb;
    testhilfe::mitFrist(30, [&] {
        for (const QString& ort : orte)
            imKorb << Dateien::inPapierkorb(ort);
    });
    // Must hold before the list is indexed below, hence ASSERT.
    ASSERT_EQ(imKorb.size(), 2);
    EXPECT_NE(imKorb[0], imKorb[1]);
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Dateien::ordnerVon(imKorb[i]), pfad(QStringLiteral("data/Trash/files")));
        const QByteArray kurz = QFile::encodeName(Dateien::letzterTeil(imKorb[i]));
        // The record's name sets the limit, not the file's: at most 245 bytes are left for the
        // name in the Trash.
        EXPECT_LE(kurz.size() + qsizetype(std::strlen(".trashinfo")), 255);
        // A cut between C3 and BC would leave half a letter. Decoding turns that into U+FFFD, and
        // encoding it again gives other bytes than before.
        EXPECT_EQ(QString::fromUtf8(kurz).toUtf8(), kurz) << "not cut at a character's start";
        EXPECT_TRUE(kurz.startsWith("2019-03-15 Bescheid \xc3\xbc\xc3\xbc")) << kurz.toStdString();
        EXPECT_TRUE(kurz.endsWith(".pdf")) << kurz.toStdString();
        EXPECT_EQ(testhilfe::lesen(imKorb[i]), i == 0 ? QByteArray("eins") : QByteArray("zwei"));
        EXPECT_FALSE(lstatVorhanden(orte[i]));
        // The record is found through the shortened name but holds the long one. It is the one
        // place where the full name survives, so restoring by a file manager depends on it.
        EXPECT_EQ(ortImBeleg(pfad(QStringLiteral("data/Trash/info/")) + Dateien::letzterTeil(imKorb[i]) +
                             QStringLiteral(".trashinfo")),
                  QFileInfo(Dateien::ordnerVon(orte[i])).canonicalFilePath() + QLatin1Char('/') + name);
    }
    // Both go back to their own folder under the long name. The two records must vanish as well,
    // although their names differ from the files' original names.
    for (qsizetype i = 0; i < 2; ++i)
        EXPECT_EQ(Dateien::ausPapierkorb(imKorb[i], orte[i]), orte[i]);
    EXPECT_EQ(testhilfe::lesen(orte[0]), QByteArray("eins"));
    EXPECT_EQ(testhilfe::lesen(orte[1]), QByteArray("zwei"));
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/files")).isEmpty());
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/info")).isEmpty());
}

// Names already taken in the Trash, by a file without record or a record
// without file: neither is touched, and the file goes in under a free name
// with its own record.
TEST_F(PapierkorbTest, BelegteNamenImKorbBleibenUnberuehrt)
{
    // One half of a pair in each case: "a.pdf" is taken in files/ and "b.pdf" in info/. A name is
    // free when neither folder has it, so looking in one of them is not enough.
    const QString fremdeDatei = datei(QStringLiteral("data/Trash/files/a.pdf"), "fremd");
    const QByteArray fremderInhalt = "[Trash Info]\nPath=/anderswo/b.pdf\nDeletionDate=2020-01-01T00:00:00\n";
    const QString fremderBeleg = datei(QStringLiteral("data/Trash/info/b.pdf.trashinfo"), fremderInhalt);
    for (const char* name : {"a.pdf", "b.pdf"}) {
        SCOPED_TRACE(name);
        // The content is the file's own name, so the check below can tell which file arrived in
        // the Trash.
        const QString p = datei(QStringLiteral("q/") + QString::fromLatin1(name), name);
        QString imKorb;
        testhilfe::mitFrist(30, [&] { imKorb = Dateien::inPapierkorb(p); });
        EXPECT_NE(imKorb, pfad(QStringLiteral("data/Trash/files/")) + QString::fromLatin1(name));
        EXPECT_EQ(Dateien::ordnerVon(imKorb), pfad(QStringLiteral("data/Trash/files")));
        EXPECT_EQ(testhilfe::lesen(imKorb), QByteArray(name));
        EXPECT_FALSE(lstatVorhanden(p));
        EXPECT_EQ(ortImBeleg(pfad(QStringLiteral("data/Trash/info/")) + Dateien::letzterTeil(imKorb) +
                             QStringLiteral(".trashinfo")),
                  QFileInfo(pfad(QStringLiteral("q"))).canonicalFilePath() + QLatin1Char('/') + QString::fromLatin1(name));
    }
    EXPECT_EQ(testhilfe::lesen(fremdeDatei), QByteArray("fremd"));
    EXPECT_EQ(testhilfe::lesen(fremderBeleg), fremderInhalt);
    // The foreign file must not gain a record, nor the foreign record a file: restoring would then
    // bring one file back to another's place.
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("data/Trash/info/a.pdf.trashinfo"))));
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("data/Trash/files/b.pdf"))));
    // One foreign entry and two new ones make three in both folders, so no half-finished attempt
    // was left under another name.
    EXPECT_EQ(eintraege(QStringLiteral("data/Trash/files")).size(), 3);
    EXPECT_EQ(eintraege(QStringLiteral("data/Trash/info")).size(), 3);
}

// A Trash whose info folder cannot be written (read-only, also for root):
// a clear error at once, the file where it was, no record and nothing in
// files/.
TEST_F(PapierkorbTest, NurLesbarerInfoOrdnerLaesstDieDateiLiegen)
{
    const QString info = pfad(QStringLiteral("data/Trash/info"));
    // Both folders are made beforehand so that just the write to info/ can fail, not the making of
    // the Trash.
    ASSERT_TRUE(QDir().mkpath(info));
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("data/Trash/files"))));
    const QString p = datei(QStringLiteral("q/a.pdf"), "bleibt");
    QString text;
    QString grund;
    if (!testhilfe::imEigenenNamensraum(
            [&] {
                ASSERT_TRUE(testhilfe::nurLesbarEinhaengen(info));
                text = fehlerText([&] { Dateien::inPapierkorb(p); });
            },
            &grund, 30))
        GTEST_SKIP() << "no mount namespace: " << grund.toStdString();
    // The message names the info folder, not the Trash above it, so a reader learns which place
    // cannot be written.
    EXPECT_EQ(text, QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + p + QStringLiteral(" (Papierkorb ") +
                        info + QStringLiteral(": ") + qt_error_string(EROFS) + QLatin1Char(')'));
    EXPECT_EQ(testhilfe::lesen(p), QByteArray("bleibt"));
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/info")).isEmpty());
    // The record comes before the move. If the file went first, it would lie in files/ without a
    // record at this point.
    EXPECT_TRUE(eintraege(QStringLiteral("data/Trash/files")).isEmpty());
}

// A file on another file system than the home Trash goes to that file
// system's own Trash at its top directory, with its place relative to it.
TEST_F(PapierkorbTest, AnderesDateisystemHatSeinenEigenenPapierkorb)
{
    const QString nutzer = QString::number(::getuid());
    // The shared .Trash counts when it is a real folder with the sticky bit; the user's part is
    // then .Trash/<uid>. A missing .Trash, one without that bit or a link leads to .Trash-<uid>,
    // for user 1000 ".Trash-1000". If a file stands there, the call is refused and does not turn
    // to the home Trash.
    const struct Fall {
        const char* name;
        std::function<void(const QString& oben)> vorbereiten;
        QString korb; // below the top directory; empty: refused
    } faelle[] = {
        {"ohne .Trash", [](const QString&) {}, QStringLiteral(".Trash-") + nutzer},
        {".Trash mit Sticky-Bit",
         [](const QString& oben) { ::mkdir(roh(oben + QStringLiteral("/.Trash")).constData(), 01777); },
         QStringLiteral(".Trash/") + nutzer},
        {".Trash ohne Sticky-Bit",
         [](const QString& oben) { ::mkdir(roh(oben + QStringLiteral("/.Trash")).constData(), 0777); },
         QStringLiteral(".Trash-") + nutzer},
        {".Trash als Verweis",
         [](const QString& oben) {
             ::mkdir(roh(oben + QStringLiteral("/geteilt")).constData(), 01777);
             ::symlink("geteilt", roh(oben + QStringLiteral("/.Trash")).constData());
         },
         QStringLiteral(".Trash-") + nutzer},
        {".Trash-<uid> als Datei",
         [nutzer](const QString& oben) { testhilfe::schreiben(oben + QStringLiteral("/.Trash-") + nutzer, "x"); },
         QString()},
    };
    QString grund;
    const bool lief = testhilfe::imEigenenNamensraum(
        [&] {
            int n = 0;
            for (const Fall& f : faelle) {
                SCOPED_TRACE(f.name);
                ::umask(022);
                // With the umask 022, mkdir's 01777 comes out as 01755 and 0777 as 0755. The
                // sticky bit survives, so it is what sets the two .Trash folders apart. A new file
                // system per case, fs1 to fs5, keeps one case's Trash out of the next.
                const QString oben = pfad(QStringLiteral("fs%1").arg(++n));
                ASSERT_TRUE(testhilfe::tmpfsEinhaengen(oben, 1024));
                ::chmod(roh(oben).constData(), 01777);
                f.vorbereiten(oben);
                const QString p = oben + QStringLiteral("/Scans/2019/a.pdf");
                ASSERT_TRUE(testhilfe::schreiben(p, "fern"));
                if (f.korb.isEmpty()) {
                    // The fallback .Trash-<uid> is the last choice, so the message names it. The
                    // file has to stay in its place.
                    EXPECT_EQ(fehlerText([&] { Dateien::inPapierkorb(p); }),
                              QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + p +
                                  QStringLiteral(" (Papierkorb ") + oben + QStringLiteral("/.Trash-") + nutzer +
                                  QStringLiteral(": ") + qt_error_string(ENOTDIR) + QLatin1Char(')'));
                    EXPECT_EQ(testhilfe::lesen(p), QByteArray("fern"));
                    continue;
                }
                const QString korb = oben + QLatin1Char('/') + f.korb;
                const QString imKorb = Dateien::inPapierkorb(p);
                EXPECT_EQ(imKorb, korb + QStringLiteral("/files/a.pdf"));
                EXPECT_EQ(testhilfe::lesen(imKorb), QByteArray("fern"));
                EXPECT_FALSE(lstatVorhanden(p));
                const QList<QByteArray> zeilen = testhilfe::lesen(korb + QStringLiteral("/info/a.pdf.trashinfo")).split('\n');
                ASSERT_GE(zeilen.size(), 2);
                // No slash in front: the place is given relative to the top directory, so the
                // record stays right when the volume is mounted elsewhere.
                EXPECT_EQ(zeilen[1], QByteArray("Path=Scans/2019/a.pdf"));
                struct stat st {};
                ASSERT_EQ(::lstat(roh(korb).constData(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                // The mask includes the sticky and set-id bits, so the mode must be exactly 0700:
                // others may not even list what was deleted.
                EXPECT_EQ(st.st_mode & 07777, 0700u);
                EXPECT_EQ(Dateien::ausPapierkorb(imKorb, p), p);
                EXPECT_EQ(testhilfe::lesen(p), QByteArray("fern"));
                // Restoring has to find the record in this Trash, not in the home one.
                EXPECT_FALSE(lstatVorhanden(korb + QStringLiteral("/info/a.pdf.trashinfo")));
            }
        },
        &grund, 30);
    if (!lief)
        GTEST_SKIP() << "no mount namespace: " << grund.toStdString();
    // The home Trash was not used for any of them.
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("data/Trash"))));
}

TEST_F(DateienTest, LesenAnlegenAnhaengen)
{
    const QString p = pfad(QStringLiteral("Protokoll.jsonl"));
    EXPECT_TRUE(Dateien::anlegen(p, "kopf\n"));
    // A taken name is an answer, not an error: false comes back and the content stays. A caller
    // can therefore try to create and then append without looking first.
    EXPECT_FALSE(Dateien::anlegen(p, "anders\n")); // never truncated
    Dateien::anhaengen(p, "zeile\n");
    EXPECT_EQ(Dateien::lesen(p), QByteArray("kopf\nzeile\n"));

    // A dangling link counts as taken; nothing is made at its target.
    const QString link = pfad(QStringLiteral("link.jsonl"));
    ASSERT_EQ(::symlink(roh(pfad(QStringLiteral("woanders.jsonl"))).constData(), roh(link).constData()), 0);
    EXPECT_FALSE(Dateien::anlegen(link, "x"));
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("woanders.jsonl"))));

    // Appending never creates the file.
    const QString fehlt = pfad(QStringLiteral("fehlt.jsonl"));
    EXPECT_EQ(fehlerText([&] { Dateien::anhaengen(fehlt, "x"); }),
              QStringLiteral("In die Datei lässt sich nicht schreiben: ") + fehlt + grund(ENOENT));
    EXPECT_FALSE(lstatVorhanden(fehlt));
    EXPECT_EQ(fehlerText([&] { Dateien::lesen(fehlt); }),
              QStringLiteral("Datei lässt sich nicht lesen: ") + fehlt + grund(ENOENT));
    // Unlike a taken name, a missing folder throws: false is kept for "something is already
    // there".
    const QString ohneOrdner = pfad(QStringLiteral("kein/Ordner.jsonl"));
    EXPECT_EQ(fehlerText([&] { Dateien::anlegen(ohneOrdner, "x"); }),
              QStringLiteral("Datei lässt sich nicht anlegen: ") + ohneOrdner + grund(ENOENT));

    // A write that fails half-way leaves the file at its former length.
    QString text;
    {
        // The file holds 11 bytes, "kopf" and "zeile" with their line breaks. Up to the limit of
        // 16 there is room for 5 of the 100 new bytes, then EFBIG. Those 5 must be cut off again,
        // or the log would end in a torn line.
        Dateigrenze grenze(16);
        text = fehlerText([&] { Dateien::anhaengen(p, QByteArray(100, 'z')); });
    }
    EXPECT_EQ(text, QStringLiteral("In die Datei lässt sich nicht schreiben: ") + p + grund(EFBIG));
    EXPECT_EQ(Dateien::lesen(p), QByteArray("kopf\nzeile\n"));
}

TEST_F(DateienTest, FehlendeQuelle)
{
    const QString von = pfad(QStringLiteral("fehlt.pdf"));
    const QString nach = pfad(QStringLiteral("ziel.pdf"));
    EXPECT_EQ(fehlerText([&] { Dateien::verschieben(von, nach); }),
              QStringLiteral("Datei lässt sich nicht verschieben: ") + von + QStringLiteral(" → ") + nach +
                  grund(ENOENT));
    EXPECT_EQ(fehlerText([&] { Dateien::kopieren(von, nach); }),
              QStringLiteral("Datei lässt sich nicht kopieren: ") + von + QStringLiteral(" → ") + nach +
                  grund(ENOENT));
    // The failed copy must not have created its target before it found the source missing.
    EXPECT_FALSE(lstatVorhanden(nach));
    // A target folder that does not exist.
    const QString quelle = datei(QStringLiteral("a.pdf"), "a");
    // The missing folder is on the target's side now, with the same ENOENT. Neither operation
    // makes it, which is left to ordnerAnlegen().
    const QString ohneOrdner = pfad(QStringLiteral("kein/ziel.pdf"));
    EXPECT_EQ(fehlerText([&] { Dateien::verschieben(quelle, ohneOrdner); }),
              QStringLiteral("Datei lässt sich nicht verschieben: ") + quelle + QStringLiteral(" → ") + ohneOrdner +
                  grund(ENOENT));
    EXPECT_EQ(testhilfe::lesen(quelle), QByteArray("a"));
}

TEST_F(DateienTest, PfadMitNullzeichenErreichtKeinenAnderenOrt)
{
    // The system would cut such a path at the NUL and act on the place
    // before it: nothing there counts as taken, and nothing is made or moved.
    const QChar null(u'\0');
    const QString quelle = datei(QStringLiteral("da/x.pdf"), "x");
    const QString ziel = pfad(QStringLiteral("ziel")) + null + QStringLiteral(".pdf");
    // Cut at the NUL this would be "da", a folder that exists, and belegt() would say yes. The
    // next line does the same with an existing file.
    EXPECT_FALSE(Dateien::belegt(pfad(QStringLiteral("da")) + null + QStringLiteral("/x.pdf")));
    EXPECT_FALSE(Dateien::istDatei(quelle + null + QStringLiteral(".pdf")));
    const QString ordner = pfad(QStringLiteral("neu")) + null + QStringLiteral("/unter");
    EXPECT_FALSE(fehlerText([&] { Dateien::ordnerAnlegen(ordner); }).isEmpty());
    // Cut short, the call would have made "neu" and reported success for a folder that is not
    // there.
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("neu"))));
    EXPECT_FALSE(fehlerText([&] { Dateien::verschieben(quelle, ziel); }).isEmpty());
    EXPECT_FALSE(fehlerText([&] { Dateien::kopieren(quelle, ziel); }).isEmpty());
    EXPECT_FALSE(fehlerText([&] { Dateien::anlegen(ziel, "x"); }).isEmpty());
    // The path without the NUL is where a shortened target would have landed. One look covers
    // move, copy and creation, as the three share the same target.
    EXPECT_FALSE(lstatVorhanden(pfad(QStringLiteral("ziel"))));
    EXPECT_EQ(testhilfe::lesen(quelle), QByteArray("x"));
}

} // namespace
