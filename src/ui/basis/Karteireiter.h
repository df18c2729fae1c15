// The tab of the tab strip and the open outline it is drawn with.
#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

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
