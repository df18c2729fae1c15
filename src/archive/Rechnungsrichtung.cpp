#include "archive/Rechnungsrichtung.h"

#include "archive/Profil.h"
#include "archive/Text.h"

QString Rechnungsrichtung::vereinheitlichen(const QString& text)
{
    QString t = Text::nfc(text).toLower();
    t = Text::umlauteFalten(t);
    t.replace(u'-', u' ');

    // Keep a-z, 0-9 and blanks; runs of blanks (also those left where other
    // characters were dropped) become one; none at the ends.
    QString ergebnis;
    ergebnis.reserve(t.size());
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            ergebnis += c;
        } else if (u == u' ') {
            if (!ergebnis.isEmpty() && !ergebnis.endsWith(u' '))
                ergebnis += c;
        }
    }
    if (ergebnis.endsWith(u' '))
        ergebnis.chop(1);
    return ergebnis;
}

Rechnungsrichtung::Rechnungsrichtung(const QStringList& eigeneAnschriften)
{
    static const QRegularExpression trenner = Text::regex(QStringLiteral("[,;\u00b7|]"));
    for (const QString& eintrag : eigeneAnschriften) {
        QStringList teile;
        for (const QString& stueck : eintrag.split(trenner, Qt::SkipEmptyParts)) {
            const QString teil = vereinheitlichen(stueck);
            if (teil.size() > 2)
                teile.append(teil);
        }
        if (teile.size() >= 2)
            anschriften.append(teile);
    }
}

std::optional<Rechnungsrichtung::Richtung> Rechnungsrichtung::erkennen(const QString& text) const
{
    if (anschriften.isEmpty() || text.isEmpty())
        return std::nullopt;

    QStringList zeilen = text.split(u'\n', Qt::KeepEmptyParts);
    for (QString& zeile : zeilen)
        zeile = vereinheitlichen(zeile);

    // The whole address on one line: the owner is the sender.
    for (const QString& zeile : zeilen) {
        if (zeile.isEmpty())
            continue;
        for (const QStringList& anschrift : anschriften) {
            bool alle = true;
            for (const QString& teil : anschrift)
                if (!zeile.contains(teil)) {
                    alle = false;
                    break;
                }
            if (alle)
                return Richtung::ausgang;
        }
    }

    // Street or town anywhere (the name alone does not count): the owner is
    // the recipient.
    const QString ganz = zeilen.join(u'\n');
    for (const QStringList& anschrift : anschriften)
        for (qsizetype i = 1; i < anschrift.size(); ++i)
            if (ganz.contains(anschrift[i]))
                return Richtung::eingang;
    return std::nullopt;
}

std::optional<QString> Rechnungsrichtung::berichtigen(const QString& rubrik, const QString& text,
                                                      const Profil& profil) const
{
    if (profil.rubrikAusgang.isEmpty() || profil.rubrikEingang.isEmpty())
        return std::nullopt;
    const QString vorschlag = vereinheitlichen(rubrik);
    if (vorschlag != vereinheitlichen(profil.rubrikAusgang) && vorschlag != vereinheitlichen(profil.rubrikEingang))
        return std::nullopt;
    const std::optional<Richtung> richtung = erkennen(text);
    if (!richtung)
        return std::nullopt;
    const QString ziel = *richtung == Richtung::ausgang ? profil.rubrikAusgang : profil.rubrikEingang;
    // The same category in either normalization form needs no correction.
    if (Text::gleich(ziel, rubrik))
        return std::nullopt;
    return ziel;
}
