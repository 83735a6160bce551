/*
 * Draws a check box by hand on top of QAbstractButton, which keeps the checked state and toggles
 * it. Painting asks boxRect() for the box, then gives the caption the rest of the width on the
 * other side, so both follow the side chosen and the current size. The setters only store a value
 * and schedule a repaint.
 */
#include "widgets/flatcheckbox.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBox = 11;
}

FlatCheckBox::FlatCheckBox(QWidget *parent) : FlatCheckBox(QString(), parent) {}

FlatCheckBox::FlatCheckBox(const QString &caption, QWidget *parent)
    : QAbstractButton(parent), m_textColor(Qt::black), m_checkColor(Qt::black), m_borderColor(Qt::black),
      m_backgroundColor(Qt::white)
{
    setText(caption);
    // Without this a click would leave isChecked() false and toggled() would not fire.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void FlatCheckBox::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void FlatCheckBox::setCheckColor(const QColor &color)
{
    m_checkColor = color;
    update();
}

void FlatCheckBox::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void FlatCheckBox::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void FlatCheckBox::setBoxOnRight(bool right)
{
    m_boxOnRight = right;
    update();
}

QSize FlatCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + kBox + 8, qMax(fm.height(), kBox + 4));
}

QRect FlatCheckBox::boxRect() const
{
    const int y = (height() - kBox) / 2;
    // In a 100 x 20 widget the right-hand box starts at x = 87, y = 4 and covers columns 87 to 97;
    // the left-hand one covers 1 to 11, clear of the focus frame in column 0.
    return m_boxOnRight ? QRect(width() - kBox - 2, y, kBox, kBox) : QRect(1, y, kBox, kBox);
}

void FlatCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_backgroundColor);
    const QRect box = boxRect();
    p.setPen(m_borderColor);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (isChecked()) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tick;
        // For a box at (87, 4) the tick runs from (89.5, 9.5) down to (91.62, 12) and up to (95.5,
        // 6).
        tick.moveTo(box.left() + 2.5, box.top() + kBox * 0.5);
        tick.lineTo(box.left() + kBox * 0.42, box.bottom() - 2.0);
        tick.lineTo(box.right() - 1.5, box.top() + 2.0);
        p.strokePath(tick, QPen(m_checkColor, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Smoothing is for the slanted tick only; the focus frame below is drawn with it off.
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    QRect textRect = rect();
    if (m_boxOnRight)
        textRect.setRight(box.left() - 3);
    else
        textRect.setLeft(box.right() + 4);
    p.setFont(font());
    p.setPen(isEnabled() ? m_textColor : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, Qt::AlignVCenter | (m_boxOnRight ? Qt::AlignLeft : Qt::AlignLeft), text());
    if (hasFocus()) {
        QPen dots(m_borderColor);
        dots.setStyle(Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
