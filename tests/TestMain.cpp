// Shared main of every test binary: each process gets its own home, XDG and
// temporary folders before anything reads a path, and runs headless.
#include <gtest/gtest.h>

#include "app/Zustand.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>
#include <QDir>
#include <QtGlobal>
#ifdef QUILLO_TEST_FENSTER
#include <QApplication>
#endif

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QtMessageHandler vorigerHandler = nullptr;

void meldungen(QtMsgType art, const QMessageLogContext& ort, const QString& text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    if (vorigerHandler)
        vorigerHandler(art, ort, text);
}

std::string sandboxAnlegen()
{
    const char* basis = std::getenv("TMPDIR");
    std::string muster = std::string(basis && *basis ? basis : "/tmp") + "/quillo-test-XXXXXX";
    if (!mkdtemp(muster.data())) {
        muster = "/tmp/quillo-test-XXXXXX";
        if (!mkdtemp(muster.data()))
            std::abort();
    }
    const std::string wurzel = muster;
    auto ordner = [&](const char* name, const char* variable, mode_t modus) {
        const std::string pfad = wurzel + "/" + name;
        mkdir(pfad.c_str(), modus);
        setenv(variable, pfad.c_str(), 1);
    };
    ordner("home", "HOME", 0755);
    ordner("data", "XDG_DATA_HOME", 0755);
    ordner("config", "XDG_CONFIG_HOME", 0755);
    ordner("cache", "XDG_CACHE_HOME", 0755);
    ordner("runtime", "XDG_RUNTIME_DIR", 0700);
    ordner("tmp", "TMPDIR", 0755);
    return wurzel;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string wurzel = sandboxAnlegen();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vorigerHandler = qInstallMessageHandler(meldungen);

    ::testing::InitGoogleTest(&argc, argv);
    int ergebnis = 0;
    {
#ifdef QUILLO_TEST_FENSTER
        QApplication app(argc, argv);
#else
        QCoreApplication app(argc, argv);
#endif
        QCoreApplication::setOrganizationName(QStringLiteral("Quillo"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillo"));
        {
            // State objects of the tests talk to a closed loopback port unless a
            // test hands them its fake server: a model server running here, or
            // another test's relay on the fixed port, never answers them.
            QTcpServer frei;
            frei.listen(QHostAddress(QHostAddress::LocalHost), 0);
            Zustand::fuerTestsOllamaVorgabe(
                QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(frei.serverPort())));
        }
        ergebnis = RUN_ALL_TESTS();
    }
    // Only after the application object is gone: its end stops the runs a
    // test left going (their tools and temporary folders live in here).
    QDir(QString::fromStdString(wurzel)).removeRecursively();
    return ergebnis;
}
