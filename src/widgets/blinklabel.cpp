#include "widgets/blinklabel.h"

#include <QPainter>

BlinkLabel::BlinkLabel(QWidget *parent) : QLabel(parent), m_first(Qt::black), m_second(Qt::black)
{
    // The text is painted as it is (status lines name stations), so the label
    // never reads it as markup either.
    setTextFormat(Qt::PlainText);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &BlinkLabel::toggle);
}

void BlinkLabel::setTextColors(const QColor &first, const QColor &second)
{
    m_first = first;
    m_second = second;
    update();
}

void BlinkLabel::setInterval(int ms)
{
    m_timer.setInterval(qMax(1, ms));
}

void BlinkLabel::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void BlinkLabel::setShadowColor(const QColor &color)
{
    m_shadow = color;
    update();
}

void BlinkLabel::toggle()
{
    m_phase = !m_phase;
    update();
}

void BlinkLabel::showEvent(QShowEvent *event)
{
    m_timer.start();
    QLabel::showEvent(event);
}

void BlinkLabel::hideEvent(QHideEvent *event)
{
    // A hidden label needs no timer; it starts again with its first colour.
    m_timer.stop();
    m_phase = false;
    QLabel::hideEvent(event);
}

void BlinkLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isValid())
        p.fillRect(rect(), m_background);
    p.setFont(font());
    if (m_shadow.isValid()) {
        p.setPen(m_shadow);
        p.drawText(contentsRect().translated(1, 1), int(alignment()), text());
    }
    p.setPen(currentColor());
    p.drawText(contentsRect(), int(alignment()), text());
}
