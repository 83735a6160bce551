#pragma once

// The frame the directory windows and the portal window share: a
// BorderlessWindow of 785 x 638 client pixels whose body below the 32-pixel
// header is laid out alike in each of them.
//
// The body `panel_down` (cream) fills the client area below the header and
// holds, from back to front:
// - `img_head`, the picture across the body's top (785 x 58, a gradient from
//   white through cream to pale yellow), the ground of the window's own row of
//   labels or buttons;
// - the content place `panel_content` (10, 72; 765 x 390) and
// - the advert place `pod_ad_exe_main` (10, 475; 765 x 120),
// both frames in the window colour. What a place shows lies at kContentView or
// kAdvertView inside it, 8 pixels from its left and 10 from its top, so that the
// window colour shows around it; the product logo of the advert's cover lies at
// kAdvertLogo on that cover (makeAdvertLogo).
//
// The constructor makes these parts before the window adds its own, so what a
// window adds to `panel_down` lies in front of them (a ground meant to lie
// behind the places goes under them with stackUnder). User-interface thread
// only.

#include "widgets/borderlesswindow.h"

#include <QRect>

class ArtLabel;
class ColorPanel;
class GradientGround;

class FramedWindow : public BorderlessWindow
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 785;
    static constexpr int kClientHeight = 638;
    // Inside the content place and the advert place: where their views lie.
    static constexpr QRect kContentView{8, 10, 750, 370};
    static constexpr QRect kAdvertView{8, 10, 750, 100};
    // On the advert's cover: where the product logo lies.
    static constexpr QRect kAdvertLogo{254, 9, 242, 83};

    // kind is Kind::Movable or Kind::Fixed.
    FramedWindow(Kind kind, const QString &title, QWidget *parent = nullptr);

    ColorPanel *panel_down() const { return m_panel_down; }
    GradientGround *img_head() const { return m_img_head; }
    ColorPanel *panel_content() const { return m_panel_content; }
    ColorPanel *pod_ad_exe_main() const { return m_pod_ad_exe_main; }

protected:
    // The product logo `img_logo` of the advert's cover, placed at kAdvertLogo.
    static ArtLabel *makeAdvertLogo(QWidget *cover);

private:
    ColorPanel *m_panel_down = nullptr;
    GradientGround *m_img_head = nullptr;
    ColorPanel *m_panel_content = nullptr;
    ColorPanel *m_pod_ad_exe_main = nullptr;
};
