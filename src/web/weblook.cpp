/*
 * Builds two ready-styled labels, a blinking wait text and a raised logo, leaving their geometry
 * to the caller.
 */
#include "web/weblook.h"

#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/look.h"

namespace WebLook {

BlinkLabel *makeWaitLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new BlinkLabel(parent);
    l->setObjectName(name);
    l->setFont(Look::font(Look::Face::LucidaConsole, 27));
    // Colour numbers hold red in the lowest byte: 0x00B5EDFC gives red 0xFC = 252, green 0xED =
    // 237 and blue 0xB5 = 181.
    l->setColors(Look::color(Look::kGreen), Look::color(0x00B5EDFC));
    l->setGroundColor(Look::color(Look::kCream));
    // The 1-pixel shadow keeps the pale phase readable on the cream ground.
    l->setShadowColor(QColor(128, 128, 128));
    l->setAlignment(Qt::AlignCenter);
    l->setInterval(300);
    l->setText(text);
    return l;
}

// Qt's parent link owns the returned label, so the caller must not delete it after the parent has.
ArtLabel *makeLogo(QWidget *parent, int pixelHeight)
{
    auto *logo = new ArtLabel(QStringLiteral("ZIRKO!"), parent);
    logo->setObjectName(QStringLiteral("img_logo"));
    logo->setFont(Look::font(Look::Face::ComicSans, pixelHeight, true));
    logo->setTextColor(Look::color(Look::kWindowColor));
    logo->setOutlineColor(Look::color(Look::kOutlineBrown));
    logo->setShadowColor(Look::color(Look::kPaleYellow));
    logo->setShadowLength(3);
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

} // namespace WebLook
