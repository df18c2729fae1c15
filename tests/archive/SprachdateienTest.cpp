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

QString geliefert()
{
    return QDir(QFileInfo(QStringLiteral(QUILLO_BINARY)).absolutePath())
        .filePath(QStringLiteral("resources/Sprachen"));
}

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

TEST(Sprachdateien, EnglischUebersetztGenauDenKatalog)
{
    const QJsonObject en = lesenAls(QStringLiteral("en.json"));
    EXPECT_EQ(en.value(QStringLiteral("_sprache")).toString(), QStringLiteral("English"));

    const QStringList& katalog = Textkatalog::alle();
    const QSet<QString> erwartet(katalog.begin(), katalog.end());
    QSet<QString> vorhanden;
    for (auto it = en.begin(); it != en.end(); ++it)
        if (it.key() != QLatin1String("_sprache"))
            vorhanden.insert(it.key());
    EXPECT_EQ(vorhanden.size(), 391);
    for (const QString& text : erwartet - vorhanden)
        ADD_FAILURE() << "untranslated: " << text.toStdString();
    for (const QString& text : vorhanden - erwartet)
        ADD_FAILURE() << "not in the catalogue: " << text.toStdString();

    for (const QString& deutsch : katalog) {
        const QJsonValue wert = en.value(deutsch);
        ASSERT_TRUE(wert.isString()) << deutsch.toStdString();
        const QString englisch = wert.toString();
        SCOPED_TRACE(deutsch.toStdString() + " -> " + englisch.toStdString());
        EXPECT_FALSE(englisch.trimmed().isEmpty());
        EXPECT_EQ(Text::platzhalter(englisch), Text::platzhalter(deutsch));
        EXPECT_EQ(englisch.count(u'\n'), deutsch.count(u'\n'));
        // Texts that are joined to others keep their blanks at the edges.
        EXPECT_EQ(englisch.startsWith(u' '), deutsch.startsWith(u' '));
        EXPECT_EQ(englisch.endsWith(u' '), deutsch.endsWith(u' '));
        EXPECT_EQ(englisch.startsWith(u'\n'), deutsch.startsWith(u'\n'));
    }
}

TEST(Sprachdateien, DeutschIstBenanntUndNenntNurKatalogtexte)
{
    const QJsonObject de = lesenAls(QStringLiteral("de.json"));
    EXPECT_EQ(de.value(QStringLiteral("_sprache")).toString(), QStringLiteral("Deutsch"));
    for (auto it = de.begin(); it != de.end(); ++it) {
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
        if (it.key() != QLatin1String("_sprache")) {
            EXPECT_TRUE(Textkatalog::alle().contains(it.key())) << it.key().toStdString();
        }
    }
}

// The delivered folder as the program finds it: both languages are offered,
// and choosing English turns the looked-up texts into English.
TEST(Sprachdateien, WerdenVonDerTextsucheGefunden)
{
    Ressourcen::fuerTestsSetzen(QFileInfo(geliefert()).absolutePath());
    QSettings einstellungen(QStringLiteral("Quillo"), QStringLiteral("Quillo"));

    QStringList namen;
    for (const Sprachsatz& satz : Sprache::verfuegbare())
        if (!satz.eigen)
            namen.append(satz.kennung + u'=' + satz.name);
    EXPECT_EQ(namen, (QStringList{QStringLiteral("de=Deutsch"), QStringLiteral("en=English")}));

    Sprache::gewaehlteKennung(QStringLiteral("en"));
    EXPECT_EQ(tr_(T::einrichtung), QStringLiteral("Setup"));
    EXPECT_EQ(tr_(T::umbruchNach), QStringLiteral("\nTo: "));
    Sprache::gewaehlteKennung(QStringLiteral("de"));
    EXPECT_EQ(tr_(T::einrichtung), T::einrichtung);

    Sprache::gewaehlteKennung(QString());
    Ressourcen::fuerTestsSetzen(QString());
    Sprache::sitzung().neuLaden();
}

} // namespace
