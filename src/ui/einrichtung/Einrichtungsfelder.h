// Controls of the setup tab that Qt lacks (the wrapping layout and the
// selectable text are shared pieces of the base): a
// multi-line text field that grows with its text from two to four
// lines and scrolls beyond, and two small helpers.
#pragma once

#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"

#include <QPlainTextEdit>
#include <QString>

class Feld;

// A labelled field whose caption wraps instead of widening a narrow column
// (two fields side by side in the 420-wide half).
Feld* schmalesFeld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern = nullptr);

class Wachsfeld : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit Wachsfeld(QWidget* eltern = nullptr);

    // The text without moving the cursor when it is already shown.
    void textSetzen(const QString& text);

Q_SIGNALS:
    // Only for the user's own edits (not for textSetzen).
    void bearbeitet();
    void fokusVerloren();

protected:
    void focusOutEvent(QFocusEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;

private:
    void hoeheAnpassen();
    bool setzt_ = false;
};
