// The player panel's volume slider and MUTE box against a real sound server:
// the test environment's PulseAudio with its null sink "zirko_null" as the
// default sink. Volumes are set and read with pactl, as another program would.
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/sound.h"
#include "player/panel_player.h"
#include "player/volumebinder.h"
#include "support/failurerecorder.h"
#include "support/soundserver.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "widgets/flatcheckbox.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <pulse/volume.h>

namespace {

using SoundServer::kTestSink;
using SoundServer::pactl;

// The raw channel volumes of the test sink, in channel order.
QList<quint32> sinkVolumes()
{
    return SoundServer::sinkVolumes(kTestSink);
}

void setSinkVolumes(quint32 left, quint32 right)
{
    pactl({"set-sink-volume", kTestSink, QString::number(left), QString::number(right)});
}

bool sinkMuted()
{
    return SoundServer::sinkMuted(kTestSink);
}

} // namespace

class TestPlayerSound : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<TestHost> m_host;
    TPlayerPanel *m_panel = nullptr;
    FailureRecorder m_failures;

    void makePanel()
    {
        m_host = std::make_unique<TestHost>();
        m_panel = m_host->makePanel();
        m_host->resize(420, 470);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    QSlider *slider() const { return m_panel->track_volume(); }

    // The slider shows the device and no write of ours is pending.
    bool settled(int position)
    {
        return QTest::qWaitFor(
            [&] {
                return m_panel->volume_control()->isAvailable() && slider()->value() == position &&
                       VolumeBinder::position(m_panel->volume_control()->left(),
                                              m_panel->volume_control()->right()) == position;
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        bool ok = false;
        pactl({"info"}, &ok);
        if (!ok || pactl({"get-default-sink"}).trimmed() != kTestSink)
            QSKIP("needs the test environment's sound server with its null sink (scripts/with-test-env.sh)");
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        m_failures.install();
    }

    void init()
    {
        pactl({"set-sink-volume", kTestSink, "40%"});
        pactl({"set-sink-mute", kTestSink, "0"});
        m_failures.clear();
        m_work = std::make_unique<WorkFolder>();
    }

    void cleanup()
    {
        m_host.reset();
        m_panel = nullptr;
        m_work.reset();
    }

    // The slider takes the device's volume as the window comes up; neither the
    // position stored with the window (50) nor the one shown is written back.
    void startsAtTheDeviceVolume()
    {
        setSinkVolumes(30000, 50001);
        makePanel();
        const int want = VolumeBinder::position(WaveVolume::toLevel(30000), WaveVolume::toLevel(50001));
        QVERIFY(want != 50);
        QVERIFY(settled(want));
        QTest::qWait(700);
        QCOMPARE(sinkVolumes(), (QList<quint32>{30000, 50001}));
    }

    // A move made before the sound server's first answer is not lost: it is
    // written once the server answers and the slider keeps it.
    void moveBeforeTheServerAnswers()
    {
        setSinkVolumes(30000, 30000);
        m_host = std::make_unique<TestHost>();
        m_panel = m_host->makePanel();
        // The answer is a queued call; no event has been handled yet.
        QVERIFY(!m_panel->volume_control()->isAvailable());
        slider()->setValue(200);
        m_host->show();
        QVERIFY(settled(200));
        const quint32 want = WaveVolume::fromLevel(VolumeBinder::level(200));
        QTRY_COMPARE_WITH_TIMEOUT(sinkVolumes(), (QList<quint32>{want, want}), 3000);
    }

    // A change made elsewhere shows within a second and is never written back:
    // full volume stays at the server's 100 %, balance and fine levels survive.
    void followsChangesMadeElsewhere_data()
    {
        QTest::addColumn<quint32>("left");
        QTest::addColumn<quint32>("right");
        QTest::addColumn<int>("position");
        QTest::newRow("full volume") << quint32(PA_VOLUME_NORM) << quint32(PA_VOLUME_NORM) << 255;
        QTest::newRow("balance") << quint32(13107) << quint32(52429) << 127;
        QTest::newRow("low bits") << quint32(20001) << quint32(20001) << 78;
        QTest::newRow("silent") << quint32(0) << quint32(0) << 0;
    }

    void followsChangesMadeElsewhere()
    {
        QFETCH(quint32, left);
        QFETCH(quint32, right);
        QFETCH(int, position);
        makePanel();
        QVERIFY(settled(VolumeBinder::position(WaveVolume::toLevel(PA_VOLUME_NORM * 4 / 10),
                                               WaveVolume::toLevel(PA_VOLUME_NORM * 4 / 10))));
        setSinkVolumes(left, right);
        QTRY_COMPARE_WITH_TIMEOUT(slider()->value(), position, 1000);
        QTest::qWait(700);
        QCOMPARE(sinkVolumes(), (QList<quint32>{left, right}));
        QCOMPARE(slider()->value(), position);
    }

    // A move by the user sets both channels to position x 256, flattening a
    // balance set elsewhere.
    void userMoveWritesBothChannels_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("delta");
        QTest::newRow("arrow key") << "key" << 1;
        QTest::newRow("page down") << "page" << -16;
        QTest::newRow("mouse wheel") << "wheel" << 3;
        QTest::newRow("drag to the right end") << "drag" << 255;
    }

    void userMoveWritesBothChannels()
    {
        QFETCH(QString, how);
        QFETCH(int, delta);
        setSinkVolumes(13107, 52429);
        makePanel();
        const int start = 127;
        QVERIFY(settled(start));

        slider()->setFocus();
        if (how == QLatin1String("key")) {
            QTest::keyClick(slider(), Qt::Key_Right);
        } else if (how == QLatin1String("page")) {
            QTest::keyClick(slider(), Qt::Key_PageDown);
        } else if (how == QLatin1String("wheel")) {
            const QPoint at = slider()->rect().center();
            QWheelEvent wheel(at, slider()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(slider(), &wheel);
        } else {
            // Press on the thumb and drag it past the right end.
            QStyleOptionSlider opt;
            opt.initFrom(slider());
            opt.orientation = Qt::Horizontal;
            opt.minimum = slider()->minimum();
            opt.maximum = slider()->maximum();
            opt.sliderPosition = opt.sliderValue = slider()->value();
            opt.subControls = QStyle::SC_All;
            const QPoint thumb =
                slider()
                    ->style()
                    ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider())
                    .center();
            const int thumbX = thumb.x();
            QTest::mousePress(slider(), Qt::LeftButton, {}, thumb);
            for (int x = thumbX; x <= slider()->width() + 20; x += 20)
                QTest::mouseMove(slider(), QPoint(x, thumb.y()), 5);
            QTest::mouseMove(slider(), QPoint(slider()->width() + 20, thumb.y()), 5);
            QTest::mouseRelease(slider(), Qt::LeftButton, {}, QPoint(slider()->width() + 20, thumb.y()));
        }
        const int want = qBound(0, how == QLatin1String("drag") ? 255 : start + delta, 255);
        const quint32 raw = WaveVolume::fromLevel(VolumeBinder::level(want));
        QTRY_COMPARE_WITH_TIMEOUT(sinkVolumes(), (QList<quint32>{raw, raw}), 3000);
        QVERIFY(settled(want));
        QVERIFY(m_failures.isEmpty());
    }

    // The MUTE box can be clicked once the picture is uncovered; each click
    // sets the system mute to the box's state.
    void muteBox()
    {
        makePanel();
        auto *mute = m_panel->check_box_mute();
        emit m_panel->WMP()->playerState()->OnMediaChange();
        const QPoint at = mute->mapTo(m_host.get(), mute->rect().center());
        QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(mute->isChecked());
        QVERIFY(sinkMuted());
        // Set again when the system is already so: the box wins.
        pactl({"set-sink-mute", kTestSink, "0"});
        QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!mute->isChecked());
        QVERIFY(!sinkMuted());
        mute->setFocus();
        QTest::keyClick(mute, Qt::Key_Space);
        QVERIFY(mute->isChecked());
        QVERIFY(sinkMuted());
        QVERIFY(m_failures.isEmpty());
    }

    // The MUTE box starts unchecked whatever the system mute is.
    void muteBoxStartsUnchecked()
    {
        pactl({"set-sink-mute", kTestSink, "1"});
        makePanel();
        QVERIFY(!m_panel->check_box_mute()->isChecked());
        QVERIFY(sinkMuted());
    }

    // Without a sound server: the error text in the standard error box, the
    // box as the user left it; the slider shows 0 and a move does nothing.
    void noServer()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        auto restore = qScopeGuard([saved] { qputenv("PULSE_SERVER", saved); });
        qputenv("PULSE_SERVER", "unix:/nonexistent/zirko-no-sound-server");
        makePanel();
        QTRY_COMPARE_WITH_TIMEOUT(slider()->value(), 0, 3000);

        auto *mute = m_panel->check_box_mute();
        emit m_panel->WMP()->playerState()->OnMediaChange();
        QTest::mouseClick(mute, Qt::LeftButton);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^SetMasterMuteValue failure, multimedia system error #[1-9]\\d*$"))
                     .match(m_failures.first())
                     .hasMatch(),
                 qPrintable(m_failures.first()));
        QVERIFY(mute->isChecked());

        slider()->setFocus();
        QTest::keyClick(slider(), Qt::Key_PageUp);
        QTRY_COMPARE_WITH_TIMEOUT(slider()->value(), 0, 2000);

        qputenv("PULSE_SERVER", saved);
        QVERIFY(!sinkMuted());
        QCOMPARE(sinkVolumes(), (QList<quint32>{PA_VOLUME_NORM * 4 / 10, PA_VOLUME_NORM * 4 / 10}));
    }
};

ZIRKO_TEST_MAIN(TestPlayerSound)
#include "tst_player_sound.moc"
