/*
 * Builds the preview pane once and afterwards only adjusts it to the shared state. Change signals
 * from the state and from the PDF controller both just request a refresh. The refresh asks
 * dateiFuer() for the path, hands it to the PDF view, and then sets visibility, page label and
 * button colour from what the state and the controller report at that moment. The back button
 * writes to the state and the zoom buttons to the controller, so the display is derived in one
 * place.
 */
#include "ui/pruefen/PruefVorschau.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/pruefen/PDFAnsicht.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The widget pointers have no initial values, so they must all be set before auffrischen() runs at
// the end of the body. The collected call already exists here, because its member initializer runs
// before the body.
PruefVorschau::PruefVorschau(Zustand& z, QWidget* eltern) : QWidget(eltern), z_(z)
{
    setObjectName(QStringLiteral("pruefen-vorschau"));
    // Comes before the toolbar and the view: the zoom buttons connect to it and PDFAnsicht is
    // given it.
    steuerung_ = new PDFSteuerung(this);

    auto* rahmen = new QVBoxLayout(this);
    rahmen->setContentsMargins(0, 0, 0, 0);
    rahmen->setSpacing(0);
    // The empty area and the display sit in the same layout; auffrischen() shows exactly one of
    // the two, depending on whether there is a file.
    leer_ = new Leerflaeche(QStringLiteral("doc.text.magnifyingglass"), tr_(T::keineVorschau),
                            tr_(T::sobaldEinDokumentZur), this);
    leer_->setObjectName(QStringLiteral("leer"));
    rahmen->addWidget(leer_);

    anzeige_ = new QWidget(this);
    anzeige_->setObjectName(QStringLiteral("anzeige"));
    rahmen->addWidget(anzeige_);
    auto* spalte = new QVBoxLayout(anzeige_);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);

    auto* leiste = new QWidget(anzeige_);
    leiste->setObjectName(QStringLiteral("leiste"));
    auto* zeile = new QHBoxLayout(leiste);
    zeile->setContentsMargins(12, 6, 12, 6);
    zeile->setSpacing(8);

    // Banner and page label share the left end of the toolbar; the label stays hidden while the
    // banner is shown.
    banner_ = new QWidget(leiste);
    banner_->setObjectName(QStringLiteral("banner"));
    auto* bannerzeile = new QHBoxLayout(banner_);
    bannerzeile->setContentsMargins(0, 0, 0, 0);
    bannerzeile->setSpacing(8);
    auto* bannerSymbol = new QLabel(banner_);
    Symbol::setzen(bannerSymbol, QStringLiteral("doc.on.doc"), Farbe::sekundaer(this),
                   Symbol::groesseFuer(Schrift::text()));
    bannerzeile->addWidget(bannerSymbol);
    auto* bannerText = new QLabel(tr_(T::aehnlichesGegenstueck), banner_);
    bannerText->setTextFormat(Qt::PlainText);
    bannerText->setFont(Schrift::text());
    Farbe::textfarbe(bannerText, Farbe::sekundaer(this));
    bannerzeile->addWidget(bannerText);
    zurueck_ = new QPushButton(knopftext(tr_(T::zurueck)), banner_);
    zurueck_->setObjectName(QStringLiteral("zurueck"));
    zurueck_->setToolTip(tr_(T::zeigtWiederDasDokument));
    // Reachable by Tab only, so a click does not pull the keyboard focus away from where it was.
    zurueck_->setFocusPolicy(Qt::TabFocus);
    // Changes only the flag; dateiFuer() and the banner read it at the next refresh.
    connect(zurueck_, &QPushButton::clicked, this, [this] { z_.setPartnerZeigen(false); });
    bannerzeile->addWidget(zurueck_);
    zeile->addWidget(banner_);

    seitenzeile_ = new QLabel(leiste);
    seitenzeile_->setObjectName(QStringLiteral("seiten"));
    seitenzeile_->setTextFormat(Qt::PlainText);
    seitenzeile_->setFont(Schrift::text());
    Farbe::textfarbe(seitenzeile_, Farbe::sekundaer(this));
    seitenzeile_->setToolTip(tr_(T::blaetternDurchScrollenMit));
    zeile->addWidget(seitenzeile_);
    zeile->addStretch(1);
    // The stretch above can shrink to nothing; this fixed gap still keeps the label apart from the
    // zoom buttons in a narrow pane.
    zeile->addSpacing(8);

    kleiner_ = symbolknopf(QStringLiteral("minus.magnifyingglass"), tr_(T::kleinerDarstellen), leiste);
    kleiner_->setObjectName(QStringLiteral("kleiner"));
    connect(kleiner_, &QToolButton::clicked, steuerung_, &PDFSteuerung::kleiner);
    groesser_ = symbolknopf(QStringLiteral("plus.magnifyingglass"), tr_(T::groesserDarstellenDanachLaesst), leiste);
    groesser_->setObjectName(QStringLiteral("groesser"));
    connect(groesser_, &QToolButton::clicked, steuerung_, &PDFSteuerung::groesser);
    breite_ = symbolknopf(QStringLiteral("arrow.left.and.right"), tr_(T::aufDieBreitePassen), leiste);
    breite_->setObjectName(QStringLiteral("breite"));
    // Takes two calls, unlike the other zoom buttons: the first sets the mode that auffrischen()
    // reads for the button's colour, the second applies the width.
    connect(breite_, &QToolButton::clicked, this, [this] {
        steuerung_->setPasstBreite(true);
        steuerung_->breiteSetzen();
    });
    ganz_ = symbolknopf(QStringLiteral("rectangle.arrowtriangle.2.inward"), tr_(T::ganzeSeiteZeigen), leiste);
    ganz_->setObjectName(QStringLiteral("ganz"));
    connect(ganz_, &QToolButton::clicked, steuerung_, &PDFSteuerung::ganzeSeite);
    for (QToolButton* k : {kleiner_, groesser_, breite_, ganz_})
        zeile->addWidget(k);
    spalte->addWidget(leiste);

    spalte->addWidget(trennlinie(anzeige_));

    pdf_ = new PDFAnsicht(steuerung_, anzeige_);
    pdf_->setObjectName(QStringLiteral("pdf"));
    // The stretch factor gives the PDF the height that the toolbar and the line leave over.
    spalte->addWidget(pdf_, 1);

    connect(&z_, &Zustand::geaendert, this, &PruefVorschau::auffrischenPlanen);
    connect(steuerung_, &PDFSteuerung::geaendert, this, &PruefVorschau::auffrischenPlanen);
    // The first fill runs directly instead of being requested, so the pane already has its file
    // and visibility when the constructor returns.
    auffrischen();
}

// The partner's path needs four things: the flag, a recorded similar document, an archive and a
// hit in it. If one is missing, control falls through to the current document's own path, so a
// stale reference still leaves something to show. Without a current document the flag does not
// matter.
std::optional<QString> PruefVorschau::dateiFuer(const Zustand& z)
{
    const std::optional<Dokument>& dok = z.aktuelles();
    if (!dok)
        return std::nullopt;
    if (z.partnerZeigen() && dok->aehnlichZu)
        if (const std::optional<Ablagewerk> werk = z.werk())
            if (const std::optional<Dokument> partner = werk->dokument(*dok->aehnlichZu))
                return partner->pfad;
    return dok->pfad;
}

void PruefVorschau::auffrischenPlanen()
{
    auffrischung_->vormerken();
}

// Runs after state changes as well as page and zoom changes, so it must cope with being repeated
// for an unchanged file. The page numbers are read after setDatei(); if the controller reports a
// change later, its signal requests another run.
void PruefVorschau::auffrischen()
{
    const std::optional<QString> datei = dateiFuer(z_);
    leer_->setVisible(!datei);
    anzeige_->setVisible(datei.has_value());
    pdf_->setDatei(datei);

    const bool partner = z_.partnerZeigen();
    banner_->setVisible(partner);
    // Stays empty at zero pages, which hides the label below. One page gets a fixed text; from two
    // on the numbers are filled in, for example 3 and 12 for the third page of twelve.
    QString seiten;
    if (steuerung_->seiten() >= 2)
        seiten = Text::fuellen(tr_(T::seiteVon),
                               {QString::number(steuerung_->seite()), QString::number(steuerung_->seiten())});
    else if (steuerung_->seiten() == 1)
        seiten = tr_(T::eineSeite);
    if (seitenzeile_->text() != seiten)
        seitenzeile_->setText(seiten);
    seitenzeile_->setVisible(!partner && !seiten.isEmpty());
    // The symbol is set anew on each refresh because its colour carries the mode: primary while
    // the page is fitted to the width, secondary otherwise.
    Symbol::setzen(breite_, QStringLiteral("arrow.left.and.right"),
                   steuerung_->passtBreite() ? Farbe::primaer(this) : Farbe::sekundaer(this), Schrift::basis());
}
