/*
 * Checks language choice and text lookup: which JSON files are offered as languages, which code
 * takes effect, and what a lookup returns when a translation is absent or unusable. The fixture
 * points the delivered folder and the user's folder into a temporary directory; the tests write
 * JSON files there and then ask Sprache and tr_(). Sprache::sitzung() is shared by the whole
 * process and keeps what it has read, and the chosen code lives in QSettings, so SetUp() and
 * TearDown() reset both around each test. After writing a file, a test makes a new choice or calls
 * neuEinlesen() or neuLaden() before it expects new texts from a table already in use.
 */
#include "archive/Profil.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "archive/Vorlage.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each test gets its own program folder (below XDG_DATA_HOME) and resource
// folder, and starts with no stored language choice.
class SpracheTest : public ::testing::Test {
protected:
    // Folders and settings are prepared before neuLaden(), so the session's next load sees this
    // test's paths and not those of the test before.
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test writes below
        // an invalid path.
        ASSERT_TRUE(wurzel.isValid());
        // Has to be read before the next line overwrites the variable; TearDown() puts this value
        // back.
        altDaten = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QDir(wurzel.path()).filePath(QStringLiteral("daten")).toUtf8());
        QDir().mkpath(QDir(wurzel.path()).filePath(QStringLiteral("daten")));
        ressourcen = QDir(wurzel.path()).filePath(QStringLiteral("resources"));
        geliefert = QDir(ressourcen).filePath(QStringLiteral("Sprachen"));
        QDir().mkpath(geliefert);
        Ressourcen::fuerTestsSetzen(ressourcen);
        einstellungenLeeren();
        Sprache::sitzung().neuLaden();
    }

    // Settings, resource folder and environment are put back first and neuLaden() comes last, so
    // the shared session does not carry this test's texts into the next one. The temporary
    // directory still exists here; it goes with the fixture object afterwards.
    void TearDown() override
    {
        einstellungenLeeren();
        Ressourcen::fuerTestsSetzen(QString());
        qputenv("XDG_DATA_HOME", altDaten);
        Sprache::sitzung().neuLaden();
    }

    // On Linux QSettings stores below the configuration folder, not below XDG_DATA_HOME, so the
    // redirected data folder does not isolate the stored choice. Both keys that a choice writes
    // are therefore removed by hand, before and after each test.
    static void einstellungenLeeren()
    {
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        s.remove(QStringLiteral("sprache"));
        s.remove(QStringLiteral("AppleLanguages"));
        s.sync();
    }

    // ASSERT_TRUE leaves only this helper, not the calling test: after a failed write the test is
    // marked as failed but runs on, and later failures may merely follow from the missing file.
    static void datei(const QString& ordner, const QString& name, const QJsonObject& inhalt)
    {
        ASSERT_TRUE(testhilfe::schreiben(QDir(ordner).filePath(name), QJsonDocument(inhalt).toJson()));
    }

    // Builds the path from Profilspeicher::ordner() on each call instead of asking
    // Sprache::eigenerOrdner(), because that one also creates the folder. The test Ordner checks
    // that both name the same place.
    QString eigen() const { return QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Sprachen")); }

    QTemporaryDir wurzel;
    QByteArray altDaten;
    QString ressourcen;
    QString geliefert;
};

// No de.json exists here, so the last resort of each lookup is the German key itself. The entries
// cover a plain hit, an empty value, and a key whose umlaut is spelled as letter plus combining
// mark; the last must match the composed spelling, and a decomposed lookup must find a composed
// key.
TEST_F(SpracheTest, NachschlagenMitRueckfall)
{
    datei(geliefert, QStringLiteral("en.json"),
          {{QStringLiteral("_sprache"), QStringLiteral("English")},
           {T::nochKeinProfil, QStringLiteral("No profile yet")},
           {T::kopieren, QString()},
           {QStringLiteral("Ha\u0308lften gleich gro\u00df"), QStringLiteral("Equal halves")},
           {T::ueberQuillo, QStringLiteral("About Quillo")},
           {T::ablageart, QStringLiteral("Filing kind")}});

    int meldungen = 0;
    // The count is compared right after the choice, without a turn of an event loop, so geaendert
    // has to be emitted inside gewaehlteKennung(), and exactly once.
    const auto verbindung = QObject::connect(&Sprache::sitzung(), &Sprache::geaendert, [&] { ++meldungen; });
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    EXPECT_EQ(meldungen, 1);
    // The session outlives this test while the lambda refers to the local counter; without the
    // disconnect a later signal would write to a variable that is gone.
    QObject::disconnect(verbindung);

    EXPECT_EQ(tr_(T::nochKeinProfil), QStringLiteral("No profile yet"));
    EXPECT_EQ(tr_(T::kopieren), T::kopieren);     // empty translation
    EXPECT_EQ(tr_(T::abbrechen), T::abbrechen);   // none at all
    EXPECT_EQ(tr_(T::haelftenGleichGross), QStringLiteral("Equal halves")); // NFD key in the file
    EXPECT_EQ(tr_(QStringLiteral("U\u0308ber Quillo")), QStringLiteral("About Quillo")); // NFD lookup
    // The label of a token goes through the same table. Untranslated, the same call gives
    // "Ablageart", as the token test in VorlageTest.cpp expects.
    EXPECT_EQ(Baustein(Baustein::ablage).anzeige(), QStringLiteral("Filing kind"));

    // A file of the same code in the user's folder wins.
    datei(eigen(), QStringLiteral("en.json"), {{T::nochKeinProfil, QStringLiteral("Nothing here yet")}});
    // The delivered table is already in memory, so the new file needs an explicit re-read.
    Sprache::sitzung().neuEinlesen();
    EXPECT_EQ(tr_(T::nochKeinProfil), QStringLiteral("Nothing here yet"));
    // The user's file replaces the delivered one as a whole, they are not merged key by key:
    // "About Quillo" stands only in the delivered en.json, so the lookup now ends at the German
    // key.
    EXPECT_EQ(tr_(T::ueberQuillo), T::ueberQuillo);
}

// A translation whose placeholders differ in kind or number from its German
// text would fill wrongly (a lost version number, counts in the wrong place):
// it counts as missing and the German text is shown.
TEST_F(SpracheTest, UebersetzungMitAnderenPlatzhalternGiltAlsFehlend)
{
    // `gilt` says whether the translation may be shown; where it is false, the lookup must return
    // `deutsch` unchanged.
    struct Fall {
        QString deutsch;
        QString uebersetzung;
        bool gilt;
    };
    // The rejected rows have a placeholder too few, one too many, one of another kind, or one
    // where the key has none. Equal number is not enough: "about %.1f minutes left" fails on the
    // kind alone, while the same %.1f is accepted for the hours text.
    const Fall faelle[] = {
        {T::version, QStringLiteral("Version %@"), true},
        {T::anzahlVonGelesen, QStringLiteral("%@ of %@ read"), true},
        {T::nochRundStunden, QStringLiteral("about %.1f hours left"), true},
        {T::versionIstAktuell, QStringLiteral("Version is current."), false},          // one fewer
        {T::texteSprachen, QStringLiteral("%@ texts, %@ languages, %@"), false},     // one more
        {T::nochRundMinuten, QStringLiteral("about %.1f minutes left"), false},      // other kind
        {T::nochRundSekunden, QStringLiteral("about %lld seconds left"), false},     // other kind
        {T::einrichtung, QStringLiteral("Setup %@"), false},                         // none in the key
        {T::pdfDateienGefunden, QStringLiteral("PDF files found: %@"), true},
    };
    QJsonObject inhalt{{QStringLiteral("_sprache"), QStringLiteral("English")}};
    for (const Fall& f : faelle)
        inhalt.insert(f.deutsch, f.uebersetzung);
    // Good and bad entries share one file on purpose: a bad placeholder must cost only its own
    // entry and leave the others usable.
    datei(eigen(), QStringLiteral("en.json"), inhalt);
    Sprache::gewaehlteKennung(QStringLiteral("en"));

    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.uebersetzung.toStdString());
        EXPECT_EQ(tr_(f.deutsch), f.gilt ? f.uebersetzung : f.deutsch);
    }
    // Lookup and filling are separate steps: tr_() returns "Version %@" with the placeholder
    // intact, and Text::fuellen() then puts "1.2" in its place.
    EXPECT_EQ(Text::fuellen(tr_(T::version), {QStringLiteral("1.2")}), QStringLiteral("Version 1.2"));
}

// The German file's wording stands in for a text another language lacks
// (or translates badly, or whose file cannot be read), not the key itself.
TEST_F(SpracheTest, FehlendeTexteFallenAufDieDeutscheDateiZurueck)
{
    // Worded differently from the key, so the expectations below can tell the German file's text
    // from the bare key.
    const QString dateimanager = QStringLiteral("Diesen Ordner im Dateimanager zeigen");
    datei(geliefert, QStringLiteral("de.json"),
          {{QStringLiteral("_sprache"), QStringLiteral("Deutsch")}, {T::diesenOrdnerImFinder, dateimanager}});
    // The lookup goes from xx.json to de.json to the key. "Fassung" lacks the placeholder of
    // T::version and is dropped, and de.json has no entry for it, so that lookup runs through to
    // the key. A missing "_sprache" does not keep the file from being used.
    datei(eigen(), QStringLiteral("xx.json"),
          {{T::nochKeinProfil, QStringLiteral("Nix")}, {T::version, QStringLiteral("Fassung")}});
    Sprache::gewaehlteKennung(QStringLiteral("xx"));
    EXPECT_EQ(tr_(T::nochKeinProfil), QStringLiteral("Nix"));
    EXPECT_EQ(tr_(T::diesenOrdnerImFinder), dateimanager);
    EXPECT_EQ(tr_(T::version), T::version); // bad placeholders, no German wording: the key

    // The file exists but does not parse. The re-read must also drop the table loaded before,
    // otherwise "Nix" would still be shown for T::nochKeinProfil.
    ASSERT_TRUE(testhilfe::schreiben(QDir(eigen()).filePath(QStringLiteral("xx.json")), "{ kaputt"));
    Sprache::sitzung().neuEinlesen();
    EXPECT_EQ(tr_(T::nochKeinProfil), T::nochKeinProfil);
    EXPECT_EQ(tr_(T::diesenOrdnerImFinder), dateimanager);
}

// A count of one takes the singular text, every other count the plural. A
// language that translates only the plural (as a file made from the
// template does) shows its plural for one, never German; one that
// translates neither shows the German singular.
TEST_F(SpracheTest, EinzahlNurBeiEinsUndSonstDieMehrzahl)
{
    // A text with two counts needs four keys, one for each pairing of singular and plural. English
    // translates all four; the French file below has only the one with both in the plural.
    datei(geliefert, QStringLiteral("en.json"),
          {{T::gegenseitenDieZahlSagt, QStringLiteral("%@ correspondents.")},
           {T::gegenseiteDieZahlSagt, QStringLiteral("%@ correspondent.")},
           {T::zweigeRubriken, QStringLiteral("%@ branches, %@ categories")},
           {T::zweigRubriken, QStringLiteral("%@ branch, %@ categories")},
           {T::zweigeRubrik, QStringLiteral("%@ branches, %@ category")},
           {T::zweigRubrik, QStringLiteral("%@ branch, %@ category")}});
    // Only the catalogue's plurals, and a singular whose placeholder is lost.
    datei(eigen(), QStringLiteral("fr.json"),
          {{T::gegenseitenDieZahlSagt, QStringLiteral("%@ correspondants.")},
           {T::gegenseiteDieZahlSagt, QStringLiteral("Un correspondant.")},
           {T::zweigeRubriken, QStringLiteral("%@ branches, %@ rubriques")}});

    struct Fall {
        const char* sprache;
        qint64 anzahl;
        QString gegenseiten; // one count
        qint64 zweige, rubriken;
        QString struktur;    // two counts
    };
    // Only exactly one is singular: 0, 11 and -1 take the plural. For "fr" with 1, "Un
    // correspondant." has lost its %@ and counts as missing, so the plural text is filled and
    // gives "1 correspondants.". The "de" rows show the keys themselves, since this test writes no
    // de.json.
    const Fall faelle[] = {
        {"de", 0, QStringLiteral("0 Gegenseiten. Die Zahl sagt, wie oft du es bestätigt hast."), 0, 0,
         QStringLiteral("0 Zweige, 0 Rubriken")},
        {"de", 1, QStringLiteral("1 Gegenseite. Die Zahl sagt, wie oft du es bestätigt hast."), 1, 1,
         QStringLiteral("1 Zweig, 1 Rubrik")},
        {"de", 2, QStringLiteral("2 Gegenseiten. Die Zahl sagt, wie oft du es bestätigt hast."), 1, 2,
         QStringLiteral("1 Zweig, 2 Rubriken")},
        {"de", 11, QStringLiteral("11 Gegenseiten. Die Zahl sagt, wie oft du es bestätigt hast."), 2, 1,
         QStringLiteral("2 Zweige, 1 Rubrik")},
        {"en", 0, QStringLiteral("0 correspondents."), 2, 2, QStringLiteral("2 branches, 2 categories")},
        {"en", 1, QStringLiteral("1 correspondent."), 1, 1, QStringLiteral("1 branch, 1 category")},
        {"en", 2, QStringLiteral("2 correspondents."), 1, 3, QStringLiteral("1 branch, 3 categories")},
        {"en", -1, QStringLiteral("-1 correspondents."), 3, 1, QStringLiteral("3 branches, 1 category")},
        {"fr", 1, QStringLiteral("1 correspondants."), 1, 1, QStringLiteral("1 branches, 1 rubriques")},
        {"fr", 2, QStringLiteral("2 correspondants."), 2, 1, QStringLiteral("2 branches, 1 rubriques")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.sprache) + " " + std::to_string(f.anzahl) + " " + std::to_string(f.zweige) + "/" +
                     std::to_string(f.rubriken));
        Sprache::gewaehlteKennung(QString::fromLatin1(f.sprache));
        EXPECT_EQ(Text::fuellen(tr_(T::gegenseitenDieZahlSagt, T::gegenseiteDieZahlSagt, f.anzahl),
                                {QString::number(f.anzahl)}),
                  f.gegenseiten);
        Sprache& s = Sprache::sitzung();
        // Two counts are settled in two steps: form() chooses by the second count, once for plural
        // and once for singular branches, and text() then chooses between these two by the first
        // count. For 1 branch and 2 categories the candidates are zweigeRubriken and
        // zweigRubriken, and the count 1 takes the latter: "1 Zweig, 2 Rubriken".
        EXPECT_EQ(Text::fuellen(s.text(s.form(T::zweigeRubriken, T::zweigeRubrik, f.rubriken),
                                       s.form(T::zweigRubriken, T::zweigRubrik, f.rubriken), f.zweige),
                                {QString::number(f.zweige), QString::number(f.rubriken)}),
                  f.struktur);
    }
    // A text the language lacks in both forms: German, in its singular.
    Sprache::gewaehlteKennung(QStringLiteral("fr"));
    EXPECT_EQ(tr_(T::protokolleGefundenNeuesteZuerst, T::protokollGefunden, 1), T::protokollGefunden);
    EXPECT_EQ(tr_(T::protokolleGefundenNeuesteZuerst, T::protokollGefunden, 3), T::protokolleGefundenNeuesteZuerst);
}

// German works without any file because the keys are the German texts; a de.json can still change
// their wording.
TEST_F(SpracheTest, DeutschOhneUndMitDatei)
{
    Sprache::gewaehlteKennung(QStringLiteral("de"));
    EXPECT_EQ(Sprache::wirksameKennung(), QStringLiteral("de"));
    EXPECT_EQ(tr_(T::abbrechen), T::abbrechen);

    datei(geliefert, QStringLiteral("de.json"), {{T::abbrechen, QStringLiteral("Abbruch")}});
    EXPECT_EQ(tr_(T::abbrechen), T::abbrechen); // a failed load waits for the next reset
    Sprache::sitzung().neuLaden();
    EXPECT_EQ(tr_(T::abbrechen), QStringLiteral("Abbruch"));
}

// Only a regular file with the ending .json, in capitals or not, and a code before it counts as a
// language. A leading underscore, another ending, an empty code and a folder named like a language
// file each keep an entry off the list.
TEST_F(SpracheTest, VerfuegbareSprachen)
{
    datei(geliefert, QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("English")}});
    datei(geliefert, QStringLiteral("FR.JSON"), {{T::abbrechen, QStringLiteral("Annuler")}});
    datei(geliefert, QStringLiteral("_intern.json"), {{QStringLiteral("_sprache"), QStringLiteral("Intern")}});
    datei(geliefert, QStringLiteral("it.txt"), {{QStringLiteral("_sprache"), QStringLiteral("Italiano")}});
    datei(geliefert, QStringLiteral(".json"), {{QStringLiteral("_sprache"), QStringLiteral("Leer")}});
    QDir().mkpath(QDir(geliefert).filePath(QStringLiteral("nl.json")));
    // The number 3 is no text, which makes the whole file unusable as a table. It is still
    // offered, but under its code in capitals, since not even its "_sprache" is taken.
    datei(eigen(), QStringLiteral("zahl.json"),
          {{QStringLiteral("_sprache"), QStringLiteral("Zahlen")}, {T::abbrechen, 3}});
    datei(eigen(), QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("Englisch (eigen)")}});

    const QList<Sprachsatz> liste = Sprache::verfuegbare();
    // The fields are code, shown name, whether the file is the user's, and path. A code found in
    // both folders appears once, with the user's file. Without a usable "_sprache" the name is the
    // code in capitals, so FR.JSON gives code "fr" and name "FR". Comparing whole lists also pins
    // the order.
    const QList<Sprachsatz> erwartet{
        {QStringLiteral("en"), QStringLiteral("Englisch (eigen)"), true, QDir(eigen()).filePath(QStringLiteral("en.json"))},
        {QStringLiteral("fr"), QStringLiteral("FR"), false, QDir(geliefert).filePath(QStringLiteral("FR.JSON"))},
        {QStringLiteral("zahl"), QStringLiteral("ZAHL"), true, QDir(eigen()).filePath(QStringLiteral("zahl.json"))},
    };
    EXPECT_EQ(liste, erwartet);

    // Offered, but not readable as a table: everything stays German.
    Sprache::gewaehlteKennung(QStringLiteral("zahl"));
    EXPECT_EQ(tr_(T::abbrechen), T::abbrechen);
    // The file of code "fr" is found although written in capitals.
    Sprache::gewaehlteKennung(QStringLiteral("fr"));
    EXPECT_EQ(tr_(T::abbrechen), QStringLiteral("Annuler"));
}

// The list is kept in memory: a file rewritten with the same size and time is
// not read again until the re-read; a file changed, added or removed is seen
// at the next call.
TEST_F(SpracheTest, ListeBleibtBisZurAenderungImSpeicher)
{
    const QString pfad = QDir(geliefert).filePath(QStringLiteral("en.json"));
    datei(geliefert, QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("English")}});
    // Remembered so that a later rewrite can be given the same modification time.
    const QDateTime zeit = QFileInfo(pfad).lastModified();
    ASSERT_EQ(Sprache::verfuegbare().value(0).name, QStringLiteral("English"));

    // "English" and "Englisx" have the same length, so the rewritten file keeps its size, and the
    // modification time is set back afterwards. By size and time the file then looks untouched.
    // setFileTime() needs an open file, and ReadWrite opens it without truncating the content.
    const auto gleichGross = [&](const char* name) {
        datei(geliefert, QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QString::fromLatin1(name)}});
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(zeit, QFileDevice::FileModificationTime));
    };
    gleichGross("Englisx");
    EXPECT_EQ(Sprache::verfuegbare().value(0).name, QStringLiteral("English"));
    // Drops the remembered list as well, not only the loaded texts.
    Sprache::sitzung().neuEinlesen();
    EXPECT_EQ(Sprache::verfuegbare().value(0).name, QStringLiteral("Englisx"));

    // One letter longer than before, so the size differs even if the clock of the file system
    // gives both writes the same time.
    datei(geliefert, QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("Englisch")}});
    EXPECT_EQ(Sprache::verfuegbare().value(0).name, QStringLiteral("Englisch"));
    datei(eigen(), QStringLiteral("fr.json"), {{QStringLiteral("_sprache"), QStringLiteral("Français")}});
    EXPECT_EQ(Sprache::verfuegbare().size(), 2);
    ASSERT_TRUE(QFile::remove(pfad));
    // A fatal check, because the next line indexes the first element.
    ASSERT_EQ(Sprache::verfuegbare().size(), 1);
    EXPECT_EQ(Sprache::verfuegbare()[0].name, QStringLiteral("Français"));
}

// Codes are compared without regard to case, so both files claim "en" and only one entry may
// remain. Unlike a clash between the two folders, this one is settled by the order of the file
// names.
TEST_F(SpracheTest, GleicheKennungInEinemOrdnerNachDateinamen)
{
    datei(geliefert, QStringLiteral("EN.json"), {{QStringLiteral("_sprache"), QStringLiteral("Gross")}});
    datei(geliefert, QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("Klein")}});
    const QList<Sprachsatz> liste = Sprache::verfuegbare();
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].name, QStringLiteral("Klein")); // "EN.json" < "en.json": the later one wins
}

// A stored choice comes first. Without one, the first system language that has a file is taken,
// and German if there is none.
TEST_F(SpracheTest, WahlUndSystemsprachen)
{
    datei(geliefert, QStringLiteral("en.json"), {{T::abbrechen, QStringLiteral("Cancel")}});
    const QStringList frEn{QStringLiteral("fr-FR"), QStringLiteral("en-US"), QStringLiteral("de-DE")};

    // "fr-FR" has no file and is passed over, "en-US" is reduced to "en" and found, and "de-DE" is
    // never reached. The next calls show that capitals do not matter and that an empty list or one
    // without any match ends at "de".
    EXPECT_EQ(Sprache::wirksameKennung(frEn), QStringLiteral("en"));
    EXPECT_EQ(Sprache::wirksameKennung({QStringLiteral("FR"), QStringLiteral("EN")}), QStringLiteral("en"));
    EXPECT_EQ(Sprache::wirksameKennung({QStringLiteral("fr-FR"), QStringLiteral("it")}), QStringLiteral("de"));
    EXPECT_EQ(Sprache::wirksameKennung(QStringList{}), QStringLiteral("de"));

    // A chosen code without a file stays chosen, and every text stays German.
    Sprache::gewaehlteKennung(QStringLiteral("xx"));
    // A choice beats the system list even without a file; the same list gave "en" before.
    EXPECT_EQ(Sprache::wirksameKennung(frEn), QStringLiteral("xx"));
    EXPECT_EQ(tr_(T::abbrechen), T::abbrechen);
    {
        // A second QSettings object in the same process sees the stored values at once. One choice
        // writes both keys, the second of them as a list holding just this code.
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        EXPECT_EQ(s.value(QStringLiteral("sprache")).toString(), QStringLiteral("xx"));
        EXPECT_EQ(s.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("xx")});
    }

    // The very next lookup after a new choice reads the new file.
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    EXPECT_EQ(tr_(T::abbrechen), QStringLiteral("Cancel"));

    // The system choice stores an empty code and removes "AppleLanguages".
    Sprache::gewaehlteKennung(QString());
    {
        QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
        // Needed beside the next check: a missing key would also read as an empty string, and only
        // contains() tells a stored system choice from none at all.
        EXPECT_TRUE(s.contains(QStringLiteral("sprache")));
        EXPECT_EQ(s.value(QStringLiteral("sprache")).toString(), QString());
        EXPECT_FALSE(s.contains(QStringLiteral("AppleLanguages")));
    }
    // The list decides again, which shows that the earlier choice "en" no longer has any effect.
    EXPECT_EQ(Sprache::wirksameKennung({QStringLiteral("it")}), QStringLiteral("de"));
}

// No lookup happens between the choice and the start of the threads, so the first reading of the
// file falls into the race between them. A thread that met a half-filled table would get the
// German key instead of "Cancel" and lower the count.
TEST_F(SpracheTest, GleichzeitigeErsteNachschlagen)
{
    datei(geliefert, QStringLiteral("en.json"), {{T::abbrechen, QStringLiteral("Cancel")}});
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    std::atomic<int> richtig = 0;
    std::vector<std::thread> faeden;
    for (int i = 0; i < 8; ++i)
        faeden.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                if (tr_(T::abbrechen) == QStringLiteral("Cancel"))
                    ++richtig;
        });
    // All threads must be joined before the counter is read and before the locals they refer to
    // go; destroying a thread that is still joinable ends the process.
    for (std::thread& f : faeden)
        f.join();
    EXPECT_EQ(richtig.load(), 8 * 200);
}

TEST_F(SpracheTest, VorbereitenSchreibtVorlage)
{
    const QString vorlagePfad = QDir(eigen()).filePath(QStringLiteral("_Vorlage.json"));
    // An older template with a key of its own lies there first, to show that vorbereiten() writes
    // the file anew and merges nothing.
    ASSERT_TRUE(testhilfe::schreiben(vorlagePfad, "{\"alt\": \"x\"}"));
    Sprache::vorbereiten();

    const QByteArray roh = testhilfe::lesen(vorlagePfad);
    const QJsonObject vorlage = QJsonDocument::fromJson(roh).object();
    // Counts "_sprache" together with the catalogue's texts, so adding or removing a text changes
    // this number.
    EXPECT_EQ(vorlage.size(), 392);
    EXPECT_EQ(vorlage.value(QStringLiteral("_sprache")).toString(), QStringLiteral("Name dieser Sprache"));
    EXPECT_FALSE(vorlage.contains(QStringLiteral("alt")));
    for (const QString& text : Textkatalog::alle()) {
        // A missing key would also read as an empty string and slip through the next check. The
        // empty value itself matters: it counts as untranslated, so a half-filled copy of the
        // template shows German for the rest.
        ASSERT_TRUE(vorlage.value(text).isString()) << text.toStdString();
        EXPECT_TRUE(vorlage.value(text).toString().isEmpty());
    }
    // Checked on the raw bytes, because parsing would turn escaped characters back and hide the
    // difference.
    EXPECT_TRUE(roh.contains("privat/2019/Fotos")); // "/" not escaped
    EXPECT_TRUE(roh.contains("Hälften gleich groß")); // raw UTF-8
    // Hidden files are listed too, so a leftover from writing would show up.
    EXPECT_EQ(QDir(eigen()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("_Vorlage.json")});
    // The template itself is no language.
    EXPECT_TRUE(Sprache::verfuegbare().isEmpty());
}

TEST_F(SpracheTest, VorlageErsetztEinenLinkStattDurchIhnZuSchreiben)
{
    const QString vorlagePfad = QDir(eigen()).filePath(QStringLiteral("_Vorlage.json"));
    const QString uebersetzung = QDir(wurzel.path()).filePath(QStringLiteral("meine.json"));
    const QByteArray eigenerInhalt = "{\"Abbrechen\": \"Cancel\"}";
    // A link to the user's own translation, and a link that points nowhere.
    for (const bool zielDa : {true, false}) {
        SCOPED_TRACE(zielDa ? "link to a file" : "dangling link");
        // QFile::link() creates no folders, so the user's folder has to exist beforehand.
        ASSERT_TRUE(QDir().mkpath(eigen()));
        QFile::remove(uebersetzung);
        // The second round finds the template written by the first, and a link cannot be made
        // where a file already exists. If the path is a link, remove() deletes the link and not
        // its target.
        QFile::remove(vorlagePfad);
        if (zielDa) {
            ASSERT_TRUE(testhilfe::schreiben(uebersetzung, eigenerInhalt));
        }
        ASSERT_TRUE(QFile::link(uebersetzung, vorlagePfad));

        Sprache::vorbereiten();

        const QFileInfo vorlage(vorlagePfad);
        // isFile() follows links and would be true for a link to a file as well, so this check is
        // what proves the replacement.
        EXPECT_FALSE(vorlage.isSymLink());
        EXPECT_TRUE(vorlage.isFile());
        EXPECT_EQ(QJsonDocument::fromJson(testhilfe::lesen(vorlagePfad))
                      .object()
                      .value(QStringLiteral("_sprache"))
                      .toString(),
                  QStringLiteral("Name dieser Sprache"));
        // Writing through the link would have overwritten the translation in the first round and
        // created the missing target in the second.
        if (zielDa)
            EXPECT_EQ(testhilfe::lesen(uebersetzung), eigenerInhalt);
        else
            EXPECT_FALSE(QFileInfo(uebersetzung).exists());
    }
}

// Texte.json in the program folder becomes eigene.json among the languages, but only if that name
// is free. The three stages build on each other: the old file must survive the first two unchanged
// for the last one to move it.
TEST_F(SpracheTest, VorbereitenVerschiebtAlteTexte)
{
    const QString alt = QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Texte.json"));
    const QString neu = QDir(eigen()).filePath(QStringLiteral("eigene.json"));

    // "eigene.json" taken: nothing moves, both stay as they are.
    ASSERT_TRUE(testhilfe::schreiben(alt, "{\"Abbrechen\": \"alt\"}"));
    ASSERT_TRUE(testhilfe::schreiben(neu, "{\"Abbrechen\": \"schon da\"}"));
    Sprache::vorbereiten();
    EXPECT_EQ(testhilfe::lesen(alt), QByteArray("{\"Abbrechen\": \"alt\"}"));
    EXPECT_EQ(testhilfe::lesen(neu), QByteArray("{\"Abbrechen\": \"schon da\"}"));

    // A dangling link of that name counts as taken; nothing is written through it.
    ASSERT_TRUE(QFile::remove(neu));
    const QString linkZiel = QDir(wurzel.path()).filePath(QStringLiteral("anderswo.json"));
    // QFileInfo::exists() follows links and reports false for a dangling one, so a plain existence
    // check would take the name for free.
    ASSERT_TRUE(QFile::link(linkZiel, neu));
    Sprache::vorbereiten();
    EXPECT_TRUE(QFileInfo::exists(alt));
    EXPECT_FALSE(QFileInfo::exists(linkZiel));
    ASSERT_TRUE(QFile::remove(neu));

    // Free: moved, and then the language "eigene".
    Sprache::vorbereiten();
    EXPECT_FALSE(QFileInfo::exists(alt));
    EXPECT_EQ(testhilfe::lesen(neu), QByteArray("{\"Abbrechen\": \"alt\"}"));
    Sprache::gewaehlteKennung(QStringLiteral("eigene"));
    EXPECT_EQ(tr_(T::abbrechen), QStringLiteral("alt"));
}

TEST_F(SpracheTest, Ordner)
{
    EXPECT_EQ(Sprache::mitgelieferterOrdner(), geliefert);
    const QString eigener = Sprache::eigenerOrdner();
    EXPECT_EQ(eigener, eigen());
    EXPECT_TRUE(QFileInfo(eigener).isDir());
    // Removes the folder that the call above made, so the next expectation can only hold if each
    // access creates it again.
    ASSERT_TRUE(QDir(eigener).removeRecursively());
    EXPECT_TRUE(QFileInfo(Sprache::eigenerOrdner()).isDir()); // created again on access

    // A missing resource folder gives an empty path and no error, and the user's own languages are
    // still listed.
    Ressourcen::fuerTestsSetzen(QDir(wurzel.path()).filePath(QStringLiteral("fehlt")));
    EXPECT_EQ(Sprache::mitgelieferterOrdner(), QString());
    datei(eigen(), QStringLiteral("en.json"), {{QStringLiteral("_sprache"), QStringLiteral("English")}});
    EXPECT_EQ(Sprache::verfuegbare().size(), 1);
}

} // namespace
