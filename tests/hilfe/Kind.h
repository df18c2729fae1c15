// Tests that run half of themselves in a child process of this binary.
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

#include <csignal>
#include <sys/types.h>

namespace testhilfe {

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
