/*
 * Records in the table selbsttest what a self-test is about to change, and uses that record to
 * undo it. sichern copies the learned tables and the proposal fields into backup rows, and
 * vormerken adds a row for a protocol file. At the next opening aufraeumen takes the lock, rolls
 * the marked files back newest first, lets abschliessen drop those that are fully undone, and then
 * calls wiederherstellen. That order matters, because wiederherstellen also checks each backed-up
 * document's path and status, which the rollbacks have to put right first. Problems are collected
 * as text in the report, and zeile turns the report into one line.
 */
#include "app/Selbsttestspur.h"

#include "archive/Dateien.h"
#include "archive/Protokoll.h"
#include "archive/Text.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Selbsttestspur {

namespace {

// The backed-up columns. Each backup row holds one table row as a JSON object
// made by SQLite itself (json_object keeps each value's type, json_extract
// gives it back), so the backup is taken and written back inside the database
// in one transaction each.
const QStringList kGelernt = {QStringLiteral("schluessel"), QStringLiteral("anzeige"), QStringLiteral("zweig"),
                              QStringLiteral("ablage"),     QStringLiteral("rubrik"),  QStringLiteral("anzahl"),
                              QStringLiteral("zeit")};
const QStringList kNamen = {QStringLiteral("von"), QStringLiteral("nach"), QStringLiteral("anzahl"),
                            QStringLiteral("zeit")};
// The proposal fields that accepting and learning change; written back.
const QStringList kVorschlag = {QStringLiteral("gegenueber"), QStringLiteral("zweig"),      QStringLiteral("ablage"),
                                QStringLiteral("rubrik"),     QStringLiteral("ort_quelle"), QStringLiteral("gelernt_von")};
// A document's identity, place and status: kept to check against, never
// written back (the rollback puts the files and rows back).
const QStringList kStelle = {QStringLiteral("id"), QStringLiteral("pfad"), QStringLiteral("status")};

// For the columns von and nach this gives json_object('von', von, 'nach', nach). The names go into
// the SQL unquoted, so the lists may hold plain column names but no outside text.
QString jsonObjekt(const QStringList& spalten)
{
    QStringList teile;
    for (const QString& s : spalten)
        teile << QLatin1Char('\'') + s + QStringLiteral("', ") + s;
    return QStringLiteral("json_object(") + teile.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The columns of the backup rows of one kind, named as in their table.
QString ausSicherung(const QStringList& spalten, const char* art)
{
    // Each value gets its column's name as alias, so a backup row and a live row can be compared
    // field by field. The statement ends in its WHERE clause: callers append an ORDER BY or wrap
    // the whole in parentheses as a subquery.
    QStringList teile;
    for (const QString& s : spalten)
        teile << QStringLiteral("json_extract(inhalt, '$.") + s + QStringLiteral("') ") + s;
    return QStringLiteral("SELECT ") + teile.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM selbsttest WHERE art='") + QLatin1String(art) + QLatin1Char('\'');
}

// With kNamen this reads INSERT INTO selbsttest (art, inhalt) SELECT 'namen', json_object('von',
// von, ...) FROM namen: one backup row per table row, and none for an empty table.
QString sichernSql(const QStringList& spalten, const char* art, const char* tabelle)
{
    return QStringLiteral("INSERT INTO selbsttest (art, inhalt) SELECT '") + QLatin1String(art) +
           QStringLiteral("', ") + jsonObjekt(spalten) + QStringLiteral(" FROM ") + QLatin1String(tabelle);
}

// Uses the kind as the table name too, so it fits gelernt and namen, where both are the same. The
// kind vorschlag comes from dokumente and is written back by an UPDATE instead.
QString zurueckSql(const QStringList& spalten, const char* art)
{
    return QStringLiteral("INSERT INTO ") + QLatin1String(art) + QStringLiteral(" (") +
           spalten.join(QStringLiteral(", ")) + QStringLiteral(") ") + ausSicherung(spalten, art);
}

// The query has to name its count column n, since the result is read by that name.
qint64 anzahl(const std::shared_ptr<Datenbank>& db, const QString& sql)
{
    const auto zeilen = db->abfragen(sql);
    return zeilen.empty() ? 0 : zeilen.front().ganz(QStringLiteral("n"));
}

// Reduces rows to their fields by column name, so two results compare equal when the same values
// come in the same row order. Both queries therefore need the same ORDER BY.
std::vector<QHash<QString, Datenbank::Wert>> felder(const std::vector<Datenbank::Zeile>& zeilen)
{
    std::vector<QHash<QString, Datenbank::Wert>> liste;
    for (const auto& z : zeilen)
        liste.push_back(z.felder);
    return liste;
}

QString zahl(qint64 n) { return QString::number(n); }

// True when every movement of the lines is back: the file at its old place,
// nothing left at its target, the document's row at the old place with the
// status it had before.
bool allesZurueck(const QList<Protokollzeile>& bewegungen, const std::shared_ptr<Datenbank>& db)
{
    for (const Protokollzeile& b : bewegungen) {
        // Where source and target are the same path, the file found at the target is the one that
        // belongs there, so the target is checked only when the two differ.
        if (!Dateien::belegt(b.von) || (!Text::gleich(b.nach, b.von) && Dateien::belegt(b.nach)))
            return false;
        // A movement without a document number has no row to compare; its files have been checked
        // by now.
        if (b.dokument <= 0)
            continue;
        const auto zeilen = db->abfragen(QStringLiteral("SELECT pfad, status FROM dokumente WHERE id=?"), {b.dokument});
        // A movement that recorded no earlier status counts as coming from bereit. A document
        // whose row no longer exists does not count against the rollback.
        const QString status = b.altStatus.isEmpty() ? QStringLiteral("bereit") : b.altStatus;
        if (!zeilen.empty() && (!Text::gleich(zeilen.front().text(QStringLiteral("pfad")), b.von) ||
                                zeilen.front().text(QStringLiteral("status")) != status))
            return false;
    }
    return true;
}

// True when every line of the file was read as a JSON object: a file that
// cannot be read whole, or holds a line that is not a record, may name
// movements that are not seen, and is never removed.
bool ganzGelesen(const QString& datei)
{
    QByteArray roh;
    try {
        roh = Dateien::regulaerLesen(datei);
    } catch (const Datenbank::Fehler&) {
        return false;
    }
    for (const QByteArray& zeile : roh.split('\n')) {
        // A file that ends in a newline yields an empty last piece, which is no broken record. An
        // empty file passes as well, while a last line cut off in the middle of its object fails
        // to parse and keeps the file.
        if (zeile.isEmpty())
            continue;
        QJsonParseError fehler;
        if (!QJsonDocument::fromJson(zeile, &fehler).isObject() || fehler.error != QJsonParseError::NoError)
            return false;
    }
    return true;
}

int markeLoeschen(const std::shared_ptr<Datenbank>& db, const QString& datei)
{
    return db->ausfuehren(QStringLiteral("DELETE FROM selbsttest WHERE art='protokoll' AND inhalt=?"), {datei});
}

QString nichtGeloescht(const QString& datei, int rc)
{
    return QStringLiteral("Markierung des Protokolls ") + datei + QStringLiteral(" bleibt: ") +
           Datenbank::nichtGeschrieben(rc);
}

} // namespace

Sperre::Sperre(const QString& dbPfad)
{
    const QString pfad = dbPfad + QStringLiteral(".selbsttest");
    // O_NOFOLLOW makes the opening fail if the name is a symbolic link. O_CLOEXEC keeps the
    // descriptor out of programs started from here, which would otherwise go on holding the lock
    // after this process has ended.
    fd_ = ::open(QFile::encodeName(pfad).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        grund_ = QStringLiteral("Sperre lässt sich nicht anlegen: ") + pfad + QStringLiteral(" (") +
                 qt_error_string(errno) + QLatin1Char(')');
        return;
    }
    // LOCK_NB returns at once instead of waiting for the other holder. The lock belongs to this
    // opening of the file, so a second Sperre on the same profile finds it taken even within the
    // same process.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int nummer = errno;
        ::close(fd_);
        // Tells the destructor that there is nothing left to close.
        fd_ = -1;
        if (nummer == EWOULDBLOCK) {
            stand_ = Stand::belegt;
            grund_ = QStringLiteral("ein anderer Selbsttest läuft auf diesem Profil");
        } else {
            grund_ = QStringLiteral("Sperre lässt sich nicht setzen: ") + pfad + QStringLiteral(" (") +
                     qt_error_string(nummer) + QLatin1Char(')');
        }
        return;
    }
    stand_ = Stand::gehalten;
}

Sperre::~Sperre()
{
    // Closing the descriptor gives up the lock. The lock file itself stays: were it removed,
    // another process could lock a new file of that name while someone still held the old one.
    if (fd_ >= 0)
        ::close(fd_);
}

QString sichern(const std::shared_ptr<Datenbank>& db)
{
    // The row of kind sicherung stands for the backup as a whole. It is there even when the
    // backed-up tables were empty, so its count tells whether a backup is waiting, which the other
    // rows could not.
    if (anzahl(db, QStringLiteral("SELECT COUNT(*) n FROM selbsttest WHERE art='sicherung'")) != 0)
        return QStringLiteral("die Sicherung eines früheren Selbsttests ist noch nicht zurückgeschrieben");
    // The marking row and the copies are committed together, so a waiting backup is a complete
    // one.
    const int rc = db->gemeinsam({
        {QStringLiteral("INSERT INTO selbsttest (art, inhalt) VALUES ('sicherung', ?)"), {Text::isoJetzt()}},
        {sichernSql(kGelernt, "gelernt", "gelernt"), {}},
        {sichernSql(kNamen, "namen", "namen"), {}},
        {sichernSql(kStelle + kVorschlag, "vorschlag", "dokumente"), {}},
    });
    return rc == 0 ? QString() : Datenbank::nichtGeschrieben(rc);
}

QString vormerken(const std::shared_ptr<Datenbank>& db, const QString& datei, const QString& statt)
{
    // Replacing a name updates the existing row and leaves its id alone, so the file keeps its
    // place in the order in which aufraeumen rolls back.
    const int rc = statt.isEmpty()
        ? db->ausfuehren(QStringLiteral("INSERT INTO selbsttest (art, inhalt) VALUES ('protokoll', ?)"), {datei})
        : db->ausfuehren(QStringLiteral("UPDATE selbsttest SET inhalt=? WHERE art='protokoll' AND inhalt=?"),
                         {datei, statt});
    return rc == 0 ? QString() : Datenbank::nichtGeschrieben(rc);
}

QStringList abschliessen(const std::shared_ptr<Datenbank>& db, const QString& datei)
{
    // A marked file that does not exist, because it was never made or is already removed, has
    // nothing to check; only its mark goes.
    if (Dateien::belegt(datei)) {
        if (!ganzGelesen(datei) || !allesZurueck(Protokollbuch::lesen(datei), db))
            return {QStringLiteral("Protokoll bleibt erhalten: ") + datei};
        try {
            Dateien::entfernen(datei);
        } catch (const Dateien::Fehler& f) {
            return {QStringLiteral("Protokoll lässt sich nicht entfernen: ") + datei + QStringLiteral(" (") + f.grund() +
                    QLatin1Char(')')};
        }
    }
    // The mark goes after the file. If the process ends between the two steps, the mark names a
    // missing file and the next clean-up just drops it; the other way round, a file could remain
    // that no mark names.
    if (const int rc = markeLoeschen(db, datei))
        return {nichtGeloescht(datei, rc)};
    return {};
}

void wiederherstellen(const std::shared_ptr<Datenbank>& db, Bericht& bericht)
{
    if (anzahl(db, QStringLiteral("SELECT COUNT(*) n FROM selbsttest WHERE art='sicherung'")) == 0)
        return;
    // Read before the transaction below, which deletes the backup rows that the later checks
    // compare against.
    const auto gelernt = db->abfragen(ausSicherung(kGelernt, "gelernt") + QStringLiteral(" ORDER BY schluessel"));
    const auto namen = db->abfragen(ausSicherung(kNamen, "namen") + QStringLiteral(" ORDER BY von"));
    const auto vorschlaege = db->abfragen(ausSicherung(kStelle + kVorschlag, "vorschlag"));

    QStringList setzen;
    // Builds the assignments of the UPDATE, such as gegenueber=s.gegenueber, zweig=s.zweig, where
    // s is the subquery over the backup rows.
    for (const QString& s : kVorschlag)
        setzen << s + QStringLiteral("=s.") + s;
    // Both learned tables are emptied before they are filled, so entries learned during the
    // self-test disappear and the old ones do not meet their own duplicates. Documents are updated
    // in place and matched by id; those added after the backup stay untouched. The last statement
    // spares the protocol marks, so a file that could not be finished is tried again at the next
    // opening.
    const int rc = db->gemeinsam({
        {QStringLiteral("DELETE FROM gelernt"), {}},
        {zurueckSql(kGelernt, "gelernt"), {}},
        {QStringLiteral("DELETE FROM namen"), {}},
        {zurueckSql(kNamen, "namen"), {}},
        {QStringLiteral("UPDATE dokumente SET ") + setzen.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
             ausSicherung(QStringList{QStringLiteral("id")} + kVorschlag, "vorschlag") +
             QStringLiteral(") AS s WHERE dokumente.id=s.id"),
         {}},
        // The backup goes with its writing back: it is never written twice,
        // over what the user taught the memory in between.
        {QStringLiteral("DELETE FROM selbsttest WHERE art<>'protokoll'"), {}},
    });
    // The failed transaction leaves the backup rows in place, so the next opening can try again;
    // checking against them now would say nothing.
    if (rc != 0) {
        bericht.reste << QStringLiteral("Gedächtnis und Vorschläge nicht wiederhergestellt: ") +
                             Datenbank::nichtGeschrieben(rc);
        return;
    }
    bericht.wiederhergestellt = true;

    if (felder(db->abfragen(QStringLiteral("SELECT ") + kGelernt.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM gelernt ORDER BY schluessel"))) != felder(gelernt) ||
        felder(db->abfragen(QStringLiteral("SELECT ") + kNamen.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM namen ORDER BY von"))) != felder(namen))
        bericht.reste << QStringLiteral("Gedächtnis entspricht nicht der Sicherung");

    // The current documents by id, so that each backup row finds its document without a query of
    // its own.
    QHash<qint64, Datenbank::Zeile> jetzt;
    for (auto& z : db->abfragen(QStringLiteral("SELECT ") + (kStelle + kVorschlag).join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM dokumente")))
        jetzt.insert(z.ganz(QStringLiteral("id")), std::move(z));
    for (const auto& s : vorschlaege) {
        const qint64 id = s.ganz(QStringLiteral("id"));
        const auto it = jetzt.constFind(id);
        if (it == jetzt.cend()) {
            bericht.reste << QStringLiteral("Dokument ") + zahl(id) + QStringLiteral(" fehlt in der Datenbank");
            // A missing document is reported and the others are still checked.
            continue;
        }
        if (std::any_of(kVorschlag.cbegin(), kVorschlag.cend(),
                        [&](const QString& f) { return it->felder.value(f) != s.felder.value(f); }))
            bericht.reste << QStringLiteral("Vorschlag von Dokument ") + zahl(id) +
                                 QStringLiteral(" entspricht nicht der Sicherung");
        const QString pfad = s.text(QStringLiteral("pfad"));
        const QString status = s.text(QStringLiteral("status"));
        // A waiting document's file must be at its place again.
        if (!Text::gleich(it->text(QStringLiteral("pfad")), pfad) || it->text(QStringLiteral("status")) != status ||
            (status == u"bereit" && !Dateien::belegt(pfad)))
            bericht.reste << QStringLiteral("Dokument ") + zahl(id) + QStringLiteral(" steht nicht wieder als ") +
                                 status + QStringLiteral(" an seinem Platz: ") + pfad;
    }
}

Bericht aufraeumen(const std::shared_ptr<Datenbank>& db, const Profil& profil)
{
    Bericht bericht;
    // Asked before the lock is taken, so opening a profile without a mark creates no lock file.
    if (anzahl(db, QStringLiteral("SELECT COUNT(*) n FROM selbsttest")) == 0)
        return bericht;
    // The self-test that made the mark still runs: it cleans up itself.
    const Sperre sperre(db->pfad());
    // The lock is held until this function returns, which keeps a self-test that asks for it from
    // starting during the clean-up.
    if (sperre.stand() == Sperre::Stand::belegt)
        return bericht;
    bericht.gefunden = true;

    // Newest first, as the movements are rolled back.
    for (const auto& z : db->abfragen(QStringLiteral("SELECT inhalt FROM selbsttest WHERE art='protokoll' ORDER BY id DESC"))) {
        const QString datei = z.text(QStringLiteral("inhalt"));
        // A file marked before it was made may have been left empty, or
        // with its header alone: it names nothing to roll back.
        if (Dateien::belegt(datei) && !Protokollbuch::lesen(datei).isEmpty()) {
            // The profile's own folders are handed over so that a protocol naming others is
            // refused. The refusal is reported, and the remaining files are still worked through.
            const Protokollbuch::Bilanz bilanz =
                Protokollbuch::zurueckdrehen(datei, db, {}, Protokollbuch::Ordner{profil.quelle, profil.zielWurzel});
            bericht.zurueckgedreht += bilanz.zurueckgedreht;
            bericht.reste += bilanz.fehlermeldungen;
            if (bilanz.abgelehnt)
                bericht.reste << QStringLiteral("Protokoll nennt andere Ordner als das Profil: ") + datei;
        }
        // Runs for missing and empty files as well, since their marks have to go too.
        bericht.reste += abschliessen(db, datei);
    }
    // Runs even when a protocol file was left over. If an earlier clean-up has already written the
    // backup back, it returns at once and wiederhergestellt stays false.
    wiederherstellen(db, bericht);
    return bericht;
}

std::optional<QString> zeile(const Bericht& bericht)
{
    if (!bericht.gefunden)
        return std::nullopt;
    // With three movements undone, the backup written back and nothing left, the text is "Reste
    // eines Selbsttests aufgeräumt: 3 Bewegungen zurückgedreht, Gedächtnis und Vorschläge
    // wiederhergestellt". Any entry in reste changes the opening words and is listed at the end
    // after "übrig".
    QString text = (bericht.reste.isEmpty() ? QStringLiteral("Reste eines Selbsttests aufgeräumt: ")
                                            : QStringLiteral("Reste eines Selbsttests nicht ganz aufgeräumt: ")) +
                   zahl(bericht.zurueckgedreht) + QStringLiteral(" Bewegungen zurückgedreht");
    if (bericht.wiederhergestellt)
        text += QStringLiteral(", Gedächtnis und Vorschläge wiederhergestellt");
    if (!bericht.reste.isEmpty())
        text += QStringLiteral("; übrig: ") + bericht.reste.join(QStringLiteral("; "));
    return text;
}

} // namespace Selbsttestspur
