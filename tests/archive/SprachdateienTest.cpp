// The delivered language files, as the build places them beside the program.
#include "archive/Ressourcen.h"
#include "archive/Sprache.h"
#include "archive/Text.h"
#include "archive/Textkatalog.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace {

// Derived from the path of the built program, so the files tested are those lying beside it:
// /x/quillo gives /x/resources/Sprachen.
QString geliefert()
{
    return QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath())
        .filePath(QStringLiteral("resources/Sprachen"));
}

// Uses EXPECT because ASSERT needs a function that returns void. A file that does not parse
// therefore comes back as an empty object, and the callers' own checks on its keys fail as well.
QJsonObject lesenAls(const QString& name)
{
    const QByteArray inhalt = testhilfe::lesen(QDir(geliefert()).filePath(name));
    QJsonParseError fehler;
    const QJsonDocument dokument = QJsonDocument::fromJson(inhalt, &fehler);
    EXPECT_EQ(fehler.error, QJsonParseError::NoError) << name.toStdString() << ": "
                                                     << fehler.errorString().toStdString();
    EXPECT_TRUE(dokument.isObject()) << name.toStdString();
    return dokument.object();
}

// The placeholders, line breaks and edge blanks a translation must keep.
void passtZu(const QString& deutsch, const QString& uebersetzung)
{
    SCOPED_TRACE(deutsch.toStdString() + " -> " + uebersetzung.toStdString());
    EXPECT_FALSE(uebersetzung.trimmed().isEmpty());
    // Values are filled in by position, so a lost or added placeholder would drop one or leave a
    // gap.
    EXPECT_EQ(Text::platzhalter(uebersetzung), Text::platzhalter(deutsch));
    EXPECT_EQ(uebersetzung.count(u'\n'), deutsch.count(u'\n'));
    // Texts that are joined to others keep their blanks at the edges.
    EXPECT_EQ(uebersetzung.startsWith(u' '), deutsch.startsWith(u' '));
    // T::umbruchNach, in English "\nTo: ", shows the need: without the break and the last blank it
    // would run into the texts around it.
    EXPECT_EQ(uebersetzung.endsWith(u' '), deutsch.endsWith(u' '));
    EXPECT_EQ(uebersetzung.startsWith(u'\n'), deutsch.startsWith(u'\n'));
}

TEST(Sprachdateien, EnglischUebersetztDenKatalogUndDieMenues)
{
    const QJsonObject en = lesenAls(QStringLiteral("en.json"));
    EXPECT_EQ(en.value(QStringLiteral("_sprache")).toString(), QStringLiteral("English"));

    const QStringList& katalog = Textkatalog::alle();
    const QStringList& weitere = Textkatalog::weitere();
    QSet<QString> erwartet(katalog.begin(), katalog.end());
    erwartet.unite(QSet<QString>(weitere.begin(), weitere.end()));
    QSet<QString> vorhanden;
    for (auto it = en.begin(); it != en.end(); ++it)
        if (it.key() != QLatin1String("_sprache"))
            vorhanden.insert(it.key());
    // The 391 is written out instead of taken from katalog.size(), so adding or dropping a
    // catalogue text fails here until the number is changed too. Together with the two loops
    // below, the sum also shows that no text stands twice in the catalogue and the further texts.
    EXPECT_EQ(vorhanden.size(), 391 + weitere.size());
    for (const QString& text : erwartet - vorhanden)
        ADD_FAILURE() << "untranslated: " << text.toStdString();
    // Finds keys left behind when a German text was reworded; a lookup with the new text would
    // miss them.
    for (const QString& text : vorhanden - erwartet)
        ADD_FAILURE() << "not a text of the program: " << text.toStdString();

    for (const QString& deutsch : erwartet) {
        const QJsonValue wert = en.value(deutsch);
        // Ends the test at a value of another type, which toString() would turn into an empty
        // text.
        ASSERT_TRUE(wert.isString()) << deutsch.toStdString();
        passtZu(deutsch, wert.toString());
    }
    EXPECT_EQ(en.value(T::menueDatei).toString(), QStringLiteral("File"));
    EXPECT_EQ(en.value(T::befehlBeenden).toString(), QStringLiteral("Quit"));
}

// The German file may leave texts out, because the key is itself German and is shown instead. So
// the entries present are checked, but not whether there is one for each text.
TEST(Sprachdateien, DeutschIstBenanntUndNenntNurTexteDesProgramms)
{
    const QJsonObject de = lesenAls(QStringLiteral("de.json"));
    EXPECT_EQ(de.value(QStringLiteral("_sprache")).toString(), QStringLiteral("Deutsch"));
    for (auto it = de.begin(); it != de.end(); ++it) {
        ASSERT_TRUE(it.value().isString()) << it.key().toStdString();
        if (it.key() == QLatin1String("_sprache"))
            continue;
        EXPECT_TRUE(Textkatalog::alle().contains(it.key()) || Textkatalog::weitere().contains(it.key()))
            << it.key().toStdString();
        passtZu(it.key(), it.value().toString());
    }
}

// Catalogue texts that name things of another desktop (its file browser, its
// store, the application bundle, its menus, a restart for a new language) are
// reworded for Linux in both delivered files.
TEST(Sprachdateien, FremdeDesktopbegriffeSindInBeidenDateienUmformuliert)
{
    const QRegularExpression fremdDeutsch(
        QStringLiteral("Finder|App Store|Programmbündel|\\bApp\\b|macOS|Ablage, Bearbeiten, Fenster|Neustart"));
    const QRegularExpression fremdEnglisch(
        QStringLiteral("Finder|App Store|(application|program) bundle|\\b[Aa]pp\\b|macOS|Edit, Window|restart"),
        QRegularExpression::CaseInsensitiveOption);
    const QJsonObject de = lesenAls(QStringLiteral("de.json"));
    const QJsonObject en = lesenAls(QStringLiteral("en.json"));
    int betroffen = 0;
    for (const QString& deutsch : Textkatalog::alle()) {
        if (!fremdDeutsch.match(deutsch).hasMatch())
            continue;
        ++betroffen;
        SCOPED_TRACE(deutsch.toStdString());
        const QString linuxDeutsch = de.value(deutsch).toString();
        // An entry is required here: without one the lookup falls back to the key, which holds the
        // foreign term.
        EXPECT_FALSE(linuxDeutsch.isEmpty());
        EXPECT_FALSE(fremdDeutsch.match(linuxDeutsch).hasMatch()) << linuxDeutsch.toStdString();
        // A missing English entry would pass as an empty text; the completeness test further up
        // catches that case.
        const QString englisch = en.value(deutsch).toString();
        EXPECT_FALSE(fremdEnglisch.match(englisch).hasMatch()) << englisch.toStdString();
    }
    // Keeps the loop from passing without having checked anything, should the pattern or the
    // catalogue change.
    EXPECT_GE(betroffen, 11);
}

// The delivered folder as the program finds it: both languages are offered,
// and choosing English turns the looked-up texts into English.
TEST(Sprachdateien, WerdenVonDerTextsucheGefunden)
{
    // The resource folder is the parent of "Sprachen"; absolutePath() gives it by dropping the
    // last part of the path.
    Ressourcen::fuerTestsSetzen(QFileInfo(geliefert()).absolutePath());
    QSettings einstellungen(QStringLiteral("Quillo"), QStringLiteral("Quillo"));

    QStringList namen;
    // The user's folder is not redirected in this test, so files from it may turn up in the list
    // and are left out.
    for (const Sprachsatz& satz : Sprache::verfuegbare())
        if (!satz.eigen)
            namen.append(satz.kennung + u'=' + satz.name);
    EXPECT_EQ(namen, (QStringList{QStringLiteral("de=Deutsch"), QStringLiteral("en=English")}));

    Sprache::gewaehlteKennung(QStringLiteral("en"));
    EXPECT_EQ(tr_(T::einrichtung), QStringLiteral("Setup"));
    EXPECT_EQ(tr_(T::umbruchNach), QStringLiteral("\nTo: "));
    Sprache::gewaehlteKennung(QStringLiteral("de"));
    EXPECT_EQ(tr_(T::einrichtung), T::einrichtung);

    // The empty code goes back to the system's choice. The reload comes last, once the resource
    // folder is reset as well.
    Sprache::gewaehlteKennung(QString());
    Ressourcen::fuerTestsSetzen(QString());
    Sprache::sitzung().neuLaden();
}

} // namespace
