/*
 * Writes a widget's picture as a PNG file, giving up before it touches the widget if there is no
 * usable folder.
 */
#include "hilfe/Bilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testhilfe {

bool bildSichern(QWidget* w, const QString& name)
{
    const QString ordner = qEnvironmentVariable("QUILLO_BILDER");
    if (ordner.isEmpty() || !w)
        return false;
    if (!QDir().mkpath(ordner))
        return false;
    if (!w->isVisible())
        w->show();
    // Pending show and layout events must run before the grab.
    QCoreApplication::processEvents();
    return w->grab().save(QDir(ordner).filePath(name + QStringLiteral(".png")));
}

} // namespace testhilfe
