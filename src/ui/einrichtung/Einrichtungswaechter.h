// The save watchers of the setup tab. Each watched field of the active
// profile is compared with the value seen last (the first values are those
// found when the watcher is made, so showing the tab saves nothing); every
// field that differs saves the profile list once, and a changed exclusion
// list then also applies the rules again.
//
// The comparison runs queued, after the change signal, with the value the
// change wrote: a profile switch announces the new profile before it opens
// it, and applying its rules inside that signal would reach the previous
// profile's database.
#pragma once

#include "app/Zustand.h"
#include "archive/Profil.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>


class Einrichtungswaechter : public QObject {
    Q_OBJECT

public:
    Einrichtungswaechter(Zustand& zustand, QObject* eltern);
    // Compares what is still waiting: an edit followed at once by leaving
    // the tab is saved too.
    ~Einrichtungswaechter() override;

private:
    // One comparison per change, with the value the change wrote, in
    // order: two edits handled in one pass of the event loop save twice.
    void abarbeiten();
    void vergleichen(const std::optional<Profil>& jetzt);

    QPointer<Zustand> zustand_;
    std::optional<Profil> gesehen_;
    QList<std::optional<Profil>> wartend_;
};
