// What the setup-tab tests share: an empty program folder, a Zustand that
// talks to a fake model server, the scripted chooser, fake tools, profiles
// with folders in a temporary directory, recorded documents, and waiting
// for the views' queued refreshes.
#pragma once

#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/FakeWaehler.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

namespace testhilfe {

class EinrichtungFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir programm(Profilspeicher::ordner());
        for (const QString& name : programm.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name == u"Sprachen")
                continue;
            const QFileInfo info(programm.filePath(name));
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
        waehler = std::make_shared<FakeWaehler>();
        Zustand::waehlerSetzen(waehler);
        werkzeuge = std::make_unique<FakeWerkzeuge>();
        werkzeuge->pdftotext("");
        werkzeuge->pdftoppm({});
        werkzeuge->tesseract();
        server.setzen("GET", "/api/tags", FakeOllama::marken({QStringLiteral("qwen3:4b")}));
        z = std::make_unique<Zustand>();
        z->fuerTestsOllamaBasis(server.basis());
    }

    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        ruhen();
        z.reset();
        Zustand::waehlerSetzen(nullptr);
        ruhen();
    }

    // Runs queued calls and deferred deletes until nothing is left.
    static void ruhen()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    static bool warten(const std::function<bool()>& bedingung, int ms = 10000)
    {
        return QTest::qWaitFor(bedingung, ms);
    }
    // Waits for the model checks under way, then for the refreshes.
    static void fertig()
    {
        QThreadPool::globalInstance()->waitForDone();
        ruhen();
    }

    // A profile with source and target folders below the temporary folder.
    Profil profil(const QString& name)
    {
        Profil p;
        p.name = name;
        p.quelle = dir.filePath(name + QStringLiteral("/Scans"));
        p.zielWurzel = dir.filePath(name + QStringLiteral("/Archiv"));
        QDir().mkpath(p.quelle);
        QDir().mkpath(p.zielWurzel);
        return p;
    }
    // Stores the profiles as the program's list and makes a fresh Zustand
    // that has loaded them.
    void gespeichert(const QList<Profil>& profile)
    {
        Profilspeicher::sichern(profile);
        z = std::make_unique<Zustand>();
        z->fuerTestsOllamaBasis(server.basis());
    }
    static std::shared_ptr<Datenbank> dbVon(const Profil& p)
    {
        return Datenbank::oeffnen(QDir(Profilspeicher::ordner()).filePath(p.idText() + QStringLiteral(".db")));
    }
    static void dokument(const std::shared_ptr<Datenbank>& db, qint64 id, const QString& ordner,
                         const QString& datei, const char* status = "bereit")
    {
        db->ausfuehren(QStringLiteral("INSERT INTO dokumente (id, pfad, dateiname, alt_ordner, status) "
                                      "VALUES (?,?,?,?,?)"),
                       {id, QStringLiteral("/q/%1/%2").arg(ordner, datei), datei, ordner, status});
    }
    static qint64 ausgenommen(const std::shared_ptr<Datenbank>& db, qint64 id)
    {
        const auto zeilen =
            db->abfragen(QStringLiteral("SELECT ausgenommen FROM dokumente WHERE id=?"), {id});
        return zeilen.empty() ? -1 : zeilen.front().ganz(QStringLiteral("ausgenommen"));
    }

    template <class T = QWidget>
    static T* finden(const QWidget* in, const QString& name)
    {
        T* w = in->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Saves a picture of the widget when QUILLO_BILDER names a folder.
    static void bild(QWidget* w, const QString& name)
    {
        const QString ordner = qEnvironmentVariable("QUILLO_BILDER");
        if (ordner.isEmpty())
            return;
        QDir().mkpath(ordner);
        w->grab().save(QDir(ordner).filePath(name + QStringLiteral(".png")));
    }

    QTemporaryDir dir;
    FakeOllama server;
    std::shared_ptr<FakeWaehler> waehler;
    std::unique_ptr<FakeWerkzeuge> werkzeuge;
    std::unique_ptr<Zustand> z;
};

} // namespace testhilfe
