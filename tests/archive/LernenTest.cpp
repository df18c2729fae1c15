/*
 * Checks how an accepted document teaches Lernspeicher a place and a counterpart name, and how
 * both spread to other waiting documents. Two tests call the static key and matching functions
 * directly; the others insert rows into a fresh database, call the store and read the rows back.
 * merken gets the accepted document and the counterpart's earlier name, records the place and, if
 * the keys of the two names differ, an equation between them, and returns how many changes it made
 * to other rows. Repeating a call must count up the entry but change no row.
 */
#include "archive/Lernen.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The key folds case and accents, turns hyphens into blanks and drops legal forms from the end.
// Since each ending gets one turn, "Hof Ltd Co" loses "co" but keeps "ltd", whose turn is already
// over. An ending needs a blank before it, so a bare "AG" stays "ag" instead of becoming empty.
TEST(Lernschluessel, Rechtsformen)
{
    const struct {
        const char* name;
        const char* schluessel;
    } faelle[] = {
        {"Muster Bau GmbH", "muster bau"},
        {"Muster-Bau", "muster bau"},
        {"muster bau", "muster bau"},
        {"Stadtwerke Musterstadt AG", "stadtwerke musterstadt"},
        {"Verein e.V.", "verein"},
        {"Verein e. V.", "verein"},
        {"Beispiel GmbH & Co. KG", "beispiel"},
        {"Beispiel GmbH und Co KG", "beispiel"},
        {"Beispiel GmbH", "beispiel"},
        {"AG", "ag"},
        {"Hof Ltd Co", "hof ltd"},            // each ending once, in order
        {"Schmidt KG GmbH", "schmidt"},       // gmbh, then kg
        {"Bau AG GmbH & Co. KG", "bau"},      // gmbh co kg first, then ag
        {"Bergbau", "bergbau"},               // no blank before the ending
        {"  Müller  Söhne  ", "muller sohne"},
        {"Газпром GmbH", "газпром"},          // other scripts keep their letters
        {"", ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Lernspeicher::schluessel(QString::fromUtf8(f.name)), QString::fromUtf8(f.schluessel)) << f.name;
}

// Keys fit when they are equal or one contains the other, in either direction. Containment needs
// more than three letters: "haus" fits "bauhaus", but "bau" does not and would otherwise match
// countless names.
TEST(Lernschluessel, PasstUndDarfErsetzen)
{
    const struct {
        const char* a;
        const char* b;
        bool passt;
    } paare[] = {
        {"muster", "muster bau", true}, {"muster bau", "muster", true}, {"haus", "bauhaus", true},
        {"bau", "bau", true},           {"bau", "bauhaus", false},      {"haus", "maus", false},
        {"", "", true},
    };
    for (const auto& p : paare)
        EXPECT_EQ(Lernspeicher::passt(QString::fromUtf8(p.a), QString::fromUtf8(p.b)), p.passt) << p.a << " / " << p.b;

    // The arguments are names, not keys, and their order matters: learned name first, existing
    // name second. The learned name may add to the existing one but must not drop part of it, so
    // "Muster" gives way to "Muster Bau GmbH" while "Muster Bau Partner" stays.
    const struct {
        const char* gelernt;
        const char* vorhanden;
        bool darf;
    } ersetzen[] = {
        {"Muster Bau GmbH", "Muster Bau", true},          // equal keys
        {"Muster Bau GmbH", "Muster", true},              // completion
        {"Muster Bau GmbH", "Muster Bau Partner", false}, // never shortened
        {"Muster Bau GmbH", "Anders AG", false},          // foreign
        {"Muster Bau GmbH", "Muster Bau GmbH", false},    // itself
        {"Bau GmbH", "Bau", false},                       // learned key too short
        {"Mu\u0308ller GmbH", "Müller GmbH", false},       // canonically the same text
    };
    for (const auto& e : ersetzen)
        EXPECT_EQ(Lernspeicher::darfErsetzen(QString::fromUtf8(e.gelernt), QString::fromUtf8(e.vorhanden)), e.darf)
            << e.gelernt << " / " << e.vorhanden;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own database file
// and can reuse the same ids.
class LernenTest : public ::testing::Test {
protected:
    // Must stay the first member: members are destroyed in reverse order, so the store and the
    // database handle go before the directory holding the file is removed.
    QTemporaryDir dir;
    std::shared_ptr<Datenbank> db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    Lernspeicher lern{db};

    // Writes the row by SQL, past the store, so nothing is learned from it. The defaults describe
    // a waiting document without a place; the path is built from the id and so differs from row to
    // row.
    void zeile(qint64 id, const QString& gegenueber, const char* status = "bereit", int ausgenommen = 0,
               const QString& rubrik = QString())
    {
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status, ausgenommen, gegenueber, zweig, "
                                      "ablage, rubrik) VALUES (?,?,?,?,?,?,?,?)"),
                       {id, QStringLiteral("/q/%1.pdf").arg(id), status, ausgenommen, gegenueber, QStringLiteral(""),
                        QStringLiteral(""), rubrik});
    }
    // Reads the row anew on each call, so assertions see what was stored. The id must exist,
    // because front() on an empty result is undefined.
    Dokument dok(qint64 id)
    {
        return Dokument(db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id}).front());
    }
    // Changes only the copy in memory, as if a user had accepted other values. The stored row
    // keeps its old name and place, which later assertions on document 1 rely on.
    Dokument angenommen(qint64 id, const QString& gegenueber, const QString& zweig, const QString& ablage,
                        const QString& rubrik)
    {
        Dokument d = dok(id);
        d.gegenueber = gegenueber;
        d.zweig = zweig;
        d.ablage = ablage;
        d.rubrik = rubrik;
        return d;
    }
};

TEST_F(LernenTest, OrtZaehltUndWirdAngewandt)
{
    zeile(1, QStringLiteral("Muster Bau"));
    zeile(2, QStringLiteral("Muster Bau"));                                 // waiting, equal key
    zeile(3, QStringLiteral("Muster"));                                     // waiting, completed
    zeile(4, QStringLiteral("Muster Bau Partner"));                         // waiting, fits, keeps its name
    zeile(5, QStringLiteral("Muster Bau"), "zurueckgestellt");             // deferred
    zeile(6, QStringLiteral("Muster Bau"), "bereit", 1);                    // excluded
    zeile(7, QStringLiteral("Muster Bau"), "erledigt");                     // filed
    zeile(8, QStringLiteral("Anders AG"));                                  // foreign
    zeile(9, QString());                                                    // no counterpart

    const Dokument d = angenommen(1, QStringLiteral("Muster Bau GmbH"), QStringLiteral("Firma"),
                                  QStringLiteral("Jahresablage"), QStringLiteral("Rechnungen"));
    // The three changes are rows 2, 3 and 4. Row 1 is the accepted document and is passed over;
    // rows 5 to 7 have the right name but are not waiting, and rows 8 and 9 do not fit.
    EXPECT_EQ(lern.merken(d, QStringLiteral("Muster Bau")), 3);
    const QList<Lernspeicher::Eintrag> erwartet{{QStringLiteral("muster bau"), QStringLiteral("Muster Bau GmbH"),
                                                 QStringLiteral("Firma"), QStringLiteral("Jahresablage"),
                                                 QStringLiteral("Rechnungen"), 1}};
    EXPECT_EQ(lern.alle(), erwartet);
    EXPECT_EQ(lern.alle()[0].ziel(), QStringLiteral("Firma / Jahresablage / Rechnungen"));
    EXPECT_TRUE(lern.gleichungen().isEmpty()); // same key: no equation

    EXPECT_EQ(dok(1).gegenueber, QStringLiteral("Muster Bau")); // the accepted document itself is left alone
    // gelerntVon holds the key of the entry that supplied the place, not the display name.
    for (qint64 id : {2, 3}) {
        EXPECT_EQ(dok(id).gegenueber, QStringLiteral("Muster Bau GmbH")) << id;
        EXPECT_EQ(dok(id).rubrik, QStringLiteral("Rechnungen")) << id;
        EXPECT_EQ(dok(id).ortQuelle, QStringLiteral("gelernt")) << id;
        EXPECT_EQ(dok(id).gelerntVon, QStringLiteral("muster bau")) << id;
    }
    // Place and name are decided separately: the keys fit, so the category is taken, but the
    // learned name would drop "Partner".
    EXPECT_EQ(dok(4).gegenueber, QStringLiteral("Muster Bau Partner"));
    EXPECT_EQ(dok(4).rubrik, QStringLiteral("Rechnungen"));
    for (qint64 id : {5, 6, 7, 8, 9})
        EXPECT_TRUE(dok(id).rubrik.isEmpty()) << id;

    // The same place again: count 2, nothing left to change.
    EXPECT_EQ(lern.merken(d, QStringLiteral("Muster Bau GmbH")), 0);
    EXPECT_EQ(lern.alle()[0].anzahl, 2);
    // Another place starts again at 1.
    const Dokument anders = angenommen(1, QStringLiteral("Muster Bau GmbH"), QStringLiteral("Firma"),
                                       QStringLiteral("Jahresablage"), QStringLiteral("Angebote"));
    // The same three rows change again: a place that was itself learned gives way to a newer one.
    EXPECT_EQ(lern.merken(anders, QStringLiteral("Muster Bau GmbH")), 3);
    EXPECT_EQ(lern.alle()[0].anzahl, 1);
    EXPECT_EQ(lern.alle()[0].rubrik, QStringLiteral("Angebote"));
    // The last argument is the id to pass over; 0 matches no row here, so document 1 is now
    // included.
    EXPECT_EQ(lern.anwenden(QStringLiteral("muster bau"), QStringLiteral("Muster Bau GmbH"), QStringLiteral("Firma"),
                            QStringLiteral("Jahresablage"), QStringLiteral("Angebote"), 0),
              1); // only document 1 (no longer excepted) is still different
    EXPECT_EQ(lern.anwenden(QStringLiteral("muster bau"), QStringLiteral("Muster Bau GmbH"), QStringLiteral("Firma"),
                            QStringLiteral("Jahresablage"), QStringLiteral("Angebote"), 0),
              0);
}

// Counterparts written in another script are told apart: what was learned
// for one is never proposed for, or applied to, the other.
TEST_F(LernenTest, NamenAndererSchriftenBleibenGetrennt)
{
    // Were Cyrillic letters dropped from the key, both companies would end up with the same one,
    // and row 3 would receive the place meant for row 1.
    zeile(1, QStringLiteral("Газпром GmbH"));
    zeile(2, QStringLiteral("Газпром"));     // waiting, same counterpart
    zeile(3, QStringLiteral("Лукойл GmbH")); // waiting, another one
    const Dokument d = angenommen(1, QStringLiteral("Газпром GmbH"), QStringLiteral("Firma"),
                                  QStringLiteral("Jahresablage"), QStringLiteral("Energie"));
    EXPECT_EQ(lern.merken(d, QStringLiteral("Газпром GmbH")), 1);
    EXPECT_EQ(dok(2).rubrik, QStringLiteral("Energie"));
    EXPECT_TRUE(dok(3).rubrik.isEmpty());
    // ASSERT stops the test here if there is no proposal, before the next line dereferences it.
    ASSERT_TRUE(lern.vorschlag(QStringLiteral("Газпром")));
    EXPECT_EQ(lern.vorschlag(QStringLiteral("Газпром"))->rubrik, QStringLiteral("Energie"));
    EXPECT_FALSE(lern.vorschlag(QStringLiteral("Лукойл GmbH")));
    EXPECT_FALSE(Lernspeicher::darfErsetzen(QStringLiteral("Газпром GmbH"), QStringLiteral("Лукойл GmbH")));
}

// "m bau" is not contained in "muster bau", so matching by key alone would not link the two names.
// The equation does, and it is applied to waiting rows within the same call.
TEST_F(LernenTest, GleichungErsetztNamenSofort)
{
    zeile(1, QStringLiteral("M. Bau"));
    zeile(2, QStringLiteral("M Bau"));
    zeile(3, QStringLiteral("m-bau"));              // key "m bau" as well
    zeile(4, QStringLiteral("M. Bau Nord"));        // another key
    zeile(5, QStringLiteral("Muster Bau GmbH"));    // already the chosen name
    zeile(6, QStringLiteral("M. Bau"), "erledigt");

    // No category: the equation is still learned, no place.
    const Dokument d = angenommen(1, QStringLiteral("Muster Bau GmbH"), QString(), QString(), QString());
    // Rows 2 and 3 change. An equation needs an equal key, not mere containment, so "m bau nord"
    // in row 4 is untouched; row 6 is already filed.
    EXPECT_EQ(lern.merken(d, QStringLiteral("M. Bau")), 2);
    EXPECT_EQ(lern.gleichungen(), (QList<Lernspeicher::Gleichung>{
                                      {QStringLiteral("m bau"), QStringLiteral("Muster Bau GmbH"), 1}}));
    EXPECT_TRUE(lern.alle().isEmpty());
    for (qint64 id : {2, 3}) {
        EXPECT_EQ(dok(id).gegenueber, QStringLiteral("Muster Bau GmbH")) << id;
        EXPECT_EQ(dok(id).gelerntVon, QStringLiteral("m bau")) << id;
    }
    EXPECT_EQ(dok(4).gegenueber, QStringLiteral("M. Bau Nord"));
    EXPECT_EQ(dok(5).ortQuelle, QString());
    EXPECT_EQ(dok(6).gegenueber, QStringLiteral("M. Bau"));

    // The lookup goes by key, so a spelling that was not itself taught finds the equation as well.
    // The chosen name is a target only and has no equation of its own.
    EXPECT_EQ(lern.gleichwertig(QStringLiteral("M-Bau")), QStringLiteral("Muster Bau GmbH"));
    EXPECT_FALSE(lern.gleichwertig(QStringLiteral("Muster Bau GmbH")));
    EXPECT_FALSE(lern.gleichwertig(QStringLiteral("AB")));

    // The same replacement again counts up; another target starts at 1.
    lern.merken(d, QStringLiteral("M. Bau"));
    EXPECT_EQ(lern.gleichungen()[0].anzahl, 2);
    const Dokument anders = angenommen(1, QStringLiteral("Meier Bau"), QString(), QString(), QString());
    lern.merken(anders, QStringLiteral("M. Bau"));
    // Still one entry: an earlier key has one target, and the new one replaces the old together
    // with its count.
    EXPECT_EQ(lern.gleichungen(), (QList<Lernspeicher::Gleichung>{
                                      {QStringLiteral("m bau"), QStringLiteral("Meier Bau"), 1}}));
    // Rows 2 and 3 were renamed by the first call and no longer have the key "m bau", which leaves
    // document 1.
    EXPECT_EQ(lern.namenAngleichen(QStringLiteral("m bau"), QStringLiteral("Meier Bau"), 0), 1); // document 1
    EXPECT_EQ(lern.namenAngleichen(QStringLiteral("m bau"), QStringLiteral("Meier Bau"), 0), 0);
}

// Spellings that differ only in case or in their Unicode form share a key,
// yet each is judged on its own text, and rows of one spelling on their own
// places: a canonically equal spelling keeps its text, another case takes the
// learned name.
TEST_F(LernenTest, SchreibweisenMitGleichemSchluesselEinzelnBeurteilt)
{
    const QString nfc = QStringLiteral("Müller Bau");
    const QString nfd = QStringLiteral("Mu\u0308ller Bau");
    const QString gross = QStringLiteral("MÜLLER BAU");
    const QString nfdGross = QStringLiteral("MU\u0308LLER BAU");
    const QString rubrik = QStringLiteral("Rechnungen");
    // danach is the name expected afterwards. Rows 2 and 3 gain only the place, rows 4 and 5 also
    // the name, rows 6 and 7 only the place, and row 9 only the name. That makes seven changes.
    const struct {
        qint64 id;
        QString gegenueber;
        QString rubrik;
        QString danach;
    } faelle[] = {
        {2, nfd, QString(), nfd},  {3, nfd, QString(), nfd},     {4, nfdGross, QString(), nfc},
        {5, gross, QString(), nfc}, {6, nfc, QString(), nfc},    {7, nfc, QString(), nfc},
        {8, nfd, rubrik, nfd},      {9, gross, rubrik, nfc},
    };
    zeile(1, nfc);
    for (const auto& f : faelle)
        zeile(f.id, f.gegenueber, "bereit", 0, f.rubrik);
    // All but row 8, which already has the place and a canonically equal name.
    EXPECT_EQ(lern.anwenden(QStringLiteral("muller bau"), nfc, QString(), QString(), rubrik, 1), 7);
    for (const auto& f : faelle) {
        EXPECT_EQ(dok(f.id).gegenueber, f.danach) << f.id;
        EXPECT_EQ(dok(f.id).rubrik, rubrik) << f.id;
    }
    // An untouched row gets no source mark either.
    EXPECT_EQ(dok(8).ortQuelle, QString());

    const QString druck = QStringLiteral("Schäfer Druck");
    zeile(10, QStringLiteral("Scha\u0308fer Druck"));
    zeile(11, QStringLiteral("Scha\u0308fer Druck"));
    zeile(12, QStringLiteral("SCHÄFER DRUCK"));
    zeile(13, QStringLiteral("SCHA\u0308FER DRUCK"));
    zeile(14, QStringLiteral("Schäfer-Druck"));
    // Rows 12 to 14 differ from the target in case or hyphen and are renamed. Rows 10 and 11 are
    // canonically equal to it and are neither rewritten nor counted.
    EXPECT_EQ(lern.namenAngleichen(QStringLiteral("schafer druck"), druck, 0), 3);
    for (qint64 id : {10, 11})
        EXPECT_EQ(dok(id).gegenueber, QStringLiteral("Scha\u0308fer Druck")) << id;
    for (qint64 id : {12, 13, 14})
        EXPECT_EQ(dok(id).gegenueber, druck) << id;
}

TEST_F(LernenTest, KurzeUndLeereNamenLehrenNichts)
{
    // "abc" has three letters, too few to serve as the earlier key of an equation.
    zeile(1, QStringLiteral("ABC"));
    zeile(2, QStringLiteral("ABC"));
    // Earlier key too short or empty: no equation, only the place.
    lern.merken(angenommen(1, QStringLiteral("Muster Bau GmbH"), QStringLiteral("Z"), QStringLiteral("A"),
                           QStringLiteral("R")),
                QStringLiteral("ABC"));
    lern.merken(angenommen(1, QStringLiteral("Muster Bau GmbH"), QStringLiteral("Z"), QStringLiteral("A"),
                           QStringLiteral("R")),
                QString());
    EXPECT_TRUE(lern.gleichungen().isEmpty());
    EXPECT_EQ(lern.alle().size(), 1);
    lern.leeren();

    // Accepted key too short: the equation only, no place.
    lern.merken(angenommen(1, QStringLiteral("ABC"), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("R")),
                QStringLiteral("Muster Bau"));
    // The length limit holds for the key that is looked up: "abc" cannot carry a place, yet it may
    // be the target of the equation from "muster bau".
    EXPECT_TRUE(lern.alle().isEmpty());
    EXPECT_EQ(lern.gleichungen().size(), 1);
    lern.leeren();

    // An empty accepted counterpart teaches nothing.
    EXPECT_EQ(lern.merken(angenommen(1, QString(), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("R")),
                          QStringLiteral("Muster Bau")),
              0);
    EXPECT_TRUE(lern.alle().isEmpty());
    EXPECT_TRUE(lern.gleichungen().isEmpty());
}

TEST_F(LernenTest, VorschlagWaehltZahlDannLaenge)
{
    // Inserts entries directly so that each count can be set without repeated merken calls. The
    // key doubles as display name, and the category tells which entry won.
    auto eintrag = [&](const char* schluessel, const char* rubrik, int anzahl) {
        db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                      "VALUES (?,?,?,?,?,?,?)"),
                       {schluessel, schluessel, "Z", "A", rubrik, anzahl, "t"});
    };
    eintrag("muster", "kurz", 1);
    eintrag("muster bau", "lang", 1);
    eintrag("bauhaus", "haus", 1);
    EXPECT_EQ(lern.vorschlag(QStringLiteral("Muster Bau GmbH"))->rubrik, QStringLiteral("lang"));
    EXPECT_EQ(lern.vorschlag(QStringLiteral("Muster"))->rubrik, QStringLiteral("lang")); // both fit, longer key
    // With equal counts the longer key won; now 3 against 1 lets the shorter "muster" win, so the
    // count is compared before the length.
    db->ausfuehren(QStringLiteral("UPDATE gelernt SET anzahl=3 WHERE schluessel='muster'"));
    EXPECT_EQ(lern.vorschlag(QStringLiteral("Muster Bau GmbH"))->rubrik, QStringLiteral("kurz"));
    EXPECT_EQ(lern.vorschlag(QStringLiteral("Haus"))->rubrik, QStringLiteral("haus"));
    // "bau" is part of two stored keys but too short to match by containment.
    EXPECT_FALSE(lern.vorschlag(QStringLiteral("Bau")));
    EXPECT_FALSE(lern.vorschlag(QStringLiteral("Anders")));
}

TEST_F(LernenTest, AllesAnwendenUndLeeren)
{
    // von must already be in key form, because lookups compare it with computed keys.
    db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl, zeit) VALUES ('m bau', 'Muster Bau', 1, 't')"));
    db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                  "VALUES ('muster bau', 'Muster Bau GmbH', 'Z', 'A', 'R', 2, 't')"));
    zeile(1, QStringLiteral("M. Bau"));           // equation, then place (name completed)
    zeile(2, QStringLiteral("Muster Bau GmbH"));  // place only
    zeile(3, QStringLiteral("Anders"));
    // Row 1 counts twice and row 2 once. Equations have to run first: "m bau" does not fit "muster
    // bau", so row 1 can receive the place only after its name was replaced. The place then
    // completes the name to "Muster Bau GmbH" and leaves its own key in gelerntVon.
    EXPECT_EQ(lern.allesAnwenden(), 3);
    EXPECT_EQ(dok(1).gegenueber, QStringLiteral("Muster Bau GmbH"));
    EXPECT_EQ(dok(1).gelerntVon, QStringLiteral("muster bau"));
    EXPECT_EQ(dok(2).rubrik, QStringLiteral("R"));
    EXPECT_EQ(dok(3).ortQuelle, QString());
    EXPECT_EQ(lern.allesAnwenden(), 0);

    lern.leeren();
    EXPECT_TRUE(lern.alle().isEmpty());
    EXPECT_TRUE(lern.gleichungen().isEmpty());
}

} // namespace
