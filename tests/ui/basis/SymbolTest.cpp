/*
 * Draws each symbol the interface needs into an image and checks that it is known, has the right
 * size and colour, and differs from the others. The second half checks that a symbol put on a
 * label or a button leaves its name in a property, which other tests read to tell what is shown.
 */
#include "ui/basis/Symbol.h"

#include "Farbpruefung.h"
#include "hilfe/TestHilfe.h"
#include "ui/basis/Stil.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>
#include <QToolButton>

namespace {

TEST(SymbolTest, JedesSymbolGezeichnetUndUnterscheidbar)
{
    const QStringList gebraucht = {
        "arrow.down.circle", "arrow.left.and.right", "arrow.right.doc.on.clipboard", "arrow.up.forward.app",
        "checkmark.circle", "circle", "clock.arrow.circlepath", "doc.on.doc", "doc.text.magnifyingglass",
        "envelope", "exclamationmark.triangle", "folder", "folder.badge.minus", "heart", "info.circle",
        "largecircle.fill.circle", "minus.circle", "minus.magnifyingglass", "pause.circle", "play.circle", "plus",
        "plus.magnifyingglass", "questionmark.circle", "rectangle.arrowtriangle.2.inward", "slider.horizontal.3",
        "textformat.abc"};
    QSet<QByteArray> bilder;
    for (const QString& name : gebraucht) {
        EXPECT_TRUE(Symbol::bekannt(name)) << name.toStdString();
        // An edge of 24 at a scale of 2 gives 48 by 48 pixels.
        const QImage bild = Symbol::bild(name, Farbe::gruen(), 24, 2).toImage();
        EXPECT_EQ(bild.size(), QSize(48, 48));
        EXPECT_TRUE(enthaeltFarbe(bild, Farbe::gruen())) << name.toStdString();
        // A part drawn with the painter's default black pen would show up here.
        EXPECT_FALSE(enthaeltFarbe(bild, Qt::black)) << name.toStdString();
        // The constructor copies the pixels, so the set stays valid after the image goes at the
        // end of the pass.
        bilder.insert(QByteArray(reinterpret_cast<const char*>(bild.constBits()), bild.sizeInBytes()));
    }
    // Equal images collapse into one set entry, so a smaller count means a duplicate.
    EXPECT_EQ(bilder.size(), gebraucht.size()) << "two symbols look the same";
    EXPECT_FALSE(Symbol::bekannt(QStringLiteral("gibt.es.nicht")));

    QLabel l;
    Symbol::setzen(&l, QStringLiteral("heart"), Farbe::silber(), 16);
    EXPECT_EQ(l.property("symbol").toString(), QStringLiteral("heart"));
    EXPECT_EQ(l.property("symbolfarbe").value<QColor>(), Farbe::silber());
    QToolButton* knopf = symbolknopf(QStringLiteral("minus.circle"), QStringLiteral("Weg damit"));
    EXPECT_EQ(knopf->property("symbol").toString(), QStringLiteral("minus.circle"));
    EXPECT_EQ(knopf->toolTip(), QStringLiteral("Weg damit"));
    EXPECT_TRUE(knopf->autoRaise());
    // The button was made without a parent, so the test has to delete it.
    delete knopf;
}

} // namespace
