#pragma once

// A portal window `form_qdeck`: the pages of the Q-DECK portal in one large
// page view, with an advert strip below it. A new one is created by each press
// of the main window's Q-DECK button, owned by the main window, and shown
// modelessly; each is independent of the others. 785 x 638 pixels of client
// area, centred on the screen when shown, draggable by the header ground and
// the title "Q-DECK" (`txt_logo`). "X" closes it for good: it hides at once
// and is deleted from the event loop right after, its page view and advert with
// it, so no page of a closed portal window runs on (scripts, timers, requests)
// or holds memory. Hold it through a QPointer.
//
// Layout (body `panel_down` in cream below the 32-pixel header): the header
// picture `img_head` with the buttons "Q-DECK" (`but_qdeck`, opens the portal
// menu), "MY SETTINGS", "SIGN IN" and "SIGN OUT", all hidden at first; the
// frame `panel_content` with the page view `web_qdeck` under its cover
// `panel_hide_qdeck` (blinking "PLEASE WAIT", whose text never changes); the
// frame `pod_ad_exe_main` with the advert `ad_exe_qdeck` under its cover
// `panel_hide_ad_exe_qdeck` (the product logo).
//
// Flow. FormCreate (run by the constructor) loads the start page. FormShow
// loads the advert and shows each button and menu item whose key of section
// "WIN_QDECK" reads exactly "1" then; nothing hides them again. The menu items
// load their page and cover the page view at once; the three account buttons
// load their page without covering it and run the connection test; "Q-DECK"
// opens the menu at the mouse and runs the connection test once it has closed.
// Both web panels follow the shared web panel steps; every completed page runs
// the connection test, whose connected handler applies the advert switch
// "ad_exe_qdeck" and whose not-connected handler covers the advert.
//
// User-interface thread only.

#include "widgets/framedwindow.h"

class BlinkLabel;
class ColorPanel;
class FlatButton;
class QAction;
class QMenu;
class TIsConnected;
class WebBrowser;
class WebPanel;

class Tform_qdeck : public FramedWindow
{
    Q_OBJECT
public:
    explicit Tform_qdeck(QWidget *parent = nullptr);

    // "http://" + portal server + path.
    static QString portalUrl(const QString &path);

    void FormCreate();
    void FormShow();
    void but_qdeckClick();
    void but_signinClick();
    void but_signoutClick();
    void but_mysettingsClick();
    void test_connectedTrue();
    void test_connectedFalse();
    // The nine menu items: load the item's page, then cover the page view.
    void menuItemClick(QAction *item);

    // On img_head() (the frame's parts: see FramedWindow).
    FlatButton *but_qdeck() const { return m_but_qdeck; }
    FlatButton *but_mysettings() const { return m_but_mysettings; }
    FlatButton *but_signin() const { return m_but_signin; }
    FlatButton *but_signout() const { return m_but_signout; }

    // In panel_content().
    WebBrowser *web_qdeck() const { return m_web_qdeck; }
    ColorPanel *panel_hide_qdeck() const { return m_panel_hide_qdeck; }
    BlinkLabel *txt_net_info_no() const { return m_txt_net_info_no; }

    // In pod_ad_exe_main().
    WebBrowser *ad_exe_qdeck() const { return m_ad_exe_qdeck; }
    ColorPanel *panel_hide_ad_exe_qdeck() const { return m_panel_hide_ad_exe_qdeck; }

    QMenu *popmenu_but_qdeck() const { return m_popmenu_but_qdeck; }
    QAction *pop_but_add_channel() const { return m_pop_but_add_channel; }
    QAction *pop_but_game() const { return m_pop_but_game; }
    QAction *pop_but_chat() const { return m_pop_but_chat; }
    QAction *pop_but_mail() const { return m_pop_but_mail; }
    QAction *pop_but_data() const { return m_pop_but_data; }
    QAction *pop_but_news() const { return m_pop_but_news; }
    QAction *pop_but_auctions() const { return m_pop_but_auctions; }
    QAction *pop_but_virtual_earth() const { return m_pop_but_virtual_earth; }
    QAction *pop_but_rss_channel() const { return m_pop_but_rss_channel; }

    TIsConnected *test_connected() const { return m_test_connected; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildButtons();
    void buildMenu();
    void navigateAndTest(const char *path);

    FlatButton *m_but_qdeck = nullptr;
    FlatButton *m_but_mysettings = nullptr;
    FlatButton *m_but_signin = nullptr;
    FlatButton *m_but_signout = nullptr;
    WebPanel *m_pagePanel = nullptr;
    WebBrowser *m_web_qdeck = nullptr;
    ColorPanel *m_panel_hide_qdeck = nullptr;
    BlinkLabel *m_txt_net_info_no = nullptr;
    WebPanel *m_advertPanel = nullptr;
    WebBrowser *m_ad_exe_qdeck = nullptr;
    ColorPanel *m_panel_hide_ad_exe_qdeck = nullptr;
    QMenu *m_popmenu_but_qdeck = nullptr;
    QAction *m_pop_but_add_channel = nullptr;
    QAction *m_pop_but_game = nullptr;
    QAction *m_pop_but_chat = nullptr;
    QAction *m_pop_but_mail = nullptr;
    QAction *m_pop_but_data = nullptr;
    QAction *m_pop_but_news = nullptr;
    QAction *m_pop_but_auctions = nullptr;
    QAction *m_pop_but_virtual_earth = nullptr;
    QAction *m_pop_but_rss_channel = nullptr;
    TIsConnected *m_test_connected = nullptr;
};
