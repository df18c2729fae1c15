#include "ui/einrichtung/Einrichtungsfelder.h"

#include "ui/basis/Gestaltung.h"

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

QString knopftext(const QString& text)
{
    QString t = text;
    return t.replace(u'&', QStringLiteral("&&"));
}

Feld* schmalesFeld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern)
{
    auto* feld = new Feld(marke, hilfe, inhalt, eltern);
    // The one-line caption gives way to the same text that wraps when the
    // field is too narrow for it.
    auto* umbruch = new Umbruchtext(marke, feld);
    umbruch->setObjectName(QStringLiteral("marke"));
    umbruch->setFont(Schrift::klein());
    umbruch->setFarbe(Farbe::sekundaer(eltern));
    feld->marke()->setObjectName(QString());
    feld->marke()->hide();
    static_cast<QVBoxLayout*>(feld->layout())->insertWidget(0, umbruch);
    return feld;
}

// ---------------------------------------------------------------------------
// Fliesslayout

Fliesslayout::Fliesslayout(QWidget* eltern, int abstand) : QLayout(eltern), abstand_(abstand)
{
    setContentsMargins(0, 0, 0, 0);
}

Fliesslayout::~Fliesslayout()
{
    while (QLayoutItem* element = takeAt(0))
        delete element;
}

void Fliesslayout::addItem(QLayoutItem* element) { elemente_.append(element); }

QLayoutItem* Fliesslayout::itemAt(int index) const
{
    return index >= 0 && index < elemente_.size() ? elemente_.at(index) : nullptr;
}

QLayoutItem* Fliesslayout::takeAt(int index)
{
    return index >= 0 && index < elemente_.size() ? elemente_.takeAt(index) : nullptr;
}

int Fliesslayout::heightForWidth(int breite) const { return anordnen(QRect(0, 0, breite, 0), true); }

QSize Fliesslayout::minimumSize() const
{
    QSize groesse;
    for (const QLayoutItem* element : elemente_)
        groesse = groesse.expandedTo(element->minimumSize());
    const QMargins r = contentsMargins();
    return groesse + QSize(r.left() + r.right(), r.top() + r.bottom());
}

QSize Fliesslayout::sizeHint() const
{
    // One row as wide as all items; the height follows heightForWidth.
    int breite = 0, hoehe = 0;
    for (const QLayoutItem* element : elemente_) {
        breite += element->sizeHint().width() + (breite > 0 ? abstand_ : 0);
        hoehe = std::max(hoehe, element->sizeHint().height());
    }
    return QSize(breite, hoehe);
}

void Fliesslayout::setGeometry(const QRect& rechteck)
{
    QLayout::setGeometry(rechteck);
    anordnen(rechteck, false);
}

int Fliesslayout::anordnen(const QRect& rechteck, bool nurMessen) const
{
    const QRect innen = rechteck.marginsRemoved(contentsMargins());
    int x = innen.x(), y = innen.y(), zeilenhoehe = 0;
    for (QLayoutItem* element : elemente_) {
        const QSize g = element->sizeHint();
        if (x > innen.x() && x + g.width() > innen.right() + 1) {
            x = innen.x();
            y += zeilenhoehe + abstand_;
            zeilenhoehe = 0;
        }
        if (!nurMessen)
            element->setGeometry(QRect(QPoint(x, y), g));
        x += g.width() + abstand_;
        zeilenhoehe = std::max(zeilenhoehe, g.height());
    }
    return y + zeilenhoehe - rechteck.y() + contentsMargins().bottom();
}

// ---------------------------------------------------------------------------
// Kopiertext

Kopiertext::Kopiertext(QWidget* eltern) : QPlainTextEdit(eltern)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFocusPolicy(Qt::ClickFocus);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    QSizePolicy politik(QSizePolicy::Ignored, QSizePolicy::Preferred);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
}

void Kopiertext::setText(const QString& text)
{
    if (toPlainText() == text)
        return;
    setPlainText(text);
    updateGeometry();
}

void Kopiertext::setFarbe(const QColor& farbe)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, farbe);
    setPalette(p);
}

int Kopiertext::heightForWidth(int breite) const
{
    // Lay the text out at that width on a copy, so the shown one stays put.
    QTextDocument probe;
    probe.setDefaultFont(font());
    probe.setDocumentMargin(0);
    QTextOption option = probe.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    probe.setDefaultTextOption(option);
    probe.setPlainText(toPlainText());
    probe.setTextWidth(std::max(1, breite));
    return static_cast<int>(std::ceil(probe.size().height()));
}

QSize Kopiertext::sizeHint() const { return QSize(200, heightForWidth(200)); }

QSize Kopiertext::minimumSizeHint() const { return QSize(20, fontMetrics().height()); }

void Kopiertext::resizeEvent(QResizeEvent* ereignis)
{
    QPlainTextEdit::resizeEvent(ereignis);
    const int hoehe = heightForWidth(width());
    if (minimumHeight() != hoehe)
        setMinimumHeight(hoehe);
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
    if (toPlainText() == text)
        return;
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
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        zeilen += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    zeilen = std::clamp(zeilen, 2, 4);
    const int zeile = fontMetrics().lineSpacing();
    const QMargins r = contentsMargins();
    const int rand = static_cast<int>(2 * document()->documentMargin()) + r.top() + r.bottom() + 2 * frameWidth();
    const int hoehe = zeilen * zeile + rand;
    if (height() != hoehe)
        setFixedHeight(hoehe);
}
