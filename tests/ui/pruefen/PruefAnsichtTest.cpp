/*
 * Drives the review tab the way a user would, with keys, clicks and drags sent to real widgets,
 * and checks the outcome in the widgets, in the draft behind the form, and in the database rows
 * and files. A test typically saves a profile, writes rows for waiting documents, activates the
 * profile in a Zustand and builds the view on it. That Zustand is the shared link: it knows the
 * current document, and view, preview and test all work through it. The view catches up through
 * queued refreshes, so an action has to be followed by laufen(), which taste() already calls,
 * before widgets are read. Documents get ascending ids, and the expected order of documents
 * follows from them.
 */
#include "ui/pruefen/PruefAnsicht.h"
#include "ui/pruefen/PruefVorschau.h"

#include "hilfe/Bilder.h"
#include "hilfe/PdfFixtures.h"
#include "hilfe/Sprachwahl.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "ui/basis/Bausteine.h"
#include "ui/pruefen/PDFAnsicht.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

namespace {

using testhilfe::gelesenerText;

// Shared setup and input helpers. The static ones work only on their arguments; pruefprofil() and
// vorschlaege() also use what the base fixture provides for profiles and databases.
class PruefAnsichtTest : public testhilfe::ZustandFixture {
protected:
    // The fixture's profile with a second filing kind (without years) and
    // the default templates "{datum} {gegenueber} - {titel}" and
    // "{zweig}/{ablage}/{jahr}/{rubrik}".
    Profil pruefprofil()
    {
        // The base profile brings the branch "Privat" with the kind "Jahresablage" and its
        // category "Steuer"; the proposals below are filed there.
        Profil p = profil(QStringLiteral("P"));
        // Appended last on purpose for the tests: "Jahresablage" stays at index 0 and "Stammdaten"
        // gets index 1, which activated(1) and a single Down key rely on.
        p.zweige[0].ablagen.append(Ablageart{QStringLiteral("Stammdaten"), false, {QStringLiteral("Verträge")}});
        // The second branch shares the kind name "Jahresablage" but has no "Stammdaten". Switching
        // to it with "Stammdaten" chosen gives the case of a kind without a match.
        p.zweige.append(Zweig{QStringLiteral("Firma"),
                              {Ablageart{QStringLiteral("Jahresablage"), true, {QStringLiteral("Lohn")}}}});
        // Stored as well as returned. A test that changes its copy later has to save it again or
        // hand it to setAktiv(), otherwise the change stays local.
        Profilspeicher::sichern({p});
        return p;
    }
    // A waiting document with a complete proposal; `spalten` overrides columns.
    static void vorschlag(const std::shared_ptr<Datenbank>& db, const Profil& p, qint64 id, const QString& name,
                          const QString& spalten = QString())
    {
        // Must come first, because the UPDATE below needs the row. The counterpart "Finanzamt" and
        // the status "bereit" that tests expect are not set here but come with this row, as does
        // the file in the source folder.
        scan(db, p, id, name);
        // With these values the view shows "Sicherheit 57 Prozent", the target
        // "Privat/Jahresablage/2019/Steuer/" and the name "2019-03-15 Finanzamt - Bescheid.pdf".
        db->ausfuehren(QStringLiteral("UPDATE dokumente SET datum='2019-03-15', titel='Bescheid', zweig='Privat', "
                                      "ablage='Jahresablage', rubrik='Steuer', jahr='2019', hat_textebene=1, "
                                      "konfidenz=0.57 WHERE id=?"),
                       {id});
        // A second UPDATE, so that the overrides win over the defaults above. The text becomes
        // part of the statement: string values bring their own single quotes and may not contain
        // one, and only the id is bound.
        if (!spalten.isEmpty())
            db->ausfuehren(QStringLiteral("UPDATE dokumente SET ") + spalten + QStringLiteral(" WHERE id=?"), {id});
    }
    // Waiting documents d1.pdf to dn.pdf with ids 1 to n.
    void vorschlaege(const Profil& p, qint64 n)
    {
        const auto db = dbVon(p);
        for (qint64 id = 1; id <= n; ++id)
            vorschlag(db, p, id, QStringLiteral("d%1.pdf").arg(id));
    }
    // Runs the queued refreshes.
    static void laufen()
    {
        // Several rounds, so that work posted while one round runs gets its turn as well. No round
        // waits for time to pass; for work in the background a test needs a condition to wait on,
        // as with warten() further down.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Finds a descendant by object name and type; a widget of that name but of another class
    // counts as missing.
    template <class W>
    static W* kind(const QWidget& w, const char* name)
    {
        // The check is an EXPECT because gtest's ASSERT can only leave functions that return void.
        // A missing child is thus reported with its name before the caller goes on with the null
        // pointer.
        W* k = w.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(k, nullptr) << name;
        return k;
    }
    // Asks whether the child would be seen if `w` were, so it also answers for views that a test
    // never shows.
    static bool sichtbar(const QWidget& w, const char* name) { return kind<QWidget>(w, name)->isVisibleTo(&w); }
    // The view in a shown, active window, so that its keys work.
    static void zeigen(QWidget& w)
    {
        // Width matters to the tests too: names are dragged over in one straight line, which needs
        // them to fit on a single line.
        w.resize(620, 900);
        w.show();
        QApplication::setActiveWindow(&w);
        // Focus and hasFocus() depend on an active window. The ASSERT leaves only this helper, not
        // the test that called it, so the test runs on after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        laufen();
    }
    // A key as the user types it: to the focused widget, else to the window.
    static void taste(QWidget& fenster, Qt::Key k, const QString& text = QString())
    {
        // The target is looked up anew for each key, since the key before may have moved the
        // focus, opened a list or closed one.
        QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : &fenster;
        QTest::sendKeyEvent(QTest::Click, ziel, k, text, Qt::NoModifier);
        laufen();
    }
    // Reads the text whether or not the empty state is showing, so the tests check its visibility
    // separately before they compare.
    static QString leertext(const PruefAnsicht& a) { return a.findChild<Leerflaeche*>(QStringLiteral("leer"))->textfeld()->text(); }
};

// Covers the three wordings of the empty state: nothing left to read, one document (singular) and
// several (plural). No row is ready for review in any case, so there is neither a form nor a
// draft.
TEST_F(PruefAnsichtTest, LeerzustandNachZaehlung)
{
    const Profil p = pruefprofil();
    const struct {
        int neu;
        QString text;
    } faelle[] = {{0, QStringLiteral("Alles einsortiert.")},
                  {1, QStringLiteral("Der Durchgang läuft noch. 1 Dokument wartet darauf, gelesen zu werden.")},
                  {5, QStringLiteral("Der Durchgang läuft noch. 5 Dokumente warten darauf, gelesen zu werden.")}};
    // Runs on across the cases although the rows are deleted each time, so no id is used twice:
    // the cases take 1, then 2 and 3, then 4 to 9.
    qint64 id = 1;
    for (const auto& f : faelle) {
        {
            // The block gives up this handle before the state is set up, so the state starts from
            // the finished rows.
            const auto db = dbVon(p);
            db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
            for (int i = 0; i < f.neu; ++i)
                zeile(db, id++, "neu");
            // A filed document in every case proves that it is not counted: with one new row there
            // are two rows, and the text still says 1.
            zeile(db, id++, "erledigt");
        }
        Zustand z;
        z.setAktiv(p);
        PruefAnsicht a(z);
        zeigen(a);
        EXPECT_TRUE(sichtbar(a, "leer"));
        EXPECT_FALSE(sichtbar(a, "inhalt"));
        EXPECT_EQ(leertext(a), f.text);
        EXPECT_FALSE(a.entwurf());
        // No keys in the empty state.
        ::testing::internal::CaptureStderr();
        // QTest prints a warning when no widget accepts a key. That is the expected result here,
        // so the output is captured and dropped; what counts is that no notice appears in the
        // state.
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Z, Qt::Key_Right})
            taste(a, k);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(z.hinweis(), QString());
        testhilfe::bildSichern(&a, QStringLiteral("pruefen-leer-%1").arg(f.neu));
    }
}

// Two documents mark the extremes: one that meets the condition of every hint, and one whose data
// looks similar but must give none. Text, emphasis, button and vertical order are checked by the
// hint's number.
TEST_F(PruefAnsichtTest, HinweiseNachBedingungUndReihenfolge)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        // Already filed, so it is not among the waiting ones and the first document is 2. Its row
        // still supplies the file name for the partner hint.
        vorschlag(db, p, 1, QStringLiteral("partner.pdf"), QStringLiteral("status='erledigt'"));
        // Every hint at once: note, no text layer, partner, old place, no counterpart, learned, checked.
        vorschlag(db, p, 2, QStringLiteral("alles.pdf"),
                  QStringLiteral("fehler='Durch ein Kennwort geschützt', hat_textebene=0, aehnlich_zu=1, aehnlichkeit=0.876, "
                                 "ort_quelle='umsortierung', alt_ordner='Privat/Jahresablage/2017/Steuer', "
                                 "gegenueber='', gelernt_von='Finanzamt', zweitmeinung=1"));
        // An unknown partner, an old place outside the structure: neither hint.
        vorschlag(db, p, 3, QStringLiteral("nichts.pdf"),
                  QStringLiteral("aehnlich_zu=99, ort_quelle='umsortierung', alt_ordner='Sonstiges/Kram'"));
    }
    Zustand z;
    z.setAktiv(p);
    // Jumps to the first waiting document before the view exists, so the view has to pick up the
    // current document when it is built.
    z.weiter(QStringLiteral("erste"));
    ASSERT_EQ(aktuelleId(z), 2);
    PruefAnsicht a(z);
    // The percentage is cut, not rounded: 0.876 gives 87. The old place in the hint is put
    // together from branch, kind and category without the year, while "bisherOrdner" shows the
    // stored folder with its 2017.
    const QStringList texte{
        QStringLiteral("Kein Text erkannt. Bitte von Hand ausfüllen. Grund: Durch ein Kennwort geschützt"),
        QStringLiteral("Per Texterkennung gelesen. Schreibweisen bitte prüfen."),
        QStringLiteral("Sehr ähnlich zu partner.pdf, 87 Prozent Übereinstimmung."),
        QStringLiteral("Vorschlag weicht vom heutigen Ort ab. Bisher: Privat/Jahresablage/Steuer"),
        QStringLiteral("Kein Gegenüber gefunden. Im Dokument stand nur dein eigener Name, die andere Seite ließ sich "
                       "nicht bestimmen."),
        QStringLiteral("Vorschlag stammt aus deiner eigenen Korrektur bei diesem Gegenüber. Änderst du ihn hier, lernt "
                       "das Programm um."),
        QStringLiteral("Vom großen Modell nachgeprüft."),
    };
    // Runs parallel to `texte`: entry i belongs to the widget "hinweis" plus i + 1, so a new hint
    // has to be added to both arrays and to the loop's bound.
    const bool betont[] = {true, false, true, false, true, true, false};
    // In this order, one below the other.
    int oben = -1;
    // Positions are only meaningful once the layout has run, so the view is shown and the events
    // processed before y() is read.
    a.resize(600, 1600);
    a.show();
    laufen();
    for (int i = 0; i < 7; ++i) {
        auto* h = a.findChild<Hinweisblock*>(QStringLiteral("hinweis%1").arg(i + 1));
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->isVisibleTo(&a)) << i;
        EXPECT_EQ(h->textfeld()->text(), texte[i]);
        EXPECT_EQ(h->betont(), betont[i]) << i;
        // Only the partner hint (hinweis3) and the old place hint (hinweis4) carry a button; later
        // tests click exactly these two.
        EXPECT_EQ(h->aktion() != nullptr, i == 2 || i == 3) << i;
        EXPECT_GT(h->y(), oben);
        oben = h->y();
    }
    EXPECT_EQ(kind<QLabel>(a, "sicherheit")->text(), QStringLiteral("Sicherheit 57 Prozent"));
    EXPECT_EQ(kind<Kopiertext>(a, "bisherName")->text(), QStringLiteral("alles.pdf"));
    EXPECT_EQ(kind<Umbruchtext>(a, "bisherOrdner")->text(), QStringLiteral("Privat/Jahresablage/2017/Steuer"));
    testhilfe::bildSichern(&a, QStringLiteral("pruefen-alle-hinweise"));

    // Moves to document 3 in the same view. The hints set for document 2 have to disappear again,
    // not merely stay away in a fresh view.
    z.weiter(QStringLiteral("weiter"));
    laufen();
    ASSERT_EQ(aktuelleId(z), 3);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(a.findChild<Hinweisblock*>(QStringLiteral("hinweis%1").arg(i + 1))->isVisibleTo(&a)) << i;
    // The old folder is shown even where it does not fit the structure and so gives no hint.
    EXPECT_EQ(kind<Umbruchtext>(a, "bisherOrdner")->text(), QStringLiteral("Sonstiges/Kram"));
}

// The note's cause is a word of the program: one stored in German shows in
// the interface language; one stored in another language, and a note the
// program does not write, stand as stored.
TEST_F(PruefAnsichtTest, GrundDesHinweisesInDerSprache)
{
    // Lives until the end of the test, around both switches of the language below.
    const testhilfe::Sprachwahl wahl;
    // Each row holds the stored note and the text expected per language. The second note has a
    // number inside, so translating it means carrying "0.5" over into the English sentence. In the
    // last two rows all columns agree: these notes pass through unchanged.
    const struct {
        QString notiz, deutsch, englisch;
    } faelle[] = {
        {QStringLiteral("Einordnung nicht möglich"), QStringLiteral("Einordnung nicht möglich"),
         QStringLiteral("Could not be classified")},
        {QStringLiteral("Einordnung nicht möglich: keine Antwort des Modells innerhalb von 0.5 Sekunden"),
         QStringLiteral("Einordnung nicht möglich: keine Antwort des Modells innerhalb von 0.5 Sekunden"),
         QStringLiteral("Could not be classified: no answer from the model within 0.5 seconds")},
        {QStringLiteral("Lesen nicht möglich"), QStringLiteral("Lesen nicht möglich"), QStringLiteral("Cannot be read")},
        {QStringLiteral("Datei ist leer"), QStringLiteral("Datei ist leer"), QStringLiteral("File is empty")},
        // Written while the interface was English.
        {QStringLiteral("Protected by a password"), QStringLiteral("Protected by a password"),
         QStringLiteral("Protected by a password")},
        {QStringLiteral("Seite 3 fehlt"), QStringLiteral("Seite 3 fehlt"), QStringLiteral("Seite 3 fehlt")},
    };
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        qint64 id = 0;
        for (const auto& f : faelle) {
            ++id;
            // Ids 1 to 6 follow the order of the table, so paging below meets the cases in the
            // same order.
            vorschlag(db, p, id, QStringLiteral("d%1.pdf").arg(id), QStringLiteral("fehler='%1'").arg(f.notiz));
        }
    }
    for (const char* sprache : {"de", "en"}) {
        SCOPED_TRACE(sprache);
        // Chosen before the state and the view are built, so that all their texts arise in this
        // language.
        Sprache::gewaehlteKennung(QString::fromLatin1(sprache));
        // Comparing with a std::string compares the characters; two const char* would compare
        // addresses.
        const bool englisch = sprache == std::string("en");
        Zustand z;
        z.setAktiv(p);
        z.weiter(QStringLiteral("erste"));
        PruefAnsicht a(z);
        laufen();
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.notiz.toStdString());
            auto* h = kind<Hinweisblock>(a, "hinweis1");
            ASSERT_TRUE(h->isVisibleTo(&a));
            // The sentence and the cause are translated separately and then joined. For "Datei ist
            // leer" the English result ends in "Reason: File is empty".
            EXPECT_EQ(h->textfeld()->text(),
                      (englisch ? QStringLiteral("No text recognised. Please fill in by hand. Reason: ")
                                : QStringLiteral("Kein Text erkannt. Bitte von Hand ausfüllen. Grund: ")) +
                          (englisch ? f.englisch : f.deutsch));
            // After the sixth case this pages on once more, which does no harm because the loop is
            // over.
            z.weiter(QStringLiteral("weiter"));
            laufen();
        }
    }
}

// The draft is tied to the stored record: it lasts as long as the same record with the same values
// is published, and is replaced as a whole as soon as one value differs.
TEST_F(PruefAnsichtTest, EntwurfUeberstehtAuffrischenUndBlaetternAufDasselbe)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 1);
    PruefAnsicht a(z);
    zeigen(a);
    auto* gegenueber = kind<QLineEdit>(a, "gegenueber");
    gegenueber->setFocus();
    // The field holds "Finanzamt"; End puts the cursor behind it, so the typed text is appended
    // and not inserted elsewhere.
    QTest::keyClick(gegenueber, Qt::Key_End);
    QTest::keyClicks(gegenueber, QStringLiteral(" Musterstadt"));
    laufen();
    const QString getippt = QStringLiteral("Finanzamt Musterstadt");
    // The text for a document that has no old folder stored.
    EXPECT_EQ(kind<Umbruchtext>(a, "bisherOrdner")->text(), QStringLiteral("im Herkunftsordner"));
    ASSERT_EQ(a.entwurf()->gegenueber, getippt);
    // The name follows the keystroke; the hints and "Bisher" stay with the stored document.
    EXPECT_EQ(kind<Kopiertext>(a, "neuerName")->text(), QStringLiteral("2019-03-15 Finanzamt Musterstadt - Bescheid.pdf"));
    EXPECT_EQ(kind<Umbruchtext>(a, "zielpfad")->text(), QStringLiteral("Privat/Jahresablage/2019/Steuer/"));

    // Both file names are selected by dragging over them and copied.
    for (const char* name : {"bisherName", "neuerName"}) {
        // The drag runs along half the height from edge to edge, which takes in the whole name
        // while it stands on one line. Ctrl+C is then sent to the widget itself, and the clipboard
        // must hold exactly its text.
        auto* t = kind<Kopiertext>(a, name);
        QWidget* flaeche = t->viewport();
        const int mitte = flaeche->height() / 2;
        QTest::mousePress(flaeche, Qt::LeftButton, Qt::NoModifier, QPoint(1, mitte));
        QTest::mouseMove(flaeche, QPoint(flaeche->width() - 1, mitte));
        QTest::mouseRelease(flaeche, Qt::LeftButton, Qt::NoModifier, QPoint(flaeche->width() - 1, mitte));
        QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), t->text()) << name;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2019-03-15 Finanzamt Musterstadt - Bescheid.pdf"));
    // The mouse was pressed on the names in between. The field needs the focus again, because the
    // end of the test checks that it keeps it.
    gegenueber->setFocus();

    // The refresh publishes the same record; paging wraps onto it.
    z.aktualisieren();
    laufen();
    z.weiter(QStringLiteral("weiter"));
    laufen();
    z.weiter(QStringLiteral("zurueck"));
    laufen();
    EXPECT_EQ(a.entwurf()->gegenueber, getippt);
    EXPECT_EQ(gegenueber->text(), getippt);

    // Another value of the record replaces the copy; being the same document, the field keeps the focus.
    dbVon(p)->ausfuehren(QStringLiteral("UPDATE dokumente SET titel='Mahnung' WHERE id=1"));
    z.weiter(QStringLiteral("weiter"));
    laufen();
    EXPECT_EQ(a.entwurf()->gegenueber, QStringLiteral("Finanzamt"));
    EXPECT_EQ(kind<QLineEdit>(a, "titel")->text(), QStringLiteral("Mahnung"));
    EXPECT_TRUE(gegenueber->hasFocus());
}

// Z, D and U and the arrows are commands of the tab, but ordinary input while a text field has the
// focus. Return is a command in both cases.
TEST_F(PruefAnsichtTest, TastenBleibenImFeldUndEingabeLegtAb)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        // An empty counterpart makes hinweis5 appear and lets the field start empty, so its final
        // text consists of the typed characters alone.
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"), QStringLiteral("gegenueber=''"));
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 1);
    PruefAnsicht a(z);
    zeigen(a);
    ASSERT_TRUE(sichtbar(a, "hinweis5"));
    // No field takes the focus by itself.
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);

    auto* feld = kind<QLineEdit>(a, "gegenueber");
    QTest::mouseClick(feld, Qt::LeftButton);
    ASSERT_TRUE(feld->hasFocus());
    // The word is made of the command letters. Qt's key codes for letters equal the capital's
    // character code, hence toUpper(), while the text keeps the case as typed. A QByteArray ends
    // before the terminating zero; looping over a plain literal would send that as a key too.
    for (const char c : QByteArrayLiteral("Zudd"))
        taste(a, Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), QString(QChar::fromLatin1(c)));
    // Traced: the cursor stands at 4 behind "Zudd", goes to 3, 2 and back to 3, and the "u" goes
    // in there. That gives "Zudud" with the cursor at 4; had the arrows paged, the text and the
    // current document would differ.
    taste(a, Qt::Key_Left);
    taste(a, Qt::Key_Left);
    taste(a, Qt::Key_Right);
    taste(a, Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(feld->text(), QStringLiteral("Zudud"));
    EXPECT_EQ(feld->cursorPosition(), 4);
    EXPECT_EQ(aktuelleId(z), 1);
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("bereit"));
    // The hint about the missing counterpart stays until another document comes.
    EXPECT_TRUE(sichtbar(a, "hinweis5"));

    // Files with the draft, not with the stored row: the typed counterpart ends up in the row, in
    // the file name and in the path. The file is moved, so the source no longer exists.
    taste(a, Qt::Key_Return);
    EXPECT_EQ(aktuelleId(z), 2);
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt"));
    const QString ziel = p.zielWurzel + QStringLiteral("/Privat/Jahresablage/2019/Steuer/2019-03-15 Zudud - Bescheid.pdf");
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT pfad wert FROM dokumente WHERE id=1")), ziel);
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT gegenueber wert FROM dokumente WHERE id=1")),
              QStringLiteral("Zudud"));
    EXPECT_TRUE(QFile::exists(ziel));
    EXPECT_FALSE(QFile::exists(p.quelle + QStringLiteral("/eins.pdf")));
    // The focus left the form with the new document: the letters act again.
    EXPECT_FALSE(feld->hasFocus());
    taste(a, Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(status(z.db(), 2), QStringLiteral("zurueckgestellt"));
}

// Applies the same rule to every kind of control in the form, then shows the two ways of getting
// the focus out of it again: Escape and a click on the preview.
TEST_F(PruefAnsichtTest, SteuerungMitFokusBehaeltBuchstabenUndPfeile)
{
    const Profil p = pruefprofil();
    // Seven are needed: 1 is accepted at the start, 2 to 5 from the four controls, 6 is deferred,
    // and 7 is on screen when the undo comes.
    vorschlaege(p, 7);
    Zustand z;
    z.setAktiv(p);
    // Declared after the state, so the window and the views in it are destroyed before the state
    // they refer to.
    QWidget fenster;
    auto* zeile = new QHBoxLayout(&fenster);
    auto* a = new PruefAnsicht(z, &fenster);
    auto* v = new PruefVorschau(z, &fenster);
    zeile->addWidget(a);
    zeile->addWidget(v);
    // Every kind of control: the form's text field and choice, and a
    // number field and a check box put into the form.
    auto* form = kind<QWidget>(*a, "formular");
    // These two are put in from outside, so the view has no knowledge of them by name; the rule
    // has to hold for whatever has the focus in the form.
    auto* zahl = new QSpinBox(form);
    auto* haken = new QCheckBox(QStringLiteral("x"), form);
    form->layout()->addWidget(zahl);
    form->layout()->addWidget(haken);
    zeigen(fenster);
    // Something to undo: 1 accepted from the tab itself.
    taste(fenster, Qt::Key_Return);
    ASSERT_EQ(aktuelleId(z), 2);

    const struct {
        const char* name;
        QWidget* steuerung;
    } steuerungen[] = {{"Textfeld", kind<QLineEdit>(*a, "gegenueber")},
                       {"Auswahl", kind<QComboBox>(*a, "zweig")},
                       {"Zahlfeld", zahl},
                       {"Haken", haken}};
    const struct {
        Qt::Key taste;
        const char* text;
    } tasten[] = {{Qt::Key_Z, "z"}, {Qt::Key_D, "d"}, {Qt::Key_U, "u"}, {Qt::Key_Left, ""}, {Qt::Key_Right, ""}};
    // Four controls times five keys. After each key, document 2 must be current and waiting and
    // document 1 still filed: that rules out paging, deferring, setting aside and undoing.
    for (const auto& s : steuerungen)
        for (const auto& t : tasten) {
            // Set before every key, so each combination starts from the same place whatever the
            // key before did.
            s.steuerung->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(s.steuerung->hasFocus()) << s.name;
            taste(fenster, t.taste, QString::fromLatin1(t.text));
            EXPECT_EQ(aktuelleId(z), 2) << s.name << " " << t.text;
            EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt")) << s.name << " " << t.text;
            EXPECT_EQ(status(z.db(), 2), QStringLiteral("bereit")) << s.name << " " << t.text;
        }
    // The letters typed into the text field are in it.
    EXPECT_EQ(kind<QLineEdit>(*a, "gegenueber")->text().size(), QStringLiteral("Finanzamtzdu").size());
    EXPECT_EQ(a->entwurf()->gegenueber.size(), QStringLiteral("Finanzamtzdu").size());

    // Return accepts from every control; the next document takes the focus off the form.
    qint64 erwartet = 2;
    for (const auto& s : steuerungen) {
        s.steuerung->setFocus(Qt::OtherFocusReason);
        // `erwartet` names the document on screen. The status is checked with the old value, then
        // the increment gives the next one: 2 to 3 in the first round, 5 to 6 in the last. The two
        // checks cannot change places.
        taste(fenster, Qt::Key_Return);
        EXPECT_EQ(status(z.db(), erwartet), QStringLiteral("erledigt")) << s.name;
        EXPECT_EQ(aktuelleId(z), ++erwartet) << s.name;
        EXPECT_FALSE(s.steuerung->hasFocus()) << s.name;
    }
    ASSERT_EQ(aktuelleId(z), 6);

    // Escape in a control gives the focus back to the tab: "z" defers again.
    auto* zweig = kind<QComboBox>(*a, "zweig");
    QTest::mouseClick(zweig, Qt::LeftButton);
    laufen();
    // Whether the click leaves a list open is left to the platform and its style, so the first
    // Escape is sent only if one is there. The next one, further down, is meant for the closed
    // choice.
    if (QApplication::activePopupWidget())
        taste(fenster, Qt::Key_Escape); // closes the list, the choice keeps the focus
    ASSERT_TRUE(zweig->hasFocus());
    taste(fenster, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(status(z.db(), 6), QStringLiteral("bereit"));
    taste(fenster, Qt::Key_Escape);
    // The focus lands on the tab itself, not just anywhere outside the form; from there the
    // letters act as commands.
    EXPECT_TRUE(a->hasFocus());
    taste(fenster, Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(status(z.db(), 6), QStringLiteral("zurueckgestellt"));
    ASSERT_EQ(aktuelleId(z), 7);

    // A click on the document's half does the same.
    auto* titel = kind<QLineEdit>(*a, "titel");
    QTest::mouseClick(titel, Qt::LeftButton);
    ASSERT_TRUE(titel->hasFocus());
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(v->width() / 2, v->height() / 2));
    laufen();
    EXPECT_FALSE(titel->hasFocus());
    // Takes back the acceptance of document 5. Document 6 was deferred later, but that step is not
    // the one undone here.
    taste(fenster, Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(aktuelleId(z), 5);
    EXPECT_EQ(status(z.db(), 5), QStringLiteral("bereit"));
}

// Return in an open list chooses its entry and closes the list; only the
// next Return accepts, with the chosen value. The profile choice in the
// window's header is such a list too.
TEST_F(PruefAnsichtTest, EingabeInOffenerListeWaehltNur)
{
    const Profil p = pruefprofil();
    vorschlaege(p, 2);
    Zustand z;
    z.setAktiv(p);
    QWidget fenster;
    auto* zeile = new QVBoxLayout(&fenster);
    // Not connected to anything; it stands outside the tab but in the same window, so Return in
    // its list must not reach the tab as a command.
    auto* profile = new QComboBox(&fenster);
    profile->addItems({QStringLiteral("P"), QStringLiteral("Q")});
    zeile->addWidget(profile);
    auto* a = new PruefAnsicht(z, &fenster);
    zeile->addWidget(a);
    zeigen(fenster);
    ASSERT_EQ(aktuelleId(z), 1);
    // The list of `auswahl` opened, the next entry chosen with `eingabe`.
    const auto waehlen = [&](QComboBox* auswahl, Qt::Key eingabe) {
        auswahl->setFocus();
        auswahl->showPopup();
        laufen();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        taste(fenster, Qt::Key_Down);
        taste(fenster, eingabe);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    };

    auto* ablage = kind<QComboBox>(*a, "ablage");
    // Moves from "Jahresablage" to "Stammdaten". The choice is already in the draft and the target
    // path, which has lost its year, while the document is still waiting.
    waehlen(ablage, Qt::Key_Return);
    EXPECT_EQ(aktuelleId(z), 1);
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("bereit"));
    EXPECT_EQ(a->entwurf()->ablage, QStringLiteral("Stammdaten"));
    EXPECT_EQ(kind<Umbruchtext>(*a, "zielpfad")->text(), QStringLiteral("Privat/Stammdaten/Verträge/"));
    ASSERT_TRUE(ablage->hasFocus());

    // The list is closed now and the choice has the focus, so the same key accepts.
    taste(fenster, Qt::Key_Return);
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt"));
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT ablage wert FROM dokumente WHERE id=1")),
              QStringLiteral("Stammdaten"));
    ASSERT_EQ(aktuelleId(z), 2);

    // The keypad's Enter must behave the same way in a list, here in the one outside the tab.
    waehlen(profile, Qt::Key_Enter);
    EXPECT_EQ(profile->currentIndex(), 1);
    EXPECT_EQ(status(z.db(), 2), QStringLiteral("bereit"));
}

// A scroll position belongs to the document on screen: a new document resets it, a refresh of the
// same one does not.
TEST_F(PruefAnsichtTest, JedesDokumentBeginntOben)
{
    const Profil p = pruefprofil();
    // Long enough to need several lines in the narrow view. Document 2 stands between two short
    // ones, so the name's height has to grow and then shrink again.
    const QString lang = QStringLiteral("Steuerberatungsgesellschaft Mustermann Schulze Weber & Partner mit einem langen Namen");
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"), QStringLiteral("gegenueber='%1', titel='%1'").arg(lang));
        vorschlag(db, p, 3, QStringLiteral("drei.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    // Deliberately too small for the form. Without a scroll range the value would be 0 anyway and
    // the checks below would prove nothing, hence the ASSERT on the maximum.
    a.resize(420, 360);
    a.show();
    laufen();
    auto* rollen = kind<QScrollArea>(a, "inhalt")->verticalScrollBar();
    ASSERT_GT(rollen->maximum(), 0);
    // Paging, deferring and setting aside: every next document starts at the top.
    const std::function<void()> schritte[] = {[&] { z.weiter(QStringLiteral("weiter")); },
                                             [&] { z.zuruecklegen(); },
                                             [&] { z.aussortieren(); }};
    for (const auto& schritt : schritte) {
        rollen->setValue(rollen->maximum());
        const qint64 vorher = aktuelleId(z);
        schritt();
        laufen();
        ASSERT_NE(aktuelleId(z), vorher);
        EXPECT_EQ(rollen->value(), 0) << vorher;
        // The new name is as tall as its own text, after a longer one too.
        auto* name = kind<Kopiertext>(a, "neuerName");
        // A height left over from a longer name would differ from what this text needs at its
        // width.
        EXPECT_EQ(name->height(), name->heightForWidth(name->width())) << vorher;
        if (aktuelleId(z) == 2)
            for (const char* name : {"gegenueber", "titel"}) {
                auto* feld = kind<QLineEdit>(a, name);
                EXPECT_EQ(feld->text(), lang);
                // QLineEdit::setText() puts the cursor at the end, which would scroll a long text
                // to its last part; the cursor at 0 shows that it was moved to the front.
                EXPECT_EQ(feld->cursorPosition(), 0) << name; // the beginning is in view
            }
    }
    // The same document refreshed keeps the place on the page.
    rollen->setValue(rollen->maximum() / 2);
    z.aktualisieren();
    laufen();
    EXPECT_EQ(rollen->value(), rollen->maximum() / 2);
}

// Goes through accepting, correcting, paging, setting aside and undoing without the mouse, with
// the focus moving only as the keys move it.
TEST_F(PruefAnsichtTest, DreiDokumenteNurMitDerTastatur)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"));
        vorschlag(db, p, 3, QStringLiteral("drei.pdf"));
        vorschlag(db, p, 4, QStringLiteral("vier.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);

    // 1: accepted as proposed, with the keypad's Enter.
    QTest::sendKeyEvent(QTest::Click, &a, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    laufen();
    ASSERT_EQ(aktuelleId(z), 2);
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("erledigt"));

    // 2: Tab to the title field, type, Return.
    for (int i = 0; i < 40 && !(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == u"titel"); ++i)
        taste(a, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("titel"));
    // Tab selects the whole text of a line edit, so typing at once would replace "Bescheid". End
    // drops the selection and sets the cursor behind it.
    taste(a, Qt::Key_End);
    for (const QChar c : QStringLiteral(" 2018"))
        taste(a, Qt::Key(c.unicode()), QString(c));
    taste(a, Qt::Key_Return);
    ASSERT_EQ(aktuelleId(z), 3);
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT titel wert FROM dokumente WHERE id=2")),
              QStringLiteral("Bescheid 2018"));

    // 3: paged past and back, then set aside as a duplicate; then undone.
    taste(a, Qt::Key_Right);
    EXPECT_EQ(aktuelleId(z), 4);
    taste(a, Qt::Key_Left);
    EXPECT_EQ(aktuelleId(z), 3);
    taste(a, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(status(z.db(), 3), QStringLiteral("aussortiert"));
    EXPECT_EQ(aktuelleId(z), 4);
    // Undo does more than restore the status: it also brings document 3 back on screen in place of
    // 4.
    taste(a, Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(aktuelleId(z), 3);
    EXPECT_EQ(status(z.db(), 3), QStringLiteral("bereit"));
}

// Checks how the choices depend on one another: the branch decides the kinds, the kind decides the
// categories and whether a year is asked for, and the target path follows from the draft.
TEST_F(PruefAnsichtTest, FormularRegelnUndAuswahlen)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    auto* zweig = kind<QComboBox>(a, "zweig");
    auto* ablage = kind<QComboBox>(a, "ablage");
    auto* rubrik = kind<QComboBox>(a, "rubrik");
    auto eintraege = [](QComboBox* c) {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t.append(c->itemText(i));
        return t;
    };
    EXPECT_EQ(eintraege(zweig), (QStringList{QStringLiteral("Privat"), QStringLiteral("Firma")}));
    // "prüfen" is no kind of the profile: the view adds it behind the real ones, just as it puts
    // "ohne Rubrik" in front of the categories.
    EXPECT_EQ(eintraege(ablage), (QStringList{QStringLiteral("Jahresablage"), QStringLiteral("Stammdaten"), QStringLiteral("prüfen")}));
    EXPECT_EQ(eintraege(rubrik), (QStringList{QStringLiteral("ohne Rubrik"), QStringLiteral("Steuer")}));
    EXPECT_TRUE(sichtbar(a, "jahrFeld"));
    EXPECT_EQ(kind<QWidget>(a, "jahrFeld")->width(), 80);

    // A kind without years: its first category, the year field goes, the year stays.
    ablage->activated(1);
    laufen();
    EXPECT_EQ(a.entwurf()->rubrik, QStringLiteral("Verträge"));
    EXPECT_EQ(rubrik->currentText(), QStringLiteral("Verträge"));
    EXPECT_FALSE(sichtbar(a, "jahrFeld"));
    // The draft keeps the year although the path for this kind leaves it out.
    EXPECT_EQ(a.entwurf()->jahr, QStringLiteral("2019"));
    EXPECT_EQ(kind<Umbruchtext>(a, "zielpfad")->text(), QStringLiteral("Privat/Stammdaten/Verträge/"));

    // Another branch without that kind: nothing matches, the category empties.
    zweig->activated(1);
    laufen();
    // The draft keeps the kind's name even though "Firma" does not have it; index -1 shows in the
    // choice that no entry fits.
    EXPECT_EQ(a.entwurf()->ablage, QStringLiteral("Stammdaten"));
    EXPECT_EQ(ablage->currentIndex(), -1);
    EXPECT_EQ(eintraege(ablage), (QStringList{QStringLiteral("Jahresablage"), QStringLiteral("prüfen")}));
    EXPECT_EQ(a.entwurf()->rubrik, QString());

    // The date typed fills the year once four characters are there.
    auto* datum = kind<QLineEdit>(a, "datum");
    datum->clear();
    datum->setFocus();
    // Stops at an unfinished date on purpose: the year is taken from the first four characters and
    // does not wait for a valid date.
    QTest::keyClicks(datum, QStringLiteral("2021-0"));
    laufen();
    EXPECT_EQ(a.entwurf()->jahr, QStringLiteral("2021"));
    // The catch-all entry empties kind and category.
    ablage->activated(1);
    laufen();
    EXPECT_EQ(a.entwurf()->ablage, QString());
    EXPECT_EQ(a.entwurf()->rubrik, QString());
    EXPECT_EQ(kind<Umbruchtext>(a, "zielpfad")->text(), QStringLiteral("Firma/prüfen/"));
}

// The button in the old place hint splits the stored folder into branch, kind, year and category
// and puts them into the draft.
TEST_F(PruefAnsichtTest, AltenOrtBehalten)
{
    Profil p = pruefprofil();
    // A category other than the proposed "Steuer", so that taking over the old place visibly
    // changes the choice. The profile is saved again to include it.
    p.zweige[0].ablagen[0].rubriken.append(QStringLiteral("Bank"));
    Profilspeicher::sichern({p});
    const struct {
        const char* ordner;
        QString jahr, rubrik, ablage;
    } faelle[] = {{"Privat/Jahresablage/2017/Bank", QStringLiteral("2017"), QStringLiteral("Bank"), QStringLiteral("Jahresablage")},
                  {"Privat/Stammdaten/Verträge", QStringLiteral("2019"), QStringLiteral("Verträge"), QStringLiteral("Stammdaten")}};
    qint64 id = 1;
    for (const auto& f : faelle) {
        {
            const auto db = dbVon(p);
            db->ausfuehren(QStringLiteral("DELETE FROM dokumente"));
            vorschlag(db, p, id, QStringLiteral("x%1.pdf").arg(id),
                      QStringLiteral("ort_quelle='umsortierung', alt_ordner='%1'").arg(QString::fromUtf8(f.ordner)));
            ++id;
        }
        Zustand z;
        z.setAktiv(p);
        PruefAnsicht a(z);
        zeigen(a);
        auto* h = a.findChild<Hinweisblock*>(QStringLiteral("hinweis4"));
        ASSERT_TRUE(h->isVisibleTo(&a));
        h->aktion()->click();
        laufen();
        EXPECT_EQ(a.entwurf()->zweig, QStringLiteral("Privat"));
        EXPECT_EQ(a.entwurf()->ablage, f.ablage);
        EXPECT_EQ(a.entwurf()->rubrik, f.rubrik);
        EXPECT_EQ(a.entwurf()->jahr, f.jahr);
        EXPECT_EQ(kind<QComboBox>(a, "rubrik")->currentText(), f.rubrik);
        // The hint compares the old place with the stored proposal, not with the draft, so it
        // stays after the click.
        EXPECT_TRUE(h->isVisibleTo(&a));
    }
}

// The comparison is a switch in the state, not in either view: the hint's button and the preview's
// button both turn it, and both views follow.
TEST_F(PruefAnsichtTest, PartnerUmschaltenUndVorschau)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("partner.pdf"), QStringLiteral("status='erledigt'"));
        // Picked for its rounding: 0.29 times 100 is slightly below 29 in floating point, so
        // simply cutting it would show 28. The 0.999 below is the opposite case: it must show 99,
        // not 100.
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"), QStringLiteral("aehnlich_zu=1, aehnlichkeit=0.29"));
        vorschlag(db, p, 3, QStringLiteral("drei.pdf"), QStringLiteral("aehnlich_zu=1, aehnlichkeit=0.999"));
    }
    Zustand z;
    z.setAktiv(p);
    ASSERT_EQ(aktuelleId(z), 2);
    PruefAnsicht a(z);
    // Built on the same state as the tab; neither is shown, which is why visibility is asked
    // relative to the view.
    PruefVorschau v(z);
    laufen();
    auto* h = a.findChild<Hinweisblock*>(QStringLiteral("hinweis3"));
    EXPECT_EQ(h->textfeld()->text(), QStringLiteral("Sehr ähnlich zu partner.pdf, 29 Prozent Übereinstimmung."));
    EXPECT_EQ(h->aktion()->text(), QStringLiteral("Beide vergleichen"));
    EXPECT_EQ(PruefVorschau::dateiFuer(z), z.aktuelles()->pfad);
    EXPECT_FALSE(kind<QWidget>(v, "banner")->isVisibleTo(&v));

    // While comparing, the preview shows the partner's file with a banner, its "seiten" are
    // hidden, and the same button now leads back.
    h->aktion()->click();
    laufen();
    EXPECT_TRUE(z.partnerZeigen());
    EXPECT_EQ(h->aktion()->text(), QStringLiteral("Zurück zum Dokument"));
    EXPECT_EQ(PruefVorschau::dateiFuer(z), p.quelle + QStringLiteral("/partner.pdf"));
    EXPECT_EQ(v.pdfAnsicht()->datei(), p.quelle + QStringLiteral("/partner.pdf"));
    EXPECT_TRUE(kind<QWidget>(v, "banner")->isVisibleTo(&v));
    EXPECT_FALSE(kind<QWidget>(v, "seiten")->isVisibleTo(&v));

    // Paging ends the comparison.
    z.weiter(QStringLiteral("weiter"));
    laufen();
    EXPECT_FALSE(z.partnerZeigen());
    EXPECT_EQ(h->aktion()->text(), QStringLiteral("Beide vergleichen"));
    // The replacement turns this into "Sicherheit 57 Prozent": document 3 has the same confidence
    // as 2.
    EXPECT_EQ(kind<QLabel>(a, "sicherheit")->text(), QStringLiteral("Sicherheit 0 Prozent").replace(u'0', QStringLiteral("57")));
    EXPECT_EQ(h->textfeld()->text(), QStringLiteral("Sehr ähnlich zu partner.pdf, 99 Prozent Übereinstimmung."));

    // "Zurück" in the preview switches the comparison off again.
    h->aktion()->click();
    laufen();
    ASSERT_TRUE(z.partnerZeigen());
    // The way out from the other view: the preview returns to the file of the current document.
    kind<QPushButton>(v, "zurueck")->click();
    laufen();
    EXPECT_FALSE(z.partnerZeigen());
    EXPECT_EQ(v.pdfAnsicht()->datei(), z.aktuelles()->pfad);
}

// When filing fails, the document stays current with its draft and focus, and the state's notice
// appears in the tab.
TEST_F(PruefAnsichtTest, FehlendeDateiBeimUebernehmenBehaeltDieEingaben)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"));
    }
    // Removed before the view is built, while the row still says the document is waiting; the
    // failure therefore only comes to light on accepting.
    ASSERT_TRUE(QFile::remove(p.quelle + QStringLiteral("/eins.pdf")));
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    EXPECT_FALSE(sichtbar(a, "notiz"));
    auto* titel = kind<QLineEdit>(a, "titel");
    QTest::mouseClick(titel, Qt::LeftButton);
    // The click puts the cursor somewhere in the text; End makes sure the "x" is appended.
    taste(a, Qt::Key_End);
    taste(a, Qt::Key_X, QStringLiteral("x"));
    taste(a, Qt::Key_Return);
    ASSERT_FALSE(z.hinweis().isEmpty());
    EXPECT_EQ(aktuelleId(z), 1);
    EXPECT_EQ(a.entwurf()->titel, QStringLiteral("Bescheidx"));
    EXPECT_EQ(titel->text(), QStringLiteral("Bescheidx"));
    EXPECT_TRUE(titel->hasFocus()); // the same document: typing goes on
    ASSERT_TRUE(sichtbar(a, "notiz"));
    auto* notiz = kind<Zustandszeile>(a, "notiz");
    // The tab repeats the state's notice word for word, so the text is compared with the state and
    // not with a fixed sentence.
    EXPECT_EQ(notiz->text(), z.hinweis());
    EXPECT_EQ(notiz->symbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
    testhilfe::bildSichern(&a, QStringLiteral("pruefen-fehler"));

    // The notice is about this document: it does not stay under the next one.
    taste(a, Qt::Key_Escape);
    taste(a, Qt::Key_Right);
    ASSERT_EQ(aktuelleId(z), 2);
    EXPECT_FALSE(sichtbar(a, "notiz"));
}

// Buttons and tooltips say what happens to the original, so they depend on the profile's
// `kopieren`.
TEST_F(PruefAnsichtTest, KopierenOderVerschiebenImWortlaut)
{
    Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    laufen();
    auto* annehmen = kind<QPushButton>(a, "uebernehmen");
    auto* dublette = kind<QPushButton>(a, "dublette");
    EXPECT_EQ(annehmen->text(), QStringLiteral("Übernehmen und weiter"));
    EXPECT_EQ(annehmen->toolTip(), QStringLiteral("Benennt um und verschiebt an den Zielort. Taste: Eingabe"));
    EXPECT_EQ(dublette->toolTip(), QStringLiteral("Verschiebt das Dokument in den Dublettenordner. Gelöscht wird nichts. Taste: D"));
    EXPECT_TRUE(annehmen->property("hervorgehoben").toBool());
    // The changed profile is activated again under the same view, which has to exchange its texts
    // without being rebuilt.
    p.kopieren = true;
    z.setAktiv(p);
    laufen();
    EXPECT_EQ(annehmen->text(), QStringLiteral("Übernehmen und kopieren"));
    EXPECT_EQ(annehmen->toolTip(), QStringLiteral("Legt eine Kopie am Zielort an. Das Original bleibt liegen. Taste: Eingabe"));
    EXPECT_EQ(dublette->toolTip(),
              QStringLiteral("Behandelt das Dokument als Doppelstück und kopiert es nicht mit. Taste: D"));
    // Enabled even with a single document and nothing to undo: the buttons do not follow what is
    // possible at the moment.
    for (const char* name : {"uebernehmen", "zurueckstellen", "dublette", "rueckgaengig", "vorheriges", "naechstes"})
        EXPECT_TRUE(kind<QWidget>(a, name)->isEnabled()) << name;
}

// Shows both directions of the change: from the form to the empty state, and back when an undo
// brings the document in again.
TEST_F(PruefAnsichtTest, LetztesDokumentUebernommenZeigtLeerzustand)
{
    const Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    taste(a, Qt::Key_Return);
    EXPECT_FALSE(z.aktuelles());
    EXPECT_TRUE(sichtbar(a, "leer"));
    EXPECT_FALSE(sichtbar(a, "inhalt"));
    EXPECT_EQ(leertext(a), QStringLiteral("Alles einsortiert."));
    // The empty state has no keys; undone otherwise, the document is back with its keys.
    taste(a, Qt::Key_U, QStringLiteral("u"));
    EXPECT_FALSE(z.aktuelles());
    z.rueckgaengig();
    laufen();
    ASSERT_EQ(aktuelleId(z), 1);
    EXPECT_TRUE(sichtbar(a, "inhalt"));
    taste(a, Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("zurueckgestellt"));
}

// Deferred documents form a second round that begins when no waiting one is left. Deferring in
// that round moves on but keeps the document in it; only accepting or setting aside takes it out.
TEST_F(PruefAnsichtTest, ZurueckgestellteKommenAmEndeWieder)
{
    const Profil p = pruefprofil();
    vorschlaege(p, 3);
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    taste(a, Qt::Key_Z, QStringLiteral("z"));
    taste(a, Qt::Key_Z, QStringLiteral("z"));
    ASSERT_EQ(aktuelleId(z), 3);
    // After the last waiting one, the deferred ones, lowest first; the arrows page among them.
    taste(a, Qt::Key_Return);
    EXPECT_EQ(aktuelleId(z), 1);
    EXPECT_TRUE(sichtbar(a, "inhalt"));
    EXPECT_FALSE(sichtbar(a, "leer"));
    EXPECT_EQ(kind<Kopiertext>(a, "bisherName")->text(), QStringLiteral("d1.pdf"));
    taste(a, Qt::Key_Right);
    EXPECT_EQ(aktuelleId(z), 2);
    taste(a, Qt::Key_Right);
    EXPECT_EQ(aktuelleId(z), 1);
    testhilfe::bildSichern(&a, QStringLiteral("pruefen-zurueckgestellt"));
    // Deferred again, the other one comes; both decided, the tab is empty.
    taste(a, Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(aktuelleId(z), 2);
    taste(a, Qt::Key_Return);
    EXPECT_EQ(aktuelleId(z), 1);
    taste(a, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(status(z.db(), 1), QStringLiteral("aussortiert"));
    EXPECT_TRUE(sichtbar(a, "leer"));
    EXPECT_EQ(leertext(a), QStringLiteral("Alles einsortiert."));
}

} // namespace

namespace {

// A rule that now holds back the document under review takes it off the
// screen: the next waiting one is shown, and Return files that one.
TEST_F(PruefAnsichtTest, ZurueckgehaltenesDokumentWeichtDemNaechsten)
{
    Profil p = pruefprofil();
    {
        const auto db = dbVon(p);
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"));
        // The old folder is what the exception "Privat" matches later. Documents 1 and 3 have
        // none, so exactly one is held back.
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"), QStringLiteral("alt_ordner='Privat'"));
        vorschlag(db, p, 3, QStringLiteral("drei.pdf"));
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    QTest::sendKeyEvent(QTest::Click, &a, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    laufen();
    ASSERT_EQ(aktuelleId(z), 2);
    EXPECT_EQ(kind<Kopiertext>(a, "bisherName")->text(), QStringLiteral("zwei.pdf"));

    // The exception arrives while document 2 is on screen. The changed profile has to be active
    // before the rules are applied.
    p.ausnahmen = {QStringLiteral("Privat")};
    z.setAktiv(p);
    z.ausnahmenAnwenden();
    // The rules are applied in the background, so the test waits for the end of the run; laufen()
    // alone would not be enough for that. It follows afterwards so that the view can catch up.
    ASSERT_TRUE(warten([&] { return !z.ausnahmenLaufen(); }));
    laufen();
    EXPECT_EQ(z.ausgenommen(), 1);
    EXPECT_EQ(aktuelleId(z), 3);
    EXPECT_EQ(kind<Kopiertext>(a, "bisherName")->text(), QStringLiteral("drei.pdf"));

    QTest::sendKeyEvent(QTest::Click, &a, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    laufen();
    EXPECT_EQ(status(z.db(), 3), QStringLiteral("erledigt"));
    // Being held back is not a status: the row still says "bereit", yet the document is no longer
    // offered.
    EXPECT_EQ(status(z.db(), 2), QStringLiteral("bereit"));
    EXPECT_FALSE(z.aktuelles()); // the held-back one does not come back
}

// The new name is the one filing gives: numbered where another document's
// row or a file already holds it in its folder, with a hint saying so;
// looking at it creates no folder, it follows the form and the files that
// appear, and the accepted file gets exactly the name shown.
TEST_F(PruefAnsichtTest, NeuerNameMitDerNummerDesAblegens)
{
    const Profil p = pruefprofil();
    const QString ordner = p.zielWurzel + QStringLiteral("/Privat/Jahresablage/2019/Steuer/");
    const QString mahnung = QStringLiteral("2019-03-15 Finanzamt - Mahnung");
    const QString bescheid = QStringLiteral("2019-03-15 Finanzamt - Bescheid");
    {
        const auto db = dbVon(p);
        // With this title the proposed name is the one row 9 already holds, while document 2 keeps
        // the free name with "Bescheid".
        vorschlag(db, p, 1, QStringLiteral("eins.pdf"), QStringLiteral("titel='Mahnung'"));
        vorschlag(db, p, 2, QStringLiteral("zwei.pdf"));
        // A filed document whose file is gone still holds its name.
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (9,?,?,'erledigt')"),
                       {ordner + mahnung + QStringLiteral(".pdf"), mahnung + QStringLiteral(".pdf")});
    }
    Zustand z;
    z.setAktiv(p);
    PruefAnsicht a(z);
    zeigen(a);
    auto* name = kind<Kopiertext>(a, "neuerName");
    // The first free number is 2, placed before the extension. It comes from the row alone, since
    // no such file exists.
    EXPECT_EQ(name->text(), mahnung + QStringLiteral(" (2).pdf"));
    ASSERT_TRUE(sichtbar(a, "hinweisNummer"));
    EXPECT_EQ(kind<Hinweisblock>(a, "hinweisNummer")->textfeld()->text(),
              QStringLiteral("Dieser Name ist dort schon vergeben, darum bekommt die Datei eine Nummer."));
    EXPECT_EQ(kind<Umbruchtext>(a, "zielpfad")->text(), QStringLiteral("Privat/Jahresablage/2019/Steuer/"));
    z.aktualisieren();
    laufen();
    // Not even the root of the target exists after showing and refreshing, so working out the name
    // only reads.
    EXPECT_FALSE(QFileInfo::exists(p.zielWurzel));
    testhilfe::bildSichern(&a, QStringLiteral("pruefen-nummer"));

    // Another title is free: no number, no hint; back to the taken one.
    auto* titel = kind<QLineEdit>(a, "titel");
    QTest::mouseClick(titel, Qt::LeftButton);
    taste(a, Qt::Key_End);
    // "Mahnungx" is free, so number and hint go; after Backspace the name is taken again and both
    // return. The name is worked out anew with each keystroke.
    taste(a, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(name->text(), mahnung + QStringLiteral("x.pdf"));
    EXPECT_FALSE(sichtbar(a, "hinweisNummer"));
    taste(a, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), mahnung + QStringLiteral(" (2).pdf"));

    // Kept before accepting, because the label then already shows the name for document 2.
    const QString gezeigt = name->text();
    taste(a, Qt::Key_Return);
    ASSERT_EQ(aktuelleId(z), 2);
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT dateiname wert FROM dokumente WHERE id=1")), gezeigt);
    EXPECT_TRUE(QFile::exists(ordner + gezeigt));

    // The second document's name is free until a file of that name appears.
    EXPECT_EQ(name->text(), bescheid + QStringLiteral(".pdf"));
    EXPECT_FALSE(sichtbar(a, "hinweisNummer"));
    // The reverse of the case above: a file without a row. Both have to count as taken.
    ASSERT_TRUE(testhilfe::schreiben(ordner + bescheid + QStringLiteral(".pdf"), "von Hand abgelegt"));
    // The file appeared outside the program, so the view learns of it with the next refresh.
    z.aktualisieren();
    laufen();
    EXPECT_EQ(name->text(), bescheid + QStringLiteral(" (2).pdf"));
    EXPECT_TRUE(sichtbar(a, "hinweisNummer"));
    taste(a, Qt::Key_Return);
    EXPECT_EQ(status(z.db(), 2), QStringLiteral("erledigt"));
    EXPECT_EQ(gelesenerText(z.db(), QStringLiteral("SELECT pfad wert FROM dokumente WHERE id=2")),
              ordner + bescheid + QStringLiteral(" (2).pdf"));
    // The file put there by hand still has its own content: the number kept filing from
    // overwriting it.
    EXPECT_EQ(testhilfe::lesen(ordner + bescheid + QStringLiteral(".pdf")), QByteArray("von Hand abgelegt"));
}

} // namespace

