// The command-line mode, run as the built executable in its own home and
// data folders; every test compares the whole standard output.
#include "analysis/AnalyseZugang.h"
#include "app/Kommandozeile.h"
#include "app/Selbsttestspur.h"
#include "app/Zustand.h"
#include "archive/Dateien.h"
#include "archive/Datenbank.h"
#include "archive/Lernen.h"
#include "archive/Profil.h"
#include "archive/Protokoll.h"
#include "hilfe/Absichten.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/Kind.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

namespace {

// What one run of the executable left behind. The defaults describe a run that gave no result:
// lauf() returns them untouched when it has to kill the process, so erwarte() then reports status
// -1 and normalBeendet false instead of taking an empty output for a success.
struct Ergebnis {
    QString aus;
    // Kept as raw bytes, since the tests ask only whether anything was written here, not what it
    // says.
    QByteArray fehler;
    int status = -1;
    bool normalBeendet = false;
};

// The values of one document row for eintragen(). The defaults give a waiting row placed by the
// model with every proposal empty, so a test sets only the fields its case depends on.
struct Eintrag {
    QString datei;          // file name below the source folder ("" for none)
    QString status = QStringLiteral("bereit");
    QString datum;
    QString gegenueber;
    QString titel;
    QString zweig;
    QString ablage;
    QString rubrik;
    QString jahr;
    double konfidenz = 0.5;
    QString ortQuelle = QStringLiteral("modell");
    QString altOrdner;
    int ausgenommen = 0;
    // Without a value no row is written to texte at all. An empty string would still store a row,
    // which is a different case for the jobs that read the stored text.
    std::optional<QString> text;
};

// Every column of every document row, in id order.
std::vector<QHash<QString, Datenbank::Wert>> zeilenAus(Datenbank& db, const QString& sql)
{
    // The snapshots are compared position by position, so the query must fix the order of its
    // rows. Within a row the fields are keyed by column name, and with SELECT * a change in any
    // column shows up as a difference.
    std::vector<QHash<QString, Datenbank::Wert>> liste;
    for (const auto& z : db.abfragen(sql))
        liste.push_back(z.felder);
    return liste;
}

// The program talks to the model server only at 127.0.0.1:11434. While one
// of these lives, that port relays every connection to a fake server. It
// works on the test's main thread (lauf() turns the event loop meanwhile).
class Relais {
public:
    // Takes the fake server's port but opens nothing yet. The fixed port is claimed only by
    // binden(), whose result the caller must check.
    explicit Relais(quint16 ziel) : ziel_(ziel)
    {
        // The lambda holds this without a context object. That works because server_ is a member:
        // the connection ends with the relay it points to.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { annehmen(); });
    }

    // Waits a while for the port: another test of this binary may hold it.
    bool binden(int grenzeMs = 30000)
    {
        // The limit is checked only after a failed attempt, so the port is tried at least once
        // even with a limit of 0. With the default of 30000 ms and a pause of 250 ms, about 120
        // attempts fit in.
        QElapsedTimer uhr;
        uhr.start();
        while (!server_.listen(QHostAddress(QHostAddress::LocalHost), 11434)) {
            if (uhr.elapsed() > grenzeMs)
                return false;
            // Blocks this thread without turning the event loop, so binden() has to be called
            // before lauf() starts a process that needs the relay.
            QThread::msleep(250);
        }
        return true;
    }

private:
    // Joins each waiting connection to a new one of its own to the fake server. ein is the side of
    // the program, aus the side of the fake. The loop is needed because one newConnection signal
    // can stand for several pending connections.
    void annehmen()
    {
        while (QTcpSocket* ein = server_.nextPendingConnection()) {
            // As a child of ein, aus is deleted together with it, so the deleteLater() below frees
            // both sockets.
            auto* aus = new QTcpSocket(ein);
            // Until aus is connected it cannot be written to, so what the program sends early
            // waits in the buffer of ein. It is passed on here in one piece, and only then does
            // each further arrival get forwarded directly. Forwarding from the start would lose
            // the beginning of the request.
            QObject::connect(aus, &QTcpSocket::connected, ein, [ein, aus] {
                aus->write(ein->readAll());
                QObject::connect(ein, &QTcpSocket::readyRead, aus, [ein, aus] { aus->write(ein->readAll()); });
            });
            QObject::connect(aus, &QTcpSocket::readyRead, ein, [ein, aus] { ein->write(aus->readAll()); });
            // The fake has closed its side. What is still unread goes to the program first;
            // disconnectFromHost() then sends the pending bytes before it closes, so the end of an
            // answer is not cut off.
            QObject::connect(aus, &QTcpSocket::disconnected, ein, [ein, aus] {
                ein->write(aus->readAll());
                ein->disconnectFromHost();
            });
            QObject::connect(ein, &QTcpSocket::disconnected, ein, [ein, aus] {
                // Has to come before abort(): aborting a connected socket emits disconnected, and
                // the handler above would then write to ein, which is already closed.
                QObject::disconnect(aus, nullptr, ein, nullptr);
                aus->abort();
                // Deleted later and not at once, because this code runs inside a signal of ein
                // itself.
                ein->deleteLater();
            });
            // Started last, when every handler is in place, so that no signal of the new
            // connection can be missed.
            aus->connectToHost(QHostAddress(QHostAddress::LocalHost), ziel_);
        }
    }

    quint16 ziel_;
    QTcpServer server_;
};

// The reason given when a test is skipped because binden() ran out of time. An occupied port says
// nothing about the program, so it does not count as a failure.
const char* const kPortBelegt = "127.0.0.1:11434 is taken (a model server runs here?): the program's fixed "
                                "model-server address cannot be served by the fake";

class KommandozeileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, SetUp returns before anything is saved or changed. TearDown still runs,
        // finds vorher empty and leaves the environment alone.
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            vorher.push_back({name, qgetenv(name)});
        for (const char* name : {"home", "data", "config"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(name))));
        // Set for the whole test process and not only for the child, because Profilspeicher is
        // also used directly in the tests and has to arrive at the same folder as the executable.
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void TearDown() override
    {
        // The database handles go before dir, which removes its folder only when the fixture is
        // destroyed. No file in it is then still held open from here.
        dbs.clear();
        for (const auto& [name, wert] : vorher)
            qputenv(name, wert);
    }

    QString pfad(const QString& teil) const { return dir.filePath(teil); }

    // A profile with a source folder and a target root in the temporary
    // folder and one branch, so that no structure is read.
    Profil probeprofil(const QString& name = QStringLiteral("Probe")) const
    {
        Profil p;
        p.name = name;
        p.quelle = pfad(QStringLiteral("Eingang"));
        p.zielWurzel = pfad(QStringLiteral("Archiv"));
        // The one branch, Privat / Verträge with Strom and Versicherung, is also where the tests
        // of the learned places and the self-test file their documents.
        p.zweige = {Zweig{QStringLiteral("Privat"),
                          {Ablageart{QStringLiteral("Verträge"), false,
                                     {QStringLiteral("Strom"), QStringLiteral("Versicherung")}}}}};
        return p;
    }

    std::shared_ptr<Datenbank> db(const Profil& p)
    {
        // The file is named after the profile's id and not its name, so two profiles of the same
        // name keep separate databases. The executable opens this same file for the profile.
        auto d = Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
        // The handle stays open until TearDown, so the program runs beside an open connection of
        // the test, and the test can read the rows again straight afterwards.
        dbs.push_back(d);
        return d;
    }

    // Inserts a document row and, if there is one, its text, and returns the new id. Only the
    // database is filled: a test whose documents are moved or read has to create the file at the
    // same path itself.
    qint64 eintragen(Datenbank& d, const Profil& p, const Eintrag& e)
    {
        const QString ordner = e.altOrdner.isEmpty() ? p.quelle : p.quelle + QLatin1Char('/') + e.altOrdner;
        // Entries without a name are numbered so that their paths differ: inserting the same
        // Eintrag three times gives x1.pdf, x2.pdf and x3.pdf. The id is looked up by path below,
        // so two rows with one path could not be told apart.
        const QString datei = e.datei.isEmpty() ? QStringLiteral("x%1.pdf").arg(++laufnummer) : e.datei;
        const QString ort = ordner + QLatin1Char('/') + datei;
        // ausfuehren() returns 0 for success. A refused insert is reported here, at its cause,
        // before the lookup that expects the row.
        EXPECT_EQ(d.ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad, dateiname, alt_ordner, status, datum, "
                                              "gegenueber, titel, zweig, ablage, rubrik, jahr, konfidenz, ort_quelle, "
                                              "ausgenommen) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                               {ort, datei, e.altOrdner, e.status, e.datum, e.gegenueber, e.titel, e.zweig, e.ablage,
                                e.rubrik, e.jahr, e.konfidenz, e.ortQuelle, e.ausgenommen}),
                  0);
        const qint64 id = d.abfragen(QStringLiteral("SELECT id FROM dokumente WHERE pfad=?"), {ort})
                              .front()
                              .ganz(QStringLiteral("id"));
        if (e.text)
            d.ausfuehren(QStringLiteral("INSERT INTO texte (dokument_id, text) VALUES (?,?)"), {id, *e.text});
        return id;
    }

    // Runs the executable (after `vorsatz`, a program that starts it, when
    // given); the event loop keeps turning meanwhile (a relay on this thread
    // may have to serve the process).
    Ergebnis lauf(const QStringList& argumente, int grenzeMs = 120000, const QStringList& vorsatz = {})
    {
        QProcess prozess;
        prozess.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        prozess.setWorkingDirectory(dir.path());
        QEventLoop schleife;
        QObject::connect(&prozess, &QProcess::finished, &schleife, &QEventLoop::quit);
        QObject::connect(&prozess, &QProcess::errorOccurred, &schleife, &QEventLoop::quit);
        QTimer::singleShot(grenzeMs, &schleife, &QEventLoop::quit);
        if (vorsatz.isEmpty())
            prozess.start(QStringLiteral(QUILLO_BINARY), argumente);
        else
            prozess.start(vorsatz.first(), vorsatz.mid(1) + QStringList{QStringLiteral(QUILLO_BINARY)} + argumente);
        schleife.exec();
        Ergebnis e;
        if (prozess.state() != QProcess::NotRunning) {
            prozess.kill();
            prozess.waitForFinished();
            return e;
        }
        e.aus = QString::fromUtf8(prozess.readAllStandardOutput());
        e.fehler = prozess.readAllStandardError();
        e.status = prozess.exitCode();
        e.normalBeendet = prozess.exitStatus() == QProcess::NormalExit;
        return e;
    }

    // The output must be exactly this, with nothing on standard error and
    // status 0.
    void erwarte(const Ergebnis& e, const QString& ausgabe)
    {
        // All four are EXPECT, not ASSERT: when the output differs, the message on standard error
        // and the status appear in the same report.
        EXPECT_EQ(e.aus, ausgabe);
        EXPECT_EQ(e.fehler, QByteArray());
        EXPECT_TRUE(e.normalBeendet);
        EXPECT_EQ(e.status, 0);
    }

    // A "--bericht" run whose output begins with the profile's line, the
    // lines `davor` and the stock counts.
    void berichtBeginntMit(const QString& profil, const QString& davor)
    {
        const QString aus = lauf({QStringLiteral("--bericht")}).aus;
        EXPECT_TRUE(aus.startsWith(QStringLiteral("Profil: ") + profil + u'\n' + davor + QStringLiteral("\nBestand\n")))
            << aus.toStdString();
    }

    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> vorher;
    std::vector<std::shared_ptr<Datenbank>> dbs;
    int laufnummer = 0;
};

// The stock-taking section as the program prints it, with the blank line before it. The arguments
// follow the printed rows. The first covers two states: rows with status neu and rows with status
// laeuft both count as being analysed.
QString bestand(int neu, int bereit, int erledigt, int zurueck, int dubletten, int aussortiert)
{
    return QStringLiteral("\nBestand\n  in Analyse      %1\n  zu prüfen       %2\n  einsortiert     %3\n"
                          "  zurückgestellt  %4\n  Dubletten       %5\n  aussortiert     %6\n")
        .arg(neu)
        .arg(bereit)
        .arg(erledigt)
        .arg(zurueck)
        .arg(dubletten)
        .arg(aussortiert);
}

TEST_F(KommandozeileTest, OhneProfilUndUnbekannterName)
{
    erwarte(lauf({QStringLiteral("--bericht")}), QStringLiteral("Kein Profil vorhanden\n"));
    // The language files are prepared in this mode too.
    EXPECT_TRUE(QFileInfo(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Sprachen/_Vorlage.json"))).isFile());
    // An unreadable list is no list.
    ASSERT_TRUE(testhilfe::schreiben(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json")), "{kaputt"));
    erwarte(lauf({QStringLiteral("--selbsttest")}), QStringLiteral("Kein Profil vorhanden\n"));

    Profil a = probeprofil(QStringLiteral("Erste"));
    Profil b = probeprofil(QStringLiteral("Zweite"));
    Profil c = probeprofil(QStringLiteral("Zweite"));
    Profilspeicher::sichern({a, b, c});
    eintragen(*db(c), c, Eintrag{}); // the second of the same name is never chosen

    struct Fall {
        QStringList argumente;
        QString ausgabe;
    };
    const QString leer = bestand(0, 0, 0, 0, 0, 0);
    const Fall faelle[] = {
        {{QStringLiteral("--bericht"), QStringLiteral("--profil"), QStringLiteral("Dritte")},
         QStringLiteral("Profil nicht gefunden\n")},
        // Names compare case-sensitively.
        {{QStringLiteral("--profil"), QStringLiteral("erste"), QStringLiteral("--bericht")},
         QStringLiteral("Profil nicht gefunden\n")},
        {{QStringLiteral("--bericht"), QStringLiteral("--profil"), QStringLiteral("Zweite")},
         QStringLiteral("Profil: Zweite\n") + leer},
        // "--profil" as the last argument: the first profile.
        {{QStringLiteral("--bericht"), QStringLiteral("--profil")}, QStringLiteral("Profil: Erste\n") + leer},
        // The element after "--profil" is the name, even when it is a switch.
        {{QStringLiteral("--profil"), QStringLiteral("--bericht")}, QStringLiteral("Profil nicht gefunden\n")},
        {{QStringLiteral("--bericht")}, QStringLiteral("Profil: Erste\n") + leer},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.argumente.join(u' ').toStdString());
        erwarte(lauf(f.argumente), f.ausgabe);
    }
    // The decomposed spelling of a name finds the profile.
    Profil d = probeprofil(QStringLiteral("Müller"));
    Profilspeicher::sichern({a, d});
    erwarte(lauf({QStringLiteral("--bericht"), QStringLiteral("--profil"), QStringLiteral("Mu\u0308ller")}),
            QStringLiteral("Profil: Müller\n") + leer);

    // A database that cannot be opened (a folder in its place).
    const QString datei = QDir(Profilspeicher::ordner()).filePath(a.idText() + QStringLiteral(".db"));
    for (const char* rest : {"", "-wal", "-shm"})
        QFile::remove(datei + QString::fromLatin1(rest));
    ASSERT_TRUE(QDir().mkpath(datei));
    erwarte(lauf({QStringLiteral("--gelernt")}),
            QStringLiteral("Profil: Erste\nDatenbank nicht erreichbar\n  Datenbank lässt sich nicht öffnen: ") + datei +
                QStringLiteral(" (unable to open database file)\n"));

    // A database of a newer version: the reason says so, and the file stays.
    ASSERT_TRUE(QDir().rmdir(datei));
    { Datenbank neuer(datei); }
    ASSERT_EQ(Datenbank(datei).ausfuehren(QStringLiteral("PRAGMA user_version=2")), 0);
    const QByteArray vorher = testhilfe::lesen(datei);
    erwarte(lauf({QStringLiteral("--analyse")}),
            QStringLiteral("Profil: Erste\nDatenbank nicht erreichbar\n  Datenbank lässt sich nicht öffnen: ") + datei +
                QStringLiteral(" (Schema einer anderen oder neueren Fassung, die Datei bleibt unverändert: "
                               "Schema-Version 2 statt 1)\n"));
    EXPECT_EQ(testhilfe::lesen(datei), vorher);
}

// Writing to a pipe nobody reads raises SIGPIPE, which by default kills the process; the shell
// would then show 141, that is 128 plus signal 13. The expected 0 shows that the program ends
// normally instead.
TEST_F(KommandozeileTest, GeschlossenesRohrEndetMitNull)
{
    // "quillo --bericht | true": the reader is gone before the first line.
    QProcess rohr;
    rohr.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // The path of the executable is handed over as $0, so it needs no quoting inside the script.
    // PIPESTATUS[0] is the status of the left side of the pipe; $? would be that of true and so 0
    // in any case.
    rohr.start(QStringLiteral("/bin/bash"),
               {QStringLiteral("-c"), QStringLiteral("\"$0\" --bericht | true; echo \"${PIPESTATUS[0]}\""),
                QStringLiteral(QUILLO_BINARY)});
    // A plain blocking wait is enough here, since the report asks no model and no relay has to be
    // served.
    ASSERT_TRUE(rohr.waitForFinished(60000));
    EXPECT_EQ(rohr.readAllStandardOutput(), QByteArray("0\n"));
    EXPECT_EQ(rohr.readAllStandardError(), QByteArray());
}

// Checks the counts of the report against a table with known contents. The stock-taking leaves
// excluded rows out, the quality report keeps them; so 4 documents are waiting, but the quality
// figures are out of 5.
TEST_F(KommandozeileTest, BestandUndGuete)
{
    Profil p = probeprofil();
    p.ausnahmen = {QStringLiteral("privat")};
    Profilspeicher::sichern({p});
    const QByteArray listeVorher = testhilfe::lesen(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json")));
    auto d = db(p);
    Eintrag gut;
    gut.datum = QStringLiteral("2024-03-05");
    gut.gegenueber = QStringLiteral("Stadtwerke");
    gut.titel = QStringLiteral("Abschlag");
    eintragen(*d, p, gut);
    eintragen(*d, p, gut); // the same proposed file name
    eintragen(*d, p, gut); // and a third time
    Eintrag kurz;
    // The month has one digit, so this does not count as a valid date. The counterpart and title
    // stay empty, which makes this the one row missing from both of those counts.
    kurz.datum = QStringLiteral("2024-3-05");
    kurz.ortQuelle = QStringLiteral("umsortierung");
    eintragen(*d, p, kurz);
    // Excluded by the rule from now on, still in the quality report.
    Eintrag privat;
    // Has the right length and the hyphens in the right places but a letter in the month: not
    // valid either. Of the 5 waiting rows only the three copies of gut have a valid date.
    privat.datum = QStringLiteral("2024-0a-05");
    privat.gegenueber = QStringLiteral("Telekom");
    privat.titel = QStringLiteral("Rechnung");
    privat.altOrdner = QStringLiteral("privat");
    eintragen(*d, p, privat);
    // Excluded before, taken back now.
    Eintrag frei;
    // Its folder matches no rule, so the mark set here is removed at the start of the run. That is
    // the one document brought back, and it then counts as filed, beside the filed row from the
    // loop below.
    frei.status = QStringLiteral("erledigt");
    frei.ausgenommen = 1;
    eintragen(*d, p, frei);
    for (const char* status : {"neu", "laeuft", "zurueckgestellt", "dublette", "dublette", "aussortiert", "erledigt"}) {
        Eintrag e;
        e.status = QString::fromLatin1(status);
        eintragen(*d, p, e);
    }

    const QString kopf = QStringLiteral("Profil: Probe\n");
    // An argument the program does not know, placed before the switch, is passed over. The 5
    // waiting rows give 3 different file names, one for the three copies of gut and one each for
    // kurz and privat, so 5 - 3 = 2 are duplicates.
    erwarte(lauf({QStringLiteral("quillo-ignoriert"), QStringLiteral("--bericht")}),
            kopf + QStringLiteral("Ausnahmen: 1 ruhen jetzt, 1 zurückgeholt\n") + bestand(2, 4, 2, 1, 2, 1) +
                QStringLiteral("Güte der Vorschläge\n"
                               "  gültiges Datum  3 von 5\n"
                               "  Gegenüber       4 von 5\n"
                               "  Titel           4 von 5\n"
                               "  Umsortierung    1\n"
                               "  doppelte Namen  2\n"));
    // The rules changed nothing this time: no exclusion line. The list of
    // profiles is not written for a profile with branches.
    const QString zweiter = kopf + bestand(2, 4, 2, 1, 2, 1);
    // Only the beginning is compared: the stock-taking has to follow the profile line directly,
    // with no exclusion line between them.
    EXPECT_TRUE(lauf({QStringLiteral("--bericht")}).aus.startsWith(zweiter));
    EXPECT_EQ(testhilfe::lesen(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json"))), listeVorher);

    // Without a waiting document the quality report prints nothing.
    d->ausfuehren(QStringLiteral("UPDATE dokumente SET status='zurueckgestellt' WHERE status='bereit'"));
    // The update also moves the excluded row. Of the 1 + 5 = 6 deferred rows that one is left out
    // of the stock-taking, which gives 5.
    erwarte(lauf({QStringLiteral("--bericht")}), kopf + bestand(2, 0, 2, 5, 2, 1));
}

TEST_F(KommandozeileTest, StrukturWirdEingelesenUndGesichert)
{
    Profil p = probeprofil();
    p.zweige.clear();
    for (const char* ordner : {"Privat/Steuer/2023/Bank", "Privat/Steuer/2024/Kfz", "Privat/Verträge/Versicherung",
                               "Firma/Rechnungen/2024/Ausgang", "_Dubletten/Alt/X"})
        ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("Archiv/") + QString::fromUtf8(ordner))));
    Profil ohneZiel = probeprofil(QStringLiteral("Ohne Ziel"));
    ohneZiel.zweige.clear();
    ohneZiel.zielWurzel.clear();
    Profilspeicher::sichern({ohneZiel, p});

    erwarte(lauf({QStringLiteral("--bericht"), QStringLiteral("--profil"), QStringLiteral("Probe")}),
            QStringLiteral("Profil: Probe\nStruktur eingelesen: 2 Zweige, 4 Rubriken\n") + bestand(0, 0, 0, 0, 0, 0));
    const QList<Profil> liste = Profilspeicher::laden();
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste[0].name, QStringLiteral("Ohne Ziel"));
    EXPECT_TRUE(liste[0].zweige.isEmpty());
    EXPECT_EQ(liste[1].id, p.id);
    EXPECT_EQ(liste[1].zweige, Profil::struktureinlesen(p.zielWurzel, 2));
    EXPECT_EQ(liste[1].zweige.size(), 2);

    // Now the profile has branches: nothing is read again. Without a target
    // root nothing is read either.
    erwarte(lauf({QStringLiteral("--bericht"), QStringLiteral("--profil"), QStringLiteral("Probe")}),
            QStringLiteral("Profil: Probe\n") + bestand(0, 0, 0, 0, 0, 0));
    erwarte(lauf({QStringLiteral("--bericht")}), QStringLiteral("Profil: Ohne Ziel\n") + bestand(0, 0, 0, 0, 0, 0));

    // A root that does not exist reads nothing; the list is written all the same.
    Profil fort = probeprofil(QStringLiteral("Fort"));
    fort.zweige.clear();
    fort.zielWurzel = pfad(QStringLiteral("gibt es nicht"));
    Profilspeicher::sichern({fort});
    const QString listenDatei = QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json"));
    const QDateTime alt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile f(listenDatei);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(alt, QFileDevice::FileModificationTime));
    }
    erwarte(lauf({QStringLiteral("--gelernt")}),
            QStringLiteral("Profil: Fort\nStruktur eingelesen: 0 Zweige, 0 Rubriken\nNoch nichts gelernt.\n"));
    EXPECT_GT(QFileInfo(listenDatei).lastModified(), alt.addSecs(60));

    // The file system's root is no archive: nothing is read, the list stays
    // as it is, and the job still runs.
    Profil oben = probeprofil(QStringLiteral("Oben"));
    oben.zweige.clear();
    oben.zielWurzel = QStringLiteral("/");
    Profilspeicher::sichern({oben});
    const QByteArray listeVorher = testhilfe::lesen(listenDatei);
    erwarte(lauf({QStringLiteral("--gelernt")}),
            QStringLiteral("Profil: Oben\nStruktur nicht eingelesen: der Zielordner / ist die Wurzel des Dateisystems "
                           "oder liegt unter /proc, /sys oder /dev\nNoch nichts gelernt.\n"));
    EXPECT_EQ(testhilfe::lesen(listenDatei), listeVorher);
}

// Showing the learned places must not write anything; applying them changes the waiting rows that
// match a learned counterpart and have another place.
TEST_F(KommandozeileTest, GelerntZeigenUndAnwenden)
{
    Profil p = probeprofil();
    Profilspeicher::sichern({p});
    auto d = db(p);
    erwarte(lauf({QStringLiteral("--gelernt")}), QStringLiteral("Profil: Probe\nNoch nichts gelernt.\n"));
    // With nothing learned, applying still reports its count of 0.
    erwarte(lauf({QStringLiteral("--gelernt"), QStringLiteral("--anwenden")}),
            QStringLiteral("Profil: Probe\nNoch nichts gelernt.\n\nAuf die Warteschlange angewendet: 0 Dokumente\n"));

    // Three confirmations of one place, one of another.
    Eintrag telekom;
    // These two rows are already filed, so they serve only as the source of what is learned and
    // are not among the documents the memory is applied to.
    telekom.status = QStringLiteral("erledigt");
    telekom.gegenueber = QStringLiteral("Telekom Deutschland GmbH");
    telekom.zweig = QStringLiteral("Privat");
    telekom.ablage = QStringLiteral("Verträge");
    telekom.rubrik = QStringLiteral("Versicherung");
    const qint64 tid = eintragen(*d, p, telekom);
    Eintrag strom = telekom;
    strom.gegenueber = QStringLiteral("Stadtwerke Musterstadt");
    strom.rubrik = QStringLiteral("Strom");
    const qint64 sid = eintragen(*d, p, strom);
    const Lernspeicher lern(d);
    // Read back from the table, because merken() takes a Dokument built from a whole row and not
    // the values of an Eintrag.
    const Dokument tdok(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {tid}).front());
    const Dokument sdok(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {sid}).front());
    // Repeating the same document raises its count instead of adding an entry: four calls leave
    // two entries, printed as 3x and 1x.
    for (int i = 0; i < 3; ++i)
        lern.merken(tdok, QString());
    lern.merken(sdok, QString());
    ASSERT_EQ(lern.alle().size(), 2);

    // Waiting documents the memory would change.
    Eintrag wartet;
    // Spelled without the legal form, whereas the next one has a legal form its learned name
    // lacks. Both must still find their entry. The third counterpart was never learned, so 2 of
    // these 3 documents change.
    wartet.gegenueber = QStringLiteral("Telekom Deutschland");
    wartet.zweig = QStringLiteral("Privat");
    const qint64 w1 = eintragen(*d, p, wartet);
    wartet.gegenueber = QStringLiteral("Stadtwerke Musterstadt GmbH");
    eintragen(*d, p, wartet);
    wartet.gegenueber = QStringLiteral("Vodafone");
    eintragen(*d, p, wartet);
    const auto vorher = zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id"));

    const QString liste = QStringLiteral("Profil: Probe\nGelernte Zuordnungen, 2 Stück\n\n"
                                         "  3x  Telekom Deutschland GmbH\n"
                                         "        -> Privat / Verträge / Versicherung\n"
                                         "  1x  Stadtwerke Musterstadt\n"
                                         "        -> Privat / Verträge / Strom\n");
    erwarte(lauf({QStringLiteral("--gelernt")}), liste);
    EXPECT_EQ(zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), vorher);

    // "--gelernt" goes before every other job.
    erwarte(lauf({QStringLiteral("--selbsttest"), QStringLiteral("--anwenden"), QStringLiteral("--gelernt"),
                  QStringLiteral("--rechnungen")}),
            liste + QStringLiteral("\nAuf die Warteschlange angewendet: 2 Dokumente\n"));
    // The row had only a branch before. The category comes from the learned place, and the source
    // of the place changes from modell to gelernt.
    const Dokument geaendert(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {w1}).front());
    EXPECT_EQ(geaendert.rubrik, QStringLiteral("Versicherung"));
    EXPECT_EQ(geaendert.ortQuelle, QStringLiteral("gelernt"));
}

TEST_F(KommandozeileTest, RechnungenZeigenUndSchreiben)
{
    Profil p = probeprofil();
    Profil ohne = probeprofil(QStringLiteral("Ohne Anschrift"));
    ohne.eigeneAnschriften = {QStringLiteral("Erika")}; // too short to be an address
    p.eigeneAnschriften = {QStringLiteral("Erika Beispiel, Lindenweg 5, 12345 Musterdorf")};
    Profilspeicher::sichern({p, ohne});
    auto d = db(p);
    const QString ausgang = QStringLiteral("Erika Beispiel \u00b7 Lindenweg 5 \u00b7 12345 Musterdorf\nRechnung Nr. 7");
    const QString eingang = QStringLiteral("Stadtwerke\nErika Beispiel\nLindenweg 5\n12345 Musterdorf\nRechnung");

    Eintrag e;
    e.rubrik = p.rubrikEingang;
    e.text = ausgang; // sent by the owner: outgoing
    e.konfidenz = 0.5;
    const qint64 nachAusgang = eintragen(*d, p, e);
    e.status = QStringLiteral("zurueckgestellt");
    e.rubrik = p.rubrikAusgang;
    e.text = eingang; // received: incoming
    e.konfidenz = 0.95;
    const qint64 nachEingang = eintragen(*d, p, e);
    e.status = QStringLiteral("bereit");
    e.rubrik = p.rubrikEingang; // already right
    eintragen(*d, p, e);
    e.rubrik = QStringLiteral("eingangsrechnungen"); // other letter case: no invoice category
    e.text = ausgang;
    eintragen(*d, p, e);
    e.rubrik = p.rubrikEingang;
    e.text.reset(); // without a stored text
    eintragen(*d, p, e);
    e.text = ausgang;
    e.status = QStringLiteral("erledigt"); // no longer waiting
    eintragen(*d, p, e);
    const auto vorher = zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id"));

    const QString zahlen = QStringLiteral("Profil: Probe\nRichtungsregel fuer Rechnungen\n"
                                          "  betrachtete Dokumente   4\n"
                                          "  mit Rechnungsrubrik     3\n"
                                          "  berichtigt              2\n"
                                          "    nach Ausgangsrechnungen  1\n"
                                          "    nach Eingangsrechnungen  1\n");
    erwarte(lauf({QStringLiteral("--rechnungen"), QStringLiteral("--analyse")}),
            zahlen + QStringLiteral("Nur gezeigt. Mit --anwenden wird es geschrieben.\n"));
    EXPECT_EQ(zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), vorher);

    erwarte(lauf({QStringLiteral("--anwenden"), QStringLiteral("--rechnungen"), QStringLiteral("--selbsttest")}),
            zahlen + QStringLiteral("Geschrieben.\n"));
    const auto zeile = [&](qint64 id) {
        return Dokument(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id}).front());
    };
    EXPECT_EQ(zeile(nachAusgang).rubrik, p.rubrikAusgang);
    EXPECT_DOUBLE_EQ(zeile(nachAusgang).konfidenz, 0.9);
    EXPECT_EQ(zeile(nachEingang).rubrik, p.rubrikEingang);
    EXPECT_DOUBLE_EQ(zeile(nachEingang).konfidenz, 0.95);

    erwarte(lauf({QStringLiteral("--rechnungen"), QStringLiteral("--profil"), QStringLiteral("Ohne Anschrift")}),
            QStringLiteral("Profil: Ohne Anschrift\nIm Profil ist keine eigene Anschrift hinterlegt.\n"));

    // A correction the database refuses is not reported as written.
    ASSERT_EQ(d->ausfuehren(QStringLiteral("UPDATE dokumente SET rubrik=? WHERE id=?"), {p.rubrikEingang, nachAusgang}),
              0);
    ASSERT_EQ(d->ausfuehren(QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE OF rubrik ON dokumente "
                                           "BEGIN SELECT RAISE(ABORT, 'nein'); END")),
              0);
    erwarte(lauf({QStringLiteral("--rechnungen"), QStringLiteral("--anwenden")}),
            QStringLiteral("Profil: Probe\nRichtungsregel fuer Rechnungen\n"
                           "  betrachtete Dokumente   4\n"
                           "  mit Rechnungsrubrik     3\n"
                           "  berichtigt              1\n"
                           "    nach Ausgangsrechnungen  1\n"
                           "    nach Eingangsrechnungen  0\n"
                           "Nicht geschrieben: 1 Dokumente (") +
                Datenbank::grund(SQLITE_CONSTRAINT) + QStringLiteral(")\n"));
    EXPECT_EQ(zeile(nachAusgang).rubrik, p.rubrikEingang);
}

TEST_F(KommandozeileTest, RechnungenErkennenRubrikenInJederNormalform)
{
    // Invoice categories with umlauts, stored in decomposed form (as a name
    // taken from a folder listing may be): still invoice categories.
    Profil p = probeprofil();
    p.rubrikAusgang = QStringLiteral("Ausgänge");
    p.rubrikEingang = QStringLiteral("Eingänge");
    p.eigeneAnschriften = {QStringLiteral("Erika Beispiel, Lindenweg 5, 12345 Musterdorf")};
    Profilspeicher::sichern({p});
    auto d = db(p);
    Eintrag e;
    e.text = QStringLiteral("Erika Beispiel \u00b7 Lindenweg 5 \u00b7 12345 Musterdorf\nRechnung Nr. 7");
    e.rubrik = QStringLiteral("Einga\u0308nge");
    // Both rows have the same text, sent by the owner. So this one has to become outgoing, while
    // the next is right already, provided its spelling is recognised.
    const qint64 falsch = eintragen(*d, p, e);
    e.rubrik = QStringLiteral("Ausga\u0308nge"); // already right
    const qint64 richtig = eintragen(*d, p, e);

    erwarte(lauf({QStringLiteral("--rechnungen"), QStringLiteral("--anwenden")}),
            QStringLiteral("Profil: Probe\nRichtungsregel fuer Rechnungen\n"
                           "  betrachtete Dokumente   2\n"
                           "  mit Rechnungsrubrik     2\n"
                           "  berichtigt              1\n"
                           "    nach Ausgänge  1\n"
                           "    nach Eingänge  0\n"
                           "Geschrieben.\n"));
    const auto rubrik = [&](qint64 id) {
        return d->abfragen(QStringLiteral("SELECT rubrik FROM dokumente WHERE id=?"), {id})
            .front()
            .text(QStringLiteral("rubrik"));
    };
    // The corrected row gets the spelling of the profile, in composed form.
    EXPECT_EQ(rubrik(falsch), QStringLiteral("Ausgänge"));
    // The row that was right is not written, so its decomposed spelling stays. Comparing the two
    // forms alike must not turn into rewriting them.
    EXPECT_EQ(rubrik(richtig), QStringLiteral("Ausga\u0308nge"));
}

// The learned-memory and exclusion sections of a passing self-test.
QString pruefzeilen()
{
    // The order is that of the program's checks. The expected output is compared as a whole, so a
    // check that is added, renamed or moved there has to be changed here too.
    const char* gedaechtnis[] = {
        "Rechtsform wird abgestreift", "Umlaute vereinheitlicht", "Kurzform trifft Langform",
        "fremde Gegenseiten bleiben getrennt", "eine Zuordnung gemerkt", "Schreibvariante findet die Zuordnung wieder",
        "fremde Gegenseite findet nichts", "zweite Bestätigung wird gezählt", "Schreibweise wird mitgespeichert",
        "kurze Schreibweise wird ergänzt", "Rechtsform wird vereinheitlicht", "längere Schreibweise wird nicht verkürzt",
        "fremder Name wird nicht überschrieben", "gleicher Name löst keine Änderung aus", "Namensgleichung gemerkt",
        "alter Name führt zum neuen", "Rechtsform stört die Gleichung nicht",
        "maßgeblicher Name löst keine weitere Änderung aus", "fremde Bank bleibt unberührt",
        "wiederholte Gleichung wird gezählt", "Gedächtnis lässt sich leeren"};
    const char* ausnahmen[] = {"leere Regel verworfen, 3 übrig",
                               "bloßer Name trifft überall",
                               "derselbe Name trifft auch an zweiter Stelle",
                               "Pfadregel trifft ihren Ort",
                               "Pfadregel trifft nicht den gleichnamigen Ordner anderswo",
                               "Schrägstriche am Rand werden abgestreift",
                               "bloßer Name trifft auch im Dateinamen",
                               "unbeteiligte Datei bleibt drin",
                               "Pfadregel wird als Pfad erkannt",
                               "Ordnerwahl liefert den Zwischenpfad",
                               "Herkunftsordner selbst ergibt keine Regel",
                               "Ordner außerhalb fällt auf den bloßen Namen zurück"};
    QString s = QStringLiteral("\n=== Gedächtnis\n");
    // The literals hold umlauts as UTF-8 bytes, so they need fromUtf8(); fromLatin1() would turn
    // each umlaut into two characters.
    for (const char* t : gedaechtnis)
        s += QStringLiteral("  ok    ") + QString::fromUtf8(t) + u'\n';
    s += QStringLiteral("\n=== Ausnahmen\n");
    for (const char* t : ausnahmen)
        s += QStringLiteral("  ok    ") + QString::fromUtf8(t) + u'\n';
    return s;
}

// The command line's line after a clean-up that rolled back n movements.
QString aufgeraeumt(int n, bool wiederhergestellt = true)
{
    return QStringLiteral("Reste eines Selbsttests aufgeräumt: %1 Bewegungen zurückgedreht").arg(n) +
           (wiederhergestellt ? QStringLiteral(", Gedächtnis und Vorschläge wiederhergestellt\n") : QStringLiteral("\n"));
}

// A passing filing block of n documents, `links` more left out.
// Both filing blocks refused for want of the mark.
QString ohneMarke(const QString& grund)
{
    const QString text = QStringLiteral("Sicherung fehlt, Block nicht durchgelaufen: ") + grund;
    return QStringLiteral("\n=== Betriebsart Verschieben\n  FEHLER ") + text +
           QStringLiteral("\n\n=== Betriebsart Kopieren\n  FEHLER ") + text +
           QStringLiteral("\n\nSelbsttest mit 2 Fehlern: ") + text + QStringLiteral("; ") + text + u'\n';
}

QString block(bool kopieren, int n, int links = 0)
{
    const QString z = QString::number(n);
    return QStringLiteral("\n=== Betriebsart ") + (kopieren ? QStringLiteral("Kopieren") : QStringLiteral("Verschieben")) +
           (links > 0 ? QStringLiteral("\n  ausgelassen: %1 Dokumente mit symbolischer Verknüpfung als Quelle").arg(links)
                      : QString()) +
           QStringLiteral("\n  ok    ") + z + QStringLiteral(" von ") + z +
           QStringLiteral(" übernommen\n  ok    alle Ziele liegen auf der Platte\n") +
           (kopieren ? QStringLiteral("  ok    Originale blieben liegen\n") : QStringLiteral("  ok    Originale sind fort\n")) +
           QStringLiteral("  ok    Protokoll hat ") + z +
           QStringLiteral(" Einträge\n  ok    Betriebsart steht im Protokoll\n  ok    Kopfzeile stimmt\n  ok    ") + z +
           QStringLiteral(" von ") + z +
           QStringLiteral(" zurückgedreht\n  ok    Rückabwicklung ohne Fehler\n"
                          "  ok    alle Dateien wieder am Ausgangsort\n"
                          "  ok    am Zielort ist nichts liegen geblieben\n  ok    ") +
           QString::number(n + links) + QStringLiteral(" Dokumente stehen wieder zur Prüfung\n");
}

// The files below a folder as sorted relative paths. Sorting is needed because QDirIterator
// promises no order. Hidden files are included so that leftovers show up too, but folders are not
// listed: an empty folder that remains makes no difference to the comparison.
QStringList dateienUnter(const QString& ordner)
{
    QStringList liste;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        liste.push_back(QDir(ordner).relativeFilePath(it.next()));
    liste.sort();
    return liste;
}

// A trial profile for the self-test and everything a self-test must leave
// as it found it.
struct Probe {
    Profil p;
    std::shared_ptr<Datenbank> d;
    std::vector<QHash<QString, Datenbank::Wert>> dokumente, gelernt, namen;
    QStringList eingang;
    QString verknuepfung; // the source entry that is a symbolic link
    QString echt;         // the file it leads to, outside the source
};

class SelbsttestTest : public KommandozeileTest {
protected:
    // Two documents to file (one in a subfolder), a deferred one with the
    // name the self-test's equation is about, a waiting one whose source
    // entry is a symbolic link, and learned entries of the profile's own.
    // Each profile has its folders below `name`; the list holds it alone.
    Probe probe(const QString& name = QStringLiteral("Probe"))
    {
        Probe x;
        x.p = probeprofil(name);
        x.p.quelle = pfad(name + QStringLiteral("/Eingang"));
        x.p.zielWurzel = pfad(name + QStringLiteral("/Archiv"));
        Profilspeicher::sichern({x.p});
        x.d = db(x.p);
        EXPECT_TRUE(testhilfe::schreiben(x.p.quelle + QStringLiteral("/a.pdf"), "%PDF a"));
        EXPECT_TRUE(testhilfe::schreiben(x.p.quelle + QStringLiteral("/unter/b.pdf"), "%PDF b"));
        EXPECT_TRUE(testhilfe::schreiben(x.p.quelle + QStringLiteral("/c.pdf"), "%PDF c"));
        EXPECT_TRUE(QDir().mkpath(x.p.zielWurzel + QStringLiteral("/Privat/Verträge/Strom")));
        x.echt = pfad(name + QStringLiteral("/Anderswo/echt.pdf"));
        x.verknuepfung = x.p.quelle + QStringLiteral("/d.pdf");
        EXPECT_TRUE(testhilfe::schreiben(x.echt, "%PDF d"));
        EXPECT_TRUE(QFile::link(x.echt, x.verknuepfung));

        Eintrag a;
        a.datei = QStringLiteral("a.pdf");
        a.datum = QStringLiteral("2024-01-02");
        a.gegenueber = QStringLiteral("Stadtwerke Musterstadt");
        a.titel = QStringLiteral("Abschlag");
        a.zweig = QStringLiteral("Privat");
        a.ablage = QStringLiteral("Verträge");
        a.rubrik = QStringLiteral("Strom");
        eintragen(*x.d, x.p, a);
        // Accepting the first teaches a place that would reach this one.
        Eintrag b = a;
        b.datei = QStringLiteral("b.pdf");
        b.altOrdner = QStringLiteral("unter");
        b.gegenueber = QStringLiteral("Stadtwerke Musterstadt GmbH");
        b.titel = QStringLiteral("Vertrag");
        b.rubrik = QStringLiteral("Versicherung");
        eintragen(*x.d, x.p, b);
        // Deferred, with the name the self-test's equation is about.
        Eintrag c = a;
        c.datei = QStringLiteral("c.pdf");
        c.status = QStringLiteral("zurueckgestellt");
        c.gegenueber = QStringLiteral("UniCredit Bank AG");
        eintragen(*x.d, x.p, c);
        Eintrag verknuepft = a;
        verknuepft.datei = QStringLiteral("d.pdf");
        eintragen(*x.d, x.p, verknuepft);
        // What the profile has learned before.
        x.d->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                       "VALUES ('vodafone', 'Vodafone', 'Privat', 'Verträge', 'Versicherung', 3, "
                                       "'2024-01-01T00:00:00Z')"));
        x.d->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl, zeit) VALUES ('alte bank', 'Neue Bank', "
                                       "2, '2024-01-01T00:00:00Z')"));

        x.dokumente = zeilenAus(*x.d, QStringLiteral("SELECT * FROM dokumente ORDER BY id"));
        x.gelernt = zeilenAus(*x.d, QStringLiteral("SELECT * FROM gelernt ORDER BY schluessel"));
        x.namen = zeilenAus(*x.d, QStringLiteral("SELECT * FROM namen ORDER BY von"));
        x.eingang = dateienUnter(x.p.quelle);
        return x;
    }

    // Files, rows, learned memory and proposals as before; every movement
    // undone, the link still a link, no protocol file and no mark left.
    void wieVorher(const Probe& x)
    {
        EXPECT_EQ(dateienUnter(x.p.quelle), x.eingang);
        EXPECT_EQ(dateienUnter(x.p.zielWurzel), QStringList());
        EXPECT_EQ(zeilenAus(*x.d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), x.dokumente);
        EXPECT_EQ(zeilenAus(*x.d, QStringLiteral("SELECT * FROM gelernt ORDER BY schluessel")), x.gelernt);
        EXPECT_EQ(zeilenAus(*x.d, QStringLiteral("SELECT * FROM namen ORDER BY von")), x.namen);
        EXPECT_TRUE(QFileInfo(x.verknuepfung).isSymLink());
        EXPECT_EQ(QFileInfo(x.verknuepfung).symLinkTarget(), x.echt);
        EXPECT_EQ(testhilfe::lesen(x.echt), QByteArray("%PDF d"));
        EXPECT_EQ(anzahl(x, "SELECT COUNT(*) n FROM protokoll WHERE rueckgaengig=0"), 0);
        EXPECT_EQ(anzahl(x, "SELECT COUNT(*) n FROM selbsttest"), 0);
    }

    // The self-test of this test's program folder in a child, up to the
    // `nummer`-th time of `schritt` (see schrittBeobachter).
    static void kindStarten(QProcess& prozess, const char* schritt, int nummer, const char* tat,
                            const QString& ordner = QString());
    static Ergebnis kind(const char* schritt, int nummer, const char* tat = "toeten",
                         const QString& ordner = QString());

    static qint64 anzahl(const Probe& x, const char* sql)
    {
        return x.d->abfragen(QString::fromUtf8(sql)).front().ganz(QStringLiteral("n"));
    }
};

TEST_F(SelbsttestTest, LaesstAllesWieEsWar)
{
    const Probe x = probe();
    // The link is left out of both blocks and counted.
    erwarte(lauf({QStringLiteral("--analyse"), QStringLiteral("--selbsttest")}),
            QStringLiteral("Profil: Probe\n") + pruefzeilen() + block(false, 2, 1) + block(true, 2, 1) +
                QStringLiteral("\nSelbsttest bestanden\n"));
    wieVorher(x);
    // Four movements, all undone.
    EXPECT_EQ(anzahl(x, "SELECT COUNT(*) n FROM protokoll WHERE rueckgaengig=1"), 4);
}

// What the blocks' rollback could not take back is never filed: a document
// filed into an archive folder that is a link to elsewhere, one whose
// source folder is such a link, and one whose file lies at its filing place
// already. Each is left out and counted, and the self-test passes.
TEST_F(SelbsttestTest, LaesstAusWasDieRueckabwicklungNichtZuruecknimmt)
{
    Probe x = probe();
    // A branch whose folder in the archive leads elsewhere.
    x.p.zweige.push_back(
        Zweig{QStringLiteral("Extern"), {Ablageart{QStringLiteral("Ordner"), false, {QStringLiteral("Belege")}}}});
    Profilspeicher::sichern({x.p});
    const QString platte = pfad(QStringLiteral("Probe/Platte"));
    ASSERT_TRUE(QDir().mkpath(platte + QStringLiteral("/Ordner/Belege")));
    ASSERT_TRUE(QFile::link(platte, x.p.zielWurzel + QStringLiteral("/Extern")));
    Eintrag extern_;
    extern_.datei = QStringLiteral("e.pdf");
    extern_.datum = QStringLiteral("2024-03-01");
    extern_.gegenueber = QStringLiteral("Verein");
    extern_.titel = QStringLiteral("Beitrag");
    extern_.zweig = QStringLiteral("Extern");
    extern_.ablage = QStringLiteral("Ordner");
    extern_.rubrik = QStringLiteral("Belege");
    ASSERT_TRUE(testhilfe::schreiben(x.p.quelle + QStringLiteral("/e.pdf"), "%PDF e"));
    eintragen(*x.d, x.p, extern_);
    // A source folder that is a link to elsewhere.
    const QString anderswo = pfad(QStringLiteral("Probe/Anderswo/ordner"));
    ASSERT_TRUE(testhilfe::schreiben(anderswo + QStringLiteral("/f.pdf"), "%PDF f"));
    ASSERT_TRUE(QFile::link(anderswo, x.p.quelle + QStringLiteral("/verlinkt")));
    Eintrag verlinkt = extern_;
    verlinkt.datei = QStringLiteral("f.pdf");
    verlinkt.altOrdner = QStringLiteral("verlinkt");
    verlinkt.zweig = QStringLiteral("Privat");
    verlinkt.ablage = QStringLiteral("Verträge");
    verlinkt.rubrik = QStringLiteral("Strom");
    eintragen(*x.d, x.p, verlinkt);
    // A file at the place filing gives it.
    const QString amPlatz =
        x.p.zielWurzel + QStringLiteral("/Privat/Verträge/Strom/2024-03-02 Finanzamt - Bescheid.pdf");
    ASSERT_TRUE(testhilfe::schreiben(amPlatz, "%PDF g"));
    ASSERT_EQ(x.d->ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad, dateiname, alt_ordner, status, datum, "
                                             "gegenueber, titel, zweig, ablage, rubrik) "
                                             "VALUES (?,?,'','bereit','2024-03-02','Finanzamt','Bescheid','Privat',"
                                             "'Verträge','Strom')"),
                              {amPlatz, Dateien::letzterTeil(amPlatz)}),
              0);
    const auto dokumente = zeilenAus(*x.d, QStringLiteral("SELECT * FROM dokumente ORDER BY id"));
    const QStringList archiv = dateienUnter(x.p.zielWurzel);

    const QString aus = lauf({QStringLiteral("--selbsttest")}).aus;
    for (const char* zeile : {"  ausgelassen: 1 Dokumente mit symbolischer Verknüpfung als Quelle\n",
                              "  ausgelassen: 2 Dokumente, deren Quelle oder Ziel außerhalb der Ordner des Profils "
                              "liegt\n",
                              "  ausgelassen: 1 Dokumente, die schon an ihrem Ablageort liegen\n",
                              "  ok    2 von 2 übernommen\n", "  ok    6 Dokumente stehen wieder zur Prüfung\n"})
        EXPECT_EQ(aus.count(QString::fromUtf8(zeile)), 2) << zeile << "\n" << aus.toStdString();
    EXPECT_TRUE(aus.endsWith(QStringLiteral("\nSelbsttest bestanden\n"))) << aus.toStdString();

    EXPECT_EQ(zeilenAus(*x.d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), dokumente);
    EXPECT_EQ(dateienUnter(x.p.zielWurzel), archiv);
    EXPECT_EQ(dateienUnter(platte), QStringList());
    EXPECT_EQ(testhilfe::lesen(anderswo + QStringLiteral("/f.pdf")), QByteArray("%PDF f"));
    EXPECT_EQ(testhilfe::lesen(x.p.quelle + QStringLiteral("/e.pdf")), QByteArray("%PDF e"));
    EXPECT_EQ(testhilfe::lesen(amPlatz), QByteArray("%PDF g"));
    EXPECT_EQ(anzahl(x, "SELECT COUNT(*) n FROM protokoll WHERE rueckgaengig=0"), 0);
    EXPECT_EQ(anzahl(x, "SELECT COUNT(*) n FROM selbsttest"), 0);
}

int schritteGesehen = 0;

// The child's observer of the self-test's steps. At the chosen one, as
// QUILLO_TEST_TAT says, it dies ("toeten", SIGKILL), stops ("anhalten",
// SIGSTOP), or makes each protocol file in the folder QUILLO_TEST_ORDNER a
// mount point of itself, which no one can remove ("festhalten").
void schrittBeobachter(const char* schritt)
{
    static const QByteArray halt = qgetenv("QUILLO_TEST_SCHRITT");
    static const int nummer = qEnvironmentVariableIntValue("QUILLO_TEST_SCHRITT_NR");
    static const QByteArray tat = qgetenv("QUILLO_TEST_TAT");
    if (halt != schritt || ++schritteGesehen != nummer)
        return;
    if (tat == "toeten")
        std::raise(SIGKILL);
    if (tat == "anhalten")
        std::raise(SIGSTOP);
    if (tat != "festhalten")
        return;
    for (const QFileInfo& f :
         QDir(qEnvironmentVariable("QUILLO_TEST_ORDNER")).entryInfoList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        const QByteArray name = QFile::encodeName(f.filePath());
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0) {
            std::printf("KEIN MOUNT\n");
            std::fflush(stdout);
            std::_Exit(3);
        }
    }
}

// Runs only as the child of the tests below: the command line's self-test
// on the program folder of the parent, up to the chosen step.
TEST(SelbsttestKind, DISABLED_LaeuftBisZumSchritt)
{
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, qgetenv((QByteArray("QUILLO_TEST_") + name).constData()));
    // Mounts of its own, gone with the process.
    if (qgetenv("QUILLO_TEST_TAT") == "festhalten") {
        ASSERT_TRUE(::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            << "KEIN NAMENSRAUM";
    }
    Kommandozeile::fuerTestsSelbsttestSchritte(schrittBeobachter);
    Kommandozeile::laufen({QStringLiteral("quillo"), QStringLiteral("--selbsttest")});
    std::fflush(stdout);
}

void SelbsttestTest::kindStarten(QProcess& prozess, const char* schritt, int nummer, const char* tat,
                                 const QString& ordner)
{
    testhilfe::kindStarten(prozess, QStringLiteral("SelbsttestKind.DISABLED_LaeuftBisZumSchritt"),
                           {{QStringLiteral("QUILLO_TEST_HOME"), qEnvironmentVariable("HOME")},
                            {QStringLiteral("QUILLO_TEST_XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME")},
                            {QStringLiteral("QUILLO_TEST_XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")},
                            {QStringLiteral("QUILLO_TEST_SCHRITT"), QString::fromLatin1(schritt)},
                            {QStringLiteral("QUILLO_TEST_SCHRITT_NR"), QString::number(nummer)},
                            {QStringLiteral("QUILLO_TEST_TAT"), QString::fromLatin1(tat)},
                            {QStringLiteral("QUILLO_TEST_ORDNER"), ordner}});
}

Ergebnis SelbsttestTest::kind(const char* schritt, int nummer, const char* tat, const QString& ordner)
{
    QProcess prozess;
    kindStarten(prozess, schritt, nummer, tat, ordner);
    Ergebnis e;
    if (!prozess.waitForFinished(120000)) {
        prozess.kill();
        prozess.waitForFinished();
        return e;
    }
    e.aus = QString::fromUtf8(prozess.readAll());
    e.status = prozess.exitCode();
    e.normalBeendet = prozess.exitStatus() == QProcess::NormalExit;
    return e;
}

// A self-test killed at any of its steps leaves its mark: the next start,
// in any mode or in the window, rolls its filings back, writes its backup
// back and says so, before anything reads the documents.
TEST_F(SelbsttestTest, AbgebrochenWirdBeimNaechstenStartZurueckgenommen)
{
    enum class Start { bericht, selbsttest, fenster };
    const struct {
        const char* wo;
        const char* schritt;
        int nummer;
        Start start;
        int zurueckgedreht; // -1: the self-test had cleaned up itself
    } faelle[] = {
        {"after the mark, before any filing", "gesichert", 1, Start::bericht, 0},
        {"after the move block's protocol file was made", "angelegt", 1, Start::bericht, 0},
        {"after the first accept", "uebernommen", 1, Start::bericht, 1},
        {"after the move block's filings", "uebernommen", 2, Start::fenster, 2},
        {"after the move block's rollback", "zurueckgedreht", 1, Start::bericht, 0},
        {"after the move block's protocol went", "abgeschlossen", 1, Start::fenster, 0},
        {"after the copy block's protocol file was made", "angelegt", 2, Start::fenster, 0},
        {"after the first copy", "uebernommen", 3, Start::bericht, 1},
        {"after the copy block's filings", "uebernommen", 4, Start::selbsttest, 2},
        {"after the copy block's rollback", "zurueckgedreht", 2, Start::fenster, 0},
        {"after the backup was written back", "wiederhergestellt", 1, Start::bericht, -1},
    };
    int lauf_ = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wo);
        const Probe x = probe(QStringLiteral("Probe%1").arg(++lauf_));
        const Ergebnis gestorben = kind(f.schritt, f.nummer);
        ASSERT_FALSE(gestorben.normalBeendet) << gestorben.aus.toStdString();

        const QString zeile = f.zurueckgedreht < 0 ? QString() : aufgeraeumt(f.zurueckgedreht);
        switch (f.start) {
        case Start::bericht:
            berichtBeginntMit(x.p.name, zeile);
            break;
        case Start::selbsttest:
            erwarte(lauf({QStringLiteral("--selbsttest")}),
                    QStringLiteral("Profil: ") + x.p.name + u'\n' + zeile + pruefzeilen() + block(false, 2, 1) +
                        block(true, 2, 1) + QStringLiteral("\nSelbsttest bestanden\n"));
            break;
        case Start::fenster: {
            Zustand z;
            z.setAktiv(x.p);
            EXPECT_EQ(z.hinweis(),
                      QStringLiteral("Reste eines Selbsttests wurden aufgeräumt. Zurückgedrehte Bewegungen: %1.")
                          .arg(f.zurueckgedreht));
            // Counts and the document under review come after the clean-up.
            EXPECT_EQ(z.zaehlwerk().bereit, 3);
            ASSERT_TRUE(z.aktuelles());
            EXPECT_EQ(z.aktuelles()->pfad, x.p.quelle + QStringLiteral("/a.pdf"));
            EXPECT_TRUE(testhilfe::warten([&] { return !z.ausnahmenLaufen(); }));
            break;
        }
        }
        wieVorher(x);
    }
}

// An opening while the self-test runs leaves its mark alone: the self-test
// cleans up itself, or, when it dies, the next opening after it.
TEST_F(SelbsttestTest, LaufenderSelbsttestBleibtUnberuehrt)
{
    const Probe x = probe();
    QProcess prozess;
    kindStarten(prozess, "uebernommen", 2, "anhalten");
    ASSERT_TRUE(prozess.waitForStarted());
    const qint64 pid = prozess.processId();
    ASSERT_GT(pid, 0);
    // Stopped (state T) after the move block's filings.
    const auto angehalten = [pid] {
        const QByteArray stat = testhilfe::lesen(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype klammer = stat.lastIndexOf(')');
        return klammer > 0 && stat.mid(klammer + 2, 1) == "T";
    };
    ASSERT_TRUE(testhilfe::warten(angehalten, 60000));
    const QStringList abgelegt = dateienUnter(x.p.zielWurzel);
    ASSERT_EQ(abgelegt.size(), 3) << abgelegt.join(u' ').toStdString(); // two files and the protocol

    berichtBeginntMit(x.p.name, QString());
    // A second self-test meanwhile files nothing.
    erwarte(lauf({QStringLiteral("--selbsttest")}),
            QStringLiteral("Profil: Probe\n") + pruefzeilen() +
                ohneMarke(QStringLiteral("ein anderer Selbsttest läuft auf diesem Profil")));
    EXPECT_EQ(dateienUnter(x.p.zielWurzel), abgelegt);

    // Killed while stopped (its pid checked first: the child still runs).
    ASSERT_TRUE(testhilfe::signalAnKind(prozess, pid, SIGKILL));
    ASSERT_TRUE(prozess.waitForFinished(60000));
    berichtBeginntMit(x.p.name, aufgeraeumt(2));
    wieVorher(x);
}

// A restore the database refuses is named and fails the verdict; the mark
// stays, and the next start writes the backup back.
TEST_F(SelbsttestTest, VerweigerteWiederherstellungWirdGemeldet)
{
    const Probe x = probe();
    ASSERT_EQ(x.d->ausfuehren(QStringLiteral(
                  "CREATE TRIGGER gesperrt BEFORE DELETE ON gelernt BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")),
              0);
    const QString grund = QStringLiteral("Gedächtnis und Vorschläge nicht wiederhergestellt: Die Datenbank lässt sich "
                                         "nicht schreiben (constraint failed)");
    erwarte(lauf({QStringLiteral("--selbsttest")}),
            QStringLiteral("Profil: Probe\n") + pruefzeilen() + block(false, 2, 1) + block(true, 2, 1) +
                QStringLiteral("  FEHLER ") + grund + QStringLiteral("\n\nSelbsttest mit 1 Fehlern: ") + grund + u'\n');
    // The test's entries and what they taught the link's document are there.
    EXPECT_NE(zeilenAus(*x.d, QStringLiteral("SELECT * FROM gelernt ORDER BY schluessel")), x.gelernt);
    EXPECT_NE(zeilenAus(*x.d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), x.dokumente);

    // Each start tries again; a new self-test meanwhile files nothing, so
    // its backup never takes the test's entries for the profile's own.
    erwarte(lauf({QStringLiteral("--selbsttest")}),
            QStringLiteral("Profil: Probe\nReste eines Selbsttests nicht ganz aufgeräumt: 0 Bewegungen zurückgedreht; "
                           "übrig: ") +
                grund + u'\n' + pruefzeilen() +
                ohneMarke(QStringLiteral("die Sicherung eines früheren Selbsttests ist noch nicht zurückgeschrieben")));

    ASSERT_EQ(x.d->ausfuehren(QStringLiteral("DROP TRIGGER gesperrt")), 0);
    berichtBeginntMit(x.p.name, aufgeraeumt(0));
    wieVorher(x);
}

// A protocol file that cannot be removed is named and fails the verdict; the
// next start removes it.
// A self-test killed while its protocol file, marked before, was being made
// leaves it empty or with its header alone: the next start removes file and
// mark and finds nothing left.
TEST_F(SelbsttestTest, UnfertigesProtokollGehtOhneRest)
{
    for (const bool mitKopf : {false, true}) {
        SCOPED_TRACE(mitKopf ? "header alone" : "empty");
        const Probe x = probe(mitKopf ? QStringLiteral("MitKopf") : QStringLiteral("Leer"));
        const QString ordner = x.p.zielWurzel + QStringLiteral("/_Protokolle");
        QString datei = ordner + QStringLiteral("/Protokoll 2024-01-02 030405.jsonl");
        if (mitKopf) {
            const auto buch = Protokollbuch::anlegen(ordner, x.p);
            ASSERT_TRUE(buch);
            datei = buch->datei();
        } else {
            ASSERT_TRUE(testhilfe::schreiben(datei, ""));
        }
        ASSERT_EQ(Selbsttestspur::vormerken(x.d, datei), QString());
        berichtBeginntMit(x.p.name, aufgeraeumt(0, false));
        wieVorher(x);
    }
}

TEST_F(SelbsttestTest, ProtokollDasBleibtWirdGenannt)
{
    const Probe x = probe();
    const QString ordner = x.p.zielWurzel + QStringLiteral("/_Protokolle");
    const Ergebnis e = kind("zurueckgedreht", 1, "festhalten", ordner);
    if (e.aus.contains(QStringLiteral("KEIN NAMENSRAUM")) || e.aus.contains(QStringLiteral("KEIN MOUNT")))
        GTEST_SKIP() << "no mount namespace of its own here (needs root)";
    ASSERT_TRUE(e.normalBeendet) << e.aus.toStdString();
    const QStringList bleibt = QDir(ordner).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    ASSERT_EQ(bleibt.size(), 1) << e.aus.toStdString();
    const QString grund = QStringLiteral("Protokoll lässt sich nicht entfernen: ") + ordner + u'/' + bleibt[0] +
                          QStringLiteral(" (Device or resource busy)");
    EXPECT_TRUE(e.aus.contains(QStringLiteral("Profil: Probe\n") + pruefzeilen() + block(false, 2, 1) +
                               QStringLiteral("  FEHLER ") + grund + u'\n' + block(true, 2, 1) +
                               QStringLiteral("\nSelbsttest mit 1 Fehlern: ") + grund + u'\n'))
        << e.aus.toStdString();

    // The backup was written back already; the next start removes the file.
    berichtBeginntMit(x.p.name, aufgeraeumt(0, false));
    wieVorher(x);
}

// A document whose file lies outside the source folder (its row kept from
// before the source was changed) is left out: the rollback would not take it
// back. Such a filing, as an earlier self-test left it behind, is named at
// every start, and the protocol file, the one record of where the file went,
// stays.
TEST_F(KommandozeileTest, SelbsttestBehaeltDasProtokollNachUnvollstaendigemZurueckdrehen)
{
    Profil p = probeprofil();
    Profilspeicher::sichern({p});
    auto d = db(p);
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("Eingang/a.pdf")), "%PDF a"));
    Eintrag a;
    a.datei = QStringLiteral("a.pdf");
    a.datum = QStringLiteral("2024-01-02");
    a.gegenueber = QStringLiteral("Stadtwerke Musterstadt");
    a.titel = QStringLiteral("Abschlag");
    eintragen(*d, p, a);
    const QString draussen = pfad(QStringLiteral("Alt/b.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(draussen, "%PDF b"));
    ASSERT_EQ(d->ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad, dateiname, status, datum, gegenueber, titel) "
                                           "VALUES (?,?,'bereit','2024-01-03','Finanzamt','Bescheid')"),
                            {draussen, QStringLiteral("b.pdf")}),
              0);
    const qint64 b = d->abfragen(QStringLiteral("SELECT id FROM dokumente WHERE pfad=?"), {draussen})
                         .front()
                         .ganz(QStringLiteral("id"));

    const QString ausgabe = lauf({QStringLiteral("--selbsttest")}).aus;
    EXPECT_EQ(ausgabe.count(QStringLiteral("  ausgelassen: 1 Dokumente, deren Quelle oder Ziel außerhalb der Ordner "
                                           "des Profils liegt\n")),
              2)
        << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.endsWith(QStringLiteral("\nSelbsttest bestanden\n"))) << ausgabe.toStdString();
    EXPECT_EQ(testhilfe::lesen(draussen), QByteArray("%PDF b"));
    EXPECT_EQ(QDir(p.zielWurzel + QStringLiteral("/_Protokolle")).entryList({QStringLiteral("*.jsonl")}, QDir::Files),
              QStringList());

    // What an earlier self-test left: that document filed, its protocol
    // file marked.
    const auto buch = Protokollbuch::anlegen(p.zielWurzel + QStringLiteral("/_Protokolle"), p);
    ASSERT_TRUE(buch);
    const QString datei = buch->datei();
    ASSERT_EQ(Selbsttestspur::vormerken(d, datei), QString());
    const QString nach = Ablagewerk(d, p, buch)
                             .verschieben(b, p.zielWurzel + QStringLiteral("/Eingang"), QStringLiteral("b.pdf"),
                                          QStringLiteral("erledigt"), QStringLiteral("einsortiert"));

    // Every later start, command line or window, tries again and names what
    // is left; the file stays.
    berichtBeginntMit(p.name, QStringLiteral("Reste eines Selbsttests nicht ganz aufgeräumt: 0 Bewegungen "
                                             "zurückgedreht; übrig: Protokoll bleibt erhalten: ") +
                                  datei + u'\n');
    {
        Zustand z;
        z.setAktiv(p);
        EXPECT_EQ(z.hinweis(), QStringLiteral("Reste eines Selbsttests ließen sich nicht ganz aufräumen. Übrig: "
                                              "Protokoll bleibt erhalten: ") +
                                   datei);
        EXPECT_TRUE(testhilfe::warten([&] { return !z.ausnahmenLaufen(); }));
    }
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("%PDF b"));
    EXPECT_TRUE(QFileInfo(datei).isFile());
}

// The limit of 50 documents is tested from both sides, along with blocks that cannot do anything.
// A block without ready documents counts as failed, so that a self-test which tried nothing does
// not pass.
TEST_F(KommandozeileTest, SelbsttestGrenzenUndLeereBloecke)
{
    // 50 documents are allowed, none of them ready.
    Profil funfzig = probeprofil(QStringLiteral("Fünfzig"));
    // Without target root and protocol folder no protocol file can be made.
    Profil ohneZiel = probeprofil(QStringLiteral("Ohne Ziel"));
    ohneZiel.zielWurzel.clear();
    Profil gross = probeprofil(QStringLiteral("Groß"));
    Profilspeicher::sichern({funfzig, ohneZiel, gross});
    auto d50 = db(funfzig);
    auto d51 = db(gross);
    for (int i = 0; i < 50; ++i) {
        Eintrag e;
        // Not ready, so the profile of 50 passes the size check but leaves both modes without a
        // document.
        e.status = QStringLiteral("neu");
        eintragen(*d50, funfzig, e);
        eintragen(*d51, gross, e);
    }
    Eintrag e;
    e.status = QStringLiteral("erledigt");
    // The profile has no exclusion rules, so the mark is taken back at the start of the run; this
    // gives the exclusion line before the refusal. As number 51, this row puts the profile over
    // the limit.
    e.ausgenommen = 1;
    eintragen(*d51, gross, e);

    // Appears four times in the output: once in each block and once for each in the closing line,
    // joined by a semicolon.
    const QString keine = QStringLiteral("keine bereiten Dokumente vorhanden, Block nicht durchgelaufen");
    erwarte(lauf({QStringLiteral("--selbsttest"), QStringLiteral("--profil"), QStringLiteral("Fünfzig")}),
            QStringLiteral("Profil: Fünfzig\n") + pruefzeilen() + QStringLiteral("\n=== Betriebsart Verschieben\n  FEHLER ") +
                keine + QStringLiteral("\n\n=== Betriebsart Kopieren\n  FEHLER ") + keine +
                QStringLiteral("\n\nSelbsttest mit 2 Fehlern: ") + keine + QStringLiteral("; ") + keine + u'\n');
    // The block's protocol file holding only its header stays.
    EXPECT_EQ(QDir(funfzig.zielWurzel + QStringLiteral("/_Protokolle")).entryList(QDir::Files).size(), 2);

    // Without a protocol nothing is moved: each heading is followed by nothing, and the reason
    // appears only in the closing line.
    erwarte(lauf({QStringLiteral("--selbsttest"), QStringLiteral("--profil"), QStringLiteral("Ohne Ziel")}),
            QStringLiteral("Profil: Ohne Ziel\n") + pruefzeilen() +
                QStringLiteral("\n=== Betriebsart Verschieben\n\n=== Betriebsart Kopieren\n\n"
                               "Selbsttest mit 2 Fehlern: Protokoll konnte nicht angelegt werden; "
                               "Protokoll konnte nicht angelegt werden\n"));

    // 51 documents, excluded ones counted too: refused, nothing else printed.
    erwarte(lauf({QStringLiteral("--selbsttest"), QStringLiteral("--profil"), QStringLiteral("Groß")}),
            QStringLiteral("Profil: Groß\nAusnahmen: 0 ruhen jetzt, 1 zurückgeholt\n"
                           "Abbruch. Das Profil Groß enthält 51 Dokumente. "
                           "Der Selbsttest ist nur für kleine Probeprofile gedacht.\n"));
}

// Looks for waiting and deferred documents whose counterpart is empty or the owner, and asks the
// model about them again. The expected 30 are the first three rows and the 27 from the loop; the
// rows with a foreign counterpart, without a text or already filed are not affected.
TEST_F(KommandozeileTest, GegenueberZeigenUndNachfragen)
{
    Profil p = probeprofil();
    p.eigeneNamen = {QStringLiteral("Erika Beispiel")};
    Profil ohne = probeprofil(QStringLiteral("Ohne Eigentümer"));
    Profilspeicher::sichern({p, ohne});
    auto d = db(p);

    Eintrag e;
    e.gegenueber = QStringLiteral("Erika Beispiel"); // the owner
    e.konfidenz = 0.8;
    // The texts differ because the fake server recognises a document only by the text in its
    // prompt.
    e.text = QStringLiteral("Brief eins von den Stadtwerken");
    const qint64 eins = eintragen(*d, p, e);
    e.status = QStringLiteral("zurueckgestellt");
    // Nothing but white space counts as an empty counterpart.
    e.gegenueber = QStringLiteral(" \t ");
    e.text = QStringLiteral("Brief zwei ohne Absender");
    const qint64 zwei = eintragen(*d, p, e);
    e.status = QStringLiteral("bereit");
    e.gegenueber = QStringLiteral("E. Beispiel"); // one shared word is enough
    e.konfidenz = 0.3;
    e.text = QStringLiteral("Brief drei");
    const qint64 drei = eintragen(*d, p, e);
    e.gegenueber = QStringLiteral("Telekom");
    eintragen(*d, p, e);
    e.gegenueber.clear();
    e.text.reset(); // no stored text: never affected
    eintragen(*d, p, e);
    e.text = QStringLiteral("Brief leer");
    e.status = QStringLiteral("erledigt");
    eintragen(*d, p, e);
    e.status = QStringLiteral("bereit");
    // Brings the number past 25, after which a progress line is due.
    for (int i = 0; i < 27; ++i)
        eintragen(*d, p, e);
    const auto vorher = zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id"));

    // Runs before the relay exists: without an own name the job ends before it asks the model.
    erwarte(lauf({QStringLiteral("--gegenueber"), QStringLiteral("--profil"), QStringLiteral("Ohne Eigentümer")}),
            QStringLiteral("Profil: Ohne Eigentümer\nIm Profil ist kein eigener Name hinterlegt.\n"));

    testhilfe::FakeOllama fake;
    fake.setzen("POST", "/api/generate", [](const testhilfe::FakeOllama::Anfrage& a) {
        const QString prompt = a.json().value(QStringLiteral("prompt")).toString();
        if (prompt.contains(QStringLiteral("Brief eins")))
            return testhilfe::FakeOllama::generiert(QStringLiteral("{\"gegenueber\": \"Stadtwerke Musterstadt\"}"));
        // An answer that names the owner is no better than the old value, so the field is emptied
        // and the owner is not written again.
        if (prompt.contains(QStringLiteral("Brief drei"))) // the owner again
            return testhilfe::FakeOllama::generiert(QStringLiteral("{\"gegenueber\": \"Erika Beispiel\"}"));
        return testhilfe::FakeOllama::generiert(QStringLiteral("{\"gegenueber\": \"\"}"));
    });
    // Declared after the fake server and therefore destroyed before it, so the relay never points
    // to a server that is gone.
    Relais relais(fake.port());
    if (!relais.binden())
        GTEST_SKIP() << kPortBelegt;

    // "--gegenueber" goes before "--rechnungen" and "--analyse".
    erwarte(lauf({QStringLiteral("--analyse"), QStringLiteral("--rechnungen"), QStringLiteral("--gegenueber")}),
            QStringLiteral("Profil: Probe\nBetroffen: 30 Dokumente\n"
                           "Nur gezeigt. Mit --anwenden wird nachgefragt und geschrieben.\n"));
    EXPECT_EQ(zeilenAus(*d, QStringLiteral("SELECT * FROM dokumente ORDER BY id")), vorher);
    // Showing gets by without the model; only --anwenden sends requests.
    EXPECT_TRUE(fake.anfragen().isEmpty());

    // One answer is usable. The other 29 documents are emptied: the one with white space, the one
    // answered with the owner, and the 27 that were empty before and are counted all the same.
    erwarte(lauf({QStringLiteral("--gegenueber"), QStringLiteral("--anwenden")}),
            QStringLiteral("Profil: Probe\nBetroffen: 30 Dokumente\n  25 von 30\n\n"
                           "Gegenueber berichtigt\n  ersetzt   1\n  geleert   29\n"));
    EXPECT_EQ(fake.anfragen().size(), 30);
    const auto dok = [&](qint64 id) {
        return Dokument(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id}).front());
    };
    EXPECT_EQ(dok(eins).gegenueber, QStringLiteral("Stadtwerke Musterstadt"));
    // A replaced counterpart leaves the confidence as it was.
    EXPECT_DOUBLE_EQ(dok(eins).konfidenz, 0.8);
    EXPECT_EQ(dok(zwei).gegenueber, QString());
    // An emptied counterpart caps the confidence at 0.4: 0.8 falls to 0.4 here, while the 0.3 of
    // the third document is already lower and stays.
    EXPECT_DOUBLE_EQ(dok(zwei).konfidenz, 0.4);
    EXPECT_EQ(dok(drei).gegenueber, QString());
    EXPECT_DOUBLE_EQ(dok(drei).konfidenz, 0.3);
}

// The window files a document while the command line asks the model about
// it: the repair writes only to rows still waiting or deferred.
TEST_F(KommandozeileTest, GegenueberLaesstInzwischenAbgelegtesStehen)
{
    // The two documents cover both ways of writing, the replacement and the emptying, each of
    // which has to look at the status again.
    Profil p = probeprofil();
    p.eigeneNamen = {QStringLiteral("Erika Beispiel")};
    Profilspeicher::sichern({p});
    auto d = db(p);
    Eintrag e;
    e.gegenueber = QStringLiteral("Erika Beispiel");
    e.text = QStringLiteral("Brief eins");
    const qint64 eins = eintragen(*d, p, e); // would be replaced
    e.status = QStringLiteral("zurueckgestellt");
    e.text = QStringLiteral("Brief zwei");
    const qint64 zwei = eintragen(*d, p, e); // would be emptied

    testhilfe::FakeOllama fake;
    fake.setzen("POST", "/api/generate", [&](const testhilfe::FakeOllama::Anfrage& a) {
        const QString prompt = a.json().value(QStringLiteral("prompt")).toString();
        // The row is changed before the answer is returned, so the program has chosen the document
        // before the change and writes after it. This makes the order certain without any waiting.
        const qint64 id = prompt.contains(QStringLiteral("Brief eins")) ? eins : zwei;
        d->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt', gegenueber='Stadtwerke', konfidenz=0.9 "
                                     "WHERE id=?"),
                      {id});
        return testhilfe::FakeOllama::generiert(id == eins ? QStringLiteral("{\"gegenueber\": \"Telekom\"}")
                                                          : QStringLiteral("{\"gegenueber\": \"\"}"));
    });
    Relais relais(fake.port());
    if (!relais.binden())
        GTEST_SKIP() << kPortBelegt;

    const Ergebnis r = lauf({QStringLiteral("--gegenueber"), QStringLiteral("--anwenden")});
    EXPECT_EQ(r.status, 0);
    // Both were asked about, so the values below survive because the write was held back and not
    // because the documents were skipped.
    EXPECT_EQ(fake.anfragen().size(), 2);
    for (const qint64 id : {eins, zwei}) {
        const Dokument dok(d->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id}).front());
        EXPECT_EQ(dok.status, QStringLiteral("erledigt")) << id;
        EXPECT_EQ(dok.gegenueber, QStringLiteral("Stadtwerke")) << id;
        EXPECT_DOUBLE_EQ(dok.konfidenz, 0.9) << id;
    }
}

// A full analysis of two PDF files through the fake model. The number and wording of the progress
// lines depend on timing, so the output is compared exactly only at its beginning and end, and the
// middle is checked by rules.
TEST_F(KommandozeileTest, AnalyseMitFortschrittUndBestand)
{
    // The text layer is read with this tool, so without it the analysis would fail for reasons of
    // the machine.
    if (!QFileInfo(QStringLiteral("/usr/bin/pdftotext")).isFile() &&
        !QFileInfo(QStringLiteral("/usr/local/bin/pdftotext")).isFile())
        GTEST_SKIP() << "pdftotext is not installed";
    Profil p = probeprofil();
    Profilspeicher::sichern({p});
    // Makes a one-page letter. The filler lines give it enough text for the text layer to be used,
    // and the differing sender and subject keep the two files from having the same content.
    const auto brief = [](const QString& absender, const QString& betreff) {
        QStringList zeilen{absender, QStringLiteral("Musterstadt, 5. Mai 2024"), betreff};
        for (int i = 0; i < 6; ++i)
            zeilen << QStringLiteral("Dieser Brief hat genug Text, damit die Textebene gelesen wird, Zeile %1.")
                          .arg(i);
        return testhilfe::textPdf({zeilen});
    };
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("Eingang/strom.pdf")),
                                     brief(QStringLiteral("Stadtwerke Musterstadt"), QStringLiteral("Abschlag Strom"))));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("Eingang/police.pdf")),
                                     brief(QStringLiteral("Versicherung AG"), QStringLiteral("Ihre Police"))));

    testhilfe::FakeOllama fake;
    fake.setzen("POST", "/api/generate", [](const testhilfe::FakeOllama::Anfrage&) {
        QThread::msleep(2500); // long enough for progress lines
        // Both documents get the same answer and so the same proposed name: 2 names, 1 of them
        // different, which gives the 1 duplicate in the expected ending.
        return testhilfe::FakeOllama::generiert(QStringLiteral(
            "{\"datum\": \"2024-05-05\", \"gegenueber\": \"Stadtwerke Musterstadt\", \"titel\": \"Abschlag\", "
            "\"zweig\": \"Privat\", \"ablage\": \"Verträge\", \"rubrik\": \"Strom\", \"konfidenz\": 0.9}"));
    });
    Relais relais(fake.port());
    if (!relais.binden())
        GTEST_SKIP() << kPortBelegt;

    const Ergebnis e = lauf({QStringLiteral("--analyse")});
    EXPECT_EQ(e.fehler, QByteArray());
    EXPECT_EQ(e.status, 0);
    const QString kopf = QStringLiteral("Profil: Probe\n");
    const QString ende = QStringLiteral("Analyse abgeschlossen\n") + bestand(0, 2, 0, 0, 0, 0) +
                         QStringLiteral("Güte der Vorschläge\n"
                                        "  gültiges Datum  2 von 2\n"
                                        "  Gegenüber       2 von 2\n"
                                        "  Titel           2 von 2\n"
                                        "  Umsortierung    0\n"
                                        "  doppelte Namen  1\n");
    // Both ends are asserted, because the middle is cut out by their lengths and would be
    // meaningless if either were missing.
    ASSERT_TRUE(e.aus.startsWith(kopf)) << e.aus.toStdString();
    ASSERT_TRUE(e.aus.endsWith(ende)) << e.aus.toStdString();
    // Between them the progress lines: never empty, never the same twice in
    // a row, and at least one while the model is asked.
    const QString mitte = e.aus.mid(kopf.size(), e.aus.size() - kopf.size() - ende.size());
    const QStringList zeilen = mitte.split(u'\n', Qt::SkipEmptyParts);
    // The count of line ends equals the count of non-empty lines only if no line is empty and the
    // last one is ended. With an empty line, as in "a\n\nb\n", there would be 3 line ends for 2
    // lines.
    EXPECT_EQ(mitte.count(u'\n'), zeilen.size()) << mitte.toStdString();
    bool einordnen = false;
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        if (i > 0) {
            // Compared only with the line before: the same text may return later, when another one
            // came between.
            EXPECT_NE(zeilen[i], zeilen[i - 1]);
        }
        einordnen = einordnen || zeilen[i].startsWith(QStringLiteral("Dokumente einordnen \u00B7 "));
    }
    EXPECT_TRUE(einordnen) << mitte.toStdString();
    // One classification per document. The fixed port is the machine's: a
    // model check of some other program on it may reach the relay as well,
    // so only the classifications are counted.
    QStringList gesehen;
    // Every request is collected for the failure message, but only those that ask for a
    // classification are counted.
    qsizetype einordnungen = 0;
    for (const auto& anfrage : fake.anfragen()) {
        gesehen << QString::fromLatin1(anfrage.methode + ' ' + anfrage.pfad);
        einordnungen += anfrage.methode == "POST" && anfrage.pfad == "/api/generate";
    }
    EXPECT_EQ(einordnungen, 2) << gesehen.join(QStringLiteral(", ")).toStdString();
}

// A filing a kill cut off after the file had reached its target: every job
// first records it, says so in one line, and the next run finds nothing.
TEST_F(KommandozeileTest, AbgebrocheneBewegungWirdBeimOeffnenNachgetragen)
{
    const Profil p = probeprofil();
    Profilspeicher::sichern({p});
    auto d = db(p);
    Eintrag e;
    e.datei = QStringLiteral("a.pdf");
    const qint64 id = eintragen(*d, p, e);
    const QString ziel = pfad(QStringLiteral("Archiv/Privat/Verträge/Strom/a.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(ziel, "%PDF a"));
    testhilfe::verwaisteAbsicht(*d, testhilfe::einsortieren(id, p.quelle + QStringLiteral("/a.pdf"), ziel));

    erwarte(lauf({QStringLiteral("--bericht")}),
            QStringLiteral("Profil: Probe\nNach einem Abbruch aufgeräumt. Nachgetragene Bewegungen: 1, nicht "
                           "ausgeführte: 0, entfernte überzählige Kopien: 0, fehlende Dokumente: 0.\n") +
                bestand(0, 0, 1, 0, 0, 0));
    EXPECT_EQ(d->abfragen(QStringLiteral("SELECT pfad FROM dokumente WHERE id=?"), {id}).front().text("pfad"), ziel);
    erwarte(lauf({QStringLiteral("--gelernt")}), QStringLiteral("Profil: Probe\nNoch nichts gelernt.\n"));
}

// What the inventory had to leave out follows the end message, one line per
// cause. The run goes on in a user namespace of its own, where a folder of a
// foreign owner does not open even for root.
TEST_F(KommandozeileTest, AnalyseNenntWasAusgelassenWurde)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user namespace here";
    Profil p = probeprofil();
    p.mitUnterordnern = true;
    Profilspeicher::sichern({p});
    const QByteArray eingang = QFile::encodeName(pfad(QStringLiteral("Eingang")));
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("Eingang/Gesperrt"))));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("Eingang/Gesperrt/brief.pdf")), "%PDF-1.4"));
    ASSERT_EQ(::chown(eingang + "/Gesperrt", 12345, 12345), 0);
    ASSERT_EQ(::chmod(eingang + "/Gesperrt", 0), 0);
    ASSERT_EQ(::mkfifo(eingang + "/rohr.pdf", 0644), 0);
    const QByteArray kaputt = eingang + "/Rechnung-\xff.pdf";
    const int fd = ::open(kaputt.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const Ergebnis e = lauf({QStringLiteral("--analyse")}, 120000, {QStringLiteral("unshare"), QStringLiteral("-r")});
    ::unlink(kaputt.constData()); // a name the temporary folder cannot remove
    ::chmod(eingang + "/Gesperrt", 0755);
    EXPECT_EQ(e.fehler, QByteArray());
    EXPECT_EQ(e.status, 0);
    const QString kopf = QStringLiteral("Profil: Probe\n");
    const QString ende = QStringLiteral("Analyse abgeschlossen\n"
                                        "Ausgelassen: 1 – Name ist kein gültiges UTF-8\n"
                                        "Ausgelassen: 1 – Ordner lässt sich nicht lesen\n"
                                        "Ausgelassen: 1 – keine gewöhnliche Datei\n")
        + bestand(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(e.aus.startsWith(kopf)) << e.aus.toStdString();
    EXPECT_TRUE(e.aus.endsWith(ende)) << e.aus.toStdString();
}

// Switches have to match exactly. The cases are no switch at all, another letter case, a value
// attached with an equals sign, and a single hyphen; --anwenden alone starts no job either.
TEST_F(KommandozeileTest, FensterOhneSchalter)
{
    // Without an exact switch the window application starts; headless it
    // ends at once, on standard error. Either way no command-line text.
    Profilspeicher::sichern({probeprofil()});
    const QString vorlage = QDir(Profilspeicher::ordner()).filePath(QStringLiteral("Sprachen/_Vorlage.json"));
    for (const QStringList& argumente :
         {QStringList{QStringLiteral("--profil"), QStringLiteral("Probe")}, QStringList{QStringLiteral("--Bericht")},
          QStringList{QStringLiteral("--bericht=1")}, QStringList{QStringLiteral("-bericht"), QStringLiteral("--anwenden")}}) {
        SCOPED_TRACE(argumente.join(u' ').toStdString());
        const QByteArray plattform = qgetenv("QT_QPA_PLATFORM");
        // Qt ends the process when it cannot load the named platform plugin. The window
        // application therefore stops at once, on machines with a display as well, and never opens
        // a window that lauf() would have to wait for.
        qputenv("QT_QPA_PLATFORM", "gibt-es-nicht");
        const Ergebnis e = lauf(argumente);
        // Put back before the checks, so that no later round or test inherits the unusable name.
        qputenv("QT_QPA_PLATFORM", plattform);
        EXPECT_EQ(e.aus, QString());
        EXPECT_FALSE(e.fehler.isEmpty());
        // The language files were prepared before the window was tried.
        EXPECT_TRUE(QFileInfo(vorlage).isFile());
        // Removed after each round, so that the next one shows its own run has created the file
        // again.
        QFile::remove(vorlage);
    }
}

} // namespace
