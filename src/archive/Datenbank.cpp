#include "archive/Datenbank.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace {

// The statements run at every opening, in order. They are also the schema a
// database is checked against: a table or column that is not made here
// makes a database unknown, and a column added by ALTER TABLE here may be
// missing in an older one.
const char* const schema[] = {
    "PRAGMA journal_mode=WAL;",
    "PRAGMA busy_timeout=60000;",
    "PRAGMA foreign_keys=ON;",
    // Every commit reaches the disk before it counts as done: the record of a
    // filed document survives a power cut.
    "PRAGMA synchronous=FULL;",
    // Room for the pages of a large archive (SQLite's default is 2 MiB): the
    // learned memory walks every waiting row on each accept, and pages read
    // again from the file cost more than the walk itself.
    "PRAGMA cache_size=-65536;",
    "CREATE TABLE IF NOT EXISTS dokumente ("
    "id INTEGER PRIMARY KEY, "
    "pfad TEXT UNIQUE, "
    "dateiname TEXT, "
    "alt_ordner TEXT, "
    "groesse INTEGER, "
    "sha256 TEXT, "
    "seiten INTEGER, "
    "status TEXT DEFAULT 'neu', "
    "hat_textebene INTEGER DEFAULT 0, "
    "text_hash TEXT, "
    "skizze TEXT, "
    "datum TEXT, "
    "gegenueber TEXT, "
    "titel TEXT, "
    "zweig TEXT, "
    "ablage TEXT, "
    "rubrik TEXT, "
    "jahr TEXT, "
    "konfidenz REAL DEFAULT 0, "
    "vorschlag TEXT, "
    "dublette_von INTEGER, "
    "aehnlich_zu INTEGER, "
    "aehnlichkeit REAL, "
    "fehler TEXT, "
    "zeit TEXT, "
    "modell_zweig TEXT, "
    "modell_ablage TEXT, "
    "modell_rubrik TEXT, "
    "ort_quelle TEXT, "
    "zweitmeinung INTEGER"
    ");"
    "CREATE INDEX IF NOT EXISTS i_status ON dokumente(status);"
    "CREATE INDEX IF NOT EXISTS i_sha ON dokumente(sha256);"
    "CREATE INDEX IF NOT EXISTS i_thash ON dokumente(text_hash);"
    "CREATE TABLE IF NOT EXISTS texte (dokument_id INTEGER PRIMARY KEY, text TEXT);"
    "CREATE TABLE IF NOT EXISTS protokoll ("
    "id INTEGER PRIMARY KEY, "
    "dokument_id INTEGER, "
    "zeit TEXT, "
    "aktion TEXT, "
    "von_pfad TEXT, "
    "nach_pfad TEXT, "
    "alt_status TEXT, "
    "rueckgaengig INTEGER DEFAULT 0, "
    "kopiert INTEGER DEFAULT 0"
    ");",
    "ALTER TABLE protokoll ADD COLUMN kopiert INTEGER DEFAULT 0;",
    "ALTER TABLE dokumente ADD COLUMN ausgenommen INTEGER DEFAULT 0;",
    "ALTER TABLE dokumente ADD COLUMN gelernt_von TEXT;",
    "CREATE TABLE IF NOT EXISTS namen (von TEXT PRIMARY KEY, nach TEXT, anzahl INTEGER DEFAULT 1, zeit TEXT);",
    "CREATE TABLE IF NOT EXISTS gelernt (schluessel TEXT PRIMARY KEY, anzeige TEXT, zweig TEXT, ablage TEXT, "
    "rubrik TEXT, anzahl INTEGER DEFAULT 1, zeit TEXT);",
    "CREATE INDEX IF NOT EXISTS i_ausgenommen ON dokumente(ausgenommen);",
    // The counts per state read only this index (the footer recounts every 3 seconds).
    "CREATE INDEX IF NOT EXISTS i_stand ON dokumente(ausgenommen, status);",
    // File movements under way (Absicht): committed before the file is
    // touched, removed with the rows that record the movement.
    "CREATE TABLE IF NOT EXISTS absichten ("
    "id INTEGER PRIMARY KEY, "
    "dokument_id INTEGER, "
    "art TEXT, "
    "von TEXT, "
    "nach TEXT, "
    "zeit TEXT, "
    "aktion TEXT, "
    "protokolldatei TEXT, "
    "alt_status TEXT, "
    "neu_status TEXT, "
    "neu_pfad TEXT, "
    "protokoll_id INTEGER, "
    "bewegung_zeit TEXT, "
    "kennung TEXT"
    ");",
    // The self-test's mark: its protocol files (art 'protokoll', inhalt the
    // file's path) and its backup (art 'sicherung' once, then 'gelernt',
    // 'namen' and 'vorschlag', inhalt one row as a JSON object).
    "CREATE TABLE IF NOT EXISTS selbsttest (id INTEGER PRIMARY KEY, art TEXT NOT NULL, inhalt TEXT NOT NULL);",
};

// The schema version of a database these statements made complete, kept in
// PRAGMA user_version. Databases of earlier versions of the program carry 0.
constexpr int kFassung = 1;

// A database's tables with their columns in order (SQLite's own tables left
// out) and its version number.
struct Schema {
    int fassung = 0;
    QList<std::pair<QString, QStringList>> tabellen;

    const QStringList* spalten(const QString& tabelle) const
    {
        for (const auto& [name, spalten] : tabellen)
            if (name == tabelle)
                return &spalten;
        return nullptr;
    }
};

// Reads the schema; *fehler gets SQLite's reason when the file cannot be
// read as a database. Only reads: nothing in the file changes. The columns
// are read only for the tables in `bekannt` (a table of another program may
// need a module this connection lacks).
Schema schemaLesen(sqlite3* griff, const std::function<bool(const QString&)>& bekannt, QString* fehler)
{
    Schema s;
    const auto abfrage = [&](const char* sql, const QByteArray& wert, const std::function<void(sqlite3_stmt*)>& jeZeile) {
        sqlite3_stmt* anweisung = nullptr;
        int code = sqlite3_prepare_v2(griff, sql, -1, &anweisung, nullptr);
        if (code == SQLITE_OK) {
            if (!wert.isNull())
                sqlite3_bind_text(anweisung, 1, wert.constData(), int(wert.size()), SQLITE_TRANSIENT);
            while ((code = sqlite3_step(anweisung)) == SQLITE_ROW)
                jeZeile(anweisung);
        }
        if (code != SQLITE_DONE && fehler->isEmpty())
            *fehler = QString::fromUtf8(sqlite3_errmsg(griff));
        sqlite3_finalize(anweisung);
    };
    const auto text = [](sqlite3_stmt* a, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, i)));
    };
    abfrage("PRAGMA user_version", QByteArray(), [&](sqlite3_stmt* a) { s.fassung = sqlite3_column_int(a, 0); });
    abfrage("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name",
            QByteArray(), [&](sqlite3_stmt* a) { s.tabellen.push_back({text(a, 0), {}}); });
    for (auto& [name, spalten] : s.tabellen) {
        if (bekannt(name))
            abfrage("SELECT name FROM pragma_table_info(?) ORDER BY cid", name.toUtf8(),
                    [&](sqlite3_stmt* a) { spalten.append(text(a, 0)); });
    }
    return s;
}

// The schema that the statements above make, and the columns that they add
// to a table that lacks them (every table they create when it is missing).
struct Sollschema {
    Schema schema;
    QSet<QString> nachtraeglich; // "tabelle.spalte"
};

const Sollschema& sollschema()
{
    static const Sollschema soll = [] {
        Sollschema s;
        sqlite3* griff = nullptr;
        sqlite3_open_v2(":memory:", &griff, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        static const QRegularExpression nachtrag(
            QStringLiteral("^ALTER TABLE (\\w+) ADD COLUMN (\\w+)"), QRegularExpression::CaseInsensitiveOption);
        for (const char* schritt : schema) {
            sqlite3_exec(griff, schritt, nullptr, nullptr, nullptr);
            const QRegularExpressionMatch m = nachtrag.match(QString::fromUtf8(schritt));
            if (m.hasMatch())
                s.nachtraeglich.insert(m.captured(1) + u'.' + m.captured(2));
        }
        QString fehler;
        s.schema = schemaLesen(griff, [](const QString&) { return true; }, &fehler);
        s.schema.fassung = kFassung;
        sqlite3_close(griff);
        return s;
    }();
    return soll;
}

// What keeps a database from being brought up to our schema: a version
// number not ours, a table or column we do not know, or a column that the
// statements cannot add. Empty: the database is ours (perhaps of an earlier
// version, perhaps new). With `vollstaendig`, anything missing counts too.
QStringList abweichungen(const Schema& ist, bool vollstaendig)
{
    const Sollschema& soll = sollschema();
    QStringList liste;
    if (ist.fassung < 0 || ist.fassung > kFassung)
        liste << QStringLiteral("Schema-Version %1 statt %2").arg(ist.fassung).arg(kFassung);
    for (const auto& [tabelle, spalten] : ist.tabellen) {
        const QStringList* sollSpalten = soll.schema.spalten(tabelle);
        if (!sollSpalten) {
            liste << QStringLiteral("unbekannte Tabelle ") + tabelle;
            continue;
        }
        for (const QString& spalte : spalten)
            if (!sollSpalten->contains(spalte))
                liste << QStringLiteral("unbekannte Spalte ") + tabelle + u'.' + spalte;
        for (const QString& spalte : *sollSpalten)
            if (!spalten.contains(spalte)
                && (vollstaendig || !soll.nachtraeglich.contains(tabelle + u'.' + spalte)))
                liste << QStringLiteral("fehlende Spalte ") + tabelle + u'.' + spalte;
    }
    if (vollstaendig)
        for (const auto& [tabelle, spalten] : soll.schema.tabellen)
            if (!ist.spalten(tabelle))
                liste << QStringLiteral("fehlende Tabelle ") + tabelle;
    return liste;
}

// The differences for a message: the first few, then how many more.
QString aufzaehlen(const QStringList& liste)
{
    constexpr qsizetype kHoechstens = 5;
    QString text = liste.mid(0, kHoechstens).join(QStringLiteral(", "));
    if (liste.size() > kHoechstens)
        text += QStringLiteral(" und %1 weitere").arg(liste.size() - kHoechstens);
    return text;
}

// Binds the values to the placeholders by position. The branch is chosen by exact type, so a bool
// is not taken for a qint64, and whatever is none of the four named types becomes NULL.
void binden(sqlite3_stmt* anweisung, const Datenbank::Werte& werte)
{
    // SQLite numbers placeholders from 1, not 0.
    int stelle = 1;
    for (const auto& p : werte) {
        std::visit(
            [&](const auto& w) {
                using T = std::decay_t<decltype(w)>;
                if constexpr (std::is_same_v<T, QString>) {
                    const QByteArray utf8 = w.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone at the
                    // end of this branch, long before the statement is stepped.
                    sqlite3_bind_text(anweisung, stelle, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                } else if constexpr (std::is_same_v<T, qint64>) {
                    sqlite3_bind_int64(anweisung, stelle, w);
                } else if constexpr (std::is_same_v<T, bool>) {
                    sqlite3_bind_int64(anweisung, stelle, w ? 1 : 0);
                } else if constexpr (std::is_same_v<T, double>) {
                    sqlite3_bind_double(anweisung, stelle, w);
                } else {
                    sqlite3_bind_null(anweisung, stelle);
                }
            },
            p.wert());
        ++stelle;
    }
}

bool ganzeZahl(const QString& s)
{
    // The \z ties the match to the very end, where $ would also accept a trailing line break. "-7"
    // passes; " 7", "7.0" and an empty text do not.
    static const QRegularExpression muster(QStringLiteral("^[+-]?[0-9]+\\z"));
    return muster.match(s).hasMatch();
}

bool kommaZahl(const QString& s)
{
    static const QRegularExpression muster(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    return muster.match(s).hasMatch();
}

// A value read as a 64-bit integer: reals in range cut, texts only when
// they are written as a whole number, anything else 0.
qint64 ganzAus(const Datenbank::Wert& w)
{
    if (const qint64* g = w.alsGanz())
        return *g;
    if (const double* k = w.alsKomma()) {
        // Out of range or not a number: 0 (the cast would be undefined).
        if (!std::isfinite(*k) || *k >= 9223372036854775808.0 || *k < -9223372036854775808.0)
            return 0;
        // The cast cuts towards zero: 3.9 gives 3 and -3.9 gives -3. The bounds above differ in
        // kind because -2^63 still fits into a qint64 while 2^63 does not.
        return static_cast<qint64>(*k);
    }
    if (const QString* t = w.alsText()) {
        // A real 3.9 is cut to 3, but the text "3.9" gives 0.
        if (!ganzeZahl(*t))
            return 0;
        bool ok = false;
        const qint64 wert = t->toLongLong(&ok);
        // Digits alone do not make the number fit: "9223372036854775808" passes the pattern,
        // overflows, and so gives 0.
        return ok ? wert : 0;
    }
    return 0;
}

// A text or blob value as Zeile::text sees it (cut at the first NUL
// character); `art` is SQLite's type of the value, read before the text.
QByteArrayView textAus(int art, const unsigned char* roh)
{
    // Numbers and NULL yield an empty view; they are not turned into text.
    if (art != SQLITE_TEXT && art != SQLITE_BLOB)
        return {};
    const char* t = reinterpret_cast<const char*>(roh);
    // The view points into SQLite's own memory and copies nothing, so it is good only as long as
    // SQLite keeps that value.
    return t ? QByteArrayView(t, qsizetype(std::strlen(t))) : QByteArrayView();
}

// Copies one column of the current row into a value that outlives the statement. The type is asked
// for first because reading a column as text may convert it, after which its type is no longer
// defined.
Datenbank::Wert wertAus(sqlite3_stmt* anweisung, int i)
{
    switch (sqlite3_column_type(anweisung, i)) {
    case SQLITE_INTEGER:
        return Datenbank::Wert::ganz(sqlite3_column_int64(anweisung, i));
    case SQLITE_FLOAT:
        return Datenbank::Wert::komma(sqlite3_column_double(anweisung, i));
    case SQLITE_NULL:
        return Datenbank::Wert();
    // Text and blobs both land here and are read as UTF-8 up to the first NUL character.
    default: {
        const unsigned char* t = sqlite3_column_text(anweisung, i);
        if (t)
            return Datenbank::Wert::text(QString::fromUtf8(reinterpret_cast<const char*>(t)));
        return Datenbank::Wert();
    }
    }
}

} // namespace

Datenbank::Datenbank(const QString& pfad) : pfad_(pfad)
{
    const QString ordner = QFileInfo(pfad).absolutePath();
    if (!QDir().mkpath(ordner))
        throw Fehler(QStringLiteral("Ordner lässt sich nicht anlegen: ") + ordner);

    const QByteArray datei = pfad.toUtf8();
    const bool logDa = QFileInfo::exists(pfad + QStringLiteral("-wal"));
    const QString nichtZuOeffnen = QStringLiteral("Datenbank lässt sich nicht öffnen: ") + pfad;
    // Every use of the connection runs under schlange_, so SQLite need not
    // lock it again on each call (a walk over many rows makes several).
    // The text names the file and SQLite's reason.
    const auto scheitern = [this, &nichtZuOeffnen](const QString& grund) {
        const QString text = nichtZuOeffnen + QStringLiteral(" (") + grund + QLatin1Char(')');
        sqlite3_close(griff_);
        griff_ = nullptr;
        throw Fehler(text);
    };
    if (sqlite3_open_v2(datei.constData(), &griff_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        scheitern(griff_ ? QString::fromUtf8(sqlite3_errmsg(griff_)) : grund(SQLITE_CANTOPEN));
    sqlite3_busy_timeout(griff_, 60000);

    // Before anything is written (the journal mode included): a file that
    // is not a database, or a database of another program or of a newer
    // version, is left exactly as it is. Closing must not fold a
    // write-ahead log that such a program left into the file either (the
    // log and index files our reading made, with nothing in them, go).
    sqlite3_db_config(griff_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, logDa ? 1 : 0, nullptr);
    const auto bekannt = [](const QString& tabelle) { return sollschema().schema.spalten(tabelle) != nullptr; };
    QString leseFehler;
    const Schema vorher = schemaLesen(griff_, bekannt, &leseFehler);
    if (!leseFehler.isEmpty())
        scheitern(leseFehler);
    const QStringList fremd = abweichungen(vorher, false);
    if (!fremd.isEmpty())
        scheitern(QStringLiteral("Schema einer anderen oder neueren Fassung, die Datei bleibt unverändert: ")
                  + aufzaehlen(fremd));
    if (sqlite3_db_readonly(griff_, "main") != 0)
        scheitern(grund(SQLITE_READONLY));
    sqlite3_db_config(griff_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    for (const char* schritt : schema)
        ausfuehren(QString::fromUtf8(schritt));

    // A step that could not be written (the file locked past the busy time,
    // a full disk) leaves the schema incomplete: not opened, and the version
    // number stays, so the next opening completes it.
    const Schema nachher = schemaLesen(griff_, bekannt, &leseFehler);
    if (!leseFehler.isEmpty())
        scheitern(leseFehler);
    const QStringList fehlend = abweichungen(nachher, true);
    if (!fehlend.isEmpty())
        scheitern(QStringLiteral("Schema unvollständig: ") + aufzaehlen(fehlend));
    // A version number that cannot be written now is written at the next
    // opening; the schema itself is complete.
    if (nachher.fassung != kFassung)
        ausfuehren(QStringLiteral("PRAGMA user_version=%1;").arg(kFassung));
}

Datenbank::~Datenbank()
{
    if (griff_)
        sqlite3_close(griff_);
}

// Gives 0 on success. Without values the text may hold several statements, which run in turn until
// one fails; with values only the first statement is prepared and run.
int Datenbank::ausfuehren(const QString& sql, const Werte& werte)
{
    std::lock_guard<std::mutex> sperre(schlange_);
    const QByteArray text = sql.toUtf8();
    if (werte.empty())
        return sqlite3_exec(griff_, text.constData(), nullptr, nullptr, nullptr);

    sqlite3_stmt* anweisung = nullptr;
    // An empty text or a mere comment prepares without error but gives no statement, hence the
    // second test. Either case is reported as 1, SQLite's general error code.
    if (sqlite3_prepare_v2(griff_, text.constData(), int(text.size()), &anweisung, nullptr) != SQLITE_OK
        || !anweisung) {
        sqlite3_finalize(anweisung);
        return 1;
    }
    binden(anweisung, werte);
    // One step completes an ordinary write. A statement that returns rows stops at its first row,
    // which counts as success.
    const int schritt = sqlite3_step(anweisung);
    sqlite3_finalize(anweisung);
    return (schritt == SQLITE_ROW || schritt == SQLITE_DONE) ? 0 : schritt;
}

// Gives two counters for noticing changes by comparing with an earlier call: eigene grows with
// rows changed through this connection, while fremde changes when another connection has committed
// to the file. The values of fremde can be compared only within the same connection.
Datenbank::Stand Datenbank::stand()
{
    std::lock_guard<std::mutex> sperre(schlange_);
    Stand s;
    s.eigene = sqlite3_total_changes64(griff_);
    sqlite3_stmt* anweisung = nullptr;
    if (sqlite3_prepare_v2(griff_, "PRAGMA data_version", -1, &anweisung, nullptr) == SQLITE_OK && anweisung
        && sqlite3_step(anweisung) == SQLITE_ROW)
        s.fremde = sqlite3_column_int64(anweisung, 0);
    sqlite3_finalize(anweisung);
    return s;
}

int Datenbank::stapeln(const QString& sql, const std::vector<Werte>& zeilen)
{
    return stapeln(sql, zeilen.size(), [&zeilen](size_t i) { return zeilen[i]; });
}

// Runs one statement for many rows, prepared once and within one transaction. A run that fails
// without ending the transaction is passed over: if the second of three plain inserts breaks a
// UNIQUE rule, the first and third are still committed and the result is 0.
int Datenbank::stapeln(const QString& sql, size_t anzahl, const std::function<Werte(size_t)>& werte)
{
    if (anzahl == 0)
        return 0;
    std::lock_guard<std::mutex> sperre(schlange_);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* anweisung = nullptr;
    if (sqlite3_prepare_v2(griff_, text.constData(), int(text.size()), &anweisung, nullptr) != SQLITE_OK
        || !anweisung) {
        sqlite3_finalize(anweisung);
        return 1;
    }
    // Autocommit is on exactly when no transaction is open. If one is open already, this call
    // joins it and leaves commit or rollback to whoever began it.
    const bool eigene = sqlite3_get_autocommit(griff_) != 0;
    if (eigene) {
        // IMMEDIATE takes the write lock at once (waiting as busy_timeout
        // allows), so the commit cannot fail for want of it.
        const int begonnen = sqlite3_exec(griff_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (begonnen != SQLITE_OK) {
            sqlite3_finalize(anweisung);
            return begonnen;
        }
    }
    for (size_t i = 0; i < anzahl; ++i) {
        // werte is called under the lock, one row at a time, so the rows need not all be in memory
        // together.
        binden(anweisung, werte(i));
        const int schritt = sqlite3_step(anweisung);
        // A stepped statement refuses new bindings until it is reset. Clearing them as well keeps
        // a shorter row from inheriting values: after three values, a row with two leaves the
        // third placeholder NULL.
        sqlite3_reset(anweisung);
        sqlite3_clear_bindings(anweisung);
        // Some errors (a full disk, an I/O error) end the transaction: the
        // runs so far are undone and the rest must not go in one by one.
        if (eigene && schritt != SQLITE_ROW && schritt != SQLITE_DONE && sqlite3_get_autocommit(griff_) != 0) {
            // No ROLLBACK is needed here, since SQLite has already ended the transaction itself.
            sqlite3_finalize(anweisung);
            return schritt;
        }
    }
    sqlite3_finalize(anweisung);
    if (!eigene)
        return 0;
    const int ergebnis = sqlite3_exec(griff_, "COMMIT", nullptr, nullptr, nullptr);
    // A failed COMMIT can leave the transaction open. Unless it is rolled back, the next call
    // would see autocommit off and take itself for part of an outer transaction.
    if (ergebnis != SQLITE_OK && sqlite3_get_autocommit(griff_) == 0)
        sqlite3_exec(griff_, "ROLLBACK", nullptr, nullptr, nullptr);
    return ergebnis;
}

// Runs different statements as a unit: the first one that cannot be prepared or run stops the
// list, and the steps before it are undone. Gives 0 or the code of the failure.
int Datenbank::gemeinsam(const std::vector<std::pair<QString, Werte>>& schritte)
{
    std::lock_guard<std::mutex> sperre(schlange_);
    // Inside a transaction that is already open, a savepoint keeps the
    // steps together.
    const bool eigene = sqlite3_get_autocommit(griff_) != 0;
    const int begonnen = sqlite3_exec(griff_, eigene ? "BEGIN IMMEDIATE" : "SAVEPOINT gemeinsam", nullptr, nullptr,
                                      nullptr);
    if (begonnen != SQLITE_OK)
        return begonnen;
    int ergebnis = SQLITE_OK;
    for (const auto& [sql, werte] : schritte) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* anweisung = nullptr;
        if (sqlite3_prepare_v2(griff_, text.constData(), int(text.size()), &anweisung, nullptr) != SQLITE_OK
            || !anweisung) {
            sqlite3_finalize(anweisung);
            ergebnis = SQLITE_ERROR;
            break;
        }
        binden(anweisung, werte);
        const int schritt = sqlite3_step(anweisung);
        sqlite3_finalize(anweisung);
        if (schritt != SQLITE_ROW && schritt != SQLITE_DONE) {
            ergebnis = schritt;
            break;
        }
    }
    if (!eigene) {
        // ROLLBACK TO undoes the steps but keeps the savepoint, so the RELEASE below is needed
        // after a failure too. If the error ended the whole transaction, the savepoint went with
        // it and both are skipped.
        if (ergebnis != SQLITE_OK && sqlite3_get_autocommit(griff_) == 0)
            sqlite3_exec(griff_, "ROLLBACK TO gemeinsam", nullptr, nullptr, nullptr);
        if (sqlite3_get_autocommit(griff_) == 0)
            sqlite3_exec(griff_, "RELEASE gemeinsam", nullptr, nullptr, nullptr);
        // Releasing the savepoint makes nothing permanent yet; the outer transaction still decides
        // that.
        return ergebnis;
    }
    if (ergebnis == SQLITE_OK)
        ergebnis = sqlite3_exec(griff_, "COMMIT", nullptr, nullptr, nullptr);
    // Covers both a failed step and a failed COMMIT, so that no transaction stays open for the
    // next call.
    if (ergebnis != SQLITE_OK && sqlite3_get_autocommit(griff_) == 0)
        sqlite3_exec(griff_, "ROLLBACK", nullptr, nullptr, nullptr);
    return ergebnis;
}

QString Datenbank::grund(int code)
{
    // This is the general text for a code. It needs no connection, so it works even when no handle
    // exists.
    return QString::fromUtf8(sqlite3_errstr(code));
}

QString Datenbank::nichtGeschrieben(int code)
{
    return QStringLiteral("Die Datenbank lässt sich nicht schreiben (") + grund(code) + QStringLiteral(")");
}

bool Datenbank::vielleichtGeschrieben(int code)
{
    const int haupt = code & 0xff;
    return haupt == SQLITE_IOERR || haupt == SQLITE_FULL;
}

std::vector<Datenbank::Zeile> Datenbank::abfragen(const QString& sql, const Werte& werte)
{
    int ergebnis = 0;
    return abfragen(sql, werte, ergebnis);
}

std::vector<Datenbank::Zeile> Datenbank::abfragen(const QString& sql, const Werte& werte, int& ergebnis)
{
    std::lock_guard<std::mutex> sperre(schlange_);
    std::vector<Zeile> zeilen;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* anweisung = nullptr;
    if (sqlite3_prepare_v2(griff_, text.constData(), int(text.size()), &anweisung, nullptr) != SQLITE_OK
        || !anweisung) {
        sqlite3_finalize(anweisung);
        ergebnis = 1;
        return zeilen;
    }
    binden(anweisung, werte);
    const Leser leser(anweisung);
    int schritt = SQLITE_ROW;
    while ((schritt = sqlite3_step(anweisung)) == SQLITE_ROW)
        zeilen.push_back(leser.zeile());
    sqlite3_finalize(anweisung);
    ergebnis = schritt == SQLITE_DONE ? 0 : schritt;
    return zeilen;
}

// Walks the rows without collecting them. For the length of the call the SQL can use auswahl(x),
// for example in WHERE auswahl(text), which asks the C++ predicate about the stored bytes. Rows it
// turns down are dropped inside SQLite, before any QString or Zeile is made for them.
void Datenbank::durchlaufen(const QString& sql, const Werte& werte, const std::function<bool(QByteArrayView)>& auswahl,
                            const std::function<void(const Leser&)>& jeZeile)
{
    std::lock_guard<std::mutex> sperre(schlange_);
    // SQLite takes a plain function pointer, so this lambda captures nothing and fetches the
    // predicate from the user data instead.
    const auto aufruf = [](sqlite3_context* kontext, int, sqlite3_value** argumente) {
        const auto& frage = *static_cast<const std::function<bool(QByteArrayView)>*>(sqlite3_user_data(kontext));
        const int art = sqlite3_value_type(argumente[0]);
        const bool ja = frage(textAus(art, art == SQLITE_TEXT || art == SQLITE_BLOB ? sqlite3_value_text(argumente[0])
                                                                                   : nullptr));
        sqlite3_result_int(kontext, ja ? 1 : 0);
    };
    // The const is cast away only because SQLite wants a void pointer; the callback casts it back
    // to const.
    auto* daten = const_cast<std::function<bool(QByteArrayView)>*>(&auswahl);
    if (sqlite3_create_function_v2(griff_, "auswahl", 1, SQLITE_UTF8, daten, aufruf, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* anweisung = nullptr;
    if (sqlite3_prepare_v2(griff_, text.constData(), int(text.size()), &anweisung, nullptr) == SQLITE_OK
        && anweisung) {
        binden(anweisung, werte);
        const Leser leser(anweisung);
        while (sqlite3_step(anweisung) == SQLITE_ROW)
            jeZeile(leser);
    }
    // The statement must be finalized first, because SQLite refuses to change a function while a
    // statement is running.
    sqlite3_finalize(anweisung);
    // Null callbacks remove the function again. Its user data points at the caller's auswahl,
    // which need not exist after this call.
    sqlite3_create_function_v2(griff_, "auswahl", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The view is valid only until the statement moves to the next row or ends; a caller that keeps
// the text must copy it.
QByteArrayView Datenbank::Leser::text(int spalte) const
{
    const int art = sqlite3_column_type(anweisung_, spalte);
    return textAus(art, art == SQLITE_TEXT || art == SQLITE_BLOB ? sqlite3_column_text(anweisung_, spalte) : nullptr);
}

qint64 Datenbank::Leser::ganz(int spalte) const
{
    // The usual case is read directly; other types go through the same conversion as Zeile::ganz,
    // so both give the same number.
    if (sqlite3_column_type(anweisung_, spalte) == SQLITE_INTEGER)
        return sqlite3_column_int64(anweisung_, spalte);
    return ganzAus(wertAus(anweisung_, spalte));
}

Datenbank::Zeile Datenbank::Leser::zeile() const
{
    Zeile z;
    const int spalten = sqlite3_column_count(anweisung_);
    // Fields are keyed by column name, so of two columns with the same name the later one stays.
    // Joins need aliases to keep both.
    for (int i = 0; i < spalten; ++i)
        z.felder.insert(QString::fromUtf8(sqlite3_column_name(anweisung_, i)), wertAus(anweisung_, i));
    return z;
}

// Numbers are not converted: a column holding the integer 5 gives an empty text, as do NULL and an
// unknown column.
QString Datenbank::Zeile::text(const QString& spalte) const
{
    const auto it = felder.constFind(spalte);
    if (it == felder.cend())
        return QString();
    const QString* t = it->alsText();
    return t ? *t : QString();
}

// An empty text counts as no value, so the caller cannot tell it from NULL or an unknown column.
std::optional<QString> Datenbank::Zeile::textOderNil(const QString& spalte) const
{
    const QString t = text(spalte);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// An unknown column gives 0, the same as NULL or unreadable text.
qint64 Datenbank::Zeile::ganz(const QString& spalte) const
{
    const auto it = felder.constFind(spalte);
    return it == felder.cend() ? 0 : ganzAus(*it);
}

// Integers are widened, and texts count only in the form kommaZahl accepts: "2.5" gives 2.5, "2,5"
// gives 0.0.
double Datenbank::Zeile::komma(const QString& spalte) const
{
    const auto it = felder.constFind(spalte);
    if (it == felder.cend())
        return 0.0;
    if (const double* k = it->alsKomma())
        return *k;
    if (const qint64* g = it->alsGanz())
        return static_cast<double>(*g);
    if (const QString* t = it->alsText()) {
        if (!kommaZahl(*t))
            return 0.0;
        bool ok = false;
        const double wert = t->toDouble(&ok);
        // A well-formed number can still be too large for a double: "1e999" passes the pattern,
        // fails here and gives 0.0.
        return ok ? wert : 0.0;
    }
    return 0.0;
}
