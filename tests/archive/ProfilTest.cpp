/*
 * Pins down the behaviour of Profil: its defaults, its tolerant JSON form, the lookup and
 * splitting of archive paths, and the reading of a branch structure from a folder tree. The JSON
 * tests pass a filled, partial or damaged object through ausJson and compare the result field by
 * field, taking over the id first where a fresh one was drawn. The StrukturTest cases build real
 * folders below a temporary directory, then call struktureinlesen and compare the lists it
 * returns, so the tree must stand before the call. Many names appear in composed and decomposed
 * spelling, because Profil treats the two as the same name while a plain QString comparison does
 * not.
 */
#include "archive/Profil.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Two code units, "u" and a combining diaeresis, where the typed "ü" is one. QString's == compares
// code units, so an expectation written with the typed letter also shows that a result was
// composed.
const QString uUml = QStringLiteral("u\u0308"); // decomposed "ü"

// A parse error fails the test but does not stop it: the caller goes on with an empty object,
// which ausJson would read as a profile full of defaults. The text is printed so that the faulty
// row can be found.
QJsonObject objektAus(const char* json)
{
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &fehler);
    EXPECT_EQ(fehler.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// Apart from the id, each field here differs from its default. A key that alsJson forgets or
// ausJson skips therefore comes back as the default and fails the comparison; a new field needs a
// non-default value here for the same reason.
Profil beispiel()
{
    Profil p;
    p.name = QStringLiteral("Familie Müller");
    p.quelle = QStringLiteral("/home/a/Scans");
    p.mitUnterordnern = false;
    p.ausnahmen = {QStringLiteral("alt"), QStringLiteral("Rechnungen/2024")};
    p.zielWurzel = QStringLiteral("/home/a/Archiv");
    p.kopieren = true;
    p.protokollOrdner = QStringLiteral("/home/a/Protokolle");
    p.namensVorlage = QStringLiteral("{datum} {titel}");
    p.pfadVorlage = QStringLiteral("{zweig}/{rubrik}");
    p.auffangOrdner = QStringLiteral("Prüfstapel");
    p.dublettenOrdner = QStringLiteral("_Doppelt");
    // Covers the nested edge cases in one value: a filing kind with and one without year folders,
    // one without categories, and a branch without filing kinds.
    p.zweige = {Zweig{QStringLiteral("Privat"),
                      {Ablageart{QStringLiteral("Steuer"), true, {QStringLiteral("Bank"), QStringLiteral("Gebühren")}},
                       Ablageart{QStringLiteral("Verträge"), false, {}}}},
                Zweig{QStringLiteral("Leer"), {}}};
    p.eigentuemer = QStringLiteral("Anna Müller");
    p.modell = QStringLiteral("m1");
    p.modellGross = QStringLiteral("m2");
    p.ocrSprache = QStringLiteral("deu+eng");
    p.seiten = 5;
    // Larger than 32 bits can hold (4294967295 at most), so a detour through int on the way to
    // JSON or back would change the number.
    p.maxZeichen = 9000000000LL;
    p.zweitmeinung = false;
    p.eigeneAnschriften = {QStringLiteral("Anna Müller, Weg 1")};
    p.eigeneNamen = {QStringLiteral("A. Müller")};
    p.rubrikAusgang = QStringLiteral("Aus");
    p.rubrikEingang = QStringLiteral("Ein");
    return p;
}

// Uses EXPECT throughout, so one run reports all differing fields. A field added to Profil must be
// added here too, or the round-trip and default tests will not notice it.
void feldweiseGleich(const Profil& a, const Profil& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.quelle, b.quelle);
    EXPECT_EQ(a.mitUnterordnern, b.mitUnterordnern);
    EXPECT_EQ(a.ausnahmen, b.ausnahmen);
    EXPECT_EQ(a.zielWurzel, b.zielWurzel);
    EXPECT_EQ(a.kopieren, b.kopieren);
    EXPECT_EQ(a.protokollOrdner, b.protokollOrdner);
    EXPECT_EQ(a.namensVorlage, b.namensVorlage);
    EXPECT_EQ(a.pfadVorlage, b.pfadVorlage);
    EXPECT_EQ(a.auffangOrdner, b.auffangOrdner);
    EXPECT_EQ(a.dublettenOrdner, b.dublettenOrdner);
    // Goes through the == of Zweig, which takes composed and decomposed names as equal; a mere
    // change of normal form inside the branches does not count as a difference.
    EXPECT_TRUE(a.zweige == b.zweige);
    EXPECT_EQ(a.eigentuemer, b.eigentuemer);
    EXPECT_EQ(a.modell, b.modell);
    EXPECT_EQ(a.modellGross, b.modellGross);
    EXPECT_EQ(a.ocrSprache, b.ocrSprache);
    EXPECT_EQ(a.seiten, b.seiten);
    EXPECT_EQ(a.maxZeichen, b.maxZeichen);
    EXPECT_EQ(a.zweitmeinung, b.zweitmeinung);
    EXPECT_EQ(a.eigeneAnschriften, b.eigeneAnschriften);
    EXPECT_EQ(a.eigeneNamen, b.eigeneNamen);
    EXPECT_EQ(a.rubrikAusgang, b.rubrikAusgang);
    EXPECT_EQ(a.rubrikEingang, b.rubrikEingang);
}

// Everything but the id equals the defaults.
void sonstVoreingestellt(const Profil& p)
{
    Profil d;
    // Each new Profil draws its own id, so without this step two otherwise equal profiles would
    // differ.
    d.id = p.id;
    feldweiseGleich(p, d);
}

} // namespace

TEST(ProfilTest, Voreinstellungen)
{
    const Profil p;
    EXPECT_FALSE(p.id.isNull());
    EXPECT_EQ(p.name, QStringLiteral("Neues Profil"));
    EXPECT_EQ(p.quelle, QString());
    EXPECT_TRUE(p.mitUnterordnern);
    EXPECT_TRUE(p.ausnahmen.isEmpty());
    EXPECT_EQ(p.zielWurzel, QString());
    EXPECT_FALSE(p.kopieren);
    EXPECT_EQ(p.protokollOrdner, QString());
    EXPECT_EQ(p.namensVorlage, QStringLiteral("{datum} {gegenueber} - {titel}"));
    EXPECT_EQ(p.pfadVorlage, QStringLiteral("{zweig}/{ablage}/{jahr}/{rubrik}"));
    EXPECT_EQ(p.auffangOrdner, QStringLiteral("prüfen"));
    EXPECT_EQ(p.dublettenOrdner, QStringLiteral("_Dubletten"));
    EXPECT_TRUE(p.zweige.isEmpty());
    EXPECT_EQ(p.eigentuemer, QString());
    EXPECT_EQ(p.modell, QStringLiteral("qwen3:4b"));
    EXPECT_EQ(p.modellGross, QStringLiteral("qwen3.6:27b"));
    EXPECT_EQ(p.ocrSprache, QStringLiteral("deu"));
    EXPECT_EQ(p.seiten, 2);
    EXPECT_EQ(p.maxZeichen, 1400);
    EXPECT_TRUE(p.zweitmeinung);
    EXPECT_TRUE(p.eigeneAnschriften.isEmpty());
    EXPECT_TRUE(p.eigeneNamen.isEmpty());
    EXPECT_EQ(p.rubrikAusgang, QStringLiteral("Ausgangsrechnungen"));
    EXPECT_EQ(p.rubrikEingang, QStringLiteral("Eingangsrechnungen"));

    // The id is drawn per object, not once per run.
    EXPECT_NE(Profil().id, Profil().id);
    EXPECT_EQ(p.idText(), p.idText().toUpper());
    // 32 hexadecimal digits and 4 hyphens make 36 characters, so the text form carries no braces.
    EXPECT_EQ(p.idText().size(), 36);
}

TEST(ProfilTest, JsonHinUndZurueck)
{
    const Profil p = beispiel();
    const QJsonObject o = p.alsJson();
    // One key for each of the 24 fields that feldweiseGleich compares.
    EXPECT_EQ(o.size(), 24);
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), p.idText());
    // The value has to sit in the object as a 64-bit integer, which 9000000000 needs.
    EXPECT_EQ(o.value(QStringLiteral("maxZeichen")).toVariant().typeId(), QMetaType::LongLong);

    // Through the serialised text, as the file does it.
    const QByteArray text = QJsonDocument(o).toJson();
    // Starts at the opposite of the expected result, so the check also fails if ausJson leaves the
    // flag unwritten. The other tests set their flags up in the same way where they expect a
    // change.
    bool ganz = false;
    const Profil zurueck = Profil::ausJson(QJsonDocument::fromJson(text).object(), &ganz);
    EXPECT_TRUE(ganz);
    feldweiseGleich(zurueck, p);

    // An empty profile writes all 24 keys as well, empty lists included.
    Profil leer;
    // An emptied template must be written as an empty string. If its key were left out, reading
    // would bring back the default template. The size check is what catches that, since value() on
    // a missing key also yields an empty string.
    leer.namensVorlage.clear();
    const QJsonObject l = leer.alsJson();
    EXPECT_EQ(l.size(), 24);
    EXPECT_TRUE(l.value(QStringLiteral("zweige")).isArray());
    EXPECT_EQ(l.value(QStringLiteral("namensVorlage")).toString(), QString());
}

TEST(ProfilTest, LeeresObjektGibtVoreinstellungen)
{
    bool ganz = false;
    // A missing key is not an error: it takes its default and the flag stays true. Only a key that
    // is present with an unusable value clears it.
    const Profil a = Profil::ausJson(QJsonObject(), &ganz);
    EXPECT_TRUE(ganz);
    sonstVoreingestellt(a);
    // The flag argument may be left out. With no id in the object each call draws a new one, hence
    // the two differ.
    const Profil b = Profil::ausJson(QJsonObject());
    EXPECT_NE(a.id, b.id);

    // Unknown keys are ignored and count as read.
    const Profil c = Profil::ausJson(objektAus(R"({"farbe": "blau", "name": "X"})"), &ganz);
    EXPECT_TRUE(ganz);
    EXPECT_EQ(c.name, QStringLiteral("X"));
}

// One bad key keeps its default, the others are read, and the profile is
// marked as not read whole.
TEST(ProfilTest, TolerantSchluesselFuerSchluessel)
{
    struct Fall {
        const char* json;
        const char* feld;
    };
    // Types are not converted: "3" is no number, 1 is no truth value and 2.5 is no page count. A
    // list with one wrong element falls back as a whole, so ["a", 1, "b"] gives the empty default,
    // not "a" and "b". An id needs the hyphenated form without braces; the row starting with
    // "../../" is exactly 36 characters long, so a check of the length alone would let it through.
    const Fall faelle[] = {
        {R"({"seiten": "3", "name": "X"})", "seiten"},
        {R"({"seiten": 2.5, "name": "X"})", "seiten"},
        {R"({"maxZeichen": true, "name": "X"})", "maxZeichen"},
        {R"({"zweitmeinung": null, "name": "X"})", "zweitmeinung"},
        {R"({"kopieren": 1, "name": "X"})", "kopieren"},
        {R"({"mitUnterordnern": "false", "name": "X"})", "mitUnterordnern"},
        {R"({"quelle": 7, "name": "X"})", "quelle"},
        {R"({"ausnahmen": ["a", 1, "b"], "name": "X"})", "ausnahmen"},
        {R"({"eigeneNamen": "Anna", "name": "X"})", "eigeneNamen"},
        {R"({"zweige": {}, "name": "X"})", "zweige"},
        {R"({"id": "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", "name": "X"})", "id"},
        {R"({"id": "6F9619FF8B86D011B42D00CF4FC964FF", "name": "X"})", "id"},
        {R"({"id": "../../6F9619FF-8B86-D011-B42D-00CF4F", "name": "X"})", "id"},
        {R"({"id": 12, "name": "X"})", "id"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.json);
        bool ganz = true;
        const Profil p = Profil::ausJson(objektAus(f.json), &ganz);
        EXPECT_FALSE(ganz);
        // The name stands after the bad key in each row and must still be read, which shows that
        // reading does not stop at the first error.
        EXPECT_EQ(p.name, QStringLiteral("X"));
        Profil erwartet;
        erwartet.name = QStringLiteral("X");
        // A rejected id is replaced by a freshly drawn one that cannot be predicted, so it is
        // copied here and only checked for not being null below.
        erwartet.id = p.id;
        feldweiseGleich(p, erwartet);
        EXPECT_FALSE(p.id.isNull());
    }

    // The id is read in either case and written in upper case.
    const Profil k = Profil::ausJson(objektAus(R"({"id": "6f9619ff-8b86-d011-b42d-00cf4fc964ff"})"));
    EXPECT_EQ(k.idText(), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    EXPECT_EQ(Profil::ausJson(objektAus(R"({"id": "6F9619FF-8B86-D011-B42D-00CF4FC964FF"})")).id, k.id);
}

// Branches are all or nothing: one bad branch or filing kind leaves the
// profile without branches, the rest of the profile is read.
TEST(ProfilTest, ZweigeStreng)
{
    const char* gut = R"({"name": "Z", "ablagen": [{"name": "A", "mitJahr": true, "rubriken": ["R"]}]})";
    // Inside a branch a missing key is an error, unlike at the top level of the profile: a filing
    // kind without "mitJahr" or a branch without "ablagen" is as bad as one with a wrong type. The
    // rows go from a faulty category up to a branch that is no object at all.
    const char* schlecht[] = {
        R"({"name": "Z", "ablagen": [{"name": "A", "rubriken": ["R"]}]})",
        R"({"name": "Z", "ablagen": [{"name": "A", "mitJahr": "true", "rubriken": ["R"]}]})",
        R"({"name": "Z", "ablagen": [{"name": "A", "mitJahr": true, "rubriken": ["R", null]}]})",
        R"({"name": "Z", "ablagen": [{"name": null, "mitJahr": true, "rubriken": []}]})",
        R"({"name": "Z", "ablagen": [{"mitJahr": false, "rubriken": []}]})",
        R"({"name": "Z", "ablagen": [7]})",
        R"({"name": "Z"})",
        R"({"name": 1, "ablagen": []})",
        R"({"ablagen": []})",
        R"("Z")",
    };
    // The good branch alone has to be accepted first; otherwise the failures below could come from
    // it and not from the branch added to it.
    bool ganz = false;
    const Profil ok = Profil::ausJson(
        objektAus((QByteArray(R"({"seiten": 4, "zweige": [)") + gut + "]}").constData()), &ganz);
    EXPECT_TRUE(ganz);
    ASSERT_EQ(ok.zweige.size(), 1);
    EXPECT_EQ(ok.zweige[0].ablagen[0].rubriken, QStringList{QStringLiteral("R")});
    EXPECT_TRUE(ok.zweige[0].ablagen[0].mitJahr);

    for (const char* s : schlecht) {
        SCOPED_TRACE(s);
        // The good branch stands in front of the bad one, so an empty result proves that branches
        // already read are thrown away too. The pages and the name show that the damage stays
        // within "zweige".
        const QByteArray json = QByteArray(R"({"seiten": 4, "name": "X", "zweige": [)") + gut + ", " + s + "]}";
        bool g = true;
        const Profil p = Profil::ausJson(objektAus(json.constData()), &g);
        EXPECT_FALSE(g);
        EXPECT_TRUE(p.zweige.isEmpty());
        EXPECT_EQ(p.seiten, 4);
        EXPECT_EQ(p.name, QStringLiteral("X"));
    }
}

TEST(ProfilTest, GleichheitUnterKanonischerAequivalenz)
{
    const Ablageart a{QStringLiteral("Gebühren"), true, {QStringLiteral("Prüfung")}};
    const Ablageart b{QStringLiteral("Geb") + uUml + QStringLiteral("hren"), true,
                      {QStringLiteral("Pr") + uUml + QStringLiteral("fung")}};
    EXPECT_TRUE(a == b);
    // Values that compare equal must have equal hashes, or a QHash or QSet would miss an entry
    // stored under the other spelling. Whoever changes == has to change qHash with it.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_TRUE(Zweig({QStringLiteral("Z"), {a}}) == Zweig({QStringLiteral("Z"), {b}}));
    EXPECT_EQ(qHash(Zweig{QStringLiteral("Z"), {a}}), qHash(Zweig{QStringLiteral("Z"), {b}}));

    Ablageart c = a;
    c.mitJahr = false;
    EXPECT_FALSE(a == c);
    c = a;
    c.rubriken.append(QStringLiteral("X"));
    EXPECT_FALSE(a == c);
    // The number of filing kinds counts, even when the surplus one is a duplicate.
    EXPECT_FALSE(Zweig({QStringLiteral("Z"), {a}}) == Zweig({QStringLiteral("Z"), {a, a}}));
}

TEST(ProfilTest, ZweigUndAblageart)
{
    Profil p;
    // Two branches share one name, and within the first two filing kinds share one, differing in
    // mitJahr so that the test can tell which was found.
    p.zweige = {Zweig{QStringLiteral("Büro"), {Ablageart{QStringLiteral("Akten"), false, {QStringLiteral("eins")}},
                                              Ablageart{QStringLiteral("Akten"), true, {}}}},
                Zweig{QStringLiteral("Büro"), {Ablageart{QStringLiteral("Später"), false, {}}}}};
    ASSERT_TRUE(p.zweig(QStringLiteral("B") + uUml + QStringLiteral("ro")));
    // The first namesake wins, later ones are never found.
    EXPECT_EQ(p.zweig(QStringLiteral("Büro"))->ablagen.size(), 2);
    ASSERT_TRUE(p.ablageart(QStringLiteral("Büro"), QStringLiteral("Akten")));
    EXPECT_FALSE(p.ablageart(QStringLiteral("Büro"), QStringLiteral("Akten"))->mitJahr);
    // "Später" belongs to the second "Büro". The search settles on the first branch of that name
    // and does not go on to the next when the filing kind is missing there.
    EXPECT_FALSE(p.ablageart(QStringLiteral("Büro"), QStringLiteral("Später")));
    // Lookup equates the two forms of "ü" but not a transcription in lower case; the wider merging
    // belongs to vereinheitlichen.
    EXPECT_FALSE(p.zweig(QStringLiteral("buero")));
    EXPECT_FALSE(p.ablageart(QStringLiteral("Fehlt"), QStringLiteral("Akten")));
}

TEST(ProfilTest, Zerlegen)
{
    Profil p;
    // The order of the categories matters. Under "A", "Bank/Kont" is a text prefix of "Bank/Konto"
    // but ends inside a folder name; under "J", "Bank" stands before "Bank/Konto", so that the
    // first match and the longest match differ.
    p.zweige = {
        Zweig{QStringLiteral("Z"),
              {Ablageart{QStringLiteral("A"), false,
                         {QStringLiteral("Bank"), QStringLiteral("Bank/Konto"), QStringLiteral("Gebühren"),
                          QStringLiteral("Bank/Kont")}},
               Ablageart{QStringLiteral("J"), true,
                         {QStringLiteral("Bank"), QStringLiteral("Bank/Konto"), QStringLiteral("Müll")}}}},
        Zweig{QStringLiteral("Leer"), {}},
    };
    using Z = Profil::Zerlegung;
    struct Fall {
        QString pfad;
        std::optional<Z> erwartet;
    };
    // A null year, expected where the filing kind has no year folders.
    const QString ohne;
    // "Z/A/Bank/Kontor" falls back to "Bank", since "Bank/Konto" and "Bank/Kont" do not end at a
    // "/" there. In "Z/J/2023/Bank/Konto" the year is taken off first, then the list is tried in
    // order and "Bank" wins although a longer entry follows. A year is exactly four digits, also
    // Arabic-Indic ones, and is returned as written; "23", "20x3" and "20233" fail the whole path.
    // Doubled, leading and trailing slashes are skipped.
    const Fall faelle[] = {
        {QStringLiteral("Z"), std::nullopt},
        {QStringLiteral("Z/A"), std::nullopt},
        {QStringLiteral("Z/X/Bank"), std::nullopt},
        {QStringLiteral("Fehlt/A/Bank"), std::nullopt},
        {QStringLiteral("Leer/A/Bank"), std::nullopt},
        {QStringLiteral("Z/A/Bank"), Z{"Z", "A", "Bank", ohne}},
        // The longest matching category, matched at "/" boundaries only.
        {QStringLiteral("Z/A/Bank/Konto/Auszug"), Z{"Z", "A", "Bank/Konto", ohne}},
        {QStringLiteral("Z/A/Bank/Kontor"), Z{"Z", "A", "Bank", ohne}},
        {QStringLiteral("Z/A/Bankwesen"), std::nullopt},
        {QStringLiteral("//Z//A/Bank/Konto/"), Z{"Z", "A", "Bank/Konto", ohne}},
        {QStringLiteral("Z/A/Geb") + uUml + QStringLiteral("hren"), Z{"Z", "A", "Gebühren", ohne}},
        // With year folders: the first matching category in list order.
        {QStringLiteral("Z/J/2023/Bank/Konto"), Z{"Z", "J", "Bank", "2023"}},
        {QStringLiteral("Z/J/2023/M") + uUml + QStringLiteral("ll"), Z{"Z", "J", "Müll", "2023"}},
        {QStringLiteral("Z/J/\u0662\u0660\u0662\u0663/Bank"), Z{"Z", "J", "Bank", "\u0662\u0660\u0662\u0663"}},
        {QStringLiteral("Z/J/2023"), std::nullopt},
        {QStringLiteral("Z/J/23/Bank"), std::nullopt},
        {QStringLiteral("Z/J/20x3/Bank"), std::nullopt},
        {QStringLiteral("Z/J/20233/Bank"), std::nullopt},
        {QStringLiteral("Z/J/2023/Bankwesen"), std::nullopt},
        {QStringLiteral("Z/J/Bank/2023"), std::nullopt},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.pfad.toStdString());
        const std::optional<Z> z = p.zerlegen(f.pfad);
        // Has to be an ASSERT: the expected value is dereferenced below on the strength of this
        // comparison.
        ASSERT_EQ(z.has_value(), f.erwartet.has_value());
        if (z) {
            EXPECT_EQ(z->zweig, f.erwartet->zweig);
            EXPECT_EQ(z->ablage, f.erwartet->ablage);
            EXPECT_EQ(z->rubrik, f.erwartet->rubrik);
            EXPECT_EQ(z->jahr, f.erwartet->jahr);
        }
    }

    // Among equally long matches the first in list order; the stored
    // spelling is returned.
    Profil q;
    q.zweige = {Zweig{QStringLiteral("Z"),
                      {Ablageart{QStringLiteral("A"), false,
                                 {QStringLiteral("Geb") + uUml + QStringLiteral("hr"), QStringLiteral("Gebühr")}}}}};
    const auto z = q.zerlegen(QStringLiteral("Z/A/Gebühr/x"));
    ASSERT_TRUE(z);
    // The path uses the composed letter, yet the result is decomposed: it comes from the list and
    // not from the path.
    EXPECT_EQ(z->rubrik, QStringLiteral("Geb") + uUml + QStringLiteral("hr"));
}

TEST(ProfilTest, RegelFuer)
{
    Profil p;
    // The trailing slash of the source must not matter: the folder itself still gives an empty
    // rule, and a folder below it gives its composed path relative to the source.
    p.quelle = QStringLiteral("/home/a/Scäns/");
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a/Scäns")), QString());
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a/Sca\u0308ns")), QString());
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a/Scäns/Rechnungen/2024/Mu\u0308ll")),
              QStringLiteral("Rechnungen/2024/Müll"));
    // Starts with the text of the source but is a different folder. A path outside the source is
    // reduced to its last name.
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a/ScänsAlt/Post")), QStringLiteral("Post"));
    EXPECT_EQ(p.regelFuer(QStringLiteral("/anderswo/Bu\u0308ro")), QStringLiteral("Büro"));
    // Without a source no folder lies below it, so only the last name remains.
    p.quelle.clear();
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a/Scäns/Rechnungen/2024")), QStringLiteral("2024"));
    // Stripping the trailing slash from "/" leaves nothing, which must not be confused with an
    // unset source: that would give "a" instead of "home/a".
    p.quelle = QStringLiteral("/");
    EXPECT_EQ(p.regelFuer(QStringLiteral("/home/a")), QStringLiteral("home/a"));
}

TEST(ProfilTest, Eigenkennungen)
{
    Profil p;
    // An address contributes its first non-empty piece between commas, trimmed, if it has at least
    // three characters. The last entry takes four code units for three letters and comes back
    // decomposed, as it was entered.
    p.eigeneAnschriften = {
        QStringLiteral(" \tAnna Müller ,Weg 1, Ort"),
        QStringLiteral(",Firma Müller GmbH, Ort"), // leading comma: the second piece
        QStringLiteral("   , Zweiter Teil"),       // blank first piece: nothing
        QStringLiteral(",,,"),
        QStringLiteral(""),
        QStringLiteral("Jo, Weg"), // two characters
        QStringLiteral("Ba\u0308r, Weg"),
    };
    // Names have the same minimum length, so "AM" is dropped, but they keep their surrounding
    // spaces.
    p.eigeneNamen = {QStringLiteral(" Anni "), QStringLiteral("AM"), QStringLiteral("Anna Müller")};
    // Addresses come first, then names, each in list order. Duplicates stay: "Anna Müller" is
    // found in both lists and appears twice.
    EXPECT_EQ(p.eigenkennungen(),
              (QStringList{QStringLiteral("Anna Müller"), QStringLiteral("Firma Müller GmbH"),
                           QStringLiteral("Ba\u0308r"), QStringLiteral(" Anni "), QStringLiteral("Anna Müller")}));
}

TEST(ProfilTest, ProtokollURL)
{
    Profil p;
    // Without an archive root there is nothing to put the default folder under, so there is no
    // result.
    EXPECT_FALSE(p.protokollURL());
    p.zielWurzel = QStringLiteral("/home/a/Archiv");
    EXPECT_EQ(p.protokollURL(), QStringLiteral("/home/a/Archiv/_Protokolle"));
    // A relative name lies below the root; one that would lead out of it
    // gives way to the default.
    p.protokollOrdner = QStringLiteral(" ");
    // A single blank is a name and not an unset value, so the default does not step in.
    EXPECT_EQ(p.protokollURL(), QStringLiteral("/home/a/Archiv/ "));
    // Of these, "a//b" and "a/" would stay below the root; they are refused because a part of the
    // path is empty.
    for (const char* name : {"../raus", "a/../../b", "a//b", "a/"}) {
        p.protokollOrdner = QString::fromUtf8(name);
        EXPECT_EQ(p.protokollURL(), QStringLiteral("/home/a/Archiv/_Protokolle")) << name;
    }
    // An absolute path is taken as it stands and need not lie below the archive root.
    p.protokollOrdner = QStringLiteral("/p");
    EXPECT_EQ(p.protokollURL(), QStringLiteral("/p"));
}

TEST(ProfilTest, Vereinheitlichen)
{
    // The three spellings count as one category, and the one with the umlaut is kept, in composed
    // form, wherever it stood in the list.
    EXPECT_EQ(Profil::vereinheitlichen({QStringLiteral("Gebuehren"), QStringLiteral("gebuhren"),
                                        QStringLiteral("Geb") + uUml + QStringLiteral("hren")}),
              QStringList{QStringLiteral("Gebühren")});
    // Hyphen and blank count as the same, and the spelling with the blank is kept although it
    // comes second.
    EXPECT_EQ(Profil::vereinheitlichen({QStringLiteral("Kfz-Steuer"), QStringLiteral("Kfz Steuer")}),
              QStringList{QStringLiteral("Kfz Steuer")});
    // The slash separates category levels, so it is not levelled to a blank like the hyphen: one
    // entry is a folder within "Bank", the other a single folder.
    EXPECT_EQ(Profil::vereinheitlichen({QStringLiteral("Bank/Konto"), QStringLiteral("Bank Konto")}),
              (QStringList{QStringLiteral("Bank Konto"), QStringLiteral("Bank/Konto")}));
    EXPECT_EQ(Profil::vereinheitlichen({QStringLiteral("Strasse"), QStringLiteral("Straße")}),
              QStringList{QStringLiteral("Straße")});
    // Code-point order: upper case first, umlauts after "z".
    EXPECT_EQ(Profil::vereinheitlichen({QStringLiteral("zeta"), QStringLiteral("Äpfel"), QStringLiteral("beta"),
                                        QStringLiteral("Zeta2")}),
              (QStringList{QStringLiteral("Zeta2"), QStringLiteral("beta"), QStringLiteral("zeta"),
                           QStringLiteral("Äpfel")}));
    EXPECT_TRUE(Profil::vereinheitlichen({}).isEmpty());
}

namespace {

// Gives each test its own temporary directory, which is removed with the fixture. The archive root
// below it is not created in advance, so that a missing root can be tested; ordner makes it along
// with the first folder.
class StrukturTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString wurzel() const { return dir.filePath(QStringLiteral("Archiv")); }
    // mkpath also creates the missing parents. ASSERT_TRUE leaves only this helper, not the test
    // that called it, so a test goes on after a folder could not be made, though it is marked as
    // failed.
    void ordner(const QString& relativ) { ASSERT_TRUE(QDir().mkpath(wurzel() + u'/' + relativ)); }

    // Returns a pointer into the list passed in, or null. The list must therefore outlive the
    // result, which is why the tests keep what struktureinlesen returns in a variable first. Names
    // are compared by code units, so a decomposed one is not found under its composed spelling.
    static const Ablageart* art(const QList<Zweig>& zweige, const QString& z, const QString& a)
    {
        for (const Zweig& zw : zweige)
            if (zw.name == z)
                for (const Ablageart& ab : zw.ablagen)
                    if (ab.name == a)
                        return &ab;
        return nullptr;
    }
    static QStringList namen(const QList<Zweig>& zweige)
    {
        QStringList n;
        for (const Zweig& z : zweige)
            n.append(z.name);
        return n;
    }
};

} // namespace

TEST_F(StrukturTest, FehlendeOderLeereWurzel)
{
    // Nothing has created the root yet. A missing root and an empty path give an empty list, just
    // like a root without folders.
    EXPECT_TRUE(Profil::struktureinlesen(wurzel(), 2).isEmpty());
    EXPECT_TRUE(Profil::struktureinlesen(QString(), 2).isEmpty());
    ASSERT_TRUE(testhilfe::schreiben(wurzel() + QStringLiteral("/datei.pdf"), "x"));
    ASSERT_TRUE(testhilfe::schreiben(wurzel() + QStringLiteral("/Zweig.txt"), "x"));
    // The root now exists but holds only files, and files do not become branches.
    EXPECT_TRUE(Profil::struktureinlesen(wurzel(), 2).isEmpty());
    // A file given as the root.
    EXPECT_TRUE(Profil::struktureinlesen(wurzel() + QStringLiteral("/datei.pdf"), 2).isEmpty());
}

// The file system's root and the kernel's folders are no archive: the
// structure is not read from them, however the path reaches them.
TEST_F(StrukturTest, KeineAblageAnDerWurzelDesDateisystems)
{
    ASSERT_TRUE(QDir().mkpath(wurzel() + QStringLiteral("/Privat/Steuer")));
    // QFile::link takes the target first and the name of the link second. Both links have
    // harmless-looking paths inside the temporary directory, so the path has to be resolved before
    // it can be judged.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), dir.filePath(QStringLiteral("oben"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), dir.filePath(QStringLiteral("prozess"))));
    struct Fall {
        QString ziel;
        bool ungeeignet;
    };
    // "/tmp/.." resolves to "/". A folder below "/dev" is refused even if it does not exist.
    // "/devices" and "/processes/Ablage" share only their first letters with "/dev" and "/proc",
    // so the comparison must stop at a "/". An empty path is not called unsuitable; reading from
    // it simply yields nothing.
    const Fall faelle[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("//"), true},
        {QStringLiteral("/tmp/.."), true},
        {dir.filePath(QStringLiteral("oben")), true},
        {QStringLiteral("/proc"), true},
        {QStringLiteral("/proc/self/"), true},
        {dir.filePath(QStringLiteral("prozess")), true},
        {QStringLiteral("/sys/kernel"), true},
        {QStringLiteral("/dev"), true},
        {QStringLiteral("/dev/gibtsnicht/Ablage"), true},
        {QStringLiteral("/devices"), false},
        {QStringLiteral("/processes/Ablage"), false},
        {wurzel(), false},
        {QString(), false},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Profil::wurzelUngeeignet(f.ziel), f.ungeeignet) << f.ziel.toStdString();

    // struktureinlesen refuses these roots itself and returns an empty list, without the caller
    // asking wurzelUngeeignet first.
    EXPECT_TRUE(Profil::struktureinlesen(QStringLiteral("/"), 2).isEmpty());
    EXPECT_TRUE(Profil::struktureinlesen(dir.filePath(QStringLiteral("oben")), 2).isEmpty());
    EXPECT_TRUE(Profil::struktureinlesen(QStringLiteral("/sys"), 2).isEmpty());
    // The counter-check: an ordinary root is still read, here with "Privat" as its one branch.
    EXPECT_EQ(Profil::struktureinlesen(wurzel(), 2).size(), 1);
}

// Builds one large tree and checks it as a whole. The first level gives branches, the second
// filing kinds, and below these lie either categories or year folders with categories. The second
// argument of struktureinlesen limits the category levels.
TEST_F(StrukturTest, Baum)
{
    // Skipped at the top level.
    for (const char* n : {"_Dubletten/A/R", "_Protokolle/A/R", "_alt/A/R", "Inbox/A/R", ".versteckt/A/R"})
        ordner(QString::fromUtf8(n));
    // A branch whose only filing kind is a catch-all folder is left out.
    ordner(QStringLiteral("Nur/prüfen/R"));
    // Catch-all names at the filing-kind level, any capitalisation.
    for (const char* n : {"Privat/prüfen/R", "Privat/Prüfen/R", "Privat/PRUFEN/R", "Privat/Pruefen/R", "Privat/.x/R"})
        ordner(QString::fromUtf8(n));
    // Year folders: categories are the union of the years' subfolders,
    // other children are ignored; Arabic-Indic digits make a year too.
    for (const char* n : {"Privat/Steuer/2022/Gebuehren", "Privat/Steuer/2022/Kfz Steuer",
                          "Privat/Steuer/2022/Bank/Tiefer", "Privat/Steuer/2022/.Geheim",
                          "Privat/Steuer/2023/Kfz-Steuer", "Privat/Steuer/Allgemein/Nix",
                          "Privat/Steuer/\u0662\u0660\u0662\u0664/Arabisch"})
        ordner(QString::fromUtf8(n));
    // Together with "Gebuehren" from 2022 this must end up as one category, as must "Kfz Steuer"
    // and "Kfz-Steuer": spellings are merged across the years.
    ordner(QStringLiteral("Privat/Steuer/2023/Geb") + uUml + QStringLiteral("hren"));
    ASSERT_TRUE(testhilfe::schreiben(wurzel() + QStringLiteral("/Privat/Steuer/2023/Datei.pdf"), "x"));
    // Without year folders.
    for (const char* n : {"Privat/Verträge/Bank/Konto", "Privat/Verträge/Bank/Fotos",
                          "Privat/Verträge/Bank/.x", "Privat/Verträge/Fotos/Innen",
                          "Privat/Verträge/Versicherung/fotos", "Privat/Verträge/Versicherung/Haus/Tief",
                          "Privat/Verträge/123"})
        ordner(QString::fromUtf8(n));
    // A filing kind without subfolders is still reported, with an empty category list.
    ordner(QStringLiteral("Privat/Leer"));
    // Order: code points of the NFC names; a decomposed name on disk comes
    // out precomposed.
    for (const char* n : {"Zeta/A", "alpha/A", "inbox/A", "Ärzte/A", "prüfen/A"})
        ordner(QString::fromUtf8(n));
    // Decomposed at the branch and at the category level, to show that names are composed at both.
    ordner(QStringLiteral("Mu\u0308ller/Akten/Bu\u0308ro"));

    const QList<Zweig> zweige = Profil::struktureinlesen(wurzel(), 2);
    // "Nur" is gone because nothing was left in it. "inbox" stays while "Inbox" was skipped, so
    // that name is matched by exact case. "prüfen" stays as a branch, since catch-all names are
    // dropped only among filing kinds. "Ä" (U+00C4) sorts after the plain letters.
    EXPECT_EQ(namen(zweige), (QStringList{QStringLiteral("Müller"), QStringLiteral("Privat"), QStringLiteral("Zeta"),
                                          QStringLiteral("alpha"), QStringLiteral("inbox"), QStringLiteral("prüfen"),
                                          QStringLiteral("Ärzte")}));
    ASSERT_FALSE(zweige.isEmpty());
    EXPECT_EQ(zweige[0].name.toUtf8(), QStringLiteral("Müller").toUtf8());
    ASSERT_EQ(zweige[0].ablagen.size(), 1);
    EXPECT_EQ(zweige[0].ablagen[0].rubriken.value(0).toUtf8(), QStringLiteral("Büro").toUtf8());

    const Zweig* privat = nullptr;
    for (const Zweig& z : zweige)
        if (z.name == QStringLiteral("Privat"))
            privat = &z;
    ASSERT_TRUE(privat);
    QStringList arten;
    for (const Ablageart& a : privat->ablagen)
        arten.append(a.name);
    // The catch-all comparison ignores case and the dots of the umlaut, so "PRUFEN" is dropped,
    // but it does not read "ue" as "ü": "Pruefen" remains a filing kind, although vereinheitlichen
    // would merge such spellings.
    EXPECT_EQ(arten, (QStringList{QStringLiteral("Leer"), QStringLiteral("Pruefen"), QStringLiteral("Steuer"),
                                  QStringLiteral("Verträge")}));

    const Ablageart* steuer = art(zweige, QStringLiteral("Privat"), QStringLiteral("Steuer"));
    ASSERT_TRUE(steuer);
    EXPECT_TRUE(steuer->mitJahr);
    // One year folder is enough to make this a filing kind with years, so "Allgemein" and what
    // lies in it is ignored. Only one level is read below a year, hence no "Bank/Tiefer", and the
    // hidden folder is left out.
    EXPECT_EQ(steuer->rubriken, (QStringList{QStringLiteral("Arabisch"), QStringLiteral("Bank"),
                                             QStringLiteral("Gebühren"), QStringLiteral("Kfz Steuer")}));
    EXPECT_EQ(steuer->rubriken.value(2).toUtf8(), QStringLiteral("Gebühren").toUtf8());

    const Ablageart* vertraege = art(zweige, QStringLiteral("Privat"), QStringLiteral("Verträge"));
    ASSERT_TRUE(vertraege);
    EXPECT_FALSE(vertraege->mitJahr);
    // "Fotos" is skipped below a category, as under "Bank", but counts as a category of its own at
    // the first level; "Versicherung/fotos" stays because the case differs. "Tief" lies on a third
    // level, beyond the depth of 2. "123" has only three digits and so is no year.
    EXPECT_EQ(vertraege->rubriken,
              (QStringList{QStringLiteral("123"), QStringLiteral("Bank"), QStringLiteral("Bank/Konto"),
                           QStringLiteral("Fotos"), QStringLiteral("Fotos/Innen"), QStringLiteral("Versicherung"),
                           QStringLiteral("Versicherung/Haus"), QStringLiteral("Versicherung/fotos")}));

    const Ablageart* leer = art(zweige, QStringLiteral("Privat"), QStringLiteral("Leer"));
    ASSERT_TRUE(leer);
    EXPECT_FALSE(leer->mitJahr);
    EXPECT_TRUE(leer->rubriken.isEmpty());

    // Depth 1 reads one category level only.
    const QList<Zweig> flach = Profil::struktureinlesen(wurzel(), 1);
    const Ablageart* v1 = art(flach, QStringLiteral("Privat"), QStringLiteral("Verträge"));
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->rubriken, (QStringList{QStringLiteral("123"), QStringLiteral("Bank"), QStringLiteral("Fotos"),
                                         QStringLiteral("Versicherung")}));
    const Ablageart* s1 = art(flach, QStringLiteral("Privat"), QStringLiteral("Steuer"));
    ASSERT_TRUE(s1);
    // The depth does not affect a filing kind with year folders, as only one level below the year
    // is read anyway.
    EXPECT_TRUE(*s1 == *steuer);

    // What was read fits zerlegen.
    Profil p;
    p.zweige = zweige;
    const auto z = p.zerlegen(QStringLiteral("Privat/Steuer/2023/Geb") + uUml + QStringLiteral("hren"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->rubrik, QStringLiteral("Gebühren"));
}

// Categories written in other scripts are read like any other: each name
// is kept, spellings that differ only in case merge, names whose key is
// empty stay apart.
TEST_F(StrukturTest, RubrikenInAnderenSchriften)
{
    // "Налоги" and "налоги" from the next year merge, as do "Gebuehren" and "Gebühren"; "Счет" and
    // "Счёт" remain two categories. The 13 folders of both years thus give 11 names. The two emoji
    // must not fall together just because neither leaves anything to compare by.
    const QStringList jahr2023{QStringLiteral("Налоги"), QStringLiteral("Страховка"), QStringLiteral("Счет"),
                               QStringLiteral("Δήμος"), QStringLiteral("税金"), QStringLiteral("ضرائب"),
                               QStringLiteral("📁"), QStringLiteral("🗂"), QStringLiteral("Gebuehren")};
    const QStringList jahr2024{QStringLiteral("налоги"), QStringLiteral("Счёт"), QStringLiteral("保険"),
                               QStringLiteral("Gebühren")};
    for (const QString& r : jahr2023)
        ordner(QStringLiteral("Privat/Steuer/2023/") + r);
    for (const QString& r : jahr2024)
        ordner(QStringLiteral("Privat/Steuer/2024/") + r);
    // Without year folders, at the second level too.
    ordner(QStringLiteral("Privat/Akten/Банк/Счёт"));
    ordner(QStringLiteral("Privat/Akten/Банк/Кредит"));

    const QList<Zweig> zweige = Profil::struktureinlesen(wurzel(), 2);
    const Ablageart* steuer = art(zweige, QStringLiteral("Privat"), QStringLiteral("Steuer"));
    ASSERT_TRUE(steuer);
    EXPECT_EQ(steuer->rubriken,
              (QStringList{QStringLiteral("Gebühren"), QStringLiteral("Δήμος"), QStringLiteral("Налоги"),
                           QStringLiteral("Страховка"), QStringLiteral("Счет"), QStringLiteral("Счёт"),
                           QStringLiteral("ضرائب"), QStringLiteral("保険"), QStringLiteral("税金"),
                           QStringLiteral("📁"), QStringLiteral("🗂")}));
    const Ablageart* akten = art(zweige, QStringLiteral("Privat"), QStringLiteral("Akten"));
    ASSERT_TRUE(akten);
    EXPECT_EQ(akten->rubriken, (QStringList{QStringLiteral("Банк"), QStringLiteral("Банк/Кредит"),
                                            QStringLiteral("Банк/Счёт")}));
}

TEST_F(StrukturTest, VerknuepfteOrdnerWerdenGefolgt)
{
    ordner(QStringLiteral("Privat/Akten"));
    // Lies beside the archive root, so its folders can get into the result only through the links.
    const QString draussen = dir.filePath(QStringLiteral("draussen"));
    ASSERT_TRUE(QDir().mkpath(draussen + QStringLiteral("/Kind/Rubrik")));
    ASSERT_TRUE(QDir().mkpath(draussen + QStringLiteral("/2024/Bank")));
    ASSERT_TRUE(QFile::link(draussen, wurzel() + QStringLiteral("/Verweis")));
    ASSERT_TRUE(QFile::link(draussen + QStringLiteral("/Kind"), wurzel() + QStringLiteral("/Privat/Kind")));
    // A link back up cannot make the bounded walk loop.
    ASSERT_TRUE(QFile::link(wurzel(), wurzel() + QStringLiteral("/Privat/Akten/Schleife")));
    // The target does not exist, so the link is no folder and must not turn up as a filing kind.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("fehlt")), wurzel() + QStringLiteral("/Privat/Tot")));

    const QList<Zweig> zweige = Profil::struktureinlesen(wurzel(), 2);
    EXPECT_EQ(namen(zweige), (QStringList{QStringLiteral("Privat"), QStringLiteral("Verweis")}));
    const Ablageart* kind = art(zweige, QStringLiteral("Privat"), QStringLiteral("Kind"));
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->rubriken, QStringList{QStringLiteral("Rubrik")});
    const Ablageart* akten = art(zweige, QStringLiteral("Privat"), QStringLiteral("Akten"));
    ASSERT_TRUE(akten);
    // The link is listed like a folder, and the depth of 2 ends the walk below it. Its own name
    // sorts before the entries under it, so the first one suffices; value(0) gives an empty string
    // if the list is empty, where an index would be out of range.
    EXPECT_EQ(akten->rubriken.value(0), QStringLiteral("Schleife"));
    EXPECT_FALSE(art(zweige, QStringLiteral("Privat"), QStringLiteral("Tot")));
    // Here "2024" stands at the level of filing kinds, where a number is an ordinary name; it
    // counts as a year only one level further down.
    const Ablageart* jahr = art(zweige, QStringLiteral("Verweis"), QStringLiteral("2024"));
    ASSERT_TRUE(jahr);
    EXPECT_EQ(jahr->rubriken, QStringList{QStringLiteral("Bank")});
}
