#include "ui/basis/Ansichtsteile.h"

#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Gestaltung.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QMetaObject>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include <utility>

QFrame* trennlinie(QWidget* eltern)
{
    auto* linie = new QFrame(eltern);
    linie->setFrameShape(QFrame::NoFrame);
    linie->setFixedHeight(1);
    linie->setAutoFillBackground(true);
    QPalette p = linie->palette();
    p.setColor(QPalette::Window, Farbe::quartaer(eltern));
    linie->setPalette(p);
    linie->setObjectName(QStringLiteral("trennlinie"));
    return linie;
}

QVBoxLayout* rollspalte(QWidget* aussen, QScrollArea** bereich)
{
    auto* rahmen = new QVBoxLayout(aussen);
    rahmen->setContentsMargins(0, 0, 0, 0);
    auto* flaeche = new QScrollArea(aussen);
    flaeche->setFrameShape(QFrame::NoFrame);
    flaeche->setWidgetResizable(true);
    flaeche->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flaeche->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inhalt = new QWidget(flaeche);
    inhalt->setAutoFillBackground(false);
    flaeche->viewport()->setAutoFillBackground(false);
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(24, 24, 24, 24);
    spalte->setSpacing(16);
    flaeche->setWidget(inhalt);
    rahmen->addWidget(flaeche);
    if (bereich)
        *bereich = flaeche;
    return spalte;
}

QString dateiname(const QString& pfad)
{
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    return schnitt < 0 ? pfad : pfad.mid(schnitt + 1);
}

QString bewegungHilfe(const Protokollzeile& zeile)
{
    return tr_(T::von) + zeile.von + tr_(T::umbruchNach) + zeile.nach;
}

QString bewegungZeile(const Protokollzeile& zeile, bool immerArt)
{
    QString text = zeile.zeitKurz() + QStringLiteral(" · ") + zeile.aktion;
    if (zeile.kopiert)
        text += QStringLiteral(" · kopiert");
    else if (immerArt)
        text += QStringLiteral(" · verschoben");
    return text;
}

Anteilsbalken::Anteilsbalken(QWidget* eltern) : QProgressBar(eltern), animation_(new QVariantAnimation(this))
{
    setRange(0, 1000);
    setValue(0);
    setTextVisible(false);
    animation_->setDuration(250);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toInt()); });
}

void Anteilsbalken::setAnteil(double anteil)
{
    const double begrenzt = std::clamp(std::isfinite(anteil) ? anteil : 0.0, 0.0, 1.0);
    if (begrenzt == anteil_ && animation_->state() != QAbstractAnimation::Running && value() == int(std::lround(begrenzt * 1000)))
        return;
    anteil_ = begrenzt;
    animation_->stop();
    animation_->setStartValue(value());
    animation_->setEndValue(int(std::lround(begrenzt * 1000)));
    if (isVisible())
        animation_->start();
    else
        setValue(int(std::lround(begrenzt * 1000)));
}

namespace teile {

QPushButton* knopf(const QString& text, const QString& hilfe, const char* name, QWidget* eltern)
{
    QString t = text;
    auto* k = new QPushButton(t.replace(QLatin1Char('&'), QStringLiteral("&&")), eltern);
    k->setObjectName(QString::fromLatin1(name));
    k->setToolTip(hilfe);
    return k;
}

QLabel* klartext(const QFont& schrift, const QColor& farbe, QWidget* eltern)
{
    auto* l = new QLabel(eltern);
    l->setTextFormat(Qt::PlainText);
    l->setFont(schrift);
    Farbe::textfarbe(l, farbe);
    return l;
}

QHBoxLayout* zeile(QWidget* w, int abstand)
{
    auto* z = new QHBoxLayout(w);
    z->setContentsMargins(0, 0, 0, 0);
    z->setSpacing(abstand);
    return z;
}

QVBoxLayout* spalte(QWidget* w, int abstand)
{
    auto* s = new QVBoxLayout(w);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(abstand);
    return s;
}

void setzen(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

QString verbunden(const QStringList& teile)
{
    QStringList da;
    for (const QString& t : teile)
        if (!t.isEmpty())
            da.push_back(t);
    return da.join(QStringLiteral(" · "));
}

void leeren(QVBoxLayout* liste)
{
    while (QLayoutItem* eintrag = liste->takeAt(0)) {
        if (QWidget* w = eintrag->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete eintrag;
    }
}

Kurzzeile* kurz(const QString& text, Qt::TextElideMode kuerzen, const QFont& schrift, const QColor& farbe,
                const char* name, QWidget* eltern)
{
    auto* k = new Kurzzeile(text, kuerzen, eltern);
    k->setObjectName(QString::fromLatin1(name));
    k->setFont(schrift);
    k->setFarbe(farbe);
    return k;
}

} // namespace teile
