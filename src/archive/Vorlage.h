// Name and path templates: free text with tokens in braces ("{datum}"),
// filled with a document's values and tidied; and the cleaning of a single
// value for use in a file name.
#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One template token. Its raw value (the case name) is how a template and
// JSON write it.
class Baustein {
public:
    enum Fall { datum, jahr, monat, gegenueber, titel, zweig, ablage, rubrik, altname };

    constexpr Baustein(Fall f) : fall(f) {}

    // All tokens in their fixed order.
    static const QList<Baustein>& alle();
    // The token with exactly this raw value (case matters), if any.
    static std::optional<Baustein> ausRohwert(const QString& rohwert);

    QString rohwert() const;
    // Label and one-line explanation, looked up anew at each call.
    QString anzeige() const;
    QString erklaerung() const;

    QJsonValue json() const { return rohwert(); }
    static std::optional<Baustein> ausJson(const QJsonValue& wert);

    constexpr bool operator==(const Baustein&) const = default;

    Fall fall;
};

inline size_t qHash(Baustein b, size_t seed = 0) { return qHash(static_cast<int>(b.fall), seed); }

namespace Vorlage {

// The values of one document; a token may be missing.
using Werte = QHash<Baustein, QString>;

// Fills the template: each token with a non-empty value becomes that value
// (not scanned again), every other "{...}" is dropped together with the
// separators around it; an unclosed "{" stays as written. Returns the tidied
// text, possibly empty.
QString fuellen(const Werte& werte, const QString& vorlage);
// Fills like fuellen, but tidying acts only on the template's own text and
// the empty tokens: every value comes back exactly as given. For paths,
// where a value names an existing folder.
QString woertlichFuellen(const Werte& werte, const QString& vorlage);
// Removes the empty markers (U+0000) of a filled text with their separators,
// collapses white space and "//", and trims " .-/" at both ends.
QString aufraeumen(const QString& gefuellt);
// A value made fit for a file name: NFC, no path or control characters, no
// bidirectional controls, single blanks, at most `grenze` user-perceived
// characters, no " .-" at the ends.
QString saeubern(const QString& wert, qsizetype grenze);

} // namespace Vorlage
