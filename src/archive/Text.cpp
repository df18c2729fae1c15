/*
 * Unicode text helpers that compare under canonical equivalence, cut at grapheme borders, trim,
 * fill placeholders and classify characters. Equality, hash and order all pass through the same
 * NFC step, so they agree on which texts are equal. Texts are passed in and returned as new
 * values, and the one thing kept between calls is a constant pattern.
 */
#include "archive/Text.h"

#include <QHashFunctions>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace Text {

QString nfc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C);
}

bool gleich(const QString& a, const QString& b)
{
    return a == b || nfc(a) == nfc(b);
}

// Hashes the NFC form because texts that gleich() calls equal must share a hash, such as "é" as
// one character and as "e" plus accent.
size_t hash(const QString& s, size_t seed)
{
    return qHash(nfc(s), seed);
}

qsizetype graphemAnzahl(const QString& s)
{
    if (s.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype anzahl = 0;
    // The finder starts at 0, so each boundary it returns closes one grapheme.
    while (finder.toNextBoundary() != -1)
        ++anzahl;
    return anzahl;
}

QString graphemAnfang(const QString& s, qsizetype n)
{
    if (n <= 0 || s.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype ende = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype naechste = finder.toNextBoundary();
        // Fewer than n graphemes: the whole text is the answer.
        if (naechste == -1)
            return s;
        ende = naechste;
    }
    return s.left(ende);
}

QString graphemAnfangInBytes(const QString& s, qsizetype bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype ende = 0;
    qsizetype laenge = 0;
    for (qsizetype naechste = finder.toNextBoundary(); naechste != -1; naechste = finder.toNextBoundary()) {
        // Whole graphemes are measured in UTF-8, so none is split: "aé" with a limit of 2 counts
        // 1, then 3, and yields "a". A first grapheme over the limit yields the empty text.
        laenge += QStringView(s).mid(ende, naechste - ende).toUtf8().size();
        if (laenge > bytes)
            break;
        ende = naechste;
    }
    return s.left(ende);
}

int vergleichen(const QString& a, const QString& b)
{
    // UTF-8 byte order equals code-point order.
    const QByteArray x = nfc(a).toUtf8();
    // Comparing UTF-16 units instead would put surrogate pairs before U+E000 to U+FFFF.
    const QByteArray y = nfc(b).toUtf8();
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString ohneLeerzeichen(const QString& s)
{
    qsizetype anfang = 0, ende = s.size();
    auto leer = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (anfang < ende && leer(s[anfang]))
        ++anfang;
    // On an all-blank text the first loop has already reached the end, so this one stops at once
    // and the result is empty.
    while (ende > anfang && leer(s[ende - 1]))
        --ende;
    return s.mid(anfang, ende - anfang);
}

QString ohneTrenner(const QString& s)
{
    // Space separators are all in the BMP, so code units suffice.
    auto trenner = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype anfang = 0, ende = s.size();
    while (anfang < ende && trenner(s[anfang]))
        ++anfang;
    while (ende > anfang && trenner(s[ende - 1]))
        --ende;
    return s.mid(anfang, ende - anfang);
}

QString ohneSchraegstrichRand(const QString& s)
{
    qsizetype anfang = 0, ende = s.size();
    while (anfang < ende && s[anfang] == u'/')
        ++anfang;
    while (ende > anfang && s[ende - 1] == u'/')
        --ende;
    return s.mid(anfang, ende - anfang);
}

QString isoZeit(const QDateTime& zeit)
{
    QDateTime utc = zeit.toUTC();
    // Cuts the milliseconds without rounding: 12:00:59.900 becomes 12:00:59.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

QString isoJetzt()
{
    return isoZeit(QDateTime::currentDateTimeUtc());
}

QByteArray jsonMitSchraegstrich(const QJsonDocument& doc, QJsonDocument::JsonFormat format)
{
    // "/" only ever occurs inside strings in serialised JSON.
    QByteArray text = doc.toJson(format);
    // JSON parsers read "\/" as "/", so the content stays the same.
    text.replace("/", "\\/");
    return text;
}

QString fuellen(const QString& vorlage, const QStringList& werte)
{
    QString ergebnis;
    ergebnis.reserve(vorlage.size());
    qsizetype naechster = 0;
    for (qsizetype i = 0; i < vorlage.size(); ++i) {
        if (vorlage[i] == u'%' && i + 1 < vorlage.size() && vorlage[i + 1] == u'@') {
            if (naechster < werte.size())
                ergebnis += werte[naechster];
            // Advances even when the values have run out, so surplus placeholders vanish. Inserted
            // values are not scanned again: "%@ von %@" with the single value "%@" gives "%@ von
            // ".
            ++naechster;
            ++i;
        } else {
            ergebnis += vorlage[i];
        }
    }
    return ergebnis;
}

QStringList platzhalter(const QString& text)
{
    // Matches keep their order, so two texts with the same placeholders in a different order give
    // unequal lists.
    static const QRegularExpression muster(QStringLiteral("%(?:@|l{0,2}[di]|\\.[0-9]+f|f)"));
    QStringList liste;
    for (auto it = muster.globalMatch(text); it.hasNext();)
        liste.append(it.next().captured());
    return liste;
}

// Expects lower-case NFC text; "Ä" or a decomposed "ä" would pass unfolded. Folding is lossy and
// suits comparison only: "müller" and "mueller" both become "muller", but "aktuell" becomes
// "aktull".
QString umlauteFalten(QString t)
{
    t.replace(u'ä', u'a');
    t.replace(u'ö', u'o');
    t.replace(u'ü', u'u');
    t.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    t.replace(QStringLiteral("ae"), QStringLiteral("a"));
    t.replace(QStringLiteral("oe"), QStringLiteral("o"));
    t.replace(QStringLiteral("ue"), QStringLiteral("u"));
    return t;
}

bool istAlphabetisch(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool istNumerisch(char32_t c)
{
    // Wider than decimal digits: "½" counts too.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool istFremdschriftlich(char32_t c)
{
    if (!istAlphabetisch(c) && !istNumerisch(c))
        return false;
    // The script extensions: a sign shared by some scripts (the Japanese
    // length mark, say) counts for them.
    UErrorCode fehler = U_ZERO_ERROR;
    UScriptCode schriften[32];
    // A character without extensions reports its own script: "г" gives Cyrillic and counts, "é"
    // gives Latin and "5" Common, which do not. More than 32 scripts would be an error and count
    // as not foreign.
    const int32_t n = uscript_getScriptExtensions(static_cast<UChar32>(c), schriften, 32, &fehler);
    if (U_FAILURE(fehler))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (schriften[i] != USCRIPT_LATIN && schriften[i] != USCRIPT_COMMON && schriften[i] != USCRIPT_INHERITED &&
            schriften[i] != USCRIPT_UNKNOWN)
            return true;
    return false;
}

QRegularExpression regex(const QString& muster, QRegularExpression::PatternOptions optionen)
{
    // The added option makes \w and \d match by Unicode property instead of ASCII only, whatever
    // options the caller passes.
    return QRegularExpression(muster, optionen | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace Text
