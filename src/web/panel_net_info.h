#pragma once

// The ZEZ.ivaz panel `panel_net_info` of the main window: the information page
// of the channel last chosen, 400 x 450 in cream, lying over the player and
// welcome panels in the same place. Hidden at start.
//
// Controls: the header picture (398 x 58) with "START" (`but_home_net_info`,
// reloads the stored URL), "WEBSITE" (`but_url_www_net_info`, opens the
// channel's web site) and the glyph "X" (`but_exit_net_info`, hint "Hide
// ZEZ.ivaz", hides the panel); below them the web panel `web_net_info`
// (400 x 390 at 0,59) under its cream cover `panel_hide_web_net_info`, which
// carries the blinking `txt_net_info_no` ("PLEASE WAIT", "NO CONTENT" from the
// first failed load on, never set back). START loads pageUrl(): the portal's
// help page until the first channel is played.
//
// The page is loaded by the player's PlayChannel (navigatePage, which also
// keeps its URL for START) without covering it, so a previous page stays in view until
// the new one completes. START covers first, then reloads. X and showing the
// panel again change nothing of the page.
//
// Every completed page runs the main window's connection test (given by
// setConnectionTest). User-interface thread only.

#include "widgets/colorpanel.h"

#include <functional>

class BlinkLabel;
class FlatButton;
class GlowGlyph;
class GradientGround;
class WebBrowser;
class WebPanel;

class TNetInfoPanel : public ColorPanel
{
    Q_OBJECT
public:
    explicit TNetInfoPanel(QWidget *parent = nullptr);

    // The main window's connection test, run after each completed page.
    void setConnectionTest(std::function<void()> test);
    // Where WEBSITE reads the channel's web site URL.
    void setWebsiteSource(std::function<QString()> source) { m_website = std::move(source); }

    // Loads a channel's page without covering the page in view, and keeps its
    // URL for START.
    void navigatePage(const QString &url);
    const QString &pageUrl() const { return m_pageUrl; }
    void setPageUrl(const QString &url) { m_pageUrl = url; }

    WebPanel *panel() const { return m_panel; }
    WebBrowser *web_net_info() const;
    ColorPanel *panel_hide_web_net_info() const;
    GradientGround *img_head() const { return m_img_head; }
    FlatButton *but_home_net_info() const { return m_but_home_net_info; }
    FlatButton *but_url_www_net_info() const { return m_but_url_www_net_info; }
    GlowGlyph *but_exit_net_info() const { return m_but_exit_net_info; }
    BlinkLabel *txt_net_info_no() const { return m_txt_net_info_no; }

    void but_home_net_infoClick();
    void but_url_www_net_infoClick();
    void but_exit_net_infoClick();

private:
    WebPanel *m_panel = nullptr;
    GradientGround *m_img_head = nullptr;
    FlatButton *m_but_home_net_info = nullptr;
    FlatButton *m_but_url_www_net_info = nullptr;
    GlowGlyph *m_but_exit_net_info = nullptr;
    BlinkLabel *m_txt_net_info_no = nullptr;
    QString m_pageUrl;
    std::function<QString()> m_website;
};
