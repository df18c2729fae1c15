// PDF files made at test time.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testhilfe {

// A PDF 1.4 (A4 pages) whose text layer holds exactly these lines, one page
// per entry, in the standard Helvetica font (11 pt, no font embedded, fully
// deterministic). WinAnsiEncoding: ASCII, äöüÄÖÜß, € and the rest of
// Windows-1252; other characters throw std::invalid_argument. Lines are not
// wrapped, so keep them below about 80 characters. pdftotext (poppler 22)
// gives each page as its lines joined by "\n", then "\n\n\f".
QByteArray textPdf(const QList<QStringList>& seiten);

// One page of `breite` x `hoehe` points holding these lines in type of
// `groesse` points, like textPdf: a plan or a poster, whose few words leave
// the text layer too short, so its page is recognised.
QByteArray grossformatPdf(const QStringList& zeilen, int breite, int hoehe, int groesse);

// A PDF locked by a password: its security handler refuses the empty user
// password, so the tools cannot open it.
QByteArray kennwortPdf();

// An image-only PDF, a "scan": each page is one grey image of its lines set
// in large type, without any text layer (pdftotext gives only "\f" per page),
// readable by tesseract. The pixels are rendered by the system's pdftoppm
// (no GUI application is needed); without it the result is empty and
// `grund` (when given) tells why.
QByteArray scanPdf(const QList<QStringList>& seiten, QString* grund = nullptr);
// The same on A4 pages set like textPdf (11 pt): a scanned letter, which
// takes recognition about as long as a real one.
QByteArray a4ScanPdf(const QList<QStringList>& seiten, QString* grund = nullptr);

} // namespace testhilfe
