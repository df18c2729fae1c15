// Intents as a process that was killed leaves them behind.
#pragma once

#include "archive/Absicht.h"

#include <gtest/gtest.h>

namespace testhilfe {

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
