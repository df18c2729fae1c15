#include "ui/basis/Dateiwaehler.h"

#include <QApplication>
#include <QFileDialog>

namespace {

std::optional<QString> fragen(QFileDialog::FileMode art, const QString& nachricht, const QString& knopf)
{
    QFileDialog dialog(QApplication::activeWindow(), nachricht);
    dialog.setFileMode(art);
    if (art == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, knopf);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList gewaehlt = dialog.selectedFiles();
    if (gewaehlt.size() != 1 || gewaehlt.front().isEmpty())
        return std::nullopt;
    return gewaehlt.front();
}

} // namespace

std::optional<QString> Dateiwaehler::ordner(const QString& nachricht, const QString& knopf)
{
    return fragen(QFileDialog::Directory, nachricht, knopf);
}

std::optional<QString> Dateiwaehler::datei(const QString& nachricht, const QString& knopf)
{
    return fragen(QFileDialog::ExistingFile, nachricht, knopf);
}
