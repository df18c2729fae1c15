#include "ui/basis/Zeilenliste.h"

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// ---------------------------------------------------------------------------
// The list

Zeilenliste::Zeilenliste(QWidget* eltern) : QListView(eltern)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    // Row heights follow the width (wrapping lines).
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Zeilenliste::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), std::max(0, contentsSize().height()) + 2 * frameWidth());
}

QSize Zeilenliste::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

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
        breite_ = viewport()->width();
        doItemsLayout();
    }
}

void Zeilenliste::wheelEvent(QWheelEvent* e)
{
    // The page scrolls, not the list.
    e->ignore();
}

// ---------------------------------------------------------------------------
// Movements

Bewegungsmodell::Bewegungsmodell(bool immerArt, QObject* eltern) : QAbstractListModel(eltern), immerArt_(immerArt) {}

void Bewegungsmodell::setzen(const QList<Protokollzeile>& zeilen)
{
    if (zeilen == zeilen_)
        return;
    beginResetModel();
    zeilen_ = zeilen;
    endResetModel();
}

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
        return Qt::convertFromPlainText(bewegungHilfe(p), Qt::WhiteSpaceNormal);
    default:
        return {};
    }
}

namespace {

constexpr int kRand = 6;    // above and below the three lines
constexpr int kAbstand = 2; // between the lines
constexpr int kZwischen = 8; // between the rows of a short list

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

QSize Bewegungsdelegat::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int breite = liste_->viewport()->width();
    const int text = QFontMetrics(Schrift::text()).height();
    const int klein = QFontMetrics(Schrift::klein()).height();
    const int art = int(std::ceil(umbruchtext(index.data(Bewegungsmodell::art).toString(), Schrift::klein(), breite)));
    if (knapp_) {
        const bool letzte = index.row() + 1 >= index.model()->rowCount();
        return QSize(breite, text + kAbstand + art + (letzte ? 0 : kZwischen));
    }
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
    p->drawText(QRect(r.left(), y, r.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                text.elidedText(einzeilig(index.data(Bewegungsmodell::name).toString()), Qt::ElideMiddle, r.width()));
    y += text.height() + kAbstand;

    p->setFont(Schrift::klein());
    p->setPen(Farbe::tertiaer(liste_));
    p->translate(r.left(), y);
    const int art = int(std::ceil(umbruchtext(index.data(Bewegungsmodell::art).toString(), Schrift::klein(), r.width(), p)));
    p->translate(-r.left(), -y);
    y += art + kAbstand;
    if (knapp_) {
        p->restore();
        return;
    }
    p->drawText(QRect(r.left(), y, r.width(), klein.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                klein.elidedText(einzeilig(index.data(Bewegungsmodell::aus).toString()), Qt::ElideMiddle, r.width()));
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Farbe::quartaer(liste_));
    p->restore();
}
