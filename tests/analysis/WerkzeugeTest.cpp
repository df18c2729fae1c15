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

#include <csignal>

namespace {

using testhilfe::FakeWerkzeuge;

using testhilfe::fehlerVon;

QStringList ablageOrdner()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ablage-*")}, QDir::AllEntries | QDir::Hidden);
}

// Restores an environment variable at the end of a test.
class Umgebung {
public:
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
    QString pdf = dir.filePath(QStringLiteral("brief.pdf"));

    void SetUp() override { testhilfe::schreiben(pdf, "%PDF-1.4 fake"); }
};

TEST_F(WerkzeugeTest, SuchreihenfolgeUndVorhandensein)
{
    EXPECT_EQ(Werkzeuge::namen(), QStringList({"pdftotext", "pdftoppm", "tesseract"}));
    EXPECT_EQ(Werkzeuge::suchorte(), QStringList({"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"}));
    EXPECT_EQ(Werkzeuge::eigenerBinOrdner(), fake.bin());
    EXPECT_EQ(Werkzeuge::fehlende(), Werkzeuge::namen());
    EXPECT_FALSE(Werkzeuge::vollstaendig());

    // Resource folder first, then the system folders in order.
    const QString eigenes = fake.skript(QStringLiteral("pdftotext"), "");
    const QString erstes = fake.skript(QStringLiteral("pdftotext"), "", true, fake.system(0));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftotext")), eigenes);

    // Not executable, or a folder with x bits: passed over.
    fake.skript(QStringLiteral("pdftoppm"), "", false);
    const QString zweites = fake.skript(QStringLiteral("pdftoppm"), "", true, fake.system(1));
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftoppm")), zweites);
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
    EXPECT_EQ(Werkzeuge::eigenerBinOrdner(), QString());
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftotext")), erstes);
    EXPECT_EQ(Werkzeuge::pfad(QStringLiteral("pdftoppm")), zweites);
}

TEST_F(WerkzeugeTest, FehlendesWerkzeug)
{
    fake.pdftoppm({{QStringLiteral("s-1.png"), "x"}});
    fake.tesseract();
    EXPECT_EQ(fehlerVon([&] { Werkzeuge::text(pdf, 2, QStringLiteral("deu")); }),
              QStringLiteral("Hilfsprogramm pdftotext nicht gefunden"));
    EXPECT_TRUE(fake.aufrufe().isEmpty());

    // A missing recogniser ends the reading; the image folder is still removed.
    QFile::remove(fake.bin() + QStringLiteral("/tesseract"));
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
        const Werkzeuge::Gelesen g = Werkzeuge::text(pdf, 2, QStringLiteral("deu"));
        EXPECT_EQ(g.textebene, fall.textebene) << fall.ausgabe.toStdString();
        EXPECT_EQ(g.text, fall.textebene ? QString::fromUtf8(fall.ausgabe).trimmed() : QStringLiteral("erkannt"));
    }
    const auto aufrufe = fake.aufrufe("pdftotext");
    ASSERT_FALSE(aufrufe.isEmpty());
    EXPECT_EQ(aufrufe[0].argumente,
              QStringList({"-l", "2", "-enc", "UTF-8", QFileInfo(pdf).absoluteFilePath(), "-"}));
}

TEST_F(WerkzeugeTest, ErkennungJederSeiteInReihenfolge)
{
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
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    testhilfe::schreiben(dir.filePath(QStringLiteral("-l.pdf")), "%PDF-1.4 fake");
    const Werkzeuge::Gelesen g = Werkzeuge::text(QStringLiteral("-l.pdf"), 3, QStringLiteral("frk"));
    QDir::setCurrent(vorher);
    const QString absolut = dir.filePath(QStringLiteral("-l.pdf"));

    EXPECT_FALSE(g.textebene);
    EXPECT_EQ(g.text, QStringLiteral("Seite eins\n\nSeite zwei\nSeite drei"));

    const auto aufrufe = fake.aufrufe();
    ASSERT_EQ(aufrufe.size(), 5);
    EXPECT_EQ(aufrufe[0].argumente, QStringList({"-l", "3", "-enc", "UTF-8", absolut, "-"}));
    EXPECT_EQ(aufrufe[1].name, QStringLiteral("pdftoppm"));
    const QStringList ppm = aufrufe[1].argumente;
    ASSERT_EQ(ppm.size(), 9);
    EXPECT_EQ(ppm.mid(0, 8), QStringList({"-r", "200", "-f", "1", "-l", "3", "-png", absolut}));
    const QFileInfo praefix(ppm[8]);
    EXPECT_EQ(praefix.fileName(), QStringLiteral("s"));
    EXPECT_EQ(QDir::cleanPath(praefix.dir().absolutePath() + QStringLiteral("/..")), QDir::cleanPath(QDir::tempPath()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ablage-[0-9]+-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(praefix.dir().dirName())
                    .hasMatch())
        << praefix.dir().dirName().toStdString();
    const QString ordner = praefix.dir().absolutePath();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(aufrufe[2 + i].name, QStringLiteral("tesseract"));
        EXPECT_EQ(aufrufe[2 + i].argumente,
                  QStringList({ordner + QStringLiteral("/s-%1.png").arg(i + 1), "stdout", "-l", "frk"}));
    }
    EXPECT_FALSE(QFileInfo::exists(ordner));
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

TEST_F(WerkzeugeTest, BildordnerNurFuerDenBenutzer)
{
    fake.pdftotext("");
    fake.pdftoppm({{QStringLiteral("s-1.png"), ""}});
    fake.skript(QStringLiteral("tesseract"), "stat -c '%a' \"$(dirname \"$1\")\"");
    EXPECT_EQ(Werkzeuge::text(pdf, 1, QStringLiteral("deu")).text, QStringLiteral("700"));
}

TEST_F(WerkzeugeTest, KeineBilderGibtLeerenText)
{
    fake.pdftotext("zu kurz");
    fake.pdftoppm({});
    fake.tesseract();
    const Werkzeuge::Gelesen g = Werkzeuge::text(pdf, 2, QStringLiteral("deu"));
    EXPECT_EQ(g.text, QString());
    EXPECT_FALSE(g.textebene);
    EXPECT_TRUE(fake.aufrufe("tesseract").isEmpty());
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

TEST_F(WerkzeugeTest, Umgebung)
{
    Umgebung omp("OMP_THREAD_LIMIT"), tess("TESSDATA_PREFIX"), erbe("QUILLO_ERBE");
    qputenv("OMP_THREAD_LIMIT", "8");
    qputenv("QUILLO_ERBE", "ja bitte");
    qunsetenv("TESSDATA_PREFIX");
    fake.skript(QStringLiteral("tesseract"), "");

    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);
    qputenv("TESSDATA_PREFIX", "/geerbt");
    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);
    const QString tessdata = fake.tessdataAnlegen();
    Werkzeuge::starten(QStringLiteral("tesseract"), {}, 10);

    const auto aufrufe = fake.aufrufe();
    ASSERT_EQ(aufrufe.size(), 3);
    for (const auto& a : aufrufe) {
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
    const QByteArray bytes("bin\0\xFF\xFEr\xC3\xA4r\n", 11);
    testhilfe::schreiben(dir.filePath(QStringLiteral("aus")), bytes);
    fake.skript(QStringLiteral("pdftotext"), "cat " + FakeWerkzeuge::shell(dir.filePath(QStringLiteral("aus"))) + "; exit 3");
    const QStringList argumente{"", "zwei Wörter", "'\"$HOME\"'", "-x", "*", "a;b", "$(echo nein)"};
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), argumente, 10), bytes);
    ASSERT_EQ(fake.aufrufe().size(), 1);
    EXPECT_EQ(fake.aufrufe()[0].argumente, argumente);

    EXPECT_EQ(fehlerVon([&] { Werkzeuge::starten(QStringLiteral("pdftoppm"), {}, 10); }),
              QStringLiteral("Hilfsprogramm pdftoppm nicht gefunden"));

    // A program that cannot be launched: the launch error is thrown.
    const QString kaputt = fake.bin() + QStringLiteral("/tesseract");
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
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {}, 20), QByteArray("fertig"));
    EXPECT_LT(uhr.elapsed(), 10000);
}

TEST_F(WerkzeugeTest, WaechterBeendetHaengendeProgramme)
{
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
    EXPECT_GE(erst, 250);
    EXPECT_LT(erst, 3000);
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftoppm"), {}, 0.3), QByteArray("stur"));
    const qint64 dann = uhr.elapsed();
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
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {}, 0.3), QByteArray("teil"));
    bool ok = false;
    const qint64 kind = testhilfe::lesen(kindDatei).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(kind, 0); // a signal to 0 or below would reach the test's own processes
    QElapsedTimer uhr;
    uhr.start();
    while (!beendet(kind) && uhr.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_TRUE(beendet(kind));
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
        const QStringList fehlen = Werkzeuge::fehlende();
        if (!fehlen.isEmpty())
            GTEST_SKIP() << "external tools missing: " << fehlen.join(QStringLiteral(", ")).toStdString();
        QProcess sprachen;
        sprachen.start(*Werkzeuge::pfad(QStringLiteral("tesseract")), {QStringLiteral("--list-langs")});
        sprachen.waitForFinished(30000);
        const QByteArray liste = sprachen.readAllStandardOutput() + sprachen.readAllStandardError();
        if (!liste.split('\n').contains("deu"))
            GTEST_SKIP() << "tesseract has no German data (deu)";
    }
    void TearDown() override { Ressourcen::fuerTestsSetzen(QString()); }
};

TEST_F(EchteWerkzeugeTest, TextebeneExakt)
{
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
    EXPECT_EQ(g.text, seite1.join('\n') + QStringLiteral("\n\n\f") + seite2.join('\n'));

    g = Werkzeuge::text(pfad, 1, QStringLiteral("deu"));
    EXPECT_TRUE(g.textebene);
    EXPECT_EQ(g.text, seite1.join('\n'));
}

TEST_F(EchteWerkzeugeTest, ScanDurchErkennung)
{
    QString grund;
    const QByteArray scan = testhilfe::scanPdf({{"Rechnung über zwölf Euro", "für die Küche"},
                                                {"Grüße aus der Hütte", "Ende"}},
                                               &grund);
    ASSERT_FALSE(scan.isEmpty()) << grund.toStdString();
    const QString pfad = dir.filePath(QStringLiteral("scan.pdf"));
    ASSERT_TRUE(testhilfe::schreiben(pfad, scan));

    // No text layer at all.
    EXPECT_EQ(Werkzeuge::starten(QStringLiteral("pdftotext"), {pfad, QStringLiteral("-")}, 60), QByteArray("\f\f"));

    const Werkzeuge::Gelesen g = Werkzeuge::text(pfad, 2, QStringLiteral("deu"));
    EXPECT_FALSE(g.textebene);
    qsizetype vorher = -1;
    for (const char* wort : {"Rechnung", "über", "zwölf", "Euro", "für", "Küche", "Grüße", "Hütte", "Ende"}) {
        const qsizetype stelle = g.text.indexOf(QString::fromUtf8(wort));
        EXPECT_GT(stelle, vorher) << wort << " in: " << g.text.toStdString();
        vorher = std::max(vorher, stelle);
    }
    EXPECT_TRUE(ablageOrdner().isEmpty());
}

} // namespace
