/*
 * Reduces exclusion entries to comparable rules once, then tests folders and file names against
 * them. Entries and tested texts get the same NFC and lower-case form, so plain string comparison
 * ignores case and Unicode composition. The rule list is only read by the tests, and its order
 * decides which rule is reported.
 */
#include "archive/Ausnahme.h"

#include "archive/Text.h"

#include <QHashFunctions>

#include <algorithm>

Ausnahmefilter::Ausnahmefilter(const QStringList& eintraege)
{
    for (const QString& eintrag : eintraege) {
        // Only space separators and tabs are trimmed; line breaks stay.
        const QString roh = Text::nfc(Text::ohneTrenner(eintrag));
        const QString kern = Text::ohneSchraegstrichRand(roh).toLower();
        if (kern.isEmpty())
            continue;
        regeln.append(Regel{roh, kern, kern.contains(u'/')});
    }
}

namespace {

// The folder as the rules compare it: "/a/b/" in NFC and lower case.
QString ordnerText(const QString& ordner)
{
    // The slashes at both ends let the first and last folder match like inner ones; an empty
    // folder gives "//", which no rule hits.
    return u'/' + Text::ohneSchraegstrichRand(Text::nfc(ordner)).toLower() + u'/';
}

QString nameText(const QString& dateiname)
{
    return Text::nfc(dateiname).toLower();
}

// Whether "/kern/" occurs in the folder text, without building it.
bool ganzerOrdner(const QString& ordnerText, const QString& kern)
{
    // Starting at 1 keeps i - 1 valid. For "alt" in "/altes/alt/", the hit at 1 fails on "e"; the
    // one at 7 ends at the slash at 10.
    for (qsizetype i = ordnerText.indexOf(kern, 1); i > 0; i = ordnerText.indexOf(kern, i + 1)) {
        const qsizetype ende = i + kern.size();
        if (ordnerText.at(i - 1) == u'/' && ende < ordnerText.size() && ordnerText.at(ende) == u'/')
            return true;
    }
    return false;
}

} // namespace

std::optional<Ausnahmefilter::Regel> Ausnahmefilter::erste(const QString& ordner, const QString& dateiname) const
{
    const QString o = ordnerText(ordner);
    const QString n = nameText(dateiname);
    for (const Regel& regel : regeln) {
        if (ganzerOrdner(o, regel.kern))
            return regel;
        if (!regel.istPfad && n.contains(regel.kern))
            return regel;
    }
    return std::nullopt;
}

bool Ausnahmefilter::trifftOrdner(const QString& ordner) const
{
    const QString o = ordnerText(ordner);
    return std::any_of(regeln.begin(), regeln.end(), [&](const Regel& r) { return ganzerOrdner(o, r.kern); });
}

bool Ausnahmefilter::trifftName(const QString& dateiname) const
{
    const QString n = nameText(dateiname);
    return std::any_of(regeln.begin(), regeln.end(), [&](const Regel& r) { return !r.istPfad && n.contains(r.kern); });
}

// Hashes the same three fields that equality compares, so equal rules hash alike.
size_t qHash(const Ausnahmefilter::Regel& r, size_t seed)
{
    return qHashMulti(seed, r.roh, r.kern, r.istPfad);
}
