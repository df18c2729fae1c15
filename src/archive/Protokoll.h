// Session protocol files: one JSON Lines file per working session, with a
// header and one line per moved or copied file, and the whole-session rollback.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Profil.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct Protokollkopf {
    QString art = QStringLiteral("kopf");
    QString zeit;
    QString profil;
    QString quelle;
    QString ziel;
    bool kopieren = false;
    QString namensVorlage;
    QString pfadVorlage;
    QString rechner;

    QJsonObject json() const;
    // All nine keys with their JSON types, else no value.
    static std::optional<Protokollkopf> ausJson(const QJsonObject& o);
};

struct Protokollzeile {
    QString art = QStringLiteral("bewegung");
    QString zeit;
    QString aktion;
    qint64 dokument = 0;
    QString von;
    QString nach;
    QString altStatus;
    bool kopiert = false;

    // The time in local time as "HH:mm:ss", or zeit unchanged.
    QString zeitKurz() const;
    // Identity in lists: zeit + von + nach.
    QString kennung() const { return zeit + von + nach; }

    QJsonObject json() const;
    // All eight keys with their JSON types, else no value.
    static std::optional<Protokollzeile> ausJson(const QJsonObject& o);
    bool operator==(const Protokollzeile&) const = default;
};

size_t qHash(const Protokollzeile& z, size_t seed = 0);

class Protokollbuch {
public:
    struct Bilanz {
        qint64 zurueckgedreht = 0;
        qint64 uebersprungen = 0;
        QStringList fehlermeldungen;
        // The header names other folders than the profile's: nothing moved.
        bool abgelehnt = false;
    };
    // The folders a rollback may act in: a profile's source folder and
    // target root.
    struct Ordner {
        QString quelle;
        QString ziel;
    };

    // Creates the folder and a new protocol file with the profile's header;
    // no book when either cannot be created or the header cannot be written
    // (then `grund`, when given, gets the reason). An existing file is never
    // replaced. `vorher`, when given, is told each free name before a file
    // of that name is made, so the caller can record it first; a text it
    // gives back is a reason, and then no file is made.
    static std::shared_ptr<Protokollbuch> anlegen(const QString& ordner, const Profil& profil,
                                                  QString* grund = nullptr,
                                                  const std::function<QString(const QString&)>& vorher = {});

    const QString& datei() const { return datei_; }

    // Appends one record as a line; the file is never created. A line that
    // cannot be written throws Datenbank::Fehler (the file keeps its length).
    void anhaengen(const Protokollkopf& kopf);
    void anhaengen(const Protokollzeile& zeile);

    // The protocol files directly in a folder, newest first.
    static QStringList dateien(const QString& ordner);
    static std::optional<Protokollkopf> kopf(const QString& datei);
    static QList<Protokollzeile> lesen(const QString& datei);
    // True when the real place of the path (every symbolic link on it
    // resolved, the last component included) lies inside the source folder
    // or the target root, resolved alike: the places a rollback acts on.
    static bool innerhalb(const QString& pfad, const Ordner& ordner);
    // Rolls back every movement of a file, newest first, each only below the
    // folders of the file's header. With `eigene` given the header must name
    // those folders, else the file is refused as a whole (abgelehnt).
    static Bilanz zurueckdrehen(const QString& datei, const std::shared_ptr<Datenbank>& db,
                                const std::function<void(qint64, qint64)>& fortschritt = {},
                                const std::optional<Ordner>& eigene = std::nullopt);

    explicit Protokollbuch(QString datei) : datei_(std::move(datei)) {}

private:
    void zeileSchreiben(const QJsonObject& o);

    QString datei_;
    std::mutex schloss_;
};
