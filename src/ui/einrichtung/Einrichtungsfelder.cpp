/*
 * Provides two input parts for narrow columns: a field whose caption can wrap, and a plain text
 * box that grows with its text. The box recomputes its height after changes of text, size or font,
 * and reports edits apart from texts set by the program.
 */
#include "ui/einrichtung/Einrichtungsfelder.h"

#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <QFocusEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QWidget>

#include <algorithm>

Feld* schmalesFeld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern)
{
    auto* feld = new Feld(marke, hilfe, inhalt, eltern);
    // The one-line caption gives way to the same text that wraps when the
    // field is too narrow for it.
    auto* umbruch = new Umbruchtext(marke, feld);
    umbruch->setObjectName(QStringLiteral("marke"));
    umbruch->setFont(Schrift::klein());
    umbruch->setFarbe(Farbe::sekundaer(eltern));
    // The object name moves to the wrapping caption, so a search for "marke" finds the visible
    // one.
    feld->marke()->setObjectName(QString());
    feld->marke()->hide();
    // The cast relies on Feld using a QVBoxLayout; index 0 puts the caption on top.
    static_cast<QVBoxLayout*>(feld->layout())->insertWidget(0, umbruch);
    return feld;
}

// ---------------------------------------------------------------------------
// Wachsfeld

Wachsfeld::Wachsfeld(QWidget* eltern) : QPlainTextEdit(eltern)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        hoeheAnpassen();
        if (!setzt_)
            Q_EMIT bearbeitet();
    });
    hoeheAnpassen();
}

void Wachsfeld::textSetzen(const QString& text)
{
    // Setting an equal text again would reset the cursor and the undo history.
    if (toPlainText() == text)
        return;
    // textChanged fires inside setPlainText, so the flag keeps bearbeitet silent while the height
    // still adapts.
    setzt_ = true;
    setPlainText(text);
    setzt_ = false;
}

void Wachsfeld::focusOutEvent(QFocusEvent* ereignis)
{
    QPlainTextEdit::focusOutEvent(ereignis);
    Q_EMIT fokusVerloren();
}

void Wachsfeld::resizeEvent(QResizeEvent* ereignis)
{
    // A new width wraps the lines anew, so the base class goes first.
    QPlainTextEdit::resizeEvent(ereignis);
    hoeheAnpassen();
}

void Wachsfeld::changeEvent(QEvent* ereignis)
{
    QPlainTextEdit::changeEvent(ereignis);
    if (ereignis->type() == QEvent::FontChange)
        hoeheAnpassen();
}

void Wachsfeld::hoeheAnpassen()
{
    // Visual lines (wrapped ones included) of the whole document.
    int zeilen = 0;
    // A block not yet laid out reports no lines and counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        zeilen += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // One line still gets room for two; seven get four, and the rest scrolls.
    zeilen = std::clamp(zeilen, 2, 4);
    const int zeile = fontMetrics().lineSpacing();
    const QMargins r = contentsMargins();
    const int rand = static_cast<int>(2 * document()->documentMargin()) + r.top() + r.bottom() + 2 * frameWidth();
    const int hoehe = zeilen * zeile + rand;
    // setFixedHeight leads back here through resizeEvent; the comparison ends that loop.
    if (height() != hoehe)
        setFixedHeight(hoehe);
}
