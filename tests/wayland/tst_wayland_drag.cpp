// Dragging a borderless window on a real Wayland compositor: the press on a
// drag control hands the move to the compositor, which then owns the gesture
// and keeps the release; the window's own drag must end with the press.
//
// Run by wayland-pointer.sh: a Weston session whose seat is the pointer of the
// X server around it, so xdotool gives real presses, moves and releases that
// reach this program only through the compositor. (A headless Weston has no
// pointer, so there startSystemMove() returns false and the compositor never
// takes a move.) The session has no panel and the window is larger than the
// output, so the shell places it at the output's top left corner; the test
// still reads every position from the events the window gets, never from
// where it thinks it is.

#include "support/testmain.h"
#include "widgets/borderlesswindow.h"
#include "widgets/gradientground.h"

#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

namespace {

constexpr int kTimeout = 20000; // ms; events cross two servers on a busy machine

// What the compositor delivers to one window, seen before any widget gets it.
class WindowEvents : public QObject
{
public:
    int presses = 0;
    int releases = 0;
    int leaves = 0;
    // Where the pointer was last reported with no button held (by an enter
    // or a move), in window coordinates.
    QPoint pointer{-1, -1};

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ++presses;
            break;
        case QEvent::MouseButtonRelease:
            ++releases;
            break;
        case QEvent::Leave:
            ++leaves;
            break;
        case QEvent::Enter:
            pointer = static_cast<QEnterEvent *>(event)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->buttons() == Qt::NoButton)
                pointer = me->position().toPoint();
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

class TestWaylandDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("needs the Wayland platform (run through wayland-pointer.sh)");
        m_output = qEnvironmentVariable("ZIRKO_WESTON_XWINDOW");
        if (m_output.isEmpty())
            QSKIP("ZIRKO_WESTON_XWINDOW does not name the compositor's X window");
    }

    // Two drags in a row, each handed to the compositor. Between and after
    // them the pointer moves with no button held over the drag control.
    void systemMoveEndsTheDrag()
    {
        BorderlessWindow w(BorderlessWindow::Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), 500, 400);
        QWidget *ground = w.header()->background();
        // Plain moves reach the drag control too, as they would any control
        // that tracks the pointer.
        ground->setMouseTracking(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        WindowEvents seen;
        w.windowHandle()->installEventFilter(&seen);
        const QPoint qtPos = w.pos();

        // Over the header ground, away from the title.
        QPoint pointer(200, 15);
        QVERIFY(pointerTo(pointer));
        QTRY_VERIFY_WITH_TIMEOUT(ground->underMouse(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(seen.pointer.x() >= 0, kTimeout);
        QPoint grip = seen.pointer; // where the pointer is in the window

        const struct
        {
            QPoint drag;  // pointer travel with the button held
            QPoint after; // a further move with no button held
        } gestures[] = {{QPoint(60, 40), QPoint(10, 8)}, {QPoint(-30, 20), QPoint(-6, 5)}};
        for (const auto &g : gestures) {
            const int presses = seen.presses;
            const int leaves = seen.leaves;
            QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
            QTRY_COMPARE_WITH_TIMEOUT(seen.presses, presses + 1, kTimeout);
            // The compositor took the move: its grab takes the pointer away
            // from the window.
            QTRY_VERIFY2_WITH_TIMEOUT(seen.leaves > leaves, "the compositor did not take the move", kTimeout);
            QCOMPARE(w.dragState().start, ground->mapFrom(&w, grip));
            QVERIFY2(!w.dragState().dragging, "the drag outlives a press the compositor took");

            pointer += g.drag;
            QVERIFY(pointerTo(pointer));
            QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
            pointer += g.after;
            QVERIFY(pointerTo(pointer));

            // The window went along with the pointer (the grip stayed under
            // it), and the release went to the compositor, not the window.
            grip += g.after;
            QTRY_COMPARE_WITH_TIMEOUT(seen.pointer, grip, kTimeout);
            QCOMPARE(seen.releases, 0);
            // The plain move neither resumed a drag nor moved the window from here.
            QVERIFY(!w.dragState().dragging);
            QCOMPARE(w.pos(), qtPos);
        }
    }

private:
    static bool xdotool(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        if (p.waitForFinished(kTimeout) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        qWarning("xdotool %s failed: %s", qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return false;
    }

    // Moves the seat's pointer to pos in the compositor's output.
    bool pointerTo(QPoint pos) const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_output,
                        QString::number(pos.x()), QString::number(pos.y())});
    }

    QString m_output;
};

ZIRKO_TEST_MAIN(TestWaylandDrag)
#include "tst_wayland_drag.moc"
