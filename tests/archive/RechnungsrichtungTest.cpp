/*
 * Checks how an invoice is judged incoming or outgoing by where the user's own address stands in
 * its text, and how a proposed category is corrected to fit. Names and addresses are first reduced
 * to a plain comparable form, and own addresses are split into parts of that form when the object
 * is built. Recognition looks for those parts in the text and gives a direction or nullopt.
 * Correction combines that direction with the two invoice categories of the profile and gives a
 * new category, or nullopt when the proposal should stay. Most tests run a table of cases and name
 * the failing one in the message.
 */
#include "archive/Profil.h"
#include "archive/Rechnungsrichtung.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

namespace {

using Richtung = Rechnungsrichtung::Richtung;

// The commas matter: they split this into three parts (name, street, postcode with town), which
// the sample texts below repeat on one line or on several.
const QString erika = QStringLiteral("Erika Beispiel, Lindenweg 5, 12345 Musterdorf");

TEST(Rechnungsrichtung, Vereinheitlichen)
{
    struct Fall { QString text; QString erwartet; };
    // Precomposed ü, u with a combining diaeresis and "ue" all end as "u", so the spellings of one
    // name meet. The "ue" rule knows no words, hence "Steuer" gives "steur". An é is dropped, not
    // turned into e. A hyphen separates words like a space, while "&", "." and the middle dot
    // vanish without a gap: "12·34" becomes "1234". Runs of blanks shrink to one and the ends are
    // trimmed, so text made only of signs ends up empty.
    const Fall faelle[] = {
        {QStringLiteral("M\u00fcller-L\u00fcdenscheidt GmbH & Co. KG"), QStringLiteral("muller ludenscheidt gmbh co kg")},
        {QStringLiteral("  Stra\u00dfe  "), QStringLiteral("strasse")},
        {QStringLiteral("Caf\u00e9"), QStringLiteral("caf")},
        {QStringLiteral("\u00c4RZTEKAMMER"), QStringLiteral("arztekammer")},
        {QString(), QString()},
        {QStringLiteral("Mueller"), QStringLiteral("muller")},
        {QStringLiteral("Mu\u0308ller"), QStringLiteral("muller")},
        {QStringLiteral("Steuer"), QStringLiteral("steur")},
        {QStringLiteral("GRO\u1e9e"), QStringLiteral("gross")},
        {QStringLiteral("a\t-\n b  .  c"), QStringLiteral("a b c")},
        {QStringLiteral("& - ."), QString()},
        {QStringLiteral("Nr. 12\u00b734"), QStringLiteral("nr 1234")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Rechnungsrichtung::vereinheitlichen(f.text), f.erwartet) << f.text.toStdString();
}

// Letters and digits of other scripts are kept (lower-cased); every name in
// Latin letters keeps the form it always had, so stored keys still match.
TEST(Rechnungsrichtung, VereinheitlichenAndererSchriften)
{
    struct Fall { QString text; QString erwartet; };
    // Accents stay in Greek (ή) although é is dropped from Latin, and Arabic digits and the
    // Japanese length mark count as text. QString holds UTF-16, so a character outside the BMP
    // takes two units; testing each unit alone would lose it. Circled, full-width and fraction
    // forms are dropped rather than mapped to plain letters or digits.
    const Fall faelle[] = {
        {QStringLiteral("Газпром GmbH"), QStringLiteral("газпром gmbh")},
        {QStringLiteral("ЛУКОЙЛ-Интер ООО"), QStringLiteral("лукойл интер ооо")},
        {QStringLiteral("Δήμος Αθηναίων"), QStringLiteral("δήμος αθηναίων")},
        {QStringLiteral("東京電力 株式会社"), QStringLiteral("東京電力 株式会社")},
        {QStringLiteral("コーヒー"), QStringLiteral("コーヒー")},
        {QStringLiteral("شركة ١٢٣"), QStringLiteral("شركة ١٢٣")},
        {QStringLiteral("𠀋𠂢 Ltd"), QStringLiteral("𠀋𠂢 ltd")}, // outside the BMP
        // Latin in any form: exactly as before.
        {QStringLiteral("Café Crème"), QStringLiteral("caf crme")},
        {QStringLiteral("Ørsted A/S"), QStringLiteral("rsted as")},
        {QStringLiteral("Ⓐ ＡＢＣ ① ½ µ"), QString()},
        {QStringLiteral("📄 & 📥"), QString()},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Rechnungsrichtung::vereinheitlichen(f.text), f.erwartet) << f.text.toStdString();
}

TEST(Rechnungsrichtung, AnschriftenVorbereiten)
{
    // Comma, semicolon, vertical bar and middle dot all separate parts. Entries that say too
    // little to identify an address leave no list at all: a bare name, a name with "DE", or
    // separators only. So the five inputs give two results, in input order.
    const Rechnungsrichtung r({erika, QStringLiteral("Erika Beispiel"), QStringLiteral("Erika Beispiel, DE"),
                               QStringLiteral("Erika Beispiel; Postfach 12 | 99999 Irgendwo \u00b7 Land"),
                               QStringLiteral(",,;")});
    const QList<QStringList> erwartet{
        {QStringLiteral("erika beispiel"), QStringLiteral("lindenweg 5"), QStringLiteral("12345 musterdorf")},
        {QStringLiteral("erika beispiel"), QStringLiteral("postfach 12"), QStringLiteral("99999 irgendwo"),
         QStringLiteral("land")},
    };
    EXPECT_EQ(r.anschriften, erwartet);
}

TEST(Rechnungsrichtung, Erkennen)
{
    const Rechnungsrichtung r({erika});
    struct Fall { const char* name; QString text; std::optional<Richtung> erwartet; };
    // All parts together on one line mean a sender line, hence outgoing. Parts spread over several
    // lines, as in an address field, mean incoming, and postcode with town is enough for that in
    // any letter case. The name alone decides nothing, since a salutation contains it too.
    const Fall faelle[] = {
        {"Absenderzeile",
         QStringLiteral("Erika Beispiel \u00b7 Lindenweg 5 \u00b7 12345 Musterdorf\nRechnung Nr. 7"), Richtung::ausgang},
        // The outgoing test looks at all lines before the incoming one.
        {"Absenderzeile unten",
         QStringLiteral("Lindenweg 5\nRechnung\n\nErika Beispiel \u00b7 Lindenweg 5 \u00b7 12345 Musterdorf"),
         Richtung::ausgang},
        {"Anschriftenfeld",
         QStringLiteral("Stadtwerke\nFrau\nErika Beispiel\nLindenweg 5\n12345 Musterdorf\nRechnung"), Richtung::eingang},
        {"nur Ort", QStringLiteral("Lieferung nach 12345 MUSTERDORF"), Richtung::eingang},
        {"nur Name", QStringLiteral("Sehr geehrte Erika Beispiel,\nanbei"), std::nullopt},
        {"leer", QString(), std::nullopt},
        {"fremd", QStringLiteral("Hans Muster, Weg 1, 54321 Anderswo"), std::nullopt},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(r.erkennen(f.text), f.erwartet) << f.name;

    // The same text counted as outgoing above; without own addresses there is nothing to find, so
    // no direction results.
    EXPECT_EQ(Rechnungsrichtung({}).erkennen(faelle[0].text), std::nullopt);
}

TEST(Rechnungsrichtung, Berichtigen)
{
    Profil profil;
    profil.eigeneAnschriften = {erika};
    // The object holds only the addresses. Category names come from the profile passed to each
    // call, so the profile copies below can change them and still use this object.
    const Rechnungsrichtung r(profil.eigeneAnschriften);
    const QString ausgang = QStringLiteral("Erika Beispiel \u00b7 Lindenweg 5 \u00b7 12345 Musterdorf");
    const QString eingang = QStringLiteral("Erika Beispiel\nLindenweg 5\n12345 Musterdorf");

    // nullopt means the proposal stays as it is. A proposal that differs only in case or a
    // trailing dot still counts as the category, but is replaced by the profile's exact spelling.
    EXPECT_EQ(r.berichtigen(QStringLiteral("Eingangsrechnungen"), eingang, profil), std::nullopt);
    EXPECT_EQ(r.berichtigen(QStringLiteral("eingangsrechnungen"), eingang, profil), QStringLiteral("Eingangsrechnungen"));
    EXPECT_EQ(r.berichtigen(QStringLiteral("EINGANGSRECHNUNGEN."), eingang, profil), QStringLiteral("Eingangsrechnungen"));
    EXPECT_EQ(r.berichtigen(QStringLiteral("Eingangsrechnungen"), ausgang, profil), QStringLiteral("Ausgangsrechnungen"));
    EXPECT_EQ(r.berichtigen(QStringLiteral("Ausgangsrechnungen"), eingang, profil), QStringLiteral("Eingangsrechnungen"));
    // The text has a clear direction here, but a proposal that is neither of the two invoice
    // categories is left alone.
    EXPECT_EQ(r.berichtigen(QStringLiteral("Versicherung"), ausgang, profil), std::nullopt);
    EXPECT_EQ(r.berichtigen(QStringLiteral("Eingangsrechnungen"), QStringLiteral("kein Bezug"), profil), std::nullopt);

    // The profile's category in another normalization form is the same
    // category: nothing to correct (a correction would raise the confidence).
    Profil mitUmlaut = profil;
    mitUmlaut.rubrikEingang = QStringLiteral("Rechnungen f\u00fcr uns");
    EXPECT_EQ(r.berichtigen(QStringLiteral("Rechnungen fu\u0308r uns"), eingang, mitUmlaut), std::nullopt);
    // Unlike the combining form above, "fuer" is a different spelling. It matches after
    // normalising ("fur" on both sides) and is therefore replaced by the profile's own text.
    EXPECT_EQ(r.berichtigen(QStringLiteral("rechnungen fuer uns"), eingang, mitUmlaut),
              QStringLiteral("Rechnungen f\u00fcr uns"));

    // Invoice categories in another script, or only in symbols (whose
    // normalised form is empty): other proposals are no invoice categories.
    struct Fall {
        QString ausgangsrubrik, eingangsrubrik, vorschlag;
        // Points at one of the two texts above, which outlive the table.
        const QString* text;
        std::optional<QString> erwartet;
    };
    const QString kyrAus = QStringLiteral("Исходящие счета");
    const QString kyrEin = QStringLiteral("Входящие счета");
    const QString symAus = QStringLiteral("📤");
    const QString symEin = QStringLiteral("📥");
    // The symbols 📤, 📥, 📦 and the dash all normalise to an empty string, so comparing normalised
    // forms alone would take 📦 for an invoice category and replace it. An exact match must still
    // work: 📥 on an outgoing text becomes 📤.
    const Fall faelle[] = {
        {kyrAus, kyrEin, QStringLiteral("Договоры"), &ausgang, std::nullopt},
        {kyrAus, kyrEin, QStringLiteral("Страховка"), &eingang, std::nullopt},
        {kyrAus, kyrEin, QStringLiteral("входящие счета"), &ausgang, kyrAus},
        {kyrAus, kyrEin, QStringLiteral("ВХОДЯЩИЕ СЧЕТА"), &eingang, kyrEin},
        {kyrAus, kyrEin, kyrEin, &eingang, std::nullopt},
        {symAus, symEin, QStringLiteral("📦"), &ausgang, std::nullopt},
        {symAus, symEin, QStringLiteral("—"), &eingang, std::nullopt},
        {symAus, symEin, symEin, &ausgang, symAus},
        {symAus, symEin, symAus, &ausgang, std::nullopt},
        {QStringLiteral("Ausgänge ✓"), QStringLiteral("✓"), QStringLiteral("Ausgänge ✓"), &eingang, QStringLiteral("✓")},
        {QStringLiteral("Ausgänge ✓"), QStringLiteral("✓"), QStringLiteral("✗"), &ausgang, std::nullopt},
    };
    for (const Fall& f : faelle) {
        Profil p = profil;
        p.rubrikAusgang = f.ausgangsrubrik;
        p.rubrikEingang = f.eingangsrubrik;
        EXPECT_EQ(r.berichtigen(f.vorschlag, *f.text, p), f.erwartet) << f.vorschlag.toStdString();
    }

    // No own addresses are set here, so even a text with a full sender line gives no direction and
    // the proposal stays.
    Profil ohneAnschrift;
    EXPECT_EQ(Rechnungsrichtung(ohneAnschrift.eigeneAnschriften)
                  .berichtigen(QStringLiteral("Eingangsrechnungen"), ausgang, ohneAnschrift),
              std::nullopt);

    // With one category empty, neither call corrects anything. In the second, the proposal is a
    // known category and the text is incoming, but the target would be an empty name, so the
    // result must be nullopt and not an empty string.
    Profil ohneEingang = profil;
    ohneEingang.rubrikEingang.clear();
    EXPECT_EQ(r.berichtigen(QStringLiteral("Eingangsrechnungen"), ausgang, ohneEingang), std::nullopt);
    EXPECT_EQ(r.berichtigen(QStringLiteral("Ausgangsrechnungen"), eingang, ohneEingang), std::nullopt);
}

} // namespace
