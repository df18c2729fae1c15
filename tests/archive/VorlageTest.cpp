/*
 * Checks how templates with tokens in braces become file names and folder paths.
 * Vorlage::fuellen() puts in the values and tidies the whole result, whereas woertlichFuellen()
 * tidies only the template's own text and leaves the values as they are. aufraeumen() is also
 * tested by itself, and saeubern() turns a free text into a usable part of a name with a length
 * limit. The last test covers the tokens' raw names, their JSON form and their labels. Most tests
 * are tables, where a failure names the row.
 */
#include "archive/Vorlage.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QJsonValue>

namespace {

// Together the two templates cover both kinds of separators: blanks and a dash in a file name,
// slashes in a folder path. An empty token has to take its separator along.
const QString namensVorlage = QStringLiteral("{datum} {gegenueber} - {titel}");
const QString pfadVorlage = QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}");

TEST(Vorlage, FuellenTabelle)
{
    const Vorlage::Werte brief{{Baustein::datum, QStringLiteral("2019-03-15")},
                               {Baustein::gegenueber, QStringLiteral("Finanzamt")},
                               {Baustein::titel, QStringLiteral("Bescheid")}};
    // Holds the title as an empty value, while nurTitel below leaves keys out altogether; both
    // must be treated alike.
    const Vorlage::Werte ohneTitel{{Baustein::datum, QStringLiteral("2019-03-15")},
                                   {Baustein::gegenueber, QStringLiteral("Finanzamt")},
                                   {Baustein::titel, QString()}};
    const Vorlage::Werte nurTitel{{Baustein::titel, QStringLiteral("Bescheid")}};
    const Vorlage::Werte pfad{{Baustein::zweig, QStringLiteral("Z")},
                              {Baustein::ablage, QStringLiteral("A")},
                              {Baustein::jahr, QStringLiteral("2019")},
                              {Baustein::rubrik, QStringLiteral("R")}};
    // With the year empty, the plain replacement would be "Z/A//R"; the expected "Z/A/R" shows
    // that the surplus slash goes too.
    const Vorlage::Werte pfadOhneJahr{{Baustein::zweig, QStringLiteral("Z")},
                                      {Baustein::ablage, QStringLiteral("A")},
                                      {Baustein::jahr, QString()},
                                      {Baustein::rubrik, QStringLiteral("R")}};
    // The title looks like a token. Values are put in once and not searched again, so
    // "{gegenueber}" must stay in the result as written.
    const Vorlage::Werte gefaehrlich{{Baustein::gegenueber, QStringLiteral("Finanzamt")},
                                     {Baustein::titel, QStringLiteral("{gegenueber}")}};

    struct Fall { const char* name; Vorlage::Werte werte; QString vorlage; QString erwartet; };
    const Fall faelle[] = {
        {"voll", brief, namensVorlage, QStringLiteral("2019-03-15 Finanzamt - Bescheid")},
        {"ohne Titel", ohneTitel, namensVorlage, QStringLiteral("2019-03-15 Finanzamt")},
        {"nur Titel", nurTitel, namensVorlage, QStringLiteral("Bescheid")},
        {"ohne Datum", {{Baustein::gegenueber, QStringLiteral("Finanzamt")}, {Baustein::titel, QStringLiteral("Bescheid")}},
         namensVorlage, QStringLiteral("Finanzamt - Bescheid")},
        {"nichts", {}, namensVorlage, QString()},
        {"Pfad voll", pfad, pfadVorlage, QStringLiteral("Z/A/2019/R")},
        // Without year folders the category stays a folder of its own.
        {"Pfad ohne Jahr", pfadOhneJahr, pfadVorlage, QStringLiteral("Z/A/R")},
        {"Pfad ohne Rubrik", {{Baustein::zweig, QStringLiteral("Z")}, {Baustein::ablage, QStringLiteral("A")}},
         pfadVorlage, QStringLiteral("Z/A")},
        {"Gross geschrieben", brief, QStringLiteral("{Datum} {titel}"), QStringLiteral("Bescheid")},
        {"fremdes Wort", brief, QStringLiteral("{titel} - {irgendwas}"), QStringLiteral("Bescheid")},
        {"offene Klammer", brief, QStringLiteral("{titel} {datum"), QStringLiteral("Bescheid {datum")},
        {"offene Klammer vorn", brief, QStringLiteral("x {"), QStringLiteral("x {")},
        {"Wert nicht erneut gelesen", gefaehrlich, QStringLiteral("{gegenueber} {titel}"),
         QStringLiteral("Finanzamt {gegenueber}")},
        {"Raender und Doppelstriche", pfad, QStringLiteral("./{zweig}//{rubrik}/."), QStringLiteral("Z/R")},
        {"ohne Bausteine", {}, QStringLiteral("  a   b  "), QStringLiteral("a b")},
        {"Gedankenstrich", ohneTitel, QStringLiteral("{datum} \u2013 {titel} \u2014 {gegenueber}"),
         QStringLiteral("2019-03-15 \u2014 Finanzamt")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Vorlage::fuellen(f.werte, f.vorlage), f.erwartet) << f.name;
}

// Folder names read from disk come back exactly as written: tidying acts
// only on the template's own text and on the empty tokens.
TEST(Vorlage, WoertlichFuellenLaesstWerteUnberuehrt)
{
    // Sets all four tokens each time, so an empty argument means an empty value and not an absent
    // one.
    const auto pfad = [](const char* zweig, const char* ablage, const char* jahr, const char* rubrik) {
        return Vorlage::Werte{{Baustein::zweig, QString::fromUtf8(zweig)},
                              {Baustein::ablage, QString::fromUtf8(ablage)},
                              {Baustein::jahr, QString::fromUtf8(jahr)},
                              {Baustein::rubrik, QString::fromUtf8(rubrik)}};
    };
    struct Fall { const char* name; Vorlage::Werte werte; QString vorlage; QString erwartet; };
    // fuellen() would trim the dots, dashes and doubled blanks at issue here; in this mode they
    // belong to real folder names and must survive. With an empty year, "Akten -" keeps its dash
    // although it borders on the gap, and only one slash goes: "Privat/Akten -/Belege_". A leading
    // "./" or a double slash of the template itself is still removed, while ".Z" and "R." keep
    // their dots.
    const Fall faelle[] = {
        {"Punkt am Ende", pfad("Privat", "Versicherungen", "2019", "Versch."), pfadVorlage,
         QStringLiteral("Privat/Versicherungen/2019/Versch.")},
        {"Striche und zwei Blanks", pfad("-Alt-", "Akten", "", "Steuer  Bescheide"), pfadVorlage,
         QStringLiteral("-Alt-/Akten/Steuer  Bescheide")},
        {"Trenner am Wert neben leerem Baustein", pfad("Privat", "Akten -", "", "Belege_"), pfadVorlage,
         QStringLiteral("Privat/Akten -/Belege_")},
        {"Blanks am Rand", pfad(" Z ", "A", "2019", " R "), pfadVorlage, QStringLiteral(" Z /A/2019/ R ")},
        // The template's own text is still tidied.
        {"Vorlage aufgeraeumt", pfad(".Z", "A", "", "R."), QStringLiteral("./{zweig}//{jahr}/{rubrik}/."),
         QStringLiteral(".Z/R.")},
        {"leere Bausteine", pfad("Z", "", "", ""), pfadVorlage, QStringLiteral("Z")},
        {"nichts", {}, pfadVorlage, QString()},
        {"Wert nicht erneut gelesen", {{Baustein::rubrik, QStringLiteral("{zweig}")}, {Baustein::zweig, QStringLiteral("Z")}},
         QStringLiteral("{rubrik}"), QStringLiteral("{zweig}")},
        // A template that itself uses a private-use character.
        {"Sonderzeichen in Vorlage und Wert", {{Baustein::rubrik, QStringLiteral("\uE000x")}},
         QStringLiteral("\uE000 {rubrik} \uE001"), QStringLiteral("\uE000 \uE000x \uE001")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Vorlage::woertlichFuellen(f.werte, f.vorlage), f.erwartet) << f.name;
}

// U+0000 is the mark here. Tidying removes it along with the separators around it, and inside a
// word it vanishes without leaving a blank. The unknown tokens in the last line all count as
// empty, so no mark may be left in what fuellen() returns.
TEST(Vorlage, AufraeumenLaesstKeineMarkeZurueck)
{
    const QChar m(u'\0');
    EXPECT_EQ(Vorlage::aufraeumen(QString(m) + QStringLiteral(" | ") + m + QStringLiteral("_x")), QStringLiteral("x"));
    EXPECT_EQ(Vorlage::aufraeumen(QStringLiteral("a") + m + QStringLiteral("b")), QStringLiteral("ab"));
    // Blanks, dots, dashes and slashes are mixed at both ends, so trimming has to go on until none
    // of them is left.
    EXPECT_EQ(Vorlage::aufraeumen(QStringLiteral("-. a .-/")), QStringLiteral("a"));
    EXPECT_FALSE(Vorlage::fuellen({}, QStringLiteral("{a}{b}x{c}")).contains(m));
}

TEST(Vorlage, Saeubern)
{
    // `grenze` counts visible characters, not the code units that QString::size() would give.
    struct Fall { QString wert; qsizetype grenze; QString erwartet; };
    // Five of these with a limit of 3 must give three whole ones, six code units; cutting by code
    // units would leave a letter without its mark.
    const QString gPunkte = QStringLiteral("g\u0308"); // no precomposed form: two code units, one character
    // A run of forbidden characters becomes a single blank. Trimming also happens after the cut:
    // 89 x, a blank and ten y cut at 90 would end in the blank, so 89 x remain. The emoji takes
    // two code units but counts as one, which lets "ab" plus emoji fit a limit of 3. Twelve
    // letters mixed with direction controls fit a limit of 12, because the controls are gone
    // before counting.
    const Fall faelle[] = {
        {QStringLiteral("Bescheid: 2023/24"), 90, QStringLiteral("Bescheid 2023 24")},
        {QStringLiteral("a\\/:*?\"<>|b"), 90, QStringLiteral("a b")},
        {QStringLiteral("a\tb\nc\u0001d"), 90, QStringLiteral("a b c d")},
        {QStringLiteral("  a   b  "), 90, QStringLiteral("a b")},
        {QStringLiteral("- .Titel. -"), 90, QStringLiteral("Titel")},
        {QStringLiteral("M\u0075\u0308ller"), 90, QStringLiteral("M\u00fcller")},
        {QString(89, u'x') + QStringLiteral(" ") + QString(10, u'y'), 90, QString(89, u'x')},
        {QString(88, u'x') + QStringLiteral(" .") + QString(10, u'y'), 90, QString(88, u'x')},
        {QString(100, u'x'), 90, QString(90, u'x')},
        {gPunkte.repeated(5), 3, gPunkte.repeated(3)},
        {QStringLiteral("ab\U0001F600cd"), 3, QStringLiteral("ab\U0001F600")},
        {QStringLiteral("2019-03-15"), 10, QStringLiteral("2019-03-15")},
        {QStringLiteral("///"), 10, QString()},
        // Bidirectional controls go without a trace (they count toward no
        // limit and leave no blank); a joiner is no such control.
        {QStringLiteral("Rechnung\u202Efdp.exe"), 90, QStringLiteral("Rechnungfdp.exe")},
        {QStringLiteral("a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u2066i\u2067j\u2068k\u2069l"), 12,
         QStringLiteral("abcdefghijkl")},
        {QStringLiteral("Titel \u2067.\u202E"), 90, QStringLiteral("Titel")},
        {QStringLiteral("\U0001F469\u200D\U0001F4BB"), 90, QStringLiteral("\U0001F469\u200D\U0001F4BB")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Vorlage::saeubern(f.wert, f.grenze), f.erwartet) << f.wert.toStdString();
}

// The raw names are the words written between the braces of a template and also the form kept in
// JSON, so renaming one would break existing templates. Their order in alle() is pinned as well.
TEST(Vorlage, BausteinRohwertUndJson)
{
    const QStringList erwartet{QStringLiteral("datum"), QStringLiteral("jahr"), QStringLiteral("monat"),
                               QStringLiteral("gegenueber"), QStringLiteral("titel"), QStringLiteral("zweig"),
                               QStringLiteral("ablage"), QStringLiteral("rubrik"), QStringLiteral("altname")};
    QStringList roh;
    for (const Baustein b : Baustein::alle()) {
        roh.append(b.rohwert());
        // Each token must survive the way into JSON and back.
        EXPECT_EQ(Baustein::ausJson(b.json()), b);
    }
    EXPECT_EQ(roh, erwartet);
    // Exact spelling is required, in line with {Datum} counting as an unknown token above; a JSON
    // value that is no string gives no token either.
    EXPECT_EQ(Baustein::ausRohwert(QStringLiteral("Datum")), std::nullopt);
    EXPECT_EQ(Baustein::ausJson(QJsonValue(3)), std::nullopt);
    // The label differs from the raw name "ablage" and is looked up in the current language, so
    // this line expects German to be in effect.
    EXPECT_EQ(Baustein(Baustein::ablage).anzeige(), QStringLiteral("Ablageart"));
    EXPECT_EQ(Baustein(Baustein::gegenueber).erklaerung(), QStringLiteral("Absender oder Empf\u00e4nger"));
}

} // namespace
