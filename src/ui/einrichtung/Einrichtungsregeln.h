// The rules behind the setup tab and its preview, free of widgets: adding an
// exclusion entry with its duplicate and containment checks, the own-address
// text, the structure summary, the invented example values and the hit
// counts of the exclusion rules over the recorded documents.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "archive/Vorlage.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace Einrichtung {

// The outcome of an attempt to add an exclusion entry.
struct Ausnahmeversuch {
    enum class Art {
        nichts,     // nothing left after cleaning: no change, no message, field keeps its text
        abgelehnt,  // refused (duplicate, already covered, the source folder itself)
        aufgenommen // appended to the list
    };
    Art art = Art::nichts;
    QStringList liste; // the list afterwards (unchanged unless aufgenommen)
    QString meldung;   // looked up and filled
    bool gut = false;
};

// The entry as it is stored: blanks and tabs off both ends, then "/" off both
// ends, then NFC.
QString ausnahmeBereinigt(const QString& eingabe);
// True when the add button has something to take (blanks and tabs trimmed).
bool ausnahmeEingabeVorhanden(const QString& eingabe);
// Tries to add `eingabe` to `liste`. Both checks compare the NFC forms
// without regard to case.
Ausnahmeversuch ausnahmeHinzufuegen(const QStringList& liste, const QString& eingabe);
// The refusal for a chosen folder that is the source folder itself.
Ausnahmeversuch herkunftSelbst(const QStringList& liste);

// The own addresses one per line, and a text split back into addresses.
QString anschriftenText(const QStringList& anschriften);
QStringList anschriftenAusText(const QString& text);

// "noch nicht eingelesen" or "<n> Zweige, <m> Rubriken" (a count of one in
// its singular), looked up; empty without a profile.
QString strukturText(const std::optional<Profil>& profil);
// Number of categories over every branch and filing kind.
qsizetype rubrikenAnzahl(const QList<Zweig>& zweige);

// The warnings of the source and the target row (empty: none): the same
// folder for both, or a source inside the target root, would read filed
// documents again as new scans. Paths compare resolved where they exist.
// A target root unfit for an archive (Profil::wurzelUngeeignet) is said in
// the target row, and its structure is not read.
struct Ordnerwarnung {
    QString herkunft;
    QString ziel;
    bool zielUngeeignet = false;
};
Ordnerwarnung ordnerWarnung(const QString& quelle, const QString& zielWurzel);

// The invented values the preview fills the templates with.
Vorlage::Werte beispielWerte();
// The file name and the folder below the target root (ending in "/") that
// filing would give a document with these values under the profile's
// templates, computed by the filing engine itself (a "/" in a name, a path
// that climbs out to the catch-all folder ...). The example's branch and
// filing kind count as part of the structure.
QString beispielName(const Profil& profil, const Vorlage::Werte& werte);
QString beispielOrdner(const Profil& profil, const Vorlage::Werte& werte);

// Hits of the exclusion rules over the recorded, not finished documents:
// per rule (keyed by the rule's trimmed NFC text, every entry of the list
// present), and the number of documents any rule catches. Each document
// counts once, for the first rule that hits it.
struct Treffer {
    QHash<QString, qint64> jeRegel;
    qint64 gesamt = 0;
};
Treffer trefferZaehlen(const QStringList& ausnahmen, Datenbank* db);

} // namespace Einrichtung
