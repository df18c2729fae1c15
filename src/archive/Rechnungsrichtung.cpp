#include "archive/Rechnungsrichtung.h"

#include "archive/Profil.h"
#include "archive/Text.h"

QString Rechnungsrichtung::vereinheitlichen(const QString& text)
{
    QString t = Text::nfc(text).toLower();
    t = Text::umlauteFalten(t);
    t.replace(u'-', u' ');

    // Keep a-z, 0-9, the letters and digits of scripts other than Latin, and
    // blanks; runs of blanks (also those left where other characters were
    // dropped) become one; none at the ends.
    QString ergebnis;
    ergebnis.reserve(t.size());
    for (const char32_t u : t.toUcs4()) {
        if ((u >= U'a' && u <= U'z') || (u >= U'0' && u <= U'9') || Text::istFremdschriftlich(u)) {
            ergebnis += QStringView(QChar::fromUcs4(u));
        } else if (u == U' ') {
            if (!ergebnis.isEmpty() && !ergebnis.endsWith(u' '))
                ergebnis += u' ';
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
    // A category whose normalised form is empty (written only in symbols,
    // say) would match every such proposal: it is compared as written.
    const QString vorschlag = vereinheitlichen(rubrik);
    const auto istRechnungsrubrik = [&](const QString& kategorie) {
        const QString normal = vereinheitlichen(kategorie);
        return normal.isEmpty() ? Text::gleich(rubrik, kategorie) : vorschlag == normal;
    };
    if (!istRechnungsrubrik(profil.rubrikAusgang) && !istRechnungsrubrik(profil.rubrikEingang))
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
