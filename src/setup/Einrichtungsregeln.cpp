/*
 * Holds the logic behind the setup pages as free functions without state of their own: checking a
 * new exclusion rule, turning addresses into text and back, summing up the structure, and
 * supplying sample values and hit counts for the preview. Functions that change the rule list
 * return a new list with a message for the user and leave the list passed in untouched.
 */
#include "setup/Einrichtungsregeln.h"

#include "archive/Ausnahme.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

namespace Einrichtung {

namespace {

// Normalising both sides first makes "ä" as one character equal to "a" with a combining mark; case
// is ignored on top of that.
bool ohneFallGleich(const QString& a, const QString& b)
{
    return QString::compare(Text::nfc(a), Text::nfc(b), Qt::CaseInsensitive) == 0;
}

Ausnahmeversuch abgelehnt(const QStringList& liste, const QString& meldung)
{
    return {Ausnahmeversuch::Art::abgelehnt, liste, meldung, false};
}

} // namespace

// Blanks go first because they would shield the slashes: " /Fotos/ " becomes "/Fotos/" and then
// "Fotos". Input such as " / " ends up empty.
QString ausnahmeBereinigt(const QString& eingabe)
{
    return Text::nfc(Text::ohneSchraegstrichRand(Text::ohneTrenner(eingabe)));
}

bool ausnahmeEingabeVorhanden(const QString& eingabe) { return !Text::ohneTrenner(eingabe).isEmpty(); }

Ausnahmeversuch ausnahmeHinzufuegen(const QStringList& liste, const QString& eingabe)
{
    const QString e = ausnahmeBereinigt(eingabe);
    if (e.isEmpty())
        return {Ausnahmeversuch::Art::nichts, liste, QString(), false};

    // Runs before the folder check, so that an exact repeat gets the message that names it as
    // already listed.
    for (const QString& x : liste) {
        if (ohneFallGleich(x, e))
            return abgelehnt(liste, Text::fuellen(tr_(T::stehtSchonInDer), {x}));
    }

    // A rule without "/" already covers any path that has it as a folder: with "Privat" in the
    // list, "Archiv/privat/2020" is refused. The reverse is allowed, so "Privat" can be added
    // beside "Archiv/Privat".
    const QStringList teile = e.split(u'/', Qt::SkipEmptyParts);
    for (const QString& x : liste) {
        if (x.contains(u'/'))
            continue;
        for (const QString& teil : teile) {
            if (ohneFallGleich(x, teil))
                return abgelehnt(liste, Text::fuellen(tr_(T::schliesstDiesenOrdnerSchon), {x}));
        }
    }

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

// Undoes anschriftenText, but drops blank lines and trims each entry. Order and repeated entries
// are kept.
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

// Without a profile the text is empty; a profile without branches gets a fixed phrase instead of
// zero counts.
QString strukturText(const std::optional<Profil>& profil)
{
    if (!profil)
        return QString();
    if (profil->zweige.isEmpty())
        return QStringLiteral("noch nicht eingelesen"); // shown in German in every language
    return Text::fuellen(tr_(T::zweigeRubriken), {QString::number(profil->zweige.size()),
                                                 QString::number(rubrikenAnzahl(profil->zweige))});
}

// The year and month are written out separately and not derived from the date, so all three have
// to be changed together.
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

// Counts each document for at most one rule, the one filter.erste returns, so gesamt is the sum
// over jeRegel. Without a database or usable rules the result stays empty, with no zero entries,
// which the preview shows as dashes.
Treffer trefferZaehlen(const QStringList& ausnahmen, Datenbank* db)
{
    Treffer treffer;
    const Ausnahmefilter filter(ausnahmen);
    if (!db || filter.regeln.isEmpty())
        return treffer;
    db->durchlaufen(QStringLiteral("SELECT alt_ordner, dateiname FROM dokumente\n"
                                   "WHERE status IN ('neu','laeuft','bereit','zurueckgestellt','dublette')"),
                    {}, {}, [&](const Datenbank::Leser& zeile) {
                        const std::optional<Ausnahmefilter::Regel> regel =
                            filter.erste(QString::fromUtf8(zeile.text(0)), QString::fromUtf8(zeile.text(1)));
                        // Leaves only the callback for this row; the query goes on with the next
                        // one.
                        if (!regel)
                            return;
                        ++treffer.jeRegel[regel->roh];
                        ++treffer.gesamt;
                    });
    for (const QString& eintrag : ausnahmen) {
        const QString schluessel = Text::nfc(Text::ohneTrenner(eintrag));
        // Rules without a hit get an explicit 0. The check protects counts already made: three
        // documents matching "A" and none matching "B" give A = 3, B = 0 and a total of 3.
        if (!treffer.jeRegel.contains(schluessel))
            treffer.jeRegel.insert(schluessel, 0);
    }
    return treffer;
}

} // namespace Einrichtung
