// Shared text helpers. The program compares text under canonical
// equivalence, counts user-perceived characters and orders by code point;
// QString does none of these by default.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Text {

// Normalization form C.
QString nfc(const QString& s);
// Equality of the NFC forms (canonically equivalent texts are equal).
bool gleich(const QString& a, const QString& b);
// Hash of the NFC form, consistent with gleich().
size_t hash(const QString& s, size_t seed = 0);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemAnzahl(const QString& s);
// The first n grapheme clusters of s (the empty text for n <= 0).
QString graphemAnfang(const QString& s, qsizetype n);
// The longest run of whole grapheme clusters from the start of s whose UTF-8
// form has at most `bytes` bytes.
QString graphemAnfangInBytes(const QString& s, qsizetype bytes);

// Code-point order of the NFC forms: <0, 0, >0.
int vergleichen(const QString& a, const QString& b);
inline bool kleiner(const QString& a, const QString& b) { return vergleichen(a, b) < 0; }

// Removes blanks and tabs (only) at both ends.
QString ohneLeerzeichen(const QString& s);
// Removes Unicode space separators and tabs at both ends (line breaks stay).
QString ohneTrenner(const QString& s);
// Removes every "/" at both ends.
QString ohneSchraegstrichRand(const QString& s);

// ISO 8601 in UTC to the second with "Z", e.g. "2026-12-18T21:37:11Z".
QString isoZeit(const QDateTime& zeit);
QString isoJetzt();

// Serialises JSON and writes every "/" as "\/".
QByteArray jsonMitSchraegstrich(const QJsonDocument& doc, QJsonDocument::JsonFormat format);

// Fills the "%@" placeholders of a looked-up text left to right in one pass;
// a missing value becomes the empty text, surplus values are ignored and
// every other "%" stays as it is. The only way looked-up texts get values.
QString fuellen(const QString& vorlage, const QStringList& werte = {});

// The printf-style placeholders of a text in their order ("%@", "%lld",
// "%.1f" ...): a translation must carry the same as its German text.
QStringList platzhalter(const QString& text);

// Folds umlauts of a lower-case text: "ä" "ö" "ü" to "a" "o" "u", "ß" to
// "ss", then "ae" "oe" "ue" to "a" "o" "u", each over the whole text.
QString umlauteFalten(QString text);

// Unicode character properties (ICU).
bool istAlphabetisch(char32_t c);
bool istNumerisch(char32_t c);
// A letter or digit of a script other than Latin (Cyrillic, Greek, Han,
// Arabic ...): such characters survive the name keys, which otherwise keep
// only a-z and 0-9. Latin letters, and characters that belong to no script
// of their own (symbols, combining marks, circled or full-width forms), are
// not.
bool istFremdschriftlich(char32_t c);

// A regular expression for a Unicode engine: \s, \d, \w and \b follow
// Unicode. Note that "$" also matches before a final line break.
QRegularExpression regex(const QString& muster,
                         QRegularExpression::PatternOptions optionen = QRegularExpression::NoPatternOption);

} // namespace Text
