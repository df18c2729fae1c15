// Text duplicates and similar pairs: the index search against an all-pairs
// reference, the Jaccard threshold and rounding, the more-than-40 rule, and
// what the search writes.
#include "analysis/Analysearbeit.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QTemporaryDir>

#include <random>
#include <set>
#include <tuple>

namespace {

using Paar = std::tuple<qint64, qint64, qint64, qint64>; // klein, gross, gemeinsam, vereint

// Gathers the reported pairs in a set, so the order of reporting does not matter when results are
// compared. A tuple that is reported again fails the test through insert().
std::set<Paar> indexSuche(const Analysearbeit::Saetze& s)
{
    std::set<Paar> paare;
    Analysearbeit::aehnlichePaare(s, [&](qint64 a, qint64 b, qint64 g, qint64 v) {
        EXPECT_TRUE(paare.insert({a, b, g, v}).second) << "pair twice: " << a << " " << b;
    });
    return paare;
}

// Every pair of sets, compared the plain way.
std::set<Paar> alleProPaar(const Analysearbeit::Saetze& s)
{
    // Counts how often each value is stored. That equals the number of sets holding it as long as
    // no set stores a value twice.
    QHash<qint64, int> haeufigkeit;
    for (const qint64 w : s.werte)
        ++haeufigkeit[w];
    std::set<Paar> paare;
    for (std::size_t i = 0; i < s.anzahl(); ++i) {
        // All sets lie one after another in werte: set i runs from anfang[i] up to, but not
        // including, anfang[i + 1].
        const std::set<qint64> a(s.werte.begin() + s.anfang[i], s.werte.begin() + s.anfang[i + 1]);
        for (std::size_t j = i + 1; j < s.anzahl(); ++j) {
            const std::set<qint64> b(s.werte.begin() + s.anfang[j], s.werte.begin() + s.anfang[j + 1]);
            qint64 gemeinsam = 0;
            bool kandidat = false;
            for (const qint64 w : a)
                if (b.count(w)) {
                    ++gemeinsam;
                    // One shared value held by at most 40 sets is enough to make the pair a
                    // candidate, but every shared value goes into the count.
                    kandidat = kandidat || haeufigkeit.value(w) <= 40;
                }
            // Shared values are in both sizes and are taken off once: 64 + 64 - 56 = 72.
            const qint64 vereint = qint64(a.size() + b.size()) - gemeinsam;
            // Testing kandidat first also avoids a division by zero, since two empty sets share
            // nothing. The smaller id goes first, so that the tuples can be compared with those of
            // the search.
            if (kandidat && double(gemeinsam) / double(vereint) >= 0.75)
                paare.insert({std::min(s.ids[i], s.ids[j]), std::max(s.ids[i], s.ids[j]), gemeinsam, vereint});
        }
    }
    return paare;
}

// Maps each number from von up to, but not including, bis to a value of its own, so overlapping
// ranges give sets that overlap by just as many values. The values are negative up to 50, where
// the result is -4050, and positive from 51 on.
std::vector<qint64> bereich(qint64 von, qint64 bis)
{
    std::vector<qint64> v;
    for (qint64 i = von; i < bis; ++i)
        v.push_back(i * 7919 - 400000);
    return v;
}

// Appends without looking for repeats, so callers that count on a set size must pass values that
// are not in the first list.
std::vector<qint64> plus(std::vector<qint64> a, const std::vector<qint64>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(AehnlichePaare, GleichDerReferenzAufZufaelligemBestand)
{
    // A fixed seed, used without library distributions, gives the same stock of sets in every run,
    // so a failure can be repeated.
    std::mt19937_64 zufall(20261218);
    Analysearbeit::Saetze saetze;
    std::vector<qint64> haeufig; // values held by many sets: some over the limit, some at it
    for (int i = 0; i < 12; ++i)
        haeufig.push_back(qint64(zufall()));
    qint64 id = 1;
    for (int familie = 0; familie < 150; ++familie) {
        const int groesse = 16 + int(zufall() % 60);
        std::vector<qint64> basis;
        for (int i = 0; i < groesse; ++i)
            basis.push_back(qint64(zufall() % 50000)); // small pool: chance overlaps across families
        const int mitglieder = 1 + int(zufall() % 6);
        for (int m = 0; m < mitglieder; ++m) {
            std::vector<qint64> satz = basis;
            // Up to 13 replacements put pairs on both sides of the threshold. Against an unchanged
            // member, 5 replaced among 75 distinct values leave 70 of 80, or 0.875, while 5 among
            // 16 leave 11 of 21, or about 0.52.
            const int tausch = int(zufall() % 14);
            for (int t = 0; t < tausch; ++t)
                satz[zufall() % satz.size()] = qint64(zufall());
            for (const qint64 w : haeufig)
                if (zufall() % 8 == 0)
                    satz.push_back(w);
            saetze.hinzufuegen(id, satz);
            // Steps of 1 to 3 leave gaps, so an id cannot pass for a position in the list.
            id += 1 + qint64(zufall() % 3);
        }
    }
    // 42 sets equal but for two values each: similar, yet they share only
    // values held by more than 40 sets.
    const std::vector<qint64> viele = bereich(0, 30);
    // Any two of them share 30 values out of 34, about 0.88, and would be a pair by the threshold
    // alone.
    for (int i = 0; i < 42; ++i)
        saetze.hinzufuegen(id++, plus(viele, {qint64(zufall()), qint64(zufall())}));

    const std::set<Paar> erwartet = alleProPaar(saetze);
    // Makes sure that the reference finds a good number of pairs; two empty results would also be
    // equal.
    ASSERT_GT(erwartet.size(), 100u);
    EXPECT_EQ(indexSuche(saetze), erwartet);
}

TEST(AehnlichePaare, WerteVonMehrAlsVierzigSaetzenBildenKeinePaare)
{
    for (const int anzahl : {40, 41}) {
        SCOPED_TRACE(anzahl);
        Analysearbeit::Saetze saetze;
        for (int i = 0; i < anzahl; ++i)
            saetze.hinzufuegen(100 + i, bereich(0, 20));
        // With 40 equal sets each value is just within the limit, and every pair is found: 40 × 39
        // / 2 = 780. One more set puts all values over the limit, and no pair is left.
        EXPECT_EQ(indexSuche(saetze).size(), anzahl == 40 ? 780u : 0u);
    }
    // Sets that share a rare value besides the common ones are compared over
    // all their values.
    Analysearbeit::Saetze saetze;
    for (int i = 0; i < 41; ++i)
        saetze.hinzufuegen(i + 1, bereich(0, 20));
    // The value 1 does not occur in bereich(0, 20), so only sets 50 and 51 hold it. It makes them
    // a candidate pair, and the count then covers the 20 common values too, which gives 21 of 21.
    // Against the other 41 sets they reach 20 of 21 but share only common values.
    saetze.hinzufuegen(50, plus(bereich(0, 20), {1}));
    saetze.hinzufuegen(51, plus(bereich(0, 20), {1}));
    const std::set<Paar> paare = indexSuche(saetze);
    EXPECT_EQ(paare, (std::set<Paar>{{50, 51, 21, 21}}));
}

TEST(AehnlichePaare, SchwelleUndRundung)
{
    // The arguments are the shared count and the size of the union, and the result has three
    // decimal places: 56 / 72 is 0.7777… and becomes 0.778.
    EXPECT_EQ(Analysearbeit::gerundet(48, 64), 0.75);
    EXPECT_EQ(Analysearbeit::gerundet(61, 80), 0.763); // 0.7625: the half goes up
    EXPECT_EQ(Analysearbeit::gerundet(56, 72), 0.778);
    EXPECT_EQ(Analysearbeit::gerundet(2, 3), 0.667);
    EXPECT_EQ(Analysearbeit::gerundet(1, 1), 1.0);
}

// Gives each test a database of its own in a new temporary folder. The helpers write documents
// straight into the table, and the tests then run the search and read back what it wrote.
class AehnlichSuche : public ::testing::Test {
protected:
    void SetUp() override { db = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db"))); }

    void dokument(qint64 id, const std::vector<qint64>& werte, const QString& status = QStringLiteral("neu"),
                  const std::optional<QString>& textHash = QString())
    {
        QList<qint64> liste(werte.begin(), werte.end());
        dokumentJson(id, Analysearbeit::skizzeAlsJson(liste), status, textHash);
    }

    // Takes the fingerprint as raw text, so that a test can also store broken JSON or, with
    // nullopt, no value at all.
    void dokumentJson(qint64 id, const std::optional<QString>& skizze, const QString& status = QStringLiteral("neu"),
                      const std::optional<QString>& textHash = QString())
    {
        // The path is made from the id, padded to three digits: id 7 gives /q/d007.pdf. Paths
        // therefore differ between documents and sort like the ids up to 999.
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, text_hash, skizze) VALUES (?,?,?,?,?)"),
                       {id, QStringLiteral("/q/d%1.pdf").arg(id, 3, 10, QLatin1Char('0')), status, textHash, skizze});
    }

    std::optional<qint64> partner(qint64 id)
    {
        const auto z = db->abfragen(QStringLiteral("SELECT aehnlich_zu FROM dokumente WHERE id=?"), {id});
        // A missing row and an empty column both come back as nullopt, so a test that expects no
        // partner does not prove that the document exists.
        if (z.empty() || z[0].felder.value(QStringLiteral("aehnlich_zu")).istLeer())
            return std::nullopt;
        return z[0].ganz(QStringLiteral("aehnlich_zu"));
    }

    double aehnlichkeit(qint64 id)
    {
        // Takes the first row without a check, so the id must exist.
        return db->abfragen(QStringLiteral("SELECT aehnlichkeit FROM dokumente WHERE id=?"), {id})[0].komma(
            QStringLiteral("aehnlichkeit"));
    }

    // Declared before db, so that on destruction the fixture's hold on the database goes first and
    // the folder is removed after it.
    QTemporaryDir dir;
    std::shared_ptr<Datenbank> db;
};

TEST_F(AehnlichSuche, JaccardWerteDesSuchlaufs)
{
    dokument(1, bereich(0, 64));
    dokument(2, bereich(16, 64)); // 48 of 64: exactly 0.75
    dokument(10, bereich(100, 170));
    // 61 values from 109 to 169 are shared and 10 are new, which makes 71. With the 70 of document
    // 10 the union is 70 + 71 - 61 = 80.
    dokument(11, plus(bereich(109, 170), bereich(200, 210))); // 61 of 80
    dokument(20, bereich(300, 364));
    dokument(21, bereich(308, 372)); // 56 of 72
    dokument(30, bereich(400, 464));
    // 48 / 80 is 0.6 and lies below the threshold of 0.75.
    dokument(31, bereich(416, 480)); // 48 of 80: no pair
    const auto [a, b] = Analysearbeit::suchen(*db);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(partner(2), 1);
    EXPECT_EQ(aehnlichkeit(2), 0.75);
    EXPECT_EQ(partner(11), 10);
    EXPECT_EQ(aehnlichkeit(11), 0.763);
    EXPECT_EQ(partner(21), 20);
    EXPECT_EQ(aehnlichkeit(21), 0.778);
    EXPECT_EQ(partner(31), std::nullopt);
    // The link is written on the later document only; the earlier one of each pair stays without a
    // partner.
    for (const qint64 frueher : {1, 10, 20, 30})
        EXPECT_EQ(partner(frueher), std::nullopt);
    // Being similar does not change a document's status, unlike being a text duplicate.
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente WHERE status!='neu'").size(), 0u);
}

TEST_F(AehnlichSuche, WasNichtTeilnimmt)
{
    dokument(1, bereich(0, 15));
    dokument(2, bereich(0, 15));                            // fewer than 16 values
    dokument(3, plus(bereich(0, 15), {0, 7919, 15838}));    // repeats count once: still 15
    dokument(4, bereich(50, 80), QStringLiteral("bereit")); // not new
    dokument(5, bereich(50, 80));
    dokumentJson(6, QStringLiteral("[1,2,"));               // no JSON
    dokumentJson(7, QStringLiteral("{\"a\":[1]}"));
    dokumentJson(8, std::nullopt);
    // Exactly 16 values are enough.
    dokument(9, bereich(100, 116));
    dokument(10, bereich(100, 116));
    const auto [a, b] = Analysearbeit::suchen(*db);
    EXPECT_EQ(b, 1);
    for (qint64 id = 1; id <= 8; ++id)
        EXPECT_EQ(partner(id), std::nullopt) << id;
    EXPECT_EQ(partner(10), 9);
}

// A late document (new again after a classification without its text, its
// classification time kept) is searched against the documents classified
// since it missed the search: only against them, never they among
// themselves or with other new documents.
TEST_F(AehnlichSuche, SpaeteDokumenteSuchenAuchUnterDenFrueheren)
{
    const auto spaet = [&](qint64 id) {
        db->ausfuehren("UPDATE dokumente SET zeit='2024-01-01T00:00:00Z' WHERE id=?", {id});
    };
    dokument(1, bereich(0, 64), QStringLiteral("bereit"));
    dokument(2, bereich(0, 64), QStringLiteral("erledigt")); // similar to 1: stays unlinked
    dokument(3, bereich(0, 64));
    spaet(3);
    dokument(4, bereich(0, 64), QStringLiteral("dublette"));
    dokument(5, bereich(0, 64)); // new: with the late one only
    dokument(6, bereich(200, 264));
    dokument(7, bereich(200, 264), QStringLiteral("bereit")); // a new one's former partner: none
    // Text duplicates: a late one goes after a former one that stays; a late
    // one that would stay leaves the former one as it is.
    const QString h1(64, QLatin1Char('1')), h2(64, QLatin1Char('2')), h3(64, QLatin1Char('3'));
    const auto text = [&](qint64 id, const QString& pfad, const QString& status, const QString& hash) {
        db->ausfuehren("INSERT INTO dokumente (id, pfad, status, text_hash) VALUES (?,?,?,?)",
                       {id, pfad, status, hash});
    };
    text(11, "/q/kurz.pdf", "bereit", h1);
    text(12, "/q/ein-laengerer-name.pdf", "neu", h1);
    spaet(12);
    text(13, "/q/Inbox/x.pdf", "zurueckgestellt", h2);
    text(14, "/q/y.pdf", "neu", h2);
    spaet(14);
    text(15, "/q/a.pdf", "bereit", h3);
    text(16, "/q/b.pdf", "neu", h3); // new, no late one of this text: no former one takes part

    Analysearbeit::suchen(*db);
    EXPECT_EQ(partner(3), 1);
    EXPECT_EQ(partner(5), 3);
    for (const qint64 id : {1, 2, 4, 6, 7})
        EXPECT_EQ(partner(id), std::nullopt) << id;
    QStringList dubletten;
    for (const auto& z : db->abfragen("SELECT id, dublette_von FROM dokumente WHERE status='dublette' AND id>10"))
        dubletten << QStringLiteral("%1>%2").arg(z.ganz("id")).arg(z.ganz("dublette_von"));
    EXPECT_EQ(dubletten, QStringList{"12>11"});
    EXPECT_EQ(db->abfragen("SELECT status FROM dokumente WHERE id=13")[0].text("status"),
              QStringLiteral("zurueckgestellt"));
}

TEST_F(AehnlichSuche, ErsterPartnerBleibtUndJedesPaarZaehlt)
{
    dokument(3, bereich(0, 64));
    dokument(5, bereich(0, 64), QStringLiteral("neu"), QStringLiteral("andererhash5"));
    // Has 63 of the 64 values, so it reaches 63 / 64, about 0.98, with both of the others.
    dokument(9, bereich(0, 63), QStringLiteral("neu"), QStringLiteral("andererhash9"));
    const auto [a, b] = Analysearbeit::suchen(*db);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3); // (3,5), (3,9), (5,9)
    EXPECT_EQ(partner(5), 3);
    const auto neun = partner(9);
    ASSERT_TRUE(neun.has_value());
    // Both partners are equally similar to document 9, and the test leaves open which one is
    // linked first.
    EXPECT_TRUE(*neun == 3 || *neun == 5);
    EXPECT_EQ(partner(3), std::nullopt);

    // A later search counts the pairs again but changes no link.
    db->ausfuehren("UPDATE dokumente SET aehnlich_zu=5 WHERE id=9");
    // The link was set to 5 by hand above, so the check does not depend on the first search's
    // choice. The second search finds the same three pairs and must leave that link as it is.
    EXPECT_EQ(Analysearbeit::suchen(*db).second, 3);
    EXPECT_EQ(partner(9), 5);
}

TEST_F(AehnlichSuche, TextgleicheWerdenDublettenUndSuchenNichtMit)
{
    // Documents 1 and 2 share this hash and have empty fingerprints, so they can only meet as text
    // duplicates.
    const QString hash(64, QLatin1Char('a'));
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, text_hash, skizze) VALUES (?,?,?,?,?)"),
                   {1, QStringLiteral("/q/Inbox/a.pdf"), QStringLiteral("neu"), hash,
                    Analysearbeit::skizzeAlsJson({})});
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, text_hash, skizze) VALUES (?,?,?,?,?)"),
                   {2, QStringLiteral("/q/Belege/ein-langer-name.pdf"), QStringLiteral("neu"), hash,
                    Analysearbeit::skizzeAlsJson({})});
    dokument(3, bereich(0, 40), QStringLiteral("neu"), QString(64, QLatin1Char('b')));
    dokument(4, bereich(0, 40), QStringLiteral("neu"), QString(64, QLatin1Char('b')));
    dokument(5, bereich(0, 40), QStringLiteral("neu"), QString()); // empty hash: no text duplicate
    // Has the same hash and values as 3 and 4 but is not new, so it is neither marked as a
    // duplicate nor counted in a pair.
    dokument(6, bereich(0, 40), QStringLiteral("bereit"), QString(64, QLatin1Char('b')));
    const auto [a, b] = Analysearbeit::suchen(*db);
    EXPECT_EQ(a, 2);
    const auto z = db->abfragen("SELECT id, dublette_von, aehnlichkeit FROM dokumente WHERE status='dublette' ORDER BY id");
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].ganz("id"), 1);
    // The document kept is number 2 although its id is higher, so the choice does not go by id
    // alone. Between 3 and 4 below, the lower id is kept.
    EXPECT_EQ(z[0].ganz("dublette_von"), 2);
    EXPECT_EQ(z[0].komma("aehnlichkeit"), 0.99);
    EXPECT_EQ(z[1].ganz("id"), 4);
    EXPECT_EQ(z[1].ganz("dublette_von"), 3);
    // Only 3 and 5 are still new with a fingerprint.
    EXPECT_EQ(b, 1);
    EXPECT_EQ(partner(5), 3);
    EXPECT_EQ(aehnlichkeit(5), 1.0);
}
