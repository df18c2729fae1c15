// A turn of the mouse wheel over a choice, a number field or a slider that
// does not have the keyboard focus scrolls the page around it and leaves the
// value alone: scrolling through the setup tab or the review form must never
// change a model, the language or a document's branch on the way. After a
// click (the control has the focus) the wheel changes the value as usual.
#pragma once

#include <QObject>

class Radsperre : public QObject {
public:
    using QObject::QObject;

    // Installs one filter on the application object (once per process).
    static void einrichten();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
};
