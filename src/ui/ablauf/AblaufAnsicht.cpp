/*
 * Builds the two halves of the run tab: the working half with mode, run, duplicates and readiness,
 * and the side preview with the run's state, the counters and three lists. Both build their
 * widgets once and from then on redraw them in auffrischen(), from the shared Zustand and its
 * analysis, whenever Zustand reports a change. Clicks act on Zustand or the analysis, and the next
 * redraw shows the outcome. The preview's lists take another path: they are read from the database
 * on a pool thread, handed back to the window's thread and accepted only if still current.
 */
#include "ui/ablauf/AblaufAnsicht.h"

#include "analysis/Analyse.h"
#include "analysis/Werkzeuge.h"
#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Zeilenliste.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

using namespace teile;

// ===========================================================================
// The working half

AblaufAnsicht::AblaufAnsicht(Zustand& z, QWidget* eltern)
    : QWidget(eltern), z_(z), auffrischung_(new Sammelruf(this, [this] { auffrischen(); }))
{
    setObjectName(QStringLiteral("ablaufAnsicht"));
    QVBoxLayout* inhalt = rollspalte(this);

    leer_ = new Leerflaeche(QStringLiteral("slider.horizontal.3"), tr_(T::nochKeinProfil), tr_(T::legeAufDerKarte),
                            this);
    leer_->setObjectName(QStringLiteral("leer"));
    inhalt->addWidget(leer_, 1);

    // The empty notice and the cards both exist from the start; auffrischen() shows one of the
    // two, depending on whether a profile is active. Switching profiles therefore rebuilds no
    // widgets.
    karten_ = new QWidget(this);
    karten_->setObjectName(QStringLiteral("karten"));
    QVBoxLayout* karten = spalte(karten_, 16);
    karten->addWidget(new Abschnitt(tr_(T::betriebsart), tr_(T::wasMitEinerDatei), betriebsartBauen(), karten_));
    karten->addWidget(new Abschnitt(tr_(T::durchgang), tr_(T::liestAlleDokumenteErkennt), durchgangBauen(), karten_));
    karten->addWidget(new Abschnitt(tr_(T::dubletten), tr_(T::byteGleicheUndTextgleiche), aufraeumenBauen(), karten_));
    karten->addWidget(new Abschnitt(tr_(T::bereitschaft), tr_(T::wasErfuelltSeinMuss), bereitschaftBauen(), karten_));
    inhalt->addWidget(karten_);
    inhalt->addStretch(0);

    // The baseline: showing the tab saves nothing.
    if (const std::optional<Profil> p = z_.aktiv())
        kopierenGesehen_ = p->kopieren;
    // Queued: a profile switch has finished opening the new profile before
    // its mode is compared and saved.
    connect(&z_, &Zustand::aktivGeaendert, this, &AblaufAnsicht::betriebsartBeobachten, Qt::QueuedConnection);
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    // Must come last: it uses the buttons, labels and readiness rows that the four build methods
    // above have stored in members.
    auffrischen();
}

// Builds the choice between moving and copying. Neither button is checked here and the info row
// has no text yet; auffrischen() sets both from the profile.
QWidget* AblaufAnsicht::betriebsartBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 12);

    auto* schalter = new QWidget(w);
    schalter->setObjectName(QStringLiteral("betriebsart"));
    schalter->setMaximumWidth(360);
    schalter->setToolTip(tr_(T::verschiebenSpartPlatzUnd));
    QHBoxLayout* z = zeile(schalter, 0);
    modus_ = new QButtonGroup(schalter);
    modus_->setExclusive(true);
    QPushButton* verschieben = knopf(tr_(T::verschieben), tr_(T::dieDateiWandertAn), "verschieben", schalter);
    QPushButton* kopieren = knopf(tr_(T::kopieren), tr_(T::dieOriginaleBleibenUnberuehrt), "kopieren", schalter);
    for (QPushButton* k : {verschieben, kopieren}) {
        k->setCheckable(true);
        k->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        z->addWidget(k);
    }
    // The ids carry the meaning: 1 is copying, both in the click handler below and in
    // auffrischen(), which picks the button to check by the same number.
    modus_->addButton(verschieben, 0);
    modus_->addButton(kopieren, 1);
    // idClicked comes from a user's click and not from setChecked(), so a redraw that checks a
    // button does not write the mode back into the profile.
    connect(modus_, &QButtonGroup::idClicked, this, [this](int id) { betriebsartWaehlen(id == 1); });
    s->addWidget(schalter);

    modusInfo_ = new Zustandszeile(true, QString(), QStringLiteral("info.circle"),
                                   QStringLiteral("exclamationmark.triangle"), w);
    modusInfo_->setObjectName(QStringLiteral("betriebsartInfo"));
    s->addWidget(modusInfo_);
    return w;
}

QWidget* AblaufAnsicht::durchgangBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 12);

    auto* knoepfe = new QWidget(w);
    auto* z = new Fliesslayout(knoepfe, 12);
    starten_ = knopf(tr_(T::durchgangStarten), QString(), "starten", knoepfe);
    hervorheben(starten_);
    connect(starten_, &QPushButton::clicked, this, &AblaufAnsicht::starten);
    z->addWidget(starten_);

    // The stop button: a small activity indicator beside its text.
    anhalten_ = new QPushButton(knoepfe);
    anhalten_->setObjectName(QStringLiteral("anhalten"));
    anhalten_->setToolTip(tr_(T::haeltNachDemLaufenden));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. The minimum width is therefore taken from this layout (12 at either side, the 28
    // wide bar, the text) and the height from the start button; without them the content could be
    // cut off.
    QHBoxLayout* innen = zeile(anhalten_, 6);
    innen->setContentsMargins(12, 0, 12, 0);
    auto* aktivitaet = new QProgressBar(anhalten_);
    aktivitaet->setObjectName(QStringLiteral("aktivitaet"));
    // An equal minimum and maximum of 0 make the bar a busy indicator without a percentage; the
    // share done is shown by balken_.
    aktivitaet->setRange(0, 0);
    aktivitaet->setTextVisible(false);
    aktivitaet->setFixedSize(28, 8);
    innen->addWidget(aktivitaet);
    QLabel* text = klartext(Schrift::text(), Farbe::primaer(this), anhalten_);
    text->setText(tr_(T::anhalten));
    innen->addWidget(text);
    anhalten_->setMinimumWidth(innen->sizeHint().width());
    anhalten_->setMinimumHeight(starten_->sizeHint().height());
    connect(anhalten_, &QPushButton::clicked, this, [this] {
        // laufend_ is the analysis that the last redraw found running, or null. The click only
        // records the wish to stop; the button stays until a redraw finds that the analysis no
        // longer runs.
        if (Analyse* a = laufend_.data())
            a->setAbbrechenGewuenscht(true);
        auffrischung_->vormerken();
    });
    z->addWidget(anhalten_);

    // Shares the slot starten() with the start button. Unlike that one, which gives way to the
    // stop button during a run, it stays visible and is only disabled.
    nurNeues_ = knopf(tr_(T::nurNeuesLesen), tr_(T::bereitsGeleseneDokumenteWerden), "nurNeues", knoepfe);
    connect(nurNeues_, &QPushButton::clicked, this, &AblaufAnsicht::starten);
    z->addWidget(nurNeues_);
    s->addWidget(knoepfe);

    fortschrittBlock_ = new QWidget(w);
    fortschrittBlock_->setObjectName(QStringLiteral("fortschritt"));
    QVBoxLayout* block = spalte(fortschrittBlock_, 6);
    balken_ = new Anteilsbalken(fortschrittBlock_);
    balken_->setObjectName(QStringLiteral("balken"));
    block->addWidget(balken_);
    fortschrittText_ = new Umbruchtext(QString(), fortschrittBlock_);
    fortschrittText_->setObjectName(QStringLiteral("fortschrittText"));
    fortschrittText_->setFont(Schrift::text());
    fortschrittText_->setFarbe(Farbe::sekundaer(this));
    block->addWidget(fortschrittText_);
    s->addWidget(fortschrittBlock_);

    bilanzBlock_ = new QWidget(w);
    bilanzBlock_->setObjectName(QStringLiteral("bilanz"));
    spalte(bilanzBlock_, 6);
    bilanzBlock_->setVisible(false);
    s->addWidget(bilanzBlock_);
    return w;
}

// Shows the lines about errors and left-out documents of a finished run. Redraws come often, so
// the rows are rebuilt only when the lines differ from those shown; an empty list hides the block.
void AblaufAnsicht::bilanzZeigen(const QStringList& zeilen)
{
    bilanzBlock_->setVisible(!zeilen.isEmpty());
    if (zeilen == bilanzZeilen_)
        return;
    bilanzZeilen_ = zeilen;
    QLayout* block = bilanzBlock_->layout();
    leeren(block);
    for (const QString& zeile : zeilen)
        block->addWidget(new Zustandszeile(false, zeile, QStringLiteral("checkmark.circle"),
                                           QStringLiteral("exclamationmark.triangle"), bilanzBlock_));
}

QWidget* AblaufAnsicht::aufraeumenBauen()
{
    auto* w = new QWidget;
    auto* z = new Fliesslayout(w, 12);
    dublettenZahl_ = klartext(Schrift::text(), Farbe::sekundaer(this), w);
    dublettenZahl_->setObjectName(QStringLiteral("dublettenZahl"));
    z->addWidget(dublettenZahl_);
    ausraeumen_ = knopf(tr_(T::dublettenAusraeumen), QString(), "ausraeumen", w);
    connect(ausraeumen_, &QPushButton::clicked, this, [this] { z_.dublettenAusraeumen(); });
    z->addWidget(ausraeumen_);
    return w;
}

// Makes one row for each entry of the table. The rows start without text; auffrischen() asks the
// entries and fills them.
QWidget* AblaufAnsicht::bereitschaftBauen()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("bereitschaft"));
    w->setToolTip(tr_(T::jedeZeileMitHaekchen));
    QVBoxLayout* s = spalte(w, 8);
    bereit_ = bereitschaftstabelle();
    // Taken by reference, so that the row's pointer lands in the stored entry. A copy would leave
    // zeile unset in bereit_, and auffrischen() works through that pointer.
    for (Bereitschaft& b : bereit_) {
        b.zeile = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                                    QStringLiteral("exclamationmark.triangle"), w);
        b.zeile->setObjectName(b.name);
        s->addWidget(b.zeile);
    }
    return w;
}

// Pairs a row's object name with the function that judges it. The function returns whether the
// condition is met and the text to show, or nothing, which hides the row. A further condition
// needs just an entry here. The functions run at each redraw on the window's thread, so a slow
// check would hold up the window.
std::vector<AblaufAnsicht::Bereitschaft> AblaufAnsicht::bereitschaftstabelle()
{
    using Stand = Bereitschaft::Stand;
    return {
        // Shown only when the profile's database cannot be opened.
        {QStringLiteral("bereitDatenbank"),
         [this](const Profil&) -> std::optional<Stand> {
             const QString& fehler = z_.dbFehler();
             if (fehler.isEmpty())
                 return std::nullopt;
             return Stand{false, Text::fuellen(tr_(T::datenbankNichtZuOeffnen), {fehler})};
         }},
        {QStringLiteral("bereitHerkunft"),
         [](const Profil& p) {
             // Judges only whether a path is entered in the profile, not whether the folder
             // exists; the target folder's row below works in the same way.
             return Stand{!p.quelle.isEmpty(),
                          p.quelle.isEmpty() ? tr_(T::herkunftsordnerFehlt) : tr_(T::herkunftsordnerGewaehlt)};
         }},
        {QStringLiteral("bereitZiel"),
         [](const Profil& p) {
             return Stand{!p.zielWurzel.isEmpty(),
                          p.zielWurzel.isEmpty() ? tr_(T::zielordnerFehlt) : tr_(T::zielordnerGewaehlt)};
         }},
        {QStringLiteral("bereitStruktur"),
         [](const Profil& p) {
             return Stand{!p.zweige.isEmpty(),
                          p.zweige.isEmpty() ? tr_(T::strukturNochNichtEingelesen) : tr_(T::strukturEingelesen)};
         }},
        {QStringLiteral("bereitWerkzeuge"),
         [](const Profil&) {
             const bool da = Werkzeuge::vollstaendig();
             return Stand{da, da ? tr_(T::werkzeugeVorhanden)
                                 : tr_(T::esFehlen) + Werkzeuge::fehlende().join(QStringLiteral(", "))};
         }},
        {QStringLiteral("bereitModell"),
         [this](const Profil&) {
             const bool bereit = z_.modellBereit();
             return Stand{bereit, bereit ? tr_(T::sprachmodellEinsatzbereit) : z_.modellMeldung()};
         }},
    };
}

// Changes a copy of the active profile and hands it back, as the mode counts only once setAktiv()
// has it. Saving is not done here but in betriebsartBeobachten(), which listens for changes of the
// active profile.
void AblaufAnsicht::betriebsartWaehlen(bool kopieren)
{
    std::optional<Profil> p = z_.aktiv();
    if (!p)
        return;
    p->kopieren = kopieren;
    z_.setAktiv(p);
}

// Saves when the mode differs from the one seen last. "No profile" is a value of its own beside
// copying and moving, so opening the first profile counts as a change too. Going from a copying
// profile to a moving one compares false with true and saves; going to another copying profile
// does not.
void AblaufAnsicht::betriebsartBeobachten()
{
    const std::optional<Profil> p = z_.aktiv();
    const std::optional<bool> jetzt = p ? std::optional<bool>(p->kopieren) : std::nullopt;
    if (jetzt == kopierenGesehen_)
        return;
    // Noted before saving, so that a further call caused by the saving finds no difference and
    // does not save again.
    kopierenGesehen_ = jetzt;
    z_.sichern();
}

void AblaufAnsicht::starten()
{
    // Zustand hands the active profile to the analysis of its own open
    // database only; without one (a failed opening) nothing starts.
    z_.analyseStarten();
    // The run publishes on the analysis only; draw its start now rather than
    // at the next published change.
    auffrischung_->vormerken();
}

// Brings every card in line with Zustand. It keeps no history of its own apart from laufend_, so
// it may run at any time and as often as needed once the widgets exist.
void AblaufAnsicht::auffrischen()
{
    const std::optional<Profil> aktiv = z_.aktiv();
    leer_->setVisible(!aktiv);
    karten_->setVisible(aktiv.has_value());
    // What follows reads the profile through *aktiv, which is allowed only when there is one; the
    // cards are hidden by now anyway.
    if (!aktiv)
        return;

    // Mode.
    const bool kopieren = aktiv->kopieren;
    {
        // While the blocker lives the group sends no signals, so showing the profile's mode is not
        // reported as a choice. The inner braces end the block right after the check mark is set.
        const QSignalBlocker sperre(modus_);
        modus_->button(kopieren ? 1 : 0)->setChecked(true);
    }
    modusInfo_->setzen(true, kopieren ? tr_(T::dieOriginaleBleibenLiegen) : tr_(T::jedeBewegungStehtIm));
    modusInfo_->setToolTip(kopieren ? tr_(T::rueckgaengigMachenLegtIn) : tr_(T::dasProtokollLiegtAuf));

    // Run.
    Analyse* a = z_.analyse();
    // There may be no analysis at all. The null test is part of laeuft, so the code under "if
    // (laeuft)" can use a without testing it again.
    const bool laeuft = a && a->laeuft();
    laufend_ = laeuft ? a : nullptr;
    const bool bereit = z_.bereitZumStart();
    starten_->setVisible(!laeuft);
    starten_->setEnabled(bereit);
    starten_->setToolTip(bereit ? tr_(T::startetDieAuswertungSie) : tr_(T::esFehlenNochAngaben));
    anhalten_->setVisible(laeuft);
    nurNeues_->setEnabled(bereit && !laeuft);
    fortschrittBlock_->setVisible(laeuft);
    if (laeuft) {
        balken_->setAnteil(a->anteil());
        fortschrittText_->setText(verbunden({a->stufe(), a->meldung(), a->restzeit()}));
    }
    // During a run the list is empty, which takes the previous run's balance off the screen; the
    // new one appears once the analysis has stopped.
    bilanzZeigen(a && !laeuft ? a->bilanz().fehlerzeilen() + a->bilanz().ausgelassenZeilen() : QStringList());

    // Duplicates.
    const qint64 dubletten = z_.zaehlwerk().dubletten;
    setzen(dublettenZahl_, Text::fuellen(tr_(T::anzahlErkannt), {QString::number(dubletten)}));
    ausraeumen_->setEnabled(dubletten != 0);
    ausraeumen_->setToolTip(kopieren ? tr_(T::markiertDieDoppelstueckeDamit)
                                     : tr_(T::verschiebtAlleErkanntenDoppelstuecke));

    // Readiness.
    for (const Bereitschaft& b : bereit_) {
        // Asked anew each time, because settings, tools and the model can change while the tab is
        // open. A row without a result is hidden and keeps its old text until it gets a new one.
        const std::optional<Bereitschaft::Stand> stand = b.lesen(*aktiv);
        if (stand)
            b.zeile->setzen(stand->gut, stand->text);
        b.zeile->setVisible(stand.has_value());
    }
}

// ===========================================================================
// The side preview

AblaufVorschau::AblaufVorschau(Zustand& z, QWidget* eltern)
    : QWidget(eltern), z_(z), auffrischung_(new Sammelruf(this, [this] { auffrischen(); })),
      takt_(new QTimer(this))
{
    setObjectName(QStringLiteral("ablaufVorschau"));
    QVBoxLayout* inhalt = rollspalte(this);

    // State and counters.
    auto* standInhalt = new QWidget;
    QVBoxLayout* standSpalte = spalte(standInhalt, 16);
    laufBlock_ = new QWidget(standInhalt);
    laufBlock_->setObjectName(QStringLiteral("lauf"));
    QVBoxLayout* lauf = spalte(laufBlock_, 6);
    stufe_ = klartext(Schrift::zahl(), Farbe::primaer(this), laufBlock_);
    stufe_->setObjectName(QStringLiteral("stufe"));
    lauf->addWidget(stufe_);
    balken_ = new Anteilsbalken(laufBlock_);
    balken_->setObjectName(QStringLiteral("balken"));
    lauf->addWidget(balken_);
    laufText_ = new Umbruchtext(QString(), laufBlock_);
    laufText_->setObjectName(QStringLiteral("laufText"));
    laufText_->setFont(Schrift::text());
    laufText_->setFarbe(Farbe::sekundaer(this));
    lauf->addWidget(laufText_);
    standSpalte->addWidget(laufBlock_);
    standSpalte->addWidget(zahlenBauen());
    stand_ = new Abschnitt(tr_(T::stand), tr_(T::keinDurchgangAktiv), standInhalt, this);
    stand_->setObjectName(QStringLiteral("stand"));
    inhalt->addWidget(stand_);

    // The three lists.
    auto liste = [this, inhalt](const QString& titel, const char* name, int abstand, QVBoxLayout** spalteAus) {
        // Makes a card and hands out two things: the card itself, whose explanation changes with
        // the content, and through spalteAus the column, which takes the list and is hidden while
        // the list is empty.
        auto* w = new QWidget;
        *spalteAus = spalte(w, abstand);
        // The explanation is set by each redraw; a blank keeps its line.
        auto* karte = new Abschnitt(titel, QStringLiteral(" "), w, this);
        karte->setObjectName(QString::fromLatin1(name));
        inhalt->addWidget(karte);
        return karte;
    };
    // The cards come before the lists: gedaechtnisBauen() puts its list into the column whose
    // pointer liste() has just set.
    gelerntKarte_ = liste(tr_(T::gelernteZuordnungen), "gelernt", 0, &gelerntSpalte_);
    gleichungenKarte_ = liste(tr_(T::vereinheitlichteNamen), "gleichungen", 0, &gleichungenSpalte_);
    gelerntModell_ = gedaechtnisBauen(gelerntSpalte_, "gelerntListe", tr_(T::dieseGelernteZuordnungVerwerfen),
                                      Qt::ElideLeft, &AblaufVorschau::gelerntVergessen);
    gleichungenModell_ = gedaechtnisBauen(gleichungenSpalte_, "gleichungenListe", tr_(T::dieseGleichungVerwerfenBereits),
                                          Qt::ElideRight, &AblaufVorschau::gleichungVergessen);
    letzteKarte_ = liste(tr_(T::zuletztBewegt), "letzte", 8, &letzteSpalte_);
    auto* letzteListe = new Zeilenliste(letzteSpalte_->parentWidget());
    letzteListe->setObjectName(QStringLiteral("bewegungsliste"));
    letzteModell_ = new Bewegungsmodell(false, letzteListe);
    letzteListe->setModel(letzteModell_);
    letzteListe->setItemDelegate(new Bewegungsdelegat(letzteListe, true));
    letzteSpalte_->addWidget(letzteListe);
    inhalt->addStretch(0);

    // The timer is only set up here. showEvent() starts it and hideEvent() stops it, so a hidden
    // preview does not query the database every three seconds.
    takt_->setInterval(3000);
    connect(takt_, &QTimer::timeout, this, &AblaufVorschau::neuLesen);
    // Another profile's database: its lists at once, so that no row of the
    // previous profile's lists stays.
    connect(&z_, &Zustand::dbGeaendert, this, [this] {
        // A hidden preview does nothing now, since showEvent() reads again. Until that read
        // arrives the old rows may still be there, which is why the two forget methods compare
        // databases first.
        if (!isVisible())
            return;
        // Makes a read still under way outdated. If it began with number 4 and the counter is now
        // 5, gelesen() drops its result instead of filling the lists just emptied.
        ++lesung_;
        uebernehmen(nullptr, {});
        neuLesen();
    });
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    // Needed once by hand: uebernehmen() redraws only what differs, and an empty first result
    // equals the empty lists, so the explanations would stay blank.
    gelerntZeigen();
    gleichungenZeigen();
    letzteZeigen();
    auffrischen();
}

// Builds the counter rows from a table that names the matching Zaehlwerk field as a member
// pointer. A null pointer marks the total, which auffrischen() adds up itself. A new counter needs
// one entry and is then part of the total too.
QWidget* AblaufVorschau::zahlenBauen()
{
    zaehler_ = std::vector<Zaehler>{
        {T::inAnalyse, T::nochNichtGelesenOder, "zahlNeu", &Zaehlwerk::neu},
        {T::zuPruefen, T::vorschlagLiegtVorUnd, "zahlBereit", &Zaehlwerk::bereit},
        {T::einsortiert, T::fertigBenanntUndAm, "zahlErledigt", &Zaehlwerk::erledigt},
        {T::zurueckgestellt, T::vonDirUebersprungenKommt, "zahlZurueckgestellt", &Zaehlwerk::zurueckgestellt},
        {T::dubletten, T::alsDoppelstueckErkanntNoch, "zahlDubletten", &Zaehlwerk::dubletten},
        {T::aussortiert, T::alsDubletteBehandeltUnd, "zahlAussortiert", &Zaehlwerk::aussortiert},
        {T::bestandInsgesamt, T::alleImHerkunftsordnerGefundenen, "zahlGesamt", nullptr},
    };
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 0);
    for (Zaehler& zaehler : zaehler_) {
        // Compares addresses to find the first entry, which gets no line above it; this works
        // because the loop runs over references into zaehler_.
        if (&zaehler != &zaehler_.front())
            s->addWidget(trennlinie(w));
        const bool summe = zaehler.feld == nullptr;
        auto* reihe = new QWidget(w);
        reihe->setToolTip(tr_(zaehler.hilfe));
        QHBoxLayout* z = zeile(reihe, 8);
        z->setContentsMargins(0, 6, 0, 6);
        QLabel* marke = klartext(Schrift::text(), summe ? Farbe::primaer(this) : Farbe::sekundaer(this), reihe);
        marke->setText(tr_(zaehler.marke));
        z->addWidget(marke);
        z->addStretch(1);
        zaehler.zahl = klartext(Schrift::text(), Farbe::primaer(this), reihe);
        zaehler.zahl->setObjectName(QString::fromLatin1(zaehler.name));
        z->addWidget(zaehler.zahl);
        s->addWidget(reihe);
    }
    return w;
}

void AblaufVorschau::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Reads at once, as the timer's first tick comes only after three seconds.
    neuLesen();
    takt_->start();
}

void AblaufVorschau::hideEvent(QHideEvent* e)
{
    takt_->stop();
    QWidget::hideEvent(e);
}

// Starts a read of the lists off the window's thread, so that a slow database does not stop the
// window. It is called by the timer, on showing, after a change of database and after forgetting a
// row; lesend_ and nochmal_ are touched on the window's thread only and need no lock.
void AblaufVorschau::neuLesen()
{
    const std::shared_ptr<Datenbank> db = z_.db();
    if (!db) {
        uebernehmen(nullptr, {});
        return;
    }
    // One read at a time; a wish during it starts one more when it ends.
    if (lesend_) {
        // A flag, not a count: five wishes during one read lead to a single further read, which
        // sees the newest state anyway.
        nochmal_ = true;
        return;
    }
    lesend_ = true;
    // The shared pointer keeps the database alive until the read is over, even if the profile
    // changes meanwhile. The preview itself may be gone by then, so it is held by a QPointer that
    // is tested only back on the window's thread. The number records which state the read began
    // with.
    QThreadPool::globalInstance()->start([selbst = QPointer<AblaufVorschau>(this), db, nummer = lesung_] {
        Gelesen stand;
        // An exception must not leave a pool thread, as that would end the program. After a
        // failure the empty result is still sent, because gelesen() is what clears lesend_;
        // otherwise no read would ever start again.
        try {
            stand = lesen(db);
        } catch (const std::exception&) {
            stand = {}; // shown as empty; the next reload tries again
        }
        // Posted to the application object, which lives on the window's thread, and not to the
        // preview, which may already be destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [selbst, db, nummer, stand = std::move(stand)] {
                if (selbst)
                    selbst->gelesen(db, nummer, stand);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the pool thread and therefore touches neither widgets nor members; everything it finds
// travels back in the returned value. The movements are the twelve newest that have not been
// undone, newest first.
AblaufVorschau::Gelesen AblaufVorschau::lesen(const std::shared_ptr<Datenbank>& db)
{
    Gelesen stand;
    for (const Datenbank::Zeile& r :
         db->abfragen(QStringLiteral("SELECT * FROM protokoll WHERE rueckgaengig=0 ORDER BY id DESC LIMIT 12"))) {
        Protokollzeile p;
        p.zeit = r.text(QStringLiteral("zeit"));
        p.aktion = r.text(QStringLiteral("aktion"));
        p.dokument = r.ganz(QStringLiteral("dokument_id"));
        p.von = r.text(QStringLiteral("von_pfad"));
        p.nach = r.text(QStringLiteral("nach_pfad"));
        p.altStatus = r.text(QStringLiteral("alt_status"));
        p.kopiert = r.ganz(QStringLiteral("kopiert")) == 1;
        stand.letzte.push_back(p);
    }
    const Lernspeicher lern(db);
    stand.gelernt = lern.alle();
    stand.gleichungen = lern.gleichungen();
    return stand;
}

void AblaufVorschau::gelesen(const std::shared_ptr<Datenbank>& db, quint64 nummer, const Gelesen& stand)
{
    // Cleared before anything else, because neuLesen() below would otherwise only note another
    // wish and start nothing.
    lesend_ = false;
    // A read of a database that is no longer the open one, or one that
    // began before a row was forgotten, is dropped and made again.
    const bool aktuell = db == z_.db() && nummer == lesung_;
    if (aktuell)
        uebernehmen(db, stand);
    if (nochmal_ || !aktuell) {
        nochmal_ = false;
        neuLesen();
    }
}

// Takes over a result list by list, and only where it differs, so the regular reads leave an
// unchanged list and its model alone. Called with a null database and an empty result, it clears
// the lists.
void AblaufVorschau::uebernehmen(const std::shared_ptr<Datenbank>& db, const Gelesen& stand)
{
    if (stand.letzte != letzte_) {
        letzte_ = stand.letzte;
        letzteZeigen();
    }
    // The origin counts as well as the content: two databases can hold equal lists, and with the
    // old one left in gelerntAus_ gelerntVergessen() would refuse each click. The movements need
    // no origin, as nothing here changes the database from their rows.
    if (stand.gelernt != gelernt_ || db != gelerntAus_) {
        gelerntAus_ = db;
        gelernt_ = stand.gelernt;
        gelerntZeigen();
    }
    if (stand.gleichungen != gleichungen_ || db != gleichungenAus_) {
        gleichungenAus_ = db;
        gleichungen_ = stand.gleichungen;
        gleichungenZeigen();
    }
}

// Builds one of the two lists whose rows can be forgotten. They differ in texts, in the side on
// which a long line is shortened and in the method called with a row's key. Model and delegate are
// given the list as parent.
Gedaechtnismodell* AblaufVorschau::gedaechtnisBauen(QVBoxLayout* spalte, const char* name,
                                                   const QString& vergessenHilfe, Qt::TextElideMode untenKuerzen,
                                                   void (AblaufVorschau::*vergessen)(const QString& schluessel))
{
    auto* liste = new Zeilenliste(spalte->parentWidget());
    liste->setObjectName(QString::fromLatin1(name));
    liste->setAktivierbar(true);
    auto* modell = new Gedaechtnismodell(vergessenHilfe, liste);
    liste->setModel(modell);
    liste->setItemDelegate(new Gedaechtnisdelegat(liste, untenKuerzen));
    connect(liste, &Zeilenliste::ausgeloest, this, [this, modell, vergessen](const QModelIndex& index) {
        // The key is read from the model at the time of the click and not from a row number, which
        // could mean another row after a reload.
        if (index.isValid() && index.model() == modell)
            (this->*vergessen)(index.data(Gedaechtnismodell::schluessel).toString());
    });
    spalte->addWidget(liste);
    return modell;
}

void AblaufVorschau::gelerntVergessen(const QString& schluessel)
{
    // A row read from another database than the open one forgets nothing.
    // A forgotten row goes at once; the read after it confirms the list.
    if (gelerntAus_ && gelerntAus_ == z_.db() && z_.gelerntVergessen(schluessel)) {
        // A read begun before the deletion may still contain the row and would bring it back for a
        // moment; the higher number makes gelesen() drop it.
        ++lesung_;
        gelernt_.removeIf([&](const Lernspeicher::Eintrag& e) { return e.schluessel == schluessel; });
        gelerntZeigen();
    }
    neuLesen();
}

void AblaufVorschau::gleichungVergessen(const QString& von)
{
    if (gleichungenAus_ && gleichungenAus_ == z_.db() && z_.gleichungVergessen(von)) {
        ++lesung_;
        gleichungen_.removeIf([&](const Lernspeicher::Gleichung& g) { return g.von == von; });
        gleichungenZeigen();
    }
    neuLesen();
}

void AblaufVorschau::gelerntZeigen()
{
    gelerntKarte_->erklaerung()->setText(
        gelernt_.isEmpty() ? tr_(T::nochNichtsGelerntSobald)
                           : Text::fuellen(tr_(T::gegenseitenDieZahlSagt, T::gegenseiteDieZahlSagt, gelernt_.size()),
                                           {QString::number(gelernt_.size())}));
    // An empty list leaves no gap below the explanation.
    gelerntSpalte_->parentWidget()->setVisible(!gelernt_.isEmpty());
    QList<Gedaechtniszeile> zeilen;
    zeilen.reserve(gelernt_.size());
    // The fourth field is the key that a click hands to gelerntVergessen(). It must be
    // e.schluessel and not the displayed name, because the entry is looked up by it.
    for (const Lernspeicher::Eintrag& e : gelernt_)
        zeilen.append({e.anzahl, e.anzeige, e.ziel(), e.schluessel,
                       Text::fuellen(tr_(T::bestaetigteEinordnungFuer), {e.anzeige})});
    gelerntModell_->setzen(zeilen);
}

void AblaufVorschau::gleichungenZeigen()
{
    gleichungenKarte_->erklaerung()->setText(
        gleichungen_.isEmpty()
            ? tr_(T::nochKeineAenderstDu)
            : Text::fuellen(tr_(T::gleichungenGiltAuchDann, T::gleichungGiltAuchDann, gleichungen_.size()),
                            {QString::number(gleichungen_.size())}));
    // An empty list leaves no gap below the explanation.
    gleichungenSpalte_->parentWidget()->setVisible(!gleichungen_.isEmpty());
    QList<Gedaechtniszeile> zeilen;
    zeilen.reserve(gleichungen_.size());
    // The name now in use stands first and the one it replaces below it, but the row's key is the
    // replaced name.
    for (const Lernspeicher::Gleichung& g : gleichungen_)
        zeilen.append({g.anzahl, g.nach, tr_(T::statt) + g.von, g.von, QString()});
    gleichungenModell_->setzen(zeilen);
}

void AblaufVorschau::letzteZeigen()
{
    letzteKarte_->erklaerung()->setText(letzte_.isEmpty() ? tr_(T::nochNichtsEinsortiert)
                                                          : tr_(T::dieJuengstenBewegungenDieser));
    // An empty list leaves no gap below the explanation.
    letzteSpalte_->parentWidget()->setVisible(!letzte_.isEmpty());
    letzteModell_->setzen(letzte_);
}

// Redraws the run's state and the counters, and leaves the lists to neuLesen(). The counters come
// ready from Zustand, so no query is made here.
void AblaufVorschau::auffrischen()
{
    Analyse* a = z_.analyse();
    const bool laeuft = a && a->laeuft();
    stand_->erklaerung()->setText(laeuft ? tr_(T::derDurchgangLaeuftDu) : tr_(T::keinDurchgangAktiv));
    laufBlock_->setVisible(laeuft);
    if (laeuft) {
        setzen(stufe_, a->stufe());
        balken_->setAnteil(a->anteil());
        laufText_->setText(verbunden({a->meldung(), a->restzeit()}));
    }
    const Zaehlwerk& w = z_.zaehlwerk();
    qint64 summe = 0;
    // Added up before any label is written, so the total does not depend on where its row stands.
    // With 3 new, 2 to check, 10 filed and 0 elsewhere it shows 15.
    for (const Zaehler& zaehler : zaehler_)
        if (zaehler.feld)
            summe += w.*zaehler.feld;
    for (const Zaehler& zaehler : zaehler_)
        setzen(zaehler.zahl, QString::number(zaehler.feld ? w.*zaehler.feld : summe));
}
