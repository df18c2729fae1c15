// Movements killed at any point, and the recovery at the next opening:
// files, rows, protocol lines and intents end as after an uninterrupted
// movement, or as if it had never begun. The killed movement runs in a child
// process (this binary, one disabled test) that kills itself at the chosen
// point.
#include "archive/Absicht.h"
#include "archive/Dateien.h"
#include "archive/Dokument.h"
#include "archive/Protokoll.h"
#include "archive/Text.h"
#include "archive/Wiederanlauf.h"
#include "hilfe/Absichten.h"
#include "hilfe/Kind.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One document, a.pdf in the source folder, waiting for review; a session
// protocol file.
struct Fall {
    QString ordner;
    Profil profil;
    std::shared_ptr<Datenbank> db;
    QString protokoll;

    Fall(const QString& ordner, bool kopieren) : ordner(ordner)
    {
        profil.name = QStringLiteral("Test");
        profil.quelle = ordner + QStringLiteral("/Scans");
        profil.zielWurzel = ordner + QStringLiteral("/Archiv");
        profil.kopieren = kopieren;
        profil.zweige = {Zweig{QStringLiteral("Privat"),
                               {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Steuer")}}}}};
        db = Datenbank::oeffnen(ordner + QStringLiteral("/d.db"));
    }

    // Makes the document, its file and the protocol file.
    void anlegen()
    {
        const QString pfad = profil.quelle + QStringLiteral("/a.pdf");
        ASSERT_TRUE(testhilfe::schreiben(pfad, "PDF a, ganz"));
        ASSERT_EQ(db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status) "
                                                "VALUES (1,?,'a.pdf','','bereit')"),
                                 {pfad}),
                  0);
        const auto buch = Protokollbuch::anlegen(ordner + QStringLiteral("/Protokolle"), profil);
        ASSERT_TRUE(buch);
        protokoll = buch->datei();
    }

    QString quelle(const QString& name = QStringLiteral("a.pdf")) const { return profil.quelle + u'/' + name; }
    QString ziel() const
    {
        return profil.zielWurzel + QStringLiteral("/Privat/Jahresablage/2019/Steuer/2019-03-15 Finanzamt - Bescheid.pdf");
    }
};

enum class Tat { einsortieren, rueckgaengig, zurueckdrehen };

void tun(Tat tat, const Fall& f)
{
    Ablagewerk werk(f.db, f.profil, std::make_shared<Protokollbuch>(f.protokoll));
    switch (tat) {
    case Tat::einsortieren: {
        Dokument d = *werk.dokument(1);
        d.datum = QStringLiteral("2019-03-15");
        d.gegenueber = QStringLiteral("Finanzamt");
        d.titel = QStringLiteral("Bescheid");
        d.zweig = QStringLiteral("Privat");
        d.ablage = QStringLiteral("Jahresablage");
        d.rubrik = QStringLiteral("Steuer");
        d.jahr = QStringLiteral("2019");
        EXPECT_EQ(werk.uebernehmen(d), f.ziel());
        break;
    }
    case Tat::rueckgaengig:
        EXPECT_EQ(werk.rueckgaengig(), 1);
        break;
    case Tat::zurueckdrehen: {
        const auto bilanz = Protokollbuch::zurueckdrehen(
            f.protokoll, f.db, {}, Protokollbuch::Ordner{f.profil.quelle, f.profil.zielWurzel});
        EXPECT_EQ(bilanz.zurueckgedreht, 1);
        EXPECT_EQ(bilanz.fehlermeldungen, QStringList());
        break;
    }
    }
}

// Everything the movement touches, with the case's folder left out of the
// paths: rows, protocol rows (each with whether its line is in the protocol
// file), the protocol lines, every file of source and archive with its
// content, and the number of open intents.
QStringList stand(const Fall& f)
{
    const auto rel = [&f](QString pfad) { return pfad.replace(f.ordner, QStringLiteral("<fall>")); };
    QStringList s;
    for (const auto& z : f.db->abfragen(QStringLiteral("SELECT * FROM dokumente ORDER BY id")))
        s << QStringLiteral("dokument %1 %2 %3 %4")
                 .arg(z.ganz("id"))
                 .arg(z.text("status"), rel(z.text("pfad")), z.text("dateiname"));
    const QList<Protokollzeile> zeilen = Protokollbuch::lesen(f.protokoll);
    for (const auto& z : f.db->abfragen(QStringLiteral("SELECT * FROM protokoll ORDER BY id"))) {
        const bool mitZeile = std::any_of(zeilen.begin(), zeilen.end(), [&z](const Protokollzeile& l) {
            return l.zeit == z.text("zeit") && l.von == z.text("von_pfad") && l.nach == z.text("nach_pfad");
        });
        s << QStringLiteral("protokoll %1 %2 %3 -> %4 alt=%5 rueckgaengig=%6 kopiert=%7 zeile=%8")
                 .arg(z.ganz("dokument_id"))
                 .arg(z.text("aktion"), rel(z.text("von_pfad")), rel(z.text("nach_pfad")), z.text("alt_status"))
                 .arg(z.ganz("rueckgaengig"))
                 .arg(z.ganz("kopiert"))
                 .arg(mitZeile);
    }
    for (const Protokollzeile& l : zeilen)
        s << QStringLiteral("zeile %1 %2 %3 -> %4 alt=%5 kopiert=%6")
                 .arg(l.aktion)
                 .arg(l.dokument)
                 .arg(rel(l.von), rel(l.nach), l.altStatus)
                 .arg(l.kopiert);
    QStringList dateien;
    for (const QString& wurzel : {f.profil.quelle, f.profil.zielWurzel}) {
        QDirIterator it(wurzel, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString pfad = it.next();
            dateien << QStringLiteral("datei %1: %2").arg(rel(pfad), QString::fromUtf8(testhilfe::lesen(pfad)));
        }
    }
    dateien.sort();
    s << dateien;
    s << QStringLiteral("absichten %1")
             .arg(f.db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM absichten")).front().ganz("n"));
    return s;
}

// From now on every data sync of this process fails as a disk that cannot
// write would make it fail, and the next sync of a file or folder kills it.
// False when the system takes no such filter.
bool syncsScheitern()
{
#if defined(__x86_64__)
    constexpr unsigned architektur = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned architektur = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter regeln[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architektur, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog programm{static_cast<unsigned short>(std::size(regeln)), regeln};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &programm) == 0;
}

// At QUILLO_TEST_PUNKT the child dies; with QUILLO_TEST_SYNC its syncs
// fail from the protocol line on.
void haltBeobachter(Absicht::Haltepunkt punkt)
{
    static const int gesucht = qEnvironmentVariableIntValue("QUILLO_TEST_PUNKT");
    static const bool sync = qEnvironmentVariableIntValue("QUILLO_TEST_SYNC") == 1;
    if (static_cast<int>(punkt) == gesucht)
        std::raise(SIGKILL);
    if (sync && punkt == Absicht::Haltepunkt::nachZeile && !syncsScheitern()) {
        std::printf("KEIN FILTER\n");
        std::fflush(stdout);
        std::_Exit(3);
    }
}

} // namespace

// Runs only as the child of the test below.
TEST(Wiederanlauf, DISABLED_KindStirbtMittenInDerBewegung)
{
    Fall f(qEnvironmentVariable("QUILLO_TEST_ORDNER"), qEnvironmentVariableIntValue("QUILLO_TEST_KOPIEREN") == 1);
    f.protokoll = qEnvironmentVariable("QUILLO_TEST_PROTOKOLL");
    Absicht::fuerTestsHalt(haltBeobachter);
    tun(static_cast<Tat>(qEnvironmentVariableIntValue("QUILLO_TEST_TAT")), f);
    Absicht::fuerTestsHalt(nullptr);
}

namespace {

const struct {
    const char* was;
    Tat tat;
} kTaten[] = {{"filing", Tat::einsortieren}, {"undo", Tat::rueckgaengig}, {"rollback", Tat::zurueckdrehen}};

// The case made up to the action: an undo or a rollback finds the document
// filed.
void vorbereiten(Fall& f, Tat tat)
{
    f.anlegen();
    if (tat != Tat::einsortieren)
        tun(Tat::einsortieren, f);
}

// What the action leaves when nothing interrupts it.
QStringList ungestoert(Tat tat, bool kopieren)
{
    QTemporaryDir ganz;
    Fall g(ganz.path(), kopieren);
    vorbereiten(g, tat);
    tun(tat, g);
    return stand(g);
}

// The action in a child that dies at `punkt` (-1: at none), or whose syncs
// fail from the protocol line on (`sync`); waits for its end.
QByteArray imKind(const Fall& f, Tat tat, bool kopieren, int punkt, bool sync, QProcess::ExitStatus* ende = nullptr)
{
    QProcess kind;
    testhilfe::kindStarten(kind, "Wiederanlauf.DISABLED_KindStirbtMittenInDerBewegung",
                           {{"QUILLO_TEST_ORDNER", f.ordner},
                            {"QUILLO_TEST_PROTOKOLL", f.protokoll},
                            {"QUILLO_TEST_KOPIEREN", kopieren ? "1" : "0"},
                            {"QUILLO_TEST_TAT", QString::number(static_cast<int>(tat))},
                            {"QUILLO_TEST_PUNKT", QString::number(punkt)},
                            {"QUILLO_TEST_SYNC", sync ? "1" : "0"}});
    EXPECT_TRUE(kind.waitForFinished(60000));
    if (ende)
        *ende = kind.exitStatus();
    return kind.readAll();
}

} // namespace

TEST(Wiederanlauf, AbbruchAnJederStelleEndetGanzOderGarNicht)
{
    using P = Absicht::Haltepunkt;
    const struct {
        const char* wo;
        P punkt;
    } punkte[] = {{"before the file operation", P::vorDatei},
                  {"after the file operation", P::nachDatei},
                  {"after the protocol line", P::nachZeile},
                  {"after the rows", P::nachZeilen}};
    for (const auto& t : kTaten) {
        for (const bool kopieren : {false, true}) {
            const QStringList fertig = ungestoert(t.tat, kopieren);
            for (const auto& p : punkte) {
                SCOPED_TRACE(std::string(t.was) + (kopieren ? ", copy mode, " : ", move mode, ") + p.wo);
                QTemporaryDir dir;
                Fall f(dir.path(), kopieren);
                vorbereiten(f, t.tat);
                const QStringList vorher = stand(f);

                QProcess::ExitStatus ende = QProcess::NormalExit;
                const QByteArray aus = imKind(f, t.tat, kopieren, static_cast<int>(p.punkt), false, &ende);
                ASSERT_EQ(ende, QProcess::CrashExit) << aus.toStdString();

                const Wiederanlauf::Bericht bericht = Wiederanlauf::nachholen(*f.db);
                EXPECT_EQ(bericht.fehler, QString());
                EXPECT_EQ(bericht.nichtAusgefuehrt, p.punkt == P::vorDatei ? 1 : 0);
                EXPECT_EQ(bericht.nachgetragen, p.punkt == P::vorDatei || p.punkt == P::nachZeilen ? 0 : 1);
                EXPECT_EQ(bericht.entfernt + bericht.fehlt, 0);
                EXPECT_EQ(stand(f), p.punkt == P::vorDatei ? vorher : fertig);
                // A second opening finds nothing more to do.
                EXPECT_TRUE(Wiederanlauf::nachholen(*f.db).leer());
            }
        }
    }
}

// Rows whose commit the disk refused at its sync, and then the process dies
// (at the sync of a folder): what SQLite wrote of them may be found by the
// next opening, which then takes them as committed. So the file never went
// back meanwhile, and after recovery files, rows and protocol agree as
// after the whole movement.
TEST(Wiederanlauf, ZeilenOhneSyncKoennenNochGelten)
{
    for (const auto& t : kTaten) {
        for (const bool kopieren : {false, true}) {
            SCOPED_TRACE(std::string(t.was) + (kopieren ? ", copy mode" : ", move mode"));
            const QStringList fertig = ungestoert(t.tat, kopieren);
            QTemporaryDir dir;
            Fall f(dir.path(), kopieren);
            vorbereiten(f, t.tat);
            // The child alone has the database open, and the next opening
            // is the first again, as after a restart.
            f.db.reset();
            const QByteArray aus = imKind(f, t.tat, kopieren, -1, true);
            if (aus.contains("KEIN FILTER"))
                GTEST_SKIP() << "no system call filter here";

            f.db = Datenbank::oeffnen(f.ordner + QStringLiteral("/d.db"));
            EXPECT_EQ(Wiederanlauf::nachholen(*f.db).fehler, QString());
            EXPECT_EQ(stand(f), fertig) << aus.toStdString();
            EXPECT_TRUE(Wiederanlauf::nachholen(*f.db).leer());
        }
    }
}

// Rows a statement refused were never written: the file goes back at once,
// also while the database would refuse a further write to the intent.
TEST(Wiederanlauf, AbgelehnteZeilenNehmenDieDateiGleichZurueck)
{
    for (const Tat tat : {Tat::einsortieren, Tat::rueckgaengig}) {
        for (const bool kopieren : {false, true}) {
            SCOPED_TRACE(std::string(tat == Tat::einsortieren ? "filing" : "undo") +
                         (kopieren ? ", copy mode" : ", move mode"));
            QTemporaryDir dir;
            Fall f(dir.path(), kopieren);
            vorbereiten(f, tat);
            // A filing's protocol line, written before the rows, stays: a
            // rollback finds no file at its target and skips it.
            const auto ohneZeilen = [&f] {
                QStringList s = stand(f);
                s.removeIf([](const QString& z) { return z.startsWith(QStringLiteral("zeile ")); });
                return s;
            };
            const QStringList vorher = ohneZeilen();
            // The rows of the movement (a filing's protocol row, an undo's
            // document row) and the intent refuse.
            for (const char* wann : {tat == Tat::einsortieren ? "INSERT ON protokoll" : "UPDATE ON dokumente",
                                     "UPDATE ON absichten"})
                ASSERT_EQ(f.db->ausfuehren(QStringLiteral("CREATE TRIGGER \"nein %1\" BEFORE %1 "
                                                          "BEGIN SELECT RAISE(ABORT, 'nein'); END")
                                               .arg(QLatin1String(wann))),
                          0);
            EXPECT_THROW(tun(tat, f), Datenbank::Fehler);
            EXPECT_EQ(ohneZeilen(), vorher);
        }
    }
}

// What the recovery makes of each thing it can find on disk.
TEST(Wiederanlauf, LageAufDerPlatte)
{
    using A = Absicht::Art;
    // A killed copy's hidden beginning beside the target: none, or one of a
    // process that has ended, or that has ended and is not yet reaped by its
    // parent (a zombie).
    enum class Teil { keiner, beendet, unbeerdigt };
    const struct {
        const char* was;
        A art;
        const char* amZiel; // content at the target, none: nothing there
        bool original;      // the file still at its origin
        bool lebt;          // the intent's process still runs
        Teil teil;
        bool fremd;         // another document's row names the target
        qint64 nachgetragen, nichtAusgefuehrt, entfernt, fehlt;
        const char* status;
        bool zielBleibt;
    } faelle[] = {
        {"a whole copy", A::kopieren, "PDF a, ganz", true, false, Teil::keiner, false, 1, 0, 0, 0, "erledigt", true},
        {"a copy cut short", A::kopieren, "PDF a", true, false, Teil::keiner, false, 0, 0, 1, 0, "bereit", false},
        {"another file at the copy's place", A::kopieren, "fremd", true, false, Teil::keiner, false, 0, 1, 0, 0, "bereit", true},
        {"a copy whose original went", A::kopieren, "PDF a, ganz", false, false, Teil::keiner, false, 1, 0, 0, 1, "fehlt", true},
        {"a move across file systems before the original went", A::verschieben, "PDF a, ganz", true, false,
         Teil::keiner, false, 0, 0, 1, 0, "bereit", false},
        {"a finished move", A::verschieben, "PDF a, ganz", false, false, Teil::keiner, false, 1, 0, 0, 0, "erledigt", true},
        {"a file at neither place", A::verschieben, nullptr, false, false, Teil::keiner, false, 0, 0, 0, 1, "fehlt", false},
        {"a move of a process that still runs", A::verschieben, "PDF a, ganz", false, true,
         Teil::keiner, false, 0, 0, 0, 0, "bereit", true},
        {"a copy killed under its hidden name", A::kopieren, nullptr, true, false, Teil::beendet, false, 0, 1, 1, 0, "bereit", false},
        {"a copy killed under its hidden name, its process not yet reaped", A::kopieren, nullptr, true, false,
         Teil::unbeerdigt, false, 0, 1, 1, 0, "bereit", false},
        {"the same bytes at the target, filed there by another document", A::verschieben, "PDF a, ganz", true, false,
         Teil::keiner, true, 0, 1, 0, 0, "bereit", true},
    };
    // The id of a process that has ended.
    const pid_t beendet = ::fork();
    ASSERT_GE(beendet, 0);
    if (beendet == 0)
        ::_exit(0);
    ::waitpid(beendet, nullptr, 0);
    // One that has ended and is left unreaped until the end of the test.
    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0)
        ::_exit(0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
    const std::unique_ptr<void, std::function<void(void*)>> beerdigen(
        &info, [zombie](void*) { ::waitpid(zombie, nullptr, 0); });
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        QTemporaryDir dir;
        Fall f(dir.path(), fall.art == A::kopieren);
        f.anlegen();
        // The protocol file ends in a line a power cut cut short.
        Dateien::anhaengen(f.protokoll, "{\"art\":\"bewe");
        const QString ziel = f.profil.zielWurzel + QStringLiteral("/Eingang/a.pdf");
        if (fall.amZiel) {
            ASSERT_TRUE(testhilfe::schreiben(ziel, fall.amZiel));
        }
        if (!fall.original) {
            ASSERT_TRUE(QFile::remove(f.quelle()));
        }
        const QString teil = f.profil.zielWurzel + QStringLiteral("/Eingang/.quillo-%1-0.teil")
                                                       .arg(fall.teil == Teil::unbeerdigt ? zombie : beendet);
        if (fall.teil != Teil::keiner) {
            ASSERT_TRUE(testhilfe::schreiben(teil, "PDF"));
        }
        if (fall.fremd) {
            ASSERT_EQ(f.db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) "
                                                      "VALUES (2, ?, 'a.pdf', 'erledigt')"),
                                       {Text::nfc(ziel)}),
                      0);
        }

        Absicht a = testhilfe::einsortieren(1, f.quelle(), ziel);
        a.art = fall.art;
        a.protokolldatei = f.protokoll;
        // In copy mode the row keeps its path.
        if (fall.art == A::kopieren)
            a.neuPfad.reset();
        if (fall.lebt)
            ASSERT_EQ(a.festhalten(*f.db), 0);
        else
            testhilfe::verwaisteAbsicht(*f.db, a);

        const Wiederanlauf::Bericht b = Wiederanlauf::nachholen(*f.db);
        EXPECT_EQ(b.fehler, QString());
        EXPECT_EQ(b.nachgetragen, fall.nachgetragen);
        EXPECT_EQ(b.nichtAusgefuehrt, fall.nichtAusgefuehrt);
        EXPECT_EQ(b.entfernt, fall.entfernt);
        EXPECT_EQ(b.fehlt, fall.fehlt);
        const Dokument d = *Ablagewerk(f.db).dokument(1);
        EXPECT_EQ(d.status, QString::fromLatin1(fall.status));
        EXPECT_EQ(d.pfad, fall.art == A::verschieben && fall.nachgetragen ? ziel : f.quelle());
        EXPECT_EQ(QFileInfo::exists(ziel), fall.zielBleibt);
        if (fall.amZiel && fall.zielBleibt) {
            EXPECT_EQ(testhilfe::lesen(ziel), QByteArray(fall.amZiel));
        }
        EXPECT_EQ(QFileInfo::exists(f.quelle()), fall.original);
        EXPECT_FALSE(QFileInfo::exists(teil));
        // A finished movement has its protocol row and its line, once.
        const auto zeilen = f.db->abfragen(QStringLiteral("SELECT * FROM protokoll"));
        ASSERT_EQ(qint64(zeilen.size()), fall.nachgetragen);
        const QList<Protokollzeile> linien = Protokollbuch::lesen(f.protokoll);
        ASSERT_EQ(linien.size(), fall.nachgetragen);
        if (fall.nachgetragen) {
            EXPECT_EQ(linien.front(), a.zeile());
            EXPECT_EQ(zeilen.front().text("zeit"), a.zeit);
            EXPECT_EQ(zeilen.front().ganz("kopiert"), fall.art == A::kopieren ? 1 : 0);
        }
        EXPECT_EQ(f.db->abfragen(QStringLiteral("SELECT COUNT(*) n FROM absichten")).front().ganz("n"),
                  fall.lebt ? 1 : 0);
    }
}

// When the intent cannot be committed, nothing moves: only the intents'
// table refuses here, so a file moved before its intent would be filed.
TEST(Wiederanlauf, OhneFestgehalteneAbsichtBewegtSichNichts)
{
    const QString abgelehnt = QStringLiteral("Die Datenbank lässt sich nicht schreiben (") + Datenbank::grund(19) +
                              QStringLiteral("); die Datei blieb, wo sie war");
    const auto sperren = [](Datenbank& db) {
        ASSERT_EQ(db.ausfuehren(QStringLiteral("CREATE TRIGGER voll BEFORE INSERT ON absichten "
                                               "BEGIN SELECT RAISE(ABORT, 'voll'); END")),
                  0);
    };
    for (const bool kopieren : {false, true}) {
        SCOPED_TRACE(kopieren ? "copy mode" : "move mode");
        // Filing and setting aside.
        {
            QTemporaryDir dir;
            Fall f(dir.path(), kopieren);
            f.anlegen();
            sperren(*f.db);
            const QStringList vorher = stand(f);
            EXPECT_EQ(testhilfe::fehlerVon([&] { tun(Tat::einsortieren, f); }), abgelehnt);
            if (!kopieren) {
                EXPECT_EQ(testhilfe::fehlerVon([&] { Ablagewerk(f.db, f.profil).aussortieren(1); }), abgelehnt);
            }
            EXPECT_EQ(stand(f), vorher);
        }
        // Undo and rollback of a filing.
        {
            QTemporaryDir dir;
            Fall f(dir.path(), kopieren);
            f.anlegen();
            tun(Tat::einsortieren, f);
            sperren(*f.db);
            const QStringList vorher = stand(f);
            EXPECT_EQ(testhilfe::fehlerVon([&] { Ablagewerk(f.db, f.profil).rueckgaengig(); }), abgelehnt);
            const auto bilanz = Protokollbuch::zurueckdrehen(f.protokoll, f.db);
            EXPECT_EQ(bilanz.zurueckgedreht, 0);
            EXPECT_EQ(bilanz.fehlermeldungen,
                      QStringList{QStringLiteral("2019-03-15 Finanzamt - Bescheid.pdf: ") + abgelehnt});
            EXPECT_EQ(stand(f), vorher);
        }
    }
}

// What the recovery cannot do is said, and its intent stays for the next
// opening, which then finishes it as if nothing had stood in the way: the
// rows refused (nothing of the recovery is written), a copy beside its
// original that cannot be removed (its folder read-only, also for root). A
// protocol file that is gone is said too, and the rows are written without
// its line.
TEST(Wiederanlauf, WasNichtGehtBleibtFuerDasNaechsteOeffnen)
{
    using A = Absicht::Art;
    const auto offen = [](Datenbank& db) {
        return db.abfragen(QStringLiteral("SELECT COUNT(*) n FROM absichten")).front().ganz("n");
    };
    // The rows refused: an interrupted filing whose file reached its target.
    {
        QTemporaryDir dir;
        Fall f(dir.path(), false);
        f.anlegen();
        ASSERT_TRUE(QDir().mkpath(Dateien::ordnerVon(f.ziel())));
        ASSERT_TRUE(QFile::rename(f.quelle(), f.ziel()));
        Absicht a = testhilfe::einsortieren(1, f.quelle(), f.ziel());
        a.protokolldatei = f.protokoll;
        testhilfe::verwaisteAbsicht(*f.db, a);
        ASSERT_EQ(f.db->ausfuehren(QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE ON dokumente "
                                                  "BEGIN SELECT RAISE(ABORT, 'nein'); END")),
                  0);
        const Wiederanlauf::Bericht b = Wiederanlauf::nachholen(*f.db);
        EXPECT_EQ(b.fehler, Datenbank::nichtGeschrieben(19));
        EXPECT_EQ(b.nachgetragen + b.nichtAusgefuehrt + b.entfernt + b.fehlt, 0);
        EXPECT_EQ(Wiederanlauf::meldung(b, false),
                  QStringLiteral("Nach einem Abbruch ließ sich nicht alles aufräumen: ") +
                      Datenbank::nichtGeschrieben(19));
        EXPECT_EQ(offen(*f.db), 1);
        EXPECT_TRUE(f.db->abfragen(QStringLiteral("SELECT * FROM protokoll")).empty());
        EXPECT_EQ(Ablagewerk(f.db).dokument(1)->pfad, f.quelle());

        ASSERT_EQ(f.db->ausfuehren(QStringLiteral("DROP TRIGGER nein")), 0);
        const Wiederanlauf::Bericht danach = Wiederanlauf::nachholen(*f.db);
        EXPECT_EQ(danach.fehler, QString());
        EXPECT_EQ(danach.nachgetragen, 1);
        EXPECT_EQ(offen(*f.db), 0);
        const Dokument d = *Ablagewerk(f.db).dokument(1);
        EXPECT_EQ(d.status, QStringLiteral("erledigt"));
        EXPECT_EQ(d.pfad, f.ziel());
        EXPECT_EQ(f.db->abfragen(QStringLiteral("SELECT * FROM protokoll")).size(), 1u);
        // The line the refused attempt had appended is not written twice.
        EXPECT_EQ(Protokollbuch::lesen(f.protokoll), QList<Protokollzeile>{a.zeile()});
    }
    // The session's protocol file is gone: the rows are written.
    {
        QTemporaryDir dir;
        Fall f(dir.path(), true);
        f.anlegen();
        const QString ziel = f.profil.zielWurzel + QStringLiteral("/Eingang/a.pdf");
        ASSERT_TRUE(testhilfe::schreiben(ziel, testhilfe::lesen(f.quelle())));
        Absicht a = testhilfe::einsortieren(1, f.quelle(), ziel);
        a.art = A::kopieren;
        a.neuPfad.reset();
        a.protokolldatei = f.protokoll;
        testhilfe::verwaisteAbsicht(*f.db, a);
        ASSERT_TRUE(QFile::remove(f.protokoll));
        const Wiederanlauf::Bericht b = Wiederanlauf::nachholen(*f.db);
        EXPECT_TRUE(b.fehler.startsWith(QStringLiteral("Das Protokoll lässt sich nicht schreiben: "))) << b.fehler.toStdString();
        EXPECT_EQ(b.nachgetragen, 1);
        EXPECT_EQ(Wiederanlauf::meldung(b, false),
                  QStringLiteral("Nach einem Abbruch aufgeräumt. Nachgetragene Bewegungen: 1, nicht ausgeführte: 0, "
                                 "entfernte überzählige Kopien: 0, fehlende Dokumente: 0. Nach einem Abbruch ließ "
                                 "sich nicht alles aufräumen: ") +
                      b.fehler);
        EXPECT_EQ(offen(*f.db), 0);
        EXPECT_EQ(Ablagewerk(f.db).dokument(1)->status, QStringLiteral("erledigt"));
        EXPECT_EQ(f.db->abfragen(QStringLiteral("SELECT * FROM protokoll")).size(), 1u);
        // The append never makes the file.
        EXPECT_FALSE(QFileInfo::exists(f.protokoll));
    }
    // A copy beside its original that cannot be removed.
    {
        QTemporaryDir dir;
        Fall f(dir.path(), false);
        f.anlegen();
        const QString ziel = f.profil.zielWurzel + QStringLiteral("/Eingang/a.pdf");
        ASSERT_TRUE(testhilfe::schreiben(ziel, testhilfe::lesen(f.quelle())));
        testhilfe::verwaisteAbsicht(*f.db, testhilfe::einsortieren(1, f.quelle(), ziel));
        Wiederanlauf::Bericht b;
        QString grund;
        if (!testhilfe::imEigenenNamensraum(
                [&] {
                    ASSERT_TRUE(testhilfe::nurLesbarEinhaengen(Dateien::ordnerVon(ziel)));
                    b = Wiederanlauf::nachholen(*f.db);
                },
                &grund, 30))
            GTEST_SKIP() << "no mount namespace: " << grund.toStdString();
        EXPECT_EQ(b.fehler, QStringLiteral("Datei lässt sich nicht entfernen: ") + ziel + QStringLiteral(" (") +
                                qt_error_string(EROFS) + QLatin1Char(')'));
        EXPECT_EQ(b.entfernt, 0);
        EXPECT_EQ(offen(*f.db), 1);
        EXPECT_TRUE(QFileInfo::exists(ziel));

        const Wiederanlauf::Bericht danach = Wiederanlauf::nachholen(*f.db);
        EXPECT_EQ(danach.fehler, QString());
        EXPECT_EQ(danach.entfernt, 1);
        EXPECT_EQ(offen(*f.db), 0);
        EXPECT_FALSE(QFileInfo::exists(ziel));
        EXPECT_EQ(testhilfe::lesen(f.quelle()), QByteArray("PDF a, ganz"));
        const Dokument d = *Ablagewerk(f.db).dokument(1);
        EXPECT_EQ(d.status, QStringLiteral("bereit"));
        EXPECT_EQ(d.pfad, f.quelle());
    }
}
