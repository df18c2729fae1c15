// Saves pictures of widgets for looking at them: when the environment
// variable QUILLO_BILDER names a folder, bildSichern writes
// "<folder>/<name>.png" from QWidget::grab(); otherwise it does nothing.
#pragma once

#include <QString>

class QWidget;

namespace testhilfe {

// Lays out and grabs `w` (shown offscreen if it is hidden); true when a picture was written.
bool bildSichern(QWidget* w, const QString& name);

} // namespace testhilfe
