/*
 * Builds the two halves of the protocol tab as widget trees that the constructors make once and
 * the redraws then show, hide and refill. Control runs in a circle: buttons and list rows call
 * Zustand, its geaendert signal reaches auffrischen through a Sammelruf, and auffrischen reads the
 * state back. A session chosen in the working half arrives in the preview the same way, as the
 * halves share nothing but Zustand. The working half itself keeps two flags, the open confirmation
 * question and whether a profile was present at the last redraw. Both redraws dereference the
 * widgets unchecked, so building must be finished before the first one.
 */
#include "ui/protokoll/ProtokollAnsicht.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/basis/Plattform.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Zeilenliste.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <QVBoxLayout>

using namespace teile;

// The widget pointers have no initial values; the four ...Bauen() calls below set most of them. A
// new card's widgets must likewise exist before auffrischen() runs at the end.
ProtokollAnsicht::ProtokollAnsicht(Zustand& z, QWidget* eltern)
    : QWidget(eltern), z_(z), auffrischung_(new Sammelruf(this, [this] { auffrischen(); }))
{
    setObjectName(QStringLiteral("protokollAnsicht"));
    QVBoxLayout* inhalt = rollspalte(this);

    // Shares the column with karten_, and auffrischen() shows one of the two. Its stretch of 1
    // gives it the free height; once it is hidden, the stretch item at the end can take that
    // height below the cards.
    leer_ = new Leerflaeche(QStringLiteral("clock.arrow.circlepath"), tr_(T::nochKeinProfil),
                            tr_(T::legeAufDerKarte), this);
    leer_->setObjectName(QStringLiteral("leer"));
    inhalt->addWidget(leer_, 1);

    karten_ = new QWidget(this);
    karten_->setObjectName(QStringLiteral("karten"));
    QVBoxLayout* karten = spalte(karten_, 16);
    karten->addWidget(new Abschnitt(tr_(T::ablageort), tr_(T::jedeSitzungSchreibtEine), ablageortBauen(), karten_));
    karten->addWidget(new Abschnitt(tr_(T::laufendeSitzung), tr_(T::wirdAngelegtSobaldDie), laufendBauen(), karten_));
    // The explanation follows the number of files found.
    auswahl_ = new Abschnitt(tr_(T::fruehereSitzungen), QStringLiteral(" "), auswahlBauen(), karten_);
    auswahl_->setObjectName(QStringLiteral("auswahl"));
    karten->addWidget(auswahl_);
    karten->addWidget(new Abschnitt(tr_(T::rueckgaengigMachen), tr_(T::drehtAlleBewegungenDer), rueckbauBauen(),
                                    karten_));
    inhalt->addWidget(karten_);
    inhalt->addStretch(0);

    // Connected before the first fill, because that fill may itself ask Zustand to list the
    // protocol files; a change signalled by the listing is then not missed.
    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    auffrischen();
}

// The widget is made without a parent and handed to the Abschnitt that shows it; the other
// builders do the same.
QWidget* ProtokollAnsicht::ablageortBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 12);
    // The row knows nothing of profiles. It gets the folder dialog and three callbacks: read the
    // folder (empty without a profile), write a chosen one into the profile, and save and list
    // again.
    ordner_ = new Ordnerzeile(
        tr_(T::ordnerFuerDieProtokolle), tr_(T::leerBedeutetEinUnterordner), tr_(T::ordnerFuerDieSitzungsprotokolle),
        &Zustand::ordnerWaehlen,
        [this] {
            const std::optional<Profil> p = z_.aktiv();
            return p ? p->protokollOrdner : QString();
        },
        [this](const QString& pfad) {
            // A local copy of the profile: the new folder takes effect only when setAktiv hands
            // the copy back.
            std::optional<Profil> p = z_.aktiv();
            if (!p)
                return;
            p->protokollOrdner = pfad;
            z_.setAktiv(p);
        },
        [this] {
            // Einrichtungswaechter does not compare protokollOrdner, so without this call the new
            // folder would not be saved from here. Listing follows because the earlier sessions
            // depend on the folder.
            z_.sichern();
            z_.protokolleListen();
        },
        w);
    ordner_->setObjectName(QStringLiteral("protokollOrdner"));
    s->addWidget(ordner_);

    auto* status = new QWidget(w);
    QHBoxLayout* z = zeile(status, 12);
    ortStatus_ = new Umbruchtext(QString(), status);
    ortStatus_->setObjectName(QStringLiteral("ortStatus"));
    ortStatus_->setFont(Schrift::text());
    ortStatus_->setFarbe(Farbe::sekundaer(this));
    z->addWidget(ortStatus_, 1);
    zuruecksetzen_ = knopf(tr_(T::zuruecksetzen), tr_(T::stelltDenStandardortNeben), "zuruecksetzen", status);
    connect(zuruecksetzen_, &QPushButton::clicked, this, &ProtokollAnsicht::ordnerZuruecksetzen);
    z->addWidget(zuruecksetzen_, 0, Qt::AlignVCenter);
    s->addWidget(status);
    return w;
}

// Holds two alternatives, the note that nothing has been moved yet and the row for the current
// file. auffrischen() shows one of them, depending on whether laufendesBuch() is null.
QWidget* ProtokollAnsicht::laufendBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 0);
    laufendLeer_ = new Zustandszeile(true, tr_(T::nochNichtsBewegtDaher), QStringLiteral("info.circle"),
                                     QStringLiteral("exclamationmark.triangle"), w);
    laufendLeer_->setObjectName(QStringLiteral("laufendLeer"));
    laufendLeer_->setToolTip(tr_(T::dieDateiEntstehtErst));
    s->addWidget(laufendLeer_);

    laufendZeile_ = new QWidget(w);
    QHBoxLayout* z = zeile(laufendZeile_, 8);
    laufendDatei_ = new Zustandszeile(true, QString(), QStringLiteral("checkmark.circle"),
                                      QStringLiteral("exclamationmark.triangle"), laufendZeile_);
    laufendDatei_->setObjectName(QStringLiteral("laufendDatei"));
    z->addWidget(laufendDatei_, 1);
    QToolButton* zeigen = symbolknopf(QStringLiteral("arrow.up.forward.app"), tr_(T::dieseProtokolldateiImFinder),
                                      laufendZeile_);
    zeigen->setObjectName(QStringLiteral("laufendZeigen"));
    // Selects the file in the file manager; never opens it.
    connect(zeigen, &QToolButton::clicked, this, [this] {
        // The book is fetched at the click and not when the button is built, so the button acts on
        // the session running at that moment. Without one the click does nothing.
        if (const std::shared_ptr<Protokollbuch>& buch = z_.laufendesBuch())
            Plattform::zeigen(buch->datei());
    });
    z->addWidget(zeigen);
    QPushButton* ansehen = knopf(tr_(T::ansehen), tr_(T::zeigtDenInhaltDieser), "ansehen", laufendZeile_);
    connect(ansehen, &QPushButton::clicked, this, [this] {
        // Takes the same route as a row in the list of earlier sessions. The running session's
        // file thereby becomes the chosen one, for the preview and for the rollback card alike.
        if (const std::shared_ptr<Protokollbuch>& buch = z_.laufendesBuch())
            z_.protokollWaehlen(buch->datei());
    });
    z->addWidget(ansehen);
    s->addWidget(laufendZeile_);
    return w;
}

QWidget* ProtokollAnsicht::auswahlBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 6);
    auto* liste = new Zeilenliste(w);
    liste->setObjectName(QStringLiteral("sitzungen"));
    liste->setAktivierbar(true);
    sitzungen_ = new Sitzungsmodell(this, liste);
    liste->setModel(sitzungen_);
    liste->setItemDelegate(new Sitzungsdelegat(liste));
    connect(liste, &Zeilenliste::ausgeloest, this, [this](const QModelIndex& index) {
        // The role Sitzungsmodell::datei has its meaning only in this model, so an invalid index
        // or one from another model is dropped before the path is read.
        if (index.isValid() && index.model() == sitzungen_)
            z_.protokollWaehlen(index.data(Sitzungsmodell::datei).toString());
    });
    s->addWidget(liste);

    auto* knoepfe = new QWidget(w);
    auto* z = new Fliesslayout(knoepfe, 8);
    QPushButton* datei = knopf(tr_(T::dateiWaehlen), tr_(T::eineProtokolldateiVonIrgendwo), "dateiWaehlen", knoepfe);
    connect(datei, &QPushButton::clicked, this, [this] { z_.protokollDateiWaehlen(); });
    z->addWidget(datei);
    QPushButton* neu = knopf(tr_(T::listeAuffrischen), tr_(T::liestDenProtokollordnerNoch), "listeAuffrischen",
                             knoepfe);
    connect(neu, &QPushButton::clicked, this, [this] { z_.protokolleListen(); });
    z->addWidget(neu);
    s->addWidget(knoepfe);
    return w;
}

// Builds four alternative control parts (nothing chosen, rollback running, question, buttons) and
// below them two message lines. All exist from the start; auffrischen() decides what is visible.
QWidget* ProtokollAnsicht::rueckbauBauen()
{
    auto* w = new QWidget;
    QVBoxLayout* s = spalte(w, 12);

    keineWahl_ = new Zustandszeile(false, tr_(T::waehleZuerstEineSitzung), QStringLiteral("checkmark.circle"),
                                   QStringLiteral("questionmark.circle"), w);
    keineWahl_->setObjectName(QStringLiteral("keineWahl"));
    s->addWidget(keineWahl_);

    rueckbauLaeuft_ = new QWidget(w);
    rueckbauLaeuft_->setObjectName(QStringLiteral("rueckbauLaeuft"));
    QHBoxLayout* laeuft = zeile(rueckbauLaeuft_, 8);
    auto* aktivitaet = new QProgressBar(rueckbauLaeuft_);
    // A range from 0 to 0 turns a QProgressBar into a busy indicator without a percentage.
    aktivitaet->setRange(0, 0);
    aktivitaet->setTextVisible(false);
    aktivitaet->setFixedSize(28, 8);
    laeuft->addWidget(aktivitaet);
    rueckbauText_ = new Umbruchtext(QString(), rueckbauLaeuft_);
    rueckbauText_->setObjectName(QStringLiteral("rueckbauText"));
    rueckbauText_->setFont(Schrift::text());
    rueckbauText_->setFarbe(Farbe::sekundaer(this));
    laeuft->addWidget(rueckbauText_, 1);
    s->addWidget(rueckbauLaeuft_);

    frage_ = new QWidget(w);
    frage_->setObjectName(QStringLiteral("frage"));
    QVBoxLayout* frage = spalte(frage_, 8);
    frageText_ = new Umbruchtext(QString(), frage_);
    frageText_->setObjectName(QStringLiteral("frageText"));
    frageText_->setFont(Schrift::text());
    frageText_->setFarbe(Farbe::primaer(this));
    frage->addWidget(frageText_);
    auto* antworten = new QWidget(frage_);
    QHBoxLayout* az = zeile(antworten, 8);
    QPushButton* ja = knopf(tr_(T::jaZurueckdrehen), tr_(T::fuehrtDieRueckabwicklungJetzt), "ja", antworten);
    hervorheben(ja);
    // The question is withdrawn before the rollback starts. If the flag stayed set, the question
    // would come up again as soon as the rollback had ended, since the running state merely hides
    // it.
    connect(ja, &QPushButton::clicked, this, [this] {
        sicherheitsfrageSetzen(false);
        z_.protokollZurueckdrehen();
    });
    az->addWidget(ja);
    QPushButton* nein = knopf(tr_(T::abbrechen), tr_(T::laesstAllesWieEs), "abbrechen", antworten);
    connect(nein, &QPushButton::clicked, this, [this] { sicherheitsfrageSetzen(false); });
    az->addWidget(nein);
    az->addStretch(1);
    frage->addWidget(antworten);
    s->addWidget(frage_);

    knoepfe_ = new QWidget(w);
    knoepfe_->setObjectName(QStringLiteral("rueckbauKnoepfe"));
    auto* kz = new Fliesslayout(knoepfe_, 12);
    zurueckdrehen_ = knopf(tr_(T::sitzungZurueckdrehen), tr_(T::fragtNochEinmalNach), "zurueckdrehen", knoepfe_);
    // Raises the question and moves nothing; the rollback itself is started by the yes button.
    connect(zurueckdrehen_, &QPushButton::clicked, this, [this] { sicherheitsfrageSetzen(true); });
    kz->addWidget(zurueckdrehen_);
    QPushButton* schritt = knopf(tr_(T::letztenSchrittZurueck), tr_(T::drehtNurDieAllerletzte), "letzterSchritt",
                                 knoepfe_);
    // Runs without the confirmation question. The button sits in knoepfe_, so it can be reached
    // only while a session is chosen, no rollback is running and the question is down.
    connect(schritt, &QPushButton::clicked, this, [this] { z_.rueckgaengig(); });
    kz->addWidget(schritt);
    s->addWidget(knoepfe_);

    // Both message lines are independent of the four control parts above. Each is hidden while its
    // text is empty, and both can show at once.
    ergebnis_ = new Zustandszeile(true, QString(), QStringLiteral("checkmark.circle"),
                                  QStringLiteral("exclamationmark.triangle"), w);
    ergebnis_->setObjectName(QStringLiteral("ergebnis"));
    s->addWidget(ergebnis_);
    hinweis_ = new Zustandszeile(false, QString(), QStringLiteral("checkmark.circle"),
                                 QStringLiteral("exclamationmark.triangle"), w);
    hinweis_->setObjectName(QStringLiteral("hinweis"));
    s->addWidget(hinweis_);
    return w;
}

// The flag belongs to this widget and not to Zustand, so no geaendert signal announces it and the
// redraw has to be called here.
void ProtokollAnsicht::sicherheitsfrageSetzen(bool ja)
{
    sicherheitsfrage_ = ja;
    auffrischen();
}

// An empty protokollOrdner stands for the default place, which auffrischen() then shows from
// protokollURL(). The order matters: the changed copy goes back first, so that saving and listing
// work with the emptied folder.
void ProtokollAnsicht::ordnerZuruecksetzen()
{
    std::optional<Profil> p = z_.aktiv();
    if (!p)
        return;
    p->protokollOrdner.clear();
    z_.setAktiv(p);
    z_.sichern();
    z_.protokolleListen();
}

void ProtokollAnsicht::sitzungenZeigen()
{
    // Rows first, then the mark: the chosen file has to be looked for among the new rows, not the
    // previous ones.
    sitzungen_->setzen(z_.protokollDateien());
    sitzungen_->waehlen(z_.protokollDatei());
}

// Redraws the whole working half from Zustand and can be called at any time after construction.
// Its one effect beyond the widgets is the listing when a profile appears.
void ProtokollAnsicht::auffrischen()
{
    const std::optional<Profil> aktiv = z_.aktiv();
    leer_->setVisible(!aktiv);
    karten_->setVisible(aktiv.has_value());
    const bool vorher = mitProfil_;
    // Updated before protokolleListen() below, so a redraw set off by the listing finds the flag
    // already true and does not list again. A change straight from one profile to another leaves
    // it true and starts no listing here.
    mitProfil_ = aktiv.has_value();
    // The cards keep their old contents here, which does not show because karten_ is hidden.
    if (!aktiv)
        return;
    // The content has just come into view: list the protocol files once.
    if (!vorher)
        z_.protokolleListen();

    // Place.
    ordner_->auffrischen();
    if (!aktiv->protokollOrdner.isEmpty()) {
        ortStatus_->setText(tr_(T::eigenerOrtGewaehlt));
    } else {
        // There may be no default place, in which case the text for a missing target folder stands
        // where the path would be.
        const std::optional<QString> standard = aktiv->protokollURL();
        ortStatus_->setText(tr_(T::standard) + (standard ? *standard : tr_(T::nochKeinZielordner)));
    }
    zuruecksetzen_->setVisible(!aktiv->protokollOrdner.isEmpty());

    // Running session (read directly: the book is no published field).
    const std::shared_ptr<Protokollbuch>& buch = z_.laufendesBuch();
    laufendLeer_->setVisible(!buch);
    laufendZeile_->setVisible(buch != nullptr);
    if (buch) {
        laufendDatei_->setzen(true, dateiname(buch->datei()));
        datenHilfe(laufendDatei_, buch->datei());
    }

    // Earlier sessions.
    const qsizetype n = z_.protokollDateien().size();
    // The count is used twice, by tr_ to pick between the two wordings and by fuellen as the
    // inserted number. Zero has a sentence of its own without a number.
    auswahl_->erklaerung()->setText(
        n > 0 ? Text::fuellen(tr_(T::protokolleGefundenNeuesteZuerst, T::protokollGefunden, n), {QString::number(n)})
              : tr_(T::imProtokollordnerLiegtNoch));
    sitzungenZeigen();
    const std::optional<QString>& gewaehlt = z_.protokollDatei();

    // Rollback: exactly one control part.
    const bool keine = !gewaehlt;
    // Each condition excludes the ones before it. With a file chosen, a rollback running and the
    // question flag set, keine is false and laeuft is true, so only rueckbauLaeuft_ shows. Without
    // a chosen file only keineWahl_ shows, even during a rollback.
    const bool laeuft = !keine && z_.rueckbauLaeuft();
    keineWahl_->setVisible(keine);
    rueckbauLaeuft_->setVisible(laeuft);
    frage_->setVisible(!keine && !laeuft && sicherheitsfrage_);
    knoepfe_->setVisible(!keine && !laeuft && !sicherheitsfrage_);
    // The same message serves twice: beside the busy bar while the rollback runs, and in ergebnis_
    // once it has ended.
    rueckbauText_->setText(z_.rueckbauMeldung());
    const qsizetype bewegungen = z_.protokollZeilen().size();
    frageText_->setText(Text::fuellen(
        tr_(T::bewegungenWerdenZurueckgedrehtSicher, T::bewegungWirdZurueckgedrehtSicher, bewegungen),
        {QString::number(bewegungen)}));
    // A session without movements has nothing to turn back, so its question cannot be raised from
    // this button.
    zurueckdrehen_->setEnabled(!z_.protokollZeilen().isEmpty());

    // The result follows the recorded failures, not the wording of the message.
    ergebnis_->setVisible(!z_.rueckbauMeldung().isEmpty() && !z_.rueckbauLaeuft());
    ergebnis_->setzen(!z_.rueckbauFehler(), z_.rueckbauMeldung());
    hinweis_->setVisible(!z_.hinweis().isEmpty());
    hinweis_->setzen(false, z_.hinweis());
}

// ===========================================================================
// The preview

ProtokollVorschau::ProtokollVorschau(Zustand& z, QWidget* eltern)
    : QWidget(eltern), z_(z), auffrischung_(new Sammelruf(this, [this] { auffrischen(); }))
{
    // The preview depends on the chosen protocol file alone; unlike the working half it does not
    // ask for a profile.
    setObjectName(QStringLiteral("protokollVorschau"));
    auto* rahmen = new QVBoxLayout(this);
    rahmen->setContentsMargins(0, 0, 0, 0);
    leer_ = new Leerflaeche(QStringLiteral("clock.arrow.circlepath"), tr_(T::keineSitzungGewaehlt),
                            tr_(T::waehleLinksEinProtokoll), this);
    leer_->setObjectName(QStringLiteral("leer"));
    rahmen->addWidget(leer_);

    inhalt_ = new QWidget(this);
    inhalt_->setObjectName(QStringLiteral("inhalt"));
    QVBoxLayout* spalteInhalt = rollspalte(inhalt_);
    rahmen->addWidget(inhalt_);

    auto* kopf = new QWidget;
    QVBoxLayout* kopfSpalte = spalte(kopf, 8);
    // The table sets the order of the rows and how each value is taken from the header. Kopfzeile
    // keeps its caption as a reference, so the catalogue texts must outlive kopf_, and its
    // elements cannot be assigned singly; the vector is therefore built whole and moved in.
    kopf_ = std::vector<Kopfzeile>{
        {T::profil, [](const Protokollkopf& k) { return k.profil; }},
        {T::rechner, [](const Protokollkopf& k) { return k.rechner; }},
        {T::herkunft, [](const Protokollkopf& k) { return k.quelle; }},
        {T::ziel, [](const Protokollkopf& k) { return k.ziel; }},
        {T::betriebsart, [](const Protokollkopf& k) { return k.kopieren ? tr_(T::kopieren) : tr_(T::verschieben); }},
        {T::namensmuster, [](const Protokollkopf& k) { return k.namensVorlage; }},
        {T::pfadmuster, [](const Protokollkopf& k) { return k.pfadVorlage; }},
    };
    // The caption column is as wide as its widest caption (at least 110).
    QList<QLabel*> markenfelder;
    // Fills in feld, which is null until then. auffrischen() writes through it unchecked, so every
    // entry has to pass through this loop first.
    for (size_t i = 0; i < kopf_.size(); ++i) {
        auto* reihe = new QWidget(kopf);
        QHBoxLayout* z = zeile(reihe, 12);
        z->setAlignment(Qt::AlignTop);
        QLabel* marke = klartext(Schrift::klein(), Farbe::sekundaer(this), reihe);
        marke->setText(tr_(kopf_[i].marke));
        markenfelder.append(marke);
        marke->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        z->addWidget(marke, 0, Qt::AlignTop);
        auto* wert = new Kopiertext(reihe);
        // The name carries the position in the table, from kopf0 for the profile to kopf6 for the
        // path pattern. A row inserted in between shifts the names after it.
        wert->setObjectName(QStringLiteral("kopf%1").arg(i));
        wert->setFont(Schrift::text());
        Farbe::textfarbe(wert, Farbe::primaer(this));
        z->addWidget(wert, 1);
        kopf_[i].feld = wert;
        kopfSpalte->addWidget(reihe);
    }
    int markenbreite = 110;
    // Two passes, because the common width is known only after the last caption is measured.
    // Captions of 80 and 140 pixels give 140 for all; if none exceeds 110, it stays at 110.
    for (QLabel* marke : markenfelder)
        markenbreite = std::max(markenbreite, marke->sizeHint().width());
    for (QLabel* marke : markenfelder)
        marke->setFixedWidth(markenbreite);
    sitzung_ = new Abschnitt(tr_(T::sitzung), tr_(T::unterDiesenBedingungenWurde), kopf, inhalt_);
    sitzung_->setObjectName(QStringLiteral("sitzung"));
    spalteInhalt->addWidget(sitzung_);

    liste_ = new Zeilenliste;
    liste_->setObjectName(QStringLiteral("bewegungsliste"));
    modell_ = new Bewegungsmodell(true, liste_);
    liste_->setModel(modell_);
    liste_->setItemDelegate(new Bewegungsdelegat(liste_));
    bewegungen_ = new Abschnitt(tr_(T::bewegungen), QStringLiteral(" "), liste_, inhalt_);
    bewegungen_->setObjectName(QStringLiteral("bewegungen"));
    spalteInhalt->addWidget(bewegungen_);
    spalteInhalt->addStretch(0);

    connect(&z_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    auffrischen();
}

void ProtokollVorschau::auffrischen()
{
    const bool gewaehlt = z_.protokollDatei().has_value();
    leer_->setVisible(!gewaehlt);
    inhalt_->setVisible(gewaehlt);
    // Old values stay in the hidden widgets and are overwritten when a file is chosen again.
    if (!gewaehlt)
        return;

    const std::optional<Protokollkopf>& kopf = z_.protokollKopf();
    // A chosen file can come without a header. The session section then disappears as a whole,
    // while the movements below are still listed.
    sitzung_->setVisible(kopf.has_value());
    if (kopf) {
        for (const Kopfzeile& zeile : kopf_) {
            const QString wert = zeile.wert(*kopf);
            // A dash marks an empty header value, so the caption does not stand beside a blank.
            zeile.feld->setText(wert.isEmpty() ? QStringLiteral("—") : wert);
        }
    }

    const QList<Protokollzeile>& zeilen = z_.protokollZeilen();
    bewegungen_->erklaerung()->setText(
        Text::fuellen(tr_(T::eintraegeAeltesteZuerst, T::eintrag, zeilen.size()), {QString::number(zeilen.size())}));
    // The rows are passed on in the order Zustand holds them; nothing is sorted here, so the
    // "oldest first" of the explanation rests on that order.
    modell_->setzen(zeilen);
}
