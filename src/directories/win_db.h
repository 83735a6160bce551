#pragma once

// The channel directory window design, shared by the radio, TV and webcam
// windows (`form_db_radio`, `form_db_tv`, `form_db_webcam`). Each is created
// once at start-up, lives until the program ends and is shown modally by the
// main window; it keeps its list, labels and state while hidden.
//
// 785 x 638 pixels of client area, not draggable, centred when shown. Header
// with the title, the refresh glyph "R" and the exit glyph "X"; below it the
// selection labels, the framed list `db` with its cover `panel_hide_db` and the
// "DOWNLOAD LIST ?" button, the progress frame around the list, and the advert
// frame at the bottom: the advert web panel (named by the parameters) under
// its cover with the logo. Every opening loads the advert page again (the
// cover hides when it completes), and the connection test that follows covers
// it when the advert switch is off. The window stays modal while the page
// loads: its native window is OpenGL-capable from the first showing where the
// page views draw through OpenGL, a raster one where they draw in software.
//
// Download. Showing the window never downloads. "DOWNLOAD LIST ?" (disabled
// after its click) or "R" empties the list and starts `get_db` on the list
// file; on completion the file is read into the list, which is shown, and the
// file is deleted. After a failure the button reads "ERROR SERVER" and is
// enabled, so a click retries; "R" retries too. A transfer still running when
// the window closes completes into the hidden window.
//
// States (cover, button, list, progress):
//   Not loaded  shown, "DOWNLOAD LIST ?"   empty              hidden
//   Downloading shown, "PLEASE WAIT"       disabled, empty    shown
//   Loaded      hidden                     enabled, the rows  hidden
//   Failed      shown, "ERROR SERVER"      disabled, empty    hidden
//
// Selection. A left click on a row shows its channel, station name, stream
// format and web site in the labels and makes it the "Visit Website" target;
// any selection change enables "Play Channel". A double click, or "Play
// Channel", hands the selected row to the player: the hand-off function
// (setHandOff) is called with the row's Channel (five of its texts and the
// window's kind), and then the window closes. If the hand-off raises a
// Failure the handler ends there: the window stays open and the error box follows. "Visit Website"
// or a click on the "WWW:" value opens the target web site (http and https only).
//
// Filter. The box `edit_filter` in the header narrows the list to the rows
// whose visible texts hold every typed word, ignoring case and accents (see
// ChannelListModel::setFilter); `txt_filter_count` beside it shows the shown
// and total rows ("12 / 3,456", empty while the list has no rows). Esc in the
// box or the list empties the box, and so does the start of every download.
// Selection, sorting, the labels and the play hand-off work on the shown rows
// as on a full list.
//
// Keyboard. Tab goes from the box to "R", "X" and then the list, or the
// "DOWNLOAD LIST ?" button while the cover hides the list; the box has the
// focus when the window first shows. The row with the list's focus mark is
// the selected row: moving the current row selects it, and so does the list
// taking the focus. The arrows move the selection as the mouse does not: the
// labels and the "Visit Website" target stay. In the list, a printable
// character or Backspace goes into the box (the list keeps the focus); Enter
// in the list or the box runs a double click's steps on the selected row, or
// on the first shown row when none is selected. Down and Up in the box select
// the first or last shown row and move the focus to the list; Page Up and Page
// Down move the focus there and act there. Escape in the list or the box
// empties the box, or closes the window when the box is empty; elsewhere in
// the window it closes it. "DOWNLOAD LIST ?" pressed from the keyboard leaves
// the focus on the cover while the list loads; when it comes the list takes
// the focus with its first row selected and shown in the labels, as a click
// would show it (after a failure the button takes the focus back).
//
// Every handler runs on the user-interface thread. The controls are private;
// accessors named as the design names them let the program's other parts and
// the tests read them.

#include "core/channel.h"
#include "widgets/framedwindow.h"

#include <functional>

#include <QString>

class ArtLabel;
class ChannelStore;
class ChannelListModel;
class ChannelListView;
class ColorPanel;
class FlatButton;
class GlowGlyph;
class GradientGround;
class PercentBar;
class QAction;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QMenu;
class THTTPGet;
class TIsConnected;
class WebBrowser;
class WebPanel;

// What differs between the three directory windows.
struct DirectoryParams
{
    const char *windowName;     // "form_db_radio"
    const char *title;          // header title: "RADIO"
    const char *listFile;       // relative to the current directory: "db/db_radio_net.db"
    const char *serverPath;     // on the list server: "/db_radio_net.db"
    const char *acceptTypes;    // accept type of the request: "db_radio_net.db"
    const char *advertBrowser;  // name of the advert browser: "ad_exe_db_radio"
    const char *advertPage;     // on the advert server: "/ad_exe_db_radio.html"
    const char *advertSwitch;   // key of section "AD": "ad_exe_db_radio"
    const char *column5Caption; // "p5" or "url_net_info"
    ChannelKind kind;           // the kind of the channels it hands over
};

class Tform_db : public FramedWindow
{
    Q_OBJECT
public:
    Tform_db(const DirectoryParams &params, QWidget *parent = nullptr);
    ~Tform_db() override;

    const DirectoryParams &params() const { return m_params; }
    // The list file path with the platform's separators.
    QString listFilePath() const;
    // "http://" + advert server + the advert page.
    QString advertUrl() const;

    // The first showing makes the native window the way the page views draw
    // (WebBrowser::prepareHostWindow).
    void setVisible(bool visible) override;

    // Handlers.
    void FormShow();
    void FormClose();
    void but_refreshClick();
    // The "DOWNLOAD LIST ?" button's steps (the radio window names its handler
    // but_radioClick).
    void info_downloadClick();
    void StartListDownload();
    void get_dbProgress(qint64 TotalSize, qint64 Readed);
    void get_dbDoneFile();
    void get_dbError();
    void test_connectedTrue();
    void db2Click();
    void db2DblClick();
    void db2SelectItem();
    void but_pop_play_channelClick();
    void but_pop_visit_websiteClick();
    void but_pop_favouriteClick();
    void info_url_wwwClick();
    // The filter box's text changed; clearFilter() empties the box.
    void edit_filterChange();
    void clearFilter();

    // Header.
    ArtLabel *txt_logo() const { return m_txt_logo; }
    GlowGlyph *but_refresh() const { return m_but_refresh; }
    GlowGlyph *but_exit() const { return m_but_exit; }

    // The selection labels on img_head() (the frame's parts: see FramedWindow).
    ArtLabel *txt_channel() const { return m_txt_channel; }
    ArtLabel *info_channel() const { return m_info_channel; }
    ArtLabel *txt_station_name() const { return m_txt_station_name; }
    ArtLabel *info_station_name() const { return m_info_station_name; }
    ArtLabel *txt_stream_format() const { return m_txt_stream_format; }
    ArtLabel *info_stream_format() const { return m_info_stream_format; }
    ArtLabel *txt_url_www() const { return m_txt_url_www; }
    ArtLabel *info_url_www() const { return m_info_url_www; }
    GradientGround *Background1() const { return m_Background1; }

    // In panel_content(): progress beneath, the list and its cover above.
    PercentBar *progress() const { return m_progress; }
    ChannelListView *db() const { return m_db; }
    ColorPanel *panel_hide_db() const { return m_panel_hide_db; }
    FlatButton *info_download() const { return m_info_download; }
    QLabel *help_url_www() const { return m_help_url_www; }

    // The filter box and its count, in the header.
    QLineEdit *edit_filter() const { return m_edit_filter; }
    ArtLabel *txt_filter_count() const { return m_txt_filter_count; }

    // In pod_ad_exe_main(): the advert web panel (browser named by the parameters) and cover.
    WebBrowser *ad_exe_db() const { return m_ad_exe_db; }
    ColorPanel *panel_hide_ad_exe_db() const { return m_panel_hide_ad_exe_db; }
    ArtLabel *img_logo() const { return m_img_logo; }

    // Popup menu of the list.
    QMenu *popmenu_db() const { return m_popmenu_db; }
    QAction *but_pop_play_channel() const { return m_but_pop_play_channel; }
    QAction *but_pop_visit_website() const { return m_but_pop_visit_website; }
    // After the menu's own items and a separator: "ADD TO FAVOURITES" or
    // "REMOVE FROM FAVOURITES" for the selected row (set as the menu opens and
    // when a row is selected); disabled without a selected row or a store.
    QAction *but_pop_favourite() const { return m_but_pop_favourite; }

    // The program's channel store (owned by the main window), or null.
    void setChannelStore(ChannelStore *store);
    ChannelStore *channelStore() const { return m_channelStore; }

    // Components.
    THTTPGet *get_db() const { return m_get_db; }
    TIsConnected *test_connected() const { return m_test_connected; }

    ChannelListModel *model() const;

    // The player's side of the hand-off (the main window's PlayChannel). It is
    // called directly, inside the window's guarded handler, so a Failure it
    // raises ends the handler without crossing a signal.
    using HandOff = std::function<void(const Channel &channel)>;
    void setHandOff(HandOff handOff) { m_handOff = std::move(handOff); }
    const HandOff &handOff() const { return m_handOff; }

signals:
    // The popup menu added a favourite to the store or removed one (emitted
    // before the handler returns, also when writing the file failed).
    void favouritesChanged();

protected:
    // The click on the "DOWNLOAD LIST ?" button, by the handler name of each window.
    virtual void downloadButtonClicked() { info_downloadClick(); }

    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildFilter();
    void updateFilterCount();
    // Keys for the filter and the list; true when the key was used.
    bool filterKeyPress(QObject *watched, QKeyEvent *event);
    void playSelected();
    // The selected row as the channel it hands over; no stream without a selected row.
    Channel selectedChannel() const;
    void updateFavouriteItem();
    void playFromKeyboard();
    void selectShownRow(int row);
    void visitWebsite();
    void deleteListFile();

    DirectoryParams m_params;
    HandOff m_handOff;

    ArtLabel *m_txt_logo = nullptr;
    GlowGlyph *m_but_refresh = nullptr;
    GlowGlyph *m_but_exit = nullptr;
    ArtLabel *m_txt_channel = nullptr;
    ArtLabel *m_info_channel = nullptr;
    ArtLabel *m_txt_station_name = nullptr;
    ArtLabel *m_info_station_name = nullptr;
    ArtLabel *m_txt_stream_format = nullptr;
    ArtLabel *m_info_stream_format = nullptr;
    ArtLabel *m_txt_url_www = nullptr;
    ArtLabel *m_info_url_www = nullptr;
    GradientGround *m_Background1 = nullptr;
    PercentBar *m_progress = nullptr;
    ChannelListView *m_db = nullptr;
    ColorPanel *m_panel_hide_db = nullptr;
    FlatButton *m_info_download = nullptr;
    QLabel *m_help_url_www = nullptr;
    QLineEdit *m_edit_filter = nullptr;
    ArtLabel *m_txt_filter_count = nullptr;
    WebPanel *m_advertPanel = nullptr;
    WebBrowser *m_ad_exe_db = nullptr;
    ColorPanel *m_panel_hide_ad_exe_db = nullptr;
    ArtLabel *m_img_logo = nullptr;
    QMenu *m_popmenu_db = nullptr;
    QAction *m_but_pop_play_channel = nullptr;
    QAction *m_but_pop_visit_website = nullptr;
    QAction *m_but_pop_favourite = nullptr;
    ChannelStore *m_channelStore = nullptr;
    THTTPGet *m_get_db = nullptr;
    TIsConnected *m_test_connected = nullptr;
};
