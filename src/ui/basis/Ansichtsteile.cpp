/*
 * Supplies the small widgets, layouts and text helpers that views are put together from. Qt's
 * layout system asks the flow layout for a height at a given width and later hands it a rectangle;
 * both requests run through the same row-breaking pass, so measured and placed rows agree. The
 * progress bar keeps its target share apart from the value drawn and lets an animation close the
 * gap. The factories in `teile` hand back widgets and layouts owned by the Qt parent they are
 * given, while the setters there skip unchanged text so that repeated refreshes disturb nothing.
 */
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include <utility>

// Qt reads a single & in a button text as the mark of a shortcut key and swallows it; doubled, it
// is drawn as one. "A & B" is stored as "A && B" and appears as "A & B".
QString knopftext(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// The way back from knopftext: turns a stored button text into what the user sees.
QString knopftextAnzeige(QString titel)
{
    return titel.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

namespace {

// The line is painted in the faintest level of the palette at paint time.
class Trennlinie : public QFrame {
public:
    Trennlinie(QWidget* eltern, int einzug) : QFrame(eltern)
    {
        setFrameShape(QFrame::NoFrame);
        setFixedHeight(1);
        // The inset becomes left and right contents margins, and the painting fills just
        // contentsRect(), so the line starts and ends `einzug` pixels inside the widget.
        setContentsMargins(einzug, 0, einzug, 0);
        setObjectName(QStringLiteral("trennlinie"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(contentsRect(), Farbe::quartaer(this));
    }
};

} // namespace

QFrame* trennlinie(QWidget* eltern, int einzug) { return new Trennlinie(eltern, einzug); }

Fliesslayout::Fliesslayout(QWidget* eltern, int abstand) : QLayout(eltern), abstand_(abstand)
{
    setContentsMargins(0, 0, 0, 0);
}

Fliesslayout::~Fliesslayout()
{
    // The layout owns its items but not the widgets in them, which belong to their parent widget.
    // takeAt(0) gives null once the list is empty, which ends the loop.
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

// The largest minimum among the visible items, not their sum: at the narrowest, each item can
// stand in a row of its own.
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

// Breaks the items into rows and returns the total height including margins; with `nurMessen`
// nothing is moved. With width 100, spacing 8 and three items 40 wide, the first two start at 0
// and 48; the third would reach from 96 to 136 and opens a new row.
int Fliesslayout::anordnen(const QRect& rechteck, bool nurMessen) const
{
    const QRect innen = rechteck.marginsRemoved(contentsMargins());
    int x = innen.x(), y = innen.y(), zeilenhoehe = 0;
    QList<std::pair<QLayoutItem*, QRect>> zeile; // the items of the current row
    // Items wait in `zeile` until their row is complete, because its height is not known before.
    // In a row 30 high, an item 20 high then moves down by 5.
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
        // An item wider than the row is cut to the row's width; the lower bound of 1 keeps the
        // width positive when the margins use up the space.
        g.setWidth(std::min(g.width(), std::max(1, innen.width())));
        // The first item of a row never wraps, otherwise an empty row would come before it.
        // QRect::right() is the last pixel inside, hence the + 1.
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
    // No wrap follows the last row, so it has to be placed here.
    zeileSetzen();
    // The top margin is already in `y`, which began at the inner rectangle; only the bottom one is
    // added.
    return y + zeilenhoehe - rechteck.y() + contentsMargins().bottom();
}

// Fills `aussen` with a vertically scrolling area and returns the column for the content. `aussen`
// must not have a layout yet; `bereich` may be null if the caller does not need the scroll area.
QVBoxLayout* rollspalte(QWidget* aussen, QScrollArea** bereich)
{
    auto* rahmen = new QVBoxLayout(aussen);
    rahmen->setContentsMargins(0, 0, 0, 0);
    auto* flaeche = new QScrollArea(aussen);
    flaeche->setFrameShape(QFrame::NoFrame);
    flaeche->setWidgetResizable(true);
    // The content follows the width of the area; whatever has a larger minimum width is cut off at
    // the side, with no bar to reach it.
    flaeche->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flaeche->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inhalt = new QWidget(flaeche);
    inhalt->setAutoFillBackground(false);
    flaeche->viewport()->setAutoFillBackground(false);
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(24, 24, 24, 24);
    spalte->setSpacing(16);
    // The content needs its layout before it is handed over, as QScrollArea requires.
    flaeche->setWidget(inhalt);
    rahmen->addWidget(flaeche);
    if (bereich)
        *bereich = flaeche;
    return spalte;
}

// The part after the last slash: "/a/b.pdf" gives "b.pdf", a path without a slash comes back
// whole, and one ending in a slash gives an empty text.
QString dateiname(const QString& pfad)
{
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    return schnitt < 0 ? pfad : pfad.mid(schnitt + 1);
}

QString bewegungHilfe(const Protokollzeile& zeile)
{
    return tr_(T::von) + zeile.von + tr_(T::umbruchNach) + zeile.nach;
}

QString bewegungZeile(const Protokollzeile& zeile, bool immerArt)
{
    // The two action words the filing engine writes are ours and shown in
    // the interface language; any other word of a record is shown as stored.
    QString text = zeile.zeitKurz();
    if (zeile.aktion == QLatin1String("einsortiert"))
        text += tr_(T::mitAktionEinsortiert);
    else if (zeile.aktion == QLatin1String("dublette"))
        text += tr_(T::mitAktionDublette);
    else
        text += QStringLiteral(" · ") + zeile.aktion;
    // A copy is always marked; a move is named only when the caller asks for it with `immerArt`.
    if (zeile.kopiert)
        text += tr_(T::mitKopiert);
    else if (immerArt)
        text += tr_(T::mitVerschoben);
    return text;
}

Anteilsbalken::Anteilsbalken(QWidget* eltern) : QProgressBar(eltern), animation_(new QVariantAnimation(this))
{
    // A thousand steps let the integer bar move finely: a share of 0.4567 becomes 457.
    setRange(0, 1000);
    setValue(0);
    setTextVisible(false);
    animation_->setDuration(250);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toInt()); });
}

void Anteilsbalken::setAnteil(double anteil)
{
    // NaN and infinity count as 0. The test must come before the clamp, which would let NaN
    // through to the rounding.
    const double begrenzt = std::clamp(std::isfinite(anteil) ? anteil : 0.0, 0.0, 1.0);
    if (begrenzt == anteil_ && animation_->state() != QAbstractAnimation::Running && value() == int(std::lround(begrenzt * 1000)))
        return;
    anteil_ = begrenzt;
    animation_->stop();
    // Starting from the value now drawn lets a new target take over in mid-animation without a
    // jump.
    animation_->setStartValue(value());
    animation_->setEndValue(int(std::lround(begrenzt * 1000)));
    if (isVisible())
        animation_->start();
    else
        setValue(int(std::lround(begrenzt * 1000)));
}

namespace teile {

QPushButton* knopf(const QString& text, const QString& hilfe, const char* name, QWidget* eltern)
{
    auto* k = new QPushButton(knopftext(text), eltern);
    k->setObjectName(QString::fromLatin1(name));
    k->setToolTip(hilfe);
    return k;
}

QLabel* klartext(const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    auto* l = new QLabel(eltern);
    // Without this, QLabel guesses the format and could render a text containing tags as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(schrift);
    Farbe::textfarbe(l, farbe);
    return l;
}

QHBoxLayout* zeile(QWidget* w, int abstand)
{
    auto* z = new QHBoxLayout(w);
    z->setContentsMargins(0, 0, 0, 0);
    z->setSpacing(abstand);
    return z;
}

QVBoxLayout* spalte(QWidget* w, int abstand)
{
    auto* s = new QVBoxLayout(w);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(abstand);
    return s;
}

// Returns the new widget and passes its column out through `spalte`, which must not be null. The
// parameter hides the function of the same name, so the call needs the `teile::` prefix.
QWidget* spaltenflaeche(int abstand, QVBoxLayout** spalte, QWidget* eltern)
{
    auto* w = new QWidget(eltern);
    *spalte = teile::spalte(w, abstand);
    return w;
}

void setzen(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

void setzen(QLineEdit* feld, const QString& text)
{
    // Returning early keeps the cursor and selection of a field whose text is already right.
    if (feld->text() == text)
        return;
    // Listeners to textChanged are not told, so a value set by the program does not pass for an
    // edit. The cursor then goes to the front so that a long text shows its beginning.
    const QSignalBlocker sperre(feld);
    feld->setText(text);
    feld->setCursorPosition(0);
}

// Empty parts are dropped before joining, so no separator is left dangling: "a", "", "b" gives "a
// · b".
QString verbunden(const QStringList& teile)
{
    QStringList da;
    for (const QString& t : teile)
        if (!t.isEmpty())
            da.push_back(t);
    return da.join(QStringLiteral(" · "));
}

// Empties a layout along with the widgets placed directly in it. Widgets inside a nested layout
// are not deleted by this.
void leeren(QLayout* liste)
{
    while (QLayoutItem* eintrag = liste->takeAt(0)) {
        if (QWidget* w = eintrag->widget()) {
            // deleteLater() acts only when control returns to the event loop, which lets a
            // widget's own signal handler trigger the clearing. Until then the widget would still
            // be seen, so it is hidden first.
            w->hide();
            w->deleteLater();
        }
        delete eintrag;
    }
}

Kurzzeile* kurz(const QString& text, Qt::TextElideMode kuerzen, const QFont& schrift, const QColor& farbe,
                const char* name, QWidget* eltern)
{
    auto* k = new Kurzzeile(text, kuerzen, eltern);
    k->setObjectName(QString::fromLatin1(name));
    k->setFont(schrift);
    k->setFarbe(farbe);
    return k;
}

} // namespace teile
