/*
 * Tests the update check against a fake server, and the version comparison on its own. The fixture
 * sets the program's version, points Aktualisierung at the server and installs a message handler
 * that collects the log lines of the check. A test then sets the server's answer, runs the check
 * through the event loop until it has ended, and compares outcome, log and the request received.
 * Version, address, handler and log list belong to the whole process, so they are set before each
 * fixture test, and the first three are put back afterwards.
 */
#include "ui/rahmen/Aktualisierung.h"

#include "hilfe/FakeVersionsserver.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QMap>


#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>

#include <vector>

namespace {

using Art = Aktualisierung::Ergebnis::Art;
using Ende = testhilfe::FakeVersionsserver::Ende;

// The lines of the "quillo.update" category, with their level.
QMutex logSperre;
// Global because a Qt message handler is a plain function without access to the fixture. Messages
// can come from any thread, so it is read and changed only under logSperre.
QStringList logZeilen;
// Whatever handler was installed before; messages of other categories are passed on to it.
QtMessageHandler vorigerHandler = nullptr;

// The level becomes a prefix of the text, so a test can compare both in one string, such as "info:
// Aktualisierungsprüfung: hier 1.2, dort 1.3".
void mitschreiben(QtMsgType art, const QMessageLogContext& ort, const QString& text)
{
    if (ort.category && QByteArray(ort.category) == "quillo.update") {
        QMutexLocker halter(&logSperre);
        logZeilen.append((art == QtCriticalMsg ? QStringLiteral("error: ")
                          : art == QtInfoMsg   ? QStringLiteral("info: ")
                                               : QStringLiteral("other: "))
                         + text);
        // Collected lines end here and do not reach the earlier handler.
        return;
    }
    if (vorigerHandler)
        vorigerHandler(art, ort, text);
}

class AktualisierungTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture and with it the first server object is built.
    static void SetUpTestSuite() { testhilfe::FakeVersionsserver::vertrauen(); }

    void SetUp() override
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
        // The server is a member, so it already exists and has its address when SetUp runs.
        Aktualisierung::fuerTestsSetzen(server.adresse(), 3000);
        {
            QMutexLocker halter(&logSperre);
            logZeilen.clear();
        }
        // Installed after the list is cleared, so the test starts with an empty log.
        vorigerHandler = qInstallMessageHandler(mitschreiben);
    }

    void TearDown() override
    {
        // These settings outlive the fixture; left in place, they would reach the next test in the
        // same process.
        qInstallMessageHandler(vorigerHandler);
        Aktualisierung::fuerTestsSetzen(QUrl(), 0);
        QCoreApplication::setApplicationVersion(QString());
    }

    // Runs one check to its end and returns the outcome.
    Aktualisierung::Ergebnis pruefen(Aktualisierung& a)
    {
        a.pruefen();
        // The check must count as running as soon as the call returns, with the earlier outcome
        // gone. The answer can arrive only once the event loop turns, in the wait below.
        EXPECT_TRUE(a.laeuft());
        EXPECT_FALSE(a.ergebnis().has_value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a.laeuft(); }, 8000));
        EXPECT_TRUE(a.ergebnis().has_value());
        // Without an outcome the checks above have already failed; the placeholder keeps the test
        // from reading an empty optional and equals none of the expected results.
        return a.ergebnis().value_or(Aktualisierung::Ergebnis::aktuell(QStringLiteral("<keins>")));
    }

    static QStringList log()
    {
        // Returns a copy, so the caller can read it without the lock. The caller must not hold
        // logSperre itself: the mutex is not recursive and would block for good.
        QMutexLocker halter(&logSperre);
        return logZeilen;
    }

    // New for each test, so the count of requests starts afresh; it also outlives the checkers
    // that are local to a test body.
    testhilfe::FakeVersionsserver server;
};

TEST(AktualisierungVergleich, Teile)
{
    struct Fall { QString text; std::vector<qint64> zahlen; };
    // The text is split at dots and empty parts are dropped. A part counts with its leading ASCII
    // digits, or as 0 if it has none: "3rc1" is 3, "V2" is 0 and "-1" is 0. A number too large for
    // qint64 also becomes 0, and 9223372036854775807 is the last that fits. A foreign digit right
    // after the ASCII ones spoils the whole part, giving 0 and not 3.
    const Fall faelle[] = {
        {QStringLiteral("1.4.2"), {1, 4, 2}},
        {QStringLiteral(""), {}},
        {QStringLiteral("1..2"), {1, 2}},
        {QStringLiteral(".3."), {3}},
        {QStringLiteral("3rc1.0"), {3, 0}},
        {QStringLiteral("2.0-beta"), {2, 0}},
        {QStringLiteral("V2.0"), {0, 0}},
        {QStringLiteral("007.10"), {7, 10}},
        {QStringLiteral("-1.5"), {0, 5}},
        {QStringLiteral("99999999999999999999.1"), {0, 1}},  // does not fit
        {QStringLiteral("9223372036854775807"), {9223372036854775807LL}},
        {QStringLiteral("\u0663.4"), {0, 4}},                 // a digit, but not ASCII
        {QStringLiteral("3\u0663.4"), {0, 4}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Aktualisierung::teile(f.text), f.zahlen) << f.text.toStdString();
}

TEST(AktualisierungVergleich, IstNeuer)
{
    struct Fall { const char* dort; const char* hier; bool neuer; };
    // Compared place by place: 1.10 beats 1.9 because 10 is greater than 9. "V2.0" reads as 0.0
    // and so is not newer than 1.0, and two empty versions are equal.
    const Fall faelle[] = {
        {"1.10", "1.9", true},  // numbers, not text
        {"1.9", "1.10", false},
        {"1.2.0", "1.2", false}, // a missing place counts 0
        {"1.2.1", "1.2", true},
        {"1.2", "1.2.1", false},
        {"2.0-beta", "1.9", true},
        {"V2.0", "1.0", false},
        {"1.0", "0", true},
        {"0.0.0", "0", false},
        {"", "", false},
        {"1.4.2", "1.4.2", false},
        {"2", "10", false},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Aktualisierung::istNeuer(QString::fromUtf8(f.dort), QString::fromUtf8(f.hier)), f.neuer)
            << f.dort << " vs " << f.hier;
}

TEST_F(AktualisierungTest, AntwortMitVersion)
{
    struct Fall { const char* eigene; const char* datei; Aktualisierung::Ergebnis erwartet; };
    // A newer version is reported with the server's text, an equal or older one with the program's
    // own: 1.2 against 1.2.0 gives "1.2". An empty own version counts as "0".
    const Fall faelle[] = {
        {"1.2", "1.3", Aktualisierung::Ergebnis::neuereDa(QStringLiteral("1.3"))},
        {"1.2", "1.2.0", Aktualisierung::Ergebnis::aktuell(QStringLiteral("1.2"))},
        {"1.2.1", "1.2", Aktualisierung::Ergebnis::aktuell(QStringLiteral("1.2.1"))},
        {"1.9", "1.10", Aktualisierung::Ergebnis::neuereDa(QStringLiteral("1.10"))},
        {"", "0.1", Aktualisierung::Ergebnis::neuereDa(QStringLiteral("0.1"))},
        {"", "0", Aktualisierung::Ergebnis::aktuell(QStringLiteral("0"))},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.eigene) + " / " + f.datei);
        QCoreApplication::setApplicationVersion(QString::fromUtf8(f.eigene));
        server.setzen({200, "{\"name\":\"Quillo\",\"version\":\"" + QByteArray(f.datei) + "\"}"});
        Aktualisierung a;
        EXPECT_EQ(pruefen(a), f.erwartet);
        // The first character of an empty C string is its terminating zero, so this picks "0" just
        // when there is no own version.
        const QString hier = QString::fromUtf8(*f.eigene ? f.eigene : "0");
        EXPECT_EQ(log().value(0), QStringLiteral("info: Aktualisierungsprüfung: hier %1, dort %2")
                                      .arg(hier, QString::fromUtf8(f.datei)));
        EXPECT_EQ(log().size(), 1);
        // SetUp clears the log once per test, not once per round. The lock is taken only now
        // because log() above takes it too.
        QMutexLocker halter(&logSperre);
        logZeilen.clear();
    }
}

TEST_F(AktualisierungTest, JedeUnbrauchbareAntwortIstFehlgeschlagen)
{
    struct Fall { const char* name; testhilfe::FakeVersionsserver::Antwort antwort; const char* log; };
    // The 404 answer holds a readable, newer version and must still fail, so the status counts
    // before the body. The "too long" one is valid JSON as well and fails by its size alone, a
    // little over 1024 * 1024 bytes. The last column is only the beginning of the line, as the
    // reason after it varies.
    const Fall faelle[] = {
        {"404", {404, "{\"version\":\"9.9\"}"}, "error: Aktualisierungsprüfung: unerwartete Antwort"},
        {"500", {500, "{}"}, "error: Aktualisierungsprüfung: unerwartete Antwort"},
        {"number", {200, "{\"version\":2}"}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"other member", {200, "{\"fassung\":\"9.9\"}"}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"plain text", {200, "Version 9.9"}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"array", {200, "[\"9.9\"]"}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"empty", {200, ""}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"closed", {200, "", Ende::Schliessen}, "error: Aktualisierungsprüfung fehlgeschlagen: "},
        {"too long", {200, "{\"version\":\"9.9\",\"x\":\"" + QByteArray(1024 * 1024, 'x') + "\"}"},
         "error: Aktualisierungsprüfung fehlgeschlagen: "},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        {
            QMutexLocker halter(&logSperre);
            logZeilen.clear();
        }
        server.setzen(f.antwort);
        Aktualisierung a;
        EXPECT_EQ(pruefen(a).art, Art::fehlgeschlagen);
        // Fatal, because first() below must not be called on an empty list.
        ASSERT_EQ(log().size(), 1) << log().join(u'|').toStdString();
        EXPECT_TRUE(log().first().startsWith(QString::fromUtf8(f.log))) << log().first().toStdString();
    }
}

TEST_F(AktualisierungTest, ZeitueberschreitungUndUnerreichbar)
{
    server.setzen({200, "", Ende::Haengen});
    // The server never finishes its answer, so only the checker's own limit can end the run; it is
    // lowered from 3000 to keep the test short.
    Aktualisierung::fuerTestsSetzen(server.adresse(), 300);
    Aktualisierung a;
    EXPECT_EQ(pruefen(a).art, Art::fehlgeschlagen);
    EXPECT_EQ(log().size(), 1);

    // Nothing listens on that port any more.
    QUrl weg;
    {
        // Lives only for this block: its address stays valid in form after the server is gone.
        testhilfe::FakeVersionsserver kurz;
        weg = kurz.adresse();
    }
    Aktualisierung::fuerTestsSetzen(weg, 3000);
    EXPECT_EQ(pruefen(a).art, Art::fehlgeschlagen);

    // Only https is asked at all.
    server.setzen({200, "{\"version\":\"9.9\"}"});
    // The hanging request above has been counted already, so the check below compares with this
    // number and not with 0.
    const int vorher = server.anfragen();
    QUrl ohneTls = server.adresse();
    ohneTls.setScheme(QStringLiteral("http"));
    Aktualisierung::fuerTestsSetzen(ohneTls, 3000);
    EXPECT_EQ(pruefen(a).art, Art::fehlgeschlagen);
    // The failure alone would not show this, since plain http to this server could fail as well;
    // the unchanged count shows that no request arrived.
    EXPECT_EQ(server.anfragen(), vorher);
}

TEST_F(AktualisierungTest, ZweiterStartWaehrendDesLaufsTutNichts)
{
    server.setzen({200, "{\"version\":\"1.3\"}"});
    Aktualisierung a;
    int meldungen = 0;
    QObject::connect(&a, &Aktualisierung::geaendert, [&] { ++meldungen; });
    a.pruefen();
    // Must be ignored while the first run is open: no further signal, and no second request at the
    // server.
    a.pruefen();
    EXPECT_EQ(meldungen, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.laeuft(); }, 8000));
    EXPECT_EQ(server.anfragen(), 1);
    // One signal for the start and one for the end of the run.
    EXPECT_EQ(meldungen, 2);
    ASSERT_TRUE(a.ergebnis().has_value());
    EXPECT_EQ(a.ergebnis()->art, Art::neuereDa);

    // A new start hides the earlier outcome until the new one arrives.
    server.setzen({200, "{\"version\":\"1.2\"}"});
    EXPECT_EQ(pruefen(a), Aktualisierung::Ergebnis::aktuell(QStringLiteral("1.2")));
    EXPECT_EQ(server.anfragen(), 2);
    // The request goes past every cache and carries no body.
    EXPECT_TRUE(server.letzteAnfrage().startsWith("GET /version.json HTTP/1.1\r\n"));
    EXPECT_TRUE(server.letzteAnfrage().toLower().contains("cache-control: no-cache"));
}

TEST_F(AktualisierungTest, EinCheckerDerWaehrendDesLaufsEndetMeldetNichts)
{
    server.setzen({200, "", Ende::Haengen});
    auto* a = new Aktualisierung;
    a->pruefen();
    // Waits until the request has arrived, so the checker is deleted in the middle of an open
    // transfer and not before it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.anfragen() == 1; }, 5000));
    delete a;
    // Gives late events of the broken transfer time to arrive; the log must stay empty, without
    // even an error about the abort.
    QTest::qWait(50);
    EXPECT_TRUE(log().isEmpty());
}

// The request tells the site nothing about the user: a neutral language,
// whatever the system's, and a user agent of product and version only.
TEST_F(AktualisierungTest, AnfrageVerraetNichtsUeberDenNutzer)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    server.setzen({200, R"({"version":"1.4.2"})"});
    Aktualisierung a;
    pruefen(a);

    QMap<QByteArray, QByteArray> kopf;
    const QList<QByteArray> zeilen = server.letzteAnfrage().split('\n');
    // The first line is the request itself and not a header. Splitting at the line feed leaves a
    // carriage return, which trimmed() removes, and the blank line at the end has no colon and is
    // skipped.
    for (const QByteArray& zeile : zeilen.mid(1)) {
        // Only the first colon separates, so a value such as host and port stays whole. Names are
        // stored in lower case because HTTP ignores their case.
        const qsizetype doppelpunkt = zeile.indexOf(':');
        if (doppelpunkt > 0)
            kopf.insert(zeile.left(doppelpunkt).trimmed().toLower(), zeile.mid(doppelpunkt + 1).trimmed());
    }
    // Qt would send the system locale's languages here.
    EXPECT_EQ(kopf.value("accept-language"), QByteArray("*"));
    EXPECT_EQ(kopf.value("user-agent"), QByteArray("Quillo/1.4.2"));
    EXPECT_FALSE(kopf.contains("cookie"));
}

TEST(AktualisierungAdressen, SindHttps)
{
    // Outside the fixture, so no server address has been set for this test.
    EXPECT_EQ(Aktualisierung::quelle().scheme(), QStringLiteral("https"));
    EXPECT_EQ(Aktualisierung::seite().scheme(), QStringLiteral("https"));
    // A URL made of a scheme alone would pass the check above.
    EXPECT_FALSE(Aktualisierung::seite().host().isEmpty());
}

} // namespace
