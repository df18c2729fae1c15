/*
 * Tests the protocol book, which records filed documents line by line in a JSON Lines file, and
 * the rollback that reads such a file and puts the documents back. ProtokollTest gives each test a
 * temporary folder and writes protocol files by hand; RueckdrehTest adds a database in that
 * folder. A rollback test places files, inserts the rows that record them, writes the protocol and
 * calls zurueckdrehen. It then compares the returned counts with what really happened to the
 * files, the rows and the Trash. The order matters: files and rows have to be in place before the
 * rollback runs, and the Trash count is taken before it.
 */
#include "archive/Protokoll.h"
#include "archive/Text.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <iterator>
#include <thread>

#include <cerrno>

#include <unistd.h>

namespace {

// Compact output keeps the object on one line, which the format needs because a line feed ends a
// record. The line feed itself is left to the callers, so that a test can also leave it out or
// place it elsewhere.
QString zeileJson(const Protokollzeile& z)
{
    return QString::fromUtf8(QJsonDocument(z.json()).toJson(QJsonDocument::Compact));
}

// The time and the action are fixed, so two calls with the same arguments give equal lines, and a
// table row written by protokoll() carries the same time as the line in the file. altStatus is the
// status the rollback is expected to write back to the document's row.
Protokollzeile bewegung(qint64 dokument, const QString& von, const QString& nach, bool kopiert,
                        const QString& altStatus = QStringLiteral("bereit"))
{
    Protokollzeile z;
    z.zeit = QStringLiteral("2026-03-01T08:15:00Z");
    z.aktion = QStringLiteral("einsortiert");
    z.dokument = dokument;
    z.von = von;
    z.nach = nach;
    z.altStatus = altStatus;
    z.kopiert = kopiert;
    return z;
}

qsizetype imPapierkorb()
{
    // The folder depends on the environment alone and not on the fixture's temporary folder, so
    // its content outlives a single test. Callers therefore compare a count taken before with one
    // taken after, not with a fixed number. Hidden entries are included so that trashed dot files
    // count too. A folder that does not exist yet gives 0.
    return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        .size();
}

class ProtokollTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees the files of another. The
    // folder and its content are removed when the fixture is destroyed.
    QTemporaryDir dir;
    // The path is only joined, neither created nor cleaned: a ".." in the argument stays in the
    // result. The tests on climbing out of a folder depend on that.
    QString pfad(const QString& relativ) const { return dir.filePath(relativ); }

    // A protocol file written by hand: a header and the given lines.
    // A protocol file of a session with the source folder q and the target
    // root z in the temporary folder.
    QString datei(const QList<Protokollzeile>& zeilen, const QString& name = QStringLiteral("p.jsonl"))
    {
        Protokollkopf k;
        k.quelle = pfad(QStringLiteral("q"));
        k.ziel = pfad(QStringLiteral("z"));
        // The header has to be the first line, since kopf() does not accept one further down.
        // QJsonDocument leaves slashes unescaped, unlike the lines the book writes itself, so
        // these files also show that the reader takes both spellings.
        QByteArray inhalt = QJsonDocument(k.json()).toJson(QJsonDocument::Compact) + '\n';
        for (const auto& z : zeilen)
            inhalt += zeileJson(z).toUtf8() + '\n';
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns a string. A failed write is still reported, but the test goes
        // on.
        EXPECT_TRUE(testhilfe::schreiben(pfad(name), inhalt));
        return pfad(name);
    }
};

TEST_F(ProtokollTest, AnlegenSchreibtKopfUndZeilen)
{
    Profil p;
    p.name = QStringLiteral("Büro");
    p.quelle = QStringLiteral("/q/Scans");
    p.zielWurzel = QStringLiteral("/z/Archiv");
    p.kopieren = true;
    // None of the three folder levels exists yet, so anlegen has to create them all.
    const QString ordner = pfad(QStringLiteral("a/b/_Protokolle"));
    auto buch = Protokollbuch::anlegen(ordner, p);
    ASSERT_TRUE(buch);
    const QFileInfo info(buch->datei());
    // Canonical paths are compared because the temporary folder may itself be reached through a
    // symbolic link, and the book may then spell the same folder differently.
    EXPECT_EQ(QFileInfo(info.path()).canonicalFilePath(), QFileInfo(ordner).canonicalFilePath());
    // The anchors \A and \z pin the whole name; a $ would still accept a line feed at the end. The
    // folder is new, so the name must come without a number such as " (2)".
    EXPECT_TRUE(Text::regex(QStringLiteral("\\AProtokoll \\d{4}-\\d\\d-\\d\\d \\d{6}\\.jsonl\\z"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();

    Protokollzeile z = bewegung(7, QStringLiteral("/q/Scans/ä.pdf"), QStringLiteral("/z/Archiv/x/ä.pdf"), true);
    buch->anhaengen(z);

    const QByteArray roh = testhilfe::lesen(buch->datei());
    ASSERT_TRUE(roh.endsWith('\n'));
    // The final line feed is cut off first, otherwise split would return an empty third element.
    // What remains is one header and one movement, hence 2.
    const QList<QByteArray> zeilen = roh.chopped(1).split('\n');
    ASSERT_EQ(zeilen.size(), 2);
    for (const QByteArray& zeile : zeilen) {
        EXPECT_FALSE(zeile.contains(' ') && zeile.contains("\": ")); // compact
        // The pattern finds a slash whose preceding character is not a backslash, so a single
        // unescaped slash in the header or the movement fails the test.
        EXPECT_FALSE(Text::regex(QStringLiteral("[^\\\\]/")).match(QString::fromUtf8(zeile)).hasMatch());
    }
    EXPECT_TRUE(zeilen[1].contains("\\/q\\/Scans\\/\xc3\xa4.pdf")); // escaped slashes, raw UTF-8

    const auto kopf = Protokollbuch::kopf(buch->datei());
    ASSERT_TRUE(kopf);
    EXPECT_EQ(kopf->art, QStringLiteral("kopf"));
    EXPECT_EQ(kopf->profil, QStringLiteral("Büro"));
    EXPECT_EQ(kopf->quelle, p.quelle);
    EXPECT_EQ(kopf->ziel, p.zielWurzel);
    EXPECT_TRUE(kopf->kopieren);
    EXPECT_EQ(kopf->namensVorlage, p.namensVorlage);
    EXPECT_EQ(kopf->pfadVorlage, p.pfadVorlage);
    EXPECT_TRUE(Text::regex(QStringLiteral("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\z"))
                    .match(kopf->zeit)
                    .hasMatch());
    // The complete round trip: the movement comes back equal in the compared fields, and the
    // header line is not returned as a movement.
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()), QList<Protokollzeile>{z});
}

TEST_F(ProtokollTest, GleicheSekundeErsetztNieEineDatei)
{
    // Occupy the names of this and the next seconds: the book must take a
    // numbered name and leave the existing files as they are.
    const QString ordner = pfad(QStringLiteral("prot"));
    const QDateTime jetzt = QDateTime::currentDateTime();
    QStringList belegt;
    // The book takes its own time a little later than jetzt. Four occupied names cover that delay:
    // with jetzt at 10:00:00, the names for 100000 to 100003 are taken, so a book created up to
    // three seconds later still meets an occupied name.
    for (int s = 0; s < 4; ++s) {
        const QString name = QStringLiteral("Protokoll ") +
                             jetzt.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QStringLiteral(".jsonl");
        ASSERT_TRUE(testhilfe::schreiben(QDir(ordner).filePath(name), "alt\n"));
        belegt << QDir(ordner).filePath(name);
    }
    auto a = Protokollbuch::anlegen(ordner, Profil());
    auto b = Protokollbuch::anlegen(ordner, Profil());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_TRUE(a->datei().endsWith(QStringLiteral(" (2).jsonl"))) << a->datei().toStdString();
    // Only inequality is checked for the second book, since its name depends on the clock: within
    // the same second it has to move past the first book's name, while in the next second " (2)"
    // is free again.
    EXPECT_NE(a->datei(), b->datei());
    for (const QString& f : belegt)
        EXPECT_EQ(testhilfe::lesen(f), QByteArray("alt\n"));
    EXPECT_TRUE(Protokollbuch::kopf(a->datei()));
    EXPECT_TRUE(Protokollbuch::kopf(b->datei()));
}

// The caller that records the name first is told only a free name, the one
// the file then gets, before the file exists; its refusal makes no file.
TEST_F(ProtokollTest, VorherGenannterNameIstDerFreie)
{
    const QString ordner = pfad(QStringLiteral("prot"));
    const QDateTime jetzt = QDateTime::currentDateTime();
    // As above, the plain names of the next seconds are occupied, so the name passed to the
    // callback must already be the numbered one and not the first candidate.
    for (int s = 0; s < 4; ++s) {
        const QString name = QStringLiteral("Protokoll ") +
                             jetzt.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QStringLiteral(".jsonl");
        ASSERT_TRUE(testhilfe::schreiben(QDir(ordner).filePath(name), "alt\n"));
    }
    QStringList genannt;
    QStringList schonDa;
    auto buch = Protokollbuch::anlegen(ordner, Profil(), nullptr, [&](const QString& datei) {
        genannt << datei;
        // Existence has to be checked inside the callback; once anlegen has returned, the file is
        // there in any case. The empty string returned below means consent, a text means refusal
        // with that reason.
        if (QFileInfo::exists(datei))
            schonDa << datei;
        return QString();
    });
    ASSERT_TRUE(buch);
    // Exactly one name is announced. The occupied candidates are passed over without calling back,
    // so a caller that records each announced name does not record one that belongs to another
    // file.
    EXPECT_EQ(genannt, QStringList{buch->datei()});
    EXPECT_EQ(schonDa, QStringList());

    // Counted before the refused call. The callback's text has to arrive in grund unchanged, and
    // the same number of files afterwards shows that the refusal came before anything was created.
    const qsizetype vorher = QDir(ordner).entryList(QDir::Files).size();
    QString grund;
    EXPECT_FALSE(Protokollbuch::anlegen(ordner, Profil(), &grund, [](const QString&) { return QStringLiteral("nein"); }));
    EXPECT_EQ(grund, QStringLiteral("nein"));
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files).size(), vorher);
}

TEST_F(ProtokollTest, OhneOrdnerKeinBuchUndAnhaengenLegtNichtsAn)
{
    // A regular file stands where a folder would be needed, so the path below it cannot be
    // created. The failure is reported by an empty result, not by an exception.
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("datei")), "x"));
    EXPECT_FALSE(Protokollbuch::anlegen(pfad(QStringLiteral("datei/prot")), Profil()));
    EXPECT_FALSE(Protokollbuch::anlegen(QString(), Profil()));

    auto buch = Protokollbuch::anlegen(pfad(QStringLiteral("prot")), Profil());
    ASSERT_TRUE(buch);
    // Appending must open the existing file and not create one. A file created anew would hold
    // movements without the header that names the session's folders. Here the loss is reported by
    // an exception, unlike the failure to create a book.
    ASSERT_TRUE(QFile::remove(buch->datei()));
    EXPECT_THROW(buch->anhaengen(bewegung(1, QStringLiteral("/a"), QStringLiteral("/b"), false)), Datenbank::Fehler);
    EXPECT_FALSE(QFileInfo::exists(buch->datei()));
}

TEST_F(ProtokollTest, GleichzeitigesAnhaengenGibtGanzeZeilen)
{
    auto buch = Protokollbuch::anlegen(pfad(QStringLiteral("prot")), Profil());
    ASSERT_TRUE(buch);
    std::vector<std::thread> faeden;
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run. With t * 100 + i the document ids do not overlap: 0 to 49, 100 to 149, and so
    // on up to 349. The long paths make each line more than 400 bytes, so that a line written in
    // pieces could be torn apart by another thread.
    for (int t = 0; t < 4; ++t)
        faeden.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                buch->anhaengen(bewegung(t * 100 + i, QStringLiteral("/q/") + QString(200, u'v'),
                                         QStringLiteral("/z/") + QString(200, u'n'), false));
        });
    // All threads have to be joined before the file is read, and a std::thread destroyed while
    // still joinable would end the program.
    for (auto& f : faeden)
        f.join();
    const QByteArray roh = testhilfe::lesen(buch->datei());
    // 4 threads with 50 lines each make 200 movements, plus the header's line feed. The count of
    // feeds alone would miss interleaved text; that lesen also returns 200 shows that each line is
    // still a valid object.
    EXPECT_EQ(roh.count('\n'), 201);
    EXPECT_EQ(Protokollbuch::lesen(buch->datei()).size(), 200);
    EXPECT_TRUE(Protokollbuch::kopf(buch->datei()));
}

TEST_F(ProtokollTest, LesenIgnoriertKaputteZeilen)
{
    const Protokollzeile gut = bewegung(3, QStringLiteral("/a/x.pdf"), QStringLiteral("/b/x.pdf"), false);
    // Each variant differs from the good line in one point, so a line that is wrongly accepted or
    // dropped can be traced to a single rule.
    QJsonObject ohneKopiert = gut.json();
    ohneKopiert.remove(QStringLiteral("kopiert"));
    QJsonObject mitExtra = gut.json();
    mitExtra.insert(QStringLiteral("neu"), 1);
    QJsonObject bruch = gut.json();
    bruch.insert(QStringLiteral("dokument"), 3.5);
    QJsonObject textZahl = gut.json();
    textZahl.insert(QStringLiteral("dokument"), QStringLiteral("3"));
    Protokollzeile fremd = gut;
    fremd.art = QStringLiteral("notiz");
    // Takes any object, including ones that a Protokollzeile could not produce, such as a line
    // without a key or with a number given as text.
    auto json = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };

    // Two lines survive: the complete one and the last one, whose unknown key is ignored and which
    // counts although no line feed follows. Numbers are not converted, neither 3.5 nor "3", and a
    // line with another art is passed over. The movements are read even though the file has no
    // usable header.
    const QByteArray inhalt = "{kaputt\n"                                           // damaged header
                              + json(Protokollkopf().json()) + "\n\n\n"             // valid header too late
                              + json(gut.json()) + "\n" + json(ohneKopiert) + "\n" // missing key
                              + json(bruch) + "\n" + json(textZahl) + "\n"        // wrong types
                              + json(fremd.json()) + "\n" + "[1,2]\n" + json(mitExtra); // no final line feed
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("p.jsonl")), inhalt));
    EXPECT_FALSE(Protokollbuch::kopf(pfad(QStringLiteral("p.jsonl"))));
    EXPECT_EQ(Protokollbuch::lesen(pfad(QStringLiteral("p.jsonl"))), (QList<Protokollzeile>{gut, gut}));

    // Not UTF-8: neither header nor movements, and a rollback does nothing.
    const QString kaputt = datei({gut}, QStringLiteral("k.jsonl"));
    QByteArray roh = testhilfe::lesen(kaputt);
    // The byte 0xff does not occur in UTF-8. It is put into the movement line, yet the header is
    // refused as well: the encoding is judged for the file as a whole, not line by line.
    roh.insert(roh.indexOf("x.pdf"), "\xff");
    ASSERT_TRUE(testhilfe::schreiben(kaputt, roh));
    EXPECT_FALSE(Protokollbuch::kopf(kaputt));
    EXPECT_TRUE(Protokollbuch::lesen(kaputt).isEmpty());
    EXPECT_FALSE(Protokollbuch::kopf(pfad(QStringLiteral("fehlt.jsonl"))));
}

TEST_F(ProtokollTest, DateienListetNurProtokolleNeuesteZuerst)
{
    const QString ordner = pfad(QStringLiteral("prot"));
    // alter is the age in seconds relative to this moment, so a larger number means an older file.
    // The entries that must not be listed have age 1; if the filter let one through, it would
    // stand ahead of the expected names.
    const QDateTime basis = QDateTime::currentDateTime().addDays(-1);
    const struct {
        const char* name;
        int alter;
        bool gelistet;
    } faelle[] = {
        {"alt.jsonl", 300, true},    {"neu.JSONL", 10, true},         {"mitte.jsonl", 100, true},
        {".versteckt.jsonl", 1, false}, {"kopie.jsonl.bak", 1, false}, {"text.txt", 1, false},
    };
    for (const auto& f : faelle) {
        const QString p = QDir(ordner).filePath(QString::fromUtf8(f.name));
        ASSERT_TRUE(testhilfe::schreiben(p, "x"));
        QFile d(p);
        ASSERT_TRUE(d.open(QIODevice::ReadWrite));
        ASSERT_TRUE(d.setFileTime(basis.addSecs(-f.alter), QFileDevice::FileModificationTime));
    }
    // Two more entries that must stay out: a protocol in a subfolder, because the listing does not
    // descend, and a folder whose name ends like a protocol file.
    ASSERT_TRUE(testhilfe::schreiben(QDir(ordner).filePath(QStringLiteral("unter/tief.jsonl")), "x"));
    ASSERT_TRUE(QDir(ordner).mkpath(QStringLiteral("ordner.jsonl")));

    QStringList namen;
    for (const QString& p : Protokollbuch::dateien(ordner))
        namen << QFileInfo(p).fileName();
    // Ages 10, 100 and 300 give this order. The first name also shows that the extension is
    // matched without regard to case.
    EXPECT_EQ(namen, (QStringList{QStringLiteral("neu.JSONL"), QStringLiteral("mitte.jsonl"),
                                  QStringLiteral("alt.jsonl")}));
    EXPECT_TRUE(Protokollbuch::dateien(pfad(QStringLiteral("gibtsnicht"))).isEmpty());
}

TEST(Protokollzeile, ZeitKurzNurStrengesIso)
{
    Protokollzeile z;
    z.zeit = QStringLiteral("2026-03-01T08:15:07Z");
    // The expected text is converted to local time as well, so the test holds in whatever time
    // zone it runs.
    EXPECT_EQ(z.zeitKurz(),
              QDateTime(QDate(2026, 3, 1), QTime(8, 15, 7), Qt::UTC).toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    // 10:15:07 at an offset of two hours is the same instant as 08:15:07 UTC, so the expected text
    // is the one from above.
    z.zeit = QStringLiteral("2026-03-01T10:15:07+02:00");
    EXPECT_EQ(z.zeitKurz(),
              QDateTime(QDate(2026, 3, 1), QTime(8, 15, 7), Qt::UTC).toLocalTime().toString(QStringLiteral("HH:mm:ss")));

    // Whatever does not match the strict form is shown as it stands, neither blanked nor
    // corrected. Several entries are forms that a lenient ISO parser would take, such as the
    // fraction, the basic format or the hour 24, so handing the text to such a parser is not
    // enough.
    const char* unveraendert[] = {
        "",
        "kein Datum",
        "2026-03-01",
        "2026-03-01T08:15:07",       // no zone
        "2026-03-01 08:15:07Z",      // blank for T
        "2026-03-01T08:15Z",         // no seconds
        "2026-03-01T08:15:07.250Z",  // fraction
        "2026-13-01T08:15:07Z",      // month
        "2026-02-30T08:15:07Z",      // no such day
        "2026-03-01T24:00:00Z",      // hour
        "2026-03-01T08:15:07z",
        "2026-03-01T08:15:07+0200",
        "2026-03-01T08:15:07Z\n",
        " 2026-03-01T08:15:07Z",
        "20260301T081507Z",
    };
    for (const char* t : unveraendert) {
        z.zeit = QString::fromUtf8(t);
        EXPECT_EQ(z.zeitKurz(), z.zeit) << t;
    }
}

TEST(Protokollzeile, GleichheitUndKennung)
{
    Protokollzeile a = bewegung(1, QStringLiteral("/a"), QStringLiteral("/b"), false);
    Protokollzeile b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // kopiert takes part in the comparison: a movement and a copy between the same paths are
    // different entries.
    b.kopiert = true;
    EXPECT_FALSE(a == b);
    // The identifier is the time, the origin and the target joined without a separator. The
    // document id and kopiert are not part of it, so two lines that differ only there share an
    // identifier.
    EXPECT_EQ(a.kennung(), QStringLiteral("2026-03-01T08:15:00Z/a/b"));
}

// ---------------------------------------------------------------------------
// Rollback

class RueckdrehTest : public ProtokollTest {
protected:
    // Declared in the derived class, so it is initialised after dir, whose path it needs, and
    // released before dir removes the folder.
    std::shared_ptr<Datenbank> db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));

    // Inserts the row that says where a document is now. For a moved document that is the target,
    // for a copied one the origin, because the copy is not what the row records. The parameter
    // pfad hides the fixture's method of that name here.
    void zeile(qint64 id, const QString& pfad, const QString& status)
    {
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (?,?,?,?)"),
                       {id, pfad, QFileInfo(pfad).fileName(), status});
    }
    // Writes the database's own record of a movement, separate from the protocol file. Tests leave
    // it out where the rollback has to manage with the file and the document's row alone. The time
    // comes from bewegung, so that the row and the line with the same arguments describe the same
    // movement.
    void protokoll(qint64 id, const QString& von, const QString& nach, bool kopiert)
    {
        db->ausfuehren(QStringLiteral("INSERT INTO protokoll (dokument_id, zeit, aktion, von_pfad, nach_pfad, "
                                      "alt_status, kopiert) VALUES (?,?,?,?,?,?,?)"),
                       {id, bewegung(id, von, nach, kopiert).zeit, QStringLiteral("einsortiert"), von, nach,
                        QStringLiteral("bereit"), kopiert ? 1 : 0});
    }
    struct Stand {
        QString status, pfad, dateiname;
        bool operator==(const Stand&) const = default;
    };
    // A missing row gives three empty strings, so a comparison with an expected status fails and
    // no access goes past the end of the result.
    Stand stand(qint64 id)
    {
        const auto z = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id});
        if (z.empty())
            return {};
        return {z[0].text(QStringLiteral("status")), z[0].text(QStringLiteral("pfad")),
                z[0].text(QStringLiteral("dateiname"))};
    }
    // Adds up the flags of the document's protokoll rows, which gives the number of undone
    // movements. Callers insert at least one such row first, because SQL's SUM over no rows is
    // NULL and not 0.
    qint64 rueckgaengig(qint64 id)
    {
        return db->abfragen(QStringLiteral("SELECT SUM(rueckgaengig) n FROM protokoll WHERE dokument_id=?"), {id})[0]
            .ganz(QStringLiteral("n"));
    }
};

TEST_F(RueckdrehTest, NurKopfGibtNull)
{
    const auto b = Protokollbuch::zurueckdrehen(datei({}), db);
    EXPECT_EQ(b.zurueckgedreht, 0);
    EXPECT_EQ(b.uebersprungen, 0);
    EXPECT_TRUE(b.fehlermeldungen.isEmpty());
}

TEST_F(RueckdrehTest, VerschobenKopiertBelegtUndFehlend)
{
    // 1: moved, goes back; old folder was removed. Recorded decomposed, stored NFC.
    const QString von1 = pfad(QStringLiteral("q/weg/Mu\u0308ller.pdf"));
    const QString nach1 = pfad(QStringLiteral("z/A/Müller.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nach1, "eins"));
    // The row holds the composed spelling although the line's origin is decomposed. The two must
    // still be recognised as one document, and the path written back to the row has to be composed
    // again.
    zeile(1, Text::nfc(nach1), QStringLiteral("erledigt"));
    protokoll(1, von1, nach1, false);
    // 2: moved, but its old place is taken again.
    const QString von2 = pfad(QStringLiteral("q/zwei.pdf"));
    const QString nach2 = pfad(QStringLiteral("z/A/zwei.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(von2, "anderes"));
    ASSERT_TRUE(testhilfe::schreiben(nach2, "zwei"));
    zeile(2, nach2, QStringLiteral("erledigt"));
    // 3: copied; the copy goes to the Trash, the original stays.
    const QString von3 = pfad(QStringLiteral("q/drei.pdf"));
    const QString nach3 = pfad(QStringLiteral("z/A/drei.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(von3, "original"));
    ASSERT_TRUE(testhilfe::schreiben(nach3, "drei"));
    // The row of a copied document points to the original, and it has to stay that way after the
    // rollback; only the status goes back, to the "dublette" given in the line.
    zeile(3, von3, QStringLiteral("erledigt"));
    // 4: filed file is gone.
    zeile(4, pfad(QStringLiteral("z/A/vier.pdf")), QStringLiteral("erledigt"));
    // 5: a copy recorded onto itself: the original is never trashed.
    const QString selbst = pfad(QStringLiteral("q/fuenf.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(selbst, "fuenf"));
    zeile(5, selbst, QStringLiteral("erledigt"));
    // 6: document id 0: file restored, no row touched.
    const QString von6 = pfad(QStringLiteral("q/sechs.pdf"));
    const QString nach6 = pfad(QStringLiteral("z/A/sechs.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nach6, "sechs"));

    Protokollzeile z1 = bewegung(1, von1, nach1, false, QString());
    const QString f = datei({z1, bewegung(2, von2, nach2, false), bewegung(3, von3, nach3, true, QStringLiteral("dublette")),
                             bewegung(4, pfad(QStringLiteral("q/vier.pdf")), pfad(QStringLiteral("z/A/vier.pdf")), false),
                             bewegung(5, selbst, selbst, true), bewegung(0, von6, nach6, false)});
    // The count is taken right before the rollback, so the difference afterwards comes from this
    // call alone.
    const qsizetype korbVorher = imPapierkorb();
    std::vector<std::pair<qint64, qint64>> schritte;
    const auto b = Protokollbuch::zurueckdrehen(f, db, [&](qint64 a, qint64 n) { schritte.emplace_back(a, n); });
    // Documents 1, 3 and 6 go back; 2, 4 and 5 are skipped, because the old place is taken, the
    // filed file is gone, or the copy and the original are the same file. None of these is an
    // error, so the list of messages stays empty.
    EXPECT_EQ(b.zurueckgedreht, 3);
    EXPECT_EQ(b.uebersprungen, 3);
    EXPECT_TRUE(b.fehlermeldungen.isEmpty()) << b.fehlermeldungen.join(u'\n').toStdString();
    // Progress is reported once per line, whether it was rolled back or skipped: six lines, six
    // calls.
    EXPECT_EQ(schritte.size(), 6u);

    EXPECT_EQ(testhilfe::lesen(von1), QByteArray("eins"));
    EXPECT_FALSE(QFileInfo::exists(nach1));
    // The file is restored under the exact name from the line, with the missing folder created
    // again, while the row gets the composed form of that path and the file name to match.
    EXPECT_EQ(stand(1), (Stand{QStringLiteral("bereit"), Text::nfc(von1), QStringLiteral("Müller.pdf")}));
    EXPECT_EQ(rueckgaengig(1), 1);

    EXPECT_EQ(testhilfe::lesen(von2), QByteArray("anderes"));
    EXPECT_EQ(testhilfe::lesen(nach2), QByteArray("zwei"));
    EXPECT_EQ(stand(2).status, QStringLiteral("erledigt"));

    EXPECT_FALSE(QFileInfo::exists(nach3));
    EXPECT_EQ(testhilfe::lesen(von3), QByteArray("original"));
    // Exactly one more entry: the copy of document 3. Files that are moved back do not pass
    // through the Trash.
    EXPECT_EQ(imPapierkorb(), korbVorher + 1);
    EXPECT_EQ(stand(3), (Stand{QStringLiteral("dublette"), von3, QStringLiteral("drei.pdf")}));

    EXPECT_EQ(stand(4).status, QStringLiteral("erledigt"));
    EXPECT_EQ(testhilfe::lesen(selbst), QByteArray("fuenf"));
    EXPECT_EQ(stand(5).status, QStringLiteral("erledigt"));
    EXPECT_EQ(testhilfe::lesen(von6), QByteArray("sechs"));

    // A second run finds everything done and changes nothing.
    const auto zweit = Protokollbuch::zurueckdrehen(f, db);
    // Repeating a rollback is harmless: what went back is no longer at its target, so the lines of
    // 1, 3 and 6 now count as skipped too, which makes all six.
    EXPECT_EQ(zweit.zurueckgedreht, 0);
    EXPECT_EQ(zweit.uebersprungen, 6);
    EXPECT_EQ(imPapierkorb(), korbVorher + 1);
}

TEST_F(RueckdrehTest, FremdeDatenbankBleibtUnberuehrt)
{
    // The same id in another profile's database belongs to another document.
    const QString von = pfad(QStringLiteral("q/a.pdf"));
    const QString nach = pfad(QStringLiteral("z/a.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nach, "a"));
    zeile(1, pfad(QStringLiteral("ganz/anders.pdf")), QStringLiteral("erledigt"));
    // The protokoll row names the same target but another origin, so agreement on the target alone
    // must not be enough to mark it as undone.
    protokoll(1, QStringLiteral("x"), nach, false);
    // The row records another place: the file stays where it is.
    const auto b = Protokollbuch::zurueckdrehen(datei({bewegung(1, von, nach, false)}), db);
    EXPECT_EQ(b.zurueckgedreht, 0);
    EXPECT_EQ(b.uebersprungen, 1);
    EXPECT_FALSE(QFileInfo::exists(von));
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("a"));
    EXPECT_EQ(stand(1), (Stand{QStringLiteral("erledigt"), pfad(QStringLiteral("ganz/anders.pdf")),
                               QStringLiteral("anders.pdf")}));
    EXPECT_EQ(rueckgaengig(1), 0);

    // Without a database only files move.
    zeile(2, nach, QStringLiteral("erledigt"));
    // The file is still at its target because the first call skipped it. With a null database
    // there is no row to compare or update, so the file goes back while row 2 keeps its status.
    const auto ohne = Protokollbuch::zurueckdrehen(datei({bewegung(2, von, nach, false)}, QStringLiteral("o.jsonl")),
                                                  nullptr);
    EXPECT_EQ(ohne.zurueckgedreht, 1);
    EXPECT_EQ(stand(2).status, QStringLiteral("erledigt"));
}

TEST_F(RueckdrehTest, FehlerWirdGemeldetUndDerRestGehtWeiter)
{
    // A regular file takes the place of the folder that document 1's old path needs, so restoring
    // it fails with ENOTDIR. Document 2 has no row at all and still goes back, since no row claims
    // its file either.
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("q/sperre")), "datei statt ordner"));
    const QString nachA = pfad(QStringLiteral("z/a.pdf"));
    const QString nachB = pfad(QStringLiteral("z/b.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nachA, "a"));
    ASSERT_TRUE(testhilfe::schreiben(nachB, "b"));
    zeile(1, nachA, QStringLiteral("erledigt"));
    const auto b = Protokollbuch::zurueckdrehen(
        datei({bewegung(2, pfad(QStringLiteral("q/b.pdf")), nachB, false),
               bewegung(1, pfad(QStringLiteral("q/sperre/a.pdf")), nachA, false)}),
        db);
    EXPECT_EQ(b.zurueckgedreht, 1);
    // A failed movement is neither rolled back nor skipped; it appears only as a message. Each
    // line therefore ends up in exactly one of the three results: here one, none and one.
    EXPECT_EQ(b.uebersprungen, 0);
    ASSERT_EQ(b.fehlermeldungen.size(), 1);
    EXPECT_TRUE(b.fehlermeldungen[0].startsWith(QStringLiteral("a.pdf: "))) << b.fehlermeldungen[0].toStdString();
    // The target's last component and the system's reason alone.
    EXPECT_EQ(b.fehlermeldungen[0], QStringLiteral("a.pdf: ") + qt_error_string(ENOTDIR));
    EXPECT_TRUE(QFileInfo::exists(nachA));
    EXPECT_EQ(stand(1).status, QStringLiteral("erledigt"));
    EXPECT_TRUE(QFileInfo::exists(pfad(QStringLiteral("q/b.pdf"))));
}

// Only movements within the session's source folder and target root are
// acted on: a protocol file from elsewhere moves and trashes nothing else.
TEST_F(RueckdrehTest, NurBewegungenInDenOrdnernDerSitzung)
{
    const struct {
        const char* von;
        const char* nach;
        bool kopiert;
    } faelle[] = {
        {"q/a.pdf", "woanders/a.pdf", false},     // target outside
        {"q/b.pdf", "woanders/b.pdf", true},      // a copy outside would go to the Trash
        {"woanders/c.pdf", "z/c.pdf", false},     // origin outside
        {"q/d.pdf", "z/../woanders/d.pdf", false}, // climbing out
        {"q/e.pdf", "zz/e.pdf", false},           // a folder that only starts like the root
        {"q/f.pdf", "z", false},                  // the root itself
    };
    QList<Protokollzeile> zeilen;
    qint64 id = 0;
    for (const auto& f : faelle) {
        const QString nach = pfad(QString::fromUtf8(f.nach));
        // The last case names the root itself, which exists as a folder by then because an earlier
        // case wrote z/c.pdf. It must not be written as a file, so this check depends on the order
        // of the cases.
        if (!QFileInfo(nach).isDir()) {
            ASSERT_TRUE(testhilfe::schreiben(nach, f.nach));
        }
        ++id;
        // The row records the place the line claims, the origin for a copy and the target for a
        // move. A disagreement with the database is thus ruled out as the reason for skipping.
        zeile(id, f.kopiert ? pfad(QString::fromUtf8(f.von)) : nach, QStringLiteral("erledigt"));
        zeilen.push_back(bewegung(id, pfad(QString::fromUtf8(f.von)), nach, f.kopiert));
    }
    // One inside, for contrast.
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("z/A/g.pdf")), "g"));
    zeile(++id, pfad(QStringLiteral("z/A/g.pdf")), QStringLiteral("erledigt"));
    zeilen.push_back(bewegung(id, pfad(QStringLiteral("q/g.pdf")), pfad(QStringLiteral("z/A/g.pdf")), false));
    const qsizetype korb = imPapierkorb();

    const auto b = Protokollbuch::zurueckdrehen(datei(zeilen), db);
    EXPECT_EQ(b.zurueckgedreht, 1);
    EXPECT_EQ(b.uebersprungen, static_cast<qint64>(std::size(faelle)));
    EXPECT_TRUE(b.fehlermeldungen.isEmpty());
    EXPECT_EQ(imPapierkorb(), korb);
    // Document ids start at 1 and the cases at 0, hence stand(i + 1) below.
    for (qsizetype i = 0; i < qsizetype(std::size(faelle)); ++i) {
        SCOPED_TRACE(faelle[i].nach);
        EXPECT_TRUE(QFileInfo::exists(zeilen[i].nach));
        if (!faelle[i].kopiert) {
            EXPECT_FALSE(QFileInfo::exists(zeilen[i].von));
        }
        EXPECT_EQ(stand(i + 1).status, QStringLiteral("erledigt"));
    }
    EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("q/g.pdf"))), QByteArray("g"));

    // Without a header the session's folders are unknown: nothing is touched.
    QByteArray ohneKopf;
    for (const auto& z : zeilen)
        ohneKopf += zeileJson(z).toUtf8() + '\n';
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("ohne.jsonl")), ohneKopf));
    // The movement that was rolled back above is set up again, so that a file is there which could
    // move. The same lines without a header must now leave even this one alone.
    ASSERT_TRUE(QFile::rename(pfad(QStringLiteral("q/g.pdf")), pfad(QStringLiteral("z/A/g.pdf"))));
    const auto ohne = Protokollbuch::zurueckdrehen(pfad(QStringLiteral("ohne.jsonl")), nullptr);
    EXPECT_EQ(ohne.zurueckgedreht, 0);
    EXPECT_TRUE(QFileInfo::exists(pfad(QStringLiteral("z/A/g.pdf"))));
}

// Folders are judged by where they really are: a folder inside the archive
// or the source that is a symbolic link to elsewhere leads out, and a
// planted protocol file moves and trashes nothing there.
TEST_F(RueckdrehTest, VerweisAusDenOrdnernHinausWirdUebersprungen)
{
    const QString aussen = pfad(QStringLiteral("weit/aussen"));
    ASSERT_TRUE(QDir().mkpath(aussen));
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("z/A"))));
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("q"))));
    // The target is stored as given, so a relative one is resolved from the folder that holds the
    // link: "../weit/aussen" in q leads to weit/aussen. The folders have to exist before a link
    // can be made in them, while the link's own target may follow later, as d.pdf does.
    const auto verweis = [&](const QString& ziel, const QString& ort) {
        ASSERT_EQ(::symlink(QFile::encodeName(ziel).constData(), QFile::encodeName(pfad(ort)).constData()), 0);
    };
    verweis(aussen, QStringLiteral("z/link"));                          // an archive folder leading out
    verweis(QStringLiteral("../weit/aussen"), QStringLiteral("q/link")); // a source folder leading out, relative
    verweis(aussen + QStringLiteral("/d.pdf"), QStringLiteral("z/A/d.pdf")); // the file itself
    verweis(pfad(QStringLiteral("z/link")), QStringLiteral("z/kette"));  // a link to the link
    verweis(pfad(QStringLiteral("z/A")), QStringLiteral("z/innen"));     // inside, for contrast
    for (const char* name : {"a.pdf", "b.pdf", "d.pdf", "g.pdf"})
        ASSERT_TRUE(testhilfe::schreiben(aussen + QLatin1Char('/') + QString::fromLatin1(name), name));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("weit/h.pdf")), "h"));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("q/b.pdf")), "original b"));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("z/A/c.pdf")), "c"));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("z/A/e.pdf")), "e"));
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("z/A/f.pdf")), "f"));

    const struct {
        const char* von;
        const char* nach;
        bool kopiert;
    } faelle[] = {
        {"q/a.pdf", "z/link/a.pdf", false},        // would bring an outside file into the source
        {"q/b.pdf", "z/link/b.pdf", true},         // would trash an outside file
        {"z/link/c.pdf", "z/A/c.pdf", false},      // would put an archive file outside
        {"q/d.pdf", "z/A/d.pdf", false},           // the filed file is a link to outside
        {"q/link/e.pdf", "z/A/e.pdf", false},      // the old place lies outside
        {"q/g.pdf", "z/kette/g.pdf", false},       // two links on the way
        {"q/h.pdf", "z/link/../h.pdf", false},      // ".." after the link: weit/h.pdf
    };
    // Through the link this is z/A/f.pdf. The path contains a link just like the refused cases,
    // which shows that the destination decides and not the mere presence of a link.
    const QString innen = pfad(QStringLiteral("z/innen/f.pdf"));
    // Both sources of the permitted folders are tried: those passed by the caller and, without
    // them, those in the header. The outcome has to be the same.
    for (const bool mitProfil : {true, false}) {
        SCOPED_TRACE(mitProfil ? "folders of the profile" : "folders of the header");
        // The ids start at 1 again in each round, so the rows of the previous round have to go
        // first.
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
        QList<Protokollzeile> zeilen;
        qint64 id = 0;
        for (const auto& f : faelle) {
            const QString von = pfad(QString::fromUtf8(f.von));
            const QString nach = pfad(QString::fromUtf8(f.nach));
            zeile(++id, f.kopiert ? von : nach, QStringLiteral("erledigt"));
            zeilen.push_back(bewegung(id, von, nach, f.kopiert));
        }
        zeile(++id, innen, QStringLiteral("erledigt"));
        zeilen.push_back(bewegung(id, pfad(QStringLiteral("q/f.pdf")), innen, false));
        const qsizetype korb = imPapierkorb();

        const std::optional<Protokollbuch::Ordner> eigene =
            mitProfil ? std::optional(Protokollbuch::Ordner{pfad(QStringLiteral("q")), pfad(QStringLiteral("z"))})
                      : std::nullopt;
        const auto b = Protokollbuch::zurueckdrehen(datei(zeilen), db, {}, eigene);
        EXPECT_FALSE(b.abgelehnt);
        EXPECT_EQ(b.zurueckgedreht, 1);
        EXPECT_EQ(b.uebersprungen, static_cast<qint64>(std::size(faelle)));
        EXPECT_TRUE(b.fehlermeldungen.isEmpty()) << b.fehlermeldungen.join(u'\n').toStdString();
        EXPECT_EQ(imPapierkorb(), korb);
        for (const char* name : {"a.pdf", "b.pdf", "d.pdf", "g.pdf"})
            EXPECT_EQ(testhilfe::lesen(aussen + QLatin1Char('/') + QString::fromLatin1(name)), QByteArray(name)) << name;
        // The four names were written before; a fifth file would mean that a rollback had put an
        // archive file outside, as the case of c.pdf would.
        EXPECT_EQ(QDir(aussen).entryList(QDir::Files).size(), 4);
        // b.pdf is left out here because its original lies in q from the start; its content is
        // checked below instead.
        for (const char* name : {"a.pdf", "d.pdf", "g.pdf", "h.pdf"})
            EXPECT_FALSE(QFileInfo::exists(pfad(QStringLiteral("q/")) + QString::fromLatin1(name))) << name;
        EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("weit/h.pdf"))), QByteArray("h"));
        EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("q/b.pdf"))), QByteArray("original b"));
        EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("z/A/c.pdf"))), QByteArray("c"));
        EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("z/A/e.pdf"))), QByteArray("e"));
        for (qint64 i = 1; i <= qint64(std::size(faelle)); ++i)
            EXPECT_EQ(stand(i).status, QStringLiteral("erledigt")) << i;

        // The link inside leads inside: that movement went back.
        EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("q/f.pdf"))), QByteArray("f"));
        // id still holds the last number given out, which belongs to the movement through the
        // inner link.
        EXPECT_EQ(stand(id).status, QStringLiteral("bereit"));
        // Puts the file back to its filed place for the second round, which would otherwise find
        // nothing to roll back there.
        ASSERT_TRUE(QFile::rename(pfad(QStringLiteral("q/f.pdf")), pfad(QStringLiteral("z/A/f.pdf"))));
    }
}

// The session's folders themselves may be links (an archive kept on another
// disk): the movements recorded through them lie inside.
TEST_F(RueckdrehTest, OrdnerDerSitzungAlsVerweis)
{
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("echt/z/A"))));
    ASSERT_TRUE(QDir().mkpath(pfad(QStringLiteral("q"))));
    ASSERT_EQ(::symlink("echt/z", QFile::encodeName(pfad(QStringLiteral("z"))).constData()), 0);
    const QString von = pfad(QStringLiteral("q/a.pdf"));
    const QString nach = pfad(QStringLiteral("z/A/a.pdf"));
    // The profile names the link as the header does, or the real folder.
    for (const QString& ziel : {pfad(QStringLiteral("z")), pfad(QStringLiteral("echt/z"))}) {
        SCOPED_TRACE(ziel.toStdString());
        // Both rounds need the same start: the file at its target and the old place free. The
        // first round leaves it the other way round, and an occupied old place would make the
        // movement count as skipped.
        ASSERT_TRUE(testhilfe::schreiben(nach, "a"));
        QFile::remove(von);
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
        zeile(1, nach, QStringLiteral("erledigt"));
        // The header names the link z in both rounds, while the passed folder is once the link and
        // once the folder behind it. Both have to count as the same place, so comparing the
        // spellings would refuse the second round.
        const auto b = Protokollbuch::zurueckdrehen(datei({bewegung(1, von, nach, false)}), db, {},
                                                    Protokollbuch::Ordner{pfad(QStringLiteral("q")), ziel});
        EXPECT_FALSE(b.abgelehnt);
        EXPECT_EQ(b.zurueckgedreht, 1);
        EXPECT_EQ(testhilfe::lesen(von), QByteArray("a"));
        EXPECT_EQ(stand(1).status, QStringLiteral("bereit"));
    }
}

// A protocol from elsewhere: with the active profile's folders given, a
// header naming other folders is refused before anything moves, and inside
// the right folders a movement never touches another document's file.
TEST_F(RueckdrehTest, FremdesProtokollWirdAbgelehnt)
{
    const QString nach = pfad(QStringLiteral("z/A/a.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nach, "a"));
    zeile(1, nach, QStringLiteral("erledigt"));
    const Protokollzeile b = bewegung(1, pfad(QStringLiteral("q/a.pdf")), nach, false);
    const Protokollbuch::Ordner eigene{pfad(QStringLiteral("q")), pfad(QStringLiteral("z"))};
    // The movement under a header naming other folders.
    const auto mitKopf = [&](const QString& quelle, const QString& ziel) {
        Protokollkopf kopf;
        kopf.quelle = quelle;
        kopf.ziel = ziel;
        // The movement is the same under each header, so only the folders named there can decide
        // between refusal and acceptance. The file is overwritten by each call, which means it has
        // to be rolled back before the next one is made.
        EXPECT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("f.jsonl")),
                                         QJsonDocument(kopf.json()).toJson(QJsonDocument::Compact) + '\n' +
                                             zeileJson(b).toUtf8() + '\n'));
        return pfad(QStringLiteral("f.jsonl"));
    };

    // The named folders have to be the profile's own. Wider ones such as "/" would let movements
    // anywhere pass, and a narrower one is refused as well: z/A lies inside the root and even
    // contains the movement, yet it is not the root.
    const struct {
        QString quelle;
        QString ziel;
    } koepfe[] = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {pfad(QStringLiteral("q")), QStringLiteral("/")},
        {pfad(QStringLiteral("andere/q")), pfad(QStringLiteral("andere/z"))},
        {pfad(QStringLiteral("q")), pfad(QStringLiteral("z/A"))},
        {pfad(QStringLiteral("q")), QString()},
    };
    const qsizetype korb = imPapierkorb();
    for (const auto& k : koepfe) {
        SCOPED_TRACE(k.ziel.toStdString());
        const auto bilanz = Protokollbuch::zurueckdrehen(mitKopf(k.quelle, k.ziel), db, {}, eigene);
        // abgelehnt concerns the protocol as a whole, unlike uebersprungen, which counts single
        // lines. A caller can thus tell a foreign protocol from one with nothing left to do.
        EXPECT_TRUE(bilanz.abgelehnt);
        EXPECT_EQ(bilanz.zurueckgedreht, 0);
        EXPECT_EQ(testhilfe::lesen(nach), QByteArray("a"));
        EXPECT_EQ(stand(1).pfad, nach);
    }
    // Without a header nothing tells the folders: refused as well.
    ASSERT_TRUE(testhilfe::schreiben(pfad(QStringLiteral("ohne.jsonl")), zeileJson(b).toUtf8() + '\n'));
    EXPECT_TRUE(Protokollbuch::zurueckdrehen(pfad(QStringLiteral("ohne.jsonl")), db, {}, eigene).abgelehnt);
    EXPECT_EQ(imPapierkorb(), korb);

    // The profile's own folders, spelled with a trailing slash and "..":
    // accepted, and the movement goes back.
    const auto gut =
        Protokollbuch::zurueckdrehen(mitKopf(pfad(QStringLiteral("q/")), pfad(QStringLiteral("z/A/.."))), db, {}, eigene);
    // The earlier refusals left the file and the row as they were, so the same movement can still
    // go back here. "z/A/.." is the root z in another spelling.
    EXPECT_FALSE(gut.abgelehnt);
    EXPECT_EQ(gut.zurueckgedreht, 1);
    EXPECT_EQ(testhilfe::lesen(pfad(QStringLiteral("q/a.pdf"))), QByteArray("a"));
}

TEST_F(RueckdrehTest, DateiEinesAnderenDokumentsBleibt)
{
    // Rows 1 and 2 record their own files; the lines name them under other
    // documents, or under none.
    const QString eins = pfad(QStringLiteral("z/A/eins.pdf"));
    const QString zwei = pfad(QStringLiteral("z/A/zwei.pdf"));
    const QString drei = pfad(QStringLiteral("q/drei.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(eins, "eins"));
    ASSERT_TRUE(testhilfe::schreiben(zwei, "zwei"));
    ASSERT_TRUE(testhilfe::schreiben(drei, "drei"));
    zeile(1, eins, QStringLiteral("erledigt"));
    zeile(2, zwei, QStringLiteral("erledigt"));
    zeile(3, drei, QStringLiteral("erledigt"));
    const qsizetype korb = imPapierkorb();
    // A file that a row records under another document is off limits, whichever id the line gives.
    // In the last line the row of document 3 fits a copy and its original exists, but the supposed
    // copy is the file of document 2. Id 0 alone is no obstacle: an earlier test restores such a
    // file when no row claims it.
    const auto b = Protokollbuch::zurueckdrehen(
        datei({bewegung(0, pfad(QStringLiteral("q/x.pdf")), eins, false),  // no document, a recorded file
               bewegung(0, drei, zwei, true),                             // a copy without document
               bewegung(7, pfad(QStringLiteral("q/y.pdf")), eins, false),  // another document's id
               bewegung(3, drei, zwei, true)}),                           // the copy of 3 is 2's file
        db);
    EXPECT_EQ(b.zurueckgedreht, 0);
    EXPECT_EQ(b.uebersprungen, 4);
    EXPECT_EQ(testhilfe::lesen(eins), QByteArray("eins"));
    EXPECT_EQ(testhilfe::lesen(zwei), QByteArray("zwei"));
    EXPECT_EQ(imPapierkorb(), korb);
}

// A document filed to a place by an earlier session and again, by a later
// session, to the same place: rolling back the earlier session leaves the
// later filing alone, whether the earlier movement was undone or its rows
// were never written (the filing failed and its file went back).
TEST_F(RueckdrehTest, AelteresProtokollDrehtEineSpaetereAblageNichtZurueck)
{
    const QString von = pfad(QStringLiteral("q/a.pdf"));
    const QString nach = pfad(QStringLiteral("z/A/a.pdf"));
    for (const bool frueherRueckgaengig : {true, false}) {
        SCOPED_TRACE(frueherRueckgaengig ? "earlier movement undone" : "earlier rows never written");
        db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
        db->ausfuehren(QStringLiteral("DELETE FROM protokoll"));
        // The later protocol puts the file back to its origin at the end of a round. It has to be
        // removed for the next one, which would otherwise find the old place taken.
        QFile::remove(von);
        ASSERT_TRUE(testhilfe::schreiben(nach, "a"));
        zeile(1, nach, QStringLiteral("erledigt"));
        const Protokollzeile frueher = bewegung(1, von, nach, false);
        if (frueherRueckgaengig) {
            protokoll(1, von, nach, false);
            // No WHERE is needed because the earlier movement is the only row at this point; the
            // later one has to be inserted after this, or it would be marked as undone too.
            db->ausfuehren(QStringLiteral("UPDATE protokoll SET rueckgaengig=1"));
        }
        Protokollzeile spaeter = frueher;
        // The time is the only difference between the two movements. Document, origin, target and
        // the current state of the row agree, so nothing else can tell the rollback which filing a
        // protocol belongs to.
        spaeter.zeit = QStringLiteral("2026-03-02T09:00:00Z");
        db->ausfuehren(QStringLiteral("INSERT INTO protokoll (dokument_id, zeit, aktion, von_pfad, nach_pfad, "
                                      "alt_status, kopiert) VALUES (1,?,'einsortiert',?,?,'bereit',0)"),
                       {spaeter.zeit, von, nach});

        const auto alt = Protokollbuch::zurueckdrehen(datei({frueher}, QStringLiteral("alt.jsonl")), db);
        // File and row look just as the earlier line describes them, and still it is skipped: the
        // filing in force carries the later time.
        EXPECT_EQ(alt.zurueckgedreht, 0);
        EXPECT_EQ(alt.uebersprungen, 1);
        EXPECT_EQ(testhilfe::lesen(nach), QByteArray("a"));
        EXPECT_FALSE(QFileInfo::exists(von));
        EXPECT_EQ(stand(1).status, QStringLiteral("erledigt"));

        // The later session's own protocol still rolls it back.
        const auto neu = Protokollbuch::zurueckdrehen(datei({spaeter}, QStringLiteral("neu.jsonl")), db);
        EXPECT_EQ(neu.zurueckgedreht, 1);
        EXPECT_EQ(testhilfe::lesen(von), QByteArray("a"));
        EXPECT_EQ(stand(1), (Stand{QStringLiteral("bereit"), von, QStringLiteral("a.pdf")}));
        // Selected by time and not through rueckgaengig(), because in the first round the earlier
        // row is flagged as well and the sum over the document would be 2.
        EXPECT_EQ(db->abfragen(QStringLiteral("SELECT rueckgaengig FROM protokoll WHERE zeit=?"), {spaeter.zeit})[0]
                      .ganz(QStringLiteral("rueckgaengig")),
                  1);
    }
}

// In copy mode the originals may have been deleted since: the copy is then
// the only one left and stays, as does its row.
TEST_F(RueckdrehTest, KopieOhneOriginalBleibt)
{
    const QString von = pfad(QStringLiteral("q/a.pdf"));
    const QString nach = pfad(QStringLiteral("z/A/a.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(nach, "einzige"));
    // The row points to the original, as is usual for a copy, although no file is there. Row, line
    // and copy agree with each other, so the missing original is what has to stop the rollback.
    zeile(1, von, QStringLiteral("erledigt"));
    protokoll(1, von, nach, true);
    const qsizetype korb = imPapierkorb();
    const auto b = Protokollbuch::zurueckdrehen(datei({bewegung(1, von, nach, true)}), db);
    // Skipped and not reported as an error. Neither the document's status nor the undone flag
    // changes, so the database still describes the copy as filed.
    EXPECT_EQ(b.zurueckgedreht, 0);
    EXPECT_EQ(b.uebersprungen, 1);
    EXPECT_EQ(testhilfe::lesen(nach), QByteArray("einzige"));
    EXPECT_EQ(imPapierkorb(), korb);
    EXPECT_EQ(stand(1).status, QStringLiteral("erledigt"));
    EXPECT_EQ(rueckgaengig(1), 0);
}

} // namespace
