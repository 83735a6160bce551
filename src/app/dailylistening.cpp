/*
 * Adds the daily-listening entries to the tray menu and keeps them in step with the player panel,
 * the channel store, the title history, the sleep timer and the alarm clock. Signals of the panel
 * and of those helpers come in and refresh the items; clicks go out to handlers that change the
 * store or the player and then refresh the items from the resulting state. Handlers that write the
 * store update the menu first and throw their Failure last, so a failed write leaves no stale
 * item. The alarm spans several methods joined by m_ringing: ring() sets it, and endRinging(),
 * reached from STOP or the OFF item, clears it.
 */
#include "app/dailylistening.h"

#include "app/win_alarm.h"
#include "core/alarmclock.h"
#include "core/channelstore.h"
#include "core/sleeptimer.h"
#include "core/titlehistory.h"
#include "mpv/mediaplayer.h"
#include "platform/alarmtone.h"
#include "platform/failure.h"
#include "platform/sound.h"
#include "player/panel_player.h"
#include "player/streamrecorder.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScopeGuard>

#include <utility>

namespace {

// "station - channel" as a menu shows it literally: a menu reads "&" as a
// mnemonic and a tab as the start of a shortcut.
QString channelCaption(const Channel &c)
{
    // Blank parts are dropped, so no stray separator appears; with both blank the stream address
    // stands in. Station "A&B", name "Jazz" gives "A&&B - Jazz", which the menu draws as "A&B -
    // Jazz".
    QStringList parts;
    for (const QString &text : {c.station, c.name}) {
        if (!text.trimmed().isEmpty())
            parts << text.simplified();
    }
    QString caption = parts.isEmpty() ? c.stream : parts.join(QStringLiteral(" - "));
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// The store and the title history must exist before buildItems() runs, which arms the stored alarm
// and fills the submenus from them.
DailyListening::DailyListening(QMenu *trayMenu, TPlayerPanel *panel, Play play, QObject *parent)
    : QObject(parent), m_pop_menu_tray(trayMenu), m_panel(panel), m_play(std::move(play)),
      m_channelStore(std::make_unique<ChannelStore>()), m_titleHistory(std::make_unique<TitleHistory>())
{
    buildItems();
}

// Defined here because the header only forward-declares TitleHistory, and its unique_ptr needs the
// complete type to delete it.
DailyListening::~DailyListening() = default;

// The order matters: updateItems() at the end touches the submenus, so each must have been made by
// then, and the alarm items must follow the store. The order of the calls is also the order of the
// entries in the tray menu.
void DailyListening::buildItems()
{
    // After the menu's own items, behind a separator.
    m_pop_menu_tray->addSeparator();
    m_pop_but_favourite = m_pop_menu_tray->addAction(ChannelStore::favouriteCaption(false));
    m_pop_but_favourite->setObjectName(QStringLiteral("pop_but_favourite"));
    m_pop_but_favourite->setEnabled(false);
    connectGuarded(m_pop_but_favourite, &QAction::triggered, this, &DailyListening::pop_but_favouriteClick);

    // The tray menu becomes the parent and so owns the submenu. The menu and its action in the
    // tray carry the same object name, so either can be found by it.
    auto addSubmenu = [this](const char *name, const char *caption) {
        auto *menu = new QMenu(QString::fromLatin1(caption), m_pop_menu_tray);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_pop_menu_tray->addMenu(menu);
        return menu;
    };
    m_pop_menu_favourites = addSubmenu("pop_menu_favourites", "FAVOURITES");
    m_pop_menu_recent = addSubmenu("pop_menu_recent", "RECENT");
    m_pop_menu_sleep = addSubmenu("pop_menu_sleep", "SLEEP");

    auto *sleepGroup = new QActionGroup(m_pop_menu_sleep);
    sleepGroup->setExclusive(true);
    // 0 stands for OFF and goes first, which is why front() is the OFF item elsewhere. 0 gives
    // "OFF" and pop_but_sleep_0, 15 gives "15 MIN" and pop_but_sleep_15.
    QList<int> lengths{0};
    lengths += SleepTimer::choices();
    for (int minutes : lengths) {
        QAction *a = m_pop_menu_sleep->addAction(minutes ? QStringLiteral("%1 MIN").arg(minutes)
                                                         : QStringLiteral("OFF"));
        a->setObjectName(QStringLiteral("pop_but_sleep_%1").arg(minutes));
        a->setCheckable(true);
        a->setData(minutes);
        sleepGroup->addAction(a);
        connectGuarded(a, &QAction::triggered, this, [this, minutes] { pop_but_sleepClick(minutes); });
        m_pop_but_sleep << a;
    }
    // setChecked() does not emit triggered, so marking OFF here starts or cancels nothing.
    m_pop_but_sleep.front()->setChecked(true);
    makeSleepTimer(60000);

    // RECORD: enabled while on air, checked while a recording runs; both
    // follow the recorder, which also ends recordings by itself.
    m_pop_but_record = m_pop_menu_tray->addAction(QStringLiteral("RECORD"));
    m_pop_but_record->setObjectName(QStringLiteral("pop_but_record"));
    m_pop_but_record->setCheckable(true);
    m_pop_but_record->setEnabled(false);
    connectGuarded(m_pop_but_record, &QAction::triggered, this, &DailyListening::pop_but_recordClick);
    connect(m_panel->recorder(), &StreamRecorder::changed, this, &DailyListening::updateRecordItem);

    m_pop_menu_titles = addSubmenu("pop_menu_titles", "TITLES");
    // A title that cannot be written is kept for this run and written with
    // the next one; the player's event goes on.
    connect(m_panel, &TPlayerPanel::nowPlayingShown, this,
            [this](const QString &title) { m_titleHistory->noteTitle(m_panel->channel().station, title); });

    buildAlarmItems();

    // Noting a title rebuilds no menu, so this is what brings titles heard since the last rebuild
    // into TITLES.
    connect(m_pop_menu_tray, &QMenu::aboutToShow, this, &DailyListening::updateItems);
    // Writing the store never fails the player's event: a failed write keeps
    // the list in memory, and the next channel on air writes it again.
    connect(m_panel, &TPlayerPanel::wentOnAir, this, [this](const Channel &channel) {
        m_channelStore->noteOnAir(channel);
        updateItems();
    });
    // A change of state alters no list, so only the favourites item is refreshed here.
    connect(m_panel, &TPlayerPanel::displayStateChanged, this, &DailyListening::updateFavouriteItem);
    // Every STOP (button, tray, media keys, an ending) switches the timer off.
    connect(m_panel, &TPlayerPanel::stopping, this, [this] { m_sleepTimer->cancel(); });
    updateItems();
}

void DailyListening::updateRecordItem()
{
    const StreamRecorder *recorder = m_panel->recorder();
    m_pop_but_record->setEnabled(recorder->canRecord());
    m_pop_but_record->setChecked(recorder->isRecording());
}

// Qt flips the mark of a checkable action before triggered arrives, so the mark may be wrong when
// a start or stop does not succeed. The scope guard sets it from the recorder on every way out, an
// exception included.
void DailyListening::pop_but_recordClick()
{
    StreamRecorder *recorder = m_panel->recorder();
    // The item shows the recorder's state, whatever the click asked for.
    const QScopeGuard show([this] { updateRecordItem(); });
    if (recorder->isRecording())
        recorder->stop();
    else
        recorder->start(m_panel->channel().station);
}

// Used for the first timer and to replace it. cancel() comes before the delete, while the old
// connections still stand, so what it reports still reaches the items. The old timer is deleted at
// once, so this must not be called from one of that timer's own signals.
void DailyListening::makeSleepTimer(int minuteMs)
{
    if (m_sleepTimer) {
        m_sleepTimer->cancel();
        delete m_sleepTimer;
    }
    m_sleepTimer = new SleepTimer(minuteMs, this);
    // At 0 the exclusive group clears the length that was checked when OFF is marked, so a timer
    // that ran out or was cancelled leaves no length checked.
    connect(m_sleepTimer, &SleepTimer::minutesLeftChanged, this, [this](int left) {
        if (left == 0)
            m_pop_but_sleep.front()->setChecked(true);
        refreshTrayHint();
    });
    connectGuarded(m_sleepTimer, &SleepTimer::fired, m_panel, &TPlayerPanel::but_wmp_stopClick);
}

void DailyListening::setSleepMinuteLength(int ms)
{
    makeSleepTimer(ms);
}

// While nothing plays the caption is the "add" one and the item is disabled, even if the last
// channel is a favourite, since the store is asked only when playing is true.
void DailyListening::updateFavouriteItem()
{
    if (!m_pop_but_favourite)
        return;
    // The channel handed to the player counts while a stream is opening or on air.
    const bool playing = TPlayerPanel::isBusy(m_panel->displayState());
    const QString stream = m_panel->channel().stream;
    m_pop_but_favourite->setText(
        ChannelStore::favouriteCaption(playing && m_channelStore->isFavourite(stream)));
    m_pop_but_favourite->setEnabled(playing && !stream.isEmpty());
}

void DailyListening::updateItems()
{
    updateFavouriteItem();
    fillChannelMenu(m_pop_menu_favourites, m_channelStore->favourites());
    fillChannelMenu(m_pop_menu_recent, m_channelStore->recent());
    fillTitlesMenu();
}

// Shows at most the first ten entries: 3 entries give 3 items, 25 give 10.
void DailyListening::fillTitlesMenu()
{
    m_pop_menu_titles->clear();
    const QList<TitleHistory::Entry> &titles = m_titleHistory->entries();
    for (qsizetype i = 0; i < titles.size() && i < 10; ++i) {
        // As the channel items: "&" and tabs shown literally.
        QString caption = TitleHistory::menuText(titles[i]).simplified();
        QAction *a = m_pop_menu_titles->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The item keeps its own copy of the plain title, so the clipboard gets a single "&"
        // rather than the doubled one of the caption, and later changes of the history do not
        // matter.
        const QString title = titles[i].title;
        connectGuarded(a, &QAction::triggered, this, [this, title] { pop_menu_titlesClick(title); });
    }
    m_pop_menu_titles->menuAction()->setEnabled(!titles.isEmpty());
}

void DailyListening::pop_menu_titlesClick(const QString &title)
{
    QGuiApplication::clipboard()->setText(title);
}

// clear() deletes the old actions together with their connections. Each new item captures its
// channel by value, so a click plays what the item showed even if the store's list has changed
// since.
void DailyListening::fillChannelMenu(QMenu *menu, const QList<Channel> &channels)
{
    menu->clear();
    for (const Channel &channel : channels) {
        QAction *a = menu->addAction(channelCaption(channel));
        connectGuarded(a, &QAction::triggered, this, [this, channel] { pop_menu_channelClick(channel); });
    }
    menu->menuAction()->setEnabled(!channels.isEmpty());
}

void DailyListening::refreshTrayHint()
{
    // The player display keeps the line through its own events.
    m_panel->setSleepMinutesLeft(m_sleepTimer ? m_sleepTimer->minutesLeft() : 0);
}

// The channel is copied before the toggle, and the items and listeners are told whether or not the
// write succeeded. Only then does a failed write throw, as the code after a throw would not run.
void DailyListening::pop_but_favouriteClick()
{
    const Channel channel = m_panel->channel();
    if (channel.stream.isEmpty())
        return;
    const bool written = m_channelStore->toggleFavourite(channel);
    noteFavouritesChanged();
    if (!written)
        throw Failure(m_channelStore->errorString());
}

// The marks follow what the timer reports, not the argument: after start(30) the 30 MIN item is
// checked only if minutes() gives 30.
void DailyListening::pop_but_sleepClick(int minutes)
{
    m_sleepTimer->start(minutes);
    for (QAction *a : std::as_const(m_pop_but_sleep))
        a->setChecked(a->data().toInt() == m_sleepTimer->minutes());
}

void DailyListening::pop_menu_channelClick(const Channel &channel)
{
    m_play(channel);
}

// Serves changes made here and elsewhere alike, so listeners of favouritesChanged hear of both;
// the own items are up to date before they do.
void DailyListening::noteFavouritesChanged()
{
    updateItems();
    emit favouritesChanged();
}

// The clock, the tone and the timers are wired before a stored alarm is armed, so that nothing the
// clock reports is missed. updateAlarm() needs the clock and comes last.
void DailyListening::buildAlarmItems()
{
    m_pop_menu_alarm = new QMenu(QStringLiteral("ALARM"), m_pop_menu_tray);
    m_pop_menu_alarm->setObjectName(QStringLiteral("pop_menu_alarm"));
    m_pop_menu_alarm->menuAction()->setObjectName(QStringLiteral("pop_menu_alarm"));
    m_pop_menu_tray->addMenu(m_pop_menu_alarm);
    m_pop_but_alarm_off = m_pop_menu_alarm->addAction(QStringLiteral("OFF"));
    m_pop_but_alarm_off->setObjectName(QStringLiteral("pop_but_alarm_off"));
    connectGuarded(m_pop_but_alarm_off, &QAction::triggered, this, &DailyListening::pop_but_alarm_offClick);
    m_pop_but_alarm_set = m_pop_menu_alarm->addAction(QStringLiteral("SET..."));
    m_pop_but_alarm_set->setObjectName(QStringLiteral("pop_but_alarm_set"));
    connectGuarded(m_pop_but_alarm_set, &QAction::triggered, this, &DailyListening::pop_but_alarm_setClick);

    m_alarmClock = new AlarmClock(this);
    connectGuarded(m_alarmClock, &AlarmClock::rang, this, &DailyListening::ring);
    m_alarmTone = new AlarmTone(this);
    // The interval sets only how fine the steps are, about 120 over 30000 ms; riseStep() takes the
    // volume from the elapsed time, so late ticks do not stretch the rise.
    m_rise.setInterval(250);
    connect(&m_rise, &QTimer::timeout, this, &DailyListening::riseStep);
    m_onAirWait.setSingleShot(true);
    connect(&m_onAirWait, &QTimer::timeout, this, [this] {
        // Any state but OnAir counts as failure to arrive, a stream that is still opening
        // included.
        if (m_ringing && m_panel->displayState() != TPlayerPanel::DisplayState::OnAir) {
            m_alarmTone->start();
            // A stream that failed leaves STOP off; the tone needs it.
            m_panel->offerStop();
        }
    });
    // The channel came after all: its sound wakes, the tone stops.
    connect(m_panel, &TPlayerPanel::wentOnAir, this, [this] { m_alarmTone->stop(); });
    connect(m_panel, &TPlayerPanel::stopping, this, &DailyListening::endRinging);
    if (WaveVolume *volume = m_panel->volume_control()) {
        connect(volume, &WaveVolume::volumeChanged, this, &DailyListening::showSilence);
        connect(volume, &WaveVolume::mutedChanged, this, &DailyListening::showSilence);
    }
    if (const auto &alarm = m_channelStore->alarm())
        m_alarmClock->arm(alarm->time);
    updateAlarm();
}

// Call it once per window, as each call adds another connection to alarmSet. The pointer is a
// QPointer and turns null when the window is destroyed, which the users of it check.
void DailyListening::setAlarmWindow(Tform_alarm *window)
{
    m_form_alarm = window;
    connectGuarded(window, &Tform_alarm::alarmSet, this, &DailyListening::setAlarm);
}

void DailyListening::setAlarmTimes(int riseMs, int onAirWaitMs)
{
    // riseStep() divides by this value, so it is kept at 1 or more.
    m_riseMs = std::max(1, riseMs);
    m_onAirWaitMs = onAirWaitMs;
}

// An invalid QTime tells the panel that no alarm is set. OFF stays enabled while ringing even if
// the clock is no longer armed, so the ringing can be ended from there.
void DailyListening::updateAlarm()
{
    m_pop_but_alarm_off->setEnabled(m_alarmClock->isArmed() || m_ringing);
    m_panel->setAlarmTime(m_alarmClock->isArmed() ? m_alarmClock->time() : QTime());
}

// Mute takes precedence over zero volume, and zero means both sides: left 0 with right 40 gives
// None. Without an available volume control nothing is claimed either.
void DailyListening::showSilence()
{
    if (!m_form_alarm)
        return;
    const WaveVolume *volume = m_panel->volume_control();
    Tform_alarm::Silence silence = Tform_alarm::Silence::None;
    if (volume && volume->isAvailable() && volume->isMuted())
        silence = Tform_alarm::Silence::Muted;
    else if (volume && volume->isAvailable() && volume->left() == 0 && volume->right() == 0)
        silence = Tform_alarm::Silence::ZeroVolume;
    m_form_alarm->setSilence(silence);
}

void DailyListening::pop_but_alarm_setClick()
{
    if (!m_form_alarm)
        return;
    // The window is filled before exec(), which returns only when it closes; the choice arrives
    // through alarmSet, and volume changes meanwhile reach showSilence().
    m_form_alarm->setChannels(m_channelStore->favourites(), m_channelStore->recent());
    m_form_alarm->showAlarm(m_channelStore->alarm());
    showSilence();
    m_form_alarm->exec();
}

// Ends a ringing and forgets the alarm, but does not stop the stream: a channel already playing
// goes on at the usual volume. The second updateAlarm() is needed because endRinging() runs while
// the clock may still be armed.
void DailyListening::pop_but_alarm_offClick()
{
    endRinging();
    m_alarmClock->disarm();
    const bool written = m_channelStore->setAlarm(std::nullopt);
    updateAlarm();
    if (!written)
        throw Failure(m_channelStore->errorString());
}

void DailyListening::setAlarm(const ChannelStore::Alarm &alarm)
{
    // Armed before the write, so a store that cannot be written does not keep the clock from
    // running.
    m_alarmClock->arm(alarm.time);
    const bool written = m_channelStore->setAlarm(alarm);
    updateAlarm();
    if (!written)
        throw Failure(m_channelStore->errorString());
}

void DailyListening::ring()
{
    const auto alarm = m_channelStore->alarm();
    if (!alarm)
        return;
    // As a tray choice plays it; a channel on air before it goes through the
    // STOP steps first, which end no ringing yet.
    m_play(alarm->channel);
    // Set only after m_play(), because the STOP steps of a replaced channel emit stopping, and
    // endRinging() would otherwise end this alarm at once.
    m_ringing = true;
    updateAlarm();
    // Quiet first: the volume rises from nothing once the stream plays.
    if (MediaPlayer *wmp = m_panel->WMP())
        wmp->setVolume(0);
    m_riseClock.start();
    m_rise.start();
    m_onAirWait.start(m_onAirWaitMs);
}

// The share of the rise time that has passed gives the volume, rounded down and capped: with 30000
// ms, 7500 ms give a quarter of kVolume, and from 30000 ms on it is full and the timer stops. The
// elapsed time is 64-bit, so the product is too.
void DailyListening::riseStep()
{
    const qint64 elapsed = m_riseClock.elapsed();
    const int volume = int(std::min<qint64>(MediaPlayer::kVolume, MediaPlayer::kVolume * elapsed / m_riseMs));
    if (MediaPlayer *wmp = m_panel->WMP())
        wmp->setVolume(volume);
    if (volume >= MediaPlayer::kVolume)
        m_rise.stop();
}

// Runs on every STOP, hence the early return, which leaves the volume alone when no alarm rings.
// Coming on air silences the tone but does not end the ringing; only this does. Without restoring
// the volume, a STOP halfway through the rise would leave the next channel at half volume.
void DailyListening::endRinging()
{
    if (!m_ringing)
        return;
    m_ringing = false;
    m_rise.stop();
    m_onAirWait.stop();
    m_alarmTone->stop();
    if (MediaPlayer *wmp = m_panel->WMP())
        wmp->setVolume(MediaPlayer::kVolume);
    updateAlarm();
}
