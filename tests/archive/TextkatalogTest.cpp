/*
 * Checks the catalogue of display texts as one list: its size, uniqueness, NFC form and both ends,
 * and that it holds the texts the template tokens show. Every test reads Textkatalog::alle() and
 * changes nothing, so their order is free.
 */
#include "archive/Textkatalog.h"
#include "archive/Vorlage.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(Textkatalog, HatDreihunderteinundneunzigVerschiedeneTexteInNfc)
{
    const QStringList& alle = Textkatalog::alle();
    EXPECT_EQ(alle.size(), 391);
    // A set drops duplicates, so equal sizes of list and set prove that no text occurs twice.
    const QSet<QString> verschieden(alle.begin(), alle.end());
    EXPECT_EQ(verschieden.size(), 391);
    for (const QString& text : alle) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << text.toStdString();
    }
}

TEST(Textkatalog, RaenderUndZeilenumbruchBleibenStehen)
{
    const QStringList& alle = Textkatalog::alle();
    for (const QString& text : {QStringLiteral("\nNach: "), QStringLiteral(" \u00b7 nach Jahr"),
                                QStringLiteral("Es fehlen: "), QStringLiteral("statt "), QStringLiteral("aus "),
                                QStringLiteral("noch rund %.1f Stunden"),
                                QStringLiteral("Vorschlag weicht vom heutigen Ort ab. Bisher: %@/%@/%@")})
        EXPECT_TRUE(alle.contains(text)) << text.toStdString();
    EXPECT_EQ(T::umbruchNach, QStringLiteral("\nNach: "));
    // Pins the order at both ends: a text added before the first or after the last entry fails
    // here.
    EXPECT_EQ(alle.first(), T::nochKeinProfil);
    EXPECT_EQ(alle.last(), T::auswaehlen);
}

TEST(Textkatalog, EnthaeltBeschriftungUndErklaerungJedesBausteins)
{
    for (const Baustein b : Baustein::alle()) {
        EXPECT_TRUE(Textkatalog::alle().contains(b.anzeige())) << b.rohwert().toStdString();
        EXPECT_TRUE(Textkatalog::alle().contains(b.erklaerung())) << b.rohwert().toStdString();
    }
}

} // namespace
