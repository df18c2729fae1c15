/*
 * Tests how `Werkzeuge` finds, starts and stops pdftotext, pdftoppm and tesseract, and how it
 * turns a PDF into text with them. The path under test: `text()` asks pdftotext for a text layer;
 * below 120 counted characters it asks for the page sizes, has pdftoppm render images into a
 * temporary folder, lets tesseract read them in page order and removes the folder. The first group
 * runs on shell scripts placed by `FakeWerkzeuge`, whose recorded calls are compared argument by
 * argument; the last group needs the real programs and skips itself without them. The resource
 * folder and the environment belong to the whole process, so a test that changes them has to put
 * them back.
 */
#include "analysis/Werkzeuge.h"
#include "archive/Datenbank.h"
#include "archive/Ressourcen.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <csignal>

namespace {

using testhilfe::FakeWerkzeuge;

using testhilfe::fehlerVon;

QStringList ablageOrdner()
{
    // Looks in the shared temp folder, hidden entries included, so an image folder of another
    // process running at the same time would show up here too.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ablage-*")}, QDir::AllEntries | QDir::Hidden);
}

// Restores an environment variable at the end of a test.
class Umgebung {
public:
    // `war_` is kept beside the value because an unset and an empty variable both read as an empty
    // array; the destructor has to unset the one and restore the other. The name is held as a bare
    // pointer, so pass a literal.
    explicit Umgebung(const char* name) : name_(name), war_(qEnvironmentVariableIsSet(name)), wert_(qgetenv(name)) {}
    ~Umgebung()
    {
        if (war_)
            qputenv(name_, wert_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool war_;
    QByteArray wert_;
};

class WerkzeugeTest : public ::testing::Test {
protected:
    FakeWerkzeuge fake;
    QTemporaryDir dir;
    // Built from `dir`, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    QString pdf = dir.filePath(QStringLiteral("brief.pdf"));

    // The bytes are no readable PDF. The scripts ignore the content, so here only the path, the
    // size and the existence of the file can matter.
    void SetUp() override { testhilfe::schreiben(pdf, "%PDF-1.4 fake"); }
};

TEST_F(WerkzeugeTest, SuchreihenfolgeUndVorhandensein)
{
    EXPECT_EQ(Werkzeuge::namen(), QStringList({"pdftotext", "pdftoppm", "tesseract"}));
    EXPECT_EQ(Werkzeuge::suchorte(), QStringList({"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"}));
    EXPECT_EQ(Werkzeuge::eigenerBinOrdner(), fake.bin());
    // A fresh fake holds no program at all, hence the full list is missing.
    EXPECT_EQ(Werkzeuge::fehlende(), Werkzeuge::namen());
    EXPECT_FALSE(Werkzeuge::vollstaendig());

    // Resource folder first, then the system folders in order.
    const QString eigenes = fake.skript(QStringLiteral("pdftotext"), "");
    // Hidden behind `eigenes` for now; it is found at the end of the test, once the resource
    // folder is gone.
    const QString erstes = fake.skript(QStringLiteral("pdftotext"), "", true, fake.system(0));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftotext")), eigenes);

    // Not executable, or a folder with x bits: passed over.
    fake.skript(QStringLiteral("pdftoppm"), "", false);
    const QString zweites = fake.skript(QStringLiteral("pdftoppm"), "", true, fake.system(1));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftoppm")), zweites);
    // This copy lies in an earlier folder than `zweites` but lacks the x bit, so the search has to
    // go on to the next folder instead of stopping at the first file of that name.
    fake.skript(QStringLiteral("pdftoppm"), "", false, fake.system(0));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftoppm")), zweites);
    ASSERT_TRUE(QDir(fake.bin()).mkdir(QStringLiteral("tesseract")));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("tesseract")), std::nullopt);

    EXPECT_EQ(Werkzeuge::fehlende(), QStringList{"tesseract"});
    EXPECT_FALSE(Werkzeuge::vollstaendig());
    const QString dritter = fake.skript(QStringLiteral("tesseract"), "", true, fake.system(1));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("tesseract")), dritter);
    EXPECT_TRUE(Werkzeuge::fehlende().isEmpty());
    EXPECT_TRUE(Werkzeuge::vollstaendig());

    // Without a resource folder only the system folders count.
    Ressourcen::fuerTestsSetzen(dir.filePath(QStringLiteral("gibt-es-nicht")));
    // A resource folder that does not exist gives an empty path, not an error, and pdftotext now
    // falls back to the copy in the first system folder.
    EXPECT_EQ(Werkzeuge::eigenerBinOrdner(), QString());
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftotext")), erstes);
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftoppm")), zweites);
}

TEST_F(WerkzeugeTest, FehlendesWerkzeug)
{
    // pdftotext is the one left out. It is needed first, so the reading fails before any other
    // program has run, which the empty call list shows.
    fake.pdftoppm({{QStringLiteral("s-1.png"), "x"}});
    fake.tesseract();
    EXPECT_EQ(fehlerVon([&] { Werkzeuge::text(pdf, 2, QStringLiteral("deu")); }),
              QStringLiteral("Hilfsprogramm pdftotext nicht gefunden"));
    EXPECT_TRUE(fake.aufrufe().isEmpty());

    // A missing recogniser ends the reading; the image folder is still removed.
    QFile::remove(fake.bin() + QStringLiteral("/tesseract"));
    // Four characters are too few for a text layer, so the reading goes on to the images. pdftoppm
    // runs once, and only then is tesseract missed, with the image folder already created.
    fake.pdftotext("kurz");
    EXPECT_EQ(fehlerVon([&] { Werkzeuge::text(pdf, 2, QStringLiteral("deu")); }),
              QStringLiteral("Hilfsprogramm tesseract nicht gefunden"));
    EXPECT_EQ(fake.aufrufe("pdftoppm").size(), 1);
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

TEST_F(WerkzeugeTest, TextebeneAbHundertzwanzigZeichen)
{
    fake.pdftoppm({{QStringLiteral("s-1.png"), "erkannt"}});
    fake.tesseract();
    // One character short of the limit. Split as 60 + 59 with blanks between it still counts 119;
    // with the added "b" it counts 120 and passes.
    const QByteArray a119(119, 'a');
    struct Fall { QByteArray ausgabe; bool textebene; };
    const Fall faelle[] = {
        {QByteArray(120, 'a'), true},
        {a119, false},
        // Blanks, tabs, line breaks, form feeds and NBSP do not count.
        {" \t" + a119.left(60) + " \t\n\f\r\n\v" + a119.mid(60) + "\n\f", false},
        {" \t" + a119.left(60) + " \t\n\f\r\n\v" + a119.mid(60) + "b\n\f", true},
        {a119 + "\xC2\xA0", false},
        // Characters, not code units: "a" + combining diaeresis is one.
        {QByteArray(118, 'a') + "a\xCC\x88", false},
        {QByteArray(119, 'a') + "a\xCC\x88", true},
        {QByteArray(119, 'a') + "\xF0\x9F\x98\x80", true}, // one character beyond the BMP
        // Invalid or truncated UTF-8 counts as no text at all.
        {QByteArray(200, 'a') + "\xFF", false},
        {QByteArray(200, 'a') + "\xC3", false},
    };
    for (const Fall& fall : faelle) {
        fake.pdftotext(fall.ausgabe);
        // The limit of 120 holds for the pages read together, and a miss discards the pdftotext
        // output entirely: the text is then "erkannt" from the recogniser, not a mixture of both.
        const Werkzeuge::Gelesen g = Werkzeuge::text(pdf, 2, QStringLiteral("deu"));
        EXPECT_EQ(g.textebene, fall.textebene) << fall.ausgabe.toStdString();
        // A text layer is trimmed at its ends only; the blanks and line breaks inside it stay.
        EXPECT_EQ(g.text, fall.textebene ? QString::fromUtf8(fall.ausgabe).trimmed() : QStringLiteral("erkannt"));
    }
    const auto aufrufe = fake.aufrufe("pdftotext");
    ASSERT_FALSE(aufrufe.isEmpty());
    // The first case has a text layer, so the first recorded call is the plain text extraction and
    // not a query for page sizes. "-l" carries the page limit given to `text()`.
    EXPECT_EQ(aufrufe[0].argumente,
              QStringList({"-l", "2", "-enc", "UTF-8", QFileInfo(pdf).absoluteFilePath(), "-"}));
}

TEST_F(WerkzeugeTest, ErkennungJederSeiteInReihenfolge)
{
    // Blanks and a form feed only, so there is no text layer and the pages go through recognition.
    fake.pdftotext("  \n\f");
    // Created in scrambled order; only lower-case "png" counts.
    fake.pdftoppm({{QStringLiteral("s-3.png"), "Seite drei\n\f"},
                   {QStringLiteral("s-1.png"), "\n Seite eins\n"},
                   {QStringLiteral("s-4.PNG"), "gross"},
                   {QStringLiteral("s-2.png"), "Seite zwei"},
                   {QStringLiteral("s-5.jpg"), "jpeg"},
                   {QStringLiteral("s-6.png.txt"), "text"}});
    fake.tesseract();

    // A relative file name starting with "-" reaches the tools as an absolute path.
    const QString vorher = QDir::currentPath();
    // The relative name can only be resolved from its own folder. The old working directory is put
    // back right after the call, before the checks, since `dir` is deleted at the end of the test.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    testhilfe::schreiben(dir.filePath(QStringLiteral("-l.pdf")), "%PDF-1.4 fake");
    const Werkzeuge::Gelesen g = Werkzeuge::text(QStringLiteral("-l.pdf"), 3, QStringLiteral("frk"));
    QDir::setCurrent(vorher);
    const QString absolut = dir.filePath(QStringLiteral("-l.pdf"));

    EXPECT_FALSE(g.textebene);
    // The pages are joined by a line break and only the whole is trimmed. "\n Seite eins\n" loses
    // its leading blanks, but its own final break plus the joining one leave an empty line before
    // "Seite zwei".
    EXPECT_EQ(g.text, QStringLiteral("Seite eins\n\nSeite zwei\nSeite drei"));

    const auto aufrufe = fake.aufrufe();
    // Two calls of pdftotext, one of pdftoppm and three of tesseract. The size is asserted because
    // the lines below index up to 5.
    ASSERT_EQ(aufrufe.size(), 6);
    EXPECT_EQ(aufrufe[0].argumente, QStringList({"-l", "3", "-enc", "UTF-8", absolut, "-"}));
    // The page sizes first: three A4 pages, all rendered at 200 dpi in one call.
    EXPECT_EQ(aufrufe[1].name, QStringLiteral("pdftotext"));
    EXPECT_EQ(aufrufe[1].argumente, QStringList({"-f", "1", "-l", "3", "-bbox", absolut, "-"}));
    EXPECT_EQ(aufrufe[2].name, QStringLiteral("pdftoppm"));
    const QStringList ppm = aufrufe[2].argumente;
    ASSERT_EQ(ppm.size(), 9);
    EXPECT_EQ(ppm.mid(0, 8), QStringList({"-r", "200", "-f", "1", "-l", "3", "-png", absolut}));
    // The last argument is the prefix of the images: pdftoppm appends "-1.png" and so on, which
    // gives the "s-1.png" that the recogniser receives.
    const QFileInfo praefix(ppm[8]);
    EXPECT_EQ(praefix.fileName(), QStringLiteral("s"));
    // The image folder lies directly in the temp folder. Its name carries a number and a UUID, so
    // that two readings do not share one.
    EXPECT_EQ(QDir::cleanPath(praefix.dir().absolutePath() + QStringLiteral("/..")), QDir::cleanPath(QDir::tempPath()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ablage-[0-9]+-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(praefix.dir().dirName())
                    .hasMatch())
        << praefix.dir().dirName().toStdString();
    const QString ordner = praefix.dir().absolutePath();
    // Call 3 + i has to be page i + 1, although the fake created the images in the order 3, 1, 2.
    // The PNG in capitals, the JPEG and the ".png.txt" file cause no call.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(aufrufe[3 + i].name, QStringLiteral("tesseract"));
        EXPECT_EQ(aufrufe[3 + i].argumente,
                  QStringList({ordner + QStringLiteral("/s-%1.png").arg(i + 1), "stdout", "-l", "frk"}));
    }
    EXPECT_FALSE(QFileInfo::exists(ordner));
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

TEST_F(WerkzeugeTest, BildordnerNurFuerDenBenutzer)
{
    fake.pdftotext("");
    fake.pdftoppm({{QStringLiteral("s-1.png"), ""}});
    // The fake recogniser prints the mode of the folder its image lies in. The result 700 means
    // that other users can neither list nor open the page images. `stat -c` is the GNU form.
    fake.skript(QStringLiteral("tesseract"), "stat -c '%a' \"$(dirname \"$1\")\"");
    EXPECT_EQ(Werkzeuge::text(pdf, 1, QStringLiteral("deu")).text, QStringLiteral("700"));
}

TEST_F(WerkzeugeTest, KeineBilderGibtLeerenText)
{
    fake.pdftotext("zu kurz");
    fake.pdftoppm({});
    fake.tesseract();
    // No image and no error from pdftoppm is a valid, empty result: nothing is thrown and
    // tesseract is not started.
    const Werkzeuge::Gelesen g = Werkzeuge::text(pdf, 2, QStringLiteral("deu"));
    EXPECT_EQ(g.text, QString());
    EXPECT_FALSE(g.textebene);
    EXPECT_TRUE(fake.aufrufe("tesseract").isEmpty());
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

// pdftoppm ends with an error and leaves no image: poppler's exit status 1
// and message name why it could not open the file; any other failure is a
// failure to read. An error beside an image is no failure.
TEST_F(WerkzeugeTest, EinBildwerkzeugDasDieDateiNichtOeffnet)
{
    using Grund = Werkzeuge::Unlesbar::Grund;
    // No text layer, so each case below gets as far as pdftoppm.
    fake.pdftotext("");
    fake.tesseract();
    // Used by two cases with the same message and status. If the file is still there, the reason
    // is missing access; if it is gone, no reason is named and a plain failure is expected.
    const QByteArray offen = "I/O Error: Couldn't open file '" + pdf.toUtf8() + "': Permission denied.";
    enum class Datei { da, weg, leer };
    struct Fall {
        const char* was;
        QByteArray meldung;
        int status;
        bool bild;
        Datei datei;
        std::optional<Grund> grund; // else a plain failure, or with `text` read
        QString text;
    };
    // Status 1 leads to a named reason unless the file is gone or an image exists. Status 2 stays
    // a plain failure, since it concerns the output and says nothing about the PDF. For an empty
    // file its size of zero is enough, whatever the message.
    const Fall faelle[] = {
        // As root a file is always readable: the message stands for a file
        // the user may not read.
        {"no permission", offen, 1, false, Datei::da, Grund::keinZugriff, {}},
        {"gone since it was found", offen, 1, false, Datei::weg, std::nullopt, {}},
        {"password", "Command Line Error: Incorrect password", 1, false, Datei::da, Grund::kennwort, {}},
        {"empty, by its message", "Syntax Error: Document stream is empty", 1, false, Datei::da, Grund::leer, {}},
        {"empty, by its size", "Syntax Error: something", 1, false, Datei::leer, Grund::leer, {}},
        {"damaged", "Syntax Error: Couldn't find trailer dictionary\nSyntax Error: Couldn't read xref table", 1,
         false, Datei::da, Grund::keinPdf, {}},
        {"no PDF at all", "Syntax Warning: May not be a PDF file (continuing anyway)", 1, false, Datei::da,
         Grund::keinPdf, {}},
        {"image not written", "Couldn't open output file", 2, false, Datei::da, std::nullopt, {}},
        {"error beside an image", "Syntax Error: page 2 broken", 1, true, Datei::da, std::nullopt, "erkannt"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // Written anew for each case, because an earlier one may have removed or emptied the file.
        testhilfe::schreiben(pdf, f.datei == Datei::leer ? QByteArray() : QByteArray("%PDF-1.4 fake"));
        if (f.datei == Datei::weg)
            QFile::remove(pdf);
        // The script writes the message to standard error and, if asked, an image at its last
        // argument plus "-1.png", where pdftoppm would put page 1. Then it ends with the status of
        // the case.
        fake.skript(QStringLiteral("pdftoppm"),
                    "printf '%s\\n' " + FakeWerkzeuge::shell(QString::fromUtf8(f.meldung)) + " >&2\n"
                        + (f.bild ? "for a in \"$@\"; do letztes=$a; done; printf erkannt > \"$letztes-1.png\"\n" : "")
                        + "exit " + QByteArray::number(f.status));
        std::optional<Grund> grund;
        QString fehler;
        QString text;
        try {
            // Each case ends in one of three ways: text, a named reason, or a plain error. An
            // exception of another type would leave the test and fail it.
            text = Werkzeuge::text(pdf, 2, QStringLiteral("deu")).text;
        } catch (const Werkzeuge::Unlesbar& u) {
            grund = u.grund();
        } catch (const Datenbank::Fehler& e) {
            fehler = e.text();
        }
        EXPECT_EQ(grund, f.grund);
        EXPECT_EQ(text, f.text);
        // An error text is expected exactly when there is neither a reason nor any text, so a
        // failure cannot pass unnoticed as an empty result.
        EXPECT_EQ(fehler.isEmpty(), f.grund || !f.text.isEmpty()) << fehler.toStdString();
        EXPECT_TRUE(ablageOrdner().isEmpty());
    }
}

TEST_F(WerkzeugeTest, AufloesungHaeltJedeSeiteImRahmenVonA3)
{
    // What pdftoppm makes of a page at a resolution: each side rounded up.
    const auto pixel = [](double breite, double hoehe, qint64 tausendstel) {
        // The resolution comes in thousandths of a dpi and a point is 1/72 inch. Example: 8400 pt
        // at 200000 gives 8400 * 200 / 72 = 23333.3, rounded up to 23334 pixels.
        const double f = double(tausendstel) / 1000.0 / 72.0;
        return qint64(std::ceil(breite * f)) * qint64(std::ceil(hoehe * f));
    };
    struct Fall {
        const char* was;
        double breite, hoehe;
        bool wie200;
    };
    // The bound is on the area, not on a side. Tabloid is longer than A3 but has 2200 x 3400 =
    // 7480000 pixels at 200 dpi, fewer than the 2339 x 3309 = 7739751 of A3 in whole points. The
    // strip is only 278 pixels wide, yet 40000 long, which makes 11120000 and is too many.
    const Fall faelle[] = {
        {"A4", 595.276, 841.89, true},
        {"A3", 841.89, 1190.55, true},
        {"A3 in whole points", 842, 1191, true},
        {"A3 landscape", 1191, 842, true},
        {"tabloid", 792, 1224, true},
        {"just above A3", 842, 1193, false},
        {"A2", 1190.55, 1683.78, false},
        {"8400 x 8400 pt", 8400, 8400, false},
        {"the largest PDF page", 14400, 14400, false},
        {"a long strip", 100, 14400, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const qint64 r = Werkzeuge::aufloesung(f.breite, f.hoehe);
        if (f.wie200) {
            EXPECT_EQ(r, 200000);
            continue;
        }
        EXPECT_LT(r, 200000);
        // Checked with each side rounded up, as the renderer does it; a resolution computed from
        // the exact area alone could end just above the bound.
        EXPECT_LE(pixel(f.breite, f.hoehe, r), Werkzeuge::hoechstePixel);
        // Not needlessly small: the image holds nearly the pixels allowed.
        EXPECT_GT(pixel(f.breite, f.hoehe, r), Werkzeuge::hoechstePixel * 98 / 100);
    }
    // A width that is not a number gives the smallest step, a thousandth of a dpi, instead of
    // passing through the calculation.
    EXPECT_EQ(Werkzeuge::aufloesung(std::nan(""), 842), 1);
}

// The page sizes decide each pdftoppm call: pages up to A3 at 200 dpi, in one
// call when all are; consecutive larger pages of one size in a call of their
// own at the lower resolution; unknown sizes fitted into the bound.
TEST_F(WerkzeugeTest, GrosseSeitenWerdenKleinerGerendert)
{
    // No images are produced, so the text stays empty and just the pdftoppm calls are of interest.
    fake.pdftoppm({});
    fake.tesseract();
    const QString datei = QFileInfo(pdf).absoluteFilePath();
    // Cuts off the last three arguments after checking two of them. The third is the image prefix,
    // which differs from one reading to the next and could not be compared.
    const auto aufrufe = [&] {
        QList<QStringList> liste;
        for (const auto& a : fake.aufrufe("pdftoppm")) {
            EXPECT_EQ(a.argumente.mid(a.argumente.size() - 3, 2), QStringList({"-png", datei}));
            liste << a.argumente.mid(0, a.argumente.size() - 3);
        }
        return liste;
    };

    // Pages 4 and 5 differ in size but are both rendered at 200 dpi, so they share a call. Page 1
    // has the same resolution but is not next to them and gets its own.
    fake.pdftotext("", {{595.276, 841.89}, {8400, 8400}, {8400, 8400}, {842, 1191}, {595, 842}});
    EXPECT_EQ(Werkzeuge::text(pdf, 5, QStringLiteral("deu")).text, QString());
    const qint64 gross = Werkzeuge::aufloesung(8400, 8400);
    // The remainder is padded to three digits: 23050 has to become "23.050", while without the
    // padding it would read "23.50".
    const QString dpi = QStringLiteral("%1.%2").arg(gross / 1000).arg(gross % 1000, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(aufrufe(), (QList<QStringList>{{"-r", "200", "-f", "1", "-l", "1"},
                                              {"-r", dpi, "-f", "2", "-l", "3"},
                                              {"-r", "200", "-f", "4", "-l", "5"}}));

    // The page sizes cannot be had.
    fake.skript(QStringLiteral("pdftotext"), "exit 1");
    Werkzeuge::text(pdf, 5, QStringLiteral("deu"));
    // The fake's record goes on growing, so the three calls of the first reading are skipped. With
    // "-scale-to" the longer side gets 2781 pixels; even a square page then has 2781 x 2781 =
    // 7733961, below the 7739751 of an A3 page.
    EXPECT_EQ(aufrufe().mid(3), (QList<QStringList>{{"-scale-to", "2781", "-f", "1", "-l", "5"}}));
}

TEST_F(WerkzeugeTest, Umgebung)
{
    // Set up before the first change, so that the values from outside come back even if an
    // assertion ends the test early.
    Umgebung omp("OMP_THREAD_LIMIT"), tess("TESSDATA_PREFIX"), erbe("QUILLO_ERBE");
    qputenv("OMP_THREAD_LIMIT", "8");
    qputenv("QUILLO_ERBE", "ja bitte");
    qunsetenv("TESSDATA_PREFIX");
    fake.skript(QStringLiteral("tesseract"), "");

    // Three starts with the same program: no tessdata path at all, then an inherited one, then one
    // from the resource folder, which has to win over the inherited one.
    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);
    qputenv("TESSDATA_PREFIX", "/geerbt");
    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);
    const QString tessdata = fake.tessdataAnlegen();
    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);

    const auto aufrufe = fake.aufrufe();
    ASSERT_EQ(aufrufe.size(), 3);
    for (const auto& a : aufrufe) {
        // The value 8 set above must not get through, whereas an unrelated variable is handed on
        // unchanged.
        EXPECT_EQ(a.umgebung.value(QStringLiteral("OMP_THREAD_LIMIT")), QStringLiteral("1"));
        EXPECT_EQ(a.umgebung.value(QStringLiteral("QUILLO_ERBE")), QStringLiteral("ja bitte"));
        EXPECT_EQ(a.umgebung.value(QStringLiteral("HOME")), QDir::homePath());
    }
    EXPECT_FALSE(aufrufe[0].umgebung.contains(QStringLiteral("TESSDATA_PREFIX")));
    EXPECT_EQ(aufrufe[1].umgebung.value(QStringLiteral("TESSDATA_PREFIX")), QStringLiteral("/geerbt"));
    EXPECT_EQ(aufrufe[2].umgebung.value(QStringLiteral("TESSDATA_PREFIX")), tessdata);
}

TEST_F(WerkzeugeTest, StartenGibtArgumenteUnveraendertUndLiefertDieAusgabe)
{
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. The bytes FF and FE are not valid UTF-8, so any conversion to text on the way would
    // show.
    const QByteArray bytes("bin\0\xFF\xFEr\xC3\xA4r\n", 11);
    testhilfe::schreiben(dir.filePath(QStringLiteral("aus")), bytes);
    fake.skript(QStringLiteral("pdftotext"), "cat " + FakeWerkzeuge::shell(dir.filePath(QStringLiteral("aus"))) + "; exit 3");
    // Each of these would be changed, split or run if a shell were in between; the empty first
    // argument would vanish.
    const QStringList argumente{"", "zwei Wörter", "'\"$HOME\"'", "-x", "*", "a;b", "$(echo nein)"};
    // Exit status 3 does not make `starten` throw; the output is returned all the same. Whoever
    // needs the status uses `ausfuehren`.
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), argumente, 10), bytes);
    ASSERT_EQ(fake.aufrufe().size(), 1);
    EXPECT_EQ(fake.aufrufe()[0].argumente, argumente);
    const Werkzeuge::Ausgang ausgang = Werkzeuge::ausfuehren(QStringLiteral("pdftotext"), {}, 10);
    EXPECT_EQ(ausgang.ausgabe, bytes);
    EXPECT_TRUE(ausgang.beendet);
    EXPECT_EQ(ausgang.status, 3);

    EXPECT_EQ(fehlerVon([&] { Werkzeuge::starten(QStringLiteral("pdftoppm"), {}, 10); }),
              QStringLiteral("Hilfsprogramm pdftoppm nicht gefunden"));

    // A program that cannot be launched: the launch error is thrown.
    const QString kaputt = fake.bin() + QStringLiteral("/tesseract");
    // The file is found because it exists and has the x bit, but its interpreter does not exist,
    // so the failure comes from the launch and not from the search.
    testhilfe::schreiben(kaputt, "#!/gibt/es/nicht\n");
    QFile::setPermissions(kaputt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString start = fehlerVon([&] { Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10); });
    EXPECT_NE(start, QStringLiteral("<kein Fehler>"));
    EXPECT_FALSE(start.isEmpty());
}

TEST_F(WerkzeugeTest, VielAufStandardfehler)
{
    fake.skript(QStringLiteral("pdftotext"),
                "head -c 3000000 /dev/zero | tr '\\0' 'x' >&2\nprintf 'fertig'\nhead -c 300000 /dev/zero | tr '\\0' 'y' >&2");
    QElapsedTimer uhr;
    uhr.start();
    // The script fills standard error far beyond what a pipe holds before it writes its output. If
    // that stream were not drained all the while, the script would block and end only at the
    // limit.
    const Werkzeuge::Ausgang ausgang = Werkzeuge::ausfuehren(QStringLiteral("pdftotext"), {}, 20);
    // Well below the limit of 20 seconds, so the program ended by itself.
    EXPECT_LT(uhr.elapsed(), 10000);
    EXPECT_EQ(ausgang.ausgabe, QByteArray("fertig"));
    // Of standard error only the beginning is kept.
    EXPECT_EQ(ausgang.fehlerausgabe, QByteArray(64 * 1024, 'x'));
    EXPECT_TRUE(ausgang.beendet);
    EXPECT_EQ(ausgang.status, 0);
}

TEST_F(WerkzeugeTest, WaechterBeendetHaengendeProgramme)
{
    // Shortens the wait between SIGTERM and SIGKILL to 400 ms. The script below keeps its sleep in
    // the background and uses `wait`, because a shell runs a trap only after a foreground command
    // has ended.
    Werkzeuge::nachfristFuerTestsSetzen(400);
    // SIGTERM at the limit: the program sees it and may still write.
    fake.skript(QStringLiteral("pdftotext"),
                "sleep 30 & kind=$!\ntrap 'kill $kind; printf \" beendet\"; exit 0' TERM\nprintf 'teil'\nwait");
    // A program ignoring SIGTERM is killed after the grace period.
    fake.skript(QStringLiteral("pdftoppm"), "trap '' TERM\nprintf 'stur'\nexec sleep 30");

    QElapsedTimer uhr;
    uhr.start();
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {}, 0.3), QByteArray("teil beendet"));
    const qint64 erst = uhr.restart();
    // Slightly under the limit of 300 ms to allow for timer tolerance; the upper bound shows that
    // nobody waited for the 30 seconds of sleep.
    EXPECT_GE(erst, 250);
    EXPECT_LT(erst, 3000);
    // An ignored signal stays ignored across `exec`, so the sleep itself is deaf to SIGTERM too.
    // What was written before the kill is still returned.
    const Werkzeuge::Ausgang stur = Werkzeuge::ausfuehren(QStringLiteral("pdftoppm"), {}, 0.3);
    const qint64 dann = uhr.elapsed();
    EXPECT_EQ(stur.ausgabe, QByteArray("stur"));
    EXPECT_FALSE(stur.beendet); // killed
    // 300 ms limit plus 400 ms grace make 700, less 50 for tolerance.
    EXPECT_GE(dann, 650);
    EXPECT_LT(dann, 4000);
}

// A process that has ended (gone, or a zombie nobody reaped yet).
bool beendet(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray zeile = stat.readAll();
    // The program name stands in brackets and may itself contain one, hence the last bracket. In
    // "123 (sleep) Z" it is at index 10 and the state letter at 12. A line without a bracket
    // counts as ended.
    const qsizetype klammer = zeile.lastIndexOf(')');
    return klammer < 0 || zeile.mid(klammer + 2, 1) == "Z";
}

TEST_F(WerkzeugeTest, WaechterBeendetAuchDieKinderEinesSkripts)
{
    Werkzeuge::nachfristFuerTestsSetzen(400);
    const QString kindDatei = dir.filePath(QStringLiteral("kind"));
    // A wrapper script whose real work runs in a child of its own.
    fake.skript(QStringLiteral("pdftotext"),
                "sleep 30 &\necho $! > " + FakeWerkzeuge::shell(kindDatei) + "\nprintf 'teil'\nwait");
    // The script has no trap, so the signal ends the shell at once; its sleep would live on if the
    // signal went to the shell alone.
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {}, 0.3), QByteArray("teil"));
    bool ok = false;
    const qint64 kind = testhilfe::lesen(kindDatei).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(kind, 0); // a signal to 0 or below would reach the test's own processes
    QElapsedTimer uhr;
    uhr.start();
    // The child may end a little after `starten` has returned, so its state is polled for up to
    // three seconds.
    while (!beendet(kind) && uhr.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_TRUE(beendet(kind));
    // Cleans up after a failure, so that no sleep outlives the test.
    if (!beendet(kind))
        ::kill(static_cast<pid_t>(kind), SIGKILL);
}

// ---- the real tools --------------------------------------------------------

class EchteWerkzeugeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        // An empty resource folder: the system's tools are used.
        Ressourcen::fuerTestsSetzen(dir.filePath(QStringLiteral("ressourcen")));
        QDir().mkpath(dir.filePath(QStringLiteral("ressourcen")));
        // Missing programs or language data skip the test instead of failing it. A skip in `SetUp`
        // keeps the test body from running.
        const QStringList fehlen = Werkzeuge::fehlende();
        if (!fehlen.isEmpty())
            GTEST_SKIP() << "external tools missing: " << fehlen.join(QStringLiteral(", ")).toStdString();
        QProcess sprachen;
        // The path can be dereferenced because the check above found no program missing.
        sprachen.start(*Werkzeuge::pfad(QStringLiteral("tesseract")), {QStringLiteral("--list-langs")});
        sprachen.waitForFinished(30000);
        const QByteArray liste = sprachen.readAllStandardOutput() + sprachen.readAllStandardError();
        // Compares whole lines, so a longer name that merely contains "deu" does not count. Both
        // streams are searched, whichever one the list is printed on.
        if (!liste.split('\n').contains("deu"))
            GTEST_SKIP() << "tesseract has no German data (deu)";
    }
    // The folder set in `SetUp` is deleted together with `dir`, so the setting must not outlast
    // the test. This also runs after a skip.
    void TearDown() override { Ressourcen::fuerTestsSetzen(QString()); }
};

TEST_F(EchteWerkzeugeTest, TextebeneExakt)
{
    // Holds characters beyond ASCII as well as a backslash and an unpaired bracket, which have a
    // meaning of their own inside PDF strings. With 144 characters besides blanks this page passes
    // the limit alone, which the second reading of just one page needs.
    const QStringList seite1{"Rechnung Nr. 4711 vom 3. März 2026",
                             "Müller & Söhne GmbH, Große Straße 5, 80331 München",
                             "Betrag: 119,00 € (inkl. 19 % USt.) – zahlbar „sofort“",
                             "ÄÖÜ äöü ß fi fl \\ Klammer (auf) und zu)"};
    const QStringList seite2{"Zweite Seite mit Grüßen", "und dem Rest."};
    const QStringList seite3{"Dritte Seite, nie gelesen"};
    const QString pfad = dir.filePath(QStringLiteral("text.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(pfad, testhilfe::textPdf({seite1, seite2, seite3})));

    Werkzeuge::Gelesen g = Werkzeuge::text(pfad, 2, QStringLiteral("deu"));
    EXPECT_TRUE(g.textebene);
    // The form feed marks the end of page 1; the one after page 2 is trimmed away. The third page
    // lies beyond the limit of two and must not appear.
    EXPECT_EQ(g.text, seite1.join('\n') + QStringLiteral("\n\n\f") + seite2.join('\n'));

    g = Werkzeuge::text(pfad, 1, QStringLiteral("deu"));
    EXPECT_TRUE(g.textebene);
    EXPECT_EQ(g.text, seite1.join('\n'));
}

// A page of 8400 x 8400 pt (at 200 dpi 23334 x 23334 pixels, 1.6 GB of
// bitmap) is rendered within the bound of an A3 page and still read.
TEST_F(EchteWerkzeugeTest, GrossformatImRahmenDerPixelgrenze)
{
    const QString pfad = dir.filePath(QStringLiteral("plan.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(pfad, testhilfe::grossformatPdf({"Bauplan", "Keller"}, 8400, 8400, 1200)));
    // A tesseract in front of the real one keeps the page image.
    const QString bilder = dir.filePath(QStringLiteral("bilder"));
    QDir().mkpath(bilder);
    const QString bin = dir.filePath(QStringLiteral("ressourcen/bin"));
    QDir().mkpath(bin);
    // `pfad` is evaluated while the content is put together, before this file exists, and so still
    // yields the system's tesseract. Looked up afterwards it would name this very script, which
    // would then start itself without end. The copy is needed because `text()` removes its image
    // folder.
    testhilfe::schreiben(bin + QStringLiteral("/tesseract"),
                         "#!/bin/sh\ncp \"$1\" " + FakeWerkzeuge::shell(bilder) + "/\nexec "
                             + FakeWerkzeuge::shell(*Werkzeuge::pfad(QStringLiteral("tesseract"))) + " \"$@\"\n");
    QFile::setPermissions(bin + QStringLiteral("/tesseract"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const Werkzeuge::Gelesen g = Werkzeuge::text(pfad, 2, QStringLiteral("deu"));
    EXPECT_FALSE(g.textebene);
    EXPECT_TRUE(g.text.contains(QStringLiteral("Bauplan"))) << g.text.toStdString();

    const QByteArray png = testhilfe::lesen(bilder + QStringLiteral("/s-1.png")).left(24);
    ASSERT_EQ(png.size(), 24);
    // A PNG starts with an 8-byte signature, then 4 bytes of length and 4 of type; width and
    // height follow at 16 and 20 as big-endian numbers. The first 24 bytes are therefore enough.
    const auto zahl = [&](int stelle) { return qFromBigEndian<quint32>(png.constData() + stelle); };
    const qint64 breite = zahl(16), hoehe = zahl(20);
    EXPECT_EQ(breite, hoehe);
    EXPECT_LE(breite * hoehe, Werkzeuge::hoechstePixel);
    EXPECT_GT(breite * hoehe, Werkzeuge::hoechstePixel * 98 / 100);
}

TEST_F(EchteWerkzeugeTest, ScanDurchErkennung)
{
    QString grund;
    const QByteArray scan = testhilfe::scanPdf({{"Rechnung über zwölf Euro", "für die Küche"},
                                                {"Grüße aus der Hütte", "Ende"}},
                                               &grund);
    // An empty result means that the scan could not be made; `grund` then says why.
    ASSERT_FALSE(scan.isEmpty()) << grund.toStdString();
    const QString pfad = dir.filePath(QStringLiteral("scan.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(pfad, scan));

    // No text layer at all.
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {pfad, QStringLiteral("-")}, 60), QByteArray("\f\f"));

    const Werkzeuge::Gelesen g = Werkzeuge::text(pfad, 2, QStringLiteral("deu"));
    EXPECT_FALSE(g.textebene);
    // Each word has to stand after the one before it, which also proves the order of the pages.
    // The exact layout is left open, since recognition may break lines differently.
    qsizetype vorher = -1;
    for (const char* wort : {"Rechnung", "über", "zwölf", "Euro", "für", "Küche", "Grüße", "Hütte", "Ende"}) {
        const qsizetype stelle = g.text.indexOf(QString::fromUtf8(wort));
        EXPECT_GT(stelle, vorher) << wort << " in: " << g.text.toStdString();
        // A word not found gives -1; the maximum keeps the last good position, so the words after
        // it are still checked against that.
        vorher = std::max(vorher, stelle);
    }
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

} // namespace
