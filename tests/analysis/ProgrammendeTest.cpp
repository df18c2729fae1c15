// Quitting while a run reads a document: the program's end terminates the
// running external program and joins the run instead of waiting for the tool.
// The quitting happens in a child process (this binary, one disabled test).
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "analysis/Werkzeuge.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {
void nichts(Analyse::Lauf&) {}
} // namespace

// Runs only as the child of the test below: starts a run whose pdftotext
// hangs, waits until the tool runs, and lets the program end.
TEST(Programmende, DISABLED_KindBeendetSichWaehrendEinDokumentGelesenWird)
{
    const QString pidDatei = qEnvironmentVariable("QUILLO_TEST_PIDDATEI");
    ASSERT_FALSE(pidDatei.isEmpty());
    static testhilfe::FakeWerkzeuge* fake = new testhilfe::FakeWerkzeuge; // stays until the process ends
    fake->skript(QStringLiteral("pdftotext"), "echo $$ > " + testhilfe::FakeWerkzeuge::shell(pidDatei + ".neu")
                                                  + "\nmv " + testhilfe::FakeWerkzeuge::shell(pidDatei + ".neu") + " "
                                                  + testhilfe::FakeWerkzeuge::shell(pidDatei) + "\nexec sleep 120");
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    db->ausfuehren("INSERT INTO dokumente (pfad) VALUES ('/irgendwo/a.pdf'), ('/irgendwo/b.pdf')");
    Profil profil;
    profil.quelle.clear();
    static Analyse* a = new Analyse(db, profil); // the program ends with the run going on
    AnalyseTestZugang::lauf(*a).stufen[0] = nichts;
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }));
}

TEST(Programmende, BeendetDasLaufendeHilfsprogrammUndWartetNichtAufEs)
{
    QTemporaryDir dir;
    const QString pidDatei = dir.filePath("pid");
    QProcess kind;
    QElapsedTimer uhr;
    uhr.start();
    testhilfe::kindStarten(kind, "Programmende.DISABLED_KindBeendetSichWaehrendEinDokumentGelesenWird",
                           {{"QUILLO_TEST_PIDDATEI", pidDatei}, {"QUILLO_TEST_DB", dir.filePath("a.db")}});
    ASSERT_TRUE(kind.waitForFinished(60000)) << "the child hangs";
    const QByteArray ausgabe = kind.readAll();
    EXPECT_EQ(kind.exitStatus(), QProcess::NormalExit) << ausgabe.toStdString();
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_LT(uhr.elapsed(), 60000);

    const QByteArray pid = testhilfe::lesen(pidDatei).trimmed();
    ASSERT_FALSE(pid.isEmpty()) << ausgabe.toStdString();
    // The hanging tool is gone (not left behind as an orphan).
    EXPECT_TRUE(testhilfe::warten([&] { return ::kill(pid_t(pid.toLongLong()), 0) != 0; }, 5000));
    // The document being read stays unread, without a failure note, and
    // the next one was not started.
    Datenbank db(dir.filePath("a.db"));
    const auto zeilen = db.abfragen("SELECT id FROM dokumente WHERE text_hash IS NULL AND fehler IS NULL");
    EXPECT_EQ(zeilen.size(), 2u);
}

// Runs only as the child of the test below: starts a run whose model request
// gets no answer, waits until the request is pending, and lets the program end.
TEST(Programmende, DISABLED_KindEndetWaehrendDasModellRechnet)
{
    static testhilfe::FakeOllama* server = new testhilfe::FakeOllama; // stays until the process ends
    server->setzen("POST", "/api/generate", testhilfe::FakeOllama::haengen());
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    for (const char* pfad : {"/irgendwo/a.pdf", "/irgendwo/b.pdf"}) {
        db->ausfuehren("INSERT INTO dokumente (pfad, dateiname, text_hash) VALUES (?, 'x.pdf', '')", {pfad});
        db->ausfuehren("INSERT INTO texte (dokument_id, text) VALUES (last_insert_rowid(), 'Rechnung vom Amt')");
    }
    Profil profil;
    profil.quelle.clear();
    profil.zweitmeinung = false;
    static Analyse* a = new Analyse(db, profil);
    a->fuerTestsOllamaBasis(server->basis());
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([&] { return !server->anfragen().isEmpty(); }));
}

TEST(Programmende, WartetNichtAufEineOffeneModellanfrage)
{
    QTemporaryDir dir;
    QProcess kind;
    QElapsedTimer uhr;
    uhr.start();
    testhilfe::kindStarten(kind, "Programmende.DISABLED_KindEndetWaehrendDasModellRechnet",
                           {{"QUILLO_TEST_DB", dir.filePath("a.db")}});
    ASSERT_TRUE(kind.waitForFinished(60000)) << "the child hangs";
    const QByteArray ausgabe = kind.readAll();
    EXPECT_EQ(kind.exitStatus(), QProcess::NormalExit) << ausgabe.toStdString();
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_LT(uhr.elapsed(), 30000);

    // Neither document got a proposal or a failure note: both are
    // classified again by the next run.
    Datenbank db(dir.filePath("a.db"));
    const auto zeilen = db.abfragen("SELECT id FROM dokumente WHERE status='neu' AND vorschlag IS NULL AND fehler IS NULL");
    EXPECT_EQ(zeilen.size(), 2u) << ausgabe.toStdString();
}

// Runs only as the child of the test below: reads one document whose
// pdftotext hangs, and ends the program while it does (no stop requested):
// the tool is killed, recognition cannot start any more, and the document
// must stay unread.
TEST(Programmende, DISABLED_KindLiestWaehrendDasProgrammEndet)
{
    const QString pidDatei = qEnvironmentVariable("QUILLO_TEST_PIDDATEI");
    testhilfe::FakeWerkzeuge fake;
    fake.skript(QStringLiteral("pdftotext"), "echo $$ > " + testhilfe::FakeWerkzeuge::shell(pidDatei + ".neu") + "\nmv "
                                                  + testhilfe::FakeWerkzeuge::shell(pidDatei + ".neu") + " "
                                                  + testhilfe::FakeWerkzeuge::shell(pidDatei) + "\nexec sleep 120");
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    ASSERT_EQ(db->ausfuehren("INSERT INTO dokumente (pfad) VALUES ('/irgendwo/a.pdf')"), 0);
    std::atomic<int> ergebnis{-1};
    std::unique_ptr<QThread> leser(QThread::create([&] {
        ergebnis = int(
            Analysearbeit::dokumentLesen(*db, 1, QStringLiteral("/irgendwo/a.pdf"), 2, QStringLiteral("deu"), 10));
    }));
    leser->start();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }));
    Analysearbeit::programmEndeMelden();
    Werkzeuge::alleBeenden();
    ASSERT_TRUE(leser->wait(30000));
    EXPECT_EQ(ergebnis.load(), int(Analysearbeit::Lesung::unterbrochen));
}

TEST(Programmende, EinBeendetesHilfsprogrammSchreibtKeineNotiz)
{
    QTemporaryDir dir;
    QProcess kind;
    testhilfe::kindStarten(kind, "Programmende.DISABLED_KindLiestWaehrendDasProgrammEndet",
                           {{"QUILLO_TEST_PIDDATEI", dir.filePath("pid")}, {"QUILLO_TEST_DB", dir.filePath("a.db")}});
    ASSERT_TRUE(kind.waitForFinished(60000)) << "the child hangs";
    const QByteArray ausgabe = kind.readAll();
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    Datenbank db(dir.filePath("a.db"));
    EXPECT_EQ(db.abfragen("SELECT id FROM dokumente WHERE text_hash IS NULL AND fehler IS NULL").size(), 1u)
        << ausgabe.toStdString();
}
