// The right half of the review tab: the PDF of the document under review,
// or of its similar partner while the review tab asks for it, under a slim
// toolbar with the page label (or the partner banner) and the zoom buttons.
#pragma once

#include "ui/basis/Sammelruf.h"

#include <QString>
#include <QWidget>

#include <optional>

class Zustand;
class Leerflaeche;
class PDFAnsicht;
class PDFSteuerung;
class QLabel;
class QPushButton;
class QToolButton;

class PruefVorschau : public QWidget {
    Q_OBJECT
public:
    PruefVorschau(Zustand& z, QWidget* eltern = nullptr);

    // The stored path of the file to show: the partner's while asked for and
    // found, else the current document's; none without a current document.
    static std::optional<QString> dateiFuer(const Zustand& z);

    PDFSteuerung* steuerung() const { return steuerung_; }
    PDFAnsicht* pdfAnsicht() const { return pdf_; }

private:
    void auffrischenPlanen();
    void auffrischen();

    Zustand& z_;
    Sammelruf* auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });
    PDFSteuerung* steuerung_;
    Leerflaeche* leer_;
    QWidget* anzeige_;
    QWidget* banner_;
    QLabel* seitenzeile_;
    QPushButton* zurueck_;
    QToolButton* kleiner_;
    QToolButton* groesser_;
    QToolButton* breite_;
    QToolButton* ganz_;
    PDFAnsicht* pdf_;
};
