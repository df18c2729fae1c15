/*
 * Shows a live preview of the active profile in three cards: a sample file name and folder, the
 * folder structure, and the exclusion rules with their hit counts. The constructor builds the
 * fixed frame once; auffrischen then fills it from Zustand, first directly and later through a
 * queued call after each geaendert signal. The structure and rule rows are rebuilt only when their
 * lists differ from those last shown, and the hits are cached separately. The order within a
 * refresh matters, since zahlenZeigen writes into labels that ausnahmenZeigen creates.
 */
#include "setup/EinrichtungVorschau.h"

#include "app/Zustand.h"
#include "archive/Profil.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "setup/Einrichtungsteile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QLabel* beschriftung(const QString& text, const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    QLabel* l = Teile::umbruchtext(text, eltern);
    l->setFont(schrift);
    Teile::faerben(l, farbe);
    return l;
}

// Puts a small caption above wert. Adding wert to the column also makes the new block its parent,
// so the parent given at its creation holds only until then.
QWidget* block(const QString& etikett, QLabel* wert, QWidget* eltern)
{
    auto* w = new QWidget(eltern);
    auto* spalte = new QVBoxLayout(w);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    spalte->addWidget(beschriftung(etikett, Teile::klein(), Teile::sekundaer(), w));
    spalte->addWidget(wert);
    return w;
}

// Empties a column before it is filled again. takeAt hands over the layout item, which has to be
// deleted here, while the widget is a separate object with its own deletion.
void leeren(QVBoxLayout* spalte)
{
    while (QLayoutItem* element = spalte->takeAt(0)) {
        if (QWidget* alt = element->widget()) {
            // deleteLater takes effect only once the event loop runs again; without hiding, the
            // old row would remain visible beside the new ones until then.
            alt->hide();
            alt->deleteLater();
        }
        delete element;
    }
}

// The key under which a rule's count is looked up in treffer_.jeRegel. It has to be formed exactly
// as in Einrichtung::trefferZaehlen, or rules without hits would show a dash instead of 0.
QString schluessel(const QString& eintrag) { return Text::nfc(Text::ohneTrenner(eintrag)); }

} // namespace

// The sample values and all fixed captions are looked up here once; a refresh renews only the
// parts that depend on the profile and the counts.
EinrichtungVorschau::EinrichtungVorschau(Zustand& zustand, QWidget* eltern)
    : QWidget(eltern), zustand_(zustand), beispiel_(Einrichtung::beispielWerte())
{
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    auto* rollen = new QScrollArea(this);
    rollen->setWidgetResizable(true);
    rollen->setFrameShape(QFrame::NoFrame);
    rollen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    aussen->addWidget(rollen);

    auto* inhalt = new QWidget;
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(24, 24, 24, 24);
    spalte->setSpacing(16);

    // Example card.
    auto* beispiel = new Teile::Abschnitt(tr_(T::soSiehtEsAus), tr_(T::einErfundenesBeispielGerechnet), inhalt);
    beispiel->setObjectName(QStringLiteral("beispiel"));
    dateiname_ = beschriftung(QString(), Teile::zahl(), Teile::primaer(), beispiel);
    dateiname_->setObjectName(QStringLiteral("beispielDateiname"));
    dateiname_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pfad_ = beschriftung(QString(), Teile::text(), Teile::sekundaer(), beispiel);
    pfad_->setObjectName(QStringLiteral("beispielPfad"));
    pfad_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    beispiel->inhalt()->addWidget(block(tr_(T::dateiname), dateiname_, beispiel));
    beispiel->inhalt()->addWidget(block(tr_(T::landetIn), pfad_, beispiel));
    spalte->addWidget(beispiel);

    // Structure card.
    struktur_ = new Teile::Abschnitt(tr_(T::eingeleseneStruktur), QString(), inhalt);
    struktur_->setObjectName(QStringLiteral("struktur"));
    // A widget of its own inside the card, so that strukturZeigen can hide or empty the list
    // without touching the card's heading.
    strukturInhalt_ = new QWidget(struktur_);
    strukturSpalte_ = new QVBoxLayout(strukturInhalt_);
    strukturSpalte_->setContentsMargins(0, 0, 0, 0);
    strukturSpalte_->setSpacing(12);
    struktur_->inhalt()->addWidget(strukturInhalt_);
    spalte->addWidget(struktur_);

    // Exclusion card.
    ausnahmen_ = new Teile::Abschnitt(tr_(T::wirdAusgelassen), tr_(T::geprueftGegenDieBereits), inhalt);
    ausnahmen_->setObjectName(QStringLiteral("ausgelassen"));
    // The rules and the total row below the last one form one block.
    auto* block = new QWidget(ausnahmen_);
    auto* blockSpalte = new QVBoxLayout(block);
    blockSpalte->setContentsMargins(0, 0, 0, 0);
    blockSpalte->setSpacing(0);
    // The rule rows get their own container: ausnahmenZeigen clears its column completely, and the
    // total row must survive that.
    auto* regeln = new QWidget(block);
    regelSpalte_ = new QVBoxLayout(regeln);
    regelSpalte_->setContentsMargins(0, 0, 0, 0);
    regelSpalte_->setSpacing(0);
    blockSpalte->addWidget(regeln);
    auto* summe = new QWidget(block);
    auto* summenReihe = new QHBoxLayout(summe);
    summenReihe->setContentsMargins(0, 6, 0, 6);
    auto* zusammen = new QLabel(tr_(T::zusammen), summe);
    zusammen->setTextFormat(Qt::PlainText);
    zusammen->setFont(Teile::text());
    gesamt_ = new QLabel(summe);
    gesamt_->setObjectName(QStringLiteral("trefferGesamt"));
    gesamt_->setTextFormat(Qt::PlainText);
    gesamt_->setFont(Teile::text());
    Teile::faerben(gesamt_, Teile::primaer());
    summenReihe->addWidget(zusammen);
    summenReihe->addStretch();
    summenReihe->addWidget(gesamt_);
    blockSpalte->addWidget(summe);
    ausnahmen_->inhalt()->addWidget(block);
    ruhen_ = new Teile::Zustandszeile(ausnahmen_);
    ruhen_->setObjectName(QStringLiteral("ruhen"));
    ruhen_->setToolTip(tr_(T::ausnahmenWirkenSofortAuf));
    ausnahmen_->inhalt()->addWidget(ruhen_);
    spalte->addWidget(ausnahmen_);

    spalte->addStretch();
    // Comes after inhalt has received its layout. The scroll area takes ownership, which is why
    // inhalt was created without a parent.
    rollen->setWidget(inhalt);

    connect(&zustand_, &Zustand::geaendert, this, &EinrichtungVorschau::auffrischenVormerken);
    // Called directly rather than queued, so the cards have their content as soon as the
    // constructor returns.
    auffrischen();
}

// Merges bursts of changes: if geaendert fires three times before the event loop gets its turn,
// the first call queues a refresh and the other two return at once.
void EinrichtungVorschau::auffrischenVormerken()
{
    if (vorgemerkt_)
        return;
    vorgemerkt_ = true;
    QMetaObject::invokeMethod(this, &EinrichtungVorschau::auffrischen, Qt::QueuedConnection);
}

void EinrichtungVorschau::auffrischen()
{
    // Reset before any work, so that a change signalled during the refresh queues another one
    // instead of being lost.
    vorgemerkt_ = false;
    // Without an active profile the defaults stand in.
    const Profil profil = zustand_.aktiv().value_or(Profil());

    // A name template "{datum} - {altname}" gives "2024-11-04 - Scan_0031.pdf" with the sample
    // values. The extension is added after filling, so tidying does not see it.
    const QString name = Vorlage::fuellen(beispiel_, profil.namensVorlage) + QStringLiteral(".pdf");
    // An unchanged text is left alone, which also leaves alone a selection the user has made in
    // the label.
    if (dateiname_->text() != name)
        dateiname_->setText(name);
    // Filling trims slashes at the end, so a path that is not empty ends in exactly one "/".
    const QString ziel = Vorlage::fuellen(beispiel_, profil.pfadVorlage) + u'/';
    if (pfad_->text() != ziel)
        pfad_->setText(ziel);

    struktur_->setErklaerung(profil.zweige.isEmpty() ? tr_(T::nochNichtsEingelesenWaehle)
                                                     : tr_(T::ausDeinenVorhandenenOrdnern));
    strukturZeigen(profil.zweige);

    // The hits are counted anew when the rule list or the database changes.
    const std::shared_ptr<Datenbank>& db = zustand_.db();
    // gezaehlteDb_ is locked for the comparison and does not keep the database alive. Once the old
    // one is gone, lock() yields null, which differs from any newly opened database and so leads
    // to a recount.
    if (!gezaehlt_ || profil.ausnahmen != gezaehlteAusnahmen_ || gezaehlteDb_.lock() != db) {
        gezaehlt_ = true;
        gezaehlteAusnahmen_ = profil.ausnahmen;
        gezaehlteDb_ = db;
        treffer_ = Einrichtung::trefferZaehlen(profil.ausnahmen, db.get());
    }
    ausnahmen_->setVisible(!profil.ausnahmen.isEmpty());
    // Must precede zahlenZeigen, which needs the labels of the current rules.
    ausnahmenZeigen(profil.ausnahmen);
    zahlenZeigen();
}

void EinrichtungVorschau::strukturZeigen(const QList<Zweig>& zweige)
{
    // Set before the early return, so visibility is right even when the rows are kept.
    strukturInhalt_->setVisible(!zweige.isEmpty());
    // The flag makes the first call build the list even if it equals the initial value of
    // gezeigteZweige_.
    if (strukturGezeigt_ && zweige == gezeigteZweige_)
        return;
    strukturGezeigt_ = true;
    gezeigteZweige_ = zweige;
    leeren(strukturSpalte_);
    for (const Zweig& zweig : zweige) {
        auto* eintrag = new QWidget(strukturInhalt_);
        eintrag->setObjectName(QStringLiteral("zweig"));
        auto* spalte = new QVBoxLayout(eintrag);
        spalte->setContentsMargins(0, 0, 0, 0);
        spalte->setSpacing(4);
        QFont fett = Teile::text();
        fett.setWeight(QFont::DemiBold);
        QLabel* zweigName = beschriftung(zweig.name, fett, Teile::primaer(), eintrag);
        zweigName->setObjectName(QStringLiteral("zweigName"));
        spalte->addWidget(zweigName);
        for (const Ablageart& ablage : zweig.ablagen) {
            auto* art = new QWidget(eintrag);
            auto* artSpalte = new QVBoxLayout(art);
            artSpalte->setContentsMargins(12, 0, 0, 0);
            artSpalte->setSpacing(2);
            QLabel* artName = beschriftung(ablage.name + (ablage.mitJahr ? tr_(T::zusatzNachJahr) : QString()),
                                           Teile::text(), Teile::sekundaer(), art);
            artName->setObjectName(QStringLiteral("ablageName"));
            QLabel* rubriken = beschriftung(ablage.rubriken.join(QStringLiteral(" · ")), Teile::klein(),
                                            Teile::tertiaer(), art);
            rubriken->setObjectName(QStringLiteral("rubriken"));
            artSpalte->addWidget(artName);
            artSpalte->addWidget(rubriken);
            spalte->addWidget(art);
        }
        strukturSpalte_->addWidget(eintrag);
    }
}

void EinrichtungVorschau::ausnahmenZeigen(const QStringList& ausnahmen)
{
    // Only the rows are skipped for an unchanged list; auffrischen still calls zahlenZeigen, so
    // new counts reach the existing labels.
    if (ausnahmenGezeigt_ && ausnahmen == gezeigteAusnahmen_)
        return;
    ausnahmenGezeigt_ = true;
    gezeigteAusnahmen_ = ausnahmen;
    leeren(regelSpalte_);
    // leeren has just marked the rows that own these labels for deletion, so the pointers must not
    // outlive this call.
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
        // An entry with "/" is shown as a folder, any other as a word, the same distinction by
        // which ausnahmeHinzufuegen chooses its message.
        Teile::symbolSetzen(symbol, eintrag.contains(u'/') ? QStringLiteral("folder") : QStringLiteral("textformat.abc"),
                            Teile::tertiaer());
        QLabel* text = beschriftung(eintrag, Teile::text(), Teile::primaer(), zeile);
        text->setObjectName(QStringLiteral("eintrag"));
        auto* zahl = new QLabel(zeile);
        zahl->setObjectName(QStringLiteral("zahl"));
        zahl->setTextFormat(Qt::PlainText);
        zahl->setFont(Teile::text());
        reihe->addWidget(symbol, 0, Qt::AlignTop);
        reihe->addWidget(text, 1, Qt::AlignTop);
        reihe->addSpacing(8);
        reihe->addWidget(zahl, 0, Qt::AlignTop);
        regelSpalte_->addWidget(zeile);
        // Each rule is followed by a line, the last one too, where it sets off the total row.
        auto* linie = new QFrame(eltern);
        linie->setFrameShape(QFrame::HLine);
        linie->setFrameShadow(QFrame::Plain);
        Teile::faerben(linie, Teile::tertiaer());
        regelSpalte_->addWidget(linie);
        // Keeps zahlen_ parallel to gezeigteAusnahmen_: the label at index i belongs to the rule
        // at index i.
        zahlen_.append(zahl);
    }
}

// Writes the cached hits into the rows and distinguishes a rule counted with 0 hits from one that
// has no entry, as happens without a database. The first shows a paler "0" and its own tooltip,
// the second a dash.
void EinrichtungVorschau::zahlenZeigen()
{
    for (qsizetype i = 0; i < zahlen_.size() && i < gezeigteAusnahmen_.size(); ++i) {
        QLabel* zahl = zahlen_.at(i);
        const auto gefunden = treffer_.jeRegel.constFind(schluessel(gezeigteAusnahmen_.at(i)));
        const bool bekannt = gefunden != treffer_.jeRegel.constEnd();
        const qint64 n = bekannt ? *gefunden : 0;
        zahl->setText(bekannt ? QString::number(n) : QStringLiteral("—"));
        Teile::faerben(zahl, bekannt && n == 0 ? Teile::tertiaer() : Teile::sekundaer());
        // The parent is the whole row, so the tooltip appears over the symbol and the rule text as
        // well.
        zahl->parentWidget()->setToolTip(bekannt && n == 0
                                             ? tr_(T::dieseRegelTrifftDerzeit)
                                             : Text::fuellen(tr_(T::erfassteDokumentePassenAuf), {QString::number(n)}));
    }
    gesamt_->setText(QString::number(treffer_.gesamt));
    // Read from Zustand at each refresh, whereas the hits above come from the cached count.
    const qint64 ruhend = zustand_.ausgenommen();
    ruhen_->setzen(true,
                   ruhend == 0 ? tr_(T::derzeitRuhtKeinDokument)
                               : Text::fuellen(tr_(T::dokumenteRuhenUndWerden), {QString::number(ruhend)}),
                   QStringLiteral("pause.circle"), QStringLiteral("exclamationmark.triangle"));
}
