// The setup tab's preview half: the example file name and target path of
// the active profile's templates, the archive structure read from the
// target tree, and what the exclusion rules catch among the recorded
// documents. It only reads.
#pragma once

#include "archive/Vorlage.h"
#include "ui/einrichtung/Einrichtungsregeln.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;
class Datenbank;
struct Zweig;
class Zustand;

class Abschnitt;
class Kopiertext;
class Sammelruf;
class Umbruchtext;
class Zustandszeile;

class EinrichtungVorschau : public QWidget {
    Q_OBJECT

public:
    EinrichtungVorschau(Zustand& zustand, QWidget* eltern);

private:
    void auffrischen();
    void strukturZeigen(const QList<Zweig>& zweige);
    void ausnahmenZeigen(const QStringList& ausnahmen);
    void zahlenZeigen();

    Zustand& zustand_;
    Sammelruf* auffrischung_; // one coalesced refresh
    const Vorlage::Werte beispiel_;

    Kopiertext* dateiname_;
    Kopiertext* pfad_;
    Abschnitt* struktur_;
    QWidget* strukturInhalt_;
    QVBoxLayout* strukturSpalte_;
    QList<Zweig> gezeigteZweige_;
    bool strukturGezeigt_ = false;

    Abschnitt* ausnahmen_;
    QVBoxLayout* regelSpalte_;
    QLabel* gesamt_;
    Zustandszeile* ruhen_;
    QStringList gezeigteAusnahmen_;
    bool ausnahmenGezeigt_ = false;

    // Counted anew when the rule list or the open database changes.
    Einrichtung::Treffer treffer_;
    bool gezaehlt_ = false;
    QStringList gezaehlteAusnahmen_;
    std::weak_ptr<Datenbank> gezaehlteDb_;
    quint64 zaehlung_ = 0; // counts the hit counts: a late result of an older one is dropped
    QList<QLabel*> zahlen_; // one per shown rule, in list order
};
