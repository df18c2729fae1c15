// The PDF view of the review preview: PDFSteuerung, the zoom and page
// controller the toolbar watches, and PDFAnsicht, a QPdfView showing the
// pages one below the other that loads its file in the background.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QPdfDocument;
#include <QPdfView>

// Zoom ladder, fit to width and the page state of one PDF view. Scale 1.0
// is QPdfView's 100 %; fit to width and whole page are computed here, so a
// later zoom step starts from the scale in effect.
class PDFSteuerung : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<double, 12> stufen{0.25, 0.4, 0.5, 0.65, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.0, 4.0};

    explicit PDFSteuerung(QObject* eltern = nullptr);

    // The view it controls (set by PDFAnsicht); every operation does nothing without one.
    QPdfView* ansicht() const { return ansicht_; }
    void setAnsicht(QPdfView* ansicht);

    int seiten() const { return seiten_; }
    int seite() const { return seite_; }
    bool passtBreite() const { return passtBreite_; }
    void setPasstBreite(bool ja);

    // One step up or down the ladder (leaves fit to width).
    void groesser();
    void kleiner();
    // Scales the current (or first) page to the view's width less 24.
    void breiteSetzen();
    // Leaves fit to width and scales so that a whole page fits the view.
    void ganzeSeite();
    // Refreshes the page count and current page from the view.
    void standZeigen();

    // The scale at which a page of `seitenbreite` points fills `breite` pixels less 24 (0 when
    // a width is 1 or less); `aufloesung` is the view's pixels per point at scale 1.0.
    static double breitenmass(double breite, double seitenbreite, double aufloesung);
    // The next step above or below `mass` (0.001 margin; the ends hold).
    static double stufeUeber(double mass);
    static double stufeUnter(double mass);

Q_SIGNALS:
    // After every change of seiten, seite or passtBreite.
    void geaendert();

private:
    void massSetzen(double mass);
    void schreiben(int seiten, int seite);

    QPointer<QPdfView> ansicht_;
    int seiten_ = 0;
    int seite_ = 1;
    bool passtBreite_ = true;
};

// A QPdfView (pages continuous, one below the other) attached to a controller.
// setDatei loads a file in the background; a result is applied only while
// that file is still the one asked for, so a late load never replaces a
// newer request.
class PDFAnsicht : public QWidget {
    Q_OBJECT
public:
    PDFAnsicht(PDFSteuerung* steuerung, QWidget* eltern = nullptr);
    ~PDFAnsicht() override;

    // The stored path of the PDF to show; none clears the view. The same
    // path as the document shown (or being loaded) loads nothing.
    void setDatei(const std::optional<QString>& pfad);
    std::optional<QString> datei() const { return gewuenscht_; }
    // The path of the document shown (none while empty or still loading).
    std::optional<QString> gezeigt() const { return gezeigt_; }
    QPdfView* pdfView() const { return view_; }
    QPdfDocument* dokument() const;

Q_SIGNALS:
    // A background load ended and its result was applied.
    void geladen();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    // Shows the document opened for `pfad` (taking it over).
    void anwenden(const QString& pfad, QPdfDocument* neu);
    void nachAktualisierung();
    QPdfView* neueAnsicht();

    QPointer<PDFSteuerung> steuerung_;
    QPdfView* view_;
    QPdfDocument* dokument_ = nullptr;
    std::optional<QString> gewuenscht_;
    std::optional<QString> gezeigt_;
};
