#include "app/Zustand.h"

#include "app/Selbsttestspur.h"

#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "hilfe/Absichten.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class ZustandWiederanlaufTest : public testhilfe::ZustandFixture {};

// A filing a kill cut off after the file had reached its target: opening the
// profile records it before the review picks a document, and the notice
// says so, followed by the notice of what a killed self-test left.
TEST_F(ZustandWiederanlaufTest, OeffnenTraegtDieAbgebrocheneBewegungNach)
{
    const Profil p = profil(QStringLiteral("A"));
    Profilspeicher::sichern({p});
    const QString ziel = p.zielWurzel + QStringLiteral("/Privat/prüfen/a.pdf");
    {
        auto db = dbVon(p);
        // A self-test's backup, taken before the documents came.
        ASSERT_EQ(Selbsttestspur::sichern(db), QString());
        scan(db, p, 1, QStringLiteral("a.pdf"));
        scan(db, p, 2, QStringLiteral("b.pdf"));
        ASSERT_TRUE(testhilfe::schreiben(ziel, testhilfe::lesen(p.quelle + QStringLiteral("/a.pdf"))));
        ASSERT_TRUE(QFile::remove(p.quelle + QStringLiteral("/a.pdf")));
        testhilfe::verwaisteAbsicht(*db, testhilfe::einsortieren(1, p.quelle + QStringLiteral("/a.pdf"), ziel));
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_TRUE(z.db());
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt"));
    EXPECT_EQ(testhilfe::gelesenerText(z.db(), QStringLiteral("SELECT pfad wert FROM dokumente WHERE id=1")), ziel);
    EXPECT_EQ(testhilfe::gelesenerText(z.db(), QStringLiteral("SELECT nach_pfad wert FROM protokoll WHERE "
                                                             "dokument_id=1 AND aktion='einsortiert'")),
              ziel);
    EXPECT_EQ(z.db()->abfragen(QStringLiteral("SELECT COUNT(*) n FROM absichten")).front().ganz("n"), 0);
    // The filed document is not offered for review.
    EXPECT_EQ(aktuelleId(z), 2);
    EXPECT_EQ(z.zaehlwerk().erledigt, 1);
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), Text::fuellen(tr_(T::nachAbbruchAufgeraeumt), {"1", "0", "0", "0"}) + u' ' +
                               Text::fuellen(tr_(T::selbsttestAufgeraeumt), {"0"}));
    EXPECT_EQ(z.db()->abfragen(QStringLiteral("SELECT COUNT(*) n FROM selbsttest")).front().ganz("n"), 0);
}

// The exclusion rules applied at the same opening add their result to the
// recovery's notice instead of replacing it.
TEST_F(ZustandWiederanlaufTest, AusnahmenDerOeffnungLassenDieMeldungStehen)
{
    Profil p = profil(QStringLiteral("A"));
    p.ausnahmen = {QStringLiteral("Alt")};
    Profilspeicher::sichern({p});
    {
        auto db = dbVon(p);
        scan(db, p, 1, QStringLiteral("a.pdf"));
        scan(db, p, 2, QStringLiteral("Alt b.pdf"));
        testhilfe::verwaisteAbsicht(*db, testhilfe::einsortieren(1, p.quelle + QStringLiteral("/a.pdf"),
                                                                 p.zielWurzel + QStringLiteral("/Privat/prüfen/a.pdf")));
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_TRUE(z.db());
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), Text::fuellen(tr_(T::nachAbbruchAufgeraeumt), {"0", "1", "0", "0"}) + QLatin1Char(' ') +
                               Text::fuellen(tr_(T::ausDerWarteschlangeGenommen), {"1"}));
}

} // namespace
