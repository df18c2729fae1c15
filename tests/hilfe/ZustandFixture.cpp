/*
 * Prepares the surroundings of a test and supplies its profiles and document rows. SetUp clears
 * what an earlier test left in the program folder, while TearDown lets background work and its
 * events finish before the fixture's members go. The profile helper returns an unsaved value, so a
 * test must store it itself where the list matters. Rows then go into the database file derived
 * from the profile's id, which the Zustand opens too.
 */
#include "hilfe/ZustandFixture.h"

#include "archive/Einstellungen.h"
#include "archive/Text.h"
#include "hilfe/TestHilfe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

namespace testhilfe {

// The query has to name its result column "wert", as status() does with "SELECT status wert"; rows
// after the first are ignored.
QString gelesenerText(const std::shared_ptr<Datenbank>& db, const QString& sql, const Datenbank::Werte& werte)
{
    const auto zeilen = db->abfragen(sql, werte);
    return zeilen.empty() ? QStringLiteral("(keine Zeile)") : zeilen.front().text(QStringLiteral("wert"));
}

void ZustandFixture::SetUp()
{
    // Every test starts with an empty program folder and no stored split.
    QDir programm(Profilspeicher::ordner());
    for (const QString& name : programm.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name == u"Sprachen")
            continue;
        // A link to a folder is removed as a link by the else branch, so the contents of its
        // target stay.
        QFileInfo info(programm.filePath(name));
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    Einstellungen::entfernen(Einstellungen::Schluessel::teilung);
    Zustand::waehlerSetzen(nullptr);
}

// Pool tasks finish first, then the events they queued are handled; in the other order those
// events would still be waiting when the test ends.
void ZustandFixture::TearDown()
{
    Zustand::waehlerSetzen(nullptr);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

Profil ZustandFixture::profil(const QString& name)
{
    Profil p;
    p.name = name;
    p.quelle = dir.filePath(name + QStringLiteral("/Scans"));
    p.zielWurzel = dir.filePath(name + QStringLiteral("/Archiv"));
    p.zweige = {Zweig{QStringLiteral("Privat"),
                      {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Steuer")}}}}};
    p.modell = QStringLiteral("llama3");
    QDir().mkpath(p.quelle);
    return p;
}

QString ZustandFixture::dbPfad(const Profil& p)
{
    return QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db"));
}

std::shared_ptr<Datenbank> ZustandFixture::dbVon(const Profil& p) { return Datenbank::oeffnen(dbPfad(p)); }

// With unter "2019" and name "a.pdf" the file is Scans/2019/a.pdf and alt_ordner is "2019". The
// row holds the NFC spelling of the path, whatever form the caller's name has.
void ZustandFixture::scan(const std::shared_ptr<Datenbank>& db, const Profil& p, qint64 id, const QString& name,
                          const char* status, const QString& gegenueber, const QString& unter)
{
    const QString ordner = unter.isEmpty() ? p.quelle : p.quelle + QLatin1Char('/') + unter;
    const QString pfad = ordner + QLatin1Char('/') + name;
    EXPECT_TRUE(schreiben(pfad, "PDF " + name.toUtf8()));
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, gegenueber) "
                                  "VALUES (?,?,?,?,?,?)"),
                   {id, Text::nfc(pfad), Text::nfc(name), unter, status, gegenueber});
}

void ZustandFixture::zeile(const std::shared_ptr<Datenbank>& db, qint64 id, const char* status, int ausgenommen,
                           const QString& unter)
{
    db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, ausgenommen) "
                                  "VALUES (?,?,?,?,?,?)"),
                   {id, QStringLiteral("/nirgends/%1.pdf").arg(id), QStringLiteral("%1.pdf").arg(id), unter, status,
                    ausgenommen});
}

QString ZustandFixture::status(const std::shared_ptr<Datenbank>& db, qint64 id)
{
    return gelesenerText(db, QStringLiteral("SELECT status wert FROM dokumente WHERE id=?"), {id});
}

// Branch, filing kind and category match the one branch that profil() builds, and the year matches
// the date.
Dokument ZustandFixture::geprueft(Dokument d, const QString& gegenueber)
{
    d.datum = QStringLiteral("2019-03-15");
    d.gegenueber = gegenueber;
    d.titel = QStringLiteral("Bescheid");
    d.zweig = QStringLiteral("Privat");
    d.ablage = QStringLiteral("Jahresablage");
    d.rubrik = QStringLiteral("Steuer");
    d.jahr = QStringLiteral("2019");
    return d;
}

bool ZustandFixture::warten(const std::function<bool()>& bedingung, int ms) { return QTest::qWaitFor(bedingung, ms); }

} // namespace testhilfe
