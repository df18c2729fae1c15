/*
 * Registers an SQLite VFS on top of the system's default one that can fail a single read or write
 * on request. SQLite calls oeffnen, which places the lower layer's file behind its own record and
 * attaches the method table; later calls on that file go through the table to the lower one. The
 * public class sets two process-wide atomic flags, which ausloesen consumes inside lesen and
 * schreiben. einrichten must run before a connection is opened, since a connection keeps the VFS
 * it was opened with.
 */
#include "hilfe/Plattenfehler.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> schreibenScheitert{false};
std::atomic<bool> lesenScheitert{false};
std::atomic<int> zahlAusgeloest{0};

sqlite3_vfs* unten = nullptr; // the system's layer below this one

// An open file: this layer's part, then the file of the layer below.
struct Datei {
    // Must stay the first member: SQLite hands back a sqlite3_file*, and echt and zaehlt cast that
    // pointer to Datei*.
    sqlite3_file basis;
    sqlite3_file* echt;
    bool zaehlt; // a database or its write-ahead log
};

sqlite3_file* echt(sqlite3_file* f)
{
    return reinterpret_cast<Datei*>(f)->echt;
}

bool zaehlt(sqlite3_file* f)
{
    return reinterpret_cast<Datei*>(f)->zaehlt;
}

// Takes the armed failure, once.
bool ausloesen(std::atomic<bool>& scharf, sqlite3_file* f)
{
    // The file kind is tested first, so a call on a rollback journal or temporary file leaves the
    // failure armed. The exchange reads and clears the flag in one step: of two threads arriving
    // together, one fails and the other passes through.
    if (!zaehlt(f) || !scharf.exchange(false))
        return false;
    ++zahlAusgeloest;
    return true;
}

int schliessen(sqlite3_file* f)
{
    sqlite3_file* e = echt(f);
    return e->pMethods ? e->pMethods->xClose(e) : SQLITE_OK;
}

int lesen(sqlite3_file* f, void* puffer, int menge, sqlite3_int64 stelle)
{
    if (ausloesen(lesenScheitert, f))
        return SQLITE_IOERR_READ;
    return echt(f)->pMethods->xRead(echt(f), puffer, menge, stelle);
}

int schreiben(sqlite3_file* f, const void* puffer, int menge, sqlite3_int64 stelle)
{
    // The error is returned before the lower layer is called, so the file keeps its old bytes; a
    // retry finds the flag cleared and goes through.
    if (ausloesen(schreibenScheitert, f))
        return SQLITE_IOERR_WRITE;
    return echt(f)->pMethods->xWrite(echt(f), puffer, menge, stelle);
}

// Truncating and syncing do not take an armed failure; it waits for a read or write of a counted
// file, or for entschaerfen.
int kuerzen(sqlite3_file* f, sqlite3_int64 groesse) { return echt(f)->pMethods->xTruncate(echt(f), groesse); }
int sichern(sqlite3_file* f, int art) { return echt(f)->pMethods->xSync(echt(f), art); }
int groesse(sqlite3_file* f, sqlite3_int64* g) { return echt(f)->pMethods->xFileSize(echt(f), g); }
int sperren(sqlite3_file* f, int stufe) { return echt(f)->pMethods->xLock(echt(f), stufe); }
int entsperren(sqlite3_file* f, int stufe) { return echt(f)->pMethods->xUnlock(echt(f), stufe); }
int gesperrt(sqlite3_file* f, int* ja) { return echt(f)->pMethods->xCheckReservedLock(echt(f), ja); }
int steuern(sqlite3_file* f, int op, void* arg) { return echt(f)->pMethods->xFileControl(echt(f), op, arg); }
int sektor(sqlite3_file* f) { return echt(f)->pMethods->xSectorSize(echt(f)); }
int eigenschaften(sqlite3_file* f) { return echt(f)->pMethods->xDeviceCharacteristics(echt(f)); }
int shmHolen(sqlite3_file* f, int i, int g, int s, void volatile** p)
{
    return echt(f)->pMethods->xShmMap(echt(f), i, g, s, p);
}
int shmSperren(sqlite3_file* f, int a, int n, int art) { return echt(f)->pMethods->xShmLock(echt(f), a, n, art); }
void shmSchranke(sqlite3_file* f) { echt(f)->pMethods->xShmBarrier(echt(f)); }
int shmLoesen(sqlite3_file* f, int loeschen) { return echt(f)->pMethods->xShmUnmap(echt(f), loeschen); }
int holen(sqlite3_file* f, sqlite3_int64 stelle, int menge, void** p)
{
    return echt(f)->pMethods->xFetch(echt(f), stelle, menge, p);
}
int freigeben(sqlite3_file* f, sqlite3_int64 stelle, void* p)
{
    return echt(f)->pMethods->xUnfetch(echt(f), stelle, p);
}

// In the order of sqlite3_io_methods, version 3.
const sqlite3_io_methods methoden = {
    3, schliessen, lesen, schreiben, kuerzen, sichern, groesse, sperren, entsperren, gesperrt, steuern, sektor,
    eigenschaften, shmHolen, shmSperren, shmSchranke, shmLoesen, holen, freigeben,
};

int oeffnen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* ausFlags)
{
    auto* d = reinterpret_cast<Datei*>(f);
    // The lower layer's file starts right behind this record, in the block SQLite allocates by
    // szOsFile, which einrichten sets to the sum of both sizes. With 8-byte pointers Datei takes
    // 24 bytes, so echt points to offset 24.
    d->echt = reinterpret_cast<sqlite3_file*>(d + 1);
    d->zaehlt = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
    // SQLite calls xClose even after a failed open if pMethods is set, so it stays null until the
    // lower layer has a file to close.
    d->basis.pMethods = nullptr;
    const int ergebnis = unten->xOpen(unten, name, d->echt, flags, ausFlags);
    // The layer below needs its close even when its open failed halfway.
    if (d->echt->pMethods)
        d->basis.pMethods = &methoden;
    return ergebnis;
}

int entfernen(sqlite3_vfs*, const char* name, int sync) { return unten->xDelete(unten, name, sync); }
int zugriff(sqlite3_vfs*, const char* name, int art, int* ja) { return unten->xAccess(unten, name, art, ja); }
int vollerName(sqlite3_vfs*, const char* name, int n, char* aus) { return unten->xFullPathname(unten, name, n, aus); }
void* bibOeffnen(sqlite3_vfs*, const char* name) { return unten->xDlOpen(unten, name); }
void bibFehler(sqlite3_vfs*, int n, char* aus) { unten->xDlError(unten, n, aus); }
void (*bibSymbol(sqlite3_vfs*, void* h, const char* name))(void) { return unten->xDlSym(unten, h, name); }
void bibSchliessen(sqlite3_vfs*, void* h) { unten->xDlClose(unten, h); }
int zufall(sqlite3_vfs*, int n, char* aus) { return unten->xRandomness(unten, n, aus); }
int schlafen(sqlite3_vfs*, int mikro) { return unten->xSleep(unten, mikro); }
int jetzt(sqlite3_vfs*, double* t) { return unten->xCurrentTime(unten, t); }
int letzterFehler(sqlite3_vfs*, int n, char* aus) { return unten->xGetLastError(unten, n, aus); }
int jetzt64(sqlite3_vfs*, sqlite3_int64* t) { return unten->xCurrentTimeInt64(unten, t); }

// Needs static storage: SQLite keeps the pointer and links the structure into its own list.
sqlite3_vfs schicht;

void einrichten()
{
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        // Must come before the registration: afterwards this layer is the default, unten would
        // point to itself and the forwarding calls would recurse without end.
        unten = sqlite3_vfs_find(nullptr);
        std::memset(&schicht, 0, sizeof schicht);
        schicht.iVersion = 2;
        schicht.szOsFile = int(sizeof(Datei)) + unten->szOsFile;
        schicht.mxPathname = unten->mxPathname;
        schicht.zName = "plattenfehler";
        schicht.xOpen = oeffnen;
        schicht.xDelete = entfernen;
        schicht.xAccess = zugriff;
        schicht.xFullPathname = vollerName;
        schicht.xDlOpen = bibOeffnen;
        schicht.xDlError = bibFehler;
        schicht.xDlSym = bibSymbol;
        schicht.xDlClose = bibSchliessen;
        schicht.xRandomness = zufall;
        schicht.xSleep = schlafen;
        schicht.xCurrentTime = jetzt;
        schicht.xGetLastError = letzterFehler;
        schicht.xCurrentTimeInt64 = jetzt64;
        // The 1 makes this the default VFS, so connections opened without naming one go through
        // it.
        sqlite3_vfs_register(&schicht, 1);
    });
}

} // namespace

namespace testhilfe {

Plattenfehler::Plattenfehler()
{
    einrichten();
    entschaerfen();
    // The counter belongs to the process, not to the object, so making a second Plattenfehler also
    // resets the count seen through the first.
    zahlAusgeloest = 0;
}

Plattenfehler::~Plattenfehler()
{
    entschaerfen();
}

void Plattenfehler::naechstesSchreibenScheitert()
{
    schreibenScheitert = true;
}

void Plattenfehler::naechstesLesenScheitert()
{
    lesenScheitert = true;
}

void Plattenfehler::entschaerfen()
{
    schreibenScheitert = false;
    lesenScheitert = false;
}

int Plattenfehler::ausgeloest() const
{
    return zahlAusgeloest.load();
}

} // namespace testhilfe
