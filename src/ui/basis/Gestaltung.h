// The visual vocabulary of the window code: fonts, colours, symbols, the tab
// of the tab strip and the small building blocks every view is made of.
// Sizes are logical pixels; font pixel sizes equal the sizes in points of
// the design, so text and layout constants keep their proportions.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QTextEdit>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;
class QGraphicsDropShadowEffect;

// ---- Fonts ---------------------------------------------------------------

// The five fonts, computed from the setting "schriftgroesse" at each call.
namespace Schrift {
// The base size g: the stored size when it lies from 12 to 20, else 14.
double basis();
// The base size for a stored value (not a number: NaN): the same rule.
double basisFuer(double gespeichert);
QFont text();   // g, default weight: body text
QFont klein();  // g - 2: captions, footer counters
QFont titel();  // g + 3, semibold: section titles
QFont zahl();   // g + 6, medium: large figures
QFont leer();   // g + 20, light: the symbol of empty-state panels
QFont kopf();   // g + 4, semibold: the main window's title
// The system font at a (fractional) pixel size and weight (what the five are made of).
QFont mitGroesse(double groesse, QFont::Weight gewicht = QFont::Normal);
// The pixel size of a font made by mitGroesse (fractional).
double pixel(const QFont& schrift);
} // namespace Schrift

// ---- Colours -------------------------------------------------------------

// The two fixed colours and the levels taken from a palette (the widget's,
// or the application's when none is given). Re-read them on PaletteChange.
namespace Farbe {
QColor silber();                                 // 142,144,146: unstressed notice bar
QColor gruen();                                  // 132,189,0: the accent
QColor primaer(const QWidget* w = nullptr);     // WindowText, strongest level
QColor sekundaer(const QWidget* w = nullptr);   // WindowText at falling alpha
QColor tertiaer(const QWidget* w = nullptr);
QColor quartaer(const QWidget* w = nullptr);    // the faintest level
QColor hintergrund(const QWidget* w = nullptr); // the window background
QColor hintergrundSekundaer(const QWidget* w = nullptr); // a step off the background (section cards)
// `farbe` with its alpha multiplied by `deckkraft`.
QColor mitDeckkraft(QColor farbe, double deckkraft);
// Sets the text colour (WindowText, Text, ButtonText) of a widget's palette.
void textfarbe(QWidget* w, const QColor& farbe);
} // namespace Farbe

// ---- Symbols -------------------------------------------------------------

// Draws the named symbols (painted paths, no icon theme needed), tinted in
// one colour. Decorating a widget also stores the name in its dynamic
// property "symbol".
namespace Symbol {
// Every name the helper draws.
QStringList namen();
// Whether `name` is one of namen(); an unknown name draws a plain circle.
bool bekannt(const QString& name);
// A square picture `groesse` logical pixels wide, for the device pixel ratio `dpr`.
QPixmap bild(const QString& name, const QColor& farbe, double groesse, double dpr = 1.0);
// An icon of the symbol (one colour, all modes).
QIcon icon(const QString& name, const QColor& farbe, double groesse = 16);
// Shows the symbol on a label (as its pixmap) or a button (as its icon, icon size groesse).
void setzen(QLabel* ziel, const QString& name, const QColor& farbe, double groesse);
void setzen(QAbstractButton* ziel, const QString& name, const QColor& farbe, double groesse);
// The size of a symbol that "takes the surrounding font": the font's pixel size.
double groesseFuer(const QFont& schrift);
} // namespace Symbol

// A borderless button showing only a symbol (secondary colour, base size),
// with a help text; the tool-button look without frame.
QToolButton* symbolknopf(const QString& symbol, const QString& hilfe, QWidget* eltern = nullptr);
// The prominent (accent-filled) button look; sets the property "hervorgehoben".
void hervorheben(QPushButton* knopf);
// Sets a help text that carries data (paths, names): always shown as plain text.
void datenHilfe(QWidget* w, const QString& text);

// ---- Outline and tab -----------------------------------------------------

// The open outline of a tab: up the left side, round over the top corners,
// down the right side; no bottom edge. Stroked, never filled.
class Kartenkontur {
public:
    explicit Kartenkontur(double radius) : radius_(radius) {}
    double radius() const { return radius_; }
    // The outline for a rectangle; r = min(radius, half the smaller side).
    QPainterPath pfad(const QRectF& rechteck) const;

private:
    double radius_;
};

// A rectangle whose two upper corners are rounded (the tab's background and
// the clip of its green strip).
QPainterPath obenGerundet(const QRectF& rechteck, double radius);

// One tab of the tab strip: symbol and title in a padded, clickable area.
// `tun` runs on click (queued by the caller if it rebuilds the strip).
class Karteireiter : public QAbstractButton {
    Q_OBJECT
public:
    Karteireiter(const QString& titel, const QString& symbol, bool gewaehlt, std::function<void()> tun,
                 QWidget* eltern = nullptr);

    QString titel() const { return text(); }
    QString symbol() const { return symbol_; }
    bool gewaehlt() const { return gewaehlt_; }
    // Changes the selected look (animated over 0.15 s).
    void setGewaehlt(bool ja);
    // Whether the pointer is over the tab.
    bool unterZeiger() const { return unterZeiger_; }
    // Jumps any running animation to its end (tests, pictures).
    void animationBeenden();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void animieren(QVariantAnimation* animation, double ziel);
    void schattenSetzen();

    QString symbol_;
    bool gewaehlt_;
    bool unterZeiger_ = false;
    std::function<void()> tun_;
    double wahl_;        // 0..1, animated
    double zeiger_ = 0;  // 0..1, animated
    QVariantAnimation* wahlAnimation_;
    QVariantAnimation* zeigerAnimation_;
    QGraphicsDropShadowEffect* schatten_;
};

// ---- Shared small widgets ------------------------------------------------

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

private:
    int anordnen(const QRect& rechteck, bool nurMessen) const;

    QList<QLayoutItem*> elemente_;
    int abstand_;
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

// A folder row: a Feld with the path box (head-elided, "nicht gewählt" when
// empty), "Wählen" (Zustand::ordnerWaehlen(fensterTitel)) and, while a path
// is set, a reveal button. `lesen`/`schreiben` are the path's binding;
// `beiWahl` runs after a chosen folder was written. Child object names:
// "pfad", "waehlen", "zeigen".
class Ordnerzeile : public QWidget {
    Q_OBJECT
public:
    Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel,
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

class QPainter;

// Lays out `text` as Umbruchtext does in `breite` and returns the height of
// its lines; draws it at the painter's origin when a painter is given (for
// delegates drawing list rows).
double umbruchtext(const QString& text, const QFont& schrift, double breite, QPainter* p = nullptr);
