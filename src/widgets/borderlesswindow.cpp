#include "widgets/borderlesswindow.h"

#include "widgets/artlabel.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace {

bool systemMoveDefault()
{
    // A Wayland client cannot place its own windows; only the compositor's
    // interactive move works there. Under X11 and others the step-by-step move
    // follows any mouse button, which the window-system move does not promise.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int g_systemMove = -1; // -1: platform default

bool systemMoveAllowed()
{
    if (g_systemMove < 0)
        g_systemMove = systemMoveDefault() ? 1 : 0;
    return g_systemMove == 1;
}

GlowGlyph *makeGlyph(const QString &character, const QString &hint, const QString &name, QWidget *parent)
{
    auto *g = new GlowGlyph(character, hint, parent);
    g->setObjectName(name);
    if (character == QLatin1String("?"))
        g->setFont(Look::font(Look::Face::LucidaConsole, 16, true));
    return g;
}

} // namespace

WindowHeader::WindowHeader(const QString &title, bool withGlyphBox, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panel_head"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::color(Look::kGradientDark));
    setPalette(pal);

    m_background = new GradientGround(Look::headerGradient(), this);
    m_background->setObjectName(withGlyphBox ? QStringLiteral("background_head_other")
                                             : QStringLiteral("background_head"));

    m_title = new ArtLabel(title, this);
    m_title->setObjectName(QStringLiteral("txt_head"));
    m_title->setFont(Look::font(Look::Face::ComicSans, 19, true));
    m_title->setTextColor(Look::color(Look::kWindowColor));
    m_title->setOutlineColor(Look::color(Look::kOutlineBrown));
    m_title->setShadowColor(Look::kTitleShadow);
    m_title->setShadowLength(2);
    m_title->adjustSize();

    if (withGlyphBox) {
        auto *box = new GradientGround(Look::headerGradient(), this);
        box->setObjectName(QStringLiteral("panel_glyphs"));
        box->setAttribute(Qt::WA_NoMousePropagation);
        m_glyphBox = box;
        m_about = makeGlyph(QStringLiteral("?"), tr("About ZIRKO!"), QStringLiteral("but_about"), box);
        m_minimize = makeGlyph(QStringLiteral("_"), tr("Hide ZIRKO!"), QStringLiteral("but_minimize"), box);
        m_exit = makeGlyph(QStringLiteral("X"), tr("Exit ZIRKO!"), QStringLiteral("but_exit"), box);
    } else {
        m_exit = makeGlyph(QStringLiteral("X"), tr("Exit"), QStringLiteral("but_exit"), this);
    }
    layoutChildren();
}

void WindowHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->adjustSize();
}

void WindowHeader::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void WindowHeader::layoutChildren()
{
    const int w = width();
    const int h = height();
    m_title->move(3, -1);
    m_title->raise();
    if (m_glyphBox) {
        m_background->setGeometry(0, 0, qMax(0, w - kGlyphBoxWidth), h);
        m_glyphBox->setGeometry(w - kGlyphBoxWidth, 0, kGlyphBoxWidth, h);
        // Three 32-pixel icons fill the 97-pixel box, "?", "_", "X" from left to right.
        m_about->move(1, -1);
        m_minimize->move(33, -1);
        m_exit->move(65, -1);
    } else {
        m_background->setGeometry(0, 0, w, h);
        m_exit->move(w - 31, -1);
        m_exit->raise();
    }
}

BorderlessWindow::BorderlessWindow(Kind kind, const QString &title, int clientWidth, int clientHeight,
                                   QWidget *parent)
    : QDialog(parent), m_kind(kind)
{
    setWindowFlags((kind == Kind::Main ? Qt::Window : Qt::Dialog) | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("ZIRKO!"));
    setFixedSize(clientWidth + 2 * kBorder, clientHeight + 2 * kBorder);
    setFont(Look::font(Look::Face::MsSansSerif, 11));

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setGeometry(kBorder, kBorder, clientWidth, clientHeight);

    m_header = new WindowHeader(title, kind == Kind::Main, m_client);
    m_header->setGeometry(0, 0, clientWidth, kind == Kind::Main ? 30 : 32);
    connect(m_header->exitGlyph(), &QAbstractButton::clicked, this, [this] { but_exitClick(); });

    if (kind != Kind::Fixed) {
        addDragControl(m_header->background());
        addDragControl(m_header->title());
    }
}

BorderlessWindow::~BorderlessWindow() = default;

QSize BorderlessWindow::clientSize() const
{
    return m_client->size();
}

GlowGlyph *BorderlessWindow::exitGlyph() const
{
    return m_header->exitGlyph();
}

int BorderlessWindow::headerHeight() const
{
    return m_header->height();
}

void BorderlessWindow::addDragControl(QWidget *control)
{
    if (m_kind == Kind::Fixed || !control || m_dragControls.contains(control))
        return;
    m_dragControls.removeAll(nullptr);
    m_dragControls.append(control);
    control->installEventFilter(this);
}

void BorderlessWindow::removeDragControl(QWidget *control)
{
    if (control && m_dragControls.removeAll(control) > 0)
        control->removeEventFilter(this);
}

bool BorderlessWindow::isDragControl(const QWidget *control) const
{
    return control && m_dragControls.contains(const_cast<QWidget *>(control));
}

void BorderlessWindow::setSystemMoveAllowed(bool allowed)
{
    g_systemMove = allowed ? 1 : 0;
}

bool BorderlessWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (!control || !isDragControl(control))
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_drag.start = me->position().toPoint();
        m_pressGlobal = me->globalPosition().toPoint();
        m_windowAtPress = pos();
        // A compositor that accepts the move keeps the pointer until the
        // button is let go, so the release never reaches this window (so it is
        // on Wayland). The drag therefore ends here; left open, it would
        // outlast the gesture and be met stale by the next move or press.
        const bool systemMove = systemMoveAllowed() && windowHandle() && windowHandle()->startSystemMove();
        m_drag.dragging = !systemMove;
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_drag.dragging) {
            // The offset from the press in screen coordinates equals the
            // control-relative offset from the start point while the control
            // moves with the window, and it does not depend on when the window
            // system confirms the previous move.
            move(m_windowAtPress + (me->globalPosition().toPoint() - m_pressGlobal));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_drag.dragging = false;
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void BorderlessWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Look::color(Look::kWindowColor));
}

void BorderlessWindow::showEvent(QShowEvent *event)
{
    if (opensCentred() && !event->spontaneous())
        centreOnScreen();
    QDialog::showEvent(event);
}

void BorderlessWindow::centreOnScreen()
{
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2) + QPoint(1, 1));
}

void BorderlessWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape never reaches QDialog, whose reject() would close any window:
    // only the exit glyph's own click closes one.
    if (event->key() == Qt::Key_Escape) {
        escapePressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BorderlessWindow::escapePressed()
{
    GlowGlyph *exit = exitGlyph();
    if (!m_escapeCloses || !exit->isEnabled() || !exit->isVisibleTo(this))
        return false;
    exit->click();
    return true;
}

namespace {

bool takesTabFocus(const QWidget *w, const QWidget *window)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window);
}

// The control that stands for w in the Tab order: its outermost ancestor
// (or w) that takes the focus by Tab, or nullptr.
QWidget *tabStop(QWidget *w, const QWidget *window)
{
    QWidget *stop = nullptr;
    for (QWidget *p = w; p && p != window; p = p->parentWidget()) {
        if (takesTabFocus(p, window))
            stop = p;
    }
    return stop;
}

// Reading order of places in the window: rows from the top, each from the left.
void sortByLayout(QList<QWidget *> &widgets, const QWidget *window)
{
    struct Place
    {
        QWidget *w;
        QRect r;
    };
    QList<Place> places;
    for (QWidget *w : widgets)
        places.append({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.r.top() != b.r.top() ? a.r.top() < b.r.top() : a.r.left() < b.r.left();
    });
    widgets.clear();
    for (qsizetype i = 0; i < places.size();) {
        qsizetype end = i + 1;
        const int middle = places[i].r.top() + places[i].r.height() / 2;
        while (end < places.size() && places[end].r.top() < middle)
            ++end;
        std::stable_sort(places.begin() + i, places.begin() + end,
                         [](const Place &a, const Place &b) { return a.r.left() < b.r.left(); });
        for (qsizetype k = i; k < end; ++k)
            widgets.append(places[k].w);
        i = end;
    }
}

} // namespace

QList<QWidget *> BorderlessWindow::tabOrder() const
{
    QList<QWidget *> stops;
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->isWindow() || !takesTabFocus(w, this))
            continue;
        if (tabStop(w, this) == w)
            stops.append(w);
    }
    sortByLayout(stops, this);
    return stops;
}

bool BorderlessWindow::focusNextPrevChild(bool next)
{
    QList<QWidget *> stops = tabOrder();
    if (stops.isEmpty())
        return false;
    // The control that has the focus keeps its place among the others, even
    // when it no longer takes the focus (disabled or hidden while focused).
    QWidget *focus = focusWidget();
    QWidget *here = focus ? tabStop(focus, this) : nullptr;
    if (!here && focus && focus != this && isAncestorOf(focus))
        here = focus;
    QWidget *target = nullptr;
    if (!here) {
        target = next ? stops.first() : stops.last();
    } else {
        QList<QWidget *> placed = stops;
        if (!placed.contains(here)) {
            placed.append(here);
            sortByLayout(placed, this);
        }
        const qsizetype at = placed.indexOf(here);
        const qsizetype n = placed.size();
        for (qsizetype step = 1; step <= n && !target; ++step) {
            QWidget *w = placed[(at + (next ? step : n - step)) % n];
            if (w != here || stops.contains(w))
                target = w;
        }
    }
    if (!target)
        return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void BorderlessWindow::but_exitClick()
{
    close();
}
