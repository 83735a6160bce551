// The wake-up alarm with the whole program, with its times shortened: the
// channel plays as a tray choice plays it and its volume rises; a refused
// stream falls back to the tone, whose samples reach the sound server's sink;
// STOP ends both; a restart keeps the alarm; the alarm window sets it and
// says when the muted speakers would silence it.

#include "app/dailylistening.h"
#include "app/win_alarm.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "core/alarmclock.h"
#include "core/channelstore.h"
#include "mpv/mediaplayer.h"
#include "platform/alarmtone.h"
#include "platform/sound.h"
#include "platform/trayicon.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/soundserver.h"
#include "support/testmain.h"
#include "support/workfolder.h"
#include "widgets/artlabel.h"
#include "widgets/flatbutton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <cmath>
#include <memory>

// Each test starts the program itself, in a working folder of its own and with the test sink
// unmuted. The servers are started once and shared, and the failure list is emptied before each
// test and checked after it.
class TestAlarm : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;

    // In the tray, with the alarm's rise and wait shortened.
    std::unique_ptr<ZirkoWindows> startInTray()
    {
        // May be null when the start fails. The callers check that themselves, because a QVERIFY
        // in here could only leave this helper and not the test.
        auto windows = ProgramFixture::startInTray();
        if (windows)
            windows->form_main->dailyListening()->setAlarmTimes(3000, 2000);
        return windows;
    }

    // Built anew on each call. The tests compare channels by value, so a second call stands for
    // the channel that was set earlier.
    Channel live()
    {
        return Channel{m_servers.media()->url("/radio/live.mp3"),
                       QString(),
                       "Bus",
                       QString(),
                       "Bus FM",
                       ChannelKind::Radio};
    }

private slots:
    void initTestCase()
    {
        TCoolTrayIcon::overrideAvailable(1);
        QVERIFY(m_servers.start());
        m_failures.install();
    }

    void init()
    {
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
        m_failures.clear();
        // The sink lives outside the program and keeps its state between tests. A test that fails
        // while it has the sink muted would otherwise silence the next one.
        SoundServer::pactl({"set-sink-mute", SoundServer::kTestSink, "0"});
    }

    void cleanup()
    {
        // Released before the check, since a failing QVERIFY2 returns at once and would leave the
        // folder in place until the next test.
        m_work.reset();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }

    void ringsAndRises()
    {
        auto windows = startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        DailyListening *daily = main->dailyListening();
        TPlayerPanel *panel = main->panel_palyer();
        // Two seconds leave room for the checks on the armed state before the ring. QTime wraps at
        // midnight, so 23:59:59 gives 00:00:01.
        const QTime at = QTime::currentTime().addSecs(2);
        daily->setAlarm({at, live()});
        QVERIFY(daily->alarmClock()->isArmed());
        QVERIFY2(main->tray_icon()->Hint().endsWith("ALARM " + at.toString("hh:mm")),
                 qPrintable(main->tray_icon()->Hint()));
        QVERIFY(daily->pop_but_alarm_off()->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(daily->isRinging(), 10000);
        QCOMPARE(panel->channel(), live());
        QVERIFY(!panel->isHidden());
        QVERIFY(main->isHidden()); // as a tray choice: the window stays in the tray
        // Checked as soon as the ringing is seen, while the volume is still on its way up; the
        // wait further down covers the end of the rise.
        QVERIFY(panel->WMP()->volume() < MediaPlayer::kVolume);
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"), 30000);
        // Rising, then at the usual level, in libmpv itself.
        QTRY_COMPARE_WITH_TIMEOUT(panel->WMP()->volume(), MediaPlayer::kVolume, 10000);
        QCOMPARE(panel->WMP()->mpvProperty("volume").toDouble(), double(MediaPlayer::kVolume));
        // The stream was accepted, so the fallback tone must have stayed silent.
        QVERIFY(!daily->alarmTone()->isPlaying());
        // Armed on, for the next day.
        QCOMPARE(daily->alarmClock()->nextRing().date(),
                 QDate::currentDate().addDays(at < QTime::currentTime() ? 1 : 0));

        // STOP ends this ringing only; the alarm itself stays armed.
        main->pop_but_wmp_stop()->trigger();
        QVERIFY(!daily->isRinging());
        QVERIFY(daily->alarmClock()->isArmed());
    }

    void refusedStreamFallsBackToTheTone()
    {
        bool ok = false;
        // Here the result matters, unlike in the other calls: the test measures real sound, so
        // without a sound server it has to end with a clear message.
        SoundServer::pactl({"set-default-sink", SoundServer::kTestSink}, &ok);
        QVERIFY2(ok, "no sound server");
        // The measured level depends on the sink's volume, so it is set to a known value first.
        SoundServer::pactl({"set-sink-volume", SoundServer::kTestSink, "100%"});
        auto windows = startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        DailyListening *daily = main->dailyListening();
        // Nothing listens on the closed port, so the connection is refused on this machine and no
        // outside host is involved.
        const Channel refused{QStringLiteral("http://127.0.0.1:%1/radio").arg(FaultServer::closedPort()),
                              QString(),
                              "Nobody",
                              QString(),
                              "Nobody FM",
                              ChannelKind::Radio};
        daily->setAlarm({QTime::currentTime().addSecs(1), refused});
        QTRY_VERIFY_WITH_TIMEOUT(daily->isRinging(), 10000);
        // Ringing begins with the attempt to play the stream and the tone follows only after that
        // has failed, hence two separate waits.
        QTRY_VERIFY_WITH_TIMEOUT(daily->alarmTone()->isPlaying(), 10000);
        // Lets the event loop run on so that samples reach the sink before the level is read.
        QTest::qWait(300);
        const double level = SoundServer::monitorLevel();
        QVERIFY2(level > 3000, qPrintable(QString::number(level)));

        // The failed stream left STOP off; the tone offers it.
        QVERIFY(main->pop_but_wmp_stop()->isEnabled());
        main->pop_but_wmp_stop()->trigger();
        QVERIFY(!daily->isRinging());
        QVERIFY(!daily->alarmTone()->isPlaying());
        // Sound already handed to the server may still be playing out. The two limits, above 3000
        // for the tone and below 100 for silence, lie far apart so that neither check needs an
        // exact level.
        QTest::qWait(300);
        QVERIFY(SoundServer::monitorLevel() < 100);
    }

    void restartKeepsTheAlarm()
    {
        const QTime at(6, 45);
        {
            // The inner block destroys the first program before the second starts. Both use the
            // same working folder, which is how the second one comes to know the alarm.
            auto windows = startInTray();
            QVERIFY(windows);
            windows->form_main->dailyListening()->setAlarm({at, live()});
        }
        auto windows = startInTray();
        QVERIFY(windows);
        DailyListening *daily = windows->form_main->dailyListening();
        QVERIFY(daily->alarmClock()->isArmed());
        QCOMPARE(daily->alarmClock()->time(), at);
        QVERIFY(windows->form_main->tray_icon()->Hint().endsWith(QStringLiteral("ALARM 06:45")));
        daily->pop_but_alarm_off()->trigger();
        QVERIFY(!daily->alarmClock()->isArmed());
        // A new store reads the folder afresh, which shows that switching off was saved and not
        // just applied in the running program.
        QVERIFY(!ChannelStore().alarm());
        QVERIFY(!windows->form_main->tray_icon()->Hint().contains(QStringLiteral("ALARM")));
    }

    // SET... with the speakers muted: the alarm is set, and the window stays
    // to say that it would not be heard; unmuted, ON closes the window.
    void theWindowSetsItAndWarns()
    {
        auto windows = startInTray();
        QVERIFY(windows);
        DailyListening *daily = windows->form_main->dailyListening();
        Tform_alarm *window = windows->form_alarm;
        {
            // Added before the window opens, as this favourite is the one entry expected in its
            // channel list.
            daily->channelStore()->addFavourite(live());
        }
        SoundServer::pactl({"set-sink-mute", SoundServer::kTestSink, "1"});
        // The mute is made outside the program, which learns of it with a delay. Pressing ON too
        // early would find the speakers still counted as audible.
        QTRY_COMPARE(windows->form_main->panel_palyer()->volume_control()->isMuted(), true);
        // A failed check inside the lambda leaves only the lambda, so this flag tells the test
        // whether the steps ran to their end.
        bool done = false;
        // Has to be queued before the window is opened: the opening call below returns only after
        // the window has closed, and the timer fires from the event loop that runs meanwhile.
        QTimer::singleShot(0, window, [&] {
            if (!QTest::qWaitForWindowExposed(window))
                return;
            QCOMPARE(window->list_channel()->count(), 1);
            window->edit_hour()->setValue(5);
            window->edit_minute()->setValue(7);
            // The minute is shown with two digits, so 7 reads as 07.
            QCOMPARE(window->edit_minute()->text(), QStringLiteral("07"));
            QTest::mouseClick(window->but_alarm_on(), Qt::LeftButton);
            QVERIFY(window->isVisible());
            QCOMPARE(window->info_alarm()->text(), Tform_alarm::mutedText());
            // With the speakers muted ON leaves the window open, so it is closed here to let the
            // opening call return.
            window->close();
            done = true;
        });
        daily->pop_but_alarm_setClick();
        QVERIFY(done);
        QVERIFY(daily->channelStore()->alarm());
        QCOMPARE(daily->channelStore()->alarm()->time, QTime(5, 7));
        QCOMPARE(daily->channelStore()->alarm()->channel, live());

        SoundServer::pactl({"set-sink-mute", SoundServer::kTestSink, "0"});
        // Waits for the program to notice the change, as with the mute; otherwise ON would still
        // warn and keep the window open.
        QTRY_COMPARE(windows->form_main->panel_palyer()->volume_control()->isMuted(), false);
        // Nothing here closes the window besides the click on ON, so the return of the opening
        // call already depends on that button.
        QTimer::singleShot(0, window, [&] {
            if (QTest::qWaitForWindowExposed(window))
                QTest::mouseClick(window->but_alarm_on(), Qt::LeftButton);
        });
        daily->pop_but_alarm_setClick();
        QVERIFY(!window->isVisible());
    }
};

ZIRKO_TEST_MAIN(TestAlarm)
#include "tst_alarm.moc"
