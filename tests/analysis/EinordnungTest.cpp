/*
 * Checks how the text of a scanned document becomes a filing proposal: a profile is turned into an
 * instruction, the instruction and an excerpt into a prompt, and the model's JSON answer into a
 * checked result. The first tests call the static functions of Analyse directly with small
 * hand-built profiles. The later ones run the two model stages against a temporary SQLite database
 * and a scripted local server, then compare the stored rows, the requests received and the
 * progress signals published. In those, the rows, the scripted answers, the hook and any change to
 * the profile have to be in place before laufen() starts a run. State passes from one run to the
 * next through the database, because a new Analyse is created for each run.
 */
#include "analysis/Analyse.h"
#include "archive/Datenbank.h"
#include "archive/Lernen.h"
#include "archive/Profil.h"
#include "archive/Text.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/Sprachwahl.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Found by argument-dependent lookup (the record lives in the global namespace).
static void PrintTo(const Analyse::Einordnungsergebnis& e, std::ostream* os)
{
    *os << "{datum=" << e.datum.toStdString() << " gegenueber=" << e.gegenueber.toStdString()
        << " titel=" << e.titel.toStdString() << " zweig=" << e.zweig.toStdString()
        << " ablage=" << e.ablage.toStdString() << " rubrik=" << e.rubrik.toStdString()
        << " konfidenz=" << e.konfidenz << "}";
}

namespace {

using testhilfe::FakeOllama;
using Ergebnis = Analyse::Einordnungsergebnis;


// The same word twice: first as U followed by a combining diaeresis, then with the single
// character U+00DC. The two are canonically equivalent but differ in their code units, so a plain
// string comparison takes them for different names.
const QString nfdUe = QString::fromUtf8("U\u0308berweisung");
const QString nfcUe = QString::fromUtf8("\u00dcberweisung");

Ablageart art(const QString& name, bool mitJahr, const QStringList& rubriken)
{
    Ablageart a;
    a.name = name;
    a.mitJahr = mitJahr;
    a.rubriken = rubriken;
    return a;
}

Zweig zweig(const QString& name, const QList<Ablageart>& ablagen)
{
    Zweig z;
    z.name = name;
    z.ablagen = ablagen;
    return z;
}

// Clears the listed fields explicitly, so the tests do not depend on what a default-constructed
// Profil holds in them. Fields not named here keep their defaults, for example maxZeichen, which a
// later test passes on to the prompt.
Profil leeresProfil()
{
    Profil p;
    p.eigentuemer.clear();
    p.eigeneAnschriften.clear();
    p.eigeneNamen.clear();
    p.zweige.clear();
    return p;
}

// ------------------------------------------------------------ instruction

TEST(Anweisung, GanzeAnweisungFuerEinKleinesProfil)
{
    // "Steuer" is a filing kind in both branches. It must therefore appear once in the sorted list
    // of kinds but twice under "Rubriken:", once per branch.
    Profil p = leeresProfil();
    p.eigentuemer = QStringLiteral("Erika Muster");
    p.eigeneAnschriften = {QStringLiteral("Erika Muster, Hauptstr. 5, 01234 Musterstadt")};
    p.eigeneNamen = {QStringLiteral("Muster GbR")};
    p.zweige = {
        zweig("Privat", {art("Versicherung", true, {"Auto", "Haus"}), art("Steuer", false, {})}),
        zweig("Firma", {art("Steuer", true, {"Umsatzsteuer", "Gewerbesteuer"}),
                        art("Rechnungen", true, {"Ausgangsrechnungen", "Eingangsrechnungen"})}),
    };
    // The instruction is compared as a whole, so any change to a word, blank or line break in it
    // has to be repeated here. The line "Privat / Steuer: " keeps its trailing blank because that
    // kind has no categories. Street and town from the owner's address do not appear in the text;
    // the names to be ruled out are "Erika Muster, Muster GbR".
    const QString erwartet = QStringLiteral(
        "Du bist Archivar einer deutschen Dokumentenablage.\n"
        "Eigentuemer: Erika Muster\n"
        "\n"
        "Du bekommst den Text eines eingescannten Dokuments. Entscheide allein aus dem Inhalt.\n"
        "Der bisherige Dateiname kann ein Datum enthalten, ist sonst aber unzuverlaessig.\n"
        "\n"
        "Liefere:\n"
        "- datum: das Datum AUF dem Dokument, Format JJJJ-MM-TT. Kein Scandatum. Unbekannt heisst leer.\n"
        "- gegenueber: Name der ANDEREN Seite, also Absender oder Empfaenger. Ausgeschrieben mit\n"
        "  Leerzeichen, ohne Rechtsform. Beispiele: Finanzamt Meissen, GLS Bank, Telekom Deutschland.\n"
        "  Bei eigenen Ausgangsrechnungen ist das Gegenueber der Kunde.\n"
        "  WICHTIG: Das Gegenueber ist NIEMALS der Eigentuemer selbst, also nicht Erika Muster, Muster GbR.\n"
        "  Steht der Eigentuemer als Absender, nimm den Empfaenger. Steht er als Empfaenger,\n"
        "  nimm den Absender. Gibt es keine andere Seite, lass das Feld leer.\n"
        "- titel: worum es konkret geht, kurz und sachlich. Er muss dieses Dokument von allen\n"
        "  anderen desselben Absenders unterscheidbar machen. Nenne Rechnungsnummer, Vertragsnummer,\n"
        "  Zeitraum oder Gegenstand. Keine Wiederholung des Gegenuebers, kein Datum im Titel.\n"
        "- zweig: einer von Privat, Firma.\n"
        "- ablage: eine von Rechnungen, Steuer, Versicherung.\n"
        "- rubrik: exakt ein Eintrag aus der Liste des gewaehlten Zweigs und der gewaehlten Ablage.\n"
        "- konfidenz: Zahl zwischen 0 und 1.\n"
        "\n"
        "Rubriken:\n"
        "Privat / Versicherung: Auto, Haus\n"
        "Privat / Steuer: \n"
        "Firma / Steuer: Umsatzsteuer, Gewerbesteuer\n"
        "Firma / Rechnungen: Ausgangsrechnungen, Eingangsrechnungen\n"
        "\n"
        "Antworte ausschliesslich mit einem JSON-Objekt mit den Schluesseln\n"
        "datum, gegenueber, titel, zweig, ablage, rubrik, konfidenz.");
    EXPECT_EQ(Analyse::anweisung(p), erwartet);
}

TEST(Anweisung, OptionaleStueckeUndListen)
{
    // Neither owner nor identifiers nor branches: the fixed pieces meet.
    const QString leer = Analyse::anweisung(leeresProfil());
    // With an owner the first sentence is followed by the owner line and an empty line. Without
    // one the text of that line is gone but its line break stays, which gives three line breaks in
    // a row.
    EXPECT_TRUE(leer.startsWith(QStringLiteral("Du bist Archivar einer deutschen Dokumentenablage.\n\n\nDu bekommst")));
    EXPECT_TRUE(leer.contains(QStringLiteral("Eigentuemer selbst.\n  Steht der Eigentuemer")));
    EXPECT_TRUE(leer.contains(QStringLiteral("- zweig: einer von .\n- ablage: eine von .\n- rubrik: exakt")));
    // Each category line brings its own line break, so with no lines at all just the empty line
    // before the closing sentence is left.
    EXPECT_TRUE(leer.contains(QStringLiteral("Rubriken:\n\nAntworte ausschliesslich")));

    // An owner of blanks is not empty and goes in untrimmed; identifiers
    // without an owner name.
    Profil p = leeresProfil();
    p.eigentuemer = QStringLiteral("  ");
    p.eigeneNamen = {QStringLiteral("Hans Huber")};
    const QString a = Analyse::anweisung(p);
    // Three blanks follow the colon: one belongs to the fixed text and two are the owner's name.
    EXPECT_TRUE(a.startsWith(QStringLiteral("Du bist Archivar einer deutschen Dokumentenablage.\nEigentuemer:   \n\nDu")));
    EXPECT_TRUE(a.contains(QStringLiteral("Eigentuemer selbst, also nicht Hans Huber.\n  Steht")));

    // Filing kinds once each (canonical spellings alike, the first kept),
    // in code-point order; every branch keeps its own lines; names with
    // commas, blanks and slashes stand as they are; a branch without kinds
    // gives no line but is named.
    p = leeresProfil();
    // "Zahlung" and the two spellings of "Überweisung" occur in both branches, which tests the
    // merging of kinds. "Strom, Gas" holds the same separator that joins the categories, and it is
    // not escaped or quoted in the result.
    p.zweige = {
        zweig("Haus", {art("Zahlung", false, {"Strom, Gas", "Auto/Kfz"}), art(nfdUe, true, {})}),
        zweig("Büro", {art("steuer", true, {"Lohn steuer"}), art(nfcUe, false, {"X"}), art("Zahlung", false, {})}),
        zweig("Leer", {}),
    };
    const QString b = Analyse::anweisung(p);
    EXPECT_TRUE(b.contains(QStringLiteral("- zweig: einer von Haus, Büro, Leer.\n")));
    // The sort goes by the composed form while the spelling found first is printed. Z is U+005A, s
    // is U+0073 and the composed Ü is U+00DC, hence Zahlung, steuer, Überweisung. Sorted by the
    // decomposed spelling the last would come first, since its leading U is U+0055.
    EXPECT_TRUE(b.contains(QStringLiteral("- ablage: eine von Zahlung, steuer, ") + nfdUe + QStringLiteral(".\n")));
    // Merging applies to the list of kinds alone. Here the first branch keeps its decomposed
    // spelling and the second its composed one, and "Zahlung" appears again for Büro with an empty
    // category list.
    EXPECT_TRUE(b.contains(QStringLiteral("Rubriken:\n"
                                          "Haus / Zahlung: Strom, Gas, Auto/Kfz\n"
                                          "Haus / ") + nfdUe + QStringLiteral(": \n"
                                          "Büro / steuer: Lohn steuer\n"
                                          "Büro / ") + nfcUe + QStringLiteral(": X\n"
                                          "Büro / Zahlung: \n"
                                          "\nAntworte")));
}

TEST(Anweisung, PromptMitAuszugNachZeichen)
{
    // Five user-perceived characters: Z, o, e + combining acute, blank, the
    // family emoji (seven code points).
    const QString familie = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // After the five characters described above come a blank, the four letters of "Ende" and the
    // line feed, eleven in all. That is why a limit of 11 below returns the whole text.
    const QString text = QStringLiteral("Zoe\u0301 ") + familie + QStringLiteral(" Ende\n");
    // Builds the full expected prompt around an excerpt, so that the calls below differ in nothing
    // but the limit and the excerpt.
    const auto mit = [](const QString& auszug) {
        return QStringLiteral("A\n\nBisheriger Dateiname: Scan 1.pdf\n\nDokumenttext:\n\"\"\"\n") + auszug
            + QStringLiteral("\n\"\"\"");
    };
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, 5), mit(QStringLiteral("Zoe\u0301 ") + familie));
    // With a limit of 4 the emoji goes as a whole. A cut by code points or UTF-16 units could
    // split it at a joiner, or separate the e from its accent.
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, 4), mit(QStringLiteral("Zoe\u0301 ")));
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, 11), mit(text)); // exactly N, "\n" included
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, 2500), mit(text));
    // Zero and negative limits both give an empty excerpt. The frame of triple quotes stays, as it
    // does for an empty text.
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, 0), mit(QString()));
    EXPECT_EQ(Analyse::prompt("A", "Scan 1.pdf", text, -3), mit(QString()));
    EXPECT_EQ(Analyse::prompt("A", "", "", 10), QStringLiteral("A\n\nBisheriger Dateiname: \n\nDokumenttext:\n\"\"\"\n\n\"\"\""));
}

// -------------------------------------------------------------- evaluation

TEST(Datum, IstDatumUndDatumAusName)
{
    struct Fall {
        const char* text;
        bool datum;
    };
    // Only the shape is tested: four digits, hyphen, two digits, hyphen, two digits, with nothing
    // before or after. Month 13 and day 45 therefore pass. The row with a trailing line feed
    // matters because "$" in a regular expression also matches just before a final line break, so
    // a pattern ending in "$" would accept it.
    const Fall faelle[] = {
        {"2024-05-01", true},   {"2024-13-45", true},  {"0000-00-00", true}, {"2024-05-01\n", false},
        {" 2024-05-01", false}, {"2024-5-01", false},  {"2024/05/01", false}, {"20240501", false},
        {"", false},            {"x2024-05-01", false},
        {"\u0662\u0660\u0662\u0664-\u0660\u0665-\u0660\u0661", true}, // any decimal digits
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Analyse::istDatum(QString::fromUtf8(f.text)), f.datum) << f.text;

    struct Name {
        const char* name;
        const char* datum;
    };
    // Year, month and day may be joined directly or by one separator, here a blank, underscore,
    // hyphen or dot, and the result always comes out with hyphens. In "X120191203999" the search
    // finds 2019, 12 and 03 inside the digits. In the last row "2020-1-1" is passed over because
    // month and day need two digits, so the later date is taken. As above, the calendar is not
    // consulted.
    const Name namen[] = {
        {"Scan 2023_04-07 Rechnung.pdf", "2023-04-07"},
        {"20191203.pdf", "2019-12-03"},
        {"2019 12 03.pdf", "2019-12-03"},
        {"1999.12.31.pdf", "1999-12-31"},
        {"X120191203999.pdf", "2019-12-03"}, // inside a longer run of digits
        {"2024-13-45 Brief.pdf", "2024-13-45"},
        {"1899-01-01.pdf", ""},             // the year must begin with 19 or 20
        {"2024--05-01.pdf", ""},            // two separators in a row
        {"2024-05.pdf", ""},
        {"Brief.pdf", ""},
        {"alt 2020-1-1 neu 2021-02-03.pdf", "2021-02-03"},
    };
    for (const Name& n : namen)
        EXPECT_EQ(Analyse::datumAusName(QString::fromUtf8(n.name)), QString::fromUtf8(n.datum)) << n.name;
}

// The names are chosen for the matching rules: "Auto/Kfz" can be found by the part after its
// slash, "Steuer" has no categories to match, and the third branch is written entirely in
// decomposed form while the answers send it composed.
Profil auswertungsProfil()
{
    Profil p = leeresProfil();
    p.zweige = {
        zweig("Privat", {art("Versicherung", true, {"Auto/Kfz", "Haus", "Lebens versicherung"}),
                         art("Steuer", false, {})}),
        zweig("Firma", {art("Rechnungen", true, {"Ausgangsrechnungen", "Eingangsrechnungen"})}),
        zweig(QStringLiteral("Bu\u0308ro"), {art(QStringLiteral("A\u0308mter"), false, {QStringLiteral("Gebu\u0308hren")})}),
    };
    return p;
}

// Text that cannot be parsed gives an empty object rather than an error, so a typing mistake in a
// test answer would look like an empty answer. The caller has to tell the two apart.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Runs one answer per row through auswerten and compares the whole result. The date comes from the
// answer or else from the old file name. The branch is matched first, the filing kind is then
// looked up within that branch, and the category within that kind, so a miss at one level empties
// the levels below it.
TEST(Auswerten, Regeln)
{
    const Profil p = auswertungsProfil();
    struct Fall {
        const char* name;
        const char* antwort;
        const char* altName;
        Ergebnis erwartet;
    };
    // The confidence is the last argument and is the expected value after clamping and capping,
    // not the one in the answer.
    const auto e = [](const char* datum, const char* gegenueber, const char* titel, const QString& zweig,
                      const QString& ablage, const QString& rubrik, double k) {
        return Ergebnis{QString::fromUtf8(datum), QString::fromUtf8(gegenueber), QString::fromUtf8(titel), zweig,
                        ablage, rubrik, k};
    };
    const Fall faelle[] = {
        {"alles genau",
         R"({"datum":"2024-05-01","gegenueber":"GLS Bank","titel":"Kredit 7","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.8})",
         "x.pdf", e("2024-05-01", "GLS Bank", "Kredit 7", "Privat", "Versicherung", "Haus", 0.8)},
        {"Texte getrimmt",
         R"({"datum":" 2024-05-01\n","gegenueber":"\t GLS Bank \n","titel":"\u00a0Kredit\u2003","zweig":" Privat","ablage":"Versicherung ","rubrik":"\nHaus","konfidenz":1})",
         "x.pdf", e("2024-05-01", "GLS Bank", "Kredit", "Privat", "Versicherung", "Haus", 1)},
        {"Texte in NFC",
         R"({"datum":"2024-05-01","gegenueber":"Mu\u0308ller","titel":"","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.5})",
         "x.pdf", e("2024-05-01", "Müller", "", "Privat", "Versicherung", "Haus", 0.5)},
        {"Monat 13 bleibt",
         R"({"datum":"2024-13-45","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.7})",
         "x.pdf", e("2024-13-45", "", "", "Privat", "Versicherung", "Haus", 0.7)},
        {"Datum aus dem alten Namen",
         R"({"datum":"1.5.2024","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.7})",
         "Scan 2023_04-07.pdf", e("2023-04-07", "", "", "Privat", "Versicherung", "Haus", 0.7)},
        {"kein Datum: hoechstens 0.4",
         R"({"datum":"unbekannt","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.8})",
         "Brief 1899-01-01.pdf", e("", "", "", "Privat", "Versicherung", "Haus", 0.4)},
        {"Zweig ohne Fall nimmt den Namen des Profils",
         R"({"datum":"2024-05-01","zweig":"FIRMA","ablage":"rechnungen","rubrik":"eingangsrechnungen","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Firma", "Rechnungen", "Eingangsrechnungen", 0.9)},
        {"genauer Zweig behaelt die Schreibung der Antwort",
         R"({"datum":"2024-05-01","zweig":"B\u00fcro","ablage":"\u00c4mter","rubrik":"Geb\u00fchren","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", QStringLiteral("B\u00fcro"), QStringLiteral("\u00c4mter"), QStringLiteral("Geb\u00fchren"), 0.9)},
        {"Zweig ohne Fall, Profil zerlegt",
         R"({"datum":"2024-05-01","zweig":"B\u00dcRO","ablage":"\u00e4mter","rubrik":"geb\u00fchren","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", QStringLiteral("Bu\u0308ro"), QStringLiteral("A\u0308mter"), QStringLiteral("Gebu\u0308hren"), 0.9)},
        {"unbekannter Zweig gibt den ersten",
         R"({"datum":"2024-05-01","zweig":"Haushalt","ablage":"Versicherung","rubrik":"Haus","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0.9)},
        {"kein Zweig gibt den ersten",
         R"({"datum":"2024-05-01","ablage":"Rechnungen","rubrik":"Ausgangsrechnungen","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "", "", 0.4)},
        {"Ablage aus einem anderen Zweig",
         R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Rechnungen","rubrik":"Ausgangsrechnungen","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "", "", 0.4)},
        {"Rubrik mit Endung nach Schraegstrich",
         R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"KFZ","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Auto/Kfz", 0.9)},
        {"Anfang einer Rubrik zaehlt nicht",
         R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Auto","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "", 0.4)},
        {"Rubrik ohne Fall",
         R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"LEBENS VERSICHERUNG","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Lebens versicherung", 0.9)},
        {"Ablage ohne Rubriken",
         R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Steuer","rubrik":"Haus","konfidenz":0.9})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Steuer", "", 0.4)},
        {"Konfidenz als Text", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":"0.9"})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0)},
        {"Konfidenz wahr", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":true})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 1)},
        {"Konfidenz falsch", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":false})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0)},
        {"Konfidenz null", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":null})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0)},
        {"Konfidenz Liste", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":[0.9]})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0)},
        {"Konfidenz 1.7", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":1.7})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 1)},
        {"Konfidenz -0.2", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":-0.2})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "Haus", 0)},
        {"1.7 ohne Datum", R"({"zweig":"Privat","ablage":"Versicherung","rubrik":"Haus","konfidenz":1.7})",
         "x.pdf", e("", "", "", "Privat", "Versicherung", "Haus", 0.4)},
        {"0.3 ohne Rubrik bleibt", R"({"datum":"2024-05-01","zweig":"Privat","ablage":"Versicherung","konfidenz":0.3})",
         "x.pdf", e("2024-05-01", "", "", "Privat", "Versicherung", "", 0.3)},
        {"falsche Typen", R"({"datum":20240501,"gegenueber":["GLS"],"titel":{"a":1},"zweig":null,"konfidenz":0.5})",
         "x.pdf", e("", "", "", "Privat", "", "", 0.4)},
        {"leere Antwort", "{}", "x.pdf", e("", "", "", "Privat", "", "", 0)},
        {"Steuerzeichen fallen weg, Umbrueche werden Leerzeichen",
         R"({"datum":"2024-\u00000\u001b5-01","gegenueber":"GLS\u0000 Bank\u007f","titel":"Kredit\r\n7\u0007","zweig":"Pri\u0085vat","ablage":"Versicherung","rubrik":"Ha\u0000us","konfidenz":0.8})",
         "x.pdf", e("2024-05-01", "GLS Bank", "Kredit 7", "Privat", "Versicherung", "Haus", 0.8)},
    };
    // Every row carries a name that is printed on failure, since the answers themselves are hard
    // to tell apart.
    for (const Fall& f : faelle) {
        const QJsonObject antwort = json(f.antwort);
        // Stops the test if an answer did not parse. Without this check a broken row would be
        // evaluated as an empty object, and only the row that really holds "{}" may do that.
        ASSERT_FALSE(antwort.isEmpty() && QByteArray(f.antwort) != "{}") << f.name;
        EXPECT_EQ(Analyse::auswerten(antwort, QString::fromUtf8(f.altName), p), f.erwartet) << f.name;
    }

    // Over-long texts are cut: the counterpart to 200 characters, the title
    // to 300, and neither ends in a blank at the cut.
    const QString lang = QStringLiteral("Wort ").repeated(200);
    const QJsonObject ueberlang{{"gegenueber", lang}, {"titel", lang + QStringLiteral("Ende")}};
    const Ergebnis gekuerzt = Analyse::auswerten(ueberlang, QStringLiteral("x.pdf"), p);
    // "Wort " has five characters, so position 200 falls right after the fortieth blank. The cut
    // leaves a trailing blank, which is removed, and 199 characters remain. The title behaves
    // alike at 300, after the sixtieth word.
    EXPECT_EQ(gekuerzt.gegenueber, lang.left(199));
    EXPECT_EQ(gekuerzt.titel, lang.left(299));
    // User-perceived characters count, not code units.
    const QString akzente = QStringLiteral("e\u0301\u0323").repeated(250);
    // Each character here is an e with an acute and a dot below. Unicode has no single code point
    // for that combination, so even in composed form it takes two code units. A cut after 200 code
    // units would leave only 100 characters.
    EXPECT_EQ(Text::graphemAnzahl(Analyse::auswerten({{"gegenueber", akzente}}, "x.pdf", p).gegenueber), 200);

    // No branch in the profile: branch, kind and category stay empty.
    EXPECT_EQ(Analyse::auswerten(json(R"({"datum":"2024-05-01","zweig":"Privat","konfidenz":0.9})"), "x.pdf",
                                 leeresProfil()),
              e("2024-05-01", "", "", "", "", "", 0.4));

}

// ------------------------------------------------------------------ stages

Profil stufenProfil()
{
    // Base profile for the stage tests. The second opinion is switched off, so a run asks the
    // small model alone unless a test sets zweitmeinung before it calls laufen().
    Profil p = leeresProfil();
    p.quelle.clear(); // no inventory
    p.zweitmeinung = false;
    p.modell = QStringLiteral("klein:4b");
    // A different name from modell, so that the recorded requests show which of the two stages
    // sent them.
    p.modellGross = QStringLiteral("gross:27b");
    p.eigentuemer = QStringLiteral("Erika Muster");
    p.eigeneAnschriften = {QStringLiteral("Erika Muster, Hauptstr. 5, 01234 Musterstadt")};
    // "Rechnungen" with its two categories is needed for the outgoing invoice rule, and "Vertraege
    // / Telefon" is the place that a learned entry points to in the correction test.
    p.zweige = {
        zweig("Privat", {art("Versicherung", true, {"Auto", "Haus"}), art("Steuer", false, {"Bescheide"}),
                         art("Vertraege", false, {"Telefon"})}),
        zweig("Firma", {art("Rechnungen", true, {"Ausgangsrechnungen", "Eingangsrechnungen"})}),
    };
    return p;
}

// Builds a complete model answer with all seven keys. Tests that need a missing or invalid value
// pass an empty string for it.
QJsonObject antwortAus(const QString& datum, const QString& gegenueber, const QString& zweig,
                       const QString& ablage, const QString& rubrik, double konfidenz,
                       const QString& titel = QStringLiteral("Titel"))
{
    return {{"datum", datum}, {"gegenueber", gegenueber}, {"titel", titel},      {"zweig", zweig},
            {"ablage", ablage}, {"rubrik", rubrik},       {"konfidenz", konfidenz}};
}

// The model's answer travels as text inside the server's reply, so the object is serialised first.
// A test can also give generiert() a text that is not JSON, which imitates a model that ignores
// the requested format.
FakeOllama::Antwort modellSagt(const QJsonObject& o)
{
    return FakeOllama::generiert(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// The script below tells the question about the other party from a classification request by this
// beginning. It has to agree with the wording the program sends; otherwise that question would be
// treated as a classification of the document.
const QString nachfrageAnfang = QStringLiteral("Der Eigentuemer dieser Ablage ist: ");

// Fixture for complete runs. A test records documents with dokument(), scripts answers by file
// name, calls laufen() and then reads the rows, the requests and the collected signals. Members
// are destroyed in reverse order of declaration, so analyse goes before db and server, and the
// temporary directory with the database file goes last.
class Stufen : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeOllama server;
    std::shared_ptr<Datenbank> db = Datenbank::oeffnen(dir.filePath(QStringLiteral("quillo.sqlite")));
    Profil profil = stufenProfil();
    std::unique_ptr<Analyse> analyse;

    // Answers by the file name in the prompt; the owner question separately.
    QHash<QString, FakeOllama::Antwort> antworten;
    // In seconds. laufen() hands it to the run, so a test has to set it beforehand.
    double modellZeitgrenze = 0; // 0: the program's own
    // By default the model names no other party, which is what a test gets if it does not set an
    // answer of its own.
    FakeOllama::Antwort nachfrage = modellSagt({{"gegenueber", ""}});
    // Called after a classification request has arrived and before its answer is returned.
    // Whatever it changes in the database therefore happens while the run is still waiting for the
    // model. It is not called for the question about the other party.
    std::function<void(const QString& dateiname)> beimFragen; // on the server's thread

    // The published values in the order of their signals. laufen() empties the lists, so they
    // describe the latest run only.
    QStringList stufen, meldungen, restzeiten;
    QList<double> anteile;
    // Makes the path of every recorded document different, even if two share a file name.
    int zaehler = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The question about the other party is sorted out first. For the rest, the file name is
        // read from the prompt and decides the answer, so the scripts do not depend on the order
        // in which documents are processed.
        server.setzen("POST", "/api/generate", [this](const FakeOllama::Anfrage& a) {
            const QString prompt = a.json().value(QStringLiteral("prompt")).toString();
            if (prompt.startsWith(nachfrageAnfang))
                return nachfrage;
            // Takes the name from the header line that follows the instruction. It stops at the
            // line break, so nothing of the document text can get into it.
            static const QRegularExpression name(QStringLiteral("\n\nBisheriger Dateiname: ([^\n]*)\n"));
            const QString dateiname = name.match(prompt).captured(1);
            if (beimFragen)
                beimFragen(dateiname);
            // A file without a scripted answer gets status 500. Some tests use this on purpose to
            // make a classification fail.
            return antworten.value(dateiname, FakeOllama::fehler(500, QStringLiteral("kein Skript")));
        });
    }

    // Records a document as if it had already been found and read. The default status "neu" makes
    // it a candidate for classification. Without a text no row is written to texte, which is a
    // different case from an empty text. Returns the id of the new row.
    qint64 dokument(const QString& dateiname, const std::optional<QString>& text, const QString& altOrdner = {},
                    const QString& status = QStringLiteral("neu"))
    {
        const QString pfad = QStringLiteral("/quelle/%1/%2").arg(++zaehler).arg(dateiname);
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad, dateiname, alt_ordner, status, text_hash) "
                                      "VALUES (?,?,?,?,?)"),
                       {pfad, dateiname, altOrdner, status, QStringLiteral("h")});
        // The id is looked up by path, which the counter has made unique; the file name alone
        // would not be enough.
        const qint64 id = db->abfragen(QStringLiteral("SELECT id FROM dokumente WHERE pfad=?"), {pfad})
                              .front()
                              .ganz(QStringLiteral("id"));
        if (text)
            db->ausfuehren(QStringLiteral("INSERT INTO texte (dokument_id, text) VALUES (?,?)"), {id, *text});
        return id;
    }

    // Reads the row afresh each time. A deleted document gives an empty Zeile instead of an access
    // to the front of an empty result.
    Datenbank::Zeile zeile(qint64 id)
    {
        const auto zeilen = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id});
        return zeilen.empty() ? Datenbank::Zeile{} : zeilen.front();
    }

    // The model requests of the last run (file name, model) in order.
    QList<QPair<QString, QString>> gefragt()
    {
        QList<QPair<QString, QString>> liste;
        static const QRegularExpression name(QStringLiteral("\n\nBisheriger Dateiname: ([^\n]*)\n"));
        for (const auto& a : server.anfragen()) {
            const QString prompt = a.json().value(QStringLiteral("prompt")).toString();
            const QString modell = a.json().value(QStringLiteral("model")).toString();
            // The question about the other party is listed under a fixed label instead of a file
            // name, so a test can check both that it was asked and at what point.
            liste.append({prompt.startsWith(nachfrageAnfang) ? QStringLiteral("<nachfrage>")
                                                             : name.match(prompt).captured(1),
                          modell});
        }
        return liste;
    }

    // Same order as gefragt(), so the same index in both lists refers to the same request.
    QStringList prompts()
    {
        QStringList liste;
        for (const auto& a : server.anfragen())
            liste.append(a.json().value(QStringLiteral("prompt")).toString());
        return liste;
    }

    // Carries out one whole run and returns when it has ended. Everything observed in an earlier
    // run is dropped first, while the database and the scripted answers stay, so a second call
    // shows what the rows alone make the program do.
    void laufen()
    {
        stufen.clear();
        meldungen.clear();
        restzeiten.clear();
        anteile.clear();
        server.anfragenLeeren();
        // The profile is handed over here, so changes to it belong before the call to laufen().
        analyse = std::make_unique<Analyse>(db, profil);
        analyse->fuerTestsOllamaBasis(server.basis());
        auto& lauf = AnalyseTestZugang::lauf(*analyse);
        lauf.modellZeitgrenze = modellZeitgrenze;
        // Classification alone: the documents are recorded and read already.
        lauf.stufen[0] = [](Analyse::Lauf&) {};
        // The first two stages are replaced by empty functions. What remains is the classification
        // and, if the profile asks for it, the second opinion.
        lauf.stufen[1] = [](Analyse::Lauf&) {};
        Analyse* a = analyse.get();
        // Connected before the start, so the first change is not missed. Using the Analyse as
        // context object makes the lambdas run in its thread, here the test's own, and they can
        // fill the lists without a lock.
        QObject::connect(a, &Analyse::stufeGeaendert, a, [this, a] { stufen.append(a->stufe()); });
        QObject::connect(a, &Analyse::meldungGeaendert, a, [this, a] { meldungen.append(a->meldung()); });
        QObject::connect(a, &Analyse::restzeitGeaendert, a, [this, a] { restzeiten.append(a->restzeit()); });
        QObject::connect(a, &Analyse::anteilGeaendert, a, [this, a] { anteile.append(a->anteil()); });
        a->allesStarten();
        QElapsedTimer uhr;
        uhr.start();
        // The event loop has to turn while the run is active, because signals and calls from other
        // threads are delivered through it. The limit of 60 seconds keeps a run that hangs from
        // blocking the whole test program.
        while (a->laeuft() && uhr.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A failed ASSERT leaves only this function. The test that called it goes on with its own
        // checks, so further failures after this message are usually a consequence of it.
        ASSERT_FALSE(a->laeuft()) << "the run did not end";
    }

    // The answer stays set after the run and also applies to later runs in the same test until it
    // is replaced.
    void laufenMitNachfrage(const FakeOllama::Antwort& antwort)
    {
        nachfrage = antwort;
        laufen();
    }

    // The messages of this stage (those ending in `endung`).
    QStringList meldungenMit(const QString& endung) const
    {
        QStringList liste;
        for (const QString& m : meldungen)
            if (m.endsWith(endung))
                liste.append(m);
        return liste;
    }
};

// The note stored with a failed classification. When the time limit was the reason, the program
// appends an explanation, so one test uses this text as a beginning and the others as the whole
// note.
const QString misslungen = QString::fromUtf8("Einordnung nicht möglich");

TEST_F(Stufen, ErfolgSchreibtDenVorschlagUndFragtMitDemPrompt)
{
    const QString text = QStringLiteral("Versicherungsschein Wohngebaeude\nNr. 77\n") + QString(2000, u'x');
    const qint64 id = dokument(QStringLiteral("Scan 7.pdf"), text, QStringLiteral("Eingang"));
    // The date has a leading blank and the branch is in lower case. The row must hold "2024-03-09"
    // and "Privat", which shows that the evaluated answer is stored and not the raw one.
    antworten[QStringLiteral("Scan 7.pdf")] =
        modellSagt(antwortAus(" 2024-03-09", "Allianz", "privat", "Versicherung", "Haus", 0.77, "Police 77"));
    // The stored time has whole seconds. A run at 12:00:00.7 stores 12:00:00, which would lie
    // before a start time taken with milliseconds, hence the second of slack.
    const QDateTime vorher = QDateTime::currentDateTimeUtc().addSecs(-1);
    laufen();

    const auto anfragen = server.anfragen();
    ASSERT_EQ(anfragen.size(), 1);
    EXPECT_EQ(anfragen[0].json().value("model").toString(), QStringLiteral("klein:4b"));
    // The expected prompt is put together from the same two functions tested above, with the text
    // exactly as stored and the limit from the profile.
    EXPECT_EQ(anfragen[0].json().value("prompt").toString(),
              Analyse::prompt(Analyse::anweisung(profil), QStringLiteral("Scan 7.pdf"), text, profil.maxZeichen));

    const Datenbank::Zeile z = zeile(id);
    EXPECT_EQ(z.text("status"), QStringLiteral("bereit"));
    EXPECT_EQ(z.text("datum"), QStringLiteral("2024-03-09"));
    EXPECT_EQ(z.text("jahr"), QStringLiteral("2024"));
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Allianz"));
    EXPECT_EQ(z.text("titel"), QStringLiteral("Police 77"));
    EXPECT_EQ(z.text("zweig"), QStringLiteral("Privat"));
    EXPECT_EQ(z.text("ablage"), QStringLiteral("Versicherung"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Haus"));
    // Without any correction the place recorded for the model equals the proposed place.
    EXPECT_EQ(z.text("modell_zweig"), QStringLiteral("Privat"));
    EXPECT_EQ(z.text("modell_ablage"), QStringLiteral("Versicherung"));
    EXPECT_EQ(z.text("modell_rubrik"), QStringLiteral("Haus"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.77);
    // The type is checked before the value because text() gives an empty string for NULL as well.
    // A successful proposal stores an empty text here; the tests set the column back to NULL when
    // a document is to be classified again.
    ASSERT_TRUE(z.felder.value("vorschlag").alsText());
    EXPECT_EQ(z.text("vorschlag"), QString());
    EXPECT_EQ(z.text("ort_quelle"), QStringLiteral("modell"));
    ASSERT_TRUE(z.felder.value("gelernt_von").alsText());
    EXPECT_EQ(z.text("gelernt_von"), QString());
    EXPECT_TRUE(z.felder.value("fehler").istLeer());
    const QDateTime zeit = QDateTime::fromString(z.text("zeit"), Qt::ISODate);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$").match(z.text("zeit")).hasMatch())
        << z.text("zeit").toStdString();
    EXPECT_GE(zeit, vorher);

    EXPECT_TRUE(stufen.contains(QStringLiteral("Dokumente einordnen")));
    EXPECT_EQ(meldungenMit(" eingeordnet"), QStringList({"1 von 1 eingeordnet"}));
}

TEST_F(Stufen, OhneTextOderAntwortMisslingtOhneFolgen)
{
    // Blanks, a tab, a no-break space and line breaks alone count as no text.
    const qint64 leer = dokument(QStringLiteral("leer.pdf"), QStringLiteral(" \n\t\u00a0\n"));
    const qint64 ohne = dokument(QStringLiteral("ohne.pdf"), std::nullopt);
    const qint64 kaputt = dokument(QStringLiteral("kaputt.pdf"), QStringLiteral("Brief"));
    const qint64 fehler = dokument(QStringLiteral("fehler.pdf"), QStringLiteral("Brief"));
    // Old values in a row that is about to fail, so that the checks below can show which columns a
    // failure leaves untouched.
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET titel='alt', zweig='Z', jahr='1999' WHERE id=?"), {leer});
    // The server's reply is in order here, but the text in it is not JSON. This is a different
    // path to failure from the status 500 of the next file.
    antworten[QStringLiteral("kaputt.pdf")] = FakeOllama::generiert(QStringLiteral("kein JSON"));
    // fehler.pdf: the server answers 500 without a response member.
    laufen();

    // The two documents without usable text cost no request to the model.
    EXPECT_EQ(gefragt(), (QList<QPair<QString, QString>>{{"kaputt.pdf", "klein:4b"}, {"fehler.pdf", "klein:4b"}}));
    // All four kinds of failure leave the same traces: the document is ready for the user with
    // confidence 0, a note and a time. The origin of the place stays NULL, since no place was
    // proposed.
    for (const qint64 id : {leer, ohne, kaputt, fehler}) {
        const Datenbank::Zeile z = zeile(id);
        EXPECT_EQ(z.text("status"), QStringLiteral("bereit")) << id;
        EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0) << id;
        EXPECT_EQ(z.text("fehler"), misslungen) << id;
        EXPECT_FALSE(z.text("zeit").isEmpty()) << id;
        EXPECT_TRUE(z.felder.value("ort_quelle").istLeer()) << id;
        EXPECT_TRUE(z.felder.value("gelernt_von").istLeer()) << id;
    }
    // On failure the old file name becomes the proposal, in contrast to the empty text stored
    // after a success.
    EXPECT_EQ(zeile(leer).text("vorschlag"), QStringLiteral("leer.pdf"));
    EXPECT_EQ(zeile(ohne).text("vorschlag"), QStringLiteral("ohne.pdf"));
    EXPECT_EQ(zeile(fehler).text("vorschlag"), QStringLiteral("fehler.pdf"));
    // Earlier columns stay.
    EXPECT_EQ(zeile(leer).text("titel"), QStringLiteral("alt"));
    EXPECT_EQ(zeile(leer).text("zweig"), QStringLiteral("Z"));
    EXPECT_EQ(zeile(leer).text("jahr"), QStringLiteral("1999"));
    // Failed documents count towards progress too, including those for which the model was not
    // asked.
    EXPECT_EQ(meldungenMit(" eingeordnet"),
              QStringList({"1 von 4 eingeordnet", "2 von 4 eingeordnet", "3 von 4 eingeordnet", "4 von 4 eingeordnet"}));

    // Never taken again.
    laufen();
    EXPECT_TRUE(server.anfragen().isEmpty());
}

// A server that sends a byte now and then, never falling silent for the
// limit: the request still ends at the limit, the note says so, and the run
// goes on.
TEST_F(Stufen, TroepfelnderServerHaeltDenLaufNichtAuf)
{
    // The slow document is recorded before the good one, so the success of the second proves that
    // the run went on after the time limit.
    const qint64 langsam = dokument(QStringLiteral("langsam.pdf"), QStringLiteral("Brief"));
    const qint64 gut = dokument(QStringLiteral("gut.pdf"), QStringLiteral("Brief"));
    // 300 single blanks, one every 100 milliseconds. The gaps are much shorter than the limit of
    // 0.5 seconds, so a timer restarted by each byte would not go off; the limit has to cover the
    // request as a whole.
    antworten[QStringLiteral("langsam.pdf")] = FakeOllama::strom(QList<QByteArray>(300, " "), 100);
    antworten[QStringLiteral("gut.pdf")] =
        modellSagt(antwortAus("2024-03-09", "Allianz", "privat", "Versicherung", "Haus", 0.77, "Police 77"));
    modellZeitgrenze = 0.5;
    QElapsedTimer uhr;
    uhr.start();
    laufen();
    EXPECT_LT(uhr.elapsed(), 15000); // the trickle alone lasts 30 s
    // The note says why the document waited so long.
    EXPECT_EQ(zeile(langsam).text("fehler"),
              misslungen + QStringLiteral(": keine Antwort des Modells innerhalb von 0.5 Sekunden"));
    EXPECT_TRUE(zeile(gut).text("fehler").isEmpty());
    EXPECT_EQ(zeile(gut).text("titel"), QStringLiteral("Police 77"));
}

// What the model answers is stored cleaned and bounded: a long title is
// cut, a NUL is not stored (it would cut the text when it is read back);
// an answer beyond the body limit is a failed classification.
TEST_F(Stufen, UeberlangeAntwortUndSteuerzeichen)
{
    const qint64 lang = dokument(QStringLiteral("lang.pdf"), QStringLiteral("Brief"));
    const qint64 riesig = dokument(QStringLiteral("riesig.pdf"), QStringLiteral("Brief"));
    // The name holds a NUL between "Allianz" and the blank. Once the NUL is dropped, 7 letters,
    // the blank and 12 letters remain, which are the 20 bytes expected below.
    QJsonObject o = antwortAus("2024-03-09", QStringLiteral("Allianz") + QChar(0) + QStringLiteral(" Versicherung"), "privat", "Versicherung",
                               "Haus", 0.77, QString(1024 * 1024, u'T'));
    antworten[QStringLiteral("lang.pdf")] = modellSagt(o);
    // The same answer with a title of 5 MiB instead of 1 MiB. The smaller one is read and its
    // title cut to 300 characters, the larger one is refused as a whole and stores no title.
    o.insert(QStringLiteral("titel"), QString(5 * 1024 * 1024, u'T'));
    antworten[QStringLiteral("riesig.pdf")] = modellSagt(o);
    laufen();

    const Datenbank::Zeile z = zeile(lang);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Allianz Versicherung"));
    EXPECT_EQ(z.text("titel"), QString(300, u'T'));
    EXPECT_TRUE(z.text("fehler").isEmpty());
    // length() on a text stops at the first NUL in SQLite, so a stored NUL would go unnoticed.
    // Cast to a BLOB, all bytes are counted.
    EXPECT_EQ(db->abfragen(QStringLiteral("SELECT length(CAST(gegenueber AS BLOB)) n FROM dokumente WHERE id=?"), {lang})
                  .front()
                  .ganz(QStringLiteral("n")),
              20);
    EXPECT_EQ(zeile(riesig).text("fehler"), misslungen);
    EXPECT_TRUE(zeile(riesig).text("titel").isEmpty());
}

TEST_F(Stufen, KorrekturenInIhrerReihenfolge)
{
    // The owner's address on one line: an outgoing invoice.
    const QString rechnung = QStringLiteral("Erika Muster, Hauptstr. 5, 01234 Musterstadt\nRechnung 12\nan Telekom");
    // The learned data form a chain: "telekom" is renamed to "Telekom Deutschland", and this name
    // in lower case is the key of the learned entry that supplies the display name and the place.
    db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach) VALUES ('telekom', 'Telekom Deutschland')"));
    db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl) VALUES "
                                  "('telekom deutschland', 'Telekom Deutschland GmbH', 'Privat', 'Vertraege', "
                                  "'Telefon', 3), ('finanzamt meissen', 'Finanzamt Meißen', 'Privat', 'Steuer', '', 5)"));

    // 1. The invoice rule alone raises an undated proposal from 0.4 to 0.9.
    const qint64 rechnungAllein = dokument("r1.pdf", rechnung);
    // Without a date 0.8 is capped at 0.4. The owner's address in the text then marks the invoice
    // as outgoing, which replaces "Eingangsrechnungen" and sets 0.9.
    antworten["r1.pdf"] = modellSagt(antwortAus("", "Kunde Schmidt", "Firma", "Rechnungen", "Eingangsrechnungen", 0.8));
    // 2. All four: the owner is named, the second request names Telekom, its
    // learned name and then its learned place apply; 0.9 from the invoice
    // rule stays above 0.85.
    const qint64 alle = dokument("r2.pdf", rechnung);
    // 0.7 also becomes 0.4 for lack of a date. The invoice rule raises it to 0.9, and the learned
    // place, which counts for 0.85, must not lower it again, although it does replace branch, kind
    // and category.
    antworten["r2.pdf"] = modellSagt(antwortAus("", "Erika Muster", "Firma", "Rechnungen", "Eingangsrechnungen", 0.7));
    // The name comes under the key "antwort" and with blanks around it. It has to be accepted all
    // the same; other tests send it under "gegenueber".
    laufenMitNachfrage(modellSagt({{"antwort", "  Telekom \n"}}));

    Datenbank::Zeile z = zeile(rechnungAllein);
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Ausgangsrechnungen"));
    // The column holds the category after the correction, not the "Eingangsrechnungen" that the
    // model answered.
    EXPECT_EQ(z.text("modell_rubrik"), QStringLiteral("Ausgangsrechnungen"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.9);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Kunde Schmidt"));
    EXPECT_EQ(z.text("gelernt_von"), QString());

    z = zeile(alle);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Telekom Deutschland GmbH"));
    // The key of the learned entry that was applied is stored. In the first document it stays
    // empty, because nothing has been learned about "Kunde Schmidt".
    EXPECT_EQ(z.text("gelernt_von"), QStringLiteral("telekom deutschland"));
    EXPECT_EQ(z.text("zweig"), QStringLiteral("Privat"));
    EXPECT_EQ(z.text("ablage"), QStringLiteral("Vertraege"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Telefon"));
    EXPECT_EQ(z.text("modell_rubrik"), QStringLiteral("Telefon"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.9);
    // The corrections raise the confidence but do not invent a date, so the year stays empty as
    // well.
    EXPECT_EQ(z.text("datum"), QString());
    EXPECT_EQ(z.text("jahr"), QString());

    EXPECT_EQ(gefragt(), (QList<QPair<QString, QString>>{
                             {"r1.pdf", "klein:4b"}, {"r2.pdf", "klein:4b"}, {"<nachfrage>", "klein:4b"}}));
    // The question about the other party carries the document text in the same frame as the
    // classification prompt.
    EXPECT_TRUE(prompts()[2].endsWith(QStringLiteral("Dokumenttext:\n\"\"\"\n") + rechnung + QStringLiteral("\n\"\"\"")));
}

TEST_F(Stufen, EigentuemerOhneAndereParteiUndGelernteOrte)
{
    const QString brief = QStringLiteral("Sehr geehrte Frau Muster,\nanbei der Bescheid.");
    // The owner is named and the second request names nobody (or the owner
    // again, or fails): empty counterpart, at most 0.4, nothing learned.
    db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl) VALUES "
                                  "('muster', 'Muster', 'Firma', 'Rechnungen', 'Eingangsrechnungen', 9), "
                                  "('finanzamt meissen', 'Finanzamt Meißen', 'Privat', 'Steuer', '', 5), "
                                  "('allianz', 'Allianz SE', 'Privat', 'Versicherung', 'Auto', 2)"));
    // The learned entry "muster" is there to tempt: it has the highest count and resembles the
    // owner's name. It must not be applied to a document whose counterpart turned out to be the
    // owner.
    const qint64 eigen = dokument("e.pdf", brief);
    // The owner is recognised even with a form of address in front of the name.
    antworten["e.pdf"] = modellSagt(antwortAus("2024-01-02", "Frau Erika Muster", "Privat", "Steuer", "Bescheide", 0.95));
    // A learned entry without a category changes nothing.
    const qint64 ohneRubrik = dokument("f.pdf", brief);
    antworten["f.pdf"] = modellSagt(antwortAus("2024-01-02", "Finanzamt Meissen", "Privat", "Steuer", "Bescheide", 0.6));
    // A learned place raises an undated 0.4 to 0.85; the longer learned name
    // completes the shorter one.
    const qint64 gelernt = dokument("g.pdf", brief);
    antworten["g.pdf"] = modellSagt(antwortAus("", "Allianz", "Privat", "Versicherung", "Haus", 0.9));
    // The second answer names the owner again, which is treated like no answer, and the question
    // is not repeated.
    laufenMitNachfrage(modellSagt({{"gegenueber", "Erika Muster"}}));

    Datenbank::Zeile z = zeile(eigen);
    EXPECT_EQ(z.text("gegenueber"), QString());
    // Date, kind and category are all present here, so the drop from 0.95 to 0.4 comes from the
    // missing counterpart alone.
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.4);
    EXPECT_EQ(z.text("gelernt_von"), QString());
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Bescheide"));

    z = zeile(ohneRubrik);
    // The learned spelling "Finanzamt Meißen" is not taken over either, as the entry has no
    // category and is skipped as a whole.
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Finanzamt Meissen"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Bescheide"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.6);
    EXPECT_EQ(z.text("gelernt_von"), QString());

    z = zeile(gelernt);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Allianz SE"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Auto"));
    EXPECT_EQ(z.text("modell_rubrik"), QStringLiteral("Auto"));
    EXPECT_EQ(z.text("gelernt_von"), QStringLiteral("allianz"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.85);
    EXPECT_EQ(gefragt().size(), 4); // one second request, for e.pdf

    // A failed second request counts as no other party, not as a failure.
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET vorschlag=NULL, status='neu' WHERE id=?"), {eigen});
    laufenMitNachfrage(FakeOllama::fehler(500, QStringLiteral("weg")));
    z = zeile(eigen);
    EXPECT_EQ(z.text("gegenueber"), QString());
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.4);
    EXPECT_TRUE(z.felder.value("fehler").istLeer());
    // One classification and one question about the other party. The other two documents already
    // have a proposal and are not asked about again.
    EXPECT_EQ(gefragt().size(), 2);
}

TEST_F(Stufen, HerkunftUndJahr)
{
    struct Fall {
        const char* datei;
        const char* ordner;
        const char* datum;
        const char* rubrik;
        const char* ortQuelle;
        const char* jahr;
    };
    // The origin is "umsortierung" when the old folder is a place known to the profile and differs
    // from the proposed one. A different year alone does not count, as the first row shows with
    // 2021 against 2024. The year comes from the date; without a date it is taken from the old
    // folder, so c.pdf gets 2021 and d.pdf gets 2020. "Eingang/Scans" is no known place and gives
    // neither.
    const Fall faelle[] = {
        {"a.pdf", "Privat/Versicherung/2021/Haus", "2024-02-03", "Haus", "modell", "2024"},
        {"b.pdf", "Privat/Versicherung/2021/Haus", "", "Haus", "modell", "2021"},
        {"c.pdf", "Privat/Versicherung/2021/Auto", "", "Haus", "umsortierung", "2021"},
        {"d.pdf", "Privat/Versicherung/2021/Auto", "2020-01-01", "Haus", "umsortierung", "2020"},
        {"e.pdf", "Eingang/Scans", "", "Haus", "modell", ""},
        {"f.pdf", "", "", "Haus", "modell", ""},
        {"g.pdf", "Privat/Steuer/Bescheide", "", "Haus", "umsortierung", ""},
    };
    QList<qint64> ids;
    for (const Fall& f : faelle) {
        ids.append(dokument(f.datei, QStringLiteral("Text"), f.ordner));
        antworten[f.datei] = modellSagt(antwortAus(f.datum, "Allianz", "Privat", "Versicherung", f.rubrik, 0.9));
    }
    laufen();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Datenbank::Zeile z = zeile(ids[i]);
        // The rows are in the order of the table, so one index serves both.
        EXPECT_EQ(z.text("ort_quelle"), QString::fromUtf8(faelle[i].ortQuelle)) << faelle[i].datei;
        EXPECT_EQ(z.text("jahr"), QString::fromUtf8(faelle[i].jahr)) << faelle[i].datei;
    }
}

TEST_F(Stufen, FortschrittMitLueckenUndOhneKandidaten)
{
    // No candidate: the stage name is shown, nothing is asked.
    dokument("fertig.pdf", QStringLiteral("Text"), {}, QStringLiteral("bereit"));
    laufen();
    EXPECT_TRUE(server.anfragen().isEmpty());
    ASSERT_GE(stufen.size(), 2);
    // The entry after the stage name is published when the run ends, hence the last but one.
    EXPECT_EQ(stufen[stufen.size() - 2], QStringLiteral("Dokumente einordnen"));
    EXPECT_TRUE(meldungenMit(" eingeordnet").isEmpty());
    // Without candidates the stage publishes no progress of its own; the single 0 belongs to the
    // end of the run.
    EXPECT_EQ(anteile, QList<double>({0.0}));

    // Rows 2 and 4 vanish while row 1 is being classified: no write and no
    // progress for them, and the stage still ends its loop.
    QList<qint64> ids;
    for (const char* d : {"1.pdf", "2.pdf", "3.pdf", "4.pdf"}) {
        ids.append(dokument(d, QStringLiteral("Text")));
        antworten[d] = modellSagt(antwortAus("2024-01-01", "A", "Privat", "Versicherung", "Haus", 0.9));
    }
    // The ids are captured by value and the deletion happens during the first request, when the
    // list of candidates has already been fixed at four.
    beimFragen = [this, ids](const QString& dateiname) {
        if (dateiname == QStringLiteral("1.pdf"))
            db->ausfuehren(QStringLiteral("DELETE FROM dokumente WHERE id IN (?,?)"), {ids[1], ids[3]});
    };
    laufen();
    EXPECT_EQ(gefragt().size(), 2);
    EXPECT_EQ(meldungenMit(" eingeordnet"), QStringList({"1 von 4 eingeordnet", "3 von 4 eingeordnet"}));
    // Progress goes by position in the list of candidates: 1 of 4 is 0.25 and 3 of 4 is 0.75, with
    // nothing published for the missing rows. The first 0 follows the completed stage, the second
    // the end of the run.
    EXPECT_EQ(anteile, QList<double>({0.25, 0.75, 0.0, 0.0}));
    // Two estimates, one after each document that was written, followed by two resets to an empty
    // text.
    ASSERT_EQ(restzeiten.size(), 4);
    EXPECT_FALSE(restzeiten[0].isEmpty());
    EXPECT_FALSE(restzeiten[1].isEmpty());
    EXPECT_EQ(restzeiten[2], QString());
    EXPECT_EQ(zeile(ids[2]).text("status"), QStringLiteral("bereit"));
}

TEST_F(Stufen, HaltVorDemNaechstenDokument)
{
    // With a confidence of 0.1 all documents would be candidates for the second opinion. That its
    // stage name does not appear at the end shows that the stop also holds for the following
    // stage.
    profil.zweitmeinung = true;
    QList<qint64> ids;
    for (const char* d : {"1.pdf", "2.pdf", "3.pdf"}) {
        ids.append(dokument(d, QStringLiteral("Text")));
        antworten[d] = modellSagt(antwortAus("2024-01-01", "A", "Privat", "Versicherung", "Haus", 0.1));
    }
    // The stop arrives while the first request is pending.
    beimFragen = [this](const QString&) {
        // The hook runs on the server's thread, so the call is passed to the thread of the Analyse
        // and waits there until it is done. The wish to stop is thus set before the answer goes
        // out. It works because laufen() keeps processing events; without that the call would wait
        // forever.
        QMetaObject::invokeMethod(
            analyse.get(), [this] { analyse->setAbbrechenGewuenscht(true); }, Qt::BlockingQueuedConnection);
    };
    laufen();
    EXPECT_EQ(gefragt().size(), 1);
    // The request under way is not thrown away: its answer is still evaluated and stored, and the
    // stop takes effect before the next document.
    EXPECT_EQ(zeile(ids[0]).text("status"), QStringLiteral("bereit"));
    for (const qint64 id : {ids[1], ids[2]}) {
        EXPECT_EQ(zeile(id).text("status"), QStringLiteral("neu"));
        EXPECT_TRUE(zeile(id).felder.value("vorschlag").istLeer());
    }
    EXPECT_EQ(meldungenMit(" eingeordnet"), QStringList({"1 von 3 eingeordnet"}));
    // The stage left its progress standing; only the run's end reset it.
    EXPECT_EQ(anteile, QList<double>({1.0 / 3.0, 0.0}));
    EXPECT_FALSE(stufen.contains(QString::fromUtf8("Strittige Fälle nachprüfen")));
}

// ---------------------------------------------------------- second opinion

// Another run on the same database, or the user filing a document while the
// model is asked: the proposal is written only to a row still waiting for it.
TEST_F(Stufen, AbgelegtesWaehrendDerFrageBleibtAbgelegt)
{
    const qint64 erfolg = dokument(QStringLiteral("erfolg.pdf"), QStringLiteral("Brief"));
    const qint64 fehl = dokument(QStringLiteral("fehl.pdf"), QStringLiteral("Brief")); // the server answers 500
    const qint64 fremd = dokument(QStringLiteral("fremd.pdf"), QStringLiteral("Brief"));
    const qint64 offen = dokument(QStringLiteral("offen.pdf"), QStringLiteral("Brief"));
    for (const char* name : {"erfolg.pdf", "fremd.pdf", "offen.pdf"})
        antworten[QString::fromUtf8(name)] =
            modellSagt(antwortAus("2024-03-09", "Allianz", "Privat", "Versicherung", "Haus", 0.77, "Police"));
    // Captures by reference, which is possible because the variables outlive the run started
    // below.
    beimFragen = [&](const QString& dateiname) {
        const qint64 id = dateiname == u"erfolg.pdf" ? erfolg : dateiname == u"fehl.pdf" ? fehl : 0;
        if (id)
            db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt', titel='Abgelegt', konfidenz=0.5 "
                                          "WHERE id=?"),
                           {id});
        // Proposed by another run and deferred by the user meanwhile.
        if (dateiname == u"fremd.pdf")
            db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='zurueckgestellt', vorschlag='fremd.pdf', "
                                          "titel='Anderer Lauf' WHERE id=?"),
                           {fremd});
    };
    laufen();
    // All four were waiting when the run began, so all four are asked. Whether a row may still be
    // written is decided after the answer.
    EXPECT_EQ(gefragt().size(), 4);

    // Neither a successful answer nor a failed one may touch a row that has been filed meanwhile.
    // The failure would otherwise overwrite the status and leave a note.
    for (const qint64 id : {erfolg, fehl}) {
        const Datenbank::Zeile z = zeile(id);
        EXPECT_EQ(z.text("status"), QStringLiteral("erledigt")) << id;
        EXPECT_EQ(z.text("titel"), QStringLiteral("Abgelegt")) << id;
        EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.5) << id;
        EXPECT_TRUE(z.felder.value("vorschlag").istLeer()) << id;
        EXPECT_TRUE(z.felder.value("fehler").istLeer()) << id;
        EXPECT_TRUE(z.felder.value("datum").istLeer()) << id;
    }
    EXPECT_EQ(zeile(fremd).text("status"), QStringLiteral("zurueckgestellt"));
    EXPECT_EQ(zeile(fremd).text("titel"), QStringLiteral("Anderer Lauf"));
    EXPECT_EQ(zeile(offen).text("status"), QStringLiteral("bereit"));
    EXPECT_EQ(zeile(offen).text("titel"), QStringLiteral("Police"));
}

// The same fixture with the second opinion switched on. Its rows are usually created already
// classified, so the first stage finds nothing to do and the requests come from the second.
class Zweitmeinung : public Stufen {
protected:
    void SetUp() override
    {
        Stufen::SetUp();
        profil.zweitmeinung = true;
    }

    // Records a document as the first stage would have left it and returns its id. Without a value
    // zweitmeinung stays NULL, meaning not yet asked. The filled columns hold markers such as
    // "Alt", "MZ" and "Z", so a test can see which of them the second stage has written.
    qint64 bereit(const QString& dateiname, double konfidenz, const std::optional<QString>& ortQuelle,
                  const std::optional<QString>& text = QStringLiteral("Text"), std::optional<qint64> zweitmeinung = {},
                  const QString& status = QStringLiteral("bereit"))
    {
        const qint64 id = dokument(dateiname, text, {}, status);
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET konfidenz=?, ort_quelle=?, zweitmeinung=?, vorschlag='',\n"
                                      "datum='2020-01-01', gegenueber='Alt', titel='Alt', zweig='Privat', "
                                      "ablage='Versicherung', rubrik='Auto', jahr='2020', zeit='Z', "
                                      "modell_zweig='MZ', modell_ablage='MA', modell_rubrik='MR' WHERE id=?"),
                       {konfidenz, ortQuelle, zweitmeinung, id});
        return id;
    }
};

TEST_F(Zweitmeinung, OhneKandidatenBleibtDieStufe)
{
    // Each of the three rows misses one condition: the first lies exactly on the limit of 0.75 and
    // not below it, the second has already had its second opinion, the third has been filed.
    bereit("a.pdf", 0.75, QStringLiteral("modell"));
    bereit("b.pdf", 0.1, QStringLiteral("umsortierung"), QStringLiteral("Text"), 1);
    bereit("c.pdf", 0.1, QStringLiteral("modell"), QStringLiteral("Text"), {}, QStringLiteral("erledigt"));
    laufen();
    EXPECT_TRUE(server.anfragen().isEmpty());
    ASSERT_GE(stufen.size(), 2);
    // A second stage without candidates does not announce itself, so the name of the first stage
    // is still the last one shown.
    EXPECT_EQ(stufen[stufen.size() - 2], QStringLiteral("Dokumente einordnen"));
    EXPECT_TRUE(meldungenMit(QString::fromUtf8(" nachgeprüft")).isEmpty());
}

TEST_F(Zweitmeinung, KandidatenGrenzeUndSchreiben)
{
    const QString langerText = QString(3000, u'a');
    const qint64 grenze = bereit("grenze.pdf", 0.75, QStringLiteral("modell"));
    // Just under 0.75, so it is asked, and longer than the excerpt, which shows that the text is
    // cut for the larger model too.
    const qint64 knapp = bereit("knapp.pdf", 0.7499, QStringLiteral("modell"), langerText);
    // Its confidence is high, but a proposal that moves a document from its known place is checked
    // regardless. It has no text row, and a stored 0 counts as not yet asked, like NULL.
    const qint64 umsortiert = bereit("um.pdf", 0.95, QStringLiteral("umsortierung"), std::nullopt, 0);
    // A document whose first classification failed, with confidence 0 and no origin of the place.
    // The second stage gives it another chance.
    const qint64 fehlgeschlagen = dokument("fehl.pdf", QStringLiteral("Text"), {}, QStringLiteral("bereit"));
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET konfidenz=0, vorschlag='fehl.pdf', fehler=?, zeit='Z' "
                                  "WHERE id=?"),
                   {misslungen, fehlgeschlagen});
    // The answer names the owner and has no date: stored as evaluated.
    antworten["knapp.pdf"] = modellSagt(antwortAus("", "Erika Muster", "Firma", "Rechnungen", "Eingangsrechnungen", 0.9, "Neu"));
    antworten["um.pdf"] = modellSagt(antwortAus("2023-04-05", "Neu GmbH", "Privat", "Versicherung", "Haus", 0.6, "Neu"));
    antworten["fehl.pdf"] = modellSagt(antwortAus("2022-02-02", "Bank", "Privat", "Versicherung", "Auto", 0.8, "Neu"));
    laufen();

    // The requests follow the order in which the rows were created, not their confidence. Although
    // the first answer names the owner, no question about the other party follows, since this
    // stage leaves out the corrections of the first.
    EXPECT_EQ(gefragt(), (QList<QPair<QString, QString>>{
                             {"knapp.pdf", "gross:27b"}, {"um.pdf", "gross:27b"}, {"fehl.pdf", "gross:27b"}}));
    const QString anw = Analyse::anweisung(profil);
    EXPECT_EQ(prompts()[0], Analyse::prompt(anw, "knapp.pdf", langerText, 2500));
    EXPECT_EQ(prompts()[1], Analyse::prompt(anw, "um.pdf", QString(), 2500)); // an empty text is still sent

    Datenbank::Zeile z = zeile(knapp);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Erika Muster"));
    EXPECT_EQ(z.text("datum"), QString());
    EXPECT_EQ(z.text("jahr"), QString());
    EXPECT_EQ(z.text("zweig"), QStringLiteral("Firma"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Eingangsrechnungen"));
    // The missing date caps 0.9 at 0.4, exactly as in the first stage.
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.4);
    EXPECT_EQ(z.ganz("zweitmeinung"), 1);
    // Never written by this stage.
    EXPECT_EQ(z.text("status"), QStringLiteral("bereit"));
    EXPECT_EQ(z.text("zeit"), QStringLiteral("Z"));
    EXPECT_EQ(z.text("ort_quelle"), QStringLiteral("modell"));
    EXPECT_EQ(z.text("modell_zweig"), QStringLiteral("MZ"));
    EXPECT_EQ(z.text("modell_rubrik"), QStringLiteral("MR"));
    EXPECT_EQ(z.text("vorschlag"), QString());

    z = zeile(umsortiert);
    EXPECT_EQ(z.text("jahr"), QStringLiteral("2023"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Haus"));
    // The origin still describes the first proposal, even though the place has now been replaced
    // by the second.
    EXPECT_EQ(z.text("ort_quelle"), QStringLiteral("umsortierung"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.6);

    z = zeile(fehlgeschlagen);
    EXPECT_EQ(z.text("gegenueber"), QStringLiteral("Bank"));
    EXPECT_EQ(z.text("titel"), QStringLiteral("Neu"));
    EXPECT_EQ(z.text("jahr"), QStringLiteral("2022"));
    // The new values are filled in, while the note and the proposal from the failed first attempt
    // remain as they were.
    EXPECT_EQ(z.text("fehler"), misslungen);
    EXPECT_EQ(z.text("vorschlag"), QStringLiteral("fehl.pdf"));

    z = zeile(grenze);
    EXPECT_EQ(z.text("titel"), QStringLiteral("Alt"));
    EXPECT_TRUE(z.felder.value("zweitmeinung").istLeer());

    EXPECT_TRUE(stufen.contains(QString::fromUtf8("Strittige Fälle nachprüfen")));
    EXPECT_EQ(meldungenMit(QString::fromUtf8(" nachgeprüft")),
              QStringList({QString::fromUtf8("1 von 3 nachgeprüft"), QString::fromUtf8("2 von 3 nachgeprüft"),
                           QString::fromUtf8("3 von 3 nachgeprüft")}));
    // Only the last five values are compared: one step per candidate, then the reset at the end of
    // the stage and the one at the end of the run.
    EXPECT_EQ(anteile.mid(anteile.size() - 5), QList<double>({1.0 / 3.0, 2.0 / 3.0, 1.0, 0.0, 0.0}));

    // Each candidate is asked once only.
    laufen();
    EXPECT_TRUE(server.anfragen().isEmpty());
}

TEST_F(Zweitmeinung, FehlschlagMarkiertNurUndAbgelegtesBleibt)
{
    // No answer is scripted for this file, so the server replies with status 500.
    const qint64 fehl = bereit("fehl.pdf", 0.2, QStringLiteral("modell"));
    const qint64 abgelegt = bereit("abgelegt.pdf", 0.2, QStringLiteral("modell"));
    antworten["abgelegt.pdf"] = modellSagt(antwortAus("2023-04-05", "Neu", "Privat", "Versicherung", "Haus", 0.9, "Neu"));
    // The user files the document while the larger model is thinking.
    beimFragen = [this, abgelegt](const QString& dateiname) {
        if (dateiname == QStringLiteral("abgelegt.pdf"))
            db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt', titel='Abgelegt' WHERE id=?"),
                           {abgelegt});
    };
    laufen();
    EXPECT_EQ(gefragt().size(), 2);

    Datenbank::Zeile z = zeile(fehl);
    // A failure still sets the mark, so the larger model is not asked about this document in every
    // run. The earlier proposal stays complete, including its confidence.
    EXPECT_EQ(z.ganz("zweitmeinung"), 1);
    EXPECT_EQ(z.text("titel"), QStringLiteral("Alt"));
    EXPECT_EQ(z.text("datum"), QStringLiteral("2020-01-01"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.2);

    // The row was filed while the model was being asked, so nothing from the answer "Neu" may be
    // found in it.
    z = zeile(abgelegt);
    EXPECT_EQ(z.text("status"), QStringLiteral("erledigt"));
    EXPECT_EQ(z.text("titel"), QStringLiteral("Abgelegt"));
    EXPECT_EQ(z.text("datum"), QStringLiteral("2020-01-01"));
    EXPECT_EQ(z.text("rubrik"), QStringLiteral("Auto"));
    EXPECT_DOUBLE_EQ(z.komma("konfidenz"), 0.2);

    // Neither is asked again: the first carries the mark, and the second is no longer waiting.
    laufen();
    EXPECT_TRUE(server.anfragen().isEmpty());
}

// The run tab shows the stage and the progress of both model stages as
// they are published: in the interface language, like the stages before.
TEST_F(Zweitmeinung, StufenUndFortschrittInDerSpracheDerOberflaeche)
{
    // Held in a named variable so that it lives until the end of the test; an unnamed temporary
    // would be destroyed at once.
    const testhilfe::Sprachwahl wahl;
    dokument(QStringLiteral("brief.pdf"), QStringLiteral("Brief"));
    // One script serves both models, since answers are chosen by file name. The confidence of 0.5
    // lies under 0.75, so the document goes straight on to the second stage of the same run.
    antworten[QStringLiteral("brief.pdf")] =
        modellSagt(antwortAus("2023-04-05", "Bank", "Privat", "Versicherung", "Haus", 0.5));

    const struct {
        const char* sprache;
        QStringList stufen;
        QStringList meldungen;
    } faelle[] = {
        {"de",
         {QStringLiteral("Dokumente einordnen"), QString::fromUtf8("Strittige Fälle nachprüfen")},
         {QStringLiteral("1 von 1 eingeordnet"), QString::fromUtf8("1 von 1 nachgeprüft")}},
        {"en",
         {QStringLiteral("Classifying documents"), QStringLiteral("Double-checking doubtful cases")},
         {QStringLiteral("1 of 1 classified"), QStringLiteral("1 of 1 double-checked")}},
    };
    for (const auto& fall : faelle) {
        // Set before laufen(), so the new Analyse publishes its texts in this language from the
        // start.
        Sprache::gewaehlteKennung(QString::fromLatin1(fall.sprache));
        // The same document is used for both languages. The status and the proposal make it a
        // candidate for the first stage again, and clearing zweitmeinung does so for the second.
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='neu', vorschlag=NULL, zweitmeinung=NULL"));
        laufen();
        // One request to each model. If the second stage were skipped, its texts could not be
        // checked.
        EXPECT_EQ(gefragt().size(), 2) << fall.sprache;
        QStringList gezeigt;
        // Keeps the first appearance of each stage name and drops empty ones, so repeated signals
        // and the reset at the end do not matter while the order of the stages does.
        for (const QString& s : stufen)
            if (!s.isEmpty() && !gezeigt.contains(s))
                gezeigt.append(s);
        EXPECT_EQ(gezeigt, fall.stufen) << fall.sprache;
        // Looks for the messages anywhere among those published, because others may come before,
        // between and after them.
        for (const QString& m : fall.meldungen)
            EXPECT_TRUE(meldungen.contains(m)) << fall.sprache << ": " << meldungen.join(" | ").toStdString();
    }
}

} // namespace
