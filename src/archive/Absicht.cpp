/*
 * Keeps one row of table absichten per file movement and settles it afterwards. The mark that
 * festhalten stores in the object is the key by which eintragen, erneuern and verwerfen find the
 * row again, so they work on the object that was committed or on one read back by alle. The mark
 * starts with the process id and start time, which prozessLebt takes apart again to tell whether
 * the maker still runs.
 */
#include "archive/Absicht.h"

#include "archive/Dateien.h"
#include "archive/Text.h"

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

std::atomic<void (*)(Absicht::Haltepunkt)> haltBeobachter{nullptr};

// A mark no other intent has: this process and a number of it.
QString neueKennung()
{
    // With process id 4711 and start time 98765 the first mark is "4711:98765:0", the next
    // "4711:98765:1". A number is used up even when the write that wanted it fails.
    static std::atomic<qint64> laufend{0};
    return Absicht::prozessKennung() + QLatin1Char(':') + QString::number(laufend.fetch_add(1));
}

} // namespace

// These words are stored in column art: after changing one, artAus no longer knows the rows
// already written and alle() passes over them.
QString Absicht::artText(Art art)
{
    switch (art) {
    case Art::verschieben:
        return QStringLiteral("verschieben");
    case Art::kopieren:
        return QStringLiteral("kopieren");
    case Art::papierkorb:
        return QStringLiteral("papierkorb");
    case Art::zurueck:
        return QStringLiteral("zurueck");
    }
    return QString();
}

std::optional<Absicht::Art> Absicht::artAus(const QString& text)
{
    // Compares against artText, so each word is spelled in one place; a new Art must also join
    // this list, or its rows are not read back.
    for (const Art art : {Art::verschieben, Art::kopieren, Art::papierkorb, Art::zurueck})
        if (artText(art) == text)
            return art;
    return std::nullopt;
}

const QString& Absicht::prozessKennung()
{
    // Worked out again in a forked child.
    static std::mutex schloss;
    // No process has the id -1, so the first call fills the text.
    static qint64 fuer = -1;
    static QString kennung;
    std::lock_guard<std::mutex> sperre(schloss);
    const qint64 pid = ::getpid();
    if (fuer != pid) {
        const std::optional<Dateien::Prozessstand> stand = Dateien::prozessstand(pid);
        kennung = QString::number(pid) + QLatin1Char(':') + (stand ? QString::fromLatin1(stand->beginn) : QString());
        fuer = pid;
    }
    return kennung;
}

bool Absicht::prozessLebt() const
{
    // "4711:98765:3" gives the id 4711 and the start time 98765; the running number is not needed.
    // An empty mark fails the number conversion and counts as not running.
    const QStringList teile = kennung.split(QLatin1Char(':'));
    bool ok = false;
    const qint64 pid = teile.value(0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    const QString beginn = teile.value(1);
    if (!Dateien::prozessLaeuft(pid))
        return false;
    if (beginn.isEmpty()) // made without /proc: the process id alone
        return true;
    const std::optional<Dateien::Prozessstand> stand = Dateien::prozessstand(pid);
    // Another start time means the id was given to a later process. A process that ended since the
    // check above has no state and counts as ended too.
    return stand && QString::fromLatin1(stand->beginn) == beginn;
}

int Absicht::festhalten(Datenbank& db)
{
    const QString neu = neueKennung();
    const int rc = db.gemeinsam(
        {{QStringLiteral("INSERT INTO absichten (dokument_id, art, von, nach, zeit, aktion, protokolldatei, "
                         "alt_status, neu_status, neu_pfad, protokoll_id, bewegung_zeit, kennung) "
                         "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          {dokument, artText(art), von, nach, zeit, aktion, protokolldatei, altStatus, neuStatus, neuPfad,
           protokollId, bewegungZeit, neu}}});
    // Taken over only after the commit, so a refused write leaves no mark that names a row which
    // does not exist.
    if (rc == 0)
        kennung = neu;
    return rc;
}

int Absicht::eintragen(Datenbank& db) const
{
    std::vector<std::pair<QString, Datenbank::Werte>> schritte;
    if (!aktion.isEmpty())
        schritte.push_back({QStringLiteral("INSERT INTO protokoll (dokument_id, zeit, aktion, von_pfad, nach_pfad, "
                                           "alt_status, kopiert)\nVALUES (?,?,?,?,?,?,?)"),
                            {dokument, zeit, aktion, von, nach, altStatus, art == Art::kopieren ? 1 : 0}});
    if (protokollId)
        schritte.push_back({QStringLiteral("UPDATE protokoll SET rueckgaengig=1 WHERE id=?"), {*protokollId}});
    // The way back starts where the recorded movement ended, hence nach_pfad is compared with von:
    // a movement from a/x.pdf to b/x.pdf is found by von = b/x.pdf.
    if (bewegungZeit)
        schritte.push_back({QStringLiteral("UPDATE protokoll SET rueckgaengig=1 WHERE dokument_id=? AND nach_pfad=? "
                                           "AND zeit=?"),
                            {dokument, von, *bewegungZeit}});
    // dateiname follows the path in the same statement, so the two cannot disagree. A neuPfad
    // without neuStatus changes nothing.
    if (neuStatus && neuPfad)
        schritte.push_back({QStringLiteral("UPDATE dokumente SET status=?, pfad=?, dateiname=? WHERE id=?"),
                            {*neuStatus, *neuPfad, Dateien::letzterTeil(*neuPfad), dokument}});
    else if (neuStatus)
        schritte.push_back({QStringLiteral("UPDATE dokumente SET status=? WHERE id=?"), {*neuStatus, dokument}});
    // Found by the mark, since id is still 0 in an object that was not read back.
    if (!kennung.isEmpty())
        schritte.push_back({QStringLiteral("DELETE FROM absichten WHERE kennung=?"), {kennung}});
    return db.gemeinsam(schritte);
}

int Absicht::erneuern(Datenbank& db)
{
    if (kennung.isEmpty())
        return 0;
    // A changed value: a write of the same bytes would leave the pages as
    // they are and write nothing.
    const QString neu = neueKennung();
    // On failure the object keeps the old mark and still matches its row. After success, copies of
    // this object made earlier no longer find it.
    const int rc = db.ausfuehren(QStringLiteral("UPDATE absichten SET kennung=? WHERE kennung=?"), {neu, kennung});
    if (rc == 0)
        kennung = neu;
    return rc;
}

int Absicht::verwerfen(Datenbank& db) const
{
    if (kennung.isEmpty())
        return 0;
    return db.ausfuehren(QStringLiteral("DELETE FROM absichten WHERE kennung=?"), {kennung});
}

// Document, time and target equal those eintragen puts into table protokoll, where a rollback
// looks the row up by these three.
Protokollzeile Absicht::zeile() const
{
    Protokollzeile z;
    z.zeit = zeit;
    z.aktion = aktion;
    z.dokument = dokument;
    z.von = von;
    z.nach = nach;
    z.altStatus = altStatus;
    z.kopiert = art == Art::kopieren;
    return z;
}

std::vector<Absicht> Absicht::alle(Datenbank& db)
{
    std::vector<Absicht> liste;
    for (const Datenbank::Zeile& z : db.abfragen(QStringLiteral("SELECT * FROM absichten ORDER BY id"))) {
        const std::optional<Art> art = artAus(z.text(QStringLiteral("art")));
        // The row itself stays in the table.
        if (!art)
            continue;
        Absicht a;
        a.id = z.ganz(QStringLiteral("id"));
        a.dokument = z.ganz(QStringLiteral("dokument_id"));
        a.art = *art;
        a.von = z.text(QStringLiteral("von"));
        a.nach = z.text(QStringLiteral("nach"));
        a.zeit = z.text(QStringLiteral("zeit"));
        a.aktion = z.text(QStringLiteral("aktion"));
        a.protokolldatei = z.text(QStringLiteral("protokolldatei"));
        a.altStatus = z.text(QStringLiteral("alt_status"));
        // Keeps "none" apart from an empty text, because eintragen chooses its statements by
        // whether these values are present.
        const auto text = [&z](const char* spalte) -> std::optional<QString> {
            const Datenbank::Wert w = z.felder.value(QString::fromLatin1(spalte));
            if (const QString* t = w.alsText())
                return *t;
            return std::nullopt;
        };
        a.neuStatus = text("neu_status");
        a.neuPfad = text("neu_pfad");
        if (z.felder.value(QStringLiteral("protokoll_id")).alsGanz())
            a.protokollId = z.ganz(QStringLiteral("protokoll_id"));
        a.bewegungZeit = text("bewegung_zeit");
        a.kennung = z.text(QStringLiteral("kennung"));
        liste.push_back(std::move(a));
    }
    return liste;
}

void Absicht::fuerTestsHalt(void (*beobachter)(Haltepunkt)) { haltBeobachter.store(beobachter); }

void Absicht::halt(Haltepunkt punkt)
{
    // Loaded once, so a reset to null between check and call does no harm.
    if (auto* beobachter = haltBeobachter.load())
        beobachter(punkt);
}
