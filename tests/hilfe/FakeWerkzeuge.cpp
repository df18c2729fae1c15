#include "hilfe/FakeWerkzeuge.h"

#include "analysis/Werkzeuge.h"
#include "archive/Ressourcen.h"
#include "hilfe/TestHilfe.h"

#include <QDir>
#include <QFile>

namespace testhilfe {

namespace {

QString protokollOrdner(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("protokoll")); }
QString datenOrdner(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("daten")); }

QStringList zeilen(const QByteArray& text)
{
    QStringList liste = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!liste.isEmpty() && liste.last().isEmpty())
        liste.removeLast();
    return liste;
}

} // namespace

FakeWerkzeuge::FakeWerkzeuge()
{
    QDir wurzel(dir_.path());
    for (const char* name : {"resources/bin", "system0", "system1", "protokoll", "daten"})
        wurzel.mkpath(QString::fromLatin1(name));
    Ressourcen::fuerTestsSetzen(ressourcen());
    Werkzeuge::suchorteFuerTestsSetzen(QStringList{system(0), system(1)});
}

FakeWerkzeuge::~FakeWerkzeuge()
{
    Ressourcen::fuerTestsSetzen(QString());
    Werkzeuge::suchorteFuerTestsSetzen(std::nullopt);
    Werkzeuge::nachfristFuerTestsSetzen(std::nullopt);
}

QString FakeWerkzeuge::ressourcen() const { return dir_.filePath(QStringLiteral("resources")); }
QString FakeWerkzeuge::bin() const { return dir_.filePath(QStringLiteral("resources/bin")); }
QString FakeWerkzeuge::system(int index) const { return dir_.filePath(QStringLiteral("system%1").arg(index)); }

QString FakeWerkzeuge::tessdataAnlegen()
{
    const QString pfad = dir_.filePath(QStringLiteral("resources/tessdata"));
    QDir().mkpath(pfad);
    return pfad;
}

QByteArray FakeWerkzeuge::shell(const QString& text)
{
    QByteArray t = text.toUtf8();
    t.replace('\'', "'\\''");
    return '\'' + t + '\'';
}

QString FakeWerkzeuge::skript(const QString& name, const QByteArray& koerper, bool ausfuehrbar, const QString& ordner)
{
    const QString pfad = QDir(ordner.isEmpty() ? bin() : ordner).filePath(name);
    const QByteArray text = "#!/bin/sh\n"
                            "f=" + shell(protokollOrdner(dir_)) + "/$$\n"
                            "printf '%s\\n' " + shell(name) + " > \"$f.arg\"\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$f.arg\"\n"
                            "env > \"$f.env\"\n"
                            "echo $$ >> " + shell(protokollOrdner(dir_)) + "/folge\n"
                            + koerper + "\n";
    schreiben(pfad, text);
    QFile::Permissions rechte = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (ausfuehrbar)
        rechte |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(pfad, rechte);
    return pfad;
}

void FakeWerkzeuge::pdftotext(const QByteArray& ausgabe, const QList<QPair<double, double>>& seiten)
{
    const QString datei = QDir(datenOrdner(dir_)).filePath(QStringLiteral("pdftotext.out"));
    schreiben(datei, ausgabe);
    QByteArray groessen;
    for (const auto& [breite, hoehe] : seiten)
        groessen += "echo '  <page width=\"" + QByteArray::number(breite, 'f', 6) + "\" height=\""
            + QByteArray::number(hoehe, 'f', 6) + "\">'\n";
    if (seiten.isEmpty())
        groessen = "i=0; while [ $i -lt \"$l\" ]; do echo '  <page width=\"595.276000\" height=\"841.890000\">'; "
                   "i=$((i+1)); done\n";
    skript(QStringLiteral("pdftotext"),
           "bbox=; l=1; vor=\n"
           "for a in \"$@\"; do [ \"$a\" = -bbox ] && bbox=1; [ \"$vor\" = -l ] && l=$a; vor=$a; done\n"
           "if [ -n \"$bbox\" ]; then\n" + groessen + "exit 0\nfi\n"
           "cat " + shell(datei));
}

void FakeWerkzeuge::pdftoppm(const QList<QPair<QString, QByteArray>>& dateien)
{
    const QString bilder = QDir(datenOrdner(dir_)).filePath(QStringLiteral("pdftoppm"));
    QDir(bilder).removeRecursively();
    QDir().mkpath(bilder);
    for (const auto& [name, inhalt] : dateien)
        schreiben(QDir(bilder).filePath(name), inhalt);
    skript(QStringLiteral("pdftoppm"),
           "for a in \"$@\"; do letztes=$a; done\n"
           "cp -R " + shell(bilder) + "/. \"$(dirname \"$letztes\")/\"");
}

void FakeWerkzeuge::tesseract()
{
    skript(QStringLiteral("tesseract"), "cat \"$1\"");
}

QList<FakeWerkzeuge::Aufruf> FakeWerkzeuge::aufrufe() const
{
    QList<Aufruf> liste;
    const QString ordner = protokollOrdner(dir_);
    for (const QString& nummer : zeilen(lesen(QDir(ordner).filePath(QStringLiteral("folge"))))) {
        QStringList argumente = zeilen(lesen(QDir(ordner).filePath(nummer + QStringLiteral(".arg"))));
        Aufruf aufruf;
        aufruf.name = argumente.value(0);
        aufruf.argumente = argumente.mid(1);
        for (const QString& zeile : zeilen(lesen(QDir(ordner).filePath(nummer + QStringLiteral(".env"))))) {
            const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
            if (gleich > 0)
                aufruf.umgebung.insert(zeile.left(gleich), zeile.mid(gleich + 1));
        }
        liste << aufruf;
    }
    return liste;
}

QList<FakeWerkzeuge::Aufruf> FakeWerkzeuge::aufrufe(const QString& name) const
{
    QList<Aufruf> liste;
    for (const Aufruf& a : aufrufe())
        if (a.name == name)
            liste << a;
    return liste;
}

} // namespace testhilfe
