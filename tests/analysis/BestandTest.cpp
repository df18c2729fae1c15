// Inventory of the source folder, hashing and byte duplicates, and which
// member of a duplicate group stays.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "archive/Text.h"
#include "hilfe/Kind.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a fresh database and a source folder beside it, so the database file itself does
// not lie in the folder being listed.
class Bestand : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db")));
        quelle = dir.filePath(QStringLiteral("Scan"));
        QDir().mkpath(quelle);
    }

    // The ASSERT returns from this helper and not from the calling test, which goes on with the
    // file absent. The default content is 10 bytes long, a size the tests rely on.
    void datei(const QString& relativ, const QByteArray& inhalt = "%PDF-1.4 x")
    {
        ASSERT_TRUE(testhilfe::schreiben(quelle + QLatin1Char('/') + relativ, inhalt)) << relativ.toStdString();
    }

    // The result counts the matching files found, not the rows added: a repeated call over
    // unchanged files returns the same number.
    qint64 auflisten(bool mitUnterordnern = true, const QStringList& ausnahmen = {})
    {
        return Analysearbeit::auflisten(*db, quelle, mitUnterordnern, ausnahmen);
    }

    // The recorded paths relative to the source folder, in id order.
    QStringList erfasst()
    {
        QStringList liste;
        for (const auto& z : db->abfragen(QStringLiteral("SELECT pfad FROM dokumente ORDER BY id")))
            liste << z.text(QStringLiteral("pfad")).mid(quelle.size() + 1);
        return liste;
    }

    // Paths are recorded in composed form, so the lookup composes its argument as well. An unknown
    // path yields an empty row, which makes the caller's checks fail instead of reading past the
    // end.
    Datenbank::Zeile zeile(const QString& relativ)
    {
        const auto z = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE pfad=?"),
                                    {Text::nfc(quelle + QLatin1Char('/') + relativ)});
        return z.empty() ? Datenbank::Zeile() : z[0];
    }

    QTemporaryDir dir;
    std::shared_ptr<Datenbank> db;
    QString quelle;
};

} // namespace

// The suffix counts in any of the three spellings used here, but it must be the last one and
// belong to a visible file. A link counts if its target exists. The folder name _Dubletten is
// matched by case, so the test needs a file system that keeps the two spellings apart.
TEST_F(Bestand, WelcheDateienZaehlen)
{
    datei("a.pdf");
    datei("B.PDF");
    datei("c.Pdf");
    datei("Rechnung.pdf.txt");
    datei("pdf");
    datei(".versteckt.pdf");
    datei("x.pdf/innen.pdf"); // a folder named like a document
    datei("sub/e.pdf");
    datei("sub/_Dubletten/f.pdf");
    datei("sub/_dubletten/g.pdf");
    datei(".geheim/h.pdf");
    ASSERT_TRUE(QFile::link(quelle + "/a.pdf", quelle + "/verweis.pdf"));
    ASSERT_TRUE(QFile::link(quelle + "/fehlt.pdf", quelle + "/tot.pdf"));

    EXPECT_EQ(auflisten(false), 4);
    // Plain code order, not alphabetical: B (0x42) comes before a (0x61).
    EXPECT_EQ(erfasst(), (QStringList{"B.PDF", "a.pdf", "c.Pdf", "verweis.pdf"}));

    EXPECT_EQ(auflisten(true), 7);
    // The four rows of the first call keep their ids and the three from subfolders follow. Among
    // these _ (0x5F) sorts before e (0x65), which puts sub/_dubletten ahead of sub/e.pdf.
    EXPECT_EQ(erfasst(), (QStringList{"B.PDF", "a.pdf", "c.Pdf", "verweis.pdf", "sub/_dubletten/g.pdf", "sub/e.pdf",
                                      "x.pdf/innen.pdf"}));
    EXPECT_EQ(zeile("a.pdf").text("alt_ordner"), QString());
    EXPECT_EQ(zeile("a.pdf").text("dateiname"), QStringLiteral("a.pdf"));
    EXPECT_EQ(zeile("a.pdf").ganz("groesse"), 10);
    EXPECT_EQ(zeile("a.pdf").text("status"), QStringLiteral("neu"));
    EXPECT_EQ(zeile("sub/_dubletten/g.pdf").text("alt_ordner"), QStringLiteral("sub/_dubletten"));
}

TEST_F(Bestand, IdsFolgenDerNfcPfadordnung)
{
    // Composed, the second letter is U+00FC and sorts after the z of Mz.pdf. Sorted in its form on
    // disk, the name would have a plain u there and come first.
    datei(u"Mu\u0308ller.pdf"_qs); // decomposed on disk
    datei("Mz.pdf");
    datei(u"\uFF5E.pdf"_qs);
    datei(u"𝒜.pdf"_qs); // above U+FFFF: after U+FF5E by code point, before it in UTF-16
    datei(u"Ordner/Äpfel.pdf"_qs);
    EXPECT_EQ(auflisten(), 5);
    EXPECT_EQ(erfasst(), (QStringList{"Mz.pdf", u"Müller.pdf"_qs, u"Ordner/Äpfel.pdf"_qs, u"\uFF5E.pdf"_qs,
                                      u"𝒜.pdf"_qs}));
    EXPECT_EQ(zeile(u"Müller.pdf"_qs).text("dateiname"), u"Müller.pdf"_qs);
    // The ids have no gaps, so the order of insertion is the order of the paths.
    const auto ids = db->abfragen("SELECT id FROM dokumente ORDER BY id");
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i].ganz("id"), ids[i - 1].ganz("id") + 1);
}

TEST_F(Bestand, ZweiterLaufFuegtNichtsEinUndLaesstZeilenStehen)
{
    datei("a.pdf");
    datei("b/c.pdf");
    EXPECT_EQ(auflisten(), 2);
    // Marks the rows with values the listing would not write itself, so any overwrite by the
    // second pass becomes visible.
    db->ausfuehren("UPDATE dokumente SET status='erledigt', groesse=99");
    datei("a.pdf", "anderer Inhalt, andere Größe");
    EXPECT_EQ(auflisten(), 2);
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente").size(), 2u);
    EXPECT_EQ(zeile("a.pdf").ganz("groesse"), 99);
    EXPECT_EQ(zeile("a.pdf").text("status"), QStringLiteral("erledigt"));

    // Sorts before a.pdf yet ends up last: path order holds within one pass, and rows from earlier
    // passes are not renumbered.
    datei("0-neu.pdf");
    EXPECT_EQ(auflisten(), 3);
    EXPECT_EQ(erfasst().last(), QStringLiteral("0-neu.pdf")); // a new row gets the next id
}

TEST_F(Bestand, Ausnahmen)
{
    datei("a.pdf");
    datei("Privat/b.pdf");
    datei("Arbeit/Privat/c.pdf");
    datei("Arbeit/Entwurf-d.pdf");
    datei("Arbeit/e.pdf");
    // Privat drops files under a folder of that name at either depth. The lower-case entwurf also
    // drops Entwurf-d.pdf, so an exception ignores case and may match just part of a file name.
    EXPECT_EQ(auflisten(true, {"Privat", "entwurf"}), 2);
    EXPECT_EQ(erfasst(), (QStringList{"Arbeit/e.pdf", "a.pdf"}));
}

TEST_F(Bestand, QuelleUnterDublettenOderUnlesbar)
{
    // The excluded folder name lies above the source here, and it still rules out everything
    // below. A source that does not exist gives 0 as well.
    quelle = dir.filePath(QStringLiteral("Archiv/_Dubletten/Scan"));
    datei("a.pdf");
    EXPECT_EQ(auflisten(), 0);
    EXPECT_EQ(Analysearbeit::auflisten(*db, dir.filePath("gibt-es-nicht"), true, {}), 0);
    EXPECT_TRUE(erfasst().isEmpty());
}

// Three files share the size of 3 bytes and are hashed; einzeln.pdf has a size of its own, cannot
// have a twin and keeps an empty hash. Two of the three are equal, so one copy is marked and the
// result is 1.
TEST_F(Bestand, HashtNurGroessengleicheUndMarkiertByteDubletten)
{
    datei("Inbox/a.pdf", "abc");
    datei("Belege/ein-langer-name.pdf", "abc");
    datei("x.pdf", "abd"); // same size, other content
    datei("einzeln.pdf", "nur diese Größe");
    auflisten();
    EXPECT_EQ(Analysearbeit::hashen(*db), 1);

    const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(zeile("Inbox/a.pdf").text("sha256"), abc);
    EXPECT_EQ(zeile("Belege/ein-langer-name.pdf").text("sha256"), abc);
    EXPECT_EQ(zeile("x.pdf").text("sha256").size(), 64);
    EXPECT_TRUE(zeile("einzeln.pdf").felder.value("sha256").istLeer());

    // The copy in Inbox loses although its path is shorter: the folder it lies in weighs more than
    // the length.
    const auto bleibt = zeile("Belege/ein-langer-name.pdf");
    const auto kopie = zeile("Inbox/a.pdf");
    EXPECT_EQ(bleibt.text("status"), QStringLiteral("neu"));
    EXPECT_EQ(kopie.text("status"), QStringLiteral("dublette"));
    EXPECT_EQ(kopie.ganz("dublette_von"), bleibt.ganz("id"));
    EXPECT_EQ(kopie.komma("aehnlichkeit"), 1.0);
    EXPECT_EQ(zeile("x.pdf").text("status"), QStringLiteral("neu"));

    // A new file whose size only hashed documents share stays unhashed.
    datei("spaeter.pdf", "abe");
    auflisten();
    EXPECT_EQ(Analysearbeit::hashen(*db), 0); // the marked copy is no longer new
    EXPECT_TRUE(zeile("spaeter.pdf").felder.value("sha256").istLeer());
}

// The recorded path is composed while the name on disk is decomposed. The hashing has to find the
// file all the same, or the pair would go unnoticed.
TEST_F(Bestand, HashtAuchZerlegtGeschriebeneNamen)
{
    datei(u"Mu\u0308ller.pdf"_qs, "gleich");
    datei("kopie.pdf", "gleich");
    auflisten();
    EXPECT_EQ(Analysearbeit::hashen(*db), 1);
    EXPECT_EQ(zeile(u"Müller.pdf"_qs).text("sha256").size(), 64);
    EXPECT_EQ(Analysearbeit::dateiHash(quelle + "/gibt-es-nicht.pdf"), QString());
}

TEST_F(Bestand, StufeMitLeererQuelleUndMitMeldungen)
{
    for (const bool leer : {true, false}) {
        SCOPED_TRACE(leer);
        datei("a.pdf", "gleich");
        datei("b.pdf", "gleich");
        Profil profil;
        profil.quelle = leer ? QString() : quelle;
        profil.zweitmeinung = false;
        Analyse a(db, profil);
        static QStringList gesehen;
        gesehen.clear();
        auto& stufen = AnalyseTestZugang::lauf(a).stufen;
        stufen[1] = [](Analyse::Lauf&) { gesehen << QStringLiteral("textLesen"); };
        stufen[2] = [](Analyse::Lauf&) {};
        QStringList meldungen;
        QObject::connect(&a, &Analyse::stufeGeaendert, [&] { meldungen << "stufe=" + a.stufe(); });
        QObject::connect(&a, &Analyse::meldungGeaendert, [&] { meldungen << "meldung=" + a.meldung(); });
        a.allesStarten();
        ASSERT_TRUE(testhilfe::laufEnde(a));
        EXPECT_EQ(gesehen, QStringList{"textLesen"});
        if (leer) {
            EXPECT_EQ(meldungen, (QStringList{"stufe=Bestand aufnehmen", "meldung=", "stufe=",
                                              "meldung=Analyse abgeschlossen"}));
            EXPECT_TRUE(erfasst().isEmpty());
        } else {
            EXPECT_EQ(meldungen, (QStringList{"stufe=Bestand aufnehmen", "meldung=", "meldung=2 PDF-Dateien gefunden",
                                              "stufe=Gleiche Dateien suchen",
                                              "meldung=1 byte-identische Dublette gefunden", "stufe=",
                                              "meldung=Analyse abgeschlossen"}));
        }
    }
}

TEST(DublettenMarkieren, WerBleibt)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath("a.db"));
    struct Fall {
        QStringList pfade; // ids 1, 2, ... in this order
        int bleibt;        // 1-based
    };
    // In these cases a path without a marker beats one with it, then the shorter path wins, then
    // the earlier member. In the fifth case /S/b/x.pdf (10 characters) beats /S/aaaa/x.pdf (13),
    // and the Inbox path is out before length matters. Length is counted in visible characters,
    // which decides the sixth case.
    const Fall faelle[] = {
        {{"/S/Inbox/a.pdf", "/S/Belege/ein-langer-name.pdf"}, 2},
        {{u"/S/prüfen/a.pdf"_qs, "/S/Belege/ein-langer-name.pdf"}, 2},
        {{u"/S/Pru\u0308fen/a.pdf"_qs, "/S/Belege/ein-langer-name.pdf"}, 1}, // markers are case-sensitive
        {{"/S/b/abcd.pdf", "/S/a/abcd.pdf"}, 1},                              // equal: the first stays
        {{"/S/aaaa/x.pdf", "/S/b/x.pdf", "/S/Inbox/x.pdf"}, 2},
        {{"/S/abcd.pdf", u"/S/👨‍👩‍👧.pdf"_qs}, 2},                            // one character, eight code units
        {{"/S/Inbox/kurz.pdf", u"/S/prüfen/längerer-name.pdf"_qs}, 1},       // both marked: the shorter
    };
    // The cases share one database, so the ids run on from case to case.
    qint64 naechste = 1;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.pfade.join(" ").toStdString());
        Analyse::Gruppen gruppen;
        QList<QPair<qint64, QString>> mitglieder;
        const qint64 erste = naechste;
        for (const QString& p : f.pfade) {
            // The appended id keeps the recorded paths distinct, because some paths occur in
            // several cases. The group itself gets the path without it.
            db.ausfuehren("INSERT INTO dokumente (id, pfad) VALUES (?,?)", {naechste, p + QString::number(naechste)});
            mitglieder.append({naechste++, p});
        }
        gruppen.insert(QStringLiteral("h"), mitglieder);
        // A group of one has nothing to mark; its id has no row, and the expected count below
        // leaves it out.
        gruppen.insert(QStringLiteral("allein"), {{999, "/x"}});
        EXPECT_EQ(Analyse::dublettenMarkieren(db, gruppen, 0.5), f.pfade.size() - 1);
        // Turns the 1-based position into an id: the second case starts at id 3 with bleibt 2, so
        // row 4 stays.
        const qint64 bleibt = erste + f.bleibt - 1;
        for (qint64 id = erste; id < naechste; ++id) {
            const auto z = db.abfragen("SELECT status, dublette_von, aehnlichkeit FROM dokumente WHERE id=?", {id})[0];
            if (id == bleibt) {
                EXPECT_EQ(z.text("status"), QStringLiteral("neu"));
                EXPECT_TRUE(z.felder.value("dublette_von").istLeer());
            } else {
                EXPECT_EQ(z.text("status"), QStringLiteral("dublette")) << id;
                EXPECT_EQ(z.ganz("dublette_von"), bleibt);
                EXPECT_EQ(z.komma("aehnlichkeit"), 0.5);
            }
        }
    }
}

// The return value is the number of surplus members, not of changed rows: document 2 is the copy
// but has already left the state neu, so it keeps its status and is still counted.
TEST(DublettenMarkieren, ZaehltAuchWennNichtsGeaendertWird)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath("a.db"));
    db.ausfuehren("INSERT INTO dokumente (id, pfad) VALUES (1, '/a.pdf')");
    db.ausfuehren("INSERT INTO dokumente (id, pfad, status) VALUES (2, '/bb.pdf', 'bereit')");
    Analyse::Gruppen gruppen;
    gruppen.insert("h", {{1, "/a.pdf"}, {2, "/bb.pdf"}});
    EXPECT_EQ(Analyse::dublettenMarkieren(db, gruppen, 1.0), 1);
    EXPECT_EQ(db.abfragen("SELECT status FROM dokumente WHERE id=2")[0].text("status"), QStringLiteral("bereit"));
}

TEST_F(Bestand, DateiHashGleichDerReferenzAnDenPuffergrenzen)
{
    const qsizetype stueck = 256 * 1024; // the reading piece
    // Covers the empty file, a single byte, both sides of one full piece and several pieces with a
    // remainder.
    for (const qsizetype groesse : {qsizetype(0), qsizetype(1), stueck - 1, stueck, stueck + 1, 4 * stueck + 3}) {
        SCOPED_TRACE(groesse);
        QByteArray inhalt(groesse, Qt::Uninitialized);
        // The pattern repeats after 251 bytes, which does not divide the piece length.
        // Neighbouring pieces therefore differ, and a piece read twice or left out would change
        // the hash.
        for (qsizetype i = 0; i < groesse; ++i)
            inhalt[i] = char((i * 131 + groesse) % 251);
        const QString name = QStringLiteral("g%1.pdf").arg(groesse);
        datei(name, inhalt);
        EXPECT_EQ(Analysearbeit::dateiHash(quelle + QLatin1Char('/') + name),
                  QString::fromLatin1(QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex()));
    }
    // A folder cannot be read as a file: no hash.
    QDir().mkpath(quelle + "/ordner.pdf");
    EXPECT_EQ(Analysearbeit::dateiHash(quelle + "/ordner.pdf"), QString());
}

TEST_F(Bestand, StapelSchreibtNachAnzahlUndNachAlter)
{
    // Sees committed rows alone, so its count tells when a batch was really written.
    Datenbank zweite(db->pfad()); // a watcher on its own connection
    const auto gezaehlt = [&] {
        return zweite.abfragen(QStringLiteral("SELECT count(*) AS n FROM dokumente"))[0].ganz(QStringLiteral("n"));
    };
    const QString einfuegen = QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)");
    {
        // With an age limit of an hour, the count of 3 is what triggers a write.
        Analysearbeit::Stapel stapel(*db, einfuegen, 3, std::chrono::hours(1));
        for (int i = 0; i < 7; ++i) {
            stapel.hinzufuegen({QStringLiteral("/a/%1.pdf").arg(i)});
            // Integer division rounds down to full batches: after the fifth row (i = 4) it is 5 /
            // 3 * 3 = 3.
            EXPECT_EQ(gezaehlt(), (i + 1) / 3 * 3) << i;
        }
    }
    EXPECT_EQ(gezaehlt(), 7); // the rest at the end

    // Now the count is out of reach and the age of 30 ms decides. The first call of faellig comes
    // too early and writes nothing; the one after the pause writes the row.
    Analysearbeit::Stapel stapel(*db, einfuegen, 1000, std::chrono::milliseconds(30));
    stapel.hinzufuegen({QStringLiteral("/b/1.pdf")});
    stapel.faellig();
    EXPECT_EQ(gezaehlt(), 7);
    QThread::msleep(40);
    stapel.faellig();
    EXPECT_EQ(gezaehlt(), 8);
    // Adding a row checks the age too, and the age runs from the oldest pending row. The third row
    // is new but goes in together with the second, which makes 8 + 2 = 10.
    stapel.hinzufuegen({QStringLiteral("/b/2.pdf")});
    QThread::msleep(40);
    stapel.hinzufuegen({QStringLiteral("/b/3.pdf")}); // the first pending row is old: both go in
    EXPECT_EQ(gezaehlt(), 10);

    // A statement that cannot be prepared writes nothing.
    EXPECT_NE(db->stapeln(QStringLiteral("INSERT INTO gibtsnicht VALUES (?)"), {{1}, {2}}), 0);
    // Inside an open transaction the runs join it.
    db->ausfuehren(QStringLiteral("BEGIN"));
    // Zero means success. The two rows belong to the outer transaction, so the rollback removes
    // them; had the batch committed on its own, the count would be 12.
    EXPECT_EQ(db->stapeln(einfuegen, {{QStringLiteral("/c/1.pdf")}, {QStringLiteral("/c/2.pdf")}}), 0);
    db->ausfuehren(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(gezaehlt(), 10);
}

// The hashing commits its results in batches while it runs: a watcher on
// another connection sees the first batch (5,000 rows) while the stage is
// held up at a file that is a named pipe (its reading waits for a writer).
namespace {
// Starts as true, so the hook holds nothing up unless a test asks for it.
std::atomic<bool> hashenFreigegeben{true};
std::atomic<int> hashStapel{0};
// Holds the hashing after its first commit until the test lets it go on.
void hashenAufhalten(const QString& anweisung)
{
    // The text is tested first, so other statements are not counted. fetch_add returns the old
    // value, which makes the first hash batch the one that waits while later ones pass.
    if (anweisung.contains(QStringLiteral("SET sha256")) && hashStapel.fetch_add(1) == 0)
        while (!hashenFreigegeben.load())
            QThread::msleep(5);
}
} // namespace

TEST_F(Bestand, HashenSchreibtSchonWaehrendDerStufeUndNurGanzeGroessen)
{
    // 3000 sizes of two files each; d05601 is a byte copy of d05600.
    constexpr int anzahl = 6000;
    std::vector<Datenbank::Werte> zeilen;
    for (int i = 0; i < anzahl; ++i) {
        const QString pfad = quelle + QStringLiteral("/d%1.pdf").arg(i, 5, 10, QLatin1Char('0'));
        // The width 10 + i / 2 gives two neighbouring numbers the same size: 5600 and 5601 both
        // get 2810 bytes. The number at the end keeps the contents apart, except for 5601, which
        // is written with the content of 5600.
        const QByteArray inhalt = QByteArray::number(i == 5601 ? 5600 : i).rightJustified(10 + i / 2, '0');
        testhilfe::schreiben(pfad, inhalt);
        zeilen.push_back({pfad, inhalt.size()});
    }
    // The rows are put in directly with their sizes, so the test does not depend on the listing.
    ASSERT_EQ(db->stapeln(QStringLiteral("INSERT INTO dokumente (pfad, groesse) VALUES (?,?)"), zeilen), 0);

    Datenbank zweite(db->pfad());
    const auto gehasht = [&] {
        return zweite.abfragen(QStringLiteral("SELECT count(*) AS n FROM dokumente WHERE sha256 IS NOT NULL"))[0].ganz(
            QStringLiteral("n"));
    };
    // Has to be set before the thread starts, or the first batch could pass the hook unhindered.
    hashenFreigegeben = false;
    hashStapel = 0;
    Analysearbeit::fuerTestsNachSchreiben(hashenAufhalten);
    Analysearbeit::fuerTestsStapelGrenze(1000); // batches of 1000 rows, or a little more to end a size
    // The starting value of -1 cannot be mistaken for a count, so a result that was not stored
    // would be noticed.
    std::atomic<qint64> dubletten{-1};
    std::unique_ptr<QThread> faden(QThread::create([&] { dubletten = Analysearbeit::hashen(*db); }));
    faden->start();
    // These checks are EXPECT on purpose of flow: an ASSERT would leave the test while the thread
    // still waits in the hook and uses its local variables.
    EXPECT_TRUE(testhilfe::warten([&] { return hashStapel.load() > 0; }));
    const qint64 zwischendurch = gehasht();
    EXPECT_GT(zwischendurch, 0);
    EXPECT_LT(zwischendurch, anzahl); // the stage is still held up
    // Both files of a size are hashed, or neither.
    EXPECT_EQ(zweite.abfragen("SELECT groesse FROM dokumente GROUP BY groesse HAVING count(sha256) = 1").size(), 0u);

    // The release must come before the wait, since the thread is still held in the hook.
    hashenFreigegeben = true;
    ASSERT_TRUE(faden->wait(60000));
    // The hook applies to the whole process and would otherwise run in later tests as well.
    Analysearbeit::fuerTestsNachSchreiben(nullptr);
    Analysearbeit::fuerTestsStapelGrenze(0);
    EXPECT_EQ(gehasht(), anzahl);
    EXPECT_EQ(dubletten.load(), 1);
}

// Reading /dev/zero does not end, and opening a pipe without a writer blocks. Such entries must be
// recognised by their kind before they are opened, also when a link leads to them.
TEST_F(Bestand, GeraeteUndRohreWerdenNieGelesen)
{
    const QString rohr = dir.filePath(QStringLiteral("rohr"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(rohr).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(quelle + QStringLiteral("/fifo.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), quelle + QStringLiteral("/null.pdf")));
    ASSERT_TRUE(QFile::link(rohr, quelle + QStringLiteral("/rohr.pdf")));
    datei(QStringLiteral("leer.pdf"), QByteArray());
    datei(QStringLiteral("echt.pdf"));
    ASSERT_TRUE(QFile::link(quelle + QStringLiteral("/echt.pdf"), quelle + QStringLiteral("/verweis.pdf")));

    // What remains are the two regular files, the empty one included, and the link to a regular
    // file.
    EXPECT_EQ(auflisten(), 3);
    EXPECT_EQ(erfasst(), (QStringList{"echt.pdf", "leer.pdf", "verweis.pdf"}));

    // Rows recorded before the files were replaced by a device and a pipe,
    // of the empty file's size: the hashing passes over them.
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad, groesse) VALUES (?, 0), (?, 0)"),
                   {quelle + QStringLiteral("/null.pdf"), quelle + QStringLiteral("/rohr.pdf")});
    // Runs on its own thread so that a blocked read ends in a failed check after 20 seconds and
    // does not hang the test program.
    std::unique_ptr<QThread> faden(QThread::create([&] { Analysearbeit::hashen(*db); }));
    faden->start();
    ASSERT_TRUE(faden->wait(20000)) << "the hashing reads a device or waits on a pipe";
    // The three rows share the size 0, so the device and the pipe do come up for hashing. Passing
    // over them leaves their hash empty and does not cost the regular file its own.
    EXPECT_FALSE(zeile(QStringLiteral("leer.pdf")).felder.value(QStringLiteral("sha256")).istLeer());
    EXPECT_TRUE(zeile(QStringLiteral("null.pdf")).felder.value(QStringLiteral("sha256")).istLeer());
    EXPECT_TRUE(zeile(QStringLiteral("rohr.pdf")).felder.value(QStringLiteral("sha256")).istLeer());
}

// What the inventory leaves out although it may be a document is counted:
// names that are no valid UTF-8 (files named like a PDF, folders of the
// walk), folders that do not open, and entries named like a PDF that are
// no regular file. What is left out on purpose is not.
TEST_F(Bestand, ZaehltWasEsAuslassenMuss)
{
    const auto roh = [&](const QByteArray& relativ) { return QFile::encodeName(quelle) + '/' + relativ; };
    // Names Qt cannot spell are removed here, not by the temporary folder.
    struct Aufraeumen {
        std::function<QByteArray(const QByteArray&)> roh;
        ~Aufraeumen()
        {
            for (const char* name : {"Rechnung-\xff.pdf", "Notiz-\xfe.txt", "Ordner-\xfe/x.pdf"})
                ::unlink(roh(name).constData());
            ::rmdir(roh("Ordner-\xfe").constData());
        }
    } aufraeumen{roh};
    datei("gut.pdf");
    ASSERT_EQ(::mkdir(roh("Ordner-\xfe").constData(), 0755), 0);
    for (const QByteArray& name : {QByteArray("Rechnung-\xff.pdf"), QByteArray("Notiz-\xfe.txt"),
                                   QByteArray("Ordner-\xfe/x.pdf")}) {
        const int fd = ::open(roh(name).constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }
    for (const char* rohr : {"rohr.pdf", "rohr.txt", ".rohr.pdf", "Privat/rohr.pdf", "_Dubletten/rohr.pdf",
                             "tief/ROHR.PDF"}) {
        QDir().mkpath(QFileInfo(quelle + '/' + rohr).absolutePath());
        ASSERT_EQ(::mkfifo(roh(rohr).constData(), 0644), 0) << rohr;
    }
    ASSERT_TRUE(QFile::link(quelle + "/fehlt.pdf", quelle + "/tot.pdf"));
    ASSERT_TRUE(QFile::link(quelle + "/tief", quelle + "/ordner.pdf")); // a linked folder is not followed

    struct Fall {
        bool mitUnterordnern;
        Analyse::Ausgelassen erwartet;
    };
    for (const Fall& f : {Fall{false, {1, 0, 2}}, Fall{true, {2, 0, 3}}}) {
        SCOPED_TRACE(f.mitUnterordnern);
        Analyse::Ausgelassen weg{9, 9, 9};
        EXPECT_EQ(Analysearbeit::auflisten(*db, quelle, f.mitUnterordnern, {"privat"}, &weg), 1);
        EXPECT_EQ(weg, f.erwartet);
    }
    EXPECT_EQ(erfasst(), QStringList{"gut.pdf"});

    // A source folder that does not open is one folder left out.
    Analyse::Ausgelassen weg;
    EXPECT_EQ(Analysearbeit::auflisten(*db, dir.filePath("gibt-es-nicht"), true, {}, &weg), 0);
    EXPECT_EQ(weg, (Analyse::Ausgelassen{0, 1, 0}));
}

// Runs only as the child of the test below, in a user namespace of its own,
// where the folders of mode 0 do not open even for root.
TEST(BestandKind, DISABLED_ListetMitGesperrtenOrdnern)
{
    auto db = Datenbank::oeffnen(qEnvironmentVariable("QUILLO_TEST_DB"));
    Analyse::Ausgelassen weg;
    EXPECT_EQ(Analysearbeit::auflisten(*db, qEnvironmentVariable("QUILLO_TEST_QUELLE"), true, {"privat", "Arbeit/Alt"},
                                       &weg),
              1);
    EXPECT_EQ(weg, (Analyse::Ausgelassen{0, 1, 0}));
}

// An excluded folder is not entered: a folder in it that does not open is
// not counted as left out, nor is the excluded folder itself when it does
// not open. A folder that is not excluded and does not open is.
TEST_F(Bestand, AusgenommeneOrdnerWerdenNichtBetreten)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-U"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user namespace here";
    datei("gut.pdf");
    datei("Privat/Gesperrt/a.pdf");
    datei("Arbeit/Alt/Gesperrt/b.pdf");
    datei("Arbeit/Privat/c.pdf");
    datei("Offen/Gesperrt/d.pdf");
    const QStringList gesperrt{"Privat/Gesperrt", "Arbeit/Alt/Gesperrt", "Arbeit/Privat", "Offen/Gesperrt"};
    for (const QString& ordner : gesperrt)
        ASSERT_TRUE(QFile::setPermissions(quelle + '/' + ordner, {})) << ordner.toStdString();

    QProcess kind;
    testhilfe::kindStarten(kind, "BestandKind.DISABLED_ListetMitGesperrtenOrdnern",
                           {{"QUILLO_TEST_DB", dir.filePath("kind.db")}, {"QUILLO_TEST_QUELLE", quelle}},
                           [] {
                               if (::unshare(CLONE_NEWUSER) != 0)
                                   ::_exit(97);
                           });
    const bool beendet = kind.waitForFinished(60000);
    for (const QString& ordner : gesperrt)
        QFile::setPermissions(quelle + '/' + ordner,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(beendet) << "the child hangs";
    const QByteArray ausgabe = kind.readAll();
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains("[  PASSED  ] 1 test")) << ausgabe.toStdString();
}

// Linux keeps names that differ only in their Unicode form apart: two files
// "Müller.pdf", one spelled composed and one decomposed, are two documents,
// yet their paths are recorded in one form. One is recorded (the composed
// spelling when there is one, the file that path opens), every other is
// counted as left out, not passed over without a word.
TEST_F(Bestand, GleicheNamenInAndererSchreibweiseZaehlenAlsAusgelassen)
{
    const QString nfc = QString::fromUtf8("M\u00fcller.pdf");
    const QString nfd = QString::fromUtf8("Mu\u0308ller.pdf");
    datei(nfd, "%PDF-1.4 zerlegt");
    datei(QStringLiteral("tief/") + nfd, "%PDF-1.4 nur zerlegt");
    datei(QStringLiteral("b.pdf"));

    Analyse::Ausgelassen weg;
    EXPECT_EQ(Analysearbeit::auflisten(*db, quelle, true, {}, &weg), 3);
    EXPECT_EQ(weg, Analyse::Ausgelassen{});

    datei(nfc, "%PDF-1.4 zusammengesetzt");
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SCOPED_TRACE(lauf);
        weg = {};
        EXPECT_EQ(Analysearbeit::auflisten(*db, quelle, true, {}, &weg), 3);
        EXPECT_EQ(weg, (Analyse::Ausgelassen{0, 0, 0, 1}));
    }
    EXPECT_EQ(erfasst(), (QStringList{nfc, "b.pdf", QStringLiteral("tief/") + nfc}));

    const Analyse::Bilanz bilanz{{}, weg};
    EXPECT_EQ(bilanz.ausgelassenZeilen(),
              QStringList{QString::fromUtf8("Ausgelassen: 1 – Name gleicht dem einer anderen Datei "
                                            "(andere Unicode-Schreibweise)")});

    // Recorded fresh, a row takes the size of the file its path opens,
    // whichever of the two the folder lists first.
    db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
    for (int k = 1; k <= 8; ++k) {
        datei(QStringLiteral("paar/M\u00fcller-%1.pdf").arg(k), "%PDF-1.4 zusammengesetzt");
        datei(QStringLiteral("paar/Mu\u0308ller-%1.pdf").arg(k), "%PDF-1.4 z");
    }
    EXPECT_EQ(Analysearbeit::auflisten(*db, quelle, true, {}, &weg), 11);
    EXPECT_EQ(weg.gleicheNamen, 9);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(zeile(QStringLiteral("paar/M\u00fcller-%1.pdf").arg(k)).ganz(QStringLiteral("groesse")), 24) << k;
}
