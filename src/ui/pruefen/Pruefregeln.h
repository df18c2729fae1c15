// The review form's rules as plain functions: reading and writing the seven
// form fields of a working copy (a typed date fills the year, a changed
// branch or filing kind keeps the category only while it is still offered),
// the entries of the three choices, the old place written back, and the two
// derived texts (whole percentages, the target path below the root).
#pragma once

#include "archive/Dokument.h"
#include "archive/Profil.h"

#include <QList>
#include <QString>

namespace Pruefregeln {

// The seven fields of the form, in the form's order.
enum class Eingabe { datum, gegenueber, titel, zweig, ablage, rubrik, jahr };

// The field's value in the document.
QString lesen(const Dokument& d, Eingabe feld);
// Writes `wert` into the field and applies the rules that tie the fields
// together; `profil` offers the categories.
void setzen(Dokument& d, Eingabe feld, const QString& wert, const Profil& profil);

// One entry of a choice: what it shows and the value it stands for.
struct Eintrag {
    QString text;
    QString wert;
    bool operator==(const Eintrag&) const = default;
};
// The branches of the profile, in its order.
QList<Eintrag> zweigEintraege(const Profil& profil);
// The filing kinds of the branch, then the catch-all folder (value empty).
QList<Eintrag> ablageEintraege(const Profil& profil, const QString& zweig);
// "ohne Rubrik" (value empty; `ohne` is the looked-up text), then the categories of the filing kind.
QList<Eintrag> rubrikEintraege(const Profil& profil, const QString& zweig, const QString& ablage,
                               const QString& ohne);
// Whether the filing kind exists and is filed by year (the year field is shown).
bool mitJahr(const Profil& profil, const QString& zweig, const QString& ablage);

// Writes an old place into the document: branch, filing kind and category,
// the year only when the place has one. No rule runs.
void altenOrtUebernehmen(Dokument& d, const Profil::Zerlegung& ort);

// A share 0..1 as a whole percentage: floor(x * 100 + 1e-9) of the value
// clamped to 0..1 (0.57 gives 57, 0.876 gives 87, 0.999 gives 99).
int prozent(double anteil);

// The target folder as shown below the new name: a leading root (its
// trailing "/" removed) and the "/" after it dropped, then "/" appended; a
// folder outside the root is shown whole. Empty when the root is empty.
QString zielpfadText(const QString& ordner, const QString& wurzel);

// A document's stored note in the interface language: a note the analysis
// writes (stored in German, or in the language in effect at the time) is
// looked up, the one of a model without an answer with its time limit; any
// other note is shown as it stands.
QString notizText(const QString& notiz);

} // namespace Pruefregeln
