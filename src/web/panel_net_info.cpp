/*
 * Shows a help page in a WebPanel below a header with three buttons. The address in m_pageUrl
 * starts as the portal's help page and is replaced by navigatePage, so START loads whichever page
 * was set last. The WebPanel owns the way from cover to browser; this class adds the waiting text
 * on the cover and changes it on a navigation error.
 */
#include "web/panel_net_info.h"

#include "browser/webbrowser.h"
#include "browser/webpanel.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

TNetInfoPanel::TNetInfoPanel(QWidget *parent) : ColorPanel(Look::color(Look::kCream), parent)
{
    setObjectName(QStringLiteral("panel_net_info"));
    resize(400, 450);

    m_img_head = new GradientGround(Look::headerGradient(), this);
    // One pixel in from the left, top and right edges; it ends at 1 + 58 = 59, where the web panel
    // begins.
    m_img_head->setGeometry(1, 1, 398, 58);

    m_but_home_net_info = new FlatButton(QStringLiteral("START"), this);
    m_but_home_net_info->setObjectName(QStringLiteral("but_home_net_info"));
    Look::styleFlatButton(m_but_home_net_info, 19);
    m_but_home_net_info->setGeometry(10, 12, 150, 25);

    m_but_url_www_net_info = new FlatButton(QStringLiteral("WEBSITE"), this);
    m_but_url_www_net_info->setObjectName(QStringLiteral("but_url_www_net_info"));
    Look::styleFlatButton(m_but_url_www_net_info, 19);
    m_but_url_www_net_info->setGeometry(170, 12, 150, 25);

    m_but_exit_net_info = new GlowGlyph(QStringLiteral("X"), tr("Hide ZEZ.ivaz"), this);
    m_but_exit_net_info->setObjectName(QStringLiteral("but_exit_net_info"));
    m_but_exit_net_info->move(360, 8);

    m_panel = new WebPanel(this, QRect(0, 59, 400, 390), QStringLiteral("web_net_info"),
                           QStringLiteral("panel_hide_web_net_info"), Look::color(Look::kCream));
    ColorPanel *cover = m_panel->cover();

    m_txt_net_info_no =
        Look::makeWaitLabel(QStringLiteral("txt_net_info_no"), QStringLiteral("PLEASE WAIT"), cover);
    m_txt_net_info_no->setGeometry(12, 182, 380, 32);

    // Stored as a finished URL, so later changes of the portal setting do not affect it.
    m_pageUrl = Settings::instance().url(Settings::Role::Portal, QStringLiteral("/help_net_info.html"));

    // From the first failure on the cover reads "NO CONTENT", also while later pages load.
    m_panel->setNavigateErrorPreStep([this] { m_txt_net_info_no->setText(QStringLiteral("NO CONTENT")); });

    connectGuarded(m_but_home_net_info, &QAbstractButton::clicked, this,
                   &TNetInfoPanel::but_home_net_infoClick);
    connectGuarded(m_but_url_www_net_info, &QAbstractButton::clicked, this,
                   &TNetInfoPanel::but_url_www_net_infoClick);
    connectGuarded(m_but_exit_net_info, &QAbstractButton::clicked, this,
                   &TNetInfoPanel::but_exit_net_infoClick);
}

void TNetInfoPanel::setConnectionTest(std::function<void()> test)
{
    // Only handed on to the web panel; nothing is kept here.
    m_panel->setConnectionTest(std::move(test));
}

WebBrowser *TNetInfoPanel::web_net_info() const
{
    return m_panel->browser();
}

ColorPanel *TNetInfoPanel::panel_hide_web_net_info() const
{
    return m_panel->cover();
}

void TNetInfoPanel::but_home_net_infoClick()
{
    // Covering first hides the old page while the new one loads.
    m_panel->cover()->show();
    m_panel->Navigate(m_pageUrl);
}

void TNetInfoPanel::navigatePage(const QString &url)
{
    // Goes straight to the browser and leaves the cover as it is, unlike START. The address is
    // remembered after the call, so if Navigate throws, START still leads to the previous page.
    web_net_info()->Navigate(url);
    m_pageUrl = url;
}

void TNetInfoPanel::but_url_www_net_infoClick()
{
    // Only web sites are opened; a failure is not reported.
    if (m_website)
        Shell::openWebSite(m_website());
}

void TNetInfoPanel::but_exit_net_infoClick()
{
    // Hides the panel without destroying it, so the browser and the remembered address are still
    // there at the next showing.
    hide();
}
