// The command-line mode: one run over one profile's database, doing exactly
// one job (learned-memory listing, counterpart repair, invoice repair,
// self-test, or the stock counts and quality report, after an analysis run
// when asked). Everything goes to standard output as German text; nothing is
// looked up in the language files.
#pragma once

#include "archive/Datenbank.h"
#include "archive/Dokument.h"
#include "archive/Profil.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Kommandozeile {

// One run over the whole argument list (program path included). Runs on the
// main thread inside its event loop; returns when the job is done.
void laufen(const QStringList& argumente);

// The element after the first one equal to `option`, taken as it stands;
// none when the option is absent or last.
std::optional<QString> wert(const QStringList& argumente, const QString& option);

// The stock counts of the filing engine.
void bestand(const Ablagewerk& werk);
// The quality report of the documents waiting for review; `werk` gives the
// profile's file-name rule.
void bericht(const std::shared_ptr<Datenbank>& db, const Ablagewerk& werk);

// The learned filing entries; with `anwenden` the whole memory is applied to
// the waiting documents.
void gelernt(const std::shared_ptr<Datenbank>& db, bool anwenden);
// Counterparts that are empty or name the owner: shown, or asked again and
// written.
void gegenueberBerichtigen(const std::shared_ptr<Datenbank>& db, const Profil& profil, bool nurZeigen);
// Invoice categories by direction: shown, or written.
void rechnungenBerichtigen(const std::shared_ptr<Datenbank>& db, const Profil& profil, bool nurZeigen);

// Checks of the learned memory, the exclusion rules and both filing modes on
// a small trial profile (refuses more than 50 documents).
void selbsttest(const std::shared_ptr<Datenbank>& db, const Profil& profil);
// Tests: `beobachter` is called with the name of each step of the self-test
// once it is done: "gesichert" (the mark is committed), "uebernommen" (after
// each accept), "zurueckgedreht" (a block rolled back), "abgeschlossen" (its
// protocol file judged), "wiederhergestellt" (the backup written back).
void fuerTestsSelbsttestSchritte(void (*beobachter)(const char* schritt));

// Prints a text and a line feed on standard output.
void drucken(const QString& text);

} // namespace Kommandozeile
