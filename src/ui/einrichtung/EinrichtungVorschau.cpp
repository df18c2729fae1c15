/*
 * Builds a scrolling column of three cards and keeps them in step with the active profile. The
 * constructor creates the fixed widgets, ties Zustand::geaendert to the coalescing auffrischung_
 * and runs one refresh directly. auffrischen works out the example texts on the spot, hands the
 * structure and the rules to methods that rebuild their rows when the list differs from the one
 * last shown, and sends the hit count to the thread pool. The result comes back to the
 * application's thread, where zahlenZeigen writes it into the labels that ausnahmenZeigen created.
 */
#include "ui/einrichtung/EinrichtungVorschau.h"

#include "app/Zustand.h"
#include "archive/Profil.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/einrichtung/Einrichtungsfelder.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

Umbruchtext* beschriftung(const QString& text, const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    auto* t = new Umbruchtext(text, eltern);
    t->setFont(schrift);
    t->setFarbe(farbe);
    return t;
}


// The value widget may be built without a parent; it is adopted by the new column here.
QWidget* block(const QString& etikett, QWidget* wert)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = teile::spaltenflaeche(6, &l);
    l->addWidget(new Etikett(etikett, w));
    wert->setParent(w);
    l->addWidget(wert);
    return w;
}

// Lookup key of a rule in Treffer::jeRegel. It has to be formed exactly as in
// Einrichtung::trefferZaehlen, which fills the map; if the two drift apart, a counted rule shows a
// dash.
QString schluessel(const QString& eintrag) { return Text::nfc(Text::ohneTrenner(eintrag)); }

// The format is set explicitly because QLabel otherwise guesses it and would render text that
// looks like HTML as markup.
QLabel* klartext(const QString& text, QWidget* eltern)
{
    auto* l = new QLabel(text, eltern);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Schrift::text());
    return l;
}

} // namespace

// beispiel_ is computed once, so its translated values keep the wording they had when the view was
// built.
EinrichtungVorschau::EinrichtungVorschau(Zustand& zustand, QWidget* eltern)
    : QWidget(eltern), zustand_(zustand), auffrischung_(new Sammelruf(this, [this] { auffrischen(); })),
      beispiel_(Einrichtung::beispielWerte())
{
    setObjectName(QStringLiteral("einrichtungVorschau"));
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    auto* rollen = new QScrollArea(this);
    rollen->setWidgetResizable(true);
    rollen->setFrameShape(QFrame::NoFrame);
    // Content wider than the viewport has no bar to reach it, so long texts have to wrap.
    rollen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    aussen->addWidget(rollen);

    QVBoxLayout* karten = nullptr;
    QWidget* inhalt = teile::spaltenflaeche(16, &karten);
    karten->setContentsMargins(24, 24, 24, 24);

    // Example card.
    // Both example texts can be selected and copied.
    dateiname_ = new Kopiertext;
    dateiname_->setObjectName(QStringLiteral("beispielDateiname"));
    dateiname_->setFont(Schrift::zahl());
    dateiname_->setFarbe(Farbe::primaer(this));
    pfad_ = new Kopiertext;
    pfad_->setObjectName(QStringLiteral("beispielPfad"));
    pfad_->setFont(Schrift::text());
    pfad_->setFarbe(Farbe::sekundaer(this));
    QVBoxLayout* beispielSpalte = nullptr;
    QWidget* beispielInhalt = teile::spaltenflaeche(16, &beispielSpalte);
    beispielSpalte->addWidget(block(tr_(T::dateiname), dateiname_));
    beispielSpalte->addWidget(block(tr_(T::landetIn), pfad_));
    auto* beispiel = new Abschnitt(tr_(T::soSiehtEsAus), tr_(T::einErfundenesBeispielGerechnet), beispielInhalt, inhalt);
    beispiel->setObjectName(QStringLiteral("beispiel"));
    karten->addWidget(beispiel);

    // Structure card; its explanation follows the profile.
    strukturInhalt_ = teile::spaltenflaeche(12, &strukturSpalte_);
    struktur_ = new Abschnitt(tr_(T::eingeleseneStruktur), tr_(T::nochNichtsEingelesenWaehle), strukturInhalt_, inhalt);
    struktur_->setObjectName(QStringLiteral("struktur"));
    karten->addWidget(struktur_);

    // Exclusion card: the rules, the total row right below the last one,
    // then the status row.
    QVBoxLayout* ausnahmeSpalte = nullptr;
    QWidget* ausnahmeInhalt = teile::spaltenflaeche(16, &ausnahmeSpalte);
    QVBoxLayout* blockSpalte = nullptr;
    QWidget* regelnUndSumme = teile::spaltenflaeche(0, &blockSpalte, ausnahmeInhalt);
    // The rules get a column of their own because ausnahmenZeigen empties regelSpalte_ as a whole;
    // the total row sits outside it and survives the rebuild.
    QWidget* regeln = teile::spaltenflaeche(0, &regelSpalte_, regelnUndSumme);
    blockSpalte->addWidget(regeln);
    auto* summe = new QWidget(regelnUndSumme);
    auto* summenReihe = new QHBoxLayout(summe);
    summenReihe->setContentsMargins(0, 6, 0, 6);
    summenReihe->addWidget(klartext(tr_(T::zusammen), summe));
    summenReihe->addStretch();
    gesamt_ = klartext(QString(), summe);
    gesamt_->setObjectName(QStringLiteral("trefferGesamt"));
    Farbe::textfarbe(gesamt_, Farbe::primaer(this));
    summenReihe->addWidget(gesamt_);
    blockSpalte->addWidget(summe);
    ausnahmeSpalte->addWidget(regelnUndSumme);
    ruhen_ = new Zustandszeile(true, QString(), QStringLiteral("pause.circle"),
                               QStringLiteral("exclamationmark.triangle"), ausnahmeInhalt);
    ruhen_->setObjectName(QStringLiteral("ruhen"));
    ruhen_->setToolTip(tr_(T::ausnahmenWirkenSofortAuf));
    ausnahmeSpalte->addWidget(ruhen_);
    ausnahmen_ = new Abschnitt(tr_(T::wirdAusgelassen), tr_(T::geprueftGegenDieBereits), ausnahmeInhalt, inhalt);
    ausnahmen_->setObjectName(QStringLiteral("ausgelassen"));
    karten->addWidget(ausnahmen_);

    karten->addStretch();
    rollen->setWidget(inhalt);

    connect(&zustand_, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
    // The first fill does not wait for a signal. It has to come last, as it writes to the widgets
    // created above.
    auffrischen();
}

// Runs on any reported change of the state, so the costly parts are guarded: the row lists and the
// hit count are compared with their last input. A count started here delivers after this method
// has returned; until then the previous numbers or dashes stay on show.
void EinrichtungVorschau::auffrischen()
{
    // Without an active profile the defaults stand in.
    const Profil profil = zustand_.aktiv().value_or(Profil());

    // Name and folder as filing would make them.
    dateiname_->setText(Einrichtung::beispielName(profil, beispiel_));
    pfad_->setText(Einrichtung::beispielOrdner(profil, beispiel_));

    struktur_->erklaerung()->setText(profil.zweige.isEmpty() ? tr_(T::nochNichtsEingelesenWaehle)
                                                             : tr_(T::ausDeinenVorhandenenOrdnern));
    strukturZeigen(profil.zweige);

    // The hits are counted anew, in the background, when the rule list or
    // the database changes; the latest count's result is shown when it comes.
    const std::shared_ptr<Datenbank>& db = zustand_.db();
    // gezaehlt_ forces the first count, which the comparisons alone would skip for an empty rule
    // list without a database. The weak pointer remembers which database was counted without
    // keeping it alive.
    if (!gezaehlt_ || profil.ausnahmen != gezaehlteAusnahmen_ || gezaehlteDb_.lock() != db) {
        // Another archive's counts are no counts of this one: unknown until
        // its own come.
        if (gezaehlteDb_.lock() != db)
            treffer_ = {};
        // The input is noted at the start and not on arrival, so that refreshes during a running
        // count do not start the same one again.
        gezaehlt_ = true;
        gezaehlteAusnahmen_ = profil.ausnahmen;
        gezaehlteDb_ = db;
        // Numbers the newest count. If the rules change twice in quick succession, counts 4 and 5
        // may finish in either order; 4 is dropped on arrival because zaehlung_ is already 5.
        const quint64 nummer = ++zaehlung_;
        // The task has its own copy of the rules and a shared pointer that keeps the database
        // alive until the count ends, even if zustand_ has moved on to another. The view is held
        // through a QPointer, as it may be destroyed meanwhile.
        QThreadPool::globalInstance()->start(
            [selbst = QPointer<EinrichtungVorschau>(this), nummer, ausnahmen = profil.ausnahmen, db] {
                Einrichtung::Treffer treffer = Einrichtung::trefferZaehlen(ausnahmen, db.get());
                // The receiver is the application object and not the view, which may already be
                // gone. The queued call moves the result to the application's thread, where
                // widgets may be touched and where selbst is first looked at.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [selbst, nummer, treffer = std::move(treffer)] {
                        if (!selbst || nummer != selbst->zaehlung_)
                            return;
                        selbst->treffer_ = treffer;
                        selbst->zahlenZeigen();
                    },
                    Qt::QueuedConnection);
            });
    }
    // Without rules the card disappears as a whole, with its total and status row.
    ausnahmen_->setVisible(!profil.ausnahmen.isEmpty());
    ausnahmenZeigen(profil.ausnahmen);
    // Needed even when no count was started: freshly built rows have empty number labels, and the
    // figure in the status row comes from zustand_, not from the count.
    zahlenZeigen();
}

// strukturGezeigt_ tells a list that was not shown yet from an empty one, since gezeigteZweige_
// starts out empty too.
void EinrichtungVorschau::strukturZeigen(const QList<Zweig>& zweige)
{
    strukturInhalt_->setVisible(!zweige.isEmpty());
    if (strukturGezeigt_ && zweige == gezeigteZweige_)
        return;
    strukturGezeigt_ = true;
    gezeigteZweige_ = zweige;
    teile::leeren(strukturSpalte_);
    for (const Zweig& zweig : zweige) {
        auto* eintrag = new QWidget(strukturInhalt_);
        eintrag->setObjectName(QStringLiteral("zweig"));
        auto* spalte = new QVBoxLayout(eintrag);
        spalte->setContentsMargins(0, 0, 0, 0);
        spalte->setSpacing(4);
        QFont fett = Schrift::text();
        fett.setWeight(QFont::DemiBold);
        Umbruchtext* zweigName = beschriftung(zweig.name, fett, Farbe::primaer(this), eintrag);
        zweigName->setObjectName(QStringLiteral("zweigName"));
        spalte->addWidget(zweigName);
        for (const Ablageart& ablage : zweig.ablagen) {
            auto* art = new QWidget(eintrag);
            auto* artSpalte = new QVBoxLayout(art);
            artSpalte->setContentsMargins(12, 0, 0, 0);
            artSpalte->setSpacing(2);
            Umbruchtext* artName = beschriftung(ablage.name + (ablage.mitJahr ? tr_(T::zusatzNachJahr) : QString()),
                                                Schrift::text(), Farbe::sekundaer(this), art);
            artName->setObjectName(QStringLiteral("ablageName"));
            // Two rubrics A and B share one wrapping line as "A · B".
            Umbruchtext* rubriken = beschriftung(ablage.rubriken.join(QStringLiteral(" · ")), Schrift::klein(),
                                                 Farbe::tertiaer(this), art);
            rubriken->setObjectName(QStringLiteral("rubriken"));
            artSpalte->addWidget(artName);
            artSpalte->addWidget(rubriken);
            spalte->addWidget(art);
        }
        strukturSpalte_->addWidget(eintrag);
    }
}

// Creates a row per rule but leaves its number label empty; the caller has to follow with
// zahlenZeigen. That method reads zahlen_ and gezeigteAusnahmen_ by the same index, so both are
// replaced together here.
void EinrichtungVorschau::ausnahmenZeigen(const QStringList& ausnahmen)
{
    if (ausnahmenGezeigt_ && ausnahmen == gezeigteAusnahmen_)
        return;
    ausnahmenGezeigt_ = true;
    gezeigteAusnahmen_ = ausnahmen;
    teile::leeren(regelSpalte_);
    // The stored pointers refer to labels in the rows just cleared and have to go with them.
    zahlen_.clear();
    QWidget* eltern = regelSpalte_->parentWidget();
    for (const QString& eintrag : ausnahmen) {
        auto* zeile = new QWidget(eltern);
        zeile->setObjectName(QStringLiteral("regel"));
        auto* reihe = new QHBoxLayout(zeile);
        reihe->setContentsMargins(0, 6, 0, 6);
        reihe->setSpacing(8);
        auto* symbol = new QLabel(zeile);
        symbol->setObjectName(QStringLiteral("art"));
        // A slash marks a rule for one place, a bare name a rule for that name anywhere:
        // Archiv/Alt gets the folder, Alt the letters. Einrichtung::ausnahmeHinzufuegen draws the
        // same line.
        Symbol::setzen(symbol, eintrag.contains(u'/') ? QStringLiteral("folder") : QStringLiteral("textformat.abc"),
                       Farbe::tertiaer(this), Symbol::groesseFuer(Schrift::text()));
        Umbruchtext* text = beschriftung(eintrag, Schrift::text(), Farbe::primaer(this), zeile);
        text->setObjectName(QStringLiteral("eintrag"));
        QLabel* zahl = klartext(QString(), zeile);
        zahl->setObjectName(QStringLiteral("zahl"));
        reihe->addWidget(symbol, 0, Qt::AlignTop);
        reihe->addWidget(text, 1, Qt::AlignTop);
        reihe->addSpacing(8);
        reihe->addWidget(zahl, 0, Qt::AlignTop);
        regelSpalte_->addWidget(zeile);
        // The line also follows the last rule, where it sets off the total.
        regelSpalte_->addWidget(trennlinie(eltern));
        zahlen_.append(zahl);
    }
}

// Writes numbers into existing rows without rebuilding them. A key missing from treffer_ means not
// counted yet and shows a dash, which is different from a known 0. After a rule is added to a
// counted list, the old rules keep their numbers and the new one shows the dash until the new
// count arrives.
void EinrichtungVorschau::zahlenZeigen()
{
    for (qsizetype i = 0; i < zahlen_.size() && i < gezeigteAusnahmen_.size(); ++i) {
        QLabel* zahl = zahlen_.at(i);
        const auto gefunden = treffer_.jeRegel.constFind(schluessel(gezeigteAusnahmen_.at(i)));
        const bool bekannt = gefunden != treffer_.jeRegel.constEnd();
        const qint64 n = bekannt ? *gefunden : 0;
        zahl->setText(bekannt ? QString::number(n) : QStringLiteral("—"));
        // A known 0 is paler than both a hit count and the dash, so rules that catch nothing stand
        // out.
        Farbe::textfarbe(zahl, bekannt && n == 0 ? Farbe::tertiaer(this) : Farbe::sekundaer(this));
        // The tooltip is set on the row, so it is not confined to the narrow number label.
        zahl->parentWidget()->setToolTip(bekannt && n == 0
                                             ? tr_(T::dieseRegelTrifftDerzeit)
                                             : Text::fuellen(tr_(T::erfassteDokumentePassenAuf, T::erfasstesDokumentPasstAuf, n),
                                                             {QString::number(n)}));
    }
    gesamt_->setText(QString::number(treffer_.gesamt));
    // This figure is independent of treffer_, so it may differ from the total above it.
    const qint64 ruhend = zustand_.ausgenommen();
    ruhen_->setzen(true, ruhend == 0 ? tr_(T::derzeitRuhtKeinDokument)
                                     : Text::fuellen(tr_(T::dokumenteRuhenUndWerden, T::dokumentRuhtUndWird, ruhend),
                                                     {QString::number(ruhend)}));
}
