// Controls of the setup tab that Qt lacks: a layout that lays its items out
// in rows and wraps onto further lines when the width runs out (the template
// chips), a multi-line text field that grows with its text from two to four
// lines and scrolls beyond, and two small helpers.
#pragma once

#include <QLayout>
#include <QList>
#include <QPlainTextEdit>
#include <QString>

class Feld;

// A looked-up text for a button or check box: "&" stays a literal "&".
QString knopftext(const QString& text);
// A labelled field whose caption wraps instead of widening a narrow column
// (two fields side by side in the 420-wide half).
Feld* schmalesFeld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern = nullptr);

class Fliesslayout : public QLayout {
public:
    Fliesslayout(QWidget* eltern, int abstand);
    ~Fliesslayout() override;

    void addItem(QLayoutItem* element) override;
    int count() const override { return static_cast<int>(elemente_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rechteck) override;

private:
    int anordnen(const QRect& rechteck, bool nurMessen) const;

    QList<QLayoutItem*> elemente_;
    int abstand_;
};

// Read-only plain text the user can select and copy; wraps at word
// boundaries and, inside a word too long for the line, anywhere; as tall as
// its text (never cut, never widens its column).
class Kopiertext : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit Kopiertext(QWidget* eltern = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString& text); // no-op when equal
    void setFarbe(const QColor& farbe);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int breite) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;
};

class Wachsfeld : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit Wachsfeld(QWidget* eltern = nullptr);

    // The text without moving the cursor when it is already shown.
    void textSetzen(const QString& text);

Q_SIGNALS:
    // Only for the user's own edits (not for textSetzen).
    void bearbeitet();
    void fokusVerloren();

protected:
    void focusOutEvent(QFocusEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;

private:
    void hoeheAnpassen();
    bool setzt_ = false;
};
