/*
 * Draws and lays out the small widgets that the views are put together from: wrapping and eliding
 * text, a wrapping check box, selectable text, link-style buttons, labelled fields and the cards,
 * notes and folder rows built on them. Text that wraps goes through umbrechen, which both measures
 * and draws, so the height a widget reports matches what it later paints. Heights depend on the
 * width a layout grants; where a layout does not ask for them, the widget carries the height as
 * its own minimum. Feldreihe places whole fields in lines, using the measured widths of their
 * labels. The composite widgets read colours and fonts from Farbe and Schrift and give their parts
 * object names.
 */
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Plattform.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------
// Button look and data help

void hervorheben(QPushButton* knopf)
{
    // Only the enabled looks: a disabled prominent button looks disabled.
    QPalette p = knopf->palette();
    // The palette is changed as a copy and set once at the end; the Disabled group keeps its
    // colours.
    for (const QPalette::ColorGroup gruppe : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(gruppe, QPalette::Button, p.color(gruppe, QPalette::Highlight));
        p.setColor(gruppe, QPalette::ButtonText, p.color(gruppe, QPalette::HighlightedText));
    }
    knopf->setPalette(p);
    knopf->setProperty("hervorgehoben", true);
}

// Shows data such as a path as a tooltip. Qt guesses whether a tooltip is rich text, so a name
// containing "<b>" could be read as markup; the conversion escapes it. Empty text is passed on as
// empty, because converting it would yield paragraph tags and therefore a tooltip that is not
// empty.
void datenHilfe(QWidget* w, const QString& text)
{
    w->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

// ---------------------------------------------------------------------------
// Wrapping text

namespace {

// Lays out `text` in `breite` and returns the height of its lines; draws it
// when a painter is given, and gives the text of each line when asked. Line
// breaks in the text start new paragraphs.
double umbrechen(const QString& text, const QFont& schrift, double breite, Qt::Alignment ausrichtung,
                 QPainter* p = nullptr, QStringList* zeilen = nullptr)
{
    // Without this exit, splitting an empty text would give one empty paragraph, and that is as
    // high as a line. Inside a text this is wanted: "a\n\nb" takes three lines.
    if (text.isEmpty())
        return 0;
    double y = 0;
    const QStringList absaetze = text.split(QLatin1Char('\n'));
    for (const QString& absatz : absaetze) {
        QTextLayout layout(absatz, schrift);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(ausrichtung);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine zeile = layout.createLine();
            if (!zeile.isValid())
                break;
            // Callers may pass a width of zero or less, for example a check box narrower than its
            // indicator; at least 1 keeps the wrapping defined.
            zeile.setLineWidth(std::max(1.0, breite));
            // y runs on across the paragraphs, so each line already has its final place and every
            // layout is drawn at the origin.
            zeile.setPosition(QPointF(0, y));
            y += zeile.height();
            if (zeilen)
                zeilen->append(absatz.mid(zeile.textStart(), zeile.textLength()));
        }
        layout.endLayout();
        if (p)
            layout.draw(p, QPointF(0, 0));
    }
    // Rounded up, so a caller turning the height into whole pixels does not cut off the last line.
    return std::ceil(y);
}

// The widest piece of `text` that a line never breaks (its widest word), as
// Umbruchtext lays it out: at this width or more no word is broken.
double breitestesWort(const QString& text, const QFont& schrift)
{
    double breitest = 0;
    for (const QString& absatz : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(absatz, schrift);
        QTextOption option;
        // Unlike in umbrechen, a line may not be broken inside a word here. With that fallback,
        // width 0 would split the text into single characters and the result would be the widest
        // character.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // At width 0 every line holds one unbreakable piece.
        for (QTextLine zeile = layout.createLine(); zeile.isValid(); zeile = layout.createLine()) {
            zeile.setLineWidth(0);
            breitest = std::max(breitest, zeile.naturalTextWidth());
        }
        layout.endLayout();
    }
    return breitest;
}

// The width of `text` on one line (its widest paragraph).
double einzeilig(const QString& text, const QFont& schrift)
{
    // Nothing is wrapped here, so line breaks in the text are the only ones that count: "ab\nabcd"
    // is as wide as "abcd".
    const QFontMetricsF m(schrift);
    double breitest = 0;
    for (const QString& absatz : text.split(QLatin1Char('\n')))
        breitest = std::max(breitest, m.horizontalAdvance(absatz));
    return breitest;
}

} // namespace

// The height-for-width flag in the size policy makes layouts ask heightForWidth; without it, a
// wrapped text would get the height of its size hint whatever its width.
Umbruchtext::Umbruchtext(const QString& text, QWidget* eltern) : QWidget(eltern), text_(text)
{
    QSizePolicy politik(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
    farbe_ = Farbe::primaer(this);
}

void Umbruchtext::setText(const QString& text)
{
    // An unchanged text costs neither a new layout pass nor a repaint, so callers may set it on
    // each refresh.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

// From here on the colour is fixed: farbeGesetzt_ stops paintEvent from taking the primary colour
// of the current palette, and changeEvent from repainting when the palette changes.
void Umbruchtext::setFarbe(const QColor& farbe)
{
    farbe_ = farbe;
    farbeGesetzt_ = true;
    update();
}

void Umbruchtext::setAusrichtung(Qt::Alignment a)
{
    // Alignment moves the lines sideways but leaves the breaks and the height alone, so a repaint
    // is enough.
    ausrichtung_ = a;
    update();
}

// A limit of 0 or less means no limit, as each reader of the field tests for a value above 0. The
// limit changes where lines break and so the height, hence the new geometry.
void Umbruchtext::setMaximalbreite(int breite)
{
    maximalbreite_ = breite;
    updateGeometry();
}

// Must apply the same limit as paintEvent. With a limit of 360 and 500 offered, the height is that
// of the text wrapped at 360, since this is how it is drawn.
int Umbruchtext::heightForWidth(int breite) const
{
    if (maximalbreite_ > 0)
        breite = std::min(breite, maximalbreite_);
    return int(umbrechen(text_, font(), breite, ausrichtung_));
}

// The result holds for the present width of the widget; before a layout has sized it, the breaks
// can differ from those shown later.
QStringList Umbruchtext::zeilen() const
{
    QStringList ergebnis;
    double breite = width();
    if (maximalbreite_ > 0)
        breite = std::min(breite, double(maximalbreite_));
    umbrechen(text_, font(), breite, ausrichtung_, nullptr, &ergebnis);
    return ergebnis;
}

// A text 900 wide on one line suggests 400, or 360 with a limit of 360, and the height that goes
// with this width. The height is measured at 1 or more, so an empty text stays valid and gives
// height 0.
QSize Umbruchtext::sizeHint() const
{
    int b = int(std::ceil(einzeilig(text_, font())));
    if (maximalbreite_ > 0)
        b = std::min(b, maximalbreite_);
    // Suggest a moderate width; the layout narrows it as needed.
    b = std::min(b, 400);
    return QSize(b, heightForWidth(std::max(b, 1)));
}

// Lets a layout squeeze the text to about two characters; the height needed at such a width comes
// from heightForWidth. An empty text takes no height at all.
QSize Umbruchtext::minimumSizeHint() const
{
    const QFontMetricsF m(font());
    return QSize(int(std::ceil(m.averageCharWidth() * 2)), text_.isEmpty() ? 0 : int(std::ceil(m.height())));
}

void Umbruchtext::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(farbeGesetzt_ ? farbe_ : Farbe::primaer(this));
    double breite = width();
    double x = 0;
    // If the widget is wider than the limit, the text block itself has to be centred: at width 500
    // and limit 360 it starts at x = 70. Any other alignment leaves the block at the left edge.
    if (maximalbreite_ > 0 && breite > maximalbreite_) {
        if (ausrichtung_ & Qt::AlignHCenter)
            x = (breite - maximalbreite_) / 2;
        breite = maximalbreite_;
    }
    p.translate(x, 0);
    umbrechen(text_, font(), breite, ausrichtung_, &p);
}

void Umbruchtext::changeEvent(QEvent* e)
{
    // A new font changes every line break, so the layout has to ask for the height again.
    if (e->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    if (e->type() == QEvent::PaletteChange && !farbeGesetzt_)
        update();
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Wrapping check box

Umbruchkasten::Umbruchkasten(const QString& text, QWidget* eltern) : QCheckBox(text, eltern)
{
    // The style's layout rectangle of a check box is one line high; this one grows.
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    QSizePolicy politik(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
}

// The title as the user sees it; measuring and painting both use it, so the handling of "&" cannot
// make them differ.
QString Umbruchkasten::angezeigt() const { return knopftextAnzeige(text()); }

// The x at which the title starts. Height, size hints, painting and focus frame all take it from
// here; a different offset in one of them would wrap the title differently from its measured
// height.
int Umbruchkasten::textLinks() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

// The indicator sets the lower bound: a one-line title in a small font must not make the box lower
// than its tick square.
int Umbruchkasten::heightForWidth(int breite) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int kasten = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    return std::max(kasten, int(umbrechen(angezeigt(), font(), breite - textLinks(), Qt::AlignLeft)));
}

// The additional pixel gives the title slack at its own suggested width, so that a rounding
// difference does not push its last word onto a second line.
QSize Umbruchkasten::sizeHint() const
{
    const int breite = textLinks() + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(angezeigt()))) + 1;
    return QSize(breite, heightForWidth(breite));
}

QSize Umbruchkasten::minimumSizeHint() const
{
    const int breite = textLinks() + int(std::ceil(QFontMetricsF(font()).averageCharWidth() * 2));
    return QSize(breite, heightForWidth(breite));
}

void Umbruchkasten::resizeEvent(QResizeEvent* ereignis)
{
    QCheckBox::resizeEvent(ereignis);
    // A box layout gives a check box its one-line height: hold the wrapped
    // title's height as the minimum for the width it got.
    const int hoehe = heightForWidth(width());
    // Setting the minimum can start another layout pass and so another resize. The height depends
    // on the width alone, so the second pass finds the value unchanged and the cycle ends.
    if (minimumHeight() != hoehe)
        setMinimumHeight(hoehe);
}

void Umbruchkasten::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int zeile = int(std::ceil(QFontMetricsF(font()).height()));
    QRect kasten = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    kasten.moveTop(std::max(0, (zeile - kasten.height()) / 2));
    // The indicator gets its own copy of the option, whose rectangle says where it is drawn; the
    // copy keeps the checked, hover and enabled states.
    QStyleOptionButton kastenOption = option;
    kastenOption.rect = kasten;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &kastenOption, &p, this);
    p.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.translate(textLinks(), 0);
    umbrechen(angezeigt(), font(), width() - textLinks(), Qt::AlignLeft, &p);
    if (hasFocus()) {
        QStyleOptionFocusRect fokus;
        fokus.initFrom(this);
        // The painter has been moved to the title's start, so x = -2 lies two pixels before the
        // text. The two pixels added to the width put the right end exactly at the widget's edge.
        fokus.rect = QRect(-2, 0, width() - textLinks() + 2, height());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fokus, &p, this);
    }
}

// ---------------------------------------------------------------------------
// One-line eliding text

Kurzzeile::Kurzzeile(const QString& text, Qt::TextElideMode kuerzen, QWidget* eltern)
    : QWidget(eltern), text_(text), kuerzen_(kuerzen)
{
    // Ignored lets the layout choose any width regardless of the text's length; the text is then
    // cut to fit. A long path therefore cannot widen the page.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    farbe_ = Farbe::primaer(this);
}

void Kurzzeile::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void Kurzzeile::setFarbe(const QColor& farbe)
{
    farbe_ = farbe;
    farbeGesetzt_ = true;
    update();
}

// Depends on the current width and is worked out anew for each paint, so no shortened text has to
// be kept in step with resizes. Line breaks become spaces, as the text has one line to show them
// on.
QString Kurzzeile::angezeigt() const
{
    QString eineZeile = text_;
    eineZeile.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetrics(font()).elidedText(eineZeile, kuerzen_, width());
}

QSize Kurzzeile::sizeHint() const
{
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(text_), m.height());
}

// Room for the ellipsis alone is the narrowest state that still shows that something was cut.
QSize Kurzzeile::minimumSizeHint() const
{
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(QStringLiteral("…")), m.height());
}

void Kurzzeile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(farbeGesetzt_ ? farbe_ : Farbe::primaer(this));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, angezeigt());
}

void Kurzzeile::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Kopiertext

Kopiertext::Kopiertext(QWidget* eltern) : QTextEdit(eltern)
{
    setReadOnly(true);
    // setReadOnly sets interaction flags of its own, so these have to come after it; the other way
    // round, selecting by keyboard would be lost.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    // Neither bar is shown, because the widget grows to the height of its text instead of
    // scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // Qt gives a document a margin by default; at 0 the text starts flush with its neighbours and
    // the measured height consists of the lines alone.
    document()->setDocumentMargin(0);
    QSizePolicy politik(QSizePolicy::Ignored, QSizePolicy::Fixed);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
    // Covers changes of the document's size that do not come through setText or resizeEvent, such
    // as a new font.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { hoeheAnpassen(); });
    // The whole text is always shown: a selection dragged past the edge or a
    // moment between two layouts never leaves the first line scrolled away.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int wert) {
        // Setting the value signals valueChanged once more, this time with 0, and the test ends it
        // there.
        if (wert != 0)
            verticalScrollBar()->setValue(0);
    });
}

Kopiertext::Kopiertext(const QString& text, QWidget* eltern) : Kopiertext(eltern) { setText(text); }

void Kopiertext::setText(const QString& text)
{
    // Setting the same text again would clear the user's selection, so a refresh with unchanged
    // text leaves it alone.
    if (toPlainText() == text)
        return;
    setPlainText(text);
    hoeheAnpassen();
}

// Not every layout on the way up asks for the height at the given width (a
// scroll area's page does not): the minimum height carries it, at the width
// the text has now, after each change of text or width.
void Kopiertext::hoeheAnpassen()
{
    // Before the first layout there may be no width yet; 120 is the width that sizeHint names too,
    // so both agree on the first height.
    const int hoehe = heightForWidth(width() > 0 ? width() : 120);
    // Without this comparison, a new minimum, the resize it causes and the call from resizeEvent
    // could keep starting each other.
    if (minimumHeight() != hoehe)
        setMinimumHeight(hoehe);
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
    std::unique_ptr<QTextDocument> probe(document()->clone());
    // A negative text width means "do not wrap" to a QTextDocument, so the width is held at 1 or
    // more. Setting it on the shown document instead would signal a size change, and hoeheAnpassen
    // would call back into this method.
    probe->setTextWidth(std::max(1, breite));
    return static_cast<int>(std::ceil(probe->size().height()));
}

QSize Kopiertext::sizeHint() const { return QSize(120, heightForWidth(width() > 0 ? width() : 120)); }

QSize Kopiertext::minimumSizeHint() const { return QSize(20, fontMetrics().height()); }

void Kopiertext::resizeEvent(QResizeEvent* ereignis)
{
    QTextEdit::resizeEvent(ereignis);
    // The width decides the line breaks, so a change of it always counts. A change of height alone
    // counts when it does not match the text; the resize that follows from the widget's own
    // minimum matches and stops here.
    if (ereignis->size().width() != ereignis->oldSize().width() || heightForWidth(width()) != height())
        hoeheAnpassen();
}

void Kopiertext::wheelEvent(QWheelEvent* ereignis)
{
    // The text never scrolls inside itself: the page around it does (handed
    // on explicitly, as a re-sent turn does not travel up the parents).
    for (QWidget* x = parentWidget(); x && !x->isWindow(); x = x->parentWidget())
        if (auto* seite = qobject_cast<QAbstractScrollArea*>(x)) {
            QCoreApplication::sendEvent(seite->viewport(), ereignis);
            ereignis->accept(); // handled: it does not travel on from here a second time
            return;
        }
    // No scroll area was found below the window: the event is left unhandled for Qt's usual route.
    ereignis->ignore();
}

// ---------------------------------------------------------------------------
// Link-style button

Verweisknopf::Verweisknopf(const QString& titel, QWidget* eltern) : QPushButton(eltern)
{
    // The stored title is the button form from knopftext; sizeHint and paintEvent turn it back
    // with knopftextAnzeige. Code reading text() gets the button form, not the visible title.
    setText(knopftext(titel));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Schrift::text());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Measures the visible title, since paintEvent draws this one; the button form may contain
// characters that are never shown.
QSize Verweisknopf::sizeHint() const
{
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(knopftextAnzeige(text())) + 2, m.height() + 2);
}

void Verweisknopf::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    // The base class paints nothing here, so the underline is the sole sign of keyboard focus as
    // well as of the mouse being over the link.
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(palette().color(QPalette::Link));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, knopftextAnzeige(text()));
}

// ---------------------------------------------------------------------------
// Building blocks

Etikett::Etikett(const QString& text, QWidget* eltern) : QLabel(eltern)
{
    // Set before the text, so that Qt never takes a label containing "<" for markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Schrift::klein());
    Farbe::textfarbe(this, Farbe::sekundaer(eltern));
}

// Takes over `inhalt`: adding it to the layout makes it a child of this widget, which deletes it
// along with itself. Label and content stay reachable, because Feldreihe measures the one and
// limits the other.
Feld::Feld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern) : QWidget(eltern)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    marke_ = new Etikett(marke, this);
    marke_->setObjectName(QStringLiteral("marke"));
    spalte->addWidget(marke_, 0, Qt::AlignLeft);
    inhalt_ = inhalt;
    spalte->addWidget(inhalt_);
    setToolTip(hilfe);
}

// ---------------------------------------------------------------------------
// Row of fields

Feldreihe::Feldreihe(QWidget* eltern, int abstand) : Fliesslayout(eltern, abstand) {}

// A `breite` above 0 makes the field fixed; otherwise it shares the free room of its line in
// proportion to `dehnung`. The entry is keyed by the layout item just added, which is expected to
// be the last one.
void Feldreihe::feldHinzufuegen(Feld* feld, int dehnung, int breite)
{
    addWidget(feld);
    vorgaben_.insert(itemAt(count() - 1), Vorgabe{feld, dehnung, breite});
    // The field itself may get more than `breite` when its label needs it (see anordnen); the
    // limit keeps the content at its fixed width even then.
    if (breite > 0)
        feld->inhalt()->setMaximumWidth(breite);
}

// The entry must go together with the item. Left behind, its key would point to a deleted item,
// and a later item at the same address could take over the wrong width.
QLayoutItem* Feldreihe::takeAt(int index)
{
    QLayoutItem* element = Fliesslayout::takeAt(index);
    vorgaben_.remove(element);
    return element;
}

QSize Feldreihe::minimumSize() const
{
    // Never wider than the widest field needs on a line of its own: a
    // label's word that is wider still gives way rather than the page.
    QSize groesse;
    for (const QLayoutItem* element : elemente())
        if (!element->isEmpty()) {
            // The widest field counts, not the sum, because fields can wrap onto separate lines: a
            // fixed 120 beside a flexible minimum of 200 gives 200 plus margins.
            const int breite = vorgabe(element).breite;
            groesse = groesse.expandedTo(QSize(breite > 0 ? breite : element->minimumSize().width(),
                                               element->minimumSize().height()));
        }
    const QMargins r = contentsMargins();
    return groesse + QSize(r.left() + r.right(), r.top() + r.bottom());
}

QSize Feldreihe::sizeHint() const
{
    int breite = 0;
    for (const QLayoutItem* element : elemente())
        if (!element->isEmpty()) {
            const int fest = vorgabe(element).breite;
            // Here all visible fields stand on one line: a fixed 120 and a hint of 200 with
            // spacing 12 give 332 plus margins. No spacing is added before the first field.
            breite += (breite > 0 ? abstand() : 0) + (fest > 0 ? fest : element->sizeHint().width());
        }
    const QMargins r = contentsMargins();
    breite += r.left() + r.right();
    return QSize(breite, heightForWidth(breite));
}

// Works in two passes: first the fields are split into lines by what they need, then each line
// shares out its width and is placed. Measuring runs through the same steps and omits setGeometry
// alone, so the height promised is the height used.
int Feldreihe::anordnen(const QRect& rechteck, bool nurMessen) const
{
    const QRect innen = rechteck.marginsRemoved(contentsMargins());
    const int breite = std::max(1, innen.width());
    struct Platz {
        QLayoutItem* element;
        Vorgabe v;
        int bedarf;  // the least width that keeps its label's words whole
        bool allein; // a fixed field whose label needs more than its width
        int b = 0;   // the width it gets
    };
    const auto marke = [](const Feld* f, double (*mass)(const QString&, const QFont&)) {
        return f ? int(std::ceil(mass(f->marke()->text(), f->marke()->font()))) : 0;
    };
    // The lines: a field goes onto the next one when the fields of its line
    // could not all have what they need beside it.
    QList<QList<Platz>> zeilen(1);
    int belegt = 0;
    for (QLayoutItem* element : elemente()) {
        if (element->isEmpty()) // a hidden field takes no room
            continue;
        const Vorgabe v = vorgabe(element);
        const int wort = marke(v.feld, breitestesWort);
        // A flexible field needs its minimum or its label's widest word, whichever is greater. A
        // fixed field needs its width; if a word of its label is wider, say 95 against 80, it is
        // marked to stand alone.
        const Platz platz{element, v, v.breite > 0 ? v.breite : std::max(wort, element->minimumSize().width()),
                          v.breite > 0 && wort > v.breite};
        const QList<Platz>& zeile = zeilen.back();
        // In a row of 400 with 250 taken and spacing 12, a field needing 140 comes to 402 and
        // wraps. A lone field also keeps later fields off its line. The first field of a line is
        // accepted untested, so one wider than the row still finds a place.
        if (!zeile.isEmpty() &&
            (platz.allein || zeile.front().allein || belegt + abstand() + platz.bedarf > breite)) {
            zeilen.append(QList<Platz>());
            belegt = 0;
        }
        // Uses zeilen.back() rather than `zeile`: after a wrap that reference names the previous
        // line, and appending may have moved the storage it points to.
        belegt += (zeilen.back().isEmpty() ? 0 : abstand()) + platz.bedarf;
        zeilen.back().append(platz);
    }

    int y = innen.y();
    bool erste = true;
    for (QList<Platz>& zeile : zeilen) {
        // Happens when no field is visible; the height is then just the two margins.
        if (zeile.isEmpty())
            continue;
        // Fixed fields first (one alone on its line as wide as its label on
        // one line, at most the row); the flexible ones share the rest by
        // their shares, none below what it needs.
        int rest = breite - abstand() * int(zeile.size() - 1);
        // Holds pointers into `zeile`, so that list must not grow or shrink while the widths are
        // being shared out.
        QList<Platz*> offen;
        for (Platz& platz : zeile) {
            if (platz.v.breite > 0) {
                // With width 80, a label 150 wide on one line and a row of 400, the field gets
                // 150; a label longer than the row is held to 400 and wraps.
                platz.b = platz.allein ? std::min(breite, std::max(platz.v.breite, marke(platz.v.feld, einzeilig)))
                                       : platz.v.breite;
                rest -= platz.b;
            } else {
                offen.append(&platz);
            }
        }
        // Each round looks for a field whose share is below its need, gives it the need and starts
        // again with the rest. With 300 to share, stretches 1 and 2 and needs 120 and 100, the
        // first share of 100 is too small: that field gets 120, and the other the remaining 180.
        // Each repeated round removes one field, so the loop ends.
        for (bool weiter = true; weiter && !offen.isEmpty();) {
            weiter = false;
            int dehnungen = 0;
            for (const Platz* platz : offen)
                dehnungen += platz->v.dehnung;
            for (qsizetype i = 0; i < offen.size(); ++i) {
                Platz* platz = offen[i];
                const int anteil = dehnungen > 0 ? rest * platz->v.dehnung / dehnungen : 0;
                if (anteil < platz->bedarf) {
                    // A field needing more than is left gets what is left, never a negative width;
                    // so one wider than the whole row is cut to the row.
                    platz->b = std::max(0, std::min(platz->bedarf, rest));
                    rest -= platz->b;
                    offen.removeAt(i);
                    weiter = true;
                    // Both `rest` and the sum of the stretches are out of date now, so the round
                    // stops here and the shares are worked out afresh.
                    break;
                }
            }
            if (!weiter) {
                // Each its share; the last takes what rounding left.
                int verteilt = 0;
                for (qsizetype i = 0; i < offen.size(); ++i) {
                    Platz* platz = offen[i];
                    // Integer division loses pixels: 100 over three equal stretches gives 33, 33
                    // and, for the last, 34, so the line ends flush with the right edge.
                    platz->b = dehnungen == 0      ? platz->bedarf
                               : i + 1 < offen.size() ? rest * platz->v.dehnung / dehnungen
                                                      : rest - verteilt;
                    verteilt += platz->b;
                }
            }
        }

        if (!erste)
            y += abstand();
        erste = false;
        int hoehe = 0, x = innen.x();
        for (const Platz& platz : zeile) {
            // The height can be asked for only now that the width is settled, as a narrow label
            // wraps. Fields keep their own height and align at the top; the tallest sets the
            // height of the line.
            const int h = platz.element->hasHeightForWidth() ? platz.element->heightForWidth(platz.b)
                                                             : platz.element->sizeHint().height();
            hoehe = std::max(hoehe, h);
            if (!nurMessen)
                platz.element->setGeometry(QRect(x, y, platz.b, h));
            x += platz.b + abstand();
        }
        y += hoehe;
    }
    // innen.y() already contains the top margin, so adding the bottom one gives the full height of
    // the layout.
    return y - rechteck.y() + contentsMargins().bottom();
}

namespace {

QVBoxLayout* spalteMitRand(QWidget* w, int rand, int abstand)
{
    auto* spalte = new QVBoxLayout(w);
    spalte->setContentsMargins(rand, rand, rand, rand);
    spalte->setSpacing(abstand);
    return spalte;
}

QLabel* klartext(const QString& text, const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    auto* l = new QLabel(eltern);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(schrift);
    Farbe::textfarbe(l, farbe);
    return l;
}

} // namespace

Abschnitt::Abschnitt(const QString& titel, const QString& erklaerung, QWidget* inhalt, QWidget* eltern)
    : QWidget(eltern)
{
    // The heading has a nested column of its own with spacing 4, so title and explanation stay
    // close together while the content keeps a distance of 16.
    auto* spalte = spalteMitRand(this, 20, 16);
    auto* kopf = new QVBoxLayout;
    kopf->setContentsMargins(0, 0, 0, 0);
    kopf->setSpacing(4);
    titel_ = klartext(titel, Schrift::titel(), Farbe::primaer(eltern), this);
    titel_->setObjectName(QStringLiteral("titel"));
    kopf->addWidget(titel_);
    // Without an explanation no widget is created; an empty one would still add the heading's
    // spacing below the title.
    if (!erklaerung.isEmpty()) {
        erklaerung_ = new Umbruchtext(erklaerung, this);
        erklaerung_->setObjectName(QStringLiteral("erklaerung"));
        erklaerung_->setFont(Schrift::text());
        erklaerung_->setFarbe(Farbe::sekundaer(eltern));
        kopf->addWidget(erklaerung_);
    }
    spalte->addLayout(kopf);
    inhalt_ = inhalt;
    spalte->addWidget(inhalt_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Abschnitt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path. Moved in by half a pixel, the border covers
    // whole pixels and is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath karte;
    karte.addRoundedRect(r, 14, 14);
    p.fillPath(karte, Farbe::hintergrundSekundaer(this));
    p.strokePath(karte, QPen(Farbe::quartaer(this), 1));
}

Zustandszeile::Zustandszeile(bool gut, const QString& text, const QString& symbolGut, const QString& symbolSchlecht,
                             QWidget* eltern)
    : QWidget(eltern), gut_(gut), symbolGut_(symbolGut), symbolSchlecht_(symbolSchlecht)
{
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("symbol"));
    text_ = new Umbruchtext(text, this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setFont(Schrift::text());
    text_->setFarbe(Farbe::sekundaer(eltern));
    zeile->addWidget(symbol_, 0, Qt::AlignTop);
    zeile->addWidget(text_, 1);
    // Has to come last: it needs symbol_ to exist, and the state and both symbol names to be set.
    symbolZeichnen();
}

void Zustandszeile::setzen(bool gut, const QString& text)
{
    text_->setText(text);
    // The symbol depends on the state and not on the text, so it is drawn again when the state
    // flips.
    if (gut != gut_) {
        gut_ = gut;
        symbolZeichnen();
    }
}

void Zustandszeile::symbolZeichnen()
{
    const QFont f = Schrift::text();
    const double groesse = Symbol::groesseFuer(f);
    Symbol::setzen(symbol_, gut_ ? symbolGut_ : symbolSchlecht_, gut_ ? Farbe::gruen() : Farbe::sekundaer(this),
                   groesse);
    // Centre the symbol on the first text line.
    const int zeile = int(std::ceil(QFontMetricsF(f).height()));
    symbol_->setFixedSize(int(std::ceil(groesse)), std::max(zeile, int(std::ceil(groesse))));
    symbol_->setAlignment(Qt::AlignCenter);
}

void Zustandszeile::changeEvent(QEvent* e)
{
    // The colours are picked while drawing, so a change of palette has to draw the symbol again.
    if (e->type() == QEvent::PaletteChange)
        symbolZeichnen();
    QWidget::changeEvent(e);
}

Hinweisblock::Hinweisblock(const QString& text, bool betont, std::optional<Aktion> aktion, QWidget* eltern)
    : QWidget(eltern), betont_(betont)
{
    auto* zeile = new QHBoxLayout(this);
    // The left padding is the 3 pixels of the bar drawn by paintEvent plus 12 of space; a wider
    // bar needs a change in both places.
    zeile->setContentsMargins(3 + 12, 12, 16, 12);
    zeile->setSpacing(0);
    auto* spalte = new QVBoxLayout;
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    text_ = new Umbruchtext(text, this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setFont(Schrift::text());
    spalte->addWidget(text_);
    if (aktion) {
        aktion_ = new Verweisknopf(aktion->titel, this);
        aktion_->setObjectName(QStringLiteral("aktion"));
        // The lambda keeps its own copy of the function, as `aktion` is gone once the constructor
        // returns. An empty function would throw when called, hence the test.
        connect(aktion_, &QPushButton::clicked, this, [tun = aktion->tun] {
            if (tun)
                tun();
        });
        spalte->addWidget(aktion_, 0, Qt::AlignLeft);
    }
    zeile->addLayout(spalte, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Hinweisblock::setText(const QString& text) { text_->setText(text); }

QColor Hinweisblock::balkenfarbe() const { return betont_ ? Farbe::gruen() : Farbe::silber(); }

void Hinweisblock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath form;
    form.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(form, Farbe::mitDeckkraft(Farbe::quartaer(this), 0.3));
    // The bar is a plain rectangle; the clip gives its left corners the rounding of the block.
    p.setClipPath(form);
    p.fillRect(QRectF(0, 0, 3, height()), balkenfarbe());
}

// Keeps no path of its own: lesen_ is asked whenever one is needed, and a choice goes out through
// schreiben_. Each of the four functions may be empty and is tested before its call.
Ordnerzeile::Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel,
                         Ordnerwahl waehler, std::function<QString()> lesen, std::function<void(const QString&)> schreiben,
                         std::function<void()> beiWahl, QWidget* eltern)
    : QWidget(eltern), hilfe_(hilfe), fensterTitel_(fensterTitel), waehler_(std::move(waehler)),
      lesen_(std::move(lesen)),
      schreiben_(std::move(schreiben)), beiWahl_(std::move(beiWahl))
{
    auto* inhalt = new QWidget;
    auto* zeile = new QHBoxLayout(inhalt);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(8);

    kasten_ = new QWidget(inhalt);
    kasten_->setObjectName(QStringLiteral("pfadkasten"));
    auto* kastenZeile = new QHBoxLayout(kasten_);
    kastenZeile->setContentsMargins(12, 8, 12, 8);
    // Cut at the left, so the end of the path, which tells folders apart, stays readable.
    pfad_ = new Kurzzeile(QString(), Qt::ElideLeft, kasten_);
    pfad_->setObjectName(QStringLiteral("pfad"));
    pfad_->setFont(Schrift::text());
    kastenZeile->addWidget(pfad_);
    kasten_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    zeile->addWidget(kasten_, 1);

    waehlen_ = new QPushButton(knopftext(tr_(T::waehlen)), inhalt);
    waehlen_->setObjectName(QStringLiteral("waehlen"));
    waehlen_->setToolTip(fensterTitel_);
    connect(waehlen_, &QPushButton::clicked, this, &Ordnerzeile::waehlen);
    zeile->addWidget(waehlen_);

    zeigen_ = symbolknopf(QStringLiteral("arrow.up.forward.app"), tr_(T::diesenOrdnerImFinder), inhalt);
    zeigen_->setObjectName(QStringLiteral("zeigen"));
    // The path is read at the click, so the button shows the folder set now and not the one known
    // when the row was built.
    connect(zeigen_, &QToolButton::clicked, this, [this] { Plattform::zeigen(lesen_ ? lesen_() : QString()); });
    zeile->addWidget(zeigen_);

    feld_ = new Feld(marke, hilfe, inhalt, this);
    auto* rahmen = new QVBoxLayout(this);
    rahmen->setContentsMargins(0, 0, 0, 0);
    rahmen->addWidget(feld_);
    // Comes after all parts are built, since it sets the text, the tooltip and the visibility of
    // three of them.
    auffrischen();
}

void Ordnerzeile::auffrischen()
{
    const QString pfad = lesen_ ? lesen_() : QString();
    if (pfad.isEmpty()) {
        pfad_->setText(tr_(T::nichtGewaehlt));
        pfad_->setFarbe(Farbe::sekundaer(this));
        // The row's own help text is set as it stands, while a path is data and goes through
        // datenHilfe.
        kasten_->setToolTip(hilfe_);
    } else {
        pfad_->setText(pfad);
        pfad_->setFarbe(Farbe::primaer(this));
        datenHilfe(kasten_, pfad);
    }
    zeigen_->setVisible(!pfad.isEmpty());
    update();
}

// Without a chooser, or when it returns no folder, nothing is written and beiWahl_ is not called.
void Ordnerzeile::waehlen()
{
    if (!waehler_)
        return;
    const std::optional<QString> ordner = waehler_(fensterTitel_, lesen_ ? lesen_() : QString());
    if (!ordner)
        return;
    if (schreiben_)
        schreiben_(*ordner);
    // Reads the folder back through lesen_, so it must follow the writing; the row then shows what
    // was really stored. beiWahl_ runs last and finds both the value and the display up to date.
    auffrischen();
    if (beiWahl_)
        beiWahl_();
}

void Ordnerzeile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background of the path box is painted by the row, beneath its children. The box lies
    // several widgets deep, so its rectangle has to be mapped into the row's coordinates.
    const QRectF r = QRectF(kasten_->rect()).translated(kasten_->mapTo(this, QPoint(0, 0)));
    QPainterPath form;
    form.addRoundedRect(r, 7, 7);
    p.fillPath(form, Farbe::mitDeckkraft(Farbe::quartaer(this), 0.3));
}

Leerflaeche::Leerflaeche(const QString& symbol, const QString& titel, const QString& text, QWidget* eltern)
    : QWidget(eltern)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(16);
    // This stretch and the equal one at the end share the free height and hold the group in the
    // middle.
    spalte->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("symbol"));
    Symbol::setzen(symbol_, symbol, Farbe::tertiaer(eltern), Symbol::groesseFuer(Schrift::leer()));
    spalte->addWidget(symbol_, 0, Qt::AlignHCenter);
    titel_ = klartext(titel, Schrift::titel(), Farbe::sekundaer(eltern), this);
    titel_->setObjectName(QStringLiteral("titel"));
    titel_->setAlignment(Qt::AlignHCenter);
    spalte->addWidget(titel_, 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        text_ = new Umbruchtext(text, this);
        text_->setObjectName(QStringLiteral("text"));
        text_->setFont(Schrift::text());
        text_->setFarbe(Farbe::tertiaer(eltern));
        text_->setAusrichtung(Qt::AlignHCenter);
        text_->setMaximalbreite(360);
        // Needed beside setMaximalbreite: that one limits where lines break, this one the widget
        // itself, so the layout centres a box no wider than the text.
        text_->setMaximumWidth(360);
        spalte->addWidget(text_, 0, Qt::AlignHCenter);
    }
    spalte->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Gives code outside this unit the same wrapping as the widgets here, aligned left. With a null
// painter it only measures; the return value is the height either way.
double umbruchtext(const QString& text, const QFont& schrift, double breite, QPainter* p)
{
    return umbrechen(text, schrift, breite, Qt::AlignLeft, p);
}
