// The about window: program icon, name and version, the update check with
// its outcome, the feedback and donation block and the credit line.
#pragma once

#include <QWidget>

#include <functional>

class Aktualisierung;
class QAction;
class QLabel;
class QPushButton;
class QProgressBar;
class QVBoxLayout;
class Sammelruf;
class Umbruchtext;
class Zustand;

// The content of the about window, 420 wide. It owns one update checker for
// its whole life; its column is built anew when the interface language or
// the font size changes (the checker, its outcome and the start check's
// flag survive that). Object names: "suchen" (the check button), "arbeitet"
// (its busy indicator), "aktuell", "verfuegbar", "seiteOeffnen",
// "fehlgeschlagen" (the outcomes).
class InfoAnsicht : public QWidget {
    Q_OBJECT
public:
    InfoAnsicht(Zustand& z, QWidget* eltern = nullptr);

    Aktualisierung& aktualisierung() const { return *aktualisierung_; }
    // Whether the start check has been made for this content.
    bool schonGefragt() const { return schonGefragt_; }

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void aufbauen();
    void auffrischen();
    void neuAufbauenAnstossen();
    void hoeheAnpassen();

    Zustand& z_;
    Aktualisierung* aktualisierung_;
    bool schonGefragt_ = false;
    Sammelruf* auffrischung_; // one coalesced refresh
    Sammelruf* neuaufbau_;    // one queued rebuild
    QString identitaet_; // font size and language the column was built for

    QVBoxLayout* rahmen_;
    QWidget* spalte_ = nullptr;
    QPushButton* suchen_ = nullptr;
    QProgressBar* arbeitet_ = nullptr;
    QWidget* aktuell_ = nullptr;
    QLabel* aktuellText_ = nullptr;
    QWidget* verfuegbar_ = nullptr;
    QLabel* verfuegbarText_ = nullptr;
    QWidget* fehlgeschlagen_ = nullptr;
};

// The about window "quillo-info": one window at a time; opening it again
// brings the open one to the front and returns it. It is deleted when
// closed, so a window opened later starts with a new checker. The menu item
// and the setup tab's "Jetzt nachsehen" both open it here.
namespace Infofenster {
QWidget* oeffnen(Zustand& z);
} // namespace Infofenster
