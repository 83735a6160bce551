/*
 * Paints a progress bar flat instead of through the widget style. The setters store colours and
 * direction and ask for a repaint; paintEvent lays the background, then covers as many pixels as
 * filledLength reports.
 */
#include "widgets/percentbar.h"

#include <QLinearGradient>
#include <QPainter>

PercentBar::PercentBar(QWidget *parent) : QProgressBar(parent), m_background(Qt::white)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    m_fill = {QColor(0, 120, 215)};
}

void PercentBar::setGrowDown(bool down)
{
    m_growDown = down;
    setOrientation(down ? Qt::Vertical : Qt::Horizontal);
    // Qt fills a vertical bar from the bottom up, so growing down also needs the inverted
    // appearance.
    setInvertedAppearance(down);
    update();
}

void PercentBar::setFillColors(const QList<QColor> &colors)
{
    m_fill = colors;
    update();
}

void PercentBar::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

int PercentBar::filledLength() const
{
    const int full = m_growDown ? height() : width();
    const qint64 span = qint64(maximum()) - minimum();
    // A range with equal ends would divide by zero, and a reset bar holds a value below its
    // minimum.
    if (span <= 0 || value() < minimum())
        return 0;
    // Multiplied in 64 bits before dividing, and rounded down: 150 pixels at 33 of 0 to 100 give
    // 49.
    return int(qint64(full) * (qint64(value()) - minimum()) / span);
}

void PercentBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const int len = filledLength();
    if (len <= 0 || m_fill.isEmpty())
        return;
    // One fixed gradient over the whole bar; the filled part shows its share.
    QLinearGradient g(QPointF(0, 0), m_growDown ? QPointF(0, height()) : QPointF(width(), 0));
    // A single colour takes both ends, as the spacing below would divide by zero; three colours
    // land at 0, 0.5 and 1.
    if (m_fill.size() == 1) {
        g.setColorAt(0, m_fill.first());
        g.setColorAt(1, m_fill.first());
    } else {
        for (int i = 0; i < m_fill.size(); ++i)
            g.setColorAt(double(i) / (m_fill.size() - 1), m_fill[i]);
    }
    const QRect filled = m_growDown ? QRect(0, 0, width(), len) : QRect(0, 0, len, height());
    p.fillRect(filled, g);
}
