// The building blocks every view is made of: wrapping and eliding texts,
// the selectable text, the link-style button, captions, fields and rows of
// fields, section cards, status rows, notice blocks, the folder row and the
// empty-state panel. They show the texts they get as they stand (callers
// look them up first) and know no application state.
#pragma once

#include "ui/basis/Ansichtsteile.h"

#include <QCheckBox>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// The prominent (accent-filled) button look; sets the property "hervorgehoben".
void hervorheben(QPushButton* knopf);
// Sets a help text that carries data (paths, names): always shown as plain text.
void datenHilfe(QWidget* w, const QString& text);

// ---- Texts ---------------------------------------------------------------

// Lays out `text` as Umbruchtext does in `breite` and returns the height of
// its lines; draws it at the painter's origin when a painter is given (for
// delegates drawing list rows).
double umbruchtext(const QString& text, const QFont& schrift, double breite, QPainter* p = nullptr);

// Plain text that wraps at word boundaries and, where a word is too long,
// anywhere; never widens its column (height follows the width).
class Umbruchtext : public QWidget {
    Q_OBJECT
public:
    explicit Umbruchtext(const QString& text = QString(), QWidget* eltern = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);        // no-op when equal
    void setFarbe(const QColor& farbe);       // text colour (default: primary)
    QColor farbe() const { return farbe_; }
    void setAusrichtung(Qt::Alignment a);     // Qt::AlignLeft (default) or Qt::AlignHCenter
    void setMaximalbreite(int breite);        // widest line, 0: no limit
    QStringList zeilen() const;               // the lines as drawn at the current width

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QColor farbe_;
    bool farbeGesetzt_ = false;
    QString text_;
    Qt::Alignment ausrichtung_ = Qt::AlignLeft;
    int maximalbreite_ = 0;
};

// A check box whose title wraps onto further lines (as Umbruchtext) instead
// of widening a narrow column; the indicator stands beside the first line and
// a click anywhere on the title toggles it.
class Umbruchkasten : public QCheckBox {
    Q_OBJECT
public:
    explicit Umbruchkasten(const QString& text, QWidget* eltern = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    bool hitButton(const QPoint& punkt) const override { return rect().contains(punkt); }

private:
    int textLinks() const; // where the title starts
    QString angezeigt() const; // the title as drawn ("&&" is a literal "&")
};

// One line of plain text that gives way at the head or in the middle
// (Qt::ElideLeft / Qt::ElideMiddle) when it does not fit; never widens its column.
class Kurzzeile : public QWidget {
    Q_OBJECT
public:
    explicit Kurzzeile(const QString& text = QString(), Qt::TextElideMode kuerzen = Qt::ElideLeft,
                       QWidget* eltern = nullptr);
    QString text() const { return text_; }    // the full text
    void setText(const QString& text);        // no-op when equal
    QString angezeigt() const;                // the text as drawn at the current width
    void setFarbe(const QColor& farbe);
    QColor farbe() const { return farbe_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QColor farbe_;
    bool farbeGesetzt_ = false;
    QString text_;
    Qt::TextElideMode kuerzen_;
};

// Read-only plain text the user can select and copy; wraps at word
// boundaries and, inside a word too long for the line, anywhere; always as
// tall as its whole text (never cut, never widens its column). It never
// scrolls itself: a wheel turn over it scrolls the page around it.
class Kopiertext : public QTextEdit {
    Q_OBJECT
public:
    explicit Kopiertext(QWidget* eltern = nullptr);
    Kopiertext(const QString& text, QWidget* eltern);
    QString text() const { return toPlainText(); }
    void setText(const QString& text); // no-op when equal
    void setFarbe(const QColor& farbe);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
    void wheelEvent(QWheelEvent* ereignis) override;

private:
    void hoeheAnpassen();
};

// A button that looks like a link (link colour, no frame, pointing hand).
class Verweisknopf : public QPushButton {
    Q_OBJECT
public:
    explicit Verweisknopf(const QString& titel, QWidget* eltern = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// ---- Building blocks -----------------------------------------------------
// They show the texts they get as they stand (callers look them up first).

// A caption: `text` in Schrift::klein, secondary colour, one line.
class Etikett : public QLabel {
    Q_OBJECT
public:
    explicit Etikett(const QString& text, QWidget* eltern = nullptr);
};

// A labelled field: an Etikett with `marke` above the content (spacing 6);
// the whole field carries `hilfe`. Takes ownership of `inhalt`.
class Feld : public QWidget {
    Q_OBJECT
public:
    Feld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern = nullptr);
    Etikett* marke() const { return marke_; }
    QWidget* inhalt() const { return inhalt_; }

private:
    Etikett* marke_;
    QWidget* inhalt_;
};

// A row of fields that never breaks a label inside a word. The fields stand
// side by side while each one's label keeps its words whole at the width it
// gets; where the row is too narrow for that, it wraps and the fields that do
// not fit go onto the next line. The fields are top-aligned; a flexible one
// takes its share of what its line leaves.
class Feldreihe : public Fliesslayout {
public:
    Feldreihe(QWidget* eltern, int abstand);

    // A field taking `dehnung` shares of its line's rest, or, with `breite`
    // above 0, that fixed width (its content never wider). A fixed field
    // whose label has a word wider than that stands on a line of its own,
    // as wide as its label needs there.
    void feldHinzufuegen(Feld* feld, int dehnung, int breite = 0);

    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;

protected:
    int anordnen(const QRect& rechteck, bool nurMessen) const override;

private:
    // How a field is laid out; an item added otherwise takes one share.
    struct Vorgabe {
        Feld* feld = nullptr;
        int dehnung = 1;
        int breite = 0;
    };
    Vorgabe vorgabe(const QLayoutItem* element) const { return vorgaben_.value(element); }
    QHash<const QLayoutItem*, Vorgabe> vorgaben_;
};

// A section card: title (Schrift::titel), the explanation below it only when
// not empty (wrapping), then the content; padding 20 on a rounded card.
class Abschnitt : public QWidget {
    Q_OBJECT
public:
    Abschnitt(const QString& titel, const QString& erklaerung, QWidget* inhalt, QWidget* eltern = nullptr);
    QLabel* titel() const { return titel_; }
    Umbruchtext* erklaerung() const { return erklaerung_; } // null when the explanation was empty
    QWidget* inhalt() const { return inhalt_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* titel_;
    Umbruchtext* erklaerung_ = nullptr;
    QWidget* inhalt_;
};

// A status row: the good symbol in green or the bad one in the secondary
// colour, then the text (secondary colour, wrapping).
class Zustandszeile : public QWidget {
    Q_OBJECT
public:
    Zustandszeile(bool gut, const QString& text, const QString& symbolGut = QStringLiteral("checkmark.circle"),
                  const QString& symbolSchlecht = QStringLiteral("exclamationmark.triangle"),
                  QWidget* eltern = nullptr);
    // Refresh in place.
    void setzen(bool gut, const QString& text);
    bool gut() const { return gut_; }
    QString text() const { return text_->text(); }
    QLabel* symbol() const { return symbol_; }   // property "symbol": the name shown
    Umbruchtext* textfeld() const { return text_; }

protected:
    void changeEvent(QEvent*) override;

private:
    void symbolZeichnen();
    bool gut_;
    QString symbolGut_, symbolSchlecht_;
    QLabel* symbol_;
    Umbruchtext* text_;
};

// A notice block: a 3-wide bar (green when `betont`, else silver), the text
// and, when given, a link-style action button, on a faint rounded background.
class Hinweisblock : public QWidget {
    Q_OBJECT
public:
    struct Aktion {
        QString titel;
        std::function<void()> tun;
    };
    Hinweisblock(const QString& text, bool betont = false, std::optional<Aktion> aktion = std::nullopt,
                 QWidget* eltern = nullptr);
    void setText(const QString& text);
    bool betont() const { return betont_; }
    QColor balkenfarbe() const;
    Umbruchtext* textfeld() const { return text_; }
    Verweisknopf* aktion() const { return aktion_; } // null without an action

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool betont_;
    Umbruchtext* text_;
    Verweisknopf* aktion_ = nullptr;
};

// The folder chooser a folder row asks: the dialog's title and the folder
// it opens at; the chosen folder, or nothing when the user cancelled.
using Ordnerwahl = std::function<std::optional<QString>(const QString& titel, const QString& start)>;

// A folder row: a Feld with the path box (head-elided, "nicht gewählt" when
// empty), "Wählen" (asks `waehler` with fensterTitel and the current path)
// and, while a path is set, a reveal button. `lesen`/`schreiben` are the
// path's binding; `beiWahl` runs after a chosen folder was written. Child
// object names: "pfad", "waehlen", "zeigen".
class Ordnerzeile : public QWidget {
    Q_OBJECT
public:
    Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel, Ordnerwahl waehler,
                std::function<QString()> lesen, std::function<void(const QString&)> schreiben,
                std::function<void()> beiWahl, QWidget* eltern = nullptr);
    // Re-reads the binding and updates the row in place.
    void auffrischen();
    Kurzzeile* pfadfeld() const { return pfad_; }
    QPushButton* waehlenKnopf() const { return waehlen_; }
    QToolButton* zeigenKnopf() const { return zeigen_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void waehlen();
    QString hilfe_, fensterTitel_;
    Ordnerwahl waehler_;
    std::function<QString()> lesen_;
    std::function<void(const QString&)> schreiben_;
    std::function<void()> beiWahl_;
    Feld* feld_;
    QWidget* kasten_;
    Kurzzeile* pfad_;
    QPushButton* waehlen_;
    QToolButton* zeigen_;
};

// An empty-state panel, centred: the symbol (Schrift::leer size, tertiary),
// the title (Schrift::titel, secondary) and the text only when not empty
// (tertiary, centred, at most 360 wide).
class Leerflaeche : public QWidget {
    Q_OBJECT
public:
    Leerflaeche(const QString& symbol, const QString& titel, const QString& text = QString(),
                QWidget* eltern = nullptr);
    QLabel* symbol() const { return symbol_; }
    QLabel* titel() const { return titel_; }
    Umbruchtext* textfeld() const { return text_; } // null when the text was empty

private:
    QLabel* symbol_;
    QLabel* titel_;
    Umbruchtext* text_ = nullptr;
};
