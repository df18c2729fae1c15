// The update check: one GET of the version file on the maker's web site, the
// comparison of the version it names with the program's own, and the outcome
// for the about window. The program's only request of its own to the
// internet; started only by the about window.
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(aktualisierungLog)

class Aktualisierung : public QObject {
    Q_OBJECT

public:
    struct Ergebnis {
        enum class Art { aktuell, neuereDa, fehlgeschlagen };
        Art art = Art::fehlgeschlagen;
        QString fassung; // own version (aktuell) or the offered one (neuereDa)

        static Ergebnis aktuell(const QString& fassung) { return {Art::aktuell, fassung}; }
        static Ergebnis neuereDa(const QString& fassung) { return {Art::neuereDa, fassung}; }
        static Ergebnis fehlgeschlagen() { return {Art::fehlgeschlagen, QString()}; }
        bool operator==(const Ergebnis& b) const
        {
            return art == b.art && (art == Art::fehlgeschlagen || fassung == b.fassung);
        }
    };

    // Only the version file's first MiB is read; a longer answer is a failure.
    static constexpr qint64 hoechstensBytes = 1024 * 1024;

    explicit Aktualisierung(QObject* eltern = nullptr);
    ~Aktualisierung() override;

    bool laeuft() const { return laeuft_; }
    // Absent before the first check and while a check runs.
    const std::optional<Ergebnis>& ergebnis() const { return ergebnis_; }

    // Starts a check unless one is running; the outcome arrives through
    // laeuft() and ergebnis(). Main thread only.
    void pruefen();

    // The version file and the product page (build options, https only).
    static QUrl quelle();
    static QUrl seite();
    // The program's own version, "0" when the application has none.
    static QString eigeneFassung();

    // A version text as numbers: split at ".", empty pieces dropped, each
    // piece its leading decimal digits (0 when there are none or they do not
    // fit), the rest of the piece ignored.
    static std::vector<qint64> teile(const QString& fassung);
    // Whether version a is newer than b; missing places count 0.
    static bool istNeuer(const QString& a, const QString& b);

    // Tests point the check at another address and time limit (an empty
    // address and 0: back to the built-in ones).
    static void fuerTestsSetzen(const QUrl& quelle, int grenzeMs);

Q_SIGNALS:
    // laeuft or ergebnis changed.
    void geaendert();

private:
    void beenden(const Ergebnis& ergebnis);
    void fehlschlag(const QString& grund);
    void antwortAuswerten();

    bool laeuft_ = false;
    std::optional<Ergebnis> ergebnis_;
    QNetworkAccessManager* netz_ = nullptr;
    QPointer<QNetworkReply> antwort_;
    QTimer* frist_ = nullptr;
    QByteArray rumpf_;
    bool zuGross_ = false;
};
