/*
 * Checks the round trip between each Reiter value and its raw string, then compares title, help
 * text and symbol name with a table; the raw string also labels failures in that table.
 */
#include "app/Reiter.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(Reiter, RohwerteReihenfolgeUndLesen)
{
    const QStringList namen = {"einrichtung", "ablauf", "pruefen", "protokoll"};
    // ASSERT rather than EXPECT, because a fifth entry would make the loop index past the end of
    // namen.
    ASSERT_EQ(alleReiter.size(), 4u);
    for (size_t i = 0; i < alleReiter.size(); ++i) {
        EXPECT_EQ(rohwert(alleReiter[i]), namen[qsizetype(i)]);
        EXPECT_EQ(reiterAus(namen[qsizetype(i)]), alleReiter[i]);
    }
    // Matching is exact: a capital letter or a trailing space already yields no Reiter.
    for (const char* falsch : {"", "Ablauf", "pruefen ", "info"})
        EXPECT_FALSE(reiterAus(QString::fromLatin1(falsch))) << falsch;
    QSet<Reiter> menge(alleReiter.begin(), alleReiter.end());
    EXPECT_EQ(menge.size(), 4);
    // The hash must equal that of the raw string, not of the enum's number.
    EXPECT_EQ(qHash(Reiter::ablauf), qHash(QStringLiteral("ablauf")));
}

TEST(Reiter, TitelHilfeUndSymbolJeReiter)
{
    const struct {
        Reiter r;
        const QString& titel;
        const QString& hilfe;
        const char* symbol;
    } faelle[] = {
        {Reiter::einrichtung, T::einrichtung, T::vorbereitungBenoetigteProgrammeHerkunftsordner, "slider.horizontal.3"},
        {Reiter::ablauf, T::ablauf, T::denDurchgangStartenUnd, "play.circle"},
        {Reiter::pruefen, T::pruefen, T::jedesDokumentEinzelnAnsehen, "doc.text.magnifyingglass"},
        {Reiter::protokoll, T::protokoll, T::sitzungsprotokolleAblegenAnsehenUnd, "clock.arrow.circlepath"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(titel(f.r), f.titel) << rohwert(f.r).toStdString();
        EXPECT_EQ(hilfe(f.r), f.hilfe) << rohwert(f.r).toStdString();
        EXPECT_EQ(symbolname(f.r), QString::fromLatin1(f.symbol)) << rohwert(f.r).toStdString();
    }
}
