/*
 * Asks the language model who the other party of a document is and filters out answers that point
 * back to the owner. The constructor turns the profile's identifiers into a set of words, and
 * istEigen tests names against it. nachfragen sends the prompt, takes a text from the reply
 * through wertLesen, cleans it and runs istEigen on the result, so a returned name shares no word
 * with that set.
 */
#include "analysis/Gegenueber.h"

#include "analysis/Antwortfeld.h"
#include "analysis/Ollama.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "archive/Rechnungsrichtung.h"
#include "archive/Text.h"

#include <QStringList>

namespace {

// Words of three characters or fewer are too common to stand for the owner.
constexpr qsizetype kKuerzestesWort = 4;

// Answers longer than this are explanations, not names.
constexpr qsizetype kLaengsterWert = 120;

// The time the model may take for the question.
constexpr double kZeitgrenze = 300;

QStringList woerter(const QString& text)
{
    return Rechnungsrichtung::vereinheitlichen(text).split(u' ', Qt::SkipEmptyParts);
}

bool nichtLeer(const QJsonValue& wert)
{
    return wert.isString() && !Text::ohneTrenner(wert.toString()).isEmpty();
}

// The key asked for here is the first one wertLesen looks up, so change both together. The
// document text is cut to profil.maxZeichen.
QString frage(const QString& text, const Profil& profil)
{
    QString f;
    f += QStringLiteral("Der Eigentuemer dieser Ablage ist: ") + profil.eigenkennungen().join(QStringLiteral(", "))
        + QStringLiteral(".\n");
    f += QStringLiteral("\n");
    f += QStringLiteral("Nenne aus dem folgenden Dokumenttext die ANDERE Partei, also Absender oder\n");
    f += QStringLiteral("Empfaenger, der nicht der Eigentuemer ist. Ausgeschrieben, ohne Rechtsform.\n");
    f += QStringLiteral("Ist keine andere Partei erkennbar, antworte mit leerem Wert.\n");
    f += QStringLiteral("\n");
    f += QStringLiteral("Antworte ausschliesslich mit einem JSON-Objekt in genau dieser Form:\n");
    f += QStringLiteral("{\"gegenueber\": \"Finanzamt Meissen\"}\n");
    f += QStringLiteral("Oder, wenn es keine andere Partei gibt:\n");
    f += QStringLiteral("{\"gegenueber\": \"\"}\n");
    f += QStringLiteral("\n");
    f += QStringLiteral("Dokumenttext:\n");
    f += QStringLiteral("\"\"\"\n");
    f += Text::graphemAnfang(text, profil.maxZeichen) + QStringLiteral("\n");
    f += QStringLiteral("\"\"\"");
    return f;
}

} // namespace

Gegenpruefung::Gegenpruefung(const Profil& profil)
{
    // Words of three characters are dropped and words of four kept. istEigen needs no length test
    // of its own, because short words never enter the set here.
    for (const QString& kennung : profil.eigenkennungen())
        for (const QString& wort : woerter(kennung))
            if (wort.size() >= kKuerzestesWort) // the normalised text is plain ASCII
                eigeneWoerter.insert(wort);
}

bool Gegenpruefung::istEigen(const QString& name) const
{
    if (eigeneWoerter.isEmpty())
        return false;
    // Whole words are compared, both sides normalised by woerter: the owner word "muster" matches
    // "muster bau" but not "musterbau".
    for (const QString& wort : woerter(name))
        if (eigeneWoerter.contains(wort))
            return true;
    return false;
}

std::optional<QString> Gegenpruefung::nachfragen(const QString& text, const Profil& profil,
                                                 const Ollama& ollama) const
{
    QJsonObject antwort;
    try {
        antwort = ollama.fragen(profil.modell, frage(text, profil), kZeitgrenze);
    } catch (const Datenbank::Fehler&) {
        return std::nullopt;
    }
    const std::optional<QString> wert = wertLesen(antwort);
    if (!wert)
        return std::nullopt;
    // Cleaning comes before the owner check, so the check sees exactly the text that is returned.
    const QString name = Antwortfeld::bereinigt(*wert, Antwortfeld::kGegenueber);
    if (name.isEmpty() || istEigen(name))
        return std::nullopt;
    return name;
}

std::optional<QString> Gegenpruefung::wertLesen(const QJsonObject& antwort)
{
    static const QString schluessel[] = {
        QStringLiteral("gegenueber"), QString::fromUtf8("gegenüber"), QStringLiteral("answer"),
        QStringLiteral("antwort"),    QStringLiteral("name"),         QStringLiteral("partei"),
    };
    // The order of the keys is their priority. A blank or non-text value does not end the search,
    // and no length limit applies here.
    for (const QString& s : schluessel) {
        const QJsonValue wert = Antwortfeld::lesen(antwort, s);
        if (nichtLeer(wert))
            return wert.toString();
    }
    // Fallback for a model that chose its own key: the first usable text wins. At 120 graphemes a
    // text still counts as a name, at 121 it is skipped.
    for (auto it = antwort.constBegin(); it != antwort.constEnd(); ++it) {
        const QJsonValue wert = it.value();
        if (nichtLeer(wert) && Text::graphemAnzahl(wert.toString()) <= kLaengsterWert)
            return wert.toString();
    }
    return std::nullopt;
}
