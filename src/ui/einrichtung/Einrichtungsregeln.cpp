/*
 * Holds the setup tab's rules as functions without widgets: they take lists, paths or a profile
 * and return a result, with its message where there is one, leaving storage and display to the
 * caller. An exclusion is normalised, compared with the list and answered with the list to keep.
 * The example functions run made-up values through Ablagewerk, so the preview does not need naming
 * rules of its own. trefferZaehlen matches recorded documents against the rules; the preview calls
 * it from a pool thread.
 */
#include "ui/einrichtung/Einrichtungsregeln.h"

#include "archive/Ausnahme.h"
#include "archive/Dokument.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QDir>
#include <QFileInfo>

namespace Einrichtung {

namespace {

// Both sides are brought to NFC first: ü can be one code point or u with a combining mark, and a
// plain comparison would call the two different.
bool ohneFallGleich(const QString& a, const QString& b)
{
    return QString::compare(Text::nfc(a), Text::nfc(b), Qt::CaseInsensitive) == 0;
}

// The list goes back unchanged, so a caller can take over the returned list whatever the outcome.
Ausnahmeversuch abgelehnt(const QStringList& liste, const QString& meldung)
{
    return {Ausnahmeversuch::Art::abgelehnt, liste, meldung, false};
}

} // namespace

QString ausnahmeBereinigt(const QString& eingabe)
{
    return Text::nfc(Text::ohneSchraegstrichRand(Text::ohneTrenner(eingabe)));
}

// Looser than ausnahmeBereinigt, which also goes through ohneSchraegstrichRand: an entry can be
// present here and still come out empty there, which ausnahmeHinzufuegen answers with Art::nichts.
bool ausnahmeEingabeVorhanden(const QString& eingabe) { return !Text::ohneTrenner(eingabe).isEmpty(); }

// Checks in order for an empty entry, one already listed and one covered by a bare name; the first
// that applies decides the answer. An accepted entry is appended in its cleaned form.
Ausnahmeversuch ausnahmeHinzufuegen(const QStringList& liste, const QString& eingabe)
{
    const QString e = ausnahmeBereinigt(eingabe);
    if (e.isEmpty())
        return {Ausnahmeversuch::Art::nichts, liste, QString(), false};

    for (const QString& x : liste) {
        if (ohneFallGleich(x, e))
            return abgelehnt(liste, Text::fuellen(tr_(T::stehtSchonInDer), {x}));
    }

    // A listed bare name covers any path that has it as a component. With Privat in the list,
    // Archiv/privat/2023 splits into three parts, the second matches regardless of case, and the
    // entry is rejected with Privat named in the message.
    const QStringList teile = e.split(u'/', Qt::SkipEmptyParts);
    for (const QString& x : liste) {
        if (x.contains(u'/'))
            continue;
        for (const QString& teil : teile) {
            if (ohneFallGleich(x, teil))
                return abgelehnt(liste, Text::fuellen(tr_(T::schliesstDiesenOrdnerSchon), {x}));
        }
    }

    // Existing entries stay, even narrower ones: adding Privat to a list holding Archiv/Privat
    // keeps both.
    QStringList neu = liste;
    neu.append(e);
    const QString& vorlage = e.contains(u'/') ? T::aufgenommenGenauDieserOrt : T::aufgenommenGiltFuerJeden;
    return {Ausnahmeversuch::Art::aufgenommen, neu, Text::fuellen(tr_(vorlage), {e}), true};
}

Ausnahmeversuch herkunftSelbst(const QStringList& liste)
{
    return abgelehnt(liste, tr_(T::dasIstDerHerkunftsordner));
}

QString anschriftenText(const QStringList& anschriften) { return anschriften.join(u'\n'); }

// Reverses anschriftenText except for blank lines: A, an empty line and B give two entries, which
// are written back as two lines.
QStringList anschriftenAusText(const QString& text)
{
    QStringList anschriften;
    for (const QString& stueck : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString anschrift = Text::ohneTrenner(stueck);
        if (!anschrift.isEmpty())
            anschriften.append(anschrift);
    }
    return anschriften;
}

qsizetype rubrikenAnzahl(const QList<Zweig>& zweige)
{
    qsizetype n = 0;
    for (const Zweig& zweig : zweige) {
        for (const Ablageart& ablage : zweig.ablagen)
            n += ablage.rubriken.size();
    }
    return n;
}

QString strukturText(const std::optional<Profil>& profil)
{
    if (!profil)
        return QString();
    if (profil->zweige.isEmpty())
        return tr_(T::nochNichtEingelesen);
    const qint64 zweige = profil->zweige.size();
    const qint64 rubriken = rubrikenAnzahl(profil->zweige);
    Sprache& sprache = Sprache::sitzung();
    // Both numbers need their own singular or plural, hence four templates: the rubric count picks
    // one from each pair, then the branch count picks between those two.
    return Text::fuellen(sprache.text(sprache.form(T::zweigeRubriken, T::zweigeRubrik, rubriken),
                                      sprache.form(T::zweigRubriken, T::zweigRubrik, rubriken), zweige),
                         {QString::number(zweige), QString::number(rubriken)});
}

// datum, jahr and monat describe the same day and have to be changed together. altname carries no
// extension; beispielDokument appends it.
Vorlage::Werte beispielWerte()
{
    return {
        {Baustein::datum, QStringLiteral("2024-11-04")},
        {Baustein::jahr, QStringLiteral("2024")},
        {Baustein::monat, QStringLiteral("11")},
        {Baustein::gegenueber, tr_(T::finanzamtMeissen)},
        {Baustein::titel, tr_(T::steuerbescheidEkSt2023)},
        {Baustein::zweig, tr_(T::fotograf)},
        {Baustein::ablage, tr_(T::jahresablage)},
        {Baustein::rubrik, tr_(T::steuerFinanzamt)},
        {Baustein::altname, QStringLiteral("Scan_0031")},
    };
}

namespace {

// A folder path as it is reached: links resolved where it exists, NFC.
QString aufgeloest(const QString& pfad)
{
    // canonicalFilePath returns an empty string for a path that does not exist; cleanPath then
    // tidies the text alone, turning /a/../b into /b.
    const QString echt = QFileInfo(pfad).canonicalFilePath();
    return Text::nfc(echt.isEmpty() ? QDir::cleanPath(pfad) : echt);
}

} // namespace

// The first text is for the source row, the second for the target row; empty texts mean no
// warning.
Ordnerwarnung ordnerWarnung(const QString& quelle, const QString& zielWurzel)
{
    // Comes before the check for empty paths, so an unsuitable target is reported even while no
    // source is chosen.
    if (Profil::wurzelUngeeignet(zielWurzel))
        return {QString(), tr_(T::zielordnerUngeeignet), true};
    if (quelle.isEmpty() || zielWurzel.isEmpty())
        return {};
    const QString q = aufgeloest(quelle);
    const QString z = aufgeloest(zielWurzel);
    if (q == z)
        return {tr_(T::herkunftUndZielGleich), tr_(T::herkunftUndZielGleich)};
    // The slash keeps the comparison on whole folder names: /Archiv2/Scans does not lie in
    // /Archiv. A target of / already ends in one and must not get a second.
    if (q.startsWith(z.endsWith(u'/') ? z : z + u'/'))
        return {tr_(T::herkunftLiegtImZiel), tr_(T::zielEnthaeltHerkunft)};
    return {};
}

namespace {

// A recorded document carrying the example values.
Dokument beispielDokument(const Vorlage::Werte& werte)
{
    Datenbank::Zeile zeile;
    const auto setzen = [&](const char* spalte, Baustein b) {
        zeile.felder.insert(QString::fromLatin1(spalte), Datenbank::Wert::text(werte.value(b)));
    };
    setzen("datum", Baustein::datum);
    setzen("jahr", Baustein::jahr);
    setzen("gegenueber", Baustein::gegenueber);
    setzen("titel", Baustein::titel);
    setzen("zweig", Baustein::zweig);
    setzen("ablage", Baustein::ablage);
    setzen("rubrik", Baustein::rubrik);
    zeile.felder.insert(QStringLiteral("dateiname"),
                        Datenbank::Wert::text(werte.value(Baustein::altname) + QStringLiteral(".pdf")));
    return Dokument(zeile);
}

} // namespace

QString beispielName(const Profil& profil, const Vorlage::Werte& werte)
{
    return Ablagewerk(nullptr, profil).dateiname(beispielDokument(werte));
}

// The result is relative to the target and ends in a slash: if zielordner gives /A/B, dropping the
// one-character root and appending the slash leaves A/B/.
QString beispielOrdner(const Profil& profil, const Vorlage::Werte& werte)
{
    // Filing below a stand-in root, with the example's place in the tree.
    const QString wurzel = QStringLiteral("/");
    Profil p = profil;
    p.zielWurzel = wurzel;
    const QString zweig = werte.value(Baustein::zweig);
    const QString ablage = werte.value(Baustein::ablage);
    // A profile without the example's place gets it added, in the copy p only; where the place
    // exists, the profile's own entry is used.
    if (!p.ablageart(zweig, ablage))
        p.zweige.append(Zweig{zweig, {Ablageart{ablage, true, {werte.value(Baustein::rubrik)}}}});
    QString ordner = Ablagewerk(nullptr, p).zielordner(zweig, ablage, werte.value(Baustein::rubrik),
                                                       werte.value(Baustein::jahr));
    ordner.remove(0, wurzel.size());
    return ordner + u'/';
}

Treffer trefferZaehlen(const QStringList& ausnahmen, Datenbank* db)
{
    Treffer treffer;
    const Ausnahmefilter filter(ausnahmen);
    // The map stays empty here, which the preview reads as not counted rather than as zero.
    if (!db || filter.regeln.isEmpty())
        return treffer;
    // The column order fixes the indices read below: 0 is the folder, 1 the file name.
    db->durchlaufen(QStringLiteral("SELECT alt_ordner, dateiname FROM dokumente\n"
                                   "WHERE status IN ('neu','laeuft','bereit','zurueckgestellt','dublette')"),
                    {}, {}, [&](const Datenbank::Leser& zeile) {
                        const std::optional<Ausnahmefilter::Regel> regel =
                            filter.erste(QString::fromUtf8(zeile.text(0)), QString::fromUtf8(zeile.text(1)));
                        if (!regel)
                            return;
                        // A document counts for the single rule that erste returns, so gesamt is
                        // the sum of the numbers per rule: 3 and 2 give 5.
                        ++treffer.jeRegel[regel->roh];
                        ++treffer.gesamt;
                    });
    // Rules without a hit get an explicit 0, so that they can be told from uncounted ones; numbers
    // found above are left alone.
    for (const QString& eintrag : ausnahmen) {
        const QString schluessel = Text::nfc(Text::ohneTrenner(eintrag));
        if (!treffer.jeRegel.contains(schluessel))
            treffer.jeRegel.insert(schluessel, 0);
    }
    return treffer;
}

} // namespace Einrichtung
