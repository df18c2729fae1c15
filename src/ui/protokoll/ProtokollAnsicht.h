// The protocol tab: the working half (protocol folder, running session,
// earlier sessions, rollback) and its preview (the chosen session's header
// and every movement, oldest first).
#pragma once

#include "archive/Protokoll.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Abschnitt;
class Bewegungsmodell;
class Kopiertext;
class Sitzungsmodell;
class Leerflaeche;
class Ordnerzeile;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Sammelruf;
class Umbruchtext;
class Zustand;
class Zeilenliste;
class Zustandszeile;

class ProtokollAnsicht : public QWidget {
    Q_OBJECT
public:
    ProtokollAnsicht(Zustand& z, QWidget* eltern = nullptr);

    void auffrischen();
    // Whether the rollback's confirmation question is up.
    bool sicherheitsfrage() const { return sicherheitsfrage_; }

private:
    QWidget* ablageortBauen();
    QWidget* laufendBauen();
    QWidget* auswahlBauen();
    QWidget* rueckbauBauen();
    void sitzungenZeigen();
    void sicherheitsfrageSetzen(bool ja);
    void ordnerZuruecksetzen();

    Zustand& z_;
    Sammelruf* auffrischung_;
    bool sicherheitsfrage_ = false;
    // Whether the with-profile content was shown at the last redraw.
    bool mitProfil_ = false;

    Leerflaeche* leer_;
    QWidget* karten_;
    Ordnerzeile* ordner_;
    Umbruchtext* ortStatus_;
    QPushButton* zuruecksetzen_;
    Zustandszeile* laufendLeer_;
    QWidget* laufendZeile_;
    Zustandszeile* laufendDatei_;
    Abschnitt* auswahl_;
    Sitzungsmodell* sitzungen_;
    Zustandszeile* keineWahl_;
    QWidget* rueckbauLaeuft_;
    Umbruchtext* rueckbauText_;
    QWidget* frage_;
    Umbruchtext* frageText_;
    QWidget* knoepfe_;
    QPushButton* zurueckdrehen_;
    Zustandszeile* ergebnis_;
    Zustandszeile* hinweis_;
};

class ProtokollVorschau : public QWidget {
    Q_OBJECT
public:
    ProtokollVorschau(Zustand& z, QWidget* eltern = nullptr);

    void auffrischen();

private:
    Zustand& z_;
    Sammelruf* auffrischung_;

    Leerflaeche* leer_;
    QWidget* inhalt_;
    Abschnitt* sitzung_;
    // One row of the session header: caption and the value it shows.
    struct Kopfzeile {
        const QString& marke;
        std::function<QString(const Protokollkopf&)> wert;
        Kopiertext* feld = nullptr;
    };
    std::vector<Kopfzeile> kopf_;
    Abschnitt* bewegungen_;
    Zeilenliste* liste_;
    Bewegungsmodell* modell_;
};
