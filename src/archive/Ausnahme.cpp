#include "archive/Ausnahme.h"

#include "archive/Text.h"

#include <QHashFunctions>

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

std::optional<Ausnahmefilter::Regel> Ausnahmefilter::erste(const QString& ordner, const QString& dateiname) const
{
    const QString ordnerText = u'/' + Text::ohneSchraegstrichRand(Text::nfc(ordner)).toLower() + u'/';
    const QString nameText = Text::nfc(dateiname).toLower();
    for (const Regel& regel : regeln) {
        if (ordnerText.contains(u'/' + regel.kern + u'/'))
            return regel;
        if (!regel.istPfad && nameText.contains(regel.kern))
            return regel;
    }
    return std::nullopt;
}

size_t qHash(const Ausnahmefilter::Regel& r, size_t seed)
{
    return qHashMulti(seed, r.roh, r.kern, r.istPfad);
}
