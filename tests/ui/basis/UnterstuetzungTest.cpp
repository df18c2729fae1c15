/*
 * Checks the links for feedback and donations piece by piece: the percent encoding, the version,
 * the system line and the language that go into the mail. The version and the chosen language are
 * process-wide, so the tests that set them use a fixture that resets both afterwards. Expected
 * links are compared in the form QUrl writes, for which wieQUrl adapts the stricter output of
 * kodieren.
 */
#include "ui/basis/Unterstuetzung.h"

#include "archive/Sprache.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSysInfo>
#include <QUrlQuery>

namespace {

// QUrl writes the four unreserved characters "-._~" plainly, which RFC 3986
// counts as the same address as their encoded form.
QByteArray wieQUrl(QByteArray kodiert)
{
    // For example "2%2E3" becomes "2.3", while "%20" and "%3A" stay encoded.
    return kodiert.replace("%2D", "-").replace("%2E", ".").replace("%5F", "_").replace("%7E", "~");
}

class UnterstuetzungTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both values belong to the whole process and would otherwise leak into the next test.
        QCoreApplication::setApplicationVersion(QString());
        Sprache::gewaehlteKennung(QString());
    }
};

TEST(UnterstuetzungKodieren, NurAsciiBuchstabenUndZiffernBleiben)
{
    struct Fall { QString text; QByteArray kodiert; };
    // Encoding works on the UTF-8 bytes: ü becomes %C3%BC, and the emoji, two UTF-16 units in the
    // QString, becomes one sequence of four bytes. Splitting the text by QChar would break that
    // pair. Letters outside ASCII are encoded too, and an empty text stays empty.
    const Fall faelle[] = {
        {QStringLiteral("Quillo 2.3: Rückmeldung"), "Quillo%202%2E3%3A%20R%C3%BCckmeldung"},
        {QStringLiteral("\n\n---"), "%0A%0A%2D%2D%2D"},
        {QStringLiteral("a_b~c&d=e?f#g+h/i%j"), "a%5Fb%7Ec%26d%3De%3Ff%23g%2Bh%2Fi%25j"},
        {QStringLiteral("\u00e9\u0301\u00b2\u4e2d"), "%C3%A9%CC%81%C2%B2%E4%B8%AD"}, // letter, mark, number, CJK
        {QStringLiteral("\U0001F600"), "%F0%9F%98%80"},
        {QString(), ""},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Unterstuetzung::kodieren(f.text), f.kodiert) << f.text.toStdString();
}

TEST_F(UnterstuetzungTest, RueckmeldungNenntFassungSystemUndSprache)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    Sprache::gewaehlteKennung(QStringLiteral("en"));

    const QUrl link = Unterstuetzung::rueckmeldung();
    const QByteArray kodiert = link.toEncoded();
    // The dot in 2.3 and the three hyphens stand plainly here although kodieren encodes them,
    // because the link has passed through QUrl.
    const QByteArray erwartet = "mailto:" + QByteArray(QUILLO_RUECKMELDUNG)
        + "?subject=Quillo%202.3%3A%20R%C3%BCckmeldung&body=%0A%0A---%0AQuillo%202.3%0A"
        + wieQUrl(Unterstuetzung::kodieren(Unterstuetzung::systemzeile())) + "%0ASprache%3A%20en";
    EXPECT_EQ(kodiert, erwartet);
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));

    // What the mail program shows.
    const QUrlQuery anfrage(link);
    EXPECT_EQ(anfrage.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Quillo 2.3: Rückmeldung"));
    EXPECT_EQ(anfrage.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("\n\n---\nQuillo 2.3\n") + Unterstuetzung::systemzeile()
                  + QStringLiteral("\nSprache: en"));

    // Besides the link's own structure only ASCII letters and digits (and the
    // unreserved four) stay unencoded.
    const QByteArray rest = kodiert.mid(kodiert.indexOf('?'));
    // The part examined begins at the question mark, so the scheme and the address before it are
    // not held to this rule.
    for (const char c : rest)
        EXPECT_TRUE(QByteArray("?&=%-._~").contains(c) || QChar::isLetterOrNumber(c)) << c;
}

TEST_F(UnterstuetzungTest, OhneProgrammfassungGiltEinsNull)
{
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(Unterstuetzung::fassung(), QStringLiteral("1.0"));
    // The match ends at R because the encoded ü follows.
    EXPECT_TRUE(Unterstuetzung::rueckmeldung().toEncoded().contains("?subject=Quillo%201.0%3A%20R"));
    Sprache::gewaehlteKennung(QString());
    // With no language chosen, the mail names the one in effect instead of leaving the line blank.
    EXPECT_TRUE(Unterstuetzung::rueckmeldung().toEncoded().endsWith(
        "%0ASprache%3A%20" + Sprache::wirksameKennung().toUtf8()));
}

TEST(UnterstuetzungSystem, ZeileNenntSystemUndKernel)
{
    const QString zeile = Unterstuetzung::systemzeile();
    EXPECT_TRUE(zeile.startsWith(QSysInfo::prettyProductName())) << zeile.toStdString();
    EXPECT_TRUE(zeile.endsWith(QSysInfo::kernelVersion())) << zeile.toStdString();
    // The host name could identify the user's computer, so it must not get into the line.
    EXPECT_FALSE(zeile.contains(QSysInfo::machineHostName())) << zeile.toStdString();
}

TEST(UnterstuetzungSpende, SeiteMitEmpfaengerWaehrungUndName)
{
    // Inside the query the @ of the recipient appears as %40, hence the replacement before
    // comparing.
    const QByteArray erwartet = QByteArray(QUILLO_SPENDENSEITE) + "?business="
        + QByteArray(QUILLO_SPENDENEMPFAENGER).replace("@", "%40")
        + "&currency_code=EUR&item_name=Quillo";
    EXPECT_EQ(Unterstuetzung::spende().toEncoded(), erwartet);
    EXPECT_EQ(Unterstuetzung::spende().scheme(), QStringLiteral("https"));
}

} // namespace
