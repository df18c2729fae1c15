/*
 * Checks Ablagewerk::zaehlen() against a second, simpler way of counting on a temporary database.
 * The test fills the table with ordinary and odd rows, then compares zaehlen() with
 * gezaehltNachGruppen() and with fixed numbers. The fixed numbers are needed as well, because two
 * counts could agree and both be wrong.
 */
#include "archive/Datenbank.h"
#include "archive/Dokument.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The counts by grouping every row: what zaehlen() must always agree with.
Zaehlwerk gezaehltNachGruppen(const std::shared_ptr<Datenbank>& db)
{
    Zaehlwerk z;
    // In SQL a comparison with NULL is not true, so rows whose mark is NULL drop out here just
    // like those with any mark other than 0.
    for (const auto& zeile : db->abfragen(QStringLiteral(
             "SELECT status, COUNT(*) n FROM dokumente WHERE ausgenommen=0 GROUP BY status"))) {
        const QString s = zeile.text(QStringLiteral("status"));
        const qint64 n = zeile.ganz(QStringLiteral("n"));
        // Running documents count as new. A state that matches no branch adds to no counter, so
        // the sum may be smaller than the number of rows.
        if (s == u"neu" || s == u"laeuft")
            z.neu += n;
        else if (s == u"bereit")
            z.bereit += n;
        else if (s == u"erledigt")
            z.erledigt += n;
        else if (s == u"zurueckgestellt")
            z.zurueckgestellt += n;
        else if (s == u"dublette")
            z.dubletten += n;
        else if (s == u"aussortiert")
            z.aussortiert += n;
    }
    return z;
}

TEST(Zaehlwerk, StimmtMitGruppenzaehlungUeberein)
{
    QTemporaryDir dir;
    auto db = Datenbank::oeffnen(dir.filePath(QStringLiteral("z.db")));
    // An empty table must give the default value, with every counter at zero.
    EXPECT_EQ(Ablagewerk(db).zaehlen(), Zaehlwerk());

    // Every known state, unknown and odd state values between and around
    // them, and odd exclusion marks: only rows with mark 0 count.
    const struct {
        QVariant status;
        QVariant ausgenommen;
        int anzahl;
    } zeilen[] = {
        {QStringLiteral("neu"), 0, 3},          {QStringLiteral("laeuft"), 0, 2},
        {QStringLiteral("bereit"), 0, 4},       {QStringLiteral("erledigt"), 0, 7},
        {QStringLiteral("zurueckgestellt"), 0, 1}, {QStringLiteral("dublette"), 0, 2},
        {QStringLiteral("aussortiert"), 0, 1},  {QStringLiteral("erledigt"), 1, 5},
        {QStringLiteral("bereit"), 1, 2},       {QStringLiteral("erledigt"), 2, 1},
        {QStringLiteral("erledigt"), -1, 1},    {QStringLiteral("erledigt"), QVariant(), 1},
        {QStringLiteral("erledigt"), QStringLiteral("ja"), 1},
        {QStringLiteral("Erledigt"), 0, 1},     {QStringLiteral("erledigtx"), 0, 1},
        {QStringLiteral("a"), 0, 1},            {QStringLiteral("zz"), 0, 1},
        {QStringLiteral("c"), 0, 1},            {QStringLiteral("m"), 0, 1},
        {QStringLiteral(""), 0, 1},             {QVariant(), 0, 2},
        {QStringLiteral("neu "), 0, 1},
    };
    qint64 id = 0;
    for (const auto& z : zeilen)
        for (int i = 0; i < z.anzahl; ++i) {
            ++id;
            Datenbank::Werte werte{id, QStringLiteral("/x/%1.pdf").arg(id)};
            // An invalid variant becomes a default Parameter and a valid one its text, so the
            // missing state and the empty state remain two separate cases.
            werte.push_back(z.status.isValid() ? Datenbank::Parameter(z.status.toString()) : Datenbank::Parameter());
            db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, status) VALUES (?,?,'',?)"),
                           werte);
            // Text marks are bound as text and numeric ones as integers, so "ja" is not turned
            // into 0 on the way and counted by accident.
            if (z.ausgenommen.typeId() == QMetaType::QString)
                db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=? WHERE id=?"),
                               {z.ausgenommen.toString(), id});
            else if (z.ausgenommen.isValid())
                db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=? WHERE id=?"),
                               {qint64(z.ausgenommen.toInt()), id});
            else
                db->ausfuehren(QStringLiteral("UPDATE dokumente SET ausgenommen=NULL WHERE id=?"), {id});
        }
    const Zaehlwerk z = Ablagewerk(db).zaehlen();
    EXPECT_EQ(z, gezaehltNachGruppen(db));
    // Three "neu" plus two "laeuft".
    EXPECT_EQ(z.neu, 5);
    EXPECT_EQ(z.bereit, 4);
    // Only the seven rows with mark 0; the nine with 1, 2, -1, NULL or "ja" stay out.
    EXPECT_EQ(z.erledigt, 7);
    EXPECT_EQ(z.zurueckgestellt, 1);
    EXPECT_EQ(z.dubletten, 2);
    EXPECT_EQ(z.aussortiert, 1);
}

} // namespace
