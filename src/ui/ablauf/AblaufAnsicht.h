// The run tab: the working half (mode, run, duplicates, readiness) and its
// side preview (state and counters, learned memory, latest movements).
#pragma once

#include "archive/Dokument.h"
#include "archive/Lernen.h"
#include "archive/Protokoll.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Abschnitt;
class Analyse;
class Datenbank;
class Kurzzeile;
class Leerflaeche;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class Bewegungsmodell;
class Gedaechtnismodell;
class Zeilenliste;
class QVBoxLayout;
class Sammelruf;
class Umbruchtext;
class Zustand;
class Zustandszeile;

class Anteilsbalken;

class AblaufAnsicht : public QWidget {
    Q_OBJECT
public:
    AblaufAnsicht(Zustand& z, QWidget* eltern = nullptr);

    // Sets every shown value from the state (runs coalesced after each change).
    void auffrischen();

private:
    QWidget* betriebsartBauen();
    QWidget* durchgangBauen();
    QWidget* aufraeumenBauen();
    // One row of the readiness card: its object name and how the refresh
    // reads it from the active profile (good or not, and the text; nothing:
    // the row is hidden).
    struct Bereitschaft {
        struct Stand {
            bool gut;
            QString text;
        };
        QString name;
        std::function<std::optional<Stand>(const Profil&)> lesen;
        Zustandszeile* zeile = nullptr;
    };
    std::vector<Bereitschaft> bereitschaftstabelle();
    QWidget* bereitschaftBauen();
    void bilanzZeigen(const QStringList& zeilen);
    void betriebsartWaehlen(bool kopieren);
    void betriebsartBeobachten();
    void starten();

    Zustand& z_;
    Sammelruf* auffrischung_;
    // The copy flag last seen (none without an active profile).
    std::optional<bool> kopierenGesehen_;
    // The analysis that was running when the stop button was last drawn.
    QPointer<Analyse> laufend_;

    Leerflaeche* leer_;
    QWidget* karten_;
    QButtonGroup* modus_;
    Zustandszeile* modusInfo_;
    QPushButton* starten_;
    QPushButton* anhalten_;
    QPushButton* nurNeues_;
    QWidget* fortschrittBlock_;
    Anteilsbalken* balken_;
    Umbruchtext* fortschrittText_;
    // After a run: what the database refused and what was left out, one
    // warning row per line (rebuilt only when the lines change).
    QWidget* bilanzBlock_;
    QStringList bilanzZeilen_;
    QLabel* dublettenZahl_;
    QPushButton* ausraeumen_;
    std::vector<Bereitschaft> bereit_;
};

class AblaufVorschau : public QWidget {
    Q_OBJECT
public:
    AblaufVorschau(Zustand& z, QWidget* eltern = nullptr);

    void auffrischen();
    // Reads the three lists from the open database anew (the 3-second
    // reload), in the background; the lists change when the read comes back.
    void neuLesen();
    // Whether a read is under way.
    bool liestNoch() const { return lesend_; }

    const QList<Protokollzeile>& letzte() const { return letzte_; }
    const QList<Lernspeicher::Eintrag>& gelernt() const { return gelernt_; }
    const QList<Lernspeicher::Gleichung>& gleichungen() const { return gleichungen_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // The three lists as one read finds them.
    struct Gelesen {
        QList<Protokollzeile> letzte;
        QList<Lernspeicher::Eintrag> gelernt;
        QList<Lernspeicher::Gleichung> gleichungen;
    };
    static Gelesen lesen(const std::shared_ptr<Datenbank>& db);
    void gelesen(const std::shared_ptr<Datenbank>& db, quint64 nummer, const Gelesen& stand);
    // Shows `stand` as read from `db` (none: empty lists); a list that did
    // not change is not drawn again.
    void uebernehmen(const std::shared_ptr<Datenbank>& db, const Gelesen& stand);
    void gelerntZeigen();
    void gleichungenZeigen();
    // A list of the learned memory, its rows' forget action calling `vergessen`.
    Gedaechtnismodell* gedaechtnisBauen(QVBoxLayout* spalte, const char* name, const QString& vergessenHilfe,
                                        Qt::TextElideMode untenKuerzen,
                                        void (AblaufVorschau::*vergessen)(const QString& schluessel));
    void gelerntVergessen(const QString& schluessel);
    void gleichungVergessen(const QString& von);
    void letzteZeigen();
    QWidget* zahlenBauen();

    Zustand& z_;
    Sammelruf* auffrischung_;
    QTimer* takt_;
    // The databases the two memory lists were read from: a row's forget
    // action acts only while its list's database is the open one.
    std::shared_ptr<Datenbank> gelerntAus_;
    std::shared_ptr<Datenbank> gleichungenAus_;
    // A read is under way; another was asked for while it ran; the lists'
    // reading number (a forget or another database begins a new one, and a
    // read begun in an older one is not shown).
    bool lesend_ = false;
    bool nochmal_ = false;
    quint64 lesung_ = 0;
    QList<Protokollzeile> letzte_;
    QList<Lernspeicher::Eintrag> gelernt_;
    QList<Lernspeicher::Gleichung> gleichungen_;

    Abschnitt* stand_;
    QWidget* laufBlock_;
    QLabel* stufe_;
    Anteilsbalken* balken_;
    Umbruchtext* laufText_;
    // One counter row: caption, help, object name and the count it shows
    // (a field of the counters; none: the sum of the rows with one).
    struct Zaehler {
        const QString& marke;
        const QString& hilfe;
        const char* name;
        qint64 Zaehlwerk::*feld;
        QLabel* zahl = nullptr;
    };
    std::vector<Zaehler> zaehler_;
    Abschnitt* gelerntKarte_;
    QVBoxLayout* gelerntSpalte_;
    Gedaechtnismodell* gelerntModell_;
    Abschnitt* gleichungenKarte_;
    QVBoxLayout* gleichungenSpalte_;
    Gedaechtnismodell* gleichungenModell_;
    Abschnitt* letzteKarte_;
    QVBoxLayout* letzteSpalte_;
    Bewegungsmodell* letzteModell_;
};
