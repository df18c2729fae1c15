/*
 * Drives the modal file and folder dialogs of Dateiwaehler without a user. Since each call blocks
 * until its dialog closes, the test first queues an answer with naechsterDialog, then makes the
 * call; the queued code runs inside the dialog's own event loop. What it recorded about the dialog
 * is compared after the call returns.
 */
#include "ui/basis/Dateiwaehler.h"

#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the next modal file dialog: records what it shows, then runs `antwort` on it.
void naechsterDialog(std::function<void(QFileDialog*)> antwort, QString* titel, QString* knopf,
                     QFileDialog::FileMode* art, QString* start = nullptr)
{
    // The zero timer fires only once an event loop runs, which is the dialog's. By then this
    // function has returned, so parameters are captured by copy, and the variables behind the
    // pointers must outlive the dialog.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        *titel = dialog->windowTitle();
        *knopf = dialog->labelText(QFileDialog::Accept);
        *art = dialog->fileMode();
        if (start)
            *start = dialog->directory().absolutePath();
        antwort(dialog);
    });
}

TEST(Dateiwaehler, OrdnerUndDateiMitAbbruch)
{
    QTemporaryDir dir;
    const QString ordner = dir.filePath(QStringLiteral("Eingang"));
    QDir().mkpath(ordner);
    const QString datei = dir.filePath(QStringLiteral("sitzung.jsonl"));
    ASSERT_TRUE(testhilfe::schreiben(datei, "{}\n"));

    Dateiwaehler waehler;
    QString titel, knopf;
    QFileDialog::FileMode art{};
    QString start;

    naechsterDialog([](QFileDialog* d) { d->reject(); }, &titel, &knopf, &art, &start);
    EXPECT_FALSE(waehler.ordner(QStringLiteral("Herkunft wählen"), QStringLiteral("Auswählen"), ordner));
    EXPECT_EQ(titel, QStringLiteral("Herkunft wählen"));
    EXPECT_EQ(knopf, QStringLiteral("Auswählen"));
    EXPECT_EQ(art, QFileDialog::Directory);
    EXPECT_EQ(start, ordner); // the folder the field holds

    // No folder, or one that is gone: the home folder, never the working folder.
    for (const QString& ohne : {QString(), dir.filePath(QStringLiteral("weg"))}) {
        // A fresh answer is queued on each pass because the timer fires once. The path "weg" was
        // never created below the temporary folder.
        naechsterDialog([](QFileDialog* d) { d->reject(); }, &titel, &knopf, &art, &start);
        EXPECT_FALSE(waehler.datei(QStringLiteral("Protokolldatei wählen"), QStringLiteral("Öffnen"), ohne));
        EXPECT_EQ(start, QDir::homePath());
    }

    naechsterDialog(
        [&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectFile(ordner);
            // accept is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        },
        &titel, &knopf, &art);
    EXPECT_EQ(waehler.ordner(QStringLiteral("Ziel wählen"), QStringLiteral("Auswählen"), QString()), ordner);

    naechsterDialog(
        [&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectFile(datei);
            QMetaObject::invokeMethod(d, "accept");
        },
        &titel, &knopf, &art);
    EXPECT_EQ(waehler.datei(QStringLiteral("Protokolldatei wählen"), QStringLiteral("Öffnen"), dir.path()), datei);
    EXPECT_EQ(art, QFileDialog::ExistingFile);
    EXPECT_EQ(knopf, QStringLiteral("Öffnen"));
}

} // namespace
