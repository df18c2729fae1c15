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
    // Whether "/kern/" occurs in the folder text, without building it.
    const auto ganzerOrdner = [&ordnerText](const QString& kern) {
        for (qsizetype i = ordnerText.indexOf(kern, 1); i > 0; i = ordnerText.indexOf(kern, i + 1)) {
            const qsizetype ende = i + kern.size();
            if (ordnerText.at(i - 1) == u'/' && ende < ordnerText.size() && ordnerText.at(ende) == u'/')
                return true;
        }
        return false;
    };
    for (const Regel& regel : regeln) {
        if (ganzerOrdner(regel.kern))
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
