// Text reading through the (fake) external programs: what is stored, the
// failure note, the progress texts, a stop in the middle and the next run.
#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"
#include "analysis/Werkzeuge.h"
#include "archive/Textkatalog.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/TestHilfe.h"

#include "AnalyseZugang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <sys/types.h>

namespace {

// Stands in for the stages a test leaves out: the run still calls it like a real stage, but it
// returns at once without touching the run's state.
void nichts(Analyse::Lauf&) {}

// Words no other document uses.
QString text(int nummer)
{
    // The number goes into each of the 40 words, so text(1) gives "wort1x0 wort1x1 …" and text(2)
    // "wort2x0 …", which have no such word in common. The length matters too: as a text layer it
    // is long enough to be accepted without character recognition.
    QStringList woerter;
    for (int i = 0; i < 40; ++i)
        woerter << QStringLiteral("wort%1x%2").arg(nummer).arg(i);
    return QStringLiteral("Dokument %1:\n").arg(nummer) + woerter.join(QLatin1Char(' '));
}

class TextLesen : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db")));
        quelle = dir.filePath(QStringLiteral("Scan"));
        QDir().mkpath(quelle);
        // pdftotext prints the text beside the PDF ("<pdf>.txt"), if any;
        // with "<pdf>.warten" it first says so and waits for "<pdf>.weiter".
        fake.skript(QStringLiteral("pdftotext"),
                    "if [ -f \"$5.warten\" ]; then : > \"$5.drin\"; "
                    "while [ ! -f \"$5.weiter\" ]; do sleep 0.02; done; fi\n"
                    "if [ -f \"$5.txt\" ]; then cat \"$5.txt\"; fi");
        profil.quelle = quelle;
        profil.zweitmeinung = false;
        // Kept this small so that the cut shows: the stored text ends after three times this
        // value, while hash and sketch are still taken from the whole text.
        profil.maxZeichen = 10;
    }

    // A recorded document with the text its text layer gives.
    qint64 dokument(const QString& name, const std::optional<QString>& inhalt, const QString& status = "neu")
    {
        // The PDF is a mere stub. The fake pdftotext finds the text through its own path plus
        // ".txt", so both files must be in the same folder under matching names.
        const QString pfad = quelle + QLatin1Char('/') + name;
        testhilfe::schreiben(pfad, "%PDF-1.4");
        // Without a value no side file is written and the fake prints nothing, which looks like a
        // scan without a text layer.
        if (inhalt)
            testhilfe::schreiben(pfad + ".txt", inhalt->toUtf8());
        // Leaves text_hash NULL, the mark of an unread document. An empty hash would already count
        // as read.
        db->ausfuehren("INSERT INTO dokumente (pfad, dateiname, status) VALUES (?,?,?)", {pfad, name, status});
        return db->abfragen("SELECT max(id) AS id FROM dokumente")[0].ganz("id");
    }

    // Without inventory; with classification only when asked for (its model
    // server is never reached).
    std::unique_ptr<Analyse> analyse(bool mitEinordnung = false)
    {
        auto a = std::make_unique<Analyse>(db, profil);
        auto& lauf = AnalyseTestZugang::lauf(*a);
        lauf.stufen[0] = nichts;
        if (!mitEinordnung)
            lauf.stufen[2] = nichts;
        lauf.setOllamaBasis(QUrl(QStringLiteral("http://127.0.0.1:9")));
        return a;
    }

    // Queries afresh on each call, so it shows the current state. The id must exist, because the
    // first row is taken without a check.
    Datenbank::Zeile zeile(qint64 id) { return db->abfragen("SELECT * FROM dokumente WHERE id=?", {id})[0]; }

    // Keeps two cases apart: no value means that no text row was written, as after a failure or a
    // stop, and an empty string means that the document was read and found empty.
    std::optional<QString> gespeichert(qint64 id)
    {
        const auto z = db->abfragen("SELECT text FROM texte WHERE dokument_id=?", {id});
        if (z.empty())
            return std::nullopt;
        return z[0].text("text");
    }

    // Declared first and therefore destroyed last, so the database handle below is released before
    // the folder that holds its file is removed.
    QTemporaryDir dir;
    testhilfe::FakeWerkzeuge fake;
    std::shared_ptr<Datenbank> db;
    QString quelle;
    Profil profil;
};

} // namespace

TEST_F(TextLesen, SpeichertTextHashSkizzeUndAnfangOderDieFehlernotiz)
{
    const qint64 gut = dokument("gut.pdf", text(1));
    const qint64 schlecht = dokument("schlecht.pdf", std::nullopt); // short layer, no pdftoppm: fails
    const qint64 erledigt = dokument("erledigt.pdf", text(2), "erledigt");
    auto a = analyse();
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));

    const auto g = zeile(gut);
    EXPECT_EQ(g.text("text_hash"), Analysearbeit::textHash(text(1)));
    EXPECT_EQ(g.text("text_hash").size(), 64);
    EXPECT_EQ(g.ganz("hat_textebene"), 1);
    EXPECT_EQ(g.text("skizze"), Analysearbeit::skizzeAlsJson(Analyse::skizze(text(1), 64)));
    EXPECT_TRUE(g.felder.value("fehler").istLeer());
    EXPECT_EQ(gespeichert(gut), text(1).left(30)); // maxZeichen 10: 30 characters

    const auto s = zeile(schlecht);
    EXPECT_EQ(s.text("text_hash"), QString());
    EXPECT_FALSE(s.felder.value("text_hash").istLeer());
    EXPECT_EQ(s.text("fehler"), QStringLiteral("Lesen nicht möglich"));
    EXPECT_TRUE(s.felder.value("skizze").istLeer());
    EXPECT_EQ(gespeichert(schlecht), std::nullopt);

    EXPECT_TRUE(zeile(erledigt).felder.value("text_hash").istLeer());
    // Two text layers and the page sizes of the one to be recognised.
    EXPECT_EQ(fake.aufrufe("pdftotext").size(), 3);
    QList<QStringList> argumente; // the documents are read at the same time, in any order
    for (const auto& aufruf : fake.aufrufe("pdftotext"))
        argumente << aufruf.argumente;
    EXPECT_TRUE(argumente.contains(QStringList{"-l", "2", "-enc", "UTF-8", quelle + "/gut.pdf", "-"}));

    // Read documents leave the reading list for good.
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(fake.aufrufe("pdftotext").size(), 3);
}

// Another process holds the write lock: neither a text nor a failure note
// counts as read; both documents stay unread and are read once it is free.
TEST_F(TextLesen, VerweigertesSchreibenZaehltNichtAlsGelesen)
{
    const qint64 gut = dokument("gut.pdf", text(1));
    const qint64 schlecht = dokument("schlecht.pdf", std::nullopt);
    ASSERT_EQ(db->ausfuehren(QStringLiteral("PRAGMA busy_timeout=50")), 0);
    auto andere = Datenbank::oeffnen(dir.filePath(QStringLiteral("a.db")));
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("BEGIN IMMEDIATE")), 0);
    for (const qint64 id : {gut, schlecht})
        EXPECT_EQ(Analysearbeit::dokumentLesen(*db, id, zeile(id).text("pfad"), 2, QStringLiteral("deu"), 10),
                  Analysearbeit::Lesung::abgelehnt)
            << id;
    ASSERT_EQ(andere->ausfuehren(QStringLiteral("ROLLBACK")), 0);
    for (const qint64 id : {gut, schlecht}) {
        EXPECT_TRUE(zeile(id).felder.value("text_hash").istLeer()) << id;
        EXPECT_TRUE(zeile(id).felder.value("fehler").istLeer()) << id;
    }
    EXPECT_EQ(gespeichert(gut), std::nullopt);
    for (const qint64 id : {gut, schlecht})
        EXPECT_EQ(Analysearbeit::dokumentLesen(*db, id, zeile(id).text("pfad"), 2, QStringLiteral("deu"), 10),
                  Analysearbeit::Lesung::gelesen)
            << id;
    EXPECT_EQ(zeile(gut).text("text_hash"), Analysearbeit::textHash(text(1)));
    EXPECT_EQ(zeile(schlecht).text("fehler"), QStringLiteral("Lesen nicht möglich"));
}

namespace {

// A tool of the system, passing by the fakes.
QString systemWerkzeug(const QString& name)
{
    for (const QString& ordner : Werkzeuge::suchorte()) {
        const QFileInfo info(ordner + QLatin1Char('/') + name);
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return {};
}

} // namespace

// The real tools on files they cannot open, in a run with its classification:
// each cause has its own note, and the document is ready for review with it
// (no confidence, its file name as the proposal, no text), never classified
// as if it were blank. A blank page opens and holds no text: classification
// gives it "Einordnung nicht möglich".
TEST_F(TextLesen, UnlesbareDateienNennenIhrenGrund)
{
    for (const QString& name : Werkzeuge::namen())
        if (systemWerkzeug(name).isEmpty())
            GTEST_SKIP() << name.toStdString() << " missing";
    QProcess sprachen;
    sprachen.start(systemWerkzeug(QStringLiteral("tesseract")), {QStringLiteral("--list-langs")});
    sprachen.waitForFinished(30000);
    if (!(sprachen.readAllStandardOutput() + sprachen.readAllStandardError()).split('\n').contains("deu"))
        GTEST_SKIP() << "tesseract has no German data (deu)";
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo(setpriv).isExecutable())
        GTEST_SKIP() << "setpriv missing";
    // The real tools, for "gesperrt.pdf" as user nobody: mode bits do not
    // keep root from reading, and nobody cannot even reach the folder.
    for (const QString& name : Werkzeuge::namen()) {
        const QByteArray echt = testhilfe::FakeWerkzeuge::shell(systemWerkzeug(name));
        fake.skript(name, "case \"$*\" in *gesperrt.pdf*) exec " + testhilfe::FakeWerkzeuge::shell(setpriv)
                              + " --reuid=65534 --regid=65534 --clear-groups " + echt + " \"$@\";; esac\nexec "
                              + echt + " \"$@\"");
    }
    const QByteArray brief = testhilfe::textPdf({{"Sehr geehrte Damen und Herren,", "anbei die Rechnung."}});
    QByteArray muell("%PDF-1.4\n");
    for (int i = 0; i < 40; ++i)
        muell += QByteArray::number(i * 7919, 16) + QByteArrayLiteral("\x00\xFF obj << >> \x01");
    struct Fall {
        const char* name;
        QByteArray inhalt;
        QString notiz;
    };
    const Fall faelle[] = {
        {"leer.pdf", QByteArray(), T::dateiIstLeer},
        {"notiz.PDF", "Nur eine Notiz, kein PDF.\n", T::keinPdfOderBeschaedigt},
        {"abgeschnitten.pdf", brief.left(brief.size() / 2), T::keinPdfOderBeschaedigt},
        {"kaputt.pdf", muell, T::keinPdfOderBeschaedigt},
        {"geheim.pdf", testhilfe::kennwortPdf(), T::durchKennwortGeschuetzt},
        {"gesperrt.pdf", brief, T::keineLeseberechtigung},
        {"leere Seite.pdf", testhilfe::textPdf({{}}), QStringLiteral("Einordnung nicht möglich")},
    };
    QList<qint64> ids;
    for (const Fall& f : faelle) {
        const QString pfad = quelle + QLatin1Char('/') + QString::fromUtf8(f.name);
        ASSERT_TRUE(testhilfe::schreiben(pfad, f.inhalt));
        db->ausfuehren("INSERT INTO dokumente (pfad, dateiname) VALUES (?,?)", {pfad, QString::fromUtf8(f.name)});
        ids << db->abfragen("SELECT max(id) AS id FROM dokumente")[0].ganz("id");
    }
    // Already waiting for review with a proposal: it keeps it, with the note.
    testhilfe::schreiben(quelle + "/bereit.pdf", QByteArray());
    db->ausfuehren("INSERT INTO dokumente (pfad, dateiname, status, konfidenz, titel) VALUES (?,?,'bereit',0.8,'Alt')",
                   {quelle + "/bereit.pdf", QStringLiteral("bereit.pdf")});
    const qint64 bereit = db->abfragen("SELECT max(id) AS id FROM dokumente")[0].ganz("id");

    auto a = analyse(true);
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a, 60000));

    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(f.name);
        const auto z = zeile(ids[i]);
        EXPECT_EQ(z.text("fehler"), f.notiz);
        EXPECT_EQ(z.text("status"), QStringLiteral("bereit"));
        EXPECT_EQ(z.komma("konfidenz"), 0.0);
        EXPECT_EQ(z.text("vorschlag"), QString::fromUtf8(f.name));
        EXPECT_FALSE(z.text("zeit").isEmpty());
        EXPECT_EQ(z.text("text_hash"), QString());
        EXPECT_FALSE(z.felder.value("text_hash").istLeer());
        // Only the blank page was read, as an empty text.
        EXPECT_EQ(gespeichert(ids[i]), i == ids.size() - 1 ? std::optional(QString()) : std::nullopt);
    }
    const auto b = zeile(bereit);
    EXPECT_EQ(b.text("fehler"), T::dateiIstLeer);
    EXPECT_EQ(b.text("status"), QStringLiteral("bereit"));
    EXPECT_EQ(b.komma("konfidenz"), 0.8);
    EXPECT_EQ(b.text("titel"), QStringLiteral("Alt"));
    EXPECT_TRUE(b.felder.value("vorschlag").istLeer());
}

TEST_F(TextLesen, LeererTextGibtLeerenHashUndLeereSkizze)
{
    // With both tools present character recognition goes through and yields nothing. Without
    // pdftoppm the same document would get the failure note.
    fake.pdftoppm({});
    fake.tesseract();
    const qint64 id = dokument("leer.pdf", std::nullopt);
    auto a = analyse();
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    const auto z = zeile(id);
    EXPECT_EQ(z.text("text_hash"), QString());
    // The hash looks the same as after a failure. The missing note, the sketch "[]" instead of
    // NULL and the stored empty text row make the difference.
    EXPECT_FALSE(z.felder.value("text_hash").istLeer());
    EXPECT_EQ(z.ganz("hat_textebene"), 0);
    EXPECT_EQ(z.text("skizze"), QStringLiteral("[]"));
    EXPECT_TRUE(z.felder.value("fehler").istLeer());
    EXPECT_EQ(gespeichert(id), QString());
}

TEST_F(TextLesen, FortschrittNachDemErstenUndJedemFuenftenUndDemLetzten)
{
    for (int i = 1; i <= 12; ++i)
        dokument(QStringLiteral("d%1.pdf").arg(i, 2, 10, QLatin1Char('0')), text(i));
    auto a = analyse();
    // All four signals write into one list, so the comparison covers their order among each other
    // and also repeated emissions with an unchanged value.
    QStringList folge;
    QObject::connect(a.get(), &Analyse::stufeGeaendert, [&] { folge << "stufe=" + a->stufe(); });
    QObject::connect(a.get(), &Analyse::meldungGeaendert, [&] { folge << "meldung=" + a->meldung(); });
    QObject::connect(a.get(), &Analyse::anteilGeaendert, [&] { folge << "anteil=" + QString::number(a->anteil()); });
    // The remaining time depends on the machine, so only empty or not empty is recorded.
    QObject::connect(a.get(), &Analyse::restzeitGeaendert,
                     [&] { folge << (a->restzeit().isEmpty() ? "restzeit=" : "restzeit=…"); });
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    QStringList erwartet{"stufe=Text lesen"};
    // Steps of five counted from the first document: 1, 6, 11, and then the last one, 12. Document
    // 6, for example, gives the share 6/12 = 0.5.
    for (const int i : {1, 6, 11, 12})
        erwartet << "anteil=" + QString::number(i / 12.0) << QStringLiteral("meldung=%1 von 12 gelesen").arg(i)
                 << (i < 12 ? "restzeit=…" : "restzeit=");
    erwartet << "anteil=0" << "restzeit=" << QStringLiteral("stufe=Ähnliche Dokumente suchen")
             << QStringLiteral("meldung=0 textgleiche Dubletten, 0 ähnliche Paare");
    erwartet << "stufe=" << "meldung=Analyse abgeschlossen" << "anteil=0" << "restzeit=";
    EXPECT_EQ(folge, erwartet);
}

TEST_F(TextLesen, OhneZuLesendeDokumenteKeineSuche)
{
    const QString hash(64, QLatin1Char('a'));
    // Equal hashes would make these two a duplicate pair if a search ran, so the zero at the end
    // shows that none did.
    db->ausfuehren("INSERT INTO dokumente (pfad, text_hash, status) VALUES ('/a.pdf', ?, 'bereit'), ('/b.pdf', ?, 'bereit')",
                   {hash, hash});
    auto a = analyse();
    QStringList stufen;
    QObject::connect(a.get(), &Analyse::stufeGeaendert, [&] { stufen << a->stufe(); });
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(stufen, (QStringList{"Text lesen", ""}));
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente WHERE status='dublette'").size(), 0u);
}

// Read new documents that an earlier run did not search (it ended after the
// last read) are searched although nothing is left to read.
TEST_F(TextLesen, GeleseneDokumenteOhneSucheWerdenGesucht)
{
    const QString hash(64, QLatin1Char('a'));
    // Unlike the test above, no status is given, so both rows keep the column's default. That
    // difference alone brings the search on.
    db->ausfuehren("INSERT INTO dokumente (pfad, text_hash) VALUES ('/a.pdf', ?), ('/b.pdf', ?)", {hash, hash});
    auto a = analyse();
    QStringList stufen;
    QObject::connect(a.get(), &Analyse::stufeGeaendert, [&] { stufen << a->stufe(); });
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(stufen, (QStringList{"Text lesen", "Ähnliche Dokumente suchen", ""}));
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente WHERE status='dublette'").size(), 1u);
}

TEST_F(TextLesen, HaltWaehrendDesDrittenDokumentsUndDerNaechsteLaufSetztFort)
{
    QList<qint64> ids;
    for (int i = 1; i <= 10; ++i)
        ids << dokument(QStringLiteral("d%1.pdf").arg(i, 2, 10, QLatin1Char('0')), text(i <= 2 ? 1 : i));
    const QString dritte = quelle + "/d03.pdf";
    testhilfe::schreiben(dritte + ".warten", "");

    auto a = analyse();
    AnalyseTestZugang::lauf(*a).gleichzeitig = 1; // one document at a time
    a->allesStarten();
    ASSERT_TRUE(testhilfe::warten([&] { return QFile::exists(dritte + ".drin"); }));
    a->setAbbrechenGewuenscht(true);
    // The stop ends the tool reading document 3; that document stays unread,
    // without a failure note.
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    testhilfe::schreiben(dritte + ".weiter", "");

    EXPECT_EQ(a->meldung(), QStringLiteral("Angehalten"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(zeile(ids[i]).felder.value("text_hash").istLeer(), i >= 2) << i + 1;
        EXPECT_EQ(zeile(ids[i]).felder.value("fehler").istLeer(), true) << i + 1;
    }
    EXPECT_EQ(gespeichert(ids[2]), std::nullopt);
    // No search in a stopped run: the two equal texts are both still new.
    EXPECT_EQ(db->abfragen("SELECT id FROM dokumente WHERE status='dublette'").size(), 0u);

    QStringList meldungen;
    QObject::connect(a.get(), &Analyse::meldungGeaendert, [&] { meldungen << a->meldung(); });
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));
    EXPECT_EQ(fake.aufrufe("pdftotext").size(), 11);
    EXPECT_EQ(meldungen, (QStringList{"1 von 8 gelesen", "6 von 8 gelesen", "8 von 8 gelesen",
                                      "1 textgleiche Dublette, 0 ähnliche Paare", "Analyse abgeschlossen"}));
    const auto z = db->abfragen("SELECT id, dublette_von, aehnlichkeit FROM dokumente WHERE status='dublette'");
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].ganz("id"), ids[1]);
    EXPECT_EQ(z[0].ganz("dublette_von"), ids[0]);
    EXPECT_EQ(z[0].komma("aehnlichkeit"), 0.99);
}

// Three documents are read at a time. Each tool prints its text layer and
// then hangs: a stop ends all three, writes none of their partial output,
// and starts no further document.
TEST_F(TextLesen, HaltBeendetAlleLaufendenHilfsprogrammeOhneTeiltext)
{
    // The PDF is the fifth argument, after -l 2 -enc UTF-8. Renaming makes the pid file appear
    // with its content complete, and exec keeps the shell's process id for sleep, so the noted id
    // is that of the hanging process.
    fake.skript(QStringLiteral("pdftotext"),
                "if [ -f \"$5.txt\" ]; then cat \"$5.txt\"; fi\n"
                "echo $$ > \"$5.pid.neu\" && mv \"$5.pid.neu\" \"$5.pid\"\n"
                "exec sleep 120");
    QList<qint64> ids;
    for (int i = 1; i <= 6; ++i)
        ids << dokument(QStringLiteral("d%1.pdf").arg(i), text(i));
    auto a = analyse();
    AnalyseTestZugang::lauf(*a).gleichzeitig = 3;
    QStringList meldungen;
    QObject::connect(a.get(), &Analyse::meldungGeaendert, [&] { meldungen << a->meldung(); });
    a->allesStarten();
    QStringList pids;
    ASSERT_TRUE(testhilfe::warten([&] {
        // Each poll counts from scratch, otherwise the same ids would be added again and again.
        pids.clear();
        for (int i = 1; i <= 6; ++i) {
            const QByteArray pid = testhilfe::lesen(quelle + QStringLiteral("/d%1.pdf.pid").arg(i)).trimmed();
            if (!pid.isEmpty())
                pids << QString::fromLatin1(pid);
        }
        return pids.size() == 3;
    }));
    a->setAbbrechenGewuenscht(true);
    ASSERT_TRUE(testhilfe::laufEnde(*a, 15000)); // well within the grace period of each tool

    // Signal 0 delivers nothing and only asks whether the process exists. A result other than 0
    // means it is gone.
    for (const QString& pid : pids)
        EXPECT_NE(::kill(pid_t(pid.toLongLong()), 0), 0) << "tool " << pid.toStdString() << " still runs";
    EXPECT_EQ(fake.aufrufe("pdftotext").size(), 3);
    for (const qint64 id : ids) {
        const auto z = zeile(id);
        EXPECT_TRUE(z.felder.value("text_hash").istLeer()) << id;
        EXPECT_TRUE(z.felder.value("skizze").istLeer()) << id;
        EXPECT_TRUE(z.felder.value("fehler").istLeer()) << id;
        EXPECT_EQ(gespeichert(id), std::nullopt) << id;
    }
    // No document was finished, so no progress text comes before the stop.
    EXPECT_EQ(meldungen, QStringList{"Angehalten"});
}

// One document's tool fails while the others are read at the same time: it
// alone gets the failure note, the progress counts every finished document
// in order, and the search runs.
TEST_F(TextLesen, EinFehlschlagLaesstDieAnderenFertigLesen)
{
    QList<qint64> ids;
    for (int i = 1; i <= 7; ++i)
        ids << dokument(QStringLiteral("d%1.pdf").arg(i), i == 4 ? std::nullopt : std::optional(text(i == 7 ? 1 : i)));
    // Without a text layer document 4 needs pdftoppm, which is missing.
    auto a = analyse();
    AnalyseTestZugang::lauf(*a).gleichzeitig = 4;
    QStringList meldungen;
    QList<double> anteile;
    QObject::connect(a.get(), &Analyse::meldungGeaendert, [&] { meldungen << a->meldung(); });
    QObject::connect(a.get(), &Analyse::anteilGeaendert, [&] { anteile << a->anteil(); });
    a->allesStarten();
    ASSERT_TRUE(testhilfe::laufEnde(*a));

    for (int i = 0; i < 7; ++i) {
        const auto z = zeile(ids[i]);
        if (i == 3) {
            EXPECT_EQ(z.text("text_hash"), QString());
            EXPECT_EQ(z.text("fehler"), QStringLiteral("Lesen nicht möglich"));
        } else {
            EXPECT_EQ(z.text("text_hash"), Analysearbeit::textHash(text(i == 6 ? 1 : i + 1))) << i + 1;
            EXPECT_TRUE(z.felder.value("fehler").istLeer()) << i + 1;
        }
    }
    EXPECT_EQ(meldungen, (QStringList{"1 von 7 gelesen", "6 von 7 gelesen", "7 von 7 gelesen",
                                      "1 textgleiche Dublette, 0 ähnliche Paare", "Analyse abgeschlossen"}));
    EXPECT_EQ(anteile, (QList<double>{1 / 7.0, 6 / 7.0, 1.0, 0, 0}));
}
