/*
 * Offers the feedback mail and the donation page in two places, as buttons in a section and as
 * entries of a menu. Both ways end in the same two functions, which build the link at that moment
 * and pass a usable one to Plattform::oeffnen. The block reads its texts once, while it is built;
 * the menu entries are retitled whenever the language changes.
 */
#include "ui/basis/UnterstuetzungBlock.h"

#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"
#include "ui/basis/Symbol.h"
#include "ui/basis/Unterstuetzung.h"
#include "ui/basis/Plattform.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* knopf(const QString& symbol, const QString& titel, const QString& hilfe, QWidget* eltern)
{
    auto* k = new QPushButton(knopftext(titel), eltern);
    k->setFont(Schrift::text());
    // The symbol is as large as the text's pixel size, so it matches the title beside it.
    Symbol::setzen(k, symbol, Farbe::primaer(eltern), Symbol::groesseFuer(Schrift::text()));
    k->setToolTip(hilfe);
    return k;
}

} // namespace

namespace Unterstuetzung {

void rueckmeldungOeffnen()
{
    // Built on the click, so the mail names the language in force now. An invalid or empty link
    // does nothing and shows no message.
    const QUrl link = rueckmeldung();
    if (link.isValid() && !link.isEmpty())
        Plattform::oeffnen(link);
}

void spendeOeffnen()
{
    const QUrl link = spende();
    if (link.isValid() && !link.isEmpty())
        Plattform::oeffnen(link);
}

} // namespace Unterstuetzung

UnterstuetzungBlock::UnterstuetzungBlock(Zustand&, QWidget* eltern)
    : QWidget(eltern)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(8);

    auto* bitte = new Umbruchtext(tr_(T::etwasFunktioniertNichtFehlt), this);
    bitte->setFont(Schrift::text());
    bitte->setFarbe(Farbe::sekundaer(this));
    spalte->addWidget(bitte);

    // Created without a parent, because addLayout below hands it to the column. The buttons are
    // children of the block itself.
    auto* zeile = new Fliesslayout(nullptr, 8);
    rueckmeldung_ = knopf(QStringLiteral("envelope"), tr_(T::rueckmeldungSchreiben),
                          tr_(T::oeffnetDasMailprogrammProgrammfassung), this);
    rueckmeldung_->setObjectName(QStringLiteral("rueckmeldung"));
    spenden_ = knopf(QStringLiteral("heart"), tr_(T::spenden), tr_(T::oeffnetDieSpendenseiteBei), this);
    spenden_->setObjectName(QStringLiteral("spenden"));
    zeile->addWidget(rueckmeldung_);
    zeile->addWidget(spenden_);
    spalte->addLayout(zeile);

    connect(rueckmeldung_, &QPushButton::clicked, this, [] { Unterstuetzung::rueckmeldungOeffnen(); });
    connect(spenden_, &QPushButton::clicked, this, [] { Unterstuetzung::spendeOeffnen(); });
}

QWidget* unterstuetzungAbschnitt(Zustand& z, QWidget* eltern)
{
    auto* abschnitt = new Abschnitt(tr_(T::mitmachen), tr_(T::diesesProgrammIstKostenlos),
                                    new UnterstuetzungBlock(z), eltern);
    abschnitt->setObjectName(QStringLiteral("mitmachen"));
    return abschnitt;
}

void unterstuetzungBefehleEinfuegen(QMenu* hilfe)
{
    // Both entries start without a title; titel() is the one place that sets them. The object
    // names stay the same in every language, so code can find the actions by them.
    QAction* rueckmeldung = hilfe->addAction(QString());
    rueckmeldung->setObjectName(QStringLiteral("rueckmeldungSchreiben"));
    QObject::connect(rueckmeldung, &QAction::triggered, hilfe, [] { Unterstuetzung::rueckmeldungOeffnen(); });
    QAction* unterstuetzen = hilfe->addAction(QString());
    unterstuetzen->setObjectName(QStringLiteral("unterstuetzen"));
    QObject::connect(unterstuetzen, &QAction::triggered, hilfe, [] { Unterstuetzung::spendeOeffnen(); });

    // The menu lives as long as the program: its titles follow the language.
    auto titel = [rueckmeldung, unterstuetzen] {
        rueckmeldung->setText(knopftext(tr_(T::rueckmeldungSchreiben)));
        // The product name is not looked up; only the frame around it is.
        unterstuetzen->setText(knopftext(Text::fuellen(tr_(T::unterstuetzen), {QStringLiteral("Quillo")})));
    };
    // The signal comes only with a change, so the first titles need this direct call.
    titel();
    // The first action is the context, so the connection ends when it is destroyed. The lambda
    // also holds a plain pointer to the second one: both belong to the menu and must go together,
    // or a language change would reach a deleted action.
    QObject::connect(&Sprache::sitzung(), &Sprache::geaendert, rueckmeldung, titel);
}
