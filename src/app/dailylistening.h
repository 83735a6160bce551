#pragma once

#include "core/channel.h"
#include "core/channelstore.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class AlarmClock;
class AlarmTone;
class TitleHistory;
class Tform_alarm;
class QAction;
class QMenu;
class SleepTimer;
class TPlayerPanel;

// Daily listening: the main window's tray menu items after its own and a
// separator, and what they keep. "ADD TO FAVOURITES" or "REMOVE FROM
// FAVOURITES" for the channel handed to the player, enabled while a stream is
// opening or on air (the player panel's display state); "FAVOURITES" and
// "RECENT" (one item per channel of the store, "station - channel"; disabled
// when empty; choosing one plays it as the directory hand-off does, the
// window staying hidden); "SLEEP" ("OFF", "15 MIN", "30 MIN", "60 MIN",
// "90 MIN"; one checked); "RECORD" (enabled while on air, checked while a
// recording runs); "TITLES" (the last ten now-playing titles heard, newest
// first, "hh:mm title - station"; disabled when none; choosing one copies
// its title to the clipboard); "ALARM" ("OFF", enabled while an alarm is
// set, and "SET...", which opens the alarm window). The submenus are rebuilt
// before the menu shows and after each change of the store.
//
// The wake-up alarm is kept in the store and armed again at start; while set
// the tray hint's last line shows "ALARM hh:mm". When it rings, its channel
// plays as a tray choice plays it, with the player's own volume rising from
// 0 to its usual level over the rise time (30 s); when the channel is not on
// air within the wait (20 s), the alarm's tone plays (until the channel
// comes on air). STOP ends the ringing, the tone included, and gives the
// player its usual volume back. The system's volume and mute are never
// changed: the alarm window says when they would silence the alarm.
//
// It owns the program's one channel store ("channels.json" in the working
// folder, read when this object is made): every channel that goes on air
// becomes its first recent channel. It also owns the title history
// ("titles.json" beside it): every now-playing title shown on air is kept. The directory windows get it from
// the window set. The sleep timer runs the STOP steps when it fires; every STOP switches it off.
//
// Every handler runs on the user-interface thread, wired with
// connectGuarded(): a Failure (the store's file could not be written) ends it
// and goes to the standard error box.
class DailyListening : public QObject
{
    Q_OBJECT
public:
    // Hands a channel chosen in FAVOURITES or RECENT to the player; called
    // directly inside the item's guarded handler.
    using Play = std::function<void(const Channel &channel)>;

    // Adds the items to trayMenu and follows panel; both must outlive this
    // object.
    DailyListening(QMenu *trayMenu, TPlayerPanel *panel, Play play, QObject *parent = nullptr);
    ~DailyListening() override;

    // The tray menu's items, named as the window's other items are.
    QAction *pop_but_favourite() const { return m_pop_but_favourite; }
    QAction *pop_but_record() const { return m_pop_but_record; }
    QMenu *pop_menu_favourites() const { return m_pop_menu_favourites; }
    QMenu *pop_menu_recent() const { return m_pop_menu_recent; }
    QMenu *pop_menu_sleep() const { return m_pop_menu_sleep; }
    QMenu *pop_menu_titles() const { return m_pop_menu_titles; }
    QMenu *pop_menu_alarm() const { return m_pop_menu_alarm; }
    QAction *pop_but_alarm_off() const { return m_pop_but_alarm_off; }
    QAction *pop_but_alarm_set() const { return m_pop_but_alarm_set; }
    // The SLEEP items, "OFF" first, then SleepTimer::choices() in order.
    const QList<QAction *> &pop_but_sleep() const { return m_pop_but_sleep; }

    ChannelStore *channelStore() const { return m_channelStore.get(); }
    TitleHistory *titleHistory() const { return m_titleHistory.get(); }
    SleepTimer *sleepTimer() const { return m_sleepTimer; }
    // A minute of the sleep timer in milliseconds (60000; tests shorten it).
    // Cancels a running timer.
    void setSleepMinuteLength(int ms);

    // The window SET... opens (made once, with the other windows).
    void setAlarmWindow(Tform_alarm *window);
    AlarmClock *alarmClock() const { return m_alarmClock; }
    AlarmTone *alarmTone() const { return m_alarmTone; }
    bool isRinging() const { return m_ringing; }
    // The volume's rise and the wait for the channel to come on air, in
    // milliseconds (30000 and 20000; tests shorten them).
    void setAlarmTimes(int riseMs, int onAirWaitMs);

public slots:
    // The tray items' handlers.
    void pop_but_favouriteClick();
    void pop_but_sleepClick(int minutes);
    // RECORD: starts recording the channel on air, or ends the recording.
    void pop_but_recordClick();
    void pop_menu_channelClick(const Channel &channel);
    // A TITLES item: its title goes to the clipboard.
    void pop_menu_titlesClick(const QString &title);
    void pop_but_alarm_offClick();
    void pop_but_alarm_setClick();
    // The alarm window's choice: kept, armed and shown in the tray hint.
    void setAlarm(const ChannelStore::Alarm &alarm);
    // The alarm's time has come.
    void ring();
    // Note the channel store's favourites changed elsewhere (a directory
    // window's popup menu, MPRIS).
    void noteFavouritesChanged();

signals:
    // The store's favourites changed (from the tray or a directory window).
    void favouritesChanged();

private:
    void buildItems();
    void makeSleepTimer(int minuteMs);
    void updateItems();
    void updateFavouriteItem();
    void fillChannelMenu(QMenu *menu, const QList<Channel> &channels);
    void fillTitlesMenu();
    void buildAlarmItems();
    void updateAlarm();
    void riseStep();
    void endRinging();
    void showSilence();
    void refreshTrayHint();
    void updateRecordItem();

    QMenu *m_pop_menu_tray;
    TPlayerPanel *m_panel;
    Play m_play;
    std::unique_ptr<ChannelStore> m_channelStore;
    std::unique_ptr<TitleHistory> m_titleHistory;
    SleepTimer *m_sleepTimer = nullptr;
    QAction *m_pop_but_favourite = nullptr;
    QMenu *m_pop_menu_favourites = nullptr;
    QMenu *m_pop_menu_recent = nullptr;
    QMenu *m_pop_menu_sleep = nullptr;
    QAction *m_pop_but_record = nullptr;
    QMenu *m_pop_menu_titles = nullptr;
    QMenu *m_pop_menu_alarm = nullptr;
    QAction *m_pop_but_alarm_off = nullptr;
    QAction *m_pop_but_alarm_set = nullptr;
    QPointer<Tform_alarm> m_form_alarm;
    AlarmClock *m_alarmClock = nullptr;
    AlarmTone *m_alarmTone = nullptr;
    bool m_ringing = false;
    int m_riseMs = 30000;
    int m_onAirWaitMs = 20000;
    QTimer m_rise;
    QTimer m_onAirWait;
    QElapsedTimer m_riseClock;
    QList<QAction *> m_pop_but_sleep;
};
