#include "player/panel_player.h"

#include "core/settings.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/plaintext.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "player/imstatus.h"
#include "player/playerhost.h"
#include "player/streamrecorder.h"
#include "player/volumebinder.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"
#include "widgets/flatcheckbox.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <algorithm>
#include <optional>

namespace {

FlatButton *makeButton(const QString &caption, QWidget *parent, const QRect &geometry, bool enabled)
{
    auto *b = new FlatButton(caption, parent);
    b->setGeometry(geometry);
    Look::styleFlatButton(b, 19);
    b->setEnabled(enabled);
    return b;
}

ArtLabel *makeArtLabel(const QString &text, QWidget *parent, const QRect &geometry, bool bold)
{
    auto *l = new ArtLabel(text, parent);
    l->setGeometry(geometry);
    l->setFont(Look::font(Look::Face::LucidaConsole, 9, bold));
    l->setTextColor(Qt::black);
    l->setShadowColor(Look::color(Look::kGlowColor));
    l->setOutlineColor(Look::color(Look::kPaleYellow));
    l->setShadowLength(3);
    return l;
}

// The desktop's style with the volume thumb 15 pixels long across the groove.
class TrackBarStyle : public QProxyStyle
{
public:
    TrackBarStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SliderControlThickness)
            return 15;
        if (metric == PM_SliderThickness)
            return std::max(15, QProxyStyle::pixelMetric(metric, option, widget));
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

// What one player event, or STOP, makes of the display. Unset optionals
// leave their control as it is.
struct TPlayerPanel::DisplayLook
{
    enum class Im { Keep, Buffering, OnAir, Default };

    bool exitFirst = false;                            // the exit glyph is enabled before every other step
    bool cover = true;                                 // the logo cover over the picture
    std::optional<bool> waitSign = std::nullopt;       // the wait sign on the cover
    std::optional<bool> netInfo = std::nullopt;        // the ZEZ.ivaz button
    QString status;                                    // the status line
    std::optional<QString> channel = std::nullopt;     // the channel line
    QString trayHint;                                  // the tray icon's hint
    std::optional<QString> stopCaption = std::nullopt; // the tray STOP item's caption
    bool stop = false;                                 // STOP button and tray item
    bool fullScreen = false;                           // FULL SCREEN button and tray item
    Im im = Im::Keep;                                  // what the IM status file is given
    bool exit = false;                                 // exit glyph and the tray's close item
};

TPlayerPanel::TPlayerPanel(PlayerHost *host, QWidget *parent)
    : ColorPanel(Look::color(Look::kCream), parent), m_host(host)
{
    setObjectName(QStringLiteral("panel_palyer"));
    resize(400, 450);

    m_header = new GradientGround(Look::headerGradient(), this);
    m_header->setGeometry(1, 1, 398, 58);

    m_but_net_info = makeButton(QStringLiteral("ZEZ.ivaz"), this, QRect(10, 12, 185, 25), false);
    m_but_net_info->setObjectName(QStringLiteral("but_net_info"));
    m_but_url_www = makeButton(QStringLiteral("WEBSITE"), this, QRect(205, 12, 185, 25), true);
    m_but_url_www->setObjectName(QStringLiteral("but_url_www"));

    m_pod_playera = new ColorPanel(Look::color(Look::kPlayerFrame), this);
    m_pod_playera->setObjectName(QStringLiteral("pod_playera"));
    m_pod_playera->setGeometry(25, 87, 350, 300);

    // The frame's captions start one pixel above it; the row that falls outside is clipped.
    m_txt_channel = makeArtLabel(QStringLiteral("CHANNEL:"), m_pod_playera, QRect(7, -1, 51, 13), true);
    m_txt_channel->setObjectName(QStringLiteral("txt_channel"));
    m_info_channel = makeArtLabel(QStringLiteral("<...>"), m_pod_playera, QRect(58, -1, 43, 13), true);
    m_info_channel->setObjectName(QStringLiteral("info_channel"));

    m_panel_black_wmp = new ColorPanel(Qt::black, m_pod_playera);
    m_panel_black_wmp->setObjectName(QStringLiteral("panel_black_wmp"));
    m_panel_black_wmp->setGeometry(8, 10, 335, 281);

    m_WMP = new MediaPlayer(m_panel_black_wmp);
    m_WMP->setObjectName(QStringLiteral("WMP"));
    m_WMP->setGeometry(0, 0, 335, 281);

    m_check_box_mute = new FlatCheckBox(QStringLiteral("MUTE"), m_panel_black_wmp);
    m_check_box_mute->setObjectName(QStringLiteral("check_box_mute"));
    m_check_box_mute->setGeometry(1, 264, 54, 17);
    m_check_box_mute->setFont(Look::font(Look::Face::LucidaConsole, 15));
    m_check_box_mute->setTextColor(Look::color(Look::kCream));
    m_check_box_mute->setCheckColor(Look::color(Look::kGreen));
    m_check_box_mute->setBorderColor(Look::color(Look::kWindowColor));
    m_check_box_mute->setBackgroundColor(Qt::black);
    m_check_box_mute->setBoxOnRight(true);

    // The cover lies over the player and the MUTE box; while it shows, neither
    // can be reached with the mouse.
    m_panel_hide_wmp = new ColorPanel(Qt::black, m_panel_black_wmp);
    m_panel_hide_wmp->setObjectName(QStringLiteral("panel_hide_wmp"));
    m_panel_hide_wmp->setGeometry(0, 0, 335, 281);
    m_panel_hide_wmp->setAttribute(Qt::WA_NoMousePropagation);

    m_info_status_panel_hide_wmp = new BlinkLabel(m_panel_hide_wmp);
    m_info_status_panel_hide_wmp->setObjectName(QStringLiteral("info_status_panel_hide_wmp"));
    m_info_status_panel_hide_wmp->setText(QStringLiteral("PLEASE WAIT"));
    m_info_status_panel_hide_wmp->setGeometry(75, 128, 176, 27);
    m_info_status_panel_hide_wmp->setFont(Look::font(Look::Face::LucidaConsole, 24, true));
    m_info_status_panel_hide_wmp->setAlignment(Qt::AlignCenter);
    m_info_status_panel_hide_wmp->setTextColors(Look::color(Look::kGreen), Look::color(Look::kPaleYellow));
    m_info_status_panel_hide_wmp->setInterval(300);
    m_info_status_panel_hide_wmp->hide();

    m_info_wmp = makeArtLabel(QStringLiteral("< --- >"), m_pod_playera, QRect(8, 289, 335, 14), false);
    m_info_wmp->setObjectName(QStringLiteral("info_wmp"));
    m_info_wmp->setAlignment(Qt::AlignCenter);

    m_track_volume = new QSlider(Qt::Horizontal, this);
    m_track_volume->setObjectName(QStringLiteral("track_volume"));
    m_track_volume->setGeometry(27, 391, 348, 19);
    m_track_volume->setCursor(Qt::PointingHandCursor);
    // Owned by the panel, which deletes it after the slider made before it.
    auto *trackStyle = new TrackBarStyle;
    trackStyle->setParent(this);
    m_track_volume->setStyle(trackStyle);
    m_track_volume->setTickPosition(QSlider::NoTicks);
    m_track_volume->setTickInterval(1);
    m_track_volume->setSingleStep(1);
    m_track_volume->setPageStep(16);
    m_track_volume->setRange(0, 255);
    // The position stored with the window; the device's volume replaces it as
    // soon as the sound server answers, and it is never written to the device.
    m_track_volume->setValue(50);

    m_but_wmp_stop = makeButton(QStringLiteral("STOP"), this, QRect(25, 414, 165, 25), false);
    m_but_wmp_stop->setObjectName(QStringLiteral("but_wmp_stop"));
    m_but_wmp_fullscreen = makeButton(QStringLiteral("FULL SCREEN"), this, QRect(210, 414, 165, 25), false);
    m_but_wmp_fullscreen->setObjectName(QStringLiteral("but_wmp_fullscreen"));

    // No channel yet: the station is a placeholder, WEBSITE opens the
    // product's site.
    m_channel.station = QStringLiteral("< --- >");
    m_channel.website = Settings::instance().url(Settings::Role::Website, QStringLiteral("/"));

    m_volume = new WaveVolume(this);
    m_volume->setObjectName(QStringLiteral("volume_control"));
    m_volumeBinder = new VolumeBinder(m_track_volume, m_volume, this);

    // Every handler runs guarded: a platform error ends it at its step and goes
    // to the standard error box.
    connectGuarded(m_but_wmp_stop, &QAbstractButton::clicked, this, &TPlayerPanel::but_wmp_stopClick);
    connectGuarded(m_but_wmp_fullscreen, &QAbstractButton::clicked, this,
                   &TPlayerPanel::but_wmp_fullscreenClick);
    connectGuarded(m_but_url_www, &QAbstractButton::clicked, this, &TPlayerPanel::info_url_www2Click);
    connectGuarded(m_but_net_info, &QAbstractButton::clicked, this, &TPlayerPanel::but_net_infoClick);
    connectGuarded(m_check_box_mute, &QAbstractButton::clicked, this, &TPlayerPanel::FlatCheckBox1Click);

    PlayerState *events = m_WMP->playerState();
    connectGuarded(events, &PlayerState::OnOpenStateChange, this, &TPlayerPanel::WMPOpenStateChange);
    connectGuarded(events, &PlayerState::OnBuffering, this, &TPlayerPanel::WMPBuffering);
    connectGuarded(events, &PlayerState::OnMediaChange, this, &TPlayerPanel::WMPMediaChange);
    connectGuarded(events, &PlayerState::OnPlayerReconnect, this, &TPlayerPanel::WMPPlayerReconnect);
    connectGuarded(events, &PlayerState::OnDisconnect, this, &TPlayerPanel::WMPDisconnect);
    connectGuarded(events, &PlayerState::OnError, this, &TPlayerPanel::WMPError);
    connectGuarded(events, &PlayerState::OnMediaError, this, &TPlayerPanel::WMPMediaError);
    connectGuarded(events, &PlayerState::titleChanged, this, &TPlayerPanel::WMPTitleChange);

    m_recorder = new StreamRecorder(m_WMP, this);
    connect(m_recorder, &StreamRecorder::changed, this, [this] {
        if (trayHintStatusLine() != m_trayHintLine)
            setTrayHint(m_trayHint);
    });
}

TPlayerPanel::~TPlayerPanel()
{
    // The player goes first, so no event of it reaches a half-destroyed panel;
    // the host may be going too, so the recording's end is not shown.
    disconnect(m_recorder, nullptr, this, nullptr);
    releasePlayer();
}

MediaPlayer *TPlayerPanel::WMP() const
{
    return m_WMP.data();
}

void TPlayerPanel::releasePlayer()
{
    if (!m_WMP)
        return;
    disconnect(m_WMP->playerState(), nullptr, this, nullptr);
    disconnect(m_WMP, nullptr, this, nullptr);
    m_recorder->stop();
    delete m_WMP.data();
}

void TPlayerPanel::PlayChannel(const Channel &channel)
{
    // A copy: the channel may be this panel's own, changed step by step below.
    const Channel c = channel;
    m_host->navigateInfoPage(c.infoPage);
    m_channel.infoPage = c.infoPage;
    m_recorder->stop();
    if (m_WMP)
        m_WMP->setURL(c.stream);
    m_channel.stream = c.stream;
    m_info_channel->setText(c.name);
    m_channel.name = c.name;
    m_channel.station = c.station;
    m_channel.website = c.website;
    m_channel.kind = c.kind;
}

QString TPlayerPanel::trayStatusLine(int sleepMinutesLeft, bool recording, const QTime &alarm)
{
    QStringList parts;
    if (sleepMinutesLeft > 0)
        parts << QStringLiteral("SLEEP %1 MIN").arg(sleepMinutesLeft);
    if (recording)
        parts << QStringLiteral("REC");
    if (alarm.isValid())
        parts << QStringLiteral("ALARM ") + alarm.toString(QStringLiteral("hh:mm"));
    return parts.join(QLatin1Char(' '));
}

QString TPlayerPanel::trayHintStatusLine() const
{
    return trayStatusLine(m_sleepMinutesLeft, m_recorder && m_recorder->isRecording(), m_alarmTime);
}

void TPlayerPanel::setSleepMinutesLeft(int minutes)
{
    m_sleepMinutesLeft = minutes;
    if (trayHintStatusLine() != m_trayHintLine)
        setTrayHint(m_trayHint);
}

void TPlayerPanel::setAlarmTime(const QTime &time)
{
    m_alarmTime = time;
    if (trayHintStatusLine() != m_trayHintLine)
        setTrayHint(m_trayHint);
}

void TPlayerPanel::offerStop()
{
    m_but_wmp_stop->setEnabled(true);
    m_host->enableControl(PlayerHost::Control::TrayStop, true);
}

void TPlayerPanel::setTrayHint(const QString &hint)
{
    m_trayHint = hint;
    m_trayHintLine = trayHintStatusLine();
    m_host->setTrayHint(m_trayHintLine.isEmpty() ? hint : hint + QLatin1Char('\n') + m_trayHintLine);
}

QString TPlayerPanel::station() const
{
    return m_channel.station;
}

QString TPlayerPanel::nowPlaying() const
{
    return m_WMP ? m_WMP->title() : QString();
}

TPlayerPanel::DisplayLook TPlayerPanel::lookFor(DisplayState state) const
{
    using Im = DisplayLook::Im;
    const QString onAir = QStringLiteral("ON-AIR: ") + station();
    switch (state) {
    case DisplayState::Idle:
        break;
    case DisplayState::Connecting:
        // Which state was reached is not looked at: opening and opened look
        // alike. The IM status file keeps its text; it changes with the next
        // event that says something about the stream.
        return {.waitSign = true,
                .netInfo = false,
                .status = QStringLiteral("Connection"),
                .trayHint = QStringLiteral("ZIRKO! Connection"),
                .stop = true,
                .im = Im::Keep};
    case DisplayState::Buffering:
        // The start and the end of buffering look the same; the next event
        // of another kind ends the look.
        return {.waitSign = true,
                .netInfo = false,
                .status = QStringLiteral("Buffering"),
                .trayHint = QStringLiteral("ZIRKO! Buffering"),
                .stop = true,
                .im = Im::Buffering};
    case DisplayState::OnAir:
        return {.cover = false,
                .netInfo = true,
                .status = onAir,
                .trayHint = onAir,
                .stopCaption = QStringLiteral("STOP: ") + station(),
                .stop = true,
                .fullScreen = true,
                .im = Im::OnAir};
    case DisplayState::Reconnecting:
        return {.waitSign = true,
                .netInfo = false,
                .status = QStringLiteral("Reconnect"),
                .trayHint = QStringLiteral("ZIRKO! Reconnect"),
                .stop = true,
                .im = Im::Default};
    case DisplayState::Disconnected:
        return {.waitSign = false,
                .status = QStringLiteral("Disconnect"),
                .trayHint = QStringLiteral("ZIRKO! Disconnect"),
                .im = Im::Default,
                .exit = true};
    case DisplayState::Error:
        return {.waitSign = false,
                .netInfo = false,
                .status = QStringLiteral("Error"),
                .trayHint = QStringLiteral("ZIRKO! Error"),
                .im = Im::Default,
                .exit = true};
    case DisplayState::MediaError:
        return {.waitSign = false,
                .netInfo = false,
                .status = QStringLiteral("Media Error"),
                .trayHint = QStringLiteral("ZIRKO! Media Error"),
                .im = Im::Default,
                .exit = true};
    case DisplayState::Stopped:
        // The exit glyph first, so that a step that fails cannot keep the
        // program from being closed; the ZEZ.ivaz button and the holders
        // keep the last channel.
        return {.exitFirst = true,
                .waitSign = false,
                .status = QStringLiteral("<...>"),
                .channel = QString(),
                .trayHint = QStringLiteral("ZIRKO!"),
                .stopCaption = QStringLiteral("STOP"),
                .im = Im::Default,
                .exit = true};
    }
    // The start look is the controls' own; nothing sets it again.
    return {};
}

void TPlayerPanel::setLook(DisplayState state)
{
    m_displayState = state;
    emit displayStateChanged(state);
    const DisplayLook look = lookFor(state);
    if (look.exitFirst)
        m_host->enableControl(PlayerHost::Control::ExitGlyph, look.exit);
    if (look.cover)
        m_recorder->setOnAir(false);
    m_panel_hide_wmp->setVisible(look.cover);
    if (look.waitSign)
        m_info_status_panel_hide_wmp->setVisible(*look.waitSign);
    if (look.netInfo)
        m_but_net_info->setEnabled(*look.netInfo);
    m_info_wmp->setText(look.status);
    if (look.channel)
        m_info_channel->setText(*look.channel);
    setTrayHint(look.trayHint);
    showNowPlaying(!look.cover);
    if (look.stopCaption)
        m_host->setTrayStopCaption(*look.stopCaption);
    m_but_wmp_stop->setEnabled(look.stop);
    m_but_wmp_fullscreen->setEnabled(look.fullScreen);
    m_host->enableControl(PlayerHost::Control::TrayStop, look.stop);
    m_host->enableControl(PlayerHost::Control::TrayFullScreen, look.fullScreen);
    switch (look.im) {
    case DisplayLook::Im::Keep:
        break;
    case DisplayLook::Im::Buffering:
        m_host->WriteIMStatus(QStringLiteral("ZIRKO! Buffering"));
        break;
    case DisplayLook::Im::OnAir:
        m_host->WriteIMStatus(QStringLiteral("ON-AIR: ") + station());
        break;
    case DisplayLook::Im::Default:
        m_host->WriteIMStatus(IMStatusDefaultText());
        break;
    }
    if (!look.exitFirst)
        m_host->enableControl(PlayerHost::Control::ExitGlyph, look.exit);
    m_host->enableControl(PlayerHost::Control::TrayClose, look.exit);
}

// The now-playing title is an addition to the fixed texts: the tray hint's
// first line and the status line stay as the handlers set them.
void TPlayerPanel::showNowPlaying(bool onAir)
{
    const QString title = onAir ? nowPlaying() : QString();
    if (m_WMP)
        m_WMP->setToolTip(PlainText::toolTip(title));
    if (!title.isEmpty()) {
        setTrayHint(QStringLiteral("ON-AIR: ") + station() + QLatin1Char('\n') + title);
        emit nowPlayingShown(title);
    }
}

void TPlayerPanel::WMPOpenStateChange()
{
    setLook(DisplayState::Connecting);
}

void TPlayerPanel::WMPBuffering()
{
    setLook(DisplayState::Buffering);
}

void TPlayerPanel::WMPMediaChange()
{
    // First: a display step that fails must not keep RECORD from the stream.
    m_recorder->setOnAir(true, station());
    // The channel is on air whatever becomes of the display's steps below.
    emit wentOnAir(m_channel);
    setLook(DisplayState::OnAir);
}

void TPlayerPanel::WMPPlayerReconnect()
{
    setLook(DisplayState::Reconnecting);
}

void TPlayerPanel::WMPDisconnect()
{
    m_recorder->stop();
    setLook(DisplayState::Disconnected);
}

void TPlayerPanel::WMPError()
{
    m_recorder->stop();
    setLook(DisplayState::Error);
}

void TPlayerPanel::WMPMediaError()
{
    m_recorder->stop();
    setLook(DisplayState::MediaError);
}

void TPlayerPanel::WMPTitleChange()
{
    // Only while on air (picture uncovered); otherwise the next media change
    // brings the title along. A title that goes away is left to the next
    // event: a new channel clears the title before its stream's first event,
    // and the hint and tool tip keep the previous station's until then (a
    // stream that drops its title while playing follows it with a media change).
    if (m_displayState == DisplayState::OnAir && !nowPlaying().isEmpty()) {
        setTrayHint(QStringLiteral("ON-AIR: ") + station());
        showNowPlaying(true);
    }
}

void TPlayerPanel::but_wmp_stopClick()
{
    m_recorder->stop();
    m_recorder->setOnAir(false);
    emit stopping();
    if (m_WMP)
        m_WMP->stop();
    setLook(DisplayState::Stopped);
}

void TPlayerPanel::but_wmp_fullscreenClick()
{
    if (m_WMP)
        m_WMP->setFullScreen(true);
}

void TPlayerPanel::info_url_www2Click()
{
    // Only web sites are opened; whether the browser came up is not looked at.
    Shell::openWebSite(m_channel.website);
}

void TPlayerPanel::but_net_infoClick()
{
    m_host->showNetInfoPanel();
}

void TPlayerPanel::FlatCheckBox1Click()
{
    // On failure the box keeps the state the user gave it; the mute stays as it was.
    MasterMute::SetMasterMuteValue(m_check_box_mute->isChecked());
}
