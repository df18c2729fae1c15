// Internal: reading a member of a model's answer object. Models may spell a
// key in another Unicode form ("gegenüber" decomposed), so keys are matched
// under canonical equivalence; an exactly spelled key wins. Texts are made
// fit to be stored before anything else sees them.
#pragma once

#include "archive/Text.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>

namespace Antwortfeld {

// The member under `schluessel`, or an undefined value when there is none.
inline QJsonValue lesen(const QJsonObject& antwort, const QString& schluessel)
{
    const auto genau = antwort.constFind(schluessel);
    if (genau != antwort.constEnd())
        return genau.value();
    for (auto it = antwort.constBegin(); it != antwort.constEnd(); ++it)
        if (Text::gleich(it.key(), schluessel))
            return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

// The longest texts kept from an answer, in user-perceived characters. File
// names hold 60 characters of the counterpart and 90 of the title; a real
// answer stays far below these. Every other member is matched against the
// profile's own names (a category of two folder levels has at most 511).
inline constexpr qsizetype kGegenueber = 200;
inline constexpr qsizetype kTitel = 300;
inline constexpr qsizetype kSonst = 1000;

// A text of the model made fit to be stored: line breaks and tabs become a
// blank, every other control character (NUL included) is dropped, white
// space is trimmed at both ends, the text is brought to NFC and cut to
// `grenze` characters.
inline QString bereinigt(const QString& text, qsizetype grenze)
{
    static const QRegularExpression umbruch(QStringLiteral("[\\t\\n\\x{0B}\\f\\r\\x{85}]+"));
    static const QRegularExpression steuer(QStringLiteral("[\\x{0}-\\x{1F}\\x{7F}-\\x{9F}]+"));
    QString t = text;
    t.replace(umbruch, QStringLiteral(" "));
    t.remove(steuer);
    t = Text::nfc(t.trimmed());
    if (Text::graphemAnzahl(t) > grenze)
        t = Text::graphemAnfang(t, grenze).trimmed();
    return t;
}

} // namespace Antwortfeld
