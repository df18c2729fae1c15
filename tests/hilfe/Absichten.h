// Intents as a process that was killed leaves them behind.
#pragma once

#include "archive/Absicht.h"

#include <gtest/gtest.h>

namespace testhilfe {

// The intent of a filing in move mode: a waiting document's file from `von`
// to `nach`.
inline Absicht einsortieren(qint64 dokument, const QString& von, const QString& nach)
{
    Absicht a;
    a.dokument = dokument;
    a.art = Absicht::Art::verschieben;
    a.von = von;
    a.nach = nach;
    a.zeit = QStringLiteral("2026-03-01T08:15:00Z");
    a.aktion = QStringLiteral("einsortiert");
    a.altStatus = QStringLiteral("bereit");
    a.neuStatus = QStringLiteral("erledigt");
    a.neuPfad = nach;
    return a;
}

// Commits the intent as if a process that no longer runs had made it.
inline void verwaisteAbsicht(Datenbank& db, Absicht a)
{
    static int laufend = 0;
    ASSERT_EQ(a.festhalten(db), 0);
    ASSERT_EQ(db.ausfuehren(QStringLiteral("UPDATE absichten SET kennung=? WHERE kennung=?"),
                            {QStringLiteral("0:0:%1").arg(++laufend), a.kennung}),
              0);
}

} // namespace testhilfe
