/*
 * Draws a clickable tab whose look follows two values from 0 to 1, one for selection and one for
 * hover. State changes set a flag and start an animation towards its target; each animation step
 * stores the new value and requests a repaint, and painting blends colours from both values. The
 * selection value also drives the drop shadow. The free path helpers supply the filled shape and
 * the open outline, so both share the same corner geometry.
 */
#include "ui/basis/Karteireiter.h"

#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

QPainterPath Kartenkontur::pfad(const QRectF& q) const
{
    // Halving the smaller side keeps the two corners from overlapping: radius 10 on a 100 x 12
    // rectangle gives 6. A negative size ends at 0, which means square corners.
    const double r = std::max(0.0, std::min(radius_, std::min(q.width(), q.height()) / 2.0));
    QPainterPath pfad;
    pfad.moveTo(q.left(), q.bottom());
    pfad.lineTo(q.left(), q.top() + r);
    pfad.quadTo(q.left(), q.top(), q.left() + r, q.top());
    pfad.lineTo(q.right() - r, q.top());
    pfad.quadTo(q.right(), q.top(), q.right(), q.top() + r);
    pfad.lineTo(q.right(), q.bottom());
    return pfad;
}

QPainterPath obenGerundet(const QRectF& q, double radius)
{
    QPainterPath pfad = Kartenkontur(radius).pfad(q);
    // Closing adds the bottom edge that the outline leaves open.
    pfad.closeSubpath();
    return pfad;
}

namespace {

constexpr double reiterRandX = 20;
constexpr double reiterRandY = 12;
constexpr double reiterAbstand = 8;
constexpr double reiterRadius = 10;

// Start and end are equal, so the animation has no distance to cover until animieren() gives it a
// target. The parent owns it.
QVariantAnimation* weicheAnimation(QObject* eltern, double start)
{
    auto* a = new QVariantAnimation(eltern);
    a->setDuration(150);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setStartValue(start);
    a->setEndValue(start);
    return a;
}

// Blends each channel, alpha included: t = 0 gives a, t = 1 gives b. Keep t within 0 to 1; the
// OutCubic easing does not overshoot.
QColor mischen(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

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
    schatten_->setOffset(0, -1);
    setGraphicsEffect(schatten_);
    schattenSetzen();
    // The tab owns tun_, so a callback that deletes the tab directly would destroy the function
    // while it runs. The check is needed because calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (tun_)
            tun_();
    });
}

void Karteireiter::animieren(QVariantAnimation* animation, double ziel)
{
    // Starting from the value now shown avoids a jump on reversal: leaving at hover 0.4 runs from
    // 0.4 to 0.
    const double jetzt = animation == wahlAnimation_ ? wahl_ : zeiger_;
    animation->stop();
    animation->setStartValue(jetzt);
    animation->setEndValue(ziel);
    animation->start();
}

void Karteireiter::setGewaehlt(bool ja)
{
    if (ja == gewaehlt_)
        return;
    gewaehlt_ = ja;
    animieren(wahlAnimation_, ja ? 1 : 0);
    updateGeometry();
}

void Karteireiter::animationBeenden()
{
    for (QVariantAnimation* a : {wahlAnimation_, zeigerAnimation_})
        if (a->state() == QAbstractAnimation::Running)
            a->setCurrentTime(a->duration());
    // The flags hold the targets, so both values end exactly at 0 or 1 even if no animation was
    // running.
    wahl_ = gewaehlt_ ? 1 : 0;
    zeiger_ = unterZeiger_ ? 1 : 0;
    schattenSetzen();
    update();
}

void Karteireiter::schattenSetzen()
{
    // Opacity grows with selection, 0.05 halfway and 0.1 at the end; at 0 the effect is switched
    // off altogether.
    schatten_->setColor(QColor::fromRgbF(0, 0, 0, float(0.1 * wahl_)));
    schatten_->setEnabled(wahl_ > 0);
}

QSize Karteireiter::sizeHint() const
{
    QFont f = Schrift::text();
    f.setWeight(QFont::DemiBold); // the wider of both weights: the tab keeps its size
    const QFontMetricsF m(f);
    const double symbol = Schrift::basis();
    // With a base size of 14 the width is 40 + 14 + 8 = 62 plus the title, rounded up so that no
    // fraction is cut off.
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
    // Hover raises the opacity factor from 0.22 to 0.5, for example 0.36 halfway.
    const QColor ungewaehlt = Farbe::mitDeckkraft(quart, 0.22 + (0.5 - 0.22) * zeiger_);
    p.fillPath(form, mischen(ungewaehlt, Farbe::hintergrund(this), wahl_));

    QPen kontur(quart, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // The half-pixel inset puts the 1-wide line fully inside the widget; the bottom is not inset,
    // so the sides run down to the edge.
    p.strokePath(Kartenkontur(reiterRadius).pfad(r.adjusted(0.5, 0.5, -0.5, 0)), kontur);

    if (wahl_ > 0) {
        p.save();
        // The clip makes the 3-high strip follow the rounded corners; restore() lifts it before
        // symbol and title are drawn.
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
    // The weight switches at once with the flag, while the colours fade.
    if (gewaehlt_)
        f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(titelFarbe);
    const QRectF textFeld(x + symbolGroesse + reiterAbstand, 0, r.width() - x - symbolGroesse - reiterAbstand, r.height());
    p.drawText(textFeld, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void Karteireiter::enterEvent(QEnterEvent* e)
{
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
    // Colours are read from the palette on each paint, so a repaint is enough.
    if (e->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(e);
}
