// Fake external tools: shell scripts in the "bin" folder of a temporary
// resource folder. While an instance lives, Werkzeuge finds tools only there
// and in two fake "system" folders (the real system folders are not
// searched). Every call of a fake tool is recorded with its arguments and
// environment.
//
//   testhilfe::FakeWerkzeuge fake;
//   fake.pdftotext("Text der Textebene");
//   fake.pdftoppm({{"s-1.png", "Seite eins"}, {"s-2.png", "Seite zwei"}});
//   fake.tesseract();            // prints the image file's content
//   Werkzeuge::text(...);
//   fake.aufrufe()               // who was called, with what
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testhilfe {

class FakeWerkzeuge {
public:
    struct Aufruf {
        QString name;
        QStringList argumente;
        QMap<QString, QString> umgebung; // the tool's whole environment
    };

    FakeWerkzeuge();
    ~FakeWerkzeuge(); // the resource folder and the search folders back to normal
    FakeWerkzeuge(const FakeWerkzeuge&) = delete;
    FakeWerkzeuge& operator=(const FakeWerkzeuge&) = delete;

    QString ressourcen() const; // the resource folder
    QString bin() const;        // its "bin"
    // The fake system folders searched after "bin" (index 0 and 1, in order).
    QString system(int index) const;
    // Creates the resource folder "tessdata" and returns its path.
    QString tessdataAnlegen();

    // A tool script `name` in `ordner` (default: bin) that records its call
    // and then runs `koerper` under /bin/sh ("$@" are the arguments).
    // Returns its path.
    QString skript(const QString& name, const QByteArray& koerper, bool ausfuehrbar = true,
                   const QString& ordner = {});

    // pdftotext writing exactly these bytes to standard output. Asked for
    // the page sizes ("-bbox") it names these pages (width, height in
    // points), or without them as many A4 pages as its "-l" asks for.
    void pdftotext(const QByteArray& ausgabe, const QList<QPair<double, double>>& seiten = {});
    // pdftoppm creating these files (name, content) in the folder of its last
    // argument (the image prefix).
    void pdftoppm(const QList<QPair<QString, QByteArray>>& dateien);
    // tesseract printing the content of its first argument (the image).
    void tesseract();

    // Every recorded call, in order.
    QList<Aufruf> aufrufe() const;
    // The calls of one tool.
    QList<Aufruf> aufrufe(const QString& name) const;

    // Single-quoted for /bin/sh.
    static QByteArray shell(const QString& text);

private:
    QTemporaryDir dir_;
};

} // namespace testhilfe
