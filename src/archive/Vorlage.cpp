#include "archive/Vorlage.h"

#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"

#include <QRegularExpression>

namespace {

const QChar leer(u'\0'); // stands for a token without value until tidied

// The texts are held as pointers to catalogue entries, not as looked-up strings, so that anzeige()
// and erklaerung() can look them up at each call.
struct Beschreibung {
    Baustein::Fall fall;
    const char16_t* rohwert;
    const QString* anzeige;
    const QString* erklaerung;
};

// The rows must keep the order of Baustein::Fall, because beschreibung() uses the enum value as
// index: ablage is 6 and so has the seventh row.
const Beschreibung beschreibungen[] = {
    {Baustein::datum, u"datum", &T::datum, &T::datumDesSchreibensJjjjMmTt},
    {Baustein::jahr, u"jahr", &T::jahr, &T::jahrAusDemDatum},
    {Baustein::monat, u"monat", &T::monat, &T::monatAusDemDatum},
    {Baustein::gegenueber, u"gegenueber", &T::gegenueber, &T::absenderOderEmpfaenger},
    {Baustein::titel, u"titel", &T::titel, &T::worumEsImSchreiben},
    {Baustein::zweig, u"zweig", &T::zweig, &T::obersteEbeneDerAblage},
    {Baustein::ablage, u"ablage", &T::ablageart, &T::zweiteEbeneEtwaJahresablage},
    {Baustein::rubrik, u"rubrik", &T::rubrik, &T::sachgruppeInnerhalbDerAblage},
    {Baustein::altname, u"altname", &T::bisherigerName, &T::dateinameVorDerUmbenennung},
};

const Beschreibung& beschreibung(Baustein b)
{
    return beschreibungen[static_cast<int>(b.fall)];
}

// Removes every character of `zeichen` at both ends.
QString ohneRand(const QString& s, QStringView zeichen)
{
    qsizetype anfang = 0, ende = s.size();
    while (anfang < ende && zeichen.contains(s[anfang]))
        ++anfang;
    while (ende > anfang && zeichen.contains(s[ende - 1]))
        --ende;
    return s.mid(anfang, ende - anfang);
}

} // namespace

const QList<Baustein>& Baustein::alle()
{
    static const QList<Baustein> liste = [] {
        QList<Baustein> l;
        for (const Beschreibung& b : beschreibungen)
            l.append(b.fall);
        return l;
    }();
    return liste;
}

// The comparison is exact and trims nothing: "{Datum}" and "{ datum }" name no token, and
// einsetzen() treats them as empty ones.
std::optional<Baustein> Baustein::ausRohwert(const QString& rohwert)
{
    for (const Beschreibung& b : beschreibungen)
        if (rohwert == QStringView(b.rohwert))
            return Baustein(b.fall);
    return std::nullopt;
}

QString Baustein::rohwert() const
{
    return QString::fromUtf16(beschreibung(*this).rohwert);
}

QString Baustein::anzeige() const
{
    return tr_(*beschreibung(*this).anzeige);
}

QString Baustein::erklaerung() const
{
    return tr_(*beschreibung(*this).erklaerung);
}

std::optional<Baustein> Baustein::ausJson(const QJsonValue& wert)
{
    if (!wert.isString())
        return std::nullopt;
    return ausRohwert(wert.toString());
}

namespace Vorlage {

namespace {

// Fills the template. With `platzhalter` set, each value is written as that
// one character and appended to *eingesetzt instead, so tidying cannot reach
// inside it.
QString einsetzen(const Werte& werte, const QString& vorlage, std::optional<QChar> platzhalter,
                  QStringList* eingesetzt)
{
    QString ergebnis;
    ergebnis.reserve(vorlage.size());
    qsizetype pos = 0;
    while (pos < vorlage.size()) {
        // Braces do not nest: in "{x{datum}" the key runs to the first "}" and is "x{datum", which
        // no row has, so the whole piece becomes one marker.
        const qsizetype auf = vorlage.indexOf(u'{', pos);
        if (auf < 0) {
            ergebnis += QStringView(vorlage).mid(pos);
            break;
        }
        ergebnis += QStringView(vorlage).mid(pos, auf - pos);
        const qsizetype zu = vorlage.indexOf(u'}', auf + 1);
        if (zu < 0) {
            ergebnis += QStringView(vorlage).mid(auf);
            break;
        }
        const std::optional<Baustein> baustein = Baustein::ausRohwert(vorlage.mid(auf + 1, zu - auf - 1));
        const QString wert = baustein ? werte.value(*baustein) : QString();
        if (wert.isEmpty()) {
            ergebnis += leer;
        } else if (platzhalter) {
            ergebnis += *platzhalter;
            eingesetzt->append(wert);
        } else {
            ergebnis += wert;
        }
        pos = zu + 1;
    }
    return ergebnis;
}

} // namespace

QString fuellen(const Werte& werte, const QString& vorlage)
{
    return aufraeumen(einsetzen(werte, vorlage, std::nullopt, nullptr));
}

QString woertlichFuellen(const Werte& werte, const QString& vorlage)
{
    // A stand-in the template does not use itself (private-use characters
    // are neither blank, separator nor trimmed).
    char16_t zeichen = 0xE000;
    while (zeichen < 0xF8FF && vorlage.contains(QChar(zeichen)))
        ++zeichen;
    const QChar platzhalter(zeichen);
    QStringList eingesetzt;
    const QString getrimmt = aufraeumen(einsetzen(werte, vorlage, platzhalter, &eingesetzt));
    // Tidying removes no stand-in, so they come in the order of the values.
    QString ergebnis;
    ergebnis.reserve(getrimmt.size());
    qsizetype naechster = 0;
    for (const QChar c : getrimmt) {
        if (c == platzhalter && naechster < eingesetzt.size())
            ergebnis += eingesetzt[naechster++];
        else
            ergebnis += c;
    }
    return ergebnis;
}

QString aufraeumen(const QString& gefuellt)
{
    static const QString s = QStringLiteral("\\s*[-\u2013\u2014/|_]\\s*");
    static const QString m = QStringLiteral("\\x{0}");
    // Separator-marker and marker-separator come before separator-marker-
    // separator, so an empty year in "{zweig}/{ablage}/{jahr}/{rubrik}"
    // leaves the category a folder of its own.
    static const QRegularExpression trennerLeer = Text::regex(s + m);
    static const QRegularExpression leerTrenner = Text::regex(m + s);
    static const QRegularExpression trennerLeerTrenner = Text::regex(s + m + s);
    static const QRegularExpression nurLeer = Text::regex(m);
    static const QRegularExpression weissraum = Text::regex(QStringLiteral("\\s{2,}"));
    static const QRegularExpression schraegstriche = Text::regex(QStringLiteral("/{2,}"));

    // The order counts. With M for the marker, "2026 - M - Miete" loses " - M" in the first
    // replacement and becomes "2026 - Miete"; "M - Miete" is left to the second and becomes
    // "Miete". Blanks and slashes follow last, because a removed marker can bring two of them
    // together.
    QString t = gefuellt;
    t.replace(trennerLeer, QString());
    t.replace(leerTrenner, QString());
    t.replace(trennerLeerTrenner, QStringLiteral(" - "));
    t.replace(nurLeer, QString());
    t.replace(weissraum, QStringLiteral(" "));
    t.replace(schraegstriche, QStringLiteral("/"));
    return ohneRand(t, u" .-/");
}

QString saeubern(const QString& wert, qsizetype grenze)
{
    static const QRegularExpression verboten = Text::regex(QStringLiteral("[\\\\/:*?\"<>|\\x{0}-\\x{1F}]+"));
    static const QRegularExpression weissraum = Text::regex(QStringLiteral("\\s+"));
    // Direction marks, embeddings, overrides and isolates: a file manager
    // would show the name reordered ("Rechnung<U+202E>fdp.exe" as "exe.pdf").
    static const QRegularExpression richtung =
        Text::regex(QStringLiteral("[\\x{061C}\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]+"));

    // Forbidden characters become blanks before white space is collapsed, so "A: B" passes through
    // "A  B" to "A B". A value made only of such characters, or "..", ends as the empty text,
    // which callers must expect.
    QString t = Text::nfc(wert);
    t.remove(richtung);
    t.replace(verboten, QStringLiteral(" "));
    t.replace(weissraum, QStringLiteral(" "));
    t = ohneRand(t, u" .-");
    if (Text::graphemAnzahl(t) > grenze)
        t = Text::graphemAnfang(t, grenze);
    // Trimmed again because the cut can end on a blank: "Rechnung Mai" with a limit of 9 is cut to
    // "Rechnung " and comes back as "Rechnung".
    return ohneRand(t, u" .-");
}

} // namespace Vorlage
