/*
 * The tests file scanned documents into an archive tree on a real file system and check that three
 * records agree afterwards: the files on disk, the rows in dokumente and protokoll, and the lines
 * of the optional protocol file. A typical test creates a scan, reviews it through geprueft(),
 * files it through uebernehmen(), verschieben() or aussortieren(), and takes it back through
 * rueckgaengig() or Protokollbuch::zurueckdrehen(). The fixture's profil and db are shared by its
 * helpers, so a test changes them first and calls werk() afterwards. Failure tests take away the
 * source file, the lock, the disk space or the Trash and then check that file and row still match.
 */
#include "archive/Dateien.h"
#include "archive/Dokument.h"
#include "archive/Lernen.h"
#include "archive/Text.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <functional>
#include <memory>

#include <csignal>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts what lies in the Trash below XDG_DATA_HOME, hidden names included; a missing folder
// counts as 0. The Trash does not belong to the fixture's temporary folder, so entries of earlier
// tests may still be there. Callers therefore remember the count before an action and compare the
// difference, such as korb + 1, and not an absolute number.
qsizetype imPapierkorb()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        .size();
}

// Hidden names are listed as well, so a leftover temporary copy shows up in a comparison. The
// order is by name, which lets callers compare against a fixed list. A folder that does not exist
// gives the same empty list as an empty one, so a test that needs to tell them apart has to check
// the folder itself.
QStringList eintraege(const QString& ordner)
{
    return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Runs the callable, drops its result and turns a Datenbank::Fehler into its message. Without an
// exception the marker "(kein Fehler)" comes back, so one string comparison covers both outcomes:
// EXPECT_NE against the marker means that some error came, EXPECT_EQ against a text means exactly
// that one. Exceptions of other types pass through and fail the test.
template <class F>
QString fehlerText(F&& f)
{
    try {
        f();
    } catch (const Datenbank::Fehler& e) {
        return e.text();
    }
    return QStringLiteral("(kein Fehler)");
}

// GoogleTest builds a new fixture object for each test, so folder, database and profile start
// afresh. The order of the members matters: dir comes first because the paths and the database
// file are derived from it, and profil comes after quelle and wurzel because its initialiser reads
// them. Destruction runs the other way round, so the fixture lets go of the database before the
// folder is removed.
class AblagewerkTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString quelle = dir.filePath(QStringLiteral("Scans"));
    QString wurzel = dir.filePath(QStringLiteral("Archiv"));
    // Tests that need a competing writer open a second connection to this same d.db. The helpers
    // read this member at the time of the call, so a test may replace it by another database and
    // go on using scan() and dok().
    std::shared_ptr<Datenbank> db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    // The lambda is called on the spot and fills the profile while the fixture is constructed. The
    // bool of an Ablageart decides on year folders: with true the path is
    // Privat/Jahresablage/2019/Steuer, with false the year is left out, as in
    // Privat/Stammdaten/Verträge.
    Profil profil = [this] {
        Profil p;
        p.name = QStringLiteral("Test");
        p.quelle = quelle;
        p.zielWurzel = wurzel;
        p.zweige = {Zweig{QStringLiteral("Privat"),
                          {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Steuer")}},
                           Ablageart{QStringLiteral("Stammdaten"), false, {QStringLiteral("Verträge")}}}}};
        return p;
    }();

    // Builds a new object from the current profil at each call, so a test that changes the profile
    // calls this again afterwards. Without a book the movement is recorded in the database but in
    // no protocol file. The default counter is created anew per call, because default arguments
    // are evaluated at each call; a test that wants to read the counter passes its own.
    Ablagewerk werk(std::shared_ptr<Protokollbuch> buch = nullptr,
                    std::shared_ptr<Ablagewerk::Zaehler> z = std::make_shared<Ablagewerk::Zaehler>())
    {
        return Ablagewerk(db, profil, std::move(buch), std::move(z));
    }

    // A recorded document whose file lies in the source folder (or its
    // subfolder `unter`).
    qint64 scan(qint64 id, const QString& name, const QString& unter = QString(), const char* status = "bereit",
                const QString& gegenueber = QStringLiteral("Finanzamt"))
    {
        // The content is "PDF " followed by the name, so the bytes found later tell which scan
        // lies at a path: scan(1, "a.pdf") leaves "PDF a.pdf", wherever the file is moved to.
        const QString ordner = unter.isEmpty() ? quelle : quelle + QLatin1Char('/') + unter;
        const QString pfad = ordner + QLatin1Char('/') + name;
        EXPECT_TRUE(testhilfe::schreiben(pfad, "PDF " + name.toUtf8()));
        // The row gets the composed (NFC) form of path and name, whatever form was written to
        // disk. alt_ordner keeps the subfolder below the source, which aussortieren() uses to
        // build the same subfolders below the duplicates folder.
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, gegenueber) "
                                      "VALUES (?,?,?,?,?,?)"),
                       {id, Text::nfc(pfad), Text::nfc(name), unter, status, gegenueber});
        return id;
    }
    // Reads the row again at each call, so it shows the state after a move. The result is
    // dereferenced without a check: the id has to have a row.
    Dokument dok(qint64 id) { return *werk().dokument(id); }
    Dokument geprueft(qint64 id, const QString& rubrik = QStringLiteral("Steuer"))
    {
        // Nothing is stored here; the reviewed values reach the row when the document is handed to
        // uebernehmen(). With the default category and the default name template the file is due
        // at Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt Musterstadt - Bescheid.pdf, the
        // place many tests below expect.
        Dokument d = dok(id);
        d.datum = QStringLiteral("2019-03-15");
        d.gegenueber = QStringLiteral("Finanzamt Musterstadt");
        d.titel = QStringLiteral("Bescheid");
        d.zweig = QStringLiteral("Privat");
        d.ablage = QStringLiteral("Jahresablage");
        d.rubrik = rubrik;
        d.jahr = QStringLiteral("2019");
        return d;
    }
    // Ordered by id, so front() is the oldest movement and back() the newest.
    std::vector<Datenbank::Zeile> protokoll()
    {
        return db->abfragen(QStringLiteral("SELECT * FROM protokoll ORDER BY id"));
    }
    QString ziel(const QString& relativ) const { return wurzel + QLatin1Char('/') + relativ; }
};

// The cases show how the folder is chosen. A full path needs a known branch and filing type, a
// category, and a year of four digits where the type has year folders. If one of these is missing,
// the document goes to the catch-all folder inside its branch: year "24" gives Privat/prüfen.
// Without a usable branch the catch-all name stands in for the branch too, hence prüfen/prüfen.
TEST_F(AblagewerkTest, Zielordner)
{
    const Ablagewerk w = werk();
    const struct {
        const char* zweig;
        const char* ablage;
        const char* rubrik;
        const char* jahr;
        const char* erwartet;
    } faelle[] = {
        {"Privat", "Jahresablage", "Steuer", "2019", "Privat/Jahresablage/2019/Steuer"},
        {"Privat", "Jahresablage", "Steuer", "24", "Privat/prüfen"},
        {"Privat", "Jahresablage", "", "2019", "Privat/prüfen"},
        {"Privat", "Unbekannt", "Steuer", "2019", "Privat/prüfen"},
        {"Fremd", "Jahresablage", "Steuer", "2019", "Fremd/prüfen"},
        {"", "", "", "", "prüfen/prüfen"},
        {"Privat", "Stammdaten", "Verträge", "2019", "Privat/Stammdaten/Verträge"}, // no year folders
        {"Privat", "Stammdaten", "Verträge", "", "Privat/Stammdaten/Verträge"},
        {"Privat", "Jahresablage", "Neu", "2019", "Privat/Jahresablage/2019/Neu"}, // category need not be known
        // Values from a model or from typing never lead out of the archive.
        {"Privat", "Jahresablage", "../../../etc", "2019", "Privat/prüfen"},
        {"Privat", "Jahresablage", "Steuer", "../.", "Privat/prüfen"},
        {"..", "", "", "", "prüfen/prüfen"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(w.zielordner(QString::fromUtf8(f.zweig), QString::fromUtf8(f.ablage), QString::fromUtf8(f.rubrik),
                               QString::fromUtf8(f.jahr)),
                  ziel(QString::fromUtf8(f.erwartet)))
            << f.zweig << "|" << f.ablage << "|" << f.rubrik << "|" << f.jahr;

    // The configured catch-all name replaces the default in both positions, as branch and as the
    // folder inside it.
    profil.auffangOrdner = QStringLiteral("Eingang");
    EXPECT_EQ(werk().zielordner(QString(), QString(), QString(), QString()), ziel(QStringLiteral("Eingang/Eingang")));
    // With an empty root a path made by joining would start at "/". The function answers with the
    // temporary folder instead, and uebernehmen() refuses to file in this state, as
    // FehlendeDateiUndFehlenderZielordner checks.
    profil.zielWurzel.clear();
    EXPECT_EQ(werk().zielordner(QStringLiteral("Privat"), QStringLiteral("Jahresablage"), QStringLiteral("Steuer"),
                                QStringLiteral("2019")),
              QDir::tempPath());
}

// Folders the structure was read from are filed into exactly as they are
// spelled: no sibling folder appears, the next reading gives the same offer.
TEST_F(AblagewerkTest, BestehendeOrdnerBehaltenIhreNamen)
{
    // The names carry a trailing dot, hyphens at the start or the end, or two spaces in a row:
    // spellings that tidying up a name would change. A changed spelling would create a second
    // folder beside the existing one.
    const struct {
        const char* zweig;
        const char* ablage;
        const char* rubrik;
        const char* jahr;
        const char* ordner;
    } faelle[] = {
        {"Privat", "Versicherungen", "Versch.", "2019", "Privat/Versicherungen/2019/Versch."},
        {"Privat", "Versicherungen", "Versicherung allg.", "2019", "Privat/Versicherungen/2019/Versicherung allg."},
        {"-Alt-", "Akten", "Steuer  Bescheide", "", "-Alt-/Akten/Steuer  Bescheide"},
        {"-Alt-", "Akten", "Post -", "", "-Alt-/Akten/Post -"},
    };
    for (const auto& f : faelle)
        ASSERT_TRUE(QDir().mkpath(ziel(QString::fromUtf8(f.ordner))));
    // Replaces the fixture's branches by what lies on disk. The reading has to take 2019 in
    // Privat/Versicherungen/2019/Versch. as a year level and not as a category, since zielordner()
    // must later put the year between type and category again.
    profil.zweige = Profil::struktureinlesen(wurzel, 2);
    const QList<Zweig> vorher = profil.zweige;
    // The next cases depend on this type being known. For an unknown type zielordner() answers
    // with the catch-all folder, and the loop would then report a wrong path without showing the
    // cause.
    ASSERT_TRUE(profil.ablageart(QStringLiteral("-Alt-"), QStringLiteral("Akten")));

    qint64 id = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ordner);
        const QString ordner = ziel(QString::fromUtf8(f.ordner));
        EXPECT_EQ(werk().zielordner(QString::fromUtf8(f.zweig), QString::fromUtf8(f.ablage),
                                    QString::fromUtf8(f.rubrik), QString::fromUtf8(f.jahr)),
                  ordner);
        ++id;
        scan(id, QStringLiteral("scan%1.pdf").arg(id));
        Dokument d = geprueft(id, QString::fromUtf8(f.rubrik));
        d.zweig = QString::fromUtf8(f.zweig);
        d.ablage = QString::fromUtf8(f.ablage);
        d.jahr = QString::fromUtf8(f.jahr);
        const QString abgelegt = werk().uebernehmen(d);
        EXPECT_EQ(QFileInfo(abgelegt).path(), ordner);
        // The folder was created empty above, so one entry means that the document arrived here
        // and left nothing else beside it.
        EXPECT_EQ(eintraege(ordner).size(), 1);
    }
    EXPECT_EQ(eintraege(ziel(QStringLiteral("Privat/Versicherungen/2019"))),
              (QStringList{QStringLiteral("Versch."), QStringLiteral("Versicherung allg.")}));
    EXPECT_EQ(eintraege(ziel(QStringLiteral("-Alt-/Akten"))),
              (QStringList{QStringLiteral("Post -"), QStringLiteral("Steuer  Bescheide")}));
    EXPECT_EQ(eintraege(wurzel), (QStringList{QStringLiteral("-Alt-"), QStringLiteral("Privat")}));
    // Filing four documents must not change the offer: had a sibling folder or a new level
    // appeared, the second reading would differ from the first.
    EXPECT_EQ(Profil::struktureinlesen(wurzel, 2), vorher);
}

TEST_F(AblagewerkTest, Dateiname)
{
    scan(1, QStringLiteral("scan 01.pdf"));
    Dokument d = dok(1);
    d.datum = QStringLiteral("2019-03-15");
    d.gegenueber = QStringLiteral("Finanzamt");
    d.titel = QStringLiteral("Bescheid");
    EXPECT_EQ(werk().dateiname(d), QStringLiteral("2019-03-15 Finanzamt - Bescheid.pdf"));
    // An empty title takes its separator with it, so the name ends after the counterpart and not
    // in " - ".
    d.titel.clear();
    EXPECT_EQ(werk().dateiname(d), QStringLiteral("2019-03-15 Finanzamt.pdf"));
    // With date, counterpart and title empty, nothing of the template remains, and a fixed word
    // keeps the name from being just ".pdf".
    d.datum.clear();
    d.gegenueber.clear();
    EXPECT_EQ(werk().dateiname(d), QStringLiteral("unbenannt.pdf"));

    // Cut values: date to 10, counterpart to 60, title to 90 characters.
    d.datum = QStringLiteral("2019-03-15T10:00");
    d.gegenueber = QString(70, u'ä');
    // Cleaning comes before cutting. "Steuer: Bescheid/" has 17 characters and becomes "Steuer
    // Bescheid " with 16, because colon and slash give way and neighbouring spaces merge. That
    // leaves 90 - 16 = 74 for the x; cutting first would have left 73. The limits count
    // characters: the 60 ä of the counterpart take 120 bytes.
    d.titel = QStringLiteral("Steuer: Bescheid/") + QString(100, u'x');
    const QString name = werk().dateiname(d);
    EXPECT_EQ(name, QStringLiteral("2019-03-15 ") + QString(60, u'ä') + QStringLiteral(" - Steuer Bescheid ") +
                        QString(74, u'x') + QStringLiteral(".pdf"));

    // Another template draws on other fields: {jahr} is the year, {monat} the middle part of the
    // date, and {altname} the scanned name without its extension.
    profil.namensVorlage = QStringLiteral("{jahr}-{monat} {altname} {rubrik}");
    d.jahr = QStringLiteral("2019");
    d.datum = QStringLiteral("2019-03-15");
    d.rubrik = QStringLiteral("a/b");
    EXPECT_EQ(werk().dateiname(d), QStringLiteral("2019-03 scan 01 a b.pdf")); // a name is one path component
}

// Names and folders made from long values in scripts of several bytes per
// character fit the file system: accepting works, twice (the second with
// " (2)"), and no user-perceived character is split.
TEST_F(AblagewerkTest, LangeNamenPassenInsDateisystem)
{
    // One visible character made of four emoji of 4 bytes each and three joiners of 3 bytes each,
    // 25 bytes together. A cut inside it would leave a partial family or a dangling joiner, so it
    // has to be kept or dropped as a whole.
    const QString familie = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString alt = QString(120, u'ä'); // 240 bytes, a name the file system takes
    // One filing case: the template and field values that make a name too long, and what has to be
    // left of the name after shortening.
    struct Fall {
        const char* name;
        QString vorlage;
        QString gegenueber, titel, rubrik;
        QString endung; // the name (without " (n)" and ".pdf") ends with this
        qsizetype mindestens; // bytes the name keeps at least
    };
    // The stem may take 242 bytes, which leaves 13 of the 255 for ".pdf" and a number. CJK: date,
    // counterpart and separators take 194 bytes, and 16 title characters of 3 bytes fill the other
    // 48; the bound of 239 allows one character less. Emoji: 23 bytes come before the title and
    // eight families bring it to 223, while a ninth would make 248. Old name: 240 bytes plus a
    // space and the "B" of the title make exactly 242.
    const Fall faelle[] = {
        {"CJK", profil.namensVorlage, QString(60, u'東'), QString(90, u'書'), QStringLiteral("Steuer"), u"書"_qs, 239},
        {"Emoji", profil.namensVorlage, QStringLiteral("Finanzamt"), familie.repeated(90), QStringLiteral("Steuer"), familie, 242 - familie.toUtf8().size()},
        {"langer alter Name", QStringLiteral("{altname} {titel}"), QStringLiteral("Finanzamt"), QStringLiteral("Bescheid"),
         QStringLiteral("Steuer"), u"ä B"_qs, 242}, // the title gives way
        // Too long without title and counterpart: the name itself is cut.
        {"zu langer Rest", QStringLiteral("{altname} {rubrik}"), QStringLiteral("Finanzamt"), QStringLiteral("Bescheid"),
         QString(30, u'ö'), u"ä"_qs, 240},
        {"lange Rubrik", profil.namensVorlage, QStringLiteral("Finanzamt"), QStringLiteral("Bescheid"), QString(100, u'税'),
         u"Bescheid"_qs, 0},
    };
    qint64 id = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Set before werk() is called below, so that the name is built from this case's template.
        profil.namensVorlage = f.vorlage;
        QStringList namen;
        for (int mal = 0; mal < 2; ++mal) {
            ++id;
            // The scans share one file name, so each one gets its own folder: stapel1, stapel2 and
            // so on. Otherwise the second would overwrite the first at the same source path.
            scan(id, alt + QStringLiteral(".pdf"), QStringLiteral("stapel%1").arg(id));
            Dokument d = geprueft(id, f.rubrik);
            d.gegenueber = f.gegenueber;
            d.titel = f.titel;
            const QString abgelegt = werk().uebernehmen(d);
            ASSERT_TRUE(QFileInfo(abgelegt).isFile());
            // The limit of 255 bytes holds per path component, so folders are measured as well as
            // the file name. In the last case the category of 100 characters takes 300 bytes and
            // would not be possible as a folder name.
            for (const QString& teil : abgelegt.mid(wurzel.size() + 1).split(u'/'))
                EXPECT_LE(teil.toUtf8().size(), 255) << teil.toStdString();
            namen.append(QFileInfo(abgelegt).fileName());
        }
        ASSERT_TRUE(namen[0].endsWith(u".pdf"));
        const QString stamm = namen[0].chopped(4);
        // The number is added to the unchanged stem. If the stem were cut again to make room, the
        // two names would no longer belong together visibly.
        EXPECT_EQ(namen[1], stamm + QStringLiteral(" (2).pdf"));
        EXPECT_LE(stamm.toUtf8().size(), 242);
        EXPECT_GE(stamm.toUtf8().size(), f.mindestens);
        EXPECT_TRUE(stamm.endsWith(f.endung)) << stamm.toStdString();
    }
}

TEST_F(AblagewerkTest, EindeutigZaehltWeiter)
{
    const QString ordner = ziel(QStringLiteral("x"));
    ASSERT_TRUE(testhilfe::schreiben(ordner + QStringLiteral("/Brief.pdf"), "1"));
    ASSERT_TRUE(testhilfe::schreiben(ordner + QStringLiteral("/Brief (2).pdf"), "2"));
    // Counting starts at 2 and goes up to the first free number: plain name and (2) are taken, so
    // (3) is the answer. A free name comes back unchanged.
    EXPECT_EQ(Ablagewerk::eindeutig(ordner + QStringLiteral("/Brief.pdf")), ordner + QStringLiteral("/Brief (3).pdf"));
    EXPECT_EQ(Ablagewerk::eindeutig(ordner + QStringLiteral("/Neu.pdf")), ordner + QStringLiteral("/Neu.pdf"));

    // A dangling symbolic link and a folder are taken places too.
    ASSERT_EQ(::symlink("/gibt/es/nicht", QFile::encodeName(ordner + QStringLiteral("/Link.pdf")).constData()), 0);
    // A check that follows links would report this name as free, because the link's target does
    // not exist. The name is taken all the same, so the link itself has to be looked at.
    EXPECT_EQ(Ablagewerk::eindeutig(ordner + QStringLiteral("/Link.pdf")), ordner + QStringLiteral("/Link (2).pdf"));
    ASSERT_TRUE(QDir(ordner).mkdir(QStringLiteral("Akte")));
    // Without an extension the number goes to the very end.
    EXPECT_EQ(Ablagewerk::eindeutig(ordner + QStringLiteral("/Akte")), ordner + QStringLiteral("/Akte (2)"));
    // A decomposed name on disk takes the composed one.
    ASSERT_TRUE(testhilfe::schreiben(ordner + QStringLiteral("/Mu\u0308ller.pdf"), "m"));
    // The two spellings differ in their bytes, so the file system would accept both side by side,
    // and a person would see two equal names in the folder.
    EXPECT_EQ(Ablagewerk::eindeutig(ordner + QStringLiteral("/Müller.pdf")), ordner + QStringLiteral("/Müller (2).pdf"));
}

TEST_F(AblagewerkTest, UebernehmenVerschiebtLerntUndProtokolliert)
{
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    ASSERT_TRUE(buch);
    auto zaehler = std::make_shared<Ablagewerk::Zaehler>();
    // Document 1 was recorded under "Finanzamt Muster" and is reviewed as "Finanzamt Musterstadt",
    // which gives an equation to learn. Document 2 already carries the reviewed name but has no
    // category, so the learned place can be seen to reach it.
    scan(1, QStringLiteral("scan1.pdf"), QString(), "bereit", QStringLiteral("Finanzamt Muster"));
    scan(2, QStringLiteral("scan2.pdf"), QString(), "bereit", QStringLiteral("Finanzamt Musterstadt"));
    // The name is taken in the target folder once already.
    const QString erwartet = ziel(QStringLiteral("Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt Musterstadt - "
                                                 "Bescheid (2).pdf"));
    ASSERT_TRUE(testhilfe::schreiben(ziel(QStringLiteral("Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt "
                                                         "Musterstadt - Bescheid.pdf")),
                                     "alt"));

    Ablagewerk w = werk(buch, zaehler);
    // Has to be read before filing: afterwards the row holds the new path, and the old one would
    // be found only in the protocol.
    const QString von = dok(1).pfad;
    EXPECT_EQ(w.uebernehmen(geprueft(1)), erwartet);
    EXPECT_EQ(testhilfe::lesen(erwartet), QByteArray("PDF scan1.pdf"));
    EXPECT_FALSE(QFileInfo::exists(von));

    const Dokument d = dok(1);
    EXPECT_EQ(d.status, QStringLiteral("erledigt"));
    EXPECT_EQ(d.pfad, erwartet);
    EXPECT_EQ(d.dateiname, QFileInfo(erwartet).fileName());
    EXPECT_EQ(d.gegenueber, QStringLiteral("Finanzamt Musterstadt"));
    EXPECT_EQ(d.rubrik, QStringLiteral("Steuer"));
    EXPECT_EQ(d.jahr, QStringLiteral("2019"));
    // Learned: the equation from the earlier name and the place, applied to document 2.
    EXPECT_EQ(Lernspeicher(db).alle().size(), 1);
    EXPECT_EQ(Lernspeicher(db).gleichungen().size(), 1);
    // The test kept its own handle to the counter it passed to werk(), which is how it can read
    // the value after the filing.
    EXPECT_EQ(zaehler->wert, 1);
    EXPECT_EQ(dok(2).rubrik, QStringLiteral("Steuer"));

    const auto zeilen = protokoll();
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_EQ(zeilen[0].ganz(QStringLiteral("dokument_id")), 1);
    EXPECT_EQ(zeilen[0].text(QStringLiteral("aktion")), QStringLiteral("einsortiert"));
    EXPECT_EQ(zeilen[0].text(QStringLiteral("von_pfad")), von);
    EXPECT_EQ(zeilen[0].text(QStringLiteral("nach_pfad")), erwartet);
    EXPECT_EQ(zeilen[0].text(QStringLiteral("alt_status")), QStringLiteral("bereit"));
    EXPECT_EQ(zeilen[0].ganz(QStringLiteral("kopiert")), 0);
    EXPECT_EQ(zeilen[0].ganz(QStringLiteral("rueckgaengig")), 0);

    // The expected line takes its time from the database row, so the comparison also requires that
    // table and protocol file carry the same time for one movement. The fields left untouched keep
    // their defaults, among them the mark for a copy.
    Protokollzeile z;
    z.zeit = zeilen[0].text(QStringLiteral("zeit"));
    z.aktion = QStringLiteral("einsortiert");
    z.dokument = 1;
    z.von = von;
    z.nach = erwartet;
    z.altStatus = QStringLiteral("bereit");
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()), QList<Protokollzeile>{z});
}

TEST_F(AblagewerkTest, UebernehmenKopiertUndRueckgaengigInDenPapierkorb)
{
    profil.kopieren = true;
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    scan(1, QStringLiteral("scan1.pdf"));
    const QString von = dok(1).pfad;
    Ablagewerk w = werk(buch);
    const QString nach = w.uebernehmen(geprueft(1));
    EXPECT_EQ(nach, ziel(QStringLiteral("Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt Musterstadt - "
                                        "Bescheid.pdf")));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF scan1.pdf"));
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("PDF scan1.pdf"));
    // The copy keeps the modification time of the scan instead of the time of filing.
    EXPECT_EQ(QFileInfo(nach).lastModified(), QFileInfo(von).lastModified());
    EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
    // In copy mode the row goes on pointing at the original; the place of the copy is known from
    // nach_pfad in the protocol. When moving, the row follows the file.
    EXPECT_EQ(dok(1).pfad, von);
    ASSERT_EQ(protokoll().size(), 1u);
    EXPECT_EQ(protokoll()[0].ganz(QStringLiteral("kopiert")), 1);
    ASSERT_EQ(Protokollbuch::lesen(buch->datei()).size(), 1);
    EXPECT_TRUE(Protokollbuch::lesen(buch->datei())[0].kopiert);

    const qsizetype korb = imPapierkorb();
    // The return value is the id of the document taken back. The copy goes to the Trash and is not
    // deleted outright, which is why the count rises by one.
    EXPECT_EQ(w.rueckgaengig(), 1);
    EXPECT_FALSE(QFileInfo::exists(nach));
    EXPECT_EQ(imPapierkorb(), korb + 1);
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("PDF scan1.pdf"));
    EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
    EXPECT_EQ(dok(1).pfad, von);
    EXPECT_EQ(protokoll()[0].ganz(QStringLiteral("rueckgaengig")), 1);
    // The newest movement not yet marked in rueckgaengig is the one to undo. The mark set just now
    // takes this row out of the search, so nothing is left.
    EXPECT_EQ(fehlerText([&] { w.rueckgaengig(); }), QStringLiteral("Es gibt nichts rückgängig zu machen"));
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()).size(), 1); // undo writes no line
}

TEST_F(AblagewerkTest, FehlendeDateiUndFehlenderZielordner)
{
    scan(1, QStringLiteral("scan1.pdf"), QString(), "bereit", QStringLiteral("Amt"));
    ASSERT_TRUE(QFile::remove(dok(1).pfad));
    Ablagewerk w = werk();
    // The order inside uebernehmen() shows here: reviewed values and learning are stored before
    // the missing file is noticed. The failure therefore changes the status to "fehlt" but does
    // not throw away the work of the review.
    EXPECT_EQ(fehlerText([&] { w.uebernehmen(geprueft(1)); }),
              QStringLiteral("Die Datei liegt nicht mehr am erwarteten Ort"));
    EXPECT_EQ(dok(1).status, QStringLiteral("fehlt"));
    EXPECT_EQ(dok(1).gegenueber, QStringLiteral("Finanzamt Musterstadt")); // reviewed fields stay
    EXPECT_EQ(Lernspeicher(db).alle().size(), 1);                        // and what was learned
    EXPECT_TRUE(protokoll().empty());
    EXPECT_EQ(fehlerText([&] { w.verschieben(99, wurzel, QStringLiteral("x.pdf"), QStringLiteral("erledigt"),
                                             QStringLiteral("einsortiert")); }),
              QStringLiteral("Dokument unbekannt"));

    // Without a target root nothing is stored, learned or moved.
    scan(2, QStringLiteral("scan2.pdf"), QString(), "bereit", QStringLiteral("Vorher GmbH"));
    // The missing root has to be noticed earlier than a missing file: here neither the counterpart
    // nor an equation may be stored. Document 1 left no equation either, so an entry found below
    // could only come from the refused filing.
    profil.zielWurzel.clear();
    Ablagewerk ohne = werk();
    EXPECT_EQ(fehlerText([&] { ohne.uebernehmen(geprueft(2)); }), QStringLiteral("Kein Zielordner eingestellt"));
    EXPECT_EQ(dok(2).gegenueber, QStringLiteral("Vorher GmbH"));
    EXPECT_EQ(dok(2).status, QStringLiteral("bereit"));
    EXPECT_TRUE(Lernspeicher(db).gleichungen().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dok(2).pfad));
    // zielordner() answers with the temporary folder when the root is empty. This line makes sure
    // that the refusal came before that folder was used as a target.
    EXPECT_TRUE(eintraege(QDir::tempPath()).filter(QStringLiteral("Bescheid")).isEmpty());

    // A folder that cannot be made: the error names it, the file stays.
    profil.zielWurzel = wurzel;
    // A plain file with the name of the branch makes it impossible to create the folders below it,
    // for root as well, which rights on a folder would not achieve.
    ASSERT_TRUE(testhilfe::schreiben(ziel(QStringLiteral("Privat")), "eine Datei"));
    const QString text = fehlerText([&] { werk().uebernehmen(geprueft(2)); });
    EXPECT_TRUE(text.contains(ziel(QStringLiteral("Privat")))) << text.toStdString();
    EXPECT_EQ(dok(2).status, QStringLiteral("bereit"));
    EXPECT_TRUE(QFileInfo::exists(dok(2).pfad));
}

TEST_F(AblagewerkTest, Aussortieren)
{
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    scan(1, QStringLiteral("a.pdf"));
    scan(2, QStringLiteral("b.pdf"), QStringLiteral("Unter/Tief"), "dublette");
    // Takes the plain name in the duplicates folder, so the first document has to become "a
    // (2).pdf". The second keeps its subfolders Unter/Tief and meets no file there.
    ASSERT_TRUE(testhilfe::schreiben(ziel(QStringLiteral("_Dubletten/a.pdf")), "schon da"));
    Ablagewerk w = werk(buch);
    EXPECT_EQ(w.aussortieren(1), ziel(QStringLiteral("_Dubletten/a (2).pdf")));
    EXPECT_EQ(w.aussortieren(2), ziel(QStringLiteral("_Dubletten/Unter/Tief/b.pdf")));
    EXPECT_EQ(dok(1).pfad, ziel(QStringLiteral("_Dubletten/a (2).pdf")));
    EXPECT_EQ(dok(1).status, QStringLiteral("aussortiert"));
    EXPECT_EQ(dok(2).status, QStringLiteral("aussortiert"));
    const auto zeilen = protokoll();
    ASSERT_EQ(zeilen.size(), 2u);
    EXPECT_EQ(zeilen[1].text(QStringLiteral("aktion")), QStringLiteral("dublette"));
    EXPECT_EQ(zeilen[1].text(QStringLiteral("alt_status")), QStringLiteral("dublette"));
    // Document 1 has an empty subfolder. Joined carelessly, it would put a "." into the path, and
    // the stored path would no longer equal the plain spelling used for lookups.
    for (const auto& z : zeilen)
        EXPECT_FALSE(z.text(QStringLiteral("nach_pfad")).contains(QStringLiteral("/./")));
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()).size(), 2);
    EXPECT_EQ(fehlerText([&] { w.aussortieren(42); }), QStringLiteral("Dokument unbekannt"));

    // The protocol file deleted during the session: without its line the
    // file does not move, and the file is not made again.
    const QByteArray gesichert = testhilfe::lesen(buch->datei());
    ASSERT_TRUE(QFile::remove(buch->datei()));
    scan(5, QStringLiteral("e.pdf"), QString(), "dublette");
    const QString vorher = dok(5).pfad;
    EXPECT_TRUE(fehlerText([&] { w.aussortieren(5); }).startsWith(QStringLiteral("Das Protokoll lässt sich nicht")));
    EXPECT_EQ(dok(5).pfad, vorher);
    EXPECT_EQ(dok(5).status, QStringLiteral("dublette"));
    EXPECT_TRUE(QFileInfo::exists(vorher));
    EXPECT_FALSE(QFileInfo::exists(ziel(QStringLiteral("_Dubletten/e.pdf"))));
    EXPECT_EQ(protokoll().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(buch->datei()));
    ASSERT_TRUE(testhilfe::schreiben(buch->datei(), gesichert));

    // Copy mode only marks; an empty target root refuses.
    scan(3, QStringLiteral("c.pdf"), QString(), "dublette");
    // Copying a duplicate into the archive would only make one more of it, so in copy mode the
    // file stays where it is and its own path is returned. The action writes neither a protocol
    // row nor a line, so there is nothing for undo or rollback to take back.
    profil.kopieren = true;
    const QString pfad = dok(3).pfad;
    EXPECT_EQ(werk(buch).aussortieren(3), pfad);
    EXPECT_EQ(dok(3).status, QStringLiteral("aussortiert"));
    EXPECT_TRUE(QFileInfo::exists(pfad));
    EXPECT_EQ(protokoll().size(), 2u);
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()).size(), 2);
    scan(4, QStringLiteral("d.pdf"), QString(), "dublette");
    // Copy mode is still on here. The refusal shows that the root is checked before the short way
    // that would just mark the row.
    profil.zielWurzel.clear();
    EXPECT_EQ(fehlerText([&] { werk().aussortieren(4); }), QStringLiteral("Dokument unbekannt"));
    EXPECT_EQ(dok(4).status, QStringLiteral("dublette"));
}

TEST_F(AblagewerkTest, RueckgaengigVerschoben)
{
    scan(1, QStringLiteral("a.pdf"), QStringLiteral("Unter"));
    scan(2, QStringLiteral("b.pdf"), QStringLiteral("Unter"));
    const QString vonA = dok(1).pfad;
    const QString vonB = dok(2).pfad;
    Ablagewerk w = werk();
    const QString nachA = w.uebernehmen(geprueft(1));
    // Another title gives the second document a name of its own, so the two filings do not meet in
    // the target folder and no number comes into play.
    Dokument b = geprueft(2);
    b.titel = QStringLiteral("Zweiter");
    const QString nachB = w.uebernehmen(b);
    // The folder has to be gone before the undo: only then does the test show that the way back
    // creates the missing folder.
    ASSERT_TRUE(QDir(quelle + QStringLiteral("/Unter")).removeRecursively());
    EXPECT_FALSE(QFileInfo::exists(quelle + QStringLiteral("/Unter")));

    // The newest first; its old folder is made again.
    EXPECT_EQ(w.rueckgaengig(), 2);
    EXPECT_EQ(testhilfe::lesen(vonB), QByteArray("PDF b.pdf"));
    EXPECT_FALSE(QFileInfo::exists(nachB));
    EXPECT_EQ(dok(2).status, QStringLiteral("bereit"));
    EXPECT_EQ(dok(2).pfad, vonB);
    EXPECT_EQ(dok(2).dateiname, QStringLiteral("b.pdf"));
    EXPECT_EQ(dok(2).titel, QStringLiteral("Zweiter")); // reviewed fields stay

    // The old place is taken: the move fails, nothing changes.
    ASSERT_TRUE(testhilfe::schreiben(vonA, "neuer Scan"));
    // Undo must not overwrite the new scan that now lies at the old place. The movement stays
    // open, so the row still says "erledigt" and the same undo can be tried again.
    EXPECT_NE(fehlerText([&] { w.rueckgaengig(); }), QStringLiteral("(kein Fehler)"));
    EXPECT_EQ(testhilfe::lesen(vonA), QByteArray("neuer Scan"));
    EXPECT_EQ(testhilfe::lesen(nachA), QByteArray("PDF a.pdf"));
    EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));

    // The target is gone: the same failure until it is back.
    ASSERT_TRUE(QFile::remove(vonA));
    ASSERT_TRUE(QFile::rename(nachA, dir.filePath(QStringLiteral("weg.pdf"))));
    // Tried twice because a failed undo must not use up its row. If the first attempt marked it as
    // undone, the second would answer that there is nothing to undo.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fehlerText([&] { w.rueckgaengig(); }), QStringLiteral("Die Datei liegt nicht mehr am Zielort"));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("weg.pdf")), nachA));
    EXPECT_EQ(w.rueckgaengig(), 1);
    EXPECT_EQ(dok(1).pfad, vonA);
    EXPECT_EQ(fehlerText([&] { w.rueckgaengig(); }), QStringLiteral("Es gibt nichts rückgängig zu machen"));
}

TEST_F(AblagewerkTest, RueckgaengigLegtEineKopieAufSichSelbstNichtInDenPapierkorb)
{
    // A copy movement recorded onto its own source: the file is the original.
    scan(1, QStringLiteral("a.pdf"), QString(), "erledigt");
    const QString pfad = dok(1).pfad;
    // Copying with the same path as source and target. An undo of a copy normally puts nach_pfad
    // into the Trash, which here would take away the document itself. Filing a document that
    // already lies at its place in copy mode writes such a row, see
    // AmZielLiegendesDokumentBleibtLiegen.
    db->ausfuehren(QStringLiteral("INSERT INTO protokoll (dokument_id, zeit, aktion, von_pfad, nach_pfad, alt_status, "
                                  "kopiert) VALUES (?,?,?,?,?,?,?)"),
                   {1, QStringLiteral("t"), QStringLiteral("einsortiert"), pfad, pfad, QStringLiteral("bereit"), 1});
    const qsizetype korb = imPapierkorb();
    EXPECT_EQ(werk().rueckgaengig(), 1);
    EXPECT_EQ(testhilfe::lesen(pfad), QByteArray("PDF a.pdf"));
    EXPECT_EQ(imPapierkorb(), korb);
    EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
    EXPECT_EQ(protokoll()[0].ganz(QStringLiteral("rueckgaengig")), 1);
}

TEST_F(AblagewerkTest, NullzeichenImOrdnernamenLegtNichtsAb)
{
    // An unknown branch names the catch-all folder; a NUL in it must give a
    // clear error, not a search for a free name that never ends.
    scan(1, QStringLiteral("a.pdf"));
    const QString von = dok(1).pfad;
    Dokument d = geprueft(1);
    // The NUL sits in the middle of the name. Functions that take C strings end there, so a path
    // handed on unchecked would be read as one ending in "Fremd".
    d.zweig = QStringLiteral("Fremd") + QChar(u'\0') + QStringLiteral("Teil");
    EXPECT_NE(fehlerText([&] { werk().uebernehmen(d); }), QStringLiteral("(kein Fehler)"));
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("PDF a.pdf"));
    EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
    // Looks for the shortened name: a folder "Fremd" would mean that the part before the NUL had
    // been used as a path.
    EXPECT_FALSE(QFileInfo::exists(ziel(QStringLiteral("Fremd"))));
    EXPECT_TRUE(protokoll().empty());
}

TEST_F(AblagewerkTest, SitzungZurueckdrehenInBeidenArten)
{
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        // Both modes run in one fixture, so tables and folders are emptied for each round;
        // otherwise ids and target names of the first round would collide with those of the
        // second.
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(quelle).removeRecursively();
        QDir(wurzel).removeRecursively();
        profil.kopieren = kopieren;
        // Each mode has its own folder for the book, so the rollback reads just the lines of its
        // own round.
        auto buch = Protokollbuch::anlegen(dir.filePath(kopieren ? QStringLiteral("p1") : QStringLiteral("p0")), profil);
        ASSERT_TRUE(buch);
        scan(1, QStringLiteral("a.pdf"));
        scan(2, QStringLiteral("b.pdf"), QStringLiteral("Unter"), "dublette");
        const QString vonA = dok(1).pfad;
        const QString vonB = dok(2).pfad;
        Ablagewerk w = werk(buch);
        const QString nachA = w.uebernehmen(geprueft(1));
        const QString nachB = w.aussortieren(2);
        const qsizetype korb = imPapierkorb();

        // The rollback works through the lines of the protocol file. Moving wrote two, one for
        // filing and one for sorting out. Copying wrote one, because a duplicate is merely marked
        // there, so the counts are 2 and 1.
        const auto bilanz = Protokollbuch::zurueckdrehen(buch->datei(), db);
        EXPECT_EQ(bilanz.zurueckgedreht, kopieren ? 1 : 2);
        EXPECT_EQ(bilanz.uebersprungen, 0);
        EXPECT_TRUE(bilanz.fehlermeldungen.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(nachA));
        EXPECT_TRUE(QFileInfo::exists(vonA));
        EXPECT_TRUE(QFileInfo::exists(vonB));
        EXPECT_EQ(imPapierkorb(), korb + (kopieren ? 1 : 0));
        EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
        EXPECT_EQ(dok(1).pfad, vonA);
        if (!kopieren) {
            EXPECT_FALSE(QFileInfo::exists(nachB));
            EXPECT_EQ(dok(2).status, QStringLiteral("dublette"));
            EXPECT_EQ(dok(2).pfad, vonB);
        } else {
            EXPECT_EQ(nachB, vonB); // only marked
        }
        for (const auto& z : protokoll())
            EXPECT_EQ(z.ganz(QStringLiteral("rueckgaengig")), 1);
        EXPECT_EQ(fehlerText([&] { w.rueckgaengig(); }), QStringLiteral("Es gibt nichts rückgängig zu machen"));

        // The file still holds its lines after the first run, since taking back deletes none. The
        // rows are marked by now, so each line is skipped instead of being carried out twice, and
        // the Trash count stays the same.
        const auto zweit = Protokollbuch::zurueckdrehen(buch->datei(), db);
        EXPECT_EQ(zweit.zurueckgedreht, 0);
        EXPECT_EQ(zweit.uebersprungen, kopieren ? 1 : 2);
        EXPECT_TRUE(QFileInfo::exists(vonA));
        EXPECT_EQ(imPapierkorb(), korb + (kopieren ? 1 : 0));
    }
}

TEST_F(AblagewerkTest, AusnahmenAnwenden)
{
    scan(1, QStringLiteral("a.pdf"), QStringLiteral("Privat"));
    scan(2, QStringLiteral("b.pdf"), QStringLiteral("Arbeit/Privat"), "erledigt");
    scan(3, QStringLiteral("entwurf c.pdf"));
    scan(4, QStringLiteral("d.pdf"));
    profil.ausnahmen = {QStringLiteral("Privat"), QStringLiteral("entwurf")};
    // The first number counts documents newly exempted, the second those brought back. Documents 1
    // and 2 match through a folder "Privat" at either depth, document 3 through its name; that
    // document 2 is already filed does not matter. A second run counts nothing, because only
    // changes are reported.
    EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(db, profil), (Ablagewerk::Ausnahmebilanz{3, 0}));
    EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(db, profil), (Ablagewerk::Ausnahmebilanz{0, 0}));
    EXPECT_EQ(werk().zaehlen().bereit, 1);
    profil.ausnahmen = {QStringLiteral("entwurf")};
    // Dropping the rule "Privat" brings back documents 1 and 2, while 3 still matches "entwurf".
    // Clearing the rules then brings back the last one.
    EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(db, profil), (Ablagewerk::Ausnahmebilanz{0, 2}));
    profil.ausnahmen.clear();
    EXPECT_EQ(Ablagewerk::ausnahmenAnwenden(db, profil), (Ablagewerk::Ausnahmebilanz{0, 1}));
    EXPECT_EQ(db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM dokumente WHERE ausgenommen=1"))[0].ganz(
                  QStringLiteral("n")),
              0);
}

TEST_F(AblagewerkTest, ZerlegteNamenAufDerPlatte)
{
    // A decomposed source file and an existing decomposed archive folder
    // (as files from a Mac come): found by their composed names and used.
    const QString zerlegt = QStringLiteral("Gebu\u0308hren");
    ASSERT_TRUE(QDir().mkpath(ziel(QStringLiteral("Privat/Jahresablage/2019/") + zerlegt)));
    const QString datei = quelle + QStringLiteral("/Mu\u0308ller.pdf");
    ASSERT_TRUE(testhilfe::schreiben(datei, "m"));
    // The row holds the composed path although the disk has the decomposed one, so opening the
    // stored path byte for byte would find no file.
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status) VALUES (?,?,?,?,?)"),
                   {1, Text::nfc(datei), QStringLiteral("Müller.pdf"), QString(), QStringLiteral("bereit")});
    const QString nach = werk().uebernehmen(geprueft(1, QStringLiteral("Gebühren")));
    EXPECT_FALSE(QFileInfo::exists(datei));
    // One entry, still in its decomposed spelling: the existing folder was used and no composed
    // twin was created beside it.
    EXPECT_EQ(eintraege(ziel(QStringLiteral("Privat/Jahresablage/2019"))), QStringList{zerlegt});
    EXPECT_EQ(eintraege(ziel(QStringLiteral("Privat/Jahresablage/2019/") + zerlegt)),
              QStringList{QStringLiteral("2019-03-15 Finanzamt Musterstadt - Bescheid.pdf")});
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("m"));
    EXPECT_EQ(dok(1).pfad, Text::nfc(nach)); // stored composed
    EXPECT_TRUE(Text::gleich(dok(1).pfad, ziel(QStringLiteral("Privat/Jahresablage/2019/Gebühren/2019-03-15 Finanzamt "
                                                              "Musterstadt - Bescheid.pdf"))));

    // Undo finds the file through the stored composed paths.
    EXPECT_EQ(werk().rueckgaengig(), 1);
    EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
    EXPECT_TRUE(Dateien::istDatei(dok(1).pfad));
}

TEST_F(AblagewerkTest, VerschiebenUeberDateisysteme)
{
    QTemporaryDir fremd(QStringLiteral("/dev/shm/quillo-ablage-XXXXXX"));
    // Compares the device numbers of both folders. With the same device a rename would do, and the
    // test would pass without touching the way it is meant for: across devices a rename fails, so
    // the file has to be copied and the source removed.
    struct stat a, b;
    if (!fremd.isValid() || ::stat(QFile::encodeName(fremd.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(dir.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system (tmpfs at /dev/shm) beside the work folder";
    quelle = fremd.filePath(QStringLiteral("Scans"));
    scan(1, QStringLiteral("a.pdf"));
    const QString von = dok(1).pfad;
    {
        QFile f(von);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Three days back, so that a copy carrying the time of its creation cannot match by
        // chance.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    // Read back from the file instead of being kept from the call above, so that rounding by the
    // file system does not spoil the comparison.
    const QDateTime zeit = QFileInfo(von).lastModified();
    Ablagewerk w = werk();
    const QString nach = w.uebernehmen(geprueft(1));
    EXPECT_FALSE(QFileInfo::exists(von));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF a.pdf"));
    EXPECT_EQ(QFileInfo(nach).lastModified(), zeit);
    EXPECT_EQ(w.rueckgaengig(), 1);
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("PDF a.pdf"));
    EXPECT_FALSE(QFileInfo::exists(nach));
}

// The second file system beside the work folder (a tmpfs at /dev/shm), or
// no folder when the machine has none.
std::unique_ptr<QTemporaryDir> zweitesDateisystem(const QString& neben)
{
    // The caller has to hold the returned pointer for as long as it uses the folder, because
    // QTemporaryDir removes it on destruction. A null result means that the test, or its part
    // across file systems, is to be skipped.
    auto fremd = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quillo-ablage-XXXXXX"));
    // Asks for a different type first and for a different device below. A work folder that is
    // itself on a tmpfs therefore counts as having no second file system, even if it is another
    // mount.
    struct statfs a, b;
    if (!fremd->isValid() || ::statfs(QFile::encodeName(fremd->path()).constData(), &a) != 0 ||
        ::statfs(QFile::encodeName(neben).constData(), &b) != 0 || a.f_type == b.f_type)
        return nullptr;
    struct stat sa, sb;
    if (::stat(QFile::encodeName(fremd->path()).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(neben).constData(), &sb) != 0 || sa.st_dev == sb.st_dev)
        return nullptr;
    return fremd;
}

const char* const kEinDateisystem = "no second file system (tmpfs at /dev/shm) beside the work folder";

// Where geprueft() with its default category leads, relative to the root. The extension is left
// off so that a test can append " (2).pdf" as well as ".pdf".
const QString kBescheid = QStringLiteral("Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt Musterstadt - Bescheid");

TEST_F(AblagewerkTest, SitzungZurueckdrehenNachRueckgaengigUndNeuvergabeDesNamens)
{
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(quelle).removeRecursively();
        QDir(wurzel).removeRecursively();
        profil.kopieren = kopieren;
        scan(1, QStringLiteral("a.pdf"));
        scan(2, QStringLiteral("b.pdf"));
        // The name that both documents compete for: they are reviewed with equal values, so just
        // the number can tell their targets apart.
        const QString frei = ziel(kBescheid + QStringLiteral(".pdf"));
        const QString zweite = ziel(kBescheid + QStringLiteral(" (2).pdf"));

        // Session 1 files document 1 and undoes it.
        auto eins = Protokollbuch::anlegen(dir.filePath(kopieren ? QStringLiteral("k1") : QStringLiteral("v1")), profil);
        ASSERT_TRUE(eins);
        EXPECT_EQ(werk(eins).uebernehmen(geprueft(1)), frei);
        EXPECT_EQ(werk(eins).rueckgaengig(), 1);
        // Session 2: document 2 takes the freed name, document 1 the next.
        auto zwei = Protokollbuch::anlegen(dir.filePath(kopieren ? QStringLiteral("k2") : QStringLiteral("v2")), profil);
        ASSERT_TRUE(zwei);
        EXPECT_EQ(werk(zwei).uebernehmen(geprueft(2)), frei);
        EXPECT_EQ(werk(zwei).uebernehmen(geprueft(1)), zweite);
        const qsizetype korb = imPapierkorb();
        const QStringList vorher = eintraege(quelle);

        // The line of session 1 says that document 1 went to the plain name, but by now document 2
        // lies there. A rollback going by the path alone would carry b.pdf to the place of a.pdf,
        // or put it into the Trash when copying. The movement is already undone, so its line is
        // skipped and reported without an error.
        const auto bilanz = Protokollbuch::zurueckdrehen(eins->datei(), db);
        EXPECT_EQ(bilanz.zurueckgedreht, 0);
        EXPECT_EQ(bilanz.uebersprungen, 1);
        EXPECT_TRUE(bilanz.fehlermeldungen.isEmpty());
        EXPECT_EQ(testhilfe::lesen(frei), QByteArray("PDF b.pdf"));
        EXPECT_EQ(testhilfe::lesen(zweite), QByteArray("PDF a.pdf"));
        EXPECT_EQ(eintraege(quelle), vorher);
        EXPECT_EQ(imPapierkorb(), korb);
        EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
        EXPECT_EQ(dok(2).status, QStringLiteral("erledigt"));
        EXPECT_EQ(dok(2).pfad, kopieren ? quelle + QStringLiteral("/b.pdf") : frei);
        EXPECT_EQ(dok(1).pfad, kopieren ? quelle + QStringLiteral("/a.pdf") : zweite);
    }
}

// A place free on disk that another row still records (a filed document the
// user deleted by hand) counts as taken.
TEST_F(AblagewerkTest, EinOrtDenEineAndereZeileHaeltIstBelegt)
{
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(quelle).removeRecursively();
        QDir(wurzel).removeRecursively();
        profil.kopieren = kopieren;
        const QString frei = ziel(kBescheid + QStringLiteral(".pdf"));
        const QString zweite = ziel(kBescheid + QStringLiteral(" (2).pdf"));
        // A row without a file: looking at the disk alone would call this name free. Handing it
        // out would leave two rows with the same path, and in copy mode a copy that seems to
        // belong to document 9.
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (9,?,?,'erledigt')"),
                       {Text::nfc(frei), Dateien::letzterTeil(frei)});
        scan(1, QStringLiteral("a.pdf"));

        EXPECT_EQ(werk().uebernehmen(geprueft(1)), zweite);
        EXPECT_FALSE(QFileInfo::exists(frei));
        EXPECT_EQ(testhilfe::lesen(zweite), QByteArray("PDF a.pdf"));
        EXPECT_EQ(dok(1).pfad, kopieren ? quelle + QStringLiteral("/a.pdf") : zweite);
        EXPECT_EQ(dok(9).pfad, frei);
    }
}

// The place to return to is recorded by another row (a new scan of the same
// name): undo refuses and rollback skips before any file moves.
TEST_F(AblagewerkTest, RueckwegZuEinemOrtEinerAnderenZeile)
{
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    ASSERT_TRUE(buch);
    scan(1, QStringLiteral("scan.pdf"));
    const QString von = dok(1).pfad;
    const QString nach = werk(buch).uebernehmen(geprueft(1));
    // No file is written for row 2, so the old place is free on disk and the refusal can come just
    // from the row. Had the file moved back, documents 1 and 2 would both claim this path.
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (2,?,'scan.pdf','neu')"),
                   {von});

    const QString meldung = fehlerText([&] { werk(buch).rueckgaengig(); });
    EXPECT_EQ(meldung, QStringLiteral("Der alte Ort gehört inzwischen einem anderen Dokument"));
    // The same obstacle counts as skipped in a rollback and not as an error, while the single undo
    // reports it as a message.
    const auto b = Protokollbuch::zurueckdrehen(buch->datei(), db);
    EXPECT_EQ(b.zurueckgedreht, 0);
    EXPECT_EQ(b.uebersprungen, 1);
    EXPECT_TRUE(b.fehlermeldungen.isEmpty());

    EXPECT_FALSE(QFileInfo::exists(von));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF scan.pdf"));
    EXPECT_EQ(dok(1).pfad, nach);
    EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
    EXPECT_EQ(dok(2).pfad, von);
    EXPECT_EQ(protokoll().front().ganz(QStringLiteral("rueckgaengig")), 0);
}

// A symbolic link in the source folder: the archive gets the bytes of the
// file it leads to, never a link; only the link is removed.
TEST_F(AblagewerkTest, VerweisImQuellordnerWirdAlsDateiAbgelegt)
{
    // May be null. The first two cases need no second file system and run in either event; the
    // third is left out, and the skip is reported after the loop so that failures of the other
    // cases are not hidden.
    const std::unique_ptr<QTemporaryDir> fremd = zweitesDateisystem(dir.path());
    const struct {
        const char* name;
        bool relativ;
        bool andererOrt; // source folder and file on the second file system
    } faelle[] = {{"absolut", false, false}, {"relativ", true, false}, {"ueber Dateisysteme", false, true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.andererOrt && !fremd)
            continue; // reported below
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(wurzel).removeRecursively();
        const QString basis = f.andererOrt ? fremd->path() : dir.path();
        quelle = basis + QStringLiteral("/Scans-") + QString::fromUtf8(f.name);
        const QString echt = basis + QStringLiteral("/Extern/echt.pdf");
        ASSERT_TRUE(testhilfe::schreiben(echt, "PDF echt"));
        ASSERT_TRUE(QDir().mkpath(quelle));
        const QString verweis = quelle + QStringLiteral("/a.pdf");
        // A relative target is resolved from the folder the link lies in. Renaming such a link
        // into the archive would make it point to nothing, although the real file is still there.
        const QString wohin = f.relativ ? QStringLiteral("../Extern/echt.pdf") : echt;
        ASSERT_EQ(::symlink(QFile::encodeName(wohin).constData(), QFile::encodeName(verweis).constData()), 0);
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (1,?,'a.pdf','bereit')"),
                       {verweis});

        const QString nach = werk().uebernehmen(geprueft(1));
        EXPECT_EQ(nach, ziel(kBescheid + QStringLiteral(".pdf")));
        // lstat looks at the entry itself, where stat would follow a link and report a regular
        // file even if the archive had received the link. The same call fails further down once
        // the link is gone from the source folder.
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(nach).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF echt"));
        EXPECT_NE(::lstat(QFile::encodeName(verweis).constData(), &st), 0);
        EXPECT_EQ(testhilfe::lesen(echt), QByteArray("PDF echt"));
        EXPECT_EQ(dok(1).pfad, nach);
    }
    if (!fremd)
        GTEST_SKIP() << "across file systems: " << kEinDateisystem;
}

// A document already at its computed place (re-sorting a sorted archive).
TEST_F(AblagewerkTest, AmZielLiegendesDokumentBleibtLiegen)
{
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(wurzel).removeRecursively();
        profil.kopieren = kopieren;
        const QString ort = ziel(kBescheid + QStringLiteral(".pdf"));
        ASSERT_TRUE(testhilfe::schreiben(ort, "PDF abgelegt"));
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (1,?,?,'bereit')"),
                       {Text::nfc(ort), Dateien::letzterTeil(ort)});

        // The name is taken, but by the document itself. A plain search for a free name would move
        // it to " (2)" each time a sorted archive is sorted again.
        EXPECT_EQ(werk().uebernehmen(geprueft(1)), ort);
        EXPECT_EQ(eintraege(Dateien::ordnerVon(ort)), QStringList{Dateien::letzterTeil(ort)});
        EXPECT_EQ(testhilfe::lesen(ort), QByteArray("PDF abgelegt"));
        EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
        EXPECT_EQ(dok(1).pfad, ort);
        // The filing is still recorded, with source and target equal, so it can be undone like
        // another one: the status goes back and the file stays.
        const auto zeilen = protokoll();
        ASSERT_EQ(zeilen.size(), 1u);
        EXPECT_EQ(zeilen[0].text(QStringLiteral("von_pfad")), ort);
        EXPECT_EQ(zeilen[0].text(QStringLiteral("nach_pfad")), ort);
        EXPECT_EQ(zeilen[0].ganz(QStringLiteral("kopiert")), kopieren ? 1 : 0);
    }
}

// A copy across file systems killed half-way leaves nothing under the final
// name.
TEST_F(AblagewerkTest, AbgebrocheneKopieHinterlaesstKeinenEndnamen)
{
    const std::unique_ptr<QTemporaryDir> fremd = zweitesDateisystem(dir.path());
    if (!fremd)
        GTEST_SKIP() << kEinDateisystem;
    // 64 MiB on the other file system, large enough that copying takes noticeable time and the
    // parent can step in while it runs.
    const QString von = fremd->filePath(QStringLiteral("gross.pdf"));
    {
        QFile f(von);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    const QString ordner = ziel(QStringLiteral("Eingang"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString nach = ordner + QStringLiteral("/gross.pdf");
    for (const bool verschieben : {false, true}) {
        SCOPED_TRACE(verschieben ? "verschieben" : "kopieren");
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            // The child does nothing but copy. Exceptions end here and ::_exit leaves at once, so
            // neither the rest of the test nor the destructors of the temporary folders run a
            // second time in the child.
            try {
                if (verschieben)
                    Dateien::verschieben(von, nach);
                else
                    Dateien::kopieren(von, nach);
            } catch (...) {
            }
            ::_exit(0);
        }
        // Killed as soon as anything appears in the target folder.
        QElapsedTimer uhr;
        uhr.start();
        // Looks every 100 microseconds and gives up after 20 seconds, so a child that creates
        // nothing does not hang the test. The hidden temporary name is enough as a signal, because
        // the listing includes hidden entries.
        while (eintraege(ordner).isEmpty() && uhr.elapsed() < 20000)
            ::usleep(100);
        ::kill(kind, SIGKILL);
        int status = 0;
        ::waitpid(kind, &status, 0);
        // True if the signal ended the child. A copy that had finished by itself would prove
        // nothing about an interruption, so that outcome fails here instead of passing unnoticed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it could be interrupted";
        EXPECT_FALSE(QFileInfo::exists(nach));
        EXPECT_EQ(QFileInfo(von).size(), qint64(64) << 20);
        // A rest may remain, but only under a hidden name. The final name appears once the content
        // is complete, so a reader of the folder cannot mistake half a file for a document.
        for (const QString& rest : eintraege(ordner))
            EXPECT_TRUE(rest.startsWith(QLatin1Char('.'))) << rest.toStdString();
        // Clears the rest of this round; otherwise the wait of the next round would end at once
        // because of the old entry and kill the child too early.
        QDir(ordner).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ordner));
    }
    // Completed, the copy has the final name and no hidden name is left.
    EXPECT_EQ(Dateien::kopieren(von, nach), nach);
    EXPECT_EQ(QFileInfo(nach).size(), qint64(64) << 20);
    EXPECT_EQ(eintraege(ordner), QStringList{QStringLiteral("gross.pdf")});
}

using testhilfe::fuellen;
using testhilfe::kleinesDateisystem;

const char* const kKeinMount = "cannot mount a small tmpfs here (needs root or mount rights)";

// The protocol line comes first: on a full protocol disk the file does not
// move (nor is it copied), and the error names the reason.
TEST_F(AblagewerkTest, VollesProtokollLaesstDieDateiLiegen)
{
    const auto fs = kleinesDateisystem(dir.filePath(QStringLiteral("klein")), 64);
    if (!fs)
        GTEST_SKIP() << kKeinMount;
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        profil.kopieren = kopieren;
        // Each mode gets a folder and a book of its own, protk or protv, on the small file system.
        auto buch = Protokollbuch::anlegen(fs->pfad + QStringLiteral("/prot") + (kopieren ? u'k' : u'v'), profil);
        ASSERT_TRUE(buch);
        // The file's last page full too (a line readers skip), so the next
        // line needs space that is not there.
        {
            QFile f(buch->datei());
            ASSERT_TRUE(f.open(QIODevice::Append));
            // A tmpfs hands out space by pages, so a short line would still fit into the started
            // page of a full disk. The filling goes up to the next multiple of 4096: at a size of
            // 1000, rest is 3096, written as 3095 x and a line break. At an exact multiple, rest
            // is a whole page.
            const qint64 rest = 4096 - f.size() % 4096;
            ASSERT_GE(rest, 2);
            f.write(QByteArray(rest - 1, 'x') + '\n');
        }
        // Compared after the failed filing: the book must not keep a piece of the line that did
        // not fit.
        const QByteArray kopf = testhilfe::lesen(buch->datei());
        fuellen(fs->pfad);
        // The rows are not cleared between the rounds, so each mode uses another id and another
        // file name.
        const qint64 id = kopieren ? 2 : 1;
        scan(id, QStringLiteral("scan%1.pdf").arg(id));
        const Dokument vorher = dok(id);
        const QString text = fehlerText([&] { werk(buch).uebernehmen(geprueft(id)); });
        EXPECT_TRUE(text.startsWith(QStringLiteral("Das Protokoll lässt sich nicht schreiben"))) << text.toStdString();
        EXPECT_TRUE(text.contains(qt_error_string(ENOSPC))) << text.toStdString();
        EXPECT_EQ(dok(id).pfad, vorher.pfad);
        EXPECT_EQ(dok(id).status, QStringLiteral("bereit"));
        EXPECT_EQ(testhilfe::lesen(vorher.pfad), QByteArray("PDF scan") + QByteArray::number(id) + ".pdf");
        EXPECT_FALSE(QFileInfo::exists(ziel(QStringLiteral("Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt "
                                                           "Musterstadt - Bescheid.pdf"))));
        EXPECT_TRUE(protokoll().empty());
        EXPECT_EQ(testhilfe::lesen(buch->datei()), kopf);
        // Frees the space again, because the next round has to create its own book before the disk
        // is filled anew.
        ASSERT_TRUE(QFile::remove(fs->pfad + QStringLiteral("/fuellung")));
    }
    // A header that cannot be written leaves no book and no file.
    fuellen(fs->pfad);
    // anlegen() reports failure by a null result and puts the reason into this string. The folder
    // still holds the book of the first round, so a count of one further down means that the
    // failed attempt removed its own file.
    QString grund;
    EXPECT_FALSE(Protokollbuch::anlegen(fs->pfad + QStringLiteral("/protv"), profil, &grund));
    EXPECT_TRUE(grund.contains(qt_error_string(ENOSPC))) << grund.toStdString();
    EXPECT_EQ(eintraege(fs->pfad + QStringLiteral("/protv")).size(), 1);
}

// Rows that cannot be written (another process holds the write lock past
// the busy time): the file goes back to where its row says it is, in every
// action that moves one.
// Deferring writes only the row: when another process holds the write lock
// it fails with the reason and the document stays waiting.
TEST_F(AblagewerkTest, ZuruecklegenMeldetEineBesetzteDatenbank)
{
    // A second connection to the same file competes for the write lock just as another process
    // would.
    auto andere = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    // Shortens the wait for the lock to 50 milliseconds; the call below is meant to run into the
    // lock, and the test should not sit out the normal waiting time.
    ASSERT_EQ(db->ausfuehren(QStringLiteral("PRAGMA busy_timeout=50")), 0);
    scan(1, QStringLiteral("s1.pdf"));
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0);
    EXPECT_TRUE(fehlerText([&] { werk(nullptr).zuruecklegen(1); })
                    .startsWith(QStringLiteral("Die Datenbank lässt sich nicht schreiben (") + Datenbank::grund(5)));
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("ROLLBACK")), 0);
    // Read after the lock is released, and the same call then succeeds. The refusal left nothing
    // behind that would stand in the way of a second attempt.
    EXPECT_EQ(dok(1).status, QStringLiteral("bereit"));
    werk(nullptr).zuruecklegen(1);
    EXPECT_EQ(dok(1).status, QStringLiteral("zurueckgestellt"));
}

TEST_F(AblagewerkTest, UngeschriebeneZeileNimmtDieBewegungZurueck)
{
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    auto andere = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    ASSERT_EQ(db->ausfuehren(QStringLiteral("PRAGMA busy_timeout=50")), 0);
    // BEGIN IMMEDIATE takes the write lock at once and not at the first write, so the lock is
    // certain to be held when the action starts. Reading stays possible meanwhile, which lets the
    // action get as far as its own write.
    const auto sperren = [&] { ASSERT_EQ(andere->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0); };
    const auto freigeben = [&] { ASSERT_EQ(andere->ausfuehren(QStringLiteral("ROLLBACK")), 0); };
    const QString besetzt = QStringLiteral("Die Datenbank lässt sich nicht schreiben (") + Datenbank::grund(5);

    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "kopieren" : "verschieben");
        profil.kopieren = kopieren;
        const qint64 id = kopieren ? 2 : 1;
        scan(id, QStringLiteral("s%1.pdf").arg(id));
        const QString von = dok(id).pfad;
        const QString ordner = ziel(QStringLiteral("Eingang"));

        // Filing.
        sperren();
        EXPECT_TRUE(fehlerText([&] { werk(buch).verschieben(id, ordner, QStringLiteral("n.pdf"), "erledigt",
                                                            "einsortiert"); })
                        .startsWith(besetzt));
        freigeben();
        EXPECT_EQ(dok(id).pfad, von);
        EXPECT_EQ(dok(id).status, QStringLiteral("bereit"));
        EXPECT_TRUE(QFileInfo::exists(von));
        // Neither the file nor a temporary name may remain in the target. Whether the folder
        // itself was created is left open, since a missing one gives an empty list too.
        EXPECT_EQ(eintraege(ordner), QStringList());
        EXPECT_TRUE(protokoll().empty());

        // Undo.
        const QString nach = werk(buch).verschieben(id, ordner, QStringLiteral("n.pdf"), "erledigt", "einsortiert");
        sperren();
        EXPECT_TRUE(fehlerText([&] { werk(buch).rueckgaengig(); }).startsWith(besetzt));
        freigeben();
        EXPECT_TRUE(QFileInfo::exists(nach));
        // While copying, the original has been in its place the whole time; while moving, it may
        // be there only after a successful undo. Comparing with kopieren covers both.
        EXPECT_EQ(QFileInfo::exists(von), kopieren);
        EXPECT_EQ(dok(id).status, QStringLiteral("erledigt"));
        EXPECT_EQ(protokoll().back().ganz(QStringLiteral("rueckgaengig")), 0);

        // Session rollback: an error, the file stays where its row says.
        const qsizetype korb = imPapierkorb();
        sperren();
        const auto bilanz = Protokollbuch::zurueckdrehen(buch->datei(), db);
        freigeben();
        EXPECT_EQ(bilanz.zurueckgedreht, 0);
        // (The refused filing moved nothing and wrote no line: one line, one error.)
        ASSERT_EQ(bilanz.fehlermeldungen.size(), 1);
        for (const QString& meldung : bilanz.fehlermeldungen)
            EXPECT_TRUE(meldung.startsWith(QStringLiteral("n.pdf: ") + besetzt)) << meldung.toStdString();
        EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF s") + QByteArray::number(id) + ".pdf");
        EXPECT_EQ(QFileInfo::exists(von), kopieren);
        // The Trash has to hold as many entries as before: a copy that was put there although its
        // row could not be written would be missing from the archive.
        EXPECT_EQ(imPapierkorb(), korb);
        EXPECT_EQ(dok(id).status, QStringLiteral("erledigt"));

        // Free again, the undo works.
        EXPECT_EQ(werk(buch).rueckgaengig(), id);
        EXPECT_TRUE(QFileInfo::exists(von));
        EXPECT_FALSE(QFileInfo::exists(nach));
        // Starts the second round with an empty table and a new book. With the first round's line
        // still in the file, the rollback would read two lines, and the counts expected above
        // would no longer fit.
        db->ausfuehren(QStringLiteral("DELETE FROM protokoll"));
        QFile::remove(buch->datei());
        buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    }
}

// The program folder full: the database cannot take the rows, and the
// filed file goes back to its place.
TEST_F(AblagewerkTest, VolleDatenbankplatteLaesstDieDateiLiegen)
{
    const auto fs = kleinesDateisystem(dir.filePath(QStringLiteral("programm")), 256);
    if (!fs)
        GTEST_SKIP() << kKeinMount;
    // Just the database moves to the small file system; scans and archive stay in the work folder,
    // so the files themselves can still be moved. The 200 rows have to be written before the disk
    // is filled.
    db = Datenbank::oeffnen(fs->pfad + QStringLiteral("/d.db"));
    for (qint64 id = 1; id <= 200; ++id)
        scan(id, QStringLiteral("f%1.pdf").arg(id));
    fuellen(fs->pfad);
    const QString ordner = ziel(QStringLiteral("Eingang"));
    // Filing one after the other until the pages in hand are used up.
    QString text;
    qint64 id = 0;
    // SQLite can still use room in pages it already has, so the first filings may succeed even on
    // a full disk. The loop goes on until one fails, and the documents filed before serve as the
    // check that they are still where their rows say.
    while (text.isEmpty() && id < 200) {
        ++id;
        text = fehlerText([&] { werk().verschieben(id, ordner, QStringLiteral("n.pdf"), "erledigt", "einsortiert"); });
        if (text == QStringLiteral("(kein Fehler)"))
            text.clear();
    }
    // If all 200 filings found room, the case under test did not occur, so the test is skipped and
    // not counted as passed.
    if (text.isEmpty())
        GTEST_SKIP() << "the database found room on the full file system";
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datenbank lässt sich nicht schreiben"))) << text.toStdString();
    EXPECT_EQ(dok(id).status, QStringLiteral("bereit"));
    EXPECT_EQ(testhilfe::lesen(dok(id).pfad), QByteArray("PDF f") + QByteArray::number(id) + ".pdf");
    // Every file lies where its row says.
    for (qint64 i = 1; i <= id; ++i)
        EXPECT_TRUE(QFileInfo::exists(dok(i).pfad)) << i;
    // The requested name is the same for each document, so the successful ones lie side by side as
    // n.pdf, n (2).pdf and so on. The last attempt failed and must have left nothing: with a
    // failure at the fifth document, four files are here.
    EXPECT_EQ(eintraege(ordner).size(), id - 1);
}

// Copy mode: once the user deleted an original, the archive's copy is the
// only one; the undo refuses and leaves copy and row.
TEST_F(AblagewerkTest, RueckgaengigLaesstDieEinzigeKopieLiegen)
{
    profil.kopieren = true;
    scan(1, QStringLiteral("a.pdf"));
    const QString von = dok(1).pfad;
    const QString nach = werk().uebernehmen(geprueft(1));
    ASSERT_TRUE(QFile::remove(von));
    const qsizetype korb = imPapierkorb();
    EXPECT_EQ(fehlerText([&] { werk().rueckgaengig(); }),
              QStringLiteral("Das Original ist nicht mehr da: die Kopie ist die einzige und bleibt liegen"));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF a.pdf"));
    EXPECT_EQ(imPapierkorb(), korb);
    EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
    EXPECT_EQ(protokoll()[0].ganz(QStringLiteral("rueckgaengig")), 0);
}

// Folder names from the profile never lead out of the target root.
TEST_F(AblagewerkTest, OrdnernamenDesProfilsBleibenImArchiv)
{
    // "." would mix the caught documents or the duplicates into the archive's
    // own folders.
    for (const char* name : {"../../raus", "/tmp/raus", "a//b", "", "a/..", ".", "./", "a/./b"}) {
        SCOPED_TRACE(name);
        // Both configurable names are set to the same unusable value and each falls back to its
        // own default: prüfen for the catch-all and _Dubletten for the duplicates. A step upwards,
        // an absolute path, an empty part and "." are turned down alike.
        profil.auffangOrdner = QString::fromUtf8(name);
        profil.dublettenOrdner = QString::fromUtf8(name);
        EXPECT_EQ(werk().zielordner(QString(), QString(), QString(), QString()),
                  ziel(QStringLiteral("prüfen/prüfen")));
        EXPECT_EQ(werk().zielordner(QStringLiteral("Privat"), QString(), QString(), QString()),
                  ziel(QStringLiteral("Privat/prüfen")));
    }
    scan(1, QStringLiteral("a.pdf"), QString(), "dublette");
    // The profile still carries the last value of the loop, "a/./b", so the default shows that
    // aussortieren() applies the same rule as zielordner().
    EXPECT_EQ(werk().aussortieren(1), ziel(QStringLiteral("_Dubletten/a.pdf")));
    // A name with folders of its own stays as it is.
    profil.auffangOrdner = QStringLiteral("Post/offen");
    // A relative name with subfolders is allowed. It appears twice because it stands for the
    // missing branch as well as for the folder inside it.
    EXPECT_EQ(werk().zielordner(QString(), QString(), QString(), QString()),
              ziel(QStringLiteral("Post/offen/Post/offen")));
}

// Hidden unfinished copies of processes that no longer run go when the next
// file is filed into their folder; those of running processes stay.
TEST_F(AblagewerkTest, ResteAbgebrochenerKopienWerdenAufgeraeumt)
{
    // The child ends at once and is waited for, which yields the number of a process that existed
    // and no longer runs. Without the wait it would remain as a zombie, and its number would still
    // count as in use.
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0)
        ::_exit(0);
    ::waitpid(kind, nullptr, 0);
    const QString ordner = ziel(QStringLiteral("Eingang"));
    // The hidden names carry a process number, and the cleaning decides by it. The parent and the
    // test itself are running, so their files may belong to copies in progress. An "x" in place of
    // the number names no process, so that file is left alone as well.
    const QString tot = ordner + QStringLiteral("/.quillo-%1-0.teil").arg(kind);
    const QString lebend = ordner + QStringLiteral("/.quillo-%1-3.teil").arg(::getppid());
    const QString eigen = ordner + QStringLiteral("/.quillo-%1-7.teil").arg(::getpid());
    const QString fremd = ordner + QStringLiteral("/.quillo-x-1.teil");
    for (const QString& pfad : {tot, lebend, eigen, fremd})
        ASSERT_TRUE(testhilfe::schreiben(pfad, "halb"));
    scan(1, QStringLiteral("a.pdf"));
    // The cleaning is no call of its own but part of filing into the folder, so a document has to
    // arrive before the leftover can go.
    werk().verschieben(1, ordner, QStringLiteral("a.pdf"), "erledigt", "einsortiert");
    EXPECT_FALSE(QFileInfo::exists(tot));
    EXPECT_TRUE(QFileInfo::exists(lebend));
    EXPECT_TRUE(QFileInfo::exists(eigen));
    EXPECT_TRUE(QFileInfo::exists(fremd));
    EXPECT_TRUE(QFileInfo::exists(ordner + QStringLiteral("/a.pdf")));
}

// Copy mode with a Trash that cannot take the copy (its info folder
// read-only, also for root): the undo and the session rollback end at once
// with the reason, and copy, rows and protocol stay as they were.
TEST_F(AblagewerkTest, UnbrauchbarerPapierkorbLaesstKopieUndZeilen)
{
    profil.kopieren = true;
    auto buch = Protokollbuch::anlegen(dir.filePath(QStringLiteral("prot")), profil);
    ASSERT_TRUE(buch);
    scan(1, QStringLiteral("a.pdf"));
    const QString von = dok(1).pfad;
    const QString nach = werk(buch).uebernehmen(geprueft(1));
    const QString info = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/info");
    ASSERT_TRUE(QDir().mkpath(info));
    const qsizetype korb = imPapierkorb();
    // The text expected inside both messages: which folder failed and the system's wording for a
    // read-only file system. The undo puts it in brackets after the full path, the rollback puts
    // it after the file name.
    const QString grund = QStringLiteral("Papierkorb ") + info + QStringLiteral(": ") + qt_error_string(EROFS);

    QString undo;
    Protokollbuch::Bilanz bilanz;
    QString ohne;
    // The read-only mount is visible just inside the separate namespace. The results are collected
    // in variables declared outside, so the checks run afterwards with the normal view of the
    // Trash, and the final undo finds it usable again.
    if (!testhilfe::imEigenenNamensraum(
            [&] {
                ASSERT_TRUE(testhilfe::nurLesbarEinhaengen(info));
                undo = fehlerText([&] { werk(buch).rueckgaengig(); });
                bilanz = Protokollbuch::zurueckdrehen(buch->datei(), db, {},
                                                      Protokollbuch::Ordner{profil.quelle, profil.zielWurzel});
            },
            &ohne, 30))
        GTEST_SKIP() << "no mount namespace: " << ohne.toStdString();
    EXPECT_EQ(undo, QStringLiteral("Datei lässt sich nicht in den Papierkorb legen: ") + nach + QStringLiteral(" (") +
                        grund + QLatin1Char(')'));
    EXPECT_EQ(bilanz.zurueckgedreht, 0);
    EXPECT_EQ(bilanz.uebersprungen, 0);
    // The unusable Trash is an error and not a skipped line, because the movement is still open
    // and can be taken back later, as the last lines of the test do.
    EXPECT_EQ(bilanz.fehlermeldungen, QStringList{Dateien::letzterTeil(nach) + QStringLiteral(": ") + grund});
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("PDF a.pdf"));
    EXPECT_EQ(testhilfe::lesen(von), QByteArray("PDF a.pdf"));
    EXPECT_EQ(imPapierkorb(), korb);
    EXPECT_EQ(dok(1).status, QStringLiteral("erledigt"));
    EXPECT_EQ(dok(1).pfad, von);
    ASSERT_EQ(protokoll().size(), 1u);
    EXPECT_EQ(protokoll()[0].ganz(QStringLiteral("rueckgaengig")), 0);

    // With the Trash usable again, the undo goes through.
    EXPECT_EQ(werk(buch).rueckgaengig(), 1);
    EXPECT_FALSE(QFileInfo::exists(nach));
    EXPECT_EQ(imPapierkorb(), korb + 1);
}

} // namespace

// The place worked out before filing is the place the file gets: numbered
// when a file or another document's row holds the name, in the folder as
// spelled on disk, unchanged for a file already there; working it out
// creates no folder.
TEST_F(AblagewerkTest, AblageortIstDerOrtDesAblegens)
{
    const QString name = QStringLiteral("2019-03-15 Finanzamt Musterstadt - Bescheid");
    const QString zerlegt = QStringLiteral("Gebu\u0308hren");
    const struct Fall {
        const char* was;
        QString rubrik;
        // Prepares the obstacle of the case once the folder is known; an empty function stands for
        // no obstacle. It has to run after the loop has cleared tables and folders, or its own
        // files and rows would be removed again.
        std::function<void(const QString& ordner)> vorher;
        QString erwartet; // below the target root
        bool nummeriert;
    } faelle[] = {
        {"frei, Ordner fehlt", QStringLiteral("Steuer"), {}, kBescheid + QStringLiteral(".pdf"), false},
        {"eine Datei hält den Namen", QStringLiteral("Steuer"),
         [&](const QString& o) { ASSERT_TRUE(testhilfe::schreiben(o + QLatin1Char('/') + name + QStringLiteral(".pdf"), "x")); },
         kBescheid + QStringLiteral(" (2).pdf"), true},
        {"eine Zeile hält den Namen, eine Datei die Nummer 2", QStringLiteral("Steuer"),
         [&](const QString& o) {
             const QString frei = o + QLatin1Char('/') + name + QStringLiteral(".pdf");
             // Row 9 holds the plain name without a file, and the next line puts a file without a
             // row on number 2. The search has to ask disk and table for each candidate, otherwise
             // it would stop at one of the two instead of at (3).
             db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (9,?,?,'erledigt')"),
                            {frei, Dateien::letzterTeil(frei)});
             ASSERT_TRUE(testhilfe::schreiben(o + QLatin1Char('/') + name + QStringLiteral(" (2).pdf"), "x"));
         },
         kBescheid + QStringLiteral(" (3).pdf"), true},
        {"der Ordner liegt zerlegt auf der Platte", QStringLiteral("Gebühren"),
         [&](const QString& o) { ASSERT_TRUE(QDir().mkpath(Dateien::ordnerVon(o) + QLatin1Char('/') + zerlegt)); },
         QStringLiteral("Privat/Jahresablage/2019/") + zerlegt + QLatin1Char('/') + name + QStringLiteral(".pdf"), false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente; DELETE FROM protokoll;"));
        QDir(quelle).removeRecursively();
        QDir(wurzel).removeRecursively();
        scan(1, QStringLiteral("a.pdf"));
        const Dokument d = geprueft(1, f.rubrik);
        const QString ordner = werk().zielordner(d.zweig, d.ablage, d.rubrik, d.jahr);
        if (f.vorher)
            f.vorher(ordner);
        // Remembered so that the check after ablageort() can tell whether working out the place
        // created the folder. The path is resolved first, because in the last case the folder
        // exists in another Unicode form than the one asked for.
        const bool ordnerDa = QFileInfo::exists(Dateien::aufloesen(ordner));

        const Ablagewerk::Ablageort ort = werk().ablageort(d, ordner, werk().dateiname(d));
        EXPECT_EQ(ort.pfad, ziel(f.erwartet));
        EXPECT_EQ(ort.nummeriert, f.nummeriert);
        EXPECT_FALSE(ort.liegtDa);
        EXPECT_EQ(QFileInfo::exists(Dateien::aufloesen(ordner)), ordnerDa);
        // Compares the announced place with the real one. Nothing may change in between, since a
        // file or row appearing at that name would rightly lead to another number.
        EXPECT_EQ(werk().uebernehmen(d), ort.pfad);
        EXPECT_EQ(testhilfe::lesen(ort.pfad), QByteArray("PDF a.pdf"));

        // Filed, it lies at its place: no number, the same path.
        const Dokument abgelegt = dok(1);
        // The same question for the row as stored after filing. The document now occupies the
        // place itself, which must count neither as a collision nor as a reason for a number.
        const Ablagewerk::Ablageort dort = werk().ablageort(abgelegt, ordner, werk().dateiname(abgelegt));
        EXPECT_TRUE(dort.liegtDa);
        EXPECT_FALSE(dort.nummeriert);
        EXPECT_EQ(dort.pfad, abgelegt.pfad);
        if (f.nummeriert) {
            // A numbered file keeps its name also once the plain name is free.
            QFile::remove(ziel(kBescheid + QStringLiteral(".pdf")));
            // Removes the second possible holder of the plain name after the file above, so that
            // in both numbered cases the name is really free. Moving up to it would rename a filed
            // document just because another one went away.
            db->ausfuehren(QStringLiteral("DELETE FROM dokumente WHERE id=9"));
            EXPECT_EQ(werk().ablageort(abgelegt, ordner, werk().dateiname(abgelegt)).pfad, abgelegt.pfad);
        }
    }
}
