// The setup tab's sections that hold the user's own settings rather than a
// profile's: "Darstellung" (font size), "Sprache" (interface language and
// the own language folder) and "Aktualisierung" (the start check and the
// about window). Each builder returns the whole section card.
//
// The controls only write the settings (through Fenstereinstellungen and
// Sprache); the main window rebuilds itself, queued, when font size or
// language change. Object names of the controls: "schriftgroesse",
// "schriftwert", "zuruecksetzen"; "anzeigesprache", "sprachordner",
// "ordnerZeigen", "neuEinlesen", "sprachzaehlung"; "beimStartPruefen",
// "jetztNachsehen".
#pragma once

class QWidget;
class Zustand;

QWidget* darstellungAbschnitt(Zustand& z, QWidget* eltern);
QWidget* spracheAbschnitt(Zustand& z, QWidget* eltern);
QWidget* aktualisierungAbschnitt(Zustand& z, QWidget* eltern);
