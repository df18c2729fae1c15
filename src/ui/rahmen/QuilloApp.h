// The window application: the one Zustand, the main window "haupt" with its
// menus and the about window "quillo-info" (one instance, opened on request).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QTranslator;
class QWidget;
class Hauptfenster;
class Zustand;

class QuilloApp : public QObject {
    Q_OBJECT
public:
    // Sets the program version on the application, builds the state, the
    // main window and the menus (the window is not shown yet).
    explicit QuilloApp(QObject* eltern = nullptr);
    ~QuilloApp() override;

    Zustand& zustand() { return *zustand_; }
    QMainWindow* hauptfenster() const { return haupt_; }
    // Opens the about window, or brings the open one to the front.
    void infoZeigen();
    // The about window while it exists.
    QWidget* infofenster() const { return info_; }

    // Starts the window application and runs its event loop until it ends.
    static int main(int& argc, char** argv);

Q_SIGNALS:
    // The user closed the main window or chose quit: the program ends.
    void beenden();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void menuesBauen();
    void texteSetzen();
    // Qt's own texts (choosers, context menus, standard buttons) in the
    // language in effect; none for a language Qt has no translation of.
    void qtTexteSetzen();

    std::unique_ptr<Zustand> zustand_;
    QMainWindow* haupt_;
    QPointer<QWidget> info_;
    std::unique_ptr<QTranslator> qtTexte_;
    QMenu* dateiMenue_;
    QMenu* ansichtMenue_;
    QMenu* hilfeMenue_;
    QAction* neuesProfil_;
    QAction* beendenAktion_;
    QList<QAction*> reiterAktionen_;
    QAction* haelften_;
    QAction* ueber_;
};
