// The window settings in the user settings store (Einstellungen):
// "schriftgroesse" (number, default 14), "beimStartPruefen" (flag, default
// false) and the stored "sprache" (written by Sprache). One shared object
// announces every change made through it or through Sprache.
#pragma once

#include <QObject>
#include <QString>

class Fenstereinstellungen : public QObject {
    Q_OBJECT
public:
    // The one shared instance (main thread).
    static Fenstereinstellungen& sitzung();

    // The stored font size; 14 when missing or not a number.
    static double schriftgroesse();
    // Stores the font size and announces it (also an equal value).
    void setSchriftgroesse(double wert);

    // The stored start-check flag; false when missing.
    static bool beimStartPruefen();
    void setBeimStartPruefen(bool ja);

    // The stored language choice ("" when none: the system's language).
    static QString sprache();

    // The main window's content identity: the font size with one decimal,
    // "-", the stored language ("14.0-", "16.5-en"), and after each reload of
    // the language files "-" and their count ("14.0-en-2"): an edited file
    // shows wherever the window is built anew.
    static QString identitaet();

Q_SIGNALS:
    void schriftgroesseGeaendert();
    void beimStartPruefenGeaendert();
    // Sprache announced a new choice or reload.
    void spracheGeaendert();
    // After each of the three above.
    void geaendert();

private:
    Fenstereinstellungen();
    static inline int texteStand_ = 0;
};
