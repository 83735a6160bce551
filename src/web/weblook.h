#pragma once

// Look helpers shared by the web panels' windows (the flat buttons' style is
// Look::styleFlatButton): the blinking "PLEASE WAIT" label of the content
// covers and the product logo of the advert covers.

#include <QString>

class ArtLabel;
class BlinkLabel;
class QWidget;

namespace WebLook {

// The blinking label of a content cover: "Lucida Console" 27 pixels on cream
// with a 1-pixel shadow, text centred both ways, its colour flipping every
// 300 ms between RGB 140, 223, 0 and RGB 252, 237, 181.
BlinkLabel *makeWaitLabel(const QString &name, const QString &text, QWidget *parent);

// The product logo picture (242 x 83) of the advert covers.
ArtLabel *makeLogo(QWidget *parent, int pixelHeight);

} // namespace WebLook
