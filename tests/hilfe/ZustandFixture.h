// The shared fixture of the tests on the application state and the views:
// each test starts with an empty program folder, no stored split and no
// chooser; helpers make profiles with a source folder and document rows.
//
//   class MeinTest : public testhilfe::ZustandFixture {};
//   TEST_F(MeinTest, X) { Profil p = profil("A"); Profilspeicher::sichern({p}); Zustand z; ... }
#pragma once

#include "app/Zustand.h"
#include "archive/Datenbank.h"
#include "archive/Dokument.h"
#include "archive/Profil.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testhilfe {

// The first row's column "wert" of a query, or "(keine Zeile)".
QString gelesenerText(const std::shared_ptr<Datenbank>& db, const QString& sql, const Datenbank::Werte& werte = {});

class ZustandFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir dir;

    // A profile with source "<dir>/<name>/Scans" (created), target root
    // "<dir>/<name>/Archiv" (not created), one branch and a model name.
    Profil profil(const QString& name);
    // The profile's database file and an opened connection to it.
    static QString dbPfad(const Profil& p);
    static std::shared_ptr<Datenbank> dbVon(const Profil& p);
    // A recorded document whose file lies in the profile's source folder (or its subfolder `unter`).
    static void scan(const std::shared_ptr<Datenbank>& db, const Profil& p, qint64 id, const QString& name,
                     const char* status = "bereit", const QString& gegenueber = QStringLiteral("Finanzamt"),
                     const QString& unter = QString());
    // A row without a file.
    static void zeile(const std::shared_ptr<Datenbank>& db, qint64 id, const char* status, int ausgenommen = 0,
                      const QString& unter = QString());
    // The stored status of a document.
    static QString status(const std::shared_ptr<Datenbank>& db, qint64 id);
    // The document fields the review fills in before accepting.
    static Dokument geprueft(Dokument d, const QString& gegenueber = QStringLiteral("Finanzamt Musterstadt"));
    // Waits (running events) until the condition holds; false after `ms`.
    static bool warten(const std::function<bool()>& bedingung, int ms = 10000);
    // The id of the document under review, -1 for none.
    static qint64 aktuelleId(const Zustand& z) { return z.aktuelles() ? z.aktuelles()->id : -1; }
};

} // namespace testhilfe
