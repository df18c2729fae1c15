#include "archive/Dokument.h"

#include <QHashFunctions>

Dokument::Dokument(const Datenbank::Zeile& z)
    : id(z.ganz(QStringLiteral("id"))),
      pfad(z.text(QStringLiteral("pfad"))),
      dateiname(z.text(QStringLiteral("dateiname"))),
      altOrdner(z.text(QStringLiteral("alt_ordner"))),
      status(z.text(QStringLiteral("status"))),
      hatTextebene(z.ganz(QStringLiteral("hat_textebene")) == 1),
      datum(z.text(QStringLiteral("datum"))),
      gegenueber(z.text(QStringLiteral("gegenueber"))),
      titel(z.text(QStringLiteral("titel"))),
      zweig(z.text(QStringLiteral("zweig"))),
      ablage(z.text(QStringLiteral("ablage"))),
      rubrik(z.text(QStringLiteral("rubrik"))),
      jahr(z.text(QStringLiteral("jahr"))),
      konfidenz(z.komma(QStringLiteral("konfidenz"))),
      vorschlag(z.text(QStringLiteral("vorschlag"))),
      ortQuelle(z.text(QStringLiteral("ort_quelle"))),
      zweitmeinung(z.ganz(QStringLiteral("zweitmeinung")) == 1),
      gelerntVon(z.text(QStringLiteral("gelernt_von"))),
      aehnlichkeit(z.komma(QStringLiteral("aehnlichkeit"))),
      fehler(z.textOderNil(QStringLiteral("fehler")))
{
    const qint64 partner = z.ganz(QStringLiteral("aehnlich_zu"));
    if (partner != 0)
        aehnlichZu = partner;
}

size_t qHash(const Dokument& d, size_t seed)
{
    QtPrivate::QHashCombine h;
    seed = h(seed, d.id);
    seed = h(seed, d.pfad);
    seed = h(seed, d.dateiname);
    seed = h(seed, d.altOrdner);
    seed = h(seed, d.status);
    seed = h(seed, d.hatTextebene);
    seed = h(seed, d.datum);
    seed = h(seed, d.gegenueber);
    seed = h(seed, d.titel);
    seed = h(seed, d.zweig);
    seed = h(seed, d.ablage);
    seed = h(seed, d.rubrik);
    seed = h(seed, d.jahr);
    seed = h(seed, d.konfidenz);
    seed = h(seed, d.vorschlag);
    seed = h(seed, d.ortQuelle);
    seed = h(seed, d.zweitmeinung);
    seed = h(seed, d.gelerntVon);
    seed = h(seed, d.aehnlichZu.value_or(0));
    seed = h(seed, d.aehnlichZu.has_value());
    seed = h(seed, d.aehnlichkeit);
    seed = h(seed, d.fehler.value_or(QString()));
    seed = h(seed, d.fehler.has_value());
    return seed;
}

Ablagewerk::Ablagewerk(std::shared_ptr<Datenbank> db, Profil profil, std::shared_ptr<Protokollbuch> buch,
                       std::shared_ptr<Zaehler> mitgezogen)
    : db(std::move(db)), profil(std::move(profil)), buch(std::move(buch)), mitgezogen(std::move(mitgezogen))
{
}

Zaehlwerk Ablagewerk::zaehlen() const
{
    Zaehlwerk z;
    const auto zeilen =
        db->abfragen(QStringLiteral("SELECT status, COUNT(*) n FROM dokumente WHERE ausgenommen=0 GROUP BY status"));
    for (const auto& zeile : zeilen) {
        const QString status = zeile.text(QStringLiteral("status"));
        const qint64 n = zeile.ganz(QStringLiteral("n"));
        if (status == u"neu" || status == u"laeuft")
            z.neu += n;
        else if (status == u"bereit")
            z.bereit += n;
        else if (status == u"erledigt")
            z.erledigt += n;
        else if (status == u"zurueckgestellt")
            z.zurueckgestellt += n;
        else if (status == u"dublette")
            z.dubletten += n;
        else if (status == u"aussortiert")
            z.aussortiert += n;
    }
    return z;
}

std::optional<Dokument> Ablagewerk::naechstes(std::optional<qint64> nach, const QString& richtung) const
{
    QString sql = QStringLiteral("SELECT * FROM dokumente WHERE status='bereit' AND ausgenommen=0");
    Datenbank::Werte werte;
    if (nach && richtung == u"zurueck") {
        sql += QStringLiteral(" AND id<? ORDER BY id DESC LIMIT 1");
        werte.push_back(*nach);
    } else if (nach && richtung == u"weiter") {
        sql += QStringLiteral(" AND id>? ORDER BY id LIMIT 1");
        werte.push_back(*nach);
    } else {
        sql += QStringLiteral(" ORDER BY id LIMIT 1");
    }
    auto zeilen = db->abfragen(sql, werte);
    if (zeilen.empty() && nach)
        zeilen = db->abfragen(
            QStringLiteral("SELECT * FROM dokumente WHERE status='bereit' AND ausgenommen=0 ORDER BY id LIMIT 1"));
    if (zeilen.empty())
        return std::nullopt;
    return Dokument(zeilen.front());
}

std::optional<Dokument> Ablagewerk::dokument(qint64 id) const
{
    const auto zeilen = db->abfragen(QStringLiteral("SELECT * FROM dokumente WHERE id=?"), {id});
    if (zeilen.empty())
        return std::nullopt;
    return Dokument(zeilen.front());
}
