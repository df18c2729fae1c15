// The external programs that read a PDF's text: "pdftotext" (text layer),
// "pdftoppm" (pages to images) and "tesseract" (text recognition). They are
// looked up in the resource folder "bin" first, then in the usual system
// folders. Everything here is synchronous and blocks the calling thread until
// the child processes have ended: call it off the main thread.
#pragma once

#include "archive/Datenbank.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>

namespace Werkzeuge {

// "pdftotext", "pdftoppm", "tesseract", in this order.
QStringList namen();
// The folders searched after the resource folder "bin", in this order.
QStringList suchorte();
// The resource folder "bin", or the empty text when there is none.
QString eigenerBinOrdner();

// The executable of a tool (a regular file the user may execute), or none.
// Looks at the file system anew on every call.
std::optional<QString> pfad(const QString& name);
// True when all three tools are found.
bool vollstaendig();
// The tools not found, in the order of namen().
QStringList fehlende();

// How a tool ended: what it wrote and its exit status.
struct Ausgang {
    QByteArray ausgabe;       // standard output, whole
    QByteArray fehlerausgabe; // the first 64 KiB of standard error
    bool beendet = false;     // it exited by itself (not by a signal)
    int status = -1;          // its exit status when it exited by itself
};

// Runs a tool directly (no shell) with the arguments as they are. The
// environment is the program's own with "OMP_THREAD_LIMIT"="1" and, when the
// resource folder "tessdata" exists, "TESSDATA_PREFIX" pointing at it. Both
// output streams are drained while it runs; of standard error only the first
// 64 KiB are kept. After `zeitgrenze` seconds the child gets SIGTERM, 5 s
// later SIGKILL; what it wrote so far is returned.
// Throws Datenbank::Fehler "Hilfsprogramm <name> nicht gefunden", or the
// launch error when the program cannot be started.
Ausgang ausfuehren(const QString& name, const QStringList& argumente, double zeitgrenze);
// The same, returning only what the tool wrote to standard output; exit
// status and signal are not looked at.
QByteArray starten(const QString& name, const QStringList& argumente, double zeitgrenze);

// Thrown by starten() when a stop (Halt) prevented or ended the tool.
class Angehalten : public Datenbank::Fehler {
public:
    using Fehler::Fehler;
};

// While it lives, the tools that the calling thread runs watch `flag`: once
// it is true no tool starts any more, and a running one is ended as at its
// time limit (SIGTERM, SIGKILL after the grace period); starten() then
// throws Angehalten instead of returning the partial output. Of nested
// halts the innermost one counts.
class Halt {
public:
    explicit Halt(const std::atomic<bool>& flag);
    ~Halt();
    Halt(const Halt&) = delete;
    Halt& operator=(const Halt&) = delete;

private:
    const std::atomic<bool>* vorher_;
};

// Thrown by text() when neither pdftotext nor pdftoppm can open the PDF,
// with the cause poppler gave.
class Unlesbar : public Datenbank::Fehler {
public:
    enum class Grund {
        leer,        // the file has no bytes
        keinPdf,     // not a PDF, or damaged beyond repair
        kennwort,    // locked by a password
        keinZugriff, // the file is there but may not be read
    };
    Unlesbar(Grund grund, QString text) : Fehler(std::move(text)), grund_(grund) {}
    Grund grund() const { return grund_; }

private:
    Grund grund_;
};

// The most pixels a page image holds: an A3 page at 200 dpi (842 x 1191 pt,
// as PDF writers round A3, each side of the image rounded up).
constexpr qint64 hoechstePixel = 2339LL * 3309;

// The resolution, in thousandths of a dpi, at which a page of `breite` x
// `hoehe` points is rendered: 200 dpi when its image stays within
// hoechstePixel, else the highest resolution whose image does.
qint64 aufloesung(double breite, double hoehe);

struct Gelesen {
    QString text;
    bool textebene = false; // true: from the text layer; false: recognised
};

// The text of the first `seiten` pages of a PDF: the text layer when it holds
// at least 120 non-blank characters, else the recognised text of the pages
// rendered at 200 dpi (joined by "\n"); a page larger than A3 is rendered at
// the lower resolution that keeps its image within hoechstePixel. Throws
// Unlesbar when pdftoppm cannot open the PDF, a Datenbank::Fehler when it
// fails otherwise without an image, the errors of starten() and of creating
// the temporary folder, and Angehalten when a Halt stopped a tool.
Gelesen text(const QString& pdf, int seiten, const QString& sprache);

// The program ends: every running tool is killed at once and none starts
// any more (starten throws). Any thread; cannot be undone.
void alleBeenden();

// The program ends at once (a signal): as alleBeenden(), and every running
// tool's process group is killed now and every page-image folder of this
// process removed, without waiting for the threads that run them. Any thread.
void sofortBeenden();

// Removes the page-image folders in the temporary folder that processes
// left behind which no longer run (killed before they could clean up).
void alteBildordnerEntfernen();

// Tests only: replace the system folders searched (std::nullopt: back to
// suchorte()), and the pause between SIGTERM and SIGKILL (std::nullopt: 5 s).
void suchorteFuerTestsSetzen(std::optional<QStringList> ordner);
void nachfristFuerTestsSetzen(std::optional<int> millisekunden);

} // namespace Werkzeuge
