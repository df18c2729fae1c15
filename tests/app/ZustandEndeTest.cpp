// The end of the program while the model server is still busy with a request
// of the application state.
#include "app/Zustand.h"

#include "hilfe/FakeOllama.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdlib>
#include <unistd.h>

namespace {

using testhilfe::FakeOllama;

// Quitting during a model download must not keep the process alive until the
// server has fetched the whole model: the application object's end waits
// for the background work, so that work has to give up.
TEST(ZustandEndeTest, ProgrammendeWartetNichtAufDenModellserver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30); // a process that hangs fails the test instead of blocking it
            FakeOllama server;
            server.setzen("POST", "/api/pull", FakeOllama::haengen());
            auto* zustand = new Zustand; // left to the process's end
            zustand->fuerTestsOllamaBasis(server.basis());
            Profil p;
            p.name = QStringLiteral("A");
            p.modell = QStringLiteral("llama3");
            zustand->setAktiv(p);
            zustand->modellLaden();
            const bool angekommen = QTest::qWaitFor(
                [&] {
                    for (const FakeOllama::Anfrage& a : server.anfragen())
                        if (a.pfad == "/api/pull")
                            return true;
                    return false;
                },
                10000);
            QElapsedTimer uhr;
            uhr.start();
            QCoreApplication::instance()->~QCoreApplication();
            std::_Exit(angekommen && uhr.elapsed() < 10000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
