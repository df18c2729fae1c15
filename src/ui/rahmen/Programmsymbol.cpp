/*
 * Draws the program icon with QPainter at any pixel size and hands it out as a picture, as an icon
 * of several sizes or as the application's window icon. bild() does the drawing on a grid that is
 * scaled to the requested edge, and symbol() and setzen() build on it.
 */
#include "ui/rahmen/Programmsymbol.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Programmsymbol {

QImage bild(int kante)
{
    QImage bild(kante, kante, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kante / 100.0, kante / 100.0); // drawn on a 100 × 100 grid

    // Ground: a rounded square, deep blue to teal.
    QLinearGradient grund(0, 0, 0, 100);
    grund.setColorAt(0, QColor(0x2f, 0x6f, 0xb8));
    grund.setColorAt(1, QColor(0x1d, 0x8a, 0x7e));
    p.setPen(Qt::NoPen);
    p.setBrush(grund);
    // Leaves 4 units free on each side, so the square runs from 4 to 96.
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 21, 21);

    // The sheet with a folded corner.
    QPainterPath blatt;
    blatt.moveTo(26, 18);
    blatt.lineTo(60, 18);
    blatt.lineTo(74, 32);
    blatt.lineTo(74, 82);
    blatt.lineTo(26, 82);
    blatt.closeSubpath();
    p.setBrush(QColor(0xfb, 0xfb, 0xf8));
    p.drawPath(blatt);
    QPainterPath ecke;
    ecke.moveTo(60, 18);
    ecke.lineTo(60, 32);
    ecke.lineTo(74, 32);
    ecke.closeSubpath();
    p.setBrush(QColor(0xc9, 0xd6, 0xe3));
    p.drawPath(ecke);

    // Lines of text.
    p.setPen(QPen(QColor(0x9a, 0xab, 0xbd), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(33, 42), QPointF(62, 42));
    p.drawLine(QPointF(33, 51), QPointF(66, 51));
    p.drawLine(QPointF(33, 60), QPointF(52, 60));

    // The quill, lying across the sheet from bottom left to top right.
    QPainterPath feder;
    feder.moveTo(40, 80);
    // One curve runs up to the tip at (88, 22), the next one back to the start, which closes the
    // outline for filling.
    feder.cubicTo(48, 58, 66, 36, 88, 22);
    feder.cubicTo(84, 42, 66, 64, 40, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xb1, 0x3a));
    p.drawPath(feder);
    p.setPen(QPen(QColor(0xb5, 0x6d, 0x12), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Drawn after the filled shape so that the shaft lies on top, and begun at (36, 86), beyond
    // the shape's lower end.
    p.drawLine(QPointF(36, 86), QPointF(82, 28));
    return bild;
}

QIcon symbol()
{
    QIcon icon;
    // Each size is drawn afresh, not scaled from one picture. At 16 pixels the factor is 0.16, so
    // the 3.2 wide text lines come out about half a pixel wide.
    for (const int kante : {16, 24, 32, 48, 64, 96, 128, 192, 256})
        icon.addPixmap(QPixmap::fromImage(bild(kante)));
    return icon;
}

void setzen()
{
    QGuiApplication::setWindowIcon(symbol());
}

} // namespace Programmsymbol
