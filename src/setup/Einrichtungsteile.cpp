/*
 * Supplies the small widgets and styling helpers that the setup screens are put together from.
 * Fonts and colour levels are derived from the application's current font and palette, and
 * faerben() writes a colour into a widget's own palette. The composite widgets build on those
 * helpers: Abschnitt paints a rounded card, Zustandszeile pairs a symbol with wrapping text, and
 * Ordnerzeile joins a shortened path with its buttons. Ordnerzeile keeps no copy of the path but
 * asks its read function again whenever it redraws or opens the folder.
 */
#include "setup/Einrichtungsteile.h"

#include "app/Zustand.h"
#include "archive/Sprache.h"
#include "archive/Textkatalog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Teile {

namespace {

// Starts from the application font, so family and style follow it and just size and weight are
// replaced. The size is in pixels, rounded to a whole number.
QFont groesse(double pixel, int gewicht = QFont::Normal)
{
    QFont f = QApplication::font();
    f.setPixelSize(qRound(pixel));
    f.setWeight(static_cast<QFont::Weight>(gewicht));
    return f;
}

// A level is the normal text colour made partly transparent, with alpha from 0 to 1. The palette
// is read at the call, so a colour already handed out does not follow a later palette change.
QColor stufe(double alpha)
{
    QColor c = QApplication::palette().color(QPalette::WindowText);
    c.setAlphaF(alpha);
    return c;
}

// Maps a symbol name to a character that a label or button can show as text. An unknown name gives
// a bullet instead of an empty text, so a missing entry stays visible.
QString zeichen(const QString& name)
{
    if (name == u"checkmark.circle")
        return QStringLiteral("\u2713");
    if (name == u"exclamationmark.triangle")
        return QStringLiteral("\u26a0");
    if (name == u"info.circle")
        return QStringLiteral("\u24d8");
    if (name == u"pause.circle")
        return QStringLiteral("\u23f8");
    if (name == u"folder" || name == u"folder.badge.minus")
        return QStringLiteral("\u25a4");
    if (name == u"textformat.abc")
        return QStringLiteral("abc");
    if (name == u"minus.circle")
        return QStringLiteral("\u2296");
    if (name == u"arrow.up.forward.app")
        return QStringLiteral("\u2197");
    return QStringLiteral("\u2022");
}

// One line that gives way at its head, so the end of a path stays visible.
class Kopfkuerzung : public QLabel {
public:
    explicit Kopfkuerzung(QWidget* eltern) : QLabel(eltern)
    {
        setTextFormat(Qt::PlainText);
        // The width of the text must not count in the layout: with Ignored the label takes the
        // width it is given, and a long path cannot push the row wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The full text is kept apart from the shown one, because each new width has to shorten from
    // the full path and not from an already shortened one.
    void setVoll(const QString& text)
    {
        voll_ = text;
        kuerzen();
    }
    const QString& voll() const { return voll_; }

protected:
    void resizeEvent(QResizeEvent* ereignis) override
    {
        QLabel::resizeEvent(ereignis);
        kuerzen();
    }

private:
    void kuerzen()
    {
        const QMargins r = contentsMargins();
        // The margins are not available to the text: a label 300 wide with 12 on each side leaves
        // 276 pixels. The lower bound of 0 covers a label narrower than its margins.
        const QString kurz =
            fontMetrics().elidedText(voll_, Qt::ElideLeft, std::max(0, width() - r.left() - r.right()));
        // Setting a text asks for a new layout, so an unchanged result is left alone; this runs on
        // each resize.
        if (text() != kurz)
            setText(kurz);
    }
    QString voll_;
};

} // namespace

QFont text() { return groesse(14); }
QFont klein() { return groesse(12); }
QFont titel() { return groesse(20, QFont::DemiBold); }
QFont zahl() { return groesse(17, QFont::DemiBold); }
QColor primaer() { return stufe(0.85); }
QColor sekundaer() { return stufe(0.55); }
QColor tertiaer() { return stufe(0.3); }
QColor gruen() { return QColor(40, 160, 80); }

// Sets the roles for both label text and button text, so one helper serves both kinds of widget.
// The colour applies to every colour group, so a disabled widget keeps the same tint.
void faerben(QWidget* w, const QColor& farbe)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, farbe);
    p.setColor(QPalette::ButtonText, farbe);
    w->setPalette(p);
}

void symbolSetzen(QLabel* ziel, const QString& name, const QColor& farbe)
{
    ziel->setTextFormat(Qt::PlainText);
    ziel->setText(zeichen(name));
    faerben(ziel, farbe);
    // The name cannot be recovered from the character, since two folder names share one;
    // Zustandszeile::symbol() reads it back from here.
    ziel->setProperty("symbol", name);
}

void symbolSetzen(QAbstractButton* ziel, const QString& name, const QColor& farbe)
{
    ziel->setText(zeichen(name));
    faerben(ziel, farbe);
    ziel->setProperty("symbol", name);
}

QString knopftext(const QString& text)
{
    // Works on a copy because replace() changes the string in place. "A & B" becomes "A && B",
    // which a button draws as "A & B".
    QString t = text;
    return t.replace(u'&', QStringLiteral("&&"));
}

void hervorheben(QPushButton* knopf) { knopf->setDefault(true); }

// The text goes to the button as it is, so a caller whose text may hold "&" passes it through
// knopftext() first.
QPushButton* verweisknopf(const QString& text, QWidget* eltern)
{
    auto* k = new QPushButton(text, eltern);
    k->setFlat(true);
    k->setFont(Teile::text());
    k->setCursor(Qt::PointingHandCursor);
    faerben(k, QApplication::palette().color(QPalette::Link));
    return k;
}

QLabel* umbruchtext(const QString& inhalt, QWidget* eltern)
{
    auto* l = new QLabel(inhalt, eltern);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // The label reports no width wish of its own and wraps at whatever width the column gives it.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

Abschnitt::Abschnitt(const QString& titel, const QString& erklaerung, QWidget* eltern) : QFrame(eltern)
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(20, 20, 20, 20);
    spalte->setSpacing(16);
    auto* kopf = new QVBoxLayout;
    kopf->setSpacing(4);
    auto* t = new QLabel(titel, this);
    t->setTextFormat(Qt::PlainText);
    // The qualified name is needed here, as the parameter titel hides the function of that name.
    t->setFont(Teile::titel());
    t->setObjectName(QStringLiteral("titel"));
    kopf->addWidget(t);
    erklaerung_ = umbruchtext(erklaerung, this);
    erklaerung_->setObjectName(QStringLiteral("erklaerung"));
    erklaerung_->setFont(Teile::text());
    faerben(erklaerung_, sekundaer());
    // Hidden when empty, so that no blank line and no spacing remain under the title.
    erklaerung_->setVisible(!erklaerung.isEmpty());
    kopf->addWidget(erklaerung_);
    spalte->addLayout(kopf);
    inhalt_ = new QVBoxLayout;
    inhalt_->setSpacing(16);
    spalte->addLayout(inhalt_);
}

void Abschnitt::setErklaerung(const QString& erklaerung)
{
    // An equal text is not set again, which spares a new layout on repeated refreshes.
    if (erklaerung_->text() != erklaerung)
        erklaerung_->setText(erklaerung);
    erklaerung_->setVisible(!erklaerung.isEmpty());
}

void Abschnitt::paintEvent(QPaintEvent*)
{
    QPainter maler(this);
    maler.setRenderHint(QPainter::Antialiasing);
    QPainterPath pfad;
    // Moved in by half a pixel so the one-pixel line falls on whole pixels: a card 200 wide is
    // outlined from 0.5 to 199.5, and the line covers the outermost pixel on each side.
    pfad.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    maler.fillPath(pfad, palette().color(QPalette::Window).darker(104));
    maler.setPen(QPen(stufe(0.12), 1));
    maler.drawPath(pfad);
}

QWidget* feld(const QString& marke, const QString& hilfe, QWidget* inhalt, QWidget* eltern)
{
    auto* w = new QWidget(eltern);
    auto* spalte = new QVBoxLayout(w);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(6);
    // The caption wraps rather than widen a narrow column.
    auto* etikett = umbruchtext(marke, w);
    etikett->setFont(klein());
    faerben(etikett, sekundaer());
    spalte->addWidget(etikett);
    // Adding the control to the layout makes w its parent, whatever parent it had before.
    spalte->addWidget(inhalt);
    if (!hilfe.isEmpty())
        w->setToolTip(hilfe);
    return w;
}

// The row starts without text or symbol, and symbol() returns an empty string until setzen() has
// run.
Zustandszeile::Zustandszeile(QWidget* eltern) : QWidget(eltern)
{
    auto* zeile = new QHBoxLayout(this);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setFont(Teile::text());
    symbol_->setAlignment(Qt::AlignTop);
    text_ = umbruchtext(QString(), this);
    text_->setFont(Teile::text());
    faerben(text_, sekundaer());
    zeile->addWidget(symbol_, 0, Qt::AlignTop);
    // Takes all the width the symbol leaves; the wrapping label asks for none itself.
    zeile->addWidget(text_, 1);
}

void Zustandszeile::setzen(bool gut, const QString& text, const QString& symbolGut, const QString& symbolSchlecht)
{
    gut_ = gut;
    symbolSetzen(symbol_, gut ? symbolGut : symbolSchlecht, gut ? gruen() : sekundaer());
    if (text_->text() != text)
        text_->setText(text);
}

QString Zustandszeile::text() const { return text_->text(); }
QString Zustandszeile::symbol() const { return symbol_->property("symbol").toString(); }

Ordnerzeile::Ordnerzeile(const QString& marke, const QString& hilfe, const QString& fensterTitel,
                         std::function<QString()> lesen, std::function<void(const QString&)> schreiben,
                         std::function<void()> beiWahl, QWidget* eltern)
    : QWidget(eltern), hilfe_(hilfe), lesen_(std::move(lesen))
{
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    auto* inhalt = new QWidget(this);
    auto* zeile = new QHBoxLayout(inhalt);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(8);
    pfad_ = new Kopfkuerzung(inhalt);
    pfad_->setObjectName(QStringLiteral("pfad"));
    pfad_->setFont(Teile::text());
    pfad_->setContentsMargins(12, 8, 12, 8);
    auto* waehlen = new QPushButton(knopftext(tr_(T::waehlen)), inhalt);
    waehlen->setObjectName(QStringLiteral("waehlen"));
    waehlen->setToolTip(fensterTitel);
    zeigen_ = new QToolButton(inhalt);
    zeigen_->setObjectName(QStringLiteral("zeigen"));
    zeigen_->setAutoRaise(true);
    zeigen_->setToolTip(tr_(T::diesenOrdnerImFinder));
    symbolSetzen(zeigen_, QStringLiteral("arrow.up.forward.app"), sekundaer());
    zeile->addWidget(pfad_, 1);
    zeile->addWidget(waehlen);
    zeile->addWidget(zeigen_);
    spalte->addWidget(feld(marke, hilfe, inhalt, this));

    // Without a chosen folder neither function runs. Otherwise the path is written first, so
    // beiWahl already finds the new value. The handler does not redraw the row itself; the new
    // path shows at the next auffrischen().
    QObject::connect(waehlen, &QPushButton::clicked, this,
                     [fensterTitel, schreiben = std::move(schreiben), beiWahl = std::move(beiWahl)] {
                         const std::optional<QString> ordner = Zustand::ordnerWaehlen(fensterTitel);
                         if (!ordner)
                             return;
                         schreiben(*ordner);
                         beiWahl();
                     });
    // The path is read at the click, so the folder opened is the current one even if the row has
    // not been redrawn.
    QObject::connect(zeigen_, &QToolButton::clicked, this,
                     [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(lesen_())); });
    // Comes last because it uses pfad_ and zeigen_.
    auffrischen();
}

void Ordnerzeile::auffrischen()
{
    const QString pfad = lesen_();
    const QString gezeigt = pfad.isEmpty() ? tr_(T::nichtGewaehlt) : pfad;
    // The cast holds because the constructor makes pfad_ a Kopfkuerzung and nothing else assigns
    // it.
    static_cast<Kopfkuerzung*>(pfad_)->setVoll(gezeigt);
    faerben(pfad_, pfad.isEmpty() ? sekundaer() : primaer());
    // The full path is offered here because the label may have cut its head. It is converted first
    // so that characters such as "<" in a folder name are shown and not read as markup.
    pfad_->setToolTip(pfad.isEmpty() ? hilfe_ : Qt::convertFromPlainText(pfad));
    zeigen_->setVisible(!pfad.isEmpty());
}

} // namespace Teile
