// Pixel checks of painted pictures.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>

// Whether some pixel of the image is close to the colour (ignoring alpha blending).
inline bool enthaeltFarbe(const QImage& bild, const QColor& farbe, int toleranz = 40)
{
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x) {
            const QColor c = bild.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - farbe.red()) < toleranz &&
                std::abs(c.green() - farbe.green()) < toleranz && std::abs(c.blue() - farbe.blue()) < toleranz)
                return true;
        }
    return false;
}
