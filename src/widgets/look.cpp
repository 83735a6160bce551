/*
 * Turns the shared colour numbers and font choices into Qt objects and uses them to style or build
 * widgets. The style functions change a widget the caller already has; the make functions create
 * one under the given parent. Fonts pass through font(), which registers the substitute families
 * first, and colours through color(), so a changed constant reaches each place that names it.
 */
#include "widgets/look.h"

#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"

#include <QFont>
#include <QLineEdit>

namespace Look {

QColor color(quint32 bgr)
{
    // Takes red from the lowest byte: 56714 is 0x00DD8A, giving red 0x8A = 138, green 0xDD = 221,
    // blue 0. The top byte is dropped, so the result is opaque.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QList<QColor> colors(std::initializer_list<quint32> bgr)
{
    QList<QColor> out;
    for (quint32 v : bgr)
        out.append(color(v));
    return out;
}

QList<QColor> headerGradient()
{
    // The light green stands twice so that, with evenly spaced stops, the top third stays plain
    // before the gradient begins.
    return colors({kGradientLight, kGradientLight, kGradientMiddle, kGradientDark});
}

QList<QColor> headerGreens()
{
    return colors({kGradientLight, kGradientMiddle, kGradientDark});
}

void installFontSubstitutes()
{
    // The flag is a plain static without a lock, which relies on calls coming from the
    // user-interface thread only.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The designs name Windows families; these are free families of similar
    // shape that Debian installs (fonts-comic-neue, fonts-dejavu-core).
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"),
                               {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Sans"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
}

QFont font(Face face, int pixelHeight, bool bold)
{
    // Must precede the use of the font, so that a missing family can resolve to its substitute.
    installFontSubstitutes();
    QString family;
    // The hint guides Qt's choice when no named family is found; the two sans-serif faces keep
    // this default.
    QFont::StyleHint hint = QFont::SansSerif;
    switch (face) {
    case Face::ComicSans:
        family = QStringLiteral("Comic Sans MS");
        hint = QFont::Decorative;
        break;
    case Face::LucidaConsole:
        family = QStringLiteral("Lucida Console");
        hint = QFont::Monospace;
        break;
    case Face::LucidaSans:
        family = QStringLiteral("Lucida Sans");
        break;
    case Face::MsSansSerif:
        family = QStringLiteral("MS Sans Serif");
        break;
    }
    QFont f(family);
    f.setStyleHint(hint);
    // Qt refuses a pixel size of zero or less, so such heights become 1.
    f.setPixelSize(qMax(1, pixelHeight));
    f.setBold(bold);
    return f;
}

void styleFlatButton(FlatButton *button, int pixelHeight)
{
    button->setFont(font(Face::LucidaConsole, pixelHeight, true));
    button->setTextColor(color(kWindowColor));
    button->setBorderColor(color(kWindowColor));
    button->setFocusedColor(color(kGreen));
    button->setDownColor(color(kCream));
    button->setBackgroundColor(color(kWhite));
}

void styleTextField(QLineEdit *edit)
{
    edit->setFont(font(Face::LucidaConsole, 13, true));
    // name() yields "#rrggbb", here "#ffc700" for the border and "#8cdf00" for the text. The style
    // sheet sets no font, so the one set above stays in force.
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; color: %2;"
                                       " background: white; padding-left: 3px; }")
                            .arg(color(kWindowColor).name(), color(kGreen).name()));
}

ArtLabel *makeLogo(QWidget *parent, int pixelHeight, LogoShadow shadow)
{
    // The logo has no position yet; the caller places it, as FramedWindow::makeAdvertLogo does.
    auto *logo = new ArtLabel(QStringLiteral("ZIRKO!"), parent);
    logo->setObjectName(QStringLiteral("img_logo"));
    logo->setFont(font(Face::ComicSans, pixelHeight, true));
    logo->setTextColor(color(kWindowColor));
    logo->setOutlineColor(color(kOutlineBrown));
    const bool green = shadow == LogoShadow::Green;
    // Colour and length hang on the same flag: green gives the dark green at 4 pixels, any other
    // value pale yellow at 3.
    logo->setShadowColor(color(green ? kGradientDark : kPaleYellow));
    logo->setShadowLength(green ? 4 : 3);
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

BlinkLabel *makeWaitLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new BlinkLabel(parent);
    l->setObjectName(name);
    // Bold is left at its default, false, unlike in the other builders here.
    l->setFont(font(Face::LucidaConsole, 27));
    l->setTextColors(color(kGreen), color(kPaleYellow));
    l->setBackgroundColor(color(kCream));
    // The 1-pixel shadow keeps the pale phase readable on the cream ground.
    l->setShadowColor(color(kWaitShadow));
    l->setAlignment(Qt::AlignCenter);
    l->setInterval(300);
    l->setText(text);
    return l;
}

} // namespace Look
