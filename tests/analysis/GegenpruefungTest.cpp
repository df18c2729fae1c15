/*
 * Checks the path from a profile to the name of the other party in a letter. The profile yields a
 * set of owner words, names are matched against that set, and a value is picked from the model's
 * JSON object; these steps are tested directly on plain values. The fixture tests then run the
 * whole question through an Ollama client against a local fake server and look at both the prompt
 * sent and the party returned. A route has to be set before the call that uses it, and recorded
 * requests are emptied first so that the list holds just the current call.
 */
#include "analysis/Gegenueber.h"
#include "analysis/Ollama.h"
#include "archive/Profil.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>

namespace {

using testhilfe::FakeOllama;

// Everything else in the profile keeps its defaults, so a test that depends on a model name or a
// text limit has to set it afterwards.
Profil profilMit(const QStringList& anschriften, const QStringList& namen)
{
    Profil p;
    p.eigeneAnschriften = anschriften;
    p.eigeneNamen = namen;
    return p;
}

TEST(Gegenpruefung, EigeneWoerter)
{
    // Names are split into words and lowercased, and each word counts alone.
    EXPECT_EQ(Gegenpruefung(profilMit({}, {"Erika Mustermann"})).eigeneWoerter,
              QSet<QString>({"erika", "mustermann"}));
    // Address heads and own names; umlauts folded; three letters or fewer
    // never count, a four-letter legal form does.
    EXPECT_EQ(Gegenpruefung(profilMit({QString::fromUtf8("Jörg Bär, Weg 1, 12345 Ort")}, {"Bob", "Muster GmbH"}))
                  .eigeneWoerter,
              QSet<QString>({"jorg", "muster", "gmbh"}));
    // An empty set is a valid result, and a profile with names can lead to it too: "Bob" has three
    // letters and "Li" two, so both drop out.
    EXPECT_TRUE(Gegenpruefung(profilMit({}, {})).eigeneWoerter.isEmpty());
    EXPECT_TRUE(Gegenpruefung(profilMit({}, {"Bob Li"})).eigeneWoerter.isEmpty());
}

TEST(Gegenpruefung, IstEigen)
{
    // The owner words here are jorg, erika and mustermann. Only the part of the address before the
    // first comma is used.
    const Gegenpruefung g(profilMit({QString::fromUtf8("Jörg Bär, Weg 1, 12345 Ort")}, {"Erika Mustermann"}));
    struct Fall {
        const char* name;
        bool eigen;
    };
    // One shared word makes the whole name the owner's, so "ERIKA Schmidt" matches by erika alone.
    // Whole words are compared: "Eri" is just the start of erika and does not match. A hyphen
    // separates words, which is why "Mustermann-Stiftung" matches.
    const Fall faelle[] = {
        {"Mustermann Immobilien GmbH", true},
        {"ERIKA Schmidt", true},
        {"Joerg Schulz", true},  // transcription of the umlaut
        {"J\u00f6rg", true},
        {"Jo\u0308rg", true},    // decomposed
        {"Mustermann-Stiftung", true},
        {"Stadtwerke Musterstadt", false},
        {"Eri", false},
        {"B\u00e4r Elektro", false}, // "bar" is not an owner word
        {"", false},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(g.istEigen(QString::fromUtf8(f.name)), f.eigen) << f.name;

    // Without owner words no name can be recognised as the owner's, not even an empty one.
    const Gegenpruefung leer(profilMit({}, {}));
    EXPECT_FALSE(leer.istEigen(QStringLiteral("Erika Mustermann")));
    EXPECT_FALSE(leer.istEigen(QString()));
}

// Uses EXPECT because ASSERT does not compile in a function that returns a value. Text that is no
// object is reported and goes on as an empty object.
QJsonObject json(const char* text)
{
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(d.isObject()) << text;
    return d.object();
}

TEST(Gegenpruefung, WertLesen)
{
    // The two lengths lie on either side of the limit for values under unnamed keys: 120
    // characters are accepted, 121 are not.
    const QString lang120(120, u'x');
    const QString lang121(121, u'x');
    struct Fall {
        QJsonObject antwort;
        std::optional<QString> wert;
    };
    // The key gegenueber wins over antwort although QJsonObject iterates its keys in sorted order.
    // Values of spaces, tabs or no-break spaces are passed over and the search goes on, but a lone
    // line break is taken as a value. Numbers, null, lists and nested objects are skipped, and
    // nothing inside them is searched.
    const Fall faelle[] = {
        {json(R"({"gegenueber":"GLS Bank"})"), QStringLiteral("GLS Bank")},
        {json(R"({"antwort":"A","gegenueber":"G"})"), QStringLiteral("G")},
        {json(R"({"gegenueber":"  ","antwort":"A"})"), QStringLiteral("A")},
        {json(R"({"gegenueber":"\t\u00a0","zzz":"Z"})"), QStringLiteral("Z")},
        {json(R"({"gegen\u00fcber":"Umlaut","answer":"Answer"})"), QString::fromUtf8("Umlaut")},
        {json(R"({"gegenu\u0308ber":"Zerlegt","answer":"Answer"})"), QStringLiteral("Zerlegt")},
        {json(R"({"partei":"P","name":"N","answer":"E"})"), QStringLiteral("E")},
        {json(R"({"name":" Foo \n"})"), QStringLiteral(" Foo \n")}, // untrimmed
        {json(R"({"gegenueber":"\n","antwort":"A"})"), QStringLiteral("\n")},
        {json(R"({"gegenueber":""})"), std::nullopt},
        {json(R"({"gegenueber":5,"b":"B"})"), QStringLiteral("B")},
        {json(R"({"a":null,"b":[],"c":{"gegenueber":"x"},"d":true,"e":1})"), std::nullopt},
        {QJsonObject{{"x", lang121}}, std::nullopt},
        {QJsonObject{{"x", lang120}}, lang120},
        {QJsonObject{{"gegenueber", lang121}}, lang121}, // the named keys have no limit
        {QJsonObject{}, std::nullopt},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Gegenpruefung::wertLesen(f.antwort), f.wert)
            << QJsonDocument(f.antwort).toJson(QJsonDocument::Compact).toStdString();
}

class Nachfragen : public ::testing::Test {
protected:
    // Must stay before client: members are initialised in the order of declaration, and client
    // takes its address from the running server.
    FakeOllama server;
    Ollama client{server.basis()};
    // Gives the owner words erika and muster. "GbR" is too short, and "Musterstadt" stands after
    // the first comma.
    Profil profil = profilMit({QStringLiteral("Erika Muster, Hauptstr. 5, 01234 Musterstadt")}, {"Muster GbR"});

    // Builds a new Gegenpruefung for each call, so changes a test makes to profil in between take
    // effect.
    std::optional<QString> fragen(const FakeOllama::Antwort& antwort, const QString& text = QStringLiteral("Brief"))
    {
        server.anfragenLeeren();
        server.setzen("POST", "/api/generate", antwort);
        return Gegenpruefung(profil).nachfragen(text, profil, client);
    }

    // The argument is what the model says, not the server's whole answer, so it may also be text
    // that is no JSON.
    static FakeOllama::Antwort sagt(const char* json)
    {
        return FakeOllama::generiert(QString::fromUtf8(json));
    }
};

TEST_F(Nachfragen, FrageUndModell)
{
    // Both models are set to different names so that the request shows which one is asked: modell,
    // not modellGross.
    profil.modell = QStringLiteral("klein:4b");
    profil.modellGross = QStringLiteral("gross:27b");
    // The limit counts a letter and its combining mark as one character. Z, o, e with accent and
    // the line break make four, so the text is cut before "xyz", although that is five UTF-16
    // units.
    profil.maxZeichen = 4;
    const QString text = QString::fromUtf8("Zoe\u0301\nxyz");
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":"Stadtwerke"})"), text), QStringLiteral("Stadtwerke"));
    const auto anfragen = server.anfragen();
    ASSERT_EQ(anfragen.size(), 1);
    EXPECT_EQ(anfragen[0].json().value("model").toString(), QStringLiteral("klein:4b"));
    EXPECT_EQ(anfragen[0].json().value("prompt").toString(),
              QString::fromUtf8("Der Eigentuemer dieser Ablage ist: Erika Muster, Muster GbR.\n"
                                "\n"
                                "Nenne aus dem folgenden Dokumenttext die ANDERE Partei, also Absender oder\n"
                                "Empfaenger, der nicht der Eigentuemer ist. Ausgeschrieben, ohne Rechtsform.\n"
                                "Ist keine andere Partei erkennbar, antworte mit leerem Wert.\n"
                                "\n"
                                "Antworte ausschliesslich mit einem JSON-Objekt in genau dieser Form:\n"
                                "{\"gegenueber\": \"Finanzamt Meissen\"}\n"
                                "Oder, wenn es keine andere Partei gibt:\n"
                                "{\"gegenueber\": \"\"}\n"
                                "\n"
                                "Dokumenttext:\n"
                                "\"\"\"\n"
                                "Zoe\u0301\n"
                                "\n"
                                "\"\"\""));

    // No identifiers: the first line ends at once; a negative limit sends
    // no text.
    profil = profilMit({}, {});
    profil.maxZeichen = -1;
    fragen(sagt(R"({"gegenueber":"X"})"), text);
    // value(0) gives a default request if none was recorded, so the checks below fail instead of
    // reading past the end of the list.
    const QString prompt = server.anfragen().value(0).json().value("prompt").toString();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Der Eigentuemer dieser Ablage ist: .\n\nNenne"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("Dokumenttext:\n\"\"\"\n\n\"\"\""))) << prompt.toStdString();
}

TEST_F(Nachfragen, AntwortenOhneBrauchbareParteiGebenNichts)
{
    // White space around the name is trimmed. "Musterstadt" does not match muster, because words
    // are compared whole.
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":"  Stadtwerke Musterstadt \n"})")), QStringLiteral("Stadtwerke Musterstadt"));
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":"Erika Muster"})")), std::nullopt);    // the owner again
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":"Frau E. Muster"})")), std::nullopt);
    // wertLesen settles on the line break and never reaches "Telekom"; the trimming afterwards
    // leaves nothing.
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":"\n","antwort":"Telekom"})")), std::nullopt); // trimmed to nothing
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":""})")), std::nullopt);
    EXPECT_EQ(fragen(sagt(R"({"gegenueber":null})")), std::nullopt);
    EXPECT_EQ(fragen(sagt("Ich weiss es nicht.")), std::nullopt);                    // no JSON object
    // Errors of the client do not leave nachfragen: a failing server and, below, a closed one give
    // the same empty result as an answer without a party.
    EXPECT_EQ(fragen(FakeOllama::fehler(500, QStringLiteral("kaputt"))), std::nullopt);
    server.schliessen();
    EXPECT_EQ(Gegenpruefung(profil).nachfragen(QStringLiteral("Brief"), profil, client), std::nullopt);
}

} // namespace
