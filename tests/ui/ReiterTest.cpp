/*
 * Checks that the tab identifiers keep their order and exact spelling, that reading them back
 * reverses writing them, and that a tab hashes like its text.
 */
#include "ui/Reiter.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(Reiter, RohwerteReihenfolgeUndLesen)
{
    const QStringList namen = {"einrichtung", "ablauf", "pruefen", "protokoll"};
    ASSERT_EQ(alleReiter.size(), 4u);
    for (size_t i = 0; i < alleReiter.size(); ++i) {
        EXPECT_EQ(rohwert(alleReiter[i]), namen[qsizetype(i)]);
        EXPECT_EQ(reiterAus(namen[qsizetype(i)]), alleReiter[i]);
    }
    // Reading is exact: a capital letter or trailing blank gives no tab.
    for (const char* falsch : {"", "Ablauf", "pruefen ", "info"})
        EXPECT_FALSE(reiterAus(QString::fromLatin1(falsch))) << falsch;
    QSet<Reiter> menge(alleReiter.begin(), alleReiter.end());
    EXPECT_EQ(menge.size(), 4);
    EXPECT_EQ(qHash(Reiter::ablauf), qHash(QStringLiteral("ablauf")));
}
