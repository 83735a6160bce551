#pragma once

#include "core/channel.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class ChannelStore;
class TitleHistory;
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
// its title to the clipboard). The submenus are rebuilt before the menu
// shows and after each change of the store.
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
    // The SLEEP items, "OFF" first, then SleepTimer::choices() in order.
    const QList<QAction *> &pop_but_sleep() const { return m_pop_but_sleep; }

    ChannelStore *channelStore() const { return m_channelStore.get(); }
    TitleHistory *titleHistory() const { return m_titleHistory.get(); }
    SleepTimer *sleepTimer() const { return m_sleepTimer; }
    // A minute of the sleep timer in milliseconds (60000; tests shorten it).
    // Cancels a running timer.
    void setSleepMinuteLength(int ms);

public slots:
    // The tray items' handlers.
    void pop_but_favouriteClick();
    void pop_but_sleepClick(int minutes);
    // RECORD: starts recording the channel on air, or ends the recording.
    void pop_but_recordClick();
    void pop_menu_channelClick(const Channel &channel);
    // A TITLES item: its title goes to the clipboard.
    void pop_menu_titlesClick(const QString &title);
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
    QList<QAction *> m_pop_but_sleep;
};
