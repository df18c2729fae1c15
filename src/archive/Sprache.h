// Text lookup: the German source texts of the program pass through
// Sprache::sitzung().text() (or tr_()), which returns the translation of the
// language in effect from the JSON language files, or the German text itself.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// One available language file.
struct Sprachsatz {
    QString kennung; // the file name without extension, lower case
    QString name;    // display name ("_sprache", else the code in upper case)
    bool eigen = false; // lies in the user's own folder
    QString ort;     // path of the file

    bool operator==(const Sprachsatz&) const = default;
};

size_t qHash(const Sprachsatz& s, size_t seed = 0);

class Sprache : public QObject {
    Q_OBJECT

public:
    // The one shared instance, created on first use.
    static Sprache& sitzung();

    // The translation of a German text in the language in effect, or the text
    // itself when there is no (or an empty) translation. Any thread.
    QString text(const QString& deutsch);
    // The text for a count, looked up: `einzahl` where the count is one,
    // `mehrzahl` for every other count (0 included). A language that
    // translates the plural but not the singular (a file made from the
    // template, which offers only the catalogue) shows its plural, never
    // German. The caller fills the placeholders. Any thread.
    QString text(const QString& mehrzahl, const QString& einzahl, qint64 anzahl);
    // Which of the two German texts text(mehrzahl, einzahl, anzahl) looks
    // up. A text with two counts nests it: the forms for the second count
    // chosen first, then among those two by the first count, e.g.
    // text(form(a, b, n2), form(c, d, n2), n1). Any thread.
    QString form(const QString& mehrzahl, const QString& einzahl, qint64 anzahl);

    // Forgets the loaded table and the language list; the next lookup loads
    // again. Emits geaendert().
    void neuLaden();
    // The setup tab's re-read button: the same as neuLaden().
    void neuEinlesen() { neuLaden(); }

    // The available languages, sorted by display name. Kept in memory: the
    // files are read again when the language folders' files changed (names,
    // sizes, times) and after neuLaden(). Any thread.
    static QList<Sprachsatz> verfuegbare();
    // The language code in effect: the stored choice, else the first preferred
    // system language with a file, else "de".
    static QString wirksameKennung();
    // The same rule over a given list of preferred languages (tests, callers
    // that already hold the list).
    static QString wirksameKennung(const QStringList& bevorzugteSprachen);
    // Stores the user's choice (empty: follow the system) and reloads.
    static void gewaehlteKennung(const QString& kennung);

    // "Sprachen" in the program folder, created on every access.
    static QString eigenerOrdner();
    // "Sprachen" in the resource folder; the empty text when there is no
    // resource folder.
    static QString mitgelieferterOrdner();

    // Start-up: moves an old "Texte.json" in as "eigene.json" when that name
    // is free, and rewrites the translation template "_Vorlage.json".
    static void vorbereiten();

Q_SIGNALS:
    // The language was chosen anew or the table was forgotten; views redraw.
    void geaendert();

private:
    Sprache() = default;
    void ladenUnterSperre();

    QMutex sperre;
    QHash<QString, QString> eintraege; // NFC German text -> translation
    QSet<QString> uebersetzt; // NFC German texts the language in effect itself translates (none for German)
    bool geladen = false;
};

// Short forms of Sprache::sitzung().text(deutsch) and of the text for a count.
inline QString tr_(const QString& deutsch) { return Sprache::sitzung().text(deutsch); }
inline QString tr_(const QString& mehrzahl, const QString& einzahl, qint64 anzahl)
{
    return Sprache::sitzung().text(mehrzahl, einzahl, anzahl);
}
