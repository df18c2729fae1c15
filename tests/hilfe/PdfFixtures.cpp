#include "hilfe/PdfFixtures.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace testhilfe {

namespace {

// Collects numbered objects and writes them with a correct cross-reference table.
class PdfSchreiber {
public:
    int reservieren()
    {
        objekte_.append(QByteArray());
        return int(objekte_.size());
    }
    void setzen(int nummer, const QByteArray& inhalt) { objekte_[nummer - 1] = inhalt; }
    int objekt(const QByteArray& inhalt)
    {
        const int n = reservieren();
        setzen(n, inhalt);
        return n;
    }
    static QByteArray strom(const QByteArray& woerterbuch, const QByteArray& daten)
    {
        return "<< " + woerterbuch + " /Length " + QByteArray::number(daten.size()) + " >>\nstream\n" + daten
            + "\nendstream";
    }

    // `zusatz`: further entries of the trailer dictionary.
    QByteArray fertig(int katalog, const QByteArray& zusatz = {}) const
    {
        QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> stellen;
        for (qsizetype i = 0; i < objekte_.size(); ++i) {
            stellen.append(pdf.size());
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objekte_[i] + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 " + QByteArray::number(objekte_.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype stelle : stellen)
            pdf += QByteArray::number(stelle).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(objekte_.size() + 1) + " /Root "
            + QByteArray::number(katalog) + " 0 R " + zusatz + ">>\nstartxref\n" + QByteArray::number(xref)
            + "\n%%EOF\n";
        return pdf;
    }

private:
    QList<QByteArray> objekte_;
};

char winAnsi(char32_t c)
{
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    struct Paar { char32_t zeichen; unsigned char code; };
    static const Paar sonder[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    for (const Paar& p : sonder)
        if (p.zeichen == c)
            return char(p.code);
    throw std::invalid_argument("character not in WinAnsiEncoding");
}

// A PDF string literal in WinAnsiEncoding, 7-bit clean.
QByteArray pdfText(const QString& zeile)
{
    QByteArray aus = "(";
    for (char32_t c : zeile.toUcs4()) {
        const unsigned char b = static_cast<unsigned char>(winAnsi(c));
        if (b == '(' || b == ')' || b == '\\') {
            aus += '\\';
            aus += char(b);
        } else if (b >= 0x80) {
            aus += '\\' + QByteArray::number(b, 8).rightJustified(3, '0');
        } else {
            aus += char(b);
        }
    }
    return aus + ")";
}

struct Satz {
    int breite, hoehe;   // page size in points
    int groesse, zeilen; // font size and leading
    int rand;            // left margin; the first baseline lies `rand + groesse` below the top
};

QByteArray textPdfMit(const QList<QStringList>& seiten, const Satz& satz, const QByteArray& trailer = {})
{
    PdfSchreiber pdf;
    const int katalog = pdf.reservieren();
    const int baum = pdf.reservieren();
    const int schrift = pdf.objekt(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray kinder;
    for (const QStringList& seite : seiten) {
        QByteArray inhalt = "BT\n/F1 " + QByteArray::number(satz.groesse) + " Tf\n"
            + QByteArray::number(satz.zeilen) + " TL\n" + QByteArray::number(satz.rand) + ' '
            + QByteArray::number(satz.hoehe - satz.rand - satz.groesse) + " Td\n";
        for (qsizetype i = 0; i < seite.size(); ++i)
            inhalt += (i ? "T* " : "") + pdfText(seite[i]) + " Tj\n";
        inhalt += "ET";
        const int strom = pdf.objekt(PdfSchreiber::strom("", inhalt));
        const int blatt = pdf.objekt("<< /Type /Page /Parent " + QByteArray::number(baum) + " 0 R /MediaBox [0 0 "
                                     + QByteArray::number(satz.breite) + ' ' + QByteArray::number(satz.hoehe)
                                     + "] /Resources << /Font << /F1 " + QByteArray::number(schrift)
                                     + " 0 R >> >> /Contents " + QByteArray::number(strom) + " 0 R >>");
        kinder += QByteArray::number(blatt) + " 0 R ";
    }
    pdf.setzen(katalog, "<< /Type /Catalog /Pages " + QByteArray::number(baum) + " 0 R >>");
    pdf.setzen(baum, "<< /Type /Pages /Kids [ " + kinder + "] /Count " + QByteArray::number(seiten.size()) + " >>");
    return pdf.fertig(katalog, trailer);
}

struct Graubild {
    int breite = 0, hoehe = 0;
    QByteArray pixel; // one byte per pixel, rows top to bottom
};

// Reads a binary PGM ("P5", maxval 255).
bool pgmLesen(const QByteArray& daten, Graubild& bild)
{
    qsizetype pos = 0;
    auto wort = [&]() -> QByteArray {
        while (pos < daten.size()) {
            if (daten[pos] == '#') {
                while (pos < daten.size() && daten[pos] != '\n')
                    ++pos;
            } else if (QChar::isSpace(uchar(daten[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        const qsizetype anfang = pos;
        while (pos < daten.size() && !QChar::isSpace(uchar(daten[pos])))
            ++pos;
        return daten.mid(anfang, pos - anfang);
    };
    if (wort() != "P5")
        return false;
    bild.breite = wort().toInt();
    bild.hoehe = wort().toInt();
    if (wort() != "255" || bild.breite <= 0 || bild.hoehe <= 0)
        return false;
    ++pos; // the single white space after maxval
    bild.pixel = daten.mid(pos, qsizetype(bild.breite) * bild.hoehe);
    return bild.pixel.size() == qsizetype(bild.breite) * bild.hoehe;
}

QString pdftoppmFinden()
{
    const QString imPfad = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!imPfad.isEmpty())
        return imPfad;
    for (const char* ort : {"/usr/bin/pdftoppm", "/usr/local/bin/pdftoppm", "/bin/pdftoppm"})
        if (QFileInfo(QString::fromLatin1(ort)).isExecutable())
            return QString::fromLatin1(ort);
    return {};
}

} // namespace

QByteArray textPdf(const QList<QStringList>& seiten)
{
    return textPdfMit(seiten, Satz{595, 842, 11, 14, 72});
}

QByteArray grossformatPdf(const QStringList& zeilen, int breite, int hoehe, int groesse)
{
    return textPdfMit({zeilen}, Satz{breite, hoehe, groesse, groesse * 3 / 2, groesse * 2});
}

QByteArray kennwortPdf()
{
    // The standard security handler, RC4 40 bits; /U is no key computed from
    // the empty password, so it does not open without one.
    return textPdfMit({{"Geheim"}}, Satz{595, 842, 11, 14, 72},
                      "/Encrypt << /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, '1') + "> /U <"
                          + QByteArray(64, '2') + "> /P -4 >> /ID [<" + QByteArray(32, '3') + "> <"
                          + QByteArray(32, '3') + ">] ");
}

namespace {

QByteArray scanPdfMit(const QList<QStringList>& seiten, const Satz& satz, QString* grund)
{
    auto scheitern = [&](const QString& warum) {
        if (grund)
            *grund = warum;
        return QByteArray();
    };
    const QString programm = pdftoppmFinden();
    if (programm.isEmpty())
        return scheitern(QStringLiteral("pdftoppm not found (needed to draw the scan fixture)"));

    constexpr int dpi = 200;
    const QByteArray vorlage = textPdfMit(seiten, satz);

    PdfSchreiber pdf;
    const int katalog = pdf.reservieren();
    const int baum = pdf.reservieren();
    QByteArray kinder;
    for (qsizetype i = 0; i < seiten.size(); ++i) {
        QProcess p;
        const QString nummer = QString::number(i + 1);
        p.start(programm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-f"),
                           nummer, QStringLiteral("-l"), nummer, QStringLiteral("-")});
        if (!p.waitForStarted())
            return scheitern(QStringLiteral("pdftoppm does not start: ") + p.errorString());
        p.write(vorlage);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        Graubild bild;
        if (!pgmLesen(p.readAllStandardOutput(), bild))
            return scheitern(QStringLiteral("pdftoppm gave no grey image: ")
                             + QString::fromLocal8Bit(p.readAllStandardError()));
        const QByteArray gepackt = qCompress(bild.pixel, 9).mid(4); // zlib stream without Qt's length
        const int bildNr = pdf.objekt(PdfSchreiber::strom(
            "/Type /XObject /Subtype /Image /Width " + QByteArray::number(bild.breite) + " /Height "
                + QByteArray::number(bild.hoehe) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
            gepackt));
        const QByteArray b = QByteArray::number(satz.breite), h = QByteArray::number(satz.hoehe);
        const int strom = pdf.objekt(PdfSchreiber::strom("", "q " + b + " 0 0 " + h + " 0 0 cm /Im1 Do Q"));
        const int blatt = pdf.objekt("<< /Type /Page /Parent " + QByteArray::number(baum) + " 0 R /MediaBox [0 0 " + b
                                     + ' ' + h + "] /Resources << /XObject << /Im1 " + QByteArray::number(bildNr)
                                     + " 0 R >> >> /Contents " + QByteArray::number(strom) + " 0 R >>");
        kinder += QByteArray::number(blatt) + " 0 R ";
    }
    pdf.setzen(katalog, "<< /Type /Catalog /Pages " + QByteArray::number(baum) + " 0 R >>");
    pdf.setzen(baum, "<< /Type /Pages /Kids [ " + kinder + "] /Count " + QByteArray::number(seiten.size()) + " >>");
    return pdf.fertig(katalog);
}

} // namespace

QByteArray scanPdf(const QList<QStringList>& seiten, QString* grund)
{
    // Small pages of large type keep recognition fast.
    return scanPdfMit(seiten, Satz{420, 170, 22, 30, 24}, grund);
}

QByteArray a4ScanPdf(const QList<QStringList>& seiten, QString* grund)
{
    return scanPdfMit(seiten, Satz{595, 842, 11, 14, 72}, grund);
}

} // namespace testhilfe
