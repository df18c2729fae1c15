// Long lists of the views as item models drawn by one delegate: the list is
// shown at its full height inside the page's scroll area (no scroll bars of
// its own), and drawing touches only the rows in view, so a row costs the
// same at any length of the list.
#pragma once

#include "archive/Protokoll.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QStringList>

#include <optional>

class Zeilendelegat;

// A list view as tall as its rows; the page around it scrolls.
//
// Rows may carry one action each (forget an entry, show a session): with
// setAktivierbar(true) a click inside the row's action area (see
// Zeilendelegat::aktionsflaeche) or Space/Return on the current row, while
// the list has the keyboard focus (Tab reaches it; the arrow keys move
// between the rows), emits ausgeloest with the row's index.
class Zeilenliste : public QListView {
    Q_OBJECT
public:
    explicit Zeilenliste(QWidget* eltern = nullptr);

    void setAktivierbar(bool ja);
    // The row whose action area is under the mouse (invalid when none).
    QModelIndex unterMaus() const { return unterMaus_; }
    // Whether the left button went down on this row's action area and is held.
    bool gedrueckt(const QModelIndex& index) const { return index.isValid() && index == gedrueckt_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void ausgeloest(const QModelIndex& index);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) override;

private:
    // The row whose action area holds `punkt` (viewport coordinates).
    QModelIndex aktionBei(const QPoint& punkt) const;
    void unterMausSetzen(const QModelIndex& index);

    int hoehe_ = -1;
    int breite_ = -1; // of the viewport at the last layout of the rows
    bool aktivierbar_ = false;
    QPersistentModelIndex unterMaus_;
    QPersistentModelIndex gedrueckt_;
};

// The delegate of a Zeilenliste whose rows carry an action: where in a row
// a click acts (the whole row unless a delegate says otherwise).
class Zeilendelegat : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    virtual QRect aktionsflaeche(const QRect& zeile, const QModelIndex& index) const;
};

// File movements: per row the new name, the time and kind, and the old name;
// the help text names both full paths.
class Bewegungsmodell : public QAbstractListModel {
    Q_OBJECT
public:
    enum Rolle { name = Qt::DisplayRole, art = Qt::UserRole + 1, aus };

    // `immerArt`: a moved record ends in " · verschoben" (see bewegungZeile).
    explicit Bewegungsmodell(bool immerArt, QObject* eltern = nullptr);

    // Replaces the rows (a reset) unless they are equal.
    void setzen(const QList<Protokollzeile>& zeilen);
    const QList<Protokollzeile>& zeilen() const { return zeilen_; }

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;

private:
    bool immerArt_;
    QList<Protokollzeile> zeilen_;
};

// Draws a movement as three lines (name in the body font, primary; kind
// wrapping and old name in the small font, tertiary) with 6 above and below
// and a divider line under it; `knapp`: only name and kind, 8 between rows.
class Bewegungsdelegat : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit Bewegungsdelegat(QListView* liste, bool knapp = false);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListView* liste_;
    bool knapp_;
};

// ---------------------------------------------------------------------------
// The learned memory

// One row of the learned memory: how often confirmed, two lines of text, the
// key the forget action needs, and (for filing places) a help text.
struct Gedaechtniszeile {
    qint64 anzahl = 0;
    QString oben;
    QString unten;
    QString schluessel;
    QString hilfe;
    bool operator==(const Gedaechtniszeile&) const = default;
};

class Gedaechtnismodell : public QAbstractListModel {
    Q_OBJECT
public:
    // "3×" and the key are roles of their own; the help text is the tool tip;
    // aktionSymbol and aktionHilfe describe the forget symbol of every row.
    enum Rolle { oben = Qt::DisplayRole, anzahl = Qt::UserRole + 1, unten, schluessel, aktionSymbol, aktionHilfe };

    // `vergessenHilfe`: the help text of the forget symbol.
    explicit Gedaechtnismodell(const QString& vergessenHilfe, QObject* eltern = nullptr);

    // Replaces the rows (a reset) unless they are equal.
    void setzen(const QList<Gedaechtniszeile>& zeilen);
    const QList<Gedaechtniszeile>& zeilen() const { return zeilen_; }
    // The largest count of the rows (0 without rows).
    qint64 groessteAnzahl() const { return groessteAnzahl_; }

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;

private:
    QString vergessenHilfe_;
    QList<Gedaechtniszeile> zeilen_;
    qint64 groessteAnzahl_ = 0;
};

// Draws a memory row: the count right-aligned in a box 34 wide (wider when
// the list's largest count needs it, the same for every row), the upper
// line (body font, primary) and the lower one (small font, tertiary, cut
// with `untenKuerzen`), the forget symbol as a borderless button at the
// trailing edge, 6 above and below and a divider line under the row. The
// forget symbol is the row's action area.
class Gedaechtnisdelegat : public Zeilendelegat {
    Q_OBJECT
public:
    Gedaechtnisdelegat(Zeilenliste* liste, Qt::TextElideMode untenKuerzen);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect aktionsflaeche(const QRect& zeile, const QModelIndex& index) const override;
    // The box of the count in a row.
    QRect zahlflaeche(const QRect& zeile, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* e, QAbstractItemView* ansicht, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    Zeilenliste* liste_;
    Qt::TextElideMode untenKuerzen_;
    QSize knopf_; // the size of a symbol button
};

// ---------------------------------------------------------------------------
// Sessions

// Protocol files; the chosen one is marked (symbol and colour of the name).
class Sitzungsmodell : public QAbstractListModel {
    Q_OBJECT
public:
    // The name (the file name without its ending) is the display text; the
    // colours are those the row is drawn in.
    enum Rolle { name = Qt::DisplayRole, namensfarbe = Qt::ForegroundRole, datei = Qt::UserRole + 1, gewaehlt,
                 symbol, symbolfarbe };

    // `farbenVon`: the widget whose palette gives the colours.
    explicit Sitzungsmodell(QWidget* farbenVon, QObject* eltern = nullptr);

    // Replaces the files (a reset) unless they are equal.
    void setzen(const QStringList& dateien);
    // Marks the chosen file (none: nothing marked); changes only the rows affected.
    void waehlen(const std::optional<QString>& datei);
    const QStringList& dateien() const { return dateien_; }

    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;

private:
    QWidget* farbenVon_;
    QStringList dateien_;
    std::optional<QString> gewaehlt_;
};

// Draws a session row: the choice symbol at the body font's size, 8, then the
// name (body font, cut in the middle); 6 between the rows. The whole row is
// its action area.
class Sitzungsdelegat : public Zeilendelegat {
    Q_OBJECT
public:
    explicit Sitzungsdelegat(Zeilenliste* liste);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect aktionsflaeche(const QRect& zeile, const QModelIndex& index) const override;

private:
    Zeilenliste* liste_;
};
