/*
 * Builds the fixed body of the window once, in the constructor: one panel below the header holds
 * the picture strip and the two framed places as children. Each part has a Qt parent, which
 * deletes it, so the stored pointers own nothing. Creation order sets the stacking order.
 */
#include "widgets/framedwindow.h"

#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

FramedWindow::FramedWindow(Kind kind, const QString &title, QWidget *parent)
    : BorderlessWindow(kind, title, kClientWidth, kClientHeight, parent)
{
    m_panel_down = new ColorPanel(Look::color(Look::kCream), client());
    m_panel_down->setObjectName(QStringLiteral("panel_down"));
    // Everything below is placed relative to this panel, so its coordinates start under the
    // header.
    m_panel_down->setGeometry(0, headerHeight(), kClientWidth, kClientHeight - headerHeight());

    m_img_head =
        new GradientGround(Look::colors({Look::kWhite, Look::kCream, Look::kPaleYellow}), m_panel_down);
    m_img_head->setObjectName(QStringLiteral("img_head"));
    m_img_head->setGeometry(0, 0, kClientWidth, 58);

    m_panel_content = new ColorPanel(Look::color(Look::kWindowColor), m_panel_down);
    m_panel_content->setObjectName(QStringLiteral("panel_content"));
    m_panel_content->setGeometry(10, 72, 765, 390);

    m_pod_ad_exe_main = new ColorPanel(Look::color(Look::kWindowColor), m_panel_down);
    m_pod_ad_exe_main->setObjectName(QStringLiteral("pod_ad_exe_main"));
    m_pod_ad_exe_main->setGeometry(10, 475, 765, 120);
}

ArtLabel *FramedWindow::makeAdvertLogo(QWidget *cover)
{
    ArtLabel *logo = Look::makeLogo(cover, 56, Look::LogoShadow::Pale);
    // On a cover 750 pixels wide this leaves 254 pixels on either side of the logo.
    logo->setGeometry(kAdvertLogo);
    return logo;
}
