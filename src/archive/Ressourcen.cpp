/*
 * Finds the resource folder by probing the disk anew on each call and caching no path; a folder
 * set for tests, guarded with its flag by one mutex, overrides the real places.
 */
#include "archive/Ressourcen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex sperre;
QString testOrdner;
bool testGesetzt = false;
} // namespace

namespace Ressourcen {

QString ordner()
{
    // Held throughout: worker threads ask too, and the application's path
    // is computed lazily on its first use.
    QMutexLocker l(&sperre);
    // An override that is no folder gives the empty text, without falling back to the real places.
    if (testGesetzt)
        return QFileInfo(testOrdner).isDir() ? testOrdner : QString();
    const QString programm = QCoreApplication::applicationDirPath();
    if (programm.isEmpty())
        return QString();
    const QString nebenan = QDir(programm).filePath(QStringLiteral("resources"));
    if (QFileInfo(nebenan).isDir())
        return QDir::cleanPath(nebenan);
    const QString geteilt = QDir(programm).filePath(QStringLiteral("../share/quillo"));
    // With the program in /opt/x/bin this gives /opt/x/share/quillo.
    if (QFileInfo(geteilt).isDir())
        return QDir::cleanPath(geteilt);
    return QString();
}

QString unterordner(const QString& name)
{
    // ordner() takes the non-recursive lock itself, so holding it here would deadlock.
    const QString basis = ordner();
    if (basis.isEmpty())
        return QString();
    const QString pfad = QDir(basis).filePath(name);
    return QFileInfo(pfad).isDir() ? pfad : QString();
}

void fuerTestsSetzen(const QString& neu)
{
    QMutexLocker l(&sperre);
    testOrdner = neu;
    testGesetzt = !neu.isEmpty();
}

} // namespace Ressourcen
