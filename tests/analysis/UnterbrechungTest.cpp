// A run killed (SIGKILL) right after one of its commits, then a whole run:
// the rows end as after one uninterrupted run. The killed run is a child
// process (this binary, one disabled test) that kills itself at the chosen
// commit.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

void nichts(Analyse::Lauf&) {}

QString woerter(int nummer, const QString& letztes = {})
{
    QStringList liste;
    for (int i = 0; i < 39; ++i)
        liste << QStringLiteral("wort%1x%2").arg(nummer).arg(i);
    liste << (letztes.isEmpty() ? QStringLiteral("ende%1").arg(nummer) : letztes);
    return liste.join(QLatin1Char(' '));
}

// Three files of one size (c a byte copy of a), a text copy of a (d) and a
// document similar to b (e); pdftotext prints the text beside each PDF.
void quelleAnlegen(const QString& quelle)
{
    const struct {
        const char* name;
        QByteArray inhalt;
        QString text;
    } dateien[] = {
        {"a.pdf", "%PDF-1.4 AAAA", woerter(1)},
        {"b.pdf", "%PDF-1.4 BBBB", woerter(2)},
        {"c.pdf", "%PDF-1.4 AAAA", woerter(1)},
        {"d.pdf", "%PDF-1.4 D", woerter(1)},
        {"e.pdf", "%PDF-1.4 EEEEEE", woerter(2, QStringLiteral("anders"))},
    };
    for (const auto& d : dateien) {
        ASSERT_TRUE(testhilfe::schreiben(quelle + '/' + d.name, d.inhalt));
        ASSERT_TRUE(testhilfe::schreiben(quelle + '/' + d.name + ".txt", d.text.toUtf8()));
    }
}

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

// Every row the analysis writes, as text.
QStringList zustand(const QString& dbPfad)
{
    Datenbank db(dbPfad);
    QStringList zeilen;
    const QStringList spalten = {"id", "pfad", "status", "sha256", "text_hash", "hat_textebene", "skizze",
                                 "dublette_von", "aehnlichkeit", "aehnlich_zu", "fehler"};
    for (const auto& z : db.abfragen("SELECT * FROM dokumente ORDER BY id")) {
        QStringList werte;
        for (const QString& s : spalten) {
            const Datenbank::Wert w = z.felder.value(s);
            if (const QString* t = w.alsText())
                werte << *t;
            else if (const qint64* i = w.alsGanz())
                werte << QString::number(*i);
            else if (const double* d = w.alsKomma())
                werte << QString::number(*d);
            else
                werte << QStringLiteral("NULL");
        }
        zeilen << werte.join(QLatin1Char('|'));
    }
    for (const auto& z : db.abfragen("SELECT dokument_id, text FROM texte ORDER BY dokument_id"))
        zeilen << QString::number(z.ganz("dokument_id")) + QLatin1Char(':') + z.text("text");
    return zeilen;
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
    quelleAnlegen(quelle);
    laufen(dir.filePath("ganz.db"), quelle);
    const QStringList erwartet = zustand(dir.filePath("ganz.db"));
    // The uninterrupted run found the byte copy, the text copy and the pair.
    ASSERT_EQ(erwartet.filter("|dublette|").size(), 2) << erwartet.join('\n').toStdString();
    ASSERT_EQ(erwartet.filter("|0.946|2|").size(), 1) << erwartet.join('\n').toStdString();

    const struct {
        const char* wo;
        const char* anweisung;
        int nummer;
    } faelle[] = {
        {"between two batches of the inventory", "INSERT OR IGNORE INTO dokumente", 1},
        {"after the first batch of hashes", "SET sha256", 1},
        {"after the first document read", "text_hash", 1},
        {"after the last document read, before the search", "text_hash", 4},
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
        EXPECT_EQ(zustand(dbPfad), erwartet);
    }
}
