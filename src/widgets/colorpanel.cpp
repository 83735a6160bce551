/*
 * Paints a plain or bordered rectangle from stored colours and a width; the setters only store and
 * schedule a repaint, so several changes in a row can share one.
 */
#include "widgets/colorpanel.h"

#include <QPainter>

ColorPanel::ColorPanel(QWidget *parent) : ColorPanel(Qt::white, parent) {}

ColorPanel::ColorPanel(const QColor &color, QWidget *parent) : QWidget(parent), m_backgroundColor(color) {}

void ColorPanel::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ColorPanel::setBorder(int width, const QColor &color)
{
    m_borderWidth = qMax(0, width);
    m_borderColor = color;
    update();
}

void ColorPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_borderWidth > 0) {
        p.fillRect(rect(), m_borderColor);
        // A 100 x 50 panel with border 3 keeps a 94 x 44 interior.
        p.fillRect(rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth),
                   m_backgroundColor);
    } else {
        p.fillRect(rect(), m_backgroundColor);
    }
}
