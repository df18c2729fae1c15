/*
 * Both choosers go through fragen, which blocks in a modal dialog until the user decides and hands
 * back one path, or nullopt on cancel; they differ only in the file mode they pass.
 */
#include "ui/basis/Dateiwaehler.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// A `start` that is empty, missing or names a file falls back to the home folder: "/a/b.txt" does
// not open at /a.
std::optional<QString> fragen(QFileDialog::FileMode art, const QString& nachricht, const QString& knopf,
                              const QString& start)
{
    // Never the program's working folder, which means nothing to the user.
    const QString ort = !start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath();
    QFileDialog dialog(QApplication::activeWindow(), nachricht, ort);
    dialog.setFileMode(art);
    if (art == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, knopf);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList gewaehlt = dialog.selectedFiles();
    // Accepting alone is not enough: a returned path is never empty, so callers need only test for
    // nullopt.
    if (gewaehlt.size() != 1 || gewaehlt.front().isEmpty())
        return std::nullopt;
    return gewaehlt.front();
}

} // namespace

std::optional<QString> Dateiwaehler::ordner(const QString& nachricht, const QString& knopf, const QString& start)
{
    return fragen(QFileDialog::Directory, nachricht, knopf, start);
}

std::optional<QString> Dateiwaehler::datei(const QString& nachricht, const QString& knopf, const QString& start)
{
    return fragen(QFileDialog::ExistingFile, nachricht, knopf, start);
}
