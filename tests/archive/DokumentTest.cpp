/*
 * Tests how Ablagewerk reads the dokumente table: counting by status, stepping through the
 * documents that wait, and loading a single one as a Dokument. Rows are written by plain SQL
 * through the shared Datenbank, past Ablagewerk, so a test can set ids, statuses and odd values
 * freely. The results then come from zaehlen(), naechstes() and dokument(), which see the new rows
 * on the next call.
 */
#include "archive/Dokument.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The member order matters: db needs the folder from dir, and werk needs db. Destruction runs in
// reverse, so the folder goes last. GoogleTest builds a new object for each test, which gives each
// one an empty database.
class DokumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<Datenbank> db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    Ablagewerk werk{db};

    // The path follows from the id, so id 5 becomes /q/5.pdf and no two rows of a test share one.
    // The status is not checked, which lets tests store unknown ones.
    void einfuegen(qint64 id, const char* status, int ausgenommen = 0)
    {
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, ausgenommen) VALUES (?, ?, ?, ?)"),
                       {id, QStringLiteral("/q/%1.pdf").arg(id), status, ausgenommen});
    }
};

TEST_F(DokumentTest, LeereTabelle)
{
    EXPECT_EQ(werk.zaehlen(), Zaehlwerk{});
    // With nothing to offer the result is empty, whether or not a starting id is given.
    EXPECT_FALSE(werk.naechstes(std::nullopt, QStringLiteral("weiter")));
    EXPECT_FALSE(werk.naechstes(5, QStringLiteral("weiter")));
    EXPECT_FALSE(werk.dokument(1));
}

TEST_F(DokumentTest, Zaehlen)
{
    const char* status[] = {"neu", "laeuft", "bereit", "bereit", "erledigt", "zurueckgestellt",
                            "dublette", "aussortiert", "fehlt", "unbekannt"};
    qint64 id = 1;
    for (const char* s : status)
        einfuegen(id++, s);
    // Rows marked ausgenommen do not count: with this one bereit would be 3, not 2.
    einfuegen(id++, "bereit", 1);
    einfuegen(id++, "neu", 1);
    // The expected figures add up to 8 for 12 rows. Fields not set here keep their defaults and
    // are compared as well.
    Zaehlwerk erwartet;
    erwartet.neu = 2;
    erwartet.bereit = 2;
    erwartet.erledigt = 1;
    erwartet.zurueckgestellt = 1;
    erwartet.dubletten = 1;
    erwartet.aussortiert = 1;
    EXPECT_EQ(werk.zaehlen(), erwartet);
}

TEST_F(DokumentTest, NaechstesMitUmlauf)
{
    einfuegen(3, "bereit");
    einfuegen(5, "bereit");
    einfuegen(9, "bereit");
    einfuegen(7, "erledigt");
    einfuegen(8, "bereit", 1);
    struct Fall { std::optional<qint64> nach; const char* richtung; qint64 erwartet; };
    // The candidates are 3, 5 and 9; 7 is done and 8 is excluded. Going forward wraps, so 9 leads
    // to 3, but going back from 3 stays at 3. The starting id need not be a candidate or even
    // exist: 4 leads to 5. No start, an empty direction or an unknown one gives the lowest id.
    const Fall faelle[] = {
        {5, "weiter", 9}, {9, "weiter", 3}, {5, "zurueck", 3}, {3, "zurueck", 3}, {5, "", 3},
        {std::nullopt, "zurueck", 3}, {4, "weiter", 5}, {7, "weiter", 9}, {9, "seitwaerts", 3},
    };
    for (const auto& f : faelle) {
        const auto d = werk.naechstes(f.nach, QString::fromLatin1(f.richtung));
        // Ends the test before an empty result would be dereferenced in the next line.
        ASSERT_TRUE(d) << f.richtung;
        // In the failure message -1 stands for a case without a starting id.
        EXPECT_EQ(d->id, f.erwartet) << f.nach.value_or(-1) << " " << f.richtung;
    }
}

TEST_F(DokumentTest, ZurueckgestellteKommenAmEndeWieder)
{
    einfuegen(2, "erledigt");
    einfuegen(4, "zurueckgestellt");
    einfuegen(5, "zurueckgestellt", 1);
    einfuegen(6, "zurueckgestellt");
    einfuegen(8, "zurueckgestellt");
    struct Fall { std::optional<qint64> nach; const char* richtung; qint64 erwartet; };
    // None waits: the deferred ones, lowest id first, stepping as the waiting ones do.
    const Fall ohneWartende[] = {
        {std::nullopt, "", 4}, {2, "", 4}, {4, "weiter", 6}, {6, "weiter", 8}, {8, "weiter", 4},
        {8, "zurueck", 6}, {4, "zurueck", 4}, {9, "weiter", 4},
    };
    for (const auto& f : ohneWartende) {
        const auto d = werk.naechstes(f.nach, QString::fromLatin1(f.richtung));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->id, f.erwartet) << f.nach.value_or(-1) << " " << f.richtung;
    }
    // One waits again: only it is offered, from wherever the step starts.
    einfuegen(7, "bereit");
    // Stepping forward from 8 has to wrap to reach 7, and stepping back from 4 finds nothing lower
    // and falls to the lowest waiting id; neither may stop at a deferred document.
    const Fall mitWartendem[] = {{std::nullopt, "", 7}, {4, "weiter", 7}, {8, "weiter", 7}, {4, "zurueck", 7}};
    for (const auto& f : mitWartendem) {
        const auto d = werk.naechstes(f.nach, QString::fromLatin1(f.richtung));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->id, f.erwartet) << f.nach.value_or(-1) << " " << f.richtung;
    }
}

TEST_F(DokumentTest, DokumentLesen)
{
    db->ausfuehren(QStringLiteral(
        "INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, hat_textebene, datum, gegenueber, titel, "
        "zweig, ablage, rubrik, jahr, konfidenz, vorschlag, ort_quelle, zweitmeinung, gelernt_von, aehnlich_zu, "
        "aehnlichkeit, fehler, ausgenommen) VALUES (4, '/q/a.pdf', 'a.pdf', 'sub', 'erledigt', 1, '2024-01-02', "
        "'Stadtwerke', 'Rechnung', 'Privat', 'Steuer', 'Strom', '2024', 0.8, '', 'modell', 1, 'stadtwerke', 2, "
        "0.9, 'Lesen nicht möglich', 1)"));
    // The row is marked ausgenommen and still found: loading by id does not apply the filter that
    // counting and stepping use.
    const auto d = werk.dokument(4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pfad, QStringLiteral("/q/a.pdf"));
    EXPECT_EQ(d->dateiname, QStringLiteral("a.pdf"));
    EXPECT_EQ(d->altOrdner, QStringLiteral("sub"));
    EXPECT_EQ(d->status, QStringLiteral("erledigt"));
    EXPECT_TRUE(d->hatTextebene);
    EXPECT_EQ(d->datum, QStringLiteral("2024-01-02"));
    EXPECT_EQ(d->gegenueber, QStringLiteral("Stadtwerke"));
    EXPECT_EQ(d->rubrik, QStringLiteral("Strom"));
    EXPECT_DOUBLE_EQ(d->konfidenz, 0.8);
    EXPECT_EQ(d->ortQuelle, QStringLiteral("modell"));
    EXPECT_TRUE(d->zweitmeinung);
    EXPECT_EQ(d->gelerntVon, QStringLiteral("stadtwerke"));
    EXPECT_EQ(d->aehnlichZu, 2);
    EXPECT_DOUBLE_EQ(d->aehnlichkeit, 0.9);
    EXPECT_EQ(d->fehler, QStringLiteral("Lesen nicht möglich"));

    // NULL and edge values.
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, hat_textebene, aehnlich_zu, fehler) "
                                  "VALUES (5, '/q/b.pdf', NULL, 2, 0, '')"));
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad) VALUES (6, '/q/c.pdf')"));
    // Stored oddities are evened out on loading: a NULL status becomes an empty string, 2 in
    // hat_textebene does not count as true, and an aehnlich_zu of 0 or an empty fehler becomes an
    // empty optional.
    const auto b = werk.dokument(5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, QString());
    EXPECT_FALSE(b->hatTextebene);
    EXPECT_FALSE(b->aehnlichZu);
    EXPECT_FALSE(b->fehler);
    // Here aehnlich_zu was not given at all, which must read the same as the stored 0 above.
    EXPECT_FALSE(werk.dokument(6)->aehnlichZu);
}

TEST_F(DokumentTest, GleichheitUeberAlleFelder)
{
    einfuegen(1, "bereit");
    const Dokument a = *werk.dokument(1);
    Dokument b = a;
    EXPECT_EQ(a, b);
    // Equal documents must hash alike, or QHash and QSet would not find them again.
    EXPECT_EQ(qHash(a), qHash(b));
    b.konfidenz = 0.5;
    EXPECT_NE(a, b);
    // Back to an exact copy, so that the next difference is fehler alone.
    b = a;
    // This fills the optional with an empty string, which differs from the empty optional in a;
    // comparing the texts alone would miss that.
    b.fehler = QString();
    EXPECT_NE(a, b);
}

} // namespace
