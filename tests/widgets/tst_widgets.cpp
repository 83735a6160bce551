// The look-only widgets: colours as the designs give them, fonts with their
// stand-ins, what each widget paints in each state, and what it tells the
// accessibility interface.

#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/flatcheckbox.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"
#include "widgets/percentbar.h"

#include <QAccessible>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

// Paints w into an image and converts it to RGB32, which has no alpha. Pixels read back are
// therefore opaque and can be compared with == against the plain colours from Look.
QImage grab(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts exact matches only. Pixels blended by antialiasing at the edge of a glyph do not count,
// which is why the tests ask for "more than a few" where a colour must be present and for exactly
// 0 where it must be absent.
int countColor(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c ? 1 : 0;
    return n;
}

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with the default, a
// red of 252 is near 255 but 251 is not. Used where a gradient makes the exact value depend on
// rounding.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString accessibleName(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

// Each slot builds its own widgets and the class has no members, so no test depends on what
// another left behind. A slot ending in _data supplies the rows for the slot of the same name
// without the ending.
class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // The numbers hold red in the lowest byte, then green, then blue, the reverse of the usual
    // 0xRRGGBB. For example 51199 is 0x00C7FF: red 0xFF = 255, green 0xC7 = 199, blue 0. The last
    // row would come out red if the order were mixed up.
    void colorValues_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("rgb");
        QTest::newRow("window 51199") << quint32(51199) << QColor(255, 199, 0);
        QTest::newRow("gradient 4390840") << quint32(4390840) << QColor(184, 255, 66);
        QTest::newRow("gradient 62617") << quint32(62617) << QColor(153, 244, 0);
        QTest::newRow("gradient 56714") << quint32(56714) << QColor(138, 221, 0);
        QTest::newRow("glow 54527") << quint32(54527) << QColor(255, 212, 0);
        QTest::newRow("glyph 11791868") << quint32(11791868) << QColor(252, 237, 179);
        QTest::newRow("cream 13235453") << quint32(13235453) << QColor(253, 244, 201);
        QTest::newRow("blink 57228") << quint32(57228) << QColor(140, 223, 0);
        QTest::newRow("pure blue") << quint32(0xFF0000) << QColor(0, 0, 255);
    }

    void colorValues()
    {
        QFETCH(quint32, value);
        QFETCH(QColor, rgb);
        QCOMPARE(Look::color(value), rgb);
    }

    // The face travels through the table as an int and is cast back to Look::Face in the test.
    void fontStandIns_data()
    {
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("family");
        QTest::newRow("Comic Sans MS") << int(Look::Face::ComicSans) << QStringLiteral("Comic Neue");
        QTest::newRow("Lucida Console")
            << int(Look::Face::LucidaConsole) << QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("Lucida Sans") << int(Look::Face::LucidaSans) << QStringLiteral("DejaVu Sans");
    }

    void fontStandIns()
    {
        QFETCH(int, face);
        QFETCH(QString, family);
        const QFont f = Look::font(Look::Face(face), 19, true);
        QCOMPARE(f.pixelSize(), 19);
        QVERIFY(f.bold());
        QCOMPARE(QFontInfo(f).family(), family);
    }

    // Bands are three rows high: y / 3 * 3 is the first row of the band that holds y, so row 31 is
    // compared with row 30. Reading one pixel at x = 7 and the other at x = 20 also shows that the
    // colour does not change across the width.
    void gradientIsDrawnInBands()
    {
        GradientGround g(Look::headerGradient());
        g.resize(50, 32);
        const QImage img = grab(&g);
        QCOMPARE(img.pixelColor(10, 0), Look::color(Look::kGradientLight));
        // Every row of a band has the band's colour; the colour reaches the
        // last stop towards the bottom.
        for (int y = 0; y < 32; ++y)
            QCOMPARE(img.pixelColor(7, y), img.pixelColor(20, y / 3 * 3));
        QCOMPARE(img.pixelColor(10, 31), g.colorAt(31));
        // Row 27 starts the tenth band. Without this check a ground painted in one colour
        // throughout would pass the row comparisons above.
        QVERIFY(img.pixelColor(10, 0) != img.pixelColor(10, 3 * 9));
        // A single colour gives a plain ground.
        g.setColors({Look::color(Look::kCream)});
        QCOMPARE(countColor(grab(&g), Look::color(Look::kCream)), 50 * 32);
    }

    // The glow is checked both as the reported state and as painted pixels, since either could
    // change without the other.
    void glyphGlowsOnlyWhileHoveredAndEnabled()
    {
        QWidget top;
        top.resize(100, 100);
        auto *glyph = new GlowGlyph(QStringLiteral("X"), QStringLiteral("Exit"), &top);
        glyph->move(10, 10);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        const QColor glow = Look::color(Look::kGlowColor);

        QCOMPARE(countColor(grab(glyph), glow), 0);
        // The event is sent by hand, so the result does not hang on where the real pointer is. The
        // glyph sits at (10, 10), so its own point (5, 5) is (15, 15) in the window.
        QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QApplication::sendEvent(glyph, &enter);
        QVERIFY(glyph->isGlowing());
        QVERIFY(countColor(grab(glyph), glow) > 4);

        glyph->setEnabled(false);
        QVERIFY(!glyph->isGlowing());
        QCOMPARE(countColor(grab(glyph), glow), 0);
        // Disabled, the glyph loses its normal colour as well as the glow.
        QCOMPARE(countColor(grab(glyph), Look::color(Look::kGlyphColor)), 0);

        QEvent leave(QEvent::Leave);
        // Enabled again before the leave event, so that being disabled cannot be what keeps the
        // glow off in the check that follows.
        glyph->setEnabled(true);
        QApplication::sendEvent(glyph, &leave);
        QVERIFY(!glyph->isGlowing());

        QCOMPARE(glyph->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(glyph->toolTip(), QStringLiteral("Exit"));
        QCOMPARE(glyph->size(), QSize(32, 32));
    }

    void glyphClicksOnlyWhileEnabled()
    {
        GlowGlyph glyph(QStringLiteral("X"), QStringLiteral("Exit"));
        glyph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glyph));
        QSignalSpy clicked(&glyph, &QAbstractButton::clicked);
        QTest::mouseClick(&glyph, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(clicked.size(), 1);
        glyph.setEnabled(false);
        QTest::mouseClick(&glyph, Qt::LeftButton, {}, QPoint(16, 16));
        // The spy adds up over its lifetime, so a count still at 1 means the second click was
        // swallowed.
        QCOMPARE(clicked.size(), 1);
    }

    // Blinking is tied to visibility: off before the first show, on once shown, off again after
    // hide.
    void blinkLabelSwitchesColoursWhileVisible()
    {
        BlinkLabel label;
        label.setTextColors(Look::color(Look::kGreen), Look::color(Look::kPaleYellow));
        label.setText(QStringLiteral("PLEASE WAIT"));
        QCOMPARE(label.interval(), 300);
        QVERIFY(!label.isBlinking());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.isBlinking());
        // The starting colour is read, not assumed, because a switch may already have happened
        // while waiting for the window. Seeing it change and then come back proves that two
        // colours alternate; each wait of 1000 ms leaves room for three intervals of 300 ms.
        const QColor first = label.currentColor();
        QTRY_VERIFY_WITH_TIMEOUT(label.currentColor() != first, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(label.currentColor() == first, 1000);
        label.hide();
        QVERIFY(!label.isBlinking());
    }

    // The shadow is the text once more, one pixel right and down, under it.
    // Drawn without antialiasing, every pixel is ground, text or shadow.
    void blinkLabelShadow()
    {
        const QColor text = Look::color(Look::kGreen);
        const QColor ground = Look::color(Look::kCream);
        const QColor shadow(128, 128, 128);
        BlinkLabel label;
        QFont f = Look::font(Look::Face::LucidaConsole, 27);
        f.setStyleStrategy(QFont::NoAntialias);
        label.setFont(f);
        // Both blink colours are the same, so the text has one known colour whichever phase the
        // label is in.
        label.setTextColors(text, text);
        label.setBackgroundColor(ground);
        label.setShadowColor(shadow);
        label.setAlignment(Qt::AlignCenter);
        label.setText(QStringLiteral("PLEASE WAIT"));
        label.resize(380, 32);

        const QImage img = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // On a screen with a device pixel ratio other than 1 the image would have another size,
        // and a shadow offset of one pixel would not be one pixel of the image.
        QCOMPARE(img.size(), QSize(380, 32));
        auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
        int shadowPixels = 0;
        // Starts at 1 in both directions because each pixel is compared with its neighbour up and
        // left, which row 0 and column 0 do not have.
        for (int y = 1; y < img.height(); ++y) {
            for (int x = 1; x < img.width(); ++x) {
                const QColor c = at(x, y);
                QVERIFY2(c == text || c == ground || c == shadow, qPrintable(c.name()));
                if (c == shadow) {
                    ++shadowPixels;
                    // Up and left of every shadow pixel lies the text.
                    QVERIFY2(at(x - 1, y - 1) == text, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                } else if (at(x - 1, y - 1) == text && c != text) {
                    // The reverse check: a text pixel at (10, 5) needs shadow at (11, 6), unless
                    // the text itself covers that place.
                    QFAIL(qPrintable(QStringLiteral("no shadow at %1,%2").arg(x).arg(y)));
                }
            }
        }
        // Keeps the loop from passing on a label that painted no shadow at all.
        QVERIFY(shadowPixels > 50);

        // An invalid colour switches the shadow off.
        label.setShadowColor(QColor());
        const QImage plain = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                QVERIFY(QColor(plain.pixel(x, y)) != shadow);
    }

    // The faces rank in order: the down colour wins over the focused colour, which wins over the
    // background. The button is still hovered when it is set down, so that step tests the ranking.
    void flatButtonFaces()
    {
        FlatButton b(QStringLiteral("RADIO"));
        b.setBackgroundColor(Qt::white);
        b.setFocusedColor(Look::color(Look::kGreen));
        b.setDownColor(Look::color(Look::kCream));
        b.setBorderColor(Look::color(Look::kWindowColor));
        b.resize(98, 25);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QCOMPARE(b.currentBackgroundColor(), QColor(Qt::white));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
        QCOMPARE(b.currentBackgroundColor(), Look::color(Look::kGreen));
        b.setDown(true);
        QCOMPARE(b.currentBackgroundColor(), Look::color(Look::kCream));
        const QImage img = grab(&b);
        QCOMPARE(img.pixelColor(0, 0), Look::color(Look::kWindowColor));
        QCOMPARE(img.pixelColor(3, 3), Look::color(Look::kCream));
        b.setDown(false);

        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        b.setEnabled(false);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    }

    // The check mark is found by its colour, which nothing else in the box may use: no green pixel
    // while unchecked, some once checked.
    void flatCheckBoxToggles()
    {
        FlatCheckBox box(QStringLiteral("MUTE"));
        box.setCheckColor(Look::color(Look::kGreen));
        box.resize(54, 17);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy clicked(&box, &QAbstractButton::clicked);
        QCOMPARE(countColor(grab(&box), Look::color(Look::kGreen)), 0);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(box.isChecked());
        QCOMPARE(clicked.size(), 1);
        QVERIFY(countColor(grab(&box), Look::color(Look::kGreen)) > 0);
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Space);
        QVERIFY(!box.isChecked());
        // Masked with TabFocus because the policy may hold further flags, such as focus by click.
        QCOMPARE(box.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }

    // Values out of range are dropped, not clamped: after 10, setting 101 leaves 10 and not 100,
    // and setting -1 leaves 10 and not 0.
    void percentBarPositions_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 100 << 40 << 40;
        QTest::newRow("above maximum ignored") << 100 << 101 << 10;
        QTest::newRow("below minimum ignored") << 100 << -1 << 10;
        QTest::newRow("maximum") << 100 << 100 << 100;
        QTest::newRow("large maximum") << 5000000 << 2500000 << 2500000;
    }

    void percentBarPositions()
    {
        QFETCH(int, maximum);
        QFETCH(int, set);
        QFETCH(int, expected);
        PercentBar bar;
        bar.setMaximum(maximum);
        // A start value of 10 lies away from both ends, so an ignored value can be told from a
        // clamped one.
        bar.setValue(maximum == 100 ? 10 : 0);
        bar.setValue(set);
        QCOMPARE(bar.value(), expected);
    }

    void percentBarGrowsFromTheTop()
    {
        PercentBar bar;
        bar.setGrowDown(true);
        bar.setFillColors(Look::colors({Look::kWindowColor, Look::kCream, Look::kWhite}));
        bar.setBackgroundColor(Look::color(Look::kWindowColor));
        bar.resize(40, 100);
        bar.setValue(50);
        QCOMPARE(bar.filledLength(), 50);
        const QImage img = grab(&bar);
        // The filled top half shows the top half of the gradient: amber fading
        // to cream; the rest is the background colour.
        QVERIFY(near(img.pixelColor(20, 0), Look::color(Look::kWindowColor)));
        // Row 48 is almost halfway down the bar, where the gradient should be near cream, whose
        // blue is 201; about 48/50 of that is 193, within the 12 allowed. Were the whole gradient
        // squeezed into the filled half, this row would be almost white and fail.
        const QColor mid = img.pixelColor(20, 48);
        QVERIFY(qAbs(mid.blue() - 201) < 12);
        QCOMPARE(img.pixelColor(20, 75), Look::color(Look::kWindowColor));
        QVERIFY(!bar.isTextVisible());
    }

    // The two pixels lie on either side of the border's inner edge, so a border one pixel too thin
    // or too thick fails.
    void colorPanelBorder()
    {
        ColorPanel p(Look::color(Look::kCream));
        p.setBorder(2, Look::color(Look::kWindowColor));
        p.resize(20, 20);
        const QImage img = grab(&p);
        QCOMPARE(img.pixelColor(1, 1), Look::color(Look::kWindowColor));
        QCOMPARE(img.pixelColor(2, 2), Look::color(Look::kCream));
    }

    void artLabelPaintsOutlineAndShadow()
    {
        ArtLabel l(QStringLiteral("ZIRKO!"));
        l.setFont(Look::font(Look::Face::ComicSans, 19, true));
        l.setTextColor(Look::color(Look::kWindowColor));
        l.setOutlineColor(Qt::black);
        l.setShadowColor(Qt::blue);
        l.setShadowLength(3);
        l.adjustSize();
        // The label's own size must leave room beyond the bare text for outline and shadow, or
        // they would be cut off.
        QVERIFY(l.width() > QFontMetrics(l.font()).horizontalAdvance(l.text()));
        const QImage img = grab(&l);
        QVERIFY(countColor(img, Look::color(Look::kWindowColor)) > 10);
        QVERIFY(countColor(img, QColor(Qt::blue)) > 10);
    }

    // The children belong to top and go with it.
    void accessibleTextsFollowWhatIsShown()
    {
        QWidget top;
        auto *art = new ArtLabel(QStringLiteral("ABOUT ZIRKO!"), &top);
        auto *blink = new BlinkLabel(&top);
        blink->setText(QStringLiteral("PLEASE WAIT"));
        auto *button = new FlatButton(QStringLiteral("RADIO"), &top);
        auto *glyph = new GlowGlyph(QStringLiteral("?"), QStringLiteral("About ZIRKO!"), &top);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        QCOMPARE(accessibleName(art), QStringLiteral("ABOUT ZIRKO!"));
        QCOMPARE(accessibleName(blink), QStringLiteral("PLEASE WAIT"));
        blink->setText(QStringLiteral("NOT CONNECT SERVER"));
        QCOMPARE(accessibleName(blink), QStringLiteral("NOT CONNECT SERVER"));
        QCOMPARE(accessibleName(button), QStringLiteral("RADIO"));
        // The name is the character shown; the hint text comes as the description instead.
        QCOMPARE(accessibleName(glyph), QStringLiteral("?"));
        QAccessibleInterface *g = QAccessible::queryAccessibleInterface(glyph);
        QCOMPARE(g->text(QAccessible::Description), QStringLiteral("About ZIRKO!"));
        QCOMPARE(g->role(), QAccessible::Button);

        // Pressing through the accessibility interface clicks.
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(button);
        // Checked first because the pointer is used just below, and a failed QVERIFY leaves the
        // test.
        QVERIFY(b->actionInterface());
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The click may come only after the event loop has run, so the count is waited for.
        QTRY_COMPARE(clicked.size(), 1);

        blink->hide();
        // A hidden label keeps its interface but reports itself as invisible.
        QVERIFY(QAccessible::queryAccessibleInterface(blink)->state().invisible);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc file must be included below the class it
// describes.
ZIRKO_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
