// The setup tab's working half: while no profile exists a panel that creates
// the first one, otherwise the sections that edit the active profile
// (prerequisites, source and exclusions, naming, target, recognition).
// Every edit writes the whole edited profile into Zustand::aktiv; the saves
// follow through Einrichtungswaechter, the folder choices and the structure
// reading.
#pragma once

#include "ui/einrichtung/Einrichtungsregeln.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class Ordnerzeile;
struct Profil;
class Wachsfeld;
class Zustand;

class Sammelruf;
class Zustandszeile;

class EinrichtungAnsicht : public QWidget {
    Q_OBJECT

public:
    EinrichtungAnsicht(Zustand& zustand, QWidget* eltern);

private:
    void auffrischen();
    void aufbauen();
    QWidget* leerflaeche();
    QWidget* abschnitte();

    QWidget* voraussetzungen();
    QWidget* herkunft();
    QWidget* ausnahmen();
    QWidget* benennung();
    QWidget* ziel();
    QWidget* erkennung();
    // The chips of a template; a click adds its token to the end of the
    // template that `feld` shows.
    QWidget* bausteinleiste(QString Profil::*vorlage, QLineEdit* feld, const QString& name);
    QLineEdit* textfeld(QString Profil::*feld, const QString& name);
    // The source or the target row's warning about the two folders; shown
    // only while there is one.
    Zustandszeile* ordnerWarnzeile(const QString& name);

    // Set the sections' widgets from the active profile, in the order the
    // sections are built.
    void voraussetzungenZeigen();
    void herkunftAbgleichen(const Profil& p);
    void ausnahmenAbgleichen(const Profil& p);
    void benennungAbgleichen(const Profil& p);
    void zielAbgleichen(const Profil& p);
    void erkennungAbgleichen(const Profil& p);

    // The two folders' warnings, worked out again only when a path changes
    // (the refresh runs often; resolving paths touches the disk).
    const Einrichtung::Ordnerwarnung& ordnerWarnung(const Profil& p);

    // Reads the active profile fresh, changes it and writes it back whole.
    void aendern(const std::function<void(Profil&)>& aenderung);

    void ausnahmeHinzufuegen();
    void ordnerAlsAusnahme();
    void ausnahmeEntfernen(int position);
    void ausnahmeListeZeigen(const QStringList& liste);
    void strukturEinlesen();

    Zustand& zustand_;
    QScrollArea* rollen_;
    QPointer<QWidget> inhalt_;
    bool mitAbschnitten_ = false;
    Sammelruf* auffrischung_; // one coalesced refresh
    // A changed model name is checked once the typing has settled.
    QTimer* modellNachpruefen_;
    QString geprueftesModell_;

    // View-local state: lives as long as this view.
    QString strukturMeldung_;
    quint64 strukturLesung_ = 0; // counts the structure readings: a late one is dropped
    QString ausnahmeMeldung_;
    bool ausnahmeGut_ = true;
    std::optional<std::pair<QString, QString>> gewarntFuer_; // source and target root
    Einrichtung::Ordnerwarnung ordnerWarnung_;

    // The widgets the refresh sets, built with the sections and reset
    // whenever the sections are built anew.
    struct Voraussetzungsteile {
        Zustandszeile* werkzeuge = nullptr;
        Zustandszeile* modell = nullptr;
        QWidget* knoepfe = nullptr;
    };
    struct Herkunftsteile {
        Ordnerzeile* quelle = nullptr;
        Zustandszeile* warnung = nullptr;
        QCheckBox* unterordner = nullptr;
    };
    struct Benennungsteile {
        QLineEdit* vorlage = nullptr;
    };
    struct Zielteile {
        Ordnerzeile* wurzel = nullptr;
        Zustandszeile* warnung = nullptr;
        QPushButton* einlesen = nullptr;
        QLabel* zusammenfassung = nullptr;
        Zustandszeile* meldung = nullptr;
        QLineEdit* vorlage = nullptr;
        QLineEdit* auffangOrdner = nullptr;
        QLineEdit* dublettenOrdner = nullptr;
        Zustandszeile* ordnerMeldung = nullptr;
    };
    struct Erkennungsteile {
        Wachsfeld* eigentuemer = nullptr;
        QLineEdit* modell = nullptr;
        QLineEdit* modellGross = nullptr;
        QLineEdit* ocrSprache = nullptr;
        QLineEdit* rubrikAusgang = nullptr;
        QLineEdit* rubrikEingang = nullptr;
        QCheckBox* zweitmeinung = nullptr;
    };
    Voraussetzungsteile voraussetzungen_;
    Herkunftsteile herkunft_;
    Benennungsteile benennung_;
    Zielteile ziel_;
    Erkennungsteile erkennung_;

    QVBoxLayout* ausnahmeListe_ = nullptr;
    QStringList gezeigteAusnahmen_;
    bool ausnahmenGezeigt_ = false;
    QLineEdit* ausnahmeEingabe_ = nullptr;
    QPushButton* ausnahmeKnopf_ = nullptr;
    Zustandszeile* ausnahmeZeile_ = nullptr;
    Wachsfeld* anschriften_ = nullptr;
    QStringList geschriebeneAnschriften_;
};
