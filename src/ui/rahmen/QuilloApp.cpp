/*
 * Sets up the window application and ties its parts together: the state, the main window with its
 * menus, the about window and the translated texts. The constructor builds state, window and menus
 * in that order and then fills in the texts, which are set again whenever the language changes.
 * Menu commands act on the state or on the windows. Closing the main window is caught by an event
 * filter, which emits beenden(), and main() turns that signal into the end of the event loop.
 */
#include "ui/rahmen/QuilloApp.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"
#include "ui/rahmen/InfoAnsicht.h"
#include "ui/rahmen/Programmsymbol.h"
#include "ui/rahmen/Ansichten.h"
#include "ui/basis/Ansichtsteile.h"
#include "ui/basis/Dateiwaehler.h"
#include "ui/rahmen/Hauptfenster.h"
#include "ui/basis/Radsperre.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

QAction* befehl(QObject* eltern, const QString& name, const QKeySequence& kuerzel)
{
    auto* a = new QAction(eltern);
    a->setObjectName(name);
    a->setShortcut(kuerzel);
    // Lets the shortcut work in whichever window of the program is active, so also while the about
    // window has the focus.
    a->setShortcutContext(Qt::ApplicationShortcut);
    return a;
}

} // namespace

QuilloApp::QuilloApp(QObject* eltern) : QObject(eltern), zustand_(std::make_unique<Zustand>())
{
    // The build's version, read by the about window, the update check and the feedback mail.
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLO_VERSION));
    Radsperre::einrichten();
    haupt_ = new QMainWindow;
    haupt_->setObjectName(QStringLiteral("haupt"));
    // The window must survive being closed, because the destructor deletes it and a language
    // change still reaches it through haupt_.
    haupt_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* inhalt = new Hauptfenster(*zustand_, haupt_);
    inhalt->setMinimumSize(1080, 680);
    haupt_->setCentralWidget(inhalt);
    haupt_->installEventFilter(this);
    qtTexteSetzen();
    // Creates menus and actions without texts. texteSetzen() uses all of those pointers and
    // therefore has to come after it.
    menuesBauen();
    texteSetzen();
    // The about window's content follows the language itself (and keeps its
    // update check); only the window title is set here.
    connect(&Sprache::sitzung(), &Sprache::geaendert, this, &QuilloApp::qtTexteSetzen);
    connect(&Sprache::sitzung(), &Sprache::geaendert, this, &QuilloApp::texteSetzen);
}

QuilloApp::~QuilloApp()
{
    if (qtTexte_)
        QCoreApplication::removeTranslator(qtTexte_.get());
    // Both windows go before zustand_, which is a member and is destroyed after this body, since
    // their contents were given a reference to it. If the about window is already closed, the
    // pointer is null and the delete does nothing.
    delete info_.data();
    delete haupt_;
}

void QuilloApp::menuesBauen()
{
    QMenuBar* leiste = haupt_->menuBar();
    dateiMenue_ = leiste->addMenu(QString());
    dateiMenue_->setObjectName(QStringLiteral("menueDatei"));
    neuesProfil_ = befehl(this, QStringLiteral("neuesProfil"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(neuesProfil_, &QAction::triggered, this, [this] { zustand_->neuesProfil(); });
    dateiMenue_->addAction(neuesProfil_);
    dateiMenue_->addSeparator();
    beendenAktion_ = befehl(this, QStringLiteral("beenden"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(beendenAktion_, &QAction::triggered, this, [this] { haupt_->close(); });
    dateiMenue_->addAction(beendenAktion_);

    ansichtMenue_ = leiste->addMenu(QString());
    ansichtMenue_->setObjectName(QStringLiteral("menueAnsicht"));
    int nummer = 1;
    for (Reiter r : alleReiter) {
        // Counting starts at 1, so the first tab gets Ctrl+1, while Ctrl+0 belongs to the equal
        // halves below. The key arithmetic holds for up to nine tabs.
        QAction* a = befehl(this, QStringLiteral("reiter-") + rohwert(r),
                            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + nummer++)));
        connect(a, &QAction::triggered, this, [this, r] { zustand_->setReiter(r); });
        ansichtMenue_->addAction(a);
        // Kept in the order of alleReiter, because texteSetzen() finds the title of each action by
        // its index.
        reiterAktionen_ << a;
    }
    ansichtMenue_->addSeparator();
    haelften_ = befehl(this, QStringLiteral("haelftenGleich"), QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(haelften_, &QAction::triggered, this, [this] { zustand_->setTeilung(0.5); });
    ansichtMenue_->addAction(haelften_);

    hilfeMenue_ = leiste->addMenu(QString());
    hilfeMenue_->setObjectName(QStringLiteral("menueHilfe"));
    hilfeBefehleEinfuegen(hilfeMenue_, *zustand_);
    // No separator at the top of the menu if the call above added nothing.
    if (!hilfeMenue_->isEmpty())
        hilfeMenue_->addSeparator();
    ueber_ = befehl(this, QStringLiteral("ueberQuillo"), QKeySequence());
    connect(ueber_, &QAction::triggered, this, &QuilloApp::infoZeigen);
    hilfeMenue_->addAction(ueber_);
}

void QuilloApp::qtTexteSetzen()
{
    // The old translator has to be taken out of the application before reset() destroys it.
    if (qtTexte_)
        QCoreApplication::removeTranslator(qtTexte_.get());
    qtTexte_.reset();
    // Qt's texts are English already; the Debian package qt6-translations-l10n
    // brings the others as qtbase_<code>.qm.
    auto neu = std::make_unique<QTranslator>();
    // For the code "de" this looks for qtbase_de in Qt's translations folder. If nothing is found,
    // no translator is installed and Qt's own English texts stay.
    if (neu->load(QStringLiteral("qtbase_") + Sprache::wirksameKennung(),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The application does not take ownership, so qtTexte_ must keep the translator alive as
        // long as it is installed.
        QCoreApplication::installTranslator(neu.get());
        qtTexte_ = std::move(neu);
    }
}

void QuilloApp::texteSetzen()
{
    haupt_->setWindowTitle(tr_(T::quillo));
    dateiMenue_->setTitle(knopftext(tr_(T::menueDatei)));
    ansichtMenue_->setTitle(knopftext(tr_(T::menueAnsicht)));
    hilfeMenue_->setTitle(knopftext(tr_(T::menueHilfe)));
    neuesProfil_->setText(knopftext(tr_(T::neuesProfil)));
    beendenAktion_->setText(knopftext(tr_(T::befehlBeenden)));
    for (qsizetype i = 0; i < reiterAktionen_.size(); ++i)
        reiterAktionen_[i]->setText(knopftext(titel(alleReiter[size_t(i)])));
    haelften_->setText(knopftext(tr_(T::haelftenGleichGross)));
    ueber_->setText(knopftext(tr_(T::ueberQuillo)));
    if (info_)
        info_->setWindowTitle(tr_(T::ueberQuillo));
}

void QuilloApp::infoZeigen()
{
    info_ = Infofenster::oeffnen(*zustand_);
}

// Both ways out arrive here, as the quit command also just closes the main window. The event is
// only watched and then passed on, so the window still closes as usual.
bool QuilloApp::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (objekt == haupt_ && ereignis->type() == QEvent::Close) {
        // Closing the main window ends the program, also with the about window open.
        if (info_)
            info_->close();
        Q_EMIT beenden();
    }
    return QObject::eventFilter(objekt, ereignis);
}

int QuilloApp::main(int& argc, char** argv)
{
    QApplication app(argc, argv);
    // Needs the application object above, because the icon is made of pixmaps.
    Programmsymbol::setzen();
    Zustand::waehlerSetzen(std::make_shared<Dateiwaehler>());
    int ergebnis = 0;
    {
        // The inner block destroys the windows and the state while the application object and the
        // file chooser still exist; the chooser is released only afterwards.
        QuilloApp quillo;
        // Queued, so the close event is dealt with completely before the event loop is told to
        // end.
        QObject::connect(&quillo, &QuilloApp::beenden, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        quillo.hauptfenster()->show();
        ergebnis = app.exec();
    }
    Zustand::waehlerSetzen(nullptr);
    return ergebnis;
}
