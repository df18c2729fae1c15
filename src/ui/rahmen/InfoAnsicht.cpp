/*
 * Builds the content of the about window and keeps it in step with one update checker. The
 * constructor makes the checker and two queued calls, then aufbauen() creates the column of
 * widgets and ends in auffrischen(), which shows the checker's state and has hoeheAnpassen() fit
 * the height. Later changes of the checker go through auffrischung_ to auffrischen(), while
 * changes of language or font size go through neuaufbau_ to aufbauen(). The first show may start a
 * check by itself. Infofenster::oeffnen wraps the content in a top-level window and keeps a
 * guarded pointer to it, so that there is one at a time.
 */
#include "ui/rahmen/InfoAnsicht.h"

#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Sammelruf.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/rahmen/Aktualisierung.h"
#include "ui/rahmen/Programmsymbol.h"
#include "ui/basis/UnterstuetzungBlock.h"
#include "ui/basis/Fenstereinstellungen.h"
#include "ui/basis/Infoaufruf.h"
#include "ui/basis/Plattform.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int breite = 420;
// Applied on both sides, it leaves 420 - 2 × 28 = 364 for the texts that wrap.
constexpr int innenabstand = 28;

// The product name: the font size plus 6 while it lies from 12 to 20, else 20.
QFont namensschrift()
{
    const double gespeichert = Fenstereinstellungen::schriftgroesse();
    // A stored size of 14 gives 20 and one of 20 gives 26, while 11 or 22 lies outside the range
    // and gives the fixed 20.
    const double groesse = gespeichert >= 12 && gespeichert <= 20 ? gespeichert + 6 : 20;
    return Schrift::mitGroesse(groesse, QFont::DemiBold);
}

QLabel* textlabel(const QString& text, const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    auto* l = new QLabel(text, eltern);
    // By default QLabel guesses whether its text is markup. Plain text keeps a "<" in a
    // translation or a version string as a visible character.
    l->setTextFormat(Qt::PlainText);
    l->setFont(schrift);
    Farbe::textfarbe(l, farbe);
    return l;
}

// Symbol and text side by side, centred.
QWidget* symbolzeile(const QString& symbol, QLabel* text, const QColor& farbe, QWidget* eltern)
{
    auto* zeile = new QWidget(eltern);
    auto* l = new QHBoxLayout(zeile);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* bild = new QLabel(zeile);
    // The symbol's size is taken from the label's font, so the caller must have set that font
    // before building the row.
    Symbol::setzen(bild, symbol, farbe, Symbol::groesseFuer(text->font()));
    l->addStretch(1);
    l->addWidget(bild);
    l->addWidget(text);
    l->addStretch(1);
    zeile->setProperty("symbol", symbol);
    return zeile;
}

// Becomes null by itself when the closed window is deleted, which is how oeffnen() knows that it
// has to build a new one.
QPointer<QWidget> offenesFenster;

// The setup tab's "Jetzt nachsehen" reaches the about window through this.
[[maybe_unused]] const bool infoaufrufGesetzt = (Infoaufruf::setzen(&Infofenster::oeffnen), true);

} // namespace

// aufbauen() needs the checker and rahmen_ to exist, because it adds the column to rahmen_ and its
// closing auffrischen() reads the checker. Both therefore come before that call.
InfoAnsicht::InfoAnsicht(Zustand& z, QWidget* eltern)
    : QWidget(eltern)
    , z_(z)
    , aktualisierung_(new Aktualisierung(this))
    , auffrischung_(new Sammelruf(this, [this] { auffrischen(); }))
    , neuaufbau_(new Sammelruf(this, [this] {
        // Compared again when the queued call runs: if the setting was changed and changed back in
        // the meantime, the present column still fits and is kept.
        if (Fenstereinstellungen::identitaet() != identitaet_)
            aufbauen();
    }))
{
    setObjectName(QStringLiteral("info"));
    setFixedWidth(breite);
    rahmen_ = new QVBoxLayout(this);
    rahmen_->setContentsMargins(0, 0, 0, 0);
    aufbauen();

    connect(aktualisierung_, &Aktualisierung::geaendert, auffrischung_, &Sammelruf::vormerken);
    // The texts and the name's size follow a new language or font size.
    connect(&Fenstereinstellungen::sitzung(), &Fenstereinstellungen::geaendert, this,
            &InfoAnsicht::neuAufbauenAnstossen);
}

void InfoAnsicht::aufbauen()
{
    // Noted before the widgets are made, so that later comparisons refer to the settings this
    // column was built with.
    identitaet_ = Fenstereinstellungen::identitaet();
    // The old column lives on until the event loop deletes it. Hiding it takes it out of the
    // layout's reckoning at once, so the two columns never share the space. The member pointers
    // into it are all replaced below before auffrischen() uses them.
    if (spalte_) {
        spalte_->hide();
        spalte_->deleteLater();
    }
    spalte_ = new QWidget(this);
    spalte_->setFont(Schrift::text());
    rahmen_->addWidget(spalte_);

    auto* l = new QVBoxLayout(spalte_);
    l->setContentsMargins(innenabstand, innenabstand, innenabstand, innenabstand);
    l->setSpacing(16);
    l->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // 1. The icon at exactly 96 × 96.
    auto* symbol = new QLabel(spalte_);
    symbol->setObjectName(QStringLiteral("programmsymbol"));
    const double dpr = devicePixelRatioF();
    // Drawn in device pixels and then marked with the ratio: at 1.5 the picture has 144 pixels a
    // side and still covers 96 logical ones, without being scaled up and blurred.
    QPixmap bild = QPixmap::fromImage(Programmsymbol::bild(qRound(96 * dpr)));
    bild.setDevicePixelRatio(dpr);
    symbol->setPixmap(bild);
    symbol->setFixedSize(96, 96);
    l->addWidget(symbol, 0, Qt::AlignHCenter);

    // 2. Name and version.
    auto* kopf = new QVBoxLayout;
    kopf->setSpacing(4);
    auto* name = textlabel(tr_(T::quillo), namensschrift(), Farbe::primaer(this), spalte_);
    name->setObjectName(QStringLiteral("produktname"));
    auto* fassung = textlabel(Text::fuellen(tr_(T::version), {Aktualisierung::eigeneFassung()}), Schrift::text(),
                              Farbe::sekundaer(this), spalte_);
    fassung->setObjectName(QStringLiteral("fassung"));
    kopf->addWidget(name, 0, Qt::AlignHCenter);
    kopf->addWidget(fassung, 0, Qt::AlignHCenter);
    l->addLayout(kopf);

    // 3. The update part: the button, then the outcome.
    auto* pruefung = new QVBoxLayout;
    pruefung->setSpacing(8);
    suchen_ = new QPushButton(knopftext(tr_(T::nachUpdateSuchen)), spalte_);
    suchen_->setObjectName(QStringLiteral("suchen"));
    suchen_->setFont(Schrift::text());
    // While a check runs, the button's label gives way to a busy indicator.
    arbeitet_ = new QProgressBar(suchen_);
    arbeitet_->setObjectName(QStringLiteral("arbeitet"));
    // An empty range from 0 to 0 turns a QProgressBar into a busy indicator without a percentage.
    arbeitet_->setRange(0, 0);
    arbeitet_->setTextVisible(false);
    // Measured while the button still carries its label, since auffrischen() empties the label
    // during a check.
    arbeitet_->setFixedSize(suchen_->sizeHint().width() / 2, 6);
    auto* knopfInnen = new QHBoxLayout(suchen_);
    knopfInnen->setContentsMargins(0, 0, 0, 0);
    knopfInnen->addWidget(arbeitet_, 0, Qt::AlignCenter);
    // Pins the width that the label needs. Without it the button would shrink as soon as a check
    // clears its text, and grow back afterwards.
    suchen_->setMinimumWidth(suchen_->sizeHint().width());
    pruefung->addWidget(suchen_, 0, Qt::AlignHCenter);

    // Stays empty here; auffrischen() fills in the version once the checker reports this outcome.
    aktuellText_ = textlabel(QString(), Schrift::text(), Farbe::sekundaer(this), spalte_);
    aktuell_ = symbolzeile(QStringLiteral("checkmark.circle"), aktuellText_, Farbe::sekundaer(this), spalte_);
    aktuell_->setObjectName(QStringLiteral("aktuell"));
    pruefung->addWidget(aktuell_);

    // Symbol, text and button share one container, so a single setVisible() shows or hides the
    // whole outcome.
    verfuegbar_ = new QWidget(spalte_);
    verfuegbar_->setObjectName(QStringLiteral("verfuegbar"));
    auto* neu = new QVBoxLayout(verfuegbar_);
    neu->setContentsMargins(0, 0, 0, 0);
    neu->setSpacing(6);
    verfuegbarText_ = textlabel(QString(), Schrift::text(), Farbe::primaer(this), verfuegbar_);
    neu->addWidget(symbolzeile(QStringLiteral("arrow.down.circle"), verfuegbarText_, Farbe::primaer(this),
                               verfuegbar_));
    auto* oeffnen = new QPushButton(knopftext(tr_(T::seiteOeffnen)), verfuegbar_);
    oeffnen->setObjectName(QStringLiteral("seiteOeffnen"));
    oeffnen->setFont(Schrift::text());
    hervorheben(oeffnen);
    neu->addWidget(oeffnen, 0, Qt::AlignHCenter);
    pruefung->addWidget(verfuegbar_);

    fehlgeschlagen_ = new QWidget(spalte_);
    fehlgeschlagen_->setObjectName(QStringLiteral("fehlgeschlagen"));
    fehlgeschlagen_->setProperty("symbol", QStringLiteral("exclamationmark.triangle"));
    auto* fehler = new QVBoxLayout(fehlgeschlagen_);
    fehler->setContentsMargins(0, 0, 0, 0);
    fehler->setSpacing(4);
    auto* warnung = new QLabel(fehlgeschlagen_);
    Symbol::setzen(warnung, QStringLiteral("exclamationmark.triangle"), Farbe::sekundaer(this),
                   Symbol::groesseFuer(Schrift::text()));
    fehler->addWidget(warnung, 0, Qt::AlignHCenter);
    auto* fehlerText = new Umbruchtext(tr_(T::diePruefungIstFehlgeschlagen), fehlgeschlagen_);
    fehlerText->setFont(Schrift::text());
    fehlerText->setFarbe(Farbe::sekundaer(this));
    fehlerText->setAusrichtung(Qt::AlignHCenter);
    fehler->addWidget(fehlerText);
    pruefung->addWidget(fehlgeschlagen_);
    l->addLayout(pruefung);

    // Only starts the check. The outcome comes back through the checker's geaendert signal, which
    // leads to auffrischen(). The connection goes away with its button, so a rebuild does not
    // leave a second one behind.
    connect(suchen_, &QPushButton::clicked, this, [this] { aktualisierung_->pruefen(); });
    connect(oeffnen, &QPushButton::clicked, this, [] { Plattform::oeffnen(Aktualisierung::seite()); });

    // 4.–6. Divider, feedback and donation, divider.
    l->addWidget(trennlinie(spalte_, 24));
    l->addWidget(new UnterstuetzungBlock(z_, spalte_));
    l->addWidget(trennlinie(spalte_, 24));

    // 7. Tagline and credit, one text of two lines.
    auto* dank = new Umbruchtext(tr_(T::benenntUndSortiertEingescannte), spalte_);
    dank->setObjectName(QStringLiteral("dank"));
    dank->setFont(Schrift::klein());
    dank->setFarbe(Farbe::tertiaer(this));
    dank->setAusrichtung(Qt::AlignHCenter);
    l->addWidget(dank);

    // Keeps the title in the current language after a rebuild, but only in the window made by
    // oeffnen(). Inside another host, or as a window of its own, the content leaves the title
    // alone.
    if (QWidget* fenster = window(); fenster != this && fenster->objectName() == QLatin1String("quillo-info"))
        fenster->setWindowTitle(tr_(T::ueberQuillo));

    // The checker outlives the column, so new widgets must take over its present state, including
    // a check still running or an earlier outcome.
    auffrischen();
}

void InfoAnsicht::neuAufbauenAnstossen()
{
    // Only a real change of language or font size rebuilds; the rebuild runs
    // queued, never inside the signal of the control that caused it.
    if (Fenstereinstellungen::identitaet() != identitaet_)
        neuaufbau_->vormerken();
}

// Derives everything visible from the checker's present state and remembers nothing itself, so it
// can run at any time and any number of times once the column exists.
void InfoAnsicht::auffrischen()
{
    const bool laeuft = aktualisierung_->laeuft();
    const auto& ergebnis = aktualisierung_->ergebnis();
    using Art = Aktualisierung::Ergebnis::Art;

    suchen_->setEnabled(!laeuft);
    const QString titel = laeuft ? QString() : knopftext(tr_(T::nachUpdateSuchen));
    if (suchen_->text() != titel)
        suchen_->setText(titel);
    arbeitet_->setVisible(laeuft);

    // The outcome has one kind at a time, so at most one of the three blocks is visible. Before
    // the first outcome there is none, and all three stay hidden.
    aktuell_->setVisible(ergebnis && ergebnis->art == Art::aktuell);
    verfuegbar_->setVisible(ergebnis && ergebnis->art == Art::neuereDa);
    fehlgeschlagen_->setVisible(ergebnis && ergebnis->art == Art::fehlgeschlagen);
    if (ergebnis && ergebnis->art == Art::aktuell)
        aktuellText_->setText(Text::fuellen(tr_(T::versionIstAktuell), {ergebnis->fassung}));
    if (ergebnis && ergebnis->art == Art::neuereDa)
        verfuegbarText_->setText(Text::fuellen(tr_(T::versionIstVerfuegbar), {ergebnis->fassung}));
    // Comes last because showing or hiding a block and setting its text change the height needed.
    hoeheAnpassen();
}

void InfoAnsicht::hoeheAnpassen()
{
    // The wrapping texts need their height for the fixed width; the window
    // takes the size of its content.
    QLayout* l = spalte_->layout();
    // Brings the layout up to date now; the widgets were changed just before, and a recalculation
    // left to the event loop would come after the measuring.
    l->activate();
    // The total height includes the layout's margins, so the full width goes in, not the width
    // left for the text.
    const int hoehe = l->hasHeightForWidth() ? l->totalHeightForWidth(breite) : l->totalSizeHint().height();
    spalte_->setFixedHeight(hoehe);
    // The content's own fixed height is what the surrounding window's layout follows, so the
    // column and the content must get the same value.
    setFixedHeight(hoehe);
}

void InfoAnsicht::showEvent(QShowEvent* ereignis)
{
    QWidget::showEvent(ereignis);
    // The start check: once for this content, only with the setting on. The
    // window remembers it too, so a host that replaces the content (say, on a
    // change of language) does not ask again.
    QWidget* fenster = window();
    const char* merker = "quilloStartGeprueft";
    // With the setting off nothing is marked, so a later show with the setting on can still make
    // the start check.
    if (!Fenstereinstellungen::beimStartPruefen() || schonGefragt_
        || (fenster != this && fenster->property(merker).toBool()))
        return;
    // Both marks are set before the check begins, so showing the window again while it runs does
    // not start another one.
    schonGefragt_ = true;
    if (fenster != this)
        fenster->setProperty(merker, true);
    aktualisierung_->pruefen();
}

namespace Infofenster {

// The state is kept by reference in the content and must outlive the window. If a window is
// already open, the argument is not used. The window deletes itself on closing, so a caller that
// keeps the result needs a guarded pointer.
QWidget* oeffnen(Zustand& z)
{
    if (!offenesFenster) {
        auto* fenster = new QWidget(nullptr, Qt::Window);
        fenster->setObjectName(QStringLiteral("quillo-info"));
        fenster->setAttribute(Qt::WA_DeleteOnClose);
        fenster->setWindowTitle(tr_(T::ueberQuillo));
        fenster->setWindowIcon(Programmsymbol::symbol());
        auto* l = new QVBoxLayout(fenster);
        l->setContentsMargins(0, 0, 0, 0);
        // The window takes the size of its content and cannot be resized.
        l->setSizeConstraint(QLayout::SetFixedSize);
        l->addWidget(new InfoAnsicht(z, fenster));
        offenesFenster = fenster;
    }
    offenesFenster->show();
    offenesFenster->raise();
    offenesFenster->activateWindow();
    return offenesFenster;
}

} // namespace Infofenster
