#pragma once

#include "core/channel.h"

#include "player/playerhost.h"
#include "widgets/colorpanel.h"

#include <QPointer>
#include <QTime>

class ArtLabel;
class BlinkLabel;
class FlatButton;
class FlatCheckBox;
class GradientGround;
class MediaPlayer;
class QLabel;
class QSlider;
class StreamRecorder;
class VolumeBinder;
class WaveVolume;

// The player panel of the main window, 400 x 450: the embedded media player
// `WMP` in its black panel under a cover, the channel and status lines, the
// volume slider and the MUTE box, the buttons STOP, FULL SCREEN, ZEZ.ivaz and
// WEBSITE; it keeps the channel last played (a Channel, with its kind).
//
// The player display is the set of controls that PlayChannel, STOP and the
// player's events set: the picture cover and the wait sign, the status and
// channel lines, the buttons, and on the host (PlayerHost) the tray hint, the
// tray items STOP and FULL SCREEN, the exit pair (`but_exit`, `txt_pop_close`)
// and the IM status file. Each handler (STOP too) sets its items to one fixed
// look, a row of one table, in a fixed order, so the last event wins. A
// handler never reads its event's arguments, nor the look before it.
//
// The row last set is the display state (displayState(), displayStateChanged):
// what the rest of the program asks when it wants to know whether a stream is
// opening, on air or stopped, in place of reading the display's controls. It
// is set only where a look is set, and never read to choose one.
//
// Errors raised by a step (writing the IM status file, the mixer) end that
// handler at the step and go to the application's standard error box; the
// earlier steps stay done.
//
// Beyond the fixed texts, while a stream is on air its now-playing title is
// shown as a second line of the tray hint and as the picture's tool tip.
//
// Everything runs on the user-interface thread.
class TPlayerPanel : public ColorPanel
{
    Q_OBJECT
public:
    // The looks of the player display: one for each player event, STOP's,
    // and the look at start.
    enum class DisplayState {
        Idle,         // at start, before any event
        Connecting,   // OnOpenStateChange
        Buffering,    // OnBuffering (start or end)
        OnAir,        // OnMediaChange
        Reconnecting, // OnPlayerReconnect
        Disconnected, // OnDisconnect
        Error,        // OnError
        MediaError,   // OnMediaError
        Stopped,      // STOP
    };
    Q_ENUM(DisplayState)

    // A stream is opening, buffering, reconnecting or on air: STOP can be
    // pressed and the exit controls cannot.
    static bool isBusy(DisplayState state)
    {
        return state == DisplayState::Connecting || state == DisplayState::Buffering ||
               state == DisplayState::OnAir || state == DisplayState::Reconnecting;
    }

    // host must outlive the panel; it wires its tray items STOP and FULL
    // SCREEN to but_wmp_stopClick() and but_wmp_fullscreenClick() with
    // connectGuarded().
    explicit TPlayerPanel(PlayerHost *host, QWidget *parent = nullptr);
    ~TPlayerPanel() override;

    // Hands a channel to the player: loads its ZEZ.ivaz page, starts the stream
    // and keeps the channel's texts. The display changes only when the
    // player's events arrive. The texts are used as given.
    void PlayChannel(const Channel &channel);

    // Destroys the media player (playback ends with it). Used by the exit
    // sequences before the rest of the window is torn down; afterwards the
    // handlers leave the player alone.
    void releasePlayer();

    // The player's event handlers.
    void WMPOpenStateChange();
    void WMPBuffering();
    void WMPMediaChange();
    void WMPPlayerReconnect();
    void WMPDisconnect();
    void WMPError();
    void WMPMediaError();
    // The now-playing title changed.
    void WMPTitleChange();

    // STOP and FULL SCREEN, the buttons' handlers and those of the host's
    // tray items (`pop_but_wmp_stop`, `pop_but_wmp_fullscreen`), which do the
    // same. Also the STOP steps of the sleep timer, the media keys and an ending.
    void but_wmp_stopClick();
    void but_wmp_fullscreenClick();
    // Button handlers.
    void info_url_www2Click();
    void but_net_infoClick();
    void FlatCheckBox1Click();

    // The controls, named as in the window's design (read by the main window and tests).
    GradientGround *headerPicture() const { return m_header; }
    FlatButton *but_net_info() const { return m_but_net_info; }
    FlatButton *but_url_www() const { return m_but_url_www; }
    ColorPanel *pod_playera() const { return m_pod_playera; }
    ArtLabel *txt_channel() const { return m_txt_channel; }
    ArtLabel *info_channel() const { return m_info_channel; }
    ColorPanel *panel_black_wmp() const { return m_panel_black_wmp; }
    // Null once the player has been released.
    MediaPlayer *WMP() const;
    FlatCheckBox *check_box_mute() const { return m_check_box_mute; }
    ColorPanel *panel_hide_wmp() const { return m_panel_hide_wmp; }
    BlinkLabel *info_status_panel_hide_wmp() const { return m_info_status_panel_hide_wmp; }
    ArtLabel *info_wmp() const { return m_info_wmp; }
    QSlider *track_volume() const { return m_track_volume; }
    FlatButton *but_wmp_stop() const { return m_but_wmp_stop; }
    FlatButton *but_wmp_fullscreen() const { return m_but_wmp_fullscreen; }
    // The channel last handed to the player (before the first: the station
    // "< --- >" and the product's web site).
    const Channel &channel() const { return m_channel; }
    // Takes a channel's texts without playing it or loading its page.
    void setChannel(const Channel &channel) { m_channel = channel; }
    WaveVolume *volume_control() const { return m_volume; }
    // The look the display was last given (Idle at start).
    DisplayState displayState() const { return m_displayState; }

    // RECORD (the tray item's handler starts and stops it; its state is the
    // recorder's). Lives as long as the panel.
    StreamRecorder *recorder() const { return m_recorder; }
    // The tray hint's last line, after the lines the player display sets: the
    // sleep timer's minutes left ("SLEEP 25 MIN"), "REC" while recording and
    // the wake-up alarm's time while one is set ("ALARM 06:45"), on one line;
    // empty when there is nothing to show.
    QString trayHintStatusLine() const;
    // That line for a sleep timer with sleepMinutesLeft (0: not running), a
    // recording or none and an alarm at alarm (invalid: none): the parts in
    // that order, separated by a blank.
    static QString trayStatusLine(int sleepMinutesLeft, bool recording, const QTime &alarm = QTime());
    // The sleep timer's minutes left (0: not running), shown on that line at
    // once and with every later hint.
    void setSleepMinutesLeft(int minutes);
    // The wake-up alarm's time (invalid: none), shown on that line likewise.
    void setAlarmTime(const QTime &time);
    // Enables STOP (the button and the tray item) until the next look, for a
    // sound the player does not make (the alarm's tone), which STOP ends too.
    void offerStop();

signals:
    // A look is being set (each player event and STOP, also when the state
    // stays the same: a new title comes as another media change). Emitted
    // with the new state before the look's first step, so a step that fails
    // does not keep the state behind.
    void displayStateChanged(TPlayerPanel::DisplayState state);
    // The channel last handed over went on air (its stream's media change),
    // emitted before the display's steps, each time the player reports one.
    void wentOnAir(const Channel &channel);
    // The STOP steps begin (the button, the tray item, or a direct call);
    // emitted before the first step.
    void stopping();
    // A now-playing title is shown for the channel on air: with each look on
    // air that has one and each title change while on air, so the same title
    // may come again.
    void nowPlayingShown(const QString &title);

private:
    // One look of the player display, applied in the fixed step order. Steps
    // with an empty optional are left as they are.
    struct DisplayLook;
    // The row of state in the table of looks.
    DisplayLook lookFor(DisplayState state) const;
    // Sets the display state and its look.
    void setLook(DisplayState state);
    DisplayState m_displayState = DisplayState::Idle;
    QString station() const;
    QString nowPlaying() const;
    void showNowPlaying(bool onAir);
    void connectPlayer();
    // The host's tray hint: hint, and trayHintStatusLine() on a line of its own.
    void setTrayHint(const QString &hint);
    QString m_trayHint = QStringLiteral("ZIRKO!"); // as the player display set it
    int m_sleepMinutesLeft = 0;
    QTime m_alarmTime;
    QString m_trayHintLine; // the status line shown with it
    StreamRecorder *m_recorder = nullptr;

    PlayerHost *m_host;

    GradientGround *m_header = nullptr;
    FlatButton *m_but_net_info = nullptr;
    FlatButton *m_but_url_www = nullptr;
    ColorPanel *m_pod_playera = nullptr;
    ArtLabel *m_txt_channel = nullptr;
    ArtLabel *m_info_channel = nullptr;
    ColorPanel *m_panel_black_wmp = nullptr;
    QPointer<MediaPlayer> m_WMP;
    FlatCheckBox *m_check_box_mute = nullptr;
    ColorPanel *m_panel_hide_wmp = nullptr;
    BlinkLabel *m_info_status_panel_hide_wmp = nullptr;
    ArtLabel *m_info_wmp = nullptr;
    QSlider *m_track_volume = nullptr;
    FlatButton *m_but_wmp_stop = nullptr;
    FlatButton *m_but_wmp_fullscreen = nullptr;
    Channel m_channel;
    WaveVolume *m_volume = nullptr;
    VolumeBinder *m_volumeBinder = nullptr;
};
