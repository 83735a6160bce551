#include "widgets/glowglyph.h"

#include "widgets/enterpress.h"

#include "widgets/look.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

GlowGlyph::GlowGlyph(QWidget *parent) : GlowGlyph(QString(), QString(), parent) {}

GlowGlyph::GlowGlyph(const QString &character, const QString &hint, QWidget *parent)
    : QAbstractButton(parent), m_textColor(Look::color(Look::kGlyphColor)),
      m_glowColor(Look::color(Look::kGlowColor))
{
    setText(character);
    setHint(hint);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_Hover);
    setFont(Look::font(Look::Face::LucidaSans, 16, true));
    resize(kSize, kSize);
}

void GlowGlyph::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void GlowGlyph::setGlowColor(const QColor &color)
{
    m_glowColor = color;
    update();
}

void GlowGlyph::setHint(const QString &hint)
{
    setToolTip(hint);
}

void GlowGlyph::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlowGlyph::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlowGlyph::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void GlowGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The icon picture: a dark green disc with a light rim, so the pale
    // character stands out on the green header.
    const QRectF disc = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    QRadialGradient g(disc.center() - QPointF(3, 4), disc.width() * 0.75);
    g.setColorAt(0.0, QColor(92, 150, 40));
    g.setColorAt(1.0, QColor(28, 70, 16));
    p.setBrush(g);
    p.setPen(QPen(QColor(196, 240, 120), 1.0));
    p.drawEllipse(disc);

    if (text().isEmpty())
        return;
    const QFontMetrics fm(font());
    // Across, the character's ink is centred; down, its line box is, so "_"
    // keeps its place low in the icon.
    const QRect ink = fm.tightBoundingRect(text());
    const int x = (width() - ink.width()) / 2 - ink.left();
    const int y = (height() - fm.height()) / 2 + fm.ascent();

    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(x, y, text());
        return;
    }
    // The keyboard's focus lights the glyph as the mouse does.
    if (isGlowing() || hasFocus()) {
        p.setPen(m_glowColor);
        p.drawText(x - 1, y - 1, text());
        p.drawText(x + 1, y - 1, text());
        p.drawText(x - 1, y + 1, text());
        p.drawText(x + 1, y + 1, text());
    }
    p.setPen(m_textColor);
    p.drawText(x, y, text());
    if (hasFocus()) {
        // The keyboard's mark: a dotted ring in the glow colour around the icon.
        p.setPen(QPen(m_glowColor, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void GlowGlyph::keyPressEvent(QKeyEvent *event)
{
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
