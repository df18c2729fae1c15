/*
 * Reads and writes the fields of a Dokument by enum value and derives choice lists and display
 * texts from a Profil. The functions keep no state of their own: the caller passes in the document
 * and the profile. Edits go through setzen, which stores the value first and then adjusts
 * dependent fields, while altenOrtUebernehmen assigns directly.
 */
#include "ui/pruefen/Pruefregeln.h"

#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <algorithm>
#include <cmath>

namespace Pruefregeln {

namespace {

// Both callers dereference the result unchecked, so a new Eingabe value needs its own case here.
QString* feldVon(Dokument& d, Eingabe feld)
{
    switch (feld) {
    case Eingabe::datum: return &d.datum;
    case Eingabe::gegenueber: return &d.gegenueber;
    case Eingabe::titel: return &d.titel;
    case Eingabe::zweig: return &d.zweig;
    case Eingabe::ablage: return &d.ablage;
    case Eingabe::rubrik: return &d.rubrik;
    case Eingabe::jahr: return &d.jahr;
    }
    return nullptr;
}

} // namespace

QString lesen(const Dokument& d, Eingabe feld)
{
    return *feldVon(const_cast<Dokument&>(d), feld);
}

void setzen(Dokument& d, Eingabe feld, const QString& wert, const Profil& profil)
{
    *feldVon(d, feld) = wert;
    // Typing "2024-05-01" sets the year to "2024"; with three graphemes or fewer the old year
    // stays.
    if (feld == Eingabe::datum && Text::graphemAnzahl(wert) > 3)
        d.jahr = Text::graphemAnfang(wert, 4);
    if (feld == Eingabe::zweig || feld == Eingabe::ablage) {
        // Looks up the pair after the write above, so the new branch or filing kind counts. A
        // category not offered there, even an empty one, gives way to the first offered, or to
        // empty if there are none.
        const std::optional<Ablageart> art = profil.ablageart(d.zweig, d.ablage);
        const QStringList angeboten = art ? art->rubriken : QStringList();
        if (!angeboten.contains(d.rubrik))
            d.rubrik = angeboten.isEmpty() ? QString() : angeboten.front();
    }
}

QList<Eintrag> zweigEintraege(const Profil& profil)
{
    QList<Eintrag> eintraege;
    for (const Zweig& z : profil.zweige)
        eintraege.append({z.name, z.name});
    return eintraege;
}

QList<Eintrag> ablageEintraege(const Profil& profil, const QString& zweig)
{
    QList<Eintrag> eintraege;
    if (const std::optional<Zweig> z = profil.zweig(zweig))
        for (const Ablageart& a : z->ablagen)
            eintraege.append({a.name, a.name});
    eintraege.append({profil.auffangOrdner, QString()});
    return eintraege;
}

QList<Eintrag> rubrikEintraege(const Profil& profil, const QString& zweig, const QString& ablage,
                               const QString& ohne)
{
    QList<Eintrag> eintraege{{ohne, QString()}};
    if (const std::optional<Ablageart> art = profil.ablageart(zweig, ablage))
        for (const QString& r : art->rubriken)
            eintraege.append({r, r});
    return eintraege;
}

bool mitJahr(const Profil& profil, const QString& zweig, const QString& ablage)
{
    const std::optional<Ablageart> art = profil.ablageart(zweig, ablage);
    return art && art->mitJahr;
}

void altenOrtUebernehmen(Dokument& d, const Profil::Zerlegung& ort)
{
    d.zweig = ort.zweig;
    d.ablage = ort.ablage;
    d.rubrik = ort.rubrik;
    if (!ort.jahr.isEmpty())
        d.jahr = ort.jahr;
}

int prozent(double anteil)
{
    // NaN would pass through clamp, and converting it to int is undefined.
    if (std::isnan(anteil))
        return 0;
    // 0.57 * 100 comes out just below 57 in binary floating point; the small addend keeps floor
    // from giving 56.
    return static_cast<int>(std::floor(std::clamp(anteil, 0.0, 1.0) * 100 + 1e-9));
}

QString zielpfadText(const QString& ordner, const QString& wurzel)
{
    if (wurzel.isEmpty())
        return QString();
    QString kopf = wurzel;
    while (kopf.endsWith(QLatin1Char('/')))
        kopf.chop(1);
    // The closing slash stops root "/a" from matching "/ab/c". A folder equal to the root doesn't
    // match either and is shown whole.
    kopf += QLatin1Char('/');
    const QString rest = ordner.startsWith(kopf) ? ordner.mid(kopf.size()) : ordner;
    return rest + QLatin1Char('/');
}

QString notizText(const QString& notiz)
{
    const QString& muster = T::einordnungOhneAntwort;
    const qsizetype stelle = muster.indexOf(QStringLiteral("%@"));
    const QString vorn = muster.left(stelle);
    const QString hinten = muster.mid(stelle + 2);
    // The strict length comparison demands at least one inserted character and keeps prefix and
    // suffix from overlapping.
    if (notiz.size() > vorn.size() + hinten.size() && notiz.startsWith(vorn) && notiz.endsWith(hinten))
        return Text::fuellen(tr_(muster), {notiz.mid(vorn.size(), notiz.size() - vorn.size() - hinten.size())});
    return tr_(notiz);
}

} // namespace Pruefregeln
