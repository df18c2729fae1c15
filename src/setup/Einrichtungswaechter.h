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

#include "archive/Profil.h"

#include <QObject>

#include <optional>

class Zustand;

class Einrichtungswaechter : public QObject {
    Q_OBJECT

public:
    Einrichtungswaechter(Zustand& zustand, QObject* eltern);

private:
    // One comparison per change, with the value the change wrote: two
    // edits handled in one pass of the event loop still save twice.
    void vergleichen(const std::optional<Profil>& jetzt);

    Zustand& zustand_;
    std::optional<Profil> gesehen_;
};
