// A disk that fails once when told to: an SQLite file layer (VFS) between
// SQLite and the system's own, made the default for every connection opened
// after the first Plattenfehler of the process. It passes every call through
// until a test arms it; then the next write (or read) of a database or its
// write-ahead log fails with an I/O error, as a transient EIO at one pwrite
// would, and the layer is disarmed again.
//
//   testhilfe::Plattenfehler platte;
//   auto db = Datenbank::oeffnen(...);   // opened after the layer exists
//   platte.naechstesSchreibenScheitert();
//   db->ausfuehren(...)                  // fails with "disk I/O error"
#pragma once

namespace testhilfe {

class Plattenfehler {
public:
    Plattenfehler();  // installs the layer once per process; disarms it
    ~Plattenfehler(); // disarms it (the layer stays: connections may still use it)
    Plattenfehler(const Plattenfehler&) = delete;
    Plattenfehler& operator=(const Plattenfehler&) = delete;

    // Any thread. The next write, or the next read, of a database or
    // write-ahead log file fails once.
    void naechstesSchreibenScheitert();
    void naechstesLesenScheitert();
    void entschaerfen();
    // How many calls it failed since it was made.
    int ausgeloest() const;
};

} // namespace testhilfe
