// The run frame: one start at a time, the stop tests between the stages, the
// end state and its order, the profile copy, a destroyed analysis, and the
// time-left text.
#include "analysis/Analysearbeit.h"
#include "archive/Sprache.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace {

// One counter per stage index. The stages count on the run's thread while the test reads on its
// own, hence atomics. They outlive a single test, so SetUp sets them back to zero.
std::atomic<int> aufrufe[4];
std::atomic<bool> betreten{false};
std::atomic<bool> freigabe{false};
std::atomic<bool> geschrieben{false};

void zaehlen0(Analyse::Lauf&) { ++aufrufe[0]; }
void zaehlen1(Analyse::Lauf&) { ++aufrufe[1]; }
void zaehlen2(Analyse::Lauf&) { ++aufrufe[2]; }
void zaehlen3(Analyse::Lauf&) { ++aufrufe[3]; }

// Sets betreten before it waits, so a test that sees betreten knows the stage is inside and held.
// freigabe is not taken back here: once it is true, later runs pass straight through.
void bisZurFreigabe()
{
    betreten = true;
    while (!freigabe)
        QThread::msleep(1);
}

void wartend0(Analyse::Lauf&)
{
    ++aufrufe[0];
    bisZurFreigabe();
}

void wartend3(Analyse::Lauf&)
{
    ++aufrufe[3];
    bisZurFreigabe();
}

// Waits, then writes to the run's database and publishes.
void wartendSchreiben(Analyse::Lauf& lauf)
{
    // The wait comes before the first use of lauf.db, which gives the test time to destroy the
    // analysis and drop its own reference to the database.
    bisZurFreigabe();
    lauf.db->ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)"), {QStringLiteral("/nach/dem/ende")});
    lauf.meldung(QStringLiteral("geschrieben"));
    // Set last, so whoever reads true knows that the insert and the message call have returned.
    geschrieben = true;
}

void vielePublizieren(Analyse::Lauf& lauf)
{
    lauf.stufe(QStringLiteral("Probe"));
    // With 200 messages in a row, a lost, merged or swapped one shows up when the whole list is
    // compared.
    for (int i = 1; i <= 200; ++i)
        lauf.meldung(QString::number(i));
    lauf.anteil(0.5);
    lauf.restzeit(QStringLiteral("bald"));
}

// Every signal of an analysis with the field it announces.
struct Mitschrift {
    QStringList eintraege;

    // The lambdas hold this and have no context object, so they run directly in the emitting
    // thread and the list keeps the order of emission. The record must stay in place as long as
    // the analysis can emit.
    explicit Mitschrift(Analyse& a)
    {
        // Notes the message along with the state, which shows whether the end message was already
        // readable when laeuft fell to 0.
        QObject::connect(&a, &Analyse::laeuftGeaendert, [this, &a] {
            eintraege << QStringLiteral("laeuft=") + (a.laeuft() ? "1" : "0") + QStringLiteral(" meldung=") + a.meldung();
        });
        QObject::connect(&a, &Analyse::stufeGeaendert, [this, &a] { eintraege << QStringLiteral("stufe=") + a.stufe(); });
        QObject::connect(&a, &Analyse::meldungGeaendert,
                         [this, &a] { eintraege << QStringLiteral("meldung=") + a.meldung(); });
        QObject::connect(&a, &Analyse::anteilGeaendert,
                         [this, &a] { eintraege << QStringLiteral("anteil=") + QString::number(a.anteil()); });
        QObject::connect(&a, &Analyse::restzeitGeaendert,
                         [this, &a] { eintraege << QStringLiteral("restzeit=") + a.restzeit(); });
        QObject::connect(&a, &Analyse::abbrechenGewuenschtGeaendert, [this, &a] {
            eintraege << QStringLiteral("abbrechen=") + (a.abbrechenGewuenscht() ? "1" : "0");
        });
        // The star marks the general signal, so the list also proves that it follows each specific
        // one.
        QObject::connect(&a, &Analyse::geaendert, [this] { eintraege << QStringLiteral("*"); });
    }
};

class AnalyseLauf : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& a : aufrufe)
            a = 0;
        betreten = false;
        freigabe = false;
        geschrieben = false;
        db = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db")));
        profil.quelle = dir.filePath(QStringLiteral("quelle"));
        QDir().mkpath(profil.quelle);
    }

    // A failed ASSERT leaves the test before its own release, and the loop in bisZurFreigabe has
    // no time limit.
    void TearDown() override
    {
        freigabe = true; // never leave a worker waiting
    }

    // Builds an analysis with replaced stages; a null pointer keeps the real stage at that index.
    // The table is changed before allesStarten, so no run is reading it yet. Tests set the fields
    // of profil before this call.
    std::unique_ptr<Analyse> analyse(Analyse::Lauf::Stufe s0, Analyse::Lauf::Stufe s1, Analyse::Lauf::Stufe s2,
                                     Analyse::Lauf::Stufe s3)
    {
        auto a = std::make_unique<Analyse>(db, profil);
        auto& stufen = AnalyseTestZugang::lauf(*a).stufen;
        stufen[0] = s0 ? s0 : stufen[0];
        stufen[1] = s1 ? s1 : stufen[1];
        stufen[2] = s2 ? s2 : stufen[2];
        stufen[3] = s3 ? s3 : stufen[3];
        return a;
    }

    // Declared before db and therefore destroyed after it: the fixture lets go of its database
    // before the folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<Datenbank> db;
    Profil profil;
};

} // namespace

TEST_F(AnalyseLauf, NeuHatDieAnfangswerteUndStartetNichts)
{
    Analyse a(db, profil);
    EXPECT_FALSE(a.laeuft());
    EXPECT_EQ(a.stufe(), QString());
    EXPECT_EQ(a.meldung(), QString());
    EXPECT_EQ(a.anteil(), 0.0);
    EXPECT_EQ(a.restzeit(), QString());
    EXPECT_FALSE(a.abbrechenGewuenscht());
    EXPECT_EQ(a.db(), db);
    EXPECT_EQ(a.profil().quelle, profil.quelle);
}

TEST_F(AnalyseLauf, ZweiterStartWaehrendDesLaufsAendertNichts)
{
    auto a = analyse(wartend0, zaehlen1, zaehlen2, zaehlen3);
    a->setAbbrechenGewuenscht(true); // from an earlier stop
    // Connected only after the stop flag was set, so that change is not in the list and the
    // abbrechen=0 below comes from the start.
    Mitschrift m(*a);
    a->allesStarten();
    // Compared without spinning the event loop: the start emits these signals before it returns.
    // wartend0 publishes nothing that could mix in.
    EXPECT_EQ(m.eintraege, (QStringList{"laeuft=1 meldung=", "*", "abbrechen=0", "*"}));
    ASSERT_TRUE(testhilfe::warten([] { return betreten.load(); }));

    m.eintraege.clear();
    a->allesStarten();
    // Delivers whatever the second start might have queued; without this the empty list would
    // prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.eintraege.isEmpty());
    EXPECT_TRUE(a->laeuft());

    freigabe = true;
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(aufrufe[0], 1);
    EXPECT_EQ(aufrufe[1], 1);
    EXPECT_EQ(aufrufe[2], 1);
    EXPECT_EQ(a->meldung(), QStringLiteral("Analyse abgeschlossen"));

    // The object can run again once idle.
    freigabe = true;
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(aufrufe[0], 2);
}

TEST_F(AnalyseLauf, HaltGleichNachDemStartLaesstDenBestandZuEndeLaufen)
{
    // Same content in both files, so the real first stage has to list two rows and then mark one
    // as a duplicate. Both results together show that it ran to its end despite the stop.
    ASSERT_TRUE(testhilfe::schreiben(profil.quelle + "/eins.pdf", "gleich"));
    ASSERT_TRUE(testhilfe::schreiben(profil.quelle + "/zwei.pdf", "gleich"));
    auto a = analyse(nullptr, zaehlen1, zaehlen2, zaehlen3);
    a->allesStarten();
    a->setAbbrechenGewuenscht(true);
    ASSERT_TRUE(testhilfe::laufEnde(*a));

    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente").size(), 2u);
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente WHERE status='dublette'").size(), 1u);
    EXPECT_EQ(aufrufe[1] + aufrufe[2] + aufrufe[3], 0);
    EXPECT_EQ(a->meldung(), QStringLiteral("Angehalten"));
    EXPECT_EQ(a->stufe(), QString());
    EXPECT_EQ(a->anteil(), 0.0);
    EXPECT_EQ(a->restzeit(), QString());
    EXPECT_TRUE(a->abbrechenGewuenscht()); // stays until the next start
}

TEST_F(AnalyseLauf, HaltWaehrendDerLetztenStufeEndetMitAngehalten)
{
    // Without this the last stage would not be called and betreten would never become true.
    profil.zweitmeinung = true;
    auto a = analyse(zaehlen0, zaehlen1, zaehlen2, wartend3);
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([] { return betreten.load(); }));
    // Set while the stage is held and before the release, so the stop surely falls within the last
    // stage. No stage is left to skip, yet the run must not report completion.
    a->setAbbrechenGewuenscht(true);
    freigabe = true;
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(aufrufe[3], 1);
    EXPECT_EQ(a->meldung(), QStringLiteral("Angehalten"));
}

TEST_F(AnalyseLauf, ZweitmeinungNurWennDasProfilSieVerlangt)
{
    for (const bool zweitmeinung : {false, true}) {
        SCOPED_TRACE(zweitmeinung);
        // SetUp runs once per test, not once per loop pass, so the counter is cleared here.
        aufrufe[3] = 0;
        profil.zweitmeinung = zweitmeinung;
        auto a = analyse(zaehlen0, zaehlen1, zaehlen2, zaehlen3);
        a->allesStarten();
        ASSERT_TRUE(testhilfe::laufEnde(*a));
        EXPECT_EQ(aufrufe[3], zweitmeinung ? 1 : 0);
        EXPECT_EQ(a->meldung(), QStringLiteral("Analyse abgeschlossen"));
    }
}

TEST_F(AnalyseLauf, EinNeuesProfilGiltAbDerNaechstenStufe)
{
    profil.zweitmeinung = true;
    auto a = analyse(wartend0, zaehlen1, zaehlen2, zaehlen3);
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([] { return betreten.load(); }));
    Profil anders = profil;
    anders.zweitmeinung = false;
    // Stage 0 is still held, so the new profile arrives before the run decides on stage 3. The run
    // began with zweitmeinung on; a count of 0 shows that it does not stick to the profile it
    // started with.
    a->setProfil(anders);
    freigabe = true;
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(aufrufe[3], 0);
    EXPECT_FALSE(a->profil().zweitmeinung);
}

TEST_F(AnalyseLauf, VeroeffentlichtInDerReihenfolgeUndEndetInDerFestenFolge)
{
    profil.zweitmeinung = false;
    auto a = analyse(vielePublizieren, zaehlen1, zaehlen2, zaehlen3);
    Mitschrift m(*a);
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));

    // The start announces abbrechen=0 although the flag was never set here. Only stage 0
    // publishes, so 6 entries from the start and the stage name, 400 from the messages, 4 for
    // share and time left and 10 for the end make 420.
    QStringList erwartet{"laeuft=1 meldung=", "*", "abbrechen=0", "*", "stufe=Probe", "*"};
    for (int i = 1; i <= 200; ++i)
        erwartet << QStringLiteral("meldung=") + QString::number(i) << QStringLiteral("*");
    erwartet << "anteil=0.5" << "*" << "restzeit=bald" << "*";
    // The end: every field in its order, laeuft last with the end message
    // already in place.
    erwartet << "stufe=" << "*" << "meldung=Analyse abgeschlossen" << "*" << "anteil=0" << "*" << "restzeit="
             << "*" << "laeuft=0 meldung=Analyse abgeschlossen" << "*";
    EXPECT_EQ(m.eintraege, erwartet);
}

TEST_F(AnalyseLauf, ZerstoerteAnalyseLaeuftAufIhrerDatenbankZuEnde)
{
    const QString datei = db->pfad();
    auto a = analyse(wartendSchreiben, zaehlen1, zaehlen2, zaehlen3);
    a->allesStarten();
    // The stage cannot get past its wait yet, so its write surely happens after the object is
    // gone.
    a.reset();
    const std::weak_ptr<Datenbank> schwach = db;
    db.reset(); // the run holds the only reference now
    freigabe = true;
    ASSERT_TRUE(testhilfe::warten([] { return geschrieben.load(); }));
    // The stages after the write still run although the analysis no longer exists.
    ASSERT_TRUE(testhilfe::warten([] { return aufrufe[2].load() == 1; }));
    // The end arrives, finds no object and publishes nothing; the finished
    // run lets go of its database.
    EXPECT_TRUE(testhilfe::warten([&] { return schwach.expired(); }, 5000));
    // Opened only after the run's database has expired, so the row is read from the file through a
    // new connection.
    Datenbank wieder(datei);
    EXPECT_EQ(wieder.abfragen("SELECT id FROM dokumente WHERE pfad='/nach/dem/ende'").size(), 1u);
}

TEST(Restzeit, Tabelle)
{
    struct Fall {
        double sekunden;
        qint64 fertig, gesamt;
        const char* text;
    };
    // The rest is sekunden / fertig * (gesamt - fertig): 30 s for 3 of 9 gives 10 s each, times 6
    // is 60. Nothing done, or nothing left, gives an empty text. Below 90 s it counts seconds,
    // below 5400 s minutes, both cut down (5399 s is 89 minutes), from there on hours with one
    // decimal.
    const Fall faelle[] = {
        {100, 0, 10, ""},
        {100, -1, 10, ""},
        {100, 10, 10, ""},
        {100, 11, 10, ""},
        {89.9, 1, 2, "noch rund 89 Sekunden"},
        {0.4, 1, 2, "noch rund 0 Sekunden"},
        {1.5, 1, 2, "noch rund 1 Sekunde"},
        {90, 1, 2, "noch rund 1 Minute"},
        {5399, 1, 2, "noch rund 89 Minuten"},
        {5400, 1, 2, "noch rund 1.5 Stunden"},
        {8100, 1, 2, "noch rund 2.2 Stunden"}, // C rounding of %.1f, not 2.3
        {30, 3, 9, "noch rund 60 Sekunden"},
        {3600, 1, 101, "noch rund 100.0 Stunden"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Analysearbeit::restzeitText(f.sekunden, f.fertig, f.gesamt), QString::fromUtf8(f.text))
            << f.sekunden << " " << f.fertig << "/" << f.gesamt;
}

TEST(Restzeit, MisstVomBeginnAn)
{
    // Begins 30 s in the past instead of sleeping. With 1 of 2 done the rest equals the elapsed
    // time, and the cut to whole seconds absorbs the moments until the call.
    const auto beginn = Analyse::Uhr::now() - std::chrono::seconds(30);
    EXPECT_EQ(Analyse::restzeit(beginn, 1, 2), QStringLiteral("noch rund 30 Sekunden"));
    EXPECT_EQ(Analyse::restzeit(beginn, 0, 2), QString());
    EXPECT_EQ(Analyse::restzeit(beginn, 2, 2), QString());
}

TEST(Restzeit, UebersetzteVorlagenBehaltenIhrZahlenformat)
{
    // The keys are the German templates. The hours keep %.1f, so 2.25 becomes 2.2; the minutes
    // fill %@ with the whole number 600 / 60 = 10.
    ASSERT_TRUE(testhilfe::schreiben(Sprache::eigenerOrdner() + "/en.json",
                                     R"({"_sprache": "English", "noch rund %.1f Stunden": "about %.1f hours left",
                                         "noch rund %@ Minuten": "about %@ minutes left"})"));
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    const QString stunden = Analysearbeit::restzeitText(8100, 1, 2);
    const QString minuten = Analysearbeit::restzeitText(600, 1, 2);
    // The chosen language outlasts this test, so it is reset, the file removed and the session
    // reloaded before the comparison. Otherwise later tests could get English texts.
    Sprache::gewaehlteKennung(QString());
    QFile::remove(Sprache::eigenerOrdner() + "/en.json");
    Sprache::sitzung().neuLaden();
    EXPECT_EQ(stunden, QStringLiteral("about 2.2 hours left"));
    EXPECT_EQ(minuten, QStringLiteral("about 10 minutes left"));
}
