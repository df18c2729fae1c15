// Small pieces shared by the views: the text of a button, the divider, the
// wrapping row layout, the scroll frame, layout helpers, the animated
// progress bar and the texts of a movement record.
#pragma once

#include "archive/Protokoll.h"

#include <QLayout>
#include <QList>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QColor>
#include <QFont>

#include <functional>

class Kurzzeile;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class QWidget;

// A catalogue or language-file text as the title of a button, check box or
// menu item: "&" stays a visible character and never makes a mnemonic.
QString knopftext(QString text);
// The title such a text stands for, as a widget drawing it itself shows it.
QString knopftextAnzeige(QString titel);

// The divider: a horizontal line one pixel high in the faintest text level,
// `einzug` short of both sides; object name "trennlinie".
QFrame* trennlinie(QWidget* eltern, int einzug = 0);

// A layout that lays its items out in a row and wraps onto further lines
// when the width runs out (rows of buttons, the template chips); as narrow
// as its widest item.
class Fliesslayout : public QLayout {
public:
    Fliesslayout(QWidget* eltern, int abstand);
    ~Fliesslayout() override;

    void addItem(QLayoutItem* element) override;
    int count() const override { return static_cast<int>(elemente_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rechteck) override;

protected:
    // Lays the items out in `rechteck` (only measures when `nurMessen`) and
    // gives the height they take.
    virtual int anordnen(const QRect& rechteck, bool nurMessen) const;
    const QList<QLayoutItem*>& elemente() const { return elemente_; }
    int abstand() const { return abstand_; }

private:
    QList<QLayoutItem*> elemente_;
    int abstand_;
};


// A vertical scroll area filling `aussen`, its vertical indicator shown, no
// horizontal one; returns the column (padding 24, spacing 16) of its content.
// An item added with stretch 1 takes the free height (an empty-state panel);
// a stretch 0 at the end holds the rest at the top.
QVBoxLayout* rollspalte(QWidget* aussen, QScrollArea** bereich = nullptr);

// The last path component of a path ("" for an empty path).
QString dateiname(const QString& pfad);

// The two-line help text of a movement: "Von: <von>", then "Nach: <nach>".
QString bewegungHilfe(const Protokollzeile& zeile);
// Time, action and, when copied, the copy ending: "12:00:01 · einsortiert · kopiert",
// action and ending in the interface language. With `immerArt`, a moved
// record ends in " · verschoben" instead of nothing.
QString bewegungZeile(const Protokollzeile& zeile, bool immerArt);


// A progress bar without label for a share from 0 to 1; changes of the
// share are animated.
class Anteilsbalken : public QProgressBar {
    Q_OBJECT
public:
    explicit Anteilsbalken(QWidget* eltern = nullptr);
    void setAnteil(double anteil);
    // The share last set (the animation's goal).
    double anteil() const { return anteil_; }

private:
    QVariantAnimation* animation_;
    double anteil_ = 0;
};

namespace teile {
// A push button with a catalogue text ("&" kept as a character), help text and object name.
QPushButton* knopf(const QString& text, const QString& hilfe, const char* name, QWidget* eltern);
// A plain-text label in a font and colour.
QLabel* klartext(const QFont& schrift, const QColor& farbe, QWidget* eltern);
// Row and column layouts without margins, with this spacing (of `w` when
// given, else to be added to another layout).
QHBoxLayout* zeile(QWidget* w, int abstand);
QVBoxLayout* spalte(QWidget* w, int abstand);
// A new widget holding such a column, which `spalte` receives.
QWidget* spaltenflaeche(int abstand, QVBoxLayout** spalte, QWidget* eltern = nullptr);
// Sets a label's text only when it differs.
void setzen(QLabel* l, const QString& text);
// Sets a field's text from the state only when it differs, without its
// signals, and shows it from its beginning however long it is (Qt puts the
// cursor at the end, which hides the start of a value wider than the field).
void setzen(QLineEdit* feld, const QString& text);
// The non-empty parts joined by " · ".
QString verbunden(const QStringList& teile);
// Removes every item of a layout; its widgets are hidden and deleted later,
// since one of them may hold the button whose click is running.
void leeren(QLayout* liste);
// A one-line text that gives way as `kuerzen` says.
Kurzzeile* kurz(const QString& text, Qt::TextElideMode kuerzen, const QFont& schrift, const QColor& farbe,
                const char* name, QWidget* eltern);
} // namespace teile
