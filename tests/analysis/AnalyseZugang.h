// Test access to an analysis's run state, and small helpers of the analysis
// tests.
#pragma once

#include "analysis/Analyse.h"
#include "analysis/Lauf.h"
#include "hilfe/Kind.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

class AnalyseTestZugang {
public:
    static Analyse::Lauf& lauf(Analyse& a) { return *a.lauf_; }
};

namespace testhilfe {

// Spins the event loop until the condition holds or the time is up.
template <class Bedingung>
bool warten(Bedingung bedingung, int millisekunden = 20000)
{
    QDeadlineTimer frist(millisekunden);
    while (!bedingung()) {
        if (frist.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Until the run has ended (its end has arrived on this thread).
inline bool laufEnde(Analyse& a, int millisekunden = 20000)
{
    return warten([&] { return !a.laeuft(); }, millisekunden);
}

} // namespace testhilfe
