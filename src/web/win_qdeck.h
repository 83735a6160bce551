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

#include "widgets/borderlesswindow.h"

class BlinkLabel;
class ColorPanel;
class FlatButton;
class GradientGround;
class QAction;
class QMenu;
class TIsConnected;
class WebBrowser;
class WebPanel;

class Tform_qdeck : public BorderlessWindow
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

    ColorPanel *panel_down = nullptr;
    GradientGround *img_head = nullptr;
    FlatButton *but_qdeck = nullptr;
    FlatButton *but_mysettings = nullptr;
    FlatButton *but_signin = nullptr;
    FlatButton *but_signout = nullptr;

    ColorPanel *panel_content = nullptr;
    WebPanel *pagePanel = nullptr;
    WebBrowser *web_qdeck = nullptr;
    ColorPanel *panel_hide_qdeck = nullptr;
    BlinkLabel *txt_net_info_no = nullptr;

    ColorPanel *pod_ad_exe_main = nullptr;
    WebPanel *advertPanel = nullptr;
    WebBrowser *ad_exe_qdeck = nullptr;
    ColorPanel *panel_hide_ad_exe_qdeck = nullptr;

    QMenu *popmenu_but_qdeck = nullptr;
    QAction *pop_but_add_channel = nullptr;
    QAction *pop_but_game = nullptr;
    QAction *pop_but_chat = nullptr;
    QAction *pop_but_mail = nullptr;
    QAction *pop_but_data = nullptr;
    QAction *pop_but_news = nullptr;
    QAction *pop_but_auctions = nullptr;
    QAction *pop_but_virtual_earth = nullptr;
    QAction *pop_but_rss_channel = nullptr;

    TIsConnected *test_connected = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildButtons();
    void buildMenu();
    void navigateAndTest(const char *path);
};
