// The program's one normaliser for comparing names and address texts, and
// the invoice-direction rule built on it: the owner's address on one line
// means the owner sent the invoice, other parts of it anywhere mean the
// owner received it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Profil;

class Rechnungsrichtung {
public:
    enum class Richtung { ausgang, eingang };

    // A plain lower-case text of a-z, 0-9, the letters and digits of scripts
    // other than Latin, and single blanks: umlauts and their transcriptions,
    // case, hyphens, punctuation and extra blanks do not matter
    // ("Müller-Lüdenscheidt GmbH & Co. KG" -> "muller ludenscheidt gmbh co
    // kg", "Газпром GmbH" -> "газпром gmbh").
    static QString vereinheitlichen(const QString& text);

    // Prepares the rule from a profile's eigeneAnschriften.
    explicit Rechnungsrichtung(const QStringList& eigeneAnschriften);

    // The direction a document text shows (outgoing is tested first).
    std::optional<Richtung> erkennen(const QString& text) const;

    // The profile's invoice category for the direction of `text`, when
    // `rubrik` is an invoice category and differs from it; else no value.
    // An invoice category with an empty normalised form is compared as
    // written (under canonical equivalence).
    // Build the value from the same profile's eigeneAnschriften.
    std::optional<QString> berichtigen(const QString& rubrik, const QString& text, const Profil& profil) const;

    // Each kept address as its normalised parts in written order (at least
    // two parts of at least three characters).
    QList<QStringList> anschriften;
};
