// The content of the main window: header with profile picker, new-profile
// button and filing mode; the split of tab strip plus working view (left),
// divider and preview (right); the footer with progress and counters.
#pragma once

#include "app/Reiter.h"

#include <QComboBox>
#include <QMap>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class Karteireiter;
class Kurzzeile;
class Sammelruf;
class Zustand;

// The profile picker: takes no keyboard focus and ignores the mouse wheel
// while closed, so keys and scrolling never switch the open archive.
class Profilwahl : public QComboBox {
    Q_OBJECT
public:
    explicit Profilwahl(QWidget* eltern = nullptr);

protected:
    void wheelEvent(QWheelEvent* e) override;
};

// The header row.
class Kopfzeile : public QWidget {
    Q_OBJECT
public:
    Kopfzeile(Zustand& z, QWidget* eltern);
    void auffrischen();

private:
    void gewaehlt(int index);
    Zustand& z_;
    Profilwahl* wahl_;
    QToolButton* neu_;
    QWidget* modus_;
    QLabel* modusSymbol_;
    QLabel* modusText_;
    std::optional<bool> modusKopieren_;
    QStringList gezeigteProfile_; // id + name per item, to rebuild only on a real change
    Sammelruf* auffrischung_;
};

// The divider between the halves (11 wide). A drag counts once the pointer
// has moved 10 from where it was pressed (screen coordinates, since the
// divider moves with its own drag); the share then follows
// beginn + distance / gesamt, limited to 0.25..0.75. A double click sets 0.5.
class Teiler : public QWidget {
    Q_OBJECT
public:
    // `fertig` follows the end of a drag and a double click (to store the share).
    Teiler(std::function<double()> lesen, std::function<void(double)> schreiben, QWidget* eltern = nullptr,
           std::function<void()> fertig = {});
    void setGesamt(double gesamt) { gesamt_ = gesamt; }
    double gesamt() const { return gesamt_; }
    std::optional<double> beginn() const { return beginn_; }
    static constexpr int breite = 11;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::function<double()> lesen_;
    std::function<void(double)> schreiben_;
    std::function<void()> fertig_;
    double gesamt_ = 0;
    std::optional<double> beginn_;
    std::optional<QPointF> druck_; // where the button went down (screen)
    bool zieht_ = false;
};

// The tab strip: one Karteireiter per tab ("reiter-<raw value>") at its
// natural size, bottom-aligned, padding 12 left, right and top, spacing 4;
// tabs that do not fit the width go on in a further row.
class Reiterleiste : public QWidget {
    Q_OBJECT
public:
    Reiterleiste(Zustand& z, QWidget* eltern);
    // Marks the tab of Zustand::reiter as selected.
    void auffrischen();
    Karteireiter* reiter(Reiter r) const { return reiter_.value(r); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    // Places the tabs in rows for a width (when `setzen`); the height they take.
    int anordnen(int breite, bool setzen) const;
    static constexpr int randX = 12;
    static constexpr int randOben = 12;
    static constexpr int abstand = 4;
    Zustand& z_;
    QMap<Reiter, Karteireiter*> reiter_;
};

// The split area: left half max(W x teilung, 420) wide (at most W - 11),
// the divider, the right half taking the rest. Builds the tab's view and
// preview afresh when the tab really changes.
class Teilungsflaeche : public QWidget {
    Q_OBJECT
public:
    Teilungsflaeche(Zustand& z, QWidget* eltern);
    void auffrischen();
    // The left half's width for a width and a share.
    static int linkeBreite(int gesamt, double anteil);
    QWidget* linkeHaelfte() const { return links_; }
    QWidget* rechteHaelfte() const { return rechts_; }
    QWidget* ansicht() const { return ansicht_; }
    QWidget* vorschau() const { return vorschau_; }
    Teiler* teiler() const { return teiler_; }
    Reiterleiste* reiterleiste() const { return leiste_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void anordnen();
    void reiterBauen(Reiter r);
    Zustand& z_;
    QWidget* links_;
    QWidget* rechts_;
    Reiterleiste* leiste_;
    Teiler* teiler_;
    QPointer<QWidget> ansicht_;
    QPointer<QWidget> vorschau_;
    Reiter gezeigt_;
    Sammelruf* auffrischung_;
};

// The footer: progress (bar and joined texts while a run goes on, else the
// last message, else nothing) and the four counters; refreshes the state
// every 3 seconds while it exists.
class Fusszeile : public QWidget {
    Q_OBJECT
public:
    Fusszeile(Zustand& z, QWidget* eltern);
    void auffrischen();
    QTimer* takt() const { return takt_; }

private:
    Zustand& z_;
    QProgressBar* balken_;
    Kurzzeile* fortschritt_;
    QLabel* zaehler_;
    QTimer* takt_;
    Sammelruf* auffrischung_;
};

// The whole content. Rebuilt (queued) when the font size or the language
// setting changes; the appear action runs at the first show only.
class Hauptfenster : public QWidget {
    Q_OBJECT
public:
    Hauptfenster(Zustand& z, QWidget* eltern = nullptr);
    // The current column (replaced at each rebuild).
    QWidget* inhalt() const { return inhalt_; }
    QString identitaet() const { return identitaet_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Where the user was in the content: the named scroll areas' positions
    // and the focused control, found again in the rebuilt content by the
    // path of object names and positions among equal siblings.
    struct Stelle {
        QHash<QString, int> rollwerte;
        QStringList fokusPfad;
    };
    Stelle stelleMerken() const;
    void stelleWiederherstellen(const Stelle& stelle);

    void bauen();
    void erscheinen();
    void einstellungGeaendert();
    Zustand& z_;
    QPointer<QWidget> inhalt_;
    QString identitaet_;
    bool erschienen_ = false;
    bool umbauVorgemerkt_ = false;
};
