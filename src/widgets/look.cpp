#include "widgets/look.h"

#include "widgets/flatbutton.h"

#include <QFont>

namespace Look {

QColor color(quint32 bgr)
{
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
    return colors({kGradientLight, kGradientLight, kGradientMiddle, kGradientDark});
}

void installFontSubstitutes()
{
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
    installFontSubstitutes();
    QString family;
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
    f.setPixelSize(qMax(1, pixelHeight));
    f.setBold(bold);
    return f;
}

void styleFlatButton(FlatButton *button, int pixelHeight)
{
    button->setFont(font(Face::LucidaConsole, pixelHeight, true));
    button->setFontColor(color(kWindowColor));
    button->setBorderColor(color(kWindowColor));
    button->setFocusedColor(color(kGreen));
    button->setDownColor(color(kCream));
    button->setFaceColor(color(kWhite));
}

} // namespace Look
