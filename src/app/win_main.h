#pragma once

// The main window `form_main`: the program's central window, shown from start
// to end (or hidden in the tray). 436 x 668 pixels of client area inside the
// 2-pixel border; from top to bottom the 30-pixel header ("ZIRKO!", glyphs
// "?", "_", "X"), the picture strip, the four main buttons, the blinking status
// line, the content area (the player, welcome and ZEZ.ivaz panels in one
// rectangle, the ZEZ.ivaz panel in front, the player panel at the back) and
// the advert strip with the search box.
//
// Flow. The entry runs FormCreate once every window of the program is built and
// wired (status "PLEASE WAIT", connection test, configuration download, IM
// status default text); every non-spontaneous show runs FormShow. The connection test answers at once through
// test_connectedTrue / test_connectedFalse; the download ends in
// test_versionDoneFile (new-version window when announced, then the main
// buttons the file switches on) or test_versionError. The new-version window
// opens from the event loop once the download's end event has been handled;
// a configuration download that ends while it is open is handled after it
// has closed and does not open it again. "_" hides the window to
// the tray (deleting the configuration file); the tray icon or "show.ZIRKO!"
// brings it back, which tests the connection and downloads the file again.
// Two exit sequences end the program: "exit.ZIRKO!" (txt_pop_closeClick)
// writes the IM status default text first, "X" (but_exitClick) does not; both
// stop running downloads (their results are dropped), delete the downloaded
// files, release the player and close the window, which emits ended().
//
// Every other ending (a close request from the window system, the end of the
// desktop session, SIGTERM, SIGINT, SIGHUP) goes through endSession(): modal
// windows are closed first, the STOP steps run when the player is not idle,
// then exit sequence B's steps.
//
// Where the desktop has no system tray, "_" minimises the window to the
// taskbar instead, and restoring it runs the same return steps as a tray click.
//
// Every handler runs on the user-interface thread and performs its steps in a
// fixed order; a Failure raised by a step ends the handler there and goes to
// the application's standard error box, which opens after the current event.
// The controls are private; accessors named as the window's design names them
// let the program's other parts and the tests read them.
//
// The player panel (TPlayerPanel) tells this window what to show of the player
// display outside the panel through the PlayerHost interface: the tray hint,
// the tray items STOP, FULL SCREEN and "exit.ZIRKO!", the exit glyph, the IM
// status file and the ZEZ.ivaz page.
//
// Daily listening (DailyListening, beside this window) adds its items to the
// tray menu after the menu's own and owns the channel store; a channel chosen
// there comes back to PlayChannel with the player panel shown.
//
// Web panels: the welcome page (loaded by FormCreate), the advert strip with
// the search box (TAdvertStrip, loaded by FormShow) and the ZEZ.ivaz panel
// (TNetInfoPanel, loaded by PlayChannel and START). A page completing in any
// of them runs the connection test. The first navigations wait until the
// window has been painted once (StartUpHold).

#include "core/channel.h"
#include "player/panel_player.h"
#include "player/playerhost.h"
#include "web/advertstrip.h"
#include "web/panel_net_info.h"
#include "widgets/borderlesswindow.h"

#include <QPointer>
#include <QString>

class ArtLabel;
class BlinkLabel;
class DailyListening;
class ColorPanel;
class FlatButton;
class GlowGlyph;
class GradientGround;
class QAction;
class StartUpChecks;
class QLabel;
class QLineEdit;
class QMenu;
class TCoolTrayIcon;
class THTTPGet;
class TIsConnected;
class WebBrowser;
class WebPanel;

class Tform_main : public BorderlessWindow, public PlayerHost
{
    Q_OBJECT
public:
    explicit Tform_main(QWidget *parent = nullptr);
    ~Tform_main() override;

    // The windows this one opens, created after it at start-up. Any may be
    // null (then its button or glyph shows nothing).
    void setWindows(BorderlessWindow *about, BorderlessWindow *version, BorderlessWindow *dbWebcam,
                    BorderlessWindow *dbTv, BorderlessWindow *dbRadio);

    // The controls, named as in the window's design (read by the program's
    // other parts and by tests; only this window sets them).
    // Header.
    GlowGlyph *but_about() const { return m_but_about; }
    GlowGlyph *but_minimize() const { return m_but_minimize; }
    GlowGlyph *but_exit() const { return m_but_exit; }

    // Picture strip, main buttons, status line.
    FlatButton *but_radio() const { return m_but_radio; }
    FlatButton *but_tv() const { return m_but_tv; }
    FlatButton *but_webcam() const { return m_but_webcam; }
    FlatButton *but_qdeck() const { return m_but_qdeck; }
    BlinkLabel *info_status() const { return m_info_status; }

    // Content area: the frame and the three panels, back to front.
    ColorPanel *panel_all() const { return m_panel_all; }
    TPlayerPanel *panel_palyer() const { return m_panel_palyer; }
    ColorPanel *panel_ad_exe_welcome() const { return m_panel_ad_exe_welcome; }
    TNetInfoPanel *panel_net_info() const { return m_panel_net_info; }
    // The welcome page: the browser under its logo cover.
    WebBrowser *ad_exe_welcome() const { return m_ad_exe_welcome; }
    ColorPanel *panel_hide_ad_exe_welcome() const { return m_panel_hide_ad_exe_welcome; }
    QLabel *txt_tagline() const { return m_txt_tagline; }

    // The ZEZ.ivaz panel's browser.
    WebBrowser *web_net_info() const { return m_web_net_info; }

    // The channel line (the player panel's own; the channel itself is
    // panel_palyer->channel()).
    ArtLabel *info_channel() const { return m_info_channel; }

    // Advert strip and its cover with the search box.
    TAdvertStrip *pod_ad_exe_main() const { return m_pod_ad_exe_main; }
    WebPanel *welcomePanel() const { return m_welcomePanel; }
    WebBrowser *ad_exe_main() const { return m_ad_exe_main; }
    ColorPanel *panel_hide_ad_exe_main() const { return m_panel_hide_ad_exe_main; }
    QLineEdit *edit_search() const { return m_edit_search; }
    FlatButton *but_search() const { return m_but_search; }

    // Tray icon and its menu.
    TCoolTrayIcon *tray_icon() const { return m_tray_icon; }
    QMenu *pop_menu_tray() const { return m_pop_menu_tray; }
    QAction *pop_but_wmp_stop() const { return m_pop_but_wmp_stop; }
    QAction *pop_but_wmp_fullscreen() const { return m_pop_but_wmp_fullscreen; }
    QAction *txt_pop_maximize() const { return m_txt_pop_maximize; }
    QAction *txt_pop_about() const { return m_txt_pop_about; }
    QAction *txt_pop_close() const { return m_txt_pop_close; }

    // Daily listening: the tray menu's items after its own and a separator,
    // the channel store, the sleep timer and RECORD.
    DailyListening *dailyListening() const { return m_dailyListening; }

    // Components: the connection test and the configuration download, owned
    // by the start-up checks (StartUpChecks).
    TIsConnected *test_connected() const { return m_test_connected; }
    THTTPGet *test_version() const { return m_test_version; }

    // Rewrites the IM status file with text (raises Failure when it cannot).
    void WriteIMStatus(const QString &text) override;

    // The rest of the player display, for the player panel.
    void enableControl(Control control, bool enabled) override;
    void setTrayHint(const QString &hint) override;
    void setTrayStopCaption(const QString &caption) override;
    void navigateInfoPage(const QString &url) override;
    void showNetInfoPanel() override;

    // A directory window hands over the chosen channel. Raises Failure when a
    // step fails (the directory window then stays open); call it directly,
    // never through a signal.
    void PlayChannel(const Channel &channel);
    // The same with the channel's texts; kind says which directory it comes from.
    void PlayChannel(const QString &url_stream, const QString &url_net_info, const QString &channel,
                     const QString &url_www, const QString &station_name,
                     ChannelKind kind = ChannelKind::Radio);
    // A channel chosen outside a directory window (the tray's FAVOURITES and
    // RECENT, the media keys, the alarm): the player panel takes the welcome
    // page's place as a directory button shows it, then PlayChannel. The
    // window stays where it is (hidden in the tray, or shown). Raises Failure
    // as PlayChannel does.
    void playChosenChannel(const Channel &channel);

    // Whether a stream is opening or playing: the exit controls are disabled
    // then, and an ending runs the STOP steps first.
    bool playerBusy() const;

public slots:

    void FormCreate();
    void FormShow();
    void test_connectedTrue();
    void test_connectedFalse();
    void test_versionDoneFile();
    void test_versionError();
    void but_radioClick();
    void but_tvClick();
    void but_webcamClick();
    void but_qdeckClick();
    void but_minimizeClick();
    void tray_iconClick();
    void txt_pop_maximizeClick();
    void but_aboutClick();
    void txt_pop_aboutClick();
    // Exit sequence A.
    void txt_pop_closeClick();

    // Another copy of the program was started: bring this one forward (from
    // the tray as a tray click would). token: the other copy's activation token.
    void activateFromOtherCopy(const QString &token);

    // Ends the program for a request from outside (window system, desktop
    // session, a signal, a media key applet): closes any modal window first
    // (coming back once its event loop has returned), runs the STOP steps when
    // the player is busy, then exit sequence B's steps. Safe to call more than
    // once and from anywhere on the user-interface thread; only the first call
    // counts.
    void endSession();

signals:
    // The window has closed: the program ends.
    void ended();
    // PlayChannel handed this channel to the player.
    void channelHandedOver(const Channel &channel);

protected:
    // Exit sequence B.
    void but_exitClick() override;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildHeader();
    void buildButtons();
    void buildContent();
    void buildAdvertStrip();
    void buildTray();
    void openDirectory(BorderlessWindow *window);
    void stopDownloads();
    void deleteDownloadedFiles();
    void releasePlayer();
    void exitSteps();
    void showFromTray();
    // test_versionDoneFile's steps after the new-version window: run from the
    // event loop, once the download's end event has been handled.
    void showVersionWindow();
    void enableMainButtons();

    StartUpChecks *m_startUp = nullptr;

    GlowGlyph *m_but_about = nullptr;
    GlowGlyph *m_but_minimize = nullptr;
    GlowGlyph *m_but_exit = nullptr;
    FlatButton *m_but_radio = nullptr;
    FlatButton *m_but_tv = nullptr;
    FlatButton *m_but_webcam = nullptr;
    FlatButton *m_but_qdeck = nullptr;
    BlinkLabel *m_info_status = nullptr;
    ColorPanel *m_panel_all = nullptr;
    TPlayerPanel *m_panel_palyer = nullptr;
    ColorPanel *m_panel_ad_exe_welcome = nullptr;
    TNetInfoPanel *m_panel_net_info = nullptr;
    WebBrowser *m_ad_exe_welcome = nullptr;
    ColorPanel *m_panel_hide_ad_exe_welcome = nullptr;
    QLabel *m_txt_tagline = nullptr;
    WebBrowser *m_web_net_info = nullptr;
    ArtLabel *m_info_channel = nullptr;
    TAdvertStrip *m_pod_ad_exe_main = nullptr;
    WebBrowser *m_ad_exe_main = nullptr;
    ColorPanel *m_panel_hide_ad_exe_main = nullptr;
    QLineEdit *m_edit_search = nullptr;
    FlatButton *m_but_search = nullptr;
    TCoolTrayIcon *m_tray_icon = nullptr;
    QMenu *m_pop_menu_tray = nullptr;
    QAction *m_pop_but_wmp_stop = nullptr;
    QAction *m_pop_but_wmp_fullscreen = nullptr;
    QAction *m_txt_pop_maximize = nullptr;
    QAction *m_txt_pop_about = nullptr;
    QAction *m_txt_pop_close = nullptr;
    TIsConnected *m_test_connected = nullptr;
    THTTPGet *m_test_version = nullptr;

    DailyListening *m_dailyListening = nullptr;

    // Look-only parts of the picture strip and the welcome cover, and the
    // welcome page's web panel.
    GradientGround *m_img_head = nullptr;
    ArtLabel *m_txt_tagline_head = nullptr;
    WebPanel *m_welcomePanel = nullptr;
    ArtLabel *m_img_logo = nullptr;
    // The hidden text buffer of the IM status file.
    QString m_im_status_info;

    QPointer<BorderlessWindow> m_form_about;
    QPointer<BorderlessWindow> m_form_version;
    QPointer<BorderlessWindow> m_form_db_webcam;
    QPointer<BorderlessWindow> m_form_db_tv;
    QPointer<BorderlessWindow> m_form_db_radio;

    // The new-version window is open or about to open from test_versionDoneFile;
    // a configuration download ended meanwhile.
    bool m_versionWindowUp = false;
    bool m_versionDoneWhileUp = false;
    bool m_closing = false; // the window closes through an exit sequence
    bool m_ending = false;  // endSession() has begun
    int m_modalsClosed = 0; // modal windows endSession() asked to close
};
