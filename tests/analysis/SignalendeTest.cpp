// SIGTERM while a document is read by character recognition: the program
// ends the tool's process group, removes its page-image folder and ends;
// page-image folders of killed processes are removed by the next start.
#include "analysis/Analyse.h"
#include "analysis/Werkzeuge.h"
#include "app/Start.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
void nichts(Analyse::Lauf&) {}
} // namespace

// Runs only as the child of the test below: its pdftoppm leaves a page image
// in its folder and hangs; the child then waits for the signal.
TEST(Signalende, DISABLED_KindWartetAufDasSignal)
{
    Start::signaleAbfangen();
    const QString pidDatei = qEnvironmentVariable("QUILLO_TEST_PIDDATEI");
    ASSERT_FALSE(pidDatei.isEmpty());
    static testhilfe::FakeWerkzeuge* fake = new testhilfe::FakeWerkzeuge; // stays until the process ends
    fake->pdftotext("");
    const QByteArray datei = testhilfe::FakeWerkzeuge::shell(pidDatei);
    fake->skript(QStringLiteral("pdftoppm"), "eval ziel=\"\\${$#}\"\nordner=$(dirname \"$ziel\")\n"
                                             ": > \"$ordner/s-1.png\"\necho \"$ordner\" > " + datei + ".ordner\n"
                                             "echo $$ > " + datei + ".neu\nmv " + datei + ".neu " + datei
                                             + "\nexec sleep 120");
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    db->ausfuehren("INSERT INTO dokumente (pfad) VALUES ('/irgendwo/a.pdf')");
    Profil profil;
    profil.quelle.clear();
    static Analyse* a = new Analyse(db, profil);
    AnalyseTestZugang::lauf(*a).stufen[0] = nichts;
    AnalyseTestZugang::lauf(*a).stufen[2] = nichts;
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }));
    testhilfe::warten([] { return false; }, 60000);
    ADD_FAILURE() << "no signal came";
}

TEST(Signalende, BeendetHilfsprogrammeUndRaeumtSeitenbilderAuf)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString pidDatei = dir.filePath("pid");
        QProcess kind;
        testhilfe::kindStarten(kind, "Signalende.DISABLED_KindWartetAufDasSignal",
                               {{"QUILLO_TEST_PIDDATEI", pidDatei}, {"QUILLO_TEST_DB", dir.filePath("a.db")}});
        const qint64 pid = kind.processId();
        ASSERT_GT(pid, 0) << kind.errorString().toStdString();
        ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }, 30000)) << kind.readAll().toStdString();
        const pid_t werkzeug = pid_t(testhilfe::lesen(pidDatei).trimmed().toLongLong());
        const QString ordner = QString::fromUtf8(testhilfe::lesen(pidDatei + ".ordner").trimmed());
        ASSERT_GT(werkzeug, 0);
        ASSERT_TRUE(QFileInfo(ordner).isDir());

        ASSERT_TRUE(testhilfe::signalAnKind(kind, pid, signal)) << "the child ended before the signal";
        ASSERT_TRUE(kind.waitForFinished(20000)) << "the child does not end";
        EXPECT_EQ(kind.exitStatus(), QProcess::CrashExit) << kind.readAll().toStdString(); // ended by the signal
        EXPECT_EQ(kind.exitCode(), signal);

        EXPECT_TRUE(testhilfe::warten([&] { return ::kill(werkzeug, 0) != 0; }, 5000)) << "the tool is left running";
        EXPECT_FALSE(QFileInfo::exists(ordner)) << "the page-image folder is left behind";
        // The document stays unread for the next run, without a failure note.
        Datenbank db(dir.filePath("a.db"));
        EXPECT_EQ(db.abfragen("SELECT id FROM dokumente WHERE text_hash IS NULL AND fehler IS NULL").size(), 1u);
    }
}

TEST(Signalende, SeitenbilderBeendeterProzesseWerdenEntfernt)
{
    QProcess beendet;
    beendet.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.2")});
    ASSERT_TRUE(beendet.waitForStarted(10000));
    const qint64 frei = beendet.processId(); // soon a process id that no longer runs
    ASSERT_TRUE(beendet.waitForFinished(10000));
    QProcess laeuft;
    laeuft.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(laeuft.waitForStarted(10000));
    ASSERT_GT(frei, 0);
    ASSERT_NE(::kill(pid_t(frei), 0), 0);

    const QDir temp(QDir::tempPath());
    const QString alt = temp.filePath(QStringLiteral("ablage-%1-AAAA").arg(frei));
    const QString lebend = temp.filePath(QStringLiteral("ablage-%1-BBBB").arg(laeuft.processId()));
    const QString eigen = temp.filePath(QStringLiteral("ablage-%1-CCCC").arg(::getpid()));
    const QString fremd = temp.filePath(QStringLiteral("ablagefach-%1").arg(frei));
    for (const QString& o : {alt, lebend, eigen, fremd})
        ASSERT_TRUE(testhilfe::schreiben(o + "/s-1.png", "x"));

    Werkzeuge::alteBildordnerEntfernen();
    EXPECT_FALSE(QFileInfo::exists(alt));
    EXPECT_TRUE(QFileInfo::exists(lebend));
    EXPECT_TRUE(QFileInfo::exists(eigen));
    EXPECT_TRUE(QFileInfo::exists(fremd));
    laeuft.kill();
    laeuft.waitForFinished(10000);
    for (const QString& o : {lebend, eigen, fremd})
        QDir(o).removeRecursively();
}

namespace {
// A stage that does not let go for a minute, whatever the stop flag says.
void festhalten(Analyse::Lauf&)
{
    testhilfe::schreiben(qEnvironmentVariable("QUILLO_TEST_PIDDATEI"), QByteArray::number(::getpid()));
    QThread::sleep(60);
}
} // namespace

// A signal the starter ignores (nohup, a background job) stays ignored: the
// run and its tool go on; another signal still ends them.
TEST(Signalende, IgnoriertesSignalBleibtIgnoriert)
{
    QTemporaryDir dir;
    const QString pidDatei = dir.filePath("pid");
    QProcess kind;
    testhilfe::kindStarten(kind, "Signalende.DISABLED_KindWartetAufDasSignal",
                           {{"QUILLO_TEST_PIDDATEI", pidDatei}, {"QUILLO_TEST_DB", dir.filePath("a.db")}},
                           [] { ::signal(SIGHUP, SIG_IGN); });
    const qint64 pid = kind.processId();
    ASSERT_GT(pid, 0) << kind.errorString().toStdString();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }, 30000)) << kind.readAll().toStdString();
    const pid_t werkzeug = pid_t(testhilfe::lesen(pidDatei).trimmed().toLongLong());
    ASSERT_GT(werkzeug, 0);
    ASSERT_TRUE(testhilfe::signalAnKind(kind, pid, SIGHUP)) << "the child ended before the signal";
    EXPECT_FALSE(kind.waitForFinished(1000)) << "an ignored hang-up ended the child";
    EXPECT_EQ(::kill(werkzeug, 0), 0) << "an ignored hang-up ended the tool";
    ASSERT_TRUE(testhilfe::signalAnKind(kind, pid, SIGTERM)) << "the child ended before the signal";
    ASSERT_TRUE(kind.waitForFinished(20000)) << "the child does not end";
    EXPECT_EQ(kind.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(kind.exitCode(), SIGTERM);
}

// Runs only as the child of the test below: a run whose stage holds on, so
// the orderly end after a signal waits for it.
TEST(Signalende, DISABLED_KindMitFesterStufe)
{
    Start::signaleAbfangen();
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    Profil profil;
    profil.quelle.clear();
    static Analyse* a = new Analyse(db, profil);
    AnalyseTestZugang::lauf(*a).stufen[0] = festhalten;
    a->allesStarten();
    testhilfe::warten([] { return false; }, 60000);
    ADD_FAILURE() << "no signal came";
}

// A second signal while the orderly end still waits ends the program at once.
TEST(Signalende, ZweitesSignalBeendetSofort)
{
    QTemporaryDir dir;
    const QString pidDatei = dir.filePath("pid");
    QProcess kind;
    testhilfe::kindStarten(kind, "Signalende.DISABLED_KindMitFesterStufe",
                           {{"QUILLO_TEST_PIDDATEI", pidDatei}, {"QUILLO_TEST_DB", dir.filePath("a.db")}});
    const qint64 pid = kind.processId();
    ASSERT_GT(pid, 0) << kind.errorString().toStdString();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(pidDatei); }, 30000)) << kind.readAll().toStdString();
    ASSERT_TRUE(testhilfe::signalAnKind(kind, pid, SIGTERM)) << "the child ended before the signal";
    EXPECT_FALSE(kind.waitForFinished(1000)) << "the run was expected to hold the orderly end";
    ASSERT_TRUE(testhilfe::signalAnKind(kind, pid, SIGTERM)) << "the child ended before the second signal";
    ASSERT_TRUE(kind.waitForFinished(10000)) << "a second signal does not end the child";
    EXPECT_EQ(kind.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kind.exitCode(), 128 + SIGTERM);
}
