/*
 * Exercises small reusable Qt widgets by building them, resizing or clicking them, and reading
 * back text, colours, symbols, tooltips and size hints. Two outside services are replaced: the
 * folder chooser goes in through Zustand::waehlerSetzen, which is static state and is cleared
 * after each test, and desktop calls are read from a PlattformAufzeichnung object created before
 * they are made. In the folder row tests a click asks the chooser, a chosen path is written to the
 * fixture's string, a counter goes up, and the row then shows that string. Limits on widths and
 * line counts are loose bounds, so they do not depend on one exact font.
 */
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include "app/Zustand.h"
#include "hilfe/Bilder.h"
#include "hilfe/FakeWaehler.h"
#include "hilfe/PlattformAufzeichnung.h"
#include "hilfe/TestHilfe.h"
#include "archive/Textkatalog.h"
#include "ui/basis/Plattform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace {

using testhilfe::FakeWaehler;
using testhilfe::PlattformAufzeichnung;

class BausteineTest : public ::testing::Test {
protected:
    // The chooser is set through a static function and would outlive the test that installed it.
    // Clearing it here keeps a fake from answering in a later test; OrdnerzeileTest inherits this.
    void TearDown() override { Zustand::waehlerSetzen(nullptr); }
};

TEST_F(BausteineTest, AbschnittUndLeerflaecheNurMitText)
{
    // The same pair of cases drives both widgets: without text the accessor for the text label
    // must return null, so callers have to check it before use.
    const struct {
        QString text;
        bool mitText;
    } faelle[] = {{QString(), false}, {QStringLiteral("Erklärung"), true}};
    for (const auto& f : faelle) {
        Abschnitt a(QStringLiteral("Quelle"), f.text, new QLabel(QStringLiteral("Inhalt")));
        EXPECT_EQ(a.titel()->text(), QStringLiteral("Quelle"));
        EXPECT_EQ(a.titel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(a.erklaerung() != nullptr, f.mitText);
        // Compares the effective size in pixels, with a small tolerance for fractional sizes,
        // instead of comparing whole font objects.
        EXPECT_NEAR(Schrift::pixel(a.titel()->font()), Schrift::pixel(Schrift::titel()), 0.01);

        Leerflaeche l(QStringLiteral("checkmark.circle"), QStringLiteral("Nichts zu prüfen"), f.text);
        EXPECT_EQ(l.symbol()->property("symbol").toString(), QStringLiteral("checkmark.circle"));
        EXPECT_EQ(l.titel()->text(), QStringLiteral("Nichts zu prüfen"));
        EXPECT_EQ(l.textfeld() != nullptr, f.mitText);
        if (f.mitText) {
            EXPECT_EQ(l.textfeld()->text(), f.text);
        }
    }
}

TEST_F(BausteineTest, ZustandszeileSymbolUndFarbe)
{
    // The two symbol names are ordered good first, then bad. With true the row starts on
    // "pause.circle"; setzen(false, ...) later switches it to "questionmark.circle" without the
    // names being passed again.
    Zustandszeile zeile(true, QStringLiteral("Bereit"), QStringLiteral("pause.circle"),
                        QStringLiteral("questionmark.circle"));
    EXPECT_EQ(zeile.symbol()->property("symbol").toString(), QStringLiteral("pause.circle"));
    EXPECT_EQ(zeile.symbol()->property("symbolfarbe").value<QColor>(), Farbe::gruen());
    // Taken before setzen so that the later comparison can show the text colour did not follow the
    // state.
    const QColor textfarbe = zeile.textfeld()->farbe();
    zeile.setzen(false, QStringLiteral("Fehlt"));
    EXPECT_EQ(zeile.text(), QStringLiteral("Fehlt"));
    EXPECT_EQ(zeile.symbol()->property("symbol").toString(), QStringLiteral("questionmark.circle"));
    // The bad symbol takes the secondary colour, no warning colour; the text keeps its colour.
    EXPECT_EQ(zeile.symbol()->property("symbolfarbe").value<QColor>(), Farbe::sekundaer());
    EXPECT_EQ(zeile.textfeld()->farbe(), textfarbe);
    EXPECT_EQ(textfarbe, Farbe::sekundaer());

    // Leaves out both symbol names to pin the defaults. Starting on false and switching to true
    // covers the bad default first and the good one after it.
    Zustandszeile standard(false, QStringLiteral("x"));
    EXPECT_EQ(standard.symbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
    standard.setzen(true, QStringLiteral("x"));
    EXPECT_EQ(standard.symbol()->property("symbol").toString(), QStringLiteral("checkmark.circle"));
}

TEST_F(BausteineTest, HinweisblockBalkenUndAktion)
{
    // Counts runs of the action across the whole loop. Only the third case has an action and
    // clicks it once, so the expected total is 1.
    int getan = 0;
    const struct {
        bool betont;
        bool mitAktion;
        // The bar is silver unless the block is emphasised. The second and third cases differ only
        // in the action, which must not change the colour.
        QColor balken;
    } faelle[] = {{false, false, Farbe::silber()}, {true, false, Farbe::gruen()}, {true, true, Farbe::gruen()}};
    for (const auto& f : faelle) {
        std::optional<Hinweisblock::Aktion> aktion;
        if (f.mitAktion)
            aktion = Hinweisblock::Aktion{QStringLiteral("Seite & Hilfe"), [&] { ++getan; }};
        Hinweisblock block(QStringLiteral("Ein Hinweis"), f.betont, aktion);
        block.resize(300, 80);
        EXPECT_EQ(block.balkenfarbe(), f.balken);
        const QImage bild = block.grab().toImage();
        // The grabbed image is in device pixels, so logical column 1 has to be scaled: at a ratio
        // of 2 it is column 2. Half the height stays clear of the top and bottom edges.
        const QColor links = bild.pixelColor(int(1 * bild.devicePixelRatio()), bild.height() / 2);
        EXPECT_EQ(links.rgb(), f.balken.rgb());
        // Must be an ASSERT, because the lines below dereference the button and a missing one
        // would crash the run instead of failing the test.
        ASSERT_EQ(block.aktion() != nullptr, f.mitAktion);
        if (f.mitAktion) {
            EXPECT_EQ(block.aktion()->text(), QStringLiteral("Seite && Hilfe")); // no mnemonic
            block.aktion()->click();
            EXPECT_EQ(getan, 1);
        }
    }
}

TEST_F(BausteineTest, UmbruchtextBrichtAuchImWort)
{
    // 204 characters without a space, so wrapping at word boundaries alone could not spread them
    // over many lines.
    const QString langesWort = QString(200, QLatin1Char('x')) + QStringLiteral(".pdf");
    Umbruchtext text(langesWort);
    // At 100000 pixels every character could take about 490, so the text surely fits on one line.
    // This gives the line height without naming a font size.
    const int eineZeile = text.heightForWidth(100000);
    EXPECT_GT(eineZeile, 0);
    // Five lines at 100 pixels would mean about 41 characters per line, under 2.5 pixels each, so
    // a text that breaks inside the word easily needs more.
    EXPECT_GE(text.heightForWidth(100), 5 * eineZeile);
    // Never asks for more width than a couple of characters.
    EXPECT_LT(text.minimumSizeHint().width(), 40);
    // Empty text takes no height at all, not the height of one blank line.
    EXPECT_EQ(Umbruchtext().heightForWidth(100), 0);
}

// A long check box title wraps in a narrow column; a click on its last line
// toggles the box.
TEST_F(BausteineTest, UmbruchkastenBrichtUmUndSchaltetAufJederZeile)
{
    QWidget spalte;
    auto* s = new QVBoxLayout(&spalte);
    // The doubled ampersand is how Qt button text spells a literal one; a single one would mark a
    // shortcut key.
    auto* kasten = new Umbruchkasten(QStringLiteral("Steuer && Finanzamt: strittige Fälle vom großen Modell nachprüfen lassen"),
                                     &spalte);
    s->addWidget(kasten);
    // The stretch takes the spare height of the 400 pixel column. The box then keeps the height of
    // its text, and a point near its bottom edge lies on the last line.
    s->addStretch(1);
    spalte.resize(160, 400);
    spalte.show();
    // Real geometry exists only after the window is shown and laid out; the width, height and
    // click position below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spalte));
    QCoreApplication::processEvents();
    const int eineZeile = kasten->heightForWidth(100000);
    EXPECT_GE(kasten->heightForWidth(kasten->width()), 3 * eineZeile);
    EXPECT_GE(kasten->height(), kasten->heightForWidth(kasten->width()));
    EXPECT_LE(kasten->minimumSizeHint().width(), 80);
    EXPECT_FALSE(kasten->isChecked());
    // Ten pixels from the right and three above the bottom is far from the indicator and beyond
    // the end of a short last line, so the whole area has to react.
    QTest::mouseClick(kasten, Qt::LeftButton, {}, QPoint(kasten->width() - 10, kasten->height() - 3));
    EXPECT_TRUE(kasten->isChecked());
}

TEST_F(BausteineTest, KurzzeileKuerztAmAnfangOderInDerMitte)
{
    const QString pfad = QStringLiteral("/home/anna/Dokumente/Archiv/Privat/Steuer/2019/Bescheid.pdf");
    Kurzzeile kopf(pfad, Qt::ElideLeft);
    kopf.resize(150, 20);
    // text() keeps the full path however narrow the widget is; only angezeigt() is shortened to
    // the current width.
    EXPECT_EQ(kopf.text(), pfad);
    EXPECT_TRUE(kopf.angezeigt().startsWith(QStringLiteral("…")));
    EXPECT_TRUE(kopf.angezeigt().endsWith(QStringLiteral("Bescheid.pdf")));
    Kurzzeile mitte(pfad, Qt::ElideMiddle);
    mitte.resize(150, 20);
    EXPECT_TRUE(mitte.angezeigt().startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(mitte.angezeigt().contains(QStringLiteral("…")));
    // Widening the same widget brings back the full path, so the shortened form must follow the
    // width and not replace the stored text.
    mitte.resize(2000, 20);
    EXPECT_EQ(mitte.angezeigt(), pfad);
    EXPECT_LT(kopf.minimumSizeHint().width(), 30);
}

// Holds the value that the row is bound to and the counter for its callback. A test can preset
// pfad before it calls zeile(), as the test without a chooser does.
class OrdnerzeileTest : public BausteineTest {
protected:
    QString pfad;
    int gewaehlt = 0;
    std::unique_ptr<Ordnerzeile> zeile()
    {
        // The three lambdas capture this fixture, so the row must not outlive it. They are, in
        // order, the getter, the setter and the callback run after a choice.
        return std::make_unique<Ordnerzeile>(
            QStringLiteral("Herkunft"), QStringLiteral("Wo die Scans liegen"), QStringLiteral("Herkunft wählen"),
            &Zustand::ordnerWaehlen, [this] { return pfad; }, [this](const QString& p) { pfad = p; }, [this] { ++gewaehlt; });
    }
};

TEST_F(OrdnerzeileTest, LeerWaehlenUndZeigen)
{
    // Shared ownership lets the test keep changing the answer and reading the recorded questions
    // after the chooser has been handed over.
    auto waehler = std::make_shared<FakeWaehler>();
    Zustand::waehlerSetzen(waehler);
    PlattformAufzeichnung plattform;
    auto z = zeile();
    z->resize(500, 80);
    // isVisible() is true only when the parents are shown too, so without this the later check
    // that the reveal button appears could not pass.
    z->show();

    // Empty: "nicht gewählt" in the secondary colour, the help text on the box, no reveal button.
    EXPECT_EQ(z->pfadfeld()->text(), T::nichtGewaehlt);
    EXPECT_EQ(z->pfadfeld()->farbe(), Farbe::sekundaer());
    EXPECT_EQ(z->pfadfeld()->parentWidget()->toolTip(), QStringLiteral("Wo die Scans liegen"));
    EXPECT_FALSE(z->zeigenKnopf()->isVisible());
    EXPECT_EQ(z->waehlenKnopf()->text(), T::waehlen);
    EXPECT_EQ(z->waehlenKnopf()->toolTip(), QStringLiteral("Herkunft wählen"));

    // Cancelled: nothing changes, beiWahl does not run.
    waehler->antwort.reset();
    z->waehlenKnopf()->click();
    // Stops the test before the list is indexed if the click asked nothing.
    ASSERT_EQ(waehler->fragen.size(), 1);
    EXPECT_EQ(waehler->fragen[0].art, QStringLiteral("ordner"));
    EXPECT_EQ(waehler->fragen[0].nachricht, QStringLiteral("Herkunft wählen"));
    EXPECT_EQ(pfad, QString());
    EXPECT_EQ(gewaehlt, 0);

    // Chosen: the binding is written, then beiWahl runs once; the path shows in the primary colour.
    const QString ordner = QStringLiteral("/srv/scans/<b>Eingang</b> & mehr/ein sehr langer Ordnername am Ende");
    waehler->antwort = ordner;
    z->waehlenKnopf()->click();
    EXPECT_EQ(pfad, ordner);
    EXPECT_EQ(gewaehlt, 1);
    EXPECT_EQ(z->pfadfeld()->text(), ordner);
    EXPECT_EQ(z->pfadfeld()->farbe(), Farbe::primaer());
    // Tooltips render text that looks like HTML. The folder name contains <b> and &, so it has to
    // be escaped to appear literally; it also takes the place of the help text shown while the row
    // was empty.
    EXPECT_EQ(z->pfadfeld()->parentWidget()->toolTip(), Qt::convertFromPlainText(ordner, Qt::WhiteSpaceNormal));
    EXPECT_TRUE(z->zeigenKnopf()->isVisible());
    EXPECT_EQ(z->zeigenKnopf()->property("symbol").toString(), QStringLiteral("arrow.up.forward.app"));
    // The chooser opens at the folder the field holds.
    z->waehlenKnopf()->click();
    // One question per click so far: cancelled, chosen, reopened. Index 0 therefore has an empty
    // start folder and index 2 the chosen one.
    ASSERT_EQ(waehler->fragen.size(), 3);
    EXPECT_EQ(waehler->fragen[0].start, QString());
    EXPECT_EQ(waehler->fragen[2].start, ordner);
    EXPECT_EQ(z->zeigenKnopf()->toolTip(), T::diesenOrdnerImFinder);
    // A long path keeps its end.
    EXPECT_TRUE(z->pfadfeld()->angezeigt().endsWith(QStringLiteral("am Ende")));

    z->zeigenKnopf()->click();
    // Comparing the whole list also proves that the earlier clicks on the choose button left no
    // desktop call behind.
    EXPECT_EQ(plattform.aufrufe, (QList<PlattformAufzeichnung::Aufruf>{{QStringLiteral("zeigen"), ordner}}));
    testhilfe::bildSichern(z.get(), QStringLiteral("ordnerzeile"));
}

TEST_F(OrdnerzeileTest, OhneWaehlerBleibtAllesStehen)
{
    // With no chooser installed a click has to behave like a cancelled choice: the old path stays
    // and the callback does not run.
    Zustand::waehlerSetzen(nullptr);
    pfad = QStringLiteral("/alt");
    auto z = zeile();
    z->waehlenKnopf()->click();
    EXPECT_EQ(pfad, QStringLiteral("/alt"));
    EXPECT_EQ(gewaehlt, 0);
}

TEST_F(BausteineTest, PlattformAufzeichnungStattDesktop)
{
    PlattformAufzeichnung plattform;
    // The percent-encoded ü must arrive still encoded, as %C3%BC, and not decoded to the letter.
    Plattform::oeffnen(QUrl(QStringLiteral("mailto:a@b.de?subject=%C3%BC")));
    // An empty path must leave no entry, which is why three calls give a list of two.
    Plattform::zeigen(QString());
    Plattform::zeigen(QStringLiteral("/tmp/a b.pdf"));
    EXPECT_EQ(plattform.aufrufe,
              (QList<PlattformAufzeichnung::Aufruf>{
                  {QStringLiteral("oeffnen"), QStringLiteral("mailto:a@b.de?subject=%C3%BC")},
                  {QStringLiteral("zeigen"), QStringLiteral("/tmp/a b.pdf")}}));
}

TEST_F(BausteineTest, FeldUndEtikett)
{
    // The inner widget gets its own tooltip first, so the test can show that the outer one is set
    // on the frame without overwriting it.
    auto* innen = new QPushButton(QStringLiteral("x"));
    innen->setToolTip(QStringLiteral("innen"));
    Feld feld(QStringLiteral("Muster"), QStringLiteral("außen"), innen);
    EXPECT_EQ(feld.marke()->text(), QStringLiteral("Muster"));
    EXPECT_EQ(feld.marke()->textFormat(), Qt::PlainText);
    EXPECT_NEAR(Schrift::pixel(feld.marke()->font()), Schrift::pixel(Schrift::klein()), 0.01);
    EXPECT_EQ(feld.toolTip(), QStringLiteral("außen"));
    EXPECT_EQ(feld.inhalt(), innen);
    EXPECT_EQ(innen->toolTip(), QStringLiteral("innen"));

    // A Qt label guesses the format by default and would treat this string as markup; plain text
    // format shows it as typed.
    Etikett e(QStringLiteral("<img src=x>"));
    EXPECT_EQ(e.textFormat(), Qt::PlainText);
    EXPECT_EQ(e.palette().color(QPalette::WindowText), Farbe::sekundaer());
}

TEST_F(BausteineTest, LangerDateinameVerbreitertDieKarteNicht)
{
    const QString name = QStringLiteral("Scan_") + QString(160, QLatin1Char('x')) + QStringLiteral(".pdf");
    QWidget seite;
    auto* spalte = new QVBoxLayout(&seite);
    auto* inhalt = new QWidget;
    auto* innen = new QVBoxLayout(inhalt);
    // Without margins the rows can use the full width of the content widget.
    innen->setContentsMargins(0, 0, 0, 0);
    innen->addWidget(new Zustandszeile(true, name));
    innen->addWidget(new Zustandszeile(false, QStringLiteral("Im Zielordner wurde keine Struktur gefunden.")));
    // The callback is empty because only the layout with a button matters here; the button is not
    // clicked.
    innen->addWidget(new Hinweisblock(name, true, Hinweisblock::Aktion{QStringLiteral("Öffnen"), {}}));
    innen->addWidget(new Hinweisblock(QStringLiteral("Ein stiller Hinweis.")));
    spalte->addWidget(new Abschnitt(QStringLiteral("Quelle"), QStringLiteral("Wo die Scans liegen. ") + name, inhalt));
    spalte->addWidget(new Leerflaeche(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Keine Vorschau"),
                                      QStringLiteral("Sobald ein Dokument zur Prüfung ansteht, erscheint es hier.")));
    // The card asks for far less than one line of the name: it wraps inside the word.
    EXPECT_LT(seite.minimumSizeHint().width(), 200);
    seite.resize(420, 700);
    seite.show();
    // Lets pending layout work finish before the geometry is read.
    QCoreApplication::processEvents();
    // The search is recursive, so it finds the rows although they sit inside the content widget of
    // the section.
    for (auto* zeile : seite.findChildren<Zustandszeile*>())
        EXPECT_LE(zeile->geometry().right(), 420);
    testhilfe::bildSichern(&seite, QStringLiteral("bausteine"));
}

TEST_F(BausteineTest, HervorgehobenerKnopf)
{
    QPushButton k(QStringLiteral("Start"));
    hervorheben(&k);
    EXPECT_TRUE(k.property("hervorgehoben").toBool());
    // While enabled, the button's background is the palette's own highlight colour, so the check
    // follows the active theme instead of a fixed value.
    EXPECT_EQ(k.palette().color(QPalette::Button), k.palette().color(QPalette::Highlight));
    // Disabled, it looks like any disabled button, not like one to press.
    QPushButton gewoehnlich(QStringLiteral("Start"));
    // Emphasis must cover only the enabled state. An ordinary button serves as the reference for
    // both background and text, which avoids fixed colours.
    k.setEnabled(false);
    EXPECT_NE(k.palette().color(QPalette::Disabled, QPalette::Button),
              k.palette().color(QPalette::Disabled, QPalette::Highlight));
    EXPECT_EQ(k.palette().color(QPalette::Disabled, QPalette::Button),
              gewoehnlich.palette().color(QPalette::Disabled, QPalette::Button));
    EXPECT_EQ(k.palette().color(QPalette::Disabled, QPalette::ButtonText),
              gewoehnlich.palette().color(QPalette::Disabled, QPalette::ButtonText));
}

} // namespace
