/*
 * Pins down the text helpers with fixed inputs and results: comparing and hashing, cutting,
 * trimming, time stamps, JSON output, filling in values and Unicode classes. Comparison treats
 * composed and decomposed spellings as the same text, while the order goes by code point. The
 * tests build on no common state apart from two constant spellings of the same letter.
 */
#include "archive/Text.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// The same visible letter in two spellings: "u" plus a combining mark, two code units, and one
// composed character. A plain QString comparison finds them different.
const QString nfdUe = QStringLiteral("u\u0308");
const QString nfcUe = QStringLiteral("\u00fc");

TEST(Text, GleichUndHashUnterKanonischerAequivalenz)
{
    EXPECT_TRUE(Text::gleich(QStringLiteral("M") + nfdUe + QStringLiteral("ller"), QStringLiteral("M\u00fcller")));
    EXPECT_FALSE(Text::gleich(QStringLiteral("Muller"), QStringLiteral("M\u00fcller")));
    // Texts that gleich() calls equal must have equal hashes, or a hash table would miss one by
    // the other's spelling.
    EXPECT_EQ(Text::hash(nfdUe), Text::hash(nfcUe));
    EXPECT_EQ(Text::nfc(nfdUe), nfcUe);
}

TEST(Text, GraphemeZaehlenUndAbschneiden)
{
    struct Fall { QString text; qsizetype anzahl; };
    // Counts what a reader sees as one character: the joined family has five code points in eight
    // UTF-16 units and counts as 1, and so does "\r\n".
    const Fall faelle[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},
        {QStringLiteral("\r\n"), 1},
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
        {QStringLiteral("a\U0001F600b"), 3},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Text::graphemAnzahl(f.text), f.anzahl) << f.text.toStdString();

    EXPECT_EQ(Text::graphemAnfang(QStringLiteral("e\u0301xy"), 1), QStringLiteral("e\u0301"));
    // Two graphemes are three UTF-16 units here; cutting by units would leave half of the
    // surrogate pair.
    EXPECT_EQ(Text::graphemAnfang(QStringLiteral("a\U0001F600b"), 2), QStringLiteral("a\U0001F600"));
    EXPECT_EQ(Text::graphemAnfang(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    EXPECT_EQ(Text::graphemAnfang(QStringLiteral("abc"), 0), QString());
    // A negative count acts like 0, and one beyond the end gives the whole text.
    EXPECT_EQ(Text::graphemAnfang(QStringLiteral("abc"), -3), QString());
}

TEST(Text, CodepunktOrdnung)
{
    // U+FFFD sorts below U+1F600 by code point, above it in UTF-16.
    EXPECT_TRUE(Text::kleiner(QStringLiteral("\uFFFD"), QStringLiteral("\U0001F600")));
    EXPECT_FALSE(Text::kleiner(QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD")));
    EXPECT_EQ(Text::vergleichen(nfdUe, nfcUe), 0);
    // By number, not by alphabet or locale: "Z" is 0x5A and "a" is 0x61.
    EXPECT_TRUE(Text::kleiner(QStringLiteral("Z"), QStringLiteral("a")));
}

TEST(Text, Trimmen)
{
    EXPECT_EQ(Text::ohneLeerzeichen(QStringLiteral(" \t a b \t ")), QStringLiteral("a b"));
    // Blanks and tabs go, but a line break at the edge stops the trimming, so the blank behind it
    // stays as well.
    EXPECT_EQ(Text::ohneLeerzeichen(QStringLiteral("\n a \n")), QStringLiteral("\n a \n"));
    EXPECT_EQ(Text::ohneLeerzeichen(QStringLiteral("\u00a0a")), QStringLiteral("\u00a0a"));
    // Takes off the wider Unicode spaces too, such as the no-break space that the function above
    // leaves alone.
    EXPECT_EQ(Text::ohneTrenner(QStringLiteral("\u00a0\u2003\t a \u3000")), QStringLiteral("a"));
    EXPECT_EQ(Text::ohneTrenner(QStringLiteral("\n a\n")), QStringLiteral("\n a\n"));
}

TEST(Text, IsoZeitOhneMillisekunden)
{
    const QDateTime zeit(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    // The 890 milliseconds are cut off, not rounded up to second 8.
    EXPECT_EQ(Text::isoZeit(zeit), QStringLiteral("2026-03-04T05:06:07Z"));
    // The offset is 7200 seconds, two hours, so 07:06:07 there is 05:06:07 in UTC.
    const QDateTime versetzt(QDate(2026, 3, 4), QTime(7, 6, 7), QTimeZone(7200));
    EXPECT_EQ(Text::isoZeit(versetzt), QStringLiteral("2026-03-04T05:06:07Z"));
    EXPECT_TRUE(Text::isoJetzt().endsWith(u'Z'));
    EXPECT_EQ(Text::isoJetzt().size(), 20);
}

TEST(Text, JsonMitSchraegstrich)
{
    QJsonObject o;
    o.insert(QStringLiteral("pfad"), QStringLiteral("/a/b\u00e4"));
    const QByteArray text = Text::jsonMitSchraegstrich(QJsonDocument(o), QJsonDocument::Compact);
    // Each "/" gets a backslash while the umlaut stays raw UTF-8; a JSON parser reads both back
    // unchanged.
    EXPECT_EQ(text, QByteArray("{\"pfad\":\"\\/a\\/b\xc3\xa4\"}"));
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("pfad")).toString(),
              QStringLiteral("/a/b\u00e4"));
}

TEST(Text, FuellenPlatzhalter)
{
    struct Fall { QString vorlage; QStringList werte; QString ergebnis; };
    // Values go in from left to right. A missing one leaves nothing, a surplus one is ignored,
    // other percent signs stay, and a filled-in "%@" is not filled again.
    const Fall faelle[] = {
        {QStringLiteral("%@ von %@"), {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1 von 2")},
        {QStringLiteral("%@ und %@"), {QStringLiteral("x")}, QStringLiteral("x und ")},
        {QStringLiteral("nur %@"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("nur a")},
        {QStringLiteral("100% %d %s %1 %@"), {QStringLiteral("v")}, QStringLiteral("100% %d %s %1 v")},
        {QStringLiteral("%@"), {QStringLiteral("%@")}, QStringLiteral("%@")},
        {QStringLiteral("ende %"), {}, QStringLiteral("ende %")},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Text::fuellen(f.vorlage, f.werte), f.ergebnis);
}

TEST(Text, UnicodeEigenschaftenUndRegex)
{
    // Neither this symbol nor the combining mark below belongs to a letter category, so a plain
    // isLetter() would refuse both.
    EXPECT_TRUE(Text::istAlphabetisch(U'\u24B6')); // circled A
    EXPECT_TRUE(Text::istAlphabetisch(U'\u0345'));
    EXPECT_FALSE(Text::istAlphabetisch(U'1'));
    EXPECT_TRUE(Text::istNumerisch(U'\u00BD'));
    EXPECT_TRUE(Text::istNumerisch(U'\u0663'));
    EXPECT_FALSE(Text::istNumerisch(U'x'));
    // Without Unicode properties switched on, \d and \s would not match this Arabic digit and this
    // wide space.
    EXPECT_TRUE(Text::regex(QStringLiteral("^\\d$")).match(QStringLiteral("\u0663")).hasMatch());
    EXPECT_TRUE(Text::regex(QStringLiteral("^\\s$")).match(QStringLiteral("\u2003")).hasMatch());
}

} // namespace
