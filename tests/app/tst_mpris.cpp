// MPRIS on a real session bus, asked as a desktop applet asks: through a
// connection of its own. The program's windows, a stream from the local media
// server with changing ICY titles, the player's events delivered as the
// player sends them.

#include "app/dailylistening.h"
#include "app/mpris.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "core/channelstore.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "support/testmedia.h"
#include "widgets/artlabel.h"
#include "widgets/glowglyph.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <memory>

namespace {
// Starts the program's windows with their MPRIS object inside the test process and checks what a
// second bus connection reads, calls and hears. start() records the bus name the object obtained,
// and call(), property(), metadata() and status() send to that name, so a test has to start a
// program before asking. Calls wait with the event loop running, which lets the program answer on
// the same thread and lets its signals arrive in the meantime. Those signals are unwrapped by
// plain() and gathered in m_changes, which announced() and announcedValues() search. init()
// empties that list and deletes the stored channels, so tests that need a history write it
// themselves.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
} // namespace

// Qt Test runs the private slots as tests, apart from the init, cleanup and _data ones, which it
// calls around them. propertiesChanged is a public slot so that D-Bus can deliver to it without it
// being run as a test.
class TestMpris : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;
    // QDBusConnection has no default constructor, so this starts as an unconnected handle and
    // initTestCase() assigns the real connection.
    QDBusConnection m_applet{QString()};
    // Bus name of the program started last. It differs between tests when the usual name is taken,
    // so it is read from the Mpris object and not assumed.
    QString m_service;
    // PropertiesChanged of the player interface, in order of arrival.
    QList<QVariantMap> m_changes;

    // Errors are not checked here: a failed call returns an error message, and callers that care
    // look at type(). Because the wait runs the event loop, timers, player events and
    // PropertiesChanged signals can be handled before this returns.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(m_service, kPath, interface, method);
        msg.setArguments(args);
        // The program answers on this thread: wait with the event loop running.
        return m_applet.call(msg, QDBus::BlockWithGui, 30000);
    }

    // An error comes back as a string starting with "error: ", so a failed comparison prints the
    // D-Bus message. For the same reason metadata() yields an empty map on error, since a string
    // does not convert to a map.
    QVariant property(const QString &interface, const QString &name)
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("error: ") + reply.errorMessage();
        // Get wraps its result in a D-Bus variant. What is inside may still be an undecoded
        // container, which plain() then takes apart.
        return plain(reply.arguments().value(0).value<QDBusVariant>().variant());
    }

    // D-Bus containers as plain Qt values.
    static QVariant plain(const QVariant &v)
    {
        // QtDBus hands over containers it does not decode itself as QDBusArgument. The signature
        // decides the target type, and a container with another signature falls through and is
        // returned as it came.
        if (v.canConvert<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentSignature() == QLatin1String("a{sv}")) {
                QVariantMap map = qdbus_cast<QVariantMap>(arg);
                // The values in an a{sv} map are variants in their own right, so each goes through
                // plain() again. In Metadata this turns the object path under mpris:trackid into a
                // string that compares directly with kNoTrack.
                for (auto it = map.begin(); it != map.end(); ++it)
                    it.value() = plain(it.value());
                return map;
            }
            if (arg.currentSignature() == QLatin1String("as"))
                return qdbus_cast<QStringList>(arg);
        }
        // The exact type is tested as well, so that a value merely convertible to an object path
        // keeps its own type.
        if (v.canConvert<QDBusObjectPath>() && v.userType() == qMetaTypeId<QDBusObjectPath>())
            return v.value<QDBusObjectPath>().path();
        return v;
    }

    // The program's windows with its MPRIS object on the bus, which the
    // applet then asks.
    struct Program
    {
        // The order of the members matters: main and mpris are initialised from windows, and on
        // destruction mpris goes first, while the form it was given still exists.
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        Mpris mpris{windows.form_main};
    };
    // The caller owns the program, and letting the pointer go ends that run. The name is taken
    // anew on each start, so later calls reach this run's object.
    std::unique_ptr<Program> start()
    {
        auto program = std::make_unique<Program>();
        m_service = program->mpris.serviceName();
        return program;
    }

    QVariantMap metadata() { return property(kPlayer, QStringLiteral("Metadata")).toMap(); }
    QString status() { return property(kPlayer, QStringLiteral("PlaybackStatus")).toString(); }

    // The values announced for name since the last clear, in order.
    QVariantList announcedValues(const QString &name) const
    {
        // Repeated values are kept, so a status announced twice shows up as an extra entry when a
        // test compares the whole list.
        QVariantList values;
        for (const QVariantMap &c : m_changes) {
            if (c.contains(name))
                values << c.value(name);
        }
        return values;
    }

    // Whether a PropertiesChanged since the last clear announced name with a
    // value for which pred holds.
    template <typename Pred> bool announced(const QString &name, Pred pred) const
    {
        for (const QVariantMap &c : m_changes) {
            if (c.contains(name) && pred(c.value(name)))
                return true;
        }
        return false;
    }

public slots:
    // The message's service is the sender's unique bus name, not its MPRIS name, hence the
    // comparison with this process's base service. Invalidated names, the third argument, are
    // ignored: only properties sent with their value are recorded.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &,
                           const QDBusMessage &message)
    {
        // Only this process's player (the bus may be shared with others).
        if (interface != kPlayer || message.service() != QDBusConnection::sessionBus().baseService())
            return;
        QVariantMap c = changed;
        for (auto it = c.begin(); it != c.end(); ++it)
            it.value() = plain(it.value());
        m_changes << c;
    }

private slots:
    void initTestCase()
    {
        // A failure in this function makes Qt Test skip all the tests, so a missing bus shows up
        // here once.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // A named connection has its own socket and unique name, so requests travel through the
        // bus daemon. QtDBus would short-cut a call made on the connection that holds the object.
        m_applet = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("applet"));
        QVERIFY(m_applet.isConnected());
        // No sender is named because the program's bus name can change from test to test; the slot
        // does the filtering. The SLOT text must match the slot's parameter types, or connect()
        // returns false.
        QVERIFY(m_applet.connect(QString(), kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                 this,
                                 SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage))));

        QVERIFY(m_servers.start());
        m_servers.server()->setRoute("/info.html",
                                     FaultServer::Route::ok("<html><body>Bus FM</body></html>", "text/html"));
        m_failures.install();
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
    }

    void cleanupTestCase() { m_work.reset(); }

    void init()
    {
        // Runs before each data row as well as each plain test, so announcements from one row
        // cannot satisfy a wait in the next.
        m_changes.clear();
        m_failures.clear();
        // Each test starts with no channel played and no favourite.
        QFile::remove(ChannelStore::defaultPath());
    }

    // A failure recorded during a test or data row fails that one, with the recorded texts as the
    // message.
    void cleanup() { QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n'))); }

    // What an applet sees of a program that has played nothing yet.
    void idleProperties_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        // The expected value is a QVariant so that one test body can compare strings, booleans and
        // the metadata map.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Identity") << kRoot << "Identity" << QVariant(QStringLiteral("ZIRKO!"));
        QTest::newRow("DesktopEntry") << kRoot << "DesktopEntry" << QVariant(QStringLiteral("zirko"));
        QTest::newRow("CanQuit") << kRoot << "CanQuit" << QVariant(true);
        QTest::newRow("CanRaise") << kRoot << "CanRaise" << QVariant(true);
        QTest::newRow("HasTrackList") << kRoot << "HasTrackList" << QVariant(false);
        QTest::newRow("PlaybackStatus") << kPlayer << "PlaybackStatus" << QVariant(QStringLiteral("Stopped"));
        // False because init() removed the stored channels; playStopReplay() sees it become true
        // once a channel has played.
        QTest::newRow("CanPlay") << kPlayer << "CanPlay" << QVariant(false);
        QTest::newRow("CanPause") << kPlayer << "CanPause" << QVariant(false);
        QTest::newRow("CanSeek") << kPlayer << "CanSeek" << QVariant(false);
        QTest::newRow("CanGoNext") << kPlayer << "CanGoNext" << QVariant(false);
        QTest::newRow("CanGoPrevious") << kPlayer << "CanGoPrevious" << QVariant(false);
        QTest::newRow("CanControl") << kPlayer << "CanControl" << QVariant(true);
        QTest::newRow("Metadata") << kPlayer << "Metadata"
                                  << QVariant(QVariantMap{{QStringLiteral("mpris:trackid"), kNoTrack}});
    }
    void idleProperties()
    {
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        const auto program = start();
        QVERIFY(program->mpris.isRegistered());
        QCOMPARE(property(interface, name), expected);
    }

    void introspection()
    {
        const auto program = start();
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Introspectable"), "Introspect");
        // An error reply without XML text fails at the first part searched for, and QVERIFY2 names
        // the missing part.
        const QString xml = reply.arguments().value(0).toString();
        for (const char *part :
             {"<interface name=\"org.mpris.MediaPlayer2\">",
              "<interface name=\"org.mpris.MediaPlayer2.Player\">", "<method name=\"Raise\"",
              "<method name=\"Quit\"", "<method name=\"PlayPause\"", "<method name=\"Stop\"",
              "<method name=\"Play\"", "<signal name=\"Seeked\"",
              "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\""})
            QVERIFY2(xml.contains(QLatin1String(part)), part);
        QVERIFY(!xml.contains(QLatin1String("org.mpris.MediaPlayer2.TrackList")));
        // The quotes make this match the whole name attribute, not a longer name containing the
        // word.
        QVERIFY(!xml.contains(QLatin1String("\"Volume\"")));
    }

    // Another player of the same name on the bus: this one still gets on it.
    void nameTakenGivesInstanceName()
    {
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        const QString name = QString::fromLatin1(Mpris::kServiceName);
        // False if a player outside the test already owns the name. The exact instance name is
        // then not compared, but the program must still be registered. When held, a process id of
        // 4321 gives the name followed by ".instance4321".
        const bool held =
            other.interface()->registerService(name).value() == QDBusConnectionInterface::ServiceRegistered;
        const auto program = start();
        QVERIFY(program->mpris.isRegistered());
        if (held)
            QCOMPARE(m_service, name + ".instance" + QString::number(QCoreApplication::applicationPid()));
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(m_service));
        // Disconnecting does not close the connection while the variable other still refers to it,
        // so the name is given up explicitly first, for the tests that follow.
        other.interface()->unregisterService(name);
        QDBusConnection::disconnectFromBus("other");
    }

    // PlaybackStatus follows every player event and STOP, however it came,
    // and each change is announced.
    void statusFollowsThePlayer_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("announced"); // PlaybackStatus values, in order
        const QStringList playing{"Playing"}, playingStopped{"Playing", "Stopped"};
        QTest::newRow("opening") << QStringList{"opening"} << playing;
        // Two events but a single "Playing": an event that leaves the status as it was must not
        // announce it again.
        QTest::newRow("buffering") << QStringList{"open", "buffering start"} << playing;
        QTest::newRow("on air") << QStringList{"buffering end", "media change"} << playing;
        QTest::newRow("reconnecting") << QStringList{"media change", "reconnect"} << playing;
        QTest::newRow("disconnected") << QStringList{"media change", "disconnect"} << playingStopped;
        QTest::newRow("player error") << QStringList{"open", "error"} << playingStopped;
        // With nothing playing, the error leaves the status at "Stopped", so no announcement is
        // expected.
        QTest::newRow("media error") << QStringList{"media error"} << QStringList();
        QTest::newRow("STOP button") << QStringList{"media change", "STOP button"} << playingStopped;
        QTest::newRow("STOP tray item") << QStringList{"media change", "STOP tray item"} << playingStopped;
    }
    void statusFollowsThePlayer()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, announced);
        const auto program = start();
        QString last = QStringLiteral("Stopped");
        for (const QString &e : events) {
            QVERIFY(deliverPlayerEvent(program->main->panel_palyer(), program->main->pop_but_wmp_stop(), e));
            // Asking runs the event loop until the answer, so each event's
            // announcement goes out before the next event.
            last = status();
        }
        // The last announced value must also be what Get returns. For {"media change",
        // "disconnect"} that is entry 1, "Stopped". For "media error" the list is empty, index -1
        // is out of range, and value() returns the default "Stopped".
        QCOMPARE(last, announced.value(announced.size() - 1, QStringLiteral("Stopped")));
        QTRY_COMPARE(announcedValues("PlaybackStatus"), QVariantList(announced.begin(), announced.end()));
    }

    // A station on air: its title and name in Metadata, a title change
    // announced, Stop, Play (the same channel again) and PlayPause.
    void playStopReplay()
    {
        const auto program = start();
        Tform_main *main = program->main;
        MediaServer::Config config;
        // In milliseconds, well within the 30 seconds allowed below for "Second Title" to appear.
        config.titleChangeMs = 4000;
        m_servers.media()->setConfig(config);
        const QString stream = m_servers.media()->url("/radio/live.mp3");
        main->PlayChannel(stream, m_servers.server()->url("/info.html"), "Bus", "www.bus.example", "Bus FM");
        TPlayerPanel *panel = main->panel_palyer();
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"), 30000);
        QCOMPARE(status(), QStringLiteral("Playing"));
        QTRY_COMPARE_WITH_TIMEOUT(metadata().value("xesam:title"), QVariant("Second Title"), 30000);
        // One snapshot, so that the checks below look at the same reply.
        const QVariantMap meta = metadata();
        QCOMPARE(meta.value("xesam:album"), QVariant("Bus FM"));
        QCOMPARE(meta.value("xesam:artist"), QVariant(QStringList{"Bus FM"}));
        QCOMPARE(meta.value("xesam:url"), QVariant(stream));
        QVERIFY(!meta.contains("mpris:artUrl"));
        // Kept to show further down that playing the same channel again counts as a new track.
        const QString firstTrack = meta.value("mpris:trackid").toString();
        QVERIFY(firstTrack.startsWith('/') && firstTrack != kNoTrack);
        // Checked apart from Get, since an applet that listens for signals instead of polling
        // depends on the announcement.
        QTRY_VERIFY(announced("Metadata", [](const QVariant &v) {
            return v.toMap().value("xesam:title") == QVariant("Second Title");
        }));
        QVERIFY(announced("PlaybackStatus", [](const QVariant &v) { return v == "Playing"; }));
        QVERIFY(announced("CanPlay", [](const QVariant &v) { return v == true; }));

        // Forgets the announcements made while starting, so the "Stopped" awaited below has to
        // come from this Stop.
        m_changes.clear();
        QCOMPARE(call(kPlayer, "Stop").type(), QDBusMessage::ReplyMessage);
        // Compared without waiting: by the time Stop is answered, the panel, the button and the
        // status file must already be back to idle.
        QCOMPARE(panel->info_wmp()->text(), QStringLiteral("<...>"));
        QVERIFY(!panel->but_wmp_stop()->isEnabled());
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QCOMPARE(metadata(), (QVariantMap{{"mpris:trackid", kNoTrack}}));
        QTRY_VERIFY(announced("PlaybackStatus", [](const QVariant &v) { return v == "Stopped"; }));
        // Stop empties Metadata but the channel is remembered, so Play stays available.
        QCOMPARE(property(kPlayer, "CanPlay"), QVariant(true));

        // Play hands the same channel over again.
        call(kPlayer, "Play");
        QCOMPARE(panel->WMP()->URL(), stream);
        QCOMPARE(main->info_channel()->text(), QStringLiteral("Bus"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"), 30000);
        QCOMPARE(status(), QStringLiteral("Playing"));
        QVERIFY(metadata().value("mpris:trackid").toString() != firstTrack);

        // Toggles between stopping and starting: the first call ends the stream, the second opens
        // the same channel again. Only the start needs a wait.
        call(kPlayer, "PlayPause");
        QCOMPARE(status(), QStringLiteral("Stopped"));
        call(kPlayer, "PlayPause");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 30000);
        // What a stream cannot do changes nothing.
        for (const char *method : {"Pause", "Next", "Previous"})
            call(kPlayer, method);
        QCOMPARE(status(), QStringLiteral("Playing"));
        call(kPlayer, "Stop");
        QCOMPARE(status(), QStringLiteral("Stopped"));
    }

    // Another run: Play plays the channel on air last in the run before, and
    // Next and Previous step through the favourites, wrapping around.
    void playAndFavouritesAfterARestart()
    {
        // One stream serves all three channels. The query suffixes keep the URLs distinct, which
        // matters because favourites are removed by stream URL.
        const QString live = m_servers.media()->url("/radio/live.mp3");
        const Channel bus{live,     m_servers.server()->url("/info.html"),
                          "Bus",    "www.bus.example",
                          "Bus FM", ChannelKind::Radio};
        const Channel two{live + "?two", "", "Two", "", "Two FM", ChannelKind::Tv};
        const Channel three{live + "?three", "", "Three", "", "Three FM", ChannelKind::Radio};
        {
            // The inner scope ends the first run before the second starts, so what the second
            // knows comes from stored data.
            const auto program = start();
            Tform_main *main = program->main;
            QCOMPARE(property(kPlayer, "CanGoNext"), QVariant(false));
            main->PlayChannel(bus);
            QTRY_COMPARE_WITH_TIMEOUT(main->panel_palyer()->info_wmp()->text(),
                                      QStringLiteral("ON-AIR: Bus FM"), 30000);
            // Added from the tray's item while on air: announced at once.
            main->dailyListening()->pop_but_favourite()->trigger();
            QTRY_VERIFY(announced("CanGoNext", [](const QVariant &v) { return v == true; }));
            QVERIFY(announced("CanGoPrevious", [](const QVariant &v) { return v == true; }));
            // Appended straight to the store, giving the order bus, two, three that the steps
            // below rely on.
            QVERIFY(main->dailyListening()->channelStore()->addFavourite(two));
            QVERIFY(main->dailyListening()->channelStore()->addFavourite(three));
            call(kPlayer, "Stop");
        }
        // Neither the first run's name nor its announcements may serve the second run's checks.
        m_service.clear();
        m_changes.clear();

        const auto program = start();
        Tform_main *main = program->main;
        TPlayerPanel *panel = main->panel_palyer();
        QCOMPARE(property(kPlayer, "CanPlay"), QVariant(true));
        QCOMPARE(property(kPlayer, "CanGoNext"), QVariant(true));
        QCOMPARE(property(kPlayer, "CanGoPrevious"), QVariant(true));
        call(kPlayer, "Play");
        QCOMPARE(panel->channel(), bus);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 30000);

        // With bus playing, Next gives two, then three, then wraps to bus; Previous wraps back
        // from bus to three, then gives two.
        const struct
        {
            const char *method;
            Channel expected;
        } steps[] = {{"Next", two}, {"Next", three}, {"Next", bus}, {"Previous", three}, {"Previous", two}};
        for (const auto &step : steps) {
            call(kPlayer, step.method);
            QCOMPARE(panel->channel(), step.expected);
            QCOMPARE(panel->WMP()->URL(), step.expected.stream);
            // The next step starts from this one, on air.
            QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), "ON-AIR: " + step.expected.station, 30000);
        }
        call(kPlayer, "Stop");

        // Nothing on air: either way the first favourite.
        for (const char *method : {"Next", "Previous"}) {
            // The steps above ended on two, yet Next now gives bus and not three: a stopped player
            // does not continue from its last channel.
            QTRY_COMPARE(status(), QStringLiteral("Stopped"));
            call(kPlayer, method);
            QCOMPARE(panel->channel(), bus);
            QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 30000);
            call(kPlayer, "Stop");
        }

        // The last favourite removed: announced, and Next does nothing.
        for (const Channel &c : {bus, two, three})
            main->dailyListening()->channelStore()->removeFavourite(c.stream);
        // The removals went directly to the store, so the change is reported here for the new
        // CanGoNext to be announced.
        main->dailyListening()->noteFavouritesChanged();
        QTRY_VERIFY(announced("CanGoNext", [](const QVariant &v) { return v == false; }));
        call(kPlayer, "Next");
        // The panel still holds the channel played last, so the status is checked too, to show
        // that Next started nothing.
        QCOMPARE(panel->channel(), bus);
        QCOMPARE(status(), QStringLiteral("Stopped"));
    }

    // From a fresh start with stored channels, Play, Next and Previous show
    // the player panel in the welcome page's place, as the tray's channel
    // items do, so the window offers STOP and, once it is stopped, the exit;
    // a window hidden in the tray stays hidden.
    void mediaKeysShowThePlayer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("hidden");
        for (const char *method : {"Play", "Next", "Previous"}) {
            QTest::addRow("%s, window shown", method) << QString::fromLatin1(method) << false;
            QTest::addRow("%s, window in the tray", method) << QString::fromLatin1(method) << true;
        }
    }
    void mediaKeysShowThePlayer()
    {
        QFETCH(QString, method);
        QFETCH(bool, hidden);
        const Channel stored{m_servers.media()->url("/radio/live.mp3"),
                             QString(),
                             "Bus",
                             QString(),
                             "Bus FM",
                             ChannelKind::Radio};
        {
            // Written and closed before the program starts. noteOnAir supplies the channel for
            // Play, addFavourite the one for Next and Previous.
            ChannelStore store;
            QVERIFY(store.noteOnAir(stored));
            QVERIFY(store.addFavourite(stored));
        }
        const auto program = start();
        Tform_main *main = program->main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        TPlayerPanel *panel = main->panel_palyer();
        QVERIFY(!panel->isVisible());
        QVERIFY(main->panel_ad_exe_welcome()->isVisible());
        if (hidden) {
            QTest::mouseClick(main->but_minimize(), Qt::LeftButton);
            // Accepts either outcome, since the window is hidden where there is a tray and
            // minimised where there is none.
            QTRY_VERIFY(!main->isVisible() || main->isMinimized());
        }

        call(kPlayer, method);
        QCOMPARE(panel->channel(), stored);
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"), 30000);
        QCOMPARE(!main->isVisible() || main->isMinimized(), hidden);
        // isHidden() reads the widget's own state, whereas isVisible() would be false for any
        // child of a window in the tray. This way the check holds for both kinds of row.
        QVERIFY(!panel->isHidden());
        QVERIFY(main->panel_ad_exe_welcome()->isHidden());
        QVERIFY(panel->but_wmp_stop()->isEnabled() && !panel->but_wmp_stop()->isHidden());
        // Exit is locked while a station plays and must be released by the Stop that follows.
        QVERIFY(!main->but_exit()->isEnabled());
        call(kPlayer, "Stop");
        QTRY_COMPARE(status(), QStringLiteral("Stopped"));
        QVERIFY(main->but_exit()->isEnabled());
    }

    // Raise is the tray click's return (a desktop without a tray minimises
    // in place of hiding, and the return is the same).
    void raiseBringsBackFromTray()
    {
        const auto program = start();
        Tform_main *main = program->main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTest::mouseClick(main->but_minimize(), Qt::LeftButton);
        QTRY_VERIFY(!main->isVisible() || main->isMinimized());
        // The tray icon is enabled only while the window is away, so it tells whether Raise
        // completed the whole return.
        QVERIFY(main->tray_icon()->Enabled());
        QCOMPARE(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(main->isVisible() && !main->isMinimized());
        QVERIFY(!main->tray_icon()->Enabled());
    }

    // Quit while a station is on air: the program ends with STOP done first.
    void quitEndsTheProgram()
    {
        const auto program = start();
        Tform_main *main = program->main;
        // Set up before Quit so that the signal cannot be missed.
        QSignalSpy ended(main, &Tform_main::ended);
        main->show();
        main->PlayChannel(m_servers.media()->url("/radio/live.mp3"), m_servers.server()->url("/info.html"),
                          "Bus", "", "Bus FM");
        QTRY_COMPARE_WITH_TIMEOUT(WorkFolder::imBytes(), QByteArray("ON-AIR: Bus FM"), 30000);
        // Becomes null when the player object is destroyed, which shows that it is gone once ended
        // has been emitted.
        QPointer<MediaPlayer> wmp = main->panel_palyer()->WMP();

        QCOMPARE(call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(wmp.isNull());
        // The on-air text awaited above has been replaced by the default, so STOP's clean-up ran
        // and the player was not merely deleted.
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included after
// it for the test to link.
ZIRKO_TEST_MAIN(TestMpris)
#include "tst_mpris.moc"
