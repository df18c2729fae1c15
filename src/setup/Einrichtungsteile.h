// The building blocks the setup tab and its preview are made of, in the
// program's common look: section card, labelled field, status row, folder
// row, wrapping text, symbols, fonts and colour levels.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Teile {

// Fonts and colours.
QFont text();
QFont klein();
QFont titel();
QFont zahl();
QColor primaer();
QColor sekundaer();
QColor tertiaer();
QColor gruen();
void faerben(QWidget* w, const QColor& farbe);

// A symbol on a label or button, tinted; the name is kept in the property
// "symbol".
void symbolSetzen(QLabel* ziel, const QString& name, const QColor& farbe);
void symbolSetzen(QAbstractButton* ziel, const QString& name, const QColor& farbe);
// A looked-up text for a button or check box: "&" is no mnemonic.
QString knopftext(const QString& text);
void hervorheben(QPushButton* knopf);
QPushButton* verweisknopf(const QString& text, QWidget* eltern);

// Plain text that wraps without widening its column, inside long words too.
QLabel* umbruchtext(const QString& inhalt, QWidget* eltern);

// Section card: title, optional explanation, content column (spacing 16).
class Abschnitt : public QFrame {
public:
    Abschnitt(const QString& titel, const QString& erklaerung, QWidget* eltern);
    void setErklaerung(const QString& erklaerung);
    QVBoxLayout* inhalt() const { return inhalt_; }

protected:
    void paintEvent(QPaintEvent* ereignis) override;

private:
    QLabel* erklaerung_;
    QVBoxLayout* inhalt_;
};

// Caption above a control; the whole column carries the help text.
QWidget* feld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern);

// Symbol and text; the symbol green when good, else secondary.
class Zustandszeile : public QWidget {
public:
    explicit Zustandszeile(QWidget* eltern);
    void setzen(bool gut, const QString& text, const QString& symbolGut = QStringLiteral("checkmark.circle"),
                const QString& symbolSchlecht = QStringLiteral("exclamationmark.triangle"));
    bool gut() const { return gut_; }
    QString text() const;
    QString symbol() const;

private:
    QLabel* symbol_;
    QLabel* text_;
    bool gut_ = false;
};

// Caption, path box, "Wählen" and the reveal button. The path is read and
// written through the two functions; beiWahl runs after a folder is chosen.
class Ordnerzeile : public QWidget {
public:
    Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel,
                std::function<QString()> lesen, std::function<void(const QString&)> schreiben,
                std::function<void()> beiWahl, QWidget* eltern);
    void auffrischen();

private:
    QString hilfe_;
    std::function<QString()> lesen_;
    QLabel* pfad_;
    QToolButton* zeigen_;
};

} // namespace Teile
