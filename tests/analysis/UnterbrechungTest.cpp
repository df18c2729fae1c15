// A run killed (SIGKILL) right after one of its commits, then a whole run:
// the rows end as after one uninterrupted run. The killed run is a child
// process (this binary, one disabled test) that kills itself at the chosen
// commit.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"
#include "Musterquelle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

void nichts(Analyse::Lauf&) {}

// One run of inventory and text reading (no classification), one document
// at a time, batches of at most two rows.
void laufen(const QString& dbPfad, const QString& quelle)
{
    testhilfe::FakeWerkzeuge fake;
    fake.skript(QStringLiteral("pdftotext"), "if [ -f \"$5.txt\" ]; then cat \"$5.txt\"; fi");
    Analysearbeit::fuerTestsStapelGrenze(2);
    {
        auto db = Datenbank::oeffnen(dbPfad);
        Profil profil;
        profil.quelle = quelle;
        profil.zweitmeinung = false;
        Analyse a(db, profil);
        auto& lauf = AnalyseTestZugang::lauf(a);
        lauf.stufen[2] = nichts;
        lauf.gleichzeitig = 1;
        a.allesStarten();
        EXPECT_TRUE(testhilfe::laufEnde(a));
    }
    Analysearbeit::fuerTestsStapelGrenze(0);
}

int haltZaehler = 0;

void haltBeobachter(const QString& anweisung)
{
    static const QString halt = qEnvironmentVariable("QUILLO_TEST_HALT");
    static const int nummer = qEnvironmentVariableIntValue("QUILLO_TEST_HALT_NR");
    if (anweisung.contains(halt) && ++haltZaehler == nummer)
        std::raise(SIGKILL);
}

} // namespace

// Runs only as the child of the test below.
TEST(Unterbrechung, DISABLED_KindStirbtNachEinemSchreiben)
{
    Analysearbeit::fuerTestsNachSchreiben(haltBeobachter);
    laufen(qEnvironmentVariable("QUILLO_TEST_DB"), qEnvironmentVariable("QUILLO_TEST_QUELLE"));
}

TEST(Unterbrechung, EinAbgebrochenerLaufEndetWieEinGanzer)
{
    QTemporaryDir dir;
    const QString quelle = dir.filePath("Scan");
    testhilfe::quelleAnlegen(quelle, testhilfe::musterdateien());
    laufen(dir.filePath("ganz.db"), quelle);
    const QStringList erwartet = testhilfe::tabellen(dir.filePath("ganz.db"));
    // The uninterrupted run found the byte copy, the text copy and the pair.
    ASSERT_EQ(erwartet.filter("status='dublette'").size(), 2) << erwartet.join('\n').toStdString();
    ASSERT_EQ(erwartet.filter("aehnlich_zu=2, aehnlichkeit=0.946r").size(), 1) << erwartet.join('\n').toStdString();

    const struct {
        const char* wo;
        const char* anweisung;
        int nummer;
    } faelle[] = {
        {"between two batches of the inventory", "INSERT OR IGNORE INTO dokumente", 1},
        {"after the first batch of hashes", "SET sha256", 1},
        {"after the first document read", "text_hash", 1},
        {"after the last document read, before the search", "text_hash", 4},
        {"after the text duplicates, before the pairs", "status='dublette'", 2},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.wo);
        const QString dbPfad = dir.filePath(QString::fromLatin1(fall.anweisung).left(8) + QString::number(fall.nummer)
                                            + ".db");
        QProcess kind;
        testhilfe::kindStarten(kind, "Unterbrechung.DISABLED_KindStirbtNachEinemSchreiben",
                               {{"QUILLO_TEST_DB", dbPfad},
                                {"QUILLO_TEST_QUELLE", quelle},
                                {"QUILLO_TEST_HALT", fall.anweisung},
                                {"QUILLO_TEST_HALT_NR", QString::number(fall.nummer)}});
        ASSERT_TRUE(kind.waitForFinished(60000));
        // The child really died at that point.
        ASSERT_EQ(kind.exitStatus(), QProcess::CrashExit) << kind.readAll().toStdString();

        laufen(dbPfad, quelle);
        EXPECT_EQ(testhilfe::unterschied(erwartet, testhilfe::tabellen(dbPfad)), QString());
    }
}
