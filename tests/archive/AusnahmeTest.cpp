/*
 * Checks how exclusion entries become rules and which rule, if one applies, a file's folder and
 * name hit. The first test pins the rule list: text as entered, folded key and a flag that is set
 * for the entry with inner slashes. The other two build a filter and call erste() with a folder
 * and a file name. It returns an optional rule, empty when nothing matches.
 */
#include "archive/Ausnahme.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Regel = Ausnahmefilter::Regel;

TEST(Ausnahmefilter, RegelnAusEintraegen)
{
    // Of these eight entries the first four hold nothing but spaces and slashes and give no rule,
    // so four rules remain, in entry order.
    const Ausnahmefilter filter({QString(), QStringLiteral("  "), QStringLiteral("/"), QStringLiteral("//"),
                                 QStringLiteral(" Fotos "), QStringLiteral("\t/privat/2019/Belege/ "),
                                 QStringLiteral("Ma\u0308rz"), QStringLiteral("\u00a0Alt\nNeu\u2003")});
    // The first text keeps case and outer slashes, the key loses both: "/privat/2019/Belege/"
    // gives "privat/2019/belege". Both are composed, so a plus U+0308 becomes U+00E4.
    const QList<Regel> erwartet{
        {QStringLiteral("Fotos"), QStringLiteral("fotos"), false},
        {QStringLiteral("/privat/2019/Belege/"), QStringLiteral("privat/2019/belege"), true},
        {QStringLiteral("M\u00e4rz"), QStringLiteral("m\u00e4rz"), false},
        // Space separators go, the line break inside stays.
        {QStringLiteral("Alt\nNeu"), QStringLiteral("alt\nneu"), false},
    };
    EXPECT_EQ(filter.regeln, erwartet);
    EXPECT_EQ(Ausnahmefilter({QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")}).regeln.size(), 3);
    // A line break at the ends stays too, unlike the tab above.
    EXPECT_EQ(Ausnahmefilter({QStringLiteral("\nFotos\n")}).regeln.value(0).roh, QStringLiteral("\nFotos\n"));

    // QSet needs qHash and equality to agree on Regel: of three values put in, the duplicate
    // collapses and two remain.
    const QSet<Regel> menge{erwartet[0], erwartet[0], erwartet[1]};
    EXPECT_EQ(menge.size(), 2);
}

TEST(Ausnahmefilter, TrefferTabelle)
{
    const Ausnahmefilter filter({QStringLiteral("fotos"), QStringLiteral("privat/2019/Belege")});
    const std::optional<Regel> bloss = filter.regeln[0];
    const std::optional<Regel> pfad = filter.regeln[1];
    const std::optional<Regel> keine;

    struct Fall { QString ordner; QString name; std::optional<Regel> erwartet; };
    // The bare rule needs a whole folder name but just a part of the file name. The path rule
    // needs its folders whole, in sequence and at whatever depth, and ignores the file name.
    const Fall faelle[] = {
        {QStringLiteral("privat/Stammdaten/Fotos"), QStringLiteral("a.pdf"), bloss},
        {QStringLiteral("Fotograf/Jahresablage/2019/Fotos"), QStringLiteral("a.pdf"), bloss},
        {QStringLiteral("irgendwo"), QStringLiteral("Urlaubsfotos 2020.pdf"), bloss},
        {QString(), QStringLiteral("Urlaubsfotos 2020.pdf"), bloss},
        {QStringLiteral("Fotograf/2019/Belege"), QStringLiteral("a.pdf"), keine},
        // A folder whose name only ends with the rule is another folder.
        {QStringLiteral("Reisen/Urlaubsfotos"), QStringLiteral("a.pdf"), keine},
        {QStringLiteral("privat/2019/Belege"), QStringLiteral("a.pdf"), pfad},
        {QStringLiteral("/privat/2019/Belege/"), QStringLiteral("a.pdf"), pfad},
        {QStringLiteral("privat/2019/Belege/Bank/2"), QStringLiteral("a.pdf"), pfad},
        {QStringLiteral("alt/privat/2019/Belege"), QStringLiteral("a.pdf"), pfad},
        {QStringLiteral("privat/2019/Belege2"), QStringLiteral("a.pdf"), keine},
        {QStringLiteral("PRIVAT/2019/belege"), QStringLiteral("a.pdf"), pfad},
        {QString(), QStringLiteral("privat/2019/Belege.pdf"), keine},
        {QString(), QStringLiteral("a.pdf"), keine},
        // Both rules hit: the earlier entry wins.
        {QStringLiteral("privat/2019/Belege/Fotos"), QStringLiteral("a.pdf"), bloss},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(filter.erste(f.ordner, f.name), f.erwartet) << f.ordner.toStdString() << " " << f.name.toStdString();
}

TEST(Ausnahmefilter, GrossKleinUndZusammensetzungGleichgueltig)
{
    const QString nfd = QStringLiteral("U\u0308berweisungen");
    const QString nfc = QStringLiteral("\u00dcberweisungen");
    // Four spellings of one word must fold to one key. "Ueberweisungen" is a different word to the
    // filter, as U+00DC is not spelled out as "Ue".
    for (const QString& regel : {nfd, nfc, nfc.toUpper(), nfd.toLower()}) {
        const Ausnahmefilter filter({regel});
        ASSERT_EQ(filter.regeln.size(), 1);
        EXPECT_TRUE(filter.erste(QStringLiteral("Bank/") + nfd, QStringLiteral("x.pdf")));
        EXPECT_TRUE(filter.erste(QStringLiteral("BANK/") + nfc.toUpper(), QStringLiteral("x.pdf")));
        EXPECT_TRUE(filter.erste(QString(), QStringLiteral("alle ") + nfd.toLower() + QStringLiteral(".pdf")));
        EXPECT_FALSE(filter.erste(QStringLiteral("Bank/Ueberweisungen"), QStringLiteral("x.pdf")));
    }
    EXPECT_TRUE(Ausnahmefilter({QStringLiteral("Gesch\u00e4ft/M\u00e4rz")})
                    .erste(QStringLiteral("gescha\u0308ft/MA\u0308RZ"), QStringLiteral("x.pdf")));
}

} // namespace
