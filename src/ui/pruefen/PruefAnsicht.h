// The review tab's left half: one document at a time with its hints, the
// form that edits a working copy of it, the confidence row, the four
// decisions by button and key, the notice row and the paging links.
#pragma once

#include "archive/Dokument.h"
#include "ui/pruefen/Pruefregeln.h"
#include "ui/basis/Sammelruf.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>
#include <optional>

class Zustand;
class Feld;
class Hinweisblock;
class Kopiertext;
class Leerflaeche;
class Umbruchtext;
class Verweisknopf;
class Zustandszeile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShortcut;

// The confidence bar: the full width in the faintest level, the share from
// the left in green.
class Sicherheitsbalken : public QWidget {
    Q_OBJECT
public:
    explicit Sicherheitsbalken(QWidget* eltern = nullptr);
    void setAnteil(double anteil);
    double anteil() const { return anteil_; }
    QSize sizeHint() const override { return {40, 3}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double anteil_ = 0;
};

class PruefAnsicht : public QWidget {
    Q_OBJECT
public:
    PruefAnsicht(Zustand& z, QWidget* eltern = nullptr);
    ~PruefAnsicht() override;

    // The working copy the form edits (none in the empty state).
    const std::optional<Dokument>& entwurf() const { return entwurf_; }

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    // What the hints are decided from: the current document, the document it
    // is very similar to, the place a re-sorting took it from and whether the
    // similar one is shown beside it.
    struct Hinweislage {
        const Dokument& dok;
        std::optional<Dokument> partner;
        std::optional<Profil::Zerlegung> alterOrt;
        bool partnerZeigen;
    };
    // One hint of the proposal card. The building reads text, stress and
    // action; the refresh reads when it applies and the texts it fills in.
    struct Hinweis {
        QString name;
        QString text; // empty: filled in by `textFuer`
        bool betont = false;
        QString aktion; // the action's title, empty: no action
        std::function<void()> tun;
        std::function<bool(const Hinweislage&)> gilt;
        std::function<QString(const Hinweislage&)> textFuer;        // null: the text stays
        std::function<QString(const Hinweislage&)> aktionstitelFuer; // null: the title stays
        Hinweisblock* block = nullptr;
    };
    std::vector<Hinweis> hinweistabelle();

    void aufbauen();
    QWidget* vorschlagBauen(QWidget* eltern);
    QWidget* angabenBauen(QWidget* eltern);
    QWidget* entscheidungenBauen(QWidget* eltern);
    void tastenBauen();
    QWidget* formularBauen(QWidget* eltern);
    void auffrischenPlanen();
    void auffrischen();
    void formularAuffrischen(const Profil& profil);
    void eingeben(Pruefregeln::Eingabe feld, const QString& wert);
    void altenOrtBehalten();
    void annehmen();
    Profil profil() const;
    // A control that takes typed keys (text field, choice, number field,
    // check box, slider) has the keyboard focus in this window.
    bool eingabeHatFokus() const;
    void tastenSchalten();

    Zustand& z_;
    std::optional<Dokument> entwurf_;
    std::optional<Dokument> gesehen_;
    Sammelruf* auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });

    Leerflaeche* leer_ = nullptr;
    QScrollArea* inhalt_ = nullptr;
    Kopiertext* bisherName_ = nullptr;
    Umbruchtext* bisherOrdner_ = nullptr;
    std::vector<Hinweis> hinweise_;
    Kopiertext* neuerName_ = nullptr;
    Umbruchtext* zielpfad_ = nullptr;
    Hinweisblock* nummer_ = nullptr; // the name got a number in its folder
    QWidget* formular_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* gegenueber_ = nullptr;
    QLineEdit* titel_ = nullptr;
    QLineEdit* jahr_ = nullptr;
    Feld* jahrFeld_ = nullptr;
    QComboBox* zweig_ = nullptr;
    QComboBox* ablage_ = nullptr;
    QComboBox* rubrik_ = nullptr;
    QLabel* sicherheit_ = nullptr;
    Sicherheitsbalken* balken_ = nullptr;
    QPushButton* uebernehmen_ = nullptr;
    QPushButton* zurueckstellen_ = nullptr;
    QPushButton* dublette_ = nullptr;
    QPushButton* rueckgaengig_ = nullptr;
    Verweisknopf* vorheriges_ = nullptr;
    Verweisknopf* naechstes_ = nullptr;
    Zustandszeile* notiz_ = nullptr;
    QShortcut* eingabe_ = nullptr;     // Return
    bool eingabeInListe_ = false;      // the Return being handled is an open list's
    QList<QShortcut*> tasten_;         // z, d, u and the arrows
};
