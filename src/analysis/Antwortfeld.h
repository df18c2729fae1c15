// Internal: reading a member of a model's answer object. Models may spell a
// key in another Unicode form ("gegenüber" decomposed), so keys are matched
// under canonical equivalence; an exactly spelled key wins.
#pragma once

#include "archive/Text.h"

#include <QJsonObject>
#include <QJsonValue>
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

} // namespace Antwortfeld
