// Devices, pipes and links to them where the program reads files from
// folders the user controls: nothing waits on them, reads them endlessly or
// takes them for a file.
#include "archive/Dateien.h"
#include "archive/Profil.h"
#include "archive/Protokoll.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Each test works in its own temporary folder, with XDG_DATA_HOME pointed below it, so that links
// and pipes put into the profile and language folders do not land in the user's own.
class Sonderdateien : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wurzel.isValid());
        rohr = pfad("rohr");
        // Opening a pipe for reading blocks until a writer appears, so code that opens before it
        // checks the type would hang here rather than fail.
        ASSERT_EQ(::mkfifo(QFile::encodeName(rohr).constData(), 0600), 0);
        altDaten = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", pfad("daten").toUtf8());
        QDir().mkpath(pfad("daten"));
    }

    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", altDaten);
        Ressourcen::fuerTestsSetzen(QString());
        // Comes after the environment and the resource folder are back: the session outlives the
        // test and must not go on with texts from its folders.
        Sprache::sitzung().neuLaden();
    }

    QString pfad(const QString& name) const { return QDir(wurzel.path()).filePath(name); }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but its next lines
    // still run.
    static void verweis(const QString& ziel, const QString& ort)
    {
        ASSERT_TRUE(QFile::link(ziel, ort)) << ort.toStdString();
    }

    QTemporaryDir wurzel;
    QString rohr; // a named pipe nobody writes to
    QByteArray altDaten;
};

} // namespace

TEST_F(Sonderdateien, NurGewoehnlicheDateienWerdenGelesen)
{
    testhilfe::schreiben(pfad("gut.json"), "{}");
    testhilfe::schreiben(pfad("gross.json"), QByteArray(101, 'x'));
    verweis(pfad("gut.json"), pfad("verweis.json"));
    verweis(QStringLiteral("/dev/zero"), pfad("null.json"));
    verweis(rohr, pfad("rohrverweis.json"));
    QDir().mkpath(pfad("ordner.json"));

    EXPECT_EQ(Dateien::regulaerLesen(pfad("gut.json"), 100), QByteArray("{}"));
    EXPECT_EQ(Dateien::regulaerLesen(pfad("verweis.json"), 100), QByteArray("{}"));
    // The limit is inclusive: 101 bytes pass at 101, and the same file is refused at 100 in the
    // loop below.
    EXPECT_EQ(Dateien::regulaerLesen(pfad("gross.json"), 101).size(), 101);
    // Each name has its own reason to be refused: one byte too long, an endless device, a pipe, a
    // link to the pipe, a folder, nothing there.
    for (const char* name : {"gross.json", "null.json", "rohr", "rohrverweis.json", "ordner.json", "fehlt.json"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(testhilfe::fehlerVon([&] { Dateien::regulaerLesen(pfad(name), 100); }), "<kein Fehler>");
    }
}

// Copying takes regular files only: a pipe would be waited on or read as
// empty, a device read as empty or without end; neither is copied, nor what
// a link to one leads to, and nothing is left at the target.
TEST_F(Sonderdateien, KopierenVerweigertRohrUndGeraet)
{
    verweis(rohr, pfad("rohrverweis.pdf"));
    verweis(QStringLiteral("/dev/null"), pfad("nullverweis.pdf"));
    QDir().mkpath(pfad("ziel"));
    int n = 0;
    for (const QString& quelle : {rohr, pfad("rohrverweis.pdf"), QStringLiteral("/dev/null"), pfad("nullverweis.pdf")}) {
        SCOPED_TRACE(quelle.toStdString());
        const QString nach = pfad("ziel/%1.pdf").arg(++n);
        QString text;
        testhilfe::mitFrist(30, [&] { text = testhilfe::fehlerVon([&] { Dateien::kopieren(quelle, nach); }); });
        EXPECT_EQ(text, QStringLiteral("Datei lässt sich nicht kopieren: ") + quelle + QStringLiteral(" → ") + nach +
                            QStringLiteral(" (") + qt_error_string(EINVAL) + QLatin1Char(')'));
    }
    EXPECT_TRUE(QDir(pfad("ziel")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(Sonderdateien, ProtokollUndProfillisteAlsGeraetOderRohr)
{
    verweis(QStringLiteral("/dev/zero"), pfad("protokoll.jsonl"));
    EXPECT_TRUE(Protokollbuch::lesen(pfad("protokoll.jsonl")).isEmpty());
    // Here an unreadable file counts as an empty log, not as an error as in regulaerLesen.
    EXPECT_TRUE(Protokollbuch::lesen(rohr).isEmpty());

    verweis(rohr, QDir(Profilspeicher::ordner()).filePath("profile.json"));
    EXPECT_TRUE(Profilspeicher::laden().isEmpty());
}

TEST_F(Sonderdateien, SprachdateiAlsGeraetOderRohr)
{
    const QString ressourcen = pfad("resources");
    const QString geliefert = QDir(ressourcen).filePath("Sprachen");
    QDir().mkpath(geliefert);
    Ressourcen::fuerTestsSetzen(ressourcen);
    QDir().mkpath(Sprache::eigenerOrdner());
    verweis(QStringLiteral("/dev/zero"), QDir(Sprache::eigenerOrdner()).filePath("en.json"));
    verweis(rohr, QDir(geliefert).filePath("fr.json"));
    // Larger than any language file: not read either.
    testhilfe::schreiben(QDir(geliefert).filePath("it.json"),
                         "{\"" + T::abbrechen.toUtf8() + "\": \"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}");

    // All three are offered though none can be read: being listed does not depend on usable
    // content.
    EXPECT_EQ(Sprache::verfuegbare().size(), 3);
    for (const char* kennung : {"en", "fr", "it"}) {
        SCOPED_TRACE(kennung);
        Sprache::gewaehlteKennung(QString::fromLatin1(kennung));
        EXPECT_EQ(tr_(T::abbrechen), T::abbrechen); // German, as for an unreadable file
    }
    // The choice lies in QSettings, not below wurzel; left there, "it" would be the chosen
    // language of later tests.
    QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("sprache"));
}
