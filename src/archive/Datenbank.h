// One profile's SQLite database: opening with the schema, and the two
// operations every other unit uses (execute a statement, run a query).
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Datenbank {
public:
    // The program's one error type: a German message that is its description.
    class Fehler : public std::exception {
    public:
        explicit Fehler(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
        const QString& text() const { return text_; }
        const char* what() const noexcept override { return utf8_.c_str(); }

    private:
        QString text_;
        std::string utf8_;
    };

    // The value of one column in one result row.
    class Wert {
    public:
        Wert() = default; // leer
        static Wert text(QString s) { Wert w; w.v_ = std::move(s); return w; }
        static Wert ganz(qint64 i) { Wert w; w.v_ = i; return w; }
        static Wert komma(double d) { Wert w; w.v_ = d; return w; }
        bool istLeer() const { return std::holds_alternative<std::monostate>(v_); }
        const QString* alsText() const { return std::get_if<QString>(&v_); }
        const qint64* alsGanz() const { return std::get_if<qint64>(&v_); }
        const double* alsKomma() const { return std::get_if<double>(&v_); }
        bool operator==(const Wert&) const = default;

    private:
        std::variant<std::monostate, QString, qint64, double> v_;
    };

    // One result row: column name to value, read through tolerant accessors.
    struct Zeile {
        QHash<QString, Wert> felder;

        QString text(const QString& spalte) const;
        std::optional<QString> textOderNil(const QString& spalte) const;
        qint64 ganz(const QString& spalte) const;
        double komma(const QString& spalte) const;
    };

    // The current row of a running query, read by column position without
    // building a Zeile. Values are valid only during the call that got it.
    class Leser {
    public:
        // The column's text as UTF-8, seen as Zeile::text sees it: empty for
        // NULL, integers and reals, and cut at the first NUL character.
        QByteArrayView text(int spalte) const;
        // The column as Zeile::ganz reads it.
        qint64 ganz(int spalte) const;
        // The whole row as abfragen returns it.
        Zeile zeile() const;

    private:
        friend class Datenbank;
        explicit Leser(sqlite3_stmt* anweisung) : anweisung_(anweisung) {}
        sqlite3_stmt* anweisung_;
    };

    // A statement parameter: absent, text, 64-bit integer, truth value or
    // real. Every integer width binds as a 64-bit integer and every floating
    // type as a real; only an absent value binds NULL.
    class Parameter {
    public:
        Parameter() = default;
        Parameter(std::nullopt_t) {}
        Parameter(const QString& s) : v_(s) {}
        Parameter(const char* s) : v_(QString::fromUtf8(s)) {}
        Parameter(const char16_t* s) : v_(QString::fromUtf16(s)) {}
        template <std::integral T>
            requires(!std::same_as<T, bool> && !std::same_as<T, char>)
        Parameter(T i) : v_(static_cast<qint64>(i)) {}
        Parameter(bool b) : v_(b) {}
        template <std::floating_point T>
        Parameter(T d) : v_(static_cast<double>(d)) {}
        template <class T>
        Parameter(const std::optional<T>& o) { if (o) *this = Parameter(*o); }

        const std::variant<std::monostate, QString, qint64, bool, double>& wert() const { return v_; }

    private:
        std::variant<std::monostate, QString, qint64, bool, double> v_;
    };
    using Werte = std::vector<Parameter>;

    // Opens or creates the file, checks its schema, runs the schema
    // statements and marks the file with the schema's version number.
    // Throws Fehler when the folder cannot be made, the file cannot be
    // opened as a writable database, or it holds a database of another
    // program or of a newer version (then nothing in it is written), or its
    // schema could not be completed.
    explicit Datenbank(const QString& pfad);
    ~Datenbank();
    Datenbank(const Datenbank&) = delete;
    Datenbank& operator=(const Datenbank&) = delete;

    static std::shared_ptr<Datenbank> oeffnen(const QString& pfad) { return std::make_shared<Datenbank>(pfad); }

    const QString& pfad() const { return pfad_; }

    // Without values the whole text runs (several statements allowed); with
    // values only its first statement. 0 on success, else SQLite's code
    // (1 when preparing fails).
    int ausfuehren(const QString& sql, const Werte& werte = {});
    // The rows of the first statement; none when it cannot be prepared.
    std::vector<Zeile> abfragen(const QString& sql, const Werte& werte = {});
    // The same, and `ergebnis` tells whether all rows came: 0, else SQLite's
    // code (1 when preparing fails), the rows then being only those read
    // before the failure.
    std::vector<Zeile> abfragen(const QString& sql, const Werte& werte, int& ergebnis);
    // Calls `jeZeile` with each row of the first statement (none when it
    // cannot be prepared). The statement may call the SQL function
    // auswahl(x): `auswahl` gets x as Leser::text would read it and tells
    // whether it is true, so a WHERE clause can leave rows out before their
    // other columns are read. The connection is held meanwhile: neither
    // function may use this Datenbank.
    void durchlaufen(const QString& sql, const Werte& werte, const std::function<bool(QByteArrayView)>& auswahl,
                     const std::function<void(const Leser&)>& jeZeile);
    // Runs the first statement of `sql` once for each set of values, all in
    // one transaction that is committed at the end; no other call of this
    // connection comes in between. The results of the single runs are not
    // looked at. 0 when the transaction was committed, else SQLite's code
    // (1 when preparing fails), and then nothing of it is written. Inside a
    // transaction that is already open the runs simply join it.
    int stapeln(const QString& sql, const std::vector<Werte>& zeilen);
    // The same for `anzahl` sets of values made one at a time by `werte`
    // (called with 0 .. anzahl-1), so they are never all held at once.
    int stapeln(const QString& sql, size_t anzahl, const std::function<Werte(size_t)>& werte);
    // Runs each statement with its values, all in one transaction that is
    // committed at the end (inside one already open, under a savepoint):
    // 0 when everything was written, else SQLite's code, and then nothing
    // of it is written.
    int gemeinsam(const std::vector<std::pair<QString, Werte>>& schritte);
    // SQLite's description of a result code.
    static QString grund(int code);
    // The notice of a write the database refused with this code.
    static QString nichtGeschrieben(int code);
    // True when a transaction refused with this code may still be on disk
    // and be found committed at the next opening: the disk refused a write
    // or a sync (an I/O error, a full disk), which may have been the
    // commit's. A refused statement or lock writes nothing.
    static bool vielleichtGeschrieben(int code);

    // A mark of the file's content: it differs after every row this
    // connection changed and after every commit of another connection or
    // process. Equal marks: the content has not changed in between.
    struct Stand {
        qint64 eigene = -1;  // rows changed through this connection
        qint64 fremde = -1;  // commits of others seen (data_version)
        bool operator==(const Stand&) const = default;
    };
    Stand stand();

private:
    sqlite3* griff_ = nullptr;
    std::mutex schlange_; // serial queue: one call at a time
    QString pfad_;
};
