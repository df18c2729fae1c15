// Shared frame of the window benchmarks: a private home, the offscreen
// platform, and the quantiles they print.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace fensterbank {

// The q-quantile (0..1) of the values, by the nearest lower rank.
inline double quantil(std::vector<double> werte, double q)
{
    std::sort(werte.begin(), werte.end());
    return werte[size_t(q * double(werte.size() - 1))];
}

// Points HOME and the XDG folders into `heim`, so the benchmark never touches
// the user's settings or archives, and chooses the offscreen platform. Call
// before the application object exists.
inline void heimBeziehen(const QTemporaryDir& heim)
{
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString ordner = heim.filePath(QString::fromLatin1(name));
        QDir().mkpath(ordner);
        qputenv(name, ordner.toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application's names, as the program sets them (the settings' path).
inline void namenSetzen()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillo"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillo"));
}

// The numbers given on the command line, else `vorgabe`.
inline QList<int> laengen(int argc, char** argv, const QList<int>& vorgabe)
{
    QList<int> liste;
    for (int i = 1; i < argc; ++i)
        liste << QString::fromLatin1(argv[i]).toInt();
    return liste.isEmpty() ? vorgabe : liste;
}

// The CPU time of the process so far (all threads, user and system).
inline double cpuSekunden()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs events until nothing is pending and no background task runs for 300 ms.
inline void bisRuhig()
{
    QElapsedTimer ruhe;
    ruhe.start();
    while (ruhe.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QThreadPool::globalInstance()->activeThreadCount() > 0)
            ruhe.restart();
    }
}

} // namespace fensterbank
