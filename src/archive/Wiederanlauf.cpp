#include "archive/Wiederanlauf.h"

#include "archive/Absicht.h"
#include "archive/Dateien.h"
#include "archive/Dokument.h"
#include "archive/Protokoll.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <algorithm>

namespace Wiederanlauf {

namespace {

// A filing's protocol line, appended when the session's file lacks it. The
// database's record does not depend on it: a file that cannot take it is
// said in `fehler`.
void zeileNachtragen(const Absicht& a, Bericht& bericht)
{
    if (a.aktion.isEmpty() || a.protokolldatei.isEmpty())
        return;
    const Protokollzeile zeile = a.zeile();
    const QList<Protokollzeile> da = Protokollbuch::lesen(a.protokolldatei);
    if (std::find(da.begin(), da.end(), zeile) != da.end())
        return;
    try {
        // A line cut short by a power cut is ended first, so the new one
        // stands on its own.
        const QByteArray inhalt = Dateien::regulaerLesen(a.protokolldatei);
        if (!inhalt.isEmpty() && !inhalt.endsWith('\n'))
            Dateien::anhaengen(a.protokolldatei, QByteArrayLiteral("\n"));
        Protokollbuch(a.protokolldatei).anhaengen(zeile);
    } catch (const Datenbank::Fehler& f) {
        bericht.fehler = QStringLiteral("Das Protokoll lässt sich nicht schreiben: ") + f.text();
    }
}

// One intent, judged by the disk: 0, or SQLite's code of a write the
// database refused.
int behandeln(Datenbank& db, const Absicht& a, Bericht& bericht)
{
    const auto nachtragen = [&] {
        zeileNachtragen(a, bericht);
        ++bericht.nachgetragen;
        return a.eintragen(db);
    };
    const auto verwerfen = [&](qint64* zaehler) {
        if (zaehler)
            ++*zaehler;
        return a.verwerfen(db);
    };
    const bool amUrsprung = Dateien::istDatei(a.von);
    // A copy going to the Trash has no place of its own to look at: gone
    // from its place, it went.
    if (a.art == Absicht::Art::papierkorb)
        return amUrsprung ? verwerfen(&bericht.nichtAusgefuehrt) : nachtragen();
    // A copy under way is written under a hidden name first: what a killed
    // process left of it goes.
    bericht.entfernt += Dateien::resteAufraeumen(Dateien::ordnerVon(a.nach));
    const bool amZiel = Dateien::istDatei(a.nach);
    if (amZiel && !amUrsprung)
        return nachtragen();
    if (!amZiel)
        // At neither place the file is missing; the row check says so.
        return verwerfen(amUrsprung ? &bericht.nichtAusgefuehrt : nullptr);
    // Both there. A whole copy is the copy that was asked for. Otherwise the
    // original is the one the rows name: a copy of its bytes (a move across
    // file systems stopped before the original was removed, or any copy cut
    // short) goes, so nothing is lost; a file of other content at the target
    // is not ours and stays.
    // A file another document's row names at the target is that document's,
    // whatever its bytes: another process filed it there after this
    // movement was cut off before its file operation.
    if (Ablagewerk::anderesDokumentAn(db, a.nach, a.dokument))
        return verwerfen(&bericht.nichtAusgefuehrt);
    const Dateien::Inhalt inhalt = Dateien::vergleichen(a.von, a.nach);
    if (a.art == Absicht::Art::kopieren && inhalt == Dateien::Inhalt::gleich)
        return nachtragen();
    if (inhalt == Dateien::Inhalt::anders)
        return verwerfen(&bericht.nichtAusgefuehrt);
    try {
        Dateien::entfernen(a.nach);
    } catch (const Datenbank::Fehler& f) {
        bericht.fehler = f.text();
        return 0; // the intent stays for the next opening
    }
    return verwerfen(&bericht.entfernt);
}

// A row whose file is at none of its places is marked missing.
int zeilePruefen(Datenbank& db, qint64 dokument, Bericht& bericht)
{
    if (dokument <= 0)
        return 0;
    const auto zeilen = db.abfragen(QStringLiteral("SELECT pfad, status FROM dokumente WHERE id=?"), {dokument});
    if (zeilen.empty() || zeilen.front().text(QStringLiteral("status")) == u"fehlt" ||
        Dateien::istDatei(zeilen.front().text(QStringLiteral("pfad"))))
        return 0;
    ++bericht.fehlt;
    return db.ausfuehren(QStringLiteral("UPDATE dokumente SET status='fehlt' WHERE id=?"), {dokument});
}

// The intents left behind by processes that no longer run.
std::vector<Absicht> verwaist(Datenbank& db)
{
    std::vector<Absicht> liste = Absicht::alle(db);
    std::erase_if(liste, [](const Absicht& a) { return a.prozessLebt(); });
    return liste;
}

} // namespace

Bericht nachholen(Datenbank& db)
{
    // Most openings find nothing, and then take no write lock.
    if (verwaist(db).empty())
        return {};
    Bericht bericht;
    const auto gescheitert = [](int rc) {
        Bericht b;
        b.fehler = Datenbank::nichtGeschrieben(rc);
        return b;
    };
    // One transaction: a second process opening the profile meanwhile
    // waits and then finds nothing left to do. Every decision rests on the
    // disk alone, so a recovery that is itself cut off decides the same
    // again.
    if (const int rc = db.ausfuehren(QStringLiteral("BEGIN IMMEDIATE")))
        return gescheitert(rc);
    for (const Absicht& a : verwaist(db)) {
        int rc = behandeln(db, a, bericht);
        if (rc == 0)
            rc = zeilePruefen(db, a.dokument, bericht);
        if (rc != 0) {
            db.ausfuehren(QStringLiteral("ROLLBACK"));
            return gescheitert(rc);
        }
    }
    if (const int rc = db.ausfuehren(QStringLiteral("COMMIT"))) {
        db.ausfuehren(QStringLiteral("ROLLBACK"));
        return gescheitert(rc);
    }
    return bericht;
}

QString meldung(const Bericht& bericht, bool nachschlagen)
{
    const auto text = [nachschlagen](const QString& deutsch) { return nachschlagen ? tr_(deutsch) : deutsch; };
    QStringList teile;
    if (bericht.nachgetragen + bericht.nichtAusgefuehrt + bericht.entfernt + bericht.fehlt > 0)
        teile.push_back(Text::fuellen(text(T::nachAbbruchAufgeraeumt),
                                      {QString::number(bericht.nachgetragen), QString::number(bericht.nichtAusgefuehrt),
                                       QString::number(bericht.entfernt), QString::number(bericht.fehlt)}));
    if (!bericht.fehler.isEmpty())
        teile.push_back(Text::fuellen(text(T::nachAbbruchNichtAlles), {bericht.fehler}));
    return teile.join(QLatin1Char(' '));
}

} // namespace Wiederanlauf
