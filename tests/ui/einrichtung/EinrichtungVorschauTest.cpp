/*
 * Builds the preview widget over a Zustand and reads back the texts, colours, symbols and tooltips
 * that it shows. A test stores profiles and, where hits matter, document rows in a profile's
 * database; then it makes a profile active, waits, and looks up child widgets by object name. The
 * state object z from the fixture is shared by test body and helper, so a test can change the
 * active profile and watch an existing widget follow. Rows belong in the database before a list of
 * exceptions becomes active, because a later insert alone does not change the shown counts.
 */
#include "ui/einrichtung/EinrichtungVorschau.h"

#include "EinrichtungFixture.h"
#include "ui/einrichtung/EinrichtungAnsicht.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"
#include "ui/basis/Stil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSemaphore>
#include <QThreadPool>

namespace {

class EinrichtungVorschauTest : public testhilfe::EinrichtungFixture {
protected:
    // The first profile becomes active before the widget is built, so the widget starts out with
    // it instead of seeing a change. An empty list leaves nothing active, which is how the
    // defaults are reached. The wait before the return matters: callers read hit counts straight
    // away.
    std::unique_ptr<EinrichtungVorschau> vorschauMit(const QList<Profil>& profile)
    {
        gespeichert(profile);
        if (!profile.isEmpty())
            z->setAktiv(profile.first());
        auto vorschau = std::make_unique<EinrichtungVorschau>(*z, nullptr);
        vorschau->resize(520, 900);
        vorschau->show();
        fertig();
        return vorschau;
    }
    static QString text(const QWidget* in, const char* name)
    {
        return textVon(in, QString::fromUtf8(name));
    }
    // What one rule row shows, copied out as plain values so that it can be compared after the
    // widget has moved on. The number stays a text because a row can show a dash instead of a
    // count.
    struct Regelzeile {
        QString eintrag, zahl, symbol, hilfe;
        QColor farbe;
    };
    // Rows come in the order of the child widgets, and the tests rely on that when they index the
    // result by a rule's place in the list.
    static QList<Regelzeile> regeln(const QWidget* vorschau)
    {
        QList<Regelzeile> zeilen;
        for (const QWidget* zeile : vorschau->findChildren<QWidget*>(QStringLiteral("regel"))) {
            // isHidden() and not isVisible(): one test reads the rows of a preview that was never
            // shown, and there isVisible() would be false for every row.
            if (zeile->isHidden())
                continue;
            // The label is fetched once because both its text and its palette colour are needed.
            // The colour is part of the message: a rule with zero hits is drawn paler than one
            // with hits.
            const QLabel* zahl = zeile->findChild<QLabel*>(QStringLiteral("zahl"));
            zeilen.append({text(zeile, "eintrag"), zahl->text(),
                           zeile->findChild<QLabel*>(QStringLiteral("art"))->property("symbol").toString(),
                           zeile->toolTip(), zahl->palette().color(QPalette::WindowText)});
        }
        return zeilen;
    }
};

// Follows the sample document through the name and path templates, first with the default profile,
// then with one pair of templates after another on the same widget.
TEST_F(EinrichtungVorschauTest, BeispielAusDenVorlagen)
{
    // Without a profile the defaults stand in.
    auto vorschau = vorschauMit({});
    EXPECT_EQ(text(vorschau.get(), "beispielDateiname"),
              QStringLiteral("2024-11-04 Finanzamt Meißen - Steuerbescheid EkSt 2023.pdf"));
    EXPECT_EQ(text(vorschau.get(), "beispielPfad"), QStringLiteral("Fotograf/Jahresablage/2024/Steuer & Finanzamt/"));
    EXPECT_FALSE(finden(vorschau.get(), QStringLiteral("ausgelassen"))->isVisible());
    EXPECT_EQ(textVon(finden(vorschau.get(), QStringLiteral("struktur")), QStringLiteral("erklaerung")),
              QStringLiteral("Noch nichts eingelesen. Wähle links den Zielordner und drücke Struktur einlesen."));

    // Each row gives a name template, a path template and the two texts expected for them. The
    // suffix is added after filling, so "{altname}" gives "Scan_0031.pdf"; an empty name becomes
    // "unbenannt" and an empty path a lone "/". Any ".." sends the path to the catch-all folder,
    // even in "{zweig}/../{rubrik}", which would still end inside the archive. "{zweig}//{jahr}/"
    // folds its double slash into one. The angle brackets have to appear as typed and not be taken
    // for markup.
    const struct {
        const char* name;
        const char* pfad;
        const char* dateiname;
        const char* ziel;
    } faelle[] = {
        {"", "", "unbenannt.pdf", "/"},
        {"{altname}", "{zweig}", "Scan_0031.pdf", "Fotograf/"},
        {"{jahr}-{monat}", "<{rubrik}>", "2024-11.pdf", "<Steuer & Finanzamt>/"},
        // As filing does it: a "/" in a name is a blank, a path that climbs
        // out of the archive goes to the catch-all folder of the branch.
        {"{jahr}/{monat}", "{zweig}/../{rubrik}", "2024 11.pdf", "Fotograf/prüfen/"},
        {"/{titel}/", "{zweig}/../../{jahr}", "Steuerbescheid EkSt 2023.pdf", "Fotograf/prüfen/"},
        {"{titel}", "{zweig}//{jahr}/", "Steuerbescheid EkSt 2023.pdf", "Fotograf/2024/"},
    };
    Profil p = neues(QStringLiteral("A"));
    z = std::make_unique<Zustand>();
    vorschau = std::make_unique<EinrichtungVorschau>(*z, nullptr);
    Profilspeicher::sichern({p});
    // The widget is kept for all rows, so a case also proves that the preview drops the texts of
    // the previous templates when the active profile changes.
    for (const auto& f : faelle) {
        p.namensVorlage = QString::fromUtf8(f.name);
        p.pfadVorlage = QString::fromUtf8(f.pfad);
        z->setAktiv(p);
        ruhen();
        EXPECT_EQ(text(vorschau.get(), "beispielDateiname"), QString::fromUtf8(f.dateiname)) << f.name;
        EXPECT_EQ(text(vorschau.get(), "beispielPfad"), QString::fromUtf8(f.ziel)) << f.pfad;
    }

    // A name without any break wraps inside the word, is never cut and does
    // not widen the half; it can be selected for copying.
    p.namensVorlage = QString(120, u'W');
    z->setAktiv(p);
    vorschau->resize(420, 900);
    vorschau->show();
    ruhen();
    auto* name = vorschau->findChild<Kopiertext*>(QStringLiteral("beispielDateiname"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QString(120, u'W') + QStringLiteral(".pdf"));
    EXPECT_LE(name->geometry().right(), vorschau->width());
    EXPECT_GE(name->height(), 3 * name->fontMetrics().lineSpacing());
    EXPECT_TRUE(name->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Checks the archive structure as a flat list of texts: one line per branch, followed by an
// indented line for each of its filing kinds.
TEST_F(EinrichtungVorschauTest, StrukturJeZweigUndAblageart)
{
    Profil p = neues(QStringLiteral("A"));
    // The flag in each Ablageart decides about the suffix " · nach Jahr": it is set for
    // "Jahresablage" and clear for the other two. "Stammdaten" has no categories, to cover the
    // empty case.
    p.zweige = {Zweig{QStringLiteral("Privat"),
                      {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Bank"), QStringLiteral("Steuer")}},
                       Ablageart{QStringLiteral("Stammdaten"), false, {}}}},
                Zweig{QStringLiteral("Firma"), {Ablageart{QStringLiteral("Verträge"), false, {QStringLiteral("Miete")}}}}};
    auto vorschau = vorschauMit({p});
    EXPECT_EQ(textVon(finden(vorschau.get(), QStringLiteral("struktur")), QStringLiteral("erklaerung")),
              QStringLiteral("Aus deinen vorhandenen Ordnern abgeleitet. Nur diese Ziele stehen zur Wahl."));
    QStringList gezeigt;
    for (const QWidget* zweig : vorschau->findChildren<QWidget*>(QStringLiteral("zweig"))) {
        gezeigt.append(text(zweig, "zweigName"));
        // Names and categories are two separate searches paired by index. That works because a
        // filing kind without categories still has its label, with an empty text: "  Stammdaten |
        // ".
        const auto namen = zweig->findChildren<Umbruchtext*>(QStringLiteral("ablageName"));
        const auto rubriken = zweig->findChildren<Umbruchtext*>(QStringLiteral("rubriken"));
        for (qsizetype i = 0; i < namen.size(); ++i)
            gezeigt.append(QStringLiteral("  ") + namen[i]->text() + QStringLiteral(" | ") + rubriken[i]->text());
    }
    EXPECT_EQ(gezeigt, (QStringList{QStringLiteral("Privat"), QStringLiteral("  Jahresablage · nach Jahr | Bank · Steuer"),
                                    QStringLiteral("  Stammdaten | "), QStringLiteral("Firma"),
                                    QStringLiteral("  Verträge | Miete")}));
    testhilfe::bildSichern(vorschau.get(), QStringLiteral("vorschau-struktur"));
}

// Covers counting per rule, the switch to another archive and the moment at which a new count is
// due.
TEST_F(EinrichtungVorschauTest, TrefferJeRegel)
{
    Profil p = neues(QStringLiteral("A"));
    p.ausnahmen = {QStringLiteral("privat"), QStringLiteral("Fotos"), QStringLiteral("Archiv/Alt")};
    Profil b = neues(QStringLiteral("B"));
    // Both profiles carry the same list on purpose. Switching from one to the other then changes
    // the database alone, so a preview that compared just the lists would keep the old numbers.
    b.ausnahmen = p.ausnahmen;
    gespeichert({p, b});
    const auto db = dbVon(p);
    // This document fits both "privat" and "Fotos" and must count once, for the rule that comes
    // first. With the second document for "Fotos" and the third one finished, the rows read 1, 1,
    // 0 and the total is 2.
    dokument(db, 1, QStringLiteral("privat/Fotos"), QStringLiteral("a.pdf"));
    dokument(db, 2, QStringLiteral("Fotos"), QStringLiteral("b.pdf"));
    dokument(db, 3, QStringLiteral("Fotos"), QStringLiteral("c.pdf"), "erledigt");
    dokument(dbVon(b), 1, QStringLiteral("Archiv/Alt"), QStringLiteral("x.pdf"));
    auto vorschau = vorschauMit({p, b});
    ASSERT_TRUE(finden(vorschau.get(), QStringLiteral("ausgelassen"))->isVisible());

    const QColor tertiaer = Farbe::tertiaer(vorschau.get()), sekundaer = Farbe::sekundaer(vorschau.get());
    QList<Regelzeile> zeilen = regeln(vorschau.get());
    ASSERT_EQ(zeilen.size(), 3);
    EXPECT_EQ(zeilen[0].zahl, QStringLiteral("1"));
    EXPECT_EQ(zeilen[0].hilfe, QStringLiteral("1 erfasstes Dokument passt auf diese Regel"));
    EXPECT_EQ(zeilen[0].farbe, sekundaer);
    EXPECT_EQ(zeilen[0].symbol, QStringLiteral("textformat.abc"));
    EXPECT_EQ(zeilen[1].zahl, QStringLiteral("1")); // the first document counted for "privat" only
    EXPECT_EQ(zeilen[2].zahl, QStringLiteral("0"));
    EXPECT_EQ(zeilen[2].farbe, tertiaer);
    EXPECT_EQ(zeilen[2].symbol, QStringLiteral("folder"));
    EXPECT_EQ(zeilen[2].hilfe,
              QStringLiteral("Diese Regel trifft derzeit kein einziges erfasstes Dokument. Prüfe die Schreibweise."));
    EXPECT_EQ(text(vorschau.get(), "trefferGesamt"), QStringLiteral("2"));
    auto* ruhend = finden<Zustandszeile>(vorschau.get(), QStringLiteral("ruhen"));
    // Held back by the last application of the rules: every recorded
    // document, the finished one included.
    EXPECT_EQ(ruhend->text(),
              QStringLiteral("3 Dokumente ruhen und werden nicht mehr zur Prüfung angeboten. Die Dateien bleiben unberührt."));
    EXPECT_EQ(ruhend->symbol()->property("symbol").toString(), QStringLiteral("pause.circle"));
    testhilfe::bildSichern(vorschau.get(), QStringLiteral("vorschau-ausnahmen"));

    // Another archive with the same list: counted again on its database.
    // Until its count comes (the workers held busy here), no row shows the
    // previous archive's numbers.
    {
        // Occupies the whole pool so that a count handed to it cannot start. Each of the n tasks
        // reports through belegt and then blocks on frei; belegt.acquire(n) returns once all n are
        // running, not merely queued.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int n = pool->maxThreadCount();
        QSemaphore belegt, frei;
        for (int i = 0; i < n; ++i)
            pool->start([&belegt, &frei] {
                belegt.release();
                frei.acquire();
            });
        belegt.acquire(n);
        z->setAktiv(b);
        ruhen();
        for (const Regelzeile& r : regeln(vorschau.get()))
            EXPECT_EQ(r.zahl, QStringLiteral("—"));
        // One permit for each held worker. With fewer, some would stay blocked and the pool would
        // be short of threads for the rest of the run.
        frei.release(n);
    }
    fertig();
    zeilen = regeln(vorschau.get());
    // The second archive holds just "x.pdf" in "Archiv/Alt", so the hit moves from the first two
    // rows to the third.
    EXPECT_EQ(zeilen[0].zahl, QStringLiteral("0"));
    EXPECT_EQ(zeilen[1].zahl, QStringLiteral("0"));
    EXPECT_EQ(zeilen[2].zahl, QStringLiteral("1"));
    EXPECT_EQ(text(vorschau.get(), "trefferGesamt"), QStringLiteral("1"));

    // A later document shows only when the list changes.
    dokument(z->db(), 2, QStringLiteral("Fotos"), QStringLiteral("y.pdf"));
    // Changes a part of the state that has nothing to do with the exceptions. The view may redraw,
    // but the total has to stay at 1 although "y.pdf" is already recorded.
    z->setPartnerZeigen(false);
    ruhen();
    EXPECT_EQ(text(vorschau.get(), "trefferGesamt"), QStringLiteral("1"));
    // Appending a rule makes the list differ, which triggers a new count. Now "y.pdf" is found for
    // "Fotos", so the total goes from 1 to 2 while the new rule itself has 0.
    Profil mehr = z->aktiv().value();
    mehr.ausnahmen.append(QStringLiteral("Neu"));
    z->setAktiv(mehr);
    ruhen();
    zeilen = regeln(vorschau.get());
    ASSERT_EQ(zeilen.size(), 4);
    EXPECT_EQ(zeilen[1].zahl, QStringLiteral("1"));
    EXPECT_EQ(zeilen[3].zahl, QStringLiteral("0"));
    EXPECT_EQ(text(vorschau.get(), "trefferGesamt"), QStringLiteral("2"));
}

// Keeps "not known" apart from "no hit" when an active profile has no open database.
TEST_F(EinrichtungVorschauTest, OhneDatenbankStrichUndNull)
{
    // No profile opened: the rules of the default profile are none; a
    // profile's list without a database shows dashes.
    Profil p = neues(QStringLiteral("A"));
    // The second entry consists of a separator alone and yet gets a row of its own, hence two rows
    // below.
    p.ausnahmen = {QStringLiteral("Fotos"), QStringLiteral("/")};
    gespeichert({p});
    auto vorschau = std::make_unique<EinrichtungVorschau>(*z, nullptr);
    // The database cannot be opened: its path is taken by a folder.
    QDir().mkpath(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
    // The folder must already be in the way at this point, since activating the profile is what
    // tries to open the database.
    z->setAktiv(p);
    fertig();
    ASSERT_FALSE(z->db());
    const QList<Regelzeile> zeilen = regeln(vorschau.get());
    ASSERT_EQ(zeilen.size(), 2);
    for (const Regelzeile& r : zeilen) {
        // The dash says that nothing was counted. The colour is therefore the normal one and not
        // the paler one of a rule with zero hits, while the tooltip and the total still fall back
        // to 0.
        EXPECT_EQ(r.zahl, QStringLiteral("—"));
        EXPECT_EQ(r.farbe, Farbe::sekundaer(vorschau.get()));
        EXPECT_EQ(r.hilfe, QStringLiteral("0 erfasste Dokumente passen auf diese Regel"));
    }
    EXPECT_EQ(text(vorschau.get(), "trefferGesamt"), QStringLiteral("0"));
    EXPECT_EQ(finden<Zustandszeile>(vorschau.get(), QStringLiteral("ruhen"))->text(),
              QStringLiteral("Derzeit ruht kein Dokument wegen einer Ausnahme."));
}

// The setup tab beside its preview, as the main window shows them, with a
// filled profile: for looking at.
TEST_F(EinrichtungVorschauTest, BilderDesGefuelltenProfils)
{
    // The texts are long on purpose, some with blanks and one without any break, so that the
    // picture shows how both halves wrap.
    Profil p = neues(QStringLiteral("Familienarchiv Müller-Lüdenscheidt mit einem sehr langen Namen"));
    p.quelle = QStringLiteral("/home/erika/Dokumente/Eingescannt/Posteingang vom Multifunktionsdrucker im Arbeitszimmer");
    p.zielWurzel = QStringLiteral("/media/erika/Archivplatte/Ablage");
    p.ausnahmen = {QStringLiteral("privat/2019/Fotos"), QStringLiteral("Entwürfe"),
                   QStringLiteral("Steuerunterlagen_Verein_Sportfreunde_Musterdorf_1923_eV_Kassenprüfung")};
    p.eigentuemer = QStringLiteral("Erika Beispiel, Fotografin mit eigenem Studio, dazu Vereinskasse");
    p.eigeneAnschriften = {QStringLiteral("Erika Beispiel, Lindenweg 5, 12345 Musterdorf")};
    p.zweige = {Zweig{QStringLiteral("Fotograf"),
                      {Ablageart{QStringLiteral("Jahresablage"), true,
                                 {QStringLiteral("Bank"), QStringLiteral("Steuer & Finanzamt"), QStringLiteral("Kunden")}},
                       Ablageart{QStringLiteral("Stammdaten"), false, {QStringLiteral("Verträge")}}}},
                Zweig{QStringLiteral("Privat"), {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Haus")}}}}};
    gespeichert({p});
    dokument(dbVon(p), 1, QStringLiteral("privat/2019/Fotos"), QStringLiteral("IMG_1.pdf"));
    dokument(dbVon(p), 2, QStringLiteral("Entwürfe"), QStringLiteral("Brief.pdf"));
    // Its folder "Post" is named by no rule. It counts through the file name, which contains
    // "Entwürfe", and brings the total checked at the end to 3.
    dokument(dbVon(p), 3, QStringLiteral("Post"), QStringLiteral("Entwürfe alt.pdf"));
    z->setAktiv(p);
    // The window owns both halves and stands on the stack, so they are destroyed before the
    // fixture's z to which they were given a reference.
    QWidget fenster;
    auto* reihe = new QHBoxLayout(&fenster);
    reihe->setContentsMargins(0, 0, 0, 0);
    reihe->addWidget(new EinrichtungAnsicht(*z, &fenster), 1);
    reihe->addWidget(new EinrichtungVorschau(*z, &fenster), 1);
    fenster.resize(1200, 2400);
    fenster.show();
    fertig();
    testhilfe::bildSichern(&fenster, QStringLiteral("einrichtung-gefuellt"));
    EXPECT_EQ(text(&fenster, "trefferGesamt"), QStringLiteral("3"));
}

} // namespace
