/*
 * Drives a Zustand object through its public calls and checks what it publishes: fields, notices,
 * signals, database rows and files on disk. A typical test prepares rows and scans through a
 * database handle of its own, then calls setAktiv, which opens the profile's database and puts the
 * lowest waiting document under review. Changes written past the object show up only after
 * aktualisieren or the next action. Exclusions, protocol listing and reading, session rollbacks
 * and model server calls finish in the background, so the tests wait for a flag or an end signal
 * before they read results. The session tests share a helper that accepts a series of documents
 * and hands back the protocol file written on the way.
 */
#include "app/Zustand.h"

#include "analysis/Werkzeuge.h"
#include "archive/Lernen.h"
#include "archive/Text.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/FakeWaehler.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {

using testhilfe::FakeOllama;

using testhilfe::gelesenerText;

// Returns bare file names, so callers join them with the folder again. A folder that does not
// exist gives an empty list, not an error.
QStringList jsonlDateien(const QString& ordner)
{
    return QDir(ordner).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
}

// Adds nothing to the fixture; it gives these tests their suite name and is the base of the
// session tests further down.
class ZustandTest : public testhilfe::ZustandFixture {};

// ---------------------------------------------------------------------------
// Construction, settings and published fields

TEST_F(ZustandTest, StartOhneProfilliste)
{
    // Constructed without a stored profile list, the state must be usable at once: the getters
    // answer with empty values instead of failing.
    Zustand z;
    EXPECT_TRUE(z.profile().isEmpty());
    EXPECT_FALSE(z.aktiv());
    EXPECT_FALSE(z.db());
    EXPECT_EQ(z.analyse(), nullptr);
    EXPECT_FALSE(z.aktuelles());
    EXPECT_EQ(z.reiter(), Reiter::einrichtung);
    // The model counts as ready until a check has said otherwise, so a fresh start does not report
    // a missing model before anyone asked the server.
    EXPECT_TRUE(z.modellBereit());
    EXPECT_EQ(z.teilung(), 0.5);
    EXPECT_EQ(z.zaehlwerk(), Zaehlwerk());
    EXPECT_FALSE(z.laufendesBuch());
    // Nothing is listed or written.
    EXPECT_TRUE(z.protokollDateien().isEmpty());
    // Construction may read the profile list but must not create it.
    EXPECT_FALSE(QFile::exists(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json"))));

    // Every action without a database does nothing.
    z.aktualisieren();
    // None of these calls may touch a document or set a notice. The undo shows the difference
    // best: with an open database and nothing to undo it reports that, here it stays silent.
    z.uebernehmen();
    z.zuruecklegen();
    z.aussortieren();
    z.weiter(QStringLiteral("weiter"));
    z.rueckgaengig();
    z.dublettenAusraeumen();
    z.ausnahmenAnwenden();
    z.gelerntVergessen(QStringLiteral("finanzamt"));
    z.gleichungVergessen(QStringLiteral("finanzamt"));
    z.analyseStarten();
    EXPECT_EQ(z.hinweis(), QString());
    EXPECT_FALSE(z.werk());
}

TEST_F(ZustandTest, LaedtProfileOhneZuAktivieren)
{
    // The list has to be on disk before the object is constructed, because the constructor is what
    // loads it.
    const Profil a = profil(QStringLiteral("A"));
    const Profil b = profil(QStringLiteral("B"));
    Profilspeicher::sichern({a, b});
    Zustand z;
    ASSERT_EQ(z.profile().size(), 2);
    EXPECT_EQ(z.profile()[0].id, a.id);
    EXPECT_EQ(z.profile()[1].id, b.id);
    EXPECT_FALSE(z.aktiv());
    // Loading the list opens no database; the file would appear only with setAktiv.
    EXPECT_FALSE(QFile::exists(dbPfad(a)));
}

TEST_F(ZustandTest, TeilungGelesenUndGeschrieben)
{
    // An invalid QVariant stands for a missing key. The text "0.7" must be converted, "breit" is
    // no number and falls back to 0.5. "nan" does convert to a double, so a successful conversion
    // alone is not enough to accept a stored value.
    const struct {
        QVariant gespeichert;
        double erwartet;
    } faelle[] = {
        {QVariant(), 0.5},
        {QVariant(0.3), 0.3},
        {QVariant(QStringLiteral("0.7")), 0.7},
        {QVariant(QStringLiteral("breit")), 0.5},
        {QVariant(QStringLiteral("nan")), 0.5},
    };
    for (const auto& f : faelle) {
        {
            // The settings object lives in its own block, so its destructor has written the value
            // out before the Zustand below reads it.
            QSettings s(QStringLiteral("Quillo"), QStringLiteral("Quillo"));
            // Removing the key, rather than skipping the write, keeps a value left by an earlier
            // run or case from deciding this one.
            if (f.gespeichert.isValid())
                s.setValue(QStringLiteral("teilung"), f.gespeichert);
            else
                s.remove(QStringLiteral("teilung"));
        }
        Zustand z;
        EXPECT_EQ(z.teilung(), f.erwartet) << f.gespeichert.toString().toStdString();
    }

    Zustand z;
    QSignalSpy spy(&z, &Zustand::teilungGeaendert);
    // The setter stores at once: a fresh QSettings and a second Zustand both read 0.3 while this
    // object still lives, without any separate save.
    z.setTeilung(0.3);
    EXPECT_EQ(z.teilung(), 0.3);
    EXPECT_EQ(spy.size(), 1);
    const QVariant gespeichert = QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).value(
        QStringLiteral("teilung"));
    // Compared as a number because a settings backend may hand the value back as text.
    EXPECT_EQ(gespeichert.toDouble(), 0.3);
    EXPECT_EQ(Zustand().teilung(), 0.3);
}

// The setters do not compare with the old value. Two calls of setReiter and one of
// setPartnerZeigen give 2 and 1 specific signals and 2 + 1 = 3 general ones, although two of the
// three calls change nothing.
TEST_F(ZustandTest, JedesSchreibenMeldet)
{
    Zustand z;
    QSignalSpy reiter(&z, &Zustand::reiterGeaendert);
    QSignalSpy partner(&z, &Zustand::partnerZeigenGeaendert);
    QSignalSpy alles(&z, &Zustand::geaendert);
    z.setReiter(Reiter::einrichtung); // the same value
    z.setReiter(Reiter::pruefen);
    z.setPartnerZeigen(false); // the same value
    EXPECT_EQ(reiter.size(), 2);
    EXPECT_EQ(partner.size(), 1);
    EXPECT_EQ(alles.size(), 3);
    EXPECT_EQ(z.reiter(), Reiter::pruefen);
}

// ---------------------------------------------------------------------------
// Activation

TEST_F(ZustandTest, AktivierenOeffnetNurBeiAndererId)
{
    Profil a = profil(QStringLiteral("A"));
    // With no protocol folder of its own, a profile keeps its protocols in _Protokolle below the
    // target root; the planted file shows that activation lists that folder.
    const QString protokolle = a.zielWurzel + QStringLiteral("/_Protokolle");
    ASSERT_TRUE(testhilfe::schreiben(protokolle + QStringLiteral("/Protokoll 2024-01-01 100000.jsonl"), "{}\n"));
    Zustand z;
    z.setAktiv(a);
    ASSERT_TRUE(z.db());
    EXPECT_EQ(z.db()->pfad(), dbPfad(a));
    EXPECT_TRUE(QFile::exists(dbPfad(a)));
    ASSERT_NE(z.analyse(), nullptr);
    // Analysis and state share one database object, not two connections to the same file.
    EXPECT_EQ(z.analyse()->db(), z.db());
    EXPECT_TRUE(warten([&] { return z.protokollDateien().size() == 1; }));

    // An edited copy of the same profile opens nothing.
    const std::shared_ptr<Datenbank> db = z.db();
    Analyse* analyse = z.analyse();
    a.name = QStringLiteral("A neu");
    QSignalSpy dbSpy(&z, &Zustand::dbGeaendert);
    // Same id as the active profile, so this only replaces the settings. Opening again here would
    // throw away the analysis and the document under review on each edit of a field.
    z.setAktiv(a);
    EXPECT_EQ(z.db(), db);
    EXPECT_EQ(z.analyse(), analyse);
    EXPECT_EQ(dbSpy.size(), 0);
    // The two copies of the profile part ways here: the state holds the edit at once, the analysis
    // keeps what it was given at the opening.
    EXPECT_EQ(z.aktiv()->name, QStringLiteral("A neu"));
    EXPECT_EQ(z.analyse()->profil().name, QStringLiteral("A")); // until sichern()

    // No value keeps database, analysis and document under review.
    scan(db, a, 4, QStringLiteral("x.pdf"));
    // The row was written straight into the database, which the state does not notice by itself.
    // Since nothing was under review, the refresh brings in document 4.
    z.aktualisieren();
    ASSERT_EQ(aktuelleId(z), 4);
    z.setAktiv(std::nullopt);
    EXPECT_FALSE(z.aktiv());
    EXPECT_EQ(z.db(), db);
    EXPECT_EQ(z.analyse(), analyse);
    EXPECT_EQ(aktuelleId(z), 4);
    EXPECT_FALSE(z.werk()); // no profile: no engine
    EXPECT_EQ(dbSpy.size(), 0);

    // After no value, the same profile again is an opening.
    z.setAktiv(a);
    // The comparison is with the profile active right now. After no value there is none, so even
    // the known id counts as a different one and the signal count goes from 0 to 1.
    EXPECT_EQ(dbSpy.size(), 1);
    // The test still holds the old pointer, so the new object cannot have been created at the same
    // address and the inequality is meaningful.
    EXPECT_NE(z.db(), db);
}

TEST_F(ZustandTest, WechselBringtDokumentDerNeuenDatenbank)
{
    // Both databases contain an id 5. A switch that kept the old id, or reloaded by it, would show
    // B's document 5 instead of B's lowest waiting one, which is 2 because 1 is already done.
    const Profil a = profil(QStringLiteral("A"));
    const Profil b = profil(QStringLiteral("B"));
    {
        const auto dbA = dbVon(a);
        scan(dbA, a, 5, QStringLiteral("a5.pdf"));
        const auto dbB = dbVon(b);
        scan(dbB, b, 2, QStringLiteral("b2.pdf"));
        scan(dbB, b, 5, QStringLiteral("b5.pdf"));
        scan(dbB, b, 1, QStringLiteral("b1.pdf"), "erledigt");
    }
    Zustand z;
    z.setAktiv(a);
    ASSERT_EQ(aktuelleId(z), 5);
    z.setPartnerZeigen(true);
    z.uebernehmen(); // into the catch-all folder; the session book now exists
    ASSERT_TRUE(z.laufendesBuch());
    z.setAktiv(b);
    EXPECT_EQ(z.db()->pfad(), dbPfad(b));
    EXPECT_EQ(aktuelleId(z), 2);
    // The row's path is held in NFC form, so the expected path is normalised too before the
    // comparison.
    EXPECT_EQ(z.aktuelles()->pfad, Text::nfc(b.quelle + QStringLiteral("/b2.pdf")));
    EXPECT_FALSE(z.partnerZeigen());
    EXPECT_FALSE(z.laufendesBuch());
    // B alone is counted: 2 and 5 wait, 1 is done. Nothing of A's accept above may remain in the
    // counters.
    EXPECT_EQ(z.zaehlwerk().bereit, 2);
    EXPECT_EQ(z.zaehlwerk().erledigt, 1);
    EXPECT_EQ(z.analyse()->db(), z.db());
}

// Listing runs in the background, so A's result can arrive after B was chosen. It must then be
// dropped, whichever listing finishes first.
TEST_F(ZustandTest, ListeZeigtImmerDenOrdnerDesAktivenProfils)
{
    const Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    b.protokollOrdner = dir.filePath(QStringLiteral("ProtokolleB"));
    // Fifty files, from 100000 to 100049 in their names, give A's listing more work than B's
    // single file and make a late arrival more likely.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(testhilfe::schreiben(
            a.zielWurzel + QStringLiteral("/_Protokolle/Protokoll 2024-01-01 1000%1.jsonl").arg(i, 2, 10, QLatin1Char('0')),
            "{}\n"));
    ASSERT_TRUE(testhilfe::schreiben(b.protokollOrdner + QStringLiteral("/Protokoll 2024-02-02 100000.jsonl"), "{}\n"));
    Zustand z;
    z.setAktiv(a);
    z.setAktiv(b);
    ASSERT_TRUE(warten([&] { return z.protokollDateien().size() == 1; }));
    // One entry seen once proves little while A's listing may still be running. The pool is
    // drained first and then the queued results are delivered, so the checks that follow see the
    // final state.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(z.protokollDateien().size(), 1);
    EXPECT_TRUE(z.protokollDateien().front().startsWith(b.protokollOrdner));

    // Without a protocol folder the list empties at once.
    Profil c = profil(QStringLiteral("C"));
    c.zielWurzel.clear();
    z.setAktiv(c);
    // Checked without waiting: the list must be emptied inside setAktiv itself, as there is no
    // folder whose listing would replace it later.
    EXPECT_TRUE(z.protokollDateien().isEmpty());
}

TEST_F(ZustandTest, ScheiterndeOeffnungLaesstNichtsDesVorigenProfilsStehen)
{
    const Profil a = profil(QStringLiteral("A"));
    Profil b = profil(QStringLiteral("B"));
    // B files everything into A's archive if anything of A stays in reach.
    b.zielWurzel = a.zielWurzel + QStringLiteral("-B");
    // This handle belongs to the test and stays open after the switch, so A's rows can be checked
    // when the state no longer has any database.
    const auto dbA = dbVon(a);
    scan(dbA, a, 1, QStringLiteral("eins.pdf"));
    scan(dbA, a, 2, QStringLiteral("zwei.pdf"));
    scan(dbA, a, 3, QStringLiteral("drei.pdf"), "dublette");
    // A directory at the path of the database file makes the opening fail.
    ASSERT_TRUE(QDir().mkpath(dbPfad(b))); // a folder where B's database file should be

    Zustand z;
    z.setAktiv(a);
    ASSERT_EQ(aktuelleId(z), 1);
    z.uebernehmen();
    ASSERT_EQ(status(dbA, 1), QStringLiteral("erledigt"));
    ASSERT_TRUE(z.laufendesBuch());
    // Noted now because the running book is gone after the switch, while the rollback attempt
    // below needs A's session file.
    const QString sitzungA = z.laufendesBuch()->datei();
    // The session file came into being after the activation. Listing again makes sure the list is
    // filled before the switch; otherwise the emptiness checked later would prove nothing.
    z.protokolleListen();
    ASSERT_TRUE(warten([&] { return !z.protokollDateien().isEmpty(); }));

    z.setAktiv(b);
    EXPECT_FALSE(z.hinweis().isEmpty());
    // The failed profile remains the active one. What belongs to the database (analysis, book,
    // document, counters and list) is dropped, so the screen shows B with nothing in it rather
    // than A's data under B's name.
    EXPECT_EQ(z.aktiv()->id, b.id);
    EXPECT_FALSE(z.db());
    EXPECT_EQ(z.analyse(), nullptr);
    EXPECT_FALSE(z.laufendesBuch());
    EXPECT_FALSE(z.aktuelles());
    EXPECT_EQ(z.zaehlwerk(), Zaehlwerk());
    EXPECT_EQ(z.ausgenommen(), 0);
    EXPECT_TRUE(z.protokollDateien().isEmpty());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(z.protokollDateien().isEmpty()); // A's listing came late: dropped

    // No action reaches A's documents with B's settings.
    const QString hinweis = z.hinweis();
    // Forces the dangerous mix by hand: a document of A under review while B's settings are
    // active. Without it the actions would have no target and would do nothing for the wrong
    // reason.
    z.setAktuelles(Dokument(dbA->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=2")).front()));
    z.uebernehmen();
    z.aussortieren();
    z.zuruecklegen();
    z.rueckgaengig();
    z.dublettenAusraeumen();
    z.analyseStarten();
    z.ausnahmenAnwenden();
    EXPECT_EQ(status(dbA, 1), QStringLiteral("erledigt"));
    EXPECT_EQ(status(dbA, 2), QStringLiteral("bereit"));
    EXPECT_EQ(status(dbA, 3), QStringLiteral("dublette"));
    EXPECT_TRUE(QFile::exists(a.quelle + QStringLiteral("/zwei.pdf")));
    // B's target root was given a path of its own, so even one file filed with B's settings would
    // have created this folder.
    EXPECT_FALSE(QDir(b.zielWurzel).exists());
    // The silent actions must also leave the notice about the failed opening standing, since it
    // explains why nothing happens.
    EXPECT_EQ(z.hinweis(), hinweis);

    // Nor does a session rollback: its files would move without their rows.
    z.protokollWaehlen(sitzungA);
    // Choosing and reading a protocol works without a database; turning it back does not.
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    ASSERT_EQ(z.protokollZeilen().size(), 1);
    z.protokollZurueckdrehen();
    // Refused before any background work begins, hence no wait before this check. The accepted
    // file stays in the target folder and its row stays done.
    EXPECT_FALSE(z.rueckbauLaeuft());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(QFile::exists(a.quelle + QStringLiteral("/eins.pdf")));
    EXPECT_EQ(status(dbA, 1), QStringLiteral("erledigt"));

    // Choosing the profile again retries the opening.
    ASSERT_TRUE(QDir(dbPfad(b)).removeRecursively());
    // B is already active here, so equal ids alone must not suppress the opening: with no database
    // open the same profile is tried again.
    z.setAktiv(b);
    ASSERT_TRUE(z.db());
    EXPECT_EQ(z.db()->pfad(), dbPfad(b));
    EXPECT_NE(z.analyse(), nullptr);
}

// ---------------------------------------------------------------------------
// Refresh

TEST_F(ZustandTest, AuffrischenBehaeltOderErsetzt)
{
    // Each case changes the row of document 2 behind the state's back. Expecting 2 means that the
    // document stays under review, expecting 3 that the next waiting one replaces it. A fresh
    // exclusion mark alone does not push the document out; a changed status or a deleted row does.
    const struct {
        const char* name;
        const char* sql; // applied to the document under review (id 2)
        qint64 danach;
    } faelle[] = {
        {"Felder geändert", "UPDATE dokumente SET titel='anders' WHERE id=2", 2},
        {"neu ausgenommen", "UPDATE dokumente SET ausgenommen=1 WHERE id=2", 2},
        {"erledigt", "UPDATE dokumente SET status='erledigt' WHERE id=2", 3},
        {"zurückgestellt", "UPDATE dokumente SET status='zurueckgestellt' WHERE id=2", 3},
        {"fehlt", "UPDATE dokumente SET status='fehlt' WHERE id=2", 3},
        {"gelöscht", "DELETE FROM dokumente WHERE id=2", 3},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // A profile per case gives a database per case, so the change made in one cannot reach the
        // next.
        Profil p = profil(QString::fromUtf8(f.name));
        p.ausnahmen = {QStringLiteral("Alt")};
        const auto db = dbVon(p);
        // The mark agrees with the rule for "Alt", so the rules applied at the opening leave it as
        // it is and document 2 is first in line.
        zeile(db, 1, "bereit", 1, QStringLiteral("Alt")); // excluded: never brought in
        zeile(db, 2, "bereit");
        zeile(db, 3, "bereit");
        Zustand z;
        z.setAktiv(p);
        ASSERT_EQ(aktuelleId(z), 2);
        const Dokument vorher = *z.aktuelles();
        db->ausfuehren(QString::fromUtf8(f.sql));
        z.aktualisieren();
        EXPECT_EQ(aktuelleId(z), f.danach);
        if (f.danach == 2) {
            // The copy under review is kept as it was, even with a new title in the row. Reloading
            // here would overwrite whatever has been typed into the review but not yet accepted.
            EXPECT_EQ(*z.aktuelles(), vorher); // not reloaded
        }
    }

    // Nothing waits any more: no document.
    const Profil p = profil(QStringLiteral("leer"));
    const auto db = dbVon(p);
    zeile(db, 1, "bereit");
    Zustand z;
    z.setAktiv(p);
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt'"));
    QSignalSpy zaehler(&z, &Zustand::zaehlwerkGeaendert);
    z.aktualisieren();
    EXPECT_FALSE(z.aktuelles());
    EXPECT_EQ(z.zaehlwerk().erledigt, 1);
    z.aktualisieren();
    // The second refresh found nothing new and still reported, which gives 2 signals; listeners
    // cannot take this signal as proof of a change.
    EXPECT_EQ(zaehler.size(), 2); // published on every call
}

// ---------------------------------------------------------------------------
// Profiles

TEST_F(ZustandTest, NeuesProfil)
{
    Zustand z;
    // Moves off the setup tab first, otherwise the return to it below could not be told from the
    // initial value.
    z.setReiter(Reiter::pruefen);
    z.neuesProfil();
    ASSERT_EQ(z.profile().size(), 1);
    EXPECT_EQ(z.profile()[0].name, QStringLiteral("Ablage 1"));
    ASSERT_TRUE(z.aktiv());
    EXPECT_EQ(z.aktiv()->id, z.profile()[0].id);
    ASSERT_TRUE(z.db());
    EXPECT_EQ(z.db()->pfad(), dbPfad(*z.aktiv()));
    EXPECT_EQ(z.reiter(), Reiter::einrichtung);
    // Read back from disk: a new profile is stored immediately and does not wait for sichern.
    const QList<Profil> gespeichert = Profilspeicher::laden();
    ASSERT_EQ(gespeichert.size(), 1);
    EXPECT_EQ(gespeichert[0].id, z.aktiv()->id);

    z.neuesProfil();
    ASSERT_EQ(z.profile().size(), 2);
    // The second profile is appended, takes the next number and becomes active in place of the
    // first.
    EXPECT_EQ(z.profile()[1].name, QStringLiteral("Ablage 2"));
    EXPECT_EQ(z.aktiv()->id, z.profile()[1].id);
    EXPECT_NE(z.profile()[0].id, z.profile()[1].id);
    EXPECT_EQ(Profilspeicher::laden().size(), 2);
}

// The state holds a profile in up to three places: the active copy, the list and the analysis.
// setAktiv changes the first; sichern carries it over to the other two and writes the list to
// disk.
TEST_F(ZustandTest, Sichern)
{
    Profil a = profil(QStringLiteral("A"));
    const Profil b = profil(QStringLiteral("B"));
    Profilspeicher::sichern({a, b});
    Zustand z;
    z.setAktiv(a);
    a.name = QStringLiteral("A bearbeitet");
    // Second call with the same id: an edit, not another opening.
    z.setAktiv(a);
    z.sichern();
    EXPECT_EQ(z.profile()[0].name, QStringLiteral("A bearbeitet"));
    EXPECT_EQ(z.analyse()->profil().name, QStringLiteral("A bearbeitet"));
    QList<Profil> gespeichert = Profilspeicher::laden();
    ASSERT_EQ(gespeichert.size(), 2);
    EXPECT_EQ(gespeichert[0].name, QStringLiteral("A bearbeitet"));
    EXPECT_EQ(gespeichert[1].name, QStringLiteral("B"));

    // An active profile that is not in the list: the list is written as it is.
    Profil fremd = profil(QStringLiteral("Fremd"));
    // Twice again: the first call opens the foreign profile, the second only edits it, so the
    // analysis still knows the name "Fremd".
    z.setAktiv(fremd);
    fremd.name = QStringLiteral("Fremd bearbeitet");
    z.setAktiv(fremd);
    // With the file removed, finding it again afterwards proves that sichern wrote it, even though
    // the active profile has no entry to replace.
    QFile::remove(QDir(Profilspeicher::ordner()).filePath(QStringLiteral("profile.json")));
    z.sichern();
    gespeichert = Profilspeicher::laden();
    ASSERT_EQ(gespeichert.size(), 2);
    EXPECT_EQ(gespeichert[0].name, QStringLiteral("A bearbeitet"));
    // With no matching list entry the edit goes neither into the list nor to the analysis.
    EXPECT_EQ(z.analyse()->profil().name, QStringLiteral("Fremd"));
}

// ---------------------------------------------------------------------------
// Exclusions

TEST_F(ZustandTest, AusnahmenUndIhreHinweise)
{
    // The starting marks contradict the rules on purpose: 1 to 3 match "Privat" but are unmarked,
    // while 4 and 5 are marked although no rule names "Alt" any more. Applying the rules therefore
    // marks 3, releases 2 and leaves 4, 5 and 6 waiting.
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    zeile(db, 1, "bereit", 0, QStringLiteral("Privat"));
    zeile(db, 2, "bereit", 0, QStringLiteral("Privat"));
    zeile(db, 3, "bereit", 0, QStringLiteral("Privat"));
    zeile(db, 4, "bereit", 1, QStringLiteral("Alt"));
    zeile(db, 5, "bereit", 1, QStringLiteral("Alt"));
    zeile(db, 6, "bereit", 0, QStringLiteral("Rest"));
    p.ausnahmen = {QStringLiteral("Privat")};
    Zustand z;
    z.setAktiv(p); // the opening applies the rules, in the background
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), QStringLiteral("3 aus der Warteschlange genommen, 2 zurückgeholt"));
    EXPECT_EQ(z.ausgenommen(), 3);
    EXPECT_EQ(z.zaehlwerk().bereit, 3);
    EXPECT_EQ(aktuelleId(z), 4);

    // Nothing changes: the old notice stays.
    z.ausnahmenAnwenden();
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), QStringLiteral("3 aus der Warteschlange genommen, 2 zurückgeholt"));

    // Only released.
    p.ausnahmen.clear();
    // With an unchanged id setAktiv merely stores the new rules; the rows change when
    // ausnahmenAnwenden runs.
    z.setAktiv(p);
    z.ausnahmenAnwenden();
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), QStringLiteral("3 zurückgeholt"));
    EXPECT_EQ(z.ausgenommen(), 0);
    EXPECT_EQ(z.zaehlwerk().bereit, 6);
    EXPECT_EQ(aktuelleId(z), 4); // still waiting: stays under review

    // The document under review is held back: the next waiting one after it
    // takes its place; the next one is never an excluded one.
    p.ausnahmen = {QStringLiteral("Alt")};
    z.setAktiv(p);
    z.ausnahmenAnwenden();
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.hinweis(), QStringLiteral("2 aus der Warteschlange genommen"));
    EXPECT_EQ(z.ausgenommen(), 2);
    // Both 4 and 5 fall under "Alt", so the step goes from 4 past 5 to 6. Paging on from 6 finds
    // nothing higher and wraps to 1.
    EXPECT_EQ(aktuelleId(z), 6);
    z.weiter(QStringLiteral("weiter"));
    EXPECT_EQ(aktuelleId(z), 1);
    z.weiter(QStringLiteral("weiter"));
    EXPECT_EQ(aktuelleId(z), 2);

    // Two applications in a row: the later rules hold, whatever finishes when.
    p.ausnahmen = {QStringLiteral("Rest")};
    z.setAktiv(p);
    // If this first run had the last word, document 6 alone would be held back and the count would
    // be 1. The expected 3 are documents 1 to 3 under the later rule.
    z.ausnahmenAnwenden();
    p.ausnahmen = {QStringLiteral("Privat")};
    z.setAktiv(p);
    z.ausnahmenAnwenden();
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    EXPECT_EQ(z.ausgenommen(), 3);
    EXPECT_EQ(aktuelleId(z), 4); // 2 was held back: the next waiting one

    // Another process holds the write lock: the notice says that nothing was
    // applied, and the marks stay as they were.
    ASSERT_EQ(z.db()->ausfuehren(QStringLiteral("PRAGMA busy_timeout=50")), 0);
    // Takes the write lock at once through the test's own connection, which stands in for the
    // other process. It has to be held until the run has ended, so the rollback comes after the
    // wait.
    ASSERT_EQ(db->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0);
    p.ausnahmen = {QStringLiteral("Rest")};
    z.setAktiv(p);
    z.ausnahmenAnwenden();
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    ASSERT_EQ(db->ausfuehren(QStringLiteral("ROLLBACK")), 0);
    // 5 is SQLite's result code for a busy database. Only the beginning is compared, as more text
    // may follow.
    EXPECT_TRUE(z.hinweis().startsWith(Datenbank::nichtGeschrieben(5))) << z.hinweis().toStdString();
    // Still the three of "Privat"; had "Rest" been applied, the count would be 1.
    EXPECT_EQ(z.ausgenommen(), 3);
}

// ---------------------------------------------------------------------------
// Prerequisites

TEST_F(ZustandTest, BereitZumStart)
{
    testhilfe::FakeWerkzeuge werkzeuge;
    werkzeuge.pdftotext("x");
    werkzeuge.pdftoppm({});
    werkzeuge.tesseract();
    ASSERT_TRUE(Werkzeuge::vollstaendig());

    FakeOllama server;
    server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("llama3:latest")}));
    Zustand z;
    z.fuerTestsOllamaBasis(server.basis());
    EXPECT_FALSE(z.bereitZumStart()); // no profile

    const Profil gut = profil(QStringLiteral("A"));
    z.setAktiv(gut);
    EXPECT_TRUE(z.bereitZumStart());

    // Each entry damages one field in a fresh copy of the good profile, so the defects do not add
    // up. The copies keep the id and thus do not reopen the database.
    const std::function<void(Profil&)> maengel[] = {
        [](Profil& p) { p.quelle.clear(); },
        [](Profil& p) { p.zielWurzel.clear(); },
        [](Profil& p) { p.zweige.clear(); },
    };
    for (const auto& mangel : maengel) {
        Profil p = gut;
        mangel(p);
        z.setAktiv(p);
        EXPECT_FALSE(z.bereitZumStart());
    }
    z.setAktiv(gut);
    ASSERT_TRUE(z.bereitZumStart());
    // The tools are looked for on each call, not remembered from the start: removing one blocks
    // the start at once, and putting it back allows it again.
    QFile::remove(werkzeuge.bin() + QStringLiteral("/tesseract"));
    EXPECT_FALSE(z.bereitZumStart());
    werkzeuge.tesseract();
    ASSERT_TRUE(z.bereitZumStart());

    // Only the model not ready.
    server.schliessen();
    QSignalSpy geprueft(&z, &Zustand::modellGeprueft);
    z.modellPruefen();
    ASSERT_TRUE(geprueft.wait(10000));
    EXPECT_FALSE(z.modellBereit());
    EXPECT_EQ(z.modellMeldung(), QStringLiteral("Der Modellserver ollama läuft nicht"));
    EXPECT_FALSE(z.bereitZumStart());
}


// ---------------------------------------------------------------------------
// Document actions

TEST_F(ZustandTest, UebernehmenMitSitzungsprotokoll)
{
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle/A"));
    const auto db = dbVon(p);
    scan(db, p, 3, QStringLiteral("drei.pdf"), "bereit", QStringLiteral("Anders AG"));
    scan(db, p, 7, QStringLiteral("sieben.pdf"), "bereit", QString());
    scan(db, p, 9, QStringLiteral("neun.pdf"), "bereit", QStringLiteral("Anders AG"));
    Zustand z;
    z.setAktiv(p);
    // With a database open but nothing moved yet, the undo fails and leaves a notice, which the
    // accept below must clear.
    z.rueckgaengig(); // nothing to undo: a notice that the accept clears
    EXPECT_EQ(z.hinweis(), QStringLiteral("Es gibt nichts rückgängig zu machen"));
    EXPECT_FALSE(QDir(p.protokollOrdner).exists()); // not before the first accept

    z.weiter(QStringLiteral("weiter"));
    ASSERT_EQ(aktuelleId(z), 7);
    z.setAktuelles(geprueft(*z.aktuelles()));
    z.uebernehmen();
    EXPECT_EQ(status(db, 7), QStringLiteral("erledigt"));
    EXPECT_FALSE(QFile::exists(p.quelle + QStringLiteral("/sieben.pdf")));
    EXPECT_EQ(z.hinweis(), QString());
    // An accept starts again from the lowest waiting id, unlike paging, which goes on from the
    // present document: after 7 comes 3 and not 9.
    EXPECT_EQ(aktuelleId(z), 3); // the lowest waiting one, not the one after 7
    EXPECT_EQ(z.zaehlwerk().erledigt, 1);
    ASSERT_TRUE(z.laufendesBuch());
    QStringList dateien = jsonlDateien(p.protokollOrdner);
    ASSERT_EQ(dateien.size(), 1);
    const QString erste = QDir(p.protokollOrdner).filePath(dateien.front());
    EXPECT_EQ(z.laufendesBuch()->datei(), erste);
    ASSERT_TRUE(Protokollbuch::kopf(erste));
    EXPECT_EQ(Protokollbuch::kopf(erste)->profil, QStringLiteral("A"));
    // Reading returns the movements without the header line, so one accept makes one line.
    EXPECT_EQ(Protokollbuch::lesen(erste).size(), 1);

    // The second accept appends to the same file.
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    EXPECT_EQ(jsonlDateien(p.protokollOrdner).size(), 1);
    EXPECT_EQ(Protokollbuch::lesen(erste).size(), 2);

    // Another profile and back: a new session, a new file.
    z.setAktiv(profil(QStringLiteral("B")));
    z.setAktiv(p);
    // The book belongs to the activation, not to the profile: switching away and back drops it,
    // and the next accept starts another.
    EXPECT_FALSE(z.laufendesBuch());
    ASSERT_EQ(aktuelleId(z), 9);
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    dateien = jsonlDateien(p.protokollOrdner);
    // Both sessions of this profile begin within moments of each other, and the file names must
    // differ all the same; otherwise the second would write into the first.
    EXPECT_EQ(dateien.size(), 2);
    EXPECT_EQ(Protokollbuch::lesen(erste).size(), 2);
    EXPECT_NE(z.laufendesBuch()->datei(), erste);
    EXPECT_FALSE(z.aktuelles());
}

TEST_F(ZustandTest, UebernehmenMeldetGelernteAnpassungen)
{
    const Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    const QString x = QStringLiteral("Stadtwerke Musterstadt");
    // Five documents share the name x. Accepting the first adapts the other four, and document 6
    // with another name is not counted.
    for (qint64 id = 1; id <= 5; ++id)
        scan(db, p, id, QStringLiteral("%1.pdf").arg(id), "bereit", x);
    scan(db, p, 6, QStringLiteral("6.pdf"), "bereit", QStringLiteral("Anders AG"));
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 1);
    z.setAktuelles(geprueft(*z.aktuelles(), x));
    z.uebernehmen();
    EXPECT_EQ(z.hinweis(), QStringLiteral("Gemerkt. 4 wartende Dokumente von Stadtwerke Musterstadt wurden angepasst."));
    EXPECT_EQ(aktuelleId(z), 2);

    // The next accept changes nobody: the notice is emptied.
    z.setAktuelles(geprueft(*z.aktuelles(), x));
    z.uebernehmen();
    // Documents 3 to 5 already carry what was learned, so there is nothing left to adapt and the
    // old count must not remain on display.
    EXPECT_EQ(z.hinweis(), QString());
}

TEST_F(ZustandTest, UebernehmenScheitert)
{
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    scan(db, p, 1, QStringLiteral("weg.pdf"));
    scan(db, p, 2, QStringLiteral("da.pdf"));
    Zustand z;
    z.setAktiv(p);
    // The file disappears after the row was loaded, so the accept meets a document that the
    // database still lists as waiting.
    ASSERT_TRUE(QFile::remove(p.quelle + QStringLiteral("/weg.pdf")));
    z.setAktuelles(geprueft(*z.aktuelles()));
    z.uebernehmen();
    EXPECT_EQ(z.hinweis(), QStringLiteral("Die Datei liegt nicht mehr am erwarteten Ort"));
    // A failed accept does not step on, so the notice stays next to the document it speaks of. The
    // next refresh finds the row no longer waiting and goes to 2.
    EXPECT_EQ(aktuelleId(z), 1); // stays until the refresh
    EXPECT_TRUE(z.laufendesBuch()); // created before the file operation
    z.aktualisieren();
    EXPECT_EQ(aktuelleId(z), 2);

    // Neither a protocol folder nor a target root: no book, no protocol notice.
    Profil ohne = profil(QStringLiteral("Ohne"));
    ohne.zielWurzel.clear();
    scan(dbVon(ohne), ohne, 1, QStringLiteral("eins.pdf"));
    z.setAktiv(ohne);
    ASSERT_EQ(aktuelleId(z), 1);
    z.uebernehmen();
    // With nowhere to write a protocol none is attempted. The accept fails for another reason and
    // must not blame the protocol folder.
    EXPECT_FALSE(z.laufendesBuch());
    EXPECT_NE(z.hinweis(), QStringLiteral("Das Protokoll konnte nicht angelegt werden. Prüfe den Ordner auf der Karte Protokoll."));
    EXPECT_TRUE(QFile::exists(ohne.quelle + QStringLiteral("/eins.pdf")));
}

// A movement without a protocol line could not be turned back later, so the book has to exist
// before a file is touched. The test covers accept, set-aside and clear-out in move mode, then
// copy mode, then the recovery.
TEST_F(ZustandTest, ProtokollLaesstSichNichtAnlegen)
{
    const QString protokollText =
        QStringLiteral("Das Protokoll konnte nicht angelegt werden. Prüfe den Ordner auf der Karte Protokoll.");
    Profil p = profil(QStringLiteral("A"));
    // A plain file where a parent folder is needed: no folder can be made below it, whatever the
    // user's permissions are.
    const QString sperre = dir.filePath(QStringLiteral("Sperre"));
    ASSERT_TRUE(testhilfe::schreiben(sperre, "keine Ordner"));
    p.protokollOrdner = sperre + QStringLiteral("/Protokolle");
    const auto db = dbVon(p);
    scan(db, p, 1, QStringLiteral("1.pdf"), "bereit", QStringLiteral("Anders AG"));
    for (qint64 id = 2; id <= 4; ++id)
        scan(db, p, id, QStringLiteral("%1.pdf").arg(id), "bereit", QString());
    scan(db, p, 5, QStringLiteral("5.pdf"), "dublette");
    Zustand z;
    z.setAktiv(p);

    // Without its protocol nothing moves: the accept, the set-aside and the
    // clear-out leave file and row, and the notice names the reason.
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    EXPECT_EQ(status(db, 1), QStringLiteral("bereit"));
    EXPECT_TRUE(QFile::exists(p.quelle + QStringLiteral("/1.pdf")));
    EXPECT_FALSE(z.laufendesBuch());
    // The fixed sentence is followed by a space and the cause, and the cause names the path that
    // is in the way.
    EXPECT_TRUE(z.hinweis().startsWith(protokollText + QLatin1Char(' '))) << z.hinweis().toStdString();
    EXPECT_TRUE(z.hinweis().contains(sperre)) << z.hinweis().toStdString();
    EXPECT_EQ(aktuelleId(z), 1);
    z.aussortieren();
    EXPECT_EQ(status(db, 1), QStringLiteral("bereit"));
    z.dublettenAusraeumen();
    EXPECT_EQ(status(db, 5), QStringLiteral("dublette"));
    EXPECT_TRUE(QFile::exists(p.quelle + QStringLiteral("/5.pdf")));
    EXPECT_TRUE(z.hinweis().startsWith(protokollText)) << z.hinweis().toStdString();
    // Not even the duplicates folder may be created as long as the book is missing.
    EXPECT_TRUE(QDir(p.zielWurzel).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A set-aside in copy mode leaves the notice standing.
    p.kopieren = true;
    z.setAktiv(p);
    z.aussortieren();
    EXPECT_EQ(status(db, 1), QStringLiteral("aussortiert"));
    EXPECT_TRUE(z.hinweis().startsWith(protokollText));

    // A clear-out replaces it.
    z.dublettenAusraeumen();
    EXPECT_EQ(z.hinweis(), QStringLiteral("1 Dublette wird nicht mitkopiert"));

    // The next such action tries again.
    ASSERT_TRUE(QFile::remove(sperre));
    // A failed creation is not remembered. Copy mode is still on here, which also shows that the
    // book is attempted in that mode and only its failure is tolerated.
    z.aussortieren();
    ASSERT_TRUE(z.laufendesBuch());
    EXPECT_EQ(jsonlDateien(p.protokollOrdner).size(), 1);
}

TEST_F(ZustandTest, ZuruecklegenUndAussortieren)
{
    Profil p = profil(QStringLiteral("A"));
    p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
    const auto db = dbVon(p);
    scan(db, p, 2, QStringLiteral("zwei.pdf"));
    // The last argument places the scan in subfolder 2019 of the source, which the duplicates
    // folder has to reproduce.
    scan(db, p, 4, QStringLiteral("vier.pdf"), "bereit", QStringLiteral("Finanzamt"), QStringLiteral("2019"));
    scan(db, p, 6, QStringLiteral("sechs.pdf"));
    Zustand z;
    z.setAktiv(p);
    // A notice from before (here the failed undo) goes with the document left.
    z.rueckgaengig();
    ASSERT_FALSE(z.hinweis().isEmpty());
    const QString hinweis;

    // Defer: the row leaves the review, no protocol file, no notice.
    z.zuruecklegen();
    // Deferring changes the row alone. No file moves, hence no book and no protocol folder.
    EXPECT_EQ(status(db, 2), QStringLiteral("zurueckgestellt"));
    EXPECT_EQ(aktuelleId(z), 4);
    EXPECT_EQ(z.zaehlwerk().zurueckgestellt, 1);
    EXPECT_EQ(z.zaehlwerk().bereit, 2);
    EXPECT_FALSE(z.laufendesBuch());
    EXPECT_FALSE(QDir(p.protokollOrdner).exists());
    EXPECT_EQ(z.hinweis(), hinweis);

    // Set aside (move mode): into the duplicates folder, mirroring the source.
    z.aussortieren();
    EXPECT_EQ(status(db, 4), QStringLiteral("aussortiert"));
    // The path below the source root is kept: 2019/vier.pdf becomes _Dubletten/2019/vier.pdf, so
    // files of the same name from different folders do not collide.
    EXPECT_TRUE(QFile::exists(p.zielWurzel + QStringLiteral("/_Dubletten/2019/vier.pdf")));
    EXPECT_FALSE(QFile::exists(p.quelle + QStringLiteral("/2019/vier.pdf")));
    EXPECT_EQ(aktuelleId(z), 6);
    EXPECT_EQ(z.zaehlwerk().aussortiert, 1);
    ASSERT_TRUE(z.laufendesBuch());
    // One line, for the set-aside; the deferral before it left none.
    EXPECT_EQ(Protokollbuch::lesen(z.laufendesBuch()->datei()).size(), 1);
    EXPECT_EQ(z.hinweis(), hinweis);

    // A failed set-aside keeps the document under review.
    ASSERT_TRUE(QFile::remove(p.quelle + QStringLiteral("/sechs.pdf")));
    z.aussortieren();
    EXPECT_EQ(z.hinweis(), QStringLiteral("Die Datei liegt nicht mehr am erwarteten Ort"));
    EXPECT_EQ(aktuelleId(z), 6);
}

TEST_F(ZustandTest, HinweisBleibtNichtUnterEinemAnderenDokument)
{
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    for (qint64 id = 1; id <= 4; ++id)
        scan(db, p, id, QStringLiteral("%1.pdf").arg(id));
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 1);
    const QString fehler = QStringLiteral("Es gibt nichts rückgängig zu machen");
    // The steps build on one another, so their order matters: the review goes 1, 1, 2, 1, 2, 3. A
    // notice survives where the document stays the same, as in the first step, and goes where
    // another one takes its place.
    const struct {
        const char* name;
        std::function<void()> schritt;
        qint64 danach;
        QString hinweis;
    } faelle[] = {
        // Paging that stays on the document keeps the notice about it.
        {"zurueck am Anfang", [&] { z.weiter(QStringLiteral("zurueck")); }, 1, fehler},
        {"weiter", [&] { z.weiter(QStringLiteral("weiter")); }, 2, QString()},
        {"zurueck", [&] { z.weiter(QStringLiteral("zurueck")); }, 1, QString()},
        {"zurueckstellen", [&] { z.zuruecklegen(); }, 2, QString()},
        {"aussortieren", [&] { z.aussortieren(); }, 3, QString()},
    };
    for (const auto& f : faelle) {
        // Sets the same notice afresh before each step. That it still fails after the deferral
        // shows that a deferral is nothing the undo could take back.
        z.rueckgaengig(); // fails: nothing (more) to undo
        ASSERT_EQ(z.hinweis(), fehler) << f.name;
        f.schritt();
        EXPECT_EQ(aktuelleId(z), f.danach) << f.name;
        EXPECT_EQ(z.hinweis(), f.hinweis) << f.name;
    }
}

TEST_F(ZustandTest, ZurueckgestellteKommenAmEndeWieder)
{
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    for (qint64 id = 1; id <= 4; ++id)
        scan(db, p, id, QStringLiteral("%1.pdf").arg(id), "bereit", QStringLiteral("Anders AG"));
    Zustand z;
    z.setAktiv(p);
    // Each deferral moves on to the next waiting document, so three of them defer 1, 2 and 3 and
    // leave 4.
    z.zuruecklegen();
    z.zuruecklegen();
    z.zuruecklegen();
    ASSERT_EQ(aktuelleId(z), 4);
    EXPECT_EQ(z.zaehlwerk().zurueckgestellt, 3);

    // The last waiting one decided: the deferred come back, lowest id first;
    // they stay deferred (counted so) until decided.
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    ASSERT_EQ(aktuelleId(z), 1);
    EXPECT_EQ(z.aktuelles()->status, QStringLiteral("zurueckgestellt"));
    // Showing a deferred document does not turn its status back to waiting; the counters still say
    // 0 waiting and 3 deferred.
    EXPECT_EQ(z.zaehlwerk().bereit, 0);
    EXPECT_EQ(z.zaehlwerk().zurueckgestellt, 3);
    // The refresh keeps it; paging goes round the deferred ones.
    z.aktualisieren();
    EXPECT_EQ(aktuelleId(z), 1);
    z.weiter(QStringLiteral("weiter"));
    EXPECT_EQ(aktuelleId(z), 2);
    z.weiter(QStringLiteral("zurueck"));
    EXPECT_EQ(aktuelleId(z), 1);

    // Deferred again, it goes to the end of the round: 2 comes, then 3, then 1.
    z.zuruecklegen();
    EXPECT_EQ(aktuelleId(z), 2);
    z.aussortieren();
    EXPECT_EQ(status(db, 2), QStringLiteral("aussortiert"));
    // The round goes on after the document just decided, so 3 follows 2 although 1, deferred again
    // a moment ago, has the lower id.
    EXPECT_EQ(aktuelleId(z), 3);
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    EXPECT_EQ(status(db, 3), QStringLiteral("erledigt"));
    EXPECT_EQ(aktuelleId(z), 1);

    // A newly waiting document comes before the deferred ones at the next step.
    scan(db, p, 5, QStringLiteral("5.pdf"), "bereit", QStringLiteral("Anders AG"));
    z.aktualisieren();
    // The refresh does not replace a deferred document under review just because a waiting one has
    // appeared; the preference takes effect with the next step.
    EXPECT_EQ(aktuelleId(z), 1);
    z.zuruecklegen();
    EXPECT_EQ(aktuelleId(z), 5);

    // None of either left: no document.
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    // 5 was the last waiting document, so the deferred 1 returns once more. Accepting it empties
    // the deferred counter as well.
    ASSERT_EQ(aktuelleId(z), 1);
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    EXPECT_FALSE(z.aktuelles());
    EXPECT_EQ(z.zaehlwerk().zurueckgestellt, 0);
}

TEST_F(ZustandTest, RueckgaengigUndWeiter)
{
    Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    scan(db, p, 3, QStringLiteral("drei.pdf"), "bereit", QStringLiteral("Anders AG"));
    scan(db, p, 5, QStringLiteral("fuenf.pdf"), "bereit", QStringLiteral("Anders AG"));
    scan(db, p, 8, QStringLiteral("acht.pdf"), "bereit", QStringLiteral("Anders AG"));
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 3);

    // Stepping, with the wrap to the lowest id.
    const struct {
        const char* richtung;
        qint64 danach;
    } schritte[] = {{"weiter", 5}, {"weiter", 8}, {"weiter", 3}, {"zurueck", 3}, {"", 3}, {"weiter", 5},
                    {"zurueck", 3}};
    for (const auto& s : schritte) {
        z.weiter(QString::fromUtf8(s.richtung));
        EXPECT_EQ(aktuelleId(z), s.danach) << s.richtung;
    }

    // partnerZeigen: kept for an edited copy of the same document, dropped
    // for another one.
    z.setPartnerZeigen(true);
    // What decides is the id: the edited copy differs in its title and still counts as the same
    // document.
    Dokument bearbeitet = *z.aktuelles();
    bearbeitet.titel = QStringLiteral("bearbeitet");
    z.setAktuelles(bearbeitet);
    EXPECT_TRUE(z.partnerZeigen());
    z.weiter(QStringLiteral("weiter"));
    EXPECT_FALSE(z.partnerZeigen());

    // Undo with nothing to undo.
    z.rueckgaengig();
    EXPECT_EQ(z.hinweis(), QStringLiteral("Es gibt nichts rückgängig zu machen"));
    EXPECT_EQ(aktuelleId(z), 5);

    // Undo after an accept: the document is back under review.
    z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Anders AG")));
    z.uebernehmen();
    ASSERT_EQ(status(db, 5), QStringLiteral("erledigt"));
    // The accept may have left the notice empty. Setting one here makes it visible that a
    // successful undo clears it.
    z.gelerntVergessen(QStringLiteral("x")); // some notice
    z.rueckgaengig();
    // After the accept the review had moved on to another document; the undo brings back the one
    // it restored, not the lowest waiting one.
    EXPECT_EQ(aktuelleId(z), 5);
    EXPECT_EQ(z.aktuelles()->status, QStringLiteral("bereit"));
    EXPECT_EQ(z.hinweis(), QString());
    EXPECT_EQ(z.zaehlwerk().bereit, 3);
    EXPECT_EQ(z.zaehlwerk().erledigt, 0);
    EXPECT_TRUE(QFile::exists(p.quelle + QStringLiteral("/fuenf.pdf")));

    // Nothing waits: no document.
    db->ausfuehren(QStringLiteral("UPDATE dokumente SET status='erledigt'"));
    z.weiter(QStringLiteral("weiter"));
    EXPECT_FALSE(z.aktuelles());
}

TEST_F(ZustandTest, DublettenAusraeumen)
{
    Profil p = profil(QStringLiteral("A"));
    p.ausnahmen = {QStringLiteral("Alt")};
    // Of five duplicates three can be moved: 11, 12 and 13. Document 14 falls under the exclusion
    // for "Alt" and 15 has no file, while 16 is no duplicate and merely waits.
    const auto db = dbVon(p);
    scan(db, p, 11, QStringLiteral("a.pdf"), "dublette");
    scan(db, p, 12, QStringLiteral("b.pdf"), "dublette", QStringLiteral("Finanzamt"), QStringLiteral("2020"));
    scan(db, p, 13, QStringLiteral("c.pdf"), "dublette");
    scan(db, p, 14, QStringLiteral("d.pdf"), "dublette", QStringLiteral("Finanzamt"), QStringLiteral("Alt"));
    zeile(db, 15, "dublette"); // its file is gone: fails
    scan(db, p, 16, QStringLiteral("e.pdf"), "bereit");
    Zustand z;
    z.setAktiv(p);
    // The mark on 14 is set in the background. Clearing out before that has finished could move a
    // document the rules want left alone.
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    ASSERT_EQ(z.ausgenommen(), 1);
    z.dublettenAusraeumen();
    // The one that failed is named.
    EXPECT_EQ(z.hinweis(), QStringLiteral("3 Dubletten nach _Dubletten verschoben. Die Datei liegt nicht mehr am erwarteten Ort"));
    EXPECT_EQ(status(db, 11), QStringLiteral("aussortiert"));
    EXPECT_EQ(status(db, 14), QStringLiteral("dublette"));
    // The missing file is recorded in the row, so the next clear-out does not try this document
    // again as a duplicate.
    EXPECT_EQ(status(db, 15), QStringLiteral("fehlt"));
    EXPECT_TRUE(QFile::exists(p.zielWurzel + QStringLiteral("/_Dubletten/2020/b.pdf")));
    EXPECT_EQ(z.zaehlwerk().aussortiert, 3);
    ASSERT_TRUE(z.laufendesBuch());
    // Movements that took place are logged; the failed one has no line.
    EXPECT_EQ(Protokollbuch::lesen(z.laufendesBuch()->datei()).size(), 3);
    EXPECT_EQ(aktuelleId(z), 16);

    // Copy mode: only marked.
    Profil k = profil(QStringLiteral("K"));
    k.kopieren = true;
    const auto dbK = dbVon(k);
    scan(dbK, k, 1, QStringLiteral("a.pdf"), "dublette");
    scan(dbK, k, 2, QStringLiteral("b.pdf"), "dublette");
    z.setAktiv(k);
    z.dublettenAusraeumen();
    EXPECT_EQ(z.hinweis(), QStringLiteral("2 Dubletten werden nicht mitkopiert"));
    EXPECT_TRUE(QFile::exists(k.quelle + QStringLiteral("/a.pdf")));
    EXPECT_EQ(status(dbK, 2), QStringLiteral("aussortiert"));
    // The first call has already marked both, so a repeat finds nothing. The count 0 takes the
    // plural form and is reported rather than passed over.
    z.dublettenAusraeumen();
    EXPECT_EQ(z.hinweis(), QStringLiteral("0 Dubletten werden nicht mitkopiert"));
}

TEST_F(ZustandTest, GelerntesVergessen)
{
    const Profil p = profil(QStringLiteral("A"));
    const auto db = dbVon(p);
    // Two learned entries, and below two name pairs, so that each call can be seen to remove the
    // entry of its key and leave the other.
    db->ausfuehren(QStringLiteral("INSERT INTO gelernt (schluessel, anzeige, zweig, ablage, rubrik, anzahl) "
                                  "VALUES ('stadtwerke','Stadtwerke','Privat','Jahresablage','Strom',2), "
                                  "('finanzamt','Finanzamt','Privat','Jahresablage','Steuer',1)"));
    db->ausfuehren(QStringLiteral("INSERT INTO namen (von, nach, anzahl) VALUES ('stadtwrke','Stadtwerke',1), "
                                  "('finanzamtt','Finanzamt',1)"));
    Zustand z;
    z.setAktiv(p);
    z.gelerntVergessen(QStringLiteral("stadtwerke"));
    EXPECT_EQ(z.hinweis(), QStringLiteral("Gelernte Zuordnung verworfen"));
    Lernspeicher lern(db);
    ASSERT_EQ(lern.alle().size(), 1);
    EXPECT_EQ(lern.alle().front().schluessel, QStringLiteral("finanzamt"));

    z.gleichungVergessen(QStringLiteral("finanzamtt"));
    EXPECT_EQ(z.hinweis(), QStringLiteral("Namensgleichung verworfen"));
    ASSERT_EQ(lern.gleichungen().size(), 1);
    EXPECT_EQ(lern.gleichungen().front().von, QStringLiteral("stadtwrke"));

    // An unknown key still sets the notice.
    z.rueckgaengig();
    // The result says whether the database could be written, not whether an entry was found.
    EXPECT_TRUE(z.gelerntVergessen(QStringLiteral("unbekannt")));
    EXPECT_EQ(z.hinweis(), QStringLiteral("Gelernte Zuordnung verworfen"));

    // Another process holds the write lock: nothing is forgotten, and the
    // notice says why instead of claiming it.
    ASSERT_EQ(z.db()->ausfuehren(QStringLiteral("PRAGMA busy_timeout=50")), 0);
    ASSERT_EQ(db->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0);
    // The text stops inside the bracket on purpose: it is compared as a beginning, and the reason
    // for code 5 may be followed by more.
    const QString besetzt = QStringLiteral("Die Datenbank lässt sich nicht schreiben (") + Datenbank::grund(5);
    // This key does exist, so the false result comes from the lock alone. After the rollback both
    // remaining entries are still there.
    EXPECT_FALSE(z.gelerntVergessen(QStringLiteral("finanzamt")));
    EXPECT_TRUE(z.hinweis().startsWith(besetzt)) << z.hinweis().toStdString();
    EXPECT_FALSE(z.gleichungVergessen(QStringLiteral("stadtwrke")));
    EXPECT_TRUE(z.hinweis().startsWith(besetzt)) << z.hinweis().toStdString();
    ASSERT_EQ(db->ausfuehren(QStringLiteral("ROLLBACK")), 0);
    EXPECT_EQ(lern.alle().size(), 1);
    EXPECT_EQ(lern.gleichungen().size(), 1);
}


// ---------------------------------------------------------------------------
// Protocol sessions

class ZustandSitzungTest : public ZustandTest {
protected:
    // A session of `anzahl` accepted documents (ids 1..anzahl, the files in
    // folder "Sub" of the source); returns the protocol file.
    QString sitzung(Zustand& z, Profil& p, qint64 anzahl)
    {
        // The profile is handed out through the parameter because the tests go on with its folders
        // and database.
        p = profil(QStringLiteral("A"));
        p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
        const auto db = dbVon(p);
        for (qint64 id = 1; id <= anzahl; ++id)
            scan(db, p, id, QStringLiteral("%1.pdf").arg(id), "bereit", QString(), QStringLiteral("Sub"));
        z.setAktiv(p);
        for (qint64 id = 1; id <= anzahl; ++id) {
            // A helper with a return value cannot use the fatal ASSERT macros, which need a void
            // function. The failure is recorded here, and the loop then leaves before an empty
            // document is dereferenced.
            EXPECT_EQ(aktuelleId(z), id);
            if (!z.aktuelles())
                break;
            // Each document gets a name of its own, "Amt 1", "Amt 2" and so on, so the accepted
            // documents do not share one.
            z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Amt %1").arg(id)));
            z.uebernehmen();
        }
        EXPECT_TRUE(z.laufendesBuch());
        return z.laufendesBuch() ? z.laufendesBuch()->datei() : QString();
    }
};

TEST_F(ZustandSitzungTest, ProtokollWaehlen)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 2);
    QSignalSpy dateiSpy(&z, &Zustand::protokollDateiGeaendert);
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(datei));
    ASSERT_TRUE(z.protokollKopf());
    EXPECT_EQ(z.protokollKopf()->profil, QStringLiteral("A"));
    ASSERT_EQ(z.protokollZeilen().size(), 2);
    EXPECT_EQ(z.protokollZeilen()[0].dokument, 1);
    EXPECT_EQ(z.protokollZeilen()[1].dokument, 2);
    // Choosing the file reports once; the end of the background reading does not report the file a
    // second time.
    EXPECT_EQ(dateiSpy.size(), 1);

    // A file that is no protocol: no header, no lines, no notice.
    const QString hinweis = z.hinweis();
    const QString fremd = dir.filePath(QStringLiteral("notiz.txt"));
    ASSERT_TRUE(testhilfe::schreiben(fremd, "Einkaufsliste\n"));
    // The choice is kept even though the content is unusable, so the display can name the file
    // while showing neither header nor lines.
    z.protokollWaehlen(fremd);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(fremd));
    EXPECT_FALSE(z.protokollKopf());
    EXPECT_TRUE(z.protokollZeilen().isEmpty());
    EXPECT_EQ(z.hinweis(), hinweis);

    // Clearing the choice.
    z.protokollWaehlen(datei);
    // Follows the first choice without a wait. The reading started for it may finish late, and its
    // header and lines must not appear under an empty choice.
    z.protokollWaehlen(std::nullopt);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_FALSE(z.protokollDatei());
    EXPECT_FALSE(z.protokollKopf());
    EXPECT_TRUE(z.protokollZeilen().isEmpty());

    // From the file chooser, with its texts; cancelling changes nothing.
    auto waehler = std::make_shared<testhilfe::FakeWaehler>();
    // Set on the class and not on z, so it applies to each Zustand in the process.
    Zustand::waehlerSetzen(waehler);
    z.protokollDateiWaehlen();
    ASSERT_EQ(waehler->fragen.size(), 1);
    EXPECT_EQ(waehler->fragen[0].art, QStringLiteral("datei"));
    EXPECT_EQ(waehler->fragen[0].nachricht, QStringLiteral("Protokolldatei einer früheren Sitzung wählen"));
    EXPECT_EQ(waehler->fragen[0].knopf, QStringLiteral("Öffnen"));
    EXPECT_EQ(waehler->fragen[0].start, p.protokollOrdner);
    // The chooser has no answer prepared, which counts as cancelling: the previous choice, here
    // none, is kept.
    EXPECT_FALSE(z.protokollDatei());
    // With the default log folder the chooser opens where the logs are
    // written, below the target root.
    Profil standard = p;
    standard.protokollOrdner.clear();
    // The copy shares its id with p, so this changes the folder settings without opening the
    // database again.
    z.setAktiv(standard);
    z.protokollDateiWaehlen();
    ASSERT_EQ(waehler->fragen.size(), 2);
    EXPECT_EQ(waehler->fragen[1].start, QDir(p.zielWurzel).filePath(QStringLiteral("_Protokolle")));
    z.setAktiv(p);
    waehler->antwort = datei;
    z.protokollDateiWaehlen();
    // The chosen file is published at once; its lines arrive later, hence the wait before they are
    // counted.
    EXPECT_EQ(z.protokollDatei(), std::optional<QString>(datei));
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_EQ(z.protokollZeilen().size(), 2);
}

TEST_F(ZustandSitzungTest, SitzungZurueckdrehen)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 5);
    const auto db = dbVon(p);
    // Read before the rollback, because the target paths are needed to make one of them disappear.
    const QList<Protokollzeile> zeilen = Protokollbuch::lesen(datei);
    ASSERT_EQ(zeilen.size(), 5);

    // Nothing chosen: nothing happens.
    z.protokollZurueckdrehen();
    EXPECT_FALSE(z.rueckbauLaeuft());
    EXPECT_EQ(z.rueckbauMeldung(), QString());

    z.rueckgaengig();                       // the newest movement (document 5) undone one step
    // Prepares the result: document 5 is already back and document 1 has no file to bring back, so
    // both are skipped. That leaves 2, 3 and 4, hence 3 returned and 2 skipped.
    ASSERT_TRUE(QFile::remove(zeilen[0].nach)); // document 1's filed file is gone
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));

    QSignalSpy ende(&z, &Zustand::rueckbauBeendet);
    z.protokollZurueckdrehen();
    // The running flag and its text are set within the call, which is what lets the second call be
    // recognised and ignored.
    EXPECT_TRUE(z.rueckbauLaeuft());
    EXPECT_EQ(z.rueckbauMeldung(), QStringLiteral("Wird zurückgedreht"));
    z.protokollZurueckdrehen(); // a second start while one runs is ignored
    ASSERT_TRUE(ende.wait(10000));
    // Waits past the first end signal, so that a second run started by mistake would still be
    // counted in the next check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(ende.size(), 1);
    EXPECT_FALSE(z.rueckbauLaeuft());
    EXPECT_EQ(z.rueckbauMeldung(), QStringLiteral("3 zurückgeholt, 2 übersprungen"));
    EXPECT_FALSE(z.rueckbauFehler()); // skipped movements are no failures
    for (qint64 id : {2, 3, 4, 5}) {
        EXPECT_EQ(status(db, id), QStringLiteral("bereit")) << id;
        EXPECT_TRUE(QFile::exists(p.quelle + QStringLiteral("/Sub/%1.pdf").arg(id))) << id;
    }
    // A skipped document keeps its row: without its file, marking it as waiting would promise
    // something that is not there.
    EXPECT_EQ(status(db, 1), QStringLiteral("erledigt"));
    EXPECT_EQ(z.zaehlwerk().bereit, 4); // refreshed
    // The displayed lines are the record of the session and stay complete; what has come back
    // shows in the rows and counters.
    EXPECT_EQ(z.protokollZeilen().size(), 5); // not reread

    // Choosing a file clears the message.
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_EQ(z.rueckbauMeldung(), QString());
}

TEST_F(ZustandSitzungTest, ZurueckdrehenZaehltFehler)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 2);
    // The old place cannot be made again: a file where its folder was.
    ASSERT_TRUE(QDir(p.quelle + QStringLiteral("/Sub")).removeRecursively());
    ASSERT_TRUE(testhilfe::schreiben(p.quelle + QStringLiteral("/Sub"), "kein Ordner"));
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    QSignalSpy ende(&z, &Zustand::rueckbauBeendet);
    z.protokollZurueckdrehen();
    ASSERT_TRUE(ende.wait(10000));
    // Parts with a count of zero are left out, except for the returned ones: no skipped movements
    // are mentioned here, and no failures in the message of the previous test.
    EXPECT_EQ(z.rueckbauMeldung(), QStringLiteral("0 zurückgeholt, 2 Fehler"));
    EXPECT_EQ(status(dbVon(p), 1), QStringLiteral("erledigt"));
    EXPECT_TRUE(z.rueckbauFehler());

    // The flag goes with its message: a new rollback and a new choice clear it.
    z.protokollZurueckdrehen();
    // Checked before the wait: the flag falls at the start of the new run and not at its end, so
    // an old failure is not shown beside the text of a running rollback.
    EXPECT_FALSE(z.rueckbauFehler());
    ASSERT_TRUE(ende.wait(10000));
    EXPECT_TRUE(z.rueckbauFehler());
    z.protokollWaehlen(datei);
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    EXPECT_FALSE(z.rueckbauFehler());
}

// A protocol of other folders, chosen by hand: refused as a whole, with a
// notice of its own marked as a failure; nothing moves.
TEST_F(ZustandSitzungTest, FremdesProtokollWirdAbgelehnt)
{
    Zustand z;
    Profil p;
    const QString datei = sitzung(z, p, 2);
    const QList<Protokollzeile> zeilen = Protokollbuch::lesen(datei);
    ASSERT_EQ(zeilen.size(), 2);
    // The same lines under a header naming "/" as source and target.
    QByteArray inhalt = testhilfe::lesen(datei);
    // The header is the first line. The remainder is taken from the line break on, so the
    // movements are carried over byte for byte; the compact JSON form keeps the new header on one
    // line.
    const qsizetype ende = inhalt.indexOf('\n');
    QJsonObject kopf = QJsonDocument::fromJson(inhalt.left(ende)).object();
    // Every absolute path lies below "/", so the lines would agree with their own header.
    // Comparing the header's folders with those of the active profile is what exposes this
    // protocol.
    kopf.insert(QStringLiteral("quelle"), QStringLiteral("/"));
    kopf.insert(QStringLiteral("ziel"), QStringLiteral("/"));
    const QString fremd = dir.filePath(QStringLiteral("fremd.jsonl"));
    ASSERT_TRUE(testhilfe::schreiben(fremd, QJsonDocument(kopf).toJson(QJsonDocument::Compact) + inhalt.mid(ende)));

    z.protokollWaehlen(fremd);
    QSignalSpy fertig(&z, &Zustand::rueckbauBeendet);
    // Started without waiting for the file to be read for display; the refusal has to come in
    // either case, and through the usual end signal.
    z.protokollZurueckdrehen();
    ASSERT_TRUE(fertig.wait(10000));
    EXPECT_EQ(z.rueckbauMeldung(),
              QStringLiteral("Dieses Protokoll nennt andere Ordner als das aktive Profil. Es wurde nichts zurückgedreht."));
    EXPECT_TRUE(z.rueckbauFehler());
    for (const Protokollzeile& b : zeilen) {
        EXPECT_TRUE(QFile::exists(b.nach));
        EXPECT_EQ(status(dbVon(p), b.dokument), QStringLiteral("erledigt"));
    }
}

// ---------------------------------------------------------------------------
// Model server

TEST_F(ZustandTest, ModellPruefen)
{
    // A name without a tag is met by the same name or by the one with ":latest". A name with a tag
    // has to match exactly, so "llama3:8b" is not met by "llama3". Shared beginnings such as
    // "llama3.1" or "llama3x" do not count.
    const struct {
        const char* modell;
        QStringList namen;
        bool bereit;
    } faelle[] = {
        {"llama3", {QStringLiteral("mistral:7b"), QStringLiteral("llama3:latest")}, true},
        {"llama3", {QStringLiteral("llama3")}, true},
        {"llama3:8b", {QStringLiteral("llama3")}, false},
        {"llama3", {QStringLiteral("llama3.1:latest"), QStringLiteral("llama3x")}, false},
        {"llama3", {}, false},
    };
    FakeOllama server;
    Zustand z;
    z.fuerTestsOllamaBasis(server.basis());
    Profil p = profil(QStringLiteral("A"));
    z.setAktiv(p);
    for (const auto& f : faelle) {
        server.setzen("GET", "/api/tags", FakeOllama::marken(f.namen));
        p.modell = QString::fromUtf8(f.modell);
        z.setAktiv(p);
        // A new spy per case, created before the check starts, so that its signal cannot be
        // missed.
        QSignalSpy geprueft(&z, &Zustand::modellGeprueft);
        z.modellPruefen();
        ASSERT_TRUE(geprueft.wait(10000));
        EXPECT_EQ(z.modellBereit(), f.bereit) << f.modell;
        EXPECT_EQ(z.modellMeldung(), f.bereit ? QStringLiteral("Sprachmodell %1 einsatzbereit").arg(p.modell)
                                              : QStringLiteral("Das Modell %1 fehlt noch").arg(p.modell));
    }
    // Only the loopback address given was asked.
    for (const auto& anfrage : server.anfragen())
        EXPECT_TRUE(anfrage.pfad == "/api/version" || anfrage.pfad == "/api/tags") << anfrage.pfad.toStdString();

    // Without an active profile: nothing.
    Zustand ohne;
    ohne.fuerTestsOllamaBasis(server.basis());
    // Clears the requests of the cases above, so an empty list afterwards proves that neither call
    // without a profile reached the server.
    server.anfragenLeeren();
    ohne.modellPruefen();
    ohne.modellLaden();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.anfragen().isEmpty());
    EXPECT_EQ(ohne.modellMeldung(), QString());
}

TEST_F(ZustandTest, ModellLaden)
{
    FakeOllama server;
    Zustand z;
    z.fuerTestsOllamaBasis(server.basis());
    z.setAktiv(profil(QStringLiteral("A")));
    QStringList meldungen;
    // Collects the text at the time of each change; reading the property at the end would show the
    // last one alone.
    QObject::connect(&z, &Zustand::modellMeldungGeaendert, &z, [&] { meldungen.push_back(z.modellMeldung()); });

    // The server breaks off: the lines so far, then the failure text.
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n",
                                     "{\"status\":\"downloading\",\"total\":200,\"completed\":101}\n"},
                                    20, FakeOllama::Ende::Abbrechen));
    QSignalSpy geladen(&z, &Zustand::modellGeladen);
    z.modellLaden();
    // The first text is set within the call itself, before the server has answered.
    EXPECT_EQ(z.modellMeldung(), QStringLiteral("Modell wird geladen"));
    ASSERT_TRUE(geladen.wait(10000));
    ASSERT_EQ(meldungen.size(), 4) << meldungen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(meldungen[0], QStringLiteral("Modell wird geladen"));
    EXPECT_EQ(meldungen[1], QStringLiteral("pulling manifest"));
    // 101 of 200 is 50.5 percent, and the text says 50: the share is cut off, not rounded up.
    EXPECT_EQ(meldungen[2], QStringLiteral("downloading 50 Prozent"));
    EXPECT_TRUE(meldungen[3].startsWith(QStringLiteral("Laden fehlgeschlagen: "))) << meldungen[3].toStdString();
    // The prefix alone would not help the user, so some reason has to follow it.
    EXPECT_GT(meldungen[3].size(), QStringLiteral("Laden fehlgeschlagen: ").size());
    EXPECT_TRUE(z.modellBereit()); // unchanged

    // A stream the server ends with its reason: the reason is shown.
    meldungen.clear();
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n", "{\"error\":\"file does not exist\"}\n"}));
    // The server now lacks the wanted model, so a check after the failed download would answer
    // that it is missing. The expected texts end with the server's own reason instead.
    server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("mistral:latest")}));
    z.modellLaden();
    ASSERT_TRUE(geladen.wait(10000));
    EXPECT_EQ(meldungen, QStringList({QStringLiteral("Modell wird geladen"), QStringLiteral("pulling manifest"),
                                      QStringLiteral("Laden fehlgeschlagen: Modellserver: file does not exist")}));

    // A stream that ends without the model and without a reason: the check
    // that follows decides.
    meldungen.clear();
    server.setzen("POST", "/api/pull", FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n"}));
    z.modellLaden();
    ASSERT_TRUE(geladen.wait(10000));
    EXPECT_EQ(meldungen, QStringList({QStringLiteral("Modell wird geladen"), QStringLiteral("pulling manifest"),
                                      QStringLiteral("Das Modell llama3 fehlt noch")}));
    // An ended stream does not count as success by itself: the list of models afterwards decides,
    // and it does not contain llama3.
    EXPECT_FALSE(z.modellBereit());

    // A successful download makes the model ready.
    server.setzen("POST", "/api/pull", FakeOllama::strom({"{\"status\":\"success\"}\n"}));
    server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("llama3:latest")}));
    z.modellLaden();
    ASSERT_TRUE(geladen.wait(10000));
    EXPECT_TRUE(z.modellBereit());
    EXPECT_EQ(z.modellMeldung(), QStringLiteral("Sprachmodell llama3 einsatzbereit"));
}

// The check after a download is that of the profile active when it ends: a
// profile chosen meanwhile must not count as ready by another one's model.
TEST_F(ZustandTest, NachDemLadenZaehltDasAktiveProfil)
{
    FakeOllama server;
    // The pause between the pieces keeps the download running while the profile is changed below.
    server.setzen("POST", "/api/pull",
                  FakeOllama::strom({"{\"status\":\"pulling manifest\"}\n", "{\"status\":\"success\"}\n"}, 300));
    server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("llama3:latest")}));
    Zustand z;
    z.fuerTestsOllamaBasis(server.basis());
    z.setAktiv(profil(QStringLiteral("A"))); // llama3, the model being fetched
    Profil b = profil(QStringLiteral("B"));
    b.modell = QStringLiteral("mistral");
    QSignalSpy geladen(&z, &Zustand::modellGeladen);
    z.modellLaden();
    z.setAktiv(b);
    ASSERT_TRUE(geladen.wait(10000));
    // The server has llama3, which would satisfy profile A. A check with the name remembered from
    // the start of the download would therefore wrongly report B as ready.
    EXPECT_FALSE(z.modellBereit());
    EXPECT_EQ(z.modellMeldung(), QStringLiteral("Das Modell mistral fehlt noch"));
}

// ---------------------------------------------------------------------------
// Choosers and the analysis

TEST_F(ZustandTest, OrdnerWaehlen)
{
    EXPECT_FALSE(Zustand::ordnerWaehlen(QStringLiteral("Herkunft wählen"))); // no chooser
    auto waehler = std::make_shared<testhilfe::FakeWaehler>();
    Zustand::waehlerSetzen(waehler);
    // A chooser is set now but has no answer prepared, so the result is the same as for a
    // cancelled dialog.
    EXPECT_FALSE(Zustand::ordnerWaehlen(QStringLiteral("Herkunft wählen")));
    waehler->antwort = dir.path();
    EXPECT_EQ(Zustand::ordnerWaehlen(QStringLiteral("Ziel wählen")), std::optional<QString>(dir.path()));
    // Two questions for three calls: the first call came before a chooser was set and asked
    // nobody.
    ASSERT_EQ(waehler->fragen.size(), 2);
    EXPECT_EQ(waehler->fragen[1].art, QStringLiteral("ordner"));
    EXPECT_EQ(waehler->fragen[1].nachricht, QStringLiteral("Ziel wählen"));
    EXPECT_EQ(waehler->fragen[1].knopf, QStringLiteral("Auswählen"));
}

TEST_F(ZustandTest, AnalyseStartetMitDemAktivenProfil)
{
    FakeOllama server;
    Profil p = profil(QStringLiteral("A"));
    Zustand z;
    z.fuerTestsOllamaBasis(server.basis());
    z.setAktiv(p);
    // Damaged on purpose: the file carries a PDF header and no usable content, so it yields no
    // text and the run must cope with that.
    ASSERT_TRUE(testhilfe::schreiben(p.quelle + QStringLiteral("/scan.pdf"), "%PDF-1.4 kaputt"));
    p.eigentuemer = QStringLiteral("Erika Muster"); // edited, not saved
    z.setAktiv(p);
    Analyse* analyse = z.analyse();
    ASSERT_NE(analyse, nullptr);
    // Makes sure the analysis still has the old owner, so the match after the start can only come
    // from analyseStarten handing over the active profile.
    ASSERT_NE(analyse->profil().eigentuemer, p.eigentuemer);
    z.analyseStarten();
    EXPECT_TRUE(analyse->laeuft());
    EXPECT_EQ(analyse->profil().eigentuemer, QStringLiteral("Erika Muster"));
    ASSERT_TRUE(warten([&] { return !analyse->laeuft(); }, 60000));
    // Refreshes explicitly before counting, so the check reads the state of the database after the
    // run and does not depend on updates during it.
    z.aktualisieren();
    EXPECT_EQ(z.zaehlwerk().bereit, 1); // recorded and classified (without text)
}

} // namespace
