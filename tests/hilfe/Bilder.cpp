#include "hilfe/Bilder.h"

#include <QCoreApplication>
#include <QTest>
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
    // Let the short fades (tab selection) end before the picture is taken.
    QTest::qWait(250);
    return w->grab().save(QDir(ordner).filePath(name + QStringLiteral(".png")));
}

} // namespace testhilfe
