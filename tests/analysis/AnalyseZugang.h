// Test access to an analysis's run state, and small helpers of the analysis
// tests.
#pragma once

#include "analysis/Analyse.h"
#include "analysis/Lauf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <functional>

#include <csignal>
#include <sys/types.h>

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

// Starts this test binary as a child that runs one disabled test, with
// these variables added to the environment and its output merged;
// `vorbereitung` runs in the child before the binary starts.
inline void kindStarten(QProcess& kind, const QString& test, const QMap<QString, QString>& variablen,
                        const std::function<void()>& vorbereitung = {})
{
    if (vorbereitung)
        kind.setChildProcessModifier(vorbereitung);
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    for (auto it = variablen.begin(); it != variablen.end(); ++it)
        umgebung.insert(it.key(), it.value());
    kind.setProcessEnvironment(umgebung);
    kind.setProcessChannelMode(QProcess::MergedChannels);
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
}

// Sends a signal to a child started by kindStarten, by the process id `pid`
// kept when it had started, and only while it still runs: QProcess gives 0
// as the id of a child that has ended, and a signal to 0 would go to the
// test's own process group. False, with no signal sent, when it has ended.
inline bool signalAnKind(const QProcess& kind, qint64 pid, int signal)
{
    if (pid <= 0 || kind.state() == QProcess::NotRunning || kind.processId() != pid)
        return false;
    return ::kill(static_cast<pid_t>(pid), signal) == 0;
}

} // namespace testhilfe
