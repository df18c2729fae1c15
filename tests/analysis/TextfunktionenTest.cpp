// The words of a text, its fingerprint, its text hash and the stored forms.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <limits>

TEST(Normalisiert, UnicodeFaelle)
{
    struct Fall {
        QString text;
        QStringList woerter;
    };
    // Compatibility forms stay as they are: ½ remains one word and Ⅻ only becomes ⅻ, whereas NFKC
    // would turn them into "1⁄2" and "xii". An emoji, an apostrophe and an underscore all separate
    // words. Text without a word gives an empty list, not a list holding an empty string.
    const Fall faelle[] = {
        {u"Hallo, Welt! 2023-12-01"_qs, {"hallo", "welt", "2023", "12", "01"}},
        {u"Mu\u0308ller GRÜN"_qs, {u"müller"_qs, u"grün"_qs}}, // lower case, then NFC
        {u"Straße\u00A0und\tWeg\r\nEnde\u2028x"_qs, {u"straße"_qs, "und", "weg", "ende", "x"}},
        {u"İstanbul"_qs, {u"i\u0307stanbul"_qs}},              // the full lower-case mapping
        {u"½ Liter, Ⅻ Uhr, ١٢٣"_qs, {u"½"_qs, "liter", u"ⅻ"_qs, "uhr", u"١٢٣"_qs}},
        {u"foo😀bar 東京 don't a_b"_qs, {"foo", "bar", u"東京"_qs, "don", "t", "a", "b"}},
        {u"a \u0301b q\u0307"_qs, {"a", "b", u"q\u0307"_qs}}, // a mark goes with its base
        {u"𝐀𝐁𝐂 x"_qs, {u"𝐀𝐁𝐂"_qs, "x"}}, // above U+FFFF, without a lower-case form
        {u"  ...  "_qs, {}},
        {QString(), {}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Analyse::normalisiert(f.text), f.woerter) << f.text.toStdString();
}

TEST(Skizze, BitsReihenfolgeUndGrenze)
{
    // First 8 bytes of SHA-256 over "w1 w2 w3 w4 w5", most significant
    // first, in unsigned order (values from 2^63 on are negative).
    const QString text = QStringLiteral("Alpha, BETA gamma! delta epsilon zeta eta theta iota kappa");
    // Ten words give 10 - 5 + 1 = 6 windows of five, hence six values. The three negative ones
    // come last because as quint64 they exceed 2^63; a signed sort would put them first.
    const QList<qint64> alle{5482530793107623409LL, 6197513840463264752LL, 8474163162082261196LL,
                             -7837837612658305563LL, -4773728847158273314LL, -1860090360653372705LL};
    EXPECT_EQ(Analyse::skizze(text, 64), alle);
    // A smaller limit keeps the smallest values, so the result is a prefix of the full list.
    EXPECT_EQ(Analyse::skizze(text, 3), alle.mid(0, 3));
    EXPECT_EQ(Analyse::skizze(text, 0), QList<qint64>());
    EXPECT_EQ(Analyse::skizze(u"eins zwei drei vier fünf"_qs, 64), QList<qint64>{5440029753081492684LL});
    // Punctuation, case and a decomposed ü vanish before hashing, so the value equals that of the
    // line before.
    EXPECT_EQ(Analyse::skizze(u"Eins, zwei: drei - vier fu\u0308nf"_qs, 64), QList<qint64>{5440029753081492684LL});
    // Four words fill no window of five, so the result is empty.
    EXPECT_EQ(Analyse::skizze(u"eins zwei drei vier"_qs, 64), QList<qint64>());
}

TEST(Skizze, WiederholungenZaehlenEinmalUndHoechstensK)
{
    // Fifteen words have 11 windows, but the text repeats after five words, so only 5 of them
    // differ.
    EXPECT_EQ(Analyse::skizze(u"a b c d e a b c d e a b c d e"_qs, 64).size(), 5);
    QStringList woerter;
    for (int i = 0; i < 200; ++i)
        woerter << QStringLiteral("w%1").arg(i);
    const QList<qint64> viele = Analyse::skizze(woerter.join(' '), 1000);
    // All 200 words differ, so each of the 200 - 5 + 1 = 196 windows has its own value.
    ASSERT_EQ(viele.size(), 196);
    const QList<qint64> k64 = Analyse::skizze(woerter.join(' '), 64);
    EXPECT_EQ(k64, viele.mid(0, 64));
    // The strict comparison as unsigned numbers proves the order and the absence of duplicates at
    // once.
    for (qsizetype i = 1; i < viele.size(); ++i)
        EXPECT_LT(quint64(viele[i - 1]), quint64(viele[i]));
}

TEST(Skizze, JsonFormUndLesen)
{
    EXPECT_EQ(Analysearbeit::skizzeAlsJson({77, 3301, -812}), QStringLiteral("[77,3301,-812]"));
    EXPECT_EQ(Analysearbeit::skizzeAlsJson({}), QStringLiteral("[]"));
    // Neither limit would survive a detour through double, which is exact only up to 2^53.
    const qint64 klein = std::numeric_limits<qint64>::min(), gross = std::numeric_limits<qint64>::max();
    std::vector<qint64> werte;
    ASSERT_TRUE(Analysearbeit::skizzeLesen(Analysearbeit::skizzeAlsJson({klein, gross, 0}), werte));
    EXPECT_EQ(werte, (std::vector<qint64>{klein, gross, 0}));

    struct Fall {
        const char* json;
        bool gut;
        std::vector<qint64> werte;
    };
    // Fractions are cut off, not rounded: 7.9 is read as 7. Anything but a flat array of numbers
    // within the qint64 range is refused.
    const Fall faelle[] = {
        {"[]", true, {}},
        {" [ 1 , -2 ]\n", true, {1, -2}},
        {"[1.0, 2e3, 7.9]", true, {1, 2000, 7}},
        {"[01]", false, {}},
        {"[1,]", false, {}},
        {"[\"1\"]", false, {}},
        {"[[1]]", false, {}},
        {"{\"a\":1}", false, {}},
        {"17", false, {}},
        {"[99999999999999999999]", false, {}},
        {"", false, {}},
    };
    // werte is reused and still holds three numbers when "[]" is read, so a good reading has to
    // replace old content. After a refused one its content is left open.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.json);
        EXPECT_EQ(Analysearbeit::skizzeLesen(QString::fromUtf8(f.json), werte), f.gut);
        if (f.gut) {
            EXPECT_EQ(werte, f.werte);
        }
    }
}

TEST(TextHash, AchtzigZeichenGrenzeUndGleicheWoerter)
{
    // The string has 81 characters, but the comma and the blank do not count, which leaves 79; the
    // added c reaches the minimum of 80.
    const QString neunundsiebzig = QString(70, QLatin1Char('a')) + QStringLiteral(", ") + QString(9, QLatin1Char('b'));
    const QString achtzig = neunundsiebzig + QStringLiteral("c");
    EXPECT_EQ(Analysearbeit::textHash(neunundsiebzig), QString());
    // The words are hashed without any separator between them, as lower-case hex.
    const QString erwartet = QString::fromLatin1(
        QCryptographicHash::hash((QString(70, 'a') + QString(9, 'b') + "c").toUtf8(), QCryptographicHash::Sha256)
            .toHex());
    EXPECT_EQ(Analysearbeit::textHash(achtzig), erwartet);
    EXPECT_EQ(Analysearbeit::textHash(QString(70, QLatin1Char('A')) + "\n\n" + QString(9, 'B') + "c!"), erwartet);

    // Characters, not code units: 79 letters with a combining mark each.
    QString markiert;
    // q with a dot above has no composed form, so these are 158 code units but 79 characters, and
    // still too few.
    for (int i = 0; i < 79; ++i)
        markiert += u"q\u0307"_qs;
    EXPECT_EQ(Analysearbeit::textHash(markiert), QString());
    EXPECT_EQ(Analysearbeit::textHash(markiert + "q").size(), 64);

    // Only the first 1500 characters of the joined words count.
    const QString lang = QString(1500, QLatin1Char('x'));
    EXPECT_EQ(Analysearbeit::textHash(lang + " eins"), Analysearbeit::textHash(lang + " zwei"));
    // With 1499 x the first letter of the last word is character 1500 and still counts: e against
    // z.
    EXPECT_NE(Analysearbeit::textHash(QString(1499, 'x') + " eins"), Analysearbeit::textHash(QString(1499, 'x') + " zwei"));
}

TEST(TextAnfang, GrenzenVonMaxZeichen)
{
    const QString text = u"Grüße aus Köln 👨‍👩‍👧 und mehr"_qs;
    // maxZeichen x 3 user-perceived characters; the family is one.
    EXPECT_EQ(Analysearbeit::textAnfang(text, 5), u"Grüße aus Köln "_qs);
    // 2 x 3 = 6 characters: the five of the first word and the blank, which is not trimmed.
    EXPECT_EQ(Analysearbeit::textAnfang(text, 2), u"Grüße "_qs);
    EXPECT_EQ(Analysearbeit::textAnfang(text, 6), u"Grüße aus Köln 👨‍👩‍👧 u"_qs);
    EXPECT_EQ(Analysearbeit::textAnfang(text, 9), text);
    EXPECT_EQ(Analysearbeit::textAnfang(text, 0), QString());
    EXPECT_EQ(Analysearbeit::textAnfang(text, -1), QString());
    // Tripling this value would overflow qint64, while a third of it, in the next line, still
    // fits. Both have to give the whole text.
    EXPECT_EQ(Analysearbeit::textAnfang(text, std::numeric_limits<qint64>::max()), text);
    EXPECT_EQ(Analysearbeit::textAnfang(text, std::numeric_limits<qint64>::max() / 3), text);
}
