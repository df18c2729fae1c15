// A small source folder whose files meet every stage of a run (a byte copy,
// a text copy, a similar pair), and the whole content of a database as text,
// for comparing what two runs left.
#pragma once

#include "archive/Datenbank.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace testhilfe {

// 40 words no other document uses; the last one may be given.
inline QString woerter(int nummer, const QString& letztes = {})
{
    QStringList liste;
    for (int i = 0; i < 39; ++i)
        liste << QStringLiteral("wort%1x%2").arg(nummer).arg(i);
    liste << (letztes.isEmpty() ? QStringLiteral("ende%1").arg(nummer) : letztes);
    return liste.join(QLatin1Char(' '));
}

// One file of the source folder and the text its text layer gives (none:
// the layer is empty and reading it fails without pdftoppm).
struct Musterdatei {
    const char* name;
    QByteArray inhalt;
    std::optional<QString> text;
};

// The five files of the fixture: c is a byte copy of a (of the size of b),
// d a text copy of a, and e is similar to b.
inline std::vector<Musterdatei> musterdateien()
{
    return {
        {"a.pdf", "%PDF-1.4 AAAA", woerter(1)},
        {"b.pdf", "%PDF-1.4 BBBB", woerter(2)},
        {"c.pdf", "%PDF-1.4 AAAA", woerter(1)},
        {"d.pdf", "%PDF-1.4 D", woerter(1)},
        {"e.pdf", "%PDF-1.4 EEEEEE", woerter(2, QStringLiteral("anders"))},
    };
}

// Writes the files and, beside each with a text, "<name>.txt": a fake
// pdftotext that prints "$5.txt" gives it as the text layer.
inline void quelleAnlegen(const QString& quelle, const std::vector<Musterdatei>& dateien)
{
    for (const auto& d : dateien) {
        ASSERT_TRUE(schreiben(quelle + '/' + d.name, d.inhalt));
        if (d.text) {
            ASSERT_TRUE(schreiben(quelle + '/' + d.name + ".txt", d.text->toUtf8()));
        }
    }
}

// Every row of every table, in table name and row order, each column as
// "name=value" with its kind; the columns of `ohne` ("table.column") left out.
inline QStringList tabellen(const QString& dbPfad, const QStringList& ohne = {})
{
    Datenbank db(dbPfad);
    QStringList zeilen;
    for (const auto& t : db.abfragen("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        const QString tabelle = t.text("name");
        for (const auto& z : db.abfragen("SELECT * FROM " + tabelle + " ORDER BY rowid")) {
            QStringList spalten = z.felder.keys();
            std::sort(spalten.begin(), spalten.end());
            QStringList werte;
            for (const QString& s : spalten) {
                if (ohne.contains(tabelle + '.' + s))
                    continue;
                const Datenbank::Wert w = z.felder.value(s);
                QString wert = QStringLiteral("NULL");
                if (const QString* text = w.alsText())
                    wert = "'" + *text + "'";
                else if (const qint64* i = w.alsGanz())
                    wert = QString::number(*i);
                else if (const double* d = w.alsKomma())
                    wert = QString::number(*d, 'g', 15) + 'r';
                werte << s + '=' + wert;
            }
            zeilen << tabelle + ": " + werte.join(QStringLiteral(", "));
        }
    }
    return zeilen;
}

// The rows of two such dumps that differ, row by row ("-" expected, "+"
// found); empty when they are equal.
inline QString unterschied(const QStringList& erwartet, const QStringList& ist)
{
    QStringList aus;
    for (qsizetype i = 0; i < std::max(erwartet.size(), ist.size()); ++i) {
        const QString a = erwartet.value(i, QStringLiteral("(none)"));
        const QString b = ist.value(i, QStringLiteral("(none)"));
        if (a != b)
            aus << "- " + a << "+ " + b;
    }
    return aus.join('\n');
}

} // namespace testhilfe
