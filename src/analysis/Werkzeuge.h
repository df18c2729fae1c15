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

// Runs a tool directly (no shell) with the arguments as they are and returns
// what it wrote to standard output. The environment is the program's own with
// "OMP_THREAD_LIMIT"="1" and, when the resource folder "tessdata" exists,
// "TESSDATA_PREFIX" pointing at it. Standard error is drained and dropped.
// After `zeitgrenze` seconds the child gets SIGTERM, 5 s later SIGKILL; its
// output so far is returned. Exit status and signal are not looked at.
// Throws Datenbank::Fehler "Hilfsprogramm <name> nicht gefunden", or the
// launch error when the program cannot be started.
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

struct Gelesen {
    QString text;
    bool textebene = false; // true: from the text layer; false: recognised
};

// The text of the first `seiten` pages of a PDF: the text layer when it holds
// at least 120 non-blank characters, else the recognised text of the pages
// rendered at 200 dpi (joined by "\n"). Throws the errors of starten() and
// of creating the temporary folder; Angehalten when a Halt stopped a tool.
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
