// The analysis reads its long row lists page by page; rows on both sides of
// a page boundary must each be seen exactly once.
#include "analysis/Analysearbeit.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(Seitenweise, TextdublettenUeberSeitengrenzenHinweg)
{
    // Rows 2k and 2k+1 share a text hash, so the pair (2000, 2001) straddles
    // the first page boundary; a row read twice would make a group of three,
    // a row dropped would leave its partner alone.
    struct Fall {
        int zeilen;
        qint64 dubletten;
    };
    for (const Fall f : {Fall{1999, 999}, Fall{2000, 999}, Fall{2001, 1000}, Fall{4001, 2000}}) {
        SCOPED_TRACE(f.zeilen);
        QTemporaryDir dir;
        Datenbank db(dir.filePath(QStringLiteral("a.db")));
        db.ausfuehren(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?)\n"
                                     "INSERT INTO dokumente (id, pfad, text_hash) SELECT i, '/q/' || i, 'h' || (i/2) FROM n"),
                      {f.zeilen});
        ASSERT_EQ(db.abfragen(QStringLiteral("SELECT id FROM dokumente")).size(), std::size_t(f.zeilen));

        const auto [a, b] = Analysearbeit::suchen(db);
        EXPECT_EQ(a, f.dubletten);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(db.abfragen(QStringLiteral("SELECT id FROM dokumente WHERE status='dublette'")).size(),
                  std::size_t(f.dubletten));
    }
}
