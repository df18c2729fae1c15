// Profiles: every setting of one archive, the archive's structure, the
// lookups on it, its JSON form, and the profile list "profile.json".
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One filing kind below a branch.
struct Ablageart {
    QString name;
    bool mitJahr = false;
    QStringList rubriken;

    bool operator==(const Ablageart& o) const; // canonical equivalence of texts

    // JSON form {"mitJahr", "name", "rubriken"}; decoding is strict: every
    // key present with its exact type, else no value.
    QJsonObject alsJson() const;
    static std::optional<Ablageart> ausJson(const QJsonValue& wert);
};

// One top-level branch of the archive tree.
struct Zweig {
    QString name;
    QList<Ablageart> ablagen;

    bool operator==(const Zweig& o) const;

    // JSON form {"ablagen", "name"}; strict like Ablageart: one bad filing
    // kind fails the branch.
    QJsonObject alsJson() const;
    static std::optional<Zweig> ausJson(const QJsonValue& wert);
};

size_t qHash(const Ablageart& a, size_t seed = 0);
size_t qHash(const Zweig& z, size_t seed = 0);

struct Profil {
    QUuid id;
    QString name;
    QString quelle;
    bool mitUnterordnern;
    QStringList ausnahmen;
    QString zielWurzel;
    bool kopieren;
    QString protokollOrdner;
    QString namensVorlage;
    QString pfadVorlage;
    QString auffangOrdner;
    QString dublettenOrdner;
    QList<Zweig> zweige;
    QString eigentuemer;
    QString modell;
    QString modellGross;
    QString ocrSprache;
    qint64 seiten;
    qint64 maxZeichen;
    bool zweitmeinung;
    QStringList eigeneAnschriften;
    QStringList eigeneNamen;
    QString rubrikAusgang;
    QString rubrikEingang;

    // The defaults, with a fresh random id.
    Profil();

    // The id in its standard upper-case text form (names the database file).
    QString idText() const;

    std::optional<Zweig> zweig(const QString& name) const;
    std::optional<Ablageart> ablageart(const QString& zweigName, const QString& ablageName) const;

    struct Zerlegung {
        QString zweig;
        QString ablage;
        QString rubrik;
        QString jahr;
        bool operator==(const Zerlegung&) const = default;
    };
    // The place in the structure that a folder relative to the source stands for.
    std::optional<Zerlegung> zerlegen(const QString& relativerOrdner) const;
    // The exclusion rule for a folder the user chose.
    QString regelFuer(const QString& ordner) const;
    // The owner's identifiers.
    QStringList eigenkennungen() const;
    // The folder of the session protocol files, if any: protokollOrdner
    // when it is absolute, below the target root when it is a relative name
    // that passes innenName, else the default "_Protokolle" below the root.
    std::optional<QString> protokollURL() const;

    // True for a folder name that names a folder inside the one it is put
    // below: relative, no "." or ".." and no empty component.
    static bool innenName(const QString& name);
    // The catch-all and duplicates folder names as filing uses them: a name
    // that fails innenName gives way to the default.
    QString auffangName() const;
    QString dublettenName() const;

    // JSON form with all 24 keys.
    QJsonObject alsJson() const;
    // Tolerant decoding key by key: a key that is absent, null, mistyped or
    // fails to decode keeps its default (the id a fresh one). *ganzGelesen
    // becomes false when a present key did not decode, so the stored value
    // would not survive a save.
    static Profil ausJson(const QJsonObject& objekt, bool* ganzGelesen = nullptr);

    // Reads the archive structure from the target tree (never fails; folders
    // that cannot be listed count as empty, and a root unfit for an archive
    // is not read at all).
    static QList<Zweig> struktureinlesen(const QString& ziel, int tiefe);
    // True when `ziel` cannot be the root of an archive: the file system's
    // root, or a place under /proc, /sys or /dev (compared resolved: links
    // followed where the path exists).
    static bool wurzelUngeeignet(const QString& ziel);
    // Category names sorted, with the spellings of one category merged
    // (umlaut, "ae" form, blanks and punctuation; the umlaut form wins).
    static QStringList vereinheitlichen(const QStringList& namen);
};

// The profile list "profile.json" in the program folder.
namespace Profilspeicher {
// The program folder "Quillo" in the user's application-support directory
// (resolved, moved from a legacy name and created at each call).
QString ordner();
// The stored profiles; the empty list when the file is missing or unreadable.
// A profile without a readable id gets a new one, and the list is saved at
// once (through sichern) so that the id lasts.
QList<Profil> laden();
// Writes the whole list; failures are ignored. A stored file that was not
// read whole is first kept beside it as "profile.json.ungelesen-<hash>";
// when that copy cannot be made the file is left as it is.
void sichern(const QList<Profil>& profile);
} // namespace Profilspeicher
