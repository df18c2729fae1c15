// What the setup-tab tests share, on top of the state fixture: a Zustand
// that talks to a fake model server, the scripted chooser, fake tools, new
// profiles with both folders, recorded documents, and waiting for the
// views' queued refreshes.
#pragma once

#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Profil.h"
#include "hilfe/FakeOllama.h"
#include "hilfe/FakeWaehler.h"
#include "hilfe/FakeWerkzeuge.h"
#include "hilfe/TestHilfe.h"
#include "hilfe/ZustandFixture.h"
#include "hilfe/Bilder.h"
#include "ui/einrichtung/Einrichtungsfelder.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Bausteine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

namespace testhilfe {

class EinrichtungFixture : public ZustandFixture {
protected:
    void SetUp() override
    {
        ZustandFixture::SetUp();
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
        ruhen();
        ZustandFixture::TearDown();
    }

    // Runs queued calls and deferred deletes until nothing is left.
    static void ruhen()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Waits for the model checks, rule applications and hit counts under
    // way, then for the refreshes (which may start further counts).
    void fertig()
    {
        for (int i = 0; i < 3; ++i) {
            if (z)
                warten([this] { return !z->ausnahmenLaufen(); });
            QThreadPool::globalInstance()->waitForDone();
            ruhen();
        }
    }

    // A new profile (default settings, no branches) with source and target
    // folders below the temporary folder.
    Profil neues(const QString& name)
    {
        Profil p = profil(name);
        p.zweige.clear();
        p.modell = Profil().modell;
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

    // The text of a named label or wrapping text below `in`.
    static QString textVon(const QWidget* in, const QString& name)
    {
        if (const auto* t = in->findChild<Umbruchtext*>(name))
            return t->text();
        if (const auto* t = in->findChild<Kopiertext*>(name))
            return t->text();
        if (const auto* l = in->findChild<QLabel*>(name))
            return l->text();
        return QStringLiteral("<fehlt: %1>").arg(name);
    }

    FakeOllama server;
    std::shared_ptr<FakeWaehler> waehler;
    std::unique_ptr<FakeWerkzeuge> werkzeuge;
    std::unique_ptr<Zustand> z;
};

} // namespace testhilfe
