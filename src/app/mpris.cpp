/*
 * Offers the player on the session bus through the MPRIS interfaces, so that media keys and sound
 * applets can see and control it. Two adaptors carry the D-Bus side and forward to the Mpris
 * object, which reads the window, the player panel and the channel store afresh for each request.
 * In the other direction, signals of these start a zero-length timer, and refresh() compares the
 * present values with those last noted and announces the differences in one message. Without a bus
 * or a name the object stays alive but announces nothing.
 */
#include "app/mpris.h"

#include "app/dailylistening.h"
#include "app/win_main.h"
#include "core/channelstore.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/panel_player.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLabel>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The path MPRIS reserves for "no current track"; metadata() gives it while nothing plays.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// org.mpris.MediaPlayer2 of the Mpris object it is created on.
class MprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // The Mpris object is the adaptor's parent: it owns the adaptor, and Qt finds the interfaces
    // to export among its children.
    explicit MprisRoot(Mpris *mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("ZIRKO!"); }
    QString DesktopEntry() const { return QStringLiteral("zirko"); }
    // Nothing is opened from outside (OpenUri does nothing).
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise() { m_mpris->raise(); }
    void Quit() { m_mpris->quit(); }

private:
    Mpris *m_mpris;
};

// org.mpris.MediaPlayer2.Player of the Mpris object it is created on.
class MprisPlayer : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoNext)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ No)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MprisPlayer(Mpris *mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

    QString PlaybackStatus() const { return m_mpris->playbackStatus(); }
    // Rate, MinimumRate and MaximumRate all read this, which tells clients that the speed cannot
    // be changed.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const { return m_mpris->metadata(); }
    // A stream has no position to show or seek to.
    qlonglong Position() const { return 0; }
    // The shared answer for CanPause and CanSeek.
    bool No() const { return false; }
    bool CanPlay() const { return m_mpris->canPlay(); }
    // Also read for CanGoPrevious: both directions step through the favourites, so one is possible
    // exactly when the other is.
    bool CanGoNext() const { return m_mpris->canGoNext(); }
    bool CanControl() const { return true; }

public slots:
    void Play() { m_mpris->play(); }
    void PlayPause() { m_mpris->playPause(); }
    void Stop() { m_mpris->stop(); }
    // What a stream player cannot do has no effect.
    void Pause() {}
    void Next() { m_mpris->next(); }
    void Previous() { m_mpris->previous(); }
    void Seek(qlonglong Offset) {}
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {}
    void OpenUri(const QString &Uri) {}

signals:
    void Seeked(qlonglong Position);

private:
    Mpris *m_mpris;
};

} // namespace

// The window must not be null here, as its signals and its panel are used unchecked. The signals
// are connected before the bus is tried, so the early returns below leave the internal state
// working.
Mpris::Mpris(Tform_main *window, QObject *parent) : QObject(parent), m_window(window)
{
    // Made before registerObject(), which exports the adaptors; the parent deletes them.
    new MprisRoot(this);
    new MprisPlayer(this);

    // With no delay the timer fires in a later turn of the event loop, and starting it again while
    // it waits adds no second shot. Several changes in one event thus become one refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &Mpris::refresh);

    connect(window, &Tform_main::channelHandedOver, this, [this](const Channel &channel) {
        // Kept after STOP, so that play() can hand the same channel over again. The counter rises
        // on each hand-over, the same channel included, which gives clients a new track id.
        m_last = channel;
        ++m_track;
        scheduleRefresh();
    });
    // Every player event and STOP sets the display state; the refresh runs
    // after the event has been handled, however it ended. The now-playing
    // title is no state: the first one of a stream comes without an event.
    connect(panel(), &TPlayerPanel::displayStateChanged, this, &Mpris::scheduleRefresh);
    if (MediaPlayer *wmp = panel()->WMP()) {
        connect(wmp->playerState(), &PlayerState::titleChanged, this, &Mpris::scheduleRefresh);
        // The refresh runs after the destruction is over, and playing() then asks the panel for
        // its player anew.
        connect(wmp, &QObject::destroyed, this, &Mpris::scheduleRefresh);
    }
    connect(window->dailyListening(), &DailyListening::favouritesChanged, this, &Mpris::scheduleRefresh);

    // The starting point for refresh(); without it the first comparison would be with unset values
    // and could announce things that did not change.
    m_status = playbackStatus();
    m_metadata = metadata();
    m_canPlay = canPlay();
    m_canGoNext = canGoNext();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "zirko: no session bus; media keys and sound applets will not see the player\n");
        return;
    }
    // The object is exported before the name is taken, because clients may query it as soon as the
    // name appears.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        std::fprintf(stderr, "zirko: cannot offer %s on the session bus\n", kObjectPath);
        return;
    }
    // A second player of the same name (another session's copy sharing the
    // bus) takes the name with an instance suffix, as MPRIS provides.
    m_serviceName = QString::fromLatin1(kServiceName);
    m_registered = bus.registerService(m_serviceName);
    if (!m_registered) {
        // With process id 4321 the name tried second ends in ".instance4321".
        m_serviceName += QStringLiteral(".instance%1").arg(::getpid());
        m_registered = bus.registerService(m_serviceName);
    }
    if (!m_registered) {
        std::fprintf(stderr, "zirko: cannot take the name %s on the session bus: %s\n", kServiceName,
                     bus.lastError().message().toLocal8Bit().constData());
        // The destructor does nothing when no name was taken, so the export is undone here.
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

Mpris::~Mpris()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

TPlayerPanel *Mpris::panel() const
{
    return m_window ? m_window->panel_palyer() : nullptr;
}

// Busy covers a stream that is still opening as well as one on air. True also means that the panel
// and its player exist, which metadata(), favouriteOnAir() and stop() rely on when they use them
// unchecked.
bool Mpris::playing() const
{
    TPlayerPanel *p = panel();
    return p && p->WMP() && TPlayerPanel::isBusy(p->displayState());
}

QString Mpris::playbackStatus() const
{
    return playing() ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap Mpris::metadata() const
{
    if (!playing())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
    const QString station = m_window->panel_palyer()->channel().station;
    const QString title = panel()->WMP()->title();
    // Without a stream title the station serves as the title and no artist is given; with the
    // title "Song" the title is "Song" and the artist the station. qMax keeps the id at 1 or above
    // when no hand-over has been counted. The artist is a list because MPRIS defines it so.
    QVariantMap m{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zirko/Track/%1").arg(qMax(m_track, 1))))},
        {QStringLiteral("xesam:title"), title.isEmpty() ? station : title},
        {QStringLiteral("xesam:album"), station},
        {QStringLiteral("xesam:url"), panel()->WMP()->URL()},
    };
    if (!title.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{station});
    return m;
}

void Mpris::scheduleRefresh()
{
    m_refresh.start();
}

// Each value that differs is stored as it is added, so it is announced once. The stored values are
// updated even without a registered name; only the sending is skipped.
void Mpris::refresh()
{
    QVariantMap changed;
    const QString status = playbackStatus();
    if (status != m_status)
        changed.insert(QStringLiteral("PlaybackStatus"), m_status = status);
    const QVariantMap meta = metadata();
    if (meta != m_metadata)
        changed.insert(QStringLiteral("Metadata"), m_metadata = meta);
    if (canPlay() != m_canPlay)
        changed.insert(QStringLiteral("CanPlay"), m_canPlay = canPlay());
    if (canGoNext() != m_canGoNext) {
        // One stored flag stands for both directions, so both properties are announced together.
        m_canGoNext = canGoNext();
        changed.insert(QStringLiteral("CanGoNext"), m_canGoNext);
        changed.insert(QStringLiteral("CanGoPrevious"), m_canGoNext);
    }
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged takes the interface, the changed values and the names of properties sent
    // without a value; the last list is empty because each value is included.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void Mpris::raise()
{
    if (m_window)
        runGuarded([this] { m_window->activateFromOtherCopy(QString()); });
}

void Mpris::quit()
{
    // Queued, so the caller has its answer before the program ends.
    if (m_window)
        QMetaObject::invokeMethod(m_window, &Tform_main::endSession, Qt::QueuedConnection);
}

// True if a channel was handed over in this run or the store has a recent one. play() relies on
// this check when it dereferences mostRecent().
bool Mpris::canPlay() const
{
    return !m_last.stream.isEmpty() || (m_window && m_window->dailyListening()->channelStore()->mostRecent());
}

bool Mpris::canGoNext() const
{
    return m_window && !m_window->dailyListening()->channelStore()->favourites().isEmpty();
}

void Mpris::play()
{
    // Ignored while a stream is opening or on air, so a repeated Play does not restart it.
    if (!m_window || playing() || !canPlay())
        return;
    // As a double click in the channel's directory window hands it over;
    // before the first hand-off of this run, the channel on air last.
    const Channel c =
        m_last.stream.isEmpty() ? *m_window->dailyListening()->channelStore()->mostRecent() : m_last;
    playChannel(c);
}

// The step starts from the stream that is playing, or from an empty one when stopped. If the store
// returns no channel, nothing happens.
void Mpris::next()
{
    if (m_window)
        if (const auto c = m_window->dailyListening()->channelStore()->nextFavourite(favouriteOnAir()))
            playChannel(*c);
}

void Mpris::previous()
{
    if (m_window)
        if (const auto c = m_window->dailyListening()->channelStore()->previousFavourite(favouriteOnAir()))
            playChannel(*c);
}

QString Mpris::favouriteOnAir() const
{
    // The store starts from the first favourite for a stream that is none.
    return playing() ? panel()->channel().stream : QString();
}

// Callers check m_window first. The guard keeps a Failure from travelling up into Qt's D-Bus call
// handling.
void Mpris::playChannel(const Channel &channel)
{
    // As the tray's channel items play: the player panel shows, with its STOP.
    runGuarded([&] { m_window->playChosenChannel(channel); });
}

// A live stream has no pause, so the toggle is between the STOP steps and a new hand-over of the
// channel.
void Mpris::playPause()
{
    if (playing())
        stop();
    else
        play();
}

// Takes the same path as the STOP button, so the sleep timer and a ringing alarm end with it. The
// refresh is asked for explicitly and does not depend on a change of the display state.
void Mpris::stop()
{
    if (!playing())
        return;
    runGuarded([this] { panel()->but_wmp_stopClick(); });
    scheduleRefresh();
}

#include "mpris.moc"
