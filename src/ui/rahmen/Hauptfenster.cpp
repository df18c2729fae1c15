/*
 * Builds the content of the main window and keeps it in step with the shared Zustand. Picks,
 * clicks and drags write to that state; header, split area and footer hear its geaendert signal
 * through a Sammelruf each and read what they show afresh in auffrischen. The split area swaps
 * both views when the state names another tab. When Fenstereinstellungen reports another identity
 * the whole column is built anew, with scroll values and focus noted before and put back after.
 * Replaced widgets go through deleteLater, since a signal of theirs may have led to the swap.
 */
#include "ui/rahmen/Hauptfenster.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/rahmen/Ansichten.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Karteireiter.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/basis/Sammelruf.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The plain format shows a text such as "<b>x</b>" as it stands; by default QLabel guesses from
// the text and would render it as rich text.
QLabel* klartext(const QString& text, QWidget* eltern)
{
    auto* l = new QLabel(eltern);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// Header

Profilwahl::Profilwahl(QWidget* eltern) : QComboBox(eltern)
{
    setFocusPolicy(Qt::NoFocus);
}

void Profilwahl::wheelEvent(QWheelEvent* e)
{
    // The open list scrolls in its own popup widget; the closed picker ignores the wheel.
    e->ignore();
}

Kopfzeile::Kopfzeile(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("kopf"));
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(24, 16, 24, 16);
    zeile->setSpacing(16);

    auto* titel = klartext(tr_(T::quillo), this);
    titel->setObjectName(QStringLiteral("titel"));
    titel->setFont(Schrift::kopf());
    titel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    zeile->addWidget(titel);

    wahl_ = new Profilwahl(this);
    wahl_->setObjectName(QStringLiteral("profilwahl"));
    wahl_->setFixedWidth(220);
    wahl_->setToolTip(tr_(T::einProfilBuendeltHerkunft));
    // activated comes only from a pick by the user, not from setCurrentIndex, so showing the
    // active profile in auffrischen does not call gewaehlt in turn.
    connect(wahl_, &QComboBox::activated, this, &Kopfzeile::gewaehlt);
    zeile->addWidget(wahl_);

    neu_ = symbolknopf(QStringLiteral("plus"), tr_(T::neuesProfilAnlegenEtwa), this);
    neu_->setObjectName(QStringLiteral("neuesProfil"));
    neu_->setFocusPolicy(Qt::NoFocus);
    connect(neu_, &QToolButton::clicked, this, [this] { z_.neuesProfil(); });
    zeile->addWidget(neu_);

    zeile->addStretch(1);

    modus_ = new QWidget(this);
    modus_->setObjectName(QStringLiteral("modus"));
    auto* modusZeile = new QHBoxLayout(modus_);
    modusZeile->setContentsMargins(0, 0, 0, 0);
    modusZeile->setSpacing(6);
    modusSymbol_ = new QLabel(modus_);
    modusSymbol_->setObjectName(QStringLiteral("modusSymbol"));
    modusText_ = klartext(QString(), modus_);
    modusText_->setObjectName(QStringLiteral("modusText"));
    modusText_->setFont(Schrift::text());
    Farbe::textfarbe(modusText_, Farbe::sekundaer(this));
    modusZeile->addWidget(modusSymbol_);
    modusZeile->addWidget(modusText_);
    zeile->addWidget(modus_);

    auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    // Called directly once, so the header is filled before the first change is signalled.
    auffrischen();
}

void Kopfzeile::auffrischen()
{
    const QList<Profil>& profile = z_.profile();
    QStringList liste;
    for (const Profil& p : profile)
        liste << p.idText() + QLatin1Char('\n') + p.name;
    // Clearing, refilling and selecting all move the current index; the picker stays silent about
    // it until this method returns.
    const QSignalBlocker sperre(wahl_);
    // The line break keeps id and name apart: "1" with "2a" and "12" with "a" would otherwise give
    // the same entry. A changed order counts as a change too.
    if (liste != gezeigteProfile_) {
        gezeigteProfile_ = liste;
        wahl_->clear();
        for (const Profil& p : profile)
            wahl_->addItem(p.name, p.idText());
    }
    wahl_->setVisible(!profile.isEmpty());
    const std::optional<Profil> aktiv = z_.aktiv();
    // Needed on each refresh, as another profile can become active while the list stays the same.
    // With no active profile, or one that findData does not find, the index is -1 and nothing is
    // selected.
    wahl_->setCurrentIndex(aktiv ? wahl_->findData(aktiv->idText()) : -1);

    modus_->setVisible(aktiv.has_value());
    // modusKopieren_ is empty until the first active profile, so either mode counts as a change
    // then; later the symbol and texts are set only when the mode flips. Without an active profile
    // the old value stays and still matches the labels, which are merely hidden.
    if (aktiv && modusKopieren_ != aktiv->kopieren) {
        modusKopieren_ = aktiv->kopieren;
        const bool kopieren = aktiv->kopieren;
        Symbol::setzen(modusSymbol_, kopieren ? QStringLiteral("doc.on.doc") : QStringLiteral("arrow.right.doc.on.clipboard"),
                       Farbe::sekundaer(this), Symbol::groesseFuer(Schrift::text()));
        teile::setzen(modusText_, kopieren ? tr_(T::kopieren) : tr_(T::verschieben));
        modus_->setToolTip(kopieren ? tr_(T::dieOriginaleBleibenUnberuehrtLiegen) : tr_(T::dieDateienWerdenAn));
    }
}

void Kopfzeile::gewaehlt(int index)
{
    // Each item carries the profile's idText, so two profiles with the same name stay apart. An id
    // that is no longer in the list runs through the loop and changes nothing.
    const QString id = wahl_->itemData(index).toString();
    const std::optional<Profil> aktiv = z_.aktiv();
    // Picking the open profile again changes nothing (its unsaved edits stay).
    if (aktiv && aktiv->idText() == id)
        return;
    for (const Profil& p : z_.profile())
        if (p.idText() == id) {
            z_.setAktiv(p);
            return;
        }
}

// ---------------------------------------------------------------------------
// Divider

Teiler::Teiler(std::function<double()> lesen, std::function<void(double)> schreiben, QWidget* eltern,
               std::function<void()> fertig)
    : QWidget(eltern), lesen_(std::move(lesen)), schreiben_(std::move(schreiben)), fertig_(std::move(fertig))
{
    setObjectName(QStringLiteral("teiler"));
    setFixedWidth(breite);
    setCursor(Qt::SplitHCursor);
    setToolTip(tr_(T::ziehenVerschiebtDieTrennlinie));
}

void Teiler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // breite is 11, so breite / 2 is 5: the visible line is 1 wide and leaves 5 to grab on either
    // side.
    p.fillRect(QRect(breite / 2, 0, 1, height()), palette().color(QPalette::Mid));
}

void Teiler::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Only the place is noted here. beginn_ stays empty until a drag takes its first step, which
    // is how the release tells a drag from a plain click.
    druck_ = e->globalPosition();
    zieht_ = false;
    beginn_.reset();
}

void Teiler::mouseMoveEvent(QMouseEvent* e)
{
    // This also holds after a double click, which clears druck_: moving on with the button still
    // down does not drag.
    if (!druck_)
        return;
    const QPointF weg = e->globalPosition() - *druck_;
    if (!zieht_) {
        // 6 across and 8 down make exactly 10 and start the drag. Once zieht_ is set, the distance
        // is not tested again, so the pointer may come back close to its start.
        if (std::hypot(weg.x(), weg.y()) < 10)
            return;
        zieht_ = true;
    }
    // gesamt_ is the divisor below and starts at 0; until setGesamt has given a positive width,
    // nothing is written.
    if (!(gesamt_ > 0))
        return;
    // Read once per drag, and each step is reckoned from it. Taking the current share at each move
    // would add the whole distance again and again.
    if (!beginn_)
        beginn_ = lesen_();
    // With a start of 0.5 and a gesamt_ of 1000, moving 100 to the right gives 0.6; moving 400
    // would give 0.9 and is held at 0.75.
    schreiben_(std::clamp(*beginn_ + weg.x() / gesamt_, 0.25, 0.75));
}

void Teiler::mouseReleaseEvent(QMouseEvent*)
{
    // Taken before the reset below. It is true only when a share has been written, so a click
    // without a drag does not call fertig_.
    const bool gezogen = beginn_.has_value();
    druck_.reset();
    zieht_ = false;
    beginn_.reset();
    if (gezogen && fertig_)
        fertig_();
}

void Teiler::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // With beginn_ empty, the release that follows a double click does not call fertig_ a second
    // time.
    druck_.reset();
    zieht_ = false;
    beginn_.reset();
    schreiben_(0.5);
    if (fertig_)
        fertig_();
}

// ---------------------------------------------------------------------------
// Tab strip

Reiterleiste::Reiterleiste(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("reiterleiste"));
    for (Reiter r : alleReiter) {
        // A click only sets the tab in the state; the mark on the strip and the new views follow
        // in Teilungsflaeche::auffrischen.
        auto* reiter = new Karteireiter(titel(r), symbolname(r), r == z_.reiter(), [this, r] { z_.setReiter(r); }, this);
        reiter->setObjectName(QStringLiteral("reiter-") + rohwert(r));
        reiter->setToolTip(hilfe(r));
        reiter_.insert(r, reiter);
    }
    // As high as its rows need (not fixed: a fixed height would cap it at one row).
    QSizePolicy politik(QSizePolicy::Ignored, QSizePolicy::Preferred);
    politik.setHeightForWidth(true);
    setSizePolicy(politik);
}

// The width is that of all tabs in one row, the height that of the rows at the present width.
// Before the strip has a width, the one-row width is used, and it fits exactly: three tabs of 100
// give 24 + 300 + 8 = 332, and the last one ends at 320, which is 332 - randX.
QSize Reiterleiste::sizeHint() const
{
    int breite = 2 * randX;
    for (Reiter r : alleReiter)
        breite += reiter_.value(r)->sizeHint().width() + (r == alleReiter.front() ? 0 : abstand);
    return QSize(breite, anordnen(width() > 0 ? width() : breite, false));
}

QSize Reiterleiste::minimumSizeHint() const
{
    int breite = 0;
    for (Reiter r : alleReiter)
        breite = std::max(breite, reiter_.value(r)->sizeHint().width());
    // Wide enough for the widest tab with its padding, so at worst each tab stands in a row of its
    // own.
    return QSize(std::min(breite + 2 * randX, sizeHint().width()), sizeHint().height());
}

int Reiterleiste::heightForWidth(int breite) const { return anordnen(breite, false); }

int Reiterleiste::anordnen(int breite, bool setzen) const
{
    // Every tab keeps its natural size (titles are never cut); the tabs that
    // do not fit beside each other go on in a further row, so none lies
    // beyond the half. Each row stands on its bottom edge, the last one on
    // the content below the strip.
    QList<QList<Reiter>> reihen(1);
    int x = randX;
    for (Reiter r : alleReiter) {
        const int w = reiter_.value(r)->sizeHint().width();
        // The first tab of a row is taken even if it is too wide, so no row stays empty. With tabs
        // of 100 and a breite of 320, the second ends at 216 and fits; the third would end at 320,
        // beyond 308, and opens a new row.
        if (x > randX && x + w > breite - randX) {
            reihen.append(QList<Reiter>());
            x = randX;
        }
        reihen.last().append(r);
        x += w + abstand;
    }
    int y = randOben;
    for (qsizetype i = 0; i < reihen.size(); ++i) {
        int hoehe = 0;
        for (Reiter r : reihen[i])
            hoehe = std::max(hoehe, reiter_.value(r)->sizeHint().height());
        if (i > 0)
            y += abstand;
        x = randX;
        for (Reiter r : reihen[i]) {
            Karteireiter* reiter = reiter_.value(r);
            const QSize g = reiter->sizeHint();
            // A tab 24 high in a row 30 high that begins at 12 is placed at 18, so both end at 42.
            if (setzen)
                reiter->setGeometry(x, y + hoehe - g.height(), g.width(), g.height());
            x += g.width() + abstand;
        }
        y += hoehe;
    }
    return y;
}

void Reiterleiste::resizeEvent(QResizeEvent*)
{
    // The tabs are placed for the new width first. If their rows need another height than the
    // strip has, the parent layout is asked again; once both agree, nothing more is asked and the
    // exchange ends.
    anordnen(width(), true);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool Reiterleiste::event(QEvent* e)
{
    // A tab whose size changed (font, polish) asks its parent for a new layout.
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // Placed here as well, because no resizeEvent follows when the strip itself keeps its
        // size.
        anordnen(width(), true);
    }
    return QWidget::event(e);
}

void Reiterleiste::auffrischen()
{
    for (auto it = reiter_.cbegin(); it != reiter_.cend(); ++it)
        it.value()->setGewaehlt(it.key() == z_.reiter());
}

void Reiterleiste::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Farbe::mitDeckkraft(Farbe::quartaer(this), 0.22));
}

// ---------------------------------------------------------------------------
// Split area

Teilungsflaeche::Teilungsflaeche(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z), gezeigt_(z.reiter())
{
    setObjectName(QStringLiteral("teilung"));
    links_ = new QWidget(this);
    links_->setObjectName(QStringLiteral("linkeHaelfte"));
    auto* spalte = new QVBoxLayout(links_);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);
    leiste_ = new Reiterleiste(z_, links_);
    // The strip goes in before any view: reiterBauen appends to this layout, so each later view
    // lands below it.
    spalte->addWidget(leiste_);

    // A drag shows each step; the share is stored when it ends.
    teiler_ = new Teiler([this] { return z_.teilung(); }, [this](double wert) { z_.setTeilung(wert, false); }, this,
                         [this] { z_.teilungSichern(); });

    rechts_ = new QWidget(this);
    rechts_->setObjectName(QStringLiteral("rechteHaelfte"));
    auto* rechtsSpalte = new QVBoxLayout(rechts_);
    rechtsSpalte->setContentsMargins(0, 0, 0, 0);
    rechtsSpalte->setSpacing(0);

    // Needed here, since gezeigt_ already names the current tab and auffrischen builds only when
    // the tab differs from it.
    reiterBauen(gezeigt_);
    auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
}

void Teilungsflaeche::reiterBauen(Reiter r)
{
    // The old views may be the sender of the signal that led here: delete later.
    for (QWidget* alt : {ansicht_.data(), vorschau_.data()})
        if (alt) {
            // Without a parent the view also leaves the layout at once, so old and new do not
            // share the half until the deletion runs. At the first build both pointers are null
            // and nothing is dropped.
            alt->hide();
            alt->setParent(nullptr);
            alt->deleteLater();
        }
    gezeigt_ = r;
    ansicht_ = arbeitsansicht(r, z_, links_);
    ansicht_->setAutoFillBackground(true);
    QPalette p = ansicht_->palette();
    p.setColor(QPalette::Window, Farbe::hintergrund(this));
    ansicht_->setPalette(p);
    static_cast<QVBoxLayout*>(links_->layout())->addWidget(ansicht_, 1);
    vorschau_ = vorschauansicht(r, z_, rechts_);
    static_cast<QVBoxLayout*>(rechts_->layout())->addWidget(vorschau_, 1);
    ansicht_->show();
    vorschau_->show();
}

void Teilungsflaeche::auffrischen()
{
    leiste_->auffrischen();
    // The signal also comes for changes that leave the tab alone. Building the views each time
    // would throw away their scroll positions and the focus inside them.
    if (z_.reiter() != gezeigt_)
        reiterBauen(z_.reiter());
    // Runs even when the tab is the same, as the share may have changed.
    anordnen();
}

// A width of 1200 and a share of 0.5 give 600; 800 and 0.4 would give 320 and are raised to 420.
// The upper limit wins over that minimum: at a width of 400 the result is 389, which leaves just
// the divider's 11. It never falls below 0.
int Teilungsflaeche::linkeBreite(int gesamt, double anteil)
{
    const double wunsch = std::max(gesamt * anteil, 420.0);
    const double hoechstens = std::max(0, gesamt - Teiler::breite);
    return int(std::lround(std::min(wunsch, hoechstens)));
}

void Teilungsflaeche::anordnen()
{
    const int w = width();
    const int h = height();
    const int links = linkeBreite(w, z_.teilung());
    links_->setGeometry(0, 0, links, h);
    teiler_->setGeometry(links, 0, Teiler::breite, h);
    // The same width that linkeBreite multiplies the share by; only then does the line keep up
    // with the pointer during a drag.
    teiler_->setGesamt(w);
    rechts_->setGeometry(links + Teiler::breite, 0, std::max(0, w - links - Teiler::breite), h);
}

void Teilungsflaeche::resizeEvent(QResizeEvent*) { anordnen(); }

// ---------------------------------------------------------------------------
// Footer

Fusszeile::Fusszeile(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("fuss"));
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(24, 12, 24, 12);
    zeile->setSpacing(16);
    balken_ = new QProgressBar(this);
    balken_->setObjectName(QStringLiteral("fortschrittBalken"));
    balken_->setFixedWidth(140);
    balken_->setRange(0, 1000);
    balken_->setTextVisible(false);
    zeile->addWidget(balken_);
    fortschritt_ = new Kurzzeile(QString(), Qt::ElideRight, this);
    fortschritt_->setObjectName(QStringLiteral("fortschrittText"));
    fortschritt_->setFont(Schrift::text());
    fortschritt_->setFarbe(Farbe::sekundaer(this));
    // The text takes the free width; the stretch keeps the counters right when it is hidden.
    zeile->addWidget(fortschritt_, 100);
    zeile->addStretch(1);
    zaehler_ = klartext(QString(), this);
    zaehler_->setObjectName(QStringLiteral("zaehler"));
    zaehler_->setFont(Schrift::klein());
    Farbe::textfarbe(zaehler_, Farbe::sekundaer(this));
    zaehler_->setToolTip(tr_(T::einsortiertFertigBearbeitetOffen));
    zaehler_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    zeile->addWidget(zaehler_);

    takt_ = new QTimer(this);
    takt_->setObjectName(QStringLiteral("takt"));
    takt_->setInterval(3000);
    // The timer touches no label itself; what it changes in the state reaches the footer through
    // geaendert.
    connect(takt_, &QTimer::timeout, this, [this] { z_.aktualisieren(); });
    takt_->start();

    auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    auffrischen();
}

void Fusszeile::auffrischen()
{
    const Analyse* analyse = z_.analyse();
    QString text;
    bool balken = false;
    if (analyse && analyse->laeuft()) {
        balken = true;
        QStringList teile;
        // Empty parts are dropped before joining, so no separator stands alone: a stage, no
        // message and a remaining time give two parts with one dot between them.
        for (const QString& teil : {analyse->stufe(), analyse->meldung(), analyse->restzeit()})
            if (!teil.isEmpty())
                teile << teil;
        text = teile.join(QStringLiteral(" · "));
        // A share of 0.4567 becomes 457 of the bar's 1000 steps; clamping first keeps the result
        // within the bar's range.
        const int wert = int(std::lround(std::clamp(analyse->anteil(), 0.0, 1.0) * 1000));
        if (balken_->value() != wert)
            balken_->setValue(wert);
    } else if (analyse && !analyse->meldung().isEmpty()) {
        text = analyse->meldung();
    }
    balken_->setVisible(balken);
    fortschritt_->setText(text);
    fortschritt_->setVisible(!text.isEmpty());
    const Zaehlwerk& zw = z_.zaehlwerk();
    teile::setzen(zaehler_, Text::fuellen(tr_(T::einsortiertOffenZurueckgestelltIn),
                                       {QString::number(zw.erledigt), QString::number(zw.bereit),
                                        QString::number(zw.zurueckgestellt), QString::number(zw.neu)}));
}

// ---------------------------------------------------------------------------
// The whole content

Hauptfenster::Hauptfenster(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("hauptinhalt"));
    // A click on an empty spot of the content can take the focus away from a control, while the
    // Tab key does not stop here.
    setFocusPolicy(Qt::ClickFocus);
    auto* rahmen = new QVBoxLayout(this);
    rahmen->setContentsMargins(0, 0, 0, 0);
    rahmen->setSpacing(0);
    // bauen adds the column to this widget's layout, so the layout has to be set before.
    bauen();
    connect(&Fenstereinstellungen::sitzung(), &Fenstereinstellungen::geaendert, this,
            &Hauptfenster::einstellungGeaendert);
}

namespace {

// One step of a widget's path below `wurzel`: its object name and its
// position among the siblings of the same class and name.
QString schritt(const QWidget* w)
{
    int position = 0;
    if (const QObject* eltern = w->parent()) {
        // Only siblings before w count, so the number follows the order of the children: the
        // second of two unnamed QLabels gives "QLabel/#1", the profile picker
        // "Profilwahl/profilwahl#0". A rebuilt column must create equal siblings in the same order
        // for the path to lead to the same control.
        for (const QObject* geschwister : eltern->children()) {
            if (geschwister == w)
                break;
            if (geschwister->isWidgetType() && geschwister->objectName() == w->objectName() &&
                geschwister->metaObject() == w->metaObject())
                ++position;
        }
    }
    return QString::fromLatin1(w->metaObject()->className()) + u'/' + w->objectName() + u'#' +
           QString::number(position);
}

// Follows the steps from the outermost inwards. As soon as one has no match, the result is null
// rather than the nearest widget found so far.
QWidget* nachPfad(QWidget* wurzel, const QStringList& pfad)
{
    QWidget* w = wurzel;
    for (const QString& teil : pfad) {
        QWidget* gefunden = nullptr;
        for (QObject* kind : w->children()) {
            auto* k = qobject_cast<QWidget*>(kind);
            if (k && schritt(k) == teil) {
                gefunden = k;
                break;
            }
        }
        if (!gefunden)
            return nullptr;
        w = gefunden;
    }
    return w;
}

} // namespace

Hauptfenster::Stelle Hauptfenster::stelleMerken() const
{
    Stelle stelle;
    if (!inhalt_)
        return stelle;
    // Areas without a name are left out, because the name is the key under which the value is
    // found again.
    for (const QScrollArea* rollen : inhalt_->findChildren<QScrollArea*>())
        if (!rollen->objectName().isEmpty())
            stelle.rollwerte.insert(rollen->objectName(), rollen->verticalScrollBar()->value());
    // The walk goes from the focused widget up to the content and puts each step in front, so the
    // path reads from the outside in. Reaching a widget without a parent means that the content
    // was never met, as when the focus is in another window or on this widget itself.
    for (QWidget* w = QApplication::focusWidget(); w && w != inhalt_; w = w->parentWidget()) {
        if (!w->parentWidget()) {
            stelle.fokusPfad.clear(); // outside the content
            break;
        }
        stelle.fokusPfad.prepend(schritt(w));
    }
    return stelle;
}

// Called twice per rebuild by bauen, so it must do no harm when repeated: it only sets noted
// values and leaves out whatever the new content no longer has.
void Hauptfenster::stelleWiederherstellen(const Stelle& stelle)
{
    if (!inhalt_)
        return;
    // The new content's sizes are known once its layouts have run.
    layout()->activate();
    for (QScrollArea* rollen : inhalt_->findChildren<QScrollArea*>()) {
        const auto wert = stelle.rollwerte.constFind(rollen->objectName());
        if (wert == stelle.rollwerte.constEnd())
            continue;
        // A scroll bar cuts a value down to its range, and the range depends on the inner widget's
        // height, so that widget gets its size first. heightForWidth is -1 when the height does
        // not depend on the width; the size hint then decides.
        if (QWidget* innen = rollen->widget()) {
            if (QLayout* l = innen->layout())
                l->activate();
            innen->resize(rollen->viewport()->width(), std::max(innen->heightForWidth(rollen->viewport()->width()),
                                                                 innen->sizeHint().height()));
        }
        rollen->verticalScrollBar()->setValue(*wert);
    }
    if (stelle.fokusPfad.isEmpty())
        return;
    QWidget* fokus = nachPfad(inhalt_, stelle.fokusPfad);
    // A control that is gone or hidden in the new content gets no focus.
    if (!fokus || !fokus->isVisibleTo(inhalt_))
        return;
    fokus->setFocus(Qt::OtherFocusReason);
    // Larger text moves the control down: it stays in view.
    for (QWidget* w = fokus->parentWidget(); w && w != inhalt_; w = w->parentWidget())
        if (auto* rollen = qobject_cast<QScrollArea*>(w)) {
            // The control's place in viewport coordinates. Scrolling happens only if part of it
            // lies outside, so the position restored above otherwise stays; only the innermost
            // scroll area is looked at.
            const QRect ort(fokus->mapTo(rollen->viewport(), QPoint(0, 0)), fokus->size());
            if (!rollen->viewport()->rect().contains(ort))
                rollen->ensureWidgetVisible(fokus);
            break;
        }
}

void Hauptfenster::bauen()
{
    umbauVorgemerkt_ = false;
    // Noted before the widgets are made, as this is the state they are built for;
    // einstellungGeaendert compares against it.
    identitaet_ = Fenstereinstellungen::identitaet();
    // Has to come before the old column is hidden, since hiding a focused control takes its focus
    // away.
    const Stelle stelle = stelleMerken();
    if (inhalt_) {
        inhalt_->hide();
        // Takes the old column out of the layout now; it would otherwise share the space with the
        // new one until it is deleted.
        inhalt_->setParent(nullptr);
        inhalt_->deleteLater();
    }
    auto* spalte = new QWidget(this);
    spalte->setObjectName(QStringLiteral("spalte"));
    spalte->setFont(Schrift::text());
    auto* layout = new QVBoxLayout(spalte);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Kopfzeile(z_, spalte));
    layout->addWidget(trennlinie(spalte));
    layout->addWidget(new Teilungsflaeche(z_, spalte), 1);
    layout->addWidget(trennlinie(spalte));
    layout->addWidget(new Fusszeile(z_, spalte));
    this->layout()->addWidget(spalte);
    inhalt_ = spalte;
    // False during the constructor: the column then appears together with the window, and there is
    // no place to go back to.
    if (isVisible()) {
        spalte->show();
        setFocus(Qt::OtherFocusReason);
        // The user stays where they were: same scroll position, same control;
        // once more when the new content's layouts have settled.
        stelleWiederherstellen(stelle);
        // The place is captured by value because the local one is gone when the call runs. With
        // this as context, the call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this, stelle] { stelleWiederherstellen(stelle); }, Qt::QueuedConnection);
    }
}

void Hauptfenster::einstellungGeaendert()
{
    // A slider or picker inside the content may be the sender: rebuild queued.
    if (umbauVorgemerkt_ || Fenstereinstellungen::identitaet() == identitaet_)
        return;
    umbauVorgemerkt_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Compared again when the call runs: a setting changed and put back in the meantime
            // needs no rebuild. The flag is then cleared here, otherwise by bauen; left set, it
            // would block later rebuilds.
            if (Fenstereinstellungen::identitaet() != identitaet_)
                bauen();
            else
                umbauVorgemerkt_ = false;
        },
        Qt::QueuedConnection);
}

void Hauptfenster::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // No control takes the focus by itself when the window appears.
    setFocus(Qt::OtherFocusReason);
    // A show event also comes when a hidden window is shown again; the flag keeps erscheinen from
    // changing profile or tab then.
    if (!erschienen_) {
        erschienen_ = true;
        erscheinen();
    }
}

void Hauptfenster::erscheinen()
{
    // Opens the first profile only if none is active and the list is not empty, as first() needs
    // an entry. The readiness test comes after it, so it is asked with that profile already set.
    if (!z_.aktiv() && !z_.profile().isEmpty())
        z_.setAktiv(z_.profile().first());
    if (z_.bereitZumStart())
        z_.setReiter(Reiter::pruefen);
}
