// The feedback and donation items: the block of the about window and of the
// setup tab's last section, and the two items of the Help menu. Each click
// builds its link anew and hands it to the platform.
#pragma once

#include <QWidget>

class QMenu;
class QPushButton;
class Zustand;

// A short request for feedback and the two buttons "Rückmeldung schreiben"
// (object name "rueckmeldung") and "Spenden" (object name "spenden").
class UnterstuetzungBlock : public QWidget {
    Q_OBJECT
public:
    UnterstuetzungBlock(Zustand& z, QWidget* eltern = nullptr);

    QPushButton* rueckmeldungKnopf() const { return rueckmeldung_; }
    QPushButton* spendenKnopf() const { return spenden_; }

private:
    QPushButton* rueckmeldung_;
    QPushButton* spenden_;
};

// The setup tab's section "Mitmachen" holding an UnterstuetzungBlock.
QWidget* unterstuetzungAbschnitt(Zustand& z, QWidget* eltern);

// The Help menu's two items: "Rückmeldung schreiben" and "Quillo unterstützen"
// (object names "rueckmeldungSchreiben", "unterstuetzen"), no shortcuts.
void unterstuetzungBefehleEinfuegen(QMenu* hilfe);

namespace Unterstuetzung {
// Opens the feedback mail / the donation page with the user's default
// application (nothing happens when the link cannot be made).
void rueckmeldungOeffnen();
void spendeOeffnen();
} // namespace Unterstuetzung
