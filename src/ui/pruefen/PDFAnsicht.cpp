/*
 * Shows one PDF at a time and keeps zoom and page number in step with the view. setDatei notes the
 * wanted path and loads on a pool thread; back on the main thread, anwenden swaps in a fresh view
 * and document, or the result is deleted if the wish has changed. The controller must be pointed
 * at the new view after each swap, before page state or scale is read from it. While passtBreite
 * is set, resizes and new documents rescale through breiteSetzen; groesser, kleiner and ganzeSeite
 * end that mode.
 */
#include "ui/pruefen/PDFAnsicht.h"

#include "archive/Dateien.h"
#include "ui/basis/Stil.h"

#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// QPdfView draws a page of w points w * (logical dpi / 72) pixels wide at scale 1.0.
double pixelProPunkt()
{
    // Without a primary screen 96 dpi is assumed, about 1.333 pixels per point.
    const QScreen* bildschirm = QGuiApplication::primaryScreen();
    return bildschirm ? bildschirm->logicalDotsPerInch() / 72.0 : 96.0 / 72.0;
}

} // namespace

// ---- PDFSteuerung --------------------------------------------------------

PDFSteuerung::PDFSteuerung(QObject* eltern) : QObject(eltern) {}

void PDFSteuerung::setAnsicht(QPdfView* ansicht) { ansicht_ = ansicht; }

// Sets the flag without scaling anything; the view follows when breiteSetzen is called.
void PDFSteuerung::setPasstBreite(bool ja)
{
    passtBreite_ = ja;
    Q_EMIT geaendert();
}

// Takes the first step clearly above the scale: 0.93 gives 1.0, and 1.0 gives 1.25. The margin
// keeps 0.9995, which is 1.0 but for rounding, from stepping to 1.0.
double PDFSteuerung::stufeUeber(double mass)
{
    for (double s : stufen)
        if (mass + 0.001 < s)
            return s;
    return stufen.back();
}

// Searches from the top down: 0.93 gives 0.8, and 0.25 stays 0.25 because no step lies below it.
double PDFSteuerung::stufeUnter(double mass)
{
    for (auto s = stufen.rbegin(); s != stufen.rend(); ++s)
        if (*s < mass - 0.001)
            return *s;
    return stufen.front();
}

double PDFSteuerung::breitenmass(double breite, double seitenbreite, double aufloesung)
{
    if (breite <= 1 || seitenbreite <= 1 || aufloesung <= 0)
        return 0;
    // With 624 pixels, a page 600 points wide and 96 dpi this is 600 / 800 = 0.75. Below 24 pixels
    // the result is negative, so callers test for a value above 0.
    return (breite - 24) / (seitenbreite * aufloesung);
}

void PDFSteuerung::massSetzen(double mass)
{
    // The negated comparison also turns away NaN, which a test for mass <= 0 would let through.
    if (!ansicht_ || !(mass > 0))
        return;
    ansicht_->setZoomMode(QPdfView::ZoomMode::Custom);
    ansicht_->setZoomFactor(mass);
}

void PDFSteuerung::groesser()
{
    if (!ansicht_)
        return;
    passtBreite_ = false;
    massSetzen(stufeUeber(ansicht_->zoomFactor()));
    Q_EMIT geaendert();
}

void PDFSteuerung::kleiner()
{
    if (!ansicht_)
        return;
    passtBreite_ = false;
    massSetzen(stufeUnter(ansicht_->zoomFactor()));
    Q_EMIT geaendert();
}

// Changes neither passtBreite_ nor the page state, so it emits nothing; resizes and loads call it
// while the mode is on.
void PDFSteuerung::breiteSetzen()
{
    if (!ansicht_ || !ansicht_->document() || ansicht_->document()->pageCount() < 1)
        return;
    const int seite = std::clamp(ansicht_->pageNavigator()->currentPage(), 0, ansicht_->document()->pageCount() - 1);
    const double mass = breitenmass(ansicht_->viewport()->width(),
                                    ansicht_->document()->pagePointSize(seite).width(), pixelProPunkt());
    if (mass > 0)
        massSetzen(mass);
}

void PDFSteuerung::ganzeSeite()
{
    if (!ansicht_)
        return;
    passtBreite_ = false;
    QPdfDocument* dok = ansicht_->document();
    if (dok && dok->pageCount() > 0) {
        const int seite = std::clamp(ansicht_->pageNavigator()->currentPage(), 0, dok->pageCount() - 1);
        const QSizeF punkte = dok->pagePointSize(seite);
        const double breit = breitenmass(ansicht_->viewport()->width(), punkte.width(), pixelProPunkt());
        const double hoch = breitenmass(ansicht_->viewport()->height(), punkte.height(), pixelProPunkt());
        // The smaller scale fits both ways: a viewport of 824 by 624 pixels and a page of 600 by
        // 900 points at 96 dpi give 1.0 and 0.5, so 0.5 is set.
        if (breit > 0 && hoch > 0)
            massSetzen(std::min(breit, hoch));
    }
    Q_EMIT geaendert();
}

void PDFSteuerung::schreiben(int seiten, int seite)
{
    seiten_ = seiten;
    seite_ = seite;
    Q_EMIT geaendert();
}

void PDFSteuerung::standZeigen()
{
    if (ansicht_ && ansicht_->document() && ansicht_->document()->status() == QPdfDocument::Status::Ready) {
        const int anzahl = ansicht_->document()->pageCount();
        const int aktuell = ansicht_->pageNavigator()->currentPage();
        // The navigator counts from 0 and seite_ from 1, so index 2 of 5 pages becomes 3. An index
        // outside the document keeps the last number.
        schreiben(anzahl, aktuell >= 0 && aktuell < anzahl ? aktuell + 1 : seite_);
    } else {
        schreiben(0, 1);
    }
}

// ---- PDFAnsicht ----------------------------------------------------------

PDFAnsicht::PDFAnsicht(PDFSteuerung* steuerung, QWidget* eltern) : QWidget(eltern), steuerung_(steuerung)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    view_ = neueAnsicht();
    spalte->addWidget(view_);
    if (steuerung_)
        steuerung_->setAnsicht(view_);
}

// Builds the first view and each replacement, so a setting or connection that a view needs belongs
// here, or it is lost with the next document.
QPdfView* PDFAnsicht::neueAnsicht()
{
    auto* view = new QPdfView(this);
    view->setObjectName(QStringLiteral("pdfview"));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::Custom);
    view->setFrameShape(QFrame::NoFrame);
    QPalette p = view->palette();
    p.setColor(QPalette::Dark, Farbe::hintergrundSekundaer(this));
    view->setPalette(p);
    view->setFocusPolicy(Qt::ClickFocus);
    view->viewport()->installEventFilter(this);
    connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] {
        if (steuerung_)
            steuerung_->standZeigen();
    });
    return view;
}

PDFAnsicht::~PDFAnsicht()
{
    // The view is a child widget and outlives this body, so it lets go of the document before that
    // is deleted.
    view_->setDocument(nullptr);
    delete dokument_;
}

QPdfDocument* PDFAnsicht::dokument() const { return dokument_; }

bool PDFAnsicht::eventFilter(QObject* objekt, QEvent* ereignis)
{
    // Fit to width holds while the view is resized; a user zoom stays.
    if (objekt == view_->viewport() && ereignis->type() == QEvent::Resize && steuerung_ && steuerung_->passtBreite())
        steuerung_->breiteSetzen();
    return QWidget::eventFilter(objekt, ereignis);
}

void PDFAnsicht::setDatei(const std::optional<QString>& pfad)
{
    if (steuerung_)
        steuerung_->setAnsicht(view_);
    if (!pfad) {
        gewuenscht_.reset();
        if (dokument_) {
            view_->setDocument(nullptr);
            delete dokument_;
            dokument_ = nullptr;
            gezeigt_.reset();
        }
        nachAktualisierung();
        return;
    }
    // With A shown and B loading, asking for A lands here: the wish goes back to A, and B is
    // dropped when it arrives.
    if (gezeigt_ == pfad || gewuenscht_ == pfad) {
        gewuenscht_ = pfad;
        return;
    }
    gewuenscht_ = pfad;
    // Opened off the main thread: resolving the spelling on disk and
    // parsing a large scan may take a while. The document is handed to the
    // main thread.
    QPointer<PDFAnsicht> ziel(this);
    QThread* hauptfaden = thread();
    const QString gesucht = *pfad;
    QThreadPool::globalInstance()->start([ziel, hauptfaden, gesucht] {
        // Created on the pool thread, because moveToThread has to be called from the thread the
        // object lives in.
        auto* dok = new QPdfDocument;
        dok->load(Dateien::aufloesen(gesucht));
        dok->moveToThread(hauptfaden);
        // Runs on the main thread (queued to the application object); a
        // result nobody asks for any more is dropped there.
        QMetaObject::invokeMethod(
            qApp,
            [ziel, gesucht, dok] {
                // Tested on the main thread, where widgets are destroyed, so the view cannot
                // vanish between test and use.
                if (ziel && ziel->gewuenscht_ == gesucht)
                    ziel->anwenden(gesucht, dok);
                else
                    delete dok;
            },
            Qt::QueuedConnection);
    });
    nachAktualisierung();
}

void PDFAnsicht::anwenden(const QString& pfad, QPdfDocument* neu)
{
    QPdfDocument* alt = dokument_;
    // A failed load leaves no document: the new view stays empty, though the path is still
    // recorded in gezeigt_.
    if (neu->status() != QPdfDocument::Status::Ready) {
        delete neu;
        neu = nullptr;
    }
    dokument_ = neu;
    // Each document gets a view of its own: QPdfView (Qt 6.4) may go on
    // showing pages it rendered for the document before. The scale stays.
    QPdfView* vorher = view_;
    view_ = neueAnsicht();
    view_->setZoomFactor(vorher->zoomFactor());
    view_->setDocument(neu);
    layout()->replaceWidget(vorher, view_);
    view_->setVisible(true);
    // The old view lets go first, and the old document is deleted last.
    vorher->setDocument(nullptr);
    delete vorher;
    delete alt;
    gezeigt_ = pfad;
    if (neu)
        view_->pageNavigator()->jump(0, QPointF(), view_->pageNavigator()->currentZoom());
    view_->verticalScrollBar()->setValue(0);
    if (steuerung_) {
        steuerung_->setAnsicht(view_);
        steuerung_->standZeigen();
        if (steuerung_->passtBreite())
            steuerung_->breiteSetzen();
    }
    Q_EMIT geladen();
}

// Waits for the event loop, so the state is read after the caller has finished; the timer is
// dropped if this widget is destroyed first.
void PDFAnsicht::nachAktualisierung()
{
    QTimer::singleShot(0, this, [this] {
        if (!steuerung_)
            return;
        steuerung_->standZeigen();
        if (steuerung_->passtBreite())
            steuerung_->breiteSetzen();
    });
}
