/*
 * Checks the rules behind the setup page without building a widget: adding exceptions, reading
 * addresses from text, warning about source and target folders, summing up the structure, filling
 * the example and counting hits. Most tests walk a table of inputs and expected results, with a
 * trace or message that names the failing row. The hit count is tested twice, once on a few rows
 * chosen by hand and once on random data against a simpler calculation made in the test. Those two
 * work on database files in a temporary folder.
 */
#include "ui/einrichtung/Einrichtungsregeln.h"

#include "archive/Text.h"
#include "archive/Ausnahme.h"
#include "archive/Textkatalog.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/Zufallsbestand.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Art = Einrichtung::Ausnahmeversuch::Art;

// One attempt to add an exception: the list before, the typed text, and the outcome as kind,
// message and list afterwards.
struct Fall {
    const char* name;
    QStringList liste;
    QString eingabe;
    Art art;
    QString meldung;      // expected message ("" for none)
    QStringList nachher;  // expected list afterwards
};

// The rows rest on one distinction. A bare name covers each folder of that name at any depth and
// in any case, so "Fotos" already includes "privat/2019/FOTOS". A path covers just that place, so
// "privat/2019" does not stop "privat/2019/Fotos" from being added. Whole path parts are compared:
// "Fotos2019" is not covered by "Fotos". Messages about a refusal quote the stored entry, not the
// typed one.
TEST(Ausnahmeregeln, HinzufuegenPrueftDoppelteUndEingeschlossene)
{
    const QString fotos = QStringLiteral("Fotos");
    // Six code units against five in the composed form below. They look the same on screen but
    // differ in a plain string comparison, so the rules have to normalise both sides. An old entry
    // keeps its stored form, while a new one is stored composed.
    const QString fotosNfd = QStringLiteral("Fo\u0308tos"); // "Fötos" decomposed
    const QString fotosNfc = QStringLiteral("F\u00f6tos");
    const QList<Fall> faelle = {
        {"gleicher Name anderer Fall", {fotos}, QStringLiteral("fotos"), Art::abgelehnt,
         QStringLiteral("Fotos steht schon in der Liste"), {fotos}},
        {"Pfad unter bloßem Namen", {fotos}, QStringLiteral("privat/2019/FOTOS"), Art::abgelehnt,
         QStringLiteral("Fotos schließt diesen Ordner schon mit ein"), {fotos}},
        {"Pfad unter Pfadregel", {QStringLiteral("privat/2019")}, QStringLiteral("privat/2019/Fotos"), Art::aufgenommen,
         QStringLiteral("privat/2019/Fotos aufgenommen, genau dieser Ort"),
         {QStringLiteral("privat/2019"), QStringLiteral("privat/2019/Fotos")}},
        {"Rand aus Leerzeichen und Schrägstrichen", {}, QStringLiteral(" \t/Privat/Alt/ \u00a0"), Art::aufgenommen,
         QStringLiteral("Privat/Alt aufgenommen, genau dieser Ort"), {QStringLiteral("Privat/Alt")}},
        {"bloßer Name", {QStringLiteral("Archiv/Alt")}, QStringLiteral("Rechnung"), Art::aufgenommen,
         QStringLiteral("Rechnung aufgenommen, gilt für jeden Ordner dieses Namens"),
         {QStringLiteral("Archiv/Alt"), QStringLiteral("Rechnung")}},
        {"nur Schrägstrich", {fotos}, QStringLiteral("/"), Art::nichts, QString(), {fotos}},
        {"nur Leerzeichen", {}, QStringLiteral("  \t "), Art::nichts, QString(), {}},
        {"zerlegte Form gegen gespeicherte", {fotosNfc}, fotosNfd.toUpper(), Art::abgelehnt,
         fotosNfc + QStringLiteral(" steht schon in der Liste"), {fotosNfc}},
        {"gespeicherte zerlegte Form schließt ein", {fotosNfd}, QStringLiteral("a/") + fotosNfc, Art::abgelehnt,
         fotosNfd + QStringLiteral(" schließt diesen Ordner schon mit ein"), {fotosNfd}},
        {"neu wird in Form C gespeichert", {}, fotosNfd, Art::aufgenommen,
         fotosNfc + QStringLiteral(" aufgenommen, gilt für jeden Ordner dieses Namens"), {fotosNfc}},
        {"Teil eines Namens ist nicht eingeschlossen", {fotos}, QStringLiteral("privat/Fotos2019"), Art::aufgenommen,
         QStringLiteral("privat/Fotos2019 aufgenommen, genau dieser Ort"), {fotos, QStringLiteral("privat/Fotos2019")}},
        {"Zeilenumbruch bleibt", {}, QStringLiteral("a\nb"), Art::aufgenommen,
         QStringLiteral("a\nb aufgenommen, gilt für jeden Ordner dieses Namens"), {QStringLiteral("a\nb")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The input list is constant and the result carries its own list. After a refusal or an
        // empty input that list must equal the input, so a caller can take it over in every case.
        const Einrichtung::Ausnahmeversuch v = Einrichtung::ausnahmeHinzufuegen(f.liste, f.eingabe);
        EXPECT_EQ(v.art, f.art);
        EXPECT_EQ(v.meldung, f.meldung);
        EXPECT_EQ(v.liste, f.nachher);
        // An input without content is not a success either: the flag is set for an accepted entry
        // and for no other outcome.
        EXPECT_EQ(v.gut, f.art == Art::aufgenommen);
    }
}

// The check asks for any character that is not a blank, which is weaker than what adding asks for.
// " / " passes here, although adding "/" leaves the list as it was.
TEST(Ausnahmeregeln, KnopfBrauchtMehrAlsLeerzeichen)
{
    EXPECT_FALSE(Einrichtung::ausnahmeEingabeVorhanden(QStringLiteral(" \t\u00a0")));
    EXPECT_TRUE(Einrichtung::ausnahmeEingabeVorhanden(QStringLiteral(" / ")));
}

// One address per line. Blanks at both ends go, including the no-break space and the em space, and
// lines left empty are dropped. Duplicates stay. A carriage return is not treated as a blank, so
// "B\r" keeps it.
TEST(Anschriften, TextUndListe)
{
    struct {
        QString text;
        QStringList liste;
    } const faelle[] = {
        {QStringLiteral("  Erika, Weg 1 \t\n\n   \n"), {QStringLiteral("Erika, Weg 1")}},
        {QStringLiteral("\u00a0A\u2003\nB\r"), {QStringLiteral("A"), QStringLiteral("B\r")}},
        {QString(), {}},
        {QStringLiteral("A\nA"), {QStringLiteral("A"), QStringLiteral("A")}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Einrichtung::anschriftenAusText(f.text), f.liste) << f.text.toStdString();

    EXPECT_EQ(Einrichtung::anschriftenText({QStringLiteral("A, 1"), QStringLiteral("B, 2")}),
              QStringLiteral("A, 1\nB, 2"));
    // An empty list gives an empty text, so the two conversions agree on "no address".
    EXPECT_EQ(Einrichtung::anschriftenText({}), QString());
    // A line break typed at the end does not survive the round trip.
    EXPECT_EQ(Einrichtung::anschriftenText(Einrichtung::anschriftenAusText(QStringLiteral("A\n"))), QStringLiteral("A"));
}

// The source and target rows warn where filing would feed the source again.
TEST(Ordnerwarnung, GleicherOrdnerUndHerkunftImZiel)
{
    // The warning is one-sided: a source inside the target gets a text for both rows, a target
    // inside the source gets none. If either folder is empty there is nothing to compare, but an
    // unsuitable target is reported even without a source.
    QTemporaryDir dir;
    const QString ablage = dir.filePath(QStringLiteral("Ablage"));
    const QString eingang = dir.filePath(QStringLiteral("Ablage/Eingang"));
    // Starts with the same letters as "Ablage" without lying inside it. A comparison of path texts
    // that ignored the separator would take it for a subfolder.
    const QString daneben = dir.filePath(QStringLiteral("Ablage-Scans"));
    const QString verweis = dir.filePath(QStringLiteral("Verweis"));
    // Creating "Ablage/Eingang" creates "Ablage" as well, so the link made next points to an
    // existing folder.
    for (const QString& o : {eingang, daneben})
        ASSERT_TRUE(QDir().mkpath(o));
    ASSERT_TRUE(QFile::link(ablage, verweis));

    const QString gleich = T::herkunftUndZielGleich;
    // The last two texts are expected at the source row and at the target row. The flag defaults
    // to false, so just the rows with an unsuitable target spell it out.
    struct Fall {
        const char* name;
        QString quelle, ziel, herkunft, zielText;
        bool ungeeignet = false;
    } faelle[] = {
        {"getrennt", daneben, ablage, {}, {}},
        {"Name beginnt gleich", daneben, ablage + QStringLiteral("/"), {}, {}},
        {"derselbe Ordner", ablage, ablage, gleich, gleich},
        {"derselbe mit Schrägstrich", ablage + QStringLiteral("/"), ablage, gleich, gleich},
        {"derselbe über einen Link", verweis, ablage, gleich, gleich},
        {"Herkunft im Ziel", eingang, ablage, T::herkunftLiegtImZiel, T::zielEnthaeltHerkunft},
        {"Herkunft im Ziel, noch nicht angelegt", ablage + QStringLiteral("/neu/x"), ablage, T::herkunftLiegtImZiel,
         T::zielEnthaeltHerkunft},
        {"Ziel in der Herkunft", ablage, eingang, {}, {}},
        {"Ziel fehlt", ablage, {}, {}, {}},
        {"Herkunft fehlt", {}, ablage, {}, {}},
        // No archive at the file system's root, with or without a source.
        {"Ziel ist die Wurzel", daneben, QStringLiteral("/"), {}, T::zielordnerUngeeignet, true},
        {"Ziel unter /proc, ohne Herkunft", {}, QStringLiteral("/proc/1"), {}, T::zielordnerUngeeignet, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const Einrichtung::Ordnerwarnung w = Einrichtung::ordnerWarnung(f.quelle, f.ziel);
        EXPECT_EQ(w.herkunft, f.herkunft);
        EXPECT_EQ(w.ziel, f.zielText);
        EXPECT_EQ(w.zielUngeeignet, f.ungeeignet);
    }
}

// Three stages: no profile gives no text, a profile without branches says that nothing was read
// yet, and a filled one is summed up.
TEST(Struktur, ZusammenfassungZaehltRubrikenJeAblageart)
{
    EXPECT_EQ(Einrichtung::strukturText(std::nullopt), QString());
    Profil p;
    EXPECT_EQ(Einrichtung::strukturText(p), QStringLiteral("noch nicht eingelesen"));
    // "A" stands in the list twice and counts twice. With four, none and four categories the sum
    // is 8, so equal names are merged neither within a filing kind nor between branches.
    const QStringList vier = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")};
    p.zweige = {Zweig{QStringLiteral("Eins"), {Ablageart{QStringLiteral("Jahresablage"), true, vier}}},
                Zweig{QStringLiteral("Zwei"), {Ablageart{QStringLiteral("Stamm"), false, {}}}},
                Zweig{QStringLiteral("Drei"), {Ablageart{QStringLiteral("Jahresablage"), true, vier}}}};
    EXPECT_EQ(Einrichtung::strukturText(p), QStringLiteral("3 Zweige, 8 Rubriken"));
}

// Filling alone replaces the placeholders and adds nothing: no suffix, and an empty template stays
// empty.
TEST(Beispiel, FuelltDieVorlagen)
{
    const Vorlage::Werte werte = Einrichtung::beispielWerte();
    struct {
        QString vorlage;
        QString ergebnis;
    } const faelle[] = {
        {QStringLiteral("{datum} {gegenueber} - {titel}"),
         QStringLiteral("2024-11-04 Finanzamt Meißen - Steuerbescheid EkSt 2023")},
        {QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}"),
         QStringLiteral("Fotograf/Jahresablage/2024/Steuer & Finanzamt")},
        {QStringLiteral("{altname}"), QStringLiteral("Scan_0031")},
        {QStringLiteral("{jahr}-{monat}"), QStringLiteral("2024-11")},
        {QString(), QString()},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Vorlage::fuellen(werte, f.vorlage), f.ergebnis);
}

TEST(Treffer, ErsteRegelZaehltUndErledigteNicht)
{
    QTemporaryDir dir;
    auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("t.db")));
    // Works out to 4 hits. Row 1 goes to "privat"; rows 2, 4 and 8 go to "Fotos", row 4 through
    // its file name. Rows 3, 6 and 7 fit "Fotos" too but drop out because of their status, and row
    // 5 fits no rule.
    const struct {
        qint64 id;
        const char* ordner;
        const char* datei;
        const char* status;
        int ausgenommen;
    } zeilen[] = {
        {1, "privat/Fotos", "a.pdf", "bereit", 0},       // Fotos, also privat: counts for privat (first)
        {2, "Fotos", "b.pdf", "neu", 1},                 // Fotos; excluded ones count too
        {3, "Fotos", "c.pdf", "erledigt", 0},            // done: not counted
        {4, "", "Rechnung Fotos.pdf", "dublette", 0},    // file name hit
        {5, "anders", "d.pdf", "zurueckgestellt", 0},    // no hit
        {6, "Fotos", "e.pdf", "aussortiert", 0},
        {7, "Fotos", "f.pdf", "fehlt", 0},
        {8, "x/Fotos", "g.pdf", "laeuft", 0},
    };
    for (const auto& z : zeilen)
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status, ausgenommen) "
                                      "VALUES (?,?,?,?,?,?)"),
                       {z.id, QStringLiteral("/q/%1").arg(z.id), QString::fromUtf8(z.datei),
                        QString::fromUtf8(z.ordner), z.status, z.ausgenommen});

    // The entries are deliberately untidy. " Fotos " has to be found under the trimmed key
    // "Fotos", and "/" is no usable rule but still gets an entry with 0 as long as another rule is
    // left.
    const QStringList liste = {QStringLiteral("privat"), QStringLiteral(" Fotos "), QStringLiteral("Leer/Nichts"),
                               QStringLiteral("/")};
    const Einrichtung::Treffer t = Einrichtung::trefferZaehlen(liste, db.get());
    EXPECT_EQ(t.gesamt, 4);
    // The default of -1 keeps an entry with zero hits apart from one that is not in the map; a
    // default of 0 would hide the difference.
    EXPECT_EQ(t.jeRegel.value(QStringLiteral("privat"), -1), 1);
    EXPECT_EQ(t.jeRegel.value(QStringLiteral("Fotos"), -1), 3);
    EXPECT_EQ(t.jeRegel.value(QStringLiteral("Leer/Nichts"), -1), 0);
    EXPECT_EQ(t.jeRegel.value(QStringLiteral("/"), -1), 0);

    // No rule left, or no database: nothing counted, no entry known.
    EXPECT_TRUE(Einrichtung::trefferZaehlen({QStringLiteral("/")}, db.get()).jeRegel.isEmpty());
    // Without a database the map stays empty instead of holding zeros, so a caller can tell "not
    // counted" from "counted, none found".
    const Einrichtung::Treffer ohneDb = Einrichtung::trefferZaehlen(liste, nullptr);
    EXPECT_TRUE(ohneDb.jeRegel.isEmpty());
    EXPECT_EQ(ohneDb.gesamt, 0);
}

} // namespace

namespace {

// The hit count reads one row at a time and counts what reading every
// recorded, not finished row at once counted.
TEST(Treffer, WieBeimLesenAllerZeilen)
{
    // Compares the function with a plain calculation made here, over twelve random stocks of
    // documents and lists of rules.
    QTemporaryDir dir;
    for (unsigned samen = 1; samen <= 12; ++samen) {
        SCOPED_TRACE(samen);
        // A file of its own for each seed, so that the rows of one round do not add to the next.
        const auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("%1.db").arg(samen)));
        testhilfe::zufallsbestand(db, samen, 400);
        const QStringList ausnahmen = testhilfe::zufallsregeln(samen);
        Einrichtung::Treffer erwartet;
        const Ausnahmefilter filter(ausnahmen);
        // With no usable rule the expected map stays empty, even for entries that were typed,
        // because the function reports no entries in that case.
        if (!filter.regeln.isEmpty()) {
            for (const auto& z : db->abfragen(QStringLiteral(
                     "SELECT alt_ordner, dateiname FROM dokumente "
                     "WHERE status IN ('neu','laeuft','bereit','zurueckgestellt','dublette')"))) {
                // The first fitting rule takes the document, so each one adds 1 to a single entry
                // and the total equals the sum of the entries.
                if (const auto regel = filter.erste(z.text(QStringLiteral("alt_ordner")), z.text(QStringLiteral("dateiname")))) {
                    ++erwartet.jeRegel[regel->roh];
                    ++erwartet.gesamt;
                }
            }
            // Adds the entries without a hit as 0. For the others the current value is written
            // back unchanged. The key is built from the typed entry by trimming and composing,
            // since it has to match the form in which the rules were counted.
            for (const QString& eintrag : ausnahmen)
                erwartet.jeRegel.insert(Text::nfc(Text::ohneTrenner(eintrag)), erwartet.jeRegel.value(Text::nfc(Text::ohneTrenner(eintrag))));
        }
        const Einrichtung::Treffer treffer = Einrichtung::trefferZaehlen(ausnahmen, db.get());
        EXPECT_EQ(treffer.gesamt, erwartet.gesamt);
        EXPECT_EQ(treffer.jeRegel, erwartet.jeRegel);
        // Guards against a comparison of nothing with nothing: a seed with rules must produce at
        // least one hit. For a seed without rules the added 1 satisfies the check.
        EXPECT_GT(treffer.gesamt + (filter.regeln.isEmpty() ? 1 : 0), 0);
    }
}

} // namespace
