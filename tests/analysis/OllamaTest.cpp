/*
 * Drives the Ollama client over real HTTP against a fake model server and checks both sides: what
 * the client returns or throws, and which requests reached the server. A test sets the answer for
 * a method and path with setzen, calls the client, then compares the result, the failure text from
 * fehlerVon and the requests in anfragen. The answers range from well-formed ones to refusals,
 * resets, silence, slow drips and oversized bodies. Several tests measure elapsed time, with lower
 * bounds just under the limit and wide upper bounds for slow machines. Progress reports of laden
 * are collected through callbacks that have to run on the main thread.
 */
#include "analysis/Ollama.h"
#include "archive/Datenbank.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

#include <functional>
#include <thread>

namespace {

using testhilfe::FakeOllama;

using testhilfe::fehlerVon;

// GoogleTest builds a new fixture for each test, so answers set with setzen, recorded requests and
// a closed server do not carry over to the next test.
class OllamaTest : public ::testing::Test {
protected:
    // Must stay declared before client: members are initialised in this order, and the initialiser
    // of client calls server.basis(). Swapped, it would read a server that is not constructed yet.
    FakeOllama server;
    Ollama client{server.basis()};
};

// A plain TEST, since only addresses are compared and no server has to answer. QUrl compares the
// final slash and the port too, so both belong to the fixed value.
TEST(OllamaBasis, FesteAdresse)
{
    EXPECT_EQ(Ollama::standardBasis(), QUrl(QStringLiteral("http://127.0.0.1:11434/")));
    EXPECT_EQ(Ollama().basis(), Ollama::standardBasis());
}

// The prompt holds a line break, typographic quotes, umlauts and a slash, so the test also shows
// that the text survives JSON escaping and UTF-8 unchanged.
TEST_F(OllamaTest, FragenSendetDenKompaktenRumpf)
{
    server.setzen("POST", "/api/generate", FakeOllama::generiert(QStringLiteral("{\"datum\":\"2026-03-01\",\"konfidenz\":0.8}")));
    const QString prompt = QStringLiteral("Ordne ein:\n„Rechnung“ für Müller/Söhne");
    // The last argument is the time limit in seconds; fractions such as 0.3 are used further down.
    const QJsonObject antwort = client.fragen(QStringLiteral("qwen2.5:14b"), prompt, 5);
    EXPECT_EQ(antwort, QJsonObject({{"datum", "2026-03-01"}, {"konfidenz", 0.8}}));

    // Exactly one request may have arrived: a question must not be preceded by a check of the
    // server or the model, nor be repeated.
    const auto anfragen = server.anfragen();
    ASSERT_EQ(anfragen.size(), 1);
    const FakeOllama::Anfrage& a = anfragen[0];
    EXPECT_EQ(a.methode, QByteArray("POST"));
    EXPECT_EQ(a.pfad, QByteArray("/api/generate"));
    EXPECT_EQ(a.kopf("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(a.kopf("Authorization"), QByteArray());
    // Indented JSON would contain raw line breaks. The line break of the prompt does not trip this
    // check, because JSON writes it as a backslash and an n.
    EXPECT_FALSE(a.rumpf.contains('\n'));
    EXPECT_FALSE(a.rumpf.contains("\": "));
    const QJsonObject rumpf = a.json();
    // QJsonObject returns its keys sorted, so this compares the full set of members and says
    // nothing about the order in which they were sent. A member added to or dropped from the
    // request makes it fail.
    EXPECT_EQ(rumpf.keys(), QStringList({"format", "model", "options", "prompt", "stream", "think"}));
    EXPECT_EQ(rumpf.value("model"), QJsonValue("qwen2.5:14b"));
    EXPECT_EQ(rumpf.value("prompt"), QJsonValue(prompt));
    EXPECT_EQ(rumpf.value("stream"), QJsonValue(false));
    EXPECT_EQ(rumpf.value("format"), QJsonValue("json"));
    EXPECT_EQ(rumpf.value("think"), QJsonValue(false));
    const QJsonObject optionen = rumpf.value("options").toObject();
    EXPECT_EQ(optionen.keys(), QStringList({"num_ctx", "temperature"}));
    // Written as integers, not 0.0 or 8192.0.
    EXPECT_TRUE(a.rumpf.contains("\"temperature\":0,") || a.rumpf.contains("\"temperature\":0}"));
    // The character after the number is part of the search: a bare 8192 would also match 8192.0 or
    // 81920. A comma and a brace are both accepted, so the position of the member in the object
    // does not matter.
    EXPECT_TRUE(a.rumpf.contains("\"num_ctx\":8192,") || a.rumpf.contains("\"num_ctx\":8192}"));
    EXPECT_EQ(optionen.value("num_ctx").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(optionen.value("temperature").toVariant().typeId(), QMetaType::LongLong);
}

// A server that closes the connection before answering: the request went
// out once and the call fails; it is never sent again.
TEST_F(OllamaTest, AbgebrocheneVerbindungSendetNichtNochEinmal)
{
    // Both ways of losing the connection are tried with both POST calls, since a client could
    // treat an orderly close and a reset differently and repeat the request after only one of
    // them.
    for (FakeOllama::Ende ende : {FakeOllama::Ende::Schliessen, FakeOllama::Ende::Abbrechen}) {
        SCOPED_TRACE(ende == FakeOllama::Ende::Schliessen ? "closed" : "reset");
        FakeOllama::Antwort auflegen;
        auflegen.auflegen = true;
        auflegen.ende = ende;
        server.setzen("POST", "/api/generate", auflegen);
        server.setzen("POST", "/api/pull", auflegen);

        // Empties the record so that the count below covers this one call; otherwise the requests
        // of the previous call or round would be counted as repeats.
        server.anfragenLeeren();
        EXPECT_NE(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); }),
                  QStringLiteral("<kein Fehler>"));
        EXPECT_EQ(server.anfragen().size(), 1);

        server.anfragenLeeren();
        EXPECT_NE(fehlerVon([&] { client.laden(QStringLiteral("m"), [](const QString&) {}); }),
                  QStringLiteral("<kein Fehler>"));
        EXPECT_EQ(server.anfragen().size(), 1);
    }

    // The body that can be read only once still arrives whole, also when
    // it is large.
    server.setzen("POST", "/api/generate", FakeOllama::generiert(QStringLiteral("{\"a\":1}")));
    server.anfragenLeeren();
    // Each ü takes two bytes in UTF-8, so the prompt alone makes 600000 bytes. Comparing the whole
    // string afterwards finds a piece that is lost, doubled or cut inside a character.
    const QString gross = QString(300000, u'ü');
    EXPECT_EQ(client.fragen(QStringLiteral("m"), gross, 20), QJsonObject({{"a", 1}}));
    ASSERT_EQ(server.anfragen().size(), 1);
    EXPECT_EQ(server.anfragen()[0].json().value(QStringLiteral("prompt")).toString(), gross);
}

// The cases fit one rule: drop a closed think block, then read from the first opening to the last
// closing brace. Hence the object inside an array is found, while in {"a":1} und {"b":2} the cut
// spans both objects and is no valid JSON. In the case that begins with the closing tag, the
// opening tag inside the value must stay.
TEST_F(OllamaTest, ObjektAusDerAntwort)
{
    const QString nichtLesbar = QStringLiteral("Antwort des Modells nicht lesbar");
    // Each case sets either objekt or fehler and leaves the other null. "lesbar" asks for exactly
    // the fixed message, for text without a usable pair of braces; "reader" asks for some other
    // failure, for a pair whose content does not parse.
    struct Fall { const char* antwort; const char* objekt; const char* fehler; };
    const Fall faelle[] = {
        {"{\"a\":1}", "{\"a\":1}", nullptr},
        {"<think>Erst {denken}, dann\nschreiben</think>\n{\"a\":1}", "{\"a\":1}", nullptr},
        {"Gern: {\"a\":{\"b\":[1,2]}} Viel Erfolg!", "{\"a\":{\"b\":[1,2]}}", nullptr},
        {"</think>{\"a\":\"<think>\"}", "{\"a\":\"<think>\"}", nullptr},
        {"[{\"a\":1}]", "{\"a\":1}", nullptr},
        {"<think>ohne Ende {\"a\":1}", "{\"a\":1}", nullptr}, // no closing tag: nothing removed
        {"Kein Objekt", nullptr, "lesbar"},
        {"nur { offen", nullptr, "lesbar"},
        {"nur } zu", nullptr, "lesbar"},
        {"} verkehrt {", nullptr, "lesbar"},
        {"<think>{\"a\":1}</think>", nullptr, "lesbar"},
        {"{\"a\":1} und {\"b\":2}", nullptr, "reader"},
        {"{\"a\":1,}", nullptr, "reader"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.antwort);
        server.setzen("POST", "/api/generate", FakeOllama::generiert(QString::fromUtf8(fall.antwort)));
        if (fall.objekt) {
            // Parsed objects are compared, not text, so spacing and member order in the table do
            // not matter.
            EXPECT_EQ(client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5),
                      QJsonDocument::fromJson(fall.objekt).object());
            continue;
        }
        const QString fehler = fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); });
        if (QByteArray(fall.fehler) == "lesbar") {
            EXPECT_EQ(fehler, nichtLesbar);
        } else {
            // Two checks are needed: without the second one, a call that wrongly succeeded would
            // pass, as "<kein Fehler>" also differs from the fixed message.
            EXPECT_NE(fehler, nichtLesbar);
            EXPECT_NE(fehler, QStringLiteral("<kein Fehler>"));
        }
    }
}

// An HTTP 500 with a plain-text body and no JSON at all.
FakeOllama::Antwort serverfehler500()
{
    FakeOllama::Antwort kaputt;
    kaputt.status = 500;
    kaputt.art = "text/plain";
    kaputt.rumpf = "Internal Server Error";
    return kaputt;
}

// Separates failures of the server from failures of the model: a reason given by the server is
// passed on after the prefix "Modellserver: ", and a reply of the wrong shape must not be reported
// as unreadable model text.
TEST_F(OllamaTest, FragenMitUnbrauchbarerServerantwort)
{
    server.setzen("POST", "/api/generate", FakeOllama::fehler(404, QStringLiteral("model \"m\" not found, try pulling it first")));
    EXPECT_EQ(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); }),
              QStringLiteral("Modellserver: model \"m\" not found, try pulling it first"));

    server.setzen("POST", "/api/generate", serverfehler500());
    QString fehler = fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); });
    EXPECT_NE(fehler, QStringLiteral("<kein Fehler>"));

    // Valid JSON with status 200 semantics is not enough: "response" has to be a string, and the
    // number 5 must lead to a failure rather than to an empty text.
    server.setzen("POST", "/api/generate", FakeOllama::json({{"response", 5}}));
    fehler = fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); });
    EXPECT_NE(fehler, QStringLiteral("<kein Fehler>"));
    EXPECT_NE(fehler, QStringLiteral("Antwort des Modells nicht lesbar"));
}

// True when f fails because the request ended by its time limit.
bool zeitAbgelaufen(const std::function<void()>& f)
{
    // Handlers are tried in order, so the one for Zeitablauf has to stay first in case the other
    // one matches it too. A Datenbank::Fehler yields false just as a success does, so false alone
    // does not prove that f failed; other exception types pass through to the test.
    try {
        f();
    } catch (const Ollama::Zeitablauf&) {
        return true;
    } catch (const Datenbank::Fehler&) {
    }
    return false;
}

// The limit has to hold in three situations: no answer at all, an answer that stops halfway, and
// one that keeps trickling. A slow answer that finishes within the limit has to pass.
TEST_F(OllamaTest, ZeitgrenzeBegrenztStilleUndGanzeAnfrage)
{
    QElapsedTimer uhr;
    server.setzen("POST", "/api/generate", FakeOllama::haengen());
    uhr.start();
    EXPECT_TRUE(zeitAbgelaufen([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 0.3); }));
    // Ten times the limit of 0.3 s: enough slack for a busy machine, yet it still shows that the
    // call does not wait for the server.
    EXPECT_LT(uhr.elapsed(), 3000);

    // Headers and half the body, then silence.
    FakeOllama::Antwort halb = FakeOllama::generiert(QStringLiteral("{\"a\":1}"));
    halb.ende = FakeOllama::Ende::Haengen;
    server.setzen("POST", "/api/generate", halb);
    uhr.restart();
    EXPECT_TRUE(zeitAbgelaufen([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 0.3); }));
    EXPECT_LT(uhr.elapsed(), 3000);

    // A slow answer whose pieces come closer together than the limit is fine.
    const QByteArray ganz = FakeOllama::generiert(QStringLiteral("{\"a\":1}")).rumpf;
    QList<QByteArray> stuecke;
    // The step is a quarter of the size plus one, which gives at most four pieces: 30 bytes would
    // be cut by 8 into 8, 8, 8 and 6. With pauses of 150 ms the answer takes well under a second,
    // against a limit of 3.
    for (qsizetype i = 0; i < ganz.size(); i += ganz.size() / 4 + 1)
        stuecke << ganz.mid(i, ganz.size() / 4 + 1);
    FakeOllama::Antwort langsam = FakeOllama::strom(stuecke, 150);
    langsam.art = "application/json";
    server.setzen("POST", "/api/generate", langsam);
    EXPECT_EQ(client.fragen(QStringLiteral("m"), QStringLiteral("p"), 3), QJsonObject({{"a", 1}}));

    // But one byte now and then does not keep a request alive: it ends at
    // the limit.
    server.setzen("POST", "/api/generate", FakeOllama::strom(QList<QByteArray>(300, " "), 100));
    // 300 single spaces with pauses of 100 ms last about 30 s. An end between 0.4 and 5 s
    // therefore comes from the limit on the whole request, since a limit on silence alone would
    // start anew with each byte.
    uhr.restart();
    EXPECT_EQ(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 0.5); }),
              QStringLiteral("Zeitüberschreitung: der Modellserver antwortet nicht"));
    EXPECT_GE(uhr.elapsed(), 400);
    EXPECT_LT(uhr.elapsed(), 5000);
    EXPECT_TRUE(zeitAbgelaufen([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 0.5); }));

    // Any other failure is no time limit.
    FakeOllama::Antwort abbruch;
    abbruch.auflegen = true;
    abbruch.ende = FakeOllama::Ende::Abbrechen;
    server.setzen("POST", "/api/generate", abbruch);
    // Read together with the next check: the first shows that a reset is not reported as a time
    // limit, the second that it fails at all.
    EXPECT_FALSE(zeitAbgelaufen([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); }));
    EXPECT_NE(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 5); }),
              QStringLiteral("<kein Fehler>"));
}

// An answer is taken up to 4 MiB, whether its size is announced or not; a
// download's stream may run long, but no single line beyond that.
TEST_F(OllamaTest, UeberlangeAntwortWirdAbgebrochen)
{
    const QString zuGross = QStringLiteral("Antwort des Modellservers zu groß (mehr als 4 MiB)");
    // 5 MiB of text in one member, so the answer is over the limit of 4 MiB whatever the wrapping
    // around it adds.
    const QString titel(5 * 1024 * 1024, u'x');
    const QString antwort = QStringLiteral("{\"titel\":\"") + titel + QStringLiteral("\"}");
    server.setzen("POST", "/api/generate", FakeOllama::generiert(antwort));
    EXPECT_EQ(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 30); }), zuGross);

    const QByteArray rumpf = FakeOllama::generiert(antwort).rumpf;
    QList<QByteArray> stuecke;
    // Pieces of 512 KiB: the text fills ten, and the JSON around it spills into an eleventh. The
    // limit thus has to be noticed while the data arrives, with no announced size to go by.
    for (qsizetype i = 0; i < rumpf.size(); i += 512 * 1024)
        stuecke << rumpf.mid(i, 512 * 1024);
    server.setzen("POST", "/api/generate", FakeOllama::strom(stuecke)); // chunked, no length
    EXPECT_EQ(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("p"), 30); }), zuGross);

    // Just below the limit is an answer.
    const QString knapp(3 * 1024 * 1024, u'x');
    // 3 MiB of text plus the wrapping stays under 4 MiB. The size of the returned title shows that
    // nothing was cut off.
    server.setzen("POST", "/api/generate",
                  FakeOllama::generiert(QStringLiteral("{\"titel\":\"") + knapp + QStringLiteral("\"}")));
    EXPECT_EQ(client.fragen(QStringLiteral("m"), QStringLiteral("p"), 30).value("titel").toString().size(),
              knapp.size());

    // 6 MiB of progress lines pass; one line of 5 MiB does not.
    const QByteArray zeile = "{\"status\":\"" + QByteArray(1000, 'a') + "\"}\n";
    // Each line has 1014 bytes, so 6144 of them make 6230016 bytes, well over 4194304. If the
    // limit counted the whole stream instead of a single line, this download would fail.
    QList<QByteArray> viele(6 * 1024, zeile);
    viele << "{\"status\":\"success\"}\n";
    server.setzen("POST", "/api/pull", FakeOllama::strom(viele));
    qsizetype gemeldet = 0;
    EXPECT_EQ(fehlerVon([&] { client.laden(QStringLiteral("m"), [&](const QString&) { ++gemeldet; }); }),
              QStringLiteral("<kein Fehler>"));
    // One report for each line, 6145 with the closing one: equal texts in a row must not be merged
    // or dropped.
    EXPECT_EQ(gemeldet, viele.size());

    // The second line is opened but never ended, and ten pieces of 512 KiB follow without a line
    // break. The client has to give up while it is still collecting the line; the finished line
    // before it has been reported by then.
    QList<QByteArray> lang{"{\"status\":\"eins\"}\n", "{\"status\":\""};
    for (int i = 0; i < 10; ++i)
        lang << QByteArray(512 * 1024, 'a');
    server.setzen("POST", "/api/pull", FakeOllama::strom(lang));
    QStringList texte;
    EXPECT_EQ(fehlerVon([&] { client.laden(QStringLiteral("m"), [&](const QString& t) { texte << t; }); }), zuGross);
    EXPECT_EQ(texte, QStringList{"eins"});
}

// Status 307 asks for the same method and body at the new address, so following it would hand the
// prompt to another server. The second fake server records whether anything arrived.
TEST_F(OllamaTest, KeineUmleitungZuAnderenAdressen)
{
    FakeOllama anderer;
    FakeOllama::Antwort weiter;
    weiter.status = 307;
    // The target is the same machine under another host name and port, so it differs from the base
    // address but would really answer if the client followed. The appended path relies on the base
    // ending in a slash.
    weiter.kopfzeilen = {{"Location", anderer.basis().toString().replace("127.0.0.1", "localhost").toUtf8() + "api/generate"}};
    server.setzen("POST", "/api/generate", weiter);
    EXPECT_NE(fehlerVon([&] { client.fragen(QStringLiteral("m"), QStringLiteral("geheimer Text"), 5); }),
              QStringLiteral("<kein Fehler>"));
    EXPECT_TRUE(anderer.anfragen().isEmpty());
}

TEST_F(OllamaTest, Erreichbar)
{
    // No answer is set before this first call, so it relies on what the fake server gives for this
    // path by itself.
    EXPECT_TRUE(client.erreichbar());
    ASSERT_EQ(server.anfragen().size(), 1);
    EXPECT_EQ(server.anfragen()[0].methode, QByteArray("GET"));
    EXPECT_EQ(server.anfragen()[0].pfad, QByteArray("/api/version"));

    // Any HTTP answer means the server is there.
    for (int status : {404, 500}) {
        server.setzen("GET", "/api/version", FakeOllama::fehler(status, QStringLiteral("nein")));
        EXPECT_TRUE(client.erreichbar()) << status;
    }
    // The base address may lack its final slash.
    QUrl ohne = server.basis();
    ohne.setPath(QString());
    EXPECT_TRUE(Ollama(ohne).erreichbar());
    // The full path is compared because joining a base without its slash could also lose the slash
    // in front of "api" or produce two.
    EXPECT_EQ(server.anfragen().last().pfad, QByteArray("/api/version"));

    FakeOllama::Antwort abbruch;
    // A reset does not count as an answer, even though a proper version body is set for it.
    abbruch.ende = FakeOllama::Ende::Abbrechen;
    abbruch.rumpf = "{\"version\":\"0.6.0\"}";
    server.setzen("GET", "/api/version", abbruch);
    EXPECT_FALSE(client.erreichbar());

    server.schliessen();
    EXPECT_FALSE(client.erreichbar());
}

// The two short questions of the model check are bounded as a whole too: a
// server that sends a byte now and then does not keep the check (and the
// thread it runs on) waiting past their limits of 4 and 10 seconds.
TEST_F(OllamaTest, TropfenderServerHaeltDiePruefungNichtAuf)
{
    // 600 bytes with pauses of 500 ms would take 300 s. The upper bound of 60 s lies far below
    // that, and the lower bounds sit half a second under the limits of 4 and 10 seconds, so a call
    // that gives up at once fails the test as well.
    const FakeOllama::Antwort tropfen = FakeOllama::strom(QList<QByteArray>(600, " "), 500);
    server.setzen("GET", "/api/version", tropfen);
    server.setzen("GET", "/api/tags", tropfen);
    QElapsedTimer uhr;
    uhr.start();
    EXPECT_FALSE(client.erreichbar());
    EXPECT_GE(uhr.elapsed(), 3500);
    EXPECT_LT(uhr.elapsed(), 60000);
    uhr.restart();
    EXPECT_EQ(client.modelle(), QStringList());
    EXPECT_GE(uhr.elapsed(), 9500);
    EXPECT_LT(uhr.elapsed(), 60000);
}

// The names come back in the order of the server. Failures give an empty list and not an
// exception, so the caller cannot tell a server without models from one that is broken or gone.
TEST_F(OllamaTest, Modelle)
{
    server.setzen("GET", "/api/tags", FakeOllama::marken({"qwen2.5:14b", "llama3.1:8b", "gemma3:4b"}));
    EXPECT_EQ(client.modelle(), QStringList({"qwen2.5:14b", "llama3.1:8b", "gemma3:4b"}));
    EXPECT_EQ(server.anfragen().last().methode, QByteArray("GET"));
    EXPECT_EQ(server.anfragen().last().pfad, QByteArray("/api/tags"));

    // One bad entry spoils the whole list: in the second case "a:1" is valid, but its neighbour
    // has no "name", and the result is empty instead of holding just "a:1".
    const QJsonObject kaputt[] = {
        {{"models", QJsonArray()}},
        {{"models", QJsonArray{QJsonObject{{"name", "a:1"}}, QJsonObject{{"model", "b:2"}}}}},
        {{"models", QJsonArray{QJsonObject{{"name", 7}}}}},
        {{"models", QJsonArray{"a:1"}}},
        {{"models", "a:1"}},
        {{"modelle", QJsonArray{QJsonObject{{"name", "a:1"}}}}},
    };
    for (const QJsonObject& o : kaputt) {
        server.setzen("GET", "/api/tags", FakeOllama::json(o));
        EXPECT_EQ(client.modelle(), QStringList()) << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    }
    server.setzen("GET", "/api/tags", FakeOllama::fehler(404, QStringLiteral("nein")));
    EXPECT_EQ(client.modelle(), QStringList());

    server.schliessen();
    EXPECT_EQ(client.modelle(), QStringList());
}

// A stream with a line split across two chunks, several lines in one chunk,
// lines to skip and a last line without a line break.
const QList<QByteArray> pullStrom{
    "{\"status\":\"pulling manifest\"}\n{\"status\":\"pulling a1",
    "b2\",\"digest\":\"sha256:a1b2\",\"total\":200,\"completed\":99}\n",
    "kein json\n[1,2]\n{\"status\":5}\n\n{\"error\":\"kaputt\"}\n{\"status\":\"leer\",\"total\":0,\"completed\":5}\n",
    "{\"status\":\"mehr\",\"total\":100,\"completed\":150}\n{\"status\":\"nur\",\"total\":100}\n"
    "{\"status\":\"riesig\",\"total\":1e-300,\"completed\":1e300}\n{\"status\":\"text\",\"total\":\"100\",\"completed\":5}\n",
    "{\"status\":\"voll\",\"total\":3,\"completed\":3}\n{\"status\":\"success\"}",
};
// What pullStrom has to yield. 99 of 200 is 49.5 and is cut to 49, not rounded; 150 of 100 is not
// capped. The percentage is left out when the total is 0, when a count is missing or a string, and
// when the division overflows, as 1e300 by 1e-300 does. The lines that give no text are the
// non-JSON one, the array, the numeric status, the empty one and the "error" line, which does not
// fail a download that goes on to "success".
const QStringList pullTexte{"pulling manifest", "pulling a1b2 49 Prozent", "leer", "mehr 150 Prozent",
                            "nur", "riesig", "text", "voll 100 Prozent", "success"};

// Multiplying first keeps the value exact: 29 * 100 / 100 is 29, while a result just below it
// would be cut to 28. For 1 of 3 the cut is wanted: 33.33 becomes 33.
TEST(OllamaFortschritt, ProzentOhneRundungsfehler)
{
    // completed / total * 100 in this order gives 28.999... for 29 of 100.
    struct Fall { const char* zeile; const char* text; };
    const Fall faelle[] = {
        {"{\"status\":\"s\",\"total\":100,\"completed\":29}", "s 29 Prozent"},
        {"{\"status\":\"s\",\"total\":10,\"completed\":7}", "s 70 Prozent"},
        {"{\"status\":\"s\",\"total\":3,\"completed\":1}", "s 33 Prozent"},
    };
    // A line without a text falls back to an empty string, which then fails the comparison; an
    // empty optional is never dereferenced.
    for (const Fall& f : faelle)
        EXPECT_EQ(Ollama::fortschritt(f.zeile).value_or(QString()), QString::fromUtf8(f.text)) << f.zeile;
}

TEST_F(OllamaTest, LadenMeldetJedeZeileAufDemHauptfaden)
{
    server.setzen("POST", "/api/pull", FakeOllama::strom(pullStrom, 30));
    QStringList texte;
    bool immerHauptfaden = true;
    // The callback writes to locals by reference, and the list is compared as soon as laden
    // returns. All reports therefore have to be delivered before the return, also when the caller
    // is the main thread itself.
    client.laden(QStringLiteral("qwen2.5:14b"), [&](const QString& t) {
        texte << t;
        immerHauptfaden = immerHauptfaden && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_EQ(texte, pullTexte);
    EXPECT_TRUE(immerHauptfaden);

    const FakeOllama::Anfrage a = server.anfragen().last();
    EXPECT_EQ(a.methode, QByteArray("POST"));
    EXPECT_EQ(a.pfad, QByteArray("/api/pull"));
    EXPECT_EQ(a.kopf("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(a.json(), QJsonObject({{"model", "qwen2.5:14b"}, {"stream", true}}));
    EXPECT_FALSE(a.rumpf.contains(' '));
}

// The reports run on the main thread although laden works on another one, so texte and the flag
// are touched by one thread only and need no lock. An exception leaving the worker's function
// would end the whole process, which is why this stream ends properly.
TEST_F(OllamaTest, LadenAusEinemAnderenFadenMeldetVorDemErgebnis)
{
    server.setzen("POST", "/api/pull", FakeOllama::strom(pullStrom, 30));
    QStringList texte;
    bool immerHauptfaden = true;
    std::thread arbeiter([&] {
        client.laden(QStringLiteral("m"), [&](const QString& t) {
            texte << t;
            immerHauptfaden = immerHauptfaden && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        // The caller hands its outcome to the main thread the same way.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { texte << QStringLiteral("<fertig>"); },
                                  Qt::QueuedConnection);
    });
    // Waiting has to process events, because the queued calls run only when the main thread's
    // event loop does. Ten entries are expected: the nine texts and the "<fertig>" posted after
    // laden returned.
    const bool angekommen = QTest::qWaitFor([&] { return texte.size() == pullTexte.size() + 1; }, 10000);
    // Joined before the assertion: ASSERT_TRUE leaves the function on failure, and destroying a
    // thread that is still joinable terminates the process.
    arbeiter.join();
    ASSERT_TRUE(angekommen) << texte.join('|').toStdString();
    // The texts are compared apart from the last entry, so a report that arrives after "<fertig>"
    // shows up in both checks.
    EXPECT_EQ(texte.mid(0, pullTexte.size()), pullTexte);
    EXPECT_EQ(texte.last(), QStringLiteral("<fertig>"));
    EXPECT_TRUE(immerHauptfaden);
}

// A download that breaks off must not look complete, even when the connection is closed in an
// orderly way. Reports already given stay valid, and the caller learns of the break from the
// exception.
TEST_F(OllamaTest, LadenMitAbgerissenemStrom)
{
    // Reset, or closed before the final chunk: the unfinished line is dropped.
    QStringList texte;
    for (FakeOllama::Ende ende : {FakeOllama::Ende::Abbrechen, FakeOllama::Ende::Schliessen}) {
        server.setzen("POST", "/api/pull",
                      FakeOllama::strom({"{\"status\":\"eins\"}\n", "{\"status\":\"zwei\"}\n{\"status\":\"dr"}, 50, ende));
        // Both rounds share the list, so without this the second one would start with the texts of
        // the first.
        texte.clear();
        const QString fehler =
            fehlerVon([&] { client.laden(QStringLiteral("m"), [&](const QString& t) { texte << t; }); });
        EXPECT_NE(fehler, QStringLiteral("<kein Fehler>"));
        EXPECT_EQ(texte, QStringList({"eins", "zwei"}));
    }

    // A server that does not answer.
    server.schliessen();
    texte.clear();
    EXPECT_NE(fehlerVon([&] { client.laden(QStringLiteral("m"), [&](const QString& t) { texte << t; }); }),
              QStringLiteral("<kein Fehler>"));
    EXPECT_TRUE(texte.isEmpty());
}

// A refusal of the server fails with its reason: the "error" member of a
// line, else the HTTP status; the progress before it still arrives.
TEST_F(OllamaTest, LadenMitFehlerzeileNenntDenGrund)
{
    // The refusal comes inside the stream, after a normal progress line, so the HTTP status alone
    // would not reveal it. The "error" line itself is not reported as progress.
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n", "{\"error\":\"pull model manifest: file does not exist\"}\n"}));
    QStringList texte;
    EXPECT_EQ(fehlerVon([&] { client.laden(QStringLiteral("gibtsnicht:1b"), [&](const QString& t) { texte << t; }); }),
              QStringLiteral("Modellserver: pull model manifest: file does not exist"));
    EXPECT_EQ(texte, QStringList{"pulling manifest"});

    server.setzen("POST", "/api/pull", FakeOllama::fehler(404, QStringLiteral("model not found")));
    EXPECT_EQ(fehlerVon([&] { client.laden(QStringLiteral("m"), [](const QString&) {}); }),
              QStringLiteral("Modellserver: model not found"));

    // The plain-text body has no "error" member to quote, so the status has to serve as the
    // reason.
    server.setzen("POST", "/api/pull", serverfehler500());
    EXPECT_EQ(fehlerVon([&] { client.laden(QStringLiteral("m"), [](const QString&) {}); }),
              QStringLiteral("Modellserver: HTTP 500"));
}

} // namespace
