// Room in the main window: at the 420 minimum of a half and at the largest
// font, every text shows whole (wrapped to its height), every button can be
// reached (inside the page, not under the other half), every tab of the strip
// stays whole and reachable; a wheel turn over a read-only text scrolls the
// page and keeps the text's first line in view; in English no German word of
// the program is left on any tab.
#include "ui/rahmen/Hauptfenster.h"
#include "ui/AnsichtNamen.h"

#include "app/Zustand.h"
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "hilfe/Bilder.h"
#include "hilfe/Sprachwahl.h"
#include "hilfe/TestHilfe.h"
#include "archive/Textkatalog.h"
#include "hilfe/ZustandFixture.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Karteireiter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QScrollArea>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

#include <iostream>
#include <memory>

namespace {

const QString langerName = QStringLiteral("Familienarchiv Müller-Lüdenscheidt mit einem sehr langen Profilnamen");

class PlatzTest : public testhilfe::ZustandFixture {
protected:
    void TearDown() override
    {
        // The setting outlives the objects of a test. Taken out here, a size of 20 does not reach
        // whichever test runs next.
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).remove(QStringLiteral("schriftgroesse"));
        ZustandFixture::TearDown();
    }

    static void schrift(double groesse)
    {
        QSettings(QStringLiteral("Quillo"), QStringLiteral("Quillo")).setValue(QStringLiteral("schriftgroesse"), groesse);
    }

    // A profile as a user fills it: long names and paths, exclusions, a
    // finished session (movements, learned entries, a protocol) and a
    // waiting document with long hints, whose new name is already taken.
    Profil gefuellt()
    {
        Profil p = profil(langerName);
        p.ausnahmen = {QStringLiteral("privat/2019/Fotos"), QStringLiteral("Entwürfe"),
                       QStringLiteral("Steuerunterlagen_Verein_Sportfreunde_Musterdorf_1923_eV_Kassenprüfung")};
        p.eigentuemer = QStringLiteral("Erika Beispiel, Fotografin mit eigenem Studio, dazu Vereinskasse");
        p.protokollOrdner = dir.filePath(QStringLiteral("Protokolle"));
        Profilspeicher::sichern({p});
        {
            const auto db = dbVon(p);
            for (qint64 id = 1; id <= 3; ++id)
                scan(db, p, id, QStringLiteral("Scan_2024-11-04_Posteingang_Multifunktionsdrucker_%1.pdf").arg(id),
                     "bereit", QStringLiteral("Finanzamt Meißen"));
            scan(db, p, 4, QStringLiteral("Eingang_vom_Multifunktionsdrucker_im_Arbeitszimmer_0815.pdf"));
            db->ausfuehren(QStringLiteral(
                "UPDATE dokumente SET datum='2024-11-04', titel='Bescheid über Einkommensteuer und Solidaritätszuschlag', "
                "zweig='Privat', ablage='Jahresablage', rubrik='Steuer', jahr='2024', hat_textebene=0, konfidenz=0.41, "
                "fehler='Einordnung nicht möglich', ort_quelle='umsortierung', alt_ordner='Privat/Jahresablage/2017/Steuer', "
                "gegenueber='', gelernt_von='Finanzamt', zweitmeinung=1, aehnlich_zu=1, aehnlichkeit=0.876 WHERE id=4"));
        }
        Zustand z;
        z.setAktiv(p);
        for (int i = 0; i < 3 && z.aktuelles() && z.aktuelles()->id != 4; ++i) {
            z.setAktuelles(geprueft(*z.aktuelles(), QStringLiteral("Finanzamt Meißen Abteilung Einkommensteuer")));
            z.uebernehmen();
        }
        if (const std::optional<Ablagewerk> werk = z.werk(); werk && z.aktuelles()) {
            const Dokument& d = *z.aktuelles();
            EXPECT_TRUE(testhilfe::schreiben(
                werk->zielordner(d.zweig, d.ablage, d.rubrik, d.jahr) + QLatin1Char('/') + werk->dateiname(d), "x"));
        }
        return p;
    }

    std::unique_ptr<Hauptfenster> zeigen(Zustand& z, int breite, double teilung)
    {
        // The division is set before the window exists, so the first layout already uses it. The
        // window works on z by reference, so z has to outlive the returned pointer; the tests
        // declare z first, which destroys it last.
        z.setTeilung(teilung);
        auto h = std::make_unique<Hauptfenster>(z);
        h->resize(breite, 680);
        h->show();
        // An ASSERT would not compile here, because it returns without a value and this method has
        // to return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.get()));
        ruhen();
        return h;
    }

    static void ruhen()
    {
        // processEvents leaves deferred deletions alone, so they are sent explicitly; otherwise a
        // replaced view could still be found as a child and be measured. One round can post new
        // layout or delete events, hence several rounds.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Gives short timers a chance to fire; the last call then handles what they posted.
        QTest::qWait(30);
        QCoreApplication::processEvents();
    }
};

// The scroll area the widget scrolls in, null when it is inside another
// scrolling control (a list, the PDF view, a text box) that is checked on its own.
QScrollArea* seitenflaeche(QWidget* w, QWidget* haelfte, bool& eigeneFlaeche)
{
    // There are three outcomes: a page, null with the flag set (inside a control that scrolls by
    // itself), or null with the flag clear (directly in the half). The walk starts at the parent,
    // so a text box does not count as its own scroll area, while widgets inside it do.
    eigeneFlaeche = false;
    for (QWidget* e = w->parentWidget(); e && e != haelfte; e = e->parentWidget()) {
        // This test has to come before the next one, since a QScrollArea is a QAbstractScrollArea
        // too. One that does not resize its content falls through and counts as a control of its
        // own.
        if (auto* s = qobject_cast<QScrollArea*>(e))
            if (s->widgetResizable())
                return s;
        if (qobject_cast<QAbstractScrollArea*>(e)) {
            eigeneFlaeche = true;
            return nullptr;
        }
    }
    return nullptr;
}

// The first line of a wrapped text that ends inside a word (the next line
// goes on with the same word), empty when every line ends at a blank or a
// hyphen.
QString geteiltesWort(const QStringList& zeilen)
{
    for (qsizetype i = 0; i + 1 < zeilen.size(); ++i)
        if (zeilen[i].isEmpty() || !(zeilen[i].back().isSpace() || zeilen[i].back() == u'-'))
            return zeilen[i] + QStringLiteral(" / ") + zeilen[i + 1];
    return QString();
}

// What the user may need to see whole or to click: a failure per cut text,
// field label broken inside a word or unreachable control in one half.
QStringList maengel(QWidget* haelfte)
{
    QStringList fehler;
    const QRect haelfteGlobal(haelfte->mapToGlobal(QPoint(0, 0)), haelfte->size());
    // No page is forced wider than what can be seen of it.
    for (QScrollArea* s : haelfte->findChildren<QScrollArea*>())
        if (s->isVisibleTo(haelfte) && s->widgetResizable() && s->widget() &&
            s->widget()->width() > s->viewport()->width())
            fehler << QStringLiteral("page %1 wider than its view: %2 > %3")
                          .arg(s->objectName())
                          .arg(s->widget()->width())
                          .arg(s->viewport()->width());
    for (QWidget* w : haelfte->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(haelfte) || w->width() <= 0)
            continue;
        auto* label = qobject_cast<QLabel*>(w);
        auto* umbruch = qobject_cast<Umbruchtext*>(w);
        auto* kasten = qobject_cast<QTextEdit*>(w);
        auto* knopf = qobject_cast<QAbstractButton*>(w);
        if (!label && !umbruch && !kasten && !knopf)
            continue;
        if (label && label->text().isEmpty() && label->pixmap().isNull())
            continue;
        if (kasten && !kasten->isReadOnly())
            continue;
        bool eigene = false;
        QScrollArea* flaeche = seitenflaeche(w, haelfte, eigene);
        if (eigene)
            continue;
        const QString wer = QStringLiteral("%1 \"%2\"")
                                .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                              : w->objectName(),
                                     label ? label->text() : umbruch ? umbruch->text()
                                             : kasten ? kasten->toPlainText()
                                             : knopf  ? knopf->text()
                                                      : QString());
        // A field's label breaks between words only.
        if (umbruch && w->objectName() == u"marke")
            if (const QString geteilt = geteiltesWort(umbruch->zeilen()); !geteilt.isEmpty())
                fehler << QStringLiteral("%1 breaks inside a word: %2").arg(wer, geteilt);
        // Whole: a wrapping text as high as its text needs; a one-line text as wide.
        if (w->hasHeightForWidth() && (!label || label->wordWrap())) {
            if (w->height() < w->heightForWidth(w->width()))
                fehler << QStringLiteral("%1 cut: %2 < %3").arg(wer).arg(w->height()).arg(w->heightForWidth(w->width()));
        } else if ((label && !label->wordWrap()) || knopf) {
            const QSize g = w->sizeHint();
            if (w->width() < g.width() || w->height() < std::min(g.height(), w->fontMetrics().height()))
                fehler << QStringLiteral("%1 cut: %2x%3 < %4x%5")
                              .arg(wer)
                              .arg(w->width())
                              .arg(w->height())
                              .arg(g.width())
                              .arg(g.height());
        }
        // Reachable: inside every parent up to the page (the page scrolls
        // vertically only) and inside the half.
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        QWidget* grenze = flaeche ? flaeche->widget() : haelfte;
        for (QWidget* e = w->parentWidget(); e; e = e->parentWidget()) {
            const QRect er(e->mapToGlobal(QPoint(0, 0)), e->size());
            if (r.left() < er.left() || r.right() > er.right() || r.top() < er.top() || r.bottom() > er.bottom()) {
                fehler << QStringLiteral("%1 outside %2").arg(wer, e->objectName().isEmpty()
                                                                       ? QString::fromLatin1(e->metaObject()->className())
                                                                       : e->objectName());
                break;
            }
            if (e == grenze)
                break;
        }
        if (flaeche) {
            const QRect v(flaeche->viewport()->mapToGlobal(QPoint(0, 0)), flaeche->viewport()->size());
            if (r.left() < v.left() || r.right() > v.right())
                fehler << QStringLiteral("%1 beside the visible page").arg(wer);
        }
        if (r.left() < haelfteGlobal.left() || r.right() > haelfteGlobal.right())
            fehler << QStringLiteral("%1 outside the half").arg(wer);
    }
    return fehler;
}

// One window setup that the first test runs through every tab. teilung is the share of the left
// half: 0.25 of 1080 would be 270, which the minimum of 420 overrides.
struct Lage {
    int breite;
    double teilung;
    double schrift;
    const char* sprache = ""; // "": the built-in German
};

TEST_F(PlatzTest, JederTextGanzUndJederKnopfErreichbarAufAllenReitern)
{
    const Profil p = gefuellt();
    const Lage lagen[] = {{1080, 0.25, 14}, {1080, 0.25, 20}, {1080, 0.5, 20},
                          {1080, 0.25, 12}, {1080, 0.5, 14},  {1080, 0.25, 20, "en"}};
    // Takes the "resources" folder beside the built program: for a binary build/app that is
    // build/resources. It is set before the loop chooses a language or builds a window.
    Ressourcen::fuerTestsSetzen(
        QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath()).filePath(QStringLiteral("resources")));
    // Font and language are set before the window is built, so each setup gets a fresh Zustand and
    // window.
    for (const Lage& lage : lagen) {
        schrift(lage.schrift);
        Sprache::gewaehlteKennung(QString::fromLatin1(lage.sprache));
        Zustand z;
        z.setAktiv(p);
        auto h = zeigen(z, lage.breite, lage.teilung);
        for (Reiter r : alleReiter) {
            z.setReiter(r);
            ruhen();
            // Without a chosen file the protocol tab would be measured without a protocol's text.
            // The choice changes the view, so it has to settle again.
            if (r == Reiter::protokoll && !z.protokollDateien().isEmpty()) {
                z.protokollWaehlen(z.protokollDateien().front());
                ruhen();
            }
            // Serves as both failure label and picture name; the last setup ends in "-0.25-20en".
            const QString name = QStringLiteral("platz-%1-%2-%3%4")
                                     .arg(rohwert(r))
                                     .arg(lage.teilung)
                                     .arg(lage.schrift)
                                     .arg(QString::fromLatin1(lage.sprache));
            auto* flaeche = h->findChild<Teilungsflaeche*>();
            ASSERT_NE(flaeche, nullptr);
            for (QWidget* haelfte : {flaeche->linkeHaelfte(), flaeche->rechteHaelfte()}) {
                const QStringList fehler = maengel(haelfte);
                EXPECT_TRUE(fehler.isEmpty()) << name.toStdString() << " " << haelfte->objectName().toStdString()
                                              << ":\n  " << fehler.join(QStringLiteral("\n  ")).toStdString();
            }
            // Reached even when the expectations above fail, so a bad layout can be looked at.
            testhilfe::bildSichern(h.get(), name);
            // The whole page of the working view, for looking at its lower part.
            if (auto* seite = flaeche->linkeHaelfte()->findChild<QScrollArea*>(); seite && seite->widget())
                testhilfe::bildSichern(seite->widget(), name + QStringLiteral("-seite"));
        }
    }
    // The chosen language belongs to the whole process, not to z or the window, so it is reset for
    // later tests.
    Sprache::gewaehlteKennung(QString());
}

TEST_F(PlatzTest, JederReiterImSchmalenStreifenErreichbar)
{
    schrift(20);
    Zustand z;
    z.setAktiv(gefuellt());
    auto h = zeigen(z, 1080, 0.25);
    auto* flaeche = h->findChild<Teilungsflaeche*>();
    // A quarter of 1080 is 270, so exactly 420 proves that the minimum took hold and the tabs are
    // tested at the narrowest strip.
    ASSERT_EQ(flaeche->linkeHaelfte()->width(), 420);
    auto* leiste = h->findChild<QWidget*>(QStringLiteral("reiterleiste"));
    ASSERT_NE(leiste, nullptr);
    const QRect links(flaeche->linkeHaelfte()->mapToGlobal(QPoint(0, 0)), flaeche->linkeHaelfte()->size());
    for (Reiter r : alleReiter) {
        auto* reiter = leiste->findChild<Karteireiter*>(QStringLiteral("reiter-") + rohwert(r));
        ASSERT_NE(reiter, nullptr);
        // Below its hinted width a tab would have to shorten its title.
        EXPECT_GE(reiter->width(), reiter->sizeHint().width()) << rohwert(r).toStdString();
        const QRect g(reiter->mapToGlobal(QPoint(0, 0)), reiter->size());
        EXPECT_TRUE(links.contains(g)) << rohwert(r).toStdString();
        EXPECT_TRUE(QRect(leiste->mapToGlobal(QPoint(0, 0)), leiste->size()).contains(g))
            << rohwert(r).toStdString() << " " << reiter->y() << "+" << reiter->height() << " in " << leiste->height();
        // A click on it shows its tab.
        QTest::mouseClick(reiter, Qt::LeftButton);
        // The click changes the view, so the layout has to settle before the next tab is measured.
        // Later tabs are thus measured with a different one selected.
        ruhen();
        EXPECT_EQ(z.reiter(), r);
    }
    testhilfe::bildSichern(h.get(), QStringLiteral("platz-reiterleiste-20"));
}

// At the largest font in the narrowest half the recognition language's
// label does not fit its 88-wide field in English: the field goes below the
// two models, where its label stands whole on one line; in German it fits
// beside them. The field itself stays 88 wide.
TEST_F(PlatzTest, ModellzeileBrichtUmStattDasWortZuTeilen)
{
    schrift(20);
    const testhilfe::Sprachwahl wahl;
    const Profil p = gefuellt();
    const struct {
        const char* sprache;
        QString marke;
        bool darunter;
    } faelle[] = {{"en", QStringLiteral("Language"), true}, {"", QStringLiteral("Sprache"), false}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sprache);
        Sprache::gewaehlteKennung(QString::fromLatin1(f.sprache));
        Zustand z;
        z.setAktiv(p);
        auto h = zeigen(z, 1080, 0.25);
        z.setReiter(Reiter::einrichtung);
        ruhen();
        auto* sprache = h->findChild<Feld*>(QStringLiteral("ocrSpracheFeld"));
        ASSERT_NE(sprache, nullptr);
        auto* marke = sprache->findChild<Umbruchtext*>(QStringLiteral("marke"));
        ASSERT_NE(marke, nullptr);
        EXPECT_EQ(marke->zeilen(), QStringList{f.marke});
        EXPECT_EQ(h->findChild<QWidget*>(QStringLiteral("ocrSprache"))->width(), 88);
        const auto oben = [](QWidget* w) { return w->mapToGlobal(QPoint(0, 0)).y(); };
        for (const char* modell : {"modell", "modellGross"}) {
            QWidget* feld = h->findChild<QWidget*>(QString::fromLatin1(modell));
            ASSERT_NE(feld, nullptr);
            // Below: under the model's input; beside: on the same line as its label.
            if (f.darunter)
                EXPECT_GE(oben(sprache), oben(feld) + feld->height()) << modell;
            else
                EXPECT_EQ(oben(sprache), oben(feld->parentWidget())) << modell;
        }
        testhilfe::bildSichern(sprache->parentWidget()->parentWidget(),
                               QStringLiteral("platz-modellzeile-20%1").arg(QString::fromLatin1(f.sprache)));
    }
}

TEST_F(PlatzTest, RadUeberLesetextRolltDieSeite)
{
    schrift(20);
    Zustand z;
    z.setAktiv(gefuellt());
    auto h = zeigen(z, 1080, 0.25);
    z.setReiter(Reiter::einrichtung);
    ruhen();
    // The example in the preview and an exclusion entry of the setup tab.
    for (const char* name : {"beispielDateiname", "eintrag"}) {
        auto* text = h->findChild<Kopiertext*>(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr) << name;
        // The nearest scroll area above the text is the page; the loop stops as soon as one is
        // found.
        QScrollArea* seite = nullptr;
        for (QWidget* e = text->parentWidget(); e && !seite; e = e->parentWidget())
            seite = qobject_cast<QScrollArea*>(e);
        ASSERT_NE(seite, nullptr) << name;
        // This moves the page's scroll bar itself, so the starting value is read only afterwards.
        seite->ensureWidgetVisible(text, 0, 200);
        ruhen();
        const int vorher = seite->verticalScrollBar()->value();
        // This is the text up to its first space, so for an entry without spaces the whole of it.
        const QString ersteZeile = text->toPlainText().section(QLatin1Char(' '), 0, 0);
        for (int i = 0; i < 3; ++i) {
            const QPoint mitte = text->viewport()->rect().center();
            // An angle of -120 is one notch downwards. It goes to the viewport, where a scrolling
            // widget receives its wheel events; if the text ignores it, Qt passes it up to the
            // page.
            QWheelEvent rad(mitte, text->viewport()->mapToGlobal(mitte), QPoint(), QPoint(0, -120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(text->viewport(), &rad);
            ruhen();
        }
        EXPECT_GT(seite->verticalScrollBar()->value(), vorher) << name;
        // The text must not have used up the turn itself, which would push its first line out of
        // view.
        EXPECT_EQ(text->verticalScrollBar()->value(), 0) << name;
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << name;
        // The first line is drawn at the top of the box.
        EXPECT_EQ(text->cursorForPosition(QPoint(1, 1)).blockNumber(), 0) << name;
        // The block number alone would miss a shift within one long wrapped paragraph, which is
        // why the scroll value is checked as well.
        EXPECT_EQ(text->cursorForPosition(QPoint(1, 1)).block().text().section(QLatin1Char(' '), 0, 0), ersteZeile)
            << name;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The interface language: in English no word of the program's German texts
// is left on any tab, in the states a new user meets (nothing read yet, a
// filled archive, a session chosen and rolled back). Words of the user's own
// data (paths, names, folder names, document fields) are shown as they stand.
// With QUILLO_BILDER, pictures of both halves of every tab in English and in
// German at the narrowest half and the largest font.

// The words of a text: letters only, lower case, four letters or more.
QSet<QString> worteVon(const QString& text)
{
    static const QRegularExpression wort(QStringLiteral("\\p{L}{4,}"));
    QSet<QString> worte;
    for (auto it = wort.globalMatch(text); it.hasNext();)
        worte.insert(it.next().captured().toLower());
    return worte;
}

QString ohneAuszeichnung(const QString& hilfe)
{
    QTextDocument d;
    d.setHtml(hilfe);
    return d.toPlainText();
}

// Every text the user can read inside `wurzel` (labels, buttons, help
// texts, placeholders, list rows), each with the widget that shows it.
QList<std::pair<QString, QString>> sichtbareTexte(QWidget* wurzel)
{
    QList<std::pair<QString, QString>> texte;
    const auto nehmen = [&texte](QWidget* w, const QString& text) {
        if (!text.isEmpty())
            texte.push_back({w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName(),
                             text});
    };
    for (QWidget* w : wurzel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(wurzel))
            continue;
        nehmen(w, ohneAuszeichnung(w->toolTip()));
        if (auto* l = qobject_cast<QLabel*>(w))
            nehmen(w, l->textFormat() == Qt::PlainText ? l->text() : ohneAuszeichnung(l->text()));
        else if (auto* k = qobject_cast<QAbstractButton*>(w))
            nehmen(w, k->text());
        else if (auto* u = qobject_cast<Umbruchtext*>(w))
            nehmen(w, u->text());
        else if (auto* kurz = qobject_cast<Kurzzeile*>(w))
            nehmen(w, kurz->text());
        else if (auto* kopie = qobject_cast<Kopiertext*>(w))
            nehmen(w, kopie->text());
        else if (auto* feld = qobject_cast<QLineEdit*>(w))
            nehmen(w, feld->placeholderText()); // the field's content is the user's
        else if (auto* liste = qobject_cast<QAbstractItemView*>(w); liste && liste->model())
            for (int i = 0; i < liste->model()->rowCount(liste->rootIndex()); ++i)
                for (int rolle = 0; rolle <= Qt::UserRole + 32; ++rolle) {
                    const QVariant wert = liste->model()->index(i, 0, liste->rootIndex()).data(rolle);
                    if (wert.typeId() == QMetaType::QString)
                        nehmen(w, rolle == Qt::ToolTipRole ? ohneAuszeichnung(wert.toString()) : wert.toString());
                }
    }
    return texte;
}

TEST_F(PlatzTest, EnglischOhneDeutscheWorteAufAllenReitern)
{
    const testhilfe::Sprachwahl wahl;
    Profil voll = gefuellt();
    // A second archive as a new user starts it: no folder structure read, no
    // document, no log yet.
    Profil neu = profil(QStringLiteral("Zweites Archiv"));
    neu.zweige.clear();
    Profilspeicher::sichern({voll, neu});

    // The German words of the program that English does not share.
    QSet<QString> deutsch;
    for (const QStringList* texte : {&Textkatalog::alle(), &Textkatalog::weitere()})
        for (const QString& text : *texte)
            deutsch.unite(worteVon(text));
    const QJsonObject en =
        QJsonDocument::fromJson(testhilfe::lesen(QDir(Ressourcen::ordner()).filePath(QStringLiteral("Sprachen/en.json")))).object();
    for (auto it = en.begin(); it != en.end(); ++it)
        deutsch.subtract(worteVon(it.value().toString()));
    // The user's data, shown as it stands in every language.
    QSet<QString> daten = worteVon(dir.path() + u' ' + Sprache::eigenerOrdner());
    for (const Profil& p : {voll, neu}) {
        for (const QString& text : {p.name, p.quelle, p.zielWurzel, p.protokollOrdner, p.eigentuemer, p.modell,
                                    p.modellGross, p.ocrSprache, p.namensVorlage, p.pfadVorlage})
            daten.unite(worteVon(text));
        for (const QString& a : p.ausnahmen)
            daten.unite(worteVon(a));
        for (const QString& datei : QDir(p.protokollOrdner).entryList(QDir::Files))
            daten.unite(worteVon(datei));
        const auto db = dbVon(p);
        for (const char* tabelle : {"dokumente", "gelernt", "namen", "protokoll"})
            for (const Datenbank::Zeile& zeile : db->abfragen(QStringLiteral("SELECT * FROM ") + QLatin1String(tabelle)))
                for (auto it = zeile.felder.begin(); it != zeile.felder.end(); ++it)
                    if (it.key() != u"fehler") // the note is the program's word
                        daten.unite(worteVon(zeile.text(it.key())));
    }
    for (const Zweig& zweig : voll.zweige) {
        daten.unite(worteVon(zweig.name));
        for (const Ablageart& ablage : zweig.ablagen) {
            daten.unite(worteVon(ablage.name));
            for (const QString& rubrik : ablage.rubriken)
                daten.unite(worteVon(rubrik));
        }
    }
    deutsch.subtract(daten);
    ASSERT_GT(deutsch.size(), 500);

    schrift(20);
    Zustand z;
    z.setAktiv(voll);
    // Every tab in a window built in each language (the window builds its
    // texts when it is made, as at a change of language), the setup tab
    // first, as after choosing the language there.
    const auto ansehen = [&](const QString& lage, const QList<Reiter>& reiter) {
        for (const char* sprache : {"en", "de"}) {
            Sprache::gewaehlteKennung(QString::fromLatin1(sprache));
            for (Reiter r : reiter) {
                auto h = zeigen(z, 1080, 0.25);
                z.setReiter(r); // after the window's first showing, which may choose the review tab
                ruhen();
                auto* flaeche = h->findChild<Teilungsflaeche*>();
                ASSERT_NE(flaeche, nullptr);
                const QString name =
                    QStringLiteral("sprache-%1-%2-%3").arg(lage, rohwert(r), QLatin1String(sprache));
                testhilfe::bildSichern(h.get(), name);
                for (QWidget* haelfte : {flaeche->linkeHaelfte(), flaeche->rechteHaelfte()})
                    if (auto* seite = haelfte->findChild<QScrollArea*>();
                        seite && seite->widget() && seite->isVisibleTo(haelfte))
                        testhilfe::bildSichern(seite->widget(), name + (haelfte == flaeche->linkeHaelfte()
                                                                            ? QStringLiteral("-links")
                                                                            : QStringLiteral("-rechts")));
                // The footer names the waiting documents with the status table's word.
                auto* zaehler = h->findChild<QLabel*>(QStringLiteral("zaehler"));
                ASSERT_NE(zaehler, nullptr);
                EXPECT_TRUE(zaehler->text().contains(tr_(T::zuPruefen), Qt::CaseInsensitive))
                    << name.toStdString() << ": " << zaehler->text().toStdString();
                if (sprache != std::string("en"))
                    continue;
                for (const auto& [wer, text] : sichtbareTexte(h.get())) {
                    const QSet<QString> gefunden = worteVon(text) & deutsch;
                    EXPECT_TRUE(gefunden.isEmpty())
                        << name.toStdString() << " " << wer.toStdString() << ": \"" << text.toStdString() << "\" has "
                        << QStringList(gefunden.begin(), gefunden.end()).join(u',').toStdString();
                }
            }
        }
    };
    const QList<Reiter> reiter(std::begin(alleReiter), std::end(alleReiter));
    ASSERT_TRUE(warten([&] { return z.protokollDateien().size() == 1; }));
    z.protokollWaehlen(z.protokollDateien().front());
    ASSERT_TRUE(warten([&] { return !z.protokollLaedt(); }));
    ansehen(QStringLiteral("voll"), reiter);
    // The session rolled back: its result on the protocol tab.
    Sprache::gewaehlteKennung(QStringLiteral("en"));
    z.protokollZurueckdrehen();
    ASSERT_TRUE(warten([&] { return !z.rueckbauLaeuft(); }));
    EXPECT_EQ(z.rueckbauMeldung(), QStringLiteral("3 restored"));
    ansehen(QStringLiteral("zurueckgedreht"), {Reiter::protokoll});
    z.setAktiv(neu);
    ruhen();
    ansehen(QStringLiteral("neu"), reiter);
}
