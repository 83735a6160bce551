/*
 * Turns a colour list into horizontal bands: paintEvent steps down the widget by the band height
 * and asks colorAt() for each fill.
 */
#include "widgets/gradientground.h"

#include <QPainter>

GradientGround::GradientGround(QWidget *parent) : QWidget(parent) {}

GradientGround::GradientGround(const QList<QColor> &colors, QWidget *parent) : QWidget(parent)
{
    setColors(colors);
}

void GradientGround::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    update();
}

void GradientGround::setLineHeight(int pixels)
{
    // The minimum of 1 matters twice: colorAt() divides by this value, and the paint loop advances
    // by it.
    m_lineHeight = qMax(1, pixels);
    update();
}

QColor GradientGround::colorAt(int y) const
{
    if (m_colors.isEmpty())
        return palette().color(QPalette::Window);
    if (m_colors.size() == 1)
        return m_colors.first();
    // Each band takes the colour at its top row, so a band is one colour.
    const int band = qMax(0, y) / m_lineHeight * m_lineHeight;
    const int span = qMax(1, height() - 1);
    const double t = qBound(0.0, double(band) / span, 1.0) * (m_colors.size() - 1);
    // Keeps i + 1 inside the list at the bottom end. With 3 colours, height 31 and 3-pixel bands,
    // y = 30 gives t = 2, i = 1 and f = 1, which is exactly the last colour.
    const int i = qMin(int(t), int(m_colors.size()) - 2);
    const double f = t - i;
    const QColor &a = m_colors[i];
    const QColor &b = m_colors[i + 1];
    return QColor(qRound(a.red() + (b.red() - a.red()) * f), qRound(a.green() + (b.green() - a.green()) * f),
                  qRound(a.blue() + (b.blue() - a.blue()) * f));
}

void GradientGround::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int y = 0; y < height(); y += m_lineHeight)
        p.fillRect(0, y, width(), m_lineHeight, colorAt(y));
}
