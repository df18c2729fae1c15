// Internal: the state one analysis run shares between its worker thread and
// the Analyse object on the main thread.
#pragma once

#include "analysis/Analyse.h"
#include "analysis/Analysearbeit.h"

#include <QPointer>

#include <functional>

class Analyse::Lauf {
public:
    Lauf(std::shared_ptr<Datenbank> db, Profil profil, Analyse* ziel);

    const std::shared_ptr<Datenbank> db;

    // The current profile (a copy; the main thread may replace it).
    Profil profil() const;
    void setProfil(const Profil& profil);

    // The stop flag.
    bool abbrechen() const { return abbrechen_.load(); }
    void setAbbrechen(bool ja) { abbrechen_.store(ja); }
    const std::atomic<bool>& abbrechenFlagge() const { return abbrechen_; }

    // How many documents text reading reads at a time; 0: one per core.
    int gleichzeitig = 0;

    // What the database refused during this run (any thread of the run),
    // and what the inventory left out (the worker thread only); both
    // emptied when the run begins and handed over with its end.
    Analysearbeit::Fehlschlaege fehler;
    Analyse::Ausgelassen ausgelassen;

    // Tests only: when above 0, the time limit (seconds) of the
    // classification's model requests.
    double modellZeitgrenze = 0;

    // The model server's base address for this run.
    QUrl ollamaBasis() const;
    void setOllamaBasis(const QUrl& basis);

    // Publishing from the worker: each call reaches the main thread in order;
    // dropped when the Analyse object is gone.
    void stufe(const QString& text);
    void meldung(const QString& text);
    void anteil(double wert);
    void restzeit(const QString& text);

    // The stages in their order (tests put stand-ins in their place).
    using Stufe = void (*)(Lauf&);
    Stufe stufen[4] = {&Analyse::bestandAufnehmen, &Analyse::textLesen, &Analyse::einordnen,
                       &Analyse::zweitmeinungEinholen};

    // The worker thread's whole run: the stages with the stop tests between
    // them, then the end handed to the main thread.
    void durchlaufen();

private:
    void zustellen(std::function<void(Analyse&)> tat);

    mutable std::mutex sperre_;
    Profil profil_;
    QUrl basis_;
    std::atomic<bool> abbrechen_{false};
    QPointer<Analyse> ziel_;
};
