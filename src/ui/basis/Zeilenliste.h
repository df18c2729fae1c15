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

// A list view as tall as its rows; the page around it scrolls.
class Zeilenliste : public QListView {
    Q_OBJECT
public:
    explicit Zeilenliste(QWidget* eltern = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int hoehe_ = -1;
    int breite_ = -1; // of the viewport at the last layout of the rows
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
