/*
 * Supplies the look of the user interface: fonts derived from the stored base size, colours
 * derived from a widget's palette, and a set of small self-painting widgets and one layout built
 * on both. Sizes are thought of in pixels and turned into points when a font is made, while most
 * colours are the palette's text colour at a lower opacity, which suits light and dark palettes
 * alike. Wrapped text goes through one helper that both measures and draws, so the height a widget
 * reports to its layout matches what it later paints. Composite widgets copy fonts and many
 * colours when they are built, so a changed font size shows once they are built anew, whereas
 * colours fetched inside a paint method follow the palette at once.
 */
#include "ui/basis/Gestaltung.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Plattform.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------
// Fonts

namespace {

// Points per pixel on the primary screen. At 96 dpi this is 72 / 96 = 0.75, so 14 pixels become
// 10.5 points; at 72 dpi both units are equal.
double punktProPixel()
{
    const QScreen* schirm = QGuiApplication::primaryScreen();
    // Without a screen, or with a dpi of zero or below, 96 stands in, so the division below cannot
    // fail.
    const double dpi = schirm ? schirm->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

namespace Schrift {

// Accepts sizes from 12 to 20, both ends included. Anything else falls back to 14 rather than to
// the nearer end: 11.9 gives 14, not 12, and so does NaN, since its comparisons are false.
double basisFuer(double gespeichert)
{
    return gespeichert >= 12.0 && gespeichert <= 20.0 ? gespeichert : 14.0;
}

double basis() { return basisFuer(Fenstereinstellungen::schriftgroesse()); }

// Takes the size in pixels and sets it in points, starting from the application font so that its
// family and other traits are kept.
QFont mitGroesse(double groesse, QFont::Weight gewicht)
{
    QFont f = QApplication::font();
    f.setPointSizeF(groesse * punktProPixel());
    f.setWeight(gewicht);
    return f;
}

// The inverse of mitGroesse. A font sized in points reports a pixel size of -1 and is converted
// back: 10.5 points at 96 dpi give 14.
double pixel(const QFont& schrift)
{
    if (schrift.pixelSize() > 0)
        return schrift.pixelSize();
    // Rounded to the 1/100 pixel the point size can carry.
    return std::round(schrift.pointSizeF() / punktProPixel() * 100.0) / 100.0;
}

// The sizes are fixed steps from the base: with 14 they are 14, 12, 17, 20, 34 and 18 pixels from
// here down. Each call reads the setting again, but a font already handed to a widget keeps its
// size.
QFont text() { return mitGroesse(basis()); }
QFont klein() { return mitGroesse(basis() - 2); }
QFont titel() { return mitGroesse(basis() + 3, QFont::DemiBold); }
QFont zahl() { return mitGroesse(basis() + 6, QFont::Medium); }
QFont leer() { return mitGroesse(basis() + 20, QFont::Light); }
QFont kopf() { return mitGroesse(basis() + 4, QFont::DemiBold); }

} // namespace Schrift

// ---------------------------------------------------------------------------
// Colours

namespace Farbe {

namespace {
// Without a widget the application palette serves, so the colour functions below accept null.
QPalette palette(const QWidget* w) { return w ? w->palette() : QApplication::palette(); }
} // namespace

QColor silber() { return QColor(142, 144, 146); }
QColor gruen() { return QColor(132, 189, 0); }

// Scales the opacity the colour already has instead of replacing it: 0.12 scaled by 0.3 gives
// 0.036. The clamp keeps the result in the range setAlphaF accepts.
QColor mitDeckkraft(QColor farbe, double deckkraft)
{
    farbe.setAlphaF(float(std::clamp(farbe.alphaF() * deckkraft, 0.0, 1.0)));
    return farbe;
}

// These levels thin out the WindowText colour. On a widget whose WindowText was already thinned by
// textfarbe the factors multiply (0.55 * 0.55 is about 0.3), which is why constructors that colour
// a child ask with the parent instead.
QColor primaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.85); }
QColor sekundaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.55); }
QColor tertiaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.3); }
QColor quartaer(const QWidget* w) { return mitDeckkraft(palette(w).color(QPalette::WindowText), 0.12); }
QColor hintergrund(const QWidget* w) { return palette(w).color(QPalette::Window); }

QColor hintergrundSekundaer(const QWidget* w)
{
    // A small step from the background towards the foreground, in light and dark palettes alike.
    const QColor grund = hintergrund(w);
    const QColor vorn = palette(w).color(QPalette::WindowText);
    const float t = 0.045f;
    // Each channel moves 4.5 % of the way to the text colour: black text on white gives 0.955,
    // white text on black gives 0.045. The result is opaque, as no alpha is passed.
    return QColor::fromRgbF(grund.redF() + (vorn.redF() - grund.redF()) * t,
                            grund.greenF() + (vorn.greenF() - grund.greenF()) * t,
                            grund.blueF() + (vorn.blueF() - grund.blueF()) * t);
}

// Sets the three foreground roles together because widget kinds read different ones: labels
// WindowText, editors Text, buttons ButtonText. From then on these roles no longer follow the
// inherited palette.
void textfarbe(QWidget* w, const QColor& farbe)
{
    QPalette p = w->palette();
    for (QPalette::ColorRole rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(rolle, farbe);
    w->setPalette(p);
}

} // namespace Farbe

// ---------------------------------------------------------------------------
// Small helpers

QToolButton* symbolknopf(const QString& symbol, const QString& hilfe, QWidget* eltern)
{
    auto* knopf = new QToolButton(eltern);
    knopf->setAutoRaise(true);
    knopf->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Reachable with the Tab key, but a click does not take the focus away from where the user was
    // working.
    knopf->setFocusPolicy(Qt::TabFocus);
    knopf->setCursor(Qt::PointingHandCursor);
    // Colour and size are fixed here, from the parent's palette and the base size of this moment.
    Symbol::setzen(knopf, symbol, Farbe::sekundaer(eltern), Schrift::basis());
    knopf->setToolTip(hilfe);
    return knopf;
}

// Puts the palette's selection colours onto the button. They are copied as they are now, so a
// later palette change needs another call; the dynamic property marks the button for code that has
// to recognise it.
void hervorheben(QPushButton* knopf)
{
    QPalette p = knopf->palette();
    p.setColor(QPalette::Button, p.color(QPalette::Highlight));
    p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
    knopf->setPalette(p);
    knopf->setProperty("hervorgehoben", true);
}

// For tooltips that show data such as paths. Qt guesses whether a tooltip is rich text, so the
// text is escaped first and a "<" in a folder name shows as itself. Empty text stays an empty
// string, which turns the tooltip off.
void datenHilfe(QWidget* w, const QString& text)
{
    w->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

// ---------------------------------------------------------------------------
// Outline and tab

QPainterPath Kartenkontur::pfad(const QRectF& q) const
{
    // The radius is limited to half the shorter side so that the two corners cannot overlap: 10 on
    // a rectangle 12 high becomes 6. A negative radius gives square corners.
    const double r = std::max(0.0, std::min(radius_, std::min(q.width(), q.height()) / 2.0));
    QPainterPath pfad;
    // Runs from the bottom left up, across and down to the bottom right. The path stays open, so
    // stroking it draws no line along the bottom edge.
    pfad.moveTo(q.left(), q.bottom());
    pfad.lineTo(q.left(), q.top() + r);
    pfad.quadTo(q.left(), q.top(), q.left() + r, q.top());
    pfad.lineTo(q.right() - r, q.top());
    pfad.quadTo(q.right(), q.top(), q.right(), q.top() + r);
    pfad.lineTo(q.right(), q.bottom());
    return pfad;
}

// The same outline with its bottom edge closed, for filling and clipping.
QPainterPath obenGerundet(const QRectF& q, double radius)
{
    QPainterPath pfad = Kartenkontur(radius).pfad(q);
    pfad.closeSubpath();
    return pfad;
}

namespace {

// Measures of a tab in pixels: side margin, top and bottom margin, gap between symbol and title,
// corner radius. sizeHint and paintEvent share the horizontal ones; changing them in one place
// alone would cut off the title.
constexpr double reiterRandX = 20;
constexpr double reiterRandY = 12;
constexpr double reiterAbstand = 8;
constexpr double reiterRadius = 10;

// Start and end are equal, so the animation describes no movement until animieren gives it a
// target. The parent object owns it.
QVariantAnimation* weicheAnimation(QObject* eltern, double start)
{
    auto* a = new QVariantAnimation(eltern);
    a->setDuration(150);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setStartValue(start);
    a->setEndValue(start);
    return a;
}

// Blends each channel including alpha; t = 0 gives a, t = 1 gives b. t is not clamped, so callers
// must keep it between 0 and 1, as the tab's animated values do.
QColor mischen(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

// wahl_ (selected) and zeiger_ (hovered) are the shown progress values between 0 and 1, while
// gewaehlt_ and unterZeiger_ hold the states they move towards. A tab created as selected starts
// at 1 and does not fade in.
Karteireiter::Karteireiter(const QString& titel, const QString& symbol, bool gewaehlt, std::function<void()> tun,
                           QWidget* eltern)
    : QAbstractButton(eltern), symbol_(symbol), gewaehlt_(gewaehlt), tun_(std::move(tun)), wahl_(gewaehlt ? 1 : 0)
{
    setText(titel);
    setProperty("symbol", symbol);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    wahlAnimation_ = weicheAnimation(this, wahl_);
    zeigerAnimation_ = weicheAnimation(this, 0);
    // The handler uses schatten_, which is created further down. That holds because neither
    // animation is started inside the constructor.
    connect(wahlAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        wahl_ = v.toDouble();
        schattenSetzen();
        update();
    });
    connect(zeigerAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        zeiger_ = v.toDouble();
        update();
    });
    schatten_ = new QGraphicsDropShadowEffect(this);
    schatten_->setBlurRadius(6);
    // Shifted up by one pixel, since the tab is open towards the bottom. The widget takes
    // ownership of the effect.
    schatten_->setOffset(0, -1);
    setGraphicsEffect(schatten_);
    schattenSetzen();
    // A click runs the callback and does not select the tab by itself; selection changes through
    // setGewaehlt.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (tun_)
            tun_();
    });
}

// Starts from the value now shown, so a reversal halfway does not jump: if the pointer leaves at
// 0.6, the value runs from 0.6 to 0, again over the full duration.
void Karteireiter::animieren(QVariantAnimation* animation, double ziel)
{
    const double jetzt = animation == wahlAnimation_ ? wahl_ : zeiger_;
    animation->stop();
    animation->setStartValue(jetzt);
    animation->setEndValue(ziel);
    animation->start();
}

void Karteireiter::setGewaehlt(bool ja)
{
    // An unchanged state must not restart the fade.
    if (ja == gewaehlt_)
        return;
    gewaehlt_ = ja;
    animieren(wahlAnimation_, ja ? 1 : 0);
    updateGeometry();
}

// Jumps to the final look without waiting for the fades.
void Karteireiter::animationBeenden()
{
    // Setting the time to the full duration ends a running animation, so no later tick can
    // overwrite the values assigned below.
    for (QVariantAnimation* a : {wahlAnimation_, zeigerAnimation_})
        if (a->state() == QAbstractAnimation::Running)
            a->setCurrentTime(a->duration());
    wahl_ = gewaehlt_ ? 1 : 0;
    zeiger_ = unterZeiger_ ? 1 : 0;
    schattenSetzen();
    update();
}

// The shadow grows with the selection up to 10 % black. At 0 the effect is switched off, so an
// unselected tab is painted without the detour through an effect.
void Karteireiter::schattenSetzen()
{
    schatten_->setColor(QColor::fromRgbF(0, 0, 0, float(0.1 * wahl_)));
    schatten_->setEnabled(wahl_ > 0);
}

QSize Karteireiter::sizeHint() const
{
    QFont f = Schrift::text();
    f.setWeight(QFont::DemiBold); // the wider of both weights: the tab keeps its size
    const QFontMetricsF m(f);
    const double symbol = Schrift::basis();
    // With a base of 14 this is 40 + 14 + 8 = 62 pixels plus the title; a title 50 wide gives 112.
    const double breite = reiterRandX * 2 + symbol + reiterAbstand + m.horizontalAdvance(text());
    const double hoehe = reiterRandY * 2 + std::max(symbol, m.height());
    return QSize(int(std::ceil(breite)), int(std::ceil(hoehe)));
}

void Karteireiter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const QPainterPath form = obenGerundet(r, reiterRadius);

    // Background: the window colour when selected, else the faint level.
    const QColor quart = Farbe::quartaer(this);
    // Hovering raises the share of the faint level from 0.22 to 0.5; halfway through the fade it
    // is 0.36.
    const QColor ungewaehlt = Farbe::mitDeckkraft(quart, 0.22 + (0.5 - 0.22) * zeiger_);
    p.fillPath(form, mischen(ungewaehlt, Farbe::hintergrund(this), wahl_));

    QPen kontur(quart, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // The half-pixel inset puts the one-pixel line onto whole pixels instead of smearing it over
    // two. The bottom is not inset, so the sides run down to the edge.
    p.strokePath(Kartenkontur(reiterRadius).pfad(r.adjusted(0.5, 0.5, -0.5, 0)), kontur);

    // A green stripe three pixels high along the top, fading in with the selection. The clip keeps
    // it inside the rounded corners, and save and restore stop that clip from affecting the symbol
    // and title.
    if (wahl_ > 0) {
        p.save();
        p.setClipPath(form);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), Farbe::mitDeckkraft(Farbe::gruen(), wahl_));
        p.restore();
    }

    // Symbol and title, vertically centred.
    const double symbolGroesse = Schrift::basis();
    const QColor symbolFarbe = mischen(Farbe::sekundaer(this), Farbe::gruen(), wahl_);
    const QColor titelFarbe = mischen(Farbe::sekundaer(this), Farbe::primaer(this), wahl_);
    const QPixmap bild = Symbol::bild(symbol_, symbolFarbe, symbolGroesse, devicePixelRatioF());
    const double x = reiterRandX;
    p.drawPixmap(QPointF(x, (r.height() - symbolGroesse) / 2), bild);
    QFont f = Schrift::text();
    // The weight follows the state, not the fade, and switches at once; the colours blend in after
    // it.
    if (gewaehlt_)
        f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(titelFarbe);
    // The field reaches to the right edge, across the right margin, so small rounding differences
    // in the text width do not clip the title.
    const QRectF textFeld(x + symbolGroesse + reiterAbstand, 0, r.width() - x - symbolGroesse - reiterAbstand, r.height());
    p.drawText(textFeld, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void Karteireiter::enterEvent(QEnterEvent* e)
{
    // Remembered apart from the fade, because animationBeenden needs the target value.
    unterZeiger_ = true;
    animieren(zeigerAnimation_, 1);
    QAbstractButton::enterEvent(e);
}

void Karteireiter::leaveEvent(QEvent* e)
{
    unterZeiger_ = false;
    animieren(zeigerAnimation_, 0);
    QAbstractButton::leaveEvent(e);
}

void Karteireiter::changeEvent(QEvent* e)
{
    // Colours are fetched from the palette while painting, so a repaint is enough.
    if (e->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Wrapping text

namespace {

// Lays out `text` in `breite` and returns the height of its lines; draws it
// when a painter is given. Line breaks in the text start new paragraphs.
double umbrechen(const QString& text, const QFont& schrift, double breite, Qt::Alignment ausrichtung,
                 QPainter* p = nullptr)
{
    // Empty text takes no height at all, whereas an empty paragraph between two line breaks still
    // gets one line.
    if (text.isEmpty())
        return 0;
    double y = 0;
    const QStringList absaetze = text.split(QLatin1Char('\n'));
    for (const QString& absatz : absaetze) {
        QTextLayout layout(absatz, schrift);
        QTextOption option;
        // Breaks between words where it can and inside a word where it must, so a long path does
        // not run out of the given width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(ausrichtung);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine zeile = layout.createLine();
            if (!zeile.isValid())
                break;
            // Callers subtract margins and may arrive at zero or less; the layout still gets at
            // least one pixel.
            zeile.setLineWidth(std::max(1.0, breite));
            zeile.setPosition(QPointF(0, y));
            // y runs on across paragraphs, so each line's position already contains the height of
            // all lines before it. For this reason the layout is drawn at (0, 0).
            y += zeile.height();
        }
        layout.endLayout();
        if (p)
            layout.draw(p, QPointF(0, 0));
    }
    // Rounded up, as widget heights are whole pixels and rounding down would cut the last line.
    return std::ceil(y);
}

} // namespace

Umbruchtext::Umbruchtext(const QString& text, QWidget* eltern) : QWidget(eltern), text_(text)
{
    QSizePolicy politik(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the surrounding layouts would not call heightForWidth and would give the
    // text its hinted height at any width.
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
    farbe_ = Farbe::primaer(this);
}

void Umbruchtext::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

// Fixes the colour for good: from here on palette changes no longer alter the text. Until the
// first call paintEvent takes the primary colour from the current palette.
void Umbruchtext::setFarbe(const QColor& farbe)
{
    farbe_ = farbe;
    farbeGesetzt_ = true;
    update();
}

void Umbruchtext::setAusrichtung(Qt::Alignment a)
{
    ausrichtung_ = a;
    update();
}

// A value of zero or below means no limit. The limit narrows the text column, not the widget
// itself.
void Umbruchtext::setMaximalbreite(int breite)
{
    maximalbreite_ = breite;
    updateGeometry();
}

int Umbruchtext::heightForWidth(int breite) const
{
    // Must match the limit in paintEvent: with a limit of 360 a width of 500 is measured at 360,
    // as it will be drawn.
    if (maximalbreite_ > 0)
        breite = std::min(breite, maximalbreite_);
    return int(umbrechen(text_, font(), breite, ausrichtung_));
}

// Measures the longest line, then limits it. A line of 900 pixels without a maximum suggests 400,
// together with the height the text takes when wrapped at 400.
QSize Umbruchtext::sizeHint() const
{
    const QFontMetricsF m(font());
    double breite = 0;
    for (const QString& zeile : text_.split(QLatin1Char('\n')))
        breite = std::max(breite, m.horizontalAdvance(zeile));
    int b = int(std::ceil(breite));
    if (maximalbreite_ > 0)
        b = std::min(b, maximalbreite_);
    // Suggest a moderate width; the layout narrows it as needed.
    b = std::min(b, 400);
    return QSize(b, heightForWidth(std::max(b, 1)));
}

// Two average characters wide, so the text does not keep a window from being narrowed; empty text
// needs no height.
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
    if (maximalbreite_ > 0 && breite > maximalbreite_) {
        // Centres the column itself, in addition to the lines within it: 500 wide with a limit of
        // 360 shifts by 70. With other alignments the column stays at the left edge.
        if (ausrichtung_ & Qt::AlignHCenter)
            x = (breite - maximalbreite_) / 2;
        breite = maximalbreite_;
    }
    p.translate(x, 0);
    umbrechen(text_, font(), breite, ausrichtung_, &p);
}

void Umbruchtext::changeEvent(QEvent* e)
{
    // A new font changes the wrapping and so the height, whereas a new palette needs a repaint at
    // most.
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

// Button texts carry a literal ampersand doubled, as a single one marks a shortcut key. This
// widget draws its title itself and must undo that: "A && B" shows as "A & B".
QString Umbruchkasten::angezeigt() const
{
    QString t = text();
    return t.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Where the title begins, from the style's own measures: an indicator of 16 and a spacing of 6
// give 22. Measuring and painting both use it, so they wrap at the same width.
int Umbruchkasten::textLinks() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int Umbruchkasten::heightForWidth(int breite) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int kasten = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The title wraps in what remains beside the indicator, and the height does not fall below the
    // indicator's own.
    return std::max(kasten, int(umbrechen(angezeigt(), font(), breite - textLinks(), Qt::AlignLeft)));
}

QSize Umbruchkasten::sizeHint() const
{
    // The extra pixel keeps rounding from pushing the last word onto a second line at exactly this
    // width.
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
    // Setting the minimum height makes the layout run again, which can lead back here; the
    // comparison ends that cycle once the height fits.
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
    // The style places the indicator for the whole widget height. Here it is centred on the first
    // text line instead: a line of 18 and an indicator of 14 put it at 2.
    kasten.moveTop(std::max(0, (zeile - kasten.height()) / 2));
    QStyleOptionButton kastenOption = option;
    kastenOption.rect = kasten;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &kastenOption, &p, this);
    // Enabled titles use the active colours even when the window is in the background.
    p.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.translate(textLinks(), 0);
    umbrechen(angezeigt(), font(), width() - textLinks(), Qt::AlignLeft, &p);
    if (hasFocus()) {
        QStyleOptionFocusRect fokus;
        fokus.initFrom(this);
        // The painter is already shifted to the start of the title, so -2 lies two pixels left of
        // the text and the frame leaves out the indicator.
        fokus.rect = QRect(-2, 0, width() - textLinks() + 2, height());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fokus, &p, this);
    }
}

// ---------------------------------------------------------------------------
// One-line eliding text

Kurzzeile::Kurzzeile(const QString& text, Qt::TextElideMode kuerzen, QWidget* eltern)
    : QWidget(eltern), text_(text), kuerzen_(kuerzen)
{
    // The horizontal hint is ignored: the line takes the width it is given and shortens its text,
    // so a long path cannot widen the window.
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

// Computed from the present width on each call, so nothing has to be kept up to date on a resize.
// Line breaks become spaces, as the text is drawn in one line.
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

// Room for the ellipsis alone.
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
    // Text can be selected and copied, but links are not active and nothing can be edited.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bars does not stop scrolling: the hidden vertical bar still has a value that a
    // selection can move, which the handler at the end resets.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    document()->setDocumentMargin(0);
    QSizePolicy politik(QSizePolicy::Ignored, QSizePolicy::Fixed);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
    // The document reports a new size when its text or wrapping changes, and the widget's height
    // follows.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { hoeheAnpassen(); });
    // The whole text is always shown: a selection dragged past the edge or a
    // moment between two layouts never leaves the first line scrolled away.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int wert) {
        // Setting 0 emits the signal once more, this time with 0, so the handler does not call
        // itself endlessly.
        if (wert != 0)
            verticalScrollBar()->setValue(0);
    });
}

Kopiertext::Kopiertext(const QString& text, QWidget* eltern) : Kopiertext(eltern) { setText(text); }

void Kopiertext::setText(const QString& text)
{
    // Setting the same text again would drop the user's selection, so it is skipped.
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
    // While the widget has no width yet, 120 is assumed, the same figure as in sizeHint.
    const int hoehe = heightForWidth(width() > 0 ? width() : 120);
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

// Wrapping the shown document at a trial width would emit documentSizeChanged and thereby call
// hoeheAnpassen from within a measurement.
int Kopiertext::heightForWidth(int breite) const
{
    // Lay the text out at that width on a copy, so the shown one stays put.
    std::unique_ptr<QTextDocument> probe(document()->clone());
    // A negative text width would mean no wrapping to Qt, hence at least 1.
    probe->setTextWidth(std::max(1, breite));
    return static_cast<int>(std::ceil(probe->size().height()));
}

QSize Kopiertext::sizeHint() const { return QSize(120, heightForWidth(width() > 0 ? width() : 120)); }

QSize Kopiertext::minimumSizeHint() const { return QSize(20, fontMetrics().height()); }

void Kopiertext::resizeEvent(QResizeEvent* ereignis)
{
    QTextEdit::resizeEvent(ereignis);
    // A new width changes the wrapping. The second test catches a layout that gave a height unfit
    // for an unchanged width.
    if (ereignis->size().width() != ereignis->oldSize().width() || heightForWidth(width()) != height())
        hoeheAnpassen();
}

void Kopiertext::wheelEvent(QWheelEvent* ereignis)
{
    // The text never scrolls inside itself: the page around it does (handed
    // on explicitly, as a re-sent turn does not travel up the parents).
    for (QWidget* x = parentWidget(); x && !x->isWindow(); x = x->parentWidget())
        if (auto* seite = qobject_cast<QAbstractScrollArea*>(x)) {
            // The nearest scroll area among the parents gets the event. The search stops before
            // the window; if none is found, the event is ignored and Qt passes it on as usual.
            QCoreApplication::sendEvent(seite->viewport(), ereignis);
            ereignis->accept(); // handled: it does not travel on from here a second time
            return;
        }
    ereignis->ignore();
}

// ---------------------------------------------------------------------------
// Fliesslayout

Fliesslayout::Fliesslayout(QWidget* eltern, int abstand) : QLayout(eltern), abstand_(abstand)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
Fliesslayout::~Fliesslayout()
{
    while (QLayoutItem* element = takeAt(0))
        delete element;
}

void Fliesslayout::addItem(QLayoutItem* element) { elemente_.append(element); }

// Returns null outside the range instead of failing, as code that walks a layout counts up until
// it gets null.
QLayoutItem* Fliesslayout::itemAt(int index) const
{
    return index >= 0 && index < elemente_.size() ? elemente_.at(index) : nullptr;
}

// Ownership of the removed item passes to the caller.
QLayoutItem* Fliesslayout::takeAt(int index)
{
    return index >= 0 && index < elemente_.size() ? elemente_.takeAt(index) : nullptr;
}

// A trial run of the arrangement that moves nothing; the rectangle's height plays no part in it.
int Fliesslayout::heightForWidth(int breite) const { return anordnen(QRect(0, 0, breite, 0), true); }

// The largest single item decides, since in the narrowest case each item has a row to itself.
QSize Fliesslayout::minimumSize() const
{
    QSize groesse;
    for (const QLayoutItem* element : elemente_)
        if (!element->isEmpty())
            groesse = groesse.expandedTo(element->minimumSize());
    const QMargins r = contentsMargins();
    return groesse + QSize(r.left() + r.right(), r.top() + r.bottom());
}

QSize Fliesslayout::sizeHint() const
{
    // One row as wide as all items; the height follows heightForWidth.
    int breite = 0, hoehe = 0;
    for (const QLayoutItem* element : elemente_) {
        if (element->isEmpty())
            continue;
        // The gap is added between items, not before the first: widths 50 and 60 with a gap of 8
        // give 118.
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

// Places the items row by row and returns the total height. With nurMessen it runs the same steps
// without moving anything, so measured and actual height agree.
int Fliesslayout::anordnen(const QRect& rechteck, bool nurMessen) const
{
    const QRect innen = rechteck.marginsRemoved(contentsMargins());
    int x = innen.x(), y = innen.y(), zeilenhoehe = 0;
    QList<std::pair<QLayoutItem*, QRect>> zeile; // the items of the current row
    // Items are collected first and placed when their row is complete, because the row's height is
    // not known before. In a row of 30 an item of 20 is moved down by 5.
    const auto zeileSetzen = [&] {
        // The items of a row are centred on its height.
        if (!nurMessen)
            for (const auto& [element, r] : zeile)
                element->setGeometry(r.translated(0, (zeilenhoehe - r.height()) / 2));
        zeile.clear();
    };
    for (QLayoutItem* element : elemente_) {
        if (element->isEmpty()) // a hidden widget takes no room
            continue;
        QSize g = element->sizeHint();
        // An item wider than the layout is narrowed to fit, but not below one pixel.
        g.setWidth(std::min(g.width(), std::max(1, innen.width())));
        // The first test keeps an item at the start of a row there, which prevents empty rows.
        // right() is the last pixel inside, hence + 1. With 200 pixels and a gap of 8, items of 90
        // and 90 end at 188; one of 30 would start at 196 and goes to the next row.
        if (x > innen.x() && x + g.width() > innen.right() + 1) {
            zeileSetzen();
            x = innen.x();
            y += zeilenhoehe + abstand_;
            zeilenhoehe = 0;
        }
        zeile.append({element, QRect(QPoint(x, y), g)});
        x += g.width() + abstand_;
        zeilenhoehe = std::max(zeilenhoehe, g.height());
    }
    // The last row has no item after it to trigger its placement.
    zeileSetzen();
    // Measured from the top of the outer rectangle: the top margin is already contained in y, the
    // bottom one is added here.
    return y + zeilenhoehe - rechteck.y() + contentsMargins().bottom();
}

// ---------------------------------------------------------------------------
// Link-style button

Verweisknopf::Verweisknopf(const QString& titel, QWidget* eltern) : QPushButton(eltern)
{
    // replace changes the string in place, so it works on a copy. Doubling the ampersand keeps Qt
    // from reading it as a shortcut mark; sizeHint and paintEvent turn it back.
    QString text = titel;
    setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Schrift::text());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize Verweisknopf::sizeHint() const
{
    const QFontMetrics m(font());
    QString anzeige = text();
    anzeige.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return QSize(m.horizontalAdvance(anzeige) + 2, m.height() + 2);
}

void Verweisknopf::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    // The underline marks both hovering and keyboard focus, as no focus frame is drawn.
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(palette().color(QPalette::Link));
    QString anzeige = text();
    anzeige.replace(QStringLiteral("&&"), QStringLiteral("&"));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, anzeige);
}

// ---------------------------------------------------------------------------
// Building blocks

Etikett::Etikett(const QString& text, QWidget* eltern) : QLabel(eltern)
{
    // Set before the text, so that markup characters in it are shown as they are.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Schrift::klein());
    // The parent's palette is asked, before this label's own is changed.
    Farbe::textfarbe(this, Farbe::sekundaer(eltern));
}

Feld::Feld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern) : QWidget(eltern)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    marke_ = new Etikett(marke, this);
    marke_->setObjectName(QStringLiteral("marke"));
    spalte->addWidget(marke_, 0, Qt::AlignLeft);
    inhalt_ = inhalt;
    // Adding the content to the layout makes this widget its parent, so it is deleted along with
    // it.
    spalte->addWidget(inhalt_);
    // Set on the whole field: Qt passes a tooltip request up from children that have no tooltip of
    // their own.
    setToolTip(hilfe);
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
    auto* spalte = spalteMitRand(this, 20, 16);
    // A layout of its own keeps title and explanation 4 pixels apart, while the content follows at
    // a distance of 16.
    auto* kopf = new QVBoxLayout;
    kopf->setContentsMargins(0, 0, 0, 0);
    kopf->setSpacing(4);
    titel_ = klartext(titel, Schrift::titel(), Farbe::primaer(eltern), this);
    titel_->setObjectName(QStringLiteral("titel"));
    kopf->addWidget(titel_);
    // Without an explanation no widget is made, so no empty gap remains under the title.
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
    // Inset by half a pixel on each side so that the one-pixel border is sharp and not cut off at
    // the widget's edge.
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
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    zeile->addWidget(symbol_, 0, Qt::AlignTop);
    zeile->addWidget(text_, 1);
    symbolZeichnen();
}

void Zustandszeile::setzen(bool gut, const QString& text)
{
    text_->setText(text);
    // The symbol depends on the flag alone; a new text leaves it as it is.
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
    // The label is as tall as a text line, or as the symbol if that is taller: a symbol of 14
    // beside a line of 17 gives 14 x 17 with the symbol in the middle.
    symbol_->setFixedSize(int(std::ceil(groesse)), std::max(zeile, int(std::ceil(groesse))));
    symbol_->setAlignment(Qt::AlignCenter);
}

void Zustandszeile::changeEvent(QEvent* e)
{
    // The symbol was set in the colours of the old palette and has to be set again.
    if (e->type() == QEvent::PaletteChange)
        symbolZeichnen();
    QWidget::changeEvent(e);
}

Hinweisblock::Hinweisblock(const QString& text, bool betont, std::optional<Aktion> aktion, QWidget* eltern)
    : QWidget(eltern), betont_(betont)
{
    auto* zeile = new QHBoxLayout(this);
    // The left margin is the 3 pixels of the bar drawn in paintEvent plus 12 of space; both places
    // must change together.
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
        // The callback is copied into the handler, since the parameter is gone when the click
        // comes.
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
    // The clip rounds the outer corners of the bar to match the block.
    p.setClipPath(form);
    p.fillRect(QRectF(0, 0, 3, height()), balkenfarbe());
}

// The three callbacks may be empty. The row keeps no copy of the path as its state: lesen_ is
// asked each time, so a change made elsewhere shows after the next call of auffrischen.
Ordnerzeile::Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel,
                         std::function<QString()> lesen, std::function<void(const QString&)> schreiben,
                         std::function<void()> beiWahl, QWidget* eltern)
    : QWidget(eltern), hilfe_(hilfe), fensterTitel_(fensterTitel), lesen_(std::move(lesen)),
      schreiben_(std::move(schreiben)), beiWahl_(std::move(beiWahl))
{
    // Created without a parent; the Feld further down takes it into its layout and thereby owns
    // it.
    auto* inhalt = new QWidget;
    auto* zeile = new QHBoxLayout(inhalt);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(8);

    kasten_ = new QWidget(inhalt);
    kasten_->setObjectName(QStringLiteral("pfadkasten"));
    auto* kastenZeile = new QHBoxLayout(kasten_);
    kastenZeile->setContentsMargins(12, 8, 12, 8);
    // Shortened at the left, as the end of a path tells folders apart better than its beginning.
    pfad_ = new Kurzzeile(QString(), Qt::ElideLeft, kasten_);
    pfad_->setObjectName(QStringLiteral("pfad"));
    pfad_->setFont(Schrift::text());
    kastenZeile->addWidget(pfad_);
    kasten_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    zeile->addWidget(kasten_, 1);

    QString knopfText = tr_(T::waehlen);
    waehlen_ = new QPushButton(knopfText.replace(QLatin1Char('&'), QStringLiteral("&&")), inhalt);
    waehlen_->setObjectName(QStringLiteral("waehlen"));
    waehlen_->setToolTip(fensterTitel_);
    connect(waehlen_, &QPushButton::clicked, this, &Ordnerzeile::waehlen);
    zeile->addWidget(waehlen_);

    zeigen_ = symbolknopf(QStringLiteral("arrow.up.forward.app"), tr_(T::diesenOrdnerImFinder), inhalt);
    zeigen_->setObjectName(QStringLiteral("zeigen"));
    // The path is read at the moment of the click, not when the row is built.
    connect(zeigen_, &QToolButton::clicked, this, [this] { Plattform::zeigen(lesen_ ? lesen_() : QString()); });
    zeile->addWidget(zeigen_);

    feld_ = new Feld(marke, hilfe, inhalt, this);
    auto* rahmen = new QVBoxLayout(this);
    rahmen->setContentsMargins(0, 0, 0, 0);
    rahmen->addWidget(feld_);
    // Comes last because it uses the path line, the box and the button created above.
    auffrischen();
}

void Ordnerzeile::auffrischen()
{
    const QString pfad = lesen_ ? lesen_() : QString();
    if (pfad.isEmpty()) {
        pfad_->setText(tr_(T::nichtGewaehlt));
        pfad_->setFarbe(Farbe::sekundaer(this));
        kasten_->setToolTip(hilfe_);
    } else {
        pfad_->setText(pfad);
        pfad_->setFarbe(Farbe::primaer(this));
        datenHilfe(kasten_, pfad);
    }
    // Without a folder there is nothing to show, so the button disappears.
    zeigen_->setVisible(!pfad.isEmpty());
    update();
}

void Ordnerzeile::waehlen()
{
    const std::optional<QString> ordner = Zustand::ordnerWaehlen(fensterTitel_, lesen_ ? lesen_() : QString());
    // No folder was returned: nothing is written and beiWahl_ does not run.
    if (!ordner)
        return;
    // The order matters: the choice is stored first, then auffrischen reads it back through
    // lesen_, and beiWahl_ runs last, when store and display already hold the new folder.
    if (schreiben_)
        schreiben_(*ordner);
    auffrischen();
    if (beiWahl_)
        beiWahl_();
}

void Ordnerzeile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The row paints the background of the box itself, beneath its children, so the box's
    // rectangle is converted to the row's coordinates.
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
    // This stretch and the equal one at the end share the spare height and so keep the content in
    // the vertical middle.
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
        // The line above limits the wrapping, this one the widget, so the layout does not make it
        // wider than its text column.
        text_->setMaximumWidth(360);
        spalte->addWidget(text_, 0, Qt::AlignHCenter);
    }
    spalte->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Makes umbrechen available outside, aligned left. Without a painter it just measures; with one it
// draws from the painter's origin, so the caller has to translate first.
double umbruchtext(const QString& text, const QFont& schrift, double breite, QPainter* p)
{
    return umbrechen(text, schrift, breite, Qt::AlignLeft, p);
}
