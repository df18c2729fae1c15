#include "ui/basis/Radsperre.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

// The value control the wheel would change: the widget itself or a widget
// around it up to the next scroll area or window (a number field gets the
// wheel in its inner line edit).
QWidget* wertsteuerung(QWidget* w)
{
    for (QWidget* x = w; x && !x->isWindow(); x = x->parentWidget()) {
        if (qobject_cast<QComboBox*>(x) || qobject_cast<QAbstractSpinBox*>(x))
            return x;
        if (qobject_cast<QAbstractSlider*>(x))
            return qobject_cast<QScrollBar*>(x) ? nullptr : x;
        if (qobject_cast<QAbstractScrollArea*>(x))
            return nullptr;
    }
    return nullptr;
}

} // namespace

void Radsperre::einrichten()
{
    static Radsperre* sperre = nullptr;
    if (sperre || !qApp)
        return;
    sperre = new Radsperre(qApp);
    qApp->installEventFilter(sperre);
}

bool Radsperre::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (ereignis->type() != QEvent::Wheel || !objekt->isWidgetType())
        return false;
    QWidget* steuerung = wertsteuerung(static_cast<QWidget*>(objekt));
    if (!steuerung || steuerung->hasFocus())
        return false;
    // Handed to the scroll area around it (a re-sent wheel turn does not
    // travel up the parents by itself).
    for (QWidget* x = steuerung->parentWidget(); x; x = x->parentWidget()) {
        if (auto* bereich = qobject_cast<QAbstractScrollArea*>(x)) {
            QCoreApplication::sendEvent(bereich->viewport(), ereignis);
            break;
        }
        if (x->isWindow())
            break;
    }
    return true;
}
