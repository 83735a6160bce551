#pragma once

// Records a player's events by name, with the time each arrived: the signals
// of the state machine (PlayerState), which are also the media player's
// (MediaPlayer::playerState()), so one recorder serves the tests of both. The names are the ones
// deliverPlayerEvent() (support/testhost.h) takes:
//   "opening", "open", "buffering start", "buffering end", "media change",
//   "reconnect", "disconnect", "error", "media error".
// With Detail::Values the disconnect's result follows its name when it is
// not 0 ("disconnect -13") and a new title is an event too ("title <text>");
// otherwise titles go to `titles` only. Header only, Qt Core and Test: the
// player type's header is the test's own.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>

template <class Player> class PlayerEvents
{
public:
    enum class Detail { Names, Values };

    explicit PlayerEvents(Player *player, Detail detail = Detail::Names)
    {
        clock.start();
        const bool values = detail == Detail::Values;
        QObject::connect(player, &Player::OnOpenStateChange, [this](int state) {
            add(state == Player::MediaOpening ? QStringLiteral("opening") : QStringLiteral("open"));
        });
        QObject::connect(player, &Player::OnBuffering, [this](bool start) {
            add(start ? QStringLiteral("buffering start") : QStringLiteral("buffering end"));
        });
        QObject::connect(player, &Player::OnMediaChange, [this] { add(QStringLiteral("media change")); });
        QObject::connect(player, &Player::OnPlayerReconnect, [this] { add(QStringLiteral("reconnect")); });
        QObject::connect(player, &Player::OnDisconnect, [this, values](int result) {
            add(values && result ? QStringLiteral("disconnect %1").arg(result)
                                 : QStringLiteral("disconnect"));
        });
        QObject::connect(player, &Player::OnError, [this] { add(QStringLiteral("error")); });
        QObject::connect(player, &Player::OnMediaError, [this] { add(QStringLiteral("media error")); });
        QObject::connect(player, &Player::titleChanged, [this, values](const QString &title) {
            titles << title;
            if (values)
                add(QStringLiteral("title ") + title);
        });
    }

    void add(const QString &event)
    {
        events << event;
        times << clock.elapsed();
    }
    bool waitForCount(int n, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return events.size() >= n; }, ms);
    }
    bool waitFor(const QString &event, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, ms);
    }

    QStringList events;
    QList<qint64> times; // milliseconds since the recorder was made, one per event
    QStringList titles;
    QElapsedTimer clock;
};
