#pragma once

#include "core/channel.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class Tform_main;
class TPlayerPanel;

// The program on the session bus as an MPRIS 2 media player, so media keys and
// the desktop's sound applet see what is on air and can stop it: the name
// "org.mpris.MediaPlayer2.zirko", the object "/org/mpris/MediaPlayer2" with the
// root interface org.mpris.MediaPlayer2 and the player interface
// org.mpris.MediaPlayer2.Player (no track list, no playlists, no volume: the
// volume slider is the system's wave volume).
//
// Root: Identity "ZIRKO!", DesktopEntry "zirko"; Raise brings the main window
// back as a tray click does (or forward when it is not in the tray); Quit ends
// the program as a session end does (STOP when playing, then the exit steps).
//
// Player: the state is the player panel's display state, never kept apart
// from it. PlaybackStatus is "Playing" while a stream is busy (connecting,
// buffering, reconnecting, on air: STOP can be pressed) and "Stopped" otherwise. Metadata while
// playing: mpris:trackid (new for every stream started), xesam:title (the
// now-playing title, else the station name), xesam:album (the station name),
// xesam:artist (the station name, when a now-playing title is there),
// xesam:url (the stream); while stopped only the "no track" id. Stop = STOP;
// Play replays the channel last handed to the player (as a double click in its
// directory would), before the first hand-off of the run the channel store's
// most recent channel, and does nothing while playing; PlayPause is Play when
// stopped and STOP when playing. Next and Previous play the favourite after
// (before) the one on air, wrapping around, or the first favourite when none
// is on air; with no favourite they do nothing, and CanGoNext and
// CanGoPrevious are true while there is one. Pause, Seek, SetPosition and
// OpenUri do nothing (their Can* properties are false). PropertiesChanged is
// sent for PlaybackStatus, Metadata, CanPlay, CanGoNext and CanGoPrevious
// after each player event, STOP, hand-over or change of the favourites that
// changed them.
//
// When the session bus or the name cannot be had, the program runs without
// (a line on standard error says so). User-interface thread only; the
// window must outlive this object.
class Mpris : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.zirko";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    explicit Mpris(Tform_main *window, QObject *parent = nullptr);
    ~Mpris() override;

    // Whether the name and the object are on the bus, and the name taken:
    // kServiceName, or kServiceName + ".instance<pid>" when another player of
    // this name is on the same bus.
    bool isRegistered() const { return m_registered; }
    QString serviceName() const { return m_serviceName; }

    QString playbackStatus() const;
    QVariantMap metadata() const;
    bool canPlay() const;
    bool canGoNext() const;

    void raise();
    void quit();
    void play();
    void playPause();
    void stop();
    void next();
    void previous();

private:
    QString favouriteOnAir() const;
    void playChannel(const Channel &channel);
    void scheduleRefresh();
    void refresh();
    bool playing() const;
    TPlayerPanel *panel() const;

    QPointer<Tform_main> m_window;
    bool m_registered = false;
    QString m_serviceName;
    Channel m_last;
    // What was last announced, to send only changes.
    QString m_status;
    QVariantMap m_metadata;
    bool m_canPlay = false;
    bool m_canGoNext = false;
    int m_track = 0;
    QTimer m_refresh;
};
