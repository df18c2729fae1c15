/*
 * Shows one document at a time for review and keeps the edits in entwurf_, a working copy apart
 * from the document the Zustand holds. Typing and choosing go through eingeben() into the working
 * copy, while the other buttons and keys call the Zustand, whose geaendert signal leads back
 * through auffrischenPlanen() to auffrischen(). That refresh fills the widgets from both copies.
 * Only annehmen() writes the working copy back. aufbauen() must run before the first
 * auffrischen(), which uses the widgets without null checks. The shortcuts and the
 * application-wide event filter share eingabeHatFokus() to tell whether a key belongs to a control
 * or to the tab.
 */
#include "ui/pruefen/PruefAnsicht.h"

#include "app/Zustand.h"
#include "archive/Dateien.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

using Pruefregeln::Eingabe;

namespace {

template <class Text = Umbruchtext>
Text* umbruch(const QString& name, const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    Text* t = nullptr;
    // Decided at compile time: Umbruchtext is built with a text and a parent, other types such as
    // Kopiertext with the parent alone. A plain if would need both branches to compile for every
    // Text.
    if constexpr (std::is_same_v<Text, Umbruchtext>)
        t = new Umbruchtext(QString(), eltern);
    else
        t = new Text(eltern);
    t->setObjectName(name);
    t->setFont(schrift);
    t->setFarbe(farbe);
    return t;
}

// Fills a choice with its entries only when they changed, and selects the
// entry standing for `wert` (none when no entry does).
void auswahlSetzen(QComboBox* auswahl, const QList<Pruefregeln::Eintrag>& eintraege, const QString& wert)
{
    // Clearing, filling and selecting would emit currentIndexChanged. The blocker holds until the
    // function returns, so no listener can take a refresh for a choice made by the user.
    const QSignalBlocker sperre(auswahl);
    bool gleich = auswahl->count() == eintraege.size();
    // A different count leaves gleich false and skips the loop, so no entry past the end of either
    // list is compared. The first difference in text or value ends it.
    for (int i = 0; gleich && i < eintraege.size(); ++i)
        gleich = auswahl->itemText(i) == eintraege[i].text && auswahl->itemData(i).toString() == eintraege[i].wert;
    if (!gleich) {
        auswahl->clear();
        for (const Pruefregeln::Eintrag& e : eintraege)
            auswahl->addItem(e.text, e.wert);
    }
    // The search stops at the first match, so with duplicate values the earlier entry wins. If
    // none matches, -1 deselects, and the choice does not go on showing the entry of the previous
    // document.
    int index = -1;
    for (int i = 0; i < eintraege.size() && index < 0; ++i)
        if (eintraege[i].wert == wert)
            index = i;
    auswahl->setCurrentIndex(index);
}

} // namespace

// ---- Sicherheitsbalken ---------------------------------------------------

Sicherheitsbalken::Sicherheitsbalken(QWidget* eltern) : QWidget(eltern)
{
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Sicherheitsbalken::setAnteil(double anteil)
{
    // The NaN test comes first because clamp cannot bring NaN into range, and it would end up in
    // the painted width. Other values are cut to the ends: 1.3 becomes 1 and -0.2 becomes 0.
    anteil_ = std::isnan(anteil) ? 0 : std::clamp(anteil, 0.0, 1.0);
    update();
}

void Sicherheitsbalken::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    p.fillRect(r, Farbe::quartaer(this));
    // Painted over the full-width background, so this order matters. At a width of 200 and a share
    // of 0.75 the green covers the left 150 pixels.
    p.fillRect(QRectF(r.left(), r.top(), r.width() * anteil_, r.height()), Farbe::gruen());
}

// ---- PruefAnsicht --------------------------------------------------------

PruefAnsicht::PruefAnsicht(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("pruefen"));
    // The tab shown takes the current document as its working copy.
    entwurf_ = z_.aktuelles();
    // Equal to the current document from the start, so the first auffrischen() finds no change,
    // skips the reset of focus and scroll position and only fills the widgets.
    gesehen_ = z_.aktuelles();
    aufbauen();
    // The view holds the focus itself, so that showing the window gives no
    // text field the focus and the single keys act at once.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    connect(&z_, &Zustand::geaendert, this, &PruefAnsicht::auffrischenPlanen);
    auffrischen();
}

PruefAnsicht::~PruefAnsicht()
{
    // The children go while the focus moves: no more calls into this view.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The members of this class are destroyed before the QWidget base deletes the child widgets.
    // The filter reads inhalt_ and writes eingabeInListe_, so it has to be gone before that
    // deletion sends further events.
    qApp->removeEventFilter(this);
}

Profil PruefAnsicht::profil() const
{
    // Without an active profile the callers get a default-constructed Profil, so they can pass the
    // result on without a check. It is a copy, and changing it does not reach the Zustand.
    std::optional<Profil> aktiv = z_.aktiv();
    return aktiv ? *aktiv : Profil();
}

// One row per hint, in the order the blocks appear on the card. The initialisers are positional
// and follow the fields of Hinweis up to aktionstitelFuer; block stays null until vorschlagBauen()
// sets it. The functions run long after this call, so they take the situation from their Lage
// argument or, like the actions, ask the members at the time of the click.
std::vector<PruefAnsicht::Hinweis> PruefAnsicht::hinweistabelle()
{
    using Lage = Hinweislage;
    return {
        // The note names why (a file that is empty, damaged or locked, a
        // classification that failed), so the user can tell them apart.
        {QStringLiteral("hinweis1"), QString(), true, {}, {},
         [](const Lage& l) { return l.dok.fehler.has_value(); },
         [](const Lage& l) {
             return tr_(T::keinTextErkanntBitte) + QLatin1Char(' ') +
                    Text::fuellen(tr_(T::hinweisGrund), {Pruefregeln::notizText(l.dok.fehler.value_or(QString()))});
         },
         {}},
        {QStringLiteral("hinweis2"), tr_(T::perTexterkennungGelesenSchreibweisen), false, {}, {},
         [](const Lage& l) { return !l.dok.hatTextebene; }, {}, {}},
        {QStringLiteral("hinweis3"), QString(), true, tr_(T::beideVergleichen),
         [this] { z_.setPartnerZeigen(!z_.partnerZeigen()); },
         [](const Lage& l) { return l.partner.has_value(); },
         [](const Lage& l) {
             // partner can be dereferenced without a check because auffrischen() calls textFuer
             // only after gilt returned true for the same Lage. The row for alterOrt relies on the
             // same order.
             return Text::fuellen(tr_(T::sehrAehnlichZuProzent),
                                  {l.partner->dateiname, QString::number(Pruefregeln::prozent(l.dok.aehnlichkeit))});
         },
         [](const Lage& l) { return tr_(l.partnerZeigen ? T::zurueckZumDokument : T::beideVergleichen); }},
        {QStringLiteral("hinweis4"), QString(), false, tr_(T::altenOrtBehalten), [this] { altenOrtBehalten(); },
         [](const Lage& l) { return l.alterOrt.has_value(); },
         [](const Lage& l) {
             return Text::fuellen(tr_(T::vorschlagWeichtVomHeutigen),
                                  {l.alterOrt->zweig, l.alterOrt->ablage, l.alterOrt->rubrik});
         },
         {}},
        {QStringLiteral("hinweis5"), tr_(T::keinGegenueberGefundenIm), true, {}, {},
         [](const Lage& l) { return l.dok.gegenueber.isEmpty(); }, {}, {}},
        {QStringLiteral("hinweis6"), tr_(T::vorschlagStammtAusDeiner), true, {}, {},
         [](const Lage& l) { return !l.dok.gelerntVon.isEmpty(); }, {}, {}},
        {QStringLiteral("hinweis7"), tr_(T::vomGrossenModellNachgeprueft), false, {}, {},
         [](const Lage& l) { return l.dok.zweitmeinung; }, {}, {}},
    };
}

void PruefAnsicht::aufbauen()
{
    auto* rahmen = teile::spalte(this, 0);

    leer_ = new Leerflaeche(QStringLiteral("checkmark.circle"), tr_(T::nichtsZuPruefen), tr_(T::allesEinsortiert),
                            this);
    leer_->setObjectName(QStringLiteral("leer"));
    rahmen->addWidget(leer_);

    inhalt_ = new QScrollArea(this);
    inhalt_->setObjectName(QStringLiteral("inhalt"));
    // The sheet follows the width of the viewport, which is what makes the texts and the button
    // row wrap. With a fixed sheet width, anything too wide would be cut off, since the horizontal
    // scroll bar is switched off.
    inhalt_->setWidgetResizable(true);
    inhalt_->setFrameShape(QFrame::NoFrame);
    // Everything wraps to the half's width (the decision row too): no sideways scrolling.
    inhalt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rahmen->addWidget(inhalt_);
    auto* blatt = new QWidget(inhalt_);
    auto* haupt = teile::spalte(blatt, 16);
    haupt->setContentsMargins(24, 24, 24, 24);
    inhalt_->setWidget(blatt);

    haupt->addWidget(vorschlagBauen(blatt));
    haupt->addWidget(angabenBauen(blatt));
    haupt->addWidget(entscheidungenBauen(blatt));
    haupt->addStretch(1);
    // Comes last because the event filter installed there reads inhalt_ without a null check.
    tastenBauen();
}

// Proposal card: where the file is now, the hints, where it goes.
QWidget* PruefAnsicht::vorschlagBauen(QWidget* eltern)
{
    auto* vorschlag = new QWidget(eltern);
    auto* vSpalte = teile::spalte(vorschlag, 12);
    auto* bisher = new QWidget(vorschlag);
    bisher->setToolTip(tr_(T::soHeisstDieDatei));
    auto* bSpalte = teile::spalte(bisher, 4);
    bSpalte->addWidget(new Etikett(tr_(T::bisher), bisher));
    // The two file names can be selected and copied.
    bisherName_ = umbruch<Kopiertext>(QStringLiteral("bisherName"), Schrift::text(), Farbe::sekundaer(this), bisher);
    bSpalte->addWidget(bisherName_);
    bisherOrdner_ = umbruch(QStringLiteral("bisherOrdner"), Schrift::klein(), Farbe::tertiaer(this), bisher);
    bSpalte->addWidget(bisherOrdner_);
    vSpalte->addWidget(bisher);

    hinweise_ = hinweistabelle();
    // Iterates by reference because the new block is stored in the row itself; auffrischen() later
    // finds the widget through h.block. With copies the stored rows would keep null pointers.
    for (Hinweis& h : hinweise_) {
        std::optional<Hinweisblock::Aktion> aktion;
        // A row with an empty title gets no action at all, whatever its tun holds.
        if (!h.aktion.isEmpty())
            aktion = Hinweisblock::Aktion{h.aktion, h.tun};
        h.block = new Hinweisblock(h.text, h.betont, aktion, vorschlag);
        h.block->setObjectName(h.name);
        vSpalte->addWidget(h.block);
    }

    auto* neu = new QWidget(vorschlag);
    neu->setToolTip(tr_(T::soWirdDieDatei));
    auto* nSpalte = teile::spalte(neu, 4);
    nSpalte->addWidget(new Etikett(tr_(T::neuerName), neu));
    neuerName_ = umbruch<Kopiertext>(QStringLiteral("neuerName"), Schrift::zahl(), Farbe::primaer(this), neu);
    nSpalte->addWidget(neuerName_);
    zielpfad_ = umbruch(QStringLiteral("zielpfad"), Schrift::text(), Farbe::sekundaer(this), neu);
    nSpalte->addWidget(zielpfad_);
    nummer_ = new Hinweisblock(tr_(T::nameVergebenNummer), false, std::nullopt, neu);
    nummer_->setObjectName(QStringLiteral("hinweisNummer"));
    nSpalte->addWidget(nummer_);
    vSpalte->addWidget(neu);
    return new Abschnitt(tr_(T::vorschlag), tr_(T::woherDasDokumentKommt), vorschlag, eltern);
}

// Form card with the confidence row.
QWidget* PruefAnsicht::angabenBauen(QWidget* eltern)
{
    auto* angaben = new QWidget(eltern);
    auto* aSpalte = teile::spalte(angaben, 16);
    formular_ = formularBauen(angaben);
    aSpalte->addWidget(formular_);
    auto* sicher = new QWidget(angaben);
    sicher->setToolTip(tr_(T::wieSicherSichDas));
    auto* sZeile = new QHBoxLayout(sicher);
    sZeile->setContentsMargins(0, 0, 0, 0);
    sZeile->setSpacing(8);
    sicherheit_ = new QLabel(sicher);
    sicherheit_->setObjectName(QStringLiteral("sicherheit"));
    sicherheit_->setTextFormat(Qt::PlainText);
    sicherheit_->setFont(Schrift::klein());
    Farbe::textfarbe(sicherheit_, Farbe::sekundaer(this));
    sZeile->addWidget(sicherheit_);
    balken_ = new Sicherheitsbalken(sicher);
    balken_->setObjectName(QStringLiteral("balken"));
    sZeile->addWidget(balken_, 1, Qt::AlignVCenter);
    aSpalte->addWidget(sicher);
    return new Abschnitt(tr_(T::angaben), tr_(T::pruefenUndBeiBedarf), angaben, eltern);
}

// Decisions, notice, paging and key help.
QWidget* PruefAnsicht::entscheidungenBauen(QWidget* eltern)
{
    auto* unten = new QWidget(eltern);
    auto* uSpalte = teile::spalte(unten, 12);
    auto* knoepfe = new QWidget(unten);
    auto* kZeile = new Fliesslayout(knoepfe, 8); // wraps in a narrow half
    auto knopf = [&](const QString& name, const QString& titel, void (PruefAnsicht::*tun)()) {
        auto* k = new QPushButton(knopftext(titel), knoepfe);
        k->setObjectName(name);
        // Reachable by Tab but not focused by a click, so clicking the button leaves the focus
        // where it was, in a field or on the tab.
        k->setFocusPolicy(Qt::TabFocus);
        connect(k, &QPushButton::clicked, this, tun);
        kZeile->addWidget(k);
        return k;
    };
    uebernehmen_ = knopf(QStringLiteral("uebernehmen"), tr_(T::uebernehmenUndWeiter), &PruefAnsicht::annehmen);
    hervorheben(uebernehmen_);
    uebernehmen_->setDefault(true);
    zurueckstellen_ = new QPushButton(knopftext(tr_(T::zurueckstellen)), knoepfe);
    dublette_ = new QPushButton(knopftext(tr_(T::dublette)), knoepfe);
    rueckgaengig_ = new QPushButton(knopftext(tr_(T::rueckgaengig)), knoepfe);
    zurueckstellen_->setObjectName(QStringLiteral("zurueckstellen"));
    dublette_->setObjectName(QStringLiteral("dublette"));
    rueckgaengig_->setObjectName(QStringLiteral("rueckgaengig"));
    zurueckstellen_->setToolTip(tr_(T::ueberspringtDiesesDokumentOhne));
    rueckgaengig_->setToolTip(tr_(T::drehtDieLetzteBewegung));
    for (QPushButton* k : {zurueckstellen_, dublette_, rueckgaengig_}) {
        k->setFocusPolicy(Qt::TabFocus);
        kZeile->addWidget(k);
    }
    // These three go straight to the Zustand and do not hand over the working copy first. Only the
    // accept button, through annehmen(), carries the edits along.
    connect(zurueckstellen_, &QPushButton::clicked, this, [this] { z_.zuruecklegen(); });
    connect(dublette_, &QPushButton::clicked, this, [this] { z_.aussortieren(); });
    connect(rueckgaengig_, &QPushButton::clicked, this, [this] { z_.rueckgaengig(); });
    uSpalte->addWidget(knoepfe);

    auto* hilfe = new QWidget(unten);
    auto* hSpalte = teile::spalte(hilfe, 4);
    hSpalte->setContentsMargins(0, 4, 0, 0);
    notiz_ = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                               QStringLiteral("exclamationmark.triangle"), hilfe);
    notiz_->setObjectName(QStringLiteral("notiz"));
    hSpalte->addWidget(notiz_);
    auto* blaettern = new QWidget(hilfe);
    auto* blZeile = new QHBoxLayout(blaettern);
    blZeile->setContentsMargins(0, 0, 0, 0);
    blZeile->setSpacing(12);
    vorheriges_ = new Verweisknopf(knopftext(tr_(T::vorheriges)), blaettern);
    naechstes_ = new Verweisknopf(knopftext(tr_(T::naechstes)), blaettern);
    vorheriges_->setObjectName(QStringLiteral("vorheriges"));
    naechstes_->setObjectName(QStringLiteral("naechstes"));
    vorheriges_->setToolTip(tr_(T::einDokumentZurueckOhne));
    naechstes_->setToolTip(tr_(T::einDokumentWeiterOhne));
    for (Verweisknopf* k : {vorheriges_, naechstes_}) {
        k->setFont(Schrift::text());
        k->setFocusPolicy(Qt::TabFocus);
        blZeile->addWidget(k);
    }
    blZeile->addStretch(1);
    connect(vorheriges_, &QPushButton::clicked, this, [this] { z_.weiter(QStringLiteral("zurueck")); });
    connect(naechstes_, &QPushButton::clicked, this, [this] { z_.weiter(QStringLiteral("weiter")); });
    hSpalte->addWidget(blaettern);
    auto* tastenhilfe = umbruch(QStringLiteral("tastenhilfe"), Schrift::klein(), Farbe::tertiaer(this), hilfe);
    tastenhilfe->setText(tr_(T::eingabeUebernehmenZZurueckstellen));
    hSpalte->addWidget(tastenhilfe);
    uSpalte->addWidget(hilfe);
    return unten;
}

void PruefAnsicht::tastenBauen()
{
    // The six keys, without modifiers. While a control of the window has the
    // keyboard focus, the letters and arrows are the control's (the five
    // shortcuts are off); Return accepts from anywhere, Escape (see the
    // event filter) hands the focus from the control back to the tab.
    auto taste = [this](const QList<QKeySequence>& folgen, std::function<void()> tun) {
        auto* s = new QShortcut(this);
        s->setKeys(folgen);
        // The shortcuts act wherever the focus is in the window, not just inside this view. That
        // is why tastenSchalten() has to switch them off while a control needs the keys.
        s->setContext(Qt::WindowShortcut);
        // Holding a key down triggers its action once. With repeat on, a held Return could accept
        // one document after another unseen.
        s->setAutoRepeat(false);
        connect(s, &QShortcut::activated, this, tun);
        return s;
    };
    // Return and Enter are different keys in Qt, and the Enter of the number pad arrives with
    // KeypadModifier set, which makes it a sequence of its own.
    eingabe_ = taste({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                      QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)},
                     [this] {
                         // Reads the flag and clears it in one step. A Return that chose an entry
                         // in an open list is swallowed here once, and the next Return accepts the
                         // document again.
                         if (!std::exchange(eingabeInListe_, false))
                             annehmen();
                     });
    tasten_ = {taste({QKeySequence(Qt::Key_Z)}, [this] { z_.zuruecklegen(); }),
               taste({QKeySequence(Qt::Key_D)}, [this] { z_.aussortieren(); }),
               taste({QKeySequence(Qt::Key_U)}, [this] { z_.rueckgaengig(); }),
               taste({QKeySequence(Qt::Key_Left)}, [this] { z_.weiter(QStringLiteral("zurueck")); }),
               taste({QKeySequence(Qt::Key_Right)}, [this] { z_.weiter(QStringLiteral("weiter")); })};
    // Covers moves of the focus. A change between a document and the empty state need not move it,
    // so auffrischen() calls tastenSchalten() as well.
    connect(qApp, &QApplication::focusChanged, this, &PruefAnsicht::tastenSchalten);
    // Escape in a control and a click on the other half (the document)
    // give the focus back to the tab.
    qApp->installEventFilter(this);
}

bool PruefAnsicht::eingabeHatFokus() const
{
    // Up from the focus widget, also out of a choice's open list, to the window.
    bool steuerung = false;
    QWidget* oben = nullptr;
    // An open list is a window of its own, but its parents still lead back to the choice, so the
    // walk uses parentWidget() and does not stop at the first window. It ends at the topmost
    // widget, which must be the window of this view; a field in an unrelated window gives false.
    // With no focus widget, oben stays null and the answer is false too.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        oben = w;
        // Tested on the ancestors as well, since the focus may sit in an inner part of a control.
        // Checkable buttons count but plain push buttons do not, so the letters still work after
        // tabbing to one. A scroll bar is also a QAbstractSlider and has to be excluded
        // explicitly.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            steuerung = true;
        else if (auto* knopf = qobject_cast<QAbstractButton*>(w); knopf && knopf->isCheckable())
            steuerung = true;
        else if (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w))
            steuerung = true;
    }
    return steuerung && oben == window();
}

void PruefAnsicht::tastenSchalten()
{
    // Without a document all six shortcuts are off. With a document and the focus in the title
    // field, eingabe_ stays on and the five in tasten_ go off, so a typed z reaches the field and
    // does not call zuruecklegen().
    const bool zeigen = z_.aktuelles().has_value() && entwurf_.has_value();
    const bool steuerung = zeigen && eingabeHatFokus();
    eingabe_->setEnabled(zeigen);
    for (QShortcut* s : tasten_)
        s->setEnabled(zeigen && !steuerung);
}

bool PruefAnsicht::eventFilter(QObject* objekt, QEvent* ereignis)
{
    const QEvent::Type art = ereignis->type();
    // Return in an open list chooses its entry. The list closes while the key
    // is offered to it, before Qt looks for a shortcut of the key, so the
    // shortcut learns here that the key was the list's; the key's release
    // (or its press, reaching a control) ends that.
    if (art == QEvent::ShortcutOverride || art == QEvent::KeyPress || art == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(ereignis)->key();
        // The ShortcutOverride is offered to several objects in turn, and the list may close in
        // between. The flag therefore stays set once a popup was seen, even if activePopupWidget()
        // is null at the next object. For KeyPress and KeyRelease the first condition is false,
        // which clears it.
        if (k == Qt::Key_Return || k == Qt::Key_Enter)
            eingabeInListe_ = art == QEvent::ShortcutOverride && (eingabeInListe_ || QApplication::activePopupWidget());
    }
    // A filter on the application also sees events for objects that are not widgets, such as the
    // QWindow behind a top-level widget. isWidgetType() must hold before the cast below.
    if ((art != QEvent::MouseButtonPress && art != QEvent::KeyPress) || !objekt->isWidgetType())
        return QWidget::eventFilter(objekt, ereignis);
    // Only a control of this window, not an open list (which closes first).
    auto* w = static_cast<QWidget*>(objekt);
    // inhalt_ is not visible in the empty state or while the view itself is hidden, for instance
    // behind another tab, so the filter then leaves the focus alone.
    if (w == this || w->window() != window() || !inhalt_->isVisible() || !eingabeHatFokus())
        return QWidget::eventFilter(objekt, ereignis);
    // Returning true consumes the Escape, so neither the control nor a parent reacts to it as
    // well. Escape with a modifier passes through untouched.
    if (art == QEvent::KeyPress && static_cast<QKeyEvent*>(ereignis)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(ereignis)->modifiers() == Qt::NoModifier) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    // A click inside this view is left to Qt's own focus handling. For a click elsewhere in the
    // window the focus moves here, and the event still goes on, so the clicked widget receives it
    // as usual.
    if (art == QEvent::MouseButtonPress && !isAncestorOf(w))
        setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(objekt, ereignis);
}

QWidget* PruefAnsicht::formularBauen(QWidget* eltern)
{
    auto* form = new QWidget(eltern);
    form->setObjectName(QStringLiteral("formular"));
    auto* fSpalte = teile::spalte(form, 12);
    auto textfeld = [this](const QString& name, Eingabe feld, QWidget* eltern) {
        auto* e = new QLineEdit(eltern);
        e->setObjectName(name);
        // textEdited is emitted for typing but not for setText(), so formularAuffrischen() can
        // write into the fields without calling eingeben() again in a loop.
        connect(e, &QLineEdit::textEdited, this, [this, feld](const QString& t) { eingeben(feld, t); });
        return e;
    };
    auto auswahl = [this](const QString& name, Eingabe feld, QWidget* eltern) {
        auto* c = new QComboBox(eltern);
        c->setObjectName(name);
        // Unlike the default policy of a choice, this one does not take the focus from the mouse
        // wheel. Otherwise, scrolling the page across a choice could switch off the letter keys.
        c->setFocusPolicy(Qt::StrongFocus);
        // Long branch or category names never widen the column.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(4);
        // activated comes only from a choice by the user, also when the same entry is picked
        // again. The value passed on is the entry's data, not its visible text, as auswahlSetzen()
        // stored it.
        connect(c, &QComboBox::activated, this,
                [this, c, feld](int i) { eingeben(feld, c->itemData(i).toString()); });
        return c;
    };
    auto zeile = [](QWidget* eltern) {
        auto* w = new QWidget(eltern);
        auto* z = new QHBoxLayout(w);
        z->setContentsMargins(0, 0, 0, 0);
        z->setSpacing(12);
        z->setAlignment(Qt::AlignTop);
        return std::pair{w, z};
    };

    auto [erste, ersteZeile] = zeile(form);
    datum_ = textfeld(QStringLiteral("datum"), Eingabe::datum, erste);
    datum_->setPlaceholderText(tr_(T::jjjjMmTt));
    auto* datumFeld = new Feld(tr_(T::datum), tr_(T::dasDatumDesSchreibens), datum_, erste);
    datumFeld->setFixedWidth(132);
    ersteZeile->addWidget(datumFeld, 0, Qt::AlignTop);
    gegenueber_ = textfeld(QStringLiteral("gegenueber"), Eingabe::gegenueber, erste);
    ersteZeile->addWidget(new Feld(tr_(T::gegenueber), tr_(T::dieAndereSeiteAlso), gegenueber_, erste), 1,
                          Qt::AlignTop);
    fSpalte->addWidget(erste);

    titel_ = textfeld(QStringLiteral("titel"), Eingabe::titel, form);
    fSpalte->addWidget(new Feld(tr_(T::titelDesSchreibens), tr_(T::worumEsGehtIn), titel_, form));

    auto [dritte, dritteZeile] = zeile(form);
    zweig_ = auswahl(QStringLiteral("zweig"), Eingabe::zweig, dritte);
    dritteZeile->addWidget(new Feld(tr_(T::zweig), tr_(T::obersteEbeneBestimmtRubriken), zweig_, dritte), 1,
                           Qt::AlignTop);
    ablage_ = auswahl(QStringLiteral("ablage"), Eingabe::ablage, dritte);
    dritteZeile->addWidget(new Feld(tr_(T::ablage), tr_(T::jahresablageFuerLaufendeVorgaenge), ablage_, dritte), 1,
                           Qt::AlignTop);
    jahr_ = textfeld(QStringLiteral("jahr"), Eingabe::jahr, dritte);
    jahrFeld_ = new Feld(tr_(T::jahr), tr_(T::ziehtSichSelbstAus), jahr_, dritte);
    jahrFeld_->setObjectName(QStringLiteral("jahrFeld"));
    jahrFeld_->setFixedWidth(80);
    dritteZeile->addWidget(jahrFeld_, 0, Qt::AlignTop);
    fSpalte->addWidget(dritte);

    rubrik_ = auswahl(QStringLiteral("rubrik"), Eingabe::rubrik, form);
    fSpalte->addWidget(new Feld(tr_(T::rubrik), tr_(T::derEigentlicheZielordnerEs), rubrik_, form));
    return form;
}

void PruefAnsicht::auffrischenPlanen()
{
    // Only requests the refresh; auffrischung_ calls auffrischen() later. Edits skip this way and
    // refresh directly, because they change nothing but the working copy, which the Zustand does
    // not announce.
    auffrischung_->vormerken();
}

void PruefAnsicht::eingeben(Eingabe feld, const QString& wert)
{
    if (!entwurf_)
        return;
    // Works on the copy alone. The refresh that follows is a full one, since a single field can
    // change the name, the target path and the entries of other choices. It keeps the edit as long
    // as the current document still equals gesehen_.
    Pruefregeln::setzen(*entwurf_, feld, wert, profil());
    auffrischen();
}

void PruefAnsicht::altenOrtBehalten()
{
    const std::optional<Dokument>& dok = z_.aktuelles();
    if (!entwurf_ || !dok)
        return;
    // The old folder is taken from the current document, so earlier edits of the form do not
    // affect it. If the profile cannot split it into a place, the working copy stays as it is.
    if (const std::optional<Profil::Zerlegung> ort = profil().zerlegen(dok->altOrdner)) {
        Pruefregeln::altenOrtUebernehmen(*entwurf_, *ort);
        auffrischen();
    }
}

void PruefAnsicht::annehmen()
{
    if (!z_.aktuelles() || !entwurf_)
        return;
    // Must come before uebernehmen(), which takes no argument and so can learn of the edits only
    // from the Zustand.
    z_.setAktuelles(entwurf_);
    z_.uebernehmen();
}

void PruefAnsicht::auffrischen()
{
    // The working copy follows the current document only when that really
    // changed since the last look; equal publications keep the edits.
    if (z_.aktuelles() != gesehen_) {
        // With -1 standing for no document, going from id 7 to the empty state compares -1 with 7
        // and counts as another document. Changed fields under the same id compare 7 with 7, and
        // focus and scroll position stay. The comparison has to come before gesehen_ is
        // overwritten.
        const auto id = [](const std::optional<Dokument>& d) { return d ? d->id : -1; };
        const bool anderes = id(z_.aktuelles()) != id(gesehen_);
        gesehen_ = z_.aktuelles();
        entwurf_ = gesehen_;
        // Another document: the keys act at once, not in a field, and the
        // page starts at its top. A failed accept keeps the same document,
        // and the field keeps the focus.
        if (QWidget* fokus = QApplication::focusWidget(); anderes && fokus && isAncestorOf(fokus))
            setFocus(Qt::OtherFocusReason);
        if (anderes) {
            inhalt_->verticalScrollBar()->setValue(0);
            inhalt_->horizontalScrollBar()->setValue(0);
        }
    }

    const bool zeigen = z_.aktuelles().has_value() && entwurf_.has_value();
    leer_->setVisible(!zeigen);
    inhalt_->setVisible(zeigen);
    // Placed before the early return so that the empty state switches the shortcuts off as well.
    tastenSchalten();
    if (!zeigen) {
        const qint64 neu = z_.zaehlwerk().neu;
        // A database error takes precedence over the count. Without one, neu = 0 gives
        // allesEinsortiert, and neu = 3 gives the text about the running pass with 3 filled in.
        const QString text = !z_.dbFehler().isEmpty()
            ? Text::fuellen(tr_(T::datenbankNichtZuOeffnen), {z_.dbFehler()})
            : neu < 1 ? tr_(T::allesEinsortiert)
                      : Text::fuellen(tr_(T::derDurchgangLaeuftNoch, T::derDurchgangLaeuftNochEins, neu),
                                      {QString::number(neu)});
        if (leer_->textfeld())
            leer_->textfeld()->setText(text);
        return;
    }

    // Both optionals are set from here on. The old name, the hints and the confidence come from
    // dok and do not react to edits; the new name, the target path and the form come from entwurf
    // and follow each one.
    const Dokument& dok = *z_.aktuelles();
    const Dokument& entwurf = *entwurf_;
    const Profil p = profil();
    const std::optional<Ablagewerk> werk = z_.werk();

    bisherName_->setText(dok.dateiname);
    bisherOrdner_->setText(dok.altOrdner.isEmpty() ? tr_(T::imHerkunftsordner) : dok.altOrdner);

    // Hints, from the current document.
    Hinweislage lage{dok, std::nullopt, std::nullopt, z_.partnerZeigen()};
    // If the archive is not available, partner stays empty and the hint on the similar document is
    // hidden, even though aehnlichZu is set.
    if (dok.aehnlichZu && werk)
        lage.partner = werk->dokument(*dok.aehnlichZu);
    if (dok.ortQuelle == u"umsortierung")
        lage.alterOrt = p.zerlegen(dok.altOrdner);
    for (const Hinweis& h : hinweise_) {
        const bool gilt = h.gilt(lage);
        h.block->setVisible(gilt);
        if (!gilt)
            continue;
        if (h.textFuer)
            h.block->setText(h.textFuer(lage));
        // A row with aktionstitelFuer also needs a title in aktion, as hinweis3 has, because the
        // block's action is used here without a check.
        if (h.aktionstitelFuer) {
            const QString titel = knopftext(h.aktionstitelFuer(lage));
            if (h.block->aktion()->text() != titel)
                h.block->aktion()->setText(titel);
        }
    }

    // New name and target path, from the working copy: the name as filing
    // will give it, numbered where its folder already holds it (a few
    // lookups in that one folder and the index of the paths).
    QString name, pfad;
    bool nummeriert = false;
    if (werk) {
        name = werk->dateiname(entwurf);
        // Without a target root the plain name is still shown, but the path stays empty and the
        // number hint hidden. Without an archive the name is empty too.
        if (!p.zielWurzel.isEmpty()) {
            const QString ordner = werk->zielordner(entwurf.zweig, entwurf.ablage, entwurf.rubrik, entwurf.jahr);
            pfad = Pruefregeln::zielpfadText(ordner, p.zielWurzel);
            const Ablagewerk::Ablageort ort = werk->ablageort(entwurf, ordner, name);
            // Taken from the resolved path and not from dateiname(), so that a number added
            // because the name is taken shows up in the preview.
            name = Dateien::letzterTeil(ort.pfad);
            nummeriert = ort.nummeriert;
        }
    }
    neuerName_->setText(name);
    zielpfad_->setText(pfad);
    nummer_->setVisible(nummeriert);

    formularAuffrischen(p);

    sicherheit_->setText(
        Text::fuellen(tr_(T::sicherheitProzent), {QString::number(Pruefregeln::prozent(dok.konfidenz))}));
    // The bar takes the share itself, from 0 to 1, while the label above shows it as a percentage:
    // 0.87 fills 87 % of the width.
    balken_->setAnteil(dok.konfidenz);

    const QString annehmen = knopftext(tr_(p.kopieren ? T::uebernehmenUndKopieren : T::uebernehmenUndWeiter));
    // Set only on a change, since the refresh runs after every typed character and setText() would
    // ask for a new layout each time. The local annehmen hides the method of that name in this
    // scope.
    if (uebernehmen_->text() != annehmen)
        uebernehmen_->setText(annehmen);
    uebernehmen_->setToolTip(tr_(p.kopieren ? T::legtEineKopieAm : T::benenntUmUndVerschiebt));
    dublette_->setToolTip(tr_(p.kopieren ? T::behandeltDasDokumentAls : T::verschiebtDasDokumentIn));

    // This is the notice of the Zustand, independent of the rows in hinweise_; an empty one hides
    // the line.
    notiz_->setVisible(!z_.hinweis().isEmpty());
    if (notiz_->text() != z_.hinweis())
        notiz_->setzen(false, z_.hinweis());
}

void PruefAnsicht::formularAuffrischen(const Profil& p)
{
    // Requires a working copy. auffrischen() calls this only after its early return for the empty
    // state.
    const Dokument& e = *entwurf_;
    teile::setzen(datum_, e.datum);
    teile::setzen(gegenueber_, e.gegenueber);
    teile::setzen(titel_, e.titel);
    teile::setzen(jahr_, e.jahr);
    // The order follows the dependency: the entries of ablage_ depend on the branch, those of
    // rubrik_ on branch and ablage. A new branch can therefore replace both lists below it, and a
    // value missing from the new list shows as no selection.
    auswahlSetzen(zweig_, Pruefregeln::zweigEintraege(p), e.zweig);
    auswahlSetzen(ablage_, Pruefregeln::ablageEintraege(p, e.zweig), e.ablage);
    auswahlSetzen(rubrik_, Pruefregeln::rubrikEintraege(p, e.zweig, e.ablage, tr_(T::ohneRubrik)), e.rubrik);
    // Hides the whole Feld with its caption, not just the input. The year in the working copy is
    // left unchanged here.
    jahrFeld_->setVisible(Pruefregeln::mitJahr(p, e.zweig, e.ablage));
}
