#include "ui/einrichtung/Darstellung.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Infoaufruf.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Plattform.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kleinsteGroesse = 12;
constexpr int groessteGroesse = 20;
constexpr double vorgabeGroesse = 14;

// "%.0f pt": no decimals, no grouping (the decimal point never appears).
QString punkte(double groesse)
{
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "%.0f pt", groesse);
    return QString::fromLatin1(puffer);
}

// One coalesced refresh per section content: many announcements in a row
// give one queued call.
void auffrischenBeiAenderung(QWidget* inhalt, Zustand& z, std::function<void()> auffrischen)
{
    auto* auffrischung = new Sammelruf(inhalt, std::move(auffrischen));
    QObject::connect(&z, &Zustand::geaendert, auffrischung, &Sammelruf::vormerken);
    QObject::connect(&Fenstereinstellungen::sitzung(), &Fenstereinstellungen::geaendert, auffrischung,
                     &Sammelruf::vormerken);
}

// A path on one line that gives way at its head ("…" first, so the end stays
// in view) and can still be selected and copied whole: while it has the
// focus it shows the full path.
class Pfadfeld : public QLineEdit {
public:
    Pfadfeld()
    {
        setReadOnly(true);
        setFrame(false);
        setFocusPolicy(Qt::ClickFocus);
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    }

    QString pfad() const { return pfad_; }
    void setPfad(const QString& pfad)
    {
        if (pfad == pfad_)
            return;
        pfad_ = pfad;
        datenHilfe(this, pfad);
        zeigen();
    }

    QSize minimumSizeHint() const override { return {40, QLineEdit::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* ereignis) override
    {
        QLineEdit::resizeEvent(ereignis);
        zeigen();
    }
    void focusInEvent(QFocusEvent* ereignis) override
    {
        QLineEdit::focusInEvent(ereignis);
        zeigen();
    }
    void focusOutEvent(QFocusEvent* ereignis) override
    {
        QLineEdit::focusOutEvent(ereignis);
        zeigen();
    }

private:
    void zeigen()
    {
        const int platz = contentsRect().width() - 2 * textMargins().left() - 6;
        const QString text = hasFocus() ? pfad_ : fontMetrics().elidedText(pfad_, Qt::ElideLeft, platz);
        if (text != QLineEdit::text()) {
            setText(text);
            setCursorPosition(text.size());
        }
    }

    QString pfad_;
};

// A column of the section, its items at the top left.
QVBoxLayout* spalte(QWidget* w, int abstand)
{
    QVBoxLayout* l = teile::spalte(w, abstand);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The base's button in the body font.
QPushButton* knopf(const QString& titel, const QString& hilfe, const char* name, QWidget* eltern)
{
    QPushButton* k = teile::knopf(titel, hilfe, name, eltern);
    k->setFont(Schrift::text());
    return k;
}

} // namespace

QWidget* darstellungAbschnitt(Zustand& z, QWidget* eltern)
{
    // The slider with its value, and the reset button beside them or, in a
    // narrow half, below them.
    auto* inhalt = new QWidget;
    auto* fluss = new Fliesslayout(inhalt, 16);
    auto* reglerfeld = new QWidget(inhalt);
    auto* reihe = new QHBoxLayout(reglerfeld);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->setSpacing(16);

    auto* regler = new QSlider(Qt::Horizontal, inhalt);
    regler->setObjectName(QStringLiteral("schriftgroesse"));
    regler->setRange(kleinsteGroesse, groessteGroesse);
    regler->setSingleStep(1);
    regler->setPageStep(1);
    regler->setMaximumWidth(260);
    regler->setMinimumWidth(160);
    // While the handle is held, only the value beside it follows; the setting
    // (and with it the rebuilt window) follows at the release, so the drag is
    // never cut off by a rebuild. Keys and clicks on the groove write at once.
    regler->setTracking(false);

    auto* wert = new QLabel(inhalt);
    wert->setObjectName(QStringLiteral("schriftwert"));
    wert->setTextFormat(Qt::PlainText);
    wert->setFont(Schrift::text());
    Farbe::textfarbe(wert, Farbe::sekundaer(inhalt));
    wert->setFixedWidth(56);
    wert->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* zurueck = knopf(tr_(T::zuruecksetzen), tr_(T::stelltDieVorgabeWieder), "zuruecksetzen",
                          inhalt);

    reihe->addWidget(regler, 1);
    reihe->addWidget(wert);
    fluss->addWidget(reglerfeld);
    fluss->addWidget(zurueck);

    // A stored size outside the slider's range is shown as it is and stays
    // stored; only a move of the slider writes.
    auto auffrischen = [regler, wert, zurueck] {
        const double gespeichert = Fenstereinstellungen::schriftgroesse();
        if (!regler->isSliderDown()) {
            const QSignalBlocker sperre(regler);
            regler->setValue(static_cast<int>(std::lround(
                std::clamp(gespeichert, double(kleinsteGroesse), double(groessteGroesse)))));
            wert->setText(punkte(gespeichert));
        }
        zurueck->setEnabled(gespeichert != vorgabeGroesse);
    };
    auffrischen();
    auffrischenBeiAenderung(inhalt, z, auffrischen);

    QObject::connect(regler, &QSlider::sliderMoved, wert, [wert](int position) { wert->setText(punkte(position)); });
    QObject::connect(regler, &QSlider::valueChanged, inhalt, [](int neu) {
        Fenstereinstellungen::sitzung().setSchriftgroesse(neu);
    });
    // From a stored size beyond the range, letting go at the end the handle
    // already showed is a choice too (the value itself did not change).
    QObject::connect(regler, &QSlider::sliderReleased, inhalt, [regler] {
        if (regler->value() != Fenstereinstellungen::schriftgroesse())
            Fenstereinstellungen::sitzung().setSchriftgroesse(regler->value());
    });
    QObject::connect(zurueck, &QPushButton::clicked, inhalt, [] {
        Fenstereinstellungen::sitzung().setSchriftgroesse(vorgabeGroesse);
    });

    auto* feld = new Feld(tr_(T::schriftgroesse), tr_(T::groesserFuerGrosseBildschirme), inhalt);
    auto* abschnitt = new Abschnitt(tr_(T::darstellung), tr_(T::giltFuerDasGanze), feld, eltern);
    abschnitt->setObjectName(QStringLiteral("darstellung"));
    return abschnitt;
}

QWidget* spracheAbschnitt(Zustand& z, QWidget* eltern)
{
    auto* inhalt = new QWidget;
    auto* aussen = spalte(inhalt, 16);

    // Block 1: the picker. Entry data: the language code ("" for the system).
    auto* wahl = new QComboBox;
    wahl->setObjectName(QStringLiteral("anzeigesprache"));
    wahl->setFont(Schrift::text());
    wahl->setFixedWidth(260);
    wahl->setFocusPolicy(Qt::StrongFocus);
    aussen->addWidget(new Feld(tr_(T::anzeigesprache), tr_(T::systemFolgtDerSpracheinstellung), wahl));

    // Block 2: the own language folder.
    auto* ordnerblock = new QWidget;
    auto* ordner = spalte(ordnerblock, 8);
    ordner->addWidget(new Etikett(tr_(T::ordnerFuerEigeneSprachdateien)));
    auto* pfad = new Pfadfeld;
    pfad->setObjectName(QStringLiteral("sprachordner"));
    pfad->setFont(Schrift::text());
    Farbe::textfarbe(pfad, Farbe::sekundaer(inhalt));
    ordner->addWidget(pfad);

    auto* knoepfe = new Fliesslayout(nullptr, 8);
    auto* zeigen = knopf(tr_(T::ordnerZeigen), tr_(T::dortLiegtAuchVorlage), "ordnerZeigen",
                         ordnerblock);
    auto* einlesen = knopf(tr_(T::neuEinlesen), tr_(T::uebernimmtAenderungenAnDen), "neuEinlesen",
                           ordnerblock);
    knoepfe->addWidget(zeigen);
    knoepfe->addWidget(einlesen);
    ordner->addLayout(knoepfe);

    auto* zaehlung = new Zustandszeile(true, QString());
    zaehlung->setObjectName(QStringLiteral("sprachzaehlung"));
    ordner->addWidget(zaehlung);
    aussen->addWidget(ordnerblock);

    auto bisher = std::make_shared<QList<Sprachsatz>>();
    auto eintraege = [wahl, bisher](const QList<Sprachsatz>& saetze) {
        if (saetze == *bisher && wahl->count() > 0)
            return;
        *bisher = saetze;
        const QSignalBlocker sperre(wahl);
        wahl->clear();
        wahl->addItem(tr_(T::system), QString());
        wahl->insertSeparator(1);
        for (const Sprachsatz& satz : saetze)
            wahl->addItem(satz.name, satz.kennung); // display names stand as they are
    };

    auto auffrischen = [wahl, pfad, zaehlung, eintraege] {
        const QList<Sprachsatz> saetze = Sprache::verfuegbare();
        if (!wahl->view()->isVisible())
            eintraege(saetze);
        {
            const QSignalBlocker sperre(wahl);
            wahl->setCurrentIndex(wahl->findData(Fenstereinstellungen::sprache()));
        }
        pfad->setPfad(Sprache::eigenerOrdner());
        // The catalogue never holds a single text: only the languages' count has a singular.
        zaehlung->setzen(true, Text::fuellen(tr_(T::texteSprachen, T::texteSprache, saetze.size()),
                                             {QString::number(Textkatalog::alle().size()),
                                              QString::number(saetze.size())}));
    };
    auffrischen();
    auffrischenBeiAenderung(inhalt, z, auffrischen);

    QObject::connect(wahl, &QComboBox::activated, inhalt, [wahl](int index) {
        const QVariant kennung = wahl->itemData(index);
        if (kennung.isValid())
            Sprache::gewaehlteKennung(kennung.toString());
    });
    QObject::connect(zeigen, &QPushButton::clicked, inhalt, [] { Plattform::zeigen(Sprache::eigenerOrdner()); });
    QObject::connect(einlesen, &QPushButton::clicked, inhalt, [&z] {
        Sprache::sitzung().neuEinlesen();
        z.aktualisieren();
    });

    auto* abschnitt = new Abschnitt(tr_(T::sprache), tr_(T::jedesWortUndJeder), inhalt, eltern);
    abschnitt->setObjectName(QStringLiteral("sprache"));
    return abschnitt;
}

QWidget* aktualisierungAbschnitt(Zustand& z, QWidget* eltern)
{
    auto* inhalt = new QWidget;
    auto* aussen = spalte(inhalt, 8);

    auto* beimStart = new Umbruchkasten(knopftext(tr_(T::beimStartNachUpdates)));
    beimStart->setObjectName(QStringLiteral("beimStartPruefen"));
    beimStart->setFont(Schrift::text());
    beimStart->setToolTip(tr_(T::fragtBeimStartEinmal));
    aussen->addWidget(beimStart);

    auto* nachsehen = knopf(tr_(T::jetztNachsehen), tr_(T::oeffnetDasInfoFenster), "jetztNachsehen",
                            inhalt);
    aussen->addWidget(nachsehen, 0, Qt::AlignLeft);

    auto auffrischen = [beimStart] {
        const bool ja = Fenstereinstellungen::beimStartPruefen();
        if (beimStart->isChecked() != ja) {
            const QSignalBlocker sperre(beimStart);
            beimStart->setChecked(ja);
        }
    };
    auffrischen();
    auffrischenBeiAenderung(inhalt, z, auffrischen);

    QObject::connect(beimStart, &QCheckBox::clicked, inhalt, [](bool ja) {
        Fenstereinstellungen::sitzung().setBeimStartPruefen(ja);
    });
    QObject::connect(nachsehen, &QPushButton::clicked, inhalt, [&z] { Infoaufruf::oeffnen(z); });

    auto* abschnitt = new Abschnitt(tr_(T::aktualisierung), tr_(T::ohneNewsletterUndOhne), inhalt, eltern);
    abschnitt->setObjectName(QStringLiteral("aktualisierung"));
    return abschnitt;
}
