#include "app/Zustand.h"

#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

class ZustandZaehlungTest : public testhilfe::ZustandFixture {};

// The refresh recounts only when the file changed, but then always: through
// the state's own connection, through another connection (another process).
TEST_F(ZustandZaehlungTest, AktualisierenFolgtJederAenderung)
{
    const Profil p = profil(QStringLiteral("A"));
    Profilspeicher::sichern({p});
    {
        auto db = dbVon(p);
        zeile(db, 1, "bereit");
        zeile(db, 2, "neu");
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_TRUE(z.db());
    QSignalSpy gemeldet(&z, &Zustand::zaehlwerkGeaendert);
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk().bereit, 1);
    EXPECT_EQ(z.zaehlwerk().neu, 1);

    // Unchanged: the same counts, still published at every call.
    z.aktualisieren();
    EXPECT_EQ(gemeldet.count(), 2);
    EXPECT_EQ(z.zaehlwerk().bereit, 1);

    // Another connection to the same file (the command line, another process).
    {
        auto fremd = dbVon(p);
        zeile(fremd, 3, "erledigt");
        fremd->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt' WHERE id=2"));
    }
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk().erledigt, 2);
    EXPECT_EQ(z.zaehlwerk().neu, 0);

    // The state's own connection (the analysis writes through it).
    z.db()->ausfuehren(QStringLiteral("UPDATE dokumente SET status='neu' WHERE id=3"));
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk().erledigt, 1);
    EXPECT_EQ(z.zaehlwerk().neu, 1);

    // Another profile's database never lends its counts.
    const Profil q = profil(QStringLiteral("B"));
    z.setAktiv(q);
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk(), Zaehlwerk());
    z.setAktiv(p);
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk().bereit, 1);
    EXPECT_EQ(z.zaehlwerk().neu, 1);
}

} // namespace
