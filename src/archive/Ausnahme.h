// Exclusion rules: entries of a profile naming folders and files of the
// source folder that the program leaves alone. A bare name hits a folder of
// that name at any depth and any file name containing it; a path of folder
// names joined by "/" hits exactly that chain of folders.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Ausnahmefilter {
public:
    struct Regel {
        QString roh;          // the entry trimmed, NFC: as the user wrote it
        QString kern;         // roh without "/" at both ends, lower case; never empty
        bool istPfad = false; // kern contains "/"

        bool operator==(const Regel&) const = default;
    };

    // Compiles the entries in order; entries that leave nothing are dropped.
    explicit Ausnahmefilter(const QStringList& eintraege = {});

    // The first rule that hits a file, given its folder relative to the
    // source folder ("" for the source folder itself) and its file name.
    std::optional<Regel> erste(const QString& ordner, const QString& dateiname) const;
    // The two halves of whether any rule hits a file: a rule hits its folder,
    // or a rule that is no path hits its file name. A scan over many files
    // of one folder asks the first once per folder.
    bool trifftOrdner(const QString& ordner) const;
    bool trifftName(const QString& dateiname) const;

    QList<Regel> regeln;
};

size_t qHash(const Ausnahmefilter::Regel& r, size_t seed = 0);
