/*
 * Gives tests file access, a time limit for calls that may hang, and mounts for provoking
 * read-only and full disks. imEigenenNamensraum builds on mitFrist, whose fresh thread can take a
 * mount namespace without changing the caller's. kleinesDateisystem instead mounts in the caller's
 * namespace and ties the mount to a holder.
 */
#include "hilfe/TestHilfe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <thread>

#include <sched.h>
#include <sys/mount.h>

namespace testhilfe {

bool schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(inhalt) == inhalt.size();
}

QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void mitFrist(int sekunden, const std::function<void()>& arbeit)
{
    // The task stores what arbeit throws in the future; an exception leaving a plain thread
    // function would end the process through std::terminate.
    std::packaged_task<void()> aufgabe(arbeit);
    std::future<void> ende = aufgabe.get_future();
    std::thread faden(std::move(aufgabe));
    if (ende.wait_for(std::chrono::seconds(sekunden)) != std::future_status::ready) {
        std::fprintf(stderr, "*** %s: the call did not end within %d s; the test process ends\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()
                         ? ::testing::UnitTest::GetInstance()->current_test_info()->name()
                         : "?",
                     sekunden);
        std::fflush(stderr);
        // Skips destructors and exit handlers, which could wait for the stuck thread.
        std::_Exit(3);
    }
    // Joined before get(), because get() may rethrow, and unwinding past a joinable std::thread
    // calls std::terminate.
    faden.join();
    ende.get();
}

bool imEigenenNamensraum(const std::function<void()>& arbeit, QString* grund, int sekunden)
{
    bool bereit = false;
    QString warum;
    mitFrist(sekunden, [&] {
        // The namespace belongs to this thread only; its mounts are private,
        // so nothing reaches the rest of the machine.
        if (::unshare(CLONE_NEWNS) != 0) {
            warum = QStringLiteral("unshare(CLONE_NEWNS): ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            warum = QStringLiteral("mount --make-rprivate /: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        // Set before arbeit runs: the result says that the namespace was ready, not that the work
        // succeeded.
        bereit = true;
        arbeit();
    });
    if (!bereit && grund)
        *grund = warum;
    return bereit;
}

bool nurLesbarEinhaengen(const QString& pfad)
{
    const QByteArray p = QFile::encodeName(pfad);
    // Takes two steps because Linux ignores MS_RDONLY on the first bind; the remount then sets it
    // for this mount point.
    return ::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, p.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool tmpfsEinhaengen(const QString& pfad, int kb)
{
    if (!QDir().mkpath(pfad))
        return false;
    const QByteArray optionen = "size=" + QByteArray::number(kb) + "k";
    return ::mount("tmpfs", QFile::encodeName(pfad).constData(), "tmpfs", 0, optionen.constData()) == 0;
}

KleinesDateisystem::~KleinesDateisystem() { ::umount2(QFile::encodeName(pfad).constData(), MNT_DETACH); }

std::unique_ptr<KleinesDateisystem> kleinesDateisystem(const QString& pfad, int kb)
{
    if (!tmpfsEinhaengen(pfad, kb))
        return nullptr;
    // Made after the mount succeeded, since the holder's destructor unmounts what it finds at
    // pfad.
    auto fs = std::make_unique<KleinesDateisystem>();
    fs->pfad = pfad;
    return fs;
}

void fuellen(const QString& ordner)
{
    QFile f(ordner + QStringLiteral("/fuellung"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // QFile buffers small writes, so a full file system shows up at the flush. Blocks fill
    // quickly; the single bytes below then take a rest too small for a block.
    while (f.write(block) == block.size() && f.flush()) {
    }
    while (f.write("x", 1) == 1 && f.flush()) {
    }
}

} // namespace testhilfe
