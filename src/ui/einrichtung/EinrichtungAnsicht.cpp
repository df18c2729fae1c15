/*
 * Builds the setup tab inside a scroll area and keeps its controls in step with the active profile
 * held by Zustand. With a profile it shows the section cards, without one a panel for creating it,
 * and the content is rebuilt when that changes. A control edits a copy of the active profile and
 * hands it to setAktiv(); values return when Zustand reports a change and auffrischen() runs the
 * compare methods. Those methods use widget pointers filled by the builders and cleared in
 * aufbauen(), so a build must come before them. Result messages are members of the view and
 * outlive a rebuild of the widgets.
 */
#include "ui/einrichtung/EinrichtungAnsicht.h"
#include "ui/einrichtung/Darstellung.h"
#include "ui/basis/UnterstuetzungBlock.h"

#include "analysis/Werkzeuge.h"
#include "app/Zustand.h"
#include "archive/Profil.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "archive/Vorlage.h"
#include "ui/einrichtung/Einrichtungsfelder.h"
#include "ui/einrichtung/Einrichtungsregeln.h"
#include "ui/einrichtung/Einrichtungswaechter.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/basis/Plattform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// How long the model name must rest before it is checked.
constexpr int modellRuhezeit = 700;

// The model server's download page.
const QString ollamaSeite = QStringLiteral("https://ollama.com/download");

// A folder warning row shows its text, and only while there is one.
void ordnerWarnungSetzen(Zustandszeile* zeile, const QString& text)
{
    // Empty text stands for "no warning". It is set as well, so a hidden row keeps no old warning.
    zeile->setzen(false, text);
    zeile->setVisible(!text.isEmpty());
}

} // namespace

// Content comes last, in aufbauen(): it needs the scroll area, and it starts a model check, whose
// change notices should find the connections and the timer in place.
EinrichtungAnsicht::EinrichtungAnsicht(Zustand& zustand, QWidget* eltern)
    : QWidget(eltern), zustand_(zustand), auffrischung_(new Sammelruf(this, [this] { auffrischen(); }))
{
    setObjectName(QStringLiteral("einrichtungAnsicht"));
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    rollen_ = new QScrollArea(this);
    rollen_->setObjectName(QStringLiteral("einrichtungRollen"));
    // The content takes the width of the view instead of keeping its own size hint. Since the
    // horizontal bar is off, rows have to wrap or shrink; whatever stayed wider would be cut off.
    rollen_->setWidgetResizable(true);
    rollen_->setFrameShape(QFrame::NoFrame);
    rollen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    aussen->addWidget(rollen_);
    // Every change notice goes through the Sammelruf, whose callback is auffrischen(). Methods
    // here that change only a message, not the profile, ask for a refresh by the same vormerken().
    connect(&zustand_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);

    // Not per keystroke: the server is asked once the name has rested.
    modellNachpruefen_ = new QTimer(this);
    modellNachpruefen_->setSingleShot(true);
    modellNachpruefen_->setInterval(modellRuhezeit);
    // The profile is read again when the time is up. If "a" was checked and the user types "ab"
    // and goes back to "a" within the 700 ms, the timer still fires, but the names match and the
    // server is not asked.
    connect(modellNachpruefen_, &QTimer::timeout, this, [this] {
        const std::optional<Profil> aktiv = zustand_.aktiv();
        if (!aktiv || aktiv->modell == geprueftesModell_)
            return;
        // The name is noted before asking, so later change notices with the same name do not start
        // the timer again.
        geprueftesModell_ = aktiv->modell;
        zustand_.modellPruefen();
    });
    // start() on a running timer begins the wait anew, so each notice with an unchecked name
    // pushes the check back by the full 700 ms. The creating panel has no model row, hence no
    // check without sections.
    connect(&zustand_, &Zustand::aktivGeaendert, this, [this] {
        const std::optional<Profil> aktiv = zustand_.aktiv();
        if (mitAbschnitten_ && aktiv && aktiv->modell != geprueftesModell_)
            modellNachpruefen_->start();
    });
    aufbauen();
}

// Brings the shown content up to date with the active profile. It works on one copy of the
// profile, so all sections show the same state even if a step should lead to a further change.
void EinrichtungAnsicht::auffrischen()
{
    const std::optional<Profil> aktiv = zustand_.aktiv();
    // The sections are rebuilt only when a profile appears or the last one goes. Switching from
    // one profile to another keeps the widgets and only refills them. After the rebuild nothing is
    // left to do, because aufbauen() calls this method itself.
    if (aktiv.has_value() != mitAbschnitten_) {
        aufbauen();
        return;
    }
    // Without a profile there are no sections, only the creating panel.
    if (!aktiv)
        return;
    voraussetzungenZeigen();
    herkunftAbgleichen(*aktiv);
    ausnahmenAbgleichen(*aktiv);
    benennungAbgleichen(*aktiv);
    zielAbgleichen(*aktiv);
    erkennungAbgleichen(*aktiv);
}

// Replaces the whole content. The order matters: forget the old widgets, take them out, note which
// kind of content is due, build it, fill it with values, then check the model.
void EinrichtungAnsicht::aufbauen()
{
    // These pointers lead into the content that is about to go. They are reset first, so none
    // still points there; the creating panel leaves them empty, and auffrischen() returns before
    // using them when there is no profile.
    voraussetzungen_ = {};
    herkunft_ = {};
    benennung_ = {};
    ziel_ = {};
    erkennung_ = {};
    ausnahmeListe_ = nullptr;
    ausnahmeEingabe_ = nullptr;
    ausnahmeKnopf_ = nullptr;
    ausnahmeZeile_ = nullptr;
    anschriften_ = nullptr;
    // The new list layout starts without rows. Without this reset an unchanged list would count as
    // already shown, and the section would stay empty.
    ausnahmenGezeigt_ = false;
    // takeWidget() hands the old content over without deleting it. It is deleted later, not at
    // once, because the call may come from a signal of one of its own buttons, which must survive
    // until its handler has returned.
    if (QWidget* alt = rollen_->takeWidget())
        alt->deleteLater();

    // Must be set before auffrischen() runs below: with the old value that call would see a
    // mismatch and build again, without end.
    mitAbschnitten_ = zustand_.aktiv().has_value();
    inhalt_ = mitAbschnitten_ ? abschnitte() : leerflaeche();
    // The scroll area takes ownership of the content, which is why the builders can create it
    // without a parent.
    rollen_->setWidget(inhalt_);
    auffrischen();

    // Noting the name keeps the timer quiet until the model name differs from the one checked
    // here.
    if (mitAbschnitten_) {
        // The sections have come into view: check the model once for them.
        geprueftesModell_ = zustand_.aktiv()->modell;
        zustand_.modellPruefen();
    }
}

// The panel shown while there is no profile. Its button only asks Zustand for a new one; the
// change to the sections is made by auffrischen() once it finds a profile.
QWidget* EinrichtungAnsicht::leerflaeche()
{
    auto* flaeche = new QWidget;
    flaeche->setObjectName(QStringLiteral("keinProfil"));
    flaeche->setMinimumHeight(320);
    auto* spalte = new QVBoxLayout(flaeche);
    spalte->setSpacing(12);
    // This stretch and the one at the end share the spare height, which keeps title and button in
    // the middle.
    spalte->addStretch();
    auto* titel = new QLabel(tr_(T::nochKeinProfilAngelegt), flaeche);
    titel->setTextFormat(Qt::PlainText);
    titel->setFont(Schrift::titel());
    titel->setAlignment(Qt::AlignCenter);
    spalte->addWidget(titel, 0, Qt::AlignHCenter);
    auto* anlegen = new QPushButton(knopftext(tr_(T::profilAnlegen)), flaeche);
    anlegen->setObjectName(QStringLiteral("profilAnlegen"));
    anlegen->setToolTip(tr_(T::legtEinenNeuenSatz));
    hervorheben(anlegen);
    connect(anlegen, &QPushButton::clicked, this, [this] { zustand_.neuesProfil(); });
    spalte->addWidget(anlegen, 0, Qt::AlignHCenter);
    spalte->addStretch();
    return flaeche;
}

// Builds the cards from top to bottom without filling in the profile's values; that is left to the
// compare methods, which aufbauen() starts through auffrischen() once the content is in place.
QWidget* EinrichtungAnsicht::abschnitte()
{
    QVBoxLayout* spalte = nullptr;
    QWidget* w = teile::spaltenflaeche(16, &spalte);
    w->setObjectName(QStringLiteral("abschnitte"));
    spalte->setContentsMargins(24, 24, 24, 24);

    // The watchers live and die with the sections; their first values are
    // those found now.
    new Einrichtungswaechter(zustand_, w);

    // Wraps a section's content in a card and gives the card its object name. The builder is
    // evaluated before the lambda is entered, so a section's pointers are set by the time its card
    // is made.
    auto karte = [&](const QString& titel, const QString& erklaerung, QWidget* inhalt, const QString& name) {
        auto* k = new Abschnitt(titel, erklaerung, inhalt, w);
        k->setObjectName(name);
        spalte->addWidget(k);
    };
    karte(tr_(T::voraussetzungen), tr_(T::allesLaeuftAufDiesem), voraussetzungen(), QStringLiteral("voraussetzungen"));
    karte(tr_(T::herkunft), tr_(T::woherDieEingescanntenPdf), herkunft(), QStringLiteral("herkunft"));
    karte(tr_(T::benennung), tr_(T::nachWelchemMusterDie), benennung(), QStringLiteral("benennung"));
    karte(tr_(T::ziel), tr_(T::wohinEinsortiertWirdUnd), ziel(), QStringLiteral("ziel"));
    spalte->addWidget(erkennung());

    // The user's own settings and the support section, built in units of
    // their own.
    spalte->addWidget(darstellungAbschnitt(zustand_, w));
    spalte->addWidget(spracheAbschnitt(zustand_, w));
    spalte->addWidget(aktualisierungAbschnitt(zustand_, w));
    spalte->addWidget(unterstuetzungAbschnitt(zustand_, w));

    // Takes up the spare height in a tall window, so the cards keep together at the top.
    spalte->addStretch();
    return w;
}

// The common way to write a single setting: copy the active profile, let the callback change the
// copy, hand it back. Nothing takes effect before setAktiv(), and without a profile the change is
// dropped. The callback runs before this method returns, so callers may capture their locals by
// reference. It does not call sichern(); callers that want that do it themselves.
void EinrichtungAnsicht::aendern(const std::function<void(Profil&)>& aenderung)
{
    std::optional<Profil> profil = zustand_.aktiv();
    if (!profil)
        return;
    aenderung(*profil);
    zustand_.setAktiv(profil);
}

// Makes a line edit bound to one text member of the profile, given as a pointer to member. The
// write hangs on textEdited, which Qt sends for user input but not for setText(), so filling the
// field in a refresh does not write back to the profile. The field has no parent yet; the caller
// places it in a labelled field.
QLineEdit* EinrichtungAnsicht::textfeld(QString Profil::*feld, const QString& name)
{
    auto* f = new QLineEdit;
    f->setObjectName(name);
    // The member pointer is captured, not a profile, so the edit goes to whichever profile is
    // active at that moment.
    connect(f, &QLineEdit::textEdited, this, [this, feld](const QString& text) {
        aendern([&](Profil& p) { p.*feld = text; });
    });
    return f;
}

// ---------------------------------------------------------------------------
// Prerequisites

QWidget* EinrichtungAnsicht::voraussetzungen()
{
    // Makes the rows without text or state; both come from voraussetzungenZeigen(). The model's
    // row and buttons share a block of their own, with closer spacing than between the tools and
    // the model.
    QVBoxLayout* spalte = nullptr;
    QWidget* w = teile::spaltenflaeche(16, &spalte);

    auto* werkzeuge = new Zustandszeile(true, QString(), QStringLiteral("checkmark.circle"),
                                        QStringLiteral("exclamationmark.triangle"), w);
    werkzeuge->setObjectName(QStringLiteral("werkzeugZeile"));
    werkzeuge->setToolTip(tr_(T::pdftotextPdftoppmUndTesseract));
    spalte->addWidget(werkzeuge);

    QVBoxLayout* modellSpalte = nullptr;
    QWidget* modellBlock = teile::spaltenflaeche(8, &modellSpalte);
    auto* modell = new Zustandszeile(true, QString(), QStringLiteral("checkmark.circle"),
                                     QStringLiteral("exclamationmark.triangle"), modellBlock);
    modell->setObjectName(QStringLiteral("modellZeile"));
    modell->setToolTip(tr_(T::dasSprachmodellLiestDie));
    modellSpalte->addWidget(modell);

    // The three buttons sit in a widget of their own so that they can be shown and hidden with a
    // single call.
    auto* knoepfe = new QWidget(modellBlock);
    knoepfe->setObjectName(QStringLiteral("modellKnoepfe"));
    auto* knopfReihe = new Fliesslayout(knoepfe, 8);
    auto* laden = new QPushButton(knopftext(tr_(T::modellLaden)), knoepfe);
    laden->setObjectName(QStringLiteral("modellLaden"));
    laden->setToolTip(tr_(T::laedtDasEingestellteModell));
    connect(laden, &QPushButton::clicked, this, [this] { zustand_.modellLaden(); });
    auto* seite = new Verweisknopf(knopftext(tr_(T::ollamaHerunterladen)), knoepfe);
    seite->setFont(Schrift::text());
    seite->setObjectName(QStringLiteral("ollamaHerunterladen"));
    seite->setToolTip(tr_(T::oeffnetDieInternetseiteDer));
    connect(seite, &QPushButton::clicked, this, [] { Plattform::oeffnen(QUrl(ollamaSeite)); });
    auto* pruefen = new QPushButton(knopftext(tr_(T::erneutPruefen)), knoepfe);
    pruefen->setObjectName(QStringLiteral("erneutPruefen"));
    pruefen->setToolTip(tr_(T::prueftNochEinmalOb));
    connect(pruefen, &QPushButton::clicked, this, [this] { zustand_.modellPruefen(); });
    knopfReihe->addWidget(laden);
    knopfReihe->addWidget(seite);
    knopfReihe->addWidget(pruefen);
    modellSpalte->addWidget(knoepfe);
    spalte->addWidget(modellBlock);

    // The values are assigned by position. The first two have the same type, so the compiler would
    // not notice if they were swapped.
    voraussetzungen_ = {werkzeuge, modell, knoepfe};
    return w;
}

// Symbol and text of the model row come from two sources: the state from modellBereit(), the words
// from modellMeldung(). Only an empty message gives way to the text for a ready model, so a
// message shows even while the model is ready.
void EinrichtungAnsicht::voraussetzungenZeigen()
{
    const Voraussetzungsteile& v = voraussetzungen_;
    // The tools are looked up afresh at every refresh.
    const QStringList fehlende = Werkzeuge::fehlende();
    // Several missing tools are joined into one line, separated by a comma and a space, after the
    // translated lead text.
    v.werkzeuge->setzen(fehlende.isEmpty(), fehlende.isEmpty()
                                                ? tr_(T::texterkennungUndPdfWerkzeuge)
                                                : tr_(T::inDerAppFehlen) + fehlende.join(QStringLiteral(", ")));
    const QString meldung = zustand_.modellMeldung();
    v.modell->setzen(zustand_.modellBereit(), meldung.isEmpty() ? tr_(T::sprachmodellEinsatzbereit) : meldung);
    // The buttons for getting or checking the model are of use only while it is not ready.
    v.knoepfe->setVisible(!zustand_.modellBereit());
}

// ---------------------------------------------------------------------------
// Source and exclusions

QWidget* EinrichtungAnsicht::herkunft()
{
    QVBoxLayout* spalte = nullptr;
    QWidget* w = teile::spaltenflaeche(16, &spalte);

    // The row gets functions instead of a folder: one to choose, one to read, one to write and one
    // that saves. Each looks up the active profile when called, so the row still works after a
    // switch to another profile, which does not rebuild it.
    auto* quelle = new Ordnerzeile(
        tr_(T::ordnerMitDenScans), tr_(T::dieserOrdnerWirdGelesen), tr_(T::ordnerMitDenEingescannten),
        &Zustand::ordnerWaehlen,
        [this] { return zustand_.aktiv() ? zustand_.aktiv()->quelle : QString(); },
        [this](const QString& pfad) { aendern([&](Profil& p) { p.quelle = pfad; }); },
        [this] { zustand_.sichern(); }, w);
    quelle->setObjectName(QStringLiteral("quelle"));
    herkunft_.quelle = quelle;
    spalte->addWidget(quelle);
    herkunft_.warnung = ordnerWarnzeile(QStringLiteral("quelleMeldung"));
    spalte->addWidget(herkunft_.warnung);

    auto* unterordner = new Umbruchkasten(knopftext(tr_(T::unterordnerMitDurchsuchen)), w);
    unterordner->setObjectName(QStringLiteral("mitUnterordnern"));
    unterordner->setToolTip(tr_(T::ausNurDieDateien));
    // clicked comes from the user's action and not from setChecked(), so setting the box in a
    // refresh does not write to the profile.
    connect(unterordner, &QCheckBox::clicked, this,
            [this](bool an) { aendern([&](Profil& p) { p.mitUnterordnern = an; }); });
    herkunft_.unterordner = unterordner;
    spalte->addWidget(unterordner);

    spalte->addWidget(ausnahmen());
    return w;
}

// Fills the source section except for the exclusions, which have a compare step of their own.
void EinrichtungAnsicht::herkunftAbgleichen(const Profil& p)
{
    const Herkunftsteile& h = herkunft_;
    h.quelle->auffrischen();
    ordnerWarnungSetzen(h.warnung, ordnerWarnung(p).herkunft);
    // setChecked() sends toggled when the state changes. The blocker keeps the box silent towards
    // its listeners until the method ends.
    const QSignalBlocker sperre(h.unterordner);
    h.unterordner->setChecked(p.mitUnterordnern);
}

// Keeps the last result for the pair of source and target. A refresh asks for it several times, in
// the source and in the target section, but it is worked out only when one of the two paths
// differs from before. The returned reference leads to the member, so its content changes with the
// next call for another pair.
const Einrichtung::Ordnerwarnung& EinrichtungAnsicht::ordnerWarnung(const Profil& p)
{
    const std::pair<QString, QString> ordner{p.quelle, p.zielWurzel};
    if (gewarntFuer_ != ordner) {
        gewarntFuer_ = ordner;
        ordnerWarnung_ = Einrichtung::ordnerWarnung(p.quelle, p.zielWurzel);
    }
    return ordnerWarnung_;
}

// Builds the frame of the exclusions: an empty list, the entry row and a message row. The entries
// themselves are added by ausnahmeListeZeigen().
QWidget* EinrichtungAnsicht::ausnahmen()
{
    QVBoxLayout* spalte = nullptr;
    QWidget* inhalt = teile::spaltenflaeche(6, &spalte);

    auto* liste = new QWidget(inhalt);
    liste->setObjectName(QStringLiteral("ausnahmeListe"));
    ausnahmeListe_ = new QVBoxLayout(liste);
    ausnahmeListe_->setContentsMargins(0, 0, 0, 0);
    ausnahmeListe_->setSpacing(6);
    spalte->addWidget(liste);

    auto* eingabeZeile = new QWidget(inhalt);
    QHBoxLayout* r = teile::zeile(eingabeZeile, 6);
    ausnahmeEingabe_ = new QLineEdit(eingabeZeile);
    ausnahmeEingabe_->setObjectName(QStringLiteral("ausnahmeEingabe"));
    ausnahmeEingabe_->setPlaceholderText(tr_(T::nameOderPfadEtwa));
    ausnahmeEingabe_->setToolTip(tr_(T::einNameTrifftAlle));
    ausnahmeKnopf_ = new QPushButton(knopftext(tr_(T::hinzufuegen)), eingabeZeile);
    ausnahmeKnopf_->setObjectName(QStringLiteral("ausnahmeHinzufuegen"));
    ausnahmeKnopf_->setToolTip(tr_(T::uebernimmtDenEingetipptenEintrag));
    // The field starts empty and textChanged is not sent for that, so the first state has to be
    // set by hand.
    ausnahmeKnopf_->setEnabled(false);
    auto* ordner = symbolknopf(QStringLiteral("folder.badge.minus"), tr_(T::ordnerImFinderAussuchen), eingabeZeile);
    ordner->setObjectName(QStringLiteral("ausnahmeOrdner"));
    r->addWidget(ausnahmeEingabe_, 1);
    r->addWidget(ausnahmeKnopf_);
    r->addWidget(ordner);
    spalte->addWidget(eingabeZeile);

    // textChanged, unlike textEdited, also follows clear() and setText(). The button is therefore
    // judged again when ausnahmeHinzufuegen() empties the field.
    connect(ausnahmeEingabe_, &QLineEdit::textChanged, this, [this](const QString& text) {
        ausnahmeKnopf_->setEnabled(Einrichtung::ausnahmeEingabeVorhanden(text));
    });
    // Return works whether or not the button is enabled. An entry with nothing in it is turned
    // away in ausnahmeHinzufuegen() by the outcome "nichts".
    connect(ausnahmeEingabe_, &QLineEdit::returnPressed, this, &EinrichtungAnsicht::ausnahmeHinzufuegen);
    connect(ausnahmeKnopf_, &QPushButton::clicked, this, &EinrichtungAnsicht::ausnahmeHinzufuegen);
    connect(ordner, &QToolButton::clicked, this, &EinrichtungAnsicht::ordnerAlsAusnahme);

    ausnahmeZeile_ = new Zustandszeile(true, QString(), QStringLiteral("checkmark.circle"),
                                       QStringLiteral("info.circle"), inhalt);
    ausnahmeZeile_->setObjectName(QStringLiteral("ausnahmeMeldung"));
    spalte->addWidget(ausnahmeZeile_);

    return schmalesFeld(tr_(T::ausnahmen), tr_(T::wasUnangetastetBleibenSoll), inhalt, nullptr);
}

// The message belongs to the view, not to the profile: it reports the last attempt and stays until
// another attempt replaces it or an entry is removed.
void EinrichtungAnsicht::ausnahmenAbgleichen(const Profil& p)
{
    ausnahmeListeZeigen(p.ausnahmen);
    ausnahmeZeile_->setVisible(!ausnahmeMeldung_.isEmpty());
    ausnahmeZeile_->setzen(ausnahmeGut_, ausnahmeMeldung_);
}

void EinrichtungAnsicht::ausnahmeListeZeigen(const QStringList& eintraege)
{
    // Rows are made anew only when the list itself changed.
    if (ausnahmenGezeigt_ && eintraege == gezeigteAusnahmen_)
        return;
    // The flag is needed besides the remembered list: an empty list would equal an empty
    // remembered one, and the line saying that nothing is excluded would not appear after a build.
    ausnahmenGezeigt_ = true;
    gezeigteAusnahmen_ = eintraege;
    teile::leeren(ausnahmeListe_);
    QWidget* liste = ausnahmeListe_->parentWidget();
    if (eintraege.isEmpty()) {
        auto* keine = new Umbruchtext(tr_(T::keineAllesImHerkunftsordner), liste);
        keine->setObjectName(QStringLiteral("keineAusnahmen"));
        keine->setFont(Schrift::text());
        keine->setFarbe(Farbe::sekundaer(liste));
        ausnahmeListe_->addWidget(keine);
        return;
    }
    for (int i = 0; i < eintraege.size(); ++i) {
        const QString& eintrag = eintraege.at(i);
        // A slash tells a path from a name: "Archiv/Alt" gets the folder symbol and the tooltip
        // for one exact place, "Archiv" the text symbol and the tooltip for every folder of that
        // name.
        const bool pfad = eintrag.contains(u'/');
        auto* zeile = new QWidget(liste);
        zeile->setObjectName(QStringLiteral("ausnahme"));
        QHBoxLayout* r = teile::zeile(zeile, 6);
        auto* symbol = new QLabel(zeile);
        Symbol::setzen(symbol, pfad ? QStringLiteral("folder") : QStringLiteral("textformat.abc"),
                       Farbe::tertiaer(zeile), Symbol::groesseFuer(Schrift::text()));
        symbol->setObjectName(QStringLiteral("art"));
        symbol->setToolTip(pfad ? tr_(T::genauDieserEineOrt) : tr_(T::jederOrdnerDiesesNamens));
        auto* text = new Kopiertext(zeile);
        text->setText(eintrag);
        text->setObjectName(QStringLiteral("eintrag"));
        text->setFont(Schrift::text());
        auto* weg = symbolknopf(QStringLiteral("minus.circle"), tr_(T::dieseAusnahmeEntfernenDer), zeile);
        weg->setObjectName(QStringLiteral("ausnahmeEntfernen"));
        // The row passes on its position, not its text. When the list changes, all rows are made
        // anew and get new positions.
        connect(weg, &QToolButton::clicked, this, [this, i] { ausnahmeEntfernen(i); });
        r->addWidget(symbol, 0, Qt::AlignTop);
        r->addWidget(text, 1, Qt::AlignTop);
        r->addWidget(weg, 0, Qt::AlignTop);
        ausnahmeListe_->addWidget(zeile);
    }
}

// The position is checked against the profile as it is now, not as it was when the row was made.
// With three entries 0 to 2 are accepted; anything else is ignored.
void EinrichtungAnsicht::ausnahmeEntfernen(int position)
{
    std::optional<Profil> profil = zustand_.aktiv();
    if (!profil || position < 0 || position >= profil->ausnahmen.size())
        return;
    profil->ausnahmen.removeAt(position);
    // The old message spoke of an earlier attempt. Cleared before setAktiv(), it is gone by the
    // time of the refresh that follows.
    ausnahmeMeldung_.clear();
    zustand_.setAktiv(profil);
}

// Takes the text of the entry field, for typed entries as well as for chosen folders.
// Einrichtung::ausnahmeHinzufuegen() judges it and returns the outcome, the message and the new
// list. On "nichts" field and message stay as they are; any other outcome empties the field and
// shows its message.
void EinrichtungAnsicht::ausnahmeHinzufuegen()
{
    const std::optional<Profil> profil = zustand_.aktiv();
    if (!profil)
        return;
    const Einrichtung::Ausnahmeversuch versuch =
        Einrichtung::ausnahmeHinzufuegen(profil->ausnahmen, ausnahmeEingabe_->text());
    if (versuch.art == Einrichtung::Ausnahmeversuch::Art::nichts)
        return;
    // State and message are set before the profile is written, so a refresh caused by that write
    // already shows them.
    ausnahmeGut_ = versuch.gut;
    ausnahmeMeldung_ = versuch.meldung;
    ausnahmeEingabe_->clear();
    // Only an accepted entry changes the profile. In the other cases setAktiv() is not called, so
    // the refresh that shows the message has to be asked for here.
    if (versuch.art == Einrichtung::Ausnahmeversuch::Art::aufgenommen)
        aendern([&](Profil& p) { p.ausnahmen = versuch.liste; });
    else
        auffrischung_->vormerken();
}

void EinrichtungAnsicht::ordnerAlsAusnahme()
{
    const std::optional<Profil> vorher = zustand_.aktiv();
    // Excluded folders lie below the source: the chooser opens there.
    const std::optional<QString> ordner =
        Zustand::ordnerWaehlen(tr_(T::ordnerWaehlenDerAusgelassen), vorher ? vorher->quelle : QString());
    // The profile is read again after the chooser closes, so the rule is worked out for the
    // profile that is active then. Without a chosen folder or a profile nothing changes, not even
    // the message.
    const std::optional<Profil> profil = zustand_.aktiv();
    if (!ordner || !profil)
        return;
    const QString regel = profil->regelFuer(*ordner);
    // An empty rule means there is nothing to enter. herkunftSelbst() supplies the message, and
    // the entry field keeps its text.
    if (regel.isEmpty()) {
        const Einrichtung::Ausnahmeversuch versuch = Einrichtung::herkunftSelbst(profil->ausnahmen);
        ausnahmeGut_ = versuch.gut;
        ausnahmeMeldung_ = versuch.meldung;
        auffrischung_->vormerken();
        return;
    }
    // The chosen folder takes the same way as a typed entry, so the same judgement and messages
    // apply. Text that stood in the field before is replaced.
    ausnahmeEingabe_->setText(regel);
    ausnahmeHinzufuegen();
}

// ---------------------------------------------------------------------------
// Naming and target

QWidget* EinrichtungAnsicht::bausteinleiste(QString Profil::*vorlage, QLineEdit* feld, const QString& name)
{
    // Makes one chip for each Baustein. A click appends its token to the given template; the file
    // name and the target path each have such a bar, told apart by the member pointer and the
    // field.
    auto* leiste = new QWidget;
    leiste->setObjectName(name);
    auto* fluss = new Fliesslayout(leiste, 4);
    for (const Baustein& b : Baustein::alle()) {
        auto* chip = new QPushButton(knopftext(b.anzeige()), leiste);
        chip->setObjectName(QStringLiteral("baustein_") + b.rohwert());
        chip->setToolTip(b.erklaerung());
        // A click on a chip does not take the focus, so the user can go on typing in the template
        // field.
        chip->setFocusPolicy(Qt::NoFocus);
        // The raw value is put in braces: "x" becomes "{x}".
        const QString zeichen = u'{' + b.rohwert() + u'}';
        connect(chip, &QPushButton::clicked, this, [this, vorlage, feld, zeichen] {
            // The token goes to the end of the stored template, wherever the cursor stands: "{x}_"
            // and the chip for "y" give "{x}_{y}".
            aendern([&](Profil& p) { p.*vorlage += zeichen; });
            // The field shows its end, where the chip's token went.
            if (const std::optional<Profil> p = zustand_.aktiv()) {
                // The field is set here without waiting for the refresh, because end() has to act
                // on the new text. With false it moves the cursor without selecting anything.
                teile::setzen(feld, (*p).*vorlage);
                feld->end(false);
            }
        });
        fluss->addWidget(chip);
    }
    return leiste;
}

QWidget* EinrichtungAnsicht::benennung()
{
    QVBoxLayout* spalte = nullptr;
    QWidget* w = teile::spaltenflaeche(16, &spalte);
    // The field has to exist before the chip bar, which keeps a pointer to it for its clicks.
    benennung_.vorlage = textfeld(&Profil::namensVorlage, QStringLiteral("namensVorlage"));
    spalte->addWidget(schmalesFeld(tr_(T::vorlageFuerDenDateinamen), tr_(T::bausteineInGeschweiftenKlammern),
                                  benennung_.vorlage, w));
    spalte->addWidget(bausteinleiste(&Profil::namensVorlage, benennung_.vorlage, QStringLiteral("namensBausteine")));
    return w;
}

void EinrichtungAnsicht::benennungAbgleichen(const Profil& p)
{
    teile::setzen(benennung_.vorlage, p.namensVorlage);
}

// A warning row for the source or the target folder. It is hidden explicitly, so it does not
// appear along with its parent; ordnerWarnungSetzen() shows it once there is a text.
Zustandszeile* EinrichtungAnsicht::ordnerWarnzeile(const QString& name)
{
    auto* zeile = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                                    QStringLiteral("exclamationmark.triangle"));
    zeile->setObjectName(name);
    zeile->hide();
    return zeile;
}

QWidget* EinrichtungAnsicht::ziel()
{
    QVBoxLayout* spalte = nullptr;
    QWidget* w = teile::spaltenflaeche(16, &spalte);

    // Built like the row for the source folder, with lambdas that look up the active profile on
    // each call. It differs in the last one, which does more than save.
    auto* wurzel = new Ordnerzeile(
        tr_(T::wurzelDerAblage), tr_(T::obersterOrdnerDerAblage), tr_(T::ordnerWaehlenInDen),
        &Zustand::ordnerWaehlen,
        [this] { return zustand_.aktiv() ? zustand_.aktiv()->zielWurzel : QString(); },
        [this](const QString& pfad) { aendern([&](Profil& p) { p.zielWurzel = pfad; }); },
        [this] {
            zustand_.sichern();
            // The default protocol folder lies below the target root.
            zustand_.protokolleListen();
        },
        w);
    wurzel->setObjectName(QStringLiteral("zielWurzel"));
    ziel_.wurzel = wurzel;
    spalte->addWidget(wurzel);
    ziel_.warnung = ordnerWarnzeile(QStringLiteral("zielMeldung"));
    spalte->addWidget(ziel_.warnung);

    auto* struktur = new QWidget(w);
    auto* r = new Fliesslayout(struktur, 12);
    auto* einlesen = new QPushButton(knopftext(tr_(T::strukturEinlesen)), struktur);
    einlesen->setObjectName(QStringLiteral("strukturEinlesen"));
    einlesen->setToolTip(tr_(T::liestDieVorhandenenOrdner));
    connect(einlesen, &QPushButton::clicked, this, &EinrichtungAnsicht::strukturEinlesen);
    auto* zusammenfassung = new QLabel(struktur);
    zusammenfassung->setObjectName(QStringLiteral("strukturText"));
    zusammenfassung->setTextFormat(Qt::PlainText);
    zusammenfassung->setFont(Schrift::text());
    Farbe::textfarbe(zusammenfassung, Farbe::sekundaer(struktur));
    r->addWidget(einlesen);
    r->addWidget(zusammenfassung);
    spalte->addWidget(struktur);

    auto* meldung = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                                      QStringLiteral("exclamationmark.triangle"), w);
    meldung->setObjectName(QStringLiteral("strukturMeldung"));
    spalte->addWidget(meldung);

    ziel_.einlesen = einlesen;
    ziel_.zusammenfassung = zusammenfassung;
    ziel_.meldung = meldung;

    ziel_.vorlage = textfeld(&Profil::pfadVorlage, QStringLiteral("pfadVorlage"));
    spalte->addWidget(schmalesFeld(tr_(T::vorlageFuerDenZielpfad), tr_(T::ordnerebenenDurchSchraegstrichGetrennt),
                                  ziel_.vorlage, w));
    spalte->addWidget(bausteinleiste(&Profil::pfadVorlage, ziel_.vorlage, QStringLiteral("pfadBausteine")));

    auto* ordner = new QWidget(w);
    auto* zweiFelder = new Feldreihe(ordner, 12);
    ziel_.auffangOrdner = textfeld(&Profil::auffangOrdner, QStringLiteral("auffangOrdner"));
    ziel_.dublettenOrdner = textfeld(&Profil::dublettenOrdner, QStringLiteral("dublettenOrdner"));
    zweiFelder->feldHinzufuegen(
        schmalesFeld(tr_(T::auffangordner), tr_(T::hierhinGehtAllesDessen), ziel_.auffangOrdner, ordner), 1);
    zweiFelder->feldHinzufuegen(schmalesFeld(tr_(T::ordnerFuerDubletten), tr_(T::hierhinWandernErkannteDoppelstuecke),
                                             ziel_.dublettenOrdner, ordner),
                                1);
    spalte->addWidget(ordner);

    // A folder name that would lead out of the target root is not used.
    auto* ordnerMeldung = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                                            QStringLiteral("exclamationmark.triangle"), w);
    ordnerMeldung->setObjectName(QStringLiteral("ordnerMeldung"));
    spalte->addWidget(ordnerMeldung);
    ziel_.ordnerMeldung = ordnerMeldung;
    return w;
}

// Fills the target section and derives from the profile whether the structure can be read and
// which folder names need a warning.
void EinrichtungAnsicht::zielAbgleichen(const Profil& p)
{
    const Zielteile& z = ziel_;
    z.wurzel->auffrischen();
    ordnerWarnungSetzen(z.warnung, ordnerWarnung(p).ziel);

    // Reading needs a target root that is set and not judged unsuitable. strukturEinlesen() tests
    // the same again before it starts.
    z.einlesen->setEnabled(!p.zielWurzel.isEmpty() && !ordnerWarnung(p).zielUngeeignet);
    const QString text = Einrichtung::strukturText(p);
    if (z.zusammenfassung->text() != text)
        z.zusammenfassung->setText(text);
    // The message is empty until a reading has finished, and the row stays hidden until then.
    z.meldung->setVisible(!strukturMeldung_.isEmpty());
    // The symbol follows the branches now, not the message.
    z.meldung->setzen(!p.zweige.isEmpty(), strukturMeldung_);

    teile::setzen(z.vorlage, p.pfadVorlage);
    teile::setzen(z.auffangOrdner, p.auffangOrdner);
    teile::setzen(z.dublettenOrdner, p.dublettenOrdner);

    QStringList teile;
    // Adds one line for each name that innenName() turns down, naming both the entered folder and
    // the one used in its place.
    const auto pruefen = [&teile](const QString& name, const QString& statt) {
        if (!Profil::innenName(name))
            teile.push_back(Text::fuellen(tr_(T::ordnernameBleibtNichtImZielordner), {name, statt}));
    };
    pruefen(p.auffangOrdner, p.auffangName());
    pruefen(p.dublettenOrdner, p.dublettenName());
    // The protocol folder may be empty or an absolute path; neither is tested. "/Ablage/P" is
    // passed over, while a relative entry such as "../P" goes through innenName() like the other
    // two folders.
    if (!p.protokollOrdner.isEmpty() && !QDir::isAbsolutePath(p.protokollOrdner))
        pruefen(p.protokollOrdner, QStringLiteral("_Protokolle"));
    // All complaints share one row, each on its own line. Without any, the row is hidden and its
    // old text does not matter.
    z.ordnerMeldung->setVisible(!teile.isEmpty());
    if (!teile.isEmpty())
        z.ordnerMeldung->setzen(false, teile.join(QLatin1Char('\n')));
}

// Reads the folders below the target root into the profile's branches. It returns at once;
// branches and message arrive later, if the result still fits.
void EinrichtungAnsicht::strukturEinlesen()
{
    const std::optional<Profil> profil = zustand_.aktiv();
    if (!profil || profil->zielWurzel.isEmpty() || ordnerWarnung(*profil).zielUngeeignet)
        return;
    // The tree is walked in the background; the result is taken only while
    // the same profile with the same root is active and no later reading
    // was started.
    const quint64 nummer = ++strukturLesung_;
    // The worker gets copies of the id and the root and does not touch the view or Zustand. The
    // QPointer is only passed along and is first tested back in the main thread, where the view
    // lives and may have been deleted meanwhile.
    QThreadPool::globalInstance()->start(
        [selbst = QPointer<EinrichtungAnsicht>(this), nummer, id = profil->id, wurzel = profil->zielWurzel] {
            QList<Zweig> zweige = Profil::struktureinlesen(wurzel, 2);
            // The result is queued to the application object, which lives in the main thread and
            // does not depend on the view. Profile and widgets are therefore touched there only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [selbst, nummer, id, wurzel, zweige = std::move(zweige)] {
                    // The pointer is tested before the number is read through it. If reading 1 is
                    // still running when reading 2 starts, strukturLesung_ is 2 and the result of
                    // 1 is dropped, whichever finishes first.
                    if (!selbst || nummer != selbst->strukturLesung_)
                        return;
                    // The profile is fetched anew instead of using the one from the start, so
                    // edits made during the reading are kept and only the branches are replaced.
                    std::optional<Profil> jetzt = selbst->zustand_.aktiv();
                    if (!jetzt || jetzt->id != id || jetzt->zielWurzel != wurzel)
                        return;
                    // An empty result is taken over too: it removes earlier branches, and the
                    // message then says that nothing was found.
                    jetzt->zweige = zweige;
                    const bool gefunden = !zweige.isEmpty();
                    // First the new branches become part of the active profile, then it is saved;
                    // the other way round the save would come too early for them.
                    selbst->zustand_.setAktiv(jetzt);
                    selbst->zustand_.sichern();
                    selbst->strukturMeldung_ = gefunden ? tr_(T::strukturUebernommen) : tr_(T::imZielordnerWurdeKeine);
                    // The message is set after setAktiv(), so a refresh is asked for once more to
                    // make it visible.
                    selbst->auffrischung_->vormerken();
                },
                Qt::QueuedConnection);
        });
}

// ---------------------------------------------------------------------------
// Recognition and models

QWidget* EinrichtungAnsicht::erkennung()
{
    // Builds the recognition section and returns it as a finished card, unlike the other section
    // builders of this class, whose content is wrapped in abschnitte().
    QVBoxLayout* spalte = nullptr;
    QWidget* inhalt = teile::spaltenflaeche(16, &spalte);

    auto* eigentuemer = new Wachsfeld(inhalt);
    eigentuemer->setObjectName(QStringLiteral("eigentuemer"));
    connect(eigentuemer, &Wachsfeld::bearbeitet, this, [this, eigentuemer] {
        const QString text = eigentuemer->toPlainText();
        aendern([&](Profil& p) { p.eigentuemer = text; });
    });
    erkennung_.eigentuemer = eigentuemer;
    spalte->addWidget(schmalesFeld(tr_(T::werBistDuKurz), tr_(T::hilftDemModellZu), eigentuemer, inhalt));

    // Where the row is too narrow for the labels, the language goes below the models.
    auto* modelle = new QWidget(inhalt);
    auto* r = new Feldreihe(modelle, 12);
    // Typing here writes the name to the profile at once; the check of the model waits for the
    // timer set up in the constructor.
    erkennung_.modell = textfeld(&Profil::modell, QStringLiteral("modell"));
    erkennung_.modellGross = textfeld(&Profil::modellGross, QStringLiteral("modellGross"));
    erkennung_.ocrSprache = textfeld(&Profil::ocrSprache, QStringLiteral("ocrSprache"));
    r->feldHinzufuegen(schmalesFeld(tr_(T::modell), tr_(T::dasModellFuerDen), erkennung_.modell, modelle), 1);
    r->feldHinzufuegen(schmalesFeld(tr_(T::modellFuerStrittigeFaelle), tr_(T::wirdNurBeiUnsicheren),
                                    erkennung_.modellGross, modelle),
                       1);
    Feld* sprache =
        schmalesFeld(tr_(T::sprache), tr_(T::sprachmodellDerTexterkennungEtwa), erkennung_.ocrSprache, modelle);
    sprache->setObjectName(QStringLiteral("ocrSpracheFeld"));
    r->feldHinzufuegen(sprache, 0, 88);
    spalte->addWidget(modelle);

    // The own addresses: while the field has the focus it keeps its own text
    // (so Return starts a new address) and every edit writes the parsed
    // list; it shows the stored list again when the focus leaves or the
    // list changes elsewhere.
    anschriften_ = new Wachsfeld(inhalt);
    anschriften_->setObjectName(QStringLiteral("eigeneAnschriften"));
    anschriften_->setPlaceholderText(tr_(T::anschriftBeispiel));
    connect(anschriften_, &Wachsfeld::bearbeitet, this, [this] {
        // The list is remembered before it is written, so the refresh that follows finds it equal
        // and leaves the text alone. Otherwise an unfinished line could be replaced while the user
        // is typing.
        geschriebeneAnschriften_ = Einrichtung::anschriftenAusText(anschriften_->toPlainText());
        aendern([&](Profil& p) { p.eigeneAnschriften = geschriebeneAnschriften_; });
    });
    // When the focus leaves, the typed text gives way to the stored list in its regular form, so
    // the user sees what was understood.
    connect(anschriften_, &Wachsfeld::fokusVerloren, this, [this] {
        if (const std::optional<Profil> p = zustand_.aktiv())
            anschriften_->textSetzen(Einrichtung::anschriftenText(p->eigeneAnschriften));
    });
    // Gives the comparison in erkennungAbgleichen() a starting value. The field itself is still
    // empty; the first refresh fills it, as it does not have the focus then.
    geschriebeneAnschriften_ = zustand_.aktiv() ? zustand_.aktiv()->eigeneAnschriften : QStringList();
    spalte->addWidget(schmalesFeld(tr_(T::eigeneAnschriften), tr_(T::eineAnschriftJeZeile), anschriften_, inhalt));

    auto* rubriken = new QWidget(inhalt);
    auto* rr = new Feldreihe(rubriken, 12);
    erkennung_.rubrikAusgang = textfeld(&Profil::rubrikAusgang, QStringLiteral("rubrikAusgang"));
    erkennung_.rubrikEingang = textfeld(&Profil::rubrikEingang, QStringLiteral("rubrikEingang"));
    rr->feldHinzufuegen(schmalesFeld(tr_(T::rubrikFuerEigeneRechnungen), tr_(T::stehtDieEigeneAnschrift),
                                     erkennung_.rubrikAusgang, rubriken),
                        1);
    rr->feldHinzufuegen(schmalesFeld(tr_(T::rubrikFuerFremdeRechnungen), tr_(T::stehtDieEigeneAnschriftIm),
                                     erkennung_.rubrikEingang, rubriken),
                        1);
    spalte->addWidget(rubriken);

    auto* zweitmeinung = new Umbruchkasten(knopftext(tr_(T::strittigeFaelleNachpruefenLassen)), inhalt);
    zweitmeinung->setObjectName(QStringLiteral("zweitmeinung"));
    zweitmeinung->setToolTip(tr_(T::beiUnsicherheitOderAbweichung));
    connect(zweitmeinung, &QCheckBox::clicked, this,
            [this](bool an) { aendern([&](Profil& p) { p.zweitmeinung = an; }); });
    erkennung_.zweitmeinung = zweitmeinung;
    spalte->addWidget(zweitmeinung);

    // This section makes its card itself.
    auto* karte = new Abschnitt(tr_(T::erkennung), tr_(T::womitGelesenUndEingeordnet), inhalt);
    karte->setObjectName(QStringLiteral("erkennung"));
    return karte;
}

// Fills the recognition section. The addresses are the one field here that may be left untouched;
// the others are handed the profile's value at each refresh.
void EinrichtungAnsicht::erkennungAbgleichen(const Profil& p)
{
    const Erkennungsteile& e = erkennung_;
    e.eigentuemer->textSetzen(p.eigentuemer);
    teile::setzen(e.modell, p.modell);
    teile::setzen(e.modellGross, p.modellGross);
    teile::setzen(e.ocrSprache, p.ocrSprache);
    // The addresses field keeps its own text while it has the focus and
    // the list is the one it wrote.
    if (!anschriften_->hasFocus() || p.eigeneAnschriften != geschriebeneAnschriften_) {
        // Reached without the focus, or with it when the list came from elsewhere, for example
        // after a switch to another profile. Then the stored list wins over the typed text, and it
        // is noted as the new basis for comparison.
        geschriebeneAnschriften_ = p.eigeneAnschriften;
        anschriften_->textSetzen(Einrichtung::anschriftenText(p.eigeneAnschriften));
    }
    teile::setzen(e.rubrikAusgang, p.rubrikAusgang);
    teile::setzen(e.rubrikEingang, p.rubrikEingang);
    // As with the subfolder box, setting the state sends no signal. The blocker lasts to the end
    // of the method, so code added below it for this box would be silent too.
    const QSignalBlocker sperre(e.zweitmeinung);
    e.zweitmeinung->setChecked(p.zweitmeinung);
}
