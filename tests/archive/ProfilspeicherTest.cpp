/*
 * Exercises Profilspeicher on a real directory: the tests put bytes into Quillo/profile.json, run
 * laden and sichern, and then inspect what is left on disk. Paths are derived from XDG_DATA_HOME,
 * and the fixture wipes the program folder and both legacy folders around each test, so two runs
 * must not share that directory at the same time. The rule behind many of the tests is that
 * content laden could not take over completely survives the next save in a copy named after its
 * hash. The others pin down the folder choice made by ordner, the exact JSON text and the
 * behaviour without file permissions.
 */
#include "archive/Profil.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Every test starts without a program folder or legacy folders.
class ProfilspeicherTest : public ::testing::Test {
protected:
    // Cleaning up front as well as afterwards covers leftovers of an aborted run. A fatal
    // assertion in here also keeps the test body from running.
    void SetUp() override { aufraeumen(); }
    void TearDown() override { aufraeumen(); }

    // Read from the environment on each call rather than cached, because one test changes the
    // variable while it runs.
    static QString daten() { return qEnvironmentVariable("XDG_DATA_HOME"); }
    static QString unter(const QString& name) { return QDir(daten()).filePath(name); }
    static QString liste() { return unter(QStringLiteral("Quillo/profile.json")); }

    static void aufraeumen()
    {
        // With an empty variable unter() would give relative paths, and the removal below would
        // work in the current directory. The assertion returns from the function, which is why it
        // has to be void.
        ASSERT_FALSE(daten().isEmpty());
        for (const char* n : {"Quillo", "Fennick", "Ablage"}) {
            const QString pfad = unter(QString::fromLatin1(n));
            // A test may have left the folder without write permission, and its entries could not
            // be deleted then. On a missing path the call just fails, and the result is ignored.
            QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // isDir() follows links, so a link to a folder needs the second check: it is to be
            // unlinked, not emptied through. QFile::remove handles plain files and dangling links
            // alike.
            if (QFileInfo(pfad).isDir() && !QFileInfo(pfad).isSymLink())
                QDir(pfad).removeRecursively();
            else
                QFile::remove(pfad);
        }
    }

    // Sorted by name, so that a test can compare the result directly with an expected list.
    static QStringList ungelesene()
    {
        return QDir(unter(QStringLiteral("Quillo")))
            .entryList({QStringLiteral("profile.json.ungelesen-*")}, QDir::Files, QDir::Name);
    }

    // Rebuilds the expected name of a copy: the first 12 hex digits, that is 6 bytes, of the
    // SHA-256 of the old content. Equal bytes give an equal name, so the same content needs only
    // one copy.
    static QString kopieName(const QByteArray& inhalt)
    {
        return QStringLiteral("profile.json.ungelesen-") +
               QString::fromLatin1(QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex().left(12));
    }
};

} // namespace

TEST_F(ProfilspeicherTest, ErsterStart)
{
    const QString ordner = Profilspeicher::ordner();
    EXPECT_EQ(ordner, unter(QStringLiteral("Quillo")));
    EXPECT_TRUE(QFileInfo(ordner).isDir());
    EXPECT_TRUE(Profilspeicher::laden().isEmpty());
    // Loading without a file yields the empty list and must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(liste()));

    Profil p;
    Profilspeicher::sichern({p});
    const QList<Profil> gelesen = Profilspeicher::laden();
    ASSERT_EQ(gelesen.size(), 1);
    EXPECT_EQ(gelesen[0].id, p.id);
    // There was no earlier file, so this first save had nothing to keep beside it.
    EXPECT_TRUE(ungelesene().isEmpty());
}

// With both legacy folders present, Fennick wins and is moved as a whole, database file included,
// while Ablage stays untouched.
TEST_F(ProfilspeicherTest, AlterOrdnerWirdUebernommen)
{
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Fennick/profile.json")), "[{\"name\": \"Alt\"}]"));
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Fennick/ABC.db")), "db"));
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Ablage/profile.json")), "[]"));

    // The takeover happens in ordner() itself; the checks on the folders come before laden() so
    // that they show this.
    const QString ordner = Profilspeicher::ordner();
    EXPECT_EQ(ordner, unter(QStringLiteral("Quillo")));
    EXPECT_FALSE(QFileInfo::exists(unter(QStringLiteral("Fennick"))));
    EXPECT_EQ(testhilfe::lesen(unter(QStringLiteral("Quillo/ABC.db"))), QByteArray("db"));
    EXPECT_EQ(testhilfe::lesen(unter(QStringLiteral("Ablage/profile.json"))), QByteArray("[]"));
    const QList<Profil> gelesen = Profilspeicher::laden();
    ASSERT_EQ(gelesen.size(), 1);
    EXPECT_EQ(gelesen[0].name, QStringLiteral("Alt"));
}

TEST_F(ProfilspeicherTest, ZweiterAlterNameUndNurOrdner)
{
    // A legacy entry that is a file is never taken; the next name is.
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Fennick")), "datei"));
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Ablage/profile.json")), "[]"));
    Profilspeicher::ordner();
    EXPECT_EQ(testhilfe::lesen(unter(QStringLiteral("Quillo/profile.json"))), QByteArray("[]"));
    EXPECT_FALSE(QFileInfo::exists(unter(QStringLiteral("Ablage"))));
    EXPECT_EQ(testhilfe::lesen(unter(QStringLiteral("Fennick"))), QByteArray("datei"));

    // The first half left a Quillo folder behind, and an existing one prevents any takeover.
    // Without this wipe the second half would prove nothing.
    aufraeumen();
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Ablage")), "datei"));
    Profilspeicher::ordner();
    // The only legacy entry is a file, so a fresh folder is created and the file keeps its place.
    EXPECT_TRUE(QFileInfo(unter(QStringLiteral("Quillo"))).isDir());
    EXPECT_TRUE(QFileInfo(unter(QStringLiteral("Ablage"))).isFile());
}

TEST_F(ProfilspeicherTest, VorhandenerOrdnerBleibt)
{
    // Even an empty program folder counts as present, so the legacy profiles are not moved into
    // it.
    ASSERT_TRUE(QDir().mkpath(unter(QStringLiteral("Quillo"))));
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Fennick/profile.json")), "[]"));
    Profilspeicher::ordner();
    EXPECT_TRUE(QDir(unter(QStringLiteral("Quillo"))).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(unter(QStringLiteral("Fennick/profile.json"))));

    // A dangling link in the program folder's place counts as present: it
    // is neither replaced by a legacy folder nor followed.
    aufraeumen();
    ASSERT_TRUE(QFile::link(unter(QStringLiteral("fehlt")), unter(QStringLiteral("Quillo"))));
    ASSERT_TRUE(testhilfe::schreiben(unter(QStringLiteral("Fennick/profile.json")), "[]"));
    Profilspeicher::ordner();
    // exists() follows the link and would report false for a dangling one, so the test asks for
    // the link itself.
    EXPECT_TRUE(QFileInfo(unter(QStringLiteral("Quillo"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(unter(QStringLiteral("Fennick/profile.json"))));
}

TEST_F(ProfilspeicherTest, RelativerDatenordnerFaelltAufHomeZurueck)
{
    const QByteArray vorher = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relativ/daten");
    const QString ordner = Profilspeicher::ordner();
    // Restored before the checks, since TearDown reads the variable again to find the folders it
    // has to clean.
    qputenv("XDG_DATA_HOME", vorher);
    // The XDG rules have relative paths ignored, which leaves the default below the home
    // directory.
    EXPECT_EQ(ordner, QDir::homePath() + QStringLiteral("/.local/share/Quillo"));
    EXPECT_TRUE(QFileInfo(ordner).isDir());
    // This folder lies outside the directory that aufraeumen() covers, so the test removes it
    // itself.
    QDir(ordner).removeRecursively();
}

TEST_F(ProfilspeicherTest, SichernUndLaden)
{
    Profil a;
    a.name = QStringLiteral("Büro");
    a.zielWurzel = QStringLiteral("/home/a/Archiv");
    a.zweige = {Zweig{QStringLiteral("Privat"), {Ablageart{QStringLiteral("Steuer"), true, {QStringLiteral("Bank")}}}}};
    Profil b = a; // same id and name: both are kept
    // The id is the same in both, so the page number is what tells the second entry from the first
    // after loading.
    b.seiten = 7;
    Profil c;
    Profilspeicher::sichern({a, b, c});

    const QList<Profil> gelesen = Profilspeicher::laden();
    ASSERT_EQ(gelesen.size(), 3);
    EXPECT_EQ(gelesen[0].id, a.id);
    EXPECT_EQ(gelesen[1].id, a.id);
    EXPECT_EQ(gelesen[1].seiten, 7);
    EXPECT_EQ(gelesen[2].id, c.id);
    EXPECT_EQ(gelesen[0].name, QStringLiteral("Büro"));
    EXPECT_TRUE(gelesen[0].zweige == a.zweige);

    // A save that keeps every stored profile and adds one makes no copy.
    Profil d;
    Profilspeicher::sichern({a, b, c, d});
    EXPECT_EQ(Profilspeicher::laden().size(), 4);
    EXPECT_TRUE(ungelesene().isEmpty());

    // A save without stored profiles (they were never loaded, say because
    // the file was unreadable at start) keeps the old bytes beside it.
    const QByteArray vorher = testhilfe::lesen(liste());
    Profilspeicher::sichern({});
    EXPECT_TRUE(Profilspeicher::laden().isEmpty());
    EXPECT_EQ(ungelesene(), QStringList{kopieName(vorher)});
    EXPECT_EQ(testhilfe::lesen(unter(QStringLiteral("Quillo/") + kopieName(vorher))), vorher);
    EXPECT_EQ(QJsonDocument::fromJson(testhilfe::lesen(liste())).array().size(), 0);
}

TEST_F(ProfilspeicherTest, GeschriebenerText)
{
    Profil p;
    // A fixed id in lower case makes the written text predictable and shows that it is stored in
    // upper case without braces.
    p.id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    p.zweige = {Zweig{QStringLiteral("Ärzte"), {Ablageart{QStringLiteral("Befunde"), false, {QStringLiteral("a/b")}}}}};
    Profilspeicher::sichern({p});
    const QByteArray text = testhilfe::lesen(liste());

    EXPECT_TRUE(text.contains(R"("pfadVorlage": "{zweig}\/{ablage}\/{jahr}\/{rubrik}")")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("a\/b")"));
    EXPECT_TRUE(text.contains(QStringLiteral("\"auffangOrdner\": \"prüfen\"").toUtf8()));
    EXPECT_TRUE(text.contains(QStringLiteral("\"name\": \"Ärzte\"").toUtf8()));
    EXPECT_FALSE(text.contains("\\u"));
    EXPECT_TRUE(text.contains(R"("id": "6F9619FF-8B86-D011-B42D-00CF4FC964FF")"));
    EXPECT_TRUE(text.startsWith("[\n    {\n"));

    // Keys of each object in ascending order, one member per line.
    QStringList schluessel;
    // A profile's own members are indented by eight spaces. Members of nested objects sit deeper,
    // so the quote does not follow directly after eight spaces and they do not match.
    const QRegularExpression zeile(QStringLiteral("^        \"([A-Za-z]+)\":"), QRegularExpression::MultilineOption);
    for (auto it = zeile.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        schluessel.append(it.next().captured(1));
    EXPECT_EQ(schluessel,
              (QStringList{"auffangOrdner", "ausnahmen", "dublettenOrdner", "eigeneAnschriften", "eigeneNamen",
                           "eigentuemer", "id", "kopieren", "maxZeichen", "mitUnterordnern", "modell", "modellGross",
                           "name", "namensVorlage", "ocrSprache", "pfadVorlage", "protokollOrdner", "quelle",
                           "rubrikAusgang", "rubrikEingang", "seiten", "zielWurzel", "zweige", "zweitmeinung"}));
    // Both levels have a member called name, so the searches include the value to hit the right
    // object.
    EXPECT_LT(text.indexOf("\"ablagen\""), text.indexOf("\"name\": \"Ärzte\""));
    const qsizetype befunde = text.indexOf("\"name\": \"Befunde\"");
    EXPECT_LT(text.indexOf("\"mitJahr\""), befunde);
    EXPECT_LT(befunde, text.indexOf("\"rubriken\""));
}

// Files that were not read whole give the empty list, and the next save
// keeps their bytes beside the new file.
TEST_F(ProfilspeicherTest, UnvollstaendigGelesenesBleibtErhalten)
{
    // Valid on its own and with a usable id, so that in the mixed cases only what surrounds it can
    // make the reading fail.
    const QByteArray gut = R"({"name": "Gut", "id": "6F9619FF-8B86-D011-B42D-00CF4FC964FF"})";
    struct Fall {
        QByteArray inhalt;
        int anzahl; // profiles read
    };
    // Reading is all or nothing at the top level: one element that is not an object, or a missing
    // bracket, discards the good profile too. A wrong type inside a profile still lets that
    // profile through.
    const Fall faelle[] = {
        {"{}", 0},
        {"[" + gut + ", 1]", 0},
        {"[" + gut + ", null]", 0},
        {"kein json", 0},
        {"", 0},
        {"[" + gut + ",", 0},
        // Read, but a key did not decode: still kept beside on save.
        {R"([{"name": "Halb", "seiten": "zwei"}])", 1},
        {R"([{"name": "Halb", "zweige": [{"name": "Z", "ablagen": [{"name": "A", "rubriken": []}]}]}])", 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.inhalt.toStdString());
        aufraeumen();
        ASSERT_TRUE(testhilfe::schreiben(liste(), f.inhalt));
        const QList<Profil> gelesen = Profilspeicher::laden();
        ASSERT_EQ(gelesen.size(), f.anzahl);

        Profil neu;
        neu.name = QStringLiteral("Neu");
        // Saves what was loaded plus one. For a count of 0 the new file holds just the new
        // profile, for 1 it holds two, and the old bytes must be kept in both situations.
        Profilspeicher::sichern(gelesen + QList<Profil>{neu});
        EXPECT_EQ(ungelesene(), QStringList{kopieName(f.inhalt)});
        EXPECT_EQ(testhilfe::lesen(QDir(unter(QStringLiteral("Quillo"))).filePath(kopieName(f.inhalt))), f.inhalt);
        const QList<Profil> danach = Profilspeicher::laden();
        ASSERT_EQ(danach.size(), f.anzahl + 1);
        EXPECT_EQ(danach.last().id, neu.id);

        // The new file was read whole: the next save makes no further copy.
        Profilspeicher::sichern(danach);
        EXPECT_EQ(ungelesene().size(), 1);
    }
}

// A hand-written profile without a usable id keeps the id it gets at its
// first loading: the id names the profile's database.
TEST_F(ProfilspeicherTest, NeueIdWirdSofortGespeichert)
{
    // The first case has no id at all, the second has one in braces. Both make laden() rewrite the
    // file, with the id as idText() gives it.
    const QByteArray faelle[] = {
        R"([{"name": "Hand", "zielWurzel": "/home/a/Archiv"}])",
        R"([{"name": "Hand", "zielWurzel": "/home/a/Archiv", "id": "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"}])",
    };
    for (const QByteArray& inhalt : faelle) {
        SCOPED_TRACE(inhalt.toStdString());
        aufraeumen();
        ASSERT_TRUE(testhilfe::schreiben(liste(), inhalt));
        const QList<Profil> erst = Profilspeicher::laden();
        ASSERT_EQ(erst.size(), 1);
        // This reads the file as rewritten by the first loading. If the id were not saved at once,
        // it could differ here and the profile would lose its database.
        const QList<Profil> dann = Profilspeicher::laden();
        ASSERT_EQ(dann.size(), 1);
        EXPECT_EQ(dann[0].id, erst[0].id);
        EXPECT_EQ(dann[0].name, QStringLiteral("Hand"));
        EXPECT_EQ(dann[0].zielWurzel, QStringLiteral("/home/a/Archiv"));
        // Parsed directly instead of through laden(), which could supply an id that is not on
        // disk.
        const QJsonObject gespeichert = QJsonDocument::fromJson(testhilfe::lesen(liste())).array().at(0).toObject();
        EXPECT_EQ(gespeichert.value(QStringLiteral("id")).toString(), erst[0].idText());
        // The hand-written bytes are kept beside it, once.
        EXPECT_EQ(ungelesene(), QStringList{kopieName(inhalt)});
        EXPECT_EQ(testhilfe::lesen(QDir(unter(QStringLiteral("Quillo"))).filePath(kopieName(inhalt))), inhalt);
    }
}

TEST_F(ProfilspeicherTest, VorhandeneKopieWirdNichtUeberschrieben)
{
    const QByteArray kaputt = "[1]";
    ASSERT_TRUE(testhilfe::schreiben(liste(), kaputt));
    const QString kopie = QDir(unter(QStringLiteral("Quillo"))).filePath(kopieName(kaputt));
    // Occupies the very name the copy would get, with different bytes, so that overwriting would
    // show.
    ASSERT_TRUE(testhilfe::schreiben(kopie, "schon da"));
    Profilspeicher::sichern({Profil()});
    EXPECT_EQ(testhilfe::lesen(kopie), QByteArray("schon da"));
    // The existing copy does not block the save: the old text gives no profiles, so the one read
    // now is the new one.
    EXPECT_EQ(Profilspeicher::laden().size(), 1);
}

TEST_F(ProfilspeicherTest, UnlesbareDateiWirdNichtErsetzt)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const QByteArray alt = "[{\"name\": \"Alt\"}]";
    ASSERT_TRUE(testhilfe::schreiben(liste(), alt));
    // The file exists but cannot be opened for reading. laden() returns the empty list just as for
    // a missing file, so sichern() has to notice the difference itself.
    ASSERT_TRUE(QFile::setPermissions(liste(), QFileDevice::WriteOwner));
    EXPECT_TRUE(Profilspeicher::laden().isEmpty());
    Profilspeicher::sichern({Profil()});
    ASSERT_TRUE(QFile::setPermissions(liste(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(testhilfe::lesen(liste()), alt);
}

TEST_F(ProfilspeicherTest, KopieNichtSchreibbarLaesstDateiStehen)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const QByteArray alt = "[1]";
    ASSERT_TRUE(testhilfe::schreiben(liste(), alt));
    const QString ordner = unter(QStringLiteral("Quillo"));
    // Without write permission on the folder the old file stays readable, but no copy can be
    // created beside it. The save must then be given up, or the unread bytes would be lost.
    ASSERT_TRUE(QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Profilspeicher::sichern({Profil()});
    ASSERT_TRUE(QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(testhilfe::lesen(liste()), alt);
    EXPECT_TRUE(ungelesene().isEmpty());
}
