// A run during which the disk fails once (an I/O error at one write, or at
// one read of the learned memory) says what it could not store, and one clean
// run afterwards leaves every table as a run that never failed.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "archive/Lernen.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/Plattenfehler.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"
#include "Musterquelle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>

namespace {

using Schritt = Analyse::Schritt;
using testhilfe::FakeOllama;

// Where the disk fails: the `nummer`-th access of `schritt`.
std::atomic<Schritt> zielSchritt{Schritt::bestand};
std::atomic<int> zielNummer{0}; // 0: nowhere
std::atomic<bool> zielLesen{false};
std::atomic<int> gesehen{0};
testhilfe::Plattenfehler* platte = nullptr;

void vorZugriff(Schritt schritt)
{
    if (schritt != zielSchritt.load() || ++gesehen != zielNummer.load())
        return;
    if (zielLesen)
        platte->naechstesLesenScheitert();
    else
        platte->naechstesSchreibenScheitert();
}

// The model's answer for each file: two letters of the utility, whose
// filing place was learned, and the rest from an insurer; the larger model
// of the second opinion gives a title of its own. The small model fails on
// f, so that one classification fails.
FakeOllama::Antwort antwort(const FakeOllama::Anfrage& anfrage)
{
    const QJsonObject frage = anfrage.json();
    const QString prompt = frage.value("prompt").toString();
    if (prompt.contains("Dateiname: f.pdf") && frage.value("model").toString() == "klein")
        return FakeOllama::fehler(500, QStringLiteral("kaputt"));
    const bool strom = prompt.contains("Dateiname: a.pdf") || prompt.contains("Dateiname: b.pdf");
    QJsonObject a{{"datum", "2024-05-06"},
                  {"gegenueber", strom ? "Stadtwerke Musterstadt" : "Versicherung AG"},
                  {"titel", frage.value("model").toString() == "gross" ? "Nachgeprüft" : "Brief"},
                  {"zweig", "Privat"},
                  {"ablage", "Verträge"},
                  {"rubrik", strom ? "Versicherung" : "Strom"},
                  {"konfidenz", 0.5}};
    return FakeOllama::generiert(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
}

class Schreibfehler : public ::testing::Test {
protected:
    void SetUp() override
    {
        platte = &platte_;
        quelle = dir.filePath("Scan");
        auto dateien = testhilfe::musterdateien();
        dateien.push_back({"f.pdf", "%PDF-1.4 FFFFFFFF", testhilfe::woerter(6)});
        dateien.push_back({"g.pdf", "%PDF-1.4 unlesbar!", std::nullopt}); // reading fails: a note
        testhilfe::quelleAnlegen(quelle, dateien);
        fake.skript(QStringLiteral("pdftotext"), "if [ -f \"$5.txt\" ]; then cat \"$5.txt\"; fi");
        server.setzen("POST", "/api/generate", antwort);

        profil.quelle = quelle;
        profil.zweitmeinung = true;
        profil.modell = QStringLiteral("klein");
        profil.modellGross = QStringLiteral("gross");
        profil.zweige = {Zweig{QStringLiteral("Privat"),
                               {Ablageart{QStringLiteral("Verträge"), false,
                                          {QStringLiteral("Strom"), QStringLiteral("Versicherung")}}}}};
        Analysearbeit::fuerTestsStapelGrenze(2);
        Analysearbeit::fuerTestsVorZugriff(vorZugriff);
    }

    void TearDown() override
    {
        Analysearbeit::fuerTestsVorZugriff(nullptr);
        Analysearbeit::fuerTestsStapelGrenze(0);
        zielNummer = 0;
        platte = nullptr;
    }

    // A database holding what the user taught: the utility's filing place.
    QString datenbank(const QString& name)
    {
        const QString pfad = dir.filePath(name);
        Datenbank db(pfad);
        EXPECT_EQ(db.ausfuehren("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl, zeit) "
                                "VALUES (?, 'Stadtwerke Musterstadt', 'Privat', 'Verträge', 'Strom', 3, "
                                "'2024-01-01T00:00:00Z')",
                                {Lernspeicher::schluessel("Stadtwerke Musterstadt")}),
                  0);
        return pfad;
    }

    // One whole run on its own connection, one document at a time.
    Analyse::Bilanz laufen(const QString& pfad, QString* meldung = nullptr)
    {
        gesehen = 0;
        Analyse a(Datenbank::oeffnen(pfad), profil);
        a.fuerTestsOllamaBasis(server.basis());
        AnalyseTestZugang::lauf(a).gleichzeitig = 1;
        a.allesStarten();
        EXPECT_TRUE(testhilfe::laufEnde(a, 60000));
        if (meldung)
            *meldung = a.meldung();
        return a.bilanz();
    }

    testhilfe::Plattenfehler platte_;
    QTemporaryDir dir;
    QString quelle;
    testhilfe::FakeWerkzeuge fake;
    FakeOllama server;
    Profil profil;
};

} // namespace

TEST_F(Schreibfehler, DerLaufNenntDenFehlerUndDerNaechsteHoltAllesNach)
{
    // The classification time differs from run to run.
    const QStringList ohne{"dokumente.zeit"};
    QString meldung;
    const QString ganz = datenbank("ganz.db");
    EXPECT_EQ(laufen(ganz, &meldung), Analyse::Bilanz{});
    EXPECT_EQ(meldung, QStringLiteral("Analyse abgeschlossen"));
    const QStringList erwartet = testhilfe::tabellen(ganz, ohne);
    // The run that never failed met every stage: the byte copy and the text
    // copy, the pair, the learned place, the failed reading, the failed
    // classification, the second opinion.
    const QString alles = erwartet.join('\n');
    ASSERT_EQ(erwartet.filter("status='dublette'").size(), 2) << alles.toStdString();
    ASSERT_EQ(erwartet.filter("aehnlich_zu=2,").size(), 1) << alles.toStdString();
    ASSERT_EQ(erwartet.filter("gelernt_von='stadtwerke musterstadt'").size(), 2) << alles.toStdString();
    ASSERT_EQ(erwartet.filter(QString::fromUtf8("fehler='Lesen nicht möglich'")).size(), 1)
        << alles.toStdString();
    ASSERT_EQ(erwartet.filter(QString::fromUtf8("fehler='Einordnung nicht möglich'")).size(), 1)
        << alles.toStdString();
    ASSERT_EQ(erwartet.filter(QString::fromUtf8("titel='Nachgeprüft'")).size(), 3) << alles.toStdString();

    const QString grund = Datenbank::grund(SQLITE_IOERR);
    const struct {
        const char* wo;
        Schritt schritt;
        int nummer;
        bool lesen;
        QString zeile;
    } faelle[] = {
        {"first batch of the inventory", Schritt::bestand, 1, false,
         "Bestand aufnehmen – nicht gespeichert: 7 (" + grund + ")"},
        {"second batch of the inventory", Schritt::bestand, 2, false,
         "Bestand aufnehmen – nicht gespeichert: 5 (" + grund + ")"},
        {"the hashes", Schritt::hashen, 1, false, "Gleiche Dateien suchen – nicht gespeichert: 3 (" + grund + ")"},
        {"the byte duplicates", Schritt::hashen, 2, false,
         "Gleiche Dateien suchen – nicht gespeichert: 1 (" + grund + ")"},
        {"the first text", Schritt::lesen, 1, false, "Text lesen – nicht gespeichert: 1 (" + grund + ")"},
        {"a failure note", Schritt::lesen, 6, false, "Text lesen – nicht gespeichert: 1 (" + grund + ")"},
        {"the text duplicates", Schritt::suchen, 1, false,
         QString::fromUtf8("Ähnliche Dokumente suchen – nicht gespeichert: 1 (") + grund + ")"},
        {"the similar pairs", Schritt::suchen, 2, false,
         QString::fromUtf8("Ähnliche Dokumente suchen – nicht gespeichert: 1 (") + grund + ")"},
        {"a proposal", Schritt::einordnen, 1, false, "Dokumente einordnen – nicht gespeichert: 1 (" + grund + ")"},
        {"a failed classification", Schritt::einordnen, 4, false,
         "Dokumente einordnen – nicht gespeichert: 1 (" + grund + ")"},
        {"the learned memory", Schritt::regeln, 1, true, "Gelerntes anwenden – nicht gelesen: 1 (" + grund + ")"},
        {"a second opinion", Schritt::zweitmeinung, 2, false,
         QString::fromUtf8("Strittige Fälle nachprüfen – nicht gespeichert: 1 (") + grund + ")"},
    };
    int nummer = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.wo);
        const QString pfad = datenbank(QStringLiteral("fall%1.db").arg(++nummer));
        zielSchritt = fall.schritt;
        zielNummer = fall.nummer;
        zielLesen = fall.lesen;
        const int vorher = platte_.ausgeloest();
        const Analyse::Bilanz bilanz = laufen(pfad, &meldung);
        zielNummer = 0;
        ASSERT_EQ(platte_.ausgeloest(), vorher + 1) << "the disk did not fail";
        EXPECT_EQ(bilanz.fehlerzeilen(), QStringList{fall.zeile});
        EXPECT_EQ(meldung, QStringLiteral("Analyse beendet, nicht alles gespeichert"));

        EXPECT_EQ(laufen(pfad, &meldung), Analyse::Bilanz{});
        EXPECT_EQ(meldung, QStringLiteral("Analyse abgeschlossen"));
        EXPECT_EQ(testhilfe::unterschied(erwartet, testhilfe::tabellen(pfad, ohne)), QString());
    }
}

// What an earlier run left when it classified a document whose text it had
// not stored: "Einordnung nicht möglich", no text, not searched, and the
// second opinion asked about nothing. The next run reads the text, searches
// and classifies the document as if nothing had failed.
TEST_F(Schreibfehler, OhneTextEingeordnetesWirdNachgeholt)
{
    const QStringList ohne{"dokumente.zeit"};
    const QString ganz = datenbank("ganz.db");
    laufen(ganz);
    const QStringList erwartet = testhilfe::tabellen(ganz, ohne);

    const QString pfad = datenbank("frueher.db");
    laufen(pfad);
    {
        Datenbank db(pfad);
        const qint64 e = db.abfragen("SELECT id FROM dokumente WHERE dateiname='e.pdf'").front().ganz("id");
        ASSERT_EQ(db.ausfuehren(
                      "UPDATE dokumente SET text_hash=NULL, hat_textebene=0, skizze=NULL, aehnlich_zu=NULL, "
                      "aehnlichkeit=NULL, status='bereit', datum='2024-05-06', gegenueber='Versicherung AG', "
                      "titel=?, zweig='Privat', ablage='Verträge', rubrik='Strom', jahr='2024', konfidenz=0.4, "
                      "vorschlag='e.pdf', fehler=?, modell_zweig=NULL, modell_ablage=NULL, modell_rubrik=NULL, "
                      "ort_quelle=NULL, gelernt_von=NULL, zweitmeinung=1 WHERE id=?",
                      {QString::fromUtf8("Nachgeprüft"), QString::fromUtf8("Einordnung nicht möglich"), e}),
                  0);
        ASSERT_EQ(db.ausfuehren("DELETE FROM texte WHERE dokument_id=?", {e}), 0);
    }
    laufen(pfad);
    EXPECT_EQ(testhilfe::unterschied(erwartet, testhilfe::tabellen(pfad, ohne)), QString());
}
