#include "archive/Datenbank.h"
#include "hilfe/Plattenfehler.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QStringList spalten(Datenbank& db, const QString& tabelle)
{
    QStringList namen;
    for (const auto& z : db.abfragen(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {tabelle}))
        namen << z.text(QStringLiteral("name"));
    return namen;
}

// Names starting with sqlite_ are left out because SQLite creates such objects itself, for example
// the automatic index behind a UNIQUE column. The result is alphabetical, so the expected lists
// must be too.
QStringList objekte(Datenbank& db, const char* typ)
{
    QStringList namen;
    for (const auto& z : db.abfragen(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type=? AND name NOT LIKE 'sqlite_%' ORDER BY name"),
             {typ}))
        namen << z.text(QStringLiteral("name"));
    return namen;
}

TEST(Datenbank, FrischesSchemaUndWiederoeffnen)
{
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("neu/unter/ABC.db"));
    {
        Datenbank db(pfad);
        const QStringList dok = spalten(db, QStringLiteral("dokumente"));
        ASSERT_EQ(dok.size(), 32);
        EXPECT_EQ(dok.first(), QStringLiteral("id"));
        EXPECT_EQ(dok.at(29), QStringLiteral("zweitmeinung"));
        EXPECT_EQ(dok.at(30), QStringLiteral("ausgenommen"));
        EXPECT_EQ(dok.at(31), QStringLiteral("gelernt_von"));
        EXPECT_EQ(spalten(db, QStringLiteral("protokoll")),
                  QStringList({"id", "dokument_id", "zeit", "aktion", "von_pfad", "nach_pfad", "alt_status",
                               "rueckgaengig", "kopiert"}));
        EXPECT_EQ(spalten(db, QStringLiteral("namen")), QStringList({"von", "nach", "anzahl", "zeit"}));
        EXPECT_EQ(spalten(db, QStringLiteral("gelernt")),
                  QStringList({"schluessel", "anzeige", "zweig", "ablage", "rubrik", "anzahl", "zeit"}));
        EXPECT_EQ(spalten(db, QStringLiteral("absichten")),
                  QStringList({"id", "dokument_id", "art", "von", "nach", "zeit", "aktion", "protokolldatei",
                               "alt_status", "neu_status", "neu_pfad", "protokoll_id", "bewegung_zeit", "kennung"}));
        EXPECT_EQ(spalten(db, QStringLiteral("selbsttest")), QStringList({"id", "art", "inhalt"}));
        EXPECT_EQ(objekte(db, "table"),
                  QStringList({"absichten", "dokumente", "gelernt", "namen", "protokoll", "selbsttest", "texte"}));
        EXPECT_EQ(objekte(db, "index"), QStringList({"i_ausgenommen", "i_sha", "i_stand", "i_status", "i_thash"}));
        EXPECT_EQ(db.abfragen(QStringLiteral("PRAGMA journal_mode")).front().text(QStringLiteral("journal_mode")),
                  QStringLiteral("wal"));
        // Commits reach the disk (FULL).
        EXPECT_EQ(db.abfragen(QStringLiteral("PRAGMA synchronous")).front().ganz(QStringLiteral("synchronous")), 2);
        db.ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)"), {"/q/a.pdf"});
    }
    Datenbank wieder(pfad);
    EXPECT_EQ(spalten(wieder, QStringLiteral("dokumente")).size(), 32);
    const auto zeilen = wieder.abfragen(QStringLiteral("SELECT status, ausgenommen, konfidenz FROM dokumente"));
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_EQ(zeilen[0].text(QStringLiteral("status")), QStringLiteral("neu"));
    EXPECT_EQ(zeilen[0].ganz(QStringLiteral("ausgenommen")), 0);
}

// Runs SQL on the file through a connection of its own.
void roh(const QString& pfad, const char* sql)
{
    sqlite3* griff = nullptr;
    ASSERT_EQ(sqlite3_open(pfad.toUtf8().constData(), &griff), SQLITE_OK);
    char* fehler = nullptr;
    EXPECT_EQ(sqlite3_exec(griff, sql, nullptr, nullptr, &fehler), SQLITE_OK) << (fehler ? fehler : "");
    sqlite3_free(fehler);
    sqlite3_close(griff);
}

qint64 fassung(Datenbank& db)
{
    return db.abfragen(QStringLiteral("PRAGMA user_version")).front().ganz(QStringLiteral("user_version"));
}

// Databases of earlier versions of the program carry no version number and
// lack what later versions added: they open, gain it, keep their rows and
// get our version number.
TEST(Datenbank, AlteDatenbankBekommtNeueSpalten)
{
    struct Fall {
        const char* name;
        const char* rueckbau; // from today's schema back to that of an earlier version
    };
    const Fall faelle[] = {
        {"erste Fassung",
         "DROP INDEX i_ausgenommen; DROP INDEX i_stand; ALTER TABLE dokumente DROP COLUMN gelernt_von;"
         "ALTER TABLE dokumente DROP COLUMN ausgenommen; ALTER TABLE protokoll DROP COLUMN kopiert;"
         "DROP TABLE namen; DROP TABLE gelernt;"},
        {"mit Namen, ohne Gelerntes",
         "ALTER TABLE dokumente DROP COLUMN gelernt_von; DROP TABLE gelernt;"},
        {"vollständig, ohne Versionsnummer", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("alt.db"));
        { Datenbank neu(pfad); }
        roh(pfad, f.rueckbau);
        roh(pfad, "PRAGMA user_version=0; INSERT INTO dokumente (pfad, titel) VALUES ('/a.pdf', 'Brief');"
                  "INSERT INTO protokoll (dokument_id, aktion) VALUES (1, 'einsortiert');");

        Datenbank db(pfad);
        EXPECT_EQ(spalten(db, QStringLiteral("dokumente")).size(), 32);
        EXPECT_EQ(objekte(db, "table"),
                  QStringList({"absichten", "dokumente", "gelernt", "namen", "protokoll", "selbsttest", "texte"}));
        EXPECT_EQ(fassung(db), 1);
        const auto dok = db.abfragen(QStringLiteral("SELECT titel, ausgenommen, gelernt_von FROM dokumente"));
        ASSERT_EQ(dok.size(), 1u);
        EXPECT_EQ(dok[0].text(QStringLiteral("titel")), QStringLiteral("Brief"));
        EXPECT_EQ(*dok[0].felder.value(QStringLiteral("ausgenommen")).alsGanz(), 0);
        EXPECT_TRUE(dok[0].felder.value(QStringLiteral("gelernt_von")).istLeer());
        const auto prot = db.abfragen(QStringLiteral("SELECT kopiert FROM protokoll"));
        ASSERT_EQ(prot.size(), 1u);
        EXPECT_EQ(*prot[0].felder.value(QStringLiteral("kopiert")).alsGanz(), 0);
    }
}

// An earlier version's database whose columns cannot be added (the disk
// fails at that write) does not count as opened: every later statement on
// the column would fail. It keeps its old version number, and the next
// opening completes it.
TEST(Datenbank, UnvollstaendigesSchemaZaehltNichtAlsGeoeffnet)
{
    testhilfe::Plattenfehler platte;
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("alt.db"));
    { Datenbank neu(pfad); }
    roh(pfad, "ALTER TABLE dokumente DROP COLUMN gelernt_von; PRAGMA user_version=0;"
              "INSERT INTO dokumente (pfad) VALUES ('/a.pdf');");

    platte.naechstesSchreibenScheitert();
    const QString fehler = testhilfe::fehlerVon([&] { Datenbank db(pfad); });
    EXPECT_EQ(platte.ausgeloest(), 1);
    EXPECT_EQ(fehler, QStringLiteral("Datenbank lässt sich nicht öffnen: ") + pfad
                          + QStringLiteral(" (Schema unvollständig: fehlende Spalte dokumente.gelernt_von)"));

    Datenbank db(pfad);
    EXPECT_EQ(spalten(db, QStringLiteral("dokumente")).size(), 32);
    EXPECT_EQ(fassung(db), 1);
    EXPECT_EQ(db.abfragen(QStringLiteral("SELECT pfad FROM dokumente")).size(), 1u);
}

// A database of another program or of a newer version is refused before
// anything is written: the file, and the folder beside it, stay byte for
// byte; the message names the file and what differs.
TEST(Datenbank, FremdesSchemaBleibtUnveraendert)
{
    struct Fall {
        const char* aenderung; // applied to a database of ours
        const char* grund;
    };
    const Fall faelle[] = {
        {"PRAGMA user_version=2;", "Schema-Version 2 statt 1"},
        {"ALTER TABLE dokumente ADD COLUMN seitenzahl INTEGER;", "unbekannte Spalte dokumente.seitenzahl"},
        {"CREATE TABLE kunden (id INTEGER PRIMARY KEY, name TEXT);", "unbekannte Tabelle kunden"},
        {"PRAGMA user_version=0; ALTER TABLE dokumente DROP COLUMN titel;", "fehlende Spalte dokumente.titel"},
        // Another journal mode: the check itself writes nothing either.
        {"PRAGMA journal_mode=DELETE; PRAGMA user_version=7;", "Schema-Version 7 statt 1"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.aenderung);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("fremd.db"));
        { Datenbank unsere(pfad); }
        roh(pfad, "INSERT INTO dokumente (pfad) VALUES ('/a.pdf');");
        roh(pfad, f.aenderung);
        const QByteArray vorher = testhilfe::lesen(pfad);
        const QStringList dateien = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        const QString fehler = testhilfe::fehlerVon([&] { Datenbank db(pfad); });
        EXPECT_TRUE(fehler.startsWith(QStringLiteral("Datenbank lässt sich nicht öffnen: ") + pfad)) << fehler.toStdString();
        EXPECT_TRUE(fehler.contains(QString::fromLatin1(f.grund))) << fehler.toStdString();
        EXPECT_EQ(testhilfe::lesen(pfad), vorher);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), dateien);
    }

    // A newer version's last writer left its write-ahead log (it was killed,
    // or still runs): the log is neither folded into the file nor removed.
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("fremd.db"));
        { Datenbank unsere(pfad); }
        sqlite3* griff = nullptr;
        ASSERT_EQ(sqlite3_open(pfad.toUtf8().constData(), &griff), SQLITE_OK);
        ASSERT_EQ(sqlite3_db_config(griff, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(griff, "PRAGMA user_version=2; INSERT INTO dokumente (pfad) VALUES ('/a.pdf');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(griff);
        const QString log = pfad + QStringLiteral("-wal");
        const QByteArray datei = testhilfe::lesen(pfad);
        const QByteArray logVorher = testhilfe::lesen(log);
        ASSERT_FALSE(logVorher.isEmpty());

        EXPECT_TRUE(testhilfe::fehlerVon([&] { Datenbank db(pfad); }).contains(QStringLiteral("Schema-Version 2 statt 1")));
        EXPECT_TRUE(testhilfe::lesen(pfad) == datei);
        EXPECT_TRUE(testhilfe::lesen(log) == logVorher);
    }

    // Many differences: the first few, then how many more.
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("fremd.db"));
    roh(pfad, "CREATE TABLE a (x); CREATE TABLE b (x); CREATE TABLE c (x); CREATE TABLE d (x); CREATE TABLE e (x);"
              "CREATE TABLE f (x); CREATE TABLE g (x);");
    EXPECT_TRUE(testhilfe::fehlerVon([&] { Datenbank db(pfad); })
                    .endsWith(QStringLiteral("unbekannte Tabelle e und 2 weitere)")));
}

TEST(Datenbank, OeffnenScheitert)
{
    QTemporaryDir dir;
    // A folder bearing the name of the database: the path exists, but SQLite cannot open it as a
    // file.
    const QString ordner = dir.filePath(QStringLiteral("ordner.db"));
    QDir().mkpath(ordner);
    const QString keine = dir.filePath(QStringLiteral("kaputt.db"));
    // 38 bytes repeated 200 times make 7600, well beyond SQLite's 100-byte header, so the content
    // is rejected for what it says and not for being too short.
    testhilfe::schreiben(keine, QByteArray("das ist keine Datenbank, sondern Text ").repeated(200));
    // Kept for the comparison after the loop: a failed open must leave a foreign file byte for
    // byte as it was.
    const QByteArray vorher = testhilfe::lesen(keine);
    for (const QString& pfad : {ordner, keine}) {
        try {
            Datenbank db(pfad);
            ADD_FAILURE() << "geöffnet: " << pfad.toStdString();
        } catch (const Datenbank::Fehler& f) {
            // The file and SQLite's reason.
            EXPECT_TRUE(f.text().startsWith(QStringLiteral("Datenbank lässt sich nicht öffnen: ") + pfad + QStringLiteral(" (")))
                << f.text().toStdString();
            // SQLite's wording is pinned for the text file alone; for the folder just the prefix
            // with the path is checked.
            if (pfad == keine) {
                EXPECT_TRUE(f.text().endsWith(QStringLiteral("(file is not a database)"))) << f.text().toStdString();
            }
        }
    }
    EXPECT_EQ(testhilfe::lesen(keine), vorher);

    // A folder that cannot be created.
    const QString datei = dir.filePath(QStringLiteral("datei"));
    // A plain file stands where a folder would be needed, so creating the path beneath it fails.
    // That must surface as the same Fehler type as a failure inside SQLite.
    testhilfe::schreiben(datei, "x");
    EXPECT_THROW(Datenbank(datei + QStringLiteral("/unter/x.db")), Datenbank::Fehler);
}

// A database file that cannot be written, in a folder that can: SQLite
// would open it read-only without a word; it must not count as opened.
TEST(Datenbank, NurLesbareDateiZaehltNichtAlsGeoeffnet)
{
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("ro.db"));
    {
        Datenbank db(pfad);
        ASSERT_EQ(db.ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)"), {"/q/a.pdf"}), 0);
    }
    const QByteArray vorher = testhilfe::lesen(pfad);
    const auto oeffnen = [&] { return testhilfe::fehlerVon([&] { Datenbank db(pfad); }); };
    QString text;
    QString grund;
    // A read-only view of the file holds for root too; without mount rights
    // the file's permissions do the same for anyone else.
    if (!testhilfe::imEigenenNamensraum(
            [&] {
                ASSERT_TRUE(testhilfe::nurLesbarEinhaengen(pfad));
                text = oeffnen();
            },
            &grund)) {
        if (geteuid() == 0)
            GTEST_SKIP() << "no mount namespace: " << grund.toStdString();
        ASSERT_TRUE(QFile::setPermissions(pfad, QFileDevice::ReadOwner));
        text = oeffnen();
        QFile::setPermissions(pfad, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("Datenbank lässt sich nicht öffnen: ") + pfad + QStringLiteral(" (")))
        << text.toStdString();
    EXPECT_EQ(testhilfe::lesen(pfad), vorher);
}

TEST(Datenbank, AusfuehrenMitUndOhneWerte)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath(QStringLiteral("x.db")));
    db.ausfuehren(QStringLiteral("CREATE TABLE t (a)"));
    const QString zwei = QStringLiteral("INSERT INTO t VALUES (?); INSERT INTO t VALUES (99);");
    // With bound values just the first statement of the text runs: the row 99 is not inserted, yet
    // the result is still 0, and the count below is 1.
    EXPECT_EQ(db.ausfuehren(zwei, {1}), 0);
    EXPECT_EQ(db.abfragen(QStringLiteral("SELECT COUNT(*) n FROM t")).front().ganz(QStringLiteral("n")), 1);
    // Without values the whole text runs as a script, so the count goes from 1 to 3.
    EXPECT_EQ(db.ausfuehren(QStringLiteral("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3);")), 0);
    EXPECT_EQ(db.abfragen(QStringLiteral("SELECT COUNT(*) n FROM t")).front().ganz(QStringLiteral("n")), 3);
    // Multi-statement execution stops at the first failure.
    EXPECT_NE(db.ausfuehren(QStringLiteral("INSERT INTO t VALUES (4); INSERT INTO fehlt VALUES (1); INSERT INTO t VALUES (5);")), 0);
    // What ran before the failure stays, as nothing is rolled back: row 4 is in, row 5 is not, so
    // 3 becomes 4.
    EXPECT_EQ(db.abfragen(QStringLiteral("SELECT COUNT(*) n FROM t")).front().ganz(QStringLiteral("n")), 4);
    // The result is SQLite's own code, here 1 for SQLITE_ERROR.
    EXPECT_EQ(db.ausfuehren(QStringLiteral("INSERT INTO fehlt VALUES (?)"), {1}), 1);
    // Broken SQL and a query without matches both give an empty result, so a caller cannot tell
    // them apart by it.
    EXPECT_TRUE(db.abfragen(QStringLiteral("SELEC kaputt")).empty());
    EXPECT_TRUE(db.abfragen(QStringLiteral("SELECT a FROM t WHERE a=?"), {12345}).empty());
}

TEST(Datenbank, BindenNachArt)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath(QStringLiteral("x.db")));
    // Column a has no declared type, so SQLite converts nothing on insert and typeof() shows the
    // type that was really bound.
    db.ausfuehren(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, a)"));
    const std::optional<QString> keiner;
    const std::optional<int> sieben = 7;
    // The first value is the key, the second the one under test. A string literal must arrive as
    // text although a pointer would also convert to bool, and 1 << 40 needs more than 32 bits. An
    // empty optional binds NULL, a filled one its content.
    const Datenbank::Werte werte[] = {
        {1, "literal"}, {2, QStringLiteral("\u00e4")}, {3, 5}, {4, qint64(1) << 40}, {5, true}, {6, false},
        {7, 2.5}, {8, 1.5f}, {9, std::nullopt}, {10, keiner}, {11, sieben}, {12, short(3)}, {13, 4u},
    };
    for (const auto& w : werte)
        db.ausfuehren(QStringLiteral("INSERT INTO t VALUES (?, ?)"), w);
    const auto zeilen = db.abfragen(QStringLiteral("SELECT n, a, typeof(a) art FROM t ORDER BY n"));
    ASSERT_EQ(zeilen.size(), std::size(werte));
    // Row i belongs to werte[i], because the query sorts by the key and the keys ascend in the
    // array.
    const char* arten[] = {"text", "text", "integer", "integer", "integer", "integer", "real",
                           "real", "null", "null", "integer", "integer", "integer"};
    for (size_t i = 0; i < zeilen.size(); ++i)
        EXPECT_EQ(zeilen[i].text(QStringLiteral("art")), QString::fromLatin1(arten[i])) << i;
    EXPECT_EQ(zeilen[0].text(QStringLiteral("a")), QStringLiteral("literal"));
    EXPECT_EQ(zeilen[1].text(QStringLiteral("a")), QStringLiteral("\u00e4"));
    EXPECT_EQ(zeilen[3].ganz(QStringLiteral("a")), qint64(1) << 40);
    EXPECT_EQ(zeilen[4].ganz(QStringLiteral("a")), 1);
    EXPECT_EQ(zeilen[5].ganz(QStringLiteral("a")), 0);
    EXPECT_DOUBLE_EQ(zeilen[7].komma(QStringLiteral("a")), 1.5);
}

TEST(Datenbank, ZeileLesen)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath(QStringLiteral("x.db")));
    const auto z = db.abfragen(QStringLiteral(
        "SELECT 1 a, 2 a, '+7' p, '-7' m, ' 7' b, '7.0' f, '' e, 2.9 r, -2.9 nr, 3 i, '0.75' k, 'abc' x, NULL n, "
        "'9223372036854775808' gross, 1e300 riesig, x'41004243' blob"));
    ASSERT_EQ(z.size(), 1u);
    const auto& zeile = z[0];
    EXPECT_EQ(zeile.ganz(QStringLiteral("a")), 2); // the later column of a name wins
    // Reading as an integer takes text only if all of it is a number: a sign is fine, a leading
    // blank or "7.0" gives 0. Reals are cut towards zero, so -2.9 gives -2. Values outside 64
    // bits, such as 9223372036854775808 (2^63), give 0, as do NULL and a missing column.
    struct Ganz { const char* spalte; qint64 wert; };
    for (const Ganz& g : {Ganz{"p", 7}, {"m", -7}, {"b", 0}, {"f", 0}, {"e", 0}, {"r", 2}, {"nr", -2}, {"x", 0},
                          {"n", 0}, {"fehlt", 0}, {"gross", 0}, {"riesig", 0}})
        EXPECT_EQ(zeile.ganz(QString::fromLatin1(g.spalte)), g.wert) << g.spalte;
    // Reading as a double is wider: it takes integers, reals and numeric text, so '0.75' gives
    // 0.75, while other text, empty text and NULL give 0.
    struct Komma { const char* spalte; double wert; };
    for (const Komma& k : {Komma{"i", 3.0}, {"k", 0.75}, {"x", 0.0}, {"n", 0.0}, {"r", 2.9}, {"e", 0.0}, {"p", 7.0}})
        EXPECT_DOUBLE_EQ(zeile.komma(QString::fromLatin1(k.spalte)), k.wert) << k.spalte;
    // Numbers are not turned into text; an integer column reads as an empty string, just like a
    // missing one.
    EXPECT_EQ(zeile.text(QStringLiteral("i")), QString());
    EXPECT_EQ(zeile.text(QStringLiteral("fehlt")), QString());
    // Empty text counts as no value here, the same as a column that holds no text.
    EXPECT_FALSE(zeile.textOderNil(QStringLiteral("e")).has_value());
    EXPECT_FALSE(zeile.textOderNil(QStringLiteral("i")).has_value());
    EXPECT_EQ(zeile.textOderNil(QStringLiteral("x")).value_or(QString()), QStringLiteral("abc"));
    // The blob holds the bytes A, 0, B, C; reading it as text ends at the zero byte.
    EXPECT_EQ(zeile.text(QStringLiteral("blob")), QStringLiteral("A"));
}

// The light row reader and the auswahl() filter see each value as a Zeile
// does, and auswahl() is gone once the walk is over.
TEST(Datenbank, DurchlaufenLiestWieZeile)
{
    QTemporaryDir dir;
    Datenbank db(dir.filePath(QStringLiteral("x.db")));
    db.ausfuehren(QStringLiteral("CREATE TABLE t (nr INTEGER PRIMARY KEY, w);"
                                 "INSERT INTO t (w) VALUES ('abc'), (NULL), (3), (2.9), ('+7'), (x'41004243'), "
                                 "('M\u00fcller'), (''), ('9223372036854775808'), (1e300), ('a' || char(0) || 'b');"));
    const auto zeilen = db.abfragen(QStringLiteral("SELECT nr, w FROM t ORDER BY nr"));
    ASSERT_EQ(zeilen.size(), 11u);

    QStringList gefragt;
    std::vector<std::pair<QString, qint64>> gelesen;
    // The first callback answers auswahl() for a row's value, the second receives the rows it let
    // through. Selecting w twice lets one row be read both as text and as an integer.
    db.durchlaufen(
        QStringLiteral("SELECT w, w FROM t WHERE auswahl(w) ORDER BY nr"), {},
        [&](QByteArrayView roh) {
            gefragt << QString::fromUtf8(roh);
            return !roh.isEmpty();
        },
        [&](const Datenbank::Leser& l) { gelesen.emplace_back(QString::fromUtf8(l.text(0)), l.ganz(1)); });

    // The expectation is built from abfragen() with the same rule as the filter, so both ways of
    // reading are held against each other rather than against fixed values.
    std::vector<std::pair<QString, qint64>> erwartet;
    QStringList alle;
    for (const auto& z : zeilen) {
        const QString t = z.text(QStringLiteral("w"));
        alle << t;
        if (!t.isEmpty())
            erwartet.emplace_back(t, z.ganz(QStringLiteral("w")));
    }
    EXPECT_EQ(gefragt, alle);
    EXPECT_EQ(gelesen, erwartet);
    // Of the 11 values, NULL, 3, 2.9, 1e300 and the empty string read as empty text, which leaves
    // 6. This guards against two empty lists comparing equal.
    EXPECT_EQ(erwartet.size(), 6u);
    // If the function were still registered, this query would return one row; unknown, it fails
    // and yields none.
    EXPECT_TRUE(db.abfragen(QStringLiteral("SELECT auswahl('x')")).empty());
}

TEST(Datenbank, ZweiVerbindungenTeilenDieDatei)
{
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("x.db"));
    Datenbank a(pfad);
    // The second connection opens while the first is still in use and must see a row that the
    // first commits afterwards.
    Datenbank b(pfad);
    a.ausfuehren(QStringLiteral("INSERT INTO dokumente (pfad) VALUES (?)"), {"/x.pdf"});
    EXPECT_EQ(b.abfragen(QStringLiteral("SELECT pfad FROM dokumente")).size(), 1u);
}

// Statements that belong together: all of them or none, also inside an open
// transaction; a write lock held elsewhere gives SQLite's code.
TEST(Datenbank, GemeinsamAllesOderNichts)
{
    QTemporaryDir dir;
    auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    const auto anzahl = [&] {
        return db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM protokoll"))[0].ganz(QStringLiteral("n"));
    };
    const std::pair<QString, Datenbank::Werte> gut{
        QStringLiteral("INSERT INTO protokoll (dokument_id, zeit, aktion, von_pfad, nach_pfad) VALUES (?,'t','a','v','n')"),
        {1}};
    // The table does not exist, so this statement fails after gut has already written its row.
    const std::pair<QString, Datenbank::Werte> schlecht{QStringLiteral("INSERT INTO gibtsnicht VALUES (?)"), {1}};
    EXPECT_NE(db->gemeinsam({gut, schlecht}), 0);
    EXPECT_EQ(anzahl(), 0);
    EXPECT_EQ(db->gemeinsam({gut, gut}), 0);
    EXPECT_EQ(anzahl(), 2);

    // SQLite refuses a BEGIN inside a transaction, so a group has to work without one here. The
    // failed group undoes just its own part; the transaction stays usable, and the next group's
    // row makes 2 into 3 after COMMIT.
    ASSERT_EQ(db->ausfuehren(QStringLiteral("BEGIN")), 0);
    EXPECT_NE(db->gemeinsam({gut, schlecht}), 0);
    EXPECT_EQ(db->gemeinsam({gut}), 0);
    ASSERT_EQ(db->ausfuehren(QStringLiteral("COMMIT")), 0);
    EXPECT_EQ(anzahl(), 3);

    auto andere = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    // Takes the write lock at once, before anything is written, and holds it until the ROLLBACK.
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0);
    // Limits the wait for the lock to 20 ms, so the refusal comes quickly.
    ASSERT_EQ(db->ausfuehren(QStringLiteral("PRAGMA busy_timeout=20")), 0);
    EXPECT_EQ(db->gemeinsam({gut}), 5); // SQLITE_BUSY
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("ROLLBACK")), 0);
    EXPECT_EQ(anzahl(), 3);
}

// A statement that fails when it runs (not when it is prepared) undoes
// the steps before it and is reported, in a transaction of its own and
// inside one already open.
TEST(Datenbank, GemeinsamNimmtEinenScheiterndenSchrittZurueck)
{
    QTemporaryDir dir;
    auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("d.db")));
    ASSERT_EQ(db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, status) VALUES (1, '/q/da.pdf', 'neu')")), 0);
    const auto pfade = [&] {
        QStringList p;
        for (const auto& z : db->abfragen(QStringLiteral("SELECT pfad FROM dokumente ORDER BY id")))
            p << z.text(QStringLiteral("pfad"));
        return p;
    };
    const std::vector<std::pair<QString, Datenbank::Werte>> schritte{
        {QStringLiteral("INSERT INTO dokumente (id, pfad) VALUES (?, ?)"), {2, "/q/neu.pdf"}},
        {QStringLiteral("UPDATE dokumente SET status=? WHERE id=?"), {"erledigt", 1}},
        {QStringLiteral("UPDATE dokumente SET pfad=? WHERE id=?"), {"/q/da.pdf", 2}}, // UNIQUE clash
    };
    for (const bool offen : {false, true}) {
        SCOPED_TRACE(offen ? "inside an open transaction" : "own transaction");
        if (offen) {
            ASSERT_EQ(db->ausfuehren(QStringLiteral("BEGIN")), 0);
            ASSERT_EQ(db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad) VALUES (3, '/q/vorher.pdf')")), 0);
        }
        EXPECT_EQ(db->gemeinsam(schritte), SQLITE_CONSTRAINT);
        if (offen) {
            // The open transaction keeps what came before and goes on.
            ASSERT_EQ(db->ausfuehren(QStringLiteral("COMMIT")), 0);
            EXPECT_EQ(pfade(), QStringList({"/q/da.pdf", "/q/vorher.pdf"}));
        } else {
            EXPECT_EQ(pfade(), QStringList{"/q/da.pdf"});
        }
        EXPECT_EQ(db->abfragen(QStringLiteral("SELECT status FROM dokumente WHERE id=1"))[0].text(QStringLiteral("status")),
                  QStringLiteral("neu"));
    }
}

// A batch whose COMMIT fails (the disk is full when the pages are written)
// reports it and leaves nothing of it, and the connection is usable again.
TEST(Datenbank, StapelnMeldetEinenGescheitertenCommit)
{
    QTemporaryDir dir;
    const auto fs = testhilfe::kleinesDateisystem(dir.filePath(QStringLiteral("klein")), 256);
    if (!fs)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or mount rights)";
    auto db = Datenbank::oeffnen(fs->pfad + QStringLiteral("/d.db"));
    testhilfe::fuellen(fs->pfad);
    // Few and small rows: they fit the page cache, so every single run
    // succeeds and only the commit must find room on the disk.
    std::vector<Datenbank::Werte> zeilen;
    for (int i = 0; i < 40; ++i)
        zeilen.push_back({QStringLiteral("/q/%1.pdf").arg(i), QString(200, QLatin1Char('x'))});
    const QString sql = QStringLiteral("INSERT INTO dokumente (pfad, titel) VALUES (?, ?)");
    const auto anzahl = [&] {
        return db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM dokumente"))[0].ganz(QStringLiteral("n"));
    };
    EXPECT_EQ(db->stapeln(sql, zeilen), SQLITE_FULL);
    EXPECT_EQ(anzahl(), 0);

    ASSERT_TRUE(QFile::remove(fs->pfad + QStringLiteral("/fuellung")));
    EXPECT_EQ(db->stapeln(sql, zeilen), 0);
    EXPECT_EQ(anzahl(), 40);
}

} // namespace
