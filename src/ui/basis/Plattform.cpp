/*
 * Both entry points first ask one process-wide recorder; when it holds a function, the request
 * goes there as text and the desktop is not touched. Otherwise an address goes to the default
 * application and a path goes to the file manager over the session bus. The containing folder is
 * opened instead when there is no bus or the call ends in an error.
 */
#include "ui/basis/Plattform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

Plattform::Aufzeichner& aufzeichner()
{
    static Plattform::Aufzeichner einzig;
    return einzig;
}

void ordnerOeffnen(const QString& pfad)
{
    const QString ordner = QFileInfo(pfad).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(ordner));
}

} // namespace

namespace Plattform {

void oeffnen(const QUrl& adresse)
{
    if (aufzeichner()) {
        aufzeichner()(QStringLiteral("oeffnen"), adresse.toString(QUrl::FullyEncoded));
        return;
    }
    QDesktopServices::openUrl(adresse);
}

void zeigen(const QString& pfad)
{
    if (pfad.isEmpty())
        return;
    if (aufzeichner()) {
        aufzeichner()(QStringLiteral("zeigen"), pfad);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ordnerOeffnen(pfad);
        return;
    }
    QDBusMessage frage = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    frage << QStringList{QUrl::fromLocalFile(QDir::cleanPath(pfad)).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent, so the handler frees it with deleteLater. The lambda copies the
    // path because this function returns before the reply arrives. No reply within 5000 ms counts
    // as an error.
    auto* waechter = new QDBusPendingCallWatcher(bus.asyncCall(frage, 5000));
    QObject::connect(waechter, &QDBusPendingCallWatcher::finished, waechter,
                     [pfad](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             ordnerOeffnen(pfad);
                         w->deleteLater();
                     });
}

void aufzeichnerSetzen(Aufzeichner neu) { aufzeichner() = std::move(neu); }

} // namespace Plattform
