// Tests that run half of themselves in a child process of this binary.
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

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

} // namespace testhilfe
