/*
 * Paints named symbols from a table of drawing functions and hands them out as pixmaps, icons or
 * decorations of labels and buttons. bild() prepares the painter (grid scale, round pen in the
 * symbol's colour, no brush) and then runs the table entry for the name. The drawing functions
 * rely on that state, and the helpers that change it put it back for the next step. Icons, labels
 * and buttons all get their pictures through bild(), which asks the pixmap cache before it draws.
 */
#include "ui/basis/Symbol.h"

#include "ui/basis/Stil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

// Each symbol is painted on a 24 x 24 grid with a pen of the symbol's colour;
// cut-outs use the clear composition mode (the picture starts transparent).
using Zeichner = std::function<void(QPainter&)>;

void kreis(QPainter& p, QPointF mitte = {12, 12}, double r = 9)
{
    p.drawEllipse(mitte, r, r);
}

// The fill colour is taken from the pen, so the table entries need not know the colour. With the
// pen off, r is the true radius. The restore brings back the pen and the empty brush; without it,
// later outlines would be filled in.
void punkt(QPainter& p, QPointF mitte, double r = 1.2)
{
    const QColor farbe = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(farbe);
    p.drawEllipse(mitte, r, r);
    p.restore();
}

// The same change from pen to brush as in punkt, for any path. Without a pen the shape ends at its
// path instead of half a pen width (0.9 units) beyond it.
void gefuellt(QPainter& p, const QPainterPath& pfad)
{
    const QColor farbe = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(farbe);
    p.drawPath(pfad);
    p.restore();
}

// The points form one open path, so the inner corners get the pen's round join and the last point
// is not tied back to the first. It needs the empty brush, since drawPath would otherwise fill the
// area between the points.
void linie(QPainter& p, std::initializer_list<QPointF> punkte)
{
    QPainterPath pfad;
    bool erster = true;
    for (const QPointF& pt : punkte) {
        if (erster)
            pfad.moveTo(pt);
        else
            pfad.lineTo(pt);
        erster = false;
    }
    p.drawPath(pfad);
}

QPainterPath blatt(const QRectF& r)
{
    // A page with a folded upper right corner.
    const double k = std::min(r.width(), r.height()) * 0.3;
    QPainterPath pfad;
    pfad.moveTo(r.left(), r.top());
    pfad.lineTo(r.right() - k, r.top());
    pfad.lineTo(r.right(), r.top() + k);
    pfad.lineTo(r.right(), r.bottom());
    pfad.lineTo(r.left(), r.bottom());
    pfad.closeSubpath();
    // The second, open part is the flap: down from the cut corner and across to the right edge.
    // For the 12 x 14 page of "doc.on.doc" the fold k is 3.6.
    pfad.moveTo(r.right() - k, r.top());
    pfad.lineTo(r.right() - k, r.top() + k);
    pfad.lineTo(r.right(), r.top() + k);
    return pfad;
}

void lupe(QPainter& p, QPointF mitte, double r)
{
    kreis(p, mitte, r);
    // A step of 0.72 r on both axes lies about 1.02 r from the centre, so the handle starts on the
    // ring and does not show inside the lens. With centre 10.5 and r 6.5 it ends near 20.6, still
    // within the grid.
    const double d = r * 0.72;
    linie(p, {mitte + QPointF(d, d), mitte + QPointF(r * 1.55, r * 1.55)});
}

QPainterPath ordnerform(const QRectF& r)
{
    QPainterPath pfad;
    // The outline runs clockwise from the upper left, with corners rounded over 1.5 units. The tab
    // takes the left 36 % of the width, then the edge slopes down by this height. For the "folder"
    // rectangle (top 5, height 14) the body's upper edge lies at about 8.1.
    const double lasche = r.height() * 0.22;
    pfad.moveTo(r.left(), r.top() + 1.5);
    pfad.quadTo(r.left(), r.top(), r.left() + 1.5, r.top());
    pfad.lineTo(r.left() + r.width() * 0.36, r.top());
    pfad.lineTo(r.left() + r.width() * 0.46, r.top() + lasche);
    pfad.lineTo(r.right() - 1.5, r.top() + lasche);
    pfad.quadTo(r.right(), r.top() + lasche, r.right(), r.top() + lasche + 1.5);
    pfad.lineTo(r.right(), r.bottom() - 1.5);
    pfad.quadTo(r.right(), r.bottom(), r.right() - 1.5, r.bottom());
    pfad.lineTo(r.left() + 1.5, r.bottom());
    pfad.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 1.5);
    pfad.closeSubpath();
    return pfad;
}

// Clear mode makes the pixels that form paints transparent, whatever the pen's colour. It acts
// only on what is already there, so the order counts: first the part to be cut, then the cut, then
// whatever stands in the gap.
void ausschneiden(QPainter& p, const std::function<void()>& form)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    form();
    p.restore();
}

const QHash<QString, Zeichner>& zeichner()
{
    // Built once, at the first call, and only read afterwards. A new symbol needs just an entry
    // here, since bekannt() and bild() both look names up in this table. Coordinates are grid
    // units with y growing downwards.
    static const QHash<QString, Zeichner> tabelle = [] {
        QHash<QString, Zeichner> t;
        t[QStringLiteral("circle")] = [](QPainter& p) { kreis(p); };
        t[QStringLiteral("largecircle.fill.circle")] = [](QPainter& p) {
            kreis(p);
            punkt(p, {12, 12}, 5);
        };
        t[QStringLiteral("checkmark.circle")] = [](QPainter& p) {
            kreis(p);
            linie(p, {{7.8, 12.4}, {10.6, 15.2}, {16.4, 8.8}});
        };
        t[QStringLiteral("minus.circle")] = [](QPainter& p) {
            kreis(p);
            linie(p, {{7.5, 12}, {16.5, 12}});
        };
        t[QStringLiteral("info.circle")] = [](QPainter& p) {
            kreis(p);
            punkt(p, {12, 7.8});
            linie(p, {{12, 10.6}, {12, 16.6}});
        };
        t[QStringLiteral("questionmark.circle")] = [](QPainter& p) {
            kreis(p);
            // Three curves joined end to end; the last one stops at y 13.8. With the round pen end
            // the stroke reaches 14.7 and the dot starts at 15.6, which keeps the two apart.
            QPainterPath f;
            f.moveTo(9.3, 9.6);
            f.cubicTo(9.3, 7.9, 10.6, 7, 12, 7);
            f.cubicTo(13.6, 7, 14.8, 8.1, 14.8, 9.5);
            f.cubicTo(14.8, 11.4, 12, 11.6, 12, 13.8);
            p.drawPath(f);
            punkt(p, {12, 16.8});
        };
        t[QStringLiteral("pause.circle")] = [](QPainter& p) {
            kreis(p);
            linie(p, {{10, 8.5}, {10, 15.5}});
            linie(p, {{14, 8.5}, {14, 15.5}});
        };
        t[QStringLiteral("play.circle")] = [](QPainter& p) {
            kreis(p);
            QPainterPath d;
            d.moveTo(10, 8);
            d.lineTo(16.2, 12);
            d.lineTo(10, 16);
            d.closeSubpath();
            gefuellt(p, d);
        };
        t[QStringLiteral("arrow.down.circle")] = [](QPainter& p) {
            kreis(p);
            linie(p, {{12, 7}, {12, 16.5}});
            linie(p, {{8.5, 13}, {12, 16.5}, {15.5, 13}});
        };
        t[QStringLiteral("exclamationmark.triangle")] = [](QPainter& p) {
            QPainterPath d;
            d.moveTo(12, 3.5);
            d.lineTo(21.2, 19.8);
            d.lineTo(2.8, 19.8);
            d.closeSubpath();
            p.drawPath(d);
            linie(p, {{12, 9.2}, {12, 14.2}});
            punkt(p, {12, 17});
        };
        t[QStringLiteral("plus")] = [](QPainter& p) {
            linie(p, {{12, 4.5}, {12, 19.5}});
            linie(p, {{4.5, 12}, {19.5, 12}});
        };
        t[QStringLiteral("arrow.left.and.right")] = [](QPainter& p) {
            linie(p, {{3.5, 12}, {20.5, 12}});
            linie(p, {{7.2, 8.3}, {3.5, 12}, {7.2, 15.7}});
            linie(p, {{16.8, 8.3}, {20.5, 12}, {16.8, 15.7}});
        };
        t[QStringLiteral("arrow.up.forward.app")] = [](QPainter& p) {
            // The box stays open between (11, 5) and (19, 13), so the arrow leaves through the gap
            // without crossing its outline.
            QPainterPath kasten;
            kasten.moveTo(11, 5);
            kasten.lineTo(7, 5);
            kasten.quadTo(4, 5, 4, 8);
            kasten.lineTo(4, 17);
            kasten.quadTo(4, 20, 7, 20);
            kasten.lineTo(16, 20);
            kasten.quadTo(19, 20, 19, 17);
            kasten.lineTo(19, 13);
            p.drawPath(kasten);
            linie(p, {{10.5, 13.5}, {20, 4}});
            linie(p, {{14, 4}, {20, 4}, {20, 10}});
        };
        t[QStringLiteral("doc.on.doc")] = [](QPainter& p) {
            // Only the visible edge of the rear page is drawn. It stops at x 17, just right of the
            // front page (4.5 to 16.5), so nothing has to be erased.
            linie(p, {{8.5, 5.5}, {8.5, 3}, {19.5, 3}, {19.5, 17}, {17, 17}});
            p.drawPath(blatt(QRectF(4.5, 7, 12, 14)));
        };
        t[QStringLiteral("doc.text.magnifyingglass")] = [](QPainter& p) {
            p.drawPath(blatt(QRectF(4, 2.5, 13, 18)));
            linie(p, {{7, 7.5}, {11.5, 7.5}});
            linie(p, {{7, 10.5}, {10, 10.5}});
            ausschneiden(p, [&] { p.drawEllipse(QPointF(15, 15), 5.6, 5.6); });
            lupe(p, {15, 15}, 3.6);
        };
        t[QStringLiteral("arrow.right.doc.on.clipboard")] = [](QPainter& p) {
            QPainterPath brett;
            brett.addRoundedRect(QRectF(4.5, 4.5, 14, 17), 2, 2);
            p.drawPath(brett);
            QPainterPath klammer;
            klammer.addRoundedRect(QRectF(8.5, 2.5, 6, 3.5), 1, 1);
            p.drawPath(klammer);
            linie(p, {{8, 13.5}, {15.5, 13.5}});
            linie(p, {{12.5, 10.5}, {15.5, 13.5}, {12.5, 16.5}});
        };
        t[QStringLiteral("clock.arrow.circlepath")] = [](QPainter& p) {
            QPainterPath bogen;
            const QRectF r(3.5, 3.5, 17, 17);
            // Qt counts angles counter-clockwise, so -300 runs clockwise from 160 degrees and
            // leaves a gap of 60 degrees at the left. Without arcMoveTo, arcTo would first draw a
            // line from (0, 0) to the start of the arc.
            bogen.arcMoveTo(r, 160);
            bogen.arcTo(r, 160, -300);
            p.drawPath(bogen);
            // The arrow head at the open end of the circle path.
            QPainterPath kopf;
            // Percent 0 is the start of the arc, near (4, 9.1). The tip lies 2.4 below it and
            // points into the gap, so the arrow reads as turning counter-clockwise. A change of
            // the start angle needs new offsets here.
            const QPointF ende = bogen.pointAtPercent(0);
            kopf.moveTo(ende + QPointF(-3, -1.5));
            kopf.lineTo(ende + QPointF(0.3, 2.4));
            kopf.lineTo(ende + QPointF(3.2, -1.6));
            p.drawPath(kopf);
            linie(p, {{12, 7.5}, {12, 12}, {15, 14}});
        };
        t[QStringLiteral("minus.magnifyingglass")] = [](QPainter& p) {
            lupe(p, {10.5, 10.5}, 6.5);
            linie(p, {{7.5, 10.5}, {13.5, 10.5}});
        };
        t[QStringLiteral("plus.magnifyingglass")] = [](QPainter& p) {
            lupe(p, {10.5, 10.5}, 6.5);
            linie(p, {{7.5, 10.5}, {13.5, 10.5}});
            linie(p, {{10.5, 7.5}, {10.5, 13.5}});
        };
        t[QStringLiteral("rectangle.arrowtriangle.2.inward")] = [](QPainter& p) {
            QPainterPath r;
            r.addRoundedRect(QRectF(2.5, 5.5, 19, 13), 2.5, 2.5);
            p.drawPath(r);
            QPainterPath links;
            links.moveTo(5.5, 9);
            links.lineTo(9.5, 12);
            links.lineTo(5.5, 15);
            links.closeSubpath();
            gefuellt(p, links);
            QPainterPath rechts;
            rechts.moveTo(18.5, 9);
            rechts.lineTo(14.5, 12);
            rechts.lineTo(18.5, 15);
            rechts.closeSubpath();
            gefuellt(p, rechts);
        };
        t[QStringLiteral("slider.horizontal.3")] = [](QPainter& p) {
            const double knopfX[] = {15, 8, 13};
            for (int i = 0; i < 3; ++i) {
                const double y = 6 + 6 * i;
                // The rails lie at y 6, 12 and 18. Each must be drawn before its cut, or it would
                // run through the gap beside the knob.
                linie(p, {{3.5, y}, {20.5, y}});
                ausschneiden(p, [&] { p.drawEllipse(QPointF(knopfX[i], y), 3.4, 3.4); });
                punkt(p, {knopfX[i], y}, 2.4);
            }
        };
        t[QStringLiteral("textformat.abc")] = [](QPainter& p) {
            // The letters become a filled path and so scale like the other shapes: 11 is in grid
            // units, which gives 22 pixels for a symbol of size 48. addText puts the baseline at
            // 0; the shift then brings the middle of the real outline to (12, 12), whatever the
            // font's metrics.
            QFont f = QApplication::font();
            f.setPixelSize(11);
            f.setWeight(QFont::DemiBold);
            QPainterPath text;
            text.addText(0, 0, f, QStringLiteral("abc"));
            const QRectF r = text.boundingRect();
            text.translate(12 - r.center().x(), 12 - r.center().y());
            gefuellt(p, text);
        };
        t[QStringLiteral("folder")] = [](QPainter& p) { p.drawPath(ordnerform(QRectF(3, 5, 18, 14))); };
        t[QStringLiteral("folder.badge.minus")] = [](QPainter& p) {
            p.drawPath(ordnerform(QRectF(2.5, 4, 16, 13)));
            ausschneiden(p, [&] { p.drawEllipse(QPointF(18, 17.5), 6, 6); });
            punkt(p, {18, 17.5}, 4.6);
            // The minus is erased from the disc, so whatever lies behind the symbol shows through
            // and no second colour is needed.
            ausschneiden(p, [&] { p.drawLine(QPointF(15.8, 17.5), QPointF(20.2, 17.5)); });
        };
        t[QStringLiteral("envelope")] = [](QPainter& p) {
            QPainterPath r;
            r.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
            p.drawPath(r);
            linie(p, {{3.8, 7}, {12, 13.2}, {20.2, 7}});
        };
        t[QStringLiteral("heart")] = [](QPainter& p) {
            // The right half mirrors the left about x 12 (each pair of x values adds up to 24), so
            // both halves have to be changed together.
            QPainterPath h;
            h.moveTo(12, 20);
            h.cubicTo(5, 15, 2.5, 11.5, 2.5, 8.5);
            h.cubicTo(2.5, 5.8, 4.6, 4, 7, 4);
            h.cubicTo(9, 4, 11, 5.2, 12, 7);
            h.cubicTo(13, 5.2, 15, 4, 17, 4);
            h.cubicTo(19.4, 4, 21.5, 5.8, 21.5, 8.5);
            h.cubicTo(21.5, 11.5, 19, 15, 12, 20);
            h.closeSubpath();
            p.drawPath(h);
        };
        return t;
    }();
    return tabelle;
}

} // namespace

namespace Symbol {

bool bekannt(const QString& name) { return zeichner().contains(name); }

QPixmap bild(const QString& name, const QColor& farbe, double groesse, double dpr)
{
    // Drawn pictures, by name, colour, size and pixel ratio, in Qt's pixmap
    // cache (bounded: the tab's animated colours make new ones, the least
    // used go). A refresh that shows the same symbols again draws nothing.
    const QString schluessel = QStringLiteral("symbol|") + name + u'|'
        + QString::number(quint64(farbe.rgba64()), 16) + u'|' + QString::number(groesse, 'g', 10) + u'|'
        + QString::number(dpr, 'g', 10);
    // An input left out of the key would mix up pictures: without the pixel ratio, a 16 pixel
    // picture could be handed to a screen that needs 32.
    if (QPixmap gezeichnet; QPixmapCache::find(schluessel, &gezeichnet))
        return gezeichnet;
    // Rounded up so that no edge is cut off: size 14 at ratio 1.25 is 17.5 and gives 18 device
    // pixels. The lower bound of 1 avoids a null pixmap, on which a painter cannot start.
    const int seite = std::max(1, int(std::ceil(groesse * dpr)));
    QPixmap bild(seite, seite);
    bild.fill(Qt::transparent);
    // Set before the painter opens, so that it works in logical pixels. The scale below then needs
    // only groesse: at size 12 the grid is halved, and ratio 2 still fills 24 device pixels.
    bild.setDevicePixelRatio(dpr);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(groesse / 24.0, groesse / 24.0);
    // The width is in grid units and grows with the symbol: 1.2 logical pixels at size 16.
    QPen stift(farbe, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stift);
    p.setBrush(Qt::NoBrush);
    const auto it = zeichner().constFind(name);
    if (it != zeichner().constEnd())
        (*it)(p);
    else
        kreis(p);
    // Painting ends before the pixmap is shared with the cache and the caller.
    p.end();
    QPixmapCache::insert(schluessel, bild);
    return bild;
}

QIcon icon(const QString& name, const QColor& farbe, double groesse)
{
    QIcon ergebnis;
    // Size 16 yields pictures of 16 and 32 device pixels, from which QIcon picks by screen. The
    // colour is fixed in them, so a new palette needs a new icon.
    for (double dpr : {1.0, 2.0})
        ergebnis.addPixmap(bild(name, farbe, groesse, dpr));
    return ergebnis;
}

void setzen(QLabel* ziel, const QString& name, const QColor& farbe, double groesse)
{
    // Drawn for the label's present pixel ratio; after a move to a screen with another ratio, only
    // a new call gives a picture that fits.
    ziel->setPixmap(bild(name, farbe, groesse, ziel->devicePixelRatioF()));
    ziel->setProperty("symbol", name);
    ziel->setProperty("symbolfarbe", farbe);
}

void setzen(QAbstractButton* ziel, const QString& name, const QColor& farbe, double groesse)
{
    ziel->setIcon(icon(name, farbe, groesse));
    // Rounded up like the picture itself: size 14.5 gives 15, so the icon is not shrunk to fit.
    const int seite = int(std::ceil(groesse));
    ziel->setIconSize(QSize(seite, seite));
    ziel->setProperty("symbol", name);
    ziel->setProperty("symbolfarbe", farbe);
}

double groesseFuer(const QFont& schrift) { return Schrift::pixel(schrift); }

} // namespace Symbol

QToolButton* symbolknopf(const QString& symbol, const QString& hilfe, QWidget* eltern)
{
    auto* knopf = new QToolButton(eltern);
    knopf->setAutoRaise(true);
    knopf->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Reached by Tab only: a click leaves the keyboard focus where it was.
    knopf->setFocusPolicy(Qt::TabFocus);
    knopf->setCursor(Qt::PointingHandCursor);
    // Colour and size are read once, here. After a change of palette or font size the owner has to
    // call Symbol::setzen again.
    Symbol::setzen(knopf, symbol, Farbe::sekundaer(eltern), Schrift::basis());
    knopf->setToolTip(hilfe);
    return knopf;
}
