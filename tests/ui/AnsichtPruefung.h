// Small helpers of the run and protocol view tests: finding children by
// object name, letting the coalesced redraw run, reading symbols and the
// plain text of a help text.
#pragma once

#include "hilfe/Bilder.h"
#include "ui/basis/Bausteine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace ansichtpruefung {

// The one child of this name and type (test failure when none).
template <class W>
W* kind(QWidget* w, const char* name)
{
    W* gefunden = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(gefunden, nullptr) << name;
    return gefunden;
}

// The visible children of this name and type, in creation order.
template <class W>
QList<W*> sichtbare(QWidget* w, const char* name)
{
    QList<W*> da;
    for (W* k : w->findChildren<W*>(QString::fromLatin1(name)))
        if (k->isVisibleTo(w))
            da.push_back(k);
    return da;
}

inline bool zu_sehen(QWidget* w, QWidget* in) { return w && w->isVisibleTo(in); }

// Runs the queued redraws and deferred deletions.
inline void zeichnen()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline QString symbolVon(const Zustandszeile* z) { return z->symbol()->property("symbol").toString(); }
inline QString symbolVon(const QWidget* w) { return w->property("symbol").toString(); }

// A help text as the user reads it (rich text made plain, line breaks as "\n").
inline QString hilfeText(const QWidget* w)
{
    QTextDocument d;
    d.setHtml(w->toolTip());
    return d.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'));
}

// Saves a picture (when QUILLO_BILDER is set) once the layout has settled.
inline void bild(QWidget* w, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("QUILLO_BILDER"))
        return;
    w->show();
    zeichnen();
    QTest::qWait(50);
    testhilfe::bildSichern(w, name);
}

// The about window "quillo-info" until it is deleted (a closed one goes at
// the next turn of the event loop), or null.
inline QWidget* offenesInfofenster()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("quillo-info"))
            return w;
    return nullptr;
}

} // namespace ansichtpruefung
