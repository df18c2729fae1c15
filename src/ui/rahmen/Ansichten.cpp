#include "ui/rahmen/Ansichten.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/einrichtung/EinrichtungAnsicht.h"
#include "ui/einrichtung/EinrichtungVorschau.h"
#include "ui/rahmen/InfoAnsicht.h"
#include "ui/basis/UnterstuetzungBlock.h"
#include "ui/ablauf/AblaufAnsicht.h"
#include "ui/protokoll/ProtokollAnsicht.h"
#include "ui/pruefen/PruefAnsicht.h"
#include "ui/pruefen/PruefVorschau.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// A plain stand-in for a view not built yet; object name "platzhalter-<name>".
QWidget* platzhalter(const QString& name, const QString& text, QWidget* eltern)
{
    auto* w = new QWidget(eltern);
    w->setObjectName(QStringLiteral("platzhalter-") + name);
    auto* spalte = new QVBoxLayout(w);
    auto* l = new QLabel(w);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setAlignment(Qt::AlignCenter);
    spalte->addWidget(l);
    return w;
}

} // namespace

QWidget* arbeitsansicht(Reiter r, Zustand& z, QWidget* eltern)
{
    Q_UNUSED(z);
    switch (r) {
    case Reiter::einrichtung: return new EinrichtungAnsicht(z, eltern);
    case Reiter::ablauf: return new AblaufAnsicht(z, eltern);
    case Reiter::pruefen: return new PruefAnsicht(z, eltern);
    case Reiter::protokoll: return new ProtokollAnsicht(z, eltern);
    }
    return platzhalter(rohwert(r), titel(r), eltern);
}

QWidget* vorschauansicht(Reiter r, Zustand& z, QWidget* eltern)
{
    Q_UNUSED(z);
    const QString name = rohwert(r) + QStringLiteral("-vorschau");
    switch (r) {
    case Reiter::einrichtung: return new EinrichtungVorschau(z, eltern);
    case Reiter::ablauf: return new AblaufVorschau(z, eltern);
    case Reiter::pruefen: return new PruefVorschau(z, eltern);
    case Reiter::protokoll: return new ProtokollVorschau(z, eltern);
    }
    return platzhalter(name, QString(), eltern);
}

QWidget* infoInhalt(Zustand& z, QWidget* eltern)
{
    return new InfoAnsicht(z, eltern);
}

void hilfeBefehleEinfuegen(QMenu* hilfe, Zustand& z)
{
    Q_UNUSED(z);
    unterstuetzungBefehleEinfuegen(hilfe);
}
