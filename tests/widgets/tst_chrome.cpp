// The borderless frame every window draws: border and header, the drag
// controls of each kind of window, and the exit glyph.

#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/borderlesswindow.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Builds borderless windows of the Main, Movable and Fixed kinds, reads pixels from their grabs
// and sends them synthetic mouse and key events. The drag tests share one path: findControl()
// turns a name into a widget, posIn() turns a point in it into window coordinates, and Mouse
// carries press, moves and release to the widget found there, after which the window's position
// and drag state are read. The metatype declarations let window kinds and mouse buttons travel
// through the data columns of the table-driven tests.
Q_DECLARE_METATYPE(BorderlessWindow::Kind)
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

QWidget *findControl(BorderlessWindow *w, const QString &name)
{
    if (name == QLatin1String("panel_head"))
        return w->header();
    // The search goes by object name through the whole child tree and gives null when nothing
    // matches, so dragControls() checks the result before mapping a point through it.
    return w->findChild<QWidget *>(name);
}

// The window must be an ancestor of the control, as mapTo() requires.
QPoint posIn(QWidget *window, QWidget *control, QPoint local)
{
    return control->mapTo(window, local);
}

// Delivers mouse events as the window system path does: the press goes to
// the deepest widget under the pointer (and on to its parents while ignored),
// and while a button is held every move and the release go to that same
// widget, wherever the pointer is.
class Mouse
{
public:
    explicit Mouse(QWidget *window) : m_window(window) {}

    void press(Qt::MouseButton button, QPoint posInWindow)
    {
        // childAt() gives null where no child covers the point; the window itself then takes the
        // events.
        m_target = m_window->childAt(posInWindow);
        if (!m_target)
            m_target = m_window;
        // Kept in the pressed widget's own coordinates, so that it travels with the window. Once a
        // window has followed the pointer by (37, -21), this point maps to a global position
        // shifted by the same amount.
        m_pressLocal = m_target->mapFrom(m_window, posInWindow);
        // Qt counts the pressed button among buttons() during the press itself, so it is added
        // before sending; release() removes it before sending for the same reason.
        m_buttons |= button;
        send(QEvent::MouseButtonPress, button, m_window->mapToGlobal(posInWindow));
    }
    // A move of the pointer by delta from where it was last reported.
    void moveBy(QPoint delta) { send(QEvent::MouseMove, Qt::NoButton, m_last + delta); }
    // A move reported where the press was, in the pressed widget's coordinates.
    void moveToPressPoint() { send(QEvent::MouseMove, Qt::NoButton, m_target->mapToGlobal(m_pressLocal)); }
    void release(Qt::MouseButton button)
    {
        m_buttons &= ~button;
        // Sent at the last reported position, so the release brings no movement of its own.
        send(QEvent::MouseButtonRelease, button, m_last);
    }

private:
    void send(QEvent::Type type, Qt::MouseButton button, QPoint global)
    {
        m_last = global;
        // The local position is worked out from the global one at the moment of sending. After the
        // window has moved, the same global point therefore gives a different local point, as it
        // would with a real pointer.
        QMouseEvent e(type, QPointF(m_target->mapFromGlobal(global)), QPointF(global), button, m_buttons,
                      Qt::NoModifier);
        // sendEvent() delivers before it returns, so a test can compare the window's position
        // straight after a call.
        QApplication::sendEvent(m_target, &e);
    }

    QWidget *m_window;
    // Null until press(), which has to come before any move or release. It stays set after the
    // release, which lets dragControls() send one more move to the same widget.
    QWidget *m_target = nullptr;
    Qt::MouseButtons m_buttons;
    QPoint m_last;
    QPoint m_pressLocal;
};

} // namespace

class TestChrome : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test. The drags here are synthetic events that move no real pointer,
    // so a move handed over to the window system could not follow them.
    void initTestCase() { BorderlessWindow::setSystemMoveAllowed(false); }

    void frameAndHeader_data()
    {
        QTest::addColumn<BorderlessWindow::Kind>("kind");
        QTest::addColumn<int>("headerHeight");
        QTest::newRow("main") << BorderlessWindow::Kind::Main << 30;
        QTest::newRow("movable") << BorderlessWindow::Kind::Movable << 32;
        QTest::newRow("fixed") << BorderlessWindow::Kind::Fixed << 32;
    }

    // The size given to the constructor is the client area; a border of two pixels on each side
    // makes 485 x 407 into 489 x 411.
    void frameAndHeader()
    {
        QFETCH(BorderlessWindow::Kind, kind);
        QFETCH(int, headerHeight);
        BorderlessWindow w(kind, QStringLiteral("NEW VERSION"), 485, 407);
        QCOMPARE(w.size(), QSize(489, 411));
        QCOMPARE(w.clientSize(), QSize(485, 407));
        QCOMPARE(w.headerHeight(), headerHeight);
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        const QImage img = w.grab().toImage();
        const QColor amber(255, 199, 0);
        // The points lie in the border: 487 and 488 are its right columns, 409 and 410 its bottom
        // rows.
        for (const QPoint &p :
             {QPoint(0, 0), QPoint(1, 1), QPoint(488, 410), QPoint(200, 409), QPoint(487, 100)})
            QCOMPARE(img.pixelColor(p), amber);
        // The header ground starts with the light green of the gradient.
        QCOMPARE(img.pixelColor(250, 2), QColor(184, 255, 66));
        QCOMPARE(w.header()->title()->text(), QStringLiteral("NEW VERSION"));
        QCOMPARE(w.header()->title()->pos(), QPoint(3, -1));
        QCOMPARE(w.header()->title()->textColor(), amber);
        QVERIFY(w.header()->title()->font().bold());
        // The exit glyph at the right end of the header.
        GlowGlyph *x = w.exitGlyph();
        QCOMPARE(x->text(), QStringLiteral("X"));
        // Column 31 is the last of a glyph 32 pixels wide, so this compares the glyph's right edge
        // with the header's, allowing one pixel of difference.
        QVERIFY(qAbs(x->mapTo(w.header(), QPoint(31, 0)).x() - 485) <= 1);
        if (kind == BorderlessWindow::Kind::Main) {
            QWidget *box = w.header()->glyphBox();
            QCOMPARE(box->width(), 97);
            // QRect::right() is left + width - 1: a box of 97 pixels ending at 484 starts at 388,
            // exactly where the 388 pixel wide background ends.
            QCOMPARE(box->geometry().right(), 484);
            QVERIFY(w.header()->aboutGlyph()->x() < w.header()->minimizeGlyph()->x());
            QVERIFY(w.header()->minimizeGlyph()->x() < x->x());
            QCOMPARE(x->toolTip(), QStringLiteral("Exit ZIRKO!"));
            QCOMPARE(w.header()->background()->width(), 485 - 97);
        } else {
            QCOMPARE(x->toolTip(), QStringLiteral("Exit"));
        }
    }

    // Each row names a control by its object name and says whether pressing there may drag the
    // window. The ground of a Main window has another object name than that of the other kinds.
    void dragControls_data()
    {
        QTest::addColumn<BorderlessWindow::Kind>("kind");
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        using K = BorderlessWindow::Kind;
        QTest::newRow("main title, left") << K::Main << "txt_head" << Qt::LeftButton << true;
        QTest::newRow("main title, right") << K::Main << "txt_head" << Qt::RightButton << true;
        QTest::newRow("main ground, middle")
            << K::Main << "background_head_other" << Qt::MiddleButton << true;
        QTest::newRow("main glyph box") << K::Main << "panel_glyphs" << Qt::LeftButton << false;
        QTest::newRow("main about glyph") << K::Main << "but_about" << Qt::LeftButton << false;
        QTest::newRow("main exit glyph, right") << K::Main << "but_exit" << Qt::RightButton << false;
        QTest::newRow("dialog title") << K::Movable << "txt_head" << Qt::LeftButton << true;
        QTest::newRow("dialog ground, right") << K::Movable << "background_head" << Qt::RightButton << true;
        QTest::newRow("dialog exit glyph") << K::Movable << "but_exit" << Qt::LeftButton << false;
        QTest::newRow("fixed title") << K::Fixed << "txt_head" << Qt::LeftButton << false;
        QTest::newRow("fixed ground") << K::Fixed << "background_head" << Qt::LeftButton << false;
    }

    void dragControls()
    {
        QFETCH(BorderlessWindow::Kind, kind);
        QFETCH(QString, control);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);

        BorderlessWindow w(kind, QStringLiteral("ZIRKO!"), 436, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Placed only after it is exposed, since showing may choose a position of its own; the
        // retrying compare waits until the move has taken effect.
        w.move(100, 120);
        QTRY_COMPARE(w.pos(), QPoint(100, 120));
        QWidget *c = findControl(&w, control);
        QVERIFY2(c, qPrintable(control));
        const QPoint grip = posIn(&w, c, QPoint(4, 6));

        Mouse mouse(&w);
        mouse.press(button, grip);
        QCOMPARE(w.dragState().dragging, moves);
        mouse.moveBy(QPoint(37, -21));
        // A dragged window goes from (100, 120) to (100 + 37, 120 - 21) = (137, 99); the later
        // jump by (-600, -700) takes it on to (-463, -601).
        const QPoint expected = moves ? QPoint(137, 99) : QPoint(100, 120);
        QCOMPARE(w.pos(), expected);
        // The grip point stays under the pointer: a move reported at the same
        // place in the pressed control leaves the window where it is.
        mouse.moveToPressPoint();
        QCOMPARE(w.pos(), expected);
        // Off the window entirely, with no limit.
        mouse.moveBy(QPoint(-600, -700));
        QCOMPARE(w.pos(), moves ? QPoint(-463, -601) : QPoint(100, 120));
        mouse.release(button);
        QVERIFY(!w.dragState().dragging);
        // After the release a move does nothing.
        const QPoint after = w.pos();
        mouse.moveBy(QPoint(50, 50));
        QCOMPARE(w.pos(), after);
    }

    void dragStateIsPerWindow()
    {
        BorderlessWindow about(BorderlessWindow::Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), 485, 407);
        BorderlessWindow version(BorderlessWindow::Kind::Movable, QStringLiteral("NEW VERSION"), 485, 407);
        about.show();
        version.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QVERIFY(QTest::qWaitForWindowExposed(&version));
        QWidget *title = about.header()->title();
        Mouse mouse(&about);
        mouse.press(Qt::LeftButton, posIn(&about, title, QPoint(7, 9)));
        QVERIFY(about.dragState().dragging);
        // The drag start is held in the coordinates of the pressed control, here the title, and
        // not in those of the window.
        QCOMPARE(about.dragState().start, QPoint(7, 9));
        QVERIFY(!version.dragState().dragging);
        QCOMPARE(version.dragState().start, QPoint(0, 0));
        mouse.release(Qt::LeftButton);
    }

    // The header is no drag control until it is added, although a Movable window can be dragged by
    // its title. On a Fixed window adding has no effect.
    void addedDragControl()
    {
        BorderlessWindow w(BorderlessWindow::Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), 485, 407);
        QVERIFY(!w.isDragControl(w.header()));
        w.addDragControl(w.header());
        QVERIFY(w.isDragControl(w.header()));
        BorderlessWindow fixed(BorderlessWindow::Kind::Fixed, QStringLiteral("RADIO"), 785, 638);
        fixed.addDragControl(fixed.header());
        QVERIFY(!fixed.isDragControl(fixed.header()));
        QVERIFY(!fixed.isDragControl(fixed.header()->title()));
    }

    void fixedWindowOpensCentred()
    {
        BorderlessWindow w(BorderlessWindow::Kind::Fixed, QStringLiteral("RADIO"), 785, 638);
        // Moves it away from the centre first, so that only showing can have centred it.
        w.move(0, 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint centre = w.screen()->geometry().center();
        QTRY_VERIFY((w.geometry().center() - centre).manhattanLength() <= 2);
    }

    void exitGlyphEndsModalShowing()
    {
        BorderlessWindow w(BorderlessWindow::Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), 485, 407);
        // exec() blocks in its own event loop, so the key and the click have to come from a timer
        // that fires inside it.
        QTimer::singleShot(50, &w, [&w] {
            // Escape does not close it; the exit glyph does.
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QTest::mouseClick(w.exitGlyph(), Qt::LeftButton, {}, QPoint(16, 16));
        });
        // Ends exec() after five seconds if the glyph fails to. A single-shot timer is inactive
        // once it has fired, so finding it still active below proves that the glyph closed the
        // window.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &w, &QDialog::reject);
        watchdog.start(5000);
        w.exec();
        QVERIFY(watchdog.isActive());
        QVERIFY(!w.isVisible());
    }

    // A press on the disabled glyph must neither close the window nor fall through to the header
    // and start a drag.
    void disabledExitGlyphDoesNothing()
    {
        BorderlessWindow w(BorderlessWindow::Kind::Movable, QStringLiteral("NEW VERSION"), 485, 407);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.exitGlyph()->setEnabled(false);
        const QPoint p = posIn(&w, w.exitGlyph(), QPoint(16, 16));
        const QPoint before = w.pos();
        Mouse mouse(&w);
        mouse.press(Qt::LeftButton, p);
        mouse.moveBy(QPoint(30, 30));
        mouse.release(Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(w.pos(), before);
    }
};

ZIRKO_TEST_MAIN(TestChrome)
#include "tst_chrome.moc"
