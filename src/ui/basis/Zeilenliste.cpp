/*
 * Implements a list view that takes the full height of its rows, and the models and delegates that
 * fill and draw it for file movements, learned entries and sessions. A model gets its rows through
 * setzen, the delegate measures each row against the viewport's width, and the resulting contents
 * height becomes the view's size hint for the page's layout. Mouse input is mapped to a row
 * through the delegate's action area, keyboard input through the current index, and both end in
 * the signal ausgeloest. While painting, the delegates read the view's hovered and pressed row
 * back, so the view repaints a row whenever one of these changes.
 */
#include "ui/basis/Zeilenliste.h"

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// The list

Zeilenliste::Zeilenliste(QWidget* eltern) : QListView(eltern)
{
    // The list is as tall as its rows, so a bar would have nothing to scroll, yet its width would
    // be taken from the rows and change their wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // No row is ever selected; the keyboard's row is the current index, which works without a
    // selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab passes the list by until setAktivierbar(true) gives it a reason to take the focus.
    setFocusPolicy(Qt::NoFocus);
    // Row heights follow the width (wrapping lines).
    setResizeMode(QListView::Adjust);
    // All rows are laid out in one go, so contentsSize() covers the whole list as soon as the
    // layout is done.
    setLayoutMode(QListView::SinglePass);
    // Without tracking, move events would come only while a button is held, and the hover mark
    // could not follow the mouse.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Fixed in height: the page's layout gives the list exactly its size hint, neither stretching
    // nor squeezing the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The height comes from the rows as last laid out plus the frame on both sides; a contents height
// below zero counts as zero.
QSize Zeilenliste::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), std::max(0, contentsSize().height()) + 2 * frameWidth());
}

// The width may shrink to nothing, but the height may not fall below the rows, since the list
// could not scroll to those cut off.
QSize Zeilenliste::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

// Passes a new contents height on to the surrounding layout. The comparison with hoehe_ breaks the
// circle in which a new size hint leads to a resize, which leads back here.
void Zeilenliste::updateGeometries()
{
    QListView::updateGeometries();
    const int hoehe = contentsSize().height();
    if (hoehe != hoehe_) {
        hoehe_ = hoehe;
        updateGeometry();
    }
}

void Zeilenliste::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    // The rows' heights follow the width at once, so the page's layout sees
    // the new height in the same pass.
    if (viewport()->width() != breite_) {
        // Noted before the layout, so a further resize at the same width finds nothing to do. A
        // change of height alone needs no new layout, as wrapping depends only on the width.
        breite_ = viewport()->width();
        doItemsLayout();
    }
}

void Zeilenliste::wheelEvent(QWheelEvent* e)
{
    // The page scrolls, not the list.
    e->ignore();
}

// Governs mouse and keyboard together: while off, aktionBei finds no row and keyPressEvent leaves
// Space and Return to QListView. With Qt::TabFocus a click does not move the focus to the list.
void Zeilenliste::setAktivierbar(bool ja)
{
    aktivierbar_ = ja;
    setFocusPolicy(ja ? Qt::TabFocus : Qt::NoFocus);
}

// Finds nothing when actions are off, when the point is on no row, when the delegate is not a
// Zeilendelegat, or when the point misses the action area. In a row 300 wide with a symbol 24 wide
// at its right edge, x = 280 hits and x = 100 does not.
QModelIndex Zeilenliste::aktionBei(const QPoint& punkt) const
{
    if (!aktivierbar_)
        return {};
    const QModelIndex index = indexAt(punkt);
    // The index may still be invalid here; the condition below tests that before it asks the
    // delegate for an area.
    auto* delegat = qobject_cast<Zeilendelegat*>(itemDelegateForIndex(index));
    if (!index.isValid() || !delegat || !delegat->aktionsflaeche(visualRect(index), index).contains(punkt))
        return {};
    return index;
}

// Repaints only the row left and the row entered. As a persistent index, unterMaus_ turns invalid
// when the model is reset, so a row that is gone is not repainted.
void Zeilenliste::unterMausSetzen(const QModelIndex& index)
{
    if (index == unterMaus_)
        return;
    if (unterMaus_.isValid())
        viewport()->update(visualRect(unterMaus_));
    unterMaus_ = index;
    if (index.isValid())
        viewport()->update(visualRect(index));
    if (index.isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// Records the row whose action area was hit and repaints it, so its delegate can draw it pressed.
// Nothing is triggered before the release.
void Zeilenliste::mousePressEvent(QMouseEvent* e)
{
    QListView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    gedrueckt_ = aktionBei(e->position().toPoint());
    if (gedrueckt_.isValid())
        viewport()->update(visualRect(gedrueckt_));
}

// A press that is still held stays untouched when the mouse moves off its area; the release
// decides whether it counts.
void Zeilenliste::mouseMoveEvent(QMouseEvent* e)
{
    QListView::mouseMoveEvent(e);
    unterMausSetzen(aktionBei(e->position().toPoint()));
}

void Zeilenliste::mouseReleaseEvent(QMouseEvent* e)
{
    QListView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The held row is copied and cleared before the signal goes out, so a receiver that repaints
    // or asks gedrueckt() finds no row held. If the model was reset during the press, the copy is
    // invalid and nothing is emitted.
    const QModelIndex vorher = gedrueckt_;
    gedrueckt_ = QModelIndex();
    if (vorher.isValid())
        viewport()->update(visualRect(vorher));
    // Acts like a button: pressed and released on the same action area.
    const QModelIndex hier = aktionBei(e->position().toPoint());
    // Pressing on row 2 and releasing on row 3 emits nothing. The signal comes last because a
    // receiver may replace the rows, after which these indexes no longer hold.
    if (hier.isValid() && hier == vorher)
        Q_EMIT ausgeloest(hier);
}

// Outside the list no move event arrives that would end the hover, so it is cleared here, along
// with the hand cursor.
void Zeilenliste::leaveEvent(QEvent* e)
{
    QListView::leaveEvent(e);
    unterMausSetzen(QModelIndex());
}

// Only the plain keys trigger the action; with a modifier, and for keys such as the arrows,
// QListView handles the event.
void Zeilenliste::keyPressEvent(QKeyEvent* e)
{
    const bool ausloesen = e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (aktivierbar_ && ausloesen && e->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            Q_EMIT ausgeloest(currentIndex());
        // The key counts as used even when no row is current, so it does not travel on to the
        // widgets around the list.
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

// Walks up the parents to the nearest scroll area whose content holds this list and scrolls only
// that one; without such an area nothing moves.
void Zeilenliste::currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher)
{
    QListView::currentChanged(aktuell, vorher);
    if (!aktuell.isValid())
        return;
    // The page scrolls, not the list: the page brings the keyboard's row into view.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* bereich = qobject_cast<QScrollArea*>(w);
        if (!bereich || !bereich->widget() || !bereich->widget()->isAncestorOf(this))
            continue;
        const QRect zeile = visualRect(aktuell);
        const QPoint mitte = viewport()->mapTo(bereich->widget(), zeile.center());
        // The margins around the centre span the whole row, and the extra 1 makes up for the
        // halving that rounds down. A row 41 high centred at 500 gets a margin of 21, so 479 to
        // 521 becomes visible and the row's 480 to 520 lie within.
        bereich->ensureVisible(mitte.x(), mitte.y(), zeile.width() / 2, zeile.height() / 2 + 1);
        return;
    }
}

QRect Zeilendelegat::aktionsflaeche(const QRect& zeile, const QModelIndex&) const
{
    return zeile;
}

// ---------------------------------------------------------------------------
// Movements

Bewegungsmodell::Bewegungsmodell(bool immerArt, QObject* eltern) : QAbstractListModel(eltern), immerArt_(immerArt) {}

// Equal rows are left alone because a reset would cost the view its current row, its hovered and
// pressed row and a new layout.
void Bewegungsmodell::setzen(const QList<Protokollzeile>& zeilen)
{
    if (zeilen == zeilen_)
        return;
    beginResetModel();
    zeilen_ = zeilen;
    endResetModel();
}

// A flat list: a valid parent is itself a row, and rows have no children.
int Bewegungsmodell::rowCount(const QModelIndex& eltern) const
{
    return eltern.isValid() ? 0 : int(zeilen_.size());
}

QVariant Bewegungsmodell::data(const QModelIndex& index, int rolle) const
{
    if (!index.isValid() || index.row() >= zeilen_.size())
        return {};
    const Protokollzeile& p = zeilen_.at(index.row());
    switch (rolle) {
    case name:
        return dateiname(p.nach);
    case art:
        return bewegungZeile(p, immerArt_);
    case aus:
        return tr_(T::aus) + dateiname(p.von);
    case Qt::ToolTipRole:
        // Turned into rich text, a long path can wrap in the tool tip, and characters such as "<"
        // in a file name appear as they are.
        return Qt::convertFromPlainText(bewegungHilfe(p), Qt::WhiteSpaceNormal);
    default:
        return {};
    }
}

namespace {

constexpr int kRand = 6;    // above and below the three lines
constexpr int kAbstand = 2; // between the lines
constexpr int kZwischen = 8; // between the rows of a short list

// Works on its own copy and puts one space for each line break, so "a\nb" is measured, cut and
// drawn as "a b" in a single line.
QString einzeilig(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

Bewegungsdelegat::Bewegungsdelegat(QListView* liste, bool knapp)
    : QStyledItemDelegate(liste), liste_(liste), knapp_(knapp)
{
}

// Takes the width from the viewport, as the wrapped kind line decides the height. The sum must
// match the steps of y in paint, or lines would overlap or leave gaps.
QSize Bewegungsdelegat::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int breite = liste_->viewport()->width();
    const int text = QFontMetrics(Schrift::text()).height();
    const int klein = QFontMetrics(Schrift::klein()).height();
    // Called without a painter, umbruchtext only supplies the height at this width; rounding up
    // keeps a fraction of a pixel from cutting the last line.
    const int art = int(std::ceil(umbruchtext(index.data(Bewegungsmodell::art).toString(), Schrift::klein(), breite)));
    if (knapp_) {
        // The gap belongs to the row above it, so the last row has none and the list ends flush
        // with its text.
        const bool letzte = index.row() + 1 >= index.model()->rowCount();
        return QSize(breite, text + kAbstand + art + (letzte ? 0 : kZwischen));
    }
    // With a body line of 16, a kind of 13 and a small line of 13 this gives 6 + 16 + 2 + 13 + 2 +
    // 13 + 6 + 1 = 59; the final 1 is the divider.
    return QSize(breite, kRand + text + kAbstand + art + kAbstand + klein + kRand + 1);
}

void Bewegungsdelegat::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect r = option.rect;
    const QFontMetrics text(Schrift::text());
    const QFontMetrics klein(Schrift::klein());
    int y = r.top() + (knapp_ ? 0 : kRand);

    p->setFont(Schrift::text());
    p->setPen(Farbe::primaer(liste_));
    // Cut in the middle, a long file name keeps its beginning and its ending.
    p->drawText(QRect(r.left(), y, r.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                text.elidedText(einzeilig(index.data(Bewegungsmodell::name).toString()), Qt::ElideMiddle, r.width()));
    y += text.height() + kAbstand;

    p->setFont(Schrift::klein());
    p->setPen(Farbe::tertiaer(liste_));
    // umbruchtext draws from the painter's origin, so the origin moves to the line's place and
    // back again; the lines after it use the row's own coordinates. The returned height moves y
    // on, however many lines the kind took.
    p->translate(r.left(), y);
    const int art = int(std::ceil(umbruchtext(index.data(Bewegungsmodell::art).toString(), Schrift::klein(), r.width(), p)));
    p->translate(-r.left(), -y);
    y += art + kAbstand;
    // The short form ends before the old name and the divider, and has to undo the save() itself
    // on this way out.
    if (knapp_) {
        p->restore();
        return;
    }
    p->drawText(QRect(r.left(), y, r.width(), klein.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                klein.elidedText(einzeilig(index.data(Bewegungsmodell::aus).toString()), Qt::ElideMiddle, r.width()));
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Farbe::quartaer(liste_));
    p->restore();
}

// ---------------------------------------------------------------------------
// The learned memory

Gedaechtnismodell::Gedaechtnismodell(const QString& vergessenHilfe, QObject* eltern)
    : QAbstractListModel(eltern), vergessenHilfe_(vergessenHilfe)
{
}

void Gedaechtnismodell::setzen(const QList<Gedaechtniszeile>& zeilen)
{
    if (zeilen == zeilen_)
        return;
    beginResetModel();
    zeilen_ = zeilen;
    // Recomputed within the reset, so that a view laying out or painting afterwards finds rows and
    // maximum in step. Counts of 3, 12 and 7 give 12; an empty list gives 0.
    groessteAnzahl_ = 0;
    for (const Gedaechtniszeile& z : zeilen_)
        groessteAnzahl_ = std::max(groessteAnzahl_, z.anzahl);
    endResetModel();
}

int Gedaechtnismodell::rowCount(const QModelIndex& eltern) const
{
    return eltern.isValid() ? 0 : int(zeilen_.size());
}

QVariant Gedaechtnismodell::data(const QModelIndex& index, int rolle) const
{
    if (!index.isValid() || index.row() >= zeilen_.size())
        return {};
    const Gedaechtniszeile& z = zeilen_.at(index.row());
    switch (rolle) {
    case oben:
        return z.oben;
    case anzahl:
        return QString::number(z.anzahl) + QStringLiteral("×");
    case unten:
        return z.unten;
    case schluessel:
        return z.schluessel;
    case aktionSymbol:
        return QStringLiteral("minus.circle");
    case aktionHilfe:
        return vergessenHilfe_;
    case Qt::ToolTipRole:
        // A row without help returns an invalid value, which Gedaechtnisdelegat::helpEvent takes
        // as the sign to hide the tip.
        return z.hilfe.isEmpty() ? QVariant() : QVariant(Qt::convertFromPlainText(z.hilfe, Qt::WhiteSpaceNormal));
    default:
        return {};
    }
}

namespace {

constexpr int kZahlBreite = 34; // the box of the count
constexpr int kSpalten = 8;     // between count, texts and symbol

} // namespace

Gedaechtnisdelegat::Gedaechtnisdelegat(Zeilenliste* liste, Qt::TextElideMode untenKuerzen)
    : Zeilendelegat(liste), liste_(liste), untenKuerzen_(untenKuerzen)
{
    // The symbol takes the place and look of a symbol button.
    QToolButton* muster = symbolknopf(QStringLiteral("minus.circle"), QString(), liste);
    // Only the size is wanted, so the button is deleted right after measuring. The row height, the
    // click area and the drawing all rest on this one size, taken when the delegate is made.
    knopf_ = muster->sizeHint();
    delete muster;
}

// Both texts are cut rather than wrapped, so every row has the same height. With lines of 16 and
// 13 and a button of 24, the inner part is max(16, 31, 24) = 31 and the row 6 + 31 + 6 + 1 = 44.
QSize Gedaechtnisdelegat::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const int text = QFontMetrics(Schrift::text()).height();
    const int klein = QFontMetrics(Schrift::klein()).height();
    const int innen = std::max({text, text + kAbstand + klein, knopf_.height()});
    return QSize(liste_->viewport()->width(), kRand + innen + kRand + 1);
}

// QRect::right() is the last pixel inside, hence the + 1: a row from 0 to 299 with a button 24
// wide puts the area at 276 to 299. Painting, clicks and the tool tip share this rectangle, so
// they cannot drift apart.
QRect Gedaechtnisdelegat::aktionsflaeche(const QRect& zeile, const QModelIndex&) const
{
    return QRect(zeile.right() + 1 - knopf_.width(), zeile.top() + kRand, knopf_.width(), knopf_.height());
}

QRect Gedaechtnisdelegat::zahlflaeche(const QRect& zeile, const QModelIndex& index) const
{
    const QFontMetrics text(Schrift::text());
    const auto* modell = qobject_cast<const Gedaechtnismodell*>(index.model());
    // With a model of another type the largest count is taken as 0, which normally leaves the box
    // at its least width.
    const qint64 groesste = modell ? modell->groessteAnzahl() : 0;
    // Digits of one width: the largest count is the widest.
    const int breite = std::max(kZahlBreite, text.horizontalAdvance(QString::number(groesste) + QStringLiteral("×")));
    return QRect(zeile.left(), zeile.top() + kRand, breite, text.height());
}

void Gedaechtnisdelegat::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect r = option.rect;
    const QFontMetrics text(Schrift::text());
    const QFontMetrics klein(Schrift::klein());
    const int oben = r.top() + kRand;

    p->setFont(Schrift::text());
    p->setPen(Farbe::sekundaer(liste_));
    const QRect zahl = zahlflaeche(r, index);
    p->drawText(zahl, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, index.data(Gedaechtnismodell::anzahl).toString());

    const int x = zahl.right() + 1 + kSpalten;
    // What remains between the count and the symbol, never below 0 in a narrow list. For a row 300
    // wide, a count box of 34 and a button of 24, x is 42 and the width 300 - 24 - 8 - 42 = 226.
    const int breite = std::max(0, r.right() + 1 - knopf_.width() - kSpalten - x);
    p->setPen(Farbe::primaer(liste_));
    p->drawText(QRect(x, oben, breite, text.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                text.elidedText(einzeilig(index.data(Gedaechtnismodell::oben).toString()), Qt::ElideRight, breite));
    p->setFont(Schrift::klein());
    p->setPen(Farbe::tertiaer(liste_));
    p->drawText(QRect(x, oben + text.height() + kAbstand, breite, klein.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                klein.elidedText(einzeilig(index.data(Gedaechtnismodell::unten).toString()), untenKuerzen_, breite));

    // The forget symbol, drawn as the borderless symbol button it replaces.
    QStyleOptionToolButton knopf;
    // Brings the list's palette and state. That state speaks of the whole list, so hover and focus
    // are removed next and hover is set again only for the row concerned; otherwise every symbol
    // would light up together.
    knopf.initFrom(liste_);
    knopf.rect = aktionsflaeche(r, index);
    knopf.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    knopf.state |= QStyle::State_AutoRaise;
    if (liste_->gedrueckt(index))
        knopf.state |= QStyle::State_Sunken;
    else
        knopf.state |= QStyle::State_Raised;
    if (liste_->unterMaus() == index)
        knopf.state |= QStyle::State_MouseOver;
    knopf.subControls = QStyle::SC_ToolButton;
    knopf.activeSubControls = liste_->gedrueckt(index) ? QStyle::SC_ToolButton : QStyle::SC_None;
    knopf.toolButtonStyle = Qt::ToolButtonIconOnly;
    const double groesse = Schrift::basis();
    knopf.icon = Symbol::icon(index.data(Gedaechtnismodell::aktionSymbol).toString(), Farbe::sekundaer(liste_), groesse);
    // Rounded up to whole pixels so the icon is not scaled below its size: 13.5 becomes 14.
    const int seite = int(std::ceil(groesse));
    knopf.iconSize = QSize(seite, seite);
    liste_->style()->drawComplexControl(QStyle::CC_ToolButton, &knopf, p, liste_);
    // The keyboard's row: a focus frame around its symbol.
    if ((option.state & QStyle::State_HasFocus) && liste_->hasFocus()) {
        QStyleOptionFocusRect rahmen;
        rahmen.initFrom(liste_);
        rahmen.rect = knopf.rect;
        liste_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &rahmen, p, liste_);
    }

    // Fills the row's last pixel line, the extra 1 in sizeHint.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Farbe::quartaer(liste_));
    p->restore();
}

// The symbol's area is tested first, so its help wins over the row's own tip. A row without a tip
// hides one still showing from elsewhere; the remaining cases go to the base class.
bool Gedaechtnisdelegat::helpEvent(QHelpEvent* e, QAbstractItemView* ansicht, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (e->type() == QEvent::ToolTip && index.isValid() &&
        aktionsflaeche(option.rect, index).contains(e->pos())) {
        // The rectangle passed last ties the tip to the symbol: it disappears when the mouse
        // leaves that area, and the row's tip can take over.
        QToolTip::showText(e->globalPos(), index.data(Gedaechtnismodell::aktionHilfe).toString(), ansicht,
                           aktionsflaeche(option.rect, index));
        return true;
    }
    if (e->type() == QEvent::ToolTip && index.isValid() && !index.data(Qt::ToolTipRole).isValid()) {
        QToolTip::hideText();
        return true;
    }
    return Zeilendelegat::helpEvent(e, ansicht, option, index);
}

// ---------------------------------------------------------------------------
// Sessions

Sitzungsmodell::Sitzungsmodell(QWidget* farbenVon, QObject* eltern)
    : QAbstractListModel(eltern), farbenVon_(farbenVon)
{
}

// The choice in gewaehlt_ is kept, because it is a file and not a row number: the mark follows the
// file to its new place, and shows nowhere if the file is not listed.
void Sitzungsmodell::setzen(const QStringList& dateien)
{
    if (dateien == dateien_)
        return;
    beginResetModel();
    dateien_ = dateien;
    endResetModel();
}

void Sitzungsmodell::waehlen(const std::optional<QString>& datei)
{
    if (datei == gewaehlt_)
        return;
    // The earlier choice is kept so its rows can be redrawn as well. The new one is stored before
    // any signal, since views read data() in response.
    const std::optional<QString> vorher = gewaehlt_;
    gewaehlt_ = datei;
    for (const std::optional<QString>& d : {vorher, gewaehlt_}) {
        if (!d)
            continue;
        // Goes through every occurrence, as a file may be listed twice: in a, b, a the choice of a
        // reports rows 0 and 2. A file not in the list reports none.
        for (qsizetype i = dateien_.indexOf(*d); i >= 0; i = dateien_.indexOf(*d, i + 1))
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int Sitzungsmodell::rowCount(const QModelIndex& eltern) const
{
    return eltern.isValid() ? 0 : int(dateien_.size());
}

QVariant Sitzungsmodell::data(const QModelIndex& index, int rolle) const
{
    if (!index.isValid() || index.row() >= dateien_.size())
        return {};
    const QString& d = dateien_.at(index.row());
    // With no choice made this is false for every row, so none is marked.
    const bool ja = gewaehlt_ && *gewaehlt_ == d;
    switch (rolle) {
    case name:
        // Removes only the last ending: "a.b.json" shows as "a.b".
        return QFileInfo(d).completeBaseName();
    case namensfarbe:
        // Colours are asked from the widget at each call and not stored, so a repaint picks up a
        // changed palette. The widget has to live as long as the model is read.
        return ja ? Farbe::primaer(farbenVon_) : Farbe::sekundaer(farbenVon_);
    case datei:
        return d;
    case gewaehlt:
        return ja;
    case symbol:
        return ja ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
    case symbolfarbe:
        return ja ? Farbe::gruen() : Farbe::sekundaer(farbenVon_);
    case Qt::ToolTipRole:
        return tr_(T::zeigtDieseSitzungRechts);
    default:
        return {};
    }
}

namespace {

constexpr int kSitzungAbstand = 6; // between the session rows

// Measures the unmarked circle whatever the row's state, so names do not shift when the choice
// changes. Dividing by the pixel ratio turns device pixels into layout units: 32 at a ratio of 2
// gives 16.
QSize symbolGroesse(const QWidget* w)
{
    const QPixmap bild = Symbol::bild(QStringLiteral("circle"), Qt::black, Symbol::groesseFuer(Schrift::text()),
                                      w->devicePixelRatioF());
    return (QSizeF(bild.size()) / bild.devicePixelRatio()).toSize();
}

} // namespace

Sitzungsdelegat::Sitzungsdelegat(Zeilenliste* liste) : Zeilendelegat(liste), liste_(liste) {}

// With a symbol of 16 and a text line of 17, a row is 17 + 6 = 23 high and the last one 17.
QSize Sitzungsdelegat::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int hoehe = std::max(symbolGroesse(liste_).height(), QFontMetrics(Schrift::text()).height());
    const bool letzte = index.row() + 1 >= index.model()->rowCount();
    return QSize(liste_->viewport()->width(), hoehe + (letzte ? 0 : kSitzungAbstand));
}

// Leaves out the gap below the row, so a click between two sessions does nothing. The height must
// stay the same expression as in sizeHint.
QRect Sitzungsdelegat::aktionsflaeche(const QRect& zeile, const QModelIndex&) const
{
    return QRect(zeile.left(), zeile.top(), zeile.width(),
                 std::max(symbolGroesse(liste_).height(), QFontMetrics(Schrift::text()).height()));
}

void Sitzungsdelegat::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    // Symbol and name are centred in the area without the gap; centred in option.rect they would
    // sit lower in every row but the last.
    const QRect r = aktionsflaeche(option.rect, index);
    const QPixmap bild = Symbol::bild(index.data(Sitzungsmodell::symbol).toString(),
                                      index.data(Sitzungsmodell::symbolfarbe).value<QColor>(),
                                      Symbol::groesseFuer(Schrift::text()), liste_->devicePixelRatioF());
    const QSize s = symbolGroesse(liste_);
    p->drawPixmap(QRect(QPoint(r.left(), r.top() + (r.height() - s.height()) / 2), s), bild);

    const QFontMetrics text(Schrift::text());
    const int x = r.left() + s.width() + 8;
    const int breite = std::max(0, r.right() + 1 - x);
    p->setFont(Schrift::text());
    p->setPen(index.data(Sitzungsmodell::namensfarbe).value<QColor>());
    p->drawText(QRect(x, r.top() + (r.height() - text.height()) / 2, breite, text.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                text.elidedText(einzeilig(index.data(Sitzungsmodell::name).toString()), Qt::ElideMiddle, breite));
    if ((option.state & QStyle::State_HasFocus) && liste_->hasFocus()) {
        QStyleOptionFocusRect rahmen;
        rahmen.initFrom(liste_);
        // The frame encloses the whole area that a click or key acts on, without the gap to the
        // next row.
        rahmen.rect = r;
        liste_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &rahmen, p, liste_);
    }
    p->restore();
}
