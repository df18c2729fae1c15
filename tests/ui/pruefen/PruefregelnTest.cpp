/*
 * Checks the rules behind the document form as plain functions, without widgets or a database: how
 * setting one field changes others, what the selections offer, how an earlier place is taken over,
 * and how a share and a target folder become text. Most tests send a table of cases through one
 * function. Those about fields and selections work on the small profile and the document built by
 * the two helpers below, made anew in each test, so no state passes from one to the next.
 */
#include "ui/pruefen/Pruefregeln.h"

#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Pruefregeln::Eingabe;

// Two branches; "Jahresablage" exists in both with other categories, and
// "Stammdaten" only in Privat (without years).
Profil strukturProfil()
{
    Profil p;
    p.auffangOrdner = QStringLiteral("Eingang");
    // Order counts here: the first category of a kind is the fallback when the present one is not
    // offered. That is "Steuer" for Jahresablage in Privat, but "Bank" for Jahresablage in Firma.
    p.zweige = {
        Zweig{QStringLiteral("Privat"),
              {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Steuer"), QStringLiteral("Bank")}},
               Ablageart{QStringLiteral("Stammdaten"), false, {QStringLiteral("Verträge")}}}},
        Zweig{QStringLiteral("Firma"),
              {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Bank"), QStringLiteral("Lohn")}}}},
    };
    return p;
}

Dokument dokument()
{
    // Starts from an empty row and fills in only the place. "Steuer" is offered in Privat but not
    // in Firma, so a change of branch has something to correct.
    Dokument d{Datenbank::Zeile{}};
    d.zweig = QStringLiteral("Privat");
    d.ablage = QStringLiteral("Jahresablage");
    d.rubrik = QStringLiteral("Steuer");
    d.jahr = QStringLiteral("2020");
    return d;
}

TEST(Pruefregeln, SetzenWendetDieFeldregelnAn)
{
    // One row sets a single field and then states all four parts of the place, so a part that
    // should have stayed untouched is checked as well.
    struct Fall {
        const char* was;
        Eingabe feld;
        QString wert;
        QString rubrikVorher;
        QString jahr, zweig, ablage, rubrik; // expected afterwards
    };
    const QString privat = QStringLiteral("Privat"), firma = QStringLiteral("Firma");
    const QString jahresablage = QStringLiteral("Jahresablage"), stamm = QStringLiteral("Stammdaten");
    // Values follow the member order, with the year before branch, kind and category; they are all
    // strings, so a swap would still compile. The year is simply the first four characters of the
    // date, whatever they are: "05.04.2023" gives "05.0". An e with a combining accent counts as
    // one character, so that year has five code units. For a branch, "Steuer" moved to Firma finds
    // only Bank and Lohn and becomes "Bank", while "Bank" stays.
    const Fall faelle[] = {
        {"four characters fill the year", Eingabe::datum, QStringLiteral("2023"), QStringLiteral("Steuer"),
         QStringLiteral("2023"), privat, jahresablage, QStringLiteral("Steuer")},
        {"three characters leave it", Eingabe::datum, QStringLiteral("202"), QStringLiteral("Steuer"),
         QStringLiteral("2020"), privat, jahresablage, QStringLiteral("Steuer")},
        {"a whole date gives its first four", Eingabe::datum, QStringLiteral("2023-04-05"), QStringLiteral("Steuer"),
         QStringLiteral("2023"), privat, jahresablage, QStringLiteral("Steuer")},
        {"another form too", Eingabe::datum, QStringLiteral("05.04.2023"), QStringLiteral("Steuer"),
         QStringLiteral("05.0"), privat, jahresablage, QStringLiteral("Steuer")},
        {"user-perceived characters, not code units", Eingabe::datum, QStringLiteral("e\u0301123-"),
         QStringLiteral("Steuer"), QStringLiteral("e\u0301123"), privat, jahresablage, QStringLiteral("Steuer")},
        {"emptied date keeps the year", Eingabe::datum, QString(), QStringLiteral("Steuer"), QStringLiteral("2020"),
         privat, jahresablage, QStringLiteral("Steuer")},
        {"branch offering the category keeps it", Eingabe::zweig, firma, QStringLiteral("Bank"),
         QStringLiteral("2020"), firma, jahresablage, QStringLiteral("Bank")},
        {"branch not offering it takes the first", Eingabe::zweig, firma, QStringLiteral("Steuer"),
         QStringLiteral("2020"), firma, jahresablage, QStringLiteral("Bank")},
        {"unknown branch empties the category, keeps the kind", Eingabe::zweig, QStringLiteral("Verein"),
         QStringLiteral("Steuer"), QStringLiteral("2020"), QStringLiteral("Verein"), jahresablage, QString()},
        {"kind without years takes its first category", Eingabe::ablage, stamm, QStringLiteral("Steuer"),
         QStringLiteral("2020"), privat, stamm, QStringLiteral("Verträge")},
        {"catch-all kind empties the category", Eingabe::ablage, QString(), QStringLiteral("Steuer"),
         QStringLiteral("2020"), privat, QString(), QString()},
        {"empty category is not offered: the first one comes", Eingabe::ablage, jahresablage, QString(),
         QStringLiteral("2020"), privat, jahresablage, QStringLiteral("Steuer")},
        {"choosing no category runs no rule", Eingabe::rubrik, QString(), QStringLiteral("Steuer"),
         QStringLiteral("2020"), privat, jahresablage, QString()},
        {"a category not offered is still written", Eingabe::rubrik, QStringLiteral("Lohn"),
         QStringLiteral("Steuer"), QStringLiteral("2020"), privat, jahresablage, QStringLiteral("Lohn")},
        {"year by hand", Eingabe::jahr, QStringLiteral("1999"), QStringLiteral("Steuer"), QStringLiteral("1999"),
         privat, jahresablage, QStringLiteral("Steuer")},
    };
    const Profil p = strukturProfil();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Dokument d = dokument();
        // Set directly, before the rule runs, because the outcome depends on the category already
        // there.
        d.rubrik = f.rubrikVorher;
        Pruefregeln::setzen(d, f.feld, f.wert, p);
        // The value itself is stored as given, even when the profile does not know it, such as the
        // branch "Verein" or the category "Lohn" in Privat.
        EXPECT_EQ(Pruefregeln::lesen(d, f.feld), f.wert);
        EXPECT_EQ(d.jahr, f.jahr);
        EXPECT_EQ(d.zweig, f.zweig);
        EXPECT_EQ(d.ablage, f.ablage);
        EXPECT_EQ(d.rubrik, f.rubrik);
    }
}

TEST(Pruefregeln, DatumZeichenweiseGetippt)
{
    const Profil p = strukturProfil();
    Dokument d = dokument();
    // Starts without a year, so that the moment it is filled can be seen.
    d.jahr = QString();
    const QString datum = QStringLiteral("2023-04-05");
    for (int n = 1; n <= datum.size(); ++n) {
        // left(n) is the field after n keystrokes: "2", "20" and "202" leave the year empty,
        // "2023" fills it, and the longer texts up to the whole date keep it.
        Pruefregeln::setzen(d, Eingabe::datum, datum.left(n), p);
        EXPECT_EQ(d.jahr, n < 4 ? QString() : QStringLiteral("2023")) << n;
    }
    // Titles and counterparts have no rule.
    const Dokument vorher = d;
    // The title begins with four digits on purpose of the check: the year must stay 2023 and not
    // become 2024.
    Pruefregeln::setzen(d, Eingabe::titel, QStringLiteral("2024 Bescheid"), p);
    Pruefregeln::setzen(d, Eingabe::gegenueber, QStringLiteral("Finanzamt"), p);
    EXPECT_EQ(d.jahr, vorher.jahr);
    EXPECT_EQ(d.rubrik, vorher.rubrik);
}

TEST(Pruefregeln, EintraegeDerAuswahlen)
{
    const Profil p = strukturProfil();
    using E = Pruefregeln::Eintrag;
    // The text for "no category" comes from the caller; its stored value is the empty string.
    const QString ohne = QStringLiteral("ohne Rubrik");
    // An entry is the text shown followed by the value stored. They are equal for branches, kinds
    // and categories, and differ for the catch-all, which shows the profile's auffangOrdner and
    // stores an empty kind.
    EXPECT_EQ(Pruefregeln::zweigEintraege(p),
              (QList<E>{{QStringLiteral("Privat"), QStringLiteral("Privat")}, {QStringLiteral("Firma"), QStringLiteral("Firma")}}));
    EXPECT_EQ(Pruefregeln::ablageEintraege(p, QStringLiteral("Privat")),
              (QList<E>{{QStringLiteral("Jahresablage"), QStringLiteral("Jahresablage")},
                        {QStringLiteral("Stammdaten"), QStringLiteral("Stammdaten")},
                        {QStringLiteral("Eingang"), QString()}}));
    // An unknown branch has no kinds of its own, yet the catch-all is still offered.
    EXPECT_EQ(Pruefregeln::ablageEintraege(p, QStringLiteral("Verein")), (QList<E>{{QStringLiteral("Eingang"), QString()}}));
    EXPECT_EQ(Pruefregeln::rubrikEintraege(p, QStringLiteral("Firma"), QStringLiteral("Jahresablage"), ohne),
              (QList<E>{{ohne, QString()}, {QStringLiteral("Bank"), QStringLiteral("Bank")}, {QStringLiteral("Lohn"), QStringLiteral("Lohn")}}));
    // Stammdaten exists only in Privat, so in Firma nothing but the empty choice is left.
    EXPECT_EQ(Pruefregeln::rubrikEintraege(p, QStringLiteral("Firma"), QStringLiteral("Stammdaten"), ohne),
              (QList<E>{{ohne, QString()}}));
    // True needs both: the branch has the kind, and the kind is kept by year. Firma has no
    // Stammdaten, and such a missing pair counts as without years.
    EXPECT_TRUE(Pruefregeln::mitJahr(p, QStringLiteral("Privat"), QStringLiteral("Jahresablage")));
    EXPECT_FALSE(Pruefregeln::mitJahr(p, QStringLiteral("Privat"), QStringLiteral("Stammdaten")));
    EXPECT_FALSE(Pruefregeln::mitJahr(p, QStringLiteral("Firma"), QStringLiteral("Stammdaten")));

    // Without an active profile the default one offers no branch, only "prüfen" and "ohne Rubrik".
    const Profil leer;
    EXPECT_TRUE(Pruefregeln::zweigEintraege(leer).isEmpty());
    EXPECT_EQ(Pruefregeln::ablageEintraege(leer, QString()), (QList<E>{{QStringLiteral("prüfen"), QString()}}));
    EXPECT_EQ(Pruefregeln::rubrikEintraege(leer, QString(), QString(), ohne), (QList<E>{{ohne, QString()}}));
}

TEST(Pruefregeln, AltenOrtUebernehmen)
{
    // An empty year in the old place keeps the document's own 2020; a given one, 2017, replaces
    // it.
    struct Fall {
        QString ortJahr, erwartet;
    } faelle[] = {{QString(), QStringLiteral("2020")}, {QStringLiteral("2017"), QStringLiteral("2017")}};
    for (const Fall& f : faelle) {
        Dokument d = dokument();
        // A category the field rules would never pick for this place.
        Pruefregeln::altenOrtUebernehmen(
            d, {QStringLiteral("Firma"), QStringLiteral("Jahresablage"), QStringLiteral("Alt"), f.ortJahr});
        // The place is copied as it stands. Setting the branch through setzen would have replaced
        // a category that Firma does not offer with "Bank"; altenOrtUebernehmen is not even given
        // a profile to check against.
        EXPECT_EQ(d.zweig, QStringLiteral("Firma"));
        EXPECT_EQ(d.ablage, QStringLiteral("Jahresablage"));
        EXPECT_EQ(d.rubrik, QStringLiteral("Alt"));
        EXPECT_EQ(d.jahr, f.erwartet);
    }
}

TEST(Pruefregeln, Prozent)
{
    // The share is cut, not rounded: 0.876 gives 87, and 0.999 stays at 99, so 100 appears only
    // for a full 1.0 or more. Yet 0.57 * 100 is slightly below 57 in binary floating point, and a
    // bare cast would give 56; 0.29 has the same problem. Values outside 0 to 1 are clamped, and
    // NaN must be caught before the conversion, since casting it to int is undefined.
    const struct {
        double anteil;
        int prozent;
    } faelle[] = {{0.57, 57},  {0.29, 29}, {0.876, 87}, {0.999, 99}, {1.0, 100}, {0.0, 0},
                  {0.0099, 0}, {1.7, 100},     {-0.3, 0},   {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& f : faelle)
        EXPECT_EQ(Pruefregeln::prozent(f.anteil), f.prozent) << f.anteil;
}

TEST(Pruefregeln, ZielpfadText)
{
    // The root is removed only as a whole leading folder, with or without its own trailing slash,
    // and the text shown ends in a slash. "/Ablage2/Privat" therefore keeps its full path under
    // the root "/Ablage". With the root "/" only the leading slash goes. Without a root the text
    // is empty, even though a folder is given.
    const struct {
        QString ordner, wurzel, text;
    } faelle[] = {
        {QStringLiteral("/Ablage/Privat/Jahresablage/2023/Steuer"), QStringLiteral("/Ablage"),
         QStringLiteral("Privat/Jahresablage/2023/Steuer/")},
        {QStringLiteral("/Ablage/Privat/Jahresablage/2023/Steuer"), QStringLiteral("/Ablage/"),
         QStringLiteral("Privat/Jahresablage/2023/Steuer/")},
        // Only the leading root goes; the same name deeper down stays.
        {QStringLiteral("/Ablage/Privat/Ablage/2023"), QStringLiteral("/Ablage"), QStringLiteral("Privat/Ablage/2023/")},
        // A folder outside the root, or one merely starting with the same letters, is shown whole.
        {QStringLiteral("/tmp/prüfen"), QStringLiteral("/Ablage"), QStringLiteral("/tmp/prüfen/")},
        {QStringLiteral("/Ablage2/Privat"), QStringLiteral("/Ablage"), QStringLiteral("/Ablage2/Privat/")},
        {QStringLiteral("/Privat/prüfen"), QStringLiteral("/"), QStringLiteral("Privat/prüfen/")},
        {QStringLiteral("/Ablage/Privat"), QString(), QString()},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Pruefregeln::zielpfadText(f.ordner, f.wurzel), f.text) << f.ordner.toStdString();
}

} // namespace
